// libFuzzer target for the accessory stream parser: framing, model
// discovery, segment assembly, the power path and the data log, all fed
// from one byte stream (see AccessoryParserHarness.h for the input layout).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "AccessoryParserHarness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The key-value store and the data log write under the writable path:
    // keep them in a scratch folder.
    char folder[] = "/tmp/accessory-fuzz-XXXXXX";
    if (mkdtemp(folder)) {
        setenv("TREVALO_WRITABLE_PATH", (std::string(folder) + "/writable").c_str(), 1);
        setenv("HOME", folder, 1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    runAccessoryParserInput(data, size);
    return 0;
}
