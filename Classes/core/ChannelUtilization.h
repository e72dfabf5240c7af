#pragma once

#include <cstdint>

// Per-channel results of the utilization statistics.
struct ChannelUtilization {
    float channelPercent[25] = {};
    uint16_t channelNetworks[25] = {};
    uint8_t utilizationSweeps = 0;
    bool utilizationReady = false;

    void reset() { *this = ChannelUtilization(); }
};
