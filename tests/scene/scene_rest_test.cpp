// The main scene at rest: with the clock running and no new data, no frame
// is drawn after the first ones settle, in every view, with the cursors on
// and off, the bar out and slid away, each table open, the replay bar out,
// a replay playing or paused and a menu open. Each frame drawn costs a
// software renderer a full-window render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AccessPoint.h"
#include "AppState.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuType.h"
#include "RetryLock.h"
#include "support/SceneFixture.h"

using namespace cocos2d;

namespace {

constexpr int64_t kFrameMs = 16;
constexpr int64_t kHourMs = 3'600'000;

class SceneRestTest : public scenetest::SceneFixture {
protected:
    void TearDown() override
    {
        director->setRedrawTrace(nullptr);
        {
            AppState* state = AppState::getInstance();
            std::lock_guard<std::mutex> lock(state->accessPointMutex);
            state->accessPoints.clear();
        }
        SceneFixture::TearDown();
    }

    // A scanning accessory's networks, as the curves over the spectrum and
    // the tables show them. The curves have long reached their levels: a
    // fall approaches its target by a third of the rest each second, so
    // what is left is far below a pixel.
    void addNetworks()
    {
        AppState* state = AppState::getInstance();
        state->hardwareInfo.support_2p4GHz = true;
        state->hardwareInfo.supportSsid[1] = true;
        state->spectrum_settings.ssidScanOn = 1;
        std::lock_guard<std::mutex> lock(state->accessPointMutex);
        state->accessPoints.clear();
        for (uint8_t i = 0; i < 3; ++i) {
            auto ap = std::make_unique<AccessPoint>();
            const std::string ssid = "network " + std::to_string(i);
            ap->band = 0;
            ap->primaryChannel = static_cast<uint16_t>(1 + 5 * i);
            ap->width = 20;
            ap->phyModes = AccessPoint::PhyN;
            ap->ssidLength = static_cast<uint8_t>(ssid.size());
            std::memcpy(ap->ssid, ssid.data(), ssid.size());
            ap->bssid[5] = i;
            ap->rssi = -70.0f;
            ap->levelFrom = -70.0f + 0.01f;
            ap->levelShown = -70.0f + 0.01f;
            ap->levelTo = -70.0f + 0.01f;
            ap->fadeIn = 1.0f;
            std::fill(std::begin(ap->colour), std::end(ap->colour), uint8_t{255});
            state->accessPoints.push_back(std::move(ap));
        }
        state->accessPointsChanged = true;
    }

    // Steps `seconds` of frames on the fake clock; the causes of the frames
    // drawn meanwhile.
    std::vector<std::string> run(int seconds)
    {
        std::vector<std::string> causes;
        director->setRedrawTrace([&causes](const std::string& cause) { causes.push_back(cause); });
        for (int64_t t = 0; t < seconds * 1000; t += kFrameMs) {
            now += kFrameMs;
            step(static_cast<float>(kFrameMs) / 1000.0f);
        }
        director->setRedrawTrace(nullptr);
        return causes;
    }
};

// What is open or running besides the view itself.
enum class Extra { Nothing, AccessPointTable, UtilizationTable, ReplayBar, ReplayPlaying, ReplayPaused, Menu };

struct View {
    const char* name;
    uint8_t displayMode;
    uint8_t paneLayout;
    uint8_t traceKind; // of the first trace slot
};

struct RestCase {
    View view;
    bool cursors;
    bool barSlidAway;
    Extra extra;
};

std::string describe(const RestCase& c)
{
    static const char* const extras[] = {"",         ", access-point table", ", utilization table",
                                         ", replay bar out", ", replay playing", ", replay paused",
                                         ", a menu open"};
    return std::string(c.view.name) + (c.cursors ? ", cursors on" : ", cursors off") +
           (c.barSlidAway ? ", bar slid away" : ", bar out") + extras[static_cast<int>(c.extra)];
}

std::vector<RestCase> restCases()
{
    const View realTime{"real-time spectrum", 1, 0, SpectrumSettings::Raw};
    const View density{"density", 1, 0, SpectrumSettings::HeatMap};
    const View waterfall{"waterfall", 1, 1, SpectrumSettings::HeatMap};
    const View split{"spectrum and waterfall", 1, 2, SpectrumSettings::HeatMap};
    const View power{"power view", 0, 2, SpectrumSettings::HeatMap};
    std::vector<RestCase> cases;
    for (const View& view : {realTime, density, waterfall, split, power})
        for (bool cursors : {false, true})
            for (bool slid : {false, true})
                cases.push_back({view, cursors, slid, Extra::Nothing});
    for (bool cursors : {false, true}) {
        cases.push_back({split, cursors, false, Extra::AccessPointTable});
        cases.push_back({split, cursors, false, Extra::UtilizationTable});
        cases.push_back({split, cursors, false, Extra::ReplayBar});
        cases.push_back({split, cursors, false, Extra::ReplayPlaying});
        cases.push_back({split, cursors, false, Extra::ReplayPaused});
        cases.push_back({density, cursors, false, Extra::Menu});
        cases.push_back({power, cursors, false, Extra::Menu});
    }
    return cases;
}

TEST_F(SceneRestTest, NothingIsDrawnWhileNothingChanges)
{
    AppState* state = AppState::getInstance();
    for (const RestCase& c : restCases()) {
        SCOPED_TRACE(describe(c));
        scenetest::resetAppState(now);
        state->common_settings.display_mode = c.view.displayMode;
        state->spectrum_settings.paneLayout = c.view.paneLayout;
        state->spectrum_settings.traceKinds[0] = c.view.traceKind;
        state->cursors.on = c.cursors ? 1 : 0;
        // A live waterfall moves down one row whenever a new row begins,
        // which over its longest span (3 hours) is every half minute or so:
        // no row begins within these few seconds.
        state->waterfallSpan = 10'800'000;
        // A day recorded: the replay bar shows it whole, and a replay's
        // marker moves one pixel of the bar in well over a minute.
        state->recordedStart = now - 24 * kHourMs;
        state->replayFrom = now - 24 * kHourMs;
        if (c.extra == Extra::ReplayPlaying || c.extra == Extra::ReplayPaused)
            state->replayPosition = now - 12 * kHourMs;
        addNetworks();
        {
            // The last ten seconds' sweeps, with a peak for the cursors'
            // markers to stand on; then nothing new. A hundred of them: the
            // utilization table's collecting wheels turn only until then.
            RetryLock lock(state->sweepMutex);
            std::vector<float> levels(256, -80.0f);
            levels[100] = -40.0f;
            for (int i = 0; i < 100; ++i)
                state->sweepStore2_4GHz.append(levels.data(), 256, now - 10'000 + 100 * i);
        }
        MainScene* scene = startMainScene();
        MenuBar* bar = MenuController::getInstance()->menuBar();
        ASSERT_NE(bar, nullptr);
        if (c.barSlidAway)
            bar->collapse(false);
        switch (c.extra) {
        case Extra::AccessPointTable:
            scene->openSSIDTable();
            break;
        case Extra::UtilizationTable:
            scene->openSSIDUtilizationTable();
            break;
        case Extra::ReplayBar:
            bar->showReplayBar(false);
            break;
        case Extra::ReplayPlaying:
        case Extra::ReplayPaused:
            bar->showReplayBar(false);
            state->replayMode = true;
            state->atAtEnd = false;
            state->replayPaused = c.extra == Extra::ReplayPaused ? 1 : 0;
            break;
        case Extra::Menu:
            MenuController::getInstance()->openMenu(c.view.displayMode == 0 ? MenuType::Power : MenuType::Spectrum,
                                                    bar->getBoundingBox());
            break;
        case Extra::Nothing:
            break;
        }
        // Labels fade in, the bar and the menus settle.
        run(5);
        const std::vector<std::string> causes = run(3);
        EXPECT_TRUE(causes.empty()) << causes.size() << " frames drawn, the first:\n"
                                    << (causes.empty() ? "" : causes.front());
        MenuController::getInstance()->closeAllMenus();
    }
}

} // namespace
