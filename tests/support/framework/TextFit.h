#pragma once
// What the tests share that lay texts out in a language and a window size
// and check that each fits.
#include <ostream>
#include <string>

#include "cocos2d.h"

namespace fwtest {

// A language of the text table: the locale that chooses it, and a text of
// the table in it, to tell that the table was loaded in that language.
struct Language {
    const char* locale;
    const char* sample;
};

// One case: a language and a window size.
struct TextCase {
    Language language;
    int width;
    int height;
};

// "ja_724x483".
std::string caseName(const TextCase& c);
void PrintTo(const TextCase& c, std::ostream* out);

// The width a label's text is drawn at: its widest line, after shrinking
// and scaling.
float drawnWidth(const cocos2d::Label* label);

} // namespace fwtest
