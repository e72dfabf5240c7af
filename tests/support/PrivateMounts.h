#pragma once
// Gives the calling thread a mount namespace of its own, with every mount
// private to it, so that what a test mounts from then on never reaches the
// namespace the test was started in. Processes the thread starts share it.
// Takes the right to (root with CAP_SYS_ADMIN).
#include <string>

namespace testsupport {

// "" on success; otherwise the step that failed and the system's reason.
std::string takePrivateMounts();

} // namespace testsupport
