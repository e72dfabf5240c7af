#include "SaveTemporary.h"

#include "CaptureFile.h"
#include "DataFolders.h"
#include "cocos2d/FileUtils.h"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Six letters or digits, as mkstemp would make them.
std::string randomTail()
{
    static const char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof characters) - 2);
    std::string tail(6, ' ');
    for (char& c : tail)
        c = characters[pick(generator)];
    return tail;
}

} // namespace

SaveTemporary::~SaveTemporary()
{
    remove();
    if (fd_ >= 0)
        ::close(fd_);
    if (folder_ >= 0)
        ::close(folder_);
}

bool SaveTemporary::create(const std::string& destination)
{
    const std::string::size_type slash = destination.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : destination.substr(0, slash);
    if (!createIn(folder))
        return false;
    destinationName_ = slash == std::string::npos ? destination : destination.substr(slash + 1);
    return true;
}

bool SaveTemporary::createIn(const std::string& in)
{
    if (folder_ >= 0 || in.empty())
        return false;
    std::string folder = in;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        return false;
    // Made in the folder held open: the file is where the folder is.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = kCaptureSaveTemporaryPrefix + randomTail();
        fd_ = ::openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ >= 0) {
            // Readable as every capture of the folder, whatever the mask.
            ::fchmod(fd_, 0644);
            name_ = name;
            path_ = (folder == "/" ? "" : folder) + "/" + name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool SaveTemporary::moveIntoPlace(const std::string& name)
{
    destinationName_ = name;
    return moveIntoPlace();
}

bool SaveTemporary::moveIntoPlace()
{
    if (fd_ < 0 || done_ || destinationName_.empty()) {
        errno = EINVAL;
        return false;
    }
    if (!rename())
        return false;
    done_ = true;
    // Saved only once the rename is on the disk: until then a power cut
    // could leave the copy under its temporary name alone, which the next
    // start removes. A folder that cannot be synced fails the save, which
    // then leaves no file, as every failed save does (what was being saved
    // is still where it was copied from).
    if (cocos2d::FileUtils::syncFolder(folder_))
        return true;
    const int error = errno;
    ::unlinkat(folder_, destinationName_.c_str(), 0);
    errno = error;
    return false;
}

bool SaveTemporary::rename()
{
    const char* from = name_.c_str();
    const char* to = destinationName_.c_str();
    if (::renameat2(folder_, from, folder_, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace rename: a hard link also refuses
    // an existing name.
    if (::linkat(folder_, from, folder_, to, 0) == 0) {
        ::unlinkat(folder_, from, 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    // Nor hard links (FAT media): check, then rename.
    struct stat info {};
    if (::fstatat(folder_, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder_, from, folder_, to) == 0;
}

void SaveTemporary::remove() noexcept
{
    if (folder_ < 0 || name_.empty() || done_)
        return;
    CaptureFile::removeWithJournalsAt(folder_, name_);
    done_ = true;
}
