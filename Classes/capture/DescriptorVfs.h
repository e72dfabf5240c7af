#pragma once

#include <string>

// Paths through a folder's descriptor, and the SQLite VFS that opens them.
//
// Such a path is made in core, by lockedTempFolder (DataFolders): the
// TEMP folder of the data folder the start locked, named as
// kDescriptorPathStart, the number of a descriptor the program holds open
// on that folder, and '/'. Only the kernel's /proc/self/fd resolves it,
// to the very folder the descriptor holds, wherever that folder is now.
// Capture tells such a path by that form alone, here and nowhere else.
class DescriptorVfs {
public:
    // Whether `path` goes through a folder's descriptor: it starts with
    // kDescriptorPathStart, a descriptor's number and '/'.
    static bool holds(const std::string& path);

    // The name of a VFS for SQLite's "vfs=" URI parameter that opens a
    // database at such a path, its log and its index by the path as it is
    // given, never by the names SQLite would otherwise resolve its links to
    // (the folders' names, which may lead elsewhere by now): all are made in
    // that folder. It is the unix VFS otherwise, with the same table of
    // system calls (CaptureFile::refuseFilesThatBlock replaces some).
    // Registered once, on first use; null when there is no unix VFS.
    static const char* name();
};
