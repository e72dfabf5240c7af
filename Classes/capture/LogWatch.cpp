#include "LogWatch.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes of the index that SQLite's WAL locks lie on: the write lock,
// then the checkpoint lock.
constexpr off_t kWriteLockByte = 120;
constexpr off_t kWriterLocks = 2;
// A log holds frames past its header.
constexpr off_t kLogHeaderBytes = 32;
// The index's header, stored twice from its start: its isInit flag, set
// once it is built, and where mxFrame, nPage, aFrameCksum and aSalt lie.
constexpr size_t kIndexHeaderBytes = 48;
constexpr size_t kIsInitByte = 12;
constexpr size_t kFramesByte = 16;
constexpr size_t kFrameCountBytes = 4;

int64_t nanoseconds(const struct timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

LogWatch::~LogWatch()
{
    stop();
}

void LogWatch::watch(const std::string& capture)
{
    stop();
    capture_ = capture;
    if (capture_.empty())
        return;
    followIndex();
    log_ = logNow();
    logHeader_ = logHeader();
    lastSeen_ = log_;
}

void LogWatch::stop()
{
    dropIndex();
    capture_.clear();
    log_ = Log();
    logHeader_ = LogHeader();
    lastSeen_ = Log();
}

bool LogWatch::lockedByWriter()
{
    if (capture_.empty())
        return false;
    followIndex();
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kWriteLockByte;
    probe.l_len = kWriterLocks;
    return index_ >= 0 && ::fcntl(index_, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool LogWatch::committed()
{
    if (capture_.empty())
        return false;
    // Read at every look: a writer rewrites it through shared memory.
    if (index_ >= 0) {
        const std::optional<Frames> now = indexFrames();
        if (now && !indexFrames_)
            indexFrames_ = now;
        else if (now && *now != *indexFrames_)
            return true;
    }
    const Log now = logNow();
    if (now == lastSeen_)
        return false;
    lastSeen_ = now;
    // A writer that began since keeps an index of its own beside the log.
    followIndex();
    // A log without frames was made by a reader, or emptied by a
    // checkpoint into the file (which the file's watch sees), or is gone
    // with its writer, which folded it into the file as it closed.
    if (!now.present || now.size <= kLogHeaderBytes)
        return false;
    if (now.device != log_.device || now.inode != log_.inode || now.size != log_.size)
        return true;
    // Only its times moved, or a new log began over the old one's frames,
    // under another header; frames written over the old ones after that
    // change the index's header.
    return logHeader() != logHeader_;
}

LogWatch::Log LogWatch::logNow() const
{
    Log log;
    struct stat info {};
    if (::lstat((capture_ + "-wal").c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return log;
    log.present = true;
    log.device = info.st_dev;
    log.inode = info.st_ino;
    log.size = info.st_size;
    log.modifiedNs = nanoseconds(info.st_mtim);
    log.changedNs = nanoseconds(info.st_ctim);
    log.links = info.st_nlink;
    return log;
}

LogWatch::LogHeader LogWatch::logHeader() const
{
    LogHeader header;
    const int fd = CaptureFile::openRegular(capture_ + "-wal");
    if (fd < 0)
        return header;
    header.read = CaptureFile::readAt(fd, header.bytes.data(), header.bytes.size(), 0);
    ::close(fd);
    return header;
}

std::optional<LogWatch::Frames> LogWatch::indexFrames() const
{
    std::array<unsigned char, 2 * kIndexHeaderBytes> copies{};
    if (CaptureFile::readAt(index_, copies.data(), copies.size(), 0) != static_cast<ssize_t>(copies.size()))
        return std::nullopt;
    // A writer writes the second copy, then the first: copies that differ
    // were read as it wrote them. One rebuilding the index truncates it
    // first, and its header is zero (isInit clear) until the rebuild ends.
    const unsigned char* first = copies.data();
    const unsigned char* second = first + kIndexHeaderBytes;
    if (!std::equal(first, second, second) || first[kIsInitByte] == 0)
        return std::nullopt;
    Frames frames{};
    std::copy(first + kFramesByte, first + kFramesByte + frames.size(), frames.begin());
    // A log emptied by a checkpoint has a count of zero, new salts and the
    // size and checksum of its last frames in the header until its next
    // commit; rebuilt from the emptied log, all are zero. Only the count
    // tells then: a commit makes it other than zero, and one that a
    // checkpoint folded in before the next look wrote the file, which the
    // file's own watch sees.
    if (std::all_of(frames.begin(), frames.begin() + kFrameCountBytes, [](unsigned char byte) { return byte == 0; }))
        std::fill(frames.begin() + kFrameCountBytes, frames.end(), 0);
    return frames;
}

void LogWatch::followIndex()
{
    const std::string path = capture_ + "-shm";
    struct stat atName {};
    if (::lstat(path.c_str(), &atName) != 0 || !S_ISREG(atName.st_mode) ||
        (index_ >= 0 && atName.st_dev == indexDevice_ && atName.st_ino == indexInode_))
        return;
    struct stat info {};
    const int fd = CaptureFile::openRegular(path, &info);
    if (fd < 0)
        return;
    dropIndex();
    index_ = fd;
    indexDevice_ = info.st_dev;
    indexInode_ = info.st_ino;
    indexFrames_ = indexFrames();
}

void LogWatch::dropIndex()
{
    if (index_ >= 0)
        ::close(index_);
    index_ = -1;
    indexDevice_ = 0;
    indexInode_ = 0;
    indexFrames_.reset();
}
