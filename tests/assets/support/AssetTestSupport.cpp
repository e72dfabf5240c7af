/*
 * Gives the asset tests their paths, file contents and text checks. The two roots come from
 * environment variables, and an unset variable yields an empty string. codeLiterals walks source
 * folders below sourceRoot() and passes each file through readFile into stringLiterals.
 * readManifest reads the manifest below the same root. decodeUtf8 and formatConversions each check
 * a single string on its own, and no function keeps state between calls.
 */
#include "AssetTestSupport.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace assettest {

namespace {

// An unset variable and one set to an empty value both give an empty string, so callers cannot
// tell them apart.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isIdentifierChar(char c)
{
    // The cast keeps std::isalnum defined for bytes above 0x7F, which a plain char may hold as
    // negative values.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

std::string sourceRoot() { return environment("TREVALO_SOURCE_DIR"); }
std::string resourceRoot() { return environment("TREVALO_RESOURCE_ROOT"); }

bool readFile(const std::string& path, std::string& contents)
{
    // Binary mode keeps line endings byte for byte. Only a failed open returns false, and then
    // contents is left as it was.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    contents = buffer.str();
    return true;
}

// Scans forward once, with one branch per token start. The comment, character and string branches
// each move i past their whole token, so a quote inside a comment or a comment marker inside a
// string never starts a token. An unterminated comment or raw string ends the scan and drops the
// rest.
std::vector<std::string> stringLiterals(const std::string& s)
{
    std::vector<std::string> out;
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const char c = s[i];
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            // The newline itself is left for the next pass, which steps over it as an ordinary
            // character.
            i = s.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            i = s.find("*/", i + 2);
            if (i == std::string::npos)
                break;
            i += 2;
        } else if (c == '\'') {
            // A quote right after a digit or letter is a digit separator (1'000).
            if (i > 0 && isIdentifierChar(s[i - 1])) {
                ++i;
                continue;
            }
            // A backslash skips the character after it, so '\'' ends at its third quote. The ++i
            // below then steps past that closing quote.
            for (++i; i < n && s[i] != '\''; ++i) {
                if (s[i] == '\\')
                    ++i;
            }
            ++i;
        } else if (c == '"') {
            // A quote after R opens a raw string only when no name character comes before the R,
            // or when that character is 8, u, U or L. Otherwise a name ending in R just before a
            // quote is read as an ordinary string.
            if (i > 0 && s[i - 1] == 'R' && (i < 2 || !isIdentifierChar(s[i - 2]) || s[i - 2] == '8' || s[i - 2] == 'u'
                                             || s[i - 2] == 'U' || s[i - 2] == 'L')) {
                const size_t open = s.find('(', i);
                if (open == std::string::npos)
                    break;
                // The closing sequence is ')' plus the delimiter plus a quote. For R"ab(hi)ab" the
                // delimiter is ab, close is )ab" and the text kept is hi, with any newlines and
                // quotes inside it.
                const std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
                const size_t end = s.find(close, open);
                if (end == std::string::npos)
                    break;
                out.push_back(s.substr(open + 1, end - open - 1));
                i = end + close.size();
                continue;
            }
            // An ordinary literal ends at its closing quote or at the end of its line. A backslash
            // and the character after it are both kept, so \" stays in the text and does not end
            // it. L"..." and u8"..." land here too, with the prefix left out of the text, and
            // adjacent literals come back as separate entries.
            std::string text;
            for (++i; i < n && s[i] != '"' && s[i] != '\n'; ++i) {
                if (s[i] == '\\' && i + 1 < n)
                    text += s[i++];
                text += s[i];
            }
            out.push_back(text);
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// For each folder below sourceRoot(), reads every regular file whose extension is one of six C/C++
// ones, compared case-sensitively. Each literal is recorded with its file's path, and unreadable
// files are skipped. The order follows directory iteration, which the standard leaves unspecified.
std::vector<Literal> codeLiterals(const std::vector<std::string>& folders)
{
    std::vector<Literal> out;
    for (const std::string& folder : folders) {
        const fs::path root = fs::path(sourceRoot()) / folder;
        if (!fs::is_directory(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file()
                || (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".cc" && ext != ".c" && ext != ".inl"))
                continue;
            std::string contents;
            if (!readFile(entry.path().string(), contents))
                continue;
            for (std::string& text : stringLiterals(contents))
                out.push_back({entry.path().string(), std::move(text)});
        }
    }
    return out;
}

// A missing or unreadable manifest yields an empty list rather than an error.
std::vector<ManifestEntry> readManifest()
{
    std::vector<ManifestEntry> entries;
    std::string contents;
    if (!readFile(sourceRoot() + "/Resources/assets.manifest", contents))
        return entries;
    std::istringstream lines(contents);
    std::string line;
    while (std::getline(lines, line)) {
        // Only a '#' in the first column marks a comment. An indented '#' line is read as an
        // entry.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        ManifestEntry entry;
        // Lines with fewer than two words are skipped. The first word is the kind and the second
        // is the path.
        if (!(words >> entry.kind >> entry.path))
            continue;
        std::string check;
        while (words >> check) {
            const size_t eq = check.find('=');
            // Each further word splits at its first '='. "max-height=10" gives max-height → 10, a
            // bare "tint" gives tint → empty, and a repeated key keeps its last value.
            entry.checks[check.substr(0, eq)] = eq == std::string::npos ? "" : check.substr(eq + 1);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// googletest finds this by argument-dependent lookup and prints the path in place of the struct's
// raw bytes.
void PrintTo(const ManifestEntry& entry, std::ostream* out) { *out << entry.path; }

// codePoints is cleared first, so after a false return it holds only the code points decoded
// before the bad byte.
bool decodeUtf8(const std::string& text, std::vector<char32_t>& codePoints)
{
    codePoints.clear();
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte fixes how many continuation bytes follow: none for 0xxxxxxx, one for
        // 110xxxxx, two for 1110xxxx and three for 11110xxx. A continuation byte, or any byte from
        // 0xF8 up, is rejected as a lead.
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        // Rejects a sequence cut off by the end of the text. size() - 1 cannot wrap, because the
        // loop runs only while i < size().
        if (extra < 0 || i + extra > text.size() - 1)
            return false;
        // 0x3F >> extra keeps the lead's payload bits (5, 4 or 3 of them). For C3 A9 that is 0x03,
        // and then (0x03 << 6) | 0x29 gives 0xE9.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        codePoints.push_back(cp);
        i += extra + 1;
    }
    return true;
}

// Parses each '%' as flags, width, precision, length letters and one conversion character. A "%%"
// is stepped over and yields nothing.
std::vector<std::string> formatConversions(const std::string& f)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%')
            continue;
        const size_t start = i++;
        if (i < f.size() && f[i] == '%')
            continue;
        while (i < f.size() && std::string("-+ #0").find(f[i]) != std::string::npos)
            ++i;
        bool star = false;
        // Reads a width or a precision: an optional '*', then digits. A '*' in either one sets
        // star, and such a conversion is returned as written.
        auto number = [&] {
            if (i < f.size() && f[i] == '*') {
                star = true;
                ++i;
            }
            while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])))
                ++i;
        };
        number();
        if (i < f.size() && f[i] == '.') {
            ++i;
            number();
        }
        std::string length;
        while (i < f.size() && std::string("hlLqjzt").find(f[i]) != std::string::npos)
            length += f[i++];
        // A format that ends in the middle of a conversion returns that tail as written and stops.
        if (i >= f.size()) {
            out.push_back(f.substr(start));
            break;
        }
        const char conversion = f[i];
        // Only int arguments are folded to "%d": no length, or h/hh, which promote to int. So
        // "%5hhx" gives "%d" and "%-8.3s" gives "%s", while "%ld" and "%*d" are returned as
        // written.
        const bool intLength = length.empty() || length == "h" || length == "hh";
        if (!star && intLength && std::string("diouxXc").find(conversion) != std::string::npos)
            out.push_back("%d");
        else if (!star && length.empty() && conversion == 's')
            out.push_back("%s");
        else
            out.push_back(f.substr(start, i - start + 1));
    }
    return out;
}

} // namespace assettest
