/*
 * Holds the program's texts, a JSON object of key-to-text strings, in one process-wide instance. A
 * table given to adopt before the first getInstance becomes that instance. Otherwise the first
 * call reads the file for the application's language through FileUtils. fault says why the texts
 * cannot be used, characters gathers their code points, and getString gives the key itself back
 * wherever no text is found.
 */
#include "Localization.h"

#include <cstring>
#include <set>

#include <rapidjson/error/en.h>

#include "cocos2d.h"
#include "cocos2d/TextLayout.h"

namespace {

// The table handed over before the first getInstance.
std::unique_ptr<Localization>& adopted()
{
    static std::unique_ptr<Localization> table;
    return table;
}

bool& instanceMade()
{
    static bool made = false;
    return made;
}

} // namespace

void Localization::adopt(std::unique_ptr<Localization> table)
{
    // Once the instance exists, a later table is dropped, so the instance never changes.
    if (!instanceMade())
        adopted() = std::move(table);
}

Localization* Localization::getInstance()
{
    // Built once, on the first call; the instance is never deleted.
    static Localization* instance = [] {
        instanceMade() = true;
        if (adopted())
            return adopted().release();
        cocos2d::Application* app = cocos2d::Application::getInstance();
        // Without an application object, English is used.
        const auto language = app ? app->getCurrentLanguage() : cocos2d::LanguageType::ENGLISH;
        return new Localization(cocos2d::FileUtils::getInstance()->getStringFromFile(fileForLanguage(language)));
    }();
    return instance;
}

std::string Localization::fileForLanguage(cocos2d::LanguageType language)
{
    return language == cocos2d::LanguageType::JAPANESE ? "localization/jp.json" : "localization/en.json";
}

Localization::Localization(const std::string& fileText)
{
    // Anything after the last '}' is cut off before parsing; with no '}', the text parsed is
    // empty.
    const std::size_t lastBrace = fileText.rfind('}');
    _closed = lastBrace != std::string::npos;
    const std::string text = lastBrace == std::string::npos ? std::string() : fileText.substr(0, lastBrace + 1);
    _document.Parse(text.c_str(), text.size());
}

std::string Localization::fault() const
{
    if (!_closed)
        return "not texts that can be read (no '}' closes them: the file is cut short)";
    if (_document.HasParseError())
        return "not texts that can be read (at byte " + std::to_string(_document.GetErrorOffset()) + ": "
            + rapidjson::GetParseError_En(_document.GetParseError()) + ")";
    if (!_document.IsObject())
        return "not texts that can be read (no object of texts)";
    // The first value that is not a string names the fault.
    for (auto member = _document.MemberBegin(); member != _document.MemberEnd(); ++member)
        if (!member->value.IsString())
            return "not texts that can be read (\"" + std::string(member->name.GetString()) + "\" is no text)";
    return "";
}

std::u32string Localization::characters() const
{
    std::set<char32_t> found;
    // A faulty table gives no characters; the set sorts the code points and drops repeats.
    if (fault().empty())
        for (auto member = _document.MemberBegin(); member != _document.MemberEnd(); ++member)
            for (char32_t c : cocos2d::TextLayout::decodeUtf8(
                     std::string(member->value.GetString(), member->value.GetStringLength())))
                found.insert(c);
    return std::u32string(found.begin(), found.end());
}

std::string Localization::getString(const std::string& key) const
{
    if (_document.HasParseError() || !_document.IsObject())
        return key;
    // A linear scan that compares the length, then the bytes; the first member with that name
    // decides.
    for (auto member = _document.MemberBegin(); member != _document.MemberEnd(); ++member) {
        const rapidjson::Value& name = member->name;
        if (name.GetStringLength() == key.size() && std::memcmp(name.GetString(), key.data(), key.size()) == 0)
            return member->value.IsString()
                       ? std::string(member->value.GetString(), member->value.GetStringLength())
                       : key;
    }
    return key;
}

std::string localizedString(const std::string& key)
{
    return Localization::getInstance()->getString(key);
}
