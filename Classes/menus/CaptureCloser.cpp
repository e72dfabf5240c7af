/*
 * Frees handed recorders on one thread started on demand: close() appends to _handed under the
 * mutex and wakes it, freeLoop() takes the whole batch and drops it with the mutex released, and
 * wait() and stop() learn completion from _freeing and the join.
 */
#include "CaptureCloser.h"

#include <system_error>

#include <pthread.h>

#include "HistoryRecorder.h"
#include "RetryLock.h"

CaptureCloser* CaptureCloser::getInstance()
{
    // Never destroyed: its thread may still wait at exit.
    static CaptureCloser* instance = new CaptureCloser();
    return instance;
}

void CaptureCloser::close(std::shared_ptr<HistoryRecorder> recorder)
{
    if (!recorder)
        return;
    {
        RetryLock lock(_mutex);
        // A thread that stop() joined is no longer joinable, so the next close() starts a fresh
        // one.
        if (!_thread.joinable()) {
            _stopping = false;
            try {
                _thread = std::thread([this] { freeLoop(); });
            } catch (const std::system_error&) {
                // No thread to be had: the recorder is freed here, below.
            }
        }
        if (_thread.joinable()) {
            _handed.push_back(std::move(recorder));
            _wake.notify_one();
            return;
        }
    }
    recorder.reset();
}

void CaptureCloser::stop()
{
    {
        RetryLock lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    if (_thread.joinable())
        _thread.join();
}

void CaptureCloser::wait()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _freed.wait(lock, [this] { return _handed.empty() && !_freeing; });
}

void CaptureCloser::freeLoop()
{
    pthread_setname_np(pthread_self(), "capture-close");
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return !_handed.empty() || _stopping; });
        // Returning only on an empty list means a stop still drains recorders handed before it.
        if (_handed.empty())
            return;
        std::vector<std::shared_ptr<HistoryRecorder>> freeing;
        freeing.swap(_handed);
        // While set, wait() keeps waiting although _handed is already empty and the batch is still
        // alive.
        _freeing = true;
        lock.unlock();
        if (_beforeFree)
            _beforeFree();
        freeing.clear();
        lock.lock();
        _freeing = false;
        _freed.notify_all();
    }
}
