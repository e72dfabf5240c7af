#pragma once
// Holds the thread that calls hold() until release(), and tells which
// thread that was: a test stops a write or a free where it is done and
// looks at what the main thread does meanwhile. A hold ends by itself after
// 10 s, which gaveUp() then reports; release() before the hold lets it
// through at once.
#include <condition_variable>
#include <mutex>
#include <thread>

class ThreadHold {
public:
    // On the held thread.
    void hold();
    // A thread has got to the hold (within 10 s).
    bool reached();
    void release();
    bool gaveUp();
    // The thread that got to the hold.
    std::thread::id holder();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool released_ = false;
    bool gaveUp_ = false;
    std::thread::id holder_;
};
