// Starts the real program in demo mode with a fresh data folder (demo model
// 6 sweeps 2.4, 5 and 6 GHz), opens the spectrum menu from the bar and
// picks 5 GHz on the band picker by clicks, as a user does; the program
// then sweeps 5 GHz and records the sweeps in its live capture database.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/wait.h>

// Before Xlib, whose macros (None, ...) clash with names in these headers.
#include "AppState.h"
#include "BandCode.h"

#include "ProgramDatabase.h"
#include "ProgramSettings.h"
#include "ProgramWindow.h"

namespace {

using programtest::Clock;
constexpr auto kBudget = std::chrono::seconds(40);
constexpr auto kPoll = std::chrono::milliseconds(250);

// Where a user clicks, in window pixels (y down) of the 960 x 640 window:
// the bar's Spectrum button (the first after the fly button); the band
// button, in the top row of the spectrum menu that opens above it (kept
// 2 points inside the left edge; ten rows for this accessory without
// scanning or a connection); the row under the band picker's middle row
// (the picker opens above the same button: 2.4 GHz in the middle, 5 GHz
// next); and a point of the backdrop away from every menu, which closes
// the picker.
constexpr int kSpectrumButton[2] = {71, 600};
constexpr int kBandButton[2] = {218, 194};
constexpr int kRowBelowTheMiddle[2] = {146, 519};
constexpr int kBackdrop[2] = {700, 200};

// Slot 0 (and the others, so start-up keeps them): the real-time spectrum
// of demo model 6 at 2.4 GHz, no network scanning.
void storeConfiguration()
{
    programtest::storeConfiguration([](AppState& app) {
        app.common_settings.display_mode = 1;
        app.spectrum_settings.paneLayout = 0;
        app.spectrum_settings.band = 0;
        app.spectrum_settings.ssidScanOn = false;
        app.demo.demoModel = 6;
    });
}

// Spectrum events the program recorded for a band code in its live
// capture database; -1 when it cannot be read.
int sweepsOfBand(const std::string& writable, int bandCode)
{
    const std::string path = writable + (writable.back() == '/' ? "" : "/") + "Trevalo/TEMP/history.db";
    return programtest::countRows(path, "SELECT count(*) FROM EVENTS JOIN APP_STATE ON "
                                        "EVENTS.appstate_index = APP_STATE.id WHERE EVENTS.event_type = 2 AND "
                                        "APP_STATE.spectrum_band = " +
                                            std::to_string(bandCode));
}

// Polls until at least `wanted` sweeps of the band are recorded or the
// budget ends; the count then.
int waitForSweeps(pid_t child, const std::string& writable, int bandCode, int wanted)
{
    const auto deadline = Clock::now() + kBudget;
    int count = sweepsOfBand(writable, bandCode);
    while (count < wanted && Clock::now() < deadline && waitpid(child, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(kPoll);
        count = sweepsOfBand(writable, bandCode);
    }
    return count;
}

void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

TEST(SpectrumMenuApplication, FiveGigahertzPickedFromTheBarIsSweptAndRecorded)
{
    programtest::XConnection x;
    Display* display = x.display;
    ASSERT_NE(display, nullptr) << "no X display";
    storeConfiguration();
    const char* writable = std::getenv("TREVALO_WRITABLE_PATH");
    ASSERT_NE(writable, nullptr);
    const pid_t child = programtest::startProgram(TREVALO_BINARY, writable);
    ASSERT_GE(child, 0);

    const Window window = programtest::waitForWindow(display, child, kBudget);
    const int before = window ? waitForSweeps(child, writable, BandCode::k2_4GHz, 10) : -1;
    int after = -1;
    if (before >= 10) {
        programtest::click(display, window, kSpectrumButton[0], kSpectrumButton[1]);
        pause(1000);
        programtest::click(display, window, kBandButton[0], kBandButton[1]);
        pause(1000);
        programtest::click(display, window, kRowBelowTheMiddle[0], kRowBelowTheMiddle[1]);
        pause(1000);
        programtest::click(display, window, kBackdrop[0], kBackdrop[1]);
        after = waitForSweeps(child, writable, BandCode::k5GHz, 10);
    }

    programtest::closeProgram(display, window, child, kBudget);

    ASSERT_NE(window, 0u) << "the program's window did not appear";
    ASSERT_GE(before, 10) << "no 2.4 GHz sweeps recorded before the menu was used";
    EXPECT_GE(after, 10) << "no 5 GHz sweeps recorded after 5 GHz was picked";
}
