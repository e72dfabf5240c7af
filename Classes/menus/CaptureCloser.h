#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class HistoryRecorder;

// Lets go of the capture files a replay has ended with, away from the main
// thread. A replayed file's recorder holds the index of its event times in
// memory (512 MB for the largest file a replay takes), which takes tens of
// milliseconds to give back, and its SQLite connection: Live, or another
// file opened in its place, hands the recorder here, and the frames go on
// at once. A thread of this object's frees what it is handed, in turn; a
// recorder that a save still reads is freed by whichever lets go of it
// last.
//
// stop(), when the program closes, frees what is still handed and waits
// for the thread. Where the system gives no thread, close() frees the
// recorder itself.
//
// Main thread only (the frees run on the closer's own thread).
class CaptureCloser {
public:
    static CaptureCloser* getInstance();

    // Frees `recorder` on the closer's thread.
    void close(std::shared_ptr<HistoryRecorder> recorder);
    // Closing: frees what is handed and waits for the thread to end. A
    // later close() starts it again.
    void stop();
    // Waits until everything handed has been freed (tests).
    void wait();

    // Runs on the closer's thread before each free (tests hold it). Set
    // while nothing is handed.
    void setBeforeFree(std::function<void()> beforeFree) { _beforeFree = std::move(beforeFree); }

private:
    CaptureCloser() = default;
    ~CaptureCloser() = default;

    void freeLoop();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _freed;
    std::vector<std::shared_ptr<HistoryRecorder>> _handed; // under _mutex
    bool _freeing = false;                                // under _mutex
    bool _stopping = false;                               // under _mutex
    std::function<void()> _beforeFree;
    std::thread _thread;
};
