#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// The process-wide holder of the one output file the CSV data log writes
// through. Rows are written on the thread that runs the stream parser while
// connection changes close the file from another, so every operation takes
// the holder's own lock.
class OutputFile {
public:
    static OutputFile& getInstance();

    // Opens path with mode when no file is open and the path is not empty.
    // True when a file is open afterwards (an open file is kept and the new
    // path ignored).
    bool open(const std::string& path, const std::string& mode);
    // Writes all bytes; a short write closes the file and returns false.
    // False when no file is open.
    bool write(const std::string& text);
    // Forces what was written, and the file's name in its folder, to the
    // disk, and closes the file.
    void close();
    bool isOpen() const;
    std::string path() const;

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

private:
    void closeLocked();

    mutable std::mutex _mutex;
    std::string _path;
    std::FILE* _file = nullptr;
};
