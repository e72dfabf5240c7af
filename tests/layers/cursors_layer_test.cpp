// The cursors layer without a display: which touches it takes, which cursor
// a drag moves and how far, and the lines it draws.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AppState.h"
#include "CursorsLayer.h"
#include "cocos2d/DrawNode.h"
#include "support/HeadlessLayerFixture.h"

using namespace cocos2d;

namespace {

// The pane: 400 x 300 points at (100, 100). With the default positions
// (0.25, 0.75) the vertical cursors stand at x = 200 and 400, the
// horizontal ones at y = 175 and 325.
const Rect kPane(100, 100, 400, 300);

// The layer sits in the fixture's scene at the pane origin. Touches sent through press, moveTo and
// release are in scene points, while hitTest takes points local to the pane.
class CursorsLayerTest : public HeadlessLayerFixture {
protected:
    void SetUp() override
    {
        HeadlessLayerFixture::SetUp();
        app.cursors.on = 1;
        layer = CursorsLayer::create();
        layer->setPosition(kPane.origin);
        layer->setContentSize(kPane.size);
        scene->addChild(layer);
    }

    CursorsLayer* layer = nullptr;
    AppState& app = *AppState::getInstance();
};

// The first and second positions of each cursor pair, as fractions of the pane, in the form the
// cases expect.
struct Pairs {
    float vertical[2];
    float level[2];
    float time[2];
};

Pairs pairsOf(const CursorSettings& c)
{
    return {{c.positions[CursorSettings::Vertical].first, c.positions[CursorSettings::Vertical].second},
            {c.positions[CursorSettings::Level].first, c.positions[CursorSettings::Level].second},
            {c.positions[CursorSettings::Time].first, c.positions[CursorSettings::Time].second}};
}

} // namespace

TEST_F(CursorsLayerTest, TouchesPickTheCursorAndDragsMoveIt)
{
    struct Case {
        std::string name;
        std::function<void(AppState&, CursorsLayer*)> setUp;
        Vec2 start;
        Vec2 movement;
        bool claimed;
        int selected; // after the touch began
        Pairs after;
    };
    // A touch this many points from a cursor line still picks it, even outside the pane.
    const float t = CursorsLayer::touchTolerance();
    // A 40-point drag across the 400-point width moves a cursor by 0.1, for example from 0.25 to
    // 0.35. Cursor 1 at x 400 is 5 points from a touch at 405 and cursor 0 is 205 away, so cursor
    // 1 becomes selected.
    const Case cases[] = {
        {"off: nothing taken", [](AppState& a, CursorsLayer*) { a.cursors.on = 0; }, {200, 250}, {40, 0}, false, 0,
         {{0.25f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        {"selected vertical cursor", nullptr, {200, 250}, {40, 0}, true, 0,
         {{0.35f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        {"the other cursor, strictly nearer, becomes selected", nullptr, {405, 250}, {40, 0}, true, 1,
         {{0.25f, 0.85f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        {"midway between the two keeps the selection",
         [](AppState& a, CursorsLayer*) {
             // The cursors stand at x 296 and 304, so a touch at 300 is 4 points from each. On
             // that tie the selection stays with cursor 0.
             a.cursors.positions[CursorSettings::Vertical] = {0.49f, 0.51f};
         },
         {300, 250}, {40, 0}, true, 0, {{0.59f, 0.51f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        {"near both pairs, same cursor: both move",
         [](AppState& a, CursorsLayer*) { a.cursors.horizontalPair = 1; }, {200, 175}, {40, 30}, true, 0,
         {{0.35f, 0.75f}, {0.35f, 0.75f}, {0.25f, 0.75f}}},
        {"near both pairs, different cursors: the selected one's pair wins",
         [](AppState& a, CursorsLayer*) { a.cursors.horizontalPair = 1; }, {400, 175}, {40, 30}, true, 0,
         {{0.25f, 0.75f}, {0.35f, 0.75f}, {0.25f, 0.75f}}},
        {"the same, the other way round",
         [](AppState& a, CursorsLayer*) {
             // The point (400, 175) lies on vertical cursor 1 and on level cursor 0. With cursor 1
             // selected, only the vertical pair's second cursor moves.
             a.cursors.horizontalPair = 1;
             a.cursors.selected = 1;
         },
         {400, 175}, {40, 30}, true, 1, {{0.25f, 0.85f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        {"stops at the right edge", nullptr, {400, 250}, {200, 0}, true, 1,
         {{0.25f, 1.0f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        {"tracking: the partner stops at the right edge and keeps the distance",
         [](AppState& a, CursorsLayer*) { a.cursors.tracking = 1; }, {200, 250}, {200, 0}, true, 0,
         {{0.5f, 1.0f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        {"tracking: stops at the left edge", [](AppState& a, CursorsLayer*) { a.cursors.tracking = 1; },
         {200, 250}, {-200, 0}, true, 0, {{0.0f, 0.5f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        {"tracking, horizontal: stops at the top edge",
         [](AppState& a, CursorsLayer*) {
             // A 150-point upward drag is 0.5 of the height, which would take the partner from
             // 0.75 to 1.25. It stops at 1.0, and the dragged cursor stops 0.5 below it at 0.5.
             a.cursors.tracking = 1;
             a.cursors.verticalPair = 0;
             a.cursors.horizontalPair = 1;
         },
         {300, 325}, {0, 150}, true, 1, {{0.25f, 0.75f}, {0.5f, 1.0f}, {0.25f, 0.75f}}},
        {"a gesture of another layer holds the touch",
         [](AppState& a, CursorsLayer*) { a.touchCaptured = true; }, {200, 250}, {40, 0}, false, 0,
         {{0.25f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        {"waterfall pane: time cursors even with both pair settings off",
         [](AppState& a, CursorsLayer* l) {
             // In the waterfall pane the horizontal cursors act as time cursors. The level pair
             // stays put while the time cursor moves by 30 / 300 = 0.1.
             a.cursors.verticalPair = 0;
             l->setWaterfallPane(true);
         },
         {300, 175}, {40, 30}, true, 0, {{0.25f, 0.75f}, {0.25f, 0.75f}, {0.35f, 0.75f}}},
        {"within the tolerance outside the pane",
         [](AppState& a, CursorsLayer*) { a.cursors.positions[CursorSettings::Vertical] = {0.0f, 0.75f}; },
         {100 - t + 1, 250}, {40, 0}, true, 0, {{0.1f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        {"beyond it",
         [](AppState& a, CursorsLayer*) { a.cursors.positions[CursorSettings::Vertical] = {0.0f, 0.75f}; },
         {100 - t - 1, 250}, {40, 0}, false, 0, {{0.0f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
    };
    // In the tolerance cases, cursor 0 stands on the pane's left edge at x 100. A touch t − 1
    // points outside the pane is taken; one t + 1 points outside is not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(app.sweepMutex);
            // Resetting restores positions 0.25 and 0.75 and selection 0, so every case starts
            // from the same cursors.
            app.resetSettings();
        }
        app.cursors.on = 1;
        app.touchCaptured = false;
        layer->setWaterfallPane(false);
        if (c.setUp)
            c.setUp(app, layer);
        // The hit test knows nothing of other layers' gestures.
        EXPECT_EQ(layer->hitTest(c.start - kPane.origin), c.claimed || app.touchCaptured.load());
        press(c.start);
        // Only press respects the captured touch, so a captured touch starts no drag even when the
        // hit test succeeds.
        EXPECT_EQ(layer->isDraggingVertical() || layer->isDraggingHorizontal(), c.claimed);
        EXPECT_EQ(app.cursors.selected, c.selected);
        // In two moves, so a drag past an edge is clamped on the way.
        moveTo(c.start + c.movement * 0.5f);
        moveTo(c.start + c.movement);
        release(c.start + c.movement);
        EXPECT_FALSE(layer->isDraggingVertical() || layer->isDraggingHorizontal());
        const Pairs p = pairsOf(app.cursors);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(p.vertical[i], c.after.vertical[i], 1e-5) << "vertical " << i;
            EXPECT_NEAR(p.level[i], c.after.level[i], 1e-5) << "level " << i;
            EXPECT_NEAR(p.time[i], c.after.time[i], 1e-5) << "time " << i;
        }
    }

    // A gesture that starts during a drag freezes it.
    app.resetSettings();
    app.cursors.on = 1;
    press({200, 250});
    app.touchCaptured = true;
    moveTo({240, 250});
    app.touchCaptured = false;
    release({240, 250});
    // The frozen drag leaves the cursor at 0.25 although the finger moved 40 points.
    EXPECT_EQ(app.cursors.positions[CursorSettings::Vertical].first, 0.25f);
}

TEST_F(CursorsLayerTest, LinesTicksAndColours)
{
    app.spectrum_settings.traceKinds[0] = 1; // raw
    app.spectrum_settings.traceKinds[1] = 4; // max hold
    app.spectrum_settings.traceKinds[2] = 6; // heat map: no tick
    app.peakTable.cursorHeights[0][0] = 50;  // raw under cursor 0
    app.peakTable.cursorHeights[3][0] = 80;  // max hold under cursor 0
    app.peakTable.cursorHeights[0][1] = 60;
    app.peakTable.cursorHeights[3][1] = 90;
    step();
    // The list is held by reference, so later checks read the same draw node's segments after each
    // step rebuilds them.
    const std::vector<DrawNode::Segment>& segments = layer->getDrawNode()->getSegments();
    // Solid line and 2 ticks at cursor 0, 40 dashes and 2 ticks at cursor 1.
    ASSERT_EQ(segments.size(), 45u);
    // Cursor 0 at 0.25 of 400 stands at x 100 in layer points and spans the full 300-point height.
    EXPECT_EQ(segments[0].from, Vec2(100, 0));
    EXPECT_EQ(segments[0].to, Vec2(100, 300));
    EXPECT_EQ(segments[0].color, Color4F(1, 1, 130 / 255.0f, 1));
    // Ticks are 8 points wide, centred on the line at the height listed under the cursor.
    EXPECT_EQ(segments[1].from, Vec2(96, 50));
    EXPECT_EQ(segments[1].to, Vec2(104, 50));
    const uint8_t* raw = app.spectrum_settings.traceColors[0];
    EXPECT_EQ(segments[1].color, Color4F(raw[0] / 255.0f, raw[1] / 255.0f, raw[2] / 255.0f, 1));
    EXPECT_EQ(segments[2].from.y, 80);
    EXPECT_EQ(segments[3].from, Vec2(300, 0));
    // The dashed line has 40 dash slots of 300 / 40 = 7.5 points. Each dash covers 66 % of its
    // slot: 0.66 × 300 / 40 = 4.95.
    EXPECT_NEAR(segments[3].to.y, 0.66f * 300 / 40, 1e-4);
    EXPECT_EQ(segments[43].from, Vec2(296, 60));
    EXPECT_EQ(segments[44].from.y, 90);

    // Nothing changed: not drawn again. A moved cursor: drawn again.
    const unsigned int redraws = layer->getRedrawCount();
    step();
    EXPECT_EQ(layer->getRedrawCount(), redraws);
    app.cursors.positions[CursorSettings::Vertical].first = 0.5f;
    step();
    EXPECT_EQ(layer->getRedrawCount(), redraws + 1);

    // A waterfall pane: no ticks; the time pair in its own colour.
    layer->setWaterfallPane(true);
    app.cursors.verticalPair = 0;
    step();
    ASSERT_EQ(segments.size(), 1u + 40u + 1u + 50u);
    // The first time cursor at 0.25 of the 300-point height lies across the full 400-point width
    // at y 75.
    EXPECT_EQ(segments[41].from, Vec2(0, 75));
    EXPECT_EQ(segments[41].to, Vec2(400, 75));
    EXPECT_EQ(segments[41].color, Color4F(0, 1, 1, 1));

    // The power view: one tick per cursor at the power trace, in the
    // channel's colour.
    layer->setWaterfallPane(false);
    layer->setSpectrumMode(false);
    app.cursors.verticalPair = 1;
    app.power_setting.cursorChannel = 1;
    step();
    ASSERT_EQ(segments.size(), 1u + 1u + 40u + 1u);
    const uint8_t* reference = app.reference_channel.color;
    EXPECT_EQ(segments[1].from.y, 50);
    EXPECT_EQ(segments[1].color, Color4F(reference[0] / 255.0f, reference[1] / 255.0f, reference[2] / 255.0f, 1));

    // Off: nothing shown.
    app.cursors.on = 0;
    step();
    // With cursors off the draw node is hidden and its segment list emptied.
    EXPECT_FALSE(layer->getDrawNode()->isVisible());
    EXPECT_TRUE(segments.empty());
}
