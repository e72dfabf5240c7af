#pragma once
// A file changed behind a program's back the way that leaves the least
// trace: in place, at the same size, its modification time put back.
#include <string>

namespace testsupport {

// Replaces the first `from` in the file at `path` by `to`, of the same
// length, writing into the file itself, then sets its access and
// modification times back to what they were. The file's text after the
// edit; "" when `from` is not in it, the lengths differ or a step fails.
std::string editInPlaceKeepingItsTimes(const std::string& path, const std::string& from, const std::string& to);

} // namespace testsupport
