#pragma once
// Paths in the scratch folder the test main gives every test process
// ($TREVALO_TEST_TMP), shared by every area's tests.
#include <string>

namespace testsupport {

// `name` inside the process's scratch folder ("" gives the folder itself,
// ending with '/').
std::string scratchPath(const std::string& name);

// The running test's own folder, <scratch>/<group>/<Suite>.<Test>, created
// on the first call.
std::string testFolder(const std::string& group);

} // namespace testsupport
