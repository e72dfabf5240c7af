#pragma once

#include <string>
#include <vector>

// The files of the data folder as the file pickers list them: the regular
// files (never a folder, a device or a link) whose names are valid UTF-8,
// in the order the system lists them. A name that is not valid UTF-8
// cannot be shown, typed or chosen, so it is left out. Each listed name is
// a single path component: data folder + name is its path.
class DataFolderFiles {
public:
    // Every listed file. False, with the system's reason in `error` (when
    // given) and no names, when the folder cannot be read.
    static bool list(const std::string& folder, std::vector<std::string>& names, std::string* error = nullptr);
    // The capture files among them (DataFileNames::isCaptureFileName).
    static std::vector<std::string> captureFiles(const std::string& folder);
};
