#pragma once
// The desktop application: the one instance, the main loop and the locale
// queries. composeEmail, getOSVersion, getCountryCode and the outside close
// requests are defined by the program's platform layer, not by the
// framework.
#include <string>

#include "cocos2d/ApplicationProtocol.h"

// Xlib's display connection, as its header declares it.
struct _XDisplay;

namespace cocos2d {

class Application : public ApplicationProtocol {
public:
    // Registers this object as the instance.
    Application();
    ~Application() override;

    static Application* getInstance();

    // initGLContextAttrs, applicationDidFinishLaunching, then frames until
    // the window closes or a close is requested: the director's frame, the
    // window's events and the outside close requests, sleep to the animation
    // interval. Before returning, the director ends (the running scene's
    // onExit runs). Returns 0, or 1 when launching failed. Should the
    // display's connection break meanwhile, it never returns: see
    // applicationDisplayLost.
    virtual int run();

    // The connection to the display broke while run() ran: the user logged
    // out, the X server ended, a remote session was lost. Nothing can be
    // drawn again, and neither the window nor the GL objects can be let go,
    // so the loop never goes on. This is called instead, on the main thread,
    // from inside the window system's call that met the break (which the
    // main thread makes with none of the program's locks held), once outside
    // close requests end the process at once, as after the loop. It does
    // the part of the program's close that needs no display and returns the
    // status the process then ends with, at once: no static object's
    // destructor runs while threads of the program may still use it. The
    // default closes nothing and returns 1.
    virtual int applicationDisplayLost(const std::string& displayName);

    // Ends the loop after the frame in progress, the same way as closing the
    // window does. Main thread.
    void requestClose() { _closeRequested = true; }
    bool isCloseRequested() const { return _closeRequested; }

    void setAnimationInterval(float interval) override;
    float getAnimationInterval() const { return _animationInterval; }

    // From LC_ALL, LC_MESSAGES, LANG (the first one set); English when none.
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override { return Platform::OS_LINUX; }
    std::string getVersion() override;
    // Starts xdg-open with the URL as its argument (no shell). False when
    // it could not be started.
    bool openURL(const std::string& url) override;

    bool composeEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                      const unsigned char* attachment, std::size_t length,
                      const std::string& attachmentFileName, const std::string& mimeType) override;
    std::string getOSVersion() override;
    std::string getCountryCode() override;

    // The locale name that language queries read (exposed for tests).
    static std::string getLocaleName();
    static LanguageType languageFromLocale(const std::string& locale);
    static const char* languageCodeFromLocale(const std::string& locale);

private:
    // Requests to close from outside the window (the platform layer's
    // termination signals), polled with the window's events every frame:
    // true when one arrived.
    bool pollOutsideCloseRequest();
    // The loop has ended and the program closes: from now on an outside
    // request ends the process at once.
    void closingStarted();
    // Xlib's handler of a broken display connection while run() runs. Xlib
    // ends the process with exit() once its handler returns; this one never
    // returns but ends it through applicationDisplayLost.
    static int closeOnBrokenDisplay(_XDisplay* display);

    float _animationInterval = 1.0f / 60.0f;
    std::string _languageCode;
    bool _closeRequested = false;

    static Application* sm_pSharedApplication;
};

} // namespace cocos2d
