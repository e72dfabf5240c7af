#pragma once
// While it lives, the data folder's name leads to a folder that another
// running program holds: the program's own data folder is moved aside, and
// a folder made at its name is locked through a descriptor of its own, as
// another program that got there first, through a link, would lock it.
// The program's start has taken its locks first (FolderLocks::take), so
// its later lock of the data folder finds this one in use. The program's
// own folder comes back, in place of that one, when it ends.
#include <string>

namespace menutest {

class DataFolderOfAnotherProgram {
public:
    // `folder`: the data folder's path, ending with '/'.
    explicit DataFolderOfAnotherProgram(const std::string& folder);
    ~DataFolderOfAnotherProgram();
    DataFolderOfAnotherProgram(const DataFolderOfAnotherProgram&) = delete;
    DataFolderOfAnotherProgram& operator=(const DataFolderOfAnotherProgram&) = delete;

private:
    std::string folder_;
    std::string aside_;
    int lock_ = -1;
};

} // namespace menutest
