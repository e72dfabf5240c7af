#include "cocos2d/Application.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "cocos2d/Director.h"
#include "cocos2d/FrameStatistics.h"
#include "cocos2d/GLView.h"

// After the framework's headers, which Xlib's macros would break.
#include <X11/Xlib.h>

extern char** environ;

#ifndef TREVALO_VERSION
#define TREVALO_VERSION "1.0.0"
#endif

namespace cocos2d {

Application* Application::sm_pSharedApplication = nullptr;

namespace {

struct LanguageEntry {
    const char* code;
    LanguageType type;
};

const LanguageEntry kLanguages[] = {
    {"en", LanguageType::ENGLISH},    {"zh", LanguageType::CHINESE},    {"fr", LanguageType::FRENCH},
    {"it", LanguageType::ITALIAN},    {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},      {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
    {"ja", LanguageType::JAPANESE},   {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},     {"nb", LanguageType::NORWEGIAN},  {"no", LanguageType::NORWEGIAN},
    {"nn", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},     {"tr", LanguageType::TURKISH},
    {"uk", LanguageType::UKRAINIAN},  {"ro", LanguageType::ROMANIAN},   {"bg", LanguageType::BULGARIAN},
    {"be", LanguageType::BELARUSIAN},
};

// "ja_JP.UTF-8" -> "ja"; "C", "POSIX" and unparsable names -> "".
std::string languagePart(const std::string& locale)
{
    std::string code;
    for (char c : locale) {
        if (c == '_' || c == '.' || c == '@' || c == '-')
            break;
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return "";
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code.size() < 2 || code.size() > 3)
        return "";
    return code;
}

} // namespace

Application::Application()
{
    assert(!sm_pSharedApplication && "only one Application may exist");
    sm_pSharedApplication = this;
}

Application::~Application()
{
    if (sm_pSharedApplication == this)
        sm_pSharedApplication = nullptr;
}

Application* Application::getInstance()
{
    return sm_pSharedApplication;
}

int Application::run()
{
    // While the loop runs, a display that goes away ends the program through
    // its close instead of Xlib's exit().
    struct BrokenDisplayHandler {
        XIOErrorHandler previous = XSetIOErrorHandler(closeOnBrokenDisplay);
        ~BrokenDisplayHandler() { XSetIOErrorHandler(previous); }
    } brokenDisplayHandler;
    initGLContextAttrs();
    if (!applicationDidFinishLaunching())
        return 1;

    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view) {
        director->end();
        return 1;
    }
    view->retain();
    const std::string statisticsPath = FrameStatistics::requestedPath();
    FrameStatistics statistics;
    statistics.start();
    // TREVALO_REDRAW_TRACE=<file>: what asked for each frame drawn, to find
    // what keeps a program drawing at rest.
    std::ofstream redrawTrace;
    if (const char* tracePath = std::getenv("TREVALO_REDRAW_TRACE")) {
        redrawTrace.open(tracePath, std::ios::trunc);
        if (redrawTrace)
            director->setRedrawTrace([&redrawTrace](const std::string& cause) { redrawTrace << cause << std::flush; });
        else
            std::fprintf(stderr, "Cannot write the redraw trace to %s\n", tracePath);
    }
    // A turn runs from one start to the next, so that every instant of the
    // loop falls in one: input handlers run inside pollEvents, and a wait
    // there freezes the window as surely as one in a frame does.
    auto turnStart = std::chrono::steady_clock::now();
    while (!view->windowShouldClose() && !_closeRequested) {
        const auto frameStart = std::chrono::steady_clock::now();
        const unsigned int drawnBefore = director->getDrawnFrames();
        director->mainLoop();
        if (!statisticsPath.empty())
            statistics.addFrame(std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count(),
                                director->getDrawnFrames() != drawnBefore);
        view->pollEvents();
        if (pollOutsideCloseRequest())
            requestClose();
        const auto interval = std::chrono::duration<double>(director->getAnimationInterval());
        std::this_thread::sleep_until(turnStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval));
        const auto nextTurn = std::chrono::steady_clock::now();
        if (!statisticsPath.empty())
            statistics.addTurn(std::chrono::duration<double>(nextTurn - turnStart).count());
        turnStart = nextTurn;
    }
    if (!statisticsPath.empty() && !statistics.write(statisticsPath))
        std::fprintf(stderr, "Cannot write the frame statistics to %s\n", statisticsPath.c_str());
    director->setRedrawTrace(nullptr);
    closingStarted();
    // The running scene's onExit runs here, before run() returns.
    director->end();
    view->release();
    return 0;
}

int Application::applicationDisplayLost(const std::string&)
{
    return 1;
}

int Application::closeOnBrokenDisplay(_XDisplay* display)
{
    // Should the close come back into Xlib after all, Xlib calls this again.
    static bool closing = false;
    int status = 1;
    Application* app = sm_pSharedApplication;
    if (app && !closing) {
        closing = true;
        const char* name = DisplayString(display);
        // A close request that came just before the break is this close,
        // not a second request that would end the process at once.
        app->pollOutsideCloseRequest();
        app->closingStarted();
        status = app->applicationDisplayLost(name ? name : "");
    }
    // _exit flushes no stdio buffer.
    std::fflush(nullptr);
    _exit(status);
}

void Application::setAnimationInterval(float interval)
{
    _animationInterval = interval;
    Director::getInstance()->setAnimationInterval(interval);
}

std::string Application::getLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "";
}

LanguageType Application::languageFromLocale(const std::string& locale)
{
    const std::string code = languagePart(locale);
    for (const LanguageEntry& entry : kLanguages)
        if (code == entry.code)
            return entry.type;
    return LanguageType::ENGLISH;
}

const char* Application::languageCodeFromLocale(const std::string& locale)
{
    const std::string code = languagePart(locale);
    for (const LanguageEntry& entry : kLanguages)
        if (code == entry.code)
            return entry.code;
    return "en";
}

LanguageType Application::getCurrentLanguage()
{
    return languageFromLocale(getLocaleName());
}

const char* Application::getCurrentLanguageCode()
{
    _languageCode = languageCodeFromLocale(getLocaleName());
    return _languageCode.c_str();
}

std::string Application::getVersion()
{
    return TREVALO_VERSION;
}

bool Application::openURL(const std::string& url)
{
    // A leading '-' would be read as an option, not as the address.
    if (url.empty() || url[0] == '-')
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The program may keep signals blocked for its own reasons; the browser
    // it opens starts with none blocked, so it can be stopped as usual.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return false;
    // Reap the child without blocking the frame loop.
    std::thread([pid]() {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace cocos2d
