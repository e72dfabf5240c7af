#pragma once

#include "CaptureFile.h"

#include <string>

// The capture file a replay opens, taken as the file picker listed it: the
// regular file at its name. The picker lists no link, FIFO or device, but
// one may be put at the name before the open: a symbolic link there is
// never followed (it may lead to any file of the user's, outside the data
// folder too), and nothing but a regular file is read. SQLite resolves a
// link in a database's path before it opens it, so the file SQLite opened
// is checked against the name afterwards (isAt).
class ListedCapture {
public:
    // What lies at `path`, not followed: a symbolic link (Link) or
    // anything but a regular file (NotRegularFile), with `path` named;
    // None for a regular file, and for nothing there or a name that cannot
    // be looked at (its open then fails as any file's that cannot be
    // opened).
    static CaptureFile::BesideFault faultAt(const std::string& path);
    // Opens the regular file at `path` for reading, never through a link
    // nor waiting on a FIFO: its descriptor (the caller closes it), or -1
    // with `fault` saying what lies there (None, with errno, when it could
    // not be opened for another reason).
    static int open(const std::string& path, CaptureFile::BesideFault& fault);
    // The file open as `fd` is the regular file at `path` now, the name not
    // followed.
    static bool isAt(int fd, const std::string& path);
};
