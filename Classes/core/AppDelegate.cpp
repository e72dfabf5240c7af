/*
 * Brings the application up once launching finishes: an empty settings file is removed, settings
 * and stored identifiers are loaded, then the window, frame rate, design resolution, search paths
 * and first scene are set up and the timeline is collapsed to the present. Going to the background
 * stops drawing and saves slot 0 while holding the three state mutexes; coming back restarts
 * drawing.
 */
#include "AppDelegate.h"

#include "AppConstants.h"
#include "AppState.h"
#include "DataFolders.h"
#include "WallClock.h"

using namespace cocos2d;

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs()
{
    // Eight bits per colour channel and alpha, a 24-bit depth buffer, an 8-bit stencil buffer and
    // no multisampling, for the view created afterwards.
    GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    attrs.multisamplingCount = 0;
    GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching()
{
    // Must run before loadSettings, so that settings are never read from a zero-byte file.
    recoverEmptySettingsFile();
    loadSettings();
    tempFolderPath();

    if (!createWindow())
        return false;
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0f / 60.0f);
    director->setContentScaleFactor(1.0f);
    AppState::getInstance()->sizeClass = 3;
    setSearchPaths();

    Scene* scene = Scene::create();
    // When no scene can be created nothing runs, yet launching still reports success.
    if (scene)
        director->runWithScene(scene);

    resetTimeline();
    return true;
}

void AppDelegate::recoverEmptySettingsFile()
{
    // The store is created before the static queries below ask about its file.
    UserDefault::getInstance();
    if (!UserDefault::isXMLFileExist())
        return;
    const std::string path = UserDefault::getXMLFilePath();
    const Data contents = FileUtils::getInstance()->getDataFromFile(path);
    if (contents.isNull() || contents.getSize() == 0) {
        // The instance is destroyed before its file is deleted, so the next getInstance starts a
        // fresh store.
        UserDefault::destroyInstance();
        FileUtils::getInstance()->removeFile(path);
    }
}

void AppDelegate::loadSettings()
{
    AppState* state = AppState::getInstance();
    const int storedVersion = state->storedConfigVersion(0);
    if (storedVersion < AppState::kSettingsAppVersion) { // also when absent (-1)
        state->resetSettings();
        // Every slot is reset and saved with the same defaults, so none keeps an older program's
        // layout.
        for (int slot = 0; slot < AppState::kSlotCount; ++slot)
            state->saveConfiguration(slot);
    }
    state->usageCounters.reset();
    state->loadConfiguration(0);
    state->ensureUuid();
    state->recordDemoFirstRun();
}

bool AppDelegate::createWindow()
{
    Director* director = Director::getInstance();
    if (director->getOpenGLView())
        return true;
    GLView* view = GLViewImpl::createWithRect(AppConstants::kWindowTitle,
                                              Rect(0, 0, AppConstants::kDesignWidth, AppConstants::kDesignHeight),
                                              1.0f, true);
    if (!view)
        return false;
    director->setOpenGLView(view);
    return true;
}

void AppDelegate::setSearchPaths()
{
    // Search order is the desktop resource folder, then res, then the resource root, and the
    // earliest match wins; NO_BORDER scales the 960 by 640 design to fill the window, cropping the
    // axis that overflows.
    std::vector<std::string> paths{"res/desktop/sd"};
    Director::getInstance()->getOpenGLView()->setDesignResolutionSize(
        AppConstants::kDesignWidth, AppConstants::kDesignHeight, ResolutionPolicy::NO_BORDER);
    paths.push_back("res");
    paths.push_back("");
    FileUtils::getInstance()->setSearchPaths(paths);
}

void AppDelegate::resetTimeline()
{
    AppState* state = AppState::getInstance();
    const int64_t now = nowMilliseconds();
    state->recordedStart = now;
    state->recordedEnd = now;
    state->replayPosition = now;
    state->replayFrom = now;
    state->replayTo = now;
    // Every instant starts at now, so the recorded range is empty; the waterfall span is 300 000
    // ms, five minutes.
    state->waterfallSpan = 300 * 1000;
    state->fromAtStart = true;
    state->toAtEnd = true;
}

void AppDelegate::applicationDidEnterBackground()
{
    Director::getInstance()->stopAnimation();
    AppState* state = AppState::getInstance();
    // Same order as AllStateLocks, released in reverse.
    lockWithRetry(state->sweepMutex);
    lockWithRetry(state->accessPointMutex);
    lockWithRetry(state->powerMutex);
    state->saveConfiguration(0);
    state->powerMutex.unlock();
    state->accessPointMutex.unlock();
    state->sweepMutex.unlock();
    state->inBackground = true;
}

void AppDelegate::applicationWillEnterForeground()
{
    Director::getInstance()->startAnimation();
    AppState::getInstance()->inBackground = false;
}
