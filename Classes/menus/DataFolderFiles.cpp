/*
 * Lists the data folder's regular files whose names are valid UTF-8, skipping every other entry.
 * The listing is taken fresh on each call.
 */
#include "DataFolderFiles.h"

#include "DataFileNames.h"
#include "DirectoryListing.h"
#include "Utf8Text.h"

bool DataFolderFiles::list(const std::string& folder, std::vector<std::string>& names, std::string* error)
{
    names.clear();
    std::vector<DirectoryEntry> entries;
    if (!listDirectory(folder, entries, error))
        return false;
    // An entry is moved out of the listing only when kept; the rest are dropped with it.
    for (DirectoryEntry& entry : entries)
        if (entry.regularFile && isValidUtf8(entry.name))
            names.push_back(std::move(entry.name));
    return true;
}

std::vector<std::string> DataFolderFiles::captureFiles(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be read leaves names empty, because list clears it first, so this
    // returns no captures and no error.
    list(folder, names);
    std::vector<std::string> captures;
    for (std::string& name : names)
        if (DataFileNames::isCaptureFileName(name))
            captures.push_back(std::move(name));
    return captures;
}
