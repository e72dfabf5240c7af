#pragma once
// The most room the files of a folder took on the disk, for the time a
// PeakRoom lives: after every write, truncation or allocation SQLite makes
// in this process, the blocks the folder's files hold are added up. The
// calls are wrapped in SQLite's own table of system calls, around what is
// there already (the program's own replacements go on working). One at a
// time.
#include <cstdint>
#include <string>

class PeakRoom {
public:
    explicit PeakRoom(const std::string& folder);
    ~PeakRoom();
    PeakRoom(const PeakRoom&) = delete;
    PeakRoom& operator=(const PeakRoom&) = delete;

    // In bytes: the most the folder's files took after any of those calls.
    uint64_t peak() const;
};
