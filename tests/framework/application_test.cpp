/*
 * Tests the platform Application layer: how locale strings and environment variables map to a
 * language, how openURL starts an xdg-open found on PATH, and how run() ends. TestApp is a minimal
 * Application whose launch fails, while LoopApp in the close test launches a headless scene. The
 * URL tests point PATH at a scratch directory through PathOverride and read the fake helper's
 * output back through a FIFO.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include "HeadlessView.h"
#include "PathOverride.h"
#include "cocos2d.h"

using namespace cocos2d;
using testsupport::PathOverride;

namespace {

class TestApp : public Application {
public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

} // namespace

TEST(ApplicationTest, LanguageComesFromTheLocale)
{
    // Each row holds a locale, the expected enum and the expected code. Encodings and modifiers
    // such as @euro are ignored, and "C", empty and unknown locales give English.
    const struct {
        const char* locale;
        LanguageType language;
        const char* code;
    } cases[] = {
        {"ja_JP.UTF-8", LanguageType::JAPANESE, "ja"}, {"en_US.UTF-8", LanguageType::ENGLISH, "en"},
        {"de_DE@euro", LanguageType::GERMAN, "de"},    {"C", LanguageType::ENGLISH, "en"},
        {"", LanguageType::ENGLISH, "en"},             {"xx_YY", LanguageType::ENGLISH, "en"},
        {"nb_NO.UTF-8", LanguageType::NORWEGIAN, "nb"},
    };
    for (const auto& c : cases) {
        // Streaming the locale into the message names the row that failed.
        EXPECT_EQ(Application::languageFromLocale(c.locale), c.language) << c.locale;
        EXPECT_STREQ(Application::languageCodeFromLocale(c.locale), c.code) << c.locale;
    }
    EXPECT_EQ(static_cast<int>(LanguageType::JAPANESE), 9);
}

TEST(ApplicationTest, LocaleVariablesAreReadInPriorityOrder)
{
    // Constructing the app makes it the Application instance, which the last check confirms.
    TestApp app;
    setenv("LANG", "en_GB.UTF-8", 1);
    setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    unsetenv("LC_ALL");
    // LC_MESSAGES outranks LANG, and LC_ALL set next outranks both.
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::JAPANESE);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "ja");
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::FRENCH);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // With only LANG left, en_GB gives English.
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::ENGLISH);
    EXPECT_EQ(app.getVersion(), "1.0.0");
    EXPECT_EQ(Application::getInstance(), &app);
}

TEST(ApplicationTest, OpenUrlPassesTheAddressAsOneArgumentWithoutAShell)
{
    TestApp app;
    const std::string bin = std::string(std::getenv("TREVALO_TEST_TMP")) + "/fake-bin";
    const std::string out = bin + "/args.txt";
    std::filesystem::create_directories(bin);
    {
        // The fake helper writes the argument count and each argument, each followed by a bar,
        // then the SigBlk line from its own process status.
        std::ofstream script(bin + "/xdg-open");
        // The arguments, then the signals the helper starts with blocked
        // (shell built-ins only: PATH holds nothing else).
        script << "#!/bin/sh\n{ printf '%s|' \"$#\" \"$@\"\n"
                  "while read -r line; do case $line in SigBlk*) echo \"$line\";; esac; done < /proc/$$/status\n"
                  "} > '" << out << "'\n";
    }
    // A pipe: reading it waits for the child's write, no polling needed.
    std::filesystem::remove(out);
    // The path is removed first because mkfifo fails when it already exists.
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
    // The script must be executable to be found and run through PATH.
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    // Spaces, semicolons, ampersands and $() would be split or run by a shell, so an argument
    // count of 1 with the text intact shows no shell was involved.
    const std::string url = "https://example.com/a b?x=1;touch /tmp/pwned&y=$(id)";
    // The program blocks its termination signals; the browser must not
    // inherit that.
    sigset_t terminate, saved;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    // SIGTERM is blocked on this thread while openURL runs, and the saved mask is restored
    // afterwards.
    pthread_sigmask(SIG_BLOCK, &terminate, &saved);
    {
        PathOverride path(bin);
        EXPECT_TRUE(app.openURL(url));
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    std::ifstream in(out);
    std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An all-zero SigBlk mask means the helper started with no signal blocked.
    EXPECT_EQ(args, "1|" + url + "|SigBlk:\t0000000000000000\n");

    // A value starting with a dash is refused, and so is an empty one.
    EXPECT_FALSE(app.openURL("--help"));
    EXPECT_FALSE(app.openURL(""));
}

TEST(ApplicationTest, OpenUrlFailsQuietlyWithoutXdgOpen)
{
    TestApp app;
    const std::string empty = std::string(std::getenv("TREVALO_TEST_TMP")) + "/no-bin";
    std::filesystem::create_directories(empty);
    // PATH holds only an empty directory, so no helper is found and openURL returns false.
    PathOverride path(empty);
    EXPECT_FALSE(app.openURL("https://example.com"));
}

// A close request (what the platform layer raises for a termination signal)
// ends the loop exactly as a closed window does: the frame in progress
// finishes, the scene exits, the view ends and run() succeeds.
TEST(ApplicationTest, CloseRequestEndsTheLoopAsClosingTheWindowDoes)
{
    struct CountingScene : Scene {
        std::vector<std::string>* log = nullptr;
        int frames = 0;
        void update(float) override
        {
            // The close request comes on the third update; the expected log shows the frame in
            // progress finished and no fourth update ran.
            if (++frames == 3)
                Application::getInstance()->requestClose();
        }
        void onExit() override
        {
            log->push_back("scene exit after " + std::to_string(frames) + " frames");
            Scene::onExit();
        }
    };
    struct LoopApp : Application {
        std::vector<std::string> log;
        bool applicationDidFinishLaunching() override
        {
            Director* director = Director::getInstance();
            director->setOpenGLView(fwtest::HeadlessView::create());
            // At 240 frames per second the three frames pass quickly.
            director->setAnimationInterval(1.0f / 240.0f);
            auto* scene = new CountingScene();
            scene->init();
            scene->autorelease();
            scene->log = &log;
            scene->scheduleUpdate();
            director->runWithScene(scene);
            return true;
        }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    };
    LoopApp app;
    // A successful launch followed by a close request makes run() return 0.
    EXPECT_EQ(app.run(), 0);
    EXPECT_TRUE(app.isCloseRequested());
    EXPECT_EQ(app.log, (std::vector<std::string>{"scene exit after 3 frames"}));
    // The view is released once the loop ends.
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
}

TEST(ApplicationTest, RunWithoutLaunchingReturnsFailure)
{
    TestApp app;
    // Because applicationDidFinishLaunching returns false, run() returns 1.
    EXPECT_EQ(app.run(), 1);
}
