#pragma once

#include <cstdint>
#include <vector>

// The channel plans a channel guide can lay over the spectrum's frequency
// axis, numbered 0 to 13:
//   0 none, 1 802.11b, 2 802.11g, 3 2.4 GHz 20 MHz, 4 2.4 GHz 40 MHz below,
//   5 2.4 GHz 40 MHz above, 6 ZigBee, 7 custom, 8 to 11 5 GHz 20/40/80/160 MHz,
//   12 and 13 6 GHz 80/160 MHz.
// Pure functions: a plan or channel outside the tables gives zeros or an
// empty list.
class ChannelGuidePlans {
public:
    enum Plan {
        None = 0,
        Plan80211b = 1,
        Plan80211g = 2,
        Plan2_4GHz20 = 3,
        Plan2_4GHz40Below = 4,
        Plan2_4GHz40Above = 5,
        ZigBee = 6,
        Custom = 7,
        Plan5GHz20 = 8,
        Plan5GHz40 = 9,
        Plan5GHz80 = 10,
        Plan5GHz160 = 11,
        Plan6GHz80 = 12,
        Plan6GHz160 = 13,
        PlanCount = 14,
    };
};

// The plan's channel numbers, ascending.
std::vector<uint16_t> channelGuideChannels(int plan);

// Frequency span of one channel of the plan in kHz; both outputs are set to
// 0 first and stay 0 for a channel outside the plan's validity range.
void channelGuideFrequencySpan(int plan, uint16_t channel, float* low, float* high);

// The 20-MHz channel numbers one channel of the plan covers.
std::vector<uint16_t> channelGuideCoveredChannels(int plan, uint16_t channel);

// How many channel numbers one channel of the plan spans on the channel axis.
int channelGuideSpanInChannels(int plan);
