#include "SlowWrites.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// What is slowed, set before any write is slowed and read without a lock:
// the delay is raised last and cleared first.
char slowPrefix[256];
std::atomic<long> slowMs{0};
// While a file exists at this path (when one is named), the writes stall.
char stallPath[4096];

void slowDown(const char* prefix, long ms)
{
    slowMs = 0;
    std::snprintf(slowPrefix, sizeof slowPrefix, "%s", prefix);
    slowMs = ms;
}

// The environment of a program that preloads the library.
__attribute__((constructor)) void slowFromEnvironment()
{
    const char* prefix = std::getenv("TREVALO_SLOW_WRITES_PREFIX");
    const char* ms = std::getenv("TREVALO_SLOW_WRITES_MS");
    const char* stall = std::getenv("TREVALO_SLOW_WRITES_STALL");
    if (stall)
        std::snprintf(stallPath, sizeof stallPath, "%s", stall);
    if (prefix && *prefix && ms)
        slowDown(prefix, std::strtol(ms, nullptr, 10));
}

// Waits the delay when `fd` is a file whose name starts with the prefix.
// Allocates nothing: SQLite writes from inside its own calls.
void waitIfSlow(int fd) noexcept
{
    const long ms = slowMs.load();
    if (ms <= 0 && (stallPath[0] == '\0' || slowPrefix[0] == '\0'))
        return;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return;
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (std::strncmp(name, slowPrefix, std::strlen(slowPrefix)) != 0)
        return;
    while (stallPath[0] != '\0' && ::access(stallPath, F_OK) == 0) {
        timespec poll{0, 5 * 1000000};
        ::nanosleep(&poll, nullptr);
    }
    if (ms <= 0)
        return;
    timespec delay{ms / 1000, (ms % 1000) * 1000000};
    while (::nanosleep(&delay, &delay) != 0) {
    }
}

template <typename Call>
Call next(const char* name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

} // namespace

namespace testsupport {

SlowWrites::SlowWrites(const std::string& prefix, std::chrono::milliseconds delay)
{
    slowDown(prefix.c_str(), static_cast<long>(delay.count()));
}

SlowWrites::~SlowWrites()
{
    slowMs = 0;
}

} // namespace testsupport

extern "C" ssize_t write(int fd, const void* data, size_t bytes)
{
    static const auto call = next<ssize_t (*)(int, const void*, size_t)>("write");
    waitIfSlow(fd);
    return call(fd, data, bytes);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t bytes, off_t at)
{
    static const auto call = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    waitIfSlow(fd);
    return call(fd, data, bytes, at);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t bytes, off64_t at)
{
    static const auto call = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    waitIfSlow(fd);
    return call(fd, data, bytes, at);
}
