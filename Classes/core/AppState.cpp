/*
 * Holds process-wide application state behind a lazily created singleton and persists its settings
 * in the framework's key-value store, one key per setting named config<slot>.<name>. Saving copies
 * the persisted settings into a numbered ConfigurationImage, writes it under keyValueStoreMutex
 * unless a later-numbered image already reached that slot, then flushes outside the lock. Loading
 * reads the slot's version keys, chooses between defaults and the stored layout, decodes each
 * entry through SettingsCodec and ends with SettingsRanges::clampAll. Capture resets, per-band
 * sweep stores, scale stepping, the peak level and once-only identifiers share this state.
 */
#include "AppState.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "AtomicAccess.h"
#include "RetryLock.h"
#include "SettingsCodec.h"
#include "SettingsRanges.h"
#include "cocos2d.h"

namespace {

using Bytes = SettingsCodec::Bytes;

constexpr const char* kUuidKey = "UUID";
constexpr const char* kDemoFirstRunKey = "DemoFirstRunTimestamp";
constexpr const char* kHardwareFirstConnectKey = "HardwareFirstConnectTimestamp";

// Slot 2 with suffix graticule gives config2.graticule; an empty suffix gives the prefix config2.,
// whose dot keeps slot 1 from matching config10 entries.
std::string slotKey(int slot, const std::string& suffix)
{
    return "config" + std::to_string(slot) + "." + suffix;
}

// No lock is taken here; callers hold keyValueStoreMutex where they need one.
cocos2d::UserDefault* store()
{
    return cocos2d::UserDefault::getInstance();
}

void writeData(const std::string& key, const Bytes& bytes)
{
    cocos2d::Data data;
    data.copy(bytes.data(), bytes.size());
    store()->setDataForKey(key.c_str(), data);
}

// An absent key reads as an empty value.
Bytes readData(const std::string& key)
{
    // A missing key and a stored empty entry both come back as an empty vector, so decoders cannot
    // tell them apart.
    const cocos2d::Data data = store()->getDataForKey(key.c_str());
    if (data.isNull() || data.getSize() == 0)
        return {};
    return Bytes(data.getBytes(), data.getBytes() + data.getSize());
}

int currentSeconds()
{
    return static_cast<int>(std::time(nullptr));
}

// Clamps rather than fails: with three scales, index 7 reads scales[2] and index -4 reads
// scales[0]; an empty list gives 0.
float clampedScale(const std::vector<float>& scales, int32_t index)
{
    if (scales.empty())
        return 0.0f;
    const int64_t last = static_cast<int64_t>(scales.size()) - 1;
    return scales[static_cast<std::size_t>(std::min<int64_t>(std::max<int64_t>(index, 0), last))];
}

bool stepUp(const std::vector<float>& scales, int32_t& index)
{
    // index + 1 is taken as unsigned, so -1 steps to 0 and other negative
    // indices never step.
    const uint64_t next = static_cast<uint32_t>(static_cast<int64_t>(index) + 1);
    // With four scales, index 2 steps to 3 and returns true; index 3 gives next 4, not below the
    // size, so it stays and returns false.
    if (scales.empty() || next >= scales.size())
        return false;
    index = static_cast<int32_t>(next);
    return true;
}

// An index of 0 or below stays put; an index past the list's end still moves down by one without
// being clamped first.
bool stepDown(const std::vector<float>& scales, int32_t& index)
{
    if (scales.empty() || index <= 0)
        return false;
    --index;
    return true;
}

} // namespace

AppState* AppState::getInstance()
{
    // Created on the first call (a function-local static is initialised once, even under
    // concurrent first calls) and never deleted.
    static AppState* instance = new AppState();
    return instance;
}

AppState::AppState()
{
    // Measurements start as NaN, meaning no reading yet; resetSettings then gives every persisted
    // setting its default.
    std::fill(std::begin(powerMeasurements), std::end(powerMeasurements), std::numeric_limits<float>::quiet_NaN());
    resetPeaks();
    demo = {6, 1, 1, 1};
    resetSettings();
    usageCounters.reset();
}

AppState::~AppState() = default;

// Only persisted settings return to defaults; capture data, hardware information, the timeline and
// once-only store entries are untouched.
void AppState::resetSettings()
{
    graticule = 31;
    alerts = 3;
    cursors = CursorSettings();
    power_channel = PowerChannel::liveDefault();
    common_settings = CommonSettings();
    spectrum_settings = SpectrumSettings();
    power_setting = PowerSettings();
    reference_channel = PowerChannel::referenceDefault();
    referenceHistory.reset();
    demo = DemoSettings();
    accountInfo = AccountInfo();
}

// When released is given, (*released)[k] receives what sweep store k gives up; afterwards the
// power history is emptied and marked for reprocessing, measurements go back to NaN and peaks are
// cleared.
void AppState::resetCaptureData(bool keepAccessPoints, ReleasedSweeps* released)
{
    resetSweepStores(keepAccessPoints, released);
    powerHistory.clearLists();
    powerHistory.needsProcessing = true;
    std::fill(std::begin(powerMeasurements), std::end(powerMeasurements), std::numeric_limits<float>::quiet_NaN());
    resetPeaks();
}

void AppState::resetSweepStores(bool keepAccessPoints, ReleasedSweeps* released)
{
    for (int k = 0; k < 4; ++k)
        sweepStore(k).reset(released ? &(*released)[static_cast<std::size_t>(k)] : nullptr);
    if (!keepAccessPoints)
        clearAccessPoints();
}

void AppState::clearAccessPoints()
{
    accessPoints.clear();
    channelUtilization.reset();
    ssidScanCount = 0;
    // Both change flags are raised so that whatever watches them picks up the emptied list and
    // utilization.
    accessPointsChanged = true;
    utilizationChanged = true;
}

// Collapses the timeline to the instant now, pins the from, to and replay markers to their ends
// and restores the default waterfall span.
void AppState::startTimelineAt(int64_t now)
{
    recordedStart = now;
    recordedEnd = now;
    replayPosition = now;
    replayFrom = now;
    replayTo = now;
    fromAtStart = true;
    toAtEnd = true;
    atAtEnd = true;
    waterfallSpan = kDefaultWaterfallSpanMs;
}

void AppState::resetPeaks()
{
    peakTable.reset();
}

void AppState::resetChannelUtilization()
{
    channelUtilization.reset();
}

bool AppState::resetUsageCounters()
{
    usageCounters.reset();
    return true;
}

// Any index that is not the sub-1 GHz, 5 GHz or 6 GHz constant falls through to the 2.4 GHz store.
SweepStore& AppState::sweepStore(int bandIndex)
{
    switch (bandIndex) {
    case HardwareInfo::Sub1GHz: return sweepStoreSub1GHz;
    case HardwareInfo::Band5GHz: return sweepStore5GHz;
    case HardwareInfo::Band6GHz: return sweepStore6GHz;
    default: return sweepStore2_4GHz;
    }
}

SweepStore& AppState::currentSweepStore()
{
    return sweepStore(HardwareInfo::bandIndex(spectrum_settings.band));
}

float AppState::spectrumRangeBottom() const
{
    return hardwareInfo.displayRange[HardwareInfo::bandIndex(spectrum_settings.band)].bottom;
}

float AppState::spectrumRangeTop() const
{
    return hardwareInfo.displayRange[HardwareInfo::bandIndex(spectrum_settings.band)].top;
}

float AppState::defaultThresholdLevel() const
{
    // A quarter of the way up from the bottom: bottom -110 and top -10 give 0.25*-10 + 0.75*-110 =
    // -85.
    return 0.25f * spectrumRangeTop() + 0.75f * spectrumRangeBottom();
}

// Starts at the band's range bottom, raises it to the largest max-hold value, then to the level of
// the highest density row holding any count.
float AppState::currentPeakLevel() const
{
    const int k = HardwareInfo::bandIndex(spectrum_settings.band);
    const SweepStore& store = const_cast<AppState*>(this)->sweepStore(k);
    const float bottom = hardwareInfo.displayRange[k].bottom;
    const float top = hardwareInfo.displayRange[k].top;

    float level = bottom;
    const std::vector<float>& maxHold = store.traces.traces[TraceSet::MaxHold];
    // Scans no more bins than both traceBins (negative counts as zero) and the trace's actual
    // length allow.
    const std::size_t bins = std::min<std::size_t>(std::max(store.traces.traceBins, 0), maxHold.size());
    for (std::size_t i = 0; i < bins; ++i)
        if (maxHold[i] > level)
            level = maxHold[i];

    const DensityGrid& grid = store.density;
    const int32_t levels = hardwareInfo.densityLevels[k];
    // The grid is used only with rows, bins, at least two levels for the division below, and
    // enough counts for rows times bins.
    if (grid.rows > 0 && grid.bins > 0 && levels > 1 &&
        grid.counts.size() >= static_cast<std::size_t>(grid.rows) * static_cast<std::size_t>(grid.bins)) {
        int32_t highest = -1;
        // Searches from the top row down; once a nonzero row sets highest, the condition row >
        // highest ends the loop on the next pass.
        for (int32_t row = grid.rows - 1; row > highest; --row) {
            const int16_t* counts = grid.counts.data() + static_cast<std::size_t>(row) * grid.bins;
            if (std::any_of(counts, counts + grid.bins, [](int16_t c) { return c != 0; }))
                highest = row;
        }
        if (highest >= 0) {
            // Rows map linearly onto the range: bottom -100, top 0, 101 levels and row 30 give
            // -100 + 30*100/100 = -70.
            const float densityLevel = bottom + highest * (top - bottom) / (levels - 1);
            if (densityLevel > level)
                level = densityLevel;
        }
    }
    return level;
}

// Zero without an accessory; otherwise the external attenuation plus the selected internal step's
// calibration when that index is below both the hardware's step count and the eight calibration
// entries.
float AppState::amplitudeOffset() const
{
    if (!accessoryConnected)
        return 0.0f;
    float offset = common_settings.external_atten;
    const int index = common_settings.internal_atten_index;
    if (index < hardwareInfo.attenuationStepCount && index < 8)
        offset += hardwareInfo.calib_attenuation[index];
    return offset;
}

float AppState::currentTimeScale() const
{
    return clampedScale(hardwareInfo.timeScales, power_setting.timeScaleIndex);
}

float AppState::currentAmplitudeScale() const
{
    return clampedScale(hardwareInfo.amplitudeScales, power_setting.amplitudeScaleIndex);
}

bool AppState::nextTimeScale()
{
    return stepUp(hardwareInfo.timeScales, power_setting.timeScaleIndex);
}

bool AppState::nextAmplitudeScale()
{
    return stepUp(hardwareInfo.amplitudeScales, power_setting.amplitudeScaleIndex);
}

bool AppState::previousTimeScale()
{
    return stepDown(hardwareInfo.timeScales, power_setting.timeScaleIndex);
}

bool AppState::previousAmplitudeScale()
{
    return stepDown(hardwareInfo.amplitudeScales, power_setting.amplitudeScaleIndex);
}

// The first fastTimeScaleCount time scales count as fast; the index is clamped as in
// currentTimeScale before comparing.
bool AppState::isFastTimeScale() const
{
    const std::vector<float>& scales = hardwareInfo.timeScales;
    if (scales.empty())
        return false;
    const int64_t last = static_cast<int64_t>(scales.size()) - 1;
    const int64_t index = std::min<int64_t>(std::max<int64_t>(power_setting.timeScaleIndex, 0), last);
    return index < hardwareInfo.fastTimeScaleCount;
}

bool AppState::isSpectrumMode() const
{
    // Any nonzero display_mode, read through atomicLoad, means spectrum mode.
    return atomicLoad(common_settings.display_mode) != 0;
}

bool AppState::saveConfiguration(int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    // True for any valid slot, even when writeConfiguration skips the image because a later one
    // already reached the slot.
    writeConfiguration(slot, configurationImage());
    return true;
}

// Encodes every persisted setting into the image, so the store write works from this copy alone.
ConfigurationImage AppState::configurationImage()
{
    ConfigurationImage image;
    image.graticule = graticule;
    image.alerts = alerts;
    image.cursors = SettingsCodec::encodeCursors(cursors);
    image.common = SettingsCodec::encodeCommon(common_settings);
    image.spectrum = SettingsCodec::encodeSpectrum(spectrum_settings);
    image.power = SettingsCodec::encodePower(power_setting);
    image.powerChannel = SettingsCodec::encodeChannel(power_channel);
    image.referenceChannel = SettingsCodec::encodeChannel(reference_channel);
    image.referenceHistory = SettingsCodec::encodeFloatLists(referenceHistory.history);
    image.referenceProcessedHistory = SettingsCodec::encodeFloatLists(referenceHistory.processedHistory);
    image.referenceAlpha = SettingsCodec::encodeFloats(referenceHistory.alpha);
    image.referenceRollingHistory = SettingsCodec::encodeFloats(referenceHistory.rollingHistory.toVector());
    image.referenceProcessedRollingHistory = SettingsCodec::encodeFloats(referenceHistory.processedRollingHistory);
    image.referenceMaxRollPointsNeeded = referenceHistory.maxRollPointsNeeded;
    image.referenceTimeScaleIndex = referenceHistory.timeScaleIndex;
    image.referenceAmplitudeScaleIndex = referenceHistory.amplitudeScaleIndex;
    image.referenceValid = referenceHistory.isValid;
    image.demo = SettingsCodec::encodeDemo(demo);
    image.accountName = accountInfo.name;
    image.accountAddress = accountInfo.address;
    // Each image gets the next number, which storeConfiguration uses to drop an image arriving
    // after a later one for the same slot.
    image.taken = ++_configurationImagesTaken;
    return image;
}

bool AppState::writeConfiguration(int slot, const ConfigurationImage& image)
{
    // Nothing is flushed when the slot is invalid or the image is stale.
    if (!storeConfiguration(slot, image))
        return false;
    // Outside the lock: the file is written while others may read the
    // store, and whichever flush comes last writes the latest values.
    store()->flush();
    return true;
}

bool AppState::storeConfiguration(int slot, const ConfigurationImage& image)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    cocos2d::UserDefault* ud = store();
    {
        RetryLock lock(keyValueStoreMutex);
        // Checked and updated under the same lock as the writes, so two writers never interleave
        // entries; an equal number passes. With images 5 and 6, if 6 is stored first, 5 returns
        // false here.
        if (image.taken < _lastImageWritten[slot])
            return false;
        _lastImageWritten[slot] = image.taken;
        auto key = [slot](const std::string& suffix) { return slotKey(slot, suffix); };
        // app_version is what loadSettings and storedConfigVersion compare; version is the layout
        // loadConfiguration decodes by.
        ud->setIntegerForKey(key("app_version").c_str(), kSettingsAppVersion);
        ud->setIntegerForKey(key("version").c_str(), kSettingsLayoutVersion);
        ud->setIntegerForKey(key("graticule").c_str(), image.graticule);
        ud->setIntegerForKey(key("alerts").c_str(), image.alerts);
        writeData(key("cursors"), image.cursors);
        writeData(key("common_settings"), image.common);
        writeData(key("spectrum_settings"), image.spectrum);
        writeData(key("power_setting"), image.power);
        writeData(key("power_channel0"), image.powerChannel);
        writeData(key("reference_channel0"), image.referenceChannel);
        writeData(key("referenceHistory.history"), image.referenceHistory);
        writeData(key("referenceHistory.processedHistory"), image.referenceProcessedHistory);
        writeData(key("referenceHistory.alpha"), image.referenceAlpha);
        writeData(key("referenceHistory.rollingHistory"), image.referenceRollingHistory);
        writeData(key("referenceHistory.processedRollingHistory"), image.referenceProcessedRollingHistory);
        ud->setIntegerForKey(key("referenceHistory.maxRollPointsNeeded").c_str(), image.referenceMaxRollPointsNeeded);
        ud->setIntegerForKey(key("referenceHistory.timeScaleIndex").c_str(), image.referenceTimeScaleIndex);
        ud->setIntegerForKey(key("referenceHistory.amplitudeScaleIndex").c_str(), image.referenceAmplitudeScaleIndex);
        ud->setBoolForKey(key("referenceHistory.isValid").c_str(), image.referenceValid);
        writeData(key("demo"), image.demo);
        ud->setStringForKey(key("account_name").c_str(), image.accountName);
        ud->setStringForKey(key("account_address").c_str(), image.accountAddress);
    }
    return true;
}

bool AppState::loadConfiguration(int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    auto key = [slot](const std::string& suffix) { return slotKey(slot, suffix); };
    // INT_MIN marks an absent layout key, so the checks below can tell it from a stored version.
    constexpr int kMissing = std::numeric_limits<int>::min();
    int version;
    int written;
    {
        RetryLock lock(keyValueStoreMutex);
        version = store()->getIntegerForKey(key("version").c_str(), kMissing);
        written = store()->getIntegerForKey(key("app_version").c_str(), -1);
    }
    // "version" sorts last among the slot's entries, so a settings file cut
    // short inside the slot (set aside, with the entries that could be
    // read kept) loses it first. Unless another program wrote the slot, it
    // is read from what survived as this program writes it, the defaults
    // for the rest; a slot with nothing left is all defaults.
    if (version == kMissing && (written == -1 || written == kSettingsAppVersion)) {
        resetSettings();
        version = kSettingsLayoutVersion;
    }
    // A layout version this program does not know gives the defaults (a
    // negative version can only come from a damaged store).
    if (version < 0 || version > kSettingsLayoutVersion) {
        resetSettings();
        saveConfiguration(slot);
        return true;
    }

    RetryLock lock(keyValueStoreMutex);
    cocos2d::UserDefault* ud = store();
    // Integer and flag entries fall back to the value already in memory, so after a reset above an
    // absent entry yields its default; the codecs receive the slot's layout version.
    graticule = ud->getIntegerForKey(key("graticule").c_str(), graticule);
    alerts = ud->getIntegerForKey(key("alerts").c_str(), alerts);
    SettingsCodec::decodeCursors(readData(key("cursors")), version, cursors);
    SettingsCodec::decodeCommon(readData(key("common_settings")), version, common_settings);
    SettingsCodec::decodeSpectrum(readData(key("spectrum_settings")), version, spectrum_settings);
    // The colour maps always start as the rainbow map.
    spectrum_settings.colorMap = 0;
    spectrum_settings.waterfallColorMap = 0;
    SettingsCodec::decodePower(readData(key("power_setting")), power_setting);
    SettingsCodec::decodeChannel(readData(key("power_channel0")), power_channel);
    SettingsCodec::decodeChannel(readData(key("reference_channel0")), reference_channel);

    // Reset first so the integer and flag entries below fall back to a fresh history's values when
    // absent.
    referenceHistory.reset();
    referenceHistory.history = SettingsCodec::decodeFloatLists(readData(key("referenceHistory.history")));
    referenceHistory.processedHistory =
        SettingsCodec::decodeFloatLists(readData(key("referenceHistory.processedHistory")));
    referenceHistory.alpha = SettingsCodec::decodeFloats(readData(key("referenceHistory.alpha")));
    referenceHistory.rollingHistory = SettingsCodec::decodeFloats(readData(key("referenceHistory.rollingHistory")));
    referenceHistory.processedRollingHistory =
        SettingsCodec::decodeFloats(readData(key("referenceHistory.processedRollingHistory")));
    referenceHistory.maxRollPointsNeeded =
        ud->getIntegerForKey(key("referenceHistory.maxRollPointsNeeded").c_str(), referenceHistory.maxRollPointsNeeded);
    referenceHistory.timeScaleIndex =
        ud->getIntegerForKey(key("referenceHistory.timeScaleIndex").c_str(), referenceHistory.timeScaleIndex);
    referenceHistory.amplitudeScaleIndex =
        ud->getIntegerForKey(key("referenceHistory.amplitudeScaleIndex").c_str(), referenceHistory.amplitudeScaleIndex);
    referenceHistory.isValid = ud->getBoolForKey(key("referenceHistory.isValid").c_str(), referenceHistory.isValid);

    SettingsCodec::decodeDemo(readData(key("demo")), version, demo);
    // Set after decoding, so these two demo fields take the same values whatever the slot stored.
    demo.demoSsidReplay = 1;
    demo.demoInternalHardware = 0;

    accountInfo.name = ud->getStringForKey(key("account_name").c_str(), "");
    accountInfo.address = ud->getStringForKey(key("account_address").c_str(), "");
    // Runs after every field is read, so values from any slot or layout version pass through
    // SettingsRanges before use.
    SettingsRanges::clampAll(*this);
    return true;
}

int AppState::storedConfigVersion(int slot)
{
    // An invalid slot and an absent entry both give -1, which loadSettings treats as older than
    // the current program.
    if (slot < 0 || slot >= kSlotCount)
        return -1;
    RetryLock lock(keyValueStoreMutex);
    return store()->getIntegerForKey(slotKey(slot, "app_version").c_str(), -1);
}

bool AppState::slotHasEntries(int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    RetryLock lock(keyValueStoreMutex);
    // Any key beginning config<slot>. counts, whichever program wrote it.
    return store()->hasKeyWithPrefix(slotKey(slot, ""));
}

void AppState::ensureUuid()
{
    // Check and write share one lock, so concurrent first calls create one identifier: a random
    // UUID with its hyphens removed, 32 hex digits, flushed at once.
    RetryLock lock(keyValueStoreMutex);
    if (!store()->getStringForKey(kUuidKey, "").empty())
        return;
    boost::uuids::random_generator generator;
    std::string text = boost::uuids::to_string(generator());
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    store()->setStringForKey(kUuidKey, text);
    store()->flush();
}

std::string AppState::uuid()
{
    RetryLock lock(keyValueStoreMutex);
    return store()->getStringForKey(kUuidKey, "");
}

void AppState::recordDemoFirstRun()
{
    recordTimestampOnce(kDemoFirstRunKey);
}

int AppState::demoFirstRunTimestamp()
{
    return storedTimestamp(kDemoFirstRunKey);
}

void AppState::recordHardwareFirstConnect()
{
    recordTimestampOnce(kHardwareFirstConnectKey);
}

int AppState::hardwareFirstConnectTimestamp()
{
    return storedTimestamp(kHardwareFirstConnectKey);
}

bool AppState::hasHardwareFirstConnect()
{
    return hardwareFirstConnectTimestamp() >= 0;
}

void AppState::recordTimestampOnce(const char* key)
{
    // A stored value of 0 or more is never overwritten; a negative one
    // counts as none.
    RetryLock lock(keyValueStoreMutex);
    // Flushed at once rather than with the next configuration save, so the first timestamp is kept
    // even if no save follows.
    if (store()->getIntegerForKey(key, -1) >= 0)
        return;
    store()->setIntegerForKey(key, currentSeconds());
    store()->flush();
}

int AppState::storedTimestamp(const char* key)
{
    RetryLock lock(keyValueStoreMutex);
    // -1 when never recorded, which hasHardwareFirstConnect reads as absent.
    return store()->getIntegerForKey(key, -1);
}
