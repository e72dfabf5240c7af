#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class HistoryRecorder;

// Opens capture files for replay away from the main thread. Opening checks
// the file and indexes its events by time, one pass over the whole file
// (about half a second for a day of sweeps, longer from a slow disk); the
// frames go on meanwhile and the menu bar's activity wheels turn. The
// result reaches the main thread in a frame after the pass.
//
// One open at a time: a new one waits for the pass under way and drops its
// result, and cancel() drops it too.
//
// Main thread only (the pass runs on the opener's own thread).
class CaptureOpener {
public:
    // Receives the recorder open on the file, or null when the file was
    // refused.
    using Opened = std::function<void(std::unique_ptr<HistoryRecorder> recorder)>;
    // The pass itself: HistoryRecorder::open on a new recorder.
    using Pass = std::function<std::unique_ptr<HistoryRecorder>(const std::string& path)>;

    static CaptureOpener* getInstance();

    // Starts opening `path`; `opened` runs on the main thread once it is
    // done, unless another open or a cancel() comes first.
    void open(const std::string& path, Opened opened);
    // The open under way, if any, ends without a result.
    void cancel();
    // An open was started and its result has not been handed over.
    bool busy() const { return _busy; }
    // Waits for the pass under way (shutdown, tests); its result is still
    // handed over in a later frame.
    void wait();

    // Replaces the pass (tests); null restores HistoryRecorder::open.
    void setPass(Pass pass) { _pass = std::move(pass); }

private:
    CaptureOpener() = default;

    static std::unique_ptr<HistoryRecorder> openFile(const Pass& pass, const std::string& path);
    // Main thread: hands over the result of the open numbered `number`.
    void deliver(uint64_t number);
    void endOpen();

    std::thread _thread;
    Pass _pass;
    Opened _opened;
    // Each open gets the next number; a result is handed over only while
    // its number is the newest.
    uint64_t _number = 0;
    bool _busy = false;
    // The pass's result, with the number of its open.
    std::mutex _resultMutex;
    std::unique_ptr<HistoryRecorder> _result;
    uint64_t _resultNumber = 0;
};
