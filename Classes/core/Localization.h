#pragma once

#include <string>

#include <rapidjson/document.h>

#include "cocos2d/ApplicationProtocol.h"

// The key-to-text table of the user's language: one JSON object of string
// members, loaded once from "localization/jp.json" (Japanese) or
// "localization/en.json" (every other language). A key without a text, or
// any key when the file is missing or malformed, looks up as itself.
class Localization {
public:
    // The table of the application's current language, loaded on the first
    // call (made on the main thread at start-up); read-only afterwards.
    static Localization* getInstance();

    // The file for a language.
    static std::string fileForLanguage(cocos2d::LanguageType language);

    // A table parsed from a file's text; anything after the last '}' is
    // ignored.
    explicit Localization(const std::string& fileText);

    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    // The text of the first member named `key`, or the key itself.
    std::string getString(const std::string& key) const;

    // 0 when the file parsed.
    int parseError() const { return static_cast<int>(_document.GetParseError()); }

private:
    rapidjson::Document _document;
};

// Localization::getString on the instance.
std::string localizedString(const std::string& key);
