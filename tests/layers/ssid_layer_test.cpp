// The access-point curves without a display: the shape rules of both bands,
// the glide and fade-in over stepped frames, the hit tests, the drawn
// curves and labels, and choosing a network.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "AppState.h"
#include "Localization.h"
#include "SSIDLayer.h"
#include "cocos2d/Director.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/Label.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Touch.h"
#include "support/AppStateReset.h"

using namespace cocos2d;
using Shape = SSIDLayer::Shape;

namespace {

// Builds a bare access point for the shape tests. secondary, s0 and s1 default to 0. The 5 GHz
// cases read 0 as no secondary channel and no centre segment.
AccessPoint network(int band, int channel, uint8_t modes, int width, int secondary = 0, int s0 = 0, int s1 = 0)
{
    AccessPoint ap;
    ap.band = band;
    ap.primaryChannel = static_cast<uint16_t>(channel);
    ap.phyModes = modes;
    ap.width = width;
    ap.secondaryPosition = secondary;
    ap.centreSegment0 = s0;
    ap.centreSegment1 = s1;
    return ap;
}

// One-letter aliases for the mode flags, so that a case can combine them, as in G | N.
constexpr uint8_t B = AccessPoint::PhyB, G = AccessPoint::PhyG, N = AccessPoint::PhyN, A = AccessPoint::PhyA,
                  AC = AccessPoint::PhyAC, AX = AccessPoint::PhyAX;

// Checks presence first and stops there when no shape is wanted. topWidth is compared only for
// trapezoids, so an arch case can leave it at 0.
void expectShape(const std::optional<Shape>& got, const std::optional<Shape>& want, const std::string& what)
{
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (!want)
        return;
    EXPECT_EQ(got->arch, want->arch) << what;
    EXPECT_FLOAT_EQ(got->x, want->x) << what;
    EXPECT_FLOAT_EQ(got->baseWidth, want->baseWidth) << what;
    if (!want->arch) {
        EXPECT_FLOAT_EQ(got->topWidth, want->topWidth) << what;
    }
}

} // namespace

// On a 100-point pane one point is one MHz from 2400 MHz.
TEST(SSIDLayerShapes, TwoPointFourGHzByModeWidthAndSecondary)
{
    struct Case {
        const char* what;
        AccessPoint ap;
        Shape shape;
    };
    // x is the centre frequency minus 2400: channel 6 (2437 MHz) gives 37 and channel 14 gives 84.
    // A 40 MHz network moves 10 MHz towards its secondary, so 6 above gives 47 and 6 below gives
    // 27. 10 above and 4 below stay on the primary. Only b alone draws an arch, and n outranks a.
    // Width 30, ax (even with n), ac or no flag gives a 22-wide trapezoid with a 20-wide top. An
    // unknown width of -1 draws as 20.
    const Case cases[] = {
        {"b arch on 6", network(0, 6, B, 20), {true, 37, 22, 0}},
        {"b on 14 at 2484", network(0, 14, B, 20), {true, 84, 22, 0}},
        {"g 20", network(0, 1, B | G, 20), {false, 12, 20, 16.25f}},
        {"n unknown width", network(0, 11, G | N, -1), {false, 62, 20, 16.25f}},
        {"n 10", network(0, 6, N, 10), {false, 37, 10, 10}},
        {"n 40 above", network(0, 6, G | N, 40, 1), {false, 47, 40, 33.75f}},
        {"n 40 above on 10 stays", network(0, 10, N, 40, 1), {false, 57, 40, 33.75f}},
        {"n 40 below", network(0, 6, N, 40, 2), {false, 27, 40, 33.75f}},
        {"n 40 below on 4 stays", network(0, 4, N, 40, 2), {false, 27, 40, 33.75f}},
        {"g odd width", network(0, 6, G, 30), {false, 37, 22, 20}},
        {"n ranks above a", network(0, 6, A | N, 20), {false, 37, 20, 16.25f}},
        {"ax", network(0, 6, AX | N, 40, 1), {false, 37, 22, 20}},
        {"ac", network(0, 6, AC, 20), {false, 37, 22, 20}},
        {"no flag", network(0, 6, 0, 20), {false, 37, 22, 20}},
    };
    for (const Case& c : cases)
        expectShape(SSIDLayer::shape2_4GHz(c.ap, 100), c.shape, c.what);
}

// On a 720-point pane one point is one MHz from 5145 MHz.
TEST(SSIDLayerShapes, FiveGHzFromWidthAndCentreSegments)
{
    // x = 5 * channel - 145 puts a channel's centre on the pane, so channel 36 (5180 MHz) gives
    // 35. On this band the top width always equals the base.
    auto at = [](int channel, float w) { return std::optional<Shape>(Shape{false, 5.0f * channel - 145, w, w}); };
    struct Case {
        const char* what;
        AccessPoint ap;
        std::optional<Shape> shape;
    };
    // Without a segment, a 40 MHz network moves two channels towards its secondary, so 36 above
    // and 40 below both centre on 38 (x 45). 255 counts as absent. For primary 36 a segment names
    // the width: 38 gives 40, 42 gives 80, 50 gives 160, and 37 gives nothing. 38 with 114 and 106
    // with 114 centre a 160 on 114. 42 with 106 or 155 draws a 160 on 42. Equal segments stay 80.
    // An 80 with no segment is not drawn, and neither are channels 32 or 169.
    const Case cases[] = {
        {"20", network(1, 36, A, 20), at(36, 20)},
        {"unknown width draws 20", network(1, 149, A, -1), at(149, 20)},
        {"channel 32 not drawn", network(1, 32, A, 20), std::nullopt},
        {"channel 169 not drawn", network(1, 169, A, 20), std::nullopt},
        {"165 drawn", network(1, 165, A, 20), at(165, 20)},
        {"40 above, no segment", network(1, 36, N, 40, 1), Shape{false, 45, 40, 40}},
        {"40 below, no segment", network(1, 40, N, 40, 2), Shape{false, 45, 40, 40}},
        {"40 no secondary", network(1, 36, N, 40, 0), at(36, 40)},
        {"40 segment 255 absent", network(1, 44, N, 40, 1, 255, 255), Shape{false, 85, 40, 40}},
        {"40 segment equals primary", network(1, 36, N, 40, 1, 36), at(36, 40)},
        {"40 segment names 160", network(1, 36, AC, 40, 1, 50), at(50, 160)},
        {"40 second segment names 160", network(1, 36, AC, 40, 1, 38, 114), at(114, 160)},
        {"40 two equal 80s", network(1, 36, AC, 40, 1, 42, 42), at(42, 80)},
        {"40 two separate 80s", network(1, 36, AC, 40, 1, 42, 106), at(42, 160)},
        {"40 segment names 80", network(1, 36, AC, 40, 1, 42), at(42, 80)},
        {"40 segment names 40", network(1, 36, N, 40, 1, 38), at(38, 40)},
        {"40 segment names nothing", network(1, 36, N, 40, 1, 37), std::nullopt},
        {"80 from segment", network(1, 36, AC, 80, 0, 42), at(42, 80)},
        {"80 two separate is 160", network(1, 36, AC, 80, 0, 42, 155), at(42, 160)},
        {"160 from second segment", network(1, 100, AX, 160, 0, 106, 114), at(114, 160)},
        {"80 without segments not drawn", network(1, 36, AC, 80), std::nullopt},
    };
    for (const Case& c : cases)
        expectShape(SSIDLayer::shape5GHz(c.ap, 720), c.shape, c.what);
}

TEST(SSIDLayerAnimation, RiseAtAConstantRateFallByAThirdOfTheRestFadeInOverThreeSeconds)
{
    AccessPoint ap;
    ap.levelFrom = -90;
    ap.levelShown = -90;
    ap.levelTo = -90;
    ap.rssi = -60;
    // A rise covers the 30 dB in 3 s at a constant 10 dB/s.
    for (int i = 0; i < 15; ++i)
        SSIDLayer::animate(ap, 0.1f);
    // After 1.5 s at 10 dB/s the level is -90 + 15 = -75, and the fade-in is halfway through its 3
    // s.
    EXPECT_NEAR(ap.levelShown, -75, 0.01);
    EXPECT_NEAR(ap.fadeIn, 0.5, 0.001);
    for (int i = 0; i < 15; ++i)
        SSIDLayer::animate(ap, 0.1f);
    EXPECT_NEAR(ap.levelShown, -60, 0.01);
    EXPECT_FLOAT_EQ(ap.fadeIn, 1.0f);
    SSIDLayer::animate(ap, 0.1f);
    EXPECT_FLOAT_EQ(ap.fadeIn, 1.0f) << "the fade stops at 1";

    // A fall restarts from the current value every frame: one frame of a
    // second takes a third of the distance.
    ap.levelShown = ap.levelTo = ap.levelFrom = -60;
    ap.rssi = -90;
    // -60 - 30 / 3 = -70. The next second takes a third of the remaining 20 dB, giving about
    // -76.67, so a fall approaches -90 without reaching it.
    SSIDLayer::animate(ap, 1.0f);
    EXPECT_NEAR(ap.levelShown, -70, 0.01);
    SSIDLayer::animate(ap, 1.0f);
    EXPECT_NEAR(ap.levelShown, -76.67, 0.01);
    EXPECT_GT(ap.levelShown, -90.0f);

    // A frame time of 0 moves nothing.
    const float before = ap.levelShown;
    SSIDLayer::animate(ap, 0.0f);
    EXPECT_FLOAT_EQ(ap.levelShown, before);
}

TEST(SSIDLayerGeometry, HeightsAndHits)
{
    // (-50 + 100) / (0 + 100) * 400 = 200. Levels outside the range clamp to 0 or the full height.
    // An empty range or a NaN level gives 0.
    EXPECT_FLOAT_EQ(SSIDLayer::levelHeight(-50, -100, 0, 400), 200);
    EXPECT_FLOAT_EQ(SSIDLayer::levelHeight(-120, -100, 0, 400), 0) << "below the range: the bottom";
    EXPECT_FLOAT_EQ(SSIDLayer::levelHeight(10, -100, 0, 400), 400) << "above: full height";
    EXPECT_FLOAT_EQ(SSIDLayer::levelHeight(-50, -80, -80, 400), 0) << "an empty range lies flat";
    EXPECT_FLOAT_EQ(SSIDLayer::levelHeight(NAN, -100, 0, 400), 0);

    // An arch is a half ellipse standing on its base, with half-width 20 and height 50. For (119,
    // 1): (19/20) squared + (1/50) squared is about 0.90, so inside. For (118, 40): 0.81 + 0.64 =
    // 1.45, so outside.
    SSIDLayer::SSIDCurve arch;
    arch.arch = true;
    arch.x = 100;
    arch.height = 50;
    arch.baseWidth = 40;
    EXPECT_TRUE(SSIDLayer::hitsCurve(arch, Vec2(100, 49)));
    EXPECT_TRUE(SSIDLayer::hitsCurve(arch, Vec2(119, 1)));
    EXPECT_FALSE(SSIDLayer::hitsCurve(arch, Vec2(118, 40)));
    EXPECT_FALSE(SSIDLayer::hitsCurve(arch, Vec2(100, 51)));

    // The trapezoid narrows linearly from a half-width of 20 at the base to 10 at the top, so at
    // half height it spans 15 either side. 114.9 is inside. At the top, 111 is out and 109 is in.
    // Points above the height or below 0 miss.
    SSIDLayer::SSIDCurve trapezoid;
    trapezoid.x = 100;
    trapezoid.height = 100;
    trapezoid.baseWidth = 40;
    trapezoid.topWidth = 20;
    EXPECT_TRUE(SSIDLayer::hitsCurve(trapezoid, Vec2(119, 0)));
    EXPECT_FALSE(SSIDLayer::hitsCurve(trapezoid, Vec2(111, 100)));
    EXPECT_TRUE(SSIDLayer::hitsCurve(trapezoid, Vec2(109, 100)));
    EXPECT_TRUE(SSIDLayer::hitsCurve(trapezoid, Vec2(114.9f, 50)));
    EXPECT_FALSE(SSIDLayer::hitsCurve(trapezoid, Vec2(100, 101)));
    EXPECT_FALSE(SSIDLayer::hitsCurve(trapezoid, Vec2(100, -1)));
}

namespace {

// A bare SSIDLayer on a 100 x 400 pane with no parent scene, fed from the shared AppState's
// network list. Each frame calls the layer's update directly.
class SSIDLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared state outlives each test, so every test starts from reset settings and an
        // empty network list.
        resetAppStateForLayers();
        clearNetworks();
        app.visibleRangeBottom = -100.0f;
        app.visibleRangeTop = 0.0f;
        layer = SSIDLayer::create();
        ASSERT_NE(layer, nullptr);
        // create() hands back an autoreleased layer with no parent. Retaining it keeps it alive
        // until TearDown releases it.
        layer->retain();
        layer->setContentSize(Size(100, 400)); // 1 point per MHz on 2.4 GHz
        layer->setShows5GHz(false);
    }
    void TearDown() override
    {
        layer->release();
        clearNetworks();
        // Drops any drawing commands left in the shared renderer, so the next test starts with
        // none.
        Director::getInstance()->getRenderer()->clearCommands();
    }
    void clearNetworks()
    {
        // The list is shared state, so it is cleared under its mutex. Resetting reportAccessPoint
        // leaves no network chosen.
        std::lock_guard<std::mutex> lock(app.accessPointMutex);
        app.accessPoints.clear();
        app.reportAccessPoint = ReportAccessPoint();
    }

    // Adds a 2.4 GHz network already settled at level and fully faded in, so one frame draws it at
    // its final height. id goes in the last BSSID byte, which the tests use to tell networks
    // apart. The returned reference stays valid until clearNetworks.
    AccessPoint& add(const std::string& ssid, int channel, uint8_t modes, int width, float level, uint8_t id)
    {
        auto ap = std::make_unique<AccessPoint>(network(0, channel, modes, width));
        ap->ssidLength = static_cast<uint8_t>(ssid.size());
        std::memcpy(ap->ssid, ssid.data(), ssid.size());
        ap->bssid[5] = id;
        ap->rssi = ap->levelFrom = ap->levelShown = ap->levelTo = level;
        ap->fadeIn = 1;
        ap->colour[0] = 200;
        ap->colour[3] = 255;
        AccessPoint& ref = *ap;
        app.accessPoints.push_back(std::move(ap));
        return ref;
    }

    void frame(float dt = 1.0f / 60)
    {
        layer->update(dt);
    }

    bool touch(const Vec2& at)
    {
        Touch t;
        t.setTouchInfo(0, at.x, at.y);
        // Returns whether the layer takes the touch. The event argument is passed as null.
        return layer->selectAccessPoint(&t, nullptr);
    }

    AppState& app = *AppState::getInstance();
    SSIDLayer* layer = nullptr;
};

} // namespace

TEST_F(SSIDLayerTest, DrawsOneNumberedCurvePerDrawnNetworkAndLabelsTheNamedOnes)
{
    // -50 dBm on the -100..0 range puts Office's curve top halfway up the 400-point pane, at 200.
    add("Office", 1, G | N, 20, -50, 1);
    {
        auto five = std::make_unique<AccessPoint>(network(1, 36, A, 20));
        app.accessPoints.push_back(std::move(five)); // not shown on this pane
    }
    add("", 11, B, 20, -70, 2); // hidden: a curve without a label
    // -1 dBm reaches 396 points, so Top's label would cross the top edge.
    add("Top", 6, N, 20, -1, 3);
    frame();
    // Three curves: Office, the unnamed network and Top. The 5 GHz network gets none.
    ASSERT_EQ(layer->curves().size(), 3u);
    EXPECT_EQ(layer->curveNodes().size(), 3u);
    ASSERT_EQ(layer->ssidLabels().size(), 2u);
    EXPECT_FLOAT_EQ(layer->curves()[0].height, 200);
    EXPECT_TRUE(layer->curves()[1].arch);
    EXPECT_EQ(layer->curves()[1].bssid[5], 2);
    // Top is curve 2, so its label carries tag 2.
    EXPECT_EQ(layer->ssidLabels()[1]->getTag(), 2) << "labels carry their curve's number";
    // A trapezoid is three lines; an arch a closed ellipse.
    EXPECT_EQ(layer->curveNodes()[0]->getSegments().size(), 3u);
    EXPECT_EQ(layer->curveNodes()[1]->getSegments().size(), 40u);
    // The curve colour itself while the information display is off.
    app.spectrum_settings.ssidInfoMode = 0;
    frame();
    EXPECT_EQ(layer->ssidLabels()[0]->getTextColor(), Color4B(200, 0, 0, 255));
    // With the information display on, labels turn grey instead.
    app.spectrum_settings.ssidInfoMode = 1;
    frame();
    EXPECT_EQ(layer->ssidLabels()[0]->getTextColor(), Color4B(96, 96, 96, 255));

    // A label that would reach above the top is pinned just below it.
    const Label* top = layer->ssidLabels()[1];
    EXPECT_FLOAT_EQ(top->getPositionY(), 400 - top->getContentSize().height / 2);
    const Label* office = layer->ssidLabels()[0];
    // Office's label sits just above its curve's top at 200.
    EXPECT_FLOAT_EQ(office->getPositionY(), 200 + office->getContentSize().height / 2);

    // Fewer networks: the nodes and labels beyond are let go.
    clearNetworks();
    add("Office", 1, G, 20, -50, 1);
    frame();
    EXPECT_EQ(layer->curveNodes().size(), 1u);
    EXPECT_EQ(layer->ssidLabels().size(), 1u);
    // What remains is one curve node and one label as the layer's children.
    EXPECT_EQ(layer->getChildrenCount(), 2u);
}

TEST_F(SSIDLayerTest, AnSsidOfRadioBytesIsLabelledWithItsDisplayText)
{
    // Each of the two bytes that are not text becomes the same three-byte sequence after the a.
    add(std::string("a\x01\xff", 3), 6, N, 20, -50, 1);
    frame();
    ASSERT_EQ(layer->ssidLabels().size(), 1u);
    EXPECT_EQ(layer->ssidLabels()[0]->getString(), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(SSIDLayerTest, AFlatDisplayRangeDrawsFlatCurves)
{
    // Bottom equals top, so every level maps to height 0, yet the drawn segments must still hold
    // finite coordinates.
    app.visibleRangeBottom = -40.0f;
    app.visibleRangeTop = -40.0f;
    add("Net", 6, N, 20, -50, 1);
    frame();
    ASSERT_EQ(layer->curves().size(), 1u);
    EXPECT_FLOAT_EQ(layer->curves()[0].height, 0);
    for (const DrawNode::Segment& s : layer->curveNodes()[0]->getSegments()) {
        EXPECT_TRUE(std::isfinite(s.from.y));
        EXPECT_TRUE(std::isfinite(s.to.y));
    }
}

TEST_F(SSIDLayerTest, TouchesChooseThroughTheAlertALabelWinsAndTheChosenOneIsLeftAlone)
{
    add("Left", 1, N, 20, -50, 1);  // 2..22 at the base
    add("Mid", 3, N, 20, -60, 2);   // 12..32, overlaps Left
    frame();

    // On the overlap of two curves: both are candidates.
    EXPECT_TRUE(touch(Vec2(17, 10)));
    // 17 lies in both bases (2..22 and 12..32), and Left comes first.
    ASSERT_EQ(layer->candidates().size(), 2u);
    EXPECT_EQ(layer->candidates()[0].bssid[5], 1);
    // Row 0 is the section title and rows 1 and 2 are the candidates in order. A row past them
    // reads UNKNOWN.
    EXPECT_EQ(layer->titleForRow(0), localizedString("SSID_LAYER_SELECT_AP_SECTION"));
    EXPECT_EQ(layer->titleForRow(2), "Mid");
    EXPECT_EQ(layer->titleForRow(3), "UNKNOWN");
    layer->pickerDidSelectRow(0);
    EXPECT_EQ(app.reportAccessPoint.bssid[5], 0) << "the title row chooses nothing";
    layer->pickerDidSelectRow(2);
    // Choosing copies the network's BSSID and SSID into app.reportAccessPoint.
    EXPECT_EQ(app.reportAccessPoint.bssid[5], 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(app.reportAccessPoint.ssid), app.reportAccessPoint.ssidLength),
              "Mid");

    // On Left's label, which lies over Mid's curve too: only the label counts.
    const Rect label = layer->ssidLabels()[0]->getBoundingBox();
    const Vec2 onLabel(label.getMidX(), label.getMidY());
    // Guards the point: either it also lies on Mid's curve, or it is off Left's. Either way, Left
    // can only become the candidate through its label.
    ASSERT_TRUE(SSIDLayer::hitsCurve(layer->curves()[1], onLabel) ||
                !SSIDLayer::hitsCurve(layer->curves()[0], onLabel));
    EXPECT_TRUE(touch(onLabel));
    ASSERT_EQ(layer->candidates().size(), 1u);
    EXPECT_EQ(layer->candidates()[0].bssid[5], 1);
    // The alert offers the single candidate: -1 cancels and 0 takes it.
    layer->alertViewClickedButton(nullptr, -1);
    EXPECT_EQ(app.reportAccessPoint.bssid[5], 2) << "cancel keeps the choice";
    layer->alertViewClickedButton(nullptr, 0);
    EXPECT_EQ(app.reportAccessPoint.bssid[5], 1);

    // Nothing hit: accepted, no candidates. Far outside, or with the
    // information display off: refused.
    EXPECT_TRUE(touch(Vec2(90, 390)));
    // (90, 390) is inside the pane but above every curve.
    EXPECT_TRUE(layer->candidates().empty());
    // x 300 lies beyond the pane's 100-point width.
    EXPECT_FALSE(touch(Vec2(300, 100)));
    app.spectrum_settings.ssidInfoMode = 0;
    EXPECT_FALSE(touch(Vec2(17, 10)));
    app.spectrum_settings.ssidInfoMode = 1;
    // A touch already captured elsewhere is refused too.
    app.touchCaptured = true;
    EXPECT_FALSE(touch(Vec2(17, 10)));
    app.touchCaptured = false;
}

TEST_F(SSIDLayerTest, PickerRowsNameHiddenNetworksByBssidAndCutLongNames)
{
    add("", 1, N, 20, -50, 0xab);
    add("abcdefghijklmnopqrstuvwxyz", 2, N, 20, -50, 2);
    add("abcdefghijklmnopqrstuvwxy", 3, N, 20, -50, 3);
    frame();
    // All three bases cover x 15: channels 1, 2 and 3 span 2..22, 7..27 and 12..32.
    EXPECT_TRUE(touch(Vec2(15, 5)));
    ASSERT_EQ(layer->candidates().size(), 3u);
    // An unnamed network shows its BSSID in hex. add sets only the last byte.
    EXPECT_EQ(layer->titleForRow(1), "[00:00:00:00:00:ab]");
    // 26 letters exceed the limit, so the first 11 and last 11 are kept around ...; 25 letters are
    // shown whole.
    EXPECT_EQ(layer->titleForRow(2), "abcdefghijk...pqrstuvwxyz");
    EXPECT_EQ(layer->titleForRow(3), "abcdefghijklmnopqrstuvwxy");
}

TEST_F(SSIDLayerTest, ACurveIsRedrawnWhenItsLevelOrColourChanges)
{
    AccessPoint& ap = add("Net", 6, AccessPoint::PhyN, 20, -50, 1);
    frame();
    ASSERT_EQ(layer->curveNodes().size(), 1u);
    // The same node pointer is read after later frames, so the layer is expected to keep that node
    // and redraw it rather than replace it.
    const DrawNode* node = layer->curveNodes()[0];
    ASSERT_EQ(node->getSegments().size(), 3u);
    // Segment 1 is the trapezoid's top line, at the curve's height.
    EXPECT_FLOAT_EQ(node->getSegments()[1].from.y, 200);
    frame();
    EXPECT_EQ(node->getSegments().size(), 3u) << "a steady curve keeps its lines";

    ap.rssi = ap.levelFrom = ap.levelShown = ap.levelTo = -25;
    frame();
    ASSERT_EQ(node->getSegments().size(), 3u);
    // -25 dBm is 75 % of the range, which gives 300 points.
    EXPECT_FLOAT_EQ(node->getSegments()[1].from.y, 300);

    // Chosen: drawn white instead of grey.
    EXPECT_FLOAT_EQ(node->getSegments()[1].color.r, 96 / 255.0f);
    app.reportAccessPoint.bssid[5] = 1;
    frame();
    EXPECT_FLOAT_EQ(node->getSegments()[1].color.r, 1.0f);
}
