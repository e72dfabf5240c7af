// libFuzzer target for loading the stored analytics queue. The input is the
// stored value itself, copied into a buffer of exactly its size so that
// AddressSanitizer sees any read past it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/QueueCodecChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    std::memcpy(exact.get(), data, size);
    const std::string fault = queueCodecFault(size ? exact.get() : nullptr, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "unsound load: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
