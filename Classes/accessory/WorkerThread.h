#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A background thread that runs a loop body until it is asked to stop, with
// sleeps that a stop request cuts short. Pauses are measured on the steady
// clock, so a change of the wall clock never freezes the loop. The
// destructor stops and joins the thread.
class WorkerThread {
public:
    using Sleeper = std::function<void(std::chrono::milliseconds)>;

    WorkerThread() = default;
    ~WorkerThread() { stop(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `body` on a new thread; false when one already runs or the
    // thread cannot be created.
    bool start(std::function<void(WorkerThread&)> body);
    // Raises the stop flag, wakes a sleep and joins the thread. Safe to call
    // twice and from the thread's owner only.
    void stop();
    bool stopRequested() const { return _stop.load(); }
    bool running() const { return _running.load(); }

    // Sleeps for `duration` (until stop is requested). A test may replace
    // the pause with its own sleeper; the loop then never waits. The sleeper
    // gets sleepFor's duration exactly, and for sleepUntil what is left of it
    // on the steady clock.
    void sleepFor(std::chrono::milliseconds duration);
    void sleepUntil(std::chrono::steady_clock::time_point until);
    void setSleeper(Sleeper sleeper);

private:
    Sleeper currentSleeper();
    void waitUntil(std::chrono::steady_clock::time_point until);

    std::thread _thread;
    std::atomic<bool> _stop { false };
    std::atomic<bool> _running { false };
    std::mutex _mutex;
    std::condition_variable _wake;
    Sleeper _sleeper;
};
