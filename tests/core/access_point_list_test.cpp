// The application state's access-point list: merging scans, sorting by table
// column, and each record's recommended-channel window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "core/AccessPoint.h"
#include "core/AppState.h"
#include "core/WallClock.h"

namespace {

using Records = std::vector<std::unique_ptr<AccessPoint>>;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each id gives a distinct BSSID ending in that byte, which `order` reads back, and a lastSeen of
// 1000 + id that shows whether a merge kept the times.
std::unique_ptr<AccessPoint> makeRecord(uint8_t id, float rssi = -60.0f, int32_t band = 0)
{
    auto ap = std::make_unique<AccessPoint>();
    const uint8_t bssid[6] = {0x02, 0, 0, 0, 0, id};
    std::memcpy(ap->bssid, bssid, 6);
    ap->rssi = rssi;
    ap->band = band;
    ap->lastSeen = 1000 + id;
    return ap;
}

template <typename... T>
Records listOf(T&&... records)
{
    // The fold expression below pushes the records in argument order; a braced list could not be
    // used, as unique_ptr cannot be copied out of it.
    Records out;
    (out.push_back(std::forward<T>(records)), ...);
    return out;
}

// Works on the one AppState; every test starts from an empty list and known
// ranges and puts back what it changed.
class AccessPointListTest : public ::testing::Test {
protected:
    AppState& state = *AppState::getInstance();

    void SetUp() override
    {
        savedBand_ = state.spectrum_settings.band;
        std::copy(std::begin(state.hardwareInfo.displayRange), std::end(state.hardwareInfo.displayRange), savedRanges_);
        savedTop_ = state.visibleRangeTop;
        state.accessPoints.clear();
        state.spectrum_settings.band = 0;
        // Sub-1 GHz, 2.4, 5, 6 GHz: distinct bottoms and tops.
        state.hardwareInfo.displayRange[0] = {-120.0f, -20.0f};
        state.hardwareInfo.displayRange[1] = {-95.0f, -15.0f};
        state.hardwareInfo.displayRange[2] = {-100.0f, -25.0f};
        state.hardwareInfo.displayRange[3] = {-105.0f, -30.0f};
        state.visibleRangeTop = -70.0f;
    }

    void TearDown() override
    {
        state.accessPoints.clear();
        state.spectrum_settings.band = savedBand_;
        std::copy(std::begin(savedRanges_), std::end(savedRanges_), state.hardwareInfo.displayRange);
        state.visibleRangeTop = savedTop_;
    }

    // Reads the last BSSID byte of each entry, which is the id given to makeRecord.
    std::vector<int> order() const
    {
        std::vector<int> ids;
        for (const auto& ap : state.accessPoints)
            ids.push_back(ap->bssid[5]);
        return ids;
    }

private:
    int32_t savedBand_ = 0;
    HardwareInfo::Range savedRanges_[4] = {};
    float savedTop_ = 0.0f;
};

// --- merging -----------------------------------------------------------------

TEST_F(AccessPointListTest, FirstListIsTakenWholeWithFreshGlides)
{
    auto fiveGhz = makeRecord(2, -50.0f, 1);
    auto sixGhz = makeRecord(3, -40.0f, 2);
    state.mergeAccessPoints(listOf(makeRecord(1, -65.0f), makeRecord(1, -62.0f), std::move(fiveGhz),
                                   std::move(sixGhz)),
                            true);
    // Duplicates are kept when the list was empty.
    ASSERT_EQ(order(), (std::vector<int>{1, 1, 2, 3}));
    // A newcomer's glide starts at the bottom of its band's display range, at index band plus one:
    // band 0 uses range 1 (-95), band 1 range 2 (-100) and band 2 range 3 (-105).
    const float bottoms[] = {-95.0f, -95.0f, -100.0f, -105.0f};
    for (std::size_t i = 0; i < 4; ++i) {
        const AccessPoint& ap = *state.accessPoints[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(ap.seenCount, 1u);
        EXPECT_EQ(ap.levelFrom, bottoms[i]);
        EXPECT_EQ(ap.levelShown, ap.rssi);
        EXPECT_EQ(ap.levelTo, ap.rssi);
        EXPECT_EQ(ap.fadeIn, 0.0f);
        EXPECT_EQ(ap.colour[3], 255);
        // A fresh entry gets a fully opaque colour, bright enough that its three channels add up
        // to 240 or more.
        EXPECT_GE(ap.colour[0] + ap.colour[1] + ap.colour[2], 240);
        EXPECT_EQ(ap.lastSeen, 1000 + ap.bssid[5]); // keepTimes
    }
    // Raised by the shown band's records only: 2.4 GHz records at -65 and -62.
    EXPECT_EQ(float(state.visibleRangeTop), -60.0f);
}

TEST_F(AccessPointListTest, VisibleRangeIsRaisedOnTheShownBandAndCappedAtItsTop)
{
    // The top becomes the strongest shown record plus 2 when that is higher, and never passes the
    // shown range's top. -50 gives -48, while -16 gives -14, capped to the 2.4 GHz top of -15.
    // Setting 3 shows band-2 records against range 3, so -20 stops at -30. Setting 2 shows no 2.4
    // GHz record, and -80 + 2 stays below -70.
    const struct {
        const char* label;
        int32_t shownBand;
        int32_t recordBand;
        float rssi;
        float top;
    } cases[] = {
        {"2.4 GHz raised", 0, 0, -50.0f, -48.0f},
        {"2.4 GHz capped", 0, 0, -16.0f, -15.0f},
        {"5 GHz raised", 1, 1, -40.0f, -38.0f},
        {"6 GHz shown as setting 3", 3, 2, -45.0f, -43.0f},
        {"6 GHz capped at its top", 3, 2, -20.0f, -30.0f},
        {"other band not raised", 1, 0, -30.0f, -70.0f},
        {"sub-1 GHz shows no records", 2, 0, -30.0f, -70.0f},
        {"below the top not raised", 0, 0, -80.0f, -70.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        state.accessPoints.clear();
        state.spectrum_settings.band = c.shownBand;
        state.visibleRangeTop = -70.0f;
        state.mergeAccessPoints(listOf(makeRecord(1, c.rssi, c.recordBand)), true);
        EXPECT_EQ(float(state.visibleRangeTop), c.top);
    }

    // The cap applies even when nothing is raised.
    state.accessPoints.clear();
    state.spectrum_settings.band = 0;
    // Starting above every cap shows the cap is applied after the merge even with nothing raised:
    // 0 drops to the 2.4 GHz top of -15.
    state.visibleRangeTop = 0.0f;
    state.mergeAccessPoints(listOf(makeRecord(9, -90.0f)), true);
    EXPECT_EQ(float(state.visibleRangeTop), -15.0f);
}

TEST_F(AccessPointListTest, HeardAgainTakesTheNewScanInPlace)
{
    state.mergeAccessPoints(listOf(makeRecord(1, -70.0f), makeRecord(2, -80.0f)), true);
    // These fields stand for what display and analysis did after the first merge, so the second
    // merge shows what it keeps, copies or clears.
    AccessPoint& first = *state.accessPoints[0];
    first.levelShown = -66.0f;
    first.fadeIn = 0.5f;
    first.channelLevel = -77.0f;
    first.grade = 40.0f;
    first.graded = true;
    for (uint8_t c : {1, 6})
        first.pushRecommendedChannel(c);
    const uint8_t colour[4] = {first.colour[0], first.colour[1], first.colour[2], first.colour[3]};

    auto again = makeRecord(1, -68.0f);
    std::memcpy(again->ssid, "Renamed", 7);
    again->ssidLength = 200; // capped to 32
    again->primaryChannel = 11;
    again->pushRecommendedChannel(11);
    auto newcomer = makeRecord(3, -30.0f);
    state.visibleRangeTop = -75.0f;
    // Record 3 comes twice in this merge: the first copy is appended, and the second updates it
    // like any record heard again.
    state.mergeAccessPoints(listOf(std::move(again), std::move(newcomer), makeRecord(3, -31.0f)), true);

    ASSERT_EQ(order(), (std::vector<int>{1, 2, 3}));
    const AccessPoint& updated = *state.accessPoints[0];
    EXPECT_EQ(&updated, &first); // same entry, same place
    EXPECT_EQ(updated.seenCount, 2u);
    // The glide restarts from where the display stands: levelFrom takes the old levelShown (-66)
    // and levelTo the new rssi (-68), while fadeIn and colour are kept.
    EXPECT_EQ(updated.levelFrom, -66.0f);
    EXPECT_EQ(updated.levelShown, -66.0f);
    EXPECT_EQ(updated.levelTo, -68.0f);
    EXPECT_EQ(updated.fadeIn, 0.5f);
    EXPECT_EQ(std::memcmp(updated.colour, colour, 4), 0);
    EXPECT_EQ(updated.primaryChannel, 11);
    EXPECT_EQ(updated.ssidLength, 32);
    // The old window first, then what the new scan brought.
    EXPECT_EQ(updated.recommendedChannels, (std::vector<uint8_t>{11, 1, 6}));
    // Results computed for the old scan are gone until computed again.
    EXPECT_TRUE(std::isnan(updated.channelLevel));
    EXPECT_FALSE(updated.graded);
    EXPECT_EQ(updated.grade, 0.0f);

    // A newcomer in a non-empty list does not raise the range; its second
    // sighting in the same merge does (-31 + 2 > -75).
    const AccessPoint& third = *state.accessPoints[2];
    EXPECT_EQ(third.seenCount, 2u);
    EXPECT_EQ(third.levelFrom, -30.0f);
    EXPECT_EQ(third.levelTo, -31.0f);
    EXPECT_EQ(float(state.visibleRangeTop), -29.0f);
}

TEST_F(AccessPointListTest, NewcomerAndTimes)
{
    state.mergeAccessPoints(listOf(makeRecord(1)), true);
    state.visibleRangeTop = -70.0f;
    const int64_t before = nowMilliseconds();
    // With the second argument false, lastSeen is stamped with the merge's clock. The record is on
    // 5 GHz while setting 0 is shown, so the top stays at -70.
    state.mergeAccessPoints(listOf(makeRecord(5, -20.0f, 1)), false);
    const int64_t after = nowMilliseconds();
    ASSERT_EQ(state.accessPoints.size(), 2u);
    const AccessPoint& newcomer = *state.accessPoints[1];
    EXPECT_EQ(newcomer.seenCount, 1u);
    EXPECT_EQ(newcomer.levelFrom, -100.0f); // 5 GHz bottom
    EXPECT_EQ(newcomer.levelShown, -20.0f);
    EXPECT_GE(newcomer.lastSeen, before);
    EXPECT_LE(newcomer.lastSeen, after);
    EXPECT_EQ(float(state.visibleRangeTop), -70.0f);

    // An empty list changes nothing.
    state.mergeAccessPoints({}, false);
    EXPECT_EQ(state.accessPoints.size(), 2u);
}

TEST_F(AccessPointListTest, SeenCountRollsOverFrom9999To99)
{
    // Merges 1 to 9999 count up to 9999; the 10000th sighting rolls the count to 99 and counting
    // goes on from there, so one more merge gives 100.
    for (int i = 0; i < 10000; ++i)
        state.mergeAccessPoints(listOf(makeRecord(1)), true);
    ASSERT_EQ(state.accessPoints.size(), 1u);
    EXPECT_EQ(state.accessPoints[0]->seenCount, 99u);
    state.mergeAccessPoints(listOf(makeRecord(1)), true);
    EXPECT_EQ(state.accessPoints[0]->seenCount, 100u);
}

// Generated scans (repeats inside a scan, networks heard again and new
// ones) merged one after another: each record finds the entry a search from
// the front of the list finds, as the straight search it replaces did.
TEST_F(AccessPointListTest, MergeFindsTheFirstEntryOfEachBssidAsASearchFromTheFront)
{
    struct Entry {
        int id;
        uint32_t seen;
    };
    // Twenty seeds of a linear congruential generator; `next` takes the state's high bits modulo
    // `range`, so every scan has 1 to 12 records drawn from 16 ids.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        state.accessPoints.clear();
        std::vector<Entry> expected;
        unsigned random = seed;
        auto next = [&random](unsigned range) {
            random = random * 1103515245u + 12345u;
            return (random >> 16) % range;
        };
        for (int scan = 0; scan < 6; ++scan) {
            Records records;
            std::vector<int> ids;
            for (unsigned k = 0, n = 1 + next(12); k < n; ++k) {
                ids.push_back(static_cast<int>(next(16)));
                records.push_back(makeRecord(static_cast<uint8_t>(ids.back())));
            }
            // `first` is fixed before the scan's ids are walked. While the list is empty every
            // record is appended, duplicates included; in later scans a new id is appended once
            // and its repeats raise its count.
            const bool first = expected.empty();
            for (int id : ids) {
                auto found = std::find_if(expected.begin(), expected.end(), [id](const Entry& e) { return e.id == id; });
                if (first || found == expected.end())
                    expected.push_back({id, 1});
                else
                    ++found->seen;
            }
            state.mergeAccessPoints(std::move(records), true);
            ASSERT_EQ(state.accessPoints.size(), expected.size()) << scan;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(state.accessPoints[i]->bssid[5], expected[i].id) << scan << " " << i;
                EXPECT_EQ(state.accessPoints[i]->seenCount, expected[i].seen) << scan << " " << i;
            }
        }
    }
}

// A scan longer than a band keeps: the band holds the networks seen most
// recently, of those the strongest, in list order; other bands are apart.
TEST_F(AccessPointListTest, EachBandKeepsItsNewestAndStrongestNetworks)
{
    const std::size_t most = AppState::kMaxNetworksPerBand;
    // Builds a record with a chosen band, level and lastSeen. Byte 1 holds the band and bytes 3 to
    // 5 hold n, so ids run past 255 and no two records share a BSSID.
    auto record = [](std::size_t n, float rssi, int32_t band, int64_t seen) {
        auto ap = std::make_unique<AccessPoint>();
        const uint8_t bssid[6] = {0x02, uint8_t(band), 0, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        std::memcpy(ap->bssid, bssid, 6);
        ap->rssi = rssi;
        ap->band = band;
        ap->lastSeen = seen;
        return ap;
    };
    // One scan: 2.4 GHz networks at levels -30, -31, ... (every hundredth
    // without a level), and three 5 GHz ones.
    Records scan;
    for (std::size_t n = 0; n < most + 200; ++n)
        scan.push_back(record(n, n % 100 == 7 ? kNaN : -30.0f - static_cast<float>(n % 500), 0, 5000));
    for (std::size_t n = 0; n < 3; ++n)
        scan.push_back(record(n, -90.0f, 1, 5000));
    state.mergeAccessPoints(std::move(scan), true);
    // The most + 200 records on 2.4 GHz are cut to the band's limit, while the three on 5 GHz, far
    // under it, are all kept.
    ASSERT_EQ(state.accessPoints.size(), most + 3);
    std::size_t fiveGhz = 0;
    float weakestKept = 0.0f;
    for (std::size_t i = 0; i < state.accessPoints.size(); ++i) {
        const AccessPoint& ap = *state.accessPoints[i];
        if (ap.band == 1) {
            ++fiveGhz;
            continue;
        }
        // A record with no level never outranks one that has a level, so none of the NaN-level
        // records is kept.
        EXPECT_FALSE(std::isnan(ap.rssi)) << i;
        weakestKept = std::min(weakestKept, ap.rssi);
        // Consecutive 2.4 GHz entries must keep rising n, read from bytes 4 and 5, which hold
        // every n below 65536.
        if (i > 0 && state.accessPoints[i - 1]->band == 0) {
            const uint32_t before = state.accessPoints[i - 1]->bssid[4] << 8 | state.accessPoints[i - 1]->bssid[5];
            EXPECT_LT(before, uint32_t(ap.bssid[4] << 8 | ap.bssid[5])) << "list order kept";
        }
    }
    EXPECT_EQ(fiveGhz, 3u);
    // Of the 1,188 networks with a level (-30 to -229 three times, -230 to
    // -529 twice, less the twelve without), the 1,000 strongest reach down
    // to -434.
    EXPECT_EQ(weakestKept, -434.0f);

    // A later scan: its five new networks are the most recent and stay.
    Records later;
    // These five, seen at 6000 against 5000, are the newest and stay, though at -95 they are
    // weaker than all kept. The list size is unchanged, so five older 2.4 GHz entries leave.
    for (std::size_t n = 0; n < 5; ++n)
        later.push_back(record(100000 + n, -95.0f, 0, 6000));
    state.mergeAccessPoints(std::move(later), true);
    ASSERT_EQ(state.accessPoints.size(), most + 3);
    EXPECT_EQ(std::count_if(state.accessPoints.begin(), state.accessPoints.end(),
                            [](const auto& ap) { return ap->lastSeen == 6000; }),
              5);
}

// --- sorting -----------------------------------------------------------------

TEST_F(AccessPointListTest, SortEachColumnBothWays)
{
    struct Row {
        uint8_t id;
        const char* ssid;
        float rssi;
        uint16_t channel;
        uint8_t modes;
        uint32_t count;
        int32_t security;
        float utilization;
        float grade;
    };
    using A = AccessPoint;
    const Row rows[] = {
        {1, "beta", -50.0f, 11, A::PhyB | A::PhyG | A::PhyN, 3, A::SecurityWpa2, 20.0f, 80.0f},
        {2, "Alpha", -70.0f, 1, A::PhyB | A::PhyG, 7, A::SecurityOpen, kNaN, 10.0f},
        {3, "\xC3\xA9t\xC3\xA9", -40.0f, 6, A::PhyA | A::PhyN | A::PhyAC, 1, A::SecurityWps, 5.0f, kNaN},
        {4, "alp", kNaN, 36, A::PhyA, 9, A::SecurityUnknown, 50.0f, 55.0f},
    };
    auto load = [&] {
        state.accessPoints.clear();
        for (const Row& row : rows) {
            auto ap = makeRecord(row.id, row.rssi);
            ap->ssidLength = uint8_t(std::strlen(row.ssid));
            std::memcpy(ap->ssid, row.ssid, ap->ssidLength);
            ap->primaryChannel = row.channel;
            ap->phyModes = row.modes;
            ap->seenCount = row.count;
            ap->security = row.security;
            ap->utilization = row.utilization;
            ap->grade = row.grade;
            state.accessPoints.push_back(std::move(ap));
        }
    };
    // The rows fix each column's order. Column 3 sorts by rssi (-70, -50, -40, then NaN), 4 by
    // channel (1, 6, 11, 36), and 7 by seen count (1, 3, 7, 9 for ids 3, 1, 2, 4). Column 8 sorts
    // by security rank, 9 by utilization (5, 20, 50, NaN), and 10 and 11 both by grade (10, 55,
    // 80, NaN).
    const struct {
        uint8_t column;
        std::vector<int> ascending;
        std::vector<int> descending;
    } cases[] = {
        {1, {1, 2, 3, 4}, {4, 3, 2, 1}},
        // Folded names; bytes from 0x80 are negative, so they come first.
        {2, {3, 4, 2, 1}, {1, 2, 4, 3}},
        // NaN last both ways.
        {3, {2, 1, 3, 4}, {3, 1, 2, 4}},
        {4, {2, 3, 1, 4}, {4, 1, 3, 2}},
        // "a/", "a/n/ac/", "b/g/", "b/g/n/"
        {5, {4, 3, 2, 1}, {1, 2, 3, 4}},
        {6, {2, 3, 1, 4}, {4, 1, 3, 2}},
        {7, {3, 1, 2, 4}, {4, 2, 1, 3}},
        {8, {2, 1, 3, 4}, {4, 3, 1, 2}},
        {9, {3, 1, 4, 2}, {4, 1, 3, 2}},
        {10, {2, 4, 1, 3}, {1, 4, 2, 3}},
        {11, {2, 4, 1, 3}, {1, 4, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.column));
        // Each direction reloads the rows in id order, so no sort's result depends on the order
        // the previous one left.
        load();
        state.sortAccessPoints(c.column, false);
        EXPECT_EQ(order(), c.ascending);
        load();
        state.sortAccessPoints(c.column, true);
        EXPECT_EQ(order(), c.descending);
    }
    // Columns 0, 12 and 255 leave the reversed list exactly as it was.
    for (uint8_t column : {0, 12, 255}) {
        SCOPED_TRACE(int(column));
        load();
        std::reverse(state.accessPoints.begin(), state.accessPoints.end());
        state.sortAccessPoints(column, false);
        EXPECT_EQ(order(), (std::vector<int>{4, 3, 2, 1}));
    }
}

TEST_F(AccessPointListTest, SortNamesAndSecurityRanks)
{
    auto named = [](uint8_t id, const std::string& name) {
        auto ap = makeRecord(id);
        ap->ssidLength = uint8_t(name.size());
        std::memcpy(ap->ssid, name.data(), name.size());
        return ap;
    };
    // Case folds onto lower case ('_' 0x5F sits between 'Z' and 'a'), a
    // prefix comes first, and bytes past the length do not count.
    state.mergeAccessPoints(listOf(named(1, "net_b"), named(2, "NETA"), named(3, "net"), named(4, "NET_A")), true);
    // The entry at index 2 is id 3, "net"; bytes beyond its length of 3 must not move it.
    std::memcpy(state.accessPoints[2]->ssid + 3, "zzz", 3);
    state.sortAccessPoints(SpectrumSettings::SSID, false);
    EXPECT_EQ(order(), (std::vector<int>{3, 4, 1, 2}));
    state.sortAccessPoints(SpectrumSettings::SSID, true);
    EXPECT_EQ(order(), (std::vector<int>{2, 1, 4, 3}));

    // Open, WEP, WPA, WPA2, WPS, then anything else.
    state.accessPoints.clear();
    // Five known values and two outside them (-1 and 7). The known ones must come first in rank
    // order, while the order of the two unknown ones is left open, so they are compared as a set.
    const int32_t securities[] = {-1, 4, 1, 3, 7, 2, 0};
    for (std::size_t i = 0; i < 7; ++i) {
        auto ap = makeRecord(uint8_t(i));
        ap->security = securities[i];
        state.accessPoints.push_back(std::move(ap));
    }
    state.sortAccessPoints(SpectrumSettings::SECURITY, false);
    std::vector<int32_t> sorted;
    for (const auto& ap : state.accessPoints)
        sorted.push_back(ap->security);
    EXPECT_EQ(std::vector<int32_t>(sorted.begin(), sorted.begin() + 5), (std::vector<int32_t>{0, 2, 3, 4, 1}));
    EXPECT_EQ(std::set<int32_t>(sorted.begin() + 5, sorted.end()), (std::set<int32_t>{-1, 7}));
}

TEST_F(AccessPointListTest, SortWithManyNaNGradesStaysOrdered)
{
    // A comparator that is not a strict weak ordering lets std::sort run off
    // the range with this many elements; NaN must sort last both ways.
    for (int i = 0; i < 200; ++i) {
        auto ap = makeRecord(uint8_t(i));
        ap->grade = i % 3 == 0 ? kNaN : float(i % 17);
        state.accessPoints.push_back(std::move(ap));
    }
    for (bool descending : {false, true}) {
        // Column 11 orders by grade, as the four-record sort shows.
        state.sortAccessPoints(11, descending);
        auto firstNaN = std::find_if(state.accessPoints.begin(), state.accessPoints.end(),
                                     [](const auto& ap) { return std::isnan(ap->grade); });
        EXPECT_EQ(state.accessPoints.end() - firstNaN, 67);
        EXPECT_TRUE(std::all_of(firstNaN, state.accessPoints.end(), [](const auto& ap) { return std::isnan(ap->grade); }));
        EXPECT_TRUE(std::is_sorted(state.accessPoints.begin(), firstNaN, [descending](const auto& a, const auto& b) {
            return descending ? a->grade > b->grade : a->grade < b->grade;
        }));
    }
}

// --- recommended-channel window ------------------------------------------------

TEST(AccessPointWindow, MostFrequentRecommendedChannel)
{
    const struct {
        std::vector<uint8_t> window;
        uint8_t expected;
    } cases[] = {
        {{36, 40, 40, 36}, 40}, {{36, 40, 44, 48}, 44}, {{1, 6, 11}, 11}, {{6, 6, 1}, 6},
        {{0, 255}, 0},          {{}, 0},                {{0, 13, 255}, 13}, {{1, 1, 6, 6, 11}, 6},
        {{11, 6, 6, 1, 1, 1}, 1},
    };
    // An empty window gives 0. A clear majority wins wherever it sits, so {11, 6, 6, 1, 1, 1}
    // gives 1. Ties and the bytes 0 and 255 resolve as the table lists: {1, 1, 6, 6, 11} gives 6
    // and {0, 13, 255} gives 13.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(c.window.begin(), c.window.end())));
        AccessPoint ap;
        ap.recommendedChannels = c.window;
        EXPECT_EQ(ap.mostFrequentRecommendedChannel(), c.expected);
    }
}

TEST(AccessPointWindow, KeepsTheTenNewestAndResets)
{
    AccessPoint ap;
    // Thirteen pushes into a window of ten drop the three oldest, 1 to 3.
    for (uint8_t c = 1; c <= 13; ++c)
        ap.pushRecommendedChannel(c);
    EXPECT_EQ(ap.recommendedChannels, (std::vector<uint8_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    // A longer window (from a copy or a decoder) is cut to its nine newest first.
    ap.recommendedChannels.assign(15, 1);
    ap.pushRecommendedChannel(2);
    EXPECT_EQ(ap.recommendedChannels.size(), 10u);
    EXPECT_EQ(ap.recommendedChannels.back(), 2);

    ap.channelLevel = -50.0f;
    ap.utilization = 12.0f;
    ap.coChannelCount = 2;
    ap.overlapCount = 3;
    ap.overlapInterference = 1.5f;
    ap.coChannelInterference = 2.5f;
    ap.grade = 70.0f;
    ap.graded = true;
    ap.bestChannelScore = 9.0f;
    ap.bestChannel = 6;
    ap.resetUtilization();
    const AccessPoint fresh;
    // Utilization is compared with a fresh record's value rather than a literal, so the check
    // holds whatever that default is.
    EXPECT_EQ(ap.utilization, fresh.utilization);
    EXPECT_EQ(ap.coChannelCount, 0);
    EXPECT_EQ(ap.overlapCount, 0);
    EXPECT_EQ(ap.overlapInterference, 0.0f);
    EXPECT_EQ(ap.coChannelInterference, 0.0f);
    EXPECT_EQ(ap.grade, 0.0f);
    EXPECT_FALSE(ap.graded);
    EXPECT_EQ(ap.bestChannelScore, 0.0f);
    EXPECT_EQ(ap.bestChannel, 0);
    EXPECT_EQ(ap.channelLevel, -50.0f);            // left
    EXPECT_EQ(ap.recommendedChannels.size(), 10u); // left
    ap.clearRecommendedChannels();
    EXPECT_TRUE(ap.recommendedChannels.empty());
}

TEST(AccessPointWindow, ResetRestoresEveryFieldButTheSsidBytes)
{
    AccessPoint ap;
    std::memcpy(ap.ssid, "keep", 4);
    ap.ssidLength = 4;
    ap.lastSeen = 5;
    ap.seenCount = 3;
    ap.bssType = 1;
    ap.width = 80;
    ap.security = 4;
    ap.cipher = 2;
    ap.channelLevel = -40.0f;
    ap.colour[0] = 9;
    ap.recommendedChannels = {1, 2};
    // reset returns each field set above to its default (bssType 3; width, security and cipher -1;
    // channelLevel NaN) but leaves the SSID bytes, so only the zero ssidLength hides the old name.
    ap.reset();
    EXPECT_EQ(ap.ssidLength, 0);
    EXPECT_EQ(std::memcmp(ap.ssid, "keep", 4), 0);
    EXPECT_EQ(ap.lastSeen, 0);
    EXPECT_EQ(ap.seenCount, 0u);
    EXPECT_EQ(ap.bssType, 3);
    EXPECT_EQ(ap.width, -1);
    EXPECT_EQ(ap.security, -1);
    EXPECT_EQ(ap.cipher, -1);
    EXPECT_TRUE(std::isnan(ap.channelLevel));
    EXPECT_EQ(ap.colour[0], 0);
    EXPECT_TRUE(ap.recommendedChannels.empty());
}

} // namespace
