/*
 * Sets a folder to mode 0555 while the object lives and to 0755 afterwards. The capability member
 * is declared after mode_, so it is built after the chmod and destroyed before the restore.
 */
#include "ReadOnlyFolder.h"

#include <sys/stat.h>

namespace menutest {

ReadOnlyFolder::Mode::Mode(const std::string& path)
    : folder(path)
{
    ::chmod(folder.c_str(), 0555);
}

ReadOnlyFolder::Mode::~Mode()
{
    ::chmod(folder.c_str(), 0755);
}

ReadOnlyFolder::ReadOnlyFolder(const std::string& folder)
    : mode_(folder)
{
}

ReadOnlyFolder::~ReadOnlyFolder() = default;

} // namespace menutest
