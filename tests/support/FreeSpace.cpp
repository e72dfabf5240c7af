/*
 * Overrides statvfs. The real call runs first, and while a FreeSpace lives its answer's fragment
 * size becomes 1 and its available blocks the set count. The free bytes, f_bavail × f_frsize, then
 * equal exactly that count.
 */
#include "FreeSpace.h"

#include <atomic>

#include <dlfcn.h>
#include <sys/statvfs.h>

namespace testsupport {

namespace {

std::atomic<bool> steered{false};
std::atomic<uint64_t> room{0};

using StatvfsCall = int (*)(const char*, struct statvfs*);

StatvfsCall libraryStatvfs()
{
    static const StatvfsCall call = reinterpret_cast<StatvfsCall>(::dlsym(RTLD_NEXT, "statvfs"));
    return call;
}

} // namespace

FreeSpace::FreeSpace(uint64_t bytes)
{
    // room is stored before steered, so a call that sees steered set also sees the new room.
    room = bytes;
    steered = true;
}

FreeSpace::~FreeSpace()
{
    steered = false;
}

} // namespace testsupport

extern "C" int statvfs(const char* path, struct statvfs* disk) __THROW
{
    using namespace testsupport;
    const int result = libraryStatvfs()(path, disk);
    if (result == 0 && steered.load()) {
        disk->f_frsize = 1;
        disk->f_bavail = room.load();
    }
    return result;
}
