// The on-screen log: level mask, colours, line placement, ageing on a fake
// clock, the cap of 101 lines and the length limit of one message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenLog.h"
#include "SceneFixture.h"

using namespace cocos2d;

namespace {

// Fixture giving each test a fresh ScreenLog with level bits 1 to 16 enabled, a 15 s lifetime and
// a clock read from clockMs, so a message ages only when a test moves clockMs.
class ScreenLogTest : public scenetest::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        log = ScreenLog::create();
        // retain here is paired with the release in TearDown, which keeps the log alive across the
        // step() calls of a test.
        log->retain();
        // 31 sets the bits 1, 2, 4, 8 and 16; level 32 lies outside the mask, and the first test
        // relies on that.
        log->setLevelMask(31);
        log->setMessageLifetime(15.0f);
        // The clock reports milliseconds while the lifetime is given in seconds: 15.0 s matches
        // the 15000 ms jump in the ageing test.
        log->setClock([this] { return clockMs; });
    }
    void TearDown() override
    {
        log->release();
        SceneFixture::TearDown();
    }

    ScreenLog* log = nullptr;
    float clockMs = 1000.0f;
};

TEST_F(ScreenLogTest, MaskDropsLevelsAndColoursFollowTheLevel)
{
    // A level outside the mask and a null format both yield no message, so neither counts toward
    // the five messages checked at the end.
    EXPECT_EQ(log->log(32, "dropped"), nullptr);
    EXPECT_EQ(log->log(8, nullptr), nullptr);

    struct Case {
        int level;
        Color3B colour;
    };
    const Case cases[] = {{1, Color3B(255, 32, 32)}, {2, Color3B(255, 32, 32)}, {4, Color3B(255, 127, 32)},
                          {8, Color3B(32, 255, 32)}, {16, Color3B(255, 255, 255)}};
    for (const Case& c : cases) {
        ScreenLog::Message* message = log->log(c.level, "level %d", c.level);
        ASSERT_NE(message, nullptr) << c.level;
        // The label is read only after a frame has run.
        step(0.016f);
        ASSERT_NE(message->label(), nullptr) << c.level;
        EXPECT_EQ(message->label()->getColor(), c.colour) << c.level;
        EXPECT_EQ(message->label()->getString(), "level " + std::to_string(c.level));
    }
    EXPECT_EQ(log->messageCount(), 5u);
}

TEST_F(ScreenLogTest, NewestLineAtTheBottomPushesOlderLinesUp)
{
    // 640 / 50 - 1 = 11.8 points a line; the bottom line at 0.2 x 640.
    EXPECT_FLOAT_EQ(ScreenLog::lineHeight(), 11.8f);
    ScreenLog::Message* first = log->log(8, "first");
    step(0.016f);
    // 128 is 0.2 x 640; lines sit 2 points in from the left, anchored at their bottom-left corner.
    EXPECT_FLOAT_EQ(first->label()->getPositionY(), 128.0f);
    EXPECT_FLOAT_EQ(first->label()->getPositionX(), 2.0f);
    EXPECT_EQ(first->label()->getAnchorPoint(), Vec2(0.0f, 0.0f));

    ScreenLog::Message* second = log->log(8, "second");
    ScreenLog::Message* third = log->log(8, "third");
    step(0.016f);
    EXPECT_FLOAT_EQ(third->label()->getPositionY(), 128.0f);
    // Each newer line takes the bottom slot and moves every older line up by one line height of
    // 11.8.
    EXPECT_FLOAT_EQ(second->label()->getPositionY(), 128.0f + 11.8f);
    EXPECT_FLOAT_EQ(first->label()->getPositionY(), 128.0f + 2 * 11.8f);
}

TEST_F(ScreenLogTest, MessageLeavesInTheFirstFrameAfterItsLifetime)
{
    log->log(8, "ageing");
    step(0.016f);
    // Starting at 1000 ms, the clock reads 16000 ms, which is exactly the 15 s lifetime.
    clockMs += 15000.0f; // exactly the lifetime: still shown
    step(0.016f);
    EXPECT_EQ(log->messageCount(), 1u);
    clockMs += 1.0f;
    step(0.016f);
    EXPECT_EQ(log->messageCount(), 0u);
    // The message's label leaves the node tree together with the message.
    EXPECT_EQ(log->getChildrenCount(), 0u);
}

TEST_F(ScreenLogTest, KeepsTheNewest101Messages)
{
    for (int i = 0; i < 150; ++i)
        log->log(16, "line %d", i);
    step(0.016f);
    ASSERT_EQ(log->messageCount(), 101u);
    EXPECT_EQ(log->getChildrenCount(), 101u);
    // The oldest line left is number 49, 100 lines above the bottom.
    bool foundOldest = false;
    for (Node* child : log->getChildren()) {
        auto* label = static_cast<Label*>(child);
        if (label->getString() == "line 49") {
            foundOldest = true;
            // 128 + 100 x 11.8 = 1308.
            EXPECT_NEAR(label->getPositionY(), 128.0f + 100 * 11.8f, 0.01f);
        }
        EXPECT_NE(label->getString(), "line 48");
    }
    EXPECT_TRUE(foundOldest);
}

TEST_F(ScreenLogTest, LongOutputIsCutTo8190Characters)
{
    const std::string longText(9000, 'x');
    // The text goes in through "%s", so the formatted output is cut from 9000 to 8190 characters,
    // not the format string.
    ScreenLog::Message* message = log->log(4, "%s", longText.c_str());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text().size(), 8190u);
}

TEST_F(ScreenLogTest, FinishedLinesFollowTheSameMaskAndCut)
{
    // write() takes a finished line: no formatting is applied, but the same mask and length cut
    // are.
    MessageLog& sink = *log;
    sink.write(32, "dropped");
    sink.write(4, std::string(9000, 'y'));
    sink.write(8, "%d is not a format here");
    step(0.016f);
    // The level-32 line is dropped, which leaves two messages.
    ASSERT_EQ(log->messageCount(), 2u);
    std::vector<std::string> texts;
    for (Node* child : log->getChildren())
        texts.push_back(static_cast<Label*>(child)->getString());
    ASSERT_EQ(texts.size(), 2u);
    // The children come oldest first: the 'y' line was written before the '%d' line.
    EXPECT_EQ(texts[0], std::string(8190, 'y'));
    EXPECT_EQ(texts[1], "%d is not a format here");
}

} // namespace
