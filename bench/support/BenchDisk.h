#pragma once
// The disk as the capture benchmarks see it, for the time a BenchDisk
// lives: every sync of a file (the C library's fsync and fdatasync, which
// this replaces in the program that links it) is timed, and every write
// SQLite makes into one database file itself (through SQLite's table of
// system calls; not its "-wal", "-shm" or journal, so only a checkpoint's
// writes) is counted and timed. Each can be made slower on purpose, as a
// slow or busy disk makes them, and so can the writes into its log
// ("-wal": the commits'). One at a time.
#include <chrono>
#include <cstdint>
#include <string>

class BenchDisk {
public:
    BenchDisk(const std::string& database, std::chrono::milliseconds syncDelay,
              std::chrono::milliseconds writeDelay,
              std::chrono::milliseconds logWriteDelay = std::chrono::milliseconds(0));
    ~BenchDisk();
    BenchDisk(const BenchDisk&) = delete;
    BenchDisk& operator=(const BenchDisk&) = delete;

    // The longest sync so far, in milliseconds, its delay included.
    double longestSyncMs() const;
    // The database file's writes so far, and their time in milliseconds.
    int64_t databaseWrites() const;
    double databaseWriteMs() const;
};
