/*
 * Finds and reads resource files and manages a writable data folder on POSIX systems. Relative
 * names are looked up through an ordered list of search paths, each joined to a resource root
 * unless it is absolute. The root comes from an environment variable, a Resources folder beside
 * the executable, or one under a share folder above it. noteStart should run before the first
 * getInstance, because the constructor fixes the root from the recorded start place. Reads go
 * through a size-capped descriptor read, and renames refuse to replace an existing file.
 */
#include "cocos2d/FileUtils.h"

#include <sys/stat.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace cocos2d {

namespace {

std::string withTrailingSlash(std::string path)
{
    // Empty stays empty instead of becoming "/", so an unknown path never turns into the root
    // folder.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

bool statIs(const std::string& path, mode_t type)
{
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

bool pathExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::string envValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Where the program was started, as main noted it: the working directory
// of the start and the program's own file found from argv[0], both
// absolute; empty when not noted or not found.
struct StartPlace {
    std::string folder;
    std::string program;
};

StartPlace& startPlace()
{
    // Filled only by noteStart; until then both fields are empty and callers fall back.
    static StartPlace place;
    return place;
}

std::string currentFolder()
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    // An error, such as a deleted working folder, gives an empty string.
    return ec ? std::string() : folder.string();
}

// `path` as an absolute path: a relative one is taken from the folder the
// program was started in (or, where that was not noted, the current one).
// Empty when no folder can be had.
std::string absoluteFromStart(const std::string& path)
{
    // lexically_normal folds "." and ".." as text without touching the disk; for example,
    // /a/b/../c becomes /a/c.
    if (!path.empty() && path[0] == '/')
        return std::filesystem::path(path).lexically_normal().string();
    const std::string folder = startPlace().folder.empty() ? currentFolder() : startPlace().folder;
    if (folder.empty())
        return "";
    return (std::filesystem::path(folder) / path).lexically_normal().string();
}

// The file that a command named without a '/' runs: the first executable
// regular file of that name in the folders of PATH, as the shell looks.
std::string findOnSearchPath(const std::string& name)
{
    const std::string searchPath = envValue("PATH");
    std::size_t start = 0;
    // The <= lets the loop see an entry after a trailing colon: PATH "/bin:" checks /bin and then
    // ".". An empty PATH checks only ".".
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        // An empty entry is the working directory.
        const std::string folder = end == start ? "." : searchPath.substr(start, end - start);
        const std::string candidate = folder + "/" + name;
        // Requires a regular file the process may execute, so folders and non-executables of that
        // name are skipped.
        if (statIs(candidate, S_IFREG) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

} // namespace

FileUtils* FileUtils::getInstance()
{
    // Never destroyed: exit-time code (settings, analytics) still uses it.
    static FileUtils* instance = new FileUtils();
    return instance;
}

// The single empty search path means the resource root itself is searched by default.
FileUtils::FileUtils() : _searchPaths{""}, _resourceRoot(resolveResourceRoot()) {}

void FileUtils::noteStart(const char* programPath)
{
    StartPlace& place = startPlace();
    // The start folder is recorded even without a program path, so relative paths can still
    // resolve from it.
    place.folder = currentFolder();
    place.program.clear();
    if (!programPath || !*programPath)
        return;
    const std::string started = programPath;
    // A name containing a slash is taken as a path; a bare name is looked up in PATH.
    const std::string file = started.find('/') == std::string::npos ? findOnSearchPath(started) : started;
    if (file.empty())
        return;
    // Links resolved, as /proc/self/exe gives it: a link to the program
    // elsewhere leads to the folder beside the program itself.
    std::error_code ec;
    // canonical fails on a missing file or an empty path, and program then stays empty.
    const std::filesystem::path program = std::filesystem::canonical(absoluteFromStart(file), ec);
    if (!ec && statIs(program.string(), S_IFREG))
        place.program = program.string();
}

std::string FileUtils::getExecutableDirectory()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // is_absolute guards against a relative link target.
    if (!ec && exe.is_absolute())
        return withTrailingSlash(exe.parent_path().string());
    // No /proc (a chroot or a sandbox without it): the program as it was
    // started, else the folder it was started in.
    const StartPlace& place = startPlace();
    if (!place.program.empty())
        return withTrailingSlash(std::filesystem::path(place.program).parent_path().string());
    // Last fallback is the start folder, or the current one if noteStart never ran; the result is
    // empty if neither is known.
    return withTrailingSlash(absoluteFromStart("."));
}

std::string FileUtils::resolveResourceRoot() const
{
    // An environment override wins, and a relative one is taken from the start folder.
    std::string configured = envValue("TREVALO_RESOURCE_ROOT");
    if (!configured.empty())
        return withTrailingSlash(absoluteFromStart(configured));
    const std::string exeDir = getExecutableDirectory();
    // Example: /opt/game/bin/ with a Resources folder gives /opt/game/bin/Resources/; otherwise
    // the folder under ../share is used, normalised, so the root lies under /opt/game/share/.
    if (statIs(exeDir + "Resources", S_IFDIR))
        return exeDir + "Resources/";
    return withTrailingSlash(absoluteFromStart(exeDir + "../share/trevalo/Resources"));
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    _resourceRoot = withTrailingSlash(absoluteFromStart(path));
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    // Replaces the list wholesale; an empty list makes every relative lookup fail.
    _searchPaths = searchPaths;
}

void FileUtils::addSearchPath(const std::string& path, bool front)
{
    if (front)
        _searchPaths.insert(_searchPaths.begin(), path);
    else
        _searchPaths.push_back(path);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    if (filename.empty())
        return "";
    // An absolute name bypasses the search paths and is returned only if it exists.
    if (isAbsolutePath(filename))
        return pathExists(filename) ? filename : "";
    // The first hit in list order wins, so a path added at the front overrides later ones.
    // Example: with root /r/, paths "hd" and "", and file a.png, /r/hd/a.png is tried before
    // /r/a.png.
    for (const std::string& searchPath : _searchPaths) {
        std::string base = isAbsolutePath(searchPath) ? searchPath : _resourceRoot + searchPath;
        std::string candidate = withTrailingSlash(base) + filename;
        // Any kind of entry counts here, folders included; isFileExist and isDirectoryExist check
        // the type afterwards.
        if (pathExists(candidate))
            return candidate;
    }
    return "";
}

Data FileUtils::getDataFromFile(const std::string& filename) const
{
    Data data;
    const std::string path = fullPathForFilename(filename);
    std::string bytes;
    // An empty file and a failed read both leave data as constructed, so the caller cannot tell
    // them apart.
    if (!path.empty() && readRegularFile(path, &bytes) && !bytes.empty())
        data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return data;
}

bool FileUtils::readRegularFile(const std::string& path, std::string* contents, std::size_t limit)
{
    contents->clear();
    // O_NONBLOCK keeps open from blocking on a FIFO, which the regular-file check then rejects.
    // O_NOCTTY stops a terminal from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // errno is saved right after fstat, so close cannot overwrite the reason before it is
    // restored.
    int error = errno;
    // The upfront size check rejects large files without reading them. The loop checks again
    // because the file may grow during the read.
    if (ok && static_cast<unsigned long long>(info.st_size) > limit) {
        ok = false;
        error = EFBIG;
    }
    char buffer[65536];
    while (ok) {
        const ssize_t count = ::read(fd, buffer, sizeof(buffer));
        if (count > 0 && contents->size() + static_cast<std::size_t>(count) > limit) {
            ok = false;
            error = EFBIG;
        } else if (count > 0) {
            contents->append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            error = errno;
        }
    }
    ::close(fd);
    // On failure contents is emptied and errno holds the saved reason, for example EFBIG when the
    // limit was exceeded.
    if (!ok) {
        contents->clear();
        errno = error;
    }
    return ok;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const
{
    Data data = getDataFromFile(filename);
    if (data.isNull())
        return "";
    return std::string(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
}

bool FileUtils::writeStringToFile(const std::string& content, const std::string& fullPath) const
{
    FILE* file = std::fopen(fullPath.c_str(), "wb");
    if (!file)
        return false;
    // A short write or a failing close, which can report delayed write errors, both count as
    // failure.
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) const
{
    // Null data writes an empty file, truncating any old contents.
    return writeStringToFile(
        data.isNull() ? std::string() : std::string(reinterpret_cast<const char*>(data.getBytes()), data.getSize()),
        fullPath);
}

bool FileUtils::isFileExist(const std::string& filename) const
{
    return statIs(fullPathForFilename(filename), S_IFREG);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    // Absolute paths are tested directly, and relative ones go through the search paths.
    if (isAbsolutePath(dirPath))
        return statIs(dirPath, S_IFDIR);
    return statIs(fullPathForFilename(dirPath), S_IFDIR);
}

bool FileUtils::createDirectory(const std::string& dirPath) const
{
    if (dirPath.empty())
        return false;
    std::error_code ec;
    // The error is ignored and the result read from the disk, so a folder that already exists
    // gives true.
    std::filesystem::create_directories(dirPath, ec);
    return statIs(dirPath, S_IFDIR);
}

bool FileUtils::removeDirectory(const std::string& dirPath) const
{
    if (!statIs(dirPath, S_IFDIR))
        return false;
    std::error_code ec;
    // remove_all deletes links inside the folder, not their targets.
    std::filesystem::remove_all(dirPath, ec);
    return !ec;
}

bool FileUtils::removeFile(const std::string& filePath) const
{
    // unlink removes the name only and fails on folders.
    return !filePath.empty() && ::unlink(filePath.c_str()) == 0;
}

void FileUtils::removeRegularFilesIf(const std::string& folder,
                                     const std::function<bool(const std::string&)>& matches)
{
    // O_DIRECTORY makes a path that is not a folder fail here.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    removeRegularFilesIf(fd, matches);
    ::close(fd);
}

void FileUtils::removeRegularFilesIf(int folder, const std::function<bool(const std::string&)>& matches)
{
    // A listing of its own: the folder's descriptor keeps its offset.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    // fdopendir takes over listed, so closedir below closes it; only the failure path closes it by
    // hand.
    DIR* directory = ::fdopendir(listed);
    if (!directory) {
        ::close(listed);
        return;
    }
    // The listing includes "." and "..", which the regular-file check skips even if matches
    // accepts them.
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW judges a link as a link, so links to regular files are left in
        // place.
        if (matches(name) && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(folder, name.c_str(), 0);
    }
    ::closedir(directory);
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldName, const std::string& name) const
{
    const std::string folder = withTrailingSlash(path);
    // Both names are resolved within the same folder.
    return renameFile(folder + oldName, folder + name);
}

bool FileUtils::renameFile(const std::string& oldFullPath, const std::string& newFullPath) const
{
    if (oldFullPath.empty() || newFullPath.empty()) {
        errno = ENOENT;
        return false;
    }
    // RENAME_NOREPLACE makes the check and the rename a single step, failing with EEXIST when the
    // target exists.
    if (::renameat2(AT_FDCWD, oldFullPath.c_str(), AT_FDCWD, newFullPath.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS means the file system or kernel lacks the flag. Other errors, EEXIST
    // included, are returned as they are.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without no-replace renames: check, then rename.
    if (pathExists(newFullPath)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(oldFullPath.c_str(), newFullPath.c_str()) == 0;
}

bool FileUtils::syncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // Example: /a/b gives /a, /b gives /, and a bare b gives the working folder ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = syncFolder(fd);
    // The errno from fsync is kept across close.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool FileUtils::syncFolder(int folder)
{
    // Folders that cannot be synced (EINVAL, ENOTSUP) count as success.
    return ::fsync(folder) == 0 || errno == EINVAL || errno == ENOTSUP;
}

long FileUtils::getFileSize(const std::string& filepath) const
{
    struct stat info {};
    // Absolute paths skip the search. The result is -1 when the file is not found or cannot be
    // stat'ed.
    const std::string path = isAbsolutePath(filepath) ? filepath : fullPathForFilename(filepath);
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<long>(info.st_size);
}

std::string FileUtils::getWritablePath() const
{
    // The lock covers the first-use creation as well as the read.
    std::lock_guard<std::mutex> lock(_writableMutex);
    if (_writablePath.empty()) {
        // Order: an environment override, then the XDG data folder, then ~/.local/share.
        std::string path = envValue("TREVALO_WRITABLE_PATH");
        if (path.empty()) {
            std::string dataHome = envValue("XDG_DATA_HOME");
            if (dataHome.empty())
                dataHome = envValue("HOME") + "/.local/share";
            path = dataHome + "/trevalo";
        }
        _writablePath = withTrailingSlash(path);
        std::error_code ec;
        // A creation failure is ignored, and the path is returned anyway.
        std::filesystem::create_directories(_writablePath, ec);
    }
    return _writablePath;
}

void FileUtils::setWritablePath(const std::string& writablePath)
{
    std::lock_guard<std::mutex> lock(_writableMutex);
    // A path set here is returned as given; getWritablePath does not create it.
    _writablePath = withTrailingSlash(writablePath);
}

} // namespace cocos2d
