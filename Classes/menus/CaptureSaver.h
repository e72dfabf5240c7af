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
// range of a capture store into a new file (HistoryStore::exportRange),
// which takes seconds for a day of sweeps; the frames go on meanwhile, the
// menu bar's activity wheels turn, and the recorder and the data step wait
// for a piece of the copy at most. The result reaches the main thread in a
// frame after the copy.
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
    // Told on the main thread when a save of the live database waits for
    // readings recorded before its click that are not yet written (what
    // holds them up, and how many), again when what holds them up
    // changes, and with `remaining` 0 once they are written and the copy
    // goes on.
    using Waiting = std::function<void(RecordQueue::Cause cause, uint64_t remaining)>;
    // Runs on the saving thread after each piece of the copy (tests hold
    // or slow the copy with it, and let it go when the interrupt rises).
    using AfterPiece = std::function<void(const ReadInterrupt& interrupt)>;

    static CaptureSaver* getInstance();

    // Starts saving the events of [from, to] of `store` (which outlives
    // the program) as a new capture file at `destination`; `saved` runs on
    // the main thread once it is done. A save of the live database reads
    // what was recorded up to `point`, marked at its click
    // (HistoryStore::markSave), which the save lets go as it ends. False,
    // starting nothing, while a save is under way.
    bool save(HistoryStore* store, const std::string& destination, int64_t from, int64_t to, Saved saved,
              Waiting waiting = nullptr, std::shared_ptr<SavePoint> point = nullptr);
    // A save was started and its result has not been handed over.
    bool busy() const { return _job != nullptr; }
    // Closing: stops the save under way and waits for its thread, which
    // ends within milliseconds; its result is never handed over.
    void stop();
    // Waits for the save's thread to end (tests); the result is still
    // handed over in a later frame.
    void wait();

    void setAfterPiece(AfterPiece afterPiece) { _afterPiece = std::move(afterPiece); }

private:
    struct Job;

    CaptureSaver();
    ~CaptureSaver();

    // The copy itself, on the save's thread: how it ended. An exception
    // that ends it (no memory for a piece) is a failure like the others.
    static CaptureExport::Failure saveFile(HistoryStore* store, const std::string& destination, int64_t from,
                                           int64_t to, const CaptureExport::Control& control,
                                           const RecordQueue::WaitNotice& waiting,
                                           std::shared_ptr<SavePoint> point);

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
