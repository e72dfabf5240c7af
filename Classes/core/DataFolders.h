#pragma once

#include <string>

// The folder that holds saved capture files, data logs, screenshots and
// reports: the framework's writable path + "Trevalo/". Created when missing.
std::string dataFolderPath();

// The data folder's "TEMP/" sub-folder (the live capture database).
// Created when missing.
std::string tempFolderPath();
