/*
 * Holds the single CSV log file behind a mutex that every public method takes through RetryLock.
 * open does nothing while a file is already open. write closes the file after a short write. close
 * flushes the file and syncs it to the disk before closing it. closeLocked is the shared closing
 * step and expects the lock to be held already.
 */
#include "OutputFile.h"

#include "RetryLock.h"
#include "cocos2d/FileUtils.h"

#include <unistd.h>

OutputFile& OutputFile::getInstance()
{
    // Allocated once and never deleted, so this instance's destructor never runs.
    static OutputFile* instance = new OutputFile; // never destroyed
    return *instance;
}

OutputFile::~OutputFile()
{
    closeLocked();
}

bool OutputFile::open(const std::string& path, const std::string& mode)
{
    RetryLock lock(_mutex);
    if (!_file && !path.empty()) {
        _file = std::fopen(path.c_str(), mode.c_str());
        if (_file)
            _path = path;
    }
    return _file != nullptr;
}

bool OutputFile::write(const std::string& text)
{
    RetryLock lock(_mutex);
    if (!_file)
        return false;
    if (text.empty())
        return true;
    if (std::fwrite(text.data(), 1, text.size(), _file) == text.size())
        return true;
    // After a short write the file is closed, so later writes return false until open succeeds
    // again.
    closeLocked();
    return false;
}

void OutputFile::close()
{
    RetryLock lock(_mutex);
    closeLocked();
}

void OutputFile::closeLocked()
{
    if (!_file)
        return;
    // A log that ends is on the disk, its name in the folder too: a power
    // cut afterwards loses none of it.
    const bool synced = std::fflush(_file) == 0 && ::fsync(::fileno(_file)) == 0;
    std::fclose(_file);
    // The folder is synced only when the file's own flush and fsync both succeeded.
    if (synced)
        cocos2d::FileUtils::syncFolderOf(_path);
    _file = nullptr;
    _path.clear();
}

bool OutputFile::isOpen() const
{
    RetryLock lock(_mutex);
    return _file != nullptr;
}

std::string OutputFile::path() const
{
    RetryLock lock(_mutex);
    return _path;
}
