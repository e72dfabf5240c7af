#include "AppDelegate.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "AccessoryCommunication.h"
#include "AccessoryCommunicationDelegate.h"
#include "AnalyticsClient.h"
#include "AllStateLocks.h"
#include "AppConstants.h"
#include "AlertViewLayer.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "CaptureCloser.h"
#include "CaptureOpener.h"
#include "CaptureSaver.h"
#include "DataFolders.h"
#include "FolderLocks.h"
#include "HistoryStore.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuController.h"
#include "RowPickerMenu.h"
#include "RetryLock.h"
#include "ScreenLog.h"
#include "StartResources.h"
#include "StartUpSettings.h"
#include "ValueFormat.h"
#include "WallClock.h"

using namespace cocos2d;

namespace {

constexpr int32_t kScreenLogLevels = 31;
constexpr float kScreenLogLifetime = 15.0f;
constexpr float kAccessoryStartDelay = 1.0f;
constexpr const char* kSettingsAutosaveKey = "settings autosave";

// Standard error says when the live recording waits, naming what held it
// up: another program that holds its database's write lock (an SQLite
// browser with a change pending, a script), or writes that did not keep
// up (a slow or busy disk), once a spell (a lock taken again and again is
// one); when it has caught up, what it dropped, and what it could not
// write.
void reportRecordingDelay(const std::string& path, const RecordQueue::Report& report)
{
    const bool locked = report.cause == RecordQueue::Cause::Locked;
    const unsigned long long dropped = report.dropped;
    switch (report.kind) {
    case RecordQueue::Report::Waiting:
        if (locked)
            std::fprintf(stderr,
                         "trevalo: another program holds the write lock of %s; the recording waits for it, keeping up "
                         "to %zu readings to write once it is free\n",
                         path.c_str(), RecordQueue::kMaxRecords);
        else
            std::fprintf(stderr,
                         "trevalo: the writes to %s do not keep up with the recording (a slow disk); the recording "
                         "waits for them, keeping up to %zu readings to write\n",
                         path.c_str(), RecordQueue::kMaxRecords);
        break;
    case RecordQueue::Report::CaughtUp:
        // Records whose writes failed meanwhile (a full disk) did not catch
        // up: they are lost, and said so.
        if (report.failed > 0)
            std::fprintf(stderr,
                         "trevalo: the recording no longer waits for %s after %.1f s, but %llu records that waited "
                         "could not be written into it (%s) and are lost\n",
                         path.c_str(), static_cast<double>(report.waitedMs) / 1000.0,
                         static_cast<unsigned long long>(report.failed), report.failure.c_str());
        else
            std::fprintf(stderr, "trevalo: the recording has caught up with %s after %.1f s\n", path.c_str(),
                         static_cast<double>(report.waitedMs) / 1000.0);
        break;
    case RecordQueue::Report::Closed:
        if (locked)
            std::fprintf(stderr,
                         "trevalo: %s was still locked by another program as the recording closed; the %zu records "
                         "not yet written are dropped\n",
                         path.c_str(), report.queued);
        else
            std::fprintf(stderr,
                         "trevalo: the writes to %s had not kept up as the recording closed; the %zu records not yet "
                         "written are dropped\n",
                         path.c_str(), report.queued);
        break;
    case RecordQueue::Report::Unwritable:
        std::fprintf(stderr,
                     "trevalo: %llu records could not be written into %s (%s); they are dropped, and the recording "
                     "goes on\n",
                     static_cast<unsigned long long>(report.unwritable), path.c_str(), std::strerror(ENOMEM));
        break;
    }
    if (dropped > 0 && report.kind != RecordQueue::Report::Waiting)
        std::fprintf(stderr,
                     "trevalo: %llu readings (sweeps, power samples, network lists) past the %zu that may wait were "
                     "dropped, as %s\n",
                     dropped, RecordQueue::kMaxRecords,
                     locked ? "another program held the write lock" : "the writes did not keep up");
}

// Without a live database nothing is recorded, and the graphs, which draw
// what was recorded, stay empty: standard error and the window say why.
void reportLiveDatabaseMade(const StoreFailure* failure)
{
    if (!failure)
        return;
    std::fprintf(stderr, "trevalo: cannot create the live capture database in %s: %s; nothing is recorded\n",
                 tempFolderLocation().c_str(), failure->reason.c_str());
    // Where no path leads to the folder the start locked, no room made nor
    // anything removed there helps: a start again does.
    const char* key =
        failure->folderUnreachable ? "LIVE_DATABASE_UNREACHABLE_ALERT_MSG" : "LIVE_DATABASE_FAILED_ALERT_MSG";
    MainScene::reportNothingRecorded(
        formatString(localizedString(key).c_str(), tempFolderLocation().c_str(), failure->reason.c_str()));
}

} // namespace

AppDelegate::AppDelegate()
    : _settingsAutosave(*AppState::getInstance())
{
}

AppDelegate::~AppDelegate()
{
    stopWorkers();
    // The link's end has stopped the sender already when a device was
    // connected; this stores whatever is still queued while the key-value
    // store is certainly there, so the client's own exit finds nothing.
    AnalyticsClient::getInstance()->stop();
    // A scene that outlives the application object no longer reaches it.
    if (_scene) {
        _scene->setAccessoryDelegate(nullptr);
        _scene->setAccessoryLink(nullptr);
        _scene->setStopWorkers(nullptr);
        CC_SAFE_RELEASE_NULL(_scene);
    }
    AppState::getInstance()->screenLog = nullptr;
    CC_SAFE_RELEASE_NULL(_screenLog);
    closeLiveDatabase();
}

int AppDelegate::applicationDisplayLost(const std::string& displayName)
{
    std::fprintf(stderr, "trevalo: the display %s went away; closing\n", displayName.c_str());
    // Nothing runs on the scene again: it is only asked for its part of the
    // close.
    if (_scene)
        _scene->prepareToClose();
    stopWorkers();
    AnalyticsClient::getInstance()->stop();
    closeLiveDatabase();
    return exitStatus();
}

void AppDelegate::closeLiveDatabase()
{
    // Nothing writes events any more. The close waits for no disk: past
    // the quarter second that the close began with (stopWorkers), what
    // still waits is dropped and no write is made; a thread that a stalled
    // disk holds up in a write is left to the program's end.
    AppState* state = AppState::getInstance();
    if (state->liveHistory)
        state->liveHistory->closeAtExit();
}

void AppDelegate::initGLContextAttrs()
{
    GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    // Nothing is depth-tested or stencilled (clipping is by scissor).
    attrs.depthBits = 0;
    attrs.stencilBits = 0;
    attrs.multisamplingCount = 0;
    GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching()
{
    // Before anything is changed: a start that lacks a font, a text, a
    // shader or an image it shows at once, or finds one that does not
    // decode or compile whole, ends here, saying which. The shaders compile
    // in the window's GL context: the window is made for them, and shown
    // once the start has gone on. Without a display nothing is drawn: the
    // start goes on as far as it can and ends where it opens the window.
    if (!startResourcesReadable() || (createWindow() && !startProgramsCompile()))
        return false;
    // Then: nothing in the writable folder (the data folder, the
    // settings file beside it) or in the data folder is read or written
    // before both folders are this program's alone.
    const FolderLocks::Result folders = FolderLocks::take();
    if (folders.writable.outcome == FolderLocks::Outcome::InUse)
        return refuseStart(folders.writable.folder, false);
    if (folders.data.outcome == FolderLocks::Outcome::InUse)
        return refuseStart(folders.data.folder, true);
    if (folders.writable.outcome == FolderLocks::Outcome::Unavailable)
        std::fprintf(stderr,
                     "trevalo: cannot lock %s, the folder of the settings and the data folder (%s); this program runs "
                     "without the lock, so a second one on that folder is not stopped\n",
                     folders.writable.folder.c_str(), folders.writable.reason.c_str());
    if (folders.data.outcome == FolderLocks::Outcome::Unavailable)
        std::fprintf(stderr,
                     "trevalo: cannot lock the data folder %s (%s); this program runs without the lock, so a second "
                     "one that reaches that folder through a link is not stopped\n",
                     folders.data.folder.c_str(), folders.data.reason.c_str());

    // What the start stores in the settings (a first start's defaults and
    // identifier, the slots reset after an older program, what replaces a
    // file set aside) is written once, by the autosave's thread: no sync of
    // the file holds up the window, however slow the disk. Until that write
    // the file on disk is the one the start found (or none, where a damaged
    // one was set aside).
    UserDefault::holdWrites(true);
    StartUpSettings::recoverEmptyStoreFile();
    // Before the slots are saved: they then write the file without it.
    AnalyticsClient::dropUndecodableStoredQueue();
    StartUpSettings::load();
    UserDefault::holdWrites(false);
    // Its thread then saves slot 0 a little after a setting changes, not
    // only at exit.
    _settingsAutosave.start();
    SettingsAutosave::writeFileSoon();
    // The live database is made on its writer's thread: a slow or stalled
    // disk holds up neither the window nor the graphs, only what is
    // recorded, which waits meanwhile. A write that fails (a full disk)
    // stops the recording until writes work again: both are told, as is a
    // wait for another program's lock or for the disk, naming the database
    // by the path it was made under, not by the descriptor the store
    // reaches it through.
    const std::string shown = tempFolderLocation() + "history.db";
    HistoryStore::createAppStores();
    AppState::getInstance()->liveHistory->setWriteReport(
        [shown](const std::string&, const StoreFailure* failure) { MainScene::reportRecording(shown, failure); });
    AppState::getInstance()->liveHistory->setDelayReport(
        [shown](const std::string&, const RecordQueue::Report& report) { reportRecordingDelay(shown, report); });
    // A replayed file that another program writes meanwhile is no longer
    // what was opened: the user is told.
    AppState::getInstance()->replayHistory->setChangeReport(MainScene::reportReplayChanged);
    HistoryStore::createLiveDatabase(reportLiveDatabaseMade);

    if (!openWindow())
        return false;
    Director* director = Director::getInstance();

    MainScene* scene = MainScene::create();
    createScreenLog();
    if (scene)
        director->runWithScene(scene);

    _communication = std::make_unique<AccessoryCommunication>();
    _delegate = std::make_unique<AccessoryCommunicationDelegate>(MainScene::setRunningSceneNeedsDataReload);
    _delegate->bindCallbacks(*_communication);
    _delegate->setOpenFailureReport([](const AccessoryCommunicationDelegate::OpenFailure& failure) {
        MainScene::reportDeviceOpenFailure(failure.reason, failure.accessDenied);
    });
    _delegate->setMakerValuesReport(MainScene::reportMakerValuesMissing);

    if (scene) {
        _scene = scene;
        _scene->retain();
        scene->setAccessoryDelegate(_delegate.get());
        scene->setAccessoryLink(_communication.get());
        scene->setStopWorkers([this] { stopWorkers(); });
        scene->setRowPicker(&RowPickerMenu::openCentredAt);
    }
    // Actions on a scene wait for it to enter, so the I/O thread never runs
    // before the scene does.
    if (scene)
        scene->runAction(Sequence::create(DelayTime::create(kAccessoryStartDelay),
                                          CallFunc::create([this] { delayedAccessoryStart(); }), nullptr));

    resetTimeline();
    _worker.start([this](WorkerThread& worker) { workerThreadMain(worker); });
    if (scene)
        scene->schedule(
            [this](float) {
                _settingsAutosave.check(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
            },
            SettingsAutosave::kCheckIntervalMs / 1000.0f, kSettingsAutosaveKey);
    return true;
}

namespace {

// Names on standard error each start resource that cannot be used, `what`
// saying what failed, and where they are read from; true when there is
// none.
bool noneUnusable(const std::vector<StartResources::Unreadable>& unusable, const char* what)
{
    for (const StartResources::Unreadable& resource : unusable)
        std::fprintf(stderr, "trevalo: cannot %s %s: %s; the program cannot start without it\n", what,
                     resource.path.c_str(), resource.reason.c_str());
    if (!unusable.empty())
        std::fprintf(stderr,
                     "trevalo: the resources are read from %s (the folder Resources beside the program, or "
                     "TREVALO_RESOURCE_ROOT); the program ends without changing anything\n",
                     FileUtils::getInstance()->getDefaultResourceRootPath().c_str());
    return unusable.empty();
}

} // namespace

bool AppDelegate::startResourcesReadable()
{
    const std::string& root = FileUtils::getInstance()->getDefaultResourceRootPath();
    return noneUnusable(StartResources::load(root, StartResources::files(getCurrentLanguage())), "read");
}

bool AppDelegate::startProgramsCompile()
{
    GLView* view = Director::getInstance()->getOpenGLView();
    // A view without GL draws nothing: there is nothing to compile for.
    if (!view || !view->isOpenGLReady())
        return true;
    return noneUnusable(_startResources.compilePrograms(FileUtils::getInstance()->getDefaultResourceRootPath()),
                        "compile");
}

bool AppDelegate::refuseStart(const std::string& folder, bool dataFolder)
{
    _folderInUse = true;
    if (dataFolder)
        std::fprintf(stderr,
                     "trevalo: a running program uses the data folder %s; this one ends without changing anything\n",
                     folder.c_str());
    else
        std::fprintf(stderr,
                     "trevalo: a running program uses the settings and the data folder in %s; this one ends without "
                     "changing anything\n",
                     folder.c_str());
    if (!openWindow())
        return false;
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    if (!scene)
        return false;
    director->runWithScene(scene);
    // The alert is shown once the scene runs.
    const std::string message =
        formatString(localizedString(dataFolder ? "DATA_FOLDER_ITSELF_IN_USE_ALERT_MSG" : "DATA_FOLDER_IN_USE_ALERT_MSG")
                         .c_str(),
                     folder.c_str());
    scene->runAction(CallFunc::create([this, message] {
        AlertViewLayer* alert = AlertViewLayer::create(localizedString("DATA_FOLDER_IN_USE_ALERT_TITLE"), message,
                                                       "", {localizedString("ALERTVIEW_OK")});
        if (!alert) {
            requestClose();
            return;
        }
        alert->setDelegate(this);
        alert->show();
    }));
    return true;
}

void AppDelegate::alertViewClickedButton(AlertViewLayer*, int)
{
    requestClose();
}

void AppDelegate::createScreenLog()
{
    // The log is the application's; it is not part of the scene.
    _screenLog = ScreenLog::create();
    if (!_screenLog)
        return;
    _screenLog->retain();
    _screenLog->setLevelMask(kScreenLogLevels);
    _screenLog->setMessageLifetime(kScreenLogLifetime);
    _screenLog->setPosition(Director::getInstance()->getVisibleOrigin());
    _screenLog->setContentSize(Director::getInstance()->getVisibleSize());
    AppState::getInstance()->screenLog = _screenLog;
}

void AppDelegate::delayedAccessoryStart()
{
    if (_communication)
        _communication->start();
}

void AppDelegate::workerThreadMain(WorkerThread& worker)
{
    // A data step that has much to read ends between two of its slices
    // when the program closes, rather than making the close wait for it.
    const std::function<bool()> stopRequested = [&worker] { return worker.stopRequested(); };
    while (!worker.stopRequested()) {
        workerPass(stopRequested);
        worker.sleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(kWorkerPeriodMs));
    }
}

void AppDelegate::workerPass(const std::function<bool()>& stopRequested)
{
    AppState* state = AppState::getInstance();
    if (auto* scene = dynamic_cast<MainScene*>(Director::getInstance()->getRunningScene())) {
        // The wheels spin while the data reloads or, in the spectrum view,
        // while an access-point scan is awaited. The requests only reach the
        // bar on the main thread.
        auto busy = [state] { return state->isSpectrumMode() && state->awaitingData.load(); };
        MenuController* menus = MenuController::getInstance();
        if (scene->needsDataReload() || busy())
            menus->requestActivityWheels(true);
        scene->processData(stopRequested);
        if (!busy())
            menus->requestActivityWheels(false);
    }
    // While an accessory streams, the density image and the waterfall
    // redraw at least every period.
    if (state->isSpectrumMode() && state->accessoryConnected.load()) {
        RetryLock lock(state->sweepMutex);
        for (int band = 0; band < 4; ++band)
            state->sweepStore(band).density.densityChanged = true;
    }
}

void AppDelegate::stopWorkers()
{
    // The live recording's close begins first: what waits to be written
    // has its quarter second from now, whatever the workers below take to
    // stop, and a batch that a slow disk holds up past it is cut off, so
    // that neither the data step, which may await the store behind it, nor
    // the close waits for the disk.
    if (HistoryStore* live = AppState::getInstance()->liveHistory)
        live->beginClose();
    _worker.stop();
    // A capture file being opened stops reading within milliseconds (its
    // SQLite read is interrupted); its result is never handed over.
    CaptureOpener::getInstance()->stop();
    // A save under way stops within milliseconds too (its SQLite work is
    // interrupted) and leaves no file; its result is never handed over.
    CaptureSaver::getInstance()->stop();
    // A replayed file that Live let go is freed by now.
    CaptureCloser::getInstance()->stop();
    if (_delegate)
        _delegate->stopWorker();
    if (_communication)
        _communication->stop();
    if (_scene)
        _scene->unschedule(kSettingsAutosaveKey);
    _settingsAutosave.stop();
}

bool AppDelegate::openWindow()
{
    if (!createWindow())
        return false;
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0f / 60.0f);
    director->setContentScaleFactor(1.0f);
    AppState::getInstance()->sizeClass = 3;
    setSearchPaths();
    if (auto* window = dynamic_cast<GLViewImpl*>(director->getOpenGLView()))
        window->show();
    return true;
}

bool AppDelegate::createWindow()
{
    Director* director = Director::getInstance();
    if (director->getOpenGLView())
        return true;
    // Once: a display that cannot be reached is not asked again (nor its
    // failure told twice).
    if (_windowFailed)
        return false;
    // The design size, or less where the screen's work area is smaller;
    // shown by openWindow.
    GLView* view = GLViewImpl::createWithinWorkArea(
        AppConstants::kWindowTitle, Size(AppConstants::kDesignWidth, AppConstants::kDesignHeight),
        Size(AppConstants::kMinimumWindowWidth, AppConstants::kMinimumWindowHeight), false);
    _windowFailed = !view;
    if (!view)
        return false;
    director->setOpenGLView(view);
    return true;
}

void AppDelegate::setSearchPaths()
{
    std::vector<std::string> paths{"res/desktop/sd"};
    // The design resolution is the window's size, as after every resize:
    // the design size unless the screen made the window smaller.
    GLView* view = Director::getInstance()->getOpenGLView();
    const Size frame = view->getFrameSize();
    view->setDesignResolutionSize(frame.width, frame.height, ResolutionPolicy::NO_BORDER);
    paths.push_back("res");
    paths.push_back("");
    FileUtils::getInstance()->setSearchPaths(paths);
}

void AppDelegate::resetTimeline()
{
    AppState::getInstance()->startTimelineAt(nowMilliseconds());
}

void AppDelegate::applicationDidEnterBackground()
{
    Director::getInstance()->stopAnimation();
    if (_folderInUse)
        return;
    AppState* state = AppState::getInstance();
    {
        AllStateLocks locks(*state);
        state->saveConfiguration(0);
    }
    if (state->accessoryConnected.load() && _communication)
        _communication->setSuspended(true);
    state->inBackground = true;
}

void AppDelegate::applicationWillEnterForeground()
{
    Director::getInstance()->startAnimation();
    if (_folderInUse)
        return;
    if (_communication)
        _communication->setSuspended(false);
    AppState::getInstance()->inBackground = false;
}
