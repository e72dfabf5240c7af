/*
 * Turns typed text into a single file name for the data folder, or rejects it. captureFileName
 * trims the text, adds ".db" where it is missing, then applies the same isPlainFileName check that
 * renameTarget uses on the raw text.
 */
#include "DataFileNames.h"

#include <algorithm>
#include <cctype>

namespace {

bool isEndBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isInnerBreak(char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

} // namespace

bool DataFileNames::hasSeparator(const std::string& text)
{
    return text.find_first_of("/\\") != std::string::npos;
}

bool DataFileNames::isPlainFileName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxNameBytes && name.front() != '.' && !hasSeparator(name) &&
           name.find('\0') == std::string::npos;
}

bool DataFileNames::isCaptureFileName(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    // The last dot must leave exactly two characters after it: "x.db" has size 4 and its dot at 1,
    // giving 3. A name with no dot, such as "db", fails.
    if (dot == std::string::npos || name.size() - dot != 3)
        return false;
    return std::tolower(static_cast<unsigned char>(name[dot + 1])) == 'd' &&
           std::tolower(static_cast<unsigned char>(name[dot + 2])) == 'b';
}

DataFileNames::Check DataFileNames::captureFileName(const std::string& typed, std::string* fileName)
{
    const auto first = std::find_if_not(typed.begin(), typed.end(), isEndBlank);
    const auto last = std::find_if_not(typed.rbegin(), typed.rend(), isEndBlank).base();
    std::string name;
    // When the text is all blanks, first reaches the end and last falls back to the beginning, so
    // nothing is copied and the result is Empty.
    if (first < last)
        std::copy_if(first, last, std::back_inserter(name), [](char c) { return !isInnerBreak(c); });
    if (name.empty())
        return Check::Empty;
    // Appending happens before the length check. A 253-byte name becomes 256 bytes and is Invalid.
    // ".db" counts as a capture name, so nothing is added, but its leading dot makes it Invalid.
    if (!isCaptureFileName(name))
        name += ".db";
    if (!isPlainFileName(name))
        return Check::Invalid;
    if (fileName)
        *fileName = name;
    return Check::Valid;
}

DataFileNames::Check DataFileNames::renameTarget(const std::string& typed)
{
    // Nothing is trimmed here, so a name with a trailing blank is checked, and kept, as typed.
    if (typed.empty())
        return Check::Empty;
    return isPlainFileName(typed) ? Check::Valid : Check::Invalid;
}
