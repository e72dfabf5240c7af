#pragma once

#include <string>

// Starts a test from an empty key-value store and default settings, however
// many tests ran before it in the same process.
void startFromEmptyStore();

// The path of the key-value store's file.
std::string storeFilePath();

// Writes `text` into `path`, creating parent folders.
void writeTextFile(const std::string& path, const std::string& text);
