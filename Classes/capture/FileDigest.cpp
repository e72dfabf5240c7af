#include "FileDigest.h"

#include "CaptureFile.h"
#include "DataSpans.h"

#include <chrono>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ULL;

// A piece read at a time: small enough to stay in the core's cache while
// it is hashed, a whole number of stripes.
constexpr size_t kPiece = size_t(256) << 10;
// Four lanes of eight bytes, hashed side by side.
constexpr size_t kStripe = 32;

uint64_t rotateLeft(uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

uint64_t word(const unsigned char* bytes)
{
    uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void mixStripes(std::array<uint64_t, 4>& lanes, const unsigned char* bytes, size_t stripes)
{
    uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    for (size_t i = 0; i < stripes; ++i, bytes += kStripe) {
        a = rotateLeft(a + word(bytes) * kPrime2, 31) * kPrime1;
        b = rotateLeft(b + word(bytes + 8) * kPrime2, 31) * kPrime1;
        c = rotateLeft(c + word(bytes + 16) * kPrime2, 31) * kPrime1;
        d = rotateLeft(d + word(bytes + 24) * kPrime2, 31) * kPrime1;
    }
    lanes = {a, b, c, d};
}

// Spreads every bit of a lane over all of it.
uint64_t avalanche(uint64_t value)
{
    value ^= value >> 33;
    value *= kPrime2;
    value ^= value >> 29;
    value *= kPrime3;
    return value ^ (value >> 32);
}

// Looked at a cache line at a time: a piece of data ends the look at its
// first bytes.
bool allZero(const unsigned char* bytes, size_t size)
{
    constexpr size_t kLine = 64;
    size_t i = 0;
    for (; i + kLine <= size; i += kLine) {
        uint64_t any = 0;
        for (size_t j = 0; j < kLine; j += 8)
            any |= word(bytes + i + j);
        if (any != 0)
            return false;
    }
    for (; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

} // namespace

// The content is taken a piece at a time, each piece at its place in the
// file (a multiple of kPiece): a piece of zeros adds nothing, any other
// adds its own digest, keyed by the key and the piece's place. A hole in
// the file, which reads as zeros, is then never read: the digest of a
// sparse file costs what its data does, whatever its size, and stays the
// digest of what it reads (a hole or zeros written there are the same
// content; data put in a hole, or punched out of it, is another).
std::optional<FileDigest> FileDigest::of(int fd, uint64_t key, const std::function<bool()>& stopped)
{
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kPiece]);
    if (!buffer || fd < 0)
        return std::nullopt;
    FileDigest digest;
    // The end of the span of data being read: past it, the next is looked
    // for.
    uint64_t spanEnd = 0;
    for (uint64_t at = 0;;) {
        if (stopped && stopped())
            return std::nullopt;
        // The piece where the next data lies; past the last, the file ends
        // in a hole, and its size is its length.
        uint64_t start = 0;
        if (at >= spanEnd) {
            if (!DataSpans::next(fd, at, std::numeric_limits<uint64_t>::max(), start, spanEnd)) {
                const CaptureFile::Written written = CaptureFile::writtenAt(fd);
                if (!written.present)
                    return std::nullopt;
                digest.bytes_ = std::max<uint64_t>(at, static_cast<uint64_t>(std::max<int64_t>(written.size, 0)));
                return digest;
            }
            at = start - start % kPiece;
        }
        const ssize_t got = CaptureFile::readAt(fd, buffer.get(), kPiece, at);
        if (got < 0)
            return std::nullopt;
        const size_t size = static_cast<size_t>(got);
        if (!allZero(buffer.get(), size)) {
            const uint64_t place = key + (at / kPiece + 1) * kPrime3;
            std::array<uint64_t, 4> lanes{place + kPrime1 + kPrime2, place + kPrime2, place, place - kPrime1};
            // The last stripe, when short, is filled with zeros; the
            // length, which the digest holds too, tells them from zeros of
            // the file.
            const size_t stripes = (size + kStripe - 1) / kStripe;
            std::memset(buffer.get() + size, 0, stripes * kStripe - size);
            mixStripes(lanes, buffer.get(), stripes);
            for (size_t i = 0; i < lanes.size(); ++i)
                digest.lanes_[i] += avalanche(lanes[i]);
        }
        at += size;
        if (size < kPiece) {
            digest.bytes_ = at;
            return digest;
        }
    }
}

uint64_t FileDigest::newKey()
{
    try {
        std::random_device source;
        return (uint64_t(source()) << 32) ^ source();
    } catch (const std::exception&) {
        // No random source: the time stands in, as unknown to a writer.
        return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * kPrime1;
    }
}
