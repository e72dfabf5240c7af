#pragma once
// A file system that refuses to write, for the time a FailingWrites lives:
// every write of SQLite's unix files fails with the errno given (ENOSPC for
// a full disk, EDQUOT over a quota, EIO for a failing disk), the way the
// system fails it. A full file system cannot be mounted in a test; this
// replaces the write calls in SQLite's own table of system calls, the seam
// SQLite offers for it. Reads and opens work as before. One at a time.
class FailingWrites {
public:
    explicit FailingWrites(int error);
    ~FailingWrites();
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;
};
