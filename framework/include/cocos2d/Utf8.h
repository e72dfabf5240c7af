#pragma once
// One UTF-8 character, checked strictly: the settings store decides with it
// what XML can carry, and the program's text helpers build on it; and one
// written, as typed characters reach text fields.
#include <cstddef>
#include <cstdint>
#include <string>

namespace cocos2d {

// The length in bytes of the valid UTF-8 character at bytes[0..available),
// 0 when none starts there (bad lead byte, missing or bad continuation,
// overlong form, surrogate, beyond U+10FFFF). `codePoint` (may be null)
// receives its value.
std::size_t utf8CharacterLength(const uint8_t* bytes, std::size_t available, uint32_t* codePoint);

// The UTF-8 bytes of a code point; empty beyond U+10FFFF.
std::string encodeUtf8(uint32_t codePoint);

} // namespace cocos2d
