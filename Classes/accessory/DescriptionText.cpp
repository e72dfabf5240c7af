/*
 * Formats description lines into one growing string through a fixed 256-byte stack buffer, and
 * turns byte arrays into lower-case hex.
 */
#include "DescriptionText.h"

#include <cstdarg>
#include <cstdio>

void DescriptionText::line(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the untruncated length, so a 300-character line appends only the 255
    // buffered characters; an empty or failed format still adds the newline.
    if (n > 0)
        _text.append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
    _text += '\n';
}

std::string DescriptionText::hex(const uint8_t* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}
