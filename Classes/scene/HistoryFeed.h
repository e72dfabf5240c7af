#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "EventCursor.h"
#include "EventRecord.h"

class AccessoryCommunicationDelegate;
class HistoryStore;
struct StoredAppState;
struct StoredHardwareInfo;

// The main scene's data step: every 100 ms the application worker calls
// update(), which moves the events recorded since the previous step from the
// capture database in use (the live one, or the replayed file while
// AppState::replayMode is set) into the application state: sweeps into the
// sweep store of their band with its density grid, access-point lists into
// AppState::accessPoints, then the sweep statistics and the channel
// utilization over them. In replay it also restores the recorded hardware
// description and settings, and looks once a step whether another program
// has written the replayed file (HistoryStore::lookAtFile).
//
// A full re-read (the stores emptied and refilled from the window start)
// happens at the first step, after every requestReload(), and whenever
// AppState::replayMode is switched on or off; otherwise each step reads only
// what was recorded since the previous one.
//
// A step works in slices of a few thousand events, however many it has to
// apply (a dense replayed range holds millions): it reads them a slice at a
// time, letting the store's mutex go between slices, and turns its sweeps
// into records a slice at a time without any application-state mutex.
// Between slices it asks whether it is to stop (the program closes), and
// whether the store has let go of the file the step began with or opened
// another (Live, another capture): either way the step applies nothing
// more and leaves a full re-read pending, so no step shows two captures. The
// sweeps reach the sweep stores at the end of the step, under
// AppState::sweepMutex for the moment it takes to move them in, so a frame
// never waits for the read or the decoding and never draws part of a step:
// it shows the stores as the previous step left them (emptied, during a
// full re-read) until the whole step's sweeps are in.
//
// Threads: update() runs on the application worker only; requestReload()
// and reloadPending() may be called from any thread.
class HistoryFeed {
public:
    // The application object's accessory delegate, null until it exists.
    using DelegateSource = std::function<AccessoryCommunicationDelegate*()>;
    // Whether the step is to end now; asked between slices.
    using StopRequest = std::function<bool()>;
    // Events read, or turned into sweep records, per slice.
    static constexpr std::size_t kSliceEvents = 4096;

    // Without a source the statistics and the utilization follow every
    // step that applied data; with one, only once the source yields a
    // delegate (the accessory side is up).
    HistoryFeed() = default;
    explicit HistoryFeed(DelegateSource delegateSource);

    HistoryFeed(const HistoryFeed&) = delete;
    HistoryFeed& operator=(const HistoryFeed&) = delete;

    // One data step. Does nothing, and keeps a pending reload request, while
    // the store in use is missing or closed. With `stopRequested`, ends
    // between two slices once it answers true.
    void update(const StopRequest& stopRequested = nullptr);

    // Asks for a full re-read at the next step with an open store. The
    // request is taken (exchanged for false) at the start of that step, so a
    // request raised while a step runs is kept for the next one.
    void requestReload() { reload_.store(true); }
    // A full re-read is due (the worker shows its activity wheels).
    bool reloadPending() const { return reload_.load(); }

    // --- the parts of a step (public so that they can be exercised alone) ---
    // Applies spectrum events in order: takes them out of `events` as it
    // turns them into sweep records, a slice at a time without any state
    // mutex, then moves the records into the stores under
    // AppState::sweepMutex. False, applying nothing, when stopped between
    // slices.
    bool loadSpectrumEvents(HistoryStore& store, std::deque<EventRecord>& events,
                            const StopRequest& stopRequested = nullptr);
    // Applies access-point-list events in order: reads and decodes each
    // list, then takes AppState::accessPointMutex for its merge alone. With
    // `reload` the list is emptied first. False when stopped between two
    // lists.
    bool loadSsidEvents(HistoryStore& store, const std::deque<EventRecord>& events, bool reload,
                        const StopRequest& stopRequested = nullptr);
    // Drops the sweeps older than `windowStart` (ms) from all four stores;
    // takes the three application-state mutexes.
    void trimSweepStores(int64_t windowStart);
    // Noise floor and per-network channel levels of the band on screen. The
    // caller holds AppState::sweepMutex, then AppState::accessPointMutex.
    void computeSweepStatistics();
    // Replay: installs the hardware description rebuilt from a stored row,
    // and copies a stored settings snapshot into the display settings.
    void restoreHardwareInfo(const StoredHardwareInfo& row);
    void restoreSettings(const StoredAppState& row);

    // Where the next step starts reading (ms); -1 before the first event.
    int64_t nextTimestamp() const { return cursor_.nextTimestamp(); }

    // The slice size (kSliceEvents unless a test sets a smaller one).
    void setSliceEvents(std::size_t events) { sliceEvents_ = events > 0 ? events : 1; }

private:
    // For as long as one lives, the step reads the file `store` holds as
    // it begins.
    class StepFile {
    public:
        StepFile(HistoryFeed& feed, const HistoryStore& store);
        ~StepFile();
        StepFile(const StepFile&) = delete;
        StepFile& operator=(const StepFile&) = delete;

    private:
        HistoryFeed& feed_;
    };

    // The store of the step under way has let its file go, or opened
    // another, since the step began; false outside a step.
    bool fileMoved() const;
    // A stopped step: what it read is read again by a full re-read.
    void abandonStep();

    DelegateSource delegateSource_;
    std::size_t sliceEvents_ = kSliceEvents;
    std::atomic<bool> reload_{true};
    EventCursor cursor_;
    bool lastReplayMode_ = false;
    // The store of the step under way (StepFile) and how many times it had
    // been opened as the step began.
    const HistoryStore* stepStore_ = nullptr;
    uint64_t stepOpening_ = 0;
    // The store, and its opening, of the last step that ran to its end:
    // the file the cursor stands in.
    const HistoryStore* cursorStore_ = nullptr;
    uint64_t cursorOpening_ = 0;
};
