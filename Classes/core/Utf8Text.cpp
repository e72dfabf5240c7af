/*
 * Counts and cuts UTF-8 by lead bytes alone, and checks or cleans up raw bytes through the
 * utf8CharacterLength decoder. It also builds middle-shortened forms, measured by characters or by
 * bytes. The counting and cutting functions stop at the first zero byte; isValidUtf8 scans every
 * byte.
 */
#include "Utf8Text.h"

#include <algorithm>

namespace {

// The text up to its end or its first zero byte.
std::size_t effectiveLength(const std::string& text)
{
    const std::size_t zero = text.find('\0');
    return zero == std::string::npos ? text.size() : zero;
}

// Bytes of the character a lead byte starts; 0 for a byte that starts none.
std::size_t characterLength(unsigned char lead)
{
    // For example 0xE2 gives 3, while continuation bytes 0x80..0xBF and bytes 0xF8..0xFF give 0.
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

int utf8Length(const std::string& text)
{
    const std::size_t end = effectiveLength(text);
    int count = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes and 0xF8..0xFF are not counted, so "héllo" counts 5 characters in 6
        // bytes.
        if (byte < 0x80 || (byte >= 0xC0 && byte <= 0xF7))
            ++count;
    }
    return count;
}

std::string utf8Truncate(const std::string& text, int first, int count)
{
    const std::size_t end = effectiveLength(text);
    if (end == 0 || count <= 0)
        return {};
    std::size_t start = std::string::npos;
    std::size_t stop = 0;
    int index = 0;
    int taken = 0;
    for (std::size_t i = 0; i < end && taken < count;) {
        const std::size_t length = characterLength(static_cast<unsigned char>(text[i]));
        // A stray byte is skipped without advancing the character index. If it lies between two
        // taken characters, it still ends up inside the returned substring.
        if (length == 0) {
            ++i;
            continue;
        }
        if (index >= first) {
            if (start == std::string::npos)
                start = i;
            // The clamp stops a character cut short by the end, or by a zero byte, from reaching
            // past it.
            stop = std::min(i + length, end);
            ++taken;
        }
        ++index;
        i += length;
    }
    // A `first` at or beyond the character count takes nothing. For example, "aéb" with first 1
    // and count 1 yields bytes 1..3, "é".
    if (start == std::string::npos)
        return {};
    return text.substr(start, stop - start);
}

namespace {

constexpr std::size_t kSsidCapacity = 32;
const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

bool isControl(uint32_t codePoint)
{
    return codePoint <= 0x1F || (codePoint >= 0x7F && codePoint <= 0x9F);
}

} // namespace

std::string ssidDisplayText(const uint8_t* bytes, std::size_t length)
{
    // Each replaced byte adds three bytes, so 32 input bytes can give up to 96 output bytes.
    length = std::min(length, kSsidCapacity);
    std::string text;
    if (!bytes || length == 0 || bytes[0] == 0)
        return text;
    for (std::size_t i = 0; i < length;) {
        uint32_t codePoint = 0;
        const std::size_t size = utf8CharacterLength(bytes + i, length - i, &codePoint);
        // An invalid byte gets one replacement and only that byte is consumed, so decoding picks
        // up again at the next byte. For example A, 0xFF, B shows as A, U+FFFD, B.
        if (size == 0) {
            text += kReplacement;
            ++i;
            continue;
        }
        // This also catches a NUL after the first byte and the two-byte C1 controls.
        if (isControl(codePoint))
            text += kReplacement;
        else
            text.append(reinterpret_cast<const char*>(bytes + i), size);
        i += size;
    }
    return text;
}

std::string utf8ShortenMiddle(const std::string& text, int longest, int keep)
{
    return utf8ShortenMiddle(text, longest, keep, keep);
}

std::string utf8ShortenMiddle(const std::string& text, int longest, int head, int tail)
{
    const int length = utf8Length(text);
    if (length <= longest)
        return text;
    // The result has head + 3 + tail characters whatever `longest` is. For "abcdefghij" with
    // longest 8, head 3 and tail 2 it is "abc...ij".
    return utf8Truncate(text, 0, head) + "..." + utf8Truncate(text, length - tail, tail);
}

bool isValidUtf8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        const std::size_t size = utf8CharacterLength(bytes + i, text.size() - i, &codePoint);
        if (size == 0)
            return false;
        i += size;
    }
    return true;
}

namespace {

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::string utf8ShortenMiddleBytes(const std::string& text, std::size_t longest, std::size_t head,
                                   std::size_t tail)
{
    if (text.size() <= longest)
        return text;
    // The head ends where the next character would start past `head` bytes.
    std::size_t headEnd = std::min(head, text.size());
    // Example: "aé" (61 C3 A9) with head 2 stops at 1, because byte 2 continues é; the head is
    // "a".
    while (headEnd > 0 && headEnd < text.size() && isContinuationByte(text[headEnd]))
        --headEnd;
    // The tail starts at the first character boundary within its last bytes.
    std::size_t tailStart = text.size() - std::min(tail, text.size());
    while (tailStart < text.size() && isContinuationByte(text[tailStart]))
        ++tailStart;
    return text.substr(0, headEnd) + "..." + text.substr(tailStart);
}
