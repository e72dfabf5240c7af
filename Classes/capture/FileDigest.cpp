#include "FileDigest.h"

#include "CaptureFile.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;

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

} // namespace

std::optional<FileDigest> FileDigest::of(int fd, uint64_t key, const std::function<bool()>& stopped)
{
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kPiece]);
    if (!buffer || fd < 0)
        return std::nullopt;
    FileDigest digest;
    digest.lanes_ = {key + kPrime1 + kPrime2, key + kPrime2, key, key - kPrime1};
    for (;;) {
        if (stopped && stopped())
            return std::nullopt;
        const ssize_t got = CaptureFile::readAt(fd, buffer.get(), kPiece, digest.bytes_);
        if (got < 0)
            return std::nullopt;
        const size_t size = static_cast<size_t>(got);
        digest.bytes_ += size;
        // The last stripe, when short, is filled with zeros; the length,
        // which the digest holds too, tells them from zeros of the file.
        const size_t stripes = (size + kStripe - 1) / kStripe;
        std::memset(buffer.get() + size, 0, stripes * kStripe - size);
        mixStripes(digest.lanes_, buffer.get(), stripes);
        if (size < kPiece)
            return digest;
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
