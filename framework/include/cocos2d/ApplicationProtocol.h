#pragma once
// The operations the framework calls on the application, and the queries it
// offers, in a fixed order.
#include <cstddef>
#include <string>

namespace cocos2d {

enum class LanguageType {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
    TURKISH = 15,
    UKRAINIAN = 16,
    ROMANIAN = 17,
    BULGARIAN = 18,
    BELARUSIAN = 19,
};

class ApplicationProtocol {
public:
    enum class Platform { OS_WINDOWS, OS_LINUX, OS_MAC, OS_ANDROID, OS_IPHONE, OS_IPAD };

    virtual ~ApplicationProtocol() = default;

    // Set up the window and the first scene; false ends the program.
    virtual bool applicationDidFinishLaunching() = 0;
    // The window was minimised / restored.
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Seconds between frames.
    virtual void setAnimationInterval(float interval) = 0;
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    // Two-letter ISO 639-1 code ("en", "ja", ...).
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    virtual bool openURL(const std::string& url) = 0;
    // Operations of this program's application class, implemented by its
    // platform layer.
    virtual bool composeEmail(const std::string& recipient, const std::string& subject,
                              const std::string& body, const unsigned char* attachment,
                              std::size_t length, const std::string& attachmentFileName,
                              const std::string& mimeType) = 0;
    virtual std::string getOSVersion() = 0;
    virtual std::string getCountryCode() = 0;
};

} // namespace cocos2d
