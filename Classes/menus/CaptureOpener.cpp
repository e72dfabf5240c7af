#include "CaptureOpener.h"

#include "cocos2d.h"

#include "HistoryRecorder.h"
#include "MenuController.h"

CaptureOpener* CaptureOpener::getInstance()
{
    // Never destroyed: a posted hand-over may still name it at exit.
    static CaptureOpener* instance = new CaptureOpener();
    return instance;
}

std::unique_ptr<HistoryRecorder> CaptureOpener::openFile(const Pass& pass, const std::string& path)
{
    try {
        if (pass)
            return pass(path);
        auto recorder = std::make_unique<HistoryRecorder>();
        if (recorder->open(path))
            return recorder;
    } catch (const std::exception&) {
        // No memory for the index of a file that large: refused like any
        // file that does not open.
    }
    return nullptr;
}

void CaptureOpener::open(const std::string& path, Opened opened)
{
    wait();
    const uint64_t number = ++_number;
    _opened = std::move(opened);
    _busy = true;
    MenuController::getInstance()->holdActivityWheels(true);
    const Pass pass = _pass;
    auto work = [this, pass, path, number] {
        std::unique_ptr<HistoryRecorder> recorder = openFile(pass, path);
        {
            std::lock_guard<std::mutex> lock(_resultMutex);
            _result = std::move(recorder);
            _resultNumber = number;
        }
        cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread(
            [this, number] { deliver(number); });
    };
    try {
        _thread = std::thread(work);
    } catch (const std::system_error&) {
        work(); // no thread to be had: the pass holds this frame instead
    }
}

void CaptureOpener::cancel()
{
    if (!_busy)
        return;
    ++_number;
    endOpen();
}

void CaptureOpener::wait()
{
    if (_thread.joinable())
        _thread.join();
}

void CaptureOpener::deliver(uint64_t number)
{
    std::unique_ptr<HistoryRecorder> recorder;
    {
        std::lock_guard<std::mutex> lock(_resultMutex);
        if (_resultNumber != number)
            return;
        recorder = std::move(_result);
    }
    // A later open or a cancel has taken this one's place: the file closes.
    if (!_busy || number != _number)
        return;
    Opened opened = std::move(_opened);
    endOpen();
    if (opened)
        opened(std::move(recorder));
}

void CaptureOpener::endOpen()
{
    _busy = false;
    _opened = nullptr;
    MenuController::getInstance()->holdActivityWheels(false);
}
