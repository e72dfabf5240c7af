#pragma once

#include <string>

// The file a save is written into before it takes its name: made in the
// destination's folder (or the data folder, for a name given later) under a
// temporary name (kCaptureSaveTemporaryPrefix
// and six characters), then moved into place or removed. The folder is held
// open from the start, so that both happen in it wherever it has gone
// meanwhile: a data folder renamed or moved during a save keeps the save,
// or loses its temporary, where it is now. Removed, with SQLite's companion
// files of it, when this goes, unless it was moved into place.
class SaveTemporary {
public:
    SaveTemporary() = default;
    ~SaveTemporary();
    SaveTemporary(const SaveTemporary&) = delete;
    SaveTemporary& operator=(const SaveTemporary&) = delete;

    // Makes the empty file beside `destination`. False, with errno, when
    // the folder cannot be opened or written.
    bool create(const std::string& destination);
    // Makes it in `folder` (ending with '/' or not), for a destination named
    // only later (moveIntoPlace's `name`).
    bool createIn(const std::string& folder);
    // Where it was made: SQLite opens it by this, at once.
    const std::string& path() const { return path_; }
    // The file, open for writing.
    int fd() const { return fd_; }
    // Gives it the destination's name in its folder, unless something has
    // that name there already, and syncs the folder: true only once the
    // name is on the disk. False, with errno, when it could not; a folder
    // that cannot be synced leaves no file under either name.
    bool moveIntoPlace();
    // The same under `name`, in the folder it was made in.
    bool moveIntoPlace(const std::string& name);
    // Removes it and SQLite's companions of it, in its folder; nothing once
    // it has been moved into place. Allocates nothing: it cleans up after a
    // failure, out of memory too.
    void remove() noexcept;

private:
    // The rename of moveIntoPlace, refusing an existing name.
    bool rename();

    int folder_ = -1;
    int fd_ = -1;
    std::string path_;
    std::string name_;
    std::string destinationName_;
    // Moved into place, or removed.
    bool done_ = false;
};
