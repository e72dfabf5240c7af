#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cocos2d/Utf8.h"

// Measuring and cutting UTF-8 text by characters. Malformed input never
// makes them read outside the string. Both stop at a zero byte.

// The number of characters: bytes below 0x80 and lead bytes 0xC0..0xF7.
int utf8Length(const std::string& text);

// At most `count` characters starting at character index `first`; the
// length of a character comes from its lead byte, other bytes are skipped
// uncounted. The result never runs past the text.
std::string utf8Truncate(const std::string& text, int first, int count);

// utf8CharacterLength(bytes, available, codePoint): the length of the valid
// UTF-8 character at bytes[0..available), 0 when none starts there.
using cocos2d::utf8CharacterLength;

// Display text of an SSID as heard over the air: up to 32 arbitrary bytes
// (invalid UTF-8, NUL and control characters included). At most the first
// 32 bytes count; valid UTF-8 is kept, and every byte that starts no valid
// character, and every control character (U+0000..U+001F, U+007F..U+009F),
// shows as U+FFFD. An SSID whose first byte is 0 is a hidden network: the
// empty text. The raw bytes stay what identifies the network; this text is
// only ever shown.
std::string ssidDisplayText(const uint8_t* bytes, std::size_t length);

// `text` when it has at most `longest` characters, else its first `keep`
// characters, "..." and its last `keep` characters (utf8Length counts).
std::string utf8ShortenMiddle(const std::string& text, int longest, int keep);
// The same with `head` characters before the "..." and `tail` after it.
std::string utf8ShortenMiddle(const std::string& text, int longest, int head, int tail);

// Whether every byte of `text` belongs to a well-formed UTF-8 character (no
// overlong form, surrogate or code point beyond U+10FFFF). A zero byte is
// a character like any other here.
bool isValidUtf8(const std::string& text);

// `text` when it is at most `longest` bytes long, else its first whole
// characters that fit in `head` bytes, "...", and its last whole characters
// that fit in `tail` bytes. Cuts fall on character boundaries only (a byte
// that is not a UTF-8 continuation byte), so no character is ever split;
// for ASCII the cuts are exactly `head` and `tail` bytes.
std::string utf8ShortenMiddleBytes(const std::string& text, std::size_t longest, std::size_t head,
                                   std::size_t tail);
