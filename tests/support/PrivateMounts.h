#pragma once
// Gives the calling thread a mount namespace of its own, with every mount
// private to it, so that what a test mounts from then on never reaches the
// namespace the test was started in. Processes the thread starts share it.
// Takes the right to (root with CAP_SYS_ADMIN).
#include <string>

namespace testsupport {

// "" on success; otherwise the step that failed and the system's reason.
std::string takePrivateMounts();

// Covers this process's /proc/self/fd with an empty folder (a tmpfs), in a
// private mount namespace the calling thread takes (takePrivateMounts), as
// a sandbox hides it: a path through one of the process's descriptors
// leads nowhere from this thread, nor from the threads and processes it
// starts; the rest of /proc stays. "" on success, as takePrivateMounts.
std::string hideOwnDescriptors();
// Uncovers it again, on the same thread.
void showOwnDescriptors();

// Covers the whole of /proc with an empty folder (a tmpfs), in a private
// mount namespace the calling thread takes, as a chroot or a sandbox
// without /proc has it: neither /proc/self/exe nor /proc/self/fd leads
// anywhere from this thread, nor from the threads and processes it starts.
// "" on success, as takePrivateMounts.
std::string hideProc();

} // namespace testsupport
