#pragma once
// One UTF-8 character, checked strictly: the settings store decides with it
// what XML can carry, and the program's text helpers build on it.
#include <cstddef>
#include <cstdint>

namespace cocos2d {

// The length in bytes of the valid UTF-8 character at bytes[0..available),
// 0 when none starts there (bad lead byte, missing or bad continuation,
// overlong form, surrogate, beyond U+10FFFF). `codePoint` (may be null)
// receives its value.
std::size_t utf8CharacterLength(const uint8_t* bytes, std::size_t available, uint32_t* codePoint);

} // namespace cocos2d
