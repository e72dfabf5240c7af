#pragma once

#include "cocos2d.h"

// The application object: brings the system up when the framework reports
// that launching finished, and pauses and resumes it when the window is
// minimised and restored.
class AppDelegate : public cocos2d::Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Start-up steps that need no window (public so that they can be
    // exercised on their own).
    // Deletes the key-value store's file when it exists but holds no bytes,
    // so that the store starts afresh.
    static void recoverEmptySettingsFile();
    // Resets and saves all four configuration slots when slot 0 was written
    // by an older program (or not at all), then loads slot 0 and the stored
    // identifiers.
    static void loadSettings();

private:
    // Creates the window unless the director has one; false when none could
    // be created.
    static bool createWindow();
    static void setSearchPaths();
    static void resetTimeline();
};
