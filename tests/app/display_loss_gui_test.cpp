// The real program on an X server of the test's own, which then ends under
// it, as at a logout or when a remote session is lost: the program closes
// as a close request makes it, whatever it was doing at that moment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "AppState.h"
#include "CoreTestSupport.h"
#include "DataFolders.h"
#include "TestScratch.h"
#include "cocos2d.h"

// After the headers that Xlib's macros would break.
#include "PrivateDisplay.h"
#include "ProgramDatabase.h"
#include "ProgramSettings.h"
#include "ProgramWindow.h"

namespace {

using programtest::Clock;
using programtest::PrivateDisplay;

constexpr auto kStartBudget = std::chrono::seconds(30);
// How long the demo may take to record its first sweeps.
constexpr auto kDataBudget = std::chrono::seconds(30);
constexpr const char* kSpectrumEvents = "SELECT count(*) FROM EVENTS WHERE event_type = 2;";
constexpr const char* kAccountName = "Harbour survey";
// Every run the display goes a little later after the demo's first sweeps,
// so the runs meet the program at many points of its work: before and after
// the accessory's thread has started listing devices, in a frame, between
// frames.
constexpr int kRuns = 12;
constexpr auto kLaterEachRun = std::chrono::milliseconds(130);

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts the program on `display` and waits until its demo has recorded,
// so that every thread of the program is up. The program's standard error
// goes to `errors`.
void startOn(const PrivateDisplay& display, const std::string& errors, programtest::ProgramProcess& program)
{
    programtest::StartOptions options;
    options.display = display.name();
    options.errorsPath = errors;
    program.pid = programtest::startProgram(TREVALO_BINARY, std::getenv("TREVALO_WRITABLE_PATH"), options);
    ASSERT_GT(program.pid, 0);
    {
        // Closed before the server ends: Xlib would end the test with it.
        programtest::XConnection x(display.name().c_str());
        ASSERT_NE(x.display, nullptr) << "cannot open " << display.name();
        ASSERT_NE(programtest::waitForWindow(x.display, program.pid, kStartBudget), 0u)
            << "the program's window did not appear";
    }
    ASSERT_GT(programtest::waitForRows(tempFolderPath() + "history.db", kSpectrumEvents, kDataBudget), 0)
        << "the demo recorded nothing";
}

TEST(DisplayLoss, TheProgramClosesCleanlyWhenItsDisplayGoesAway)
{
    startFromEmptyStore();
    const std::string liveDatabase = tempFolderPath() + "history.db";
    const std::string errors = testsupport::testFolder("app") + "errors.txt";
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Slot 0 as a user left it: a name they typed and a waterfall colour
        // map they chose. Colour maps start as the rainbow map in every run,
        // so only a save of slot 0 on the way out makes the file hold
        // colour map 0.
        programtest::storeConfiguration([](AppState& app) {
            app.accountInfo.name = kAccountName;
            app.spectrum_settings.waterfallColorMap = 3;
        });
        PrivateDisplay display;
        ASSERT_FALSE(display.name().empty()) << "no X server of the test's own";
        programtest::ProgramProcess program;
        startOn(display, errors, program);

        std::this_thread::sleep_for(run * kLaterEachRun);
        display.end();
        const int code = programtest::waitForExit(program.pid, programtest::kCloseBudget);
        ASSERT_NE(code, -1) << "the program did not end";
        program.pid = -1;
        const std::string said = readFile(errors);
        EXPECT_EQ(code, 0) << "standard error:\n" << said;
        EXPECT_NE(said.find("trevalo: the display " + display.name() + " went away; closing"), std::string::npos)
            << said;

        EXPECT_EQ(programtest::storedWaterfallColorMap(), 0) << "slot 0 was not saved on the way out";
        EXPECT_EQ(cocos2d::UserDefault::getInstance()->getStringForKey("config0.account_name", ""), kAccountName);
        // Closed cleanly, folding nothing in (the next start makes the live
        // database afresh): what was recorded is in the database and its log,
        // which pass SQLite's check.
        EXPECT_EQ(programtest::countRows(liveDatabase, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok';"), 1);
        EXPECT_GT(programtest::countRows(liveDatabase, kSpectrumEvents), 0);
        if (HasFailure())
            return;
    }
}

} // namespace
