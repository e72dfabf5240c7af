#pragma once

#include <cstdint>
#include <string>

// Saving a time range of a capture database as a capture file of its own.
class CaptureExport {
public:
    // Writes a new capture file at `destination` holding the events of
    // [from, to] (all events when either bound is negative) of the capture
    // database at `source`, with the settings and hardware rows they name,
    // each table renumbered from 1. The file is built under a temporary
    // name beside the destination and moved into place only when every step
    // succeeded; an existing destination is never replaced. The source is
    // attached read-only and must be a readable capture. On failure,
    // `failure` (when given) says why.
    struct Failure {
        enum Kind {
            None,
            Exists,      // something is at the destination, or it is the source
            NotWritable, // the folder cannot be written: read-only, or no permission
            DiskFull,    // no space left on the disk, or over a quota
            Other,       // the source could not be read, or any other error
        };
        Kind kind = None;
        std::string detail; // the system's or SQLite's own words, when there are any
    };
    static bool exportRange(const std::string& source, const std::string& destination, int64_t from, int64_t to,
                            Failure* failure = nullptr);
};
