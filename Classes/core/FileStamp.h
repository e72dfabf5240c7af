#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The local date and time that names the files the program writes into the
// data folder (data logs, screenshots, reports): year, month, day, "_",
// hour, minute, second as "%d%.2d%.2d_%.2d%.2d%.2d" (20210403_000509).
// Empty when it would exceed 30 characters (a year no clock gives).
std::string fileStamp(const std::tm& local);

// The local time of a millisecond stamp since the epoch; all zero when the
// system cannot convert it.
std::tm localTimeOf(int64_t milliseconds);
