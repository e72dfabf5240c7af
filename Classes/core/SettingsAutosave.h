#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ConfigurationImage.h"

class AppState;

// Saves configuration slot 0, the working settings, a little after they
// change, so that a crash or a power cut loses no more than the last
// seconds of what the user set. Nothing has to announce a change: check
// compares the settings with those last saved. A change is written once it
// has held for a check interval (or has kept changing for kLongestWaitMs),
// so a burst of changes is one write, and writes come at most every two
// intervals. The file is written on a thread of this object's: a write
// that waits for the disk holds up no frame (where the system gives no
// thread, check writes it itself). A write that fails for want of memory
// (or any exception in it) is said on standard error, once until a write
// succeeds again, and the settings are written again after the next check
// interval or two.
//
// The same thread writes the file for the settings menu, which stores a
// configuration slot in the key-value store and hands the write over
// (writeFileSoon): the menu waits neither for the disk nor for a write of
// the autosave's under way.
class SettingsAutosave {
public:
    // How often the owner calls check.
    static constexpr int64_t kCheckIntervalMs = 1000;
    // The longest a change waits for the settings to hold still.
    static constexpr int64_t kLongestWaitMs = 5000;

    explicit SettingsAutosave(AppState& state);
    ~SettingsAutosave();
    SettingsAutosave(const SettingsAutosave&) = delete;
    SettingsAutosave& operator=(const SettingsAutosave&) = delete;

    // Takes the settings as they are as saved and starts the writing
    // thread. The main thread, before anything changes the settings.
    void start();
    // On the main thread every kCheckIntervalMs, `nowMs` on a steady clock:
    // takes the settings under the three mutexes of the state and hands
    // them to the writing thread when a change has settled. True when it
    // handed them. While another thread holds the access-point list it
    // looks at nothing and returns false at once.
    bool check(int64_t nowMs);
    // Writes what was handed and not yet written, then ends the thread.
    // Safe to call twice.
    void stop();

    // Has the key-value store's file written with what the store holds by
    // then, on the writing thread of the autosave that was started and not
    // stopped; with none, or where it got no thread, at once on this one.
    // The main thread.
    static void writeFileSoon();

    // Runs before each write, on the thread that writes (tests hold a
    // write, or make it fail, with it). Set while stopped.
    void setBeforeWrite(std::function<void()> beforeWrite) { _beforeWrite = std::move(beforeWrite); }

private:
    void writeLoop();
    // Writes the image into slot 0, or without one the store's file alone;
    // false, having said why, when an exception ended the write.
    bool write(const ConfigurationImage* image);

    AppState& _state;
    // Main thread only.
    ConfigurationImage _saved;
    ConfigurationImage _seen;
    int64_t _changedSince = -1;

    std::mutex _mutex;
    std::condition_variable _wake;
    std::unique_ptr<ConfigurationImage> _handed; // under _mutex
    bool _fileHanded = false;                    // under _mutex
    bool _stopping = false;                      // under _mutex
    // A write handed over has failed: check writes the settings again.
    bool _writeFailed = false; // under _mutex
    // A failed write has been said; the thread that writes only.
    bool _failureReported = false;
    std::function<void()> _beforeWrite;
    std::thread _writer;
};
