#include "DataFolders.h"

#include "AppConstants.h"
#include "FolderLocks.h"
#include "Localization.h"
#include "ValueFormat.h"
#include "cocos2d.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const kCaptureSaveTemporaryPrefix = ".capture-save-";
const char* const kReportTemporaryPrefix = ".report-";
const char* const kReplaySnapshotPrefix = ".replay-";
const char* const kDescriptorPathStart = "/proc/self/fd/";

namespace {

const char* const kScreenshotTemporarySuffix = ".part";

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// `count` letters or digits from `at` to the end of `text`.
bool mkstempTail(const std::string& text, std::size_t at, std::size_t count)
{
    if (text.size() != at + count)
        return false;
    for (std::size_t i = at; i < text.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// One or more digits.
bool isNumber(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// "." name "." process "." serial ".part"
bool isScreenshotTemporary(const std::string& name)
{
    const std::string part = kScreenshotTemporarySuffix;
    if (name.size() < 2 || name[0] != '.' || !endsWith(name, part))
        return false;
    const std::string stem = name.substr(1, name.size() - 1 - part.size());
    const std::size_t serialDot = stem.rfind('.');
    if (serialDot == std::string::npos || serialDot == 0)
        return false;
    const std::size_t processDot = stem.rfind('.', serialDot - 1);
    return processDot != std::string::npos && processDot > 0 &&
           isNumber(stem.substr(processDot + 1, serialDot - processDot - 1)) && isNumber(stem.substr(serialDot + 1));
}

// Creates the folder at `path` (its parent is there) unless it is one
// already: empty when it is a folder, else the system's words for what
// stands in the way.
std::string makeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return "";
    const int error = errno;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return "";
    // Something that is no folder has the name.
    return std::strerror(error == EEXIST ? ENOTDIR : error);
}

// The TEMP folder in the data folder open as `data`, made first where
// `make` asks and it is missing, opened without following a link in its
// place: the descriptor, or -1 with errno saying why.
int openTempFolder(int data, bool make)
{
    int madeError = 0;
    if (make && ::mkdirat(data, "TEMP", 0777) != 0 && errno != EEXIST)
        madeError = errno;
    const int fd = ::openat(data, "TEMP", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A folder that could not be made is missing for that reason.
    if (fd < 0 && errno == ENOENT && madeError != 0)
        errno = madeError;
    return fd;
}

// The TEMP folder that lockedTempFolder opened last, -1 before.
std::atomic<int> lockedTemp{-1};

// The same device and inode.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` leads to the folder open as `folder`.
bool leadsTo(const std::string& path, int folder)
{
    struct stat there {};
    struct stat held {};
    return ::stat(path.c_str(), &there) == 0 && ::fstat(folder, &held) == 0 && sameFile(there, held);
}

// Why no path leads to the TEMP folder that the start locked.
std::string unreachableReason()
{
    return formatString(localizedString("LOCKED_TEMP_FOLDER_UNREACHABLE_REASON").c_str(),
                        std::string(kDescriptorPathStart, std::strlen(kDescriptorPathStart) - 1).c_str());
}

// Why nothing is written into the data folder at `path`.
std::string heldElsewhere(const std::string& path)
{
    return formatString(localizedString("DATA_FOLDER_HELD_ELSEWHERE_REASON").c_str(), path.c_str());
}

std::string ensureFolder(const std::string& path)
{
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    if (!files->isDirectoryExist(path))
        files->createDirectory(path);
    return path;
}

} // namespace

std::string writableFolderPath()
{
    std::string path = cocos2d::FileUtils::getInstance()->getWritablePath();
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string dataFolderPath()
{
    const std::string path = ensureFolder(dataFolderLocation());
    FolderLocks::holdDataFolder(path);
    return path;
}

std::string dataFolderPathToWrite(std::string* refusal)
{
    const std::string path = ensureFolder(dataFolderLocation());
    if (FolderLocks::holdDataFolder(path) != FolderLocks::Outcome::InUse)
        return path;
    if (refusal)
        *refusal = heldElsewhere(path);
    return "";
}

std::string dataFolderLocation()
{
    return writableFolderPath() + AppConstants::kProductShortName + "/";
}

std::string tempFolderPath()
{
    return ensureFolder(dataFolderPath() + "TEMP/");
}

std::string tempFolderFailure()
{
    const std::string data = dataFolderLocation();
    const std::string problem = makeFolder(data);
    if (!problem.empty())
        return problem;
    if (FolderLocks::holdDataFolder(data) == FolderLocks::Outcome::InUse)
        return heldElsewhere(data);
    return makeFolder(data + "TEMP/");
}

std::string tempFolderLocation()
{
    return dataFolderLocation() + "TEMP/";
}

std::string lockedTempFolder(std::string* failure, bool* unreachable)
{
    const int data = FolderLocks::dataFolderDescriptor();
    if (data < 0)
        return "";
    const int temp = openTempFolder(data, true);
    if (temp < 0) {
        if (failure)
            *failure = std::strerror(errno);
        return "";
    }
    lockedTemp = temp;
    // Through the descriptor, the one way a path can name this very
    // folder: a path by the folders' names goes wherever those names lead
    // when it is used.
    const std::string throughDescriptor = kDescriptorPathStart + std::to_string(temp) + "/";
    if (leadsTo(throughDescriptor, temp))
        return throughDescriptor;
    // No /proc/self/fd: by the folder's own path, checked as late as can
    // be, just before the caller makes anything by it.
    const std::string byPath = tempFolderLocation();
    if (leadsTo(byPath, temp))
        return byPath;
    if (failure)
        *failure = unreachableReason();
    if (unreachable)
        *unreachable = true;
    return "";
}

bool isInLockedTempFolder(const std::string& file, std::string* failure)
{
    const std::size_t slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    struct stat there {};
    struct stat held {};
    const int temp = lockedTemp;
    const bool in = temp >= 0 && ::lstat(file.c_str(), &there) == 0 && S_ISREG(there.st_mode) &&
                    ::fstatat(temp, name.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(there, held);
    if (!in && failure)
        *failure = unreachableReason();
    return in;
}

void removeDataFolderLeftovers(int folder)
{
    cocos2d::FileUtils::removeRegularFilesIf(folder, isDataFolderTemporary);
    const int temp = openTempFolder(folder, false);
    if (temp < 0)
        return;
    cocos2d::FileUtils::removeRegularFilesIf(temp, isDataFolderTemporary);
    ::close(temp);
}

std::string screenshotTemporaryName(const std::string& name, unsigned serial)
{
    return "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(serial) + kScreenshotTemporarySuffix;
}

bool isDataFolderTemporary(const std::string& name)
{
    for (const std::string prefix : {kCaptureSaveTemporaryPrefix, kReplaySnapshotPrefix}) {
        if (!startsWith(name, prefix))
            continue;
        for (const char* companion : {"", "-journal", "-wal", "-shm"})
            if (endsWith(name, companion) && mkstempTail(name.substr(0, name.size() - std::strlen(companion)),
                                                         prefix.size(), 6))
                return true;
        return false;
    }
    if (startsWith(name, kReportTemporaryPrefix))
        return mkstempTail(name, std::strlen(kReportTemporaryPrefix), 6);
    // The report preview's screenshot, which lives while the preview is open.
    if (name == AppConstants::kTemporaryImageName)
        return true;
    // The PNG writer writes a screenshot's temporary under a temporary of
    // its own: that name + ".part" + the process.
    const std::string part = kScreenshotTemporarySuffix;
    const std::size_t writer = name.rfind(part);
    if (writer != std::string::npos && isNumber(name.substr(writer + part.size())))
        return isScreenshotTemporary(name.substr(0, writer));
    return isScreenshotTemporary(name);
}
