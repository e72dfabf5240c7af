#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CaptureExport.h"
#include "RecordQueue.h"

class HistoryStore;
class ReadInterrupt;
class SavePoint;

// Saves capture files away from the main thread. A save copies a time
// range of a capture store (HistoryStore::copyRange), which takes seconds
// for a day of sweeps; the frames go on meanwhile, the menu bar's activity
// wheels turn, and the recorder and the data step wait for a piece of the
// copy at most.
//
// The copy begins as Save is clicked, into a temporary file in the data
// folder, while the user types the name: a save of the live database holds
// a snapshot of it only until its copy is made (its point: what was
// recorded up to the click), never for as long as the name entry stays
// open, which would keep the database's log from being folded in. The name
// then moves the copy into place (as soon as it is made); an entry closed
// without one removes it. The result reaches the main thread in a frame
// after that.
//
// One save at a time. stop(), when the program closes, stops the save under
// way within milliseconds (its SQLite work is interrupted, and the copy
// then leaves no file, not even its temporary) and waits for its thread.
//
// Main thread only (the copy runs on the saver's own thread).
class CaptureSaver {
public:
    // Receives how the save ended: Failure::None when the file was saved.
    using Saved = std::function<void(const CaptureExport::Failure& failure)>;
    // Told on the main thread when a save of the live database, once named,
    // waits for readings of its range recorded before its click that are
    // not yet written (what holds them up, and how many), again when what
    // holds them up changes, and with `remaining` 0 once they are written
    // and the copy goes on.
    using Waiting = std::function<void(RecordQueue::Cause cause, uint64_t remaining)>;
    // Runs on the saving thread after each piece of the copy (tests hold
    // or slow the copy with it, and let it go when the interrupt rises).
    using AfterPiece = std::function<void(const ReadInterrupt& interrupt)>;

    static CaptureSaver* getInstance();

    // Begins a save as Save is clicked: the events of [from, to] of
    // `store` (which outlives the program) are copied at once into a
    // temporary file in the data folder `folder`, where the copy waits for
    // its name (finish). A save of the live database copies what was
    // recorded up to `point`, marked at the click (HistoryStore::markSave),
    // which the save lets go once its copy is made. False, starting
    // nothing, while a save is under way.
    bool begin(HistoryStore* store, const std::string& folder, int64_t from, int64_t to,
               std::shared_ptr<SavePoint> point = nullptr);
    // The save begun is named: its copy takes the name of `destination` (in
    // the folder it was begun in) once it is made; `saved` runs on the main
    // thread once it is done, and `waiting` is told from now on. False
    // when no save waits for a name.
    bool finish(const std::string& destination, Saved saved, Waiting waiting = nullptr);
    // The save begun is not named (the entry closed empty, or the name was
    // refused): its copy stops and its temporary goes, and nothing is
    // handed over; `ended` (when given) runs on the main thread once it is
    // gone, when the next save can begin.
    void cancel(std::function<void()> ended = nullptr);
    // begin and finish at once: a save named as it begins.
    bool save(HistoryStore* store, const std::string& destination, int64_t from, int64_t to, Saved saved,
              Waiting waiting = nullptr, std::shared_ptr<SavePoint> point = nullptr);
    // A save was begun and its result has not been handed over (or, when
    // cancelled, its thread has not yet ended).
    bool busy() const { return _job != nullptr; }
    // Closing: stops the save under way and waits for its thread, which
    // ends within milliseconds; its result is never handed over.
    void stop();
    // Waits until the save's thread has nothing to do but wait for a name,
    // or has ended (tests); the result is still handed over in a later
    // frame.
    void wait();

    void setAfterPiece(AfterPiece afterPiece) { _afterPiece = std::move(afterPiece); }

private:
    struct Job;

    CaptureSaver();
    ~CaptureSaver();

    // The save's thread: the copy, then the wait for its name, then the
    // move into place. An exception that ends the copy (no memory for a
    // piece) is a failure like the others.
    static void run(Job& job, HistoryStore* store, const std::string& folder, int64_t from, int64_t to,
                    const RecordQueue::WaitNotice& notice, std::shared_ptr<SavePoint> point,
                    const AfterPiece& afterPiece);
    // Main thread: hands over the result of the save numbered `number`.
    void deliver(uint64_t number);
    // Main thread: tells the save numbered `number`'s wait, unless it has
    // ended or been stopped meanwhile.
    void tellWaiting(uint64_t number, RecordQueue::Cause cause, uint64_t remaining);
    // The save's thread has ended or is told to end: it is joined.
    void endJob();

    std::unique_ptr<Job> _job;
    AfterPiece _afterPiece;
    uint64_t _number = 0;
};
