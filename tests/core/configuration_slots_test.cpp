// Configuration slots in the key-value store: round trips, the older stored
// layouts, and the rules applied on every load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AppState.h"
#include "SettingsCodec.h"
#include "StartUpSettings.h"
#include "cocos2d.h"
#include "support/CoreTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The instance is fetched anew on every call because tests call destroyInstance to make a fresh
// store read the flushed file.
cocos2d::UserDefault* store()
{
    return cocos2d::UserDefault::getInstance();
}

std::string key(int slot, const std::string& suffix)
{
    // For example, key(2, "version") is "config2.version".
    return "config" + std::to_string(slot) + "." + suffix;
}

void putData(int slot, const std::string& suffix, const Bytes& bytes)
{
    cocos2d::Data data;
    data.copy(bytes.data(), bytes.size());
    store()->setDataForKey(key(slot, suffix).c_str(), data);
}

Bytes getData(int slot, const std::string& suffix)
{
    // A missing key reads as an empty vector.
    const cocos2d::Data data = store()->getDataForKey(key(slot, suffix).c_str());
    return data.isNull() ? Bytes() : Bytes(data.getBytes(), data.getBytes() + data.getSize());
}

template <typename T>
void poke(Bytes& bytes, std::size_t offset, T value)
{
    // memcpy copies the value's bytes in host order at any alignment; the caller keeps offset +
    // sizeof(T) within the vector.
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// A slot that holds only a layout version (as older programs left it).
void storeVersion(int slot, int version)
{
    // 11 is the program version that storedConfigVersion reports after any save; "version" is the
    // separate layout version, which a save writes as 7.
    store()->setIntegerForKey(key(slot, "app_version").c_str(), 11);
    store()->setIntegerForKey(key(slot, "version").c_str(), version);
}

// The settings as their stored byte images, for whole-record comparisons.
struct Snapshot {
    // The settings are held as SettingsCodec byte images, so equality covers every encoded field
    // byte for byte. referenceHistory is not included and is compared on its own.
    Bytes cursors, common, spectrum, power, channel, reference, demo;
    int graticule, alerts;
    std::string name, address;

    static Snapshot of(const AppState& s)
    {
        return {SettingsCodec::encodeCursors(s.cursors),
                SettingsCodec::encodeCommon(s.common_settings),
                SettingsCodec::encodeSpectrum(s.spectrum_settings),
                SettingsCodec::encodePower(s.power_setting),
                SettingsCodec::encodeChannel(s.power_channel),
                SettingsCodec::encodeChannel(s.reference_channel),
                SettingsCodec::encodeDemo(s.demo),
                s.graticule,
                s.alerts,
                s.accountInfo.name,
                s.accountInfo.address};
    }
    bool operator==(const Snapshot& o) const
    {
        return cursors == o.cursors && common == o.common && spectrum == o.spectrum && power == o.power &&
               channel == o.channel && reference == o.reference && demo == o.demo && graticule == o.graticule &&
               alerts == o.alerts && name == o.name && address == o.address;
    }
};

Snapshot defaults()
{
    startFromEmptyStore();
    return Snapshot::of(*AppState::getInstance());
}

// Sets every saved field to something other than its default.
void changeEverySetting(AppState& s)
{
    s.graticule = 5;
    s.alerts = 1;
    s.cursors.on = 1;
    s.cursors.tracking = 1;
    s.cursors.verticalPair = 0;
    s.cursors.horizontalPair = 1;
    s.cursors.verticalUnitType = 2;
    s.cursors.horizontalUnitOption = 1;
    s.cursors.cursorColor[0] = 9;
    s.cursors.selected = 1;
    s.cursors.positions[CursorSettings::Time] = {0.1f, 0.9f};
    s.common_settings.external_atten = -3.5f;
    s.common_settings.internal_atten_index = 4;
    s.common_settings.traceStyle = 1;
    s.common_settings.display_mode = 0;
    s.common_settings.unitsWatts = 1;
    s.common_settings.axisLegends = 0;
    SpectrumSettings& sp = s.spectrum_settings;
    sp.paneLayout = 1;
    sp.band = 3;
    sp.subBand = 6;
    sp.ssidScanOn = false;
    sp.utilizationOn = true;
    sp.traceKinds[2] = 5;
    sp.holdTime = 2.5f;
    sp.decayAmount = 7.0f;
    sp.averageTime = 3.0f;
    sp.waterfallTop = -20.0f;
    sp.waterfallBottom = -99.0f;
    sp.traceColors[4][1] = 77;
    sp.peakMode = 3;
    sp.peakCounts[2] = 1;
    sp.waterfallPeakCounts[1] = 2;
    sp.guide2_4GHz = 1;
    sp.guide5GHz = 10;
    sp.guide6GHz = 12;
    sp.guideVisible = true;
    sp.autoScale = true;
    sp.ssidScanInterval = 45.0f;
    sp.ssidSortColumn = 7;
    sp.ssidSortDescending = 0;
    sp.utilizationSortColumn = 10;
    sp.utilizationSortDescending = 0;
    sp.ssidInfoMode = 0;
    PowerSettings& p = s.power_setting;
    p.cursorChannel = 1;
    p.persistenceSeconds = 12.5f;
    p.timeScaleIndex = 3;
    p.amplitudeScaleIndex = 2;
    p.triggerPosition = -0.25f;
    p.triggerHoldoff = 0.5f;
    p.triggerAuto = 0;
    p.triggerPower = 0;
    p.analogLevel = -12.0f;
    p.analogSlope = 0;
    p.digitalType = 3;
    p.digitalSource1 = 2;
    p.digitalSource2 = 3;
    p.digitalSlope1 = 0;
    p.digitalSlope2 = 1;
    p.measurementSlots[0] = 18;
    // The float is groundOffset for reference_channel, as the range test reads it.
    s.power_channel = {false, 12.0f, {1, 2, 3}};
    s.reference_channel = {true, -4.0f, {4, 5, 6}};
    s.referenceHistory.history = {{1.0f, 2.0f}, {}, {3.0f}};
    s.referenceHistory.processedHistory = {{4.0f}};
    s.referenceHistory.alpha = {0.5f, 0.25f};
    s.referenceHistory.rollingHistory = {-30.0f};
    s.referenceHistory.processedRollingHistory = {1.0f, -1.0f};
    s.referenceHistory.maxRollPointsNeeded = 240;
    s.referenceHistory.timeScaleIndex = 4;
    s.referenceHistory.amplitudeScaleIndex = 1;
    s.referenceHistory.isValid = true;
    s.demo = {3, 9, 1, 0};
    s.accountInfo = {"Ada Example", "1 Main Street\nSpringfield"};
}

class ConfigurationSlots : public ::testing::Test {
protected:
    // Every test starts from an empty store; the singleton state keeps whatever an earlier test
    // left in it.
    void SetUp() override { startFromEmptyStore(); }
    AppState& state = *AppState::getInstance();
};

TEST_F(ConfigurationSlots, EverySlotRoundTripsItsSettings)
{
    for (int slot = 0; slot < AppState::kSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        // Emptying the store for each slot lets the check below prove that a save writes only its
        // own slot.
        startFromEmptyStore();
        changeEverySetting(state);
        const Snapshot saved = Snapshot::of(state);
        // The reference history is copied here because Snapshot does not cover it.
        const PowerReference reference = state.referenceHistory;
        ASSERT_TRUE(state.saveConfiguration(slot));
        EXPECT_EQ(state.storedConfigVersion(slot), 11);

        // A new store instance reads what was flushed to the file.
        cocos2d::UserDefault::destroyInstance();
        // After the reset, only the load can bring the changed values back.
        state.resetSettings();
        ASSERT_TRUE(state.loadConfiguration(slot));
        EXPECT_TRUE(Snapshot::of(state) == saved);
        EXPECT_EQ(state.referenceHistory.history, reference.history);
        EXPECT_EQ(state.referenceHistory.processedHistory, reference.processedHistory);
        EXPECT_EQ(state.referenceHistory.alpha, reference.alpha);
        EXPECT_EQ(state.referenceHistory.rollingHistory, reference.rollingHistory);
        EXPECT_EQ(state.referenceHistory.processedRollingHistory, reference.processedRollingHistory);
        EXPECT_EQ(state.referenceHistory.maxRollPointsNeeded, 240);
        EXPECT_EQ(state.referenceHistory.timeScaleIndex, 4);
        EXPECT_EQ(state.referenceHistory.amplitudeScaleIndex, 1);
        EXPECT_TRUE(state.referenceHistory.isValid);
        for (int other = 0; other < AppState::kSlotCount; ++other) {
            if (other != slot) {
                // -1 is what storedConfigVersion gives for a slot with nothing written.
                EXPECT_EQ(state.storedConfigVersion(other), -1) << "slot " << other << " written";
            }
        }
    }
}

TEST_F(ConfigurationSlots, StoredValuesHaveTheFixedByteLayouts)
{
    changeEverySetting(state);
    ASSERT_TRUE(state.saveConfiguration(1));
    const Bytes spectrum = getData(1, "spectrum_settings");
    // The spectrum value is 100 bytes: band is an int32 at offset 4, the scan interval a float at
    // 88, and subBand, autoScale and ssidInfoMode single bytes at 8, 85 and 96. memcpy avoids an
    // unaligned read.
    ASSERT_EQ(spectrum.size(), 100u);
    int32_t band;
    float interval;
    std::memcpy(&band, &spectrum[4], 4);
    std::memcpy(&interval, &spectrum[88], 4);
    EXPECT_EQ(band, 3);
    EXPECT_EQ(interval, 45.0f);
    EXPECT_EQ(spectrum[8], 6);   // subBand
    EXPECT_EQ(spectrum[85], 1);  // autoScale
    EXPECT_EQ(spectrum[96], 0);  // ssidInfoMode

    EXPECT_EQ(getData(1, "cursors").size(), 52u);
    // common_settings holds the external attenuation float at bytes 0 to 3, the attenuation index
    // 4 at byte 4, and traceStyle, display_mode, unitsWatts and axisLegends as bytes 7 to 10.
    EXPECT_EQ(getData(1, "common_settings"), (Bytes{0, 0, 0x60, 0xC0, 4, 0, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(getData(1, "power_setting").size(), 44u);
    EXPECT_EQ(getData(1, "power_channel0"), (Bytes{0, 0, 0, 0, 0, 0, 0x40, 0x41, 1, 2, 3, 0}));
    EXPECT_EQ(getData(1, "demo"), (Bytes{3, 9, 1, 0}));
    // Per inner list: a 32-bit count, then the floats.
    const Bytes history = getData(1, "referenceHistory.history");
    // {{1, 2}, {}, {3}} takes 4 + 8, 4 and 4 + 4 bytes, 24 in all; an empty list is only its
    // count.
    EXPECT_EQ(history.size(), (4 + 8) + 4 + (4 + 4));
    // 7 is the layout version each save writes.
    EXPECT_EQ(store()->getIntegerForKey(key(1, "version").c_str(), -1), 7);
}

TEST_F(ConfigurationSlots, LoadAppliesItsFixedRules)
{
    state.spectrum_settings.colorMap = 2;
    state.spectrum_settings.waterfallColorMap = 3;
    // demoSsidReplay 0 and demoInternalHardware 1 are the opposite of what a load leaves.
    state.demo = {2, 4, 0, 1};
    ASSERT_TRUE(state.saveConfiguration(2));
    ASSERT_TRUE(state.loadConfiguration(2));
    // The colour maps and the two demo flags are not taken from the store.
    EXPECT_EQ(state.spectrum_settings.colorMap, 0);
    EXPECT_EQ(state.spectrum_settings.waterfallColorMap, 0);
    EXPECT_EQ(state.demo.demoModel, 2);
    EXPECT_EQ(state.demo.demoSignal, 4);
    EXPECT_EQ(state.demo.demoSsidReplay, 1);
    EXPECT_EQ(state.demo.demoInternalHardware, 0);
}

TEST_F(ConfigurationSlots, ScanIntervalBelowTwentyIsRaisedUnlessZero)
{
    const struct {
        float stored;
        float loaded;
    } cases[] = {{10.0f, 20.0f}, {0.0f, 0.0f}, {25.0f, 25.0f}, {19.99f, 20.0f}, {20.0f, 20.0f}, {-5.0f, 20.0f},
                 {std::nanf(""), 20.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        state.spectrum_settings.ssidScanInterval = c.stored;
        ASSERT_TRUE(state.saveConfiguration(0));
        // The state is changed between save and load, so the expected value can only come from the
        // load.
        state.spectrum_settings.ssidScanInterval = 30.0f;
        ASSERT_TRUE(state.loadConfiguration(0));
        EXPECT_EQ(state.spectrum_settings.ssidScanInterval, c.loaded);
    }
}

// A damaged or edited file: every float and 32-bit number a slot stores is
// held to its range on load (a float that is no number takes its default),
// whichever way the slot is read (start-up, a slot's load).
TEST_F(ConfigurationSlots, StoredNumbersOutOfTheirRangeAreHeldToItOnLoad)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case plants one out-of-range value, saves it and reads it back as a float. An infinity
    // is held to the nearer bound (averageTime inf gives 4, triggerPosition −inf gives −100),
    // while NaN takes the default (waterfallTop −37). Integers are held too: graticule −1 gives
    // 31, timeScaleIndex INT_MAX gives 255.
    const struct {
        const char* name;
        std::function<void(AppState&)> store;
        std::function<float(const AppState&)> read;
        float loaded;
    } cases[] = {
        {"time cursor", [](AppState& s) { s.cursors.positions[CursorSettings::Time].first = -5.2e16f; },
         [](const AppState& s) { return s.cursors.positions[CursorSettings::Time].first; }, 0.0f},
        {"vertical cursor", [&](AppState& s) { s.cursors.positions[CursorSettings::Vertical].second = nan; },
         [](const AppState& s) { return s.cursors.positions[CursorSettings::Vertical].second; }, 0.75f},
        {"level cursor", [](AppState& s) { s.cursors.positions[CursorSettings::Level].first = 7.0f; },
         [](const AppState& s) { return s.cursors.positions[CursorSettings::Level].first; }, 1.0f},
        {"external attenuation", [](AppState& s) { s.common_settings.external_atten = -1e30f; },
         [](const AppState& s) { return s.common_settings.external_atten; }, -99.99f},
        {"band", [](AppState& s) { s.spectrum_settings.band = 77; },
         [](const AppState& s) { return float(s.spectrum_settings.band); }, 3.0f},
        {"hold time", [](AppState& s) { s.spectrum_settings.holdTime = 1e9f; },
         [](const AppState& s) { return s.spectrum_settings.holdTime; }, 3.0f},
        {"decay", [](AppState& s) { s.spectrum_settings.decayAmount = -5.0f; },
         [](const AppState& s) { return s.spectrum_settings.decayAmount; }, 0.0f},
        {"average time", [&](AppState& s) { s.spectrum_settings.averageTime = inf; },
         [](const AppState& s) { return s.spectrum_settings.averageTime; }, 4.0f},
        {"waterfall top", [&](AppState& s) { s.spectrum_settings.waterfallTop = nan; },
         [](const AppState& s) { return s.spectrum_settings.waterfallTop; }, -37.0f},
        {"waterfall bottom", [](AppState& s) { s.spectrum_settings.waterfallBottom = -3e38f; },
         [](const AppState& s) { return s.spectrum_settings.waterfallBottom; }, -200.0f},
        {"5 GHz guide", [](AppState& s) { s.spectrum_settings.guide5GHz = 3; },
         [](const AppState& s) { return float(s.spectrum_settings.guide5GHz); }, 8.0f},
        {"scan interval", [](AppState& s) { s.spectrum_settings.ssidScanInterval = 1e12f; },
         [](const AppState& s) { return s.spectrum_settings.ssidScanInterval; }, 120.0f},
        {"persistence", [](AppState& s) { s.power_setting.persistenceSeconds = 0.0f; },
         [](const AppState& s) { return s.power_setting.persistenceSeconds; }, 0.1f},
        {"time scale", [](AppState& s) { s.power_setting.timeScaleIndex = 2147483647; },
         [](const AppState& s) { return float(s.power_setting.timeScaleIndex); }, 255.0f},
        {"amplitude scale", [](AppState& s) { s.power_setting.amplitudeScaleIndex = -9; },
         [](const AppState& s) { return float(s.power_setting.amplitudeScaleIndex); }, -1.0f},
        {"trigger delay", [&](AppState& s) { s.power_setting.triggerPosition = -inf; },
         [](const AppState& s) { return s.power_setting.triggerPosition; }, -100.0f},
        {"holdoff", [&](AppState& s) { s.power_setting.triggerHoldoff = nan; },
         [](const AppState& s) { return s.power_setting.triggerHoldoff; }, 0.0f},
        {"trigger level", [](AppState& s) { s.power_setting.analogLevel = 3e38f; },
         [](const AppState& s) { return s.power_setting.analogLevel; }, 99.99f},
        {"ground", [](AppState& s) { s.reference_channel.groundOffset = 1e20f; },
         [](const AppState& s) { return s.reference_channel.groundOffset; }, 16384.0f},
        {"reference points", [](AppState& s) { s.referenceHistory.maxRollPointsNeeded = -4; },
         [](const AppState& s) { return float(s.referenceHistory.maxRollPointsNeeded); }, 0.0f},
        {"grid mask", [](AppState& s) { s.graticule = -1; },
         [](const AppState& s) { return float(s.graticule); }, 31.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store, so only its one planted value differs from the
        // defaults.
        startFromEmptyStore();
        c.store(state);
        ASSERT_TRUE(state.saveConfiguration(0));
        state.resetSettings();
        // Start-up's path: slot 0 of a store written by this version.
        StartUpSettings::load();
        EXPECT_EQ(c.read(state), c.loaded);
        // The second read goes through loadConfiguration, which must apply the same limits as
        // start-up.
        state.resetSettings();
        ASSERT_TRUE(state.loadConfiguration(0));
        EXPECT_EQ(c.read(state), c.loaded);
    }
}

TEST_F(ConfigurationSlots, NewerLayoutVersionResetsAndSavesTheSlot)
{
    // Layout versions above 7 are newer than this program reads.
    for (int version : {8, 100}) {
        SCOPED_TRACE(version);
        // Taken first, because defaults() empties the store that the next lines fill.
        const Snapshot fresh = defaults();
        store()->setIntegerForKey(key(2, "graticule").c_str(), 5);
        store()->setIntegerForKey(key(2, "version").c_str(), version);
        changeEverySetting(state);
        // The load still succeeds, but the state becomes the defaults: the stored graticule 5 and
        // the changed settings are both dropped. The slot is then saved again, so it reads back
        // layout 7, graticule 31 and program version 11.
        ASSERT_TRUE(state.loadConfiguration(2));
        EXPECT_TRUE(Snapshot::of(state) == fresh);
        EXPECT_EQ(state.graticule, 31);
        EXPECT_EQ(state.spectrum_settings.band, 0);
        EXPECT_EQ(store()->getIntegerForKey(key(2, "version").c_str(), -1), 7);
        EXPECT_EQ(store()->getIntegerForKey(key(2, "graticule").c_str(), -1), 31);
        EXPECT_EQ(state.storedConfigVersion(2), 11);
    }
}

// A slot whose layout version was lost (a damaged file set aside with the
// entries that could be read, "version" the slot's last) is read from the
// entries it still holds, as this program writes them, and the defaults
// for the rest; a slot that an older program wrote, as its own
// "app_version" says, is reset as before.
TEST_F(ConfigurationSlots, ASlotThatLostItsVersionIsReadFromWhatItStillHolds)
{
    const struct {
        const char* name;
        // With "app_version" 11 or missing, the remaining entries are read; with an older
        // program's 10, the slot is reset.
        int written; // the slot's "app_version", -1: lost as well
        bool read;
    } cases[] = {
        {"only the version lost", 11, true},
        {"the program's version lost too", -1, true},
        {"an older program's", 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot fresh = defaults();
        changeEverySetting(state);
        ASSERT_TRUE(state.saveConfiguration(2));
        Snapshot expected = Snapshot::of(state);
        // The slot loses its "version" key and its cursors, while its other entries stay as saved.
        store()->deleteValueForKey(key(2, "version").c_str());
        store()->deleteValueForKey(key(2, "cursors").c_str());
        if (c.written == -1)
            store()->deleteValueForKey(key(2, "app_version").c_str());
        else
            store()->setIntegerForKey(key(2, "app_version").c_str(), c.written);

        // The state holds other settings meanwhile: what the slot lost is
        // the defaults', not theirs.
        ASSERT_TRUE(state.loadConfiguration(2));
        // The deleted cursors come back as the defaults, not as the values changeEverySetting left
        // in the state.
        expected.cursors = fresh.cursors;
        EXPECT_TRUE(Snapshot::of(state) == (c.read ? expected : fresh));
        // The reset path also clears the account name.
        EXPECT_EQ(state.accountInfo.name, c.read ? "Ada Example" : "");
        EXPECT_EQ(state.graticule, c.read ? 5 : 31);
    }
}

TEST_F(ConfigurationSlots, SlotsAboveThreeAreRefused)
{
    changeEverySetting(state);
    const Snapshot before = Snapshot::of(state);
    // Slot 4 and slot -1 are refused: the calls return false, the state is left as it was and no
    // key is written.
    EXPECT_FALSE(state.saveConfiguration(4));
    EXPECT_FALSE(state.loadConfiguration(4));
    EXPECT_FALSE(state.loadConfiguration(-1));
    EXPECT_EQ(state.storedConfigVersion(4), -1);
    EXPECT_TRUE(Snapshot::of(state) == before);
    EXPECT_EQ(store()->getIntegerForKey(key(4, "version").c_str(), -1), -1);
}

TEST_F(ConfigurationSlots, ValuesShorterThanTheirLayoutAreIgnored)
{
    changeEverySetting(state);
    const Snapshot before = Snapshot::of(state);
    storeVersion(3, 7);
    // Each value is one byte short of its layout (52, 12, 100, 44, 12, 12 and 4 bytes), so all are
    // skipped and the state keeps what it held.
    putData(3, "cursors", Bytes(51, 0));
    putData(3, "common_settings", Bytes(11, 0));
    putData(3, "spectrum_settings", Bytes(99, 0));
    putData(3, "power_setting", Bytes(43, 0));
    putData(3, "power_channel0", Bytes(11, 0));
    putData(3, "reference_channel0", Bytes(11, 0));
    putData(3, "demo", Bytes(3, 0));
    ASSERT_TRUE(state.loadConfiguration(3));
    Snapshot after = Snapshot::of(state);
    // Only the rules of every load apply; the stored account strings are
    // absent and read as empty.
    Snapshot expected = before;
    // Only the internal-hardware flag differs, forced to 0 by the load; the replay flag was
    // already 1.
    expected.demo[3] = 0;
    expected.name.clear();
    expected.address.clear();
    EXPECT_TRUE(after == expected);
}

TEST_F(ConfigurationSlots, OlderCursorLayoutKeepsItsBytesAndResetsAllButTheTimePair)
{
    // The version-5 layout is 44 bytes: 12 flag bytes, then four float pairs. The current 52 bytes
    // holds five pairs, 12 + 5 × 8.
    Bytes old(44, 0);
    for (int i = 0; i < 12; ++i)
        old[i] = static_cast<uint8_t>(i + 1);
    for (int i = 0; i < 8; ++i)
        poke(old, 12 + 4 * i, 0.5f);
    storeVersion(1, 5);
    putData(1, "cursors", old);
    // The Time pair comes from the state and not from the stored 0.5s; every other pair returns to
    // 0.25 and 0.75.
    state.cursors.positions[CursorSettings::Time] = {0.125f, 0.375f};
    state.cursors.positions[CursorSettings::Vertical] = {0.0f, 1.0f};
    ASSERT_TRUE(state.loadConfiguration(1));
    const Bytes loaded = SettingsCodec::encodeCursors(state.cursors);
    EXPECT_EQ(Bytes(loaded.begin(), loaded.begin() + 12), Bytes(old.begin(), old.begin() + 12));
    for (int pair = 0; pair < 5; ++pair) {
        const CursorSettings::Pair expected =
            pair == CursorSettings::Time ? CursorSettings::Pair{0.125f, 0.375f} : CursorSettings::Pair{0.25f, 0.75f};
        EXPECT_EQ(state.cursors.positions[pair].first, expected.first) << pair;
        EXPECT_EQ(state.cursors.positions[pair].second, expected.second) << pair;
    }

    // The same 44 bytes under the current layout are too short.
    storeVersion(1, 6);
    // Byte 0 of the stored value is 1, so cursors.on staying 0 proves the 44 bytes were skipped
    // under layout 6.
    state.cursors.on = 0;
    ASSERT_TRUE(state.loadConfiguration(1));
    EXPECT_EQ(state.cursors.on, 0);
}

TEST_F(ConfigurationSlots, OlderCommonLayoutMovesItsBytes)
{
    // Under layout 3 the value is 16 bytes. Bytes 10 to 12 become traceStyle, display_mode and
    // unitsWatts, bytes 8 and 9 are skipped, and axisLegends keeps the state's 0.
    Bytes old(16, 0);
    poke(old, 0, 6.0f);
    old[4] = 3;
    old[8] = 0xA;
    old[9] = 0xB;
    old[10] = 1;  // traceStyle
    old[11] = 0;  // display_mode
    old[12] = 1;  // unitsWatts
    state.common_settings.axisLegends = 0;
    storeVersion(0, 3);
    putData(0, "common_settings", old);
    ASSERT_TRUE(state.loadConfiguration(0));
    const CommonSettings& c = state.common_settings;
    EXPECT_EQ(c.external_atten, 6.0f);
    EXPECT_EQ(c.internal_atten_index, 3);
    EXPECT_EQ(c.traceStyle, 1);
    EXPECT_EQ(c.display_mode, 0);
    EXPECT_EQ(c.unitsWatts, 1);
    EXPECT_EQ(c.axisLegends, 0);

    // From version 4 on, 16 bytes are read as the 12-byte layout.
    storeVersion(0, 4);
    // The same 16 bytes read as the 12-byte layout, whose four flags are bytes 7 to 10: 0, 0xA,
    // 0xB and 1. Extra bytes past the layout are accepted.
    ASSERT_TRUE(state.loadConfiguration(0));
    EXPECT_EQ(c.traceStyle, 0);
    EXPECT_EQ(c.display_mode, 0xA);
    EXPECT_EQ(c.unitsWatts, 0xB);
    EXPECT_EQ(c.axisLegends, 1);
}

// Offsets of the older "spectrum_settings" layouts; -1 where a layout has
// no such field.
struct OldSpectrumLayout {
    int version;
    // size is the exact byte length each older layout needs.
    std::size_t size;
    int utilizationOn, traceKinds, colorMap, colours, guide24, guide5, guideVisible, autoScale, interval, sort,
        infoMode;
};

TEST_F(ConfigurationSlots, EveryOlderSpectrumLayoutIsRead)
{
    // Layouts 4 to 6 share one 96-byte layout, against the current 100.
    const OldSpectrumLayout layouts[] = {
        {0, 84, -1, 9, 24, 44, 68, -1, 72, -1, 76, 80, -1},
        {1, 88, -1, 9, 24, 44, 68, 72, 76, -1, 80, 84, -1},
        {2, 92, 9, 10, 28, 48, 72, 76, 80, -1, 84, 88, -1},
        {3, 92, 9, 10, 28, 48, 72, 76, 80, 81, 84, 88, -1},
        {4, 96, 9, 10, 28, 48, 72, 76, 80, 81, 84, 88, 92},
        {5, 96, 9, 10, 28, 48, 72, 76, 80, 81, 84, 88, 92},
        {6, 96, 9, 10, 28, 48, 72, 76, 80, 81, 84, 88, 92},
    };
    for (const OldSpectrumLayout& l : layouts) {
        SCOPED_TRACE(l.version);
        startFromEmptyStore();
        Bytes v(l.size, 0);
        // Byte 0, the int32 at 4 and byte 8 are expected back as paneLayout, band and ssidScanOn.
        v[0] = 1;
        poke<int32_t>(v, 4, 1);
        v[8] = 0;
        if (l.utilizationOn >= 0)
            v[l.utilizationOn] = 1;
        v[l.traceKinds] = 2;
        v[l.traceKinds + 1] = 3;
        // The colour-map int is stored but is expected back as 0 by the load rule. The two floats
        // 12 and 16 bytes past it become waterfallTop and waterfallBottom.
        poke<int32_t>(v, l.colorMap, 2);
        poke(v, l.colorMap + 12, -40.0f);
        poke(v, l.colorMap + 16, -80.0f);
        // The 23 bytes 100 to 122 run through traceColors, peakMode (byte 15, value 115),
        // peakCounts (from 116) and end in waterfallPeakCounts[1] (122).
        for (int i = 0; i < 23; ++i)
            v[l.colours + i] = static_cast<uint8_t>(100 + i);
        poke<int32_t>(v, l.guide24, 5);
        if (l.guide5 >= 0)
            poke<int32_t>(v, l.guide5, 9);
        v[l.guideVisible] = 1;
        if (l.autoScale >= 0)
            v[l.autoScale] = 1;
        poke(v, l.interval, 60.0f);
        // The four bytes 2 to 5 become the two sort columns and their two descending flags.
        for (int i = 0; i < 4; ++i)
            v[l.sort + i] = static_cast<uint8_t>(i + 2);
        if (l.infoMode >= 0)
            v[l.infoMode] = 0;

        // Fields an older value never supplies keep what the state holds.
        SpectrumSettings& s = state.spectrum_settings;
        // These fields appear in no older layout, so their values here must survive the load.
        s.holdTime = 2.75f;
        s.decayAmount = 4.5f;
        s.averageTime = 3.25f;
        s.subBand = 7;
        s.guide6GHz = 12;
        s.traceKinds[2] = 4;
        s.utilizationOn = true;
        s.guide5GHz = 11;
        s.autoScale = true;
        s.ssidInfoMode = 0;

        storeVersion(2, l.version);
        putData(2, "spectrum_settings", v);
        ASSERT_TRUE(state.loadConfiguration(2));

        EXPECT_EQ(s.paneLayout, 1);
        EXPECT_EQ(s.band, 1);
        EXPECT_FALSE(s.ssidScanOn);
        EXPECT_EQ(s.utilizationOn, l.utilizationOn >= 0);
        EXPECT_EQ(s.traceKinds[0], 2);
        EXPECT_EQ(s.traceKinds[1], 3);
        EXPECT_EQ(s.traceKinds[2], 4);
        EXPECT_EQ(s.colorMap, 0);
        EXPECT_EQ(s.waterfallTop, -40.0f);
        EXPECT_EQ(s.waterfallBottom, -80.0f);
        EXPECT_EQ(s.traceColors[0][0], 100);
        EXPECT_EQ(s.peakMode, 115);
        EXPECT_EQ(s.peakCounts[0], 116);
        EXPECT_EQ(s.waterfallPeakCounts[1], 122);
        EXPECT_EQ(s.guide2_4GHz, 5);
        // Layout 0 has no 5 GHz guide and reads 0, not the state's 11. Layouts without an info
        // mode give 1, not the state's 0.
        EXPECT_EQ(s.guide5GHz, l.guide5 >= 0 ? 9 : 0);
        EXPECT_TRUE(s.guideVisible);
        EXPECT_EQ(s.autoScale, l.autoScale >= 0);
        EXPECT_EQ(s.ssidScanInterval, 60.0f);
        EXPECT_EQ(s.ssidSortColumn, 2);
        EXPECT_EQ(s.ssidSortDescending, 3);
        EXPECT_EQ(s.utilizationSortColumn, 4);
        EXPECT_EQ(s.utilizationSortDescending, 5);
        EXPECT_EQ(s.ssidInfoMode, l.infoMode >= 0 ? 0 : 1);
        EXPECT_EQ(s.holdTime, 2.75f);
        EXPECT_EQ(s.decayAmount, 4.5f);
        EXPECT_EQ(s.averageTime, 3.25f);
        EXPECT_EQ(s.subBand, 7);
        EXPECT_EQ(s.guide6GHz, 12);

        // One byte short of the layout: nothing is taken.
        s.band = 3;
        // One byte short of the layout, the value is skipped, so band keeps 3.
        putData(2, "spectrum_settings", Bytes(v.begin(), v.end() - 1));
        ASSERT_TRUE(state.loadConfiguration(2));
        EXPECT_EQ(s.band, 3);
    }
}

TEST_F(ConfigurationSlots, OlderDemoLayoutTakesThreeBytes)
{
    storeVersion(1, 4);
    // Layout 4 stores three demo bytes. The replay flag comes back as 1 and the hardware flag as
    // 0, as on every load.
    putData(1, "demo", Bytes{4, 7, 0});
    ASSERT_TRUE(state.loadConfiguration(1));
    EXPECT_EQ(state.demo.demoModel, 4);
    EXPECT_EQ(state.demo.demoSignal, 7);
    EXPECT_EQ(state.demo.demoSsidReplay, 1);
    EXPECT_EQ(state.demo.demoInternalHardware, 0);
}

TEST_F(ConfigurationSlots, ReferenceHistoryStopsAtATruncatedList)
{
    Bytes history(4 + 8 + 4 + 4, 0);
    poke<uint32_t>(history, 0, 2);
    poke(history, 4, 1.5f);
    poke(history, 8, 2.5f);
    // The first list, a count of 2 with its two floats, is kept. The second list is dropped whole
    // because it claims more floats than remain.
    poke<uint32_t>(history, 12, 3); // claims three floats, one follows
    poke(history, 16, 9.0f);
    storeVersion(0, 7);
    putData(0, "referenceHistory.history", history);
    putData(0, "referenceHistory.alpha", Bytes{0, 0, 0x80, 0x3F, 0xFF}); // one float and a stray byte
    ASSERT_TRUE(state.loadConfiguration(0));
    EXPECT_EQ(state.referenceHistory.history, (std::vector<std::vector<float>>{{1.5f, 2.5f}}));
    EXPECT_EQ(state.referenceHistory.alpha, (std::vector<float>{1.0f}));
    // Entries that were never stored leave processedHistory empty, timeScaleIndex at -1 and
    // isValid false.
    EXPECT_TRUE(state.referenceHistory.processedHistory.empty());
    EXPECT_EQ(state.referenceHistory.timeScaleIndex, -1);
    EXPECT_FALSE(state.referenceHistory.isValid);
}

// Start-up: the stored settings file and the migration of old slots.
class SettingsStartUp : public ConfigurationSlots {};

TEST_F(SettingsStartUp, ZeroByteStoreFileIsDeletedAndSlotZeroWritten)
{
    // The instance is destroyed first, so the store does not hold or rewrite the file while it is
    // being recovered.
    cocos2d::UserDefault::destroyInstance();
    writeTextFile(storeFilePath(), "");
    StartUpSettings::recoverEmptyStoreFile();
    EXPECT_FALSE(std::filesystem::exists(storeFilePath()));
    StartUpSettings::load();
    // The load writes slot 0, which recreates the file.
    EXPECT_TRUE(std::filesystem::exists(storeFilePath()));
    EXPECT_EQ(state.storedConfigVersion(0), 11);
    EXPECT_EQ(store()->getIntegerForKey(key(0, "version").c_str(), -1), 7);
}

TEST_F(SettingsStartUp, NonEmptyStoreFileIsKept)
{
    store()->setIntegerForKey("UUID_check", 1);
    // flush writes the key to the file, so the instance created after destroyInstance can read it
    // back.
    store()->flush();
    cocos2d::UserDefault::destroyInstance();
    StartUpSettings::recoverEmptyStoreFile();
    EXPECT_TRUE(std::filesystem::exists(storeFilePath()));
    EXPECT_EQ(store()->getIntegerForKey("UUID_check", 0), 1);
}

TEST_F(SettingsStartUp, OlderApplicationVersionResetsAllFourSlots)
{
    for (int slot = 0; slot < 4; ++slot) {
        // Program version 10 is older than 11, so start-up resets and saves all four slots with
        // the defaults (graticule 31) and loads slot 0.
        store()->setIntegerForKey(key(slot, "app_version").c_str(), 10);
        store()->setIntegerForKey(key(slot, "version").c_str(), 7);
        store()->setIntegerForKey(key(slot, "graticule").c_str(), 2);
    }
    StartUpSettings::load();
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(state.storedConfigVersion(slot), 11);
        EXPECT_EQ(store()->getIntegerForKey(key(slot, "graticule").c_str(), -1), 31);
    }
    EXPECT_EQ(state.graticule, 31);
}

TEST_F(SettingsStartUp, CurrentApplicationVersionIsLoadedUnchanged)
{
    for (int slot = 0; slot < 4; ++slot) {
        state.graticule = 10 + slot;
        // Each slot is saved with its own graticule, 10 to 13; start-up loads slot 0 and leaves
        // the other slots as stored.
        state.saveConfiguration(slot);
    }
    state.resetSettings();
    StartUpSettings::load();
    EXPECT_EQ(state.graticule, 10);
    for (int slot = 1; slot < 4; ++slot)
        EXPECT_EQ(store()->getIntegerForKey(key(slot, "graticule").c_str(), -1), 10 + slot);
}

TEST_F(SettingsStartUp, UuidIsCreatedOnceAsVersionFourHex)
{
    // There is no identifier before the first start-up.
    EXPECT_EQ(state.uuid(), "");
    StartUpSettings::load();
    const std::string first = state.uuid();
    // The identifier is 32 lowercase hex digits with no hyphens. Digit 12 is the version nibble 4
    // and digit 16 one of 8, 9, a, b, as in a version-4 UUID.
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(first[12], '4');
    EXPECT_NE(std::string("89ab").find(first[16]), std::string::npos);

    // A second start-up keeps it.
    cocos2d::UserDefault::destroyInstance();
    // The new store reads the identifier from the file and keeps it.
    StartUpSettings::load();
    EXPECT_EQ(state.uuid(), first);
}

TEST_F(SettingsStartUp, FirstUseTimestampsAreWrittenOnce)
{
    // -1 means no first-run time is stored.
    EXPECT_EQ(state.demoFirstRunTimestamp(), -1);
    EXPECT_FALSE(state.hasHardwareFirstConnect());
    // The recorded time must fall within these two readings of time(nullptr).
    const long before = static_cast<long>(std::time(nullptr));
    state.recordDemoFirstRun();
    const long after = static_cast<long>(std::time(nullptr));
    const int first = state.demoFirstRunTimestamp();
    EXPECT_GE(first, before);
    EXPECT_LE(first, after);

    store()->setIntegerForKey("DemoFirstRunTimestamp", 7);
    // A stored time is kept; recording again does not overwrite it.
    state.recordDemoFirstRun();
    EXPECT_EQ(state.demoFirstRunTimestamp(), 7);

    // A negative stored value counts as none.
    store()->setIntegerForKey("HardwareFirstConnectTimestamp", -5);
    EXPECT_FALSE(state.hasHardwareFirstConnect());
    state.recordHardwareFirstConnect();
    EXPECT_GE(state.hardwareFirstConnectTimestamp(), before);
    EXPECT_TRUE(state.hasHardwareFirstConnect());
    // Zero counts as a stored time and is kept, unlike the negative value before it.
    store()->setIntegerForKey("HardwareFirstConnectTimestamp", 0);
    state.recordHardwareFirstConnect();
    EXPECT_EQ(state.hardwareFirstConnectTimestamp(), 0);
}

} // namespace
