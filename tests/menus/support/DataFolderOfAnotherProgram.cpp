/*
 * Moves the data folder aside and makes an empty folder at its name. It holds an exclusive,
 * non-blocking flock on a descriptor of that folder. The destructor closes the descriptor, deletes
 * the new folder and renames the old one back.
 */
#include "DataFolderOfAnotherProgram.h"

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "FolderLocks.h"

namespace menutest {

namespace fs = std::filesystem;

// For "x/data/", lexically_normal keeps the trailing slash and parent_path drops it, giving
// "x/data" and the aside path "x/data aside".
DataFolderOfAnotherProgram::DataFolderOfAnotherProgram(const std::string& folder)
    : folder_(fs::path(folder).lexically_normal().parent_path().string())
    , aside_(folder_ + " aside")
{
    FolderLocks::take();
    fs::rename(folder_, aside_);
    fs::create_directory(folder_);
    lock_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::flock(lock_, LOCK_EX | LOCK_NB);
}

DataFolderOfAnotherProgram::~DataFolderOfAnotherProgram()
{
    ::close(lock_);
    // The flock went away with the close, before the folder is removed.
    fs::remove_all(folder_);
    fs::rename(aside_, folder_);
}

} // namespace menutest
