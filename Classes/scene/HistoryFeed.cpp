#include "HistoryFeed.h"

#include "AllStateLocks.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "BandCode.h"
#include "EventEncoding.h"
#include "HistoryStore.h"
#include "ReplayRestoration.h"
#include "RetryLock.h"
#include "SweepStatistics.h"
#include "UtilizationStatistics.h"
#include "cocos2d/Director.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Access-point lists older than this before the replay position are passed
// over.
constexpr int64_t kAccessPointCutoffMs = 180000;

AppState& app()
{
    return *AppState::getInstance();
}

// HardwareInfo per-band index of a band code; -1 for a code that names no
// store.
int bandIndexOfCode(uint8_t code)
{
    if (code == BandCode::k2_4GHz)
        return HardwareInfo::Band2_4GHz;
    if (code == BandCode::k5GHz)
        return HardwareInfo::Band5GHz;
    if (code >= BandCode::kSub1GHzFirst && code <= BandCode::kSub1GHzLast)
        return HardwareInfo::Sub1GHz;
    if (code == BandCode::k6GHz)
        return HardwareInfo::Band6GHz;
    return -1;
}

// visibleRangeBottom and visibleRangeTop from the current band's range.
void applyBandRange(AppState& state)
{
    state.visibleRangeBottom = state.spectrumRangeBottom();
    state.visibleRangeTop =
        atomicLoad(state.spectrum_settings.autoScale) ? state.defaultThresholdLevel() : state.spectrumRangeTop();
}

// The settings row (and, when asked, the hardware row it names) of a run of
// events; rows are read again only when the events' appstate_index changes.
class RecordedRows {
public:
    RecordedRows(HistoryStore& store, bool withHardware) : store_(store), withHardware_(withHardware) {}

    void select(int64_t appstateIndex)
    {
        if (selected_ && appstateIndex == index_)
            return;
        selected_ = true;
        index_ = appstateIndex;
        appState_ = store_.readAppState(appstateIndex);
        hardware_ = StoredHardwareInfo();
        if (withHardware_ && appState_.id >= 0)
            hardware_ = store_.readHardwareInfo(appState_.hardware_id);
    }

    // The event was recorded in spectrum mode under a settings row that
    // exists.
    bool spectrumMode() const { return appState_.id >= 0 && appState_.display_mode; }
    const StoredAppState& appState() const { return appState_; }
    const StoredHardwareInfo& hardware() const { return hardware_; }

private:
    HistoryStore& store_;
    bool withHardware_;
    bool selected_ = false;
    int64_t index_ = 0;
    StoredAppState appState_;
    StoredHardwareInfo hardware_;
};

} // namespace

HistoryFeed::HistoryFeed(DelegateSource delegateSource) : delegateSource_(std::move(delegateSource))
{
}

void HistoryFeed::update(const StopRequest& stopRequested)
{
    AppState& state = app();
    const bool replay = state.replayMode;
    HistoryStore* store = replay ? state.replayHistory : state.liveHistory;
    if (!store || !store->isOpen())
        return; // a reload request stays pending

    // The step reads one file: one opened meanwhile (or the file let go)
    // ends it between two slices, having applied nothing, rather than
    // going on into the other file from the first one's (time, id). The
    // file is noted before the reload request is taken: an Open between
    // the two raises the request after the note, so the step sees the file
    // moved, where the other order would take the request and then note
    // the new file as the one the old cursor steps through.
    const StepFile stepFile(*this, *store);
    bool reload = reload_.exchange(false);
    // The cursor goes on only in the file it stepped through last: a file
    // opened since (whether or not its reload request has come yet) is
    // read from its start.
    if (replay != lastReplayMode_ || store != cursorStore_ || stepOpening_ != cursorOpening_)
        reload = true;
    if (reload)
        cursor_.restart();
    const StopRequest stop = [this, &stopRequested] {
        return fileMoved() || (stopRequested && stopRequested());
    };

    const int64_t position = state.replayPosition;
    const int64_t windowStart = std::max(state.recordedStart.load(), position - state.waterfallSpan.load());
    const int64_t accessPointCutoff = position - kAccessPointCutoffMs;

    // Deques: a step may hold millions of events, which a vector would move
    // at each growth.
    std::deque<EventRecord> spectrum;
    std::deque<EventRecord> accessPointLists;
    bool cleared = false;
    int64_t lastIndex = 0;
    for (;;) {
        std::vector<EventRecord> events = cursor_.readNew(*store, windowStart, position, sliceEvents_);
        const bool readThrough = events.size() < sliceEvents_;
        for (EventRecord& event : events) {
            lastIndex = event.appstate_index;
            switch (event.event_type) {
            case EventRecord::TracesCleared:
                spectrum.clear();
                accessPointLists.clear();
                cleared = true;
                break;
            case EventRecord::Spectrum:
                spectrum.push_back(std::move(event));
                break;
            case EventRecord::SsidList:
                if (event.timestamp >= accessPointCutoff)
                    accessPointLists.push_back(std::move(event));
                break;
            default: // settings changes; power samples reach the state directly
                break;
            }
        }
        if (readThrough)
            break;
        if (stop()) {
            abandonStep();
            return;
        }
    }
    // A replayed file is looked at once a step, after its events are read,
    // not at every read: a step that finds it written by another program
    // meanwhile applies none of them, and its later reads give nothing.
    // A look that reads the whole file again (its times moved) ends when
    // the program closes; the step then applies nothing either.
    if (replay && store->lookAtFile(stopRequested)) {
        spectrum.clear();
        accessPointLists.clear();
        cleared = false;
        lastIndex = 0;
    }
    if (fileMoved() || (replay && stopRequested && stopRequested())) {
        abandonStep();
        return;
    }

    if (cleared || reload) {
        // The sweeps let go are freed after the locks (a full store holds
        // hundreds of thousands).
        AppState::ReleasedSweeps released;
        AllStateLocks locks(state);
        state.resetCaptureData(false, &released);
        applyBandRange(state);
    }
    trimSweepStores(windowStart);

    if (lastIndex > 0) {
        if (replay) {
            const StoredAppState settings = store->readAppState(lastIndex);
            if (reload && settings.id >= 0) {
                const StoredHardwareInfo hardware = store->readHardwareInfo(settings.hardware_id);
                if (hardware.id >= 0)
                    restoreHardwareInfo(hardware);
            }
            if (settings.id >= 0)
                restoreSettings(settings);
        }
        if (reload) {
            RetryLock lock(state.sweepMutex);
            applyBandRange(state);
        }
        const bool applies = !spectrum.empty() || !accessPointLists.empty();
        if ((!spectrum.empty() && !loadSpectrumEvents(*store, spectrum, stop)) ||
            (!accessPointLists.empty() && !loadSsidEvents(*store, accessPointLists, reload, stop))) {
            abandonStep();
            return;
        }
        const bool accessoryUp = !delegateSource_ || delegateSource_() != nullptr;
        if (applies && accessoryUp) {
            // The utilization pass belongs to the accessory side but needs
            // nothing of the delegate beyond its existence.
            RetryLock sweepLock(state.sweepMutex);
            RetryLock accessPointLock(state.accessPointMutex);
            computeSweepStatistics();
            if (!state.utilizationPaused)
                UtilizationStatistics(state).computeUtilization(true);
        }
    }
    lastReplayMode_ = replay;
    cursorStore_ = store;
    cursorOpening_ = stepOpening_;
    // What the step applied is drawn from the application state: the next
    // frame shows it.
    if (cleared || reload || lastIndex > 0)
        cocos2d::Director::getInstance()->setNeedsRedraw();
}

HistoryFeed::StepFile::StepFile(HistoryFeed& feed, const HistoryStore& store)
    : feed_(feed)
{
    feed_.stepStore_ = &store;
    feed_.stepOpening_ = store.openings();
}

HistoryFeed::StepFile::~StepFile()
{
    feed_.stepStore_ = nullptr;
}

bool HistoryFeed::fileMoved() const
{
    return stepStore_ && (!stepStore_->isOpen() || stepStore_->openings() != stepOpening_);
}

void HistoryFeed::abandonStep()
{
    cursor_.restart();
    reload_ = true;
}

bool HistoryFeed::loadSpectrumEvents(HistoryStore& store, std::deque<EventRecord>& events,
                                     const StopRequest& stopRequested)
{
    AppState& state = app();
    // The records are made beside the stores, as they stand now (only the
    // data step appends to them), then moved in.
    HardwareInfo current;
    int valuesPerSweep[4];
    int32_t maxRecords[4];
    {
        RetryLock lock(state.sweepMutex);
        current = state.hardwareInfo;
        for (int k = 0; k < 4; ++k) {
            valuesPerSweep[k] = state.sweepStore(k).valuesPerSweep();
            maxRecords[k] = state.sweepStore(k).maxRecords;
        }
    }
    // Made for the bands the events hold sweeps of.
    std::optional<SweepStore> staged[4];

    RecordedRows rows(store, true);
    bool spectrumMode = false;
    std::vector<float> levels;
    for (std::size_t taken = 0; !events.empty(); ++taken, events.pop_front()) {
        if (taken > 0 && taken % sliceEvents_ == 0 && stopRequested && stopRequested())
            return false;
        const EventRecord& event = events.front();
        rows.select(event.appstate_index);
        if (!rows.spectrumMode())
            continue;
        spectrumMode = true;
        const uint8_t code = rows.appState().spectrum_band;
        const int bandIndex = bandIndexOfCode(code);
        if (bandIndex < 0)
            continue;

        // Without its hardware row, a sweep is read with the calibration
        // the current description records that band with.
        const HardwareInfo::Calibration calibration = rows.hardware().id >= 0
                                                          ? BandCode::storedCalibration(rows.hardware(), code)
                                                          : BandCode::recordingCalibration(current, code);
        if (!staged[bandIndex]) {
            staged[bandIndex].emplace(valuesPerSweep[bandIndex]);
            staged[bandIndex]->maxRecords = maxRecords[bandIndex];
        }
        SweepStore& sweeps = *staged[bandIndex];
        const std::size_t n =
            std::min<std::size_t>(event.data.size(), static_cast<std::size_t>(sweeps.valuesPerSweep()));
        levels.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            levels[i] = EventEncoding::byteToLevel(event.data[i], calibration.multiplier, calibration.offset);
        sweeps.append(levels.data(), static_cast<int>(n), event.timestamp);
    }

    // The records that leave the stores are freed once the mutex is let go.
    std::vector<SweepRecord> released;
    RetryLock lock(state.sweepMutex);
    // Their settings rows were read from the file the step read.
    if (fileMoved())
        return false;
    if (spectrumMode && state.visibleRangeTop > state.spectrumRangeTop())
        state.visibleRangeTop = state.spectrumRangeTop();
    // The grid depends only on the newest sweeps, so one recount per store
    // at the end gives the grid that a recount after every sweep would.
    const HardwareInfo& hardware = state.hardwareInfo;
    for (int k = 0; k < 4; ++k) {
        if (!staged[k])
            continue;
        SweepStore& sweeps = state.sweepStore(k);
        sweeps.appendFrom(*staged[k], released);
        sweeps.rebuildDensity(hardware.densityLevels[k], hardware.displayRange[k].bottom,
                              hardware.displayRange[k].top);
    }

    if (atomicLoad(state.spectrum_settings.autoScale)) {
        float top = state.defaultThresholdLevel();
        const float peak = state.currentPeakLevel();
        if (top < peak + 2.0f)
            top = peak + 2.0f;
        if (top > state.spectrumRangeTop())
            top = state.spectrumRangeTop();
        state.visibleRangeTop = top;
    }
    return true;
}

bool HistoryFeed::loadSsidEvents(HistoryStore& store, const std::deque<EventRecord>& events, bool reload,
                                 const StopRequest& stopRequested)
{
    AppState& state = app();
    {
        RetryLock lock(state.accessPointMutex);
        // The utilization table is choosing networks: the list stays as it is.
        if (state.utilizationPaused)
            return true;
        if (reload)
            state.clearAccessPoints();
    }
    RecordedRows rows(store, false);
    for (std::size_t e = 0; e < events.size(); ++e) {
        if (e > 0 && stopRequested && stopRequested())
            return false;
        const EventRecord& event = events[e];
        rows.select(event.appstate_index);
        if (!rows.spectrumMode())
            continue;
        // Read and decoded without the list's mutex, which the frames use.
        std::vector<std::unique_ptr<AccessPoint>> list;
        store.decodeSsidListEvent(list, event);
        RetryLock lock(state.accessPointMutex);
        if (state.utilizationPaused)
            break;
        if (fileMoved())
            return false;
        state.mergeAccessPoints(std::move(list), true);
    }
    state.accessPointsChanged = true;
    state.utilizationChanged = true;
    return true;
}

void HistoryFeed::trimSweepStores(int64_t windowStart)
{
    AppState& state = app();
    AllStateLocks locks(state);
    state.sweepStore2_4GHz.trimBefore(windowStart);
    state.sweepStore5GHz.trimBefore(windowStart);
    state.sweepStore6GHz.trimBefore(windowStart);
    state.sweepStoreSub1GHz.trimBefore(windowStart);
}

void HistoryFeed::computeSweepStatistics()
{
    SweepStatistics::compute(app());
}

void HistoryFeed::restoreHardwareInfo(const StoredHardwareInfo& row)
{
    HardwareInfo info = ReplayRestoration::hardwareInfoFrom(row);
    AppState& state = app();
    RetryLock lock(state.sweepMutex);
    state.hardwareInfo = std::move(info);
}

void HistoryFeed::restoreSettings(const StoredAppState& row)
{
    AppState& state = app();
    RetryLock lock(state.sweepMutex);
    ReplayRestoration::applySettings(row, state);
}
