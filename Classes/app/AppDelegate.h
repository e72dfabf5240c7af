#pragma once

#include <functional>
#include <memory>

#include "cocos2d.h"

#include "AlertViewDelegate.h"
#include "SettingsAutosave.h"
#include "StartResources.h"
#include "WorkerThread.h"

class AccessoryCommunication;
class AccessoryCommunicationDelegate;
class MainScene;
class ScreenLog;

// The application object: brings the system up when the framework reports
// that launching finished, runs the application worker that drives the main
// scene's 100 ms data step, pauses and resumes the system when the window is
// minimised and restored, and takes it down in an order in which no thread
// runs on freed objects.
//
// A start that cannot read or decode a resource it needs whole, or compile
// a shader of it (StartResources), brings nothing up: it names the file on
// standard error, and run() returns 1.
// A start on a data folder that a running program uses brings nothing up:
// it says so on standard error and, where there is a display, in a window
// of its own, and ends with exitStatus() 1 once that window is closed.
class AppDelegate : public cocos2d::Application, public AlertViewDelegate {
public:
    // The application worker's period, measured from the end of a pass.
    static constexpr int kWorkerPeriodMs = 100;

    AppDelegate();
    // Stops the threads that are still running, then closes the live capture
    // database.
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // The display went away: closes as a close request does, less what
    // needs the display (the scene and the window are never let go), and
    // returns exitStatus(). Said on standard error.
    int applicationDisplayLost(const std::string& displayName) override;

    // The accessory objects; null before launch.
    AccessoryCommunicationDelegate* accessoryDelegate() const { return _delegate.get(); }
    AccessoryCommunication* accessoryLink() const { return _communication.get(); }

    // One pass of the application worker: the running main scene's data
    // step, then the redraw flags while an accessory streams. The step ends
    // early once `stopRequested` answers true (the worker's stop).
    static void workerPass(const std::function<bool()>& stopRequested = nullptr);
    bool isWorkerRunning() const { return _worker.running(); }

    // Stops and joins the application worker, the accessory worker, the
    // accessory I/O thread and the settings' saving, in that order. The main
    // scene calls it on exit (it is handed it at launch), after it has saved
    // slot 0 and before the director lets the scene go; safe to call again.
    void stopWorkers();

    // What the process returns when the loop has ended normally: 0, or 1
    // after a start that found its writable folder or its data folder in
    // use.
    int exitStatus() const { return _folderInUse ? 1 : 0; }
    // The answer to the folder-in-use alert: the program ends.
    void alertViewClickedButton(AlertViewLayer* alert, int index) override;

private:
    // Whether every resource the start needs (StartResources) can be read
    // and decoded whole, kept for the start; where one cannot, says which
    // and why on standard error.
    bool startResourcesReadable();
    // Whether the graphs' programs compile from the shaders kept, in the
    // window's GL context (where the view has one), held compiled for the
    // program's life; where one does not, says which shader and why.
    bool startProgramsCompile();
    // Tells that a running program uses `folder` (the data folder, or the
    // writable folder that holds it and the settings) and shows it in a
    // window of its own where one can be opened; false when none could be.
    bool refuseStart(const std::string& folder, bool dataFolder);
    // Creates the window, not shown yet, unless the director has one;
    // false when none could be created (then or before).
    bool createWindow();
    // The window, shown, with the frame rate, scale and search paths of the
    // program; false when no window could be created.
    bool openWindow();
    static void setSearchPaths();
    static void resetTimeline();
    static void closeLiveDatabase();
    void createScreenLog();
    // The delayed start of the accessory I/O thread.
    void delayedAccessoryStart();
    void workerThreadMain(WorkerThread& worker);

    std::unique_ptr<AccessoryCommunication> _communication;
    std::unique_ptr<AccessoryCommunicationDelegate> _delegate;
    MainScene* _scene = nullptr; // retained; handed the objects above
    ScreenLog* _screenLog = nullptr;
    WorkerThread _worker;
    SettingsAutosave _settingsAutosave;
    StartResources _startResources;
    bool _folderInUse = false;
    bool _windowFailed = false;
};
