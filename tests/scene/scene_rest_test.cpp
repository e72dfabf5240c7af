// The main scene at rest: with the clock running and no new data, no frame
// is drawn after the first ones settle, in every view and pane layout. Each
// frame drawn costs a software renderer a full-window render.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppState.h"
#include "MainScene.h"
#include "support/SceneFixture.h"

using namespace cocos2d;

namespace {

constexpr int64_t kFrameMs = 16;

class SceneRestTest : public scenetest::SceneFixture {
protected:
    void TearDown() override
    {
        director->setRedrawTrace(nullptr);
        SceneFixture::TearDown();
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

TEST_F(SceneRestTest, NothingIsDrawnWhileNothingChanges)
{
    AppState* state = AppState::getInstance();
    const struct {
        const char* what;
        uint8_t displayMode;
        uint8_t paneLayout;
    } cases[] = {{"spectrum", 1, 0}, {"waterfall", 1, 1}, {"spectrum and waterfall", 1, 2}, {"power view", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scenetest::resetAppState(now);
        state->common_settings.display_mode = c.displayMode;
        state->spectrum_settings.paneLayout = c.paneLayout;
        // A live waterfall moves down one row whenever a new row begins,
        // which over its longest span (3 hours) is every half minute or so:
        // no row begins within these few seconds.
        state->waterfallSpan = 10'800'000;
        startMainScene();
        // Labels fade in, the bar settles.
        run(5);
        const std::vector<std::string> causes = run(3);
        EXPECT_TRUE(causes.empty()) << causes.size() << " frames drawn, the first:\n"
                                    << (causes.empty() ? "" : causes.front());
    }
}

} // namespace
