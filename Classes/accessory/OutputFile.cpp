#include "OutputFile.h"

#include "RetryLock.h"

OutputFile& OutputFile::getInstance()
{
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
    if (_file)
        std::fclose(_file);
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
