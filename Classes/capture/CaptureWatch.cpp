#include "CaptureWatch.h"

#include "ListedCapture.h"
#include "ReadInterrupt.h"

#include <chrono>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The tick of a file system whose times keep fractions of a second: its
// clock moves at the kernel's tick (at most ten milliseconds), which this
// leaves room around.
constexpr int64_t kFineTickNs = 50'000'000;
// The tick of one whose times keep whole seconds: two seconds, the coarsest
// clock of a file system the data folder may be on (FAT's).
constexpr int64_t kWholeSecondTickNs = 2'000'000'000;
constexpr int64_t kSecondNs = 1'000'000'000;
// The watch waits for a tick to pass in steps of this, and no longer than
// two ticks of whole seconds: a file written on and on (whose times each
// write moves into a new tick) is watched as it is then, its times within
// the tick.
constexpr std::chrono::milliseconds kTickWaitStep{5};
constexpr int64_t kLongestWaitNs = 2 * kWholeSecondTickNs;

// Between two looks, what moved may have been a write: a change of the
// links comes with a change of the status-change time, and a write made
// in the same moment (its time of last change put back) does too, so a
// change of the links tells nothing.
bool mayHaveWritten(const CaptureFile::Written& before, const CaptureFile::Written& now)
{
    return now.size != before.size || now.modifiedNs != before.modifiedNs || now.changedNs != before.changedNs;
}

int64_t nowNs()
{
    struct timespec now {};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    return static_cast<int64_t>(now.tv_sec) * kSecondNs + now.tv_nsec;
}

// The tick of the clock that stamped these times, as far as they tell: a
// time without a fraction of a second may come of a clock of whole seconds.
int64_t tickOf(const CaptureFile::Written& written)
{
    return written.modifiedNs % kSecondNs != 0 && written.changedNs % kSecondNs != 0 ? kFineTickNs
                                                                                      : kWholeSecondTickNs;
}

// A write at `atNs` or later may be stamped with one of these times: one of
// them lies within a tick of it. Without a reading of the clock (0), they
// may.
bool withinTick(const CaptureFile::Written& written, int64_t atNs)
{
    if (atNs == 0)
        return true;
    const int64_t tick = tickOf(written);
    const auto near = [atNs, tick](int64_t time) { return time > atNs - tick && time < atNs + tick; };
    return near(written.modifiedNs) || near(written.changedNs);
}

// Keeps the watched file's descriptor open for as long as the watch or a
// content read holds it.
std::shared_ptr<void> keepOpen(int fd)
{
    return std::shared_ptr<void>(nullptr, [fd](void*) { ::close(fd); });
}

} // namespace

CaptureWatch::~CaptureWatch()
{
    stop();
}

void CaptureWatch::watch(int fd, const std::string& path, const ReadInterrupt* interrupt)
{
    stop();
    if (fd < 0)
        return;
    open_ = keepOpen(fd);
    fd_ = fd;
    path_ = path;
    // Taken before the header, and both before anything reads the file:
    // a write from then on moves the times or shows in the header. A file
    // changed within a tick of now is taken once the tick has passed, when
    // a later write can no longer leave its times as they are; otherwise
    // what the open reads and the digest beside it might be the content
    // before and after such a write.
    at_ = CaptureFile::writtenAt(fd_);
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kLongestWaitNs);
    while (withinTick(at_, nowNs()) && !(interrupt && interrupt->raised()) &&
           std::chrono::steady_clock::now() < waitUntil) {
        std::this_thread::sleep_for(kTickWaitStep);
        at_ = CaptureFile::writtenAt(fd_);
    }
    withinTick_ = withinTick(at_, nowNs());
    log_.watch(path_);
    headerRead_ = readHeader(header_);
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
    if (reading_)
        reading_->stop();
    reading_.reset();
    open_.reset();
    fd_ = -1;
    path_.clear();
    log_.stop();
    at_ = CaptureFile::Written();
    headerRead_ = false;
    withinTick_ = false;
    changed_ = false;
}

bool CaptureWatch::lockedByWriter()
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
    if (fd_ >= 0 && ::fcntl(fd_, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return true;
    // In WAL mode a writer holds no lock on the file itself while it
    // commits, only in the log's index.
    return fd_ >= 0 && log_.lockedByWriter() && namesWatchedFile();
}

bool CaptureWatch::namesWatchedFile() const
{
    return path_.empty() || ListedCapture::isAt(fd_, path_);
}

bool CaptureWatch::look(const std::function<bool()>& stopped)
{
    std::shared_ptr<ContentRead> read;
    if (beginLook(read, false) || !read)
        return changed_;
    return endLook(*read, read->read(stopped));
}

bool CaptureWatch::beginLook(std::shared_ptr<ContentRead>& read, bool yields)
{
    read.reset();
    if (changed_ || fd_ < 0)
        return changed_;
    if (log_.committed() && namesWatchedFile()) {
        changed_ = true;
        stopYieldingRead();
        return true;
    }
    const int64_t lookedAt = nowNs();
    const CaptureFile::Written now = CaptureFile::writtenAt(fd_);
    if (now == at_ && !withinTick_)
        return false;
    Header header{};
    const bool readNow = now.present && readHeader(header);
    // A file with no header to read (no capture) is the same only as long
    // as nothing of it moved.
    const bool sameHeader = headerRead_ ? readNow && header == header_ : !readNow && now == at_;
    if (!sameHeader || lockedByWriter()) {
        changed_ = true;
        stopYieldingRead();
        return true;
    }
    // Nothing moved and the tick of the times last seen has not passed:
    // a write now would leave them as they are, which a look once it has
    // passed reads the content for.
    if (!mayHaveWritten(at_, now) && withinTick(at_, lookedAt))
        return false;
    // Only its times, mode or links changed, or the tick passed: the
    // content tells whether it was written.
    settle();
    if (!digest_) {
        changed_ = true;
        stopYieldingRead();
        return true;
    }
    if (reading_) {
        if (yields)
            return false;
        reading_->stop();
    }
    reading_ = std::make_shared<ContentRead>();
    reading_->open_ = open_;
    reading_->fd_ = fd_;
    reading_->key_ = key_;
    reading_->digest_ = *digest_;
    reading_->from_ = at_;
    reading_->seen_ = now;
    reading_->withinTick_ = withinTick(now, lookedAt);
    reading_->yields_ = yields;
    read = reading_;
    return false;
}

bool CaptureWatch::endLook(const ContentRead& read, Content content)
{
    if (reading_.get() == &read)
        reading_.reset();
    if (changed_ || fd_ < 0)
        return changed_;
    if (content == Content::Other) {
        changed_ = true;
        stopYieldingRead();
        return true;
    }
    // Nothing of what moved is taken as seen: the next look asks again.
    // Nor is it when another look has taken later times as seen since.
    if (content == Content::Untold || at_ != read.from_)
        return false;
    // Only its times, mode or links changed: the new ones are watched from
    // now on. The header and the content stay the ones the file had when
    // the watch began.
    at_ = read.seen_;
    withinTick_ = read.withinTick_;
    return false;
}

void CaptureWatch::stopYieldingRead()
{
    if (reading_ && reading_->yields_) {
        reading_->stop();
        reading_.reset();
    }
}

void CaptureWatch::settle()
{
    if (digesting_.joinable())
        digesting_.join();
}

CaptureWatch::Content CaptureWatch::ContentRead::read(const std::function<bool()>& stopped) const
{
    bool stop = false;
    const std::optional<FileDigest> now = FileDigest::of(fd_, key_, [this, &stopped, &stop] {
        stop = stop_.load() || (stopped && stopped());
        return stop;
    });
    if (stop)
        return Content::Untold;
    return now && *now == digest_ ? Content::Same : Content::Other;
}

bool CaptureWatch::readHeader(Header& header) const
{
    return CaptureFile::readAt(fd_, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
}
