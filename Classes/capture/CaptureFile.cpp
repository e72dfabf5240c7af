#include "CaptureFile.h"

#include "DataSpans.h"
#include "DescriptorVfs.h"
#include "SqliteSystemCall.h"
#include "WritesWithin.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// SQLite's own system calls that are replaced here: open(2), unlink(2)
// and fchown(2), by openChecked, unlinkChecked and chownChecked (those
// that make a file larger are WritesWithin's). Each is called from inside
// SQLite, whose C frames no exception may cross (it would leave the
// connection's mutex held and its state half changed): none throws or
// allocates, and each fails its call with an errno that SQLite
// understands.
using OpenCall = int (*)(const char*, int, int);
OpenCall sqliteOpen = nullptr;
using UnlinkCall = int (*)(const char*);
UnlinkCall sqliteUnlink = nullptr;
using ChownCall = int (*)(int, uid_t, gid_t);
ChownCall sqliteChown = nullptr;

// CreateOrRemoveNothing objects alive on this thread.
thread_local int createOrRemoveNothing = 0;
// FollowNoLinks objects alive on this thread.
thread_local int followNoLinks = 0;
// The FirstOpened alive on this thread, where it keeps its descriptor.
thread_local int* firstOpened = nullptr;

// SQLite opens its databases and journals (regular files), folders to
// flush them, and /dev/urandom or /dev/null (character devices). Opening
// never waits; the flags SQLite asked for are restored on what is kept.
int openChecked(const char* path, int flags, int mode) noexcept
{
    if (createOrRemoveNothing > 0)
        flags &= ~(O_CREAT | O_EXCL);
    if (followNoLinks > 0)
        flags |= O_NOFOLLOW;
    const int fd = sqliteOpen(path, flags | O_NONBLOCK, mode);
    if (fd < 0)
        return fd;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISCHR(info.st_mode))) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (firstOpened && *firstOpened < 0 && S_ISREG(info.st_mode))
        *firstOpened = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return fd;
}

int unlinkChecked(const char* path) noexcept
{
    if (createOrRemoveNothing > 0) {
        errno = EPERM;
        return -1;
    }
    return sqliteUnlink(path);
}

// SQLite, run as root, gives a log or a journal it opens the owner of its
// database, which changes the file's status even when the owner stays.
int chownChecked(int fd, uid_t owner, gid_t group) noexcept
{
    if (createOrRemoveNothing > 0)
        return 0;
    return sqliteChown(fd, owner, group);
}

CaptureFile::Written writtenOf(const struct stat& info)
{
    CaptureFile::Written written;
    written.present = true;
    written.device = info.st_dev;
    written.inode = info.st_ino;
    written.size = info.st_size;
    written.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    written.changedNs = static_cast<int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    written.links = info.st_nlink;
    return written;
}

// A log starts with a 32-byte header, a journal with a 28-byte one.
constexpr off_t kLogHeader = 32;
constexpr off_t kJournalHeader = 28;

// A file beside `path` (not a link) that holds more than its header's
// worth: SQLite counts an empty "-wal" or "-journal" as none.
bool holdsData(const std::string& path, off_t header)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > header;
}

// The first eight bytes of a rollback journal that still has work to undo
// (a journal that ended has them cleared, or is empty or gone).
bool startsUnfinishedJournal(const std::string& path)
{
    const int fd = CaptureFile::openRegular(path);
    if (fd < 0)
        return false;
    unsigned char start[sizeof CaptureFile::kJournalMagic] = {};
    const bool unfinished = ::pread(fd, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start) &&
                            std::memcmp(start, CaptureFile::kJournalMagic, sizeof start) == 0;
    ::close(fd);
    return unfinished;
}

// Copies up to `limit` bytes of `in` from offset `at` into `out` at the
// same offset, through a buffer: the bytes copied, 0 at the end of `in`,
// -1 on failure.
ssize_t copyThroughBuffer(int in, int out, uint64_t at, size_t limit)
{
    std::vector<char> buffer(std::min<size_t>(limit, 1 << 20));
    const ssize_t got = CaptureFile::readAt(in, buffer.data(), buffer.size(), at);
    if (got <= 0)
        return got;
    for (ssize_t put = 0; put < got;) {
        const ssize_t n = ::pwrite(out, buffer.data() + put, static_cast<size_t>(got - put),
                                   static_cast<off_t>(at + static_cast<uint64_t>(put)));
        if (n < 0 && errno != EINTR)
            return -1;
        if (n > 0)
            put += n;
    }
    return got;
}

} // namespace

std::string CaptureFile::uri(const std::string& path, bool readOnly)
{
    static const char hex[] = "0123456789ABCDEF";
    // An absolute path gets an empty authority, so "//x" stays a path.
    std::string text = !path.empty() && path[0] == '/' ? "file://" : "file:";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    std::string query;
    if (readOnly)
        query += "&mode=ro";
    if (DescriptorVfs::holds(path))
        if (const char* vfs = DescriptorVfs::name())
            query += std::string("&vfs=") + vfs;
    if (!query.empty())
        text += "?" + query.substr(1);
    return text;
}

std::string CaptureFile::immutableUri(const std::string& path)
{
    return uri(path, true) + "&immutable=1";
}

std::string CaptureFile::besideWriterUri(const std::string& path)
{
    return uri(path, true) + "&readonly_shm=1";
}

CaptureFile::Companion CaptureFile::companionOf(const std::string& path)
{
    if (!holdsData(path, 0))
        return Companion::None;
    if (holdsData(path + "-wal", kLogHeader))
        return exists(path + "-shm") ? Companion::Log : Companion::LogWithoutIndex;
    const std::string journal = path + "-journal";
    if (holdsData(journal, kJournalHeader) && startsUnfinishedJournal(journal))
        return Companion::UnfinishedJournal;
    return Companion::None;
}

CaptureFile::BesideFault CaptureFile::faultBeside(const std::string& path)
{
    const bool logHoldsFrames = holdsData(path + "-wal", kLogHeader);
    BesideFault fault;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fault.path = path + suffix;
        struct stat info {};
        if (::lstat(fault.path.c_str(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                continue;
            fault.kind = BesideFault::Unreadable;
            fault.error = errno;
            return fault;
        }
        if (S_ISLNK(info.st_mode)) {
            fault.kind = BesideFault::Link;
            return fault;
        }
        if (!S_ISREG(info.st_mode)) {
            fault.kind = BesideFault::NotRegularFile;
            return fault;
        }
        const bool read = std::strcmp(suffix, "-journal") == 0 ? info.st_size > kJournalHeader : logHoldsFrames;
        if (!read)
            continue;
        const int fd = openToRead(fault.path);
        if (fd < 0) {
            fault.kind = BesideFault::Unreadable;
            fault.error = errno;
            return fault;
        }
        ::close(fd);
    }
    return BesideFault();
}

std::string CaptureFile::companionPath(const std::string& path, Companion companion)
{
    switch (companion) {
    case Companion::Log:
    case Companion::LogWithoutIndex:
        return path + "-wal";
    case Companion::UnfinishedJournal:
        return path + "-journal";
    case Companion::None:
        break;
    }
    return "";
}

bool CaptureFile::Written::operator==(const Written& other) const
{
    return present == other.present && device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs && links == other.links;
}

CaptureFile::Written CaptureFile::writtenAt(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? writtenOf(info) : Written();
}

CaptureFile::Written CaptureFile::writtenAt(int fd)
{
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 ? writtenOf(info) : Written();
}

ssize_t CaptureFile::readAt(int fd, void* into, size_t count, uint64_t at)
{
    auto* bytes = static_cast<unsigned char*>(into);
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, bytes + got, count - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

int CaptureFile::openToRead(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
}

int CaptureFile::openRegular(const std::string& path, struct stat* info)
{
    const int fd = openToRead(path);
    if (fd < 0)
        return -1;
    struct stat status {};
    int error = ENXIO;
    if (::fstat(fd, &status) != 0) {
        error = errno;
    } else {
        if (info)
            *info = status;
        if (S_ISREG(status.st_mode))
            return fd;
    }
    ::close(fd);
    errno = error;
    return -1;
}

CaptureFile::Copy CaptureFile::copyFile(const std::string& from, const std::string& to, const std::function<bool()>& stopped)
{
    // Whatever was put at `from` meanwhile is opened without waiting, and
    // only a regular file is read.
    struct stat info {};
    const int in = openRegular(from, &info);
    if (in < 0)
        return Copy::Failed;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return Copy::Failed;
    }
    // What the file grows by meanwhile is not copied: the caller sees that
    // it was written.
    const uint64_t size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    Copy outcome = Copy::Made;
    int error = 0;
    // A piece takes a few milliseconds, after which a stop is seen.
    constexpr size_t kPiece = 8 << 20;
    // Only the spans that hold data are copied, each at its place: a hole
    // reads as zeros and takes no room on the disk, and stays a hole in the
    // copy, which is then given the file's size.
    uint64_t at = 0;
    uint64_t start = 0;
    uint64_t stop = 0;
    while (outcome == Copy::Made && DataSpans::next(in, at, size, start, stop)) {
        // The span is counted once, before any of it is written.
        if (!WritesWithin::mayPut(out, start, stop - start)) {
            outcome = Copy::Failed;
            error = errno;
            break;
        }
        for (at = start; at < stop;) {
            if (stopped && stopped()) {
                outcome = Copy::Failed;
                error = EINTR;
                break;
            }
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(stop - at, kPiece));
            auto inAt = static_cast<off_t>(at);
            auto outAt = static_cast<off_t>(at);
            ssize_t copied = ::copy_file_range(in, &inAt, out, &outAt, piece, 0);
            if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                copied = copyThroughBuffer(in, out, at, piece);
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied < 0) {
                outcome = Copy::Failed;
                error = errno;
                break;
            }
            // The file ends before the data it was found to hold: it was
            // cut short meanwhile.
            if (copied == 0) {
                outcome = Copy::CutShort;
                break;
            }
            at += static_cast<uint64_t>(copied);
        }
        at = stop;
    }
    if (outcome == Copy::Made && ::ftruncate(out, static_cast<off_t>(size)) != 0) {
        outcome = Copy::Failed;
        error = errno;
    }
    ::close(in);
    if (::close(out) != 0 && outcome == Copy::Made) {
        outcome = Copy::Failed;
        error = errno;
    }
    if (outcome != Copy::Made) {
        ::unlink(to.c_str());
        errno = error;
    }
    return outcome;
}

bool CaptureFile::forgetSuperJournal(const std::string& journal)
{
    const int fd = ::open(journal.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // SQLite looks for the record only at the end: its name's length,
    // checksum and this magic in the last 16 bytes.
    struct stat info {};
    unsigned char end[sizeof kJournalMagic] = {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && info.st_size >= 16) {
        const off_t at = info.st_size - static_cast<off_t>(sizeof end);
        ok = ::pread(fd, end, sizeof end, at) == static_cast<ssize_t>(sizeof end);
        if (ok && std::memcmp(end, kJournalMagic, sizeof end) == 0) {
            std::memset(end, 0, sizeof end);
            ok = ::pwrite(fd, end, sizeof end, at) == static_cast<ssize_t>(sizeof end);
        }
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

bool CaptureFile::exists(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // A status we cannot read counts as present: never write over it.
    return status.type() != fs::file_type::not_found;
}

bool CaptureFile::samePath(const std::string& a, const std::string& b)
{
    std::error_code errorA;
    std::error_code errorB;
    const fs::path canonicalA = fs::weakly_canonical(fs::absolute(a, errorA), errorA);
    const fs::path canonicalB = fs::weakly_canonical(fs::absolute(b, errorB), errorB);
    if (errorA || errorB)
        return a == b;
    return canonicalA == canonicalB;
}

void CaptureFile::removeWithJournals(const std::string& path) noexcept
{
    removeWithJournalsAt(AT_FDCWD, path);
}

void CaptureFile::removeWithJournalsAt(int folder, const std::string& name) noexcept
{
    // Without allocating: it cleans up after a failure, out of memory too.
    char companion[PATH_MAX + 16];
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        if (std::snprintf(companion, sizeof companion, "%s%s", name.c_str(), suffix) <
            static_cast<int>(sizeof companion))
            ::unlinkat(folder, companion, 0);
}

void CaptureFile::refuseFilesThatBlock()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (!vfs || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        SqliteSystemCall::replace<OpenCall>(vfs, "open", sqliteOpen, &openChecked);
        // Removals and changes of owner go through unchanged but under a
        // CreateOrRemoveNothing.
        SqliteSystemCall::replace<UnlinkCall>(vfs, "unlink", sqliteUnlink, &unlinkChecked);
        SqliteSystemCall::replace<ChownCall>(vfs, "fchown", sqliteChown, &chownChecked);
        WritesWithin::replaceCalls(vfs);
    });
}

CaptureFile::CreateOrRemoveNothing::CreateOrRemoveNothing()
{
    refuseFilesThatBlock();
    ++createOrRemoveNothing;
}

CaptureFile::CreateOrRemoveNothing::~CreateOrRemoveNothing()
{
    --createOrRemoveNothing;
}

CaptureFile::FollowNoLinks::FollowNoLinks()
{
    refuseFilesThatBlock();
    ++followNoLinks;
}

CaptureFile::FollowNoLinks::~FollowNoLinks()
{
    --followNoLinks;
}

CaptureFile::FirstOpened::FirstOpened()
{
    refuseFilesThatBlock();
    firstOpened = &fd_;
}

CaptureFile::FirstOpened::~FirstOpened()
{
    if (firstOpened == &fd_)
        firstOpened = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
}

int CaptureFile::FirstOpened::take()
{
    if (firstOpened == &fd_)
        firstOpened = nullptr;
    const int fd = fd_;
    fd_ = -1;
    return fd;
}
