#pragma once

#include <string>

// File-system side of capture databases: SQLite URIs for paths, and the
// steps that let a capture file appear under its name only when complete.
class CaptureFile {
public:
    // A "file:" URI naming `path` exactly, whatever characters it holds,
    // read-only when asked.
    static std::string uri(const std::string& path, bool readOnly);
    // The same, read-only, for a file read as if nothing changed it while
    // it is open: SQLite takes no lock on it and creates nothing beside it
    // (a database in WAL mode would otherwise get its "-wal" and "-shm"
    // files, which stay), and reads only the file itself, not a log left
    // beside it. Renaming another file to its name changes nothing read:
    // the file that was opened stays open.
    static std::string immutableUri(const std::string& path);

    // Anything is at the path (a dangling link counts).
    static bool exists(const std::string& path);
    // Both paths name the same file once links and "." / ".." are resolved.
    static bool samePath(const std::string& a, const std::string& b);

    // Creates a new empty file in the folder of `destination` and returns
    // its path.
    static bool createTemporaryBeside(const std::string& destination, std::string* temporary);
    // Renames `from` to `to` unless something already exists at `to`.
    static bool moveIntoPlace(const std::string& from, const std::string& to);
    // Deletes a database file with its "-journal", "-wal" and "-shm"
    // companions; missing files are no error.
    static void removeWithJournals(const std::string& path) noexcept;

    // Makes every file SQLite opens in this process go through one check of
    // the opened descriptor: the file is opened without waiting, and one
    // that is not a regular file, a folder or a character device (a FIFO,
    // a socket, a block device) is refused as if it could not be opened.
    // A FIFO put where a capture file was listed would otherwise hold the
    // opening thread, and the store's mutex, until something writes into
    // it; and since SQLite keeps the descriptor that was checked, nothing
    // can be swapped in between. Idempotent; called before a connection
    // opens.
    static void refuseFilesThatBlock();
};
