#include "CaptureWatch.h"

#include "ReadInterrupt.h"

#include <algorithm>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// How close to now a file's times must be for a write within the same tick
// of the file system's clock to leave them as they are: two seconds, the
// coarsest clock of a file system the data folder may be on (FAT's).
constexpr int64_t kRecentNs = 2'000'000'000;

// Between two looks, what moved may have been a write: a change of the
// links comes with a change of the status-change time, and a write made
// in the same moment (its time of last change put back) does too, so a
// change of the links tells nothing.
bool mayHaveWritten(const CaptureFile::Written& before, const CaptureFile::Written& now)
{
    return now.size != before.size || now.modifiedNs != before.modifiedNs || now.changedNs != before.changedNs;
}

} // namespace

CaptureWatch::~CaptureWatch()
{
    stop();
}

void CaptureWatch::watch(int fd, const ReadInterrupt* interrupt)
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
    key_ = FileDigest::newKey();
    // The digest is of the file as it was when the watch began only if
    // nothing moved until it was whole: what the reader beside it read
    // meanwhile is then that content too.
    const CaptureFile::Written began = at_;
    try {
        digesting_ = std::thread([this, began, interrupt] {
            std::optional<FileDigest> digest = FileDigest::of(
                fd_, key_, [this, interrupt] { return stopDigest_.load() || (interrupt && interrupt->raised()); });
            if (digest && !mayHaveWritten(began, CaptureFile::writtenAt(fd_)))
                digest_ = digest;
        });
    } catch (const std::system_error&) {
        // No thread for it: the content stays unknown.
    }
}

void CaptureWatch::stop()
{
    stopDigest_ = true;
    settle();
    stopDigest_ = false;
    digest_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    at_ = CaptureFile::Written();
    headerRead_ = false;
    recent_ = false;
    changed_ = false;
}

bool CaptureWatch::lockedByWriter() const
{
    // SQLite's locks lie on the bytes from 2^30: the pending byte, the
    // reserved byte, then the shared range. A reader holds a read lock on
    // the shared range, which a probe for reading does not meet; a writer
    // holds a write lock on one of them from its first write to its end
    // (in exclusive locking mode, to the end of its connection), which it
    // does meet. Only another process's locks are told, and this file's
    // own connection takes none.
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000;
    probe.l_len = 2 + 510;
    return fd_ >= 0 && ::fcntl(fd_, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool CaptureWatch::look(const std::function<bool()>& stopped)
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
    const bool sameHeader = headerRead_ ? readNow && header == header_ : !readNow && now == at_;
    const bool toldWritten = !sameHeader || lockedByWriter();
    const Content content = toldWritten                  ? Content::Other
                            : mayHaveWritten(at_, now) ? this->content(stopped)
                                                       : Content::Same;
    if (content == Content::Other) {
        changed_ = true;
        return true;
    }
    // Nothing of what moved is taken as seen: the next look asks again.
    if (content == Content::Untold)
        return false;
    // Only its times, mode or links changed: the new ones are watched from
    // now on. The header and the content stay the ones the file had when
    // the watch began.
    at_ = now;
    recent_ = recent(now);
    return false;
}

void CaptureWatch::settle()
{
    if (digesting_.joinable())
        digesting_.join();
}

CaptureWatch::Content CaptureWatch::content(const std::function<bool()>& stopped)
{
    settle();
    if (!digest_)
        return Content::Other;
    bool stop = false;
    const std::optional<FileDigest> now = FileDigest::of(fd_, key_, [&stopped, &stop] {
        stop = stopped && stopped();
        return stop;
    });
    if (stop)
        return Content::Untold;
    return now && *now == *digest_ ? Content::Same : Content::Other;
}

bool CaptureWatch::readHeader(Header& header) const
{
    return CaptureFile::readAt(fd_, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
}

bool CaptureWatch::recent(const CaptureFile::Written& written)
{
    struct timespec now {};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return true;
    const int64_t nowNs = static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return std::max(written.modifiedNs, written.changedNs) > nowNs - kRecentNs;
}
