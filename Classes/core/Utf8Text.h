#pragma once

#include <string>

// Measuring and cutting UTF-8 text by characters. Malformed input never
// makes them read outside the string. Both stop at a zero byte.

// The number of characters: bytes below 0x80 and lead bytes 0xC0..0xF7.
int utf8Length(const std::string& text);

// At most `count` characters starting at character index `first`; the
// length of a character comes from its lead byte, other bytes are skipped
// uncounted. The result never runs past the text.
std::string utf8Truncate(const std::string& text, int first, int count);
