#include "CaptureOpener.h"

#include "cocos2d.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "MenuController.h"
#include "ReadInterrupt.h"

struct CaptureOpener::Job {
    uint64_t number = 0;
    std::string path;
    ReadInterrupt interrupt;
    std::thread thread;
    // Raised by the pass's thread once `result` is written, as the last
    // thing it does with the job.
    std::atomic<bool> ended{false};
    Result result;
    // Main thread only.
    Opened opened;
};

CaptureOpener::CaptureOpener() = default;
CaptureOpener::~CaptureOpener() = default;

CaptureOpener* CaptureOpener::getInstance()
{
    // Never destroyed: a posted hand-over may still name it at exit.
    static CaptureOpener* instance = new CaptureOpener();
    return instance;
}

CaptureOpener::Result CaptureOpener::openFile(const Pass& pass, const std::string& path, ReadInterrupt& interrupt)
{
    Result result;
    try {
        if (pass) {
            result.recorder = pass(path, interrupt, result.refusal);
        } else {
            auto recorder = std::make_unique<HistoryRecorder>();
            if (recorder->open(path, &interrupt, &result.refusal))
                result.recorder = std::move(recorder);
        }
    } catch (const std::bad_alloc&) {
        result.recorder.reset();
        result.refusal = HistoryRecorder::OpenRefusal();
        result.refusal.kind = HistoryRecorder::OpenRefusal::OutOfMemory;
    } catch (const std::exception&) {
        // Refused like any file that does not open.
        result.recorder.reset();
        result.refusal = HistoryRecorder::OpenRefusal();
    }
    // An open stopped meanwhile closes its file here, not on the main
    // thread.
    if (interrupt.raised()) {
        result.recorder.reset();
        result.refusal.kind = HistoryRecorder::OpenRefusal::Stopped;
    }
    return result;
}

void CaptureOpener::open(const std::string& path, Opened opened)
{
    dropCurrent();
    reap();
    auto job = std::make_unique<Job>();
    job->number = ++_number;
    job->path = path;
    job->opened = std::move(opened);
    Job* raw = job.get();
    _jobs.push_back(std::move(job));
    _current = raw;
    MenuController::getInstance()->holdActivityWheels(true);
    const Pass pass = _pass;
    auto work = [this, pass, raw] {
        pthread_setname_np(pthread_self(), "capture-open");
        raw->result = openFile(pass, raw->path, raw->interrupt);
        const uint64_t number = raw->number;
        raw->ended.store(true);
        // The job may be gone from here on: only its number is used.
        cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread(
            [this, number] { deliver(number); });
    };
    try {
        raw->thread = std::thread(work);
    } catch (const std::system_error&) {
        work(); // no thread to be had: the pass holds this frame instead
    }
}

void CaptureOpener::cancel()
{
    dropCurrent();
    reap();
}

void CaptureOpener::dropCurrent()
{
    if (!_current)
        return;
    _current->interrupt.raise();
    _current->opened = nullptr;
    _current = nullptr;
    MenuController::getInstance()->holdActivityWheels(false);
}

void CaptureOpener::wait()
{
    for (const std::unique_ptr<Job>& job : _jobs)
        if (job->thread.joinable())
            job->thread.join();
}

void CaptureOpener::stop()
{
    dropCurrent();
    for (const std::unique_ptr<Job>& job : _jobs)
        job->interrupt.raise();
    wait();
    _jobs.clear();
}

void CaptureOpener::reap()
{
    _jobs.erase(std::remove_if(_jobs.begin(), _jobs.end(),
                               [this](const std::unique_ptr<Job>& job) {
                                   if (job.get() == _current || !job->ended.load())
                                       return false;
                                   // It has ended: the join returns at once.
                                   if (job->thread.joinable())
                                       job->thread.join();
                                   return true;
                               }),
                _jobs.end());
}

void CaptureOpener::deliver(uint64_t number)
{
    if (!_current || _current->number != number) {
        // A later open or a cancel has taken this one's place: its file
        // closes with the job.
        reap();
        return;
    }
    Result result = std::move(_current->result);
    Opened opened = std::move(_current->opened);
    _current = nullptr;
    MenuController::getInstance()->holdActivityWheels(false);
    reap();
    if (opened)
        opened(std::move(result));
}
