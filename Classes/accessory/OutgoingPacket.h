#pragma once

#include <cstdint>
#include <vector>

// One command waiting in the link's queue, with the caller's tag that comes
// back in the didWriteData callback.
struct OutgoingPacket {
    std::vector<uint8_t> data;
    int tag = 0;
};
