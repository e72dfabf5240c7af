#include "CaptureFile.h"

#include "DataFolders.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// SQLite's own open(2), replaced by openChecked.
using OpenCall = int (*)(const char*, int, int);
OpenCall sqliteOpen = nullptr;

// SQLite opens its databases and journals (regular files), folders to
// flush them, and /dev/urandom or /dev/null (character devices). Opening
// never waits; the flags SQLite asked for are restored on what is kept.
int openChecked(const char* path, int flags, int mode)
{
    const int fd = sqliteOpen(path, flags | O_NONBLOCK, mode);
    if (fd < 0)
        return fd;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISCHR(info.st_mode))) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

std::string CaptureFile::uri(const std::string& path, bool readOnly)
{
    static const char hex[] = "0123456789ABCDEF";
    // An absolute path gets an empty authority, so "//x" stays a path.
    std::string text = !path.empty() && path[0] == '/' ? "file://" : "file:";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    if (readOnly)
        text += "?mode=ro";
    return text;
}

std::string CaptureFile::immutableUri(const std::string& path)
{
    return uri(path, true) + "&immutable=1";
}

bool CaptureFile::exists(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // A status we cannot read counts as present: never write over it.
    return status.type() != fs::file_type::not_found;
}

bool CaptureFile::samePath(const std::string& a, const std::string& b)
{
    std::error_code errorA;
    std::error_code errorB;
    const fs::path canonicalA = fs::weakly_canonical(fs::absolute(a, errorA), errorA);
    const fs::path canonicalB = fs::weakly_canonical(fs::absolute(b, errorB), errorB);
    if (errorA || errorB)
        return a == b;
    return canonicalA == canonicalB;
}

bool CaptureFile::createTemporaryBeside(const std::string& destination, std::string* temporary)
{
    fs::path folder = fs::path(destination).parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / (std::string(kCaptureSaveTemporaryPrefix) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    fchmod(fd, 0644);
    ::close(fd);
    *temporary = name.data();
    return true;
}

bool CaptureFile::moveIntoPlace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace rename: a hard link also refuses
    // an existing name.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    // Nor hard links (FAT media): check, then rename.
    return !exists(to) && rename(from.c_str(), to.c_str()) == 0;
}

void CaptureFile::removeWithJournals(const std::string& path) noexcept
{
    // Without allocating: it cleans up after a failure, out of memory too.
    char name[PATH_MAX + 16];
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        if (std::snprintf(name, sizeof name, "%s%s", path.c_str(), suffix) < static_cast<int>(sizeof name))
            unlink(name);
}

void CaptureFile::refuseFilesThatBlock()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (!vfs || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        sqliteOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        if (sqliteOpen)
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openChecked));
    });
}
