#pragma once

#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "cocos2d/ApplicationProtocol.h"

// The key-to-text table of the user's language: one JSON object of string
// members, loaded once from "localization/jp.json" (Japanese) or
// "localization/en.json" (every other language). A key without a text, or
// any key when the file is missing or malformed, looks up as itself.
class Localization {
public:
    // The table of the application's current language: the one adopted,
    // or else loaded on the first call (made on the main thread at
    // start-up); read-only afterwards.
    static Localization* getInstance();

    // The file for a language.
    static std::string fileForLanguage(cocos2d::LanguageType language);

    // Makes `table` the one getInstance returns, so that a start that has
    // read and checked its texts parses them once. Main thread, before the
    // first getInstance; a table handed later is dropped.
    static void adopt(std::unique_ptr<Localization> table);

    // A table parsed from a file's text; anything after the last '}' is
    // ignored.
    explicit Localization(const std::string& fileText);

    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    // The text of the first member named `key`, or the key itself.
    std::string getString(const std::string& key) const;

    // 0 when the file parsed.
    int parseError() const { return static_cast<int>(_document.GetParseError()); }
    // Why the file's text is not a table (one object whose members are all
    // texts, parsed whole: a file cut short parses into none); empty when
    // it is.
    std::string fault() const;
    // Every character of the texts, each once, in code point order.
    std::u32string characters() const;

private:
    rapidjson::Document _document;
    // Whether the text held a '}' that could close the table.
    bool _closed = false;
};

// Localization::getString on the instance.
std::string localizedString(const std::string& key);
