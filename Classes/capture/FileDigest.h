#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// A digest of a file's whole content: what tells a file whose content was
// rewritten from one whose times or mode only changed, where nothing else
// about the file can (CaptureWatch). Equal content gives equal digests
// under one key; any change of content gives another, but for a chance of
// about one in 2^64 per comparison. Not made to withstand a writer who
// aims at a given digest: the key is drawn afresh for every file watched
// and never leaves the process, so no writer knows what to aim at.
//
// It reads a piece at a time and hashes as fast as memory gives the bytes:
// a few gigabytes a second on one core for a file in the page cache. The
// holes of a sparse file, which read as zeros, are not read: a file costs
// what it holds on the disk, not its size. Content is what a read gives: a
// hole and zeros written in its place are the same content, data put in
// a hole or punched out to one another.
class FileDigest {
public:
    // The digest of the content of the file open as `fd`, from its first
    // byte to its end, keyed by `key`, read with pread (the descriptor's
    // offset stays as it was). Nothing when it could not be read to its
    // end, or when `stopped` (asked between pieces of 256 KB) said so.
    static std::optional<FileDigest> of(int fd, uint64_t key, const std::function<bool()>& stopped = nullptr);
    // A key for a new watch, drawn from the system's random source.
    static uint64_t newKey();

    bool operator==(const FileDigest& other) const { return lanes_ == other.lanes_ && bytes_ == other.bytes_; }
    bool operator!=(const FileDigest& other) const { return !(*this == other); }

private:
    std::array<uint64_t, 4> lanes_{};
    uint64_t bytes_ = 0;
};
