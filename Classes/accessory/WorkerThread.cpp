/*
 * Runs one body on a background thread and offers sleeps that a stop request ends early. start
 * clears the stop flag, raises the running flag and launches the thread, which lowers the running
 * flag once the body returns. stop raises the stop flag, wakes any waiter and joins. Sleeps go to
 * the injected sleeper when one is set; otherwise they wait on the condition variable until the
 * deadline or a stop request.
 */
#include "WorkerThread.h"

#include <system_error>

bool WorkerThread::start(std::function<void(WorkerThread&)> body)
{
    if (_thread.joinable() || !body)
        return false;
    _stop = false;
    _running = true;
    try {
        _thread = std::thread([this, body = std::move(body)] {
            body(*this);
            _running = false;
        });
    } catch (const std::system_error&) {
        _running = false;
        return false;
    }
    return true;
}

void WorkerThread::stop()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set under _mutex so a waiter that has just checked the predicate and not yet blocked
        // cannot miss the notify.
        _stop = true;
    }
    _wake.notify_all();
    // Called from the worker thread itself, it only raises the flag: a thread cannot join itself.
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id())
        _thread.join();
}

void WorkerThread::setSleeper(Sleeper sleeper)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _sleeper = std::move(sleeper);
}

void WorkerThread::sleepFor(std::chrono::milliseconds duration)
{
    // The pause as asked: going through a deadline and back would lose
    // whatever time passed in between.
    if (Sleeper sleeper = currentSleeper()) {
        sleeper(duration);
        return;
    }
    waitUntil(std::chrono::steady_clock::now() + duration);
}

void WorkerThread::sleepUntil(std::chrono::steady_clock::time_point until)
{
    if (Sleeper sleeper = currentSleeper()) {
        sleeper(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
        return;
    }
    waitUntil(until);
}

WorkerThread::Sleeper WorkerThread::currentSleeper()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _sleeper;
}

void WorkerThread::waitUntil(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(_mutex);
    _wake.wait_until(lock, until, [this] { return _stop.load(); });
}
