#include "CaptureSaver.h"

#include "cocos2d.h"

#include <system_error>
#include <thread>

#include <pthread.h>

#include "HistoryStore.h"
#include "MenuController.h"
#include "ReadInterrupt.h"

struct CaptureSaver::Job {
    uint64_t number = 0;
    ReadInterrupt interrupt;
    std::thread thread;
    // Written by the save's thread before it posts the hand-over.
    CaptureExport::Failure failure;
    // Main thread only.
    Saved saved;
};

CaptureSaver::CaptureSaver() = default;
CaptureSaver::~CaptureSaver() = default;

CaptureSaver* CaptureSaver::getInstance()
{
    // Never destroyed: a posted hand-over may still name it at exit.
    static CaptureSaver* instance = new CaptureSaver();
    return instance;
}

bool CaptureSaver::save(HistoryStore* store, const std::string& destination, int64_t from, int64_t to, Saved saved)
{
    if (_job)
        return false;
    _job = std::make_unique<Job>();
    Job* job = _job.get();
    job->number = ++_number;
    job->saved = std::move(saved);
    MenuController::getInstance()->holdActivityWheels(true);
    CaptureExport::Control control;
    control.interrupt = &job->interrupt;
    if (_afterPiece)
        control.afterPiece = [afterPiece = _afterPiece, job] { afterPiece(job->interrupt); };
    auto work = [this, job, store, destination, from, to, control] {
        pthread_setname_np(pthread_self(), "capture-save");
        if (!store || !store->exportRange(destination, from, to, &job->failure, control)) {
            if (job->failure.kind == CaptureExport::Failure::None)
                job->failure.kind = CaptureExport::Failure::Other;
        }
        const uint64_t number = job->number;
        // The job may be gone from here on (stop()): only its number is used.
        cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread(
            [this, number] { deliver(number); });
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

void CaptureSaver::endJob()
{
    wait();
    _job.reset();
    MenuController::getInstance()->holdActivityWheels(false);
}
