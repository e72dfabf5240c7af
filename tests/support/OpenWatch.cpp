/*
 * A non-blocking inotify descriptor watches the path for opens and reads from construction on, and
 * opened() reports whether any such event has queued since.
 */
#include "OpenWatch.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

OpenWatch::OpenWatch(const std::string& path)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    EXPECT_GE(fd_, 0);
    EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS), 0) << path;
}

OpenWatch::~OpenWatch()
{
    ::close(fd_);
}

bool OpenWatch::opened() const
{
    alignas(inotify_event) char events[4096];
    // Non-blocking, so with nothing queued this fails at once instead of waiting; the events read
    // here are consumed, so a later call sees only newer ones.
    return ::read(fd_, events, sizeof events) > 0;
}

} // namespace testsupport
