#pragma once

#include <string>

// The framework's writable folder, ending with '/': it holds the settings
// file and the data folder.
std::string writableFolderPath();

// The folder that holds saved capture files, data logs, screenshots and
// reports: the writable folder + "Trevalo/". Created when missing, and
// locked for this program (FolderLocks::holdDataFolder).
std::string dataFolderPath();
// The same path, but nothing is created: for what only looks into the
// folder or removes from it, which must not make again a data folder that
// was renamed or deleted.
std::string dataFolderLocation();

// The data folder's "TEMP/" sub-folder (the live capture database).
// Created when missing, the data folder locked as dataFolderPath does.
std::string tempFolderPath();
// Creates the data folder where it is missing, and nothing in it: empty
// when it is a folder, else the system's words for what stands in the way
// (a file in its place, no permission, a full disk).
std::string dataFolderFailure();
// Creates the data folder, locked as dataFolderPath does, and its TEMP
// folder where they are missing: empty when both are folders, else the
// system's words for what stopped the first that is not.
std::string tempFolderFailure();

// Removes from `folder` and its TEMP folder the temporary files that a
// program ended midway left there (isDataFolderTemporary; regular files
// only). Only the program that holds the locks of the writable folder and
// of the data folder (FolderLocks) may: the files of a running program look
// the same.
void removeDataFolderLeftovers(const std::string& folder);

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
