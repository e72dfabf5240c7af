/*
 * Finds where a file holds data by asking the file system for its data and holes with lseek's
 * SEEK_DATA and SEEK_HOLE, and counts on that. `next` gives one span; `bytes` and `unitsHeld` walk
 * a range by calling `next` again from the previous span's stop until it returns false. The
 * descriptor's offset and errno come back unchanged from every call.
 */
#include "DataSpans.h"

#include "CaptureFile.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool DataSpans::next(int fd, uint64_t at, uint64_t end, uint64_t& start, uint64_t& stop) noexcept
{
    // Capped so that every offset handed to lseek as an off_t stays within its range.
    end = std::min(end, static_cast<uint64_t>(std::numeric_limits<off_t>::max()));
    if (at >= end)
        return false;
    const int error = errno;
    // SEEK_DATA and SEEK_HOLE move the descriptor's offset, so it is saved here and put back at
    // the end for callers that read from it.
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    bool found = true;
    const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
    if (data >= 0) {
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        start = static_cast<uint64_t>(data);
        // A hole past `end` is clipped to it; with no hole reported, the span runs to `end`.
        stop = hole >= 0 ? std::min(static_cast<uint64_t>(hole), end) : end;
        // Data found only at or past `end` is outside the range asked for.
        found = start < end;
    } else if (errno == ENXIO) {
        // No data from `at` on.
        found = false;
    } else {
        // No hole told: all of it is data.
        start = at;
        stop = end;
    }
    if (offset >= 0)
        ::lseek(fd, offset, SEEK_SET);
    errno = error;
    return found;
}

uint64_t DataSpans::bytes(int fd, uint64_t from, uint64_t to) noexcept
{
    uint64_t bytes = 0;
    uint64_t start = 0;
    uint64_t stop = 0;
    for (uint64_t at = from; next(fd, at, to, start, stop); at = stop)
        bytes += stop - start;
    return bytes;
}

uint64_t DataSpans::bytes(const std::string& path)
{
    // Whatever is at `path` is opened without waiting, and only a regular
    // file is read.
    struct stat info {};
    const int fd = CaptureFile::openRegular(path, &info);
    if (fd < 0)
        return 0;
    const uint64_t held = info.st_size > 0 ? bytes(fd, 0, static_cast<uint64_t>(info.st_size)) : 0;
    ::close(fd);
    return held;
}

uint64_t DataSpans::unitsHeld(int fd, uint64_t base, uint64_t unit, uint64_t end)
{
    uint64_t units = 0;
    // The first unit not counted yet.
    uint64_t first = 0;
    uint64_t start = 0;
    uint64_t stop = 0;
    for (uint64_t at = base; unit > 0 && next(fd, at, end, start, stop); at = stop) {
        // `first` keeps a unit that two spans share from being counted twice: with base 0 and unit
        // 4096, spans [5000, 9000) and [9100, 9200) give units 1 to 2, then from = max(2, 3) = 3 >
        // last = 2, so nothing more.
        const uint64_t from = std::max((start - base) / unit, first);
        const uint64_t last = (stop - 1 - base) / unit;
        if (last >= from) {
            units += last - from + 1;
            first = last + 1;
        }
    }
    return units;
}
