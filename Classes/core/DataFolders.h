#pragma once

#include <string>

// The framework's writable folder, ending with '/': it holds the settings
// file and the data folder.
std::string writableFolderPath();

// The folder that holds saved capture files, data logs, screenshots and
// reports: the writable folder + "Trevalo/". Created when missing, and
// locked for this program (FolderLocks::holdDataFolder).
std::string dataFolderPath();
// The same for what writes or removes in the folder: its path; or, where
// another running program holds the folder that the path now leads to (a
// link put there, or a folder made at its name, that the other program
// locked while no one held it), empty, with a text saying so in `refusal`
// (when given): this program writes and removes nothing there, and the
// caller fails as for a folder that cannot be written.
std::string dataFolderPathToWrite(std::string* refusal);
// The same path, but nothing is created: for what only looks into the
// folder or removes from it, which must not make again a data folder that
// was renamed or deleted.
std::string dataFolderLocation();

// The data folder's "TEMP/" sub-folder (the live capture database).
// Created when missing, the data folder locked as dataFolderPath does.
std::string tempFolderPath();
// Creates the data folder, locked as dataFolderPath does, and its TEMP
// folder where they are missing: empty when both are folders, else the
// system's words for what stopped the first that is not, or, where
// another running program holds the data folder, the refusal of
// dataFolderPathToWrite (nothing is made in it).
std::string tempFolderFailure();

// Where tempFolderPath leads, nothing created: for what only names it.
std::string tempFolderLocation();

// The TEMP folder of the data folder that the start opened and locked
// (FolderLocks::dataFolderDescriptor), made there where it is missing, as
// a path that leads to that very folder, ending with '/'. A link in TEMP's
// place is not followed: it could lead into any other folder. Empty when
// the start opened no data folder (go by tempFolderPath then), or when
// TEMP cannot be made or opened there, with the system's words in
// `failure`.
//
// The path goes through a descriptor of the folder ("/proc/self/fd/N/"):
// whatever another process puts at the data folder's path, or renames,
// meanwhile, that path leads to this folder, and so does every name made
// from it, for SQLite too. The descriptor is never closed, so that the
// path stays good for as long as a database made in the folder is open.
// Where that path leads nowhere (/proc is not mounted, or /proc/self/fd
// is hidden, as in a sandbox or a chroot), the folder's own path
// (tempFolderLocation) is given instead, once it is found to lead to this
// very folder (the same device and inode): such a path goes wherever the
// names lead when it is used, so what is made by it is checked again once
// it is made (isInLockedTempFolder). Where neither leads to the folder,
// empty, with words saying so in `failure`, and `unreachable` (when
// given) set.
std::string lockedTempFolder(std::string* failure, bool* unreachable = nullptr);
// Whether the path `file` leads (its last name not followed) to the
// regular file of that name in the TEMP folder that lockedTempFolder gave
// last (no link there followed). When it does not, `failure` (when given)
// gets the words of an unreachable folder (see lockedTempFolder).
bool isInLockedTempFolder(const std::string& file, std::string* failure);
// How such a path starts: then come the descriptor's number and '/'. The
// capture code tells a path through a descriptor by that form (its
// DescriptorVfs), and opens it as it is given.
extern const char* const kDescriptorPathStart;

// Removes from the data folder open as `folder`, and from its TEMP folder
// (not through a link), the temporary files that a program ended midway
// left there (isDataFolderTemporary; regular files only), through those
// descriptors, wherever their paths lead by now. Only the program that
// holds the locks of the writable folder and of the data folder
// (FolderLocks) may: the files of a running program look the same.
void removeDataFolderLeftovers(int folder);

// The temporary files the program writes into the data folder: those it
// renames into place once complete, a capture save (the prefix and
// mkstemp's six characters, with SQLite's "-journal", "-wal" or "-shm"
// beside it), a report (the prefix and six characters) and a screenshot
// (screenshotTemporaryName, and the PNG writer's own temporary of it: that
// name + ".part" + its process); and the report preview's screenshot
// (AppConstants::kTemporaryImageName), removed when the preview closes.
extern const char* const kCaptureSaveTemporaryPrefix;
// In the TEMP folder: the private copy of a capture being opened for
// replay (the prefix and mkstemp's six characters, with SQLite's
// "-journal", "-wal" or "-shm" beside it), removed once the replay has it
// open.
extern const char* const kReplaySnapshotPrefix;
extern const char* const kReportTemporaryPrefix;
// The hidden name a screenshot called `name` is written under by this
// process: "." + name + "." + process + "." + `serial` + ".part".
std::string screenshotTemporaryName(const std::string& name, unsigned serial);
// Whether a file name of the data folder is one of them.
bool isDataFolderTemporary(const std::string& name);
