// The labels of the menu-bar strip: which show in each mode and where, their
// texts with the snapping of cursor readouts and the "--" and infinity rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "AppState.h"
#include "SceneLabels.h"
#include "support/SceneFixture.h"

using namespace cocos2d;

namespace {

// The byte sequences the difference readouts and unbounded values use, kept as named constants so
// that each expected text is assembled from them rather than spelled out again in every test.
const std::string kDelta = "\xCE\x94";
const std::string kInfinity = "\xE2\x88\x9E";

// Each test gets a fresh set of strip labels on its own parent node, a 960 x 640 window with a
// 75-point strip, and cursors switched on, so that cursor readouts can appear unless a test turns
// them off.
class SceneLabelsTest : public scenetest::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        parent = Node::create();
        // Node::create hands back an autoreleased node. The retain keeps it and its labels alive
        // for the whole test, and the release in TearDown balances it.
        parent->retain();
        // The 15.0f is the labels' font size, which CreatedWithSampleTextsAtZOrder60 reads back
        // from the TTF config.
        labels.create(parent, 15.0f);
        geometry.origin = Vec2::ZERO;
        geometry.size = Size(960, 640);
        // The label rows derive from this height: the trigger sits at 75 / 2 = 37.5, and the three
        // level rows sit at 3/4, 1/2 and 1/4 of it (56.25, 37.5, 18.75).
        geometry.barHeight = 75;
        state = AppState::getInstance();
        state->cursors.on = 1;
    }
    void TearDown() override
    {
        parent->release();
        SceneFixture::TearDown();
    }

    // One frame of the scene's label work with the strip fully visible.
    void refresh(float fraction = 1.0f)
    {
        // Layout runs first with the visible fraction, which sets the labels' opacity, and update
        // then writes the texts for the same geometry.
        labels.layout(fraction, geometry);
        labels.update(geometry);
    }
    std::string text(SceneLabels::Index index) const { return labels.label(index)->getString(); }
    bool shown(SceneLabels::Index index) const { return labels.isShown(index); }
    float y(SceneLabels::Index index) const { return labels.label(index)->getPositionY(); }

    Node* parent = nullptr;
    SceneLabels labels;
    SceneLabels::Geometry geometry;
    AppState* state = nullptr;
};

using L = SceneLabels;

TEST_F(SceneLabelsTest, CreatedWithSampleTextsAtZOrder60)
{
    // There is one child per label index, so adding an index changes this count.
    EXPECT_EQ(parent->getChildrenCount(), static_cast<size_t>(L::kCount));
    // Before any refresh the labels hold sample texts, which refresh(0.0f) later leaves untouched.
    EXPECT_EQ(text(L::AmplitudeScale), "A:10.00dBm/div");
    EXPECT_EQ(text(L::DeltaX), kDelta + "Hz: 2500 MHz");
    EXPECT_EQ(labels.label(L::MarkerLevel1)->getColor(), Color3B(255, 0, 255));
    EXPECT_EQ(labels.label(L::Trigger)->getLocalZOrder(), 60);
    EXPECT_EQ(labels.label(L::Trigger)->getTTFConfig().fontSize, 15.0f);
}

TEST_F(SceneLabelsTest, CursorsOffShowsOnlyThePowerScales)
{
    // The fixture's display mode is the spectrum view here, so with cursors off not one label
    // shows.
    state->cursors.on = 0;
    refresh();
    for (int i = 0; i < L::kCount; ++i)
        EXPECT_FALSE(shown(static_cast<L::Index>(i))) << "spectrum view, label " << i;

    state->common_settings.display_mode = 0;
    refresh();
    EXPECT_TRUE(shown(L::AmplitudeScale));
    EXPECT_TRUE(shown(L::TimeScale));
    EXPECT_TRUE(shown(L::Trigger));
    // The trigger label is centred in the strip: x = 960 / 2 = 480 and y = 75 / 2 = 37.5.
    EXPECT_FLOAT_EQ(y(L::Trigger), 37.5f);
    EXPECT_FLOAT_EQ(labels.label(L::Trigger)->getPositionX(), 480.0f);
    // The amplitude scale keeps a 5-point left margin, and its centre is that margin plus half its
    // fixed width.
    EXPECT_FLOAT_EQ(labels.label(L::AmplitudeScale)->getPositionX(), 5 + L::widths().scale / 2);
    EXPECT_FALSE(shown(L::MarkerX));
    // Without a power range or time scales the values read "--".
    EXPECT_EQ(text(L::TimeScale), "T:--sec/div");
    // A NaN end of the power range is enough to turn the per-division value into "--".
    state->hardwareInfo.powerRange = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
    refresh();
    EXPECT_EQ(text(L::AmplitudeScale), "A:--dBm/div");
    // A 40 dB range reads 5.00 dBm/div, i.e. 40 / 5 = 8 divisions, while the sample text read
    // 10.00.
    state->hardwareInfo.powerRange = {-40.0f, 0.0f};
    state->hardwareInfo.timeScales = {0.001f, 0.01f};
    refresh();
    EXPECT_EQ(text(L::AmplitudeScale), "A:5.00dBm/div");
    EXPECT_EQ(text(L::TimeScale), "T:10 msec/div"); // index 15 clamped to the last scale
}

TEST_F(SceneLabelsTest, BarFullyOutHidesEverythingAndKeepsTexts)
{
    state->common_settings.display_mode = 0;
    // A fraction of 0 makes every label fully transparent but does not rewrite its text. At 0.5
    // the opacity is 255 × 0.5 = 127.5, truncated to 127.
    refresh(0.0f);
    for (int i = 0; i < L::kCount; ++i)
        EXPECT_EQ(labels.label(static_cast<L::Index>(i))->getOpacity(), 0) << i;
    EXPECT_EQ(text(L::AmplitudeScale), "A:10.00dBm/div");
    refresh(0.5f);
    EXPECT_EQ(labels.label(L::AmplitudeScale)->getOpacity(), 127);
}

TEST_F(SceneLabelsTest, VerticalCursorsStackOneLevelPairPerListedTrace)
{
    // Pane layout 0 is the spectrum view alone, whose vertical cursors show the frequency readouts
    // plus one level pair per listed trace.
    state->spectrum_settings.paneLayout = 0;
    struct Case {
        uint8_t kinds[3];
        int listed;
    };
    // Trace kinds 0 and 6 are not counted as listed, while 1, 4 and 5 are. Each case gives the
    // slots' kinds and how many level pairs must show.
    const Case cases[] = {{{6, 0, 0}, 0}, {{1, 0, 6}, 1}, {{1, 4, 0}, 2}, {{1, 4, 5}, 3}};
    for (const Case& c : cases) {
        std::copy(c.kinds, c.kinds + 3, state->spectrum_settings.traceKinds);
        refresh();
        EXPECT_TRUE(shown(L::MarkerX));
        EXPECT_TRUE(shown(L::DeltaX));
        EXPECT_FALSE(shown(L::MarkerTime));
        int visible = 0;
        for (int slot = 0; slot < 3; ++slot)
            visible += shown(static_cast<L::Index>(L::MarkerLevel0 + 2 * slot)) ? 1 : 0;
        EXPECT_EQ(visible, c.listed);
    }
    // Three traces: top, middle and bottom rows in listing order.
    EXPECT_FLOAT_EQ(y(L::MarkerLevel0), 56.25f);
    // After the loop the kinds are {1, 4, 5}, so all three rows are filled.
    EXPECT_FLOAT_EQ(y(L::MarkerLevel1), 37.5f);
    EXPECT_FLOAT_EQ(y(L::MarkerLevel2), 18.75f);
    // Two traces: top and bottom.
    state->spectrum_settings.traceKinds[1] = 0;
    refresh();
    EXPECT_FLOAT_EQ(y(L::MarkerLevel0), 56.25f);
    EXPECT_FLOAT_EQ(y(L::MarkerLevel2), 18.75f);

    // The split view adds the time readouts below the horizontal-axis ones.
    state->spectrum_settings.paneLayout = 2;
    // In the split view with no listed traces, no level pairs show, but the time readouts still
    // appear.
    std::fill(state->spectrum_settings.traceKinds, state->spectrum_settings.traceKinds + 3, 0);
    refresh();
    EXPECT_TRUE(shown(L::MarkerTime));
    EXPECT_TRUE(shown(L::DeltaTime));
    EXPECT_FALSE(shown(L::MarkerLevel0));
}

// An attenuator in front of the accessory: every level shown carries the
// amplitude offset, the trace readouts as much as the amplitude cursors.
TEST_F(SceneLabelsTest, LevelReadoutsCarryTheAmplitudeOffset)
{
    // The external attenuation of 20 dB, with no internal steps, is the whole offset added to each
    // level shown.
    state->accessoryConnected = true;
    state->common_settings.external_atten = 20.0f;
    state->common_settings.internal_atten_index = 0;
    state->hardwareInfo.attenuationStepCount = 0;
    state->spectrum_settings.paneLayout = 0;
    const uint8_t kinds[3] = {1, 4, 0};
    std::copy(kinds, kinds + 3, state->spectrum_settings.traceKinds);
    // Judging by the kinds {1, 4, 0}, the first listed trace reads row 0 and the second reads row
    // 3. So -70 becomes -50, and -80 becomes -60.
    state->peakTable.cursorLevels[0][0] = -70.0f;
    state->peakTable.cursorLevels[0][1] = -60.0f;
    state->peakTable.cursorLevels[3][0] = -80.0f;
    // A NaN second level makes that trace's difference read the infinity text instead of a number.
    state->peakTable.cursorLevels[3][1] = std::numeric_limits<float>::quiet_NaN();
    refresh();
    EXPECT_EQ(text(L::MarkerLevel0), "@dBm:-50.0dBm");
    EXPECT_EQ(text(L::DeltaLevel0), kDelta + "dBm:10.0dB");
    EXPECT_EQ(text(L::MarkerLevel1), "@dBm:-60.0dBm");
    EXPECT_EQ(text(L::DeltaLevel1), kDelta + "dBm:" + kInfinity);

    // The power view writes the same levels with two decimals instead of one.
    state->common_settings.display_mode = 0;
    refresh();
    EXPECT_EQ(text(L::MarkerLevel0), "@dBm:-50.00dBm");
    EXPECT_EQ(text(L::DeltaLevel0), kDelta + "dBm:10.00dB");

    // The amplitude cursors over the same range say the same.
    state->common_settings.display_mode = 1;
    state->cursors.verticalPair = 0;
    state->visibleRangeBottom = -100.0f;
    state->visibleRangeTop = 0.0f;
    // The positions lie just above 0.3 and 0.4 of the -100..0 range, and snapping takes them to
    // -70 and -60 dBm, so the first reads -50.0 with the 20 dB offset.
    state->cursors.positions[CursorSettings::Level] = {0.3001f, 0.4001f};
    refresh();
    EXPECT_EQ(text(L::MarkerLevel0), "@dBm:-50.0dBm");
}

TEST_F(SceneLabelsTest, FrequencyReadoutsAndTheirDifference)
{
    state->spectrum_settings.paneLayout = 0;
    state->spectrum_settings.traceKinds[0] = 0;
    // Both vertical cursors at the same position make the difference read "0 Hz".
    state->cursors.positions[CursorSettings::Vertical] = {0.2503f, 0.2503f};
    refresh();
    EXPECT_EQ(text(L::MarkerX), "@Hz: 2425 MHz");
    EXPECT_EQ(text(L::DeltaX), kDelta + "Hz: 0 Hz");

    // A sub-1-GHz region outside 0..7 reads as 902 to 928 MHz.
    state->spectrum_settings.band = 2;
    state->spectrum_settings.subBand = 9;
    state->cursors.positions[CursorSettings::Vertical] = {0.0f, 1.0f};
    refresh();
    EXPECT_EQ(text(L::MarkerX), "@Hz: 902 MHz");
    EXPECT_EQ(text(L::DeltaX), kDelta + "Hz: 26.0 MHz");
    EXPECT_EQ(labels.label(L::MarkerX)->getColor(), Color3B(255, 255, 130));
}

TEST_F(SceneLabelsTest, AmplitudeCursorsSnapToEighthundredthsOfThePane)
{
    state->cursors.verticalPair = 0;
    state->spectrum_settings.paneLayout = 0;
    state->visibleRangeBottom = -100.0f;
    state->visibleRangeTop = 0.0f;
    // 0.5006 of the pane lies less than one step above the middle.
    state->cursors.positions[CursorSettings::Level] = {0.5006f, 0.7503f};
    refresh();
    EXPECT_TRUE(shown(L::MarkerLevel0));
    EXPECT_FALSE(shown(L::MarkerX));
    EXPECT_EQ(text(L::MarkerLevel0), "@dBm:-50.0dBm");
    EXPECT_EQ(text(L::DeltaLevel0), kDelta + "dBm:25.0dB");
    // The second cursor as the reference.
    state->cursors.selected = 1;
    refresh();
    EXPECT_EQ(text(L::MarkerLevel0), "@dBm:-25.0dBm");
}

TEST_F(SceneLabelsTest, WaterfallTimesClampTheSpanAndTurnCyan)
{
    // Pane layout 1 is the waterfall alone, whose time cursors write into the level slots.
    state->spectrum_settings.paneLayout = 1;
    state->cursors.positions[CursorSettings::Time] = {0.25f, 0.75f};
    struct Case {
        int64_t span;
        const char* marker;
        const char* difference;
    };
    // The spans behave as milliseconds with clamping. 30000 reads as 60 s (0.5 × 60 = 30.0 s),
    // 300000 passes as 300 s (0.5 × 300 = 150 s), and 20000000 reads as 10800 s (0.5 × 10800 =
    // 5.40 ks). The marker is 0.75 of each span.
    const Case cases[] = {{30000, "@t: 45.0 s", "t: 30.0 s"},
                          {300000, "@t: 225 s", "t: 150 s"},
                          {20000000, "@t: 8.10 ks", "t: 5.40 ks"}};
    for (const Case& c : cases) {
        state->waterfallSpan = c.span;
        refresh();
        EXPECT_EQ(text(L::MarkerLevel0), c.marker) << c.span;
        EXPECT_EQ(text(L::DeltaLevel0), kDelta + c.difference) << c.span;
    }
    EXPECT_EQ(labels.label(L::MarkerLevel0)->getColor(), Color3B(0, 255, 255));
    // The waterfall view keeps the horizontal-axis readout and has no separate time readout.
    EXPECT_TRUE(shown(L::MarkerX));
    EXPECT_FALSE(shown(L::MarkerTime));
}

TEST_F(SceneLabelsTest, PowerTimeCursorsAsFrequencyShowInfinityForNoDistance)
{
    state->common_settings.display_mode = 0;
    state->hardwareInfo.timeScales = {0.001f};
    state->power_setting.triggerPosition = 0.0f;
    // Both cursors at the same time make the difference zero.
    state->cursors.positions[CursorSettings::Vertical] = {0.7503f, 0.7503f};
    refresh();
    EXPECT_EQ(text(L::MarkerX), "@t: 2.50 ms");
    EXPECT_EQ(text(L::DeltaX), kDelta + "t: 0 s");
    // Unit option 1 shows the reciprocal: 1 / 2.50 ms = 400 Hz, and a zero difference becomes
    // infinity Hz.
    state->cursors.verticalUnitOption = 1;
    refresh();
    EXPECT_EQ(text(L::MarkerX), "@t: 400 Hz");
    EXPECT_EQ(text(L::DeltaX), kDelta + "t: " + kInfinity + "Hz");
    // The power readouts take the live channel's colour.
    EXPECT_EQ(labels.label(L::MarkerX)->getColor(), Color3B(0, 255, 0));
}

TEST_F(SceneLabelsTest, PhaseWithAnEmptyReferenceIntervalIsNotANumber)
{
    state->common_settings.display_mode = 0;
    state->cursors.verticalUnitType = 1;
    state->cursors.verticalUnitOption = 1;
    // An empty reference interval, with both ends at 0.5, leaves nothing to divide by while option
    // 1 reads against it.
    state->cursors.positions[CursorSettings::VerticalReference] = {0.5f, 0.5f};
    refresh();
    EXPECT_EQ(text(L::MarkerX), "@t:--\xC2\xB0");
    EXPECT_EQ(text(L::DeltaX), kDelta + "t:" + kInfinity);
    // With option 0 the readouts are numbers even though the reference stays empty.
    state->cursors.verticalUnitOption = 0;
    state->cursors.positions[CursorSettings::Vertical] = {0.2503f, 0.7506f};
    refresh();
    EXPECT_EQ(text(L::MarkerX), "@t:-180 \xC2\xB0");
    EXPECT_EQ(text(L::DeltaX), kDelta + "t:360 \xC2\xB0");
}

TEST_F(SceneLabelsTest, EachCursorPairReadsItsOwnReferenceInterval)
{
    state->common_settings.display_mode = 0;
    state->cursors.horizontalUnitType = 2; // ratio
    state->cursors.horizontalUnitOption = 1; // of the reference interval
    state->cursors.verticalUnitType = 2;
    state->cursors.verticalUnitOption = 1;
    // An empty interval makes a readout not a number; each pair must find
    // the empty one only in its own reference.
    struct Case {
        CursorSettings::PairIndex empty;
        uint8_t verticalPair;
        SceneLabels::Index marker;
        bool notANumber;
    };
    // Vertical pair 0 puts the readout in MarkerLevel0, which reads the level reference. Pair 1
    // puts it in MarkerX, which reads the vertical reference. Emptying the other pair's reference
    // must leave the readout a number.
    const Case cases[] = {{CursorSettings::LevelReference, 0, L::MarkerLevel0, true},
                          {CursorSettings::LevelReference, 1, L::MarkerX, false},
                          {CursorSettings::VerticalReference, 1, L::MarkerX, true},
                          {CursorSettings::VerticalReference, 0, L::MarkerLevel0, false}};
    for (const Case& c : cases) {
        // Both references are reset to the full 0..1 on each pass so that the interval emptied in
        // one case does not carry into the next.
        state->cursors.positions[CursorSettings::LevelReference] = {0.0f, 1.0f};
        state->cursors.positions[CursorSettings::VerticalReference] = {0.0f, 1.0f};
        state->cursors.positions[c.empty] = {0.5f, 0.5f};
        state->cursors.verticalPair = c.verticalPair;
        refresh();
        EXPECT_EQ(text(c.marker).find("--") != std::string::npos, c.notANumber)
            << text(c.marker) << " empty " << c.empty << " vertical " << int(c.verticalPair);
    }
}

} // namespace
