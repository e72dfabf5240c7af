// The application worker's wheel requests reach the bar on the main thread
// only, one posted function at a time, whatever the director does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "MenuBar.h"
#include "MenuController.h"
#include "BarFixture.h"

using namespace cocos2d;

namespace {

class ActivityWheelTest : public menutest::BarFixture {
protected:
    // Shown wheels turn; hidden ones stand still, since every turn asks for
    // a frame.
    bool wheelsShown() const
    {
        for (Sprite* wheel : {bar()->outerWheel(), bar()->innerWheel()})
            if (wheel->getOpacity() != 255 || wheel->getNumberOfRunningActions() == 0)
                return false;
        return true;
    }
    bool wheelsHidden() const
    {
        for (Sprite* wheel : {bar()->outerWheel(), bar()->innerWheel()})
            if (wheel->getOpacity() != 0 || wheel->getNumberOfRunningActions() != 0)
                return false;
        return true;
    }
};

TEST_F(ActivityWheelTest, RequestsWaitOneAtATimeAndTheLastOneWins)
{
    const ActivityWheelRequest& request = controller->activityWheelRequest();
    std::atomic<bool> stop{false};
    std::atomic<bool> lastShown{false};
    std::atomic<uint64_t> worstBacklog{0};
    std::atomic<int> requests{0};
    std::thread worker([&] {
        bool shown = false;
        while (!stop.load()) {
            shown = !shown;
            controller->requestActivityWheels(shown);
            lastShown = shown;
            ++requests;
            // Posted first: a function that runs meanwhile only lowers it.
            const uint64_t posted = request.postedCount();
            const uint64_t backlog = posted - request.appliedCount();
            if (backlog > worstBacklog.load())
                worstBacklog = backlog;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    // Frames, a minimised window (no ticks), a paused director and resizes
    // that build new bars, while the requests keep coming.
    // At least 16 rounds and 200 requests (a loaded machine slows both).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int round = 0;
    while ((round < 16 || requests.load() < 200) && std::chrono::steady_clock::now() < limit) {
        switch (round++ % 4) {
        case 0:
            step(1.0f / 60.0f, 3);
            break;
        case 1:
            director->stopAnimation();
            step(1.0f / 60.0f, 3);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            director->startAnimation();
            break;
        case 2:
            director->pause();
            step(1.0f / 60.0f, 3);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            director->resume();
            break;
        case 3:
            resizeTo(round % 8 == 3 ? 1000.0f : 960.0f, 640.0f);
            break;
        }
        EXPECT_LE(request.postedCount() - request.appliedCount(), 1u);
    }
    stop = true;
    worker.join();
    EXPECT_LE(worstBacklog.load(), 1u);
    EXPECT_GE(requests.load(), 200);
    EXPECT_GT(request.appliedCount(), 0u);

    step(1.0f / 60.0f);
    EXPECT_EQ(request.postedCount(), request.appliedCount());
    if (lastShown.load())
        EXPECT_TRUE(wheelsShown());
    else
        EXPECT_TRUE(wheelsHidden());

    // The bar of the moment gets the request, a bar built after it too once
    // the worker asks again; without a bar nothing happens.
    controller->requestActivityWheels(true);
    resizeTo(960, 640);
    EXPECT_TRUE(wheelsShown()) << "applied in the frame of the resize, to the new bar";
    controller->requestActivityWheels(false);
    step(1.0f / 60.0f);
    EXPECT_TRUE(wheelsHidden());
    // A hold keeps them while the worker asks them away, until it ends.
    controller->holdActivityWheels(true);
    controller->requestActivityWheels(false);
    step(1.0f / 60.0f);
    EXPECT_TRUE(wheelsShown());
    controller->holdActivityWheels(false);
    step(1.0f / 60.0f);
    EXPECT_TRUE(wheelsHidden());
    // Two holds at once (a file opening while another is saved): the end of
    // one leaves the wheels to the other.
    controller->holdActivityWheels(true);
    controller->holdActivityWheels(true);
    controller->holdActivityWheels(false);
    step(1.0f / 60.0f);
    EXPECT_TRUE(wheelsShown());
    controller->holdActivityWheels(false);
    step(1.0f / 60.0f);
    EXPECT_TRUE(wheelsHidden());
    controller->setScene(nullptr);
    controller->requestActivityWheels(true);
    step(1.0f / 60.0f);
    EXPECT_EQ(request.postedCount(), request.appliedCount());
}

} // namespace
