// libFuzzer target for the beacon parser. Input: one byte for the channel the
// beacon was heard on, then the frame. The frame is copied into a buffer of
// exactly its size so AddressSanitizer sees any read past it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/AccessPoint.h"
#include "support/BeaconChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t channel = data[0];
    const size_t length = size - 1;
    std::unique_ptr<uint8_t[]> frame(new uint8_t[length ? length : 1]);
    std::memcpy(frame.get(), data + 1, length);

    auto ap = AccessPoint::fromInformationElements(length ? frame.get() : nullptr, uint32_t(length), channel);
    if (ap) {
        const std::string fault = beaconRecordFault(*ap);
        if (!fault.empty()) {
            std::fprintf(stderr, "unsound record: %s\n", fault.c_str());
            std::abort();
        }
        // The record's own arithmetic must cope with whatever the frame said.
        float low, high;
        uint16_t first, last;
        ap->occupiedChannels();
        ap->overlappingChannels();
        ap->frequencySpan(&low, &high);
        ap->channelSpan(&first, &last);
    }
    for (unsigned id = 0; id < 256; id += 51)
        findInformationElement(frame.get(), uint32_t(length), uint8_t(id));
    return 0;
}
