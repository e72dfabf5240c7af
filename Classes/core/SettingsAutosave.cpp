#include "SettingsAutosave.h"

#include "AllStateLocks.h"
#include "AppState.h"
#include "RetryLock.h"
#include "cocos2d.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

namespace {

// The autosave whose writing thread runs (main thread only).
SettingsAutosave* writingAutosave = nullptr;

} // namespace

SettingsAutosave::SettingsAutosave(AppState& state)
    : _state(state)
{
}

SettingsAutosave::~SettingsAutosave()
{
    stop();
}

void SettingsAutosave::start()
{
    {
        AllStateLocks locks(_state);
        _saved = _state.configurationImage();
    }
    _changedSince = -1;
    std::lock_guard<std::mutex> lock(_mutex);
    _stopping = false;
    if (!_writer.joinable()) {
        try {
            _writer = std::thread([this] { writeLoop(); });
        } catch (const std::system_error&) {
            // No thread to be had: check writes on the main thread.
        }
    }
    if (_writer.joinable())
        writingAutosave = this;
}

bool SettingsAutosave::check(int64_t nowMs)
{
    {
        // What was last handed did not reach the file: the settings count
        // as changed, and are written again once they hold.
        std::lock_guard<std::mutex> lock(_mutex);
        if (_writeFailed)
            _saved = ConfigurationImage();
        _writeFailed = false;
    }
    ConfigurationImage now;
    {
        // The three mutexes in their order, but the access-point list only
        // when it is free: the data step holds it while it merges a scan,
        // and a frame never waits for that. The next check looks again.
        RetryLock sweep(_state.sweepMutex);
        std::unique_lock<std::mutex> accessPoints(_state.accessPointMutex, std::try_to_lock);
        if (!accessPoints.owns_lock())
            return false;
        RetryLock power(_state.powerMutex);
        now = _state.configurationImage();
    }
    if (now.sameSettings(_saved)) {
        _changedSince = -1;
        return false;
    }
    const bool settled = _changedSince >= 0 && now.sameSettings(_seen);
    const bool waitedLongEnough = _changedSince >= 0 && nowMs - _changedSince >= kLongestWaitMs;
    if (_changedSince < 0)
        _changedSince = nowMs;
    if (!settled && !waitedLongEnough) {
        _seen = std::move(now);
        return false;
    }
    _saved = now;
    _changedSince = -1;
    if (!_writer.joinable()) {
        if (!write(&now))
            _saved = ConfigurationImage();
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _handed = std::make_unique<ConfigurationImage>(std::move(now));
    }
    _wake.notify_one();
    return true;
}

void SettingsAutosave::stop()
{
    if (writingAutosave == this)
        writingAutosave = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    if (_writer.joinable())
        _writer.join();
}

void SettingsAutosave::writeLoop()
{
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _handed || _fileHanded || _stopping; });
        if (!_handed && !_fileHanded)
            return;
        // Slot 0's write writes the file as well.
        const std::unique_ptr<ConfigurationImage> image = std::move(_handed);
        _fileHanded = false;
        lock.unlock();
        const bool written = write(image.get());
        lock.lock();
        if (!written)
            _writeFailed = true;
    }
}

void SettingsAutosave::writeFileSoon()
{
    SettingsAutosave* autosave = writingAutosave;
    if (!autosave) {
        cocos2d::UserDefault::getInstance()->flush();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(autosave->_mutex);
        autosave->_fileHanded = true;
    }
    autosave->_wake.notify_one();
}

bool SettingsAutosave::write(const ConfigurationImage* image)
{
    std::string reason;
    try {
        if (_beforeWrite)
            _beforeWrite();
        if (image)
            _state.writeConfiguration(0, *image);
        else
            cocos2d::UserDefault::getInstance()->flush();
        _failureReported = false;
        return true;
    } catch (const std::bad_alloc&) {
        reason = std::strerror(ENOMEM);
    } catch (const std::system_error& error) {
        reason = error.code().message();
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "an unknown error";
    }
    if (!_failureReported) {
        _failureReported = true;
        std::fprintf(stderr, "trevalo: cannot save the settings to %s (%s); they are saved again shortly\n",
                     cocos2d::UserDefault::getXMLFilePath().c_str(), reason.c_str());
    }
    return false;
}
