#pragma once
// What a process has read through the system, as the kernel counts it: a
// test tells a file read whole from one left unread by it, whatever the
// machine's speed.
#include <sys/types.h>

namespace testsupport {

// The bytes the process `pid` (0: this one) has read so far, through any
// read call, from files, pipes or sockets alike; a process that has ended
// but is not yet reaped still tells. -1 when it cannot be read.
long long bytesReadBy(pid_t pid = 0);

} // namespace testsupport
