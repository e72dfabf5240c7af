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
        if (length == 0) {
            ++i;
            continue;
        }
        if (index >= first) {
            if (start == std::string::npos)
                start = i;
            stop = std::min(i + length, end);
            ++taken;
        }
        ++index;
        i += length;
    }
    if (start == std::string::npos)
        return {};
    return text.substr(start, stop - start);
}
