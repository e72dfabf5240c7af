#pragma once

#include <cstddef>
#include <string>

// The names a user types for files of the data folder: a capture file to
// save (the history menu) and the new name of a file (the data-log file
// manager). A name is one path component in the data folder and nothing
// more: no folder separator of either kind, not "." or "..", no leading "."
// (such names are hidden here, and the program's in-progress files start
// with one), no zero byte, at most 255 bytes.
class DataFileNames {
public:
    // The longest file name a folder holds, in bytes.
    static constexpr std::size_t kMaxNameBytes = 255;

    enum class Check {
        Valid,
        // Nothing left to name a file with: the empty-name alert.
        Empty,
        // Not a plain file name of the data folder: the invalid-name alert.
        Invalid,
    };

    // The capture file name for the text typed in the history menu's entry:
    // blanks, tabs and line breaks dropped from both ends, tabs and line
    // breaks inside deleted, ".db" appended unless the name ends in ".db" in
    // any letter case. `fileName` receives the name when it is valid.
    static Check captureFileName(const std::string& typed, std::string* fileName);
    // The new name of a renamed file, taken as typed (no extension added).
    static Check renameTarget(const std::string& typed);

    // A name that is one plain path component of the data folder (above).
    static bool isPlainFileName(const std::string& name);
    // A capture file's name: the text after its last "." is "db" in any
    // letter case (".DB" and "run.db" are; "run.db3", "run.sqlite" and "db"
    // are not).
    static bool isCaptureFileName(const std::string& name);

private:
    // The text holds a folder separator of either kind.
    static bool hasSeparator(const std::string& text);
};
