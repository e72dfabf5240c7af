#pragma once

#include "HistoryRecorder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace capture_test {

// The running test's own folder inside the process's scratch folder.
std::string scratchFolder();

// Every setting back to its default and a default hardware description.
void resetAppState();

// Holds whoever passes it until it is opened, or for ten seconds, after
// which it stays open.
class Gate {
public:
    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; }))
            open_ = true;
    }
    // Reached, and holding whoever reached it.
    bool holding()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return reached_ && !open_;
    }
    bool reached(std::chrono::seconds within)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, within, [this] { return reached_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

// A settable wall clock for event timestamps.
class TestClock {
public:
    explicit TestClock(int64_t start = 1'700'000'000'000) : now_(start) {}
    HistoryRecorder::Clock clock()
    {
        return [this] { return now_.load(); };
    }
    void set(int64_t now) { now_ = now; }
    void advance(int64_t ms) { now_ += ms; }
    int64_t now() const { return now_; }

private:
    std::atomic<int64_t> now_;
};

// A plain SQLite connection for looking at (or forging) a database file
// from outside the recorder.
class Probe {
public:
    explicit Probe(const std::string& path);
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Runs statements; fails the test on an error.
    void exec(const std::string& sql);
    // First column of the first row; -1 when the query gives no row.
    int64_t integer(const std::string& sql);
    std::string text(const std::string& sql);
    bool isNull(const std::string& sql);
    std::vector<uint8_t> blob(const std::string& sql);
    // One column of every row, as text.
    std::vector<std::string> column(const std::string& sql, int index = 0);

private:
    sqlite3* db_ = nullptr;
};

std::string hex(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> unhex(const std::string& text);

} // namespace capture_test
