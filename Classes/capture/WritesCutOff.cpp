#include "WritesCutOff.h"

#include "CaptureFile.h"

#include <cerrno>
#include <chrono>

namespace {

// The point the writes of this thread are cut off at, null when none.
thread_local const std::atomic<int64_t>* writeCutOff = nullptr;

} // namespace

WritesCutOff::WritesCutOff(const std::atomic<int64_t>& cutOff)
    : outer_(writeCutOff)
{
    // The replaced calls that ask passed() are in place from then on.
    CaptureFile::refuseFilesThatBlock();
    writeCutOff = &cutOff;
}

WritesCutOff::~WritesCutOff()
{
    writeCutOff = outer_;
}

bool WritesCutOff::passed() noexcept
{
    const std::atomic<int64_t>* cutOff = writeCutOff;
    if (!cutOff)
        return false;
    const int64_t at = cutOff->load();
    if (at == 0 ||
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count() < at)
        return false;
    errno = ECANCELED;
    return true;
}
