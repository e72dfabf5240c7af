#pragma once
// Where a paragraph may break into lines, and how good each place is.
//
// The Unicode line-breaking rules decide, with the strict Japanese rules
// (ICU's "ja@lb=strict"): no line starts with closing punctuation, a small
// kana or a prolonged sound mark, none ends with an opening bracket, and
// numbers, words and file names stay whole. Among those places the ones
// between Japanese phrases (ICU's phrase breaking) come first, so that a
// verb such as 「しました」 moves to the next line whole where it can. A word
// longer than a line still has to break: at its separators ("/", "_", "-",
// ".") first, then between any two characters. A hyphen inside a word is
// such a separator only, though the rules allow a break after it: a name
// such as "site.db-wal" moves to the next line whole where it can.
#include <cstdint>
#include <string>
#include <vector>

namespace cocos2d {

class LineBreaks {
public:
    // Better places rank higher; a line breaks at the highest rank it has.
    enum Rank : uint8_t {
        NONE = 0,      // never: it would part a character from its marks
        CHARACTER,     // between any two characters
        CHARACTER_KEPT, // between two characters, though not before a closing mark or after an opening one
        SEPARATOR,     // after a separator inside a word
        RULE,          // allowed by the rules, inside a Japanese phrase
        PHRASE,        // allowed by the rules: after a blank, between phrases
    };

    // The rank of a break before each character of `paragraph` (no line
    // breaks in it); the first is NONE. Usable from any thread.
    static std::vector<uint8_t> rank(const std::u32string& paragraph);
};

} // namespace cocos2d
