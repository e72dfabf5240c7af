/*
 * Decodes and encodes UTF-8 one code point at a time. The decoder checks a single sequence,
 * returning its byte length, or 0 for malformed, overlong, truncated, surrogate or out-of-range
 * input; the encoder writes a code point back as one to four bytes.
 */
#include "cocos2d/Utf8.h"

namespace cocos2d {

std::size_t utf8CharacterLength(const uint8_t* bytes, std::size_t available, uint32_t* codePoint)
{
    if (available == 0)
        return 0;
    uint32_t ignored = 0;
    // Point at a local so the writes below need no null checks.
    if (!codePoint)
        codePoint = &ignored;
    const uint8_t lead = bytes[0];
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    std::size_t length;
    uint32_t value;
    uint32_t minimum;
    // Lead bytes 0xC0 and 0xC1 fall to the else branch, since they could only start overlong
    // two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (available < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    // The minimum check rejects overlong forms: E0 80 80 decodes to 0, below 0x800, so 0 is
    // returned.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

std::string encodeUtf8(uint32_t codePoint)
{
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x110000) {
        // For U+1F600 the four bytes come out as F0 9F 98 80.
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

} // namespace cocos2d
