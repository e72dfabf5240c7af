#include "Localization.h"

#include <cstring>

#include "cocos2d.h"

Localization* Localization::getInstance()
{
    static Localization* instance = [] {
        cocos2d::Application* app = cocos2d::Application::getInstance();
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
    const std::size_t lastBrace = fileText.rfind('}');
    const std::string text = lastBrace == std::string::npos ? std::string() : fileText.substr(0, lastBrace + 1);
    _document.Parse(text.c_str(), text.size());
}

std::string Localization::getString(const std::string& key) const
{
    if (_document.HasParseError() || !_document.IsObject())
        return key;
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
