#pragma once
// File access: resource lookup through search paths, whole-file reads, the
// per-user writable folder and a few file-system operations.
//
// Resource root: $TREVALO_RESOURCE_ROOT when set, else "Resources" next to
// the executable when that folder exists, else <exe dir>/../share/trevalo/
// Resources. It is always absolute: a relative one is taken from the folder
// the program was started in, once, so that the paths made from it lead to
// the same files wherever they are read. Writable path:
// $TREVALO_WRITABLE_PATH when set, else $XDG_DATA_HOME (or ~/.local/share)
// + "/trevalo/"; always ends with '/', created on first request.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cocos2d/Data.h"

namespace cocos2d {

class FileUtils {
public:
    // Never null; kept for the life of the process.
    static FileUtils* getInstance();

    // A relative name is tried under each search path in order (root +
    // path + "/" + name; "" is the root itself; an absolute search path is
    // used as it is). Absolute names are returned unchanged when the file
    // exists. Empty when nothing is found.
    std::string fullPathForFilename(const std::string& filename) const;
    void setSearchPaths(const std::vector<std::string>& searchPaths);
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }
    void addSearchPath(const std::string& path, bool front = false);
    // Absolute, ending with '/'.
    const std::string& getDefaultResourceRootPath() const { return _resourceRoot; }
    // A relative path is taken from the folder the program was started in
    // (see noteStart; the current folder where that was not noted).
    void setDefaultResourceRootPath(const std::string& path);

    // Whole file through the search paths; null Data when missing or
    // unreadable (quietly: callers poll for files).
    Data getDataFromFile(const std::string& filename) const;
    // The whole file at `path` (no search paths) when it is a regular file.
    // The check is made on the opened descriptor, and the open never waits:
    // a FIFO or a device at the path is refused at once, even one swapped
    // in after the name was looked at. A file of more than `limit` bytes is
    // refused with EFBIG, by its size before anything is read, or once a
    // file that grows while it is read passes it: no more than `limit` and
    // a piece is ever held.
    static bool readRegularFile(const std::string& path, std::string* contents,
                                std::size_t limit = static_cast<std::size_t>(-1));
    std::string getStringFromFile(const std::string& filename) const;
    bool writeStringToFile(const std::string& content, const std::string& fullPath) const;
    bool writeDataToFile(const Data& data, const std::string& fullPath) const;

    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }
    // Regular file, through the search paths for relative names.
    bool isFileExist(const std::string& filename) const;
    bool isDirectoryExist(const std::string& dirPath) const;
    // Creates missing parents too; true when the folder exists afterwards.
    bool createDirectory(const std::string& dirPath) const;
    bool removeDirectory(const std::string& dirPath) const;
    bool removeFile(const std::string& filePath) const;
    // Removes the regular files of `folder` whose names `matches` accepts;
    // links, FIFOs and folders are left alone whatever their names.
    static void removeRegularFilesIf(const std::string& folder,
                                     const std::function<bool(const std::string&)>& matches);
    // The same in the folder open as `folder`, wherever it is now.
    static void removeRegularFilesIf(int folder, const std::function<bool(const std::string&)>& matches);
    // Renames folder + oldName to folder + newName; fails (false) when the
    // new name already exists, which is never replaced. On failure errno
    // says why (EEXIST for a name that exists).
    bool renameFile(const std::string& path, const std::string& oldName, const std::string& name) const;
    bool renameFile(const std::string& oldFullPath, const std::string& newFullPath) const;
    // Forces to the disk the entry that names the file at `path` in its
    // folder (a rename onto it, or its creation): until then a power cut
    // may take the name back. Whoever writes a file under a temporary name
    // and renames it calls this after the rename and before it tells
    // anyone that the file is saved. False, with errno set, when the folder
    // cannot be opened or its sync fails (a failing disk); a file system
    // that syncs no folders counts as done.
    static bool syncFolderOf(const std::string& path);
    // The same of the folder open as `folder`: one that has been renamed or
    // moved since it was opened is synced where it is now.
    static bool syncFolder(int folder);
    // -1 when missing.
    long getFileSize(const std::string& filepath) const;

    std::string getWritablePath() const;
    // Overrides the writable path ('/' appended when missing).
    void setWritablePath(const std::string& writablePath);

    // Notes where the program was started: the working directory, and the
    // program's own file from `programPath` (argv[0]: a path, taken from
    // that folder when relative, or a name looked up on PATH, as the shell
    // found it), with its links resolved. Called by main before anything
    // else (and before getInstance), while the working directory is still
    // the one the program was started in.
    static void noteStart(const char* programPath);
    // The program's own folder, absolute, ending with '/': from
    // /proc/self/exe, else (no /proc: a chroot, a sandbox) from the program
    // noted at the start, else the folder it was started in.
    static std::string getExecutableDirectory();

private:
    FileUtils();
    std::string resolveResourceRoot() const;

    std::vector<std::string> _searchPaths;
    std::string _resourceRoot;
    mutable std::string _writablePath;
    mutable std::mutex _writableMutex;
};

} // namespace cocos2d
