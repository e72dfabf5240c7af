#include "CaptureSaver.h"

#include "cocos2d.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "HistoryStore.h"
#include "MenuController.h"
#include "ReadInterrupt.h"
#include "SavePoint.h"
#include "SaveTemporary.h"

namespace {

// How long a hand-over that found no memory waits before it tries again.
constexpr std::chrono::milliseconds kHandOverRetry{10};

} // namespace

struct CaptureSaver::Job {
    uint64_t number = 0;
    ReadInterrupt interrupt;
    std::thread thread;
    // What the main thread tells the save's thread, and how far it is.
    std::mutex mutex;
    std::condition_variable changed;
    bool named = false;
    bool cancelled = false;
    std::string destination;
    // The copy is made (or failed) and waits for its name.
    bool idle = false;
    // The save's thread is done with the save (its hand-over posted, or
    // about to be).
    bool done = false;
    // Written by the save's thread before it posts the hand-over.
    CaptureExport::Failure failure;
    // Main thread only.
    Saved saved;
    Waiting waiting;
};

CaptureSaver::CaptureSaver() = default;
CaptureSaver::~CaptureSaver() = default;

void CaptureSaver::run(Job& job, HistoryStore* store, const std::string& folder, int64_t from, int64_t to,
                       const RecordQueue::WaitNotice& notice, std::shared_ptr<SavePoint> point,
                       const AfterPiece& afterPiece)
{
    using Failure = CaptureExport::Failure;
    Failure failure;
    // No memory for a piece of the copy, or a resource the system would not
    // give: the copy has taken away what it made, and the save fails like
    // any other, in the system's words where there are some.
    const auto failed = [&failure](std::string detail) {
        failure = Failure();
        failure.kind = Failure::Other;
        failure.detail = std::move(detail);
    };
    const auto guarded = [&failed](const std::function<void()>& work) {
        try {
            work();
        } catch (const std::bad_alloc&) {
            failed(std::strerror(ENOMEM));
        } catch (const std::system_error& error) {
            failed(error.code().message());
        } catch (...) {
            failed("");
        }
    };
    SaveTemporary temporary;
    // The wait for readings is told only once the save has its name: the
    // entry is still open until then.
    const std::function<bool()> named = [&job] {
        std::lock_guard<std::mutex> lock(job.mutex);
        return job.named;
    };
    guarded([&] {
        CaptureExport::Control control;
        control.interrupt = &job.interrupt;
        if (afterPiece)
            control.afterPiece = [&afterPiece, &job] { afterPiece(job.interrupt); };
        if (!store) {
            failure.kind = Failure::Other;
        } else if (!temporary.createIn(folder)) {
            failure = CaptureExport::failureOfError(errno);
        } else if (!store->copyRange(temporary, from, to, &failure, control, notice, point, named) &&
                   failure.kind == Failure::None) {
            failure.kind = Failure::Other;
        }
    });
    // The snapshot ends with the copy, whichever way it ended: a name entry
    // left open holds nothing of the live database back.
    if (point)
        point->letGo();
    point.reset();
    std::string destination;
    bool cancelled = false;
    {
        std::unique_lock<std::mutex> lock(job.mutex);
        job.idle = !job.named && !job.cancelled;
        job.changed.notify_all();
        job.changed.wait(lock, [&job] { return job.named || job.cancelled; });
        job.idle = false;
        cancelled = job.cancelled;
        destination = job.destination;
    }
    if (cancelled || job.interrupt.raised()) {
        failure = Failure();
        failure.kind = Failure::Stopped;
    } else if (failure.kind == Failure::None) {
        guarded([&] {
            if (!store->placeCopy(temporary, destination, &failure) && failure.kind == Failure::None)
                failure.kind = Failure::Other;
        });
    }
    // Unless it took its name, the copy goes.
    temporary.remove();
    std::lock_guard<std::mutex> lock(job.mutex);
    job.failure = failure;
    job.done = true;
    job.changed.notify_all();
}

CaptureSaver* CaptureSaver::getInstance()
{
    // Never destroyed: a posted hand-over may still name it at exit.
    static CaptureSaver* instance = new CaptureSaver();
    return instance;
}

bool CaptureSaver::begin(HistoryStore* store, const std::string& folder, int64_t from, int64_t to,
                         std::shared_ptr<SavePoint> point)
{
    // A save whose entry closed without a name ends within a moment.
    if (_job && _job->cancelled)
        endJob();
    if (_job)
        return false;
    _job = std::make_unique<Job>();
    Job* job = _job.get();
    job->number = ++_number;
    MenuController::getInstance()->holdActivityWheels(true);
    // The wait is told in a frame; a notice that finds no memory to go
    // there is not told, and the save goes on.
    const uint64_t number = job->number;
    const RecordQueue::WaitNotice notice = [this, number](RecordQueue::Cause cause, uint64_t remaining) {
        try {
            cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread(
                [this, number, cause, remaining] { tellWaiting(number, cause, remaining); });
        } catch (const std::exception&) {
        }
    };
    AfterPiece afterPiece = _afterPiece;
    auto work = [this, job, store, folder, from, to, notice, point, afterPiece]() mutable {
        pthread_setname_np(pthread_self(), "capture-save");
        run(*job, store, folder, from, to, notice, std::move(point), afterPiece);
        const uint64_t number = job->number;
        // The hand-over takes a little memory too: without it, it is tried
        // again until it goes or the save is stopped, so that the save
        // buttons come back. The job may be gone once it went (stop()):
        // only its number is used.
        for (;;) {
            try {
                cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread(
                    [this, number] { deliver(number); });
                return;
            } catch (const std::exception&) {
                if (job->interrupt.raised())
                    return;
                std::this_thread::sleep_for(kHandOverRetry);
            }
        }
    };
    try {
        job->thread = std::thread(work);
    } catch (const std::system_error&) {
        // No thread to be had: the copy holds this frame instead, and its
        // name is awaited no more (the save fails as stopped).
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->cancelled = true;
        }
        work();
        endJob();
        return false;
    }
    return true;
}

bool CaptureSaver::finish(const std::string& destination, Saved saved, Waiting waiting)
{
    if (!_job)
        return false;
    {
        std::lock_guard<std::mutex> lock(_job->mutex);
        if (_job->named || _job->cancelled)
            return false;
        _job->named = true;
        _job->idle = false;
        _job->destination = destination;
        _job->changed.notify_all();
    }
    _job->saved = std::move(saved);
    _job->waiting = std::move(waiting);
    return true;
}

void CaptureSaver::cancel(std::function<void()> ended)
{
    if (!_job)
        return;
    {
        std::lock_guard<std::mutex> lock(_job->mutex);
        if (_job->named)
            return;
        _job->cancelled = true;
        _job->idle = false;
        _job->changed.notify_all();
    }
    _job->interrupt.raise();
    if (ended)
        _job->saved = [ended = std::move(ended)](const CaptureExport::Failure&) { ended(); };
}

bool CaptureSaver::save(HistoryStore* store, const std::string& destination, int64_t from, int64_t to, Saved saved,
                        Waiting waiting, std::shared_ptr<SavePoint> point)
{
    const std::string::size_type slash = destination.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : destination.substr(0, slash + 1);
    return begin(store, folder, from, to, std::move(point)) &&
           finish(destination, std::move(saved), std::move(waiting));
}

void CaptureSaver::stop()
{
    if (!_job)
        return;
    {
        std::lock_guard<std::mutex> lock(_job->mutex);
        _job->cancelled = true;
        _job->changed.notify_all();
    }
    _job->interrupt.raise();
    endJob();
}

void CaptureSaver::wait()
{
    if (!_job)
        return;
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(_job->mutex);
        _job->changed.wait(lock, [this] { return _job->idle || _job->done; });
        done = _job->done;
    }
    if (done && _job->thread.joinable())
        _job->thread.join();
}

void CaptureSaver::deliver(uint64_t number)
{
    // A save stopped meanwhile has no result to hand over.
    if (!_job || _job->number != number)
        return;
    if (_job->thread.joinable())
        _job->thread.join();
    // A save not named hands over only that it has gone.
    const CaptureExport::Failure failure = _job->failure;
    Saved saved = std::move(_job->saved);
    endJob();
    if (saved)
        saved(failure);
}

void CaptureSaver::tellWaiting(uint64_t number, RecordQueue::Cause cause, uint64_t remaining)
{
    if (_job && _job->number == number && _job->waiting)
        _job->waiting(cause, remaining);
}

void CaptureSaver::endJob()
{
    if (_job && _job->thread.joinable())
        _job->thread.join();
    _job.reset();
    MenuController::getInstance()->holdActivityWheels(false);
}
