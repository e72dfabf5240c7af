#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AccessPoint.h"
#include "AccountInfo.h"
#include "ChannelUtilization.h"
#include "CommonSettings.h"
#include "ConfigurationImage.h"
#include "CursorSettings.h"
#include "DemoSettings.h"
#include "HardwareInfo.h"
#include "LockWithRetry.h"
#include "PeakTable.h"
#include "PowerChannel.h"
#include "PowerReference.h"
#include "PowerSettings.h"
#include "PowerTrace.h"
#include "ReportAccessPoint.h"
#include "SettingsPicks.h"
#include "SpectrumSettings.h"
#include "SweepStore.h"
#include "UsageCounters.h"

class HistoryStore;
class MessageLog;

// Everything the application knows: the user's settings (saved as
// configuration slots 0..3 in the key-value store), the description of the
// accessory, the live data, the replay timeline, the usage counters, the two
// capture stores and the run-time flags through which the threads tell each
// other what changed. One process-wide instance, created on first use and
// never destroyed.
//
// Locks (all taken with lockWithRetry, always in this order, released in
// reverse: the stream parser's own lock first, then these three, then a
// capture store's lock or the key-value store lock last):
//   sweepMutex       the four sweep stores, peakTable, hardwareInfo (replaced
//                    whole, and its vectors and string read, only under it),
//                    and the settings records while several are rewritten;
//   accessPointMutex accessPoints, selectedBssids, channelUtilization;
//   powerMutex       powerHistory and powerMeasurements.
// Saving, loading and resetting settings take all three.
//
// Single-word settings (display_mode, band, ...) are read across threads
// with atomicLoad/atomicStore (AtomicAccess.h); the run-time flags and the
// timeline below are std::atomic.
class AppState {
public:
    static constexpr int kSettingsAppVersion = 11;  // "app_version" written into every slot
    static constexpr int kSettingsLayoutVersion = 7; // "version": the layouts of the stored records
    static constexpr int kSlotCount = 4;
    static constexpr int kMaxSelectedBssids = 20;
    static constexpr int kPowerMeasurementCount = 23;
    // The span a waterfall pane covers when a new history starts.
    static constexpr int64_t kDefaultWaterfallSpanMs = 300000;

    // The one instance; the first call (made on the main thread before any
    // other thread exists) creates it.
    static AppState* getInstance();

    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // --- settings -----------------------------------------------------------
    int32_t graticule = 31;  // bitmask of grid elements
    int32_t alerts = 3;      // bitmask of enabled alerts
    HardwareInfo hardwareInfo;
    CursorSettings cursors;
    PeakTable peakTable;
    CommonSettings common_settings;
    SpectrumSettings spectrum_settings;
    PowerSettings power_setting;
    PowerChannel power_channel = PowerChannel::liveDefault();

    // --- live data ----------------------------------------------------------
    PowerTrace powerHistory;
    float powerMeasurements[kPowerMeasurementCount];
    PowerChannel reference_channel = PowerChannel::referenceDefault();
    PowerReference referenceHistory;
    // Store index k = 0..3 for bands 2, 0, 1, 3 (HardwareInfo::bandIndex).
    SweepStore sweepStoreSub1GHz{256};
    SweepStore sweepStore2_4GHz{256};
    SweepStore sweepStore5GHz{512};
    SweepStore sweepStore6GHz{768};
    std::vector<std::unique_ptr<AccessPoint>> accessPoints; // owns the records
    uint8_t selectedBssids[kMaxSelectedBssids][6] = {};
    ChannelUtilization channelUtilization;
    DemoSettings demo;
    AccountInfo accountInfo;

    // --- run-time flags, timeline and pointers (never saved) -----------------
    std::atomic<bool> gestureActive{false};
    std::atomic<bool> accessoryConnected{false};
    std::atomic<bool> accessPointsChanged{true};
    std::atomic<bool> utilizationChanged{true};
    std::atomic<int32_t> ssidScanCount{0};
    std::atomic<int32_t> sizeClass{0};
    std::atomic<int32_t> triggerStatus{2};   // 0 triggered, 1 none for 10 s, 2 none for 2 s
    std::atomic<int32_t> dataLogState{0};
    std::atomic<int32_t> powerRunState{0};
    std::atomic<bool> powerViewFrozen{false};
    // Zoom and drag state of the power view: written by the power touch
    // layer, read by the power trace layers, cleared by the stream parser.
    std::atomic<bool> previewActive{false};
    std::atomic<float> previewStartPosition{0.0f};
    std::atomic<int32_t> previewStartAmplitudeIndex{-1};
    std::atomic<int32_t> previewStartTimeIndex{-1};
    std::atomic<float> previewPosition{0.0f};
    std::atomic<int32_t> previewAmplitudeIndex{-1};
    std::atomic<int32_t> previewTimeIndex{-1};
    std::atomic<bool> ssidTableOpen{false};
    std::atomic<bool> utilizationTableOpen{false};
    // The utilization table's selection mode (EDIT): the user is choosing
    // networks, so the list is kept as it is and the grades stand still.
    std::atomic<bool> utilizationPaused{false};
    std::atomic<bool> awaitingData{false};
    std::atomic<bool> inBackground{false};
    std::atomic<bool> displayModeChanged{false};
    std::atomic<float> visibleRangeBottom{-100.0f};
    std::atomic<float> visibleRangeTop{0.0f};
    std::atomic<bool> multiTouch{false};
    // Raised by the clear button; the scene's frame update resets its
    // readouts and lowers it.
    std::atomic<bool> tracesCleared{false};
    // A layer that handles a touch itself (power readouts, waterfall
    // threshold) holds it; the cursor and access-point layers then decline.
    std::atomic<bool> touchCaptured{false};
    std::atomic<bool> reportRequested{false};
    // Channel guide: written by the channel-guide layer (main thread),
    // read by the accessory worker under sweepMutex.
    std::atomic<bool> channelGuidePopoverShown{false};
    std::atomic<bool> channelGuideSelected{false};
    float channelGuideSpan[2] = {0.0f, 0.0f}; // MHz, low and high
    std::vector<uint16_t> selectedGuideChannels;
    std::atomic<float> noiseFloorLevel{std::numeric_limits<float>::quiet_NaN()}; // dBm, from the sweep statistics
    ReportAccessPoint reportAccessPoint;
    std::atomic<bool> connectionChanged{false};
    std::atomic<bool> replayTrimGuide{false};
    std::atomic<bool> replayMode{false};
    std::atomic<bool> fromAtStart{true};
    std::atomic<bool> toAtEnd{true};
    std::atomic<bool> atAtEnd{true};
    std::atomic<int64_t> recordedStart{0};
    std::atomic<int64_t> recordedEnd{0};
    std::atomic<int64_t> replayPosition{0};
    std::atomic<int64_t> replayFrom{0};
    std::atomic<int64_t> replayTo{0};
    std::atomic<int64_t> waterfallSpan{60000}; // ms, 60,000..10,800,000
    std::atomic<int32_t> replayPaused{0};      // 0 playing, 1 paused
    // What the user picked while the replayed file was being opened
    // (SettingsPicks bits; a band only where the file holds sweeps): the
    // replay keeps those settings as the user picked them and restores
    // only the others from the file. Set when a replay starts.
    std::atomic<uint8_t> replayKeeps{0};
    std::atomic<float> batteryVoltage{std::numeric_limits<float>::quiet_NaN()}; // NaN = no reading
    std::atomic<bool> batteryLowAlerted{false};
    std::atomic<bool> batteryScanOffer{false};
    std::atomic<bool> connecting{false};
    // The on-screen log, once start-up made it.
    std::atomic<MessageLog*> screenLog{nullptr};

    UsageCounters usageCounters;
    // The band and attenuations as the user picked them (main thread).
    SettingsPicks settingsPicks;
    // The live capture database and the capture file opened for replay.
    // Owned here and never freed; null until the capture area creates them.
    HistoryStore* liveHistory = nullptr;
    HistoryStore* replayHistory = nullptr;

    std::mutex accessPointMutex;
    std::mutex sweepMutex;
    std::mutex powerMutex;
    // Serialises every read and write of the framework's key-value store
    // (the I/O thread records the first hardware connection while the main
    // thread may be saving). Taken after the three mutexes above, never
    // together with a capture store's lock.
    std::mutex keyValueStoreMutex;

    // --- operations ---------------------------------------------------------
    // Every saved setting back to its default; touches no captured data, no
    // flag and no hardware description.
    void resetSettings();
    // The records of the four sweep stores, taken out by a reset so that
    // their memory is freed once the caller has let the mutexes go.
    using ReleasedSweeps = std::array<std::deque<SweepRecord>, 4>;
    // resetSweepStores, empties the power history, powerMeasurements NaN,
    // resetPeaks. Callers hold all three mutexes.
    void resetCaptureData(bool keepAccessPoints, ReleasedSweeps* released = nullptr);
    // Empties the four sweep stores (their records into `released`, when
    // given); unless keepAccessPoints, also clearAccessPoints.
    void resetSweepStores(bool keepAccessPoints, ReleasedSweeps* released = nullptr);
    // Empties accessPoints, zeroes channelUtilization and ssidScanCount,
    // raises both table flags; selectedBssids are kept.
    void clearAccessPoints();
    void resetPeaks();
    // A history that starts at `now` (ms): the recorded span, the replay
    // window and the play position all at `now`, every end marker set, the
    // waterfall at its default span.
    void startTimelineAt(int64_t now);
    void resetChannelUtilization();
    bool resetUsageCounters();

    // The store of HardwareInfo band index k (0 sub-1 GHz .. 3 6 GHz).
    SweepStore& sweepStore(int bandIndex);
    // The store of the current spectrum setting `band`.
    SweepStore& currentSweepStore();

    // Ends of the current band's displayRange.
    float spectrumRangeBottom() const;
    float spectrumRangeTop() const;
    // 0.25 × top + 0.75 × bottom of the current band's displayRange.
    float defaultThresholdLevel() const;
    // Highest level present in the current band's max-hold trace and
    // density grid; the band's bottom when there is none.
    float currentPeakLevel() const;
    // 0 without an accessory; else external_atten plus the attenuation step's
    // calibration when the step is below attenuationStepCount.
    float amplitudeOffset() const;

    float currentTimeScale() const;
    float currentAmplitudeScale() const;
    bool nextTimeScale();
    bool nextAmplitudeScale();
    bool previousTimeScale();
    bool previousAmplitudeScale();
    bool isFastTimeScale() const;
    // The spectrum view is shown: any display mode but 0, the power view (1
    // is what gets written for it). Any thread.
    bool isSpectrumMode() const;

    // --- configuration slots and stored keys ---------------------------------
    // Writes every key of the slot, then flushes. False for a slot above 3.
    // The caller holds the three mutexes above (or no other thread runs).
    bool saveConfiguration(int slot);
    // The settings a slot stores, as they are now. The caller holds the
    // three mutexes above (or no other thread runs).
    ConfigurationImage configurationImage();
    // Writes an image into a slot, then flushes; any thread, holding none
    // of the three mutexes or holding all. An image taken before the one
    // last written into the slot is dropped (false), so a late write never
    // brings back older settings. False for a slot above 3.
    bool writeConfiguration(int slot, const ConfigurationImage& image);
    // The same without the flush: the key-value store holds the slot (a
    // load reads it back at once), and its file gets it with the store's
    // next flush.
    bool storeConfiguration(int slot, const ConfigurationImage& image);
    // Reads the slot into the state (older layouts accepted, newer layouts
    // reset and saved). A slot whose layout version is missing is read as
    // this program writes it, from the entries it still holds, the defaults
    // for the rest. False for a slot above 3.
    bool loadConfiguration(int slot);
    // The slot's "app_version", -1 when absent or for a slot above 3.
    int storedConfigVersion(int slot);
    // Whether the store holds any entry of the slot.
    bool slotHasEntries(int slot);

    void ensureUuid();
    std::string uuid();
    void recordDemoFirstRun();
    int demoFirstRunTimestamp();
    void recordHardwareFirstConnect();
    int hardwareFirstConnectTimestamp();
    bool hasHardwareFirstConnect();

    // --- access-point list (defined with the access-point scan code) --------
    // The most networks the list keeps per band. A scan reports a few
    // hundred at the most, while one stored list may carry 65,535 and
    // lists keep adding networks they have not named before; the graph
    // draws one curve per network and the utilization pass grades each
    // network against every other, so the list is held to this.
    static constexpr std::size_t kMaxNetworksPerBand = 1000;

    // Merges one decoded scan into accessPoints, taking ownership of the
    // records. Each record is found in the list by its BSSID. A band left
    // with more than kMaxNetworksPerBand networks keeps the ones seen most
    // recently, of those seen at the same time the strongest, in list
    // order. The caller holds accessPointMutex.
    void mergeAccessPoints(std::vector<std::unique_ptr<AccessPoint>> records, bool keepTimes);
    // Sorts accessPoints by a SpectrumSettings::SSIDSortCriteria column. The
    // caller holds accessPointMutex.
    void sortAccessPoints(uint8_t column, bool descending);

private:
    AppState();
    ~AppState();

    // Stores the current time in seconds under `key` unless a value of 0
    // or more is stored; the stored value, -1 when absent.
    void recordTimestampOnce(const char* key);
    int storedTimestamp(const char* key);

    std::atomic<uint64_t> _configurationImagesTaken{0};
    // The `taken` of the image last written into each slot; under
    // keyValueStoreMutex.
    uint64_t _lastImageWritten[kSlotCount] = {};
};
