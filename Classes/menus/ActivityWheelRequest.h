#pragma once

#include <atomic>
#include <cstdint>

// Carries the application worker's wish to show or hide the menu bar's
// activity wheels to the main thread, which alone may touch nodes. Holds,
// independent of that wish, keep them turning while the main thread waits
// for work of its own on other threads (an open and a save may run at
// once): each hold(true) is ended by one hold(false), and the wheels show
// while the worker asks for them or any hold lasts.
//
// request() stores the wanted state and posts one function to the main
// thread (Scheduler::performFunctionInCocosThread) only when none is
// waiting; that function reads the latest wanted state and applies it to
// the menu controller's bar of that moment (none: nothing). So at most one
// function waits however often the worker asks, nothing piles up while the
// director does not tick (a minimised window), and a bar rebuilt in the
// meantime gets the request.
class ActivityWheelRequest {
public:
    // Any thread.
    void request(bool shown);
    void hold(bool shown);

    // Functions posted and functions run so far (tests: never more than one
    // apart).
    uint64_t postedCount() const { return _posted.load(); }
    uint64_t appliedCount() const { return _applied.load(); }

private:
    // Main thread: the posted function.
    void apply();
    // Any thread: posts apply() unless one is waiting.
    void post();

    std::atomic<bool> _wanted{false};
    std::atomic<int> _holds{0};
    std::atomic<bool> _pending{false};
    std::atomic<uint64_t> _posted{0};
    std::atomic<uint64_t> _applied{0};
};
