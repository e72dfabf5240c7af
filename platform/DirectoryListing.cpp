/*
 * Lists the entries of a folder and removes one regular file from it. Both judge entries without
 * following links. Removal checks and unlinks the name relative to one open folder descriptor.
 */
#include "DirectoryListing.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isSingleComponent(const std::string& name)
{
    // The NUL check matters because a std::string can hold one, and c_str would cut the name
    // there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// An open folder, closed when it goes.
class FolderHandle {
public:
    explicit FolderHandle(const std::string& folder)
        : _fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~FolderHandle()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int fd() const { return _fd; }

private:
    int _fd;
};

bool isRegularFileAt(int folder, const char* name)
{
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW judges a link itself, so a link to a regular file is not taken for one.
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

} // namespace

bool listDirectory(const std::string& folder, std::vector<DirectoryEntry>& entries, std::string* error)
{
    entries.clear();
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    const int fd = ::dirfd(dir);
    for (;;) {
        // readdir returns null both at the end and on error; only a changed errno tells them
        // apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        DirectoryEntry listed;
        listed.name = name;
        // d_type answers without a look-up where the file system fills it
        // in; DT_LNK and the others are never regular files.
        if (entry->d_type == DT_REG)
            listed.regularFile = true;
        else if (entry->d_type == DT_UNKNOWN)
            listed.regularFile = isRegularFileAt(fd, entry->d_name);
        // On a later read error the entries gathered so far stay in the vector, though the call
        // returns false.
        entries.push_back(std::move(listed));
    }
    // Saved before closedir, which may change errno.
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        if (error)
            *error = std::strerror(readError);
        return false;
    }
    return true;
}

bool pathEntryExists(const std::string& path)
{
    struct stat info {};
    // lstat, so a dangling link still counts as present.
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool removeFileInFolder(const std::string& folder, const std::string& name)
{
    if (!isSingleComponent(name))
        return false;
    FolderHandle handle(folder);
    // Checking and unlinking through the same descriptor resolves the folder path only once for
    // both steps.
    if (handle.fd() < 0 || !isRegularFileAt(handle.fd(), name.c_str()))
        return false;
    return ::unlinkat(handle.fd(), name.c_str(), 0) == 0;
}
