#pragma once
// Reads what the real program left in a capture database, from outside the
// program: its own read-only connection, opened for one query.
#include <chrono>
#include <string>

namespace programtest {

// The first column of the first row of `sql` (a count), read from the
// database at `path`; -1 when it cannot be opened or read.
int countRows(const std::string& path, const std::string& sql);

// Reads the count again every 100 ms until it is above 0 or `budget` has
// passed; the last count read.
int waitForRows(const std::string& path, const std::string& sql, std::chrono::steady_clock::duration budget);

} // namespace programtest
