#include "cocos2d/LineBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace cocos2d {

namespace {

// Building an iterator loads its rules, which costs far more than a
// paragraph: each thread keeps its own pair (an iterator is not shared
// between threads).
struct Iterators {
    std::unique_ptr<icu::BreakIterator> rules;
    std::unique_ptr<icu::BreakIterator> phrases;
};

std::unique_ptr<icu::BreakIterator> lineIterator(const char* locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createLineInstance(icu::Locale(locale), status));
    return U_SUCCESS(status) ? std::move(iterator) : nullptr;
}

Iterators& iterators()
{
    thread_local Iterators its{lineIterator("ja@lb=strict"), lineIterator("ja@lb=strict;lw=phrase")};
    return its;
}

int32_t lineBreakClass(char32_t c)
{
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK);
}

// A mark or joiner that belongs to the character before it.
bool continuesCharacter(int32_t cls)
{
    return cls == U_LB_COMBINING_MARK || cls == U_LB_ZWJ;
}

// What the rules never let a line start with.
bool startsNoLine(int32_t cls)
{
    switch (cls) {
    case U_LB_CLOSE_PUNCTUATION:
    case U_LB_CLOSE_PARENTHESIS:
    case U_LB_NONSTARTER:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
    case U_LB_EXCLAMATION:
    case U_LB_INFIX_NUMERIC:
    case U_LB_BREAK_SYMBOLS:
    case U_LB_GLUE:
    case U_LB_COMBINING_MARK:
    case U_LB_ZWJ:
        return true;
    default:
        return false;
    }
}

// What the rules never let a line end with.
bool endsNoLine(int32_t cls)
{
    return cls == U_LB_OPEN_PUNCTUATION || cls == U_LB_GLUE || cls == U_LB_ZWJ;
}

bool isSeparator(char32_t c)
{
    return c == U'/' || c == U'_' || c == U'-' || c == U'.';
}

// Raises to `rank` the breaks `iterator` finds in `text` (UTF-16; `offsets`
// maps each character of the paragraph to its first unit there) that rank
// at least `lowest` and below `rank`.
// The rules let a line break after any hyphen that a letter follows, which
// parts a file name such as "site.db-wal" where a blank before it would
// serve: a hyphen inside a word stays a separator, taken only where the
// line has no better place.
bool hyphenInWord(const std::u32string& paragraph, std::size_t i)
{
    return i >= 2 && paragraph[i - 1] == U'-' && lineBreakClass(paragraph[i - 2]) != U_LB_SPACE &&
           lineBreakClass(paragraph[i]) != U_LB_SPACE;
}

void markBreaks(icu::BreakIterator* iterator, const icu::UnicodeString& text, const std::vector<int32_t>& offsets,
                const std::u32string& paragraph, LineBreaks::Rank lowest, LineBreaks::Rank rank,
                std::vector<uint8_t>& ranks)
{
    if (!iterator)
        return;
    iterator->setText(text);
    std::size_t i = 1;
    for (int32_t unit = iterator->following(0); unit != icu::BreakIterator::DONE; unit = iterator->next()) {
        while (i < ranks.size() && offsets[i] < unit)
            ++i;
        if (i >= ranks.size())
            break;
        if (offsets[i] == unit && ranks[i] >= lowest && ranks[i] < rank && !hyphenInWord(paragraph, i))
            ranks[i] = rank;
    }
}

} // namespace

std::vector<uint8_t> LineBreaks::rank(const std::u32string& paragraph)
{
    const std::size_t n = paragraph.size();
    std::vector<uint8_t> ranks(n, NONE);
    if (n < 2)
        return ranks;

    int32_t before = lineBreakClass(paragraph[0]);
    for (std::size_t i = 1; i < n; ++i) {
        const int32_t cls = lineBreakClass(paragraph[i]);
        if (continuesCharacter(cls) || before == U_LB_ZWJ)
            ranks[i] = NONE;
        else if (startsNoLine(cls) || endsNoLine(before))
            ranks[i] = CHARACTER;
        else if (isSeparator(paragraph[i - 1]) && !isSeparator(paragraph[i]))
            ranks[i] = SEPARATOR;
        else
            ranks[i] = CHARACTER_KEPT;
        before = cls;
    }

    // The iterators read UTF-16: characters beyond the first plane take
    // two units.
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(paragraph.data()), static_cast<int32_t>(n));
    std::vector<int32_t> offsets(n);
    int32_t unit = 0;
    for (std::size_t i = 0; i < n; ++i) {
        offsets[i] = unit;
        unit += paragraph[i] >= 0x10000 && paragraph[i] <= 0x10FFFF ? 2 : 1;
    }
    Iterators& its = iterators();
    markBreaks(its.rules.get(), text, offsets, paragraph, NONE, RULE, ranks);
    // Phrases only choose among the breaks the rules allow.
    markBreaks(its.phrases.get(), text, offsets, paragraph, RULE, PHRASE, ranks);
    return ranks;
}

} // namespace cocos2d
