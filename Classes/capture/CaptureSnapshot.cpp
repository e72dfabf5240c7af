#include "CaptureSnapshot.h"

#include "CaptureValidation.h"
#include "CompanionClaims.h"
#include "DataFolders.h"
#include "DataSpans.h"
#include "ListedCapture.h"
#include "ReadInterrupt.h"
#include "WritesWithin.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Pages copied between two looks at the interrupt: 4 MB of 4 KB pages, a
// few milliseconds.
constexpr int kPagesPerStep = 1024;

struct CloseConnection {
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

bool stoppedBy(const ReadInterrupt* interrupt)
{
    return interrupt && interrupt->raised();
}

bool execute(sqlite3* connection, const char* sql)
{
    return sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A connection on `uri`; null, with why, when it cannot be opened.
Connection connect(const std::string& uri, int flags, StoreFailure& why)
{
    sqlite3* connection = nullptr;
    errno = 0;
    if (sqlite3_open_v2(uri.c_str(), &connection, flags | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        why = StoreFailure::of(connection, errno);
        sqlite3_close(connection);
        return nullptr;
    }
    return Connection(connection);
}

// The room a copy of the capture at `path` takes at most, and the room
// free in `folder`: unbounded where the system does not say. The copy
// keeps the files' holes, so only their data counts.
CaptureSnapshot::Room roomFor(const std::string& path, const std::string& companionPath, const std::string& folder)
{
    CaptureSnapshot::Room room;
    room.copy = DataSpans::bytes(path) + 2 * DataSpans::bytes(companionPath);
    struct statvfs disk {};
    room.free = ::statvfs(folder.c_str(), &disk) == 0 ? static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize
                                                      : UINT64_MAX;
    return room;
}

// The file open as `fd` is the capture open as `capture`, at its name now.
bool isCaptureAtName(int fd, int capture, const std::string& path)
{
    const CaptureFile::Written opened = CaptureFile::writtenAt(fd);
    const CaptureFile::Written listed = CaptureFile::writtenAt(capture);
    return opened.present && listed.present && opened.device == listed.device && opened.inode == listed.inode &&
           ListedCapture::isAt(fd, path);
}

} // namespace

CaptureSnapshot::~CaptureSnapshot()
{
    remove();
}

void CaptureSnapshot::remove()
{
    if (!path_.empty())
        CaptureFile::removeWithJournals(path_);
    path_.clear();
}

CaptureSnapshot::Outcome CaptureSnapshot::take(const std::string& path, int capture, CaptureFile::Companion companion,
                                               ReadInterrupt* interrupt, StoreFailure* failure)
{
    remove();
    StoreFailure ignored;
    StoreFailure& why = failure ? *failure : ignored;
    // Another file put at its name since its caller opened it is not the
    // capture: the files are looked at and copied by that name.
    if (!isCaptureAtName(capture, capture, path))
        return Outcome::Changed;
    const std::string problem = tempFolderFailure();
    if (!problem.empty()) {
        why = StoreFailure();
        why.reason = problem;
        return Outcome::Failed;
    }
    const std::string beside = CaptureFile::companionPath(path, companion);
    const CaptureFile::Written fileBefore = CaptureFile::writtenAt(path);
    const CaptureFile::Written besideBefore = CaptureFile::writtenAt(beside);
    claimant_ = beside;
    switch (CompanionClaims::check(path, companion, [interrupt] { return stoppedBy(interrupt); })) {
    case CompanionClaims::Verdict::Holds:
        break;
    case CompanionClaims::Verdict::ClaimsMore:
        return Outcome::Damaged;
    case CompanionClaims::Verdict::IndexClaimsMore:
        claimant_ = path + "-shm";
        return Outcome::Damaged;
    case CompanionClaims::Verdict::Stopped:
        return Outcome::Stopped;
    case CompanionClaims::Verdict::Unreadable:
        why = StoreFailure::ofError(errno);
        return Outcome::Failed;
    }
    const std::string folder = tempFolderPath();
    room_ = roomFor(path, beside, folder);
    if (room_.free < room_.copy || room_.free - room_.copy < kRoomKeptForRecording)
        return Outcome::TooLittleRoom;
    // Named before the file is made: nothing that may fail comes between.
    std::string name = folder + kReplaySnapshotPrefix + "XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        why = StoreFailure::ofError(errno);
        return Outcome::Failed;
    }
    ::close(fd);
    path_.swap(name);
    Outcome outcome = Outcome::Failed;
    {
        // SQLite opens nothing beside the capture through a link either;
        // and whatever the files claim past the check above, and whatever
        // SQLite makes of them, the copy stays within the room counted.
        const CaptureFile::FollowNoLinks followNoLinks;
        const WritesWithin writesWithin(room_.copy);
        outcome = companion == CaptureFile::Companion::Log ? readThroughSqlite(path, capture, interrupt, why)
                                                           : copyFiles(path, companion, interrupt, why);
        // A copy that would have grown past it was made of files that
        // claim more than they hold, unless a writer added to them
        // meanwhile.
        if (writesWithin.exceeded() && outcome != Outcome::Stopped)
            outcome = CaptureFile::writtenAt(path) != fileBefore || CaptureFile::writtenAt(beside) != besideBefore
                          ? Outcome::Changed
                          : Outcome::Damaged;
    }
    // The log held what it claims as it was checked: a claim the copy then
    // met may have come from the index that a writer at work keeps beside
    // it, which it may have written meanwhile.
    if (outcome == Outcome::Damaged &&
        CompanionClaims::check(path, companion, nullptr) == CompanionClaims::Verdict::IndexClaimsMore)
        claimant_ = path + "-shm";
    if (outcome != Outcome::Taken)
        remove();
    return outcome;
}

CaptureSnapshot::Outcome CaptureSnapshot::readThroughSqlite(const std::string& path, int capture,
                                                            ReadInterrupt* interrupt, StoreFailure& why)
{
    // The writer's log and index are used as they are; should the writer
    // have ended meanwhile and taken them away, the read fails rather than
    // make new ones.
    const CaptureFile::CreateOrRemoveNothing createOrRemoveNothing;
    Connection source;
    {
        // SQLite follows a link at the name it is given, and opens the log
        // and its index beside what the link leads to: the file it opened
        // must be the capture at its name, before anything is read.
        // (Its duplicate is closed before SQLite takes a lock on the file,
        // which a close in this process would let go.)
        CaptureFile::FirstOpened opened;
        source = connect(CaptureFile::besideWriterUri(path), SQLITE_OPEN_READONLY, why);
        const int fd = opened.take();
        const bool listed = isCaptureAtName(fd, capture, path);
        if (fd >= 0)
            ::close(fd);
        if (source && !listed)
            return Outcome::Changed;
    }
    Connection copy = source ? connect(CaptureFile::uri(path_, false), SQLITE_OPEN_READWRITE, why) : nullptr;
    if (!copy)
        return Outcome::Failed;
    // The last connection to close would otherwise fold the log into the
    // user's file.
    sqlite3_db_config(source.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    CaptureValidation::configureUntrusted(source.get());
    // The copy is thrown away unless complete: no journal, no waiting for
    // the disk.
    execute(copy.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");

    ReadInterrupt::Attachment attached(interrupt, source.get());
    // One read transaction for the whole copy: the file as it is now.
    if (!execute(source.get(), "BEGIN; SELECT count(*) FROM sqlite_master;")) {
        if (stoppedBy(interrupt))
            return Outcome::Stopped;
        if (CaptureFile::companionOf(path) != CaptureFile::Companion::Log)
            return Outcome::Changed;
        why = StoreFailure::of(source.get());
        return Outcome::Failed;
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
    if (!backup) {
        why = StoreFailure::of(copy.get());
        return Outcome::Failed;
    }
    int result = SQLITE_OK;
    for (;;) {
        result = sqlite3_backup_step(backup, kPagesPerStep);
        if ((result != SQLITE_OK && result != SQLITE_BUSY && result != SQLITE_LOCKED) || stoppedBy(interrupt))
            break;
        // A writer recovering the log holds it for a moment.
        if (result != SQLITE_OK)
            sqlite3_sleep(1);
    }
    sqlite3_backup_finish(backup);
    if (stoppedBy(interrupt))
        return Outcome::Stopped;
    if (result != SQLITE_DONE) {
        // The copy's connection holds the error of either side.
        why = StoreFailure::of(copy.get());
        return Outcome::Failed;
    }
    execute(source.get(), "COMMIT;");
    return Outcome::Taken;
}

CaptureSnapshot::Outcome CaptureSnapshot::copyFiles(const std::string& path, CaptureFile::Companion companion,
                                                    ReadInterrupt* interrupt, StoreFailure& why)
{
    const std::string beside = CaptureFile::companionPath(path, companion);
    // The copy's companion takes the same suffix ("-wal" or "-journal").
    const std::string suffix = beside.substr(path.size());
    const CaptureFile::Written fileBefore = CaptureFile::writtenAt(path);
    const CaptureFile::Written besideBefore = CaptureFile::writtenAt(beside);
    const auto stopped = [interrupt] { return stoppedBy(interrupt); };
    const bool journal = companion == CaptureFile::Companion::UnfinishedJournal;
    CaptureFile::Copy copied = CaptureFile::copyFile(beside, path_ + suffix, stopped);
    if (copied == CaptureFile::Copy::Made)
        copied = CaptureFile::copyFile(path, path_, stopped);
    // Another program cut one of them short while it was copied.
    if (copied == CaptureFile::Copy::CutShort)
        return Outcome::Changed;
    if (copied != CaptureFile::Copy::Made || (journal && !CaptureFile::forgetSuperJournal(path_ + suffix))) {
        if (stoppedBy(interrupt))
            return Outcome::Stopped;
        why = StoreFailure::ofError(errno);
        return Outcome::Failed;
    }
    // A program that began writing meanwhile may have left the two copies
    // apart.
    if (CaptureFile::writtenAt(path) != fileBefore || CaptureFile::writtenAt(beside) != besideBefore ||
        CaptureFile::companionOf(path) != companion)
        return Outcome::Changed;

    Connection copy = connect(CaptureFile::uri(path_, false), SQLITE_OPEN_READWRITE, why);
    if (!copy)
        return Outcome::Failed;
    // Before the first read: the log's index is kept in memory, not in a
    // file beside the copy, whose files then take no more than the
    // capture's and what lies beside it.
    if (!journal)
        execute(copy.get(), "PRAGMA locking_mode=EXCLUSIVE;");
    CaptureValidation::configureUntrusted(copy.get());
    ReadInterrupt::Attachment attached(interrupt, copy.get());
    // The first read takes the log in, or rolls the journal back; the log
    // is then folded into the copy, which becomes one file.
    const bool ok = execute(copy.get(), "SELECT count(*) FROM sqlite_master;") &&
                    (journal ||
                     execute(copy.get(), "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;"));
    if (stoppedBy(interrupt))
        return Outcome::Stopped;
    if (!ok) {
        why = StoreFailure::of(copy.get());
        return Outcome::Failed;
    }
    return Outcome::Taken;
}
