// The two access-point tables without a display: the texts of a row, the
// sections, the sort marks, the reload that keeps the scroll position, the
// graded set and its limits, and the collecting indicator.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "AlertViewLayer.h"
#include "AppState.h"
#include "Localization.h"
#include "ConnectionPopoverLayer.h"
#include "MainScene.h"
#include "RetryLock.h"
#include "SSIDTableLayer.h"
#include "SSIDUtilizationTableLayer.h"
#include "ValueFormat.h"
#include "support/SceneFixture.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

namespace {

// Builds a 20 MHz WPA2 network at -60 dBm, seen four times, whose BSSID starts with 0x02 and ends
// with `id`; the other fields keep what AccessPoint starts with. The SSID bytes are copied without
// a terminator, since `ssidLength` gives their length.
std::unique_ptr<AccessPoint> network(const std::string& ssid, int band, int channel, uint8_t id)
{
    auto ap = std::make_unique<AccessPoint>();
    ap->band = band;
    ap->primaryChannel = static_cast<uint16_t>(channel);
    ap->width = 20;
    ap->ssidLength = static_cast<uint8_t>(ssid.size());
    std::memcpy(ap->ssid, ssid.data(), ssid.size());
    ap->bssid[0] = 0x02;
    ap->bssid[4] = static_cast<uint8_t>(id >> 8);
    // The last BSSID byte carries the id, so network(..., 1) is shown as "[02:00:00:00:00:01]" and
    // tests can tell networks apart by this byte alone.
    ap->bssid[5] = id;
    ap->rssi = -60;
    ap->security = AccessPoint::SecurityWpa2;
    ap->seenCount = 4;
    return ap;
}

} // namespace

TEST(AccessPointTableRows, FormatRowTexts)
{
    // A copy of the built network, so the test can change fields freely and call formatRow again
    // after each change.
    AccessPoint ap = *network("Office", 0, 6, 1);
    struct Bar {
        float level, percent;
        Color3B colour;
    };
    // The signal bar in steps: -90 and -95 both give 10% red, -75 gives 30% orange, -60 half, -45
    // 75%, and -30 a full green bar. A level that is no number (NaN) also gets the full green bar.
    for (const Bar& b : {Bar{-90, 10, Color3B(255, 0, 0)}, Bar{-95, 10, Color3B(255, 0, 0)},
                         Bar{-75, 30, Color3B(255, 127, 0)}, Bar{-60, 50, Color3B(255, 255, 0)},
                         Bar{-45, 75, Color3B(127, 255, 0)}, Bar{-30, 100, Color3B(0, 255, 0)},
                         Bar{NAN, 100, Color3B(0, 255, 0)}}) {
        ap.rssi = b.level;
        const SSIDTableRow row = SSIDTableLayer::formatRow(ap);
        EXPECT_NEAR(row.barPercent, b.percent, 0.01) << b.level;
        EXPECT_EQ(row.barColour, b.colour) << b.level;
    }
    // -45.4 is rounded to a whole number of dBm, so the level reads "-45 dBm".
    ap.rssi = -45.4f;
    ap.phyModes = AccessPoint::PhyB | AccessPoint::PhyG | AccessPoint::PhyN;
    ap.width = 40;
    // With a 40 MHz width, secondary position 1 adds the lower-band mark to the channel and
    // position 2 the upper one.
    ap.secondaryPosition = 1;
    SSIDTableRow row = SSIDTableLayer::formatRow(ap);
    EXPECT_EQ(row.level, "-45 dBm");
    EXPECT_EQ(row.modes, localizedString("SSID_MODE_B") + "/" + localizedString("SSID_MODE_G") + "/" +
                             localizedString("SSID_MODE_N"));
    EXPECT_EQ(row.channel, "6" + localizedString("SSID_BAND_LOWER"));
    // Channel 6 on band 0 is shown in GHz with three decimals: 2407 + 5 × 6 = 2437 MHz gives
    // "2.437".
    EXPECT_EQ(row.frequency, "2.437");
    EXPECT_EQ(row.bssidText, "[02:00:00:00:00:01]");
    EXPECT_EQ(row.count, "4");
    EXPECT_EQ(row.security, localizedString("SSID_SECURITY_WPA2"));
    EXPECT_TRUE(row.lockShown);
    // An 80 MHz width drops the mark, even though secondaryPosition is still 1.
    ap.width = 80;
    EXPECT_EQ(SSIDTableLayer::formatRow(ap).channel, "6");
    ap.width = 40;
    ap.secondaryPosition = 2;
    EXPECT_EQ(SSIDTableLayer::formatRow(ap).channel, "6" + localizedString("SSID_BAND_UPPER"));

    ap.primaryChannel = 14;
    // Channel 14 does not follow the 5 MHz steps of channels 1 to 13; its frequency is 2.484 GHz.
    EXPECT_EQ(SSIDTableLayer::formatRow(ap).frequency, "2.484");
    ap.primaryChannel = 15;
    // A 2.4 GHz channel with no frequency (15) is shown as "0.000", not as an error.
    EXPECT_EQ(SSIDTableLayer::formatRow(ap).frequency, "0.000");
    ap.band = 1;
    ap.primaryChannel = 36;
    // On band 1 the 5 GHz formula applies: 5000 + 5 × 36 = 5180 MHz gives "5.180".
    EXPECT_EQ(SSIDTableLayer::formatRow(ap).frequency, "5.180");
    ap.band = 2;
    // Band 2 gets no frequency in this table, even on a channel number that is valid on band 1.
    EXPECT_EQ(SSIDTableLayer::formatRow(ap).frequency, "0.000");

    // With no mode bits set the modes text is empty, with no separators left over.
    ap.phyModes = 0;
    EXPECT_EQ(SSIDTableLayer::formatRow(ap).modes, "");
    ap.security = AccessPoint::SecurityWps;
    ap.cipher = AccessPoint::CipherNone;
    // Whether WPS shows the lock depends on the cipher: no cipher, no lock; CCMP shows it.
    EXPECT_FALSE(SSIDTableLayer::formatRow(ap).lockShown) << "WPS without a cipher";
    ap.cipher = AccessPoint::CipherCcmp;
    EXPECT_TRUE(SSIDTableLayer::formatRow(ap).lockShown);
    ap.security = AccessPoint::SecurityOpen;
    EXPECT_FALSE(SSIDTableLayer::formatRow(ap).lockShown);
    // A security value outside the known ones is shown as "?".
    ap.security = 9;
    EXPECT_EQ(SSIDTableLayer::formatRow(ap).security, "?");

    // The name shown is the display text of the radio bytes.
    ap.ssidLength = 3;
    // A control byte in the name is replaced by the three UTF-8 bytes of the replacement
    // character, while the printable bytes around it are kept.
    std::memcpy(ap.ssid, "a\x07z", 3);
    EXPECT_EQ(SSIDTableLayer::formatRow(ap).ssid, "a\xEF\xBF\xBDz");
    // A zero length gives an empty name, whatever bytes are left in the buffer.
    ap.ssidLength = 0;
    EXPECT_EQ(SSIDTableLayer::formatRow(ap).ssid, "");
}

// A level no accessory reports (a damaged capture's ±3.4e38, infinity or
// no number) shows in both tables as "--", never as a number of 39 digits
// running over the next columns.
TEST(AccessPointTableRows, LevelsThatAreNoMeasurementShowAsDashes)
{
    // The cases bracket the limit: -999 is still shown as a number, -1000 is already dashes, and
    // so are both float extremes, infinity and NaN.
    AccessPoint ap = *network("Office", 0, 6, 1);
    const struct {
        float rssi;
        const char* text;
    } cases[] = {
        {-45.4f, "-45 dBm"}, {-999.0f, "-999 dBm"}, {3.4e38f, "--"}, {-3.4e38f, "--"}, {-1000.0f, "--"},
        {INFINITY, "--"},    {NAN, "--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rssi);
        ap.rssi = c.rssi;
        EXPECT_EQ(SSIDTableLayer::formatRow(ap).level, c.text);
        // The utilization table's formatRow follows the same rule, so both tables show the same
        // dashes.
        EXPECT_EQ(SSIDUtilizationTableLayer::formatRow(ap, false, false).level, c.text);
    }
}

TEST(AccessPointTableRows, UtilizationChannelAndGradeTexts)
{
    // A network named "Graded", not yet graded, on channel 6 at 20 MHz.
    AccessPoint ap = *network("Graded", 0, 6, 1);
    // Not graded yet.
    SSIDTableRow row = SSIDUtilizationTableLayer::formatRow(ap, true, false);
    EXPECT_EQ(row.channel, "6->?");
    EXPECT_EQ(row.frequency, "--");
    EXPECT_EQ(row.count, "--");
    // With the second argument false only the current channel is shown.
    EXPECT_EQ(SSIDUtilizationTableLayer::formatRow(ap, false, false).channel, "6");

    // When the recommendation equals the current channel no arrow is shown.
    ap.pushRecommendedChannel(6);
    EXPECT_EQ(SSIDUtilizationTableLayer::formatRow(ap, true, false).channel, "6");
    ap.clearRecommendedChannels();
    // The recommendation replaces the one before it. At 40 MHz with the upper secondary, both
    // sides carry the upper mark: "6" + mark + "->11" + mark.
    ap.pushRecommendedChannel(11);
    ap.width = 40;
    ap.secondaryPosition = 2;
    const std::string upper = localizedString("SSID_BAND_UPPER");
    EXPECT_EQ(SSIDUtilizationTableLayer::formatRow(ap, true, false).channel, "6" + upper + "->11" + upper);

    // Once graded, the frequency column holds the percent and the count column the letter.
    ap.graded = true;
    struct Case {
        float grade;
        const char* percent;
        const char* letter;
    };
    // The percent is rounded but the letter is not: 89.6 reads "90%" yet grade B, and 59.99 reads
    // "60%" yet F. Grades outside 0 to 100 are clamped for the percent, so 120 gives "100%" with A
    // and -5 gives "0%" with F.
    for (const Case& c : {Case{90, "90%", "SSID_GRADE_A"}, Case{89.6f, "90%", "SSID_GRADE_B"},
                          Case{120, "100%", "SSID_GRADE_A"}, Case{-5, "0%", "SSID_GRADE_F"},
                          Case{59.99f, "60%", "SSID_GRADE_F"}}) {
        ap.grade = c.grade;
        row = SSIDUtilizationTableLayer::formatRow(ap, true, false);
        EXPECT_EQ(row.frequency, c.percent) << c.grade;
        EXPECT_EQ(row.count, localizedString(c.letter)) << c.grade;
    }
    ap.grade = 89.6f;
    // With the third argument true the letter and the rounded percent share the frequency column,
    // as "B(90%)" in letter form.
    EXPECT_EQ(SSIDUtilizationTableLayer::formatRow(ap, true, true).frequency,
              localizedString("SSID_GRADE_B") + "(90%)");
}

namespace {

// Each test runs a main scene with 2.4 GHz, 5 GHz and 6E all supported, so every section and band
// switch can be reached.
class AccessPointTablesTest : public scenetest::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        state = AppState::getInstance();
        state->hardwareInfo.support_2p4GHz = state->hardwareInfo.support_5GHz = true;
        state->hardwareInfo.support_6E = true;
        scene = startMainScene();
    }
    // The list and the chosen BSSIDs live in the shared AppState, so they are cleared under the
    // list mutex. Otherwise the networks and selections of one test would leak into the next.
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> lock(state->accessPointMutex);
            state->accessPoints.clear();
            std::memset(state->selectedBssids, 0, sizeof state->selectedBssids);
        }
        SceneFixture::TearDown();
    }
    // Adds a network under the list mutex and sets accessPointsChanged, so the next step rebuilds
    // the open table.
    void add(std::unique_ptr<AccessPoint> ap)
    {
        std::lock_guard<std::mutex> lock(state->accessPointMutex);
        state->accessPoints.push_back(std::move(ap));
        state->accessPointsChanged = true;
    }
    // The rows as text: a network row gives its SSID, a section or placeholder row its title, so
    // one vector can describe a whole table.
    std::vector<std::string> texts(const AccessPointTableLayer* table) const
    {
        std::vector<std::string> out;
        for (const SSIDTableRow& row : table->rows())
            out.push_back(row.kind == SSIDTableRow::Kind::Network ? row.ssid : row.title);
        return out;
    }

    AppState* state = nullptr;
    MainScene* scene = nullptr;
};

} // namespace

// With no networks, each section is a title followed by the "no SSID" placeholder. Band 0 puts the
// 2.4 GHz section first.
TEST_F(AccessPointTablesTest, SectionsPutTheCurrentBandFirstAndLeaveSixGigahertzOut)
{
    scene->openSSIDTable();
    SSIDTableLayer* table = scene->ssidTable();
    ASSERT_NE(table, nullptr);
    const std::string title24 = localizedString("SSID_TABLE_2_4GHZ_SECTION");
    const std::string title5 = localizedString("SSID_TABLE_5GHZ_SECTION");
    const std::string none = localizedString("SSID_TABLE_NO_SSID");
    EXPECT_EQ(texts(table), (std::vector<std::string>{title24, none, title5, none}));

    // Band 1 puts the 5 GHz section first; accessPointsChanged makes the step rebuild the rows.
    state->spectrum_settings.band = 1;
    state->accessPointsChanged = true;
    step(0.016f);
    EXPECT_EQ(texts(table), (std::vector<std::string>{title5, none, title24, none}));

    add(network("Two", 0, 1, 1));
    // A network on band 2 (6 GHz).
    add(network("Six", 2, 5, 2));
    state->ssidScanCount = 3;
    // On band 3 the 2.4 GHz section comes first and the 6 GHz network gets no row.
    state->spectrum_settings.band = 3;
    step(0.016f);
    // The band change refreshes the same layer; it does not build a new one.
    ASSERT_EQ(scene->ssidTable(), table);
    EXPECT_EQ(texts(table), (std::vector<std::string>{title24, "Two", title5, none}));
    // The info label counts every network, 6 GHz included (2), out of 3 scans.
    EXPECT_EQ(table->infoLabel()->getString(),
              formatString(localizedString("SSID_TABLE_INFO_LABEL").c_str(), 2, 3))
        << "the 6 GHz network is counted";
}

TEST_F(AccessPointTablesTest, SortMarksFollowTheHeaderTouches)
{
    scene->openSSIDTable();
    SSIDTableLayer* table = scene->ssidTable();
    const std::string rssi = localizedString("SSID_TABLE_HEADER_RSSI");
    // Header 3 is the level column; "-" marks a descending sort, "+" an ascending one.
    EXPECT_EQ(table->headerButtons()[3]->getTitleText(), rssi + "-");
    EXPECT_EQ(table->headerButtons()[2]->getTitleText(), localizedString("SSID_TABLE_HEADER_SSID"));
    table->toggleSort(SpectrumSettings::RSSI);
    step(0.016f);
    EXPECT_EQ(table->headerButtons()[3]->getTitleText(), rssi + "+");
    // Sorting by another column takes the mark off the level header and puts "+" on header 5, the
    // channel column.
    table->toggleSort(SpectrumSettings::CHANNEL);
    step(0.016f);
    EXPECT_EQ(table->headerButtons()[3]->getTitleText(), rssi);
    EXPECT_EQ(table->headerButtons()[5]->getTitleText(), localizedString("SSID_TABLE_HEADER_CHANNEL") + "+");
    table->toggleSort(SpectrumSettings::RSSI);
    // Coming back to the level column from another sort starts descending again instead of
    // flipping the last direction.
    EXPECT_EQ(state->spectrum_settings.ssidSortDescending, 1) << "a new level sort starts strongest first";
}

TEST_F(AccessPointTablesTest, ReloadKeepsTheRowsOnScreenAtTheirDistanceFromTheTop)
{
    // Forty networks spread over channels 1 to 13, with ids 1 to 40, so the list is longer than
    // the view and can scroll.
    for (int i = 0; i < 40; ++i)
        add(network("Net" + std::to_string(i), 0, 1 + i % 13, static_cast<uint8_t>(i + 1)));
    scene->openSSIDTable();
    SSIDTableLayer* table = scene->ssidTable();
    extension::TableView* view = table->tableView();
    const Vec2 top = view->getContentOffset();
    // In this TableView the top of the list is the minimum container offset, not zero.
    EXPECT_FLOAT_EQ(top.y, view->minContainerOffset().y) << "the list starts at its top";

    // Scrolled down by five rows; five networks join: the same rows stay.
    const float down = top.y + 5 * table->rowHeight();
    view->setContentOffset(Vec2(0, down));
    for (int i = 40; i < 45; ++i)
        add(network("Net" + std::to_string(i), 0, 1, static_cast<uint8_t>(i + 1)));
    step(0.016f);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, down - 5 * table->rowHeight());
    EXPECT_FLOAT_EQ(view->getContentOffset().y - view->minContainerOffset().y, 5 * table->rowHeight());

    // A list at its top stays at its top.
    view->setContentOffset(view->minContainerOffset());
    add(network("Late", 0, 1, 200));
    step(0.016f);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, view->minContainerOffset().y);
}

// Twenty-one networks on channel 6 of 2.4 GHz, one on 5 GHz and one on 6 GHz; twenty-one is one
// more than the graded set takes.
TEST_F(AccessPointTablesTest, UtilizationRowsAndATwentyFirstNetworkRefused)
{
    for (int i = 0; i < 21; ++i)
        add(network("Net" + std::to_string(i), 0, 6, static_cast<uint8_t>(i + 1)));
    add(network("Five", 1, 36, 100));
    add(network("Six", 2, 5, 101));
    scene->openSSIDUtilizationTable();
    SSIDUtilizationTableLayer* table = scene->utilizationTable();
    ASSERT_NE(table, nullptr);
    // Row 1 is the hint to press edit and row 2 the 2.4 GHz section title; the networks follow.
    EXPECT_EQ(table->rows()[1].title, localizedString("SSID_UTILIZATION_TABLE_PRESS_EDIT"));
    EXPECT_EQ(table->rows()[2].title, localizedString("SSID_UTILIZATION_TABLE_2_4GHZ_SECTION"));
    // 3 leading rows + the 21 networks on band 0 = 24 rows. The 5 GHz and 6 GHz networks are left
    // out.
    EXPECT_EQ(table->rows().size(), 3u + 21u) << "only the 2.4 GHz networks on that band";

    // On the 5 GHz band the 6 GHz network is listed with the 5 GHz one.
    state->spectrum_settings.band = 1;
    state->utilizationChanged = true;
    step(0.016f);
    std::vector<std::string> listed = texts(table);
    // Five rows: the three leading rows, then "Five" and "Six".
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[2], localizedString("SSID_UTILIZATION_TABLE_5GHZ_SECTION"));
    std::sort(listed.begin() + 3, listed.end()); // equal grades: either order
    EXPECT_EQ(listed[3], "Five");
    EXPECT_EQ(listed[4], "Six");
    // Back on band 0, so the selection below works on the 21 networks of 2.4 GHz.
    state->spectrum_settings.band = 0;
    state->utilizationChanged = true;
    step(0.016f);

    // Twenty chosen: the twenty-first is refused with the error alert.
    table->toggleEditing();
    // Fills all twenty slots with the BSSIDs of ids 1 to 20; network() is called only for its
    // BSSID, so the name and channel do not matter.
    for (uint8_t i = 1; i <= 20; ++i) {
        std::memcpy(state->selectedBssids[i - 1], network("", 0, 0, i)->bssid, 6);
    }
    state->utilizationChanged = true;
    step(0.016f);
    // The last row is the network with id 21, the only one of the 2.4 GHz networks not chosen.
    const SSIDTableRow& last = table->rows().back();
    ASSERT_FALSE(last.selected);
    // cellAtIndex returns null for a row that is not on screen; offset zero scrolls the container
    // so the last row is shown.
    extension::TableViewCell* cell = table->tableView()->cellAtIndex(static_cast<ssize_t>(table->rows().size()) - 1);
    if (!cell) {
        table->tableView()->setContentOffset(Vec2::ZERO);
        cell = table->tableView()->cellAtIndex(static_cast<ssize_t>(table->rows().size()) - 1);
    }
    ASSERT_NE(cell, nullptr);
    // Touching the row asks for a confirmation; button 0 of that alert then tries to add the
    // network and fails, since all twenty slots are in use.
    table->tableCellTouched(table->tableView(), cell);
    table->alertViewClickedButton(nullptr, 0);
    // A slot counts as used when its last byte is non-zero; this works because every id given to
    // network() here is non-zero.
    int used = 0;
    for (const auto& slot : state->selectedBssids)
        used += slot[5] != 0;
    EXPECT_EQ(used, 20);
    // The error is an AlertViewLayer child of the scene, found by its title.
    bool errorShown = false;
    for (Node* child : scene->getChildren())
        if (auto* alert = dynamic_cast<AlertViewLayer*>(child))
            errorShown |= alert->getTitle() == localizedString("SSID_UTILIZATION_TABLE_ADD_SSID_ERROR_ALERT_TITLE");
    EXPECT_TRUE(errorShown);
    // Leaves the selection mode, so the pause it started does not outlast the test.
    table->toggleEditing();
}

// Before a hundred sweeps are stored the table shows the collecting label and a turning wheel.
TEST_F(AccessPointTablesTest, CollectingIndicatorUntilAHundredSweeps)
{
    scene->openSSIDUtilizationTable();
    SSIDUtilizationTableLayer* table = scene->utilizationTable();
    EXPECT_EQ(table->gradingLabel()->getOpacity(), 255);
    EXPECT_EQ(table->outerWheel()->getOpacity(), 255);
    EXPECT_GT(table->outerWheel()->getNumberOfRunningActions(), 0u) << "turning while shown";
    {
        // The sweep store is shared with the data step, so it is written under the sweep mutex.
        // One level per sweep is enough, since only the count of sweeps matters.
        RetryLock lock(state->sweepMutex);
        const float levels[1] = {-80};
        for (int i = 0; i < 100; ++i)
            state->sweepStore2_4GHz.append(levels, 1, now);
    }
    // A hundred sweeps make the next refresh hide the label and stop the wheel.
    state->utilizationChanged = true;
    step(0.016f);
    EXPECT_EQ(table->gradingLabel()->getOpacity(), 0);
    EXPECT_EQ(table->innerWheel()->getOpacity(), 0);
    EXPECT_EQ(table->innerWheel()->getNumberOfRunningActions(), 0u) << "a hidden wheel asks for no frames";
    // Never on the 6 GHz band.
    state->spectrum_settings.band = 3;
    scene->closeSSIDUtilizationTable();
    {
        RetryLock lock(state->sweepMutex);
        state->sweepStore2_4GHz.reset();
    }
    scene->openSSIDUtilizationTable();
    EXPECT_EQ(scene->utilizationTable()->gradingLabel()->getOpacity(), 0);
}

// The data step merges a network while the frame's refresh of the
// utilization table has let the list go and reads the sweep count: the
// change is shown in the next frame, not lost. The data step here waits
// until the frame holds the list, takes the sweep mutex (so the frame
// waits for it after the list), then the list.
TEST_F(AccessPointTablesTest, ANetworkMergedDuringTheUtilizationRefreshIsShownNextFrame)
{
    // The waterfall view: in a frame only the tables' refresh takes the
    // list; with scanning on the 2.4 GHz band the table reads the sweeps.
    state->spectrum_settings.paneLayout = 1;
    // Scanning on, on band 0, so the utilization refresh reads the sweep count.
    state->spectrum_settings.ssidScanOn = 1;
    state->spectrum_settings.band = 0;
    // One step first, so the table opens with these settings already in force.
    step(0.016f);
    scene->openSSIDUtilizationTable();
    SSIDUtilizationTableLayer* table = scene->utilizationTable();
    ASSERT_NE(table, nullptr);
    add(network("First", 0, 6, 1));
    step(0.016f);

    // spinning tells the frames that the data step is watching, landed that its merge is done, and
    // giveUp lets it stop if no frame ever gave it the chance.
    std::atomic<bool> spinning{false};
    std::atomic<bool> landed{false};
    std::atomic<bool> giveUp{false};
    // try_lock succeeds while no one holds the list, so the loop spins until a frame holds it. The
    // lock it takes is let go at once so the frame is not held up. Then it takes the sweep mutex
    // before the list, the order the test's opening comment describes.
    std::thread dataStep([&] {
        spinning = true;
        while (state->accessPointMutex.try_lock()) {
            state->accessPointMutex.unlock();
            if (giveUp)
                return;
            std::this_thread::yield();
        }
        RetryLock sweep(state->sweepMutex);
        RetryLock accessPoints(state->accessPointMutex);
        state->accessPoints.push_back(network("Second", 0, 11, 2));
        state->accessPointsChanged = true;
        state->utilizationChanged = true;
        landed = true;
    });
    // Frames start only once the thread watches, so the first refresh is not missed.
    while (!spinning)
        std::this_thread::yield();
    // Each frame refreshes the table until the data step has caught one.
    for (int frame = 0; frame < 1000 && !landed; ++frame) {
        state->utilizationChanged = true;
        step(0.016f);
    }
    // giveUp before join, so a thread that never saw the list held returns instead of spinning
    // forever; ASSERT_TRUE then fails the test.
    giveUp = true;
    dataStep.join();
    ASSERT_TRUE(landed);
    // The merge happened during a frame, so only this next frame shows "Second".
    step(0.016f);
    const std::vector<std::string> listed = texts(table);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "First"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Second"), listed.end());
}

// A window resize replaces the open utilization table with one built for the new size.
TEST_F(AccessPointTablesTest, AResizeBuildsTheOpenTableAgainForTheNewWindow)
{
    scene->openSSIDUtilizationTable();
    SSIDUtilizationTableLayer* before = scene->utilizationTable();
    ASSERT_NE(before, nullptr);
    // The old layer is retained so it stays valid after the scene removes it, and getParent can be
    // checked; release hands it back.
    before->retain();
    // The sort is set only in the settings, so the header of the new table shows whether it reads
    // the sort from there.
    state->spectrum_settings.utilizationSortColumn = SpectrumSettings::SSID;
    GLView* view = director->getOpenGLView();
    view->setFrameSize(1200, 800);
    // 1200 × 800 with NO_BORDER, so the design size matches the window.
    view->setDesignResolutionSize(1200, 800, ResolutionPolicy::NO_BORDER);
    step(0.016f);
    SSIDUtilizationTableLayer* after = scene->utilizationTable();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(before->getParent(), nullptr);
    before->release();
    EXPECT_TRUE(state->utilizationTableOpen.load());
    // The rebuild keeps which table is open: the utilization table again, the SSID table still
    // closed.
    EXPECT_FALSE(scene->isSSIDTableOpen());
    // Laid out over the new window: the close icon near its right edge.
    EXPECT_GT(after->closeButton()->getPositionX(), 1150.0f);
    EXPECT_EQ(after->headerButtons()[0]->getTitleText(), localizedString("SSID_TABLE_HEADER_SSID") + "-")
        << "the sort lives in the settings";
    // The connection popover's dimming covers the new window.
    ASSERT_NE(scene->connectionPopover(), nullptr);
    EXPECT_EQ(scene->connectionPopover()->getContentSize(), Size(1200, 800));
}
