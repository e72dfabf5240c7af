#include "CompanionClaims.h"

#include "BigEndian.h"
#include "DataSpans.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Verdict = CompanionClaims::Verdict;

// A log's header: magic (its lowest bit tells the order of the checksums'
// words), format version, page size, checkpoint sequence, two salts, and
// the checksum of the 24 bytes before it. A frame's header: the page's
// number, the database's pages after the commit (0 on a frame that
// commits nothing), the log's salts and the running checksum.
constexpr uint32_t kLogMagic = 0x377f0682;
constexpr size_t kLogHeader = 32;
constexpr size_t kFrameHeader = 24;
// A journal's header: magic, record count, checksum seed, the database's
// pages before the change, sector size (where the records begin) and page
// size. A record is the page's number, the page and a checksum.
constexpr size_t kJournalHeader = 28;
constexpr size_t kRecordExtra = 8;
// The first word of the log index's header, its version.
constexpr uint32_t kIndexVersion = 3007000;
// Where SQLite's lock bytes lie, in a page it never writes.
constexpr uint64_t kLockBytes = 0x40000000;

bool validPageSize(uint32_t size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// The capture file, as far as it holds pages: a page wholly in a hole
// reads as zeros, which no program wrote there, so a claim counts only
// the pages with data (and the page of SQLite's lock bytes, at 1 GB, which
// SQLite never writes).
struct Capture {
    int fd = -1;
    uint64_t size = 0;

    // A database of `claimed` pages of `pageSize` bytes, of which `beside`
    // may lie beside the file, is no more than the files hold. The capture
    // is measured as the claim is weighed, after the claim was read: a
    // writer at work may have moved pages from its log into it meanwhile
    // and begun the log anew.
    bool holds(uint64_t claimed, uint32_t pageSize, uint64_t beside) const
    {
        const uint64_t lockPage = kLockBytes / pageSize + 1;
        const uint64_t unwritten = claimed >= lockPage ? 1 : 0;
        struct stat now {};
        const uint64_t bytes = ::fstat(fd, &now) == 0 ? static_cast<uint64_t>(std::max<off_t>(now.st_size, 0)) : size;
        return claimed <= DataSpans::unitsHeld(fd, 0, pageSize, bytes) + beside + unwritten;
    }
};

// SQLite's running checksum of a log, over pairs of 32-bit words read in
// the order the log's magic gives.
struct LogSum {
    bool bigEndian = true;
    uint32_t s1 = 0;
    uint32_t s2 = 0;

    uint32_t word(const uint8_t* at) const
    {
        if (bigEndian)
            return BigEndian::get32(at);
        return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
               static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
    }
    void add(const uint8_t* bytes, size_t count)
    {
        for (size_t i = 0; i + 8 <= count; i += 8) {
            s1 += word(bytes + i) + s2;
            s2 += word(bytes + i + 4) + s1;
        }
    }
    bool matches(const uint8_t* stored) const
    {
        return s1 == BigEndian::get32(stored) && s2 == BigEndian::get32(stored + 4);
    }
};

Verdict checkLog(int fd, const Capture& capture, const std::function<bool()>& stopped)
{
    uint8_t header[kLogHeader];
    const ssize_t got = CaptureFile::readAt(fd, header, sizeof header, 0);
    if (got < 0)
        return Verdict::Unreadable;
    // A header SQLite does not take: it reads no frame of the log.
    const uint32_t magic = BigEndian::get32(header);
    const uint32_t pageSize = BigEndian::get32(header + 8);
    if (got < static_cast<ssize_t>(sizeof header) || (magic & ~1u) != kLogMagic || !validPageSize(pageSize))
        return Verdict::Holds;
    LogSum sum;
    sum.bigEndian = (magic & 1) != 0;
    sum.add(header, 24);
    if (!sum.matches(header + 24))
        return Verdict::Holds;

    const size_t frameSize = kFrameHeader + pageSize;
    // About a megabyte of frames a piece.
    const size_t framesPerPiece = std::max<size_t>(1, (size_t{1} << 20) / frameSize);
    std::vector<uint8_t> piece(framesPerPiece * frameSize);
    uint64_t frames = 0;
    uint64_t claimed = 0;
    uint64_t framesCommitted = 0;
    for (uint64_t at = kLogHeader;; at += piece.size()) {
        if (stopped && stopped())
            return Verdict::Stopped;
        const ssize_t read = CaptureFile::readAt(fd, piece.data(), piece.size(), at);
        if (read < 0)
            return Verdict::Unreadable;
        const size_t whole = static_cast<size_t>(read) / frameSize;
        bool valid = true;
        for (size_t i = 0; i < whole && valid; ++i) {
            const uint8_t* frame = piece.data() + i * frameSize;
            // The frames SQLite takes end at the first of another salt, of
            // no page, or whose checksum breaks the chain.
            valid = std::memcmp(frame + 8, header + 16, 8) == 0 && BigEndian::get32(frame) != 0;
            if (valid) {
                sum.add(frame, 8);
                sum.add(frame + kFrameHeader, pageSize);
                valid = sum.matches(frame + 16);
            }
            if (!valid)
                break;
            ++frames;
            if (const uint32_t pages = BigEndian::get32(frame + 4)) {
                claimed = pages;
                framesCommitted = frames;
            }
        }
        if (!valid || whole < framesPerPiece)
            break;
    }
    return capture.holds(claimed, pageSize, framesCommitted) ? Verdict::Holds : Verdict::ClaimsMore;
}

Verdict checkJournal(int fd, uint64_t journalBytes, const Capture& capture)
{
    uint8_t header[kJournalHeader];
    const ssize_t got = CaptureFile::readAt(fd, header, sizeof header, 0);
    if (got < 0)
        return Verdict::Unreadable;
    if (got < static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, CaptureFile::kJournalMagic, sizeof CaptureFile::kJournalMagic) != 0)
        return Verdict::Holds;
    const uint32_t pagesBefore = BigEndian::get32(header + 16);
    const uint32_t sectorSize = BigEndian::get32(header + 20);
    const uint32_t pageSize = BigEndian::get32(header + 24);
    // Sizes SQLite does not take: it plays none of the journal back.
    if (!validPageSize(pageSize) || sectorSize < 32 || sectorSize > 65536 || (sectorSize & (sectorSize - 1)) != 0)
        return Verdict::Holds;
    // Counted from the data the journal holds, whatever its header says:
    // the most records it can hold, in every part a long change wrote (a
    // record in a hole reads as zeros, page 0, which ends the playback).
    const uint64_t recordBytes = pageSize + kRecordExtra;
    const uint64_t records = (DataSpans::bytes(fd, sectorSize, journalBytes) + recordBytes - 1) / recordBytes;
    return capture.holds(pagesBefore, pageSize, records) ? Verdict::Holds : Verdict::ClaimsMore;
}

// The log's index ("-shm"), whose header a writer at work keeps and its
// readers believe: the pages of the database after the log's last commit
// that the index counts, and how many of the log's frames that is. Two
// copies of the header, the same, with the checksum of their first 40
// bytes in the machine's order. A header SQLite would not take (another
// version, not yet made, torn) claims nothing: SQLite reads the log
// itself then. A writer adds a commit's frames to the log before the index
// counts them, so the log is measured after the header is read: a commit
// made in between is then in both, where a log measured first would lack
// the frames its header already counts.
Verdict checkIndex(int index, int log, const Capture& capture)
{
    uint32_t header[2][12];
    const ssize_t got = CaptureFile::readAt(index, header, sizeof header, 0);
    if (got < 0)
        return Verdict::Unreadable;
    struct stat logInfo {};
    if (::fstat(log, &logInfo) != 0)
        return Verdict::Unreadable;
    const uint64_t logBytes = logInfo.st_size > 0 ? static_cast<uint64_t>(logInfo.st_size) : 0;
    if (got < static_cast<ssize_t>(sizeof header) || std::memcmp(header[0], header[1], sizeof header[0]) != 0)
        return Verdict::Holds;
    const uint32_t* words = header[0];
    const auto* bytes = reinterpret_cast<const uint8_t*>(words);
    uint32_t s1 = 0;
    uint32_t s2 = 0;
    for (int i = 0; i < 10; i += 2) {
        s1 += words[i] + s2;
        s2 += words[i + 1] + s1;
    }
    uint16_t encodedPageSize = 0;
    std::memcpy(&encodedPageSize, bytes + 14, sizeof encodedPageSize);
    const uint32_t pageSize = (encodedPageSize & 0xfe00u) + ((encodedPageSize & 1u) << 16);
    if (words[0] != kIndexVersion || bytes[12] == 0 || s1 != words[10] || s2 != words[11] ||
        !validPageSize(pageSize))
        return Verdict::Holds;
    const uint32_t frames = words[4];
    const uint32_t pages = words[5];
    const uint64_t framesHeld = DataSpans::unitsHeld(log, kLogHeader, kFrameHeader + pageSize, logBytes);
    return capture.holds(pages, pageSize, std::min<uint64_t>(frames, framesHeld)) ? Verdict::Holds
                                                                                 : Verdict::IndexClaimsMore;
}

// Closes the descriptor when it goes, errno kept.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        errno = error;
    }
};

} // namespace

CompanionClaims::Verdict CompanionClaims::check(const std::string& path, CaptureFile::Companion companion,
                                                const std::function<bool()>& stopped)
{
    if (companion == CaptureFile::Companion::None)
        return Verdict::Holds;
    Descriptor captureFile{CaptureFile::openToRead(path)};
    struct stat info {};
    if (captureFile.fd < 0 || ::fstat(captureFile.fd, &info) != 0)
        return Verdict::Unreadable;
    const Capture capture{captureFile.fd, info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0};
    Descriptor beside{CaptureFile::openRegular(CaptureFile::companionPath(path, companion), &info)};
    if (beside.fd < 0)
        return Verdict::Unreadable;
    const uint64_t besideBytes = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    if (companion == CaptureFile::Companion::UnfinishedJournal)
        return checkJournal(beside.fd, besideBytes, capture);
    const Verdict log = checkLog(beside.fd, capture, stopped);
    if (log != Verdict::Holds || companion != CaptureFile::Companion::Log)
        return log;
    // The index is read only where a writer may keep it; one gone since
    // claims nothing.
    Descriptor index{CaptureFile::openToRead(path + "-shm")};
    if (index.fd < 0)
        return errno == ENOENT ? Verdict::Holds : Verdict::Unreadable;
    if (::fstat(index.fd, &info) != 0)
        return Verdict::Unreadable;
    if (!S_ISREG(info.st_mode)) {
        errno = ENXIO;
        return Verdict::Unreadable;
    }
    return checkIndex(index.fd, beside.fd, capture);
}
