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
    // attached read-only and must be a readable capture.
    static bool exportRange(const std::string& source, const std::string& destination, int64_t from, int64_t to);
};
