// Helpers shared by the asset tests: where the sources and the built
// resources are, reading files, the string literals of the program's code,
// the asset manifest, UTF-8 decoding and printf-format conversions.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace assettest {

// The source tree and the built resource root (set by the test main).
std::string sourceRoot();
std::string resourceRoot();

bool readFile(const std::string& path, std::string& contents);

// One string literal found in a source file.
struct Literal {
    std::string file;
    std::string text; // as written between the quotes (escapes not decoded)
};

// String literals of one C/C++ source text, skipping comments and character
// literals; raw strings are returned whole.
std::vector<std::string> stringLiterals(const std::string& source);

// String literals of every C/C++ source below the given folders of the
// source tree (folders that do not exist yet are skipped).
std::vector<Literal> codeLiterals(const std::vector<std::string>& folders);

// One line of Resources/assets.manifest.
struct ManifestEntry {
    std::string kind; // image, font, text, folder, fragment, runtime
    std::string path;
    std::map<std::string, std::string> checks; // "tint" -> "", "max-height" -> "10"
};
std::vector<ManifestEntry> readManifest();

// Test parameters print as their path.
void PrintTo(const ManifestEntry& entry, std::ostream* out);

// Code points of a UTF-8 text; false when the text is not valid UTF-8.
bool decodeUtf8(const std::string& text, std::vector<char32_t>& codePoints);

// The conversions of a printf format, each as "%d" (any integer conversion
// of an int argument), "%s" (a C string) or the conversion as written when it
// is anything else (which no caller in the program passes).
std::vector<std::string> formatConversions(const std::string& format);

} // namespace assettest
