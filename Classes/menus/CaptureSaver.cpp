#include "CaptureSaver.h"

#include "cocos2d.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "HistoryStore.h"
#include "MenuController.h"
#include "ReadInterrupt.h"
#include "SavePoint.h"

namespace {

// How long a hand-over that found no memory waits before it tries again.
constexpr std::chrono::milliseconds kHandOverRetry{10};

} // namespace

struct CaptureSaver::Job {
    uint64_t number = 0;
    ReadInterrupt interrupt;
    std::thread thread;
    // Written by the save's thread before it posts the hand-over.
    CaptureExport::Failure failure;
    // Main thread only.
    Saved saved;
    Waiting waiting;
};

CaptureSaver::CaptureSaver() = default;
CaptureSaver::~CaptureSaver() = default;

CaptureExport::Failure CaptureSaver::saveFile(HistoryStore* store, const std::string& destination, int64_t from,
                                              int64_t to, const CaptureExport::Control& control,
                                              const RecordQueue::WaitNotice& waiting,
                                              std::shared_ptr<SavePoint> point)
{
    using Failure = CaptureExport::Failure;
    Failure failure;
    // No memory for a piece of the copy, or a resource the system would not
    // give: the copy has taken away what it made, and the save fails like
    // any other, in the system's words where there are some.
    auto failed = [&failure](std::string detail) {
        failure = Failure();
        failure.kind = Failure::Other;
        failure.detail = std::move(detail);
    };
    try {
        if (!store || !store->exportRange(destination, from, to, &failure, control, waiting, point)) {
            if (failure.kind == Failure::None)
                failure.kind = Failure::Other;
        }
    } catch (const std::bad_alloc&) {
        failed(std::strerror(ENOMEM));
    } catch (const std::system_error& error) {
        failed(error.code().message());
    } catch (...) {
        failed("");
    }
    // The snapshot ends with the save, whichever way it ended.
    if (point)
        point->letGo();
    return failure;
}

CaptureSaver* CaptureSaver::getInstance()
{
    // Never destroyed: a posted hand-over may still name it at exit.
    static CaptureSaver* instance = new CaptureSaver();
    return instance;
}

bool CaptureSaver::save(HistoryStore* store, const std::string& destination, int64_t from, int64_t to, Saved saved,
                        Waiting waiting, std::shared_ptr<SavePoint> point)
{
    if (_job)
        return false;
    _job = std::make_unique<Job>();
    Job* job = _job.get();
    job->number = ++_number;
    job->saved = std::move(saved);
    job->waiting = std::move(waiting);
    MenuController::getInstance()->holdActivityWheels(true);
    CaptureExport::Control control;
    control.interrupt = &job->interrupt;
    if (_afterPiece)
        control.afterPiece = [afterPiece = _afterPiece, job] { afterPiece(job->interrupt); };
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
    auto work = [this, job, store, destination, from, to, control, notice, point]() mutable {
        pthread_setname_np(pthread_self(), "capture-save");
        job->failure = saveFile(store, destination, from, to, control, notice, std::move(point));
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
        work(); // no thread to be had: the copy holds this frame instead
    }
    return true;
}

void CaptureSaver::stop()
{
    if (!_job)
        return;
    _job->interrupt.raise();
    endJob();
}

void CaptureSaver::wait()
{
    if (_job && _job->thread.joinable())
        _job->thread.join();
}

void CaptureSaver::deliver(uint64_t number)
{
    // A save stopped meanwhile has no result to hand over.
    if (!_job || _job->number != number)
        return;
    wait();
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
    wait();
    _job.reset();
    MenuController::getInstance()->holdActivityWheels(false);
}
