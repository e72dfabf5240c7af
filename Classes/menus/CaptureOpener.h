#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HistoryRecorder.h"

class ReadInterrupt;

// Opens capture files for replay away from the main thread. Opening checks
// the file and indexes its events by time, one pass over the whole file
// (about half a second for a day of sweeps, longer from a slow disk); the
// frames go on meanwhile and the menu bar's activity wheels turn. The
// result reaches the main thread in a frame after the pass.
//
// Each open runs on a thread of its own and is numbered; only the newest
// open's result is handed over. A new open or cancel() stops the one under
// way (its SQLite read is interrupted, which ends it within milliseconds)
// and never waits for it: its thread ends on its own, and a result it
// still makes is dropped. Threads that have ended are joined later, at no
// cost; only stop(), when the program closes, waits for the ones that are
// still ending.
//
// Main thread only (the passes run on their own threads).
class CaptureOpener {
public:
    // What an open came to: the recorder open on the file, or none and
    // why the file was refused.
    struct Result {
        std::unique_ptr<HistoryRecorder> recorder;
        HistoryRecorder::OpenRefusal refusal;
    };
    using Opened = std::function<void(Result result)>;
    // The pass itself: HistoryRecorder::open on a new recorder, stopped by
    // the interrupt, saying in `refusal` why it gives no recorder.
    using Pass = std::function<std::unique_ptr<HistoryRecorder>(const std::string& path, ReadInterrupt& interrupt,
                                                                HistoryRecorder::OpenRefusal& refusal)>;

    static CaptureOpener* getInstance();

    // Starts opening `path`, stopping the open under way; `opened` runs on
    // the main thread once it is done, unless another open or a cancel()
    // comes first.
    void open(const std::string& path, Opened opened);
    // The open under way, if any, stops without a result.
    void cancel();
    // An open was started and its result has not been handed over.
    bool busy() const { return _current != nullptr; }
    // Waits until every pass has ended (tests): the result of the newest
    // is still handed over in a later frame.
    void wait();
    // Closing: stops every pass and waits for their threads to end.
    void stop();
    // Passes whose threads have not been joined yet (tests).
    size_t passes() const { return _jobs.size(); }

    // Replaces the pass (tests); null restores HistoryRecorder::open.
    void setPass(Pass pass) { _pass = std::move(pass); }

private:
    struct Job;

    CaptureOpener();
    ~CaptureOpener();

    static Result openFile(const Pass& pass, const std::string& path, ReadInterrupt& interrupt);
    // Main thread: hands over the result of the open numbered `number`.
    void deliver(uint64_t number);
    // The current open ends: it is no longer waited for.
    void dropCurrent();
    // Joins and forgets the passes that have ended, but the current one.
    void reap();

    Pass _pass;
    std::vector<std::unique_ptr<Job>> _jobs;
    Job* _current = nullptr;
    uint64_t _number = 0;
};
