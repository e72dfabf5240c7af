#pragma once

#include <string>
#include <vector>

// The entries of a folder and the removal of one of its files, for the
// menus that list and manage the data folder.
//
// Names are single path components taken as the system gives their bytes;
// a path is always folder + name, so a listed name never leads elsewhere.

struct DirectoryEntry {
    std::string name;
    // A regular file itself: not a folder, device, socket or pipe, and not
    // a link (links are not followed, whatever they point at).
    bool regularFile = false;
};

// The entries of `folder` in the order the system lists them, without "."
// and "..". False, with the system's error text in `error` (when given),
// when the folder cannot be read.
bool listDirectory(const std::string& folder, std::vector<DirectoryEntry>& entries, std::string* error = nullptr);

// Whether anything at all stands at `path`: a file, a folder, a link
// (dangling ones too) or any other entry.
bool pathEntryExists(const std::string& path);

// Removes the regular file `name` of `folder`. Refuses (false) a name that
// is not one path component, and an entry that is a folder or a link or
// anything else but a regular file; never follows a link.
bool removeFileInFolder(const std::string& folder, const std::string& name);
