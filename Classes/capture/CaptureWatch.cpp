#include "CaptureWatch.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <unistd.h>

namespace {

// How close to now a file's times must be for a write within the same tick
// of the file system's clock to leave them as they are: two seconds, the
// coarsest clock of a file system the data folder may be on (FAT's).
constexpr int64_t kRecentNs = 2'000'000'000;

// Bytes 18 and 19 of the header: the write and read versions, 2 in WAL mode.
bool inWalMode(const unsigned char* header)
{
    return header[18] == 2 || header[19] == 2;
}

} // namespace

CaptureWatch::~CaptureWatch()
{
    stop();
}

void CaptureWatch::watch(int fd)
{
    stop();
    if (fd < 0)
        return;
    fd_ = fd;
    // Taken before the header, and both before anything reads the file:
    // a write from then on moves the times or shows in the header.
    at_ = CaptureFile::writtenAt(fd_);
    headerRead_ = readHeader(header_);
    recent_ = recent(at_);
}

void CaptureWatch::stop()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    at_ = CaptureFile::Written();
    headerRead_ = false;
    recent_ = false;
    changed_ = false;
}

bool CaptureWatch::look()
{
    if (changed_ || fd_ < 0)
        return changed_;
    const CaptureFile::Written now = CaptureFile::writtenAt(fd_);
    if (now == at_ && !recent_)
        return false;
    Header header{};
    const bool readNow = now.present && readHeader(header);
    // A file with no header to read (no capture) is the same only as long
    // as nothing of it moved.
    bool same = headerRead_ ? readNow && header == header_ : !readNow && now == at_;
    // In WAL mode the header cannot tell: only a change of the links (a
    // removal, a rename over the file), which no write makes, is told from
    // a write.
    const bool mayBeWritten = now.size != at_.size || now.modifiedNs != at_.modifiedNs ||
                              (now.changedNs != at_.changedNs && now.links == at_.links);
    if (same && mayBeWritten && inWalMode(header_.data()))
        same = false;
    if (!same) {
        changed_ = true;
        return true;
    }
    // Only its times, mode or links changed: the new ones are watched from
    // now on. The header stays the one the file had when the watch began.
    at_ = now;
    recent_ = recent(now);
    return false;
}

bool CaptureWatch::readHeader(Header& header) const
{
    size_t got = 0;
    while (got < header.size()) {
        const ssize_t n = ::pread(fd_, header.data() + got, header.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool CaptureWatch::recent(const CaptureFile::Written& written)
{
    struct timespec now {};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return true;
    const int64_t nowNs = static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return std::max(written.modifiedNs, written.changedNs) > nowNs - kRecentNs;
}
