#include "DescriptorVfs.h"

#include "DataFolders.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>

namespace {

sqlite3_vfs* unixVfs = nullptr;

// The unix VFS resolves every symbolic link of a database's path and
// opens the database, its log and its index by the path it resolved
// them to, the folders' names: for a path through a descriptor, whose
// folder may have been renamed, or another put at its name, since. This
// one takes an absolute path as it is given, so that every file of the
// database is opened through the descriptor.
int keepPathAsGiven(sqlite3_vfs*, const char* path, int size, char* out)
{
    if (path[0] != '/')
        return unixVfs->xFullPathname(unixVfs, path, size, out);
    const std::size_t length = std::strlen(path);
    if (size <= 0 || length >= static_cast<std::size_t>(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, path, length + 1);
    return SQLITE_OK;
}

} // namespace

bool DescriptorVfs::holds(const std::string& path)
{
    const std::size_t start = std::strlen(kDescriptorPathStart);
    if (path.compare(0, start, kDescriptorPathStart) != 0)
        return false;
    std::size_t digits = start;
    while (digits < path.size() && std::isdigit(static_cast<unsigned char>(path[digits])))
        ++digits;
    return digits > start && digits < path.size() && path[digits] == '/';
}

const char* DescriptorVfs::name()
{
    static sqlite3_vfs vfs;
    static const char* registered = [] () -> const char* {
        unixVfs = sqlite3_vfs_find("unix");
        if (!unixVfs)
            return nullptr;
        vfs = *unixVfs;
        vfs.pNext = nullptr;
        vfs.zName = "trevalo-descriptor-path";
        vfs.xFullPathname = &keepPathAsGiven;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
    }();
    return registered;
}
