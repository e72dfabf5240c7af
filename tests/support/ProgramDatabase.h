#pragma once
// Reads what the real program left in a capture database, from outside the
// program: its own read-only connection, opened for one query.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace programtest {

// The first column of the first row of `sql` (a count), read from the
// database at `path`; -1 when it cannot be opened or read.
int countRows(const std::string& path, const std::string& sql);

// Reads the count again every 100 ms until it is above 0 or `budget` has
// passed; the last count read.
int waitForRows(const std::string& path, const std::string& sql, std::chrono::steady_clock::duration budget);

// The first column of every row of `sql`, as integers; empty when the
// database cannot be opened or read.
std::vector<int64_t> readIntegers(const std::string& path, const std::string& sql);

// Another program's connection on the database at `path` holding its write
// lock, as an SQLite browser with a change pending holds it: taken with
// BEGIN IMMEDIATE as it is made, let go (the change rolled back) by
// release() or when it goes.
class HeldWriteLock {
public:
    explicit HeldWriteLock(const std::string& path);
    ~HeldWriteLock();
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;
    // Whether it took the lock.
    bool held() const { return held_; }
    void release();

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

} // namespace programtest
