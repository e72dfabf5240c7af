// The panel about the chosen access point, without a display: its five
// texts in each situation, the grade colours, and when it hides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "AppState.h"
#include "Localization.h"
#include "SpectrumMeasureLayer.h"
#include "ValueFormat.h"
#include "cocos2d/Director.h"
#include "cocos2d/Label.h"
#include "cocos2d/LayerColor.h"
#include "cocos2d/Renderer.h"
#include "support/AppStateReset.h"

using namespace cocos2d;

namespace {

// One BSSID is shared by choose and addNetwork, so a chosen network matches the listed one by
// address. The title prints it as colon-separated hex.
const uint8_t kBssid[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

// The access-point list and the reported choice are cleared under accessPointMutex in both SetUp
// and TearDown, so no test sees another test's networks.
class SpectrumMeasureLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAppStateForLayers();
        {
            std::lock_guard<std::mutex> lock(app.accessPointMutex);
            app.accessPoints.clear();
            app.reportAccessPoint = ReportAccessPoint();
        }
        // The fixed noise floor makes the margins predictable: rssi -60.5 - (-95) = 34.50 dBm.
        app.noiseFloorLevel = -95.0f;
        // An open channel-guide popover empties the panel (see the first test), so it starts
        // closed.
        app.channelGuidePopoverShown = false;
        layer = SpectrumMeasureLayer::create();
        ASSERT_NE(layer, nullptr);
        layer->retain();
        // The width is the right edge the panel's frame must stay within.
        layer->setContentSize(Size(958, 400));
    }
    void TearDown() override
    {
        layer->release();
        std::lock_guard<std::mutex> lock(app.accessPointMutex);
        app.accessPoints.clear();
        app.reportAccessPoint = ReportAccessPoint();
    }

    // The layer reads AppState during update, so each draw is one 1/60 s frame that refreshes all
    // five texts.
    void draw() { layer->update(1.0f / 60); }

    // The SSID is copied without a terminator; ssidLength carries its length.
    void choose(const char* ssid)
    {
        std::copy(std::begin(kBssid), std::end(kBssid), app.reportAccessPoint.bssid);
        app.reportAccessPoint.ssidLength = static_cast<uint8_t>(std::strlen(ssid));
        std::memcpy(app.reportAccessPoint.ssid, ssid, app.reportAccessPoint.ssidLength);
    }

    // Band 0 is the band shown by default and band 1 is the other one, as the 5 GHz case shows.
    // The returned reference stays valid after push_back because the AccessPoint lives on the heap
    // behind its unique_ptr.
    AccessPoint& addNetwork(const char* ssid, int band)
    {
        auto ap = std::make_unique<AccessPoint>();
        std::copy(std::begin(kBssid), std::end(kBssid), ap->bssid);
        ap->ssidLength = static_cast<uint8_t>(std::strlen(ssid));
        std::memcpy(ap->ssid, ssid, ap->ssidLength);
        ap->band = band;
        ap->rssi = -60.5f;
        // The channel margin is -60.5 - (-70.25) = 9.75 dBm.
        ap->channelLevel = -70.25f;
        AccessPoint& ref = *ap;
        app.accessPoints.push_back(std::move(ap));
        return ref;
    }

    // Expected lines are built from the same localized format strings the layer uses, so the tests
    // hold in any language.
    std::string levelLine(const std::string& level)
    {
        return "  " + formatString(localizedString("SPECTRUM_SSID_MEASURE_GRADE_LINE_2_2").c_str(), level.c_str());
    }
    std::string marginLine(const std::string& noise, const std::string& channel)
    {
        return formatString(localizedString("SPECTRUM_SSID_MEASURE_GRADE_LINE_3").c_str(), noise.c_str(),
                            channel.c_str());
    }

    AppState& app = *AppState::getInstance();
    SpectrumMeasureLayer* layer = nullptr;
};

} // namespace

TEST_F(SpectrumMeasureLayerTest, WithoutSelectionOneLineOrNothing)
{
    draw();
    EXPECT_EQ(layer->titleLine()->getString(), localizedString("SPECTRUM_SSID_MEASURE_NO_SSID_SELECTED"));
    for (Label* label : {layer->gradeCaption(), layer->gradeValue(), layer->levelLine(), layer->marginLine()})
        EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(layer->titleLine()->getOpacity(), 255);
    ASSERT_NE(layer->background(), nullptr);

    // Product 12 and an open channel-guide popover keep the corner empty.
    app.hardwareInfo.product = 12;
    draw();
    EXPECT_EQ(layer->titleLine()->getString(), "");
    app.hardwareInfo.product = 7;
    app.channelGuidePopoverShown = true;
    draw();
    EXPECT_EQ(layer->titleLine()->getString(), "");
}

TEST_F(SpectrumMeasureLayerTest, ChosenNetworkWithGradeLevelAndMargins)
{
    AccessPoint& ap = addNetwork("Cafe", 0);
    ap.graded = true;
    ap.grade = 84.0f;
    // "Old name" is chosen, yet the title shows "Cafe": the listed network's name takes precedence
    // over the stored one when the BSSID matches.
    choose("Old name");
    draw();
    EXPECT_EQ(layer->titleLine()->getString(), "Cafe  [02:11:22:33:44:55]");
    // The caption carries a trailing space that separates it from the grade letter.
    EXPECT_EQ(layer->gradeCaption()->getString(), localizedString("SPECTRUM_SSID_MEASURE_GRADE_LINE_2_1") + " ");
    EXPECT_EQ(layer->gradeValue()->getString(), localizedString("SSID_GRADE_B"));
    EXPECT_EQ(layer->gradeValue()->getTextColor(), Color4B(0, 255, 0, 255));
    EXPECT_EQ(layer->levelLine()->getString(), levelLine("-60.50dBm"));
    EXPECT_EQ(layer->marginLine()->getString(), marginLine("34.50dBm", "9.75dBm"));

    // The grade sits left of the level line, the caption left of the grade,
    // all on one row; the panel's frame holds them all.
    const Rect level = layer->levelLine()->getBoundingBox();
    const Rect grade = layer->gradeValue()->getBoundingBox();
    // Right edge meets left edge exactly: caption, grade and level line are laid end to end and
    // share a top edge.
    EXPECT_FLOAT_EQ(grade.getMaxX(), level.getMinX());
    EXPECT_FLOAT_EQ(layer->gradeCaption()->getBoundingBox().getMaxX(), grade.getMinX());
    EXPECT_FLOAT_EQ(grade.getMaxY(), level.getMaxY());
    const Rect frame = layer->background()->getBoundingBox();
    EXPECT_TRUE(frame.containsPoint(Vec2(level.getMaxX(), level.getMaxY())));
    EXPECT_LE(frame.getMaxX(), 958.0f);

    // The noise floor not measured yet: only that margin is unknown.
    app.noiseFloorLevel = NAN;
    draw();
    EXPECT_EQ(layer->levelLine()->getString(), levelLine("-60.50dBm"));
    EXPECT_EQ(layer->marginLine()->getString(), marginLine("--", "9.75dBm"));
}

TEST_F(SpectrumMeasureLayerTest, NetworkGoneOrOnTheOtherBandShowsOnlyItsName)
{
    // Gone from the list: the stored name, no figures.
    choose("Stored");
    draw();
    EXPECT_EQ(layer->titleLine()->getString(), "Stored  [02:11:22:33:44:55]");
    EXPECT_EQ(layer->gradeValue()->getString(), "--");
    EXPECT_EQ(layer->levelLine()->getString(), levelLine("--"));
    EXPECT_EQ(layer->marginLine()->getString(), marginLine("--", "--"));

    // A graded 5 GHz network while the 2.4 GHz band is shown.
    AccessPoint& ap = addNetwork("Five", 1);
    ap.graded = true;
    ap.grade = 95.0f;
    draw();
    EXPECT_EQ(layer->titleLine()->getString(), "Five  [02:11:22:33:44:55]");
    EXPECT_EQ(layer->gradeValue()->getString(), "--");
    // Without a usable grade, the value falls back to the panel's plain text colour instead of a
    // grade colour.
    EXPECT_EQ(layer->gradeValue()->getTextColor(), SpectrumMeasureLayer::kTextColour);
    EXPECT_EQ(layer->levelLine()->getString(), levelLine("--"));
}

TEST_F(SpectrumMeasureLayerTest, GradeLettersAndColoursAtTheirEdges)
{
    AccessPoint& ap = addNetwork("Net", 0);
    ap.graded = true;
    choose("Net");
    struct Case {
        float grade;
        const char* key;
        Color4B colour;
    };
    // Each letter is checked at its lower edge: 90 A, 80 B (both green), 70 C (yellow), 60 D
    // (red), and just below 60 is F, also red.
    const Case cases[] = {
        {90, "SSID_GRADE_A", Color4B(0, 255, 0, 255)},   {80, "SSID_GRADE_B", Color4B(0, 255, 0, 255)},
        {70, "SSID_GRADE_C", Color4B(255, 255, 0, 255)}, {60, "SSID_GRADE_D", Color4B(255, 0, 0, 255)},
        {59.99f, "SSID_GRADE_F", Color4B(255, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        ap.grade = c.grade;
        draw();
        EXPECT_EQ(layer->gradeValue()->getString(), localizedString(c.key)) << c.grade;
        EXPECT_EQ(layer->gradeValue()->getTextColor(), c.colour) << c.grade;
    }
}

TEST_F(SpectrumMeasureLayerTest, HiddenOffTheWifiBandsAndWhenSwitchedOff)
{
    draw();
    ASSERT_NE(layer->background(), nullptr);
    // Bands 2 and 3 remove the background and fade the texts, and returning to band 1 rebuilds it
    // each time.
    for (int band : {2, 3}) {
        app.spectrum_settings.band = band;
        draw();
        EXPECT_EQ(layer->background(), nullptr) << band;
        EXPECT_EQ(layer->titleLine()->getOpacity(), 0) << band;
        app.spectrum_settings.band = 1;
        draw();
        EXPECT_NE(layer->background(), nullptr) << band;
    }
    // An ssidInfoMode of 0 switches the panel off even on a Wi-Fi band.
    app.spectrum_settings.ssidInfoMode = 0;
    draw();
    EXPECT_EQ(layer->background(), nullptr);
    EXPECT_EQ(layer->marginLine()->getOpacity(), 0);
}
