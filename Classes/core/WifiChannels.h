#pragma once

#include <cstdint>
#include <vector>

// Wi-Fi channel and frequency arithmetic for 2.4, 5 and 6 GHz at widths of
// 20 to 160 MHz. Bands: 0 2.4 GHz, 1 5 GHz, 2 6 GHz. Secondary position:
// 0 none, 1 above the primary, 2 below. A centre segment counts as present
// when it lies in 1..254. Channel lists come back ascending; a description
// the lists do not allow gives an empty list or false (outputs untouched).
class WifiChannels {
public:
    enum Band { Band2_4GHz = 0, Band5GHz = 1, Band6GHz = 2 };

    enum List {
        Channels2_4GHz,          // 1..14
        Primary40NoSecondary2_4, // 1..13
        PrimaryAbove2_4,         // 1..9
        PrimaryBelow2_4,         // 5..13
        Channels5GHz20,
        Centres5GHz40,
        Centres5GHz80,
        Centres5GHz160,
        Centres6GHz80,
        Centres6GHz160,
    };

    static const std::vector<uint16_t>& list(List which);
    static bool contains(List which, long channel);

    // Centre frequency of a channel in MHz for the band (0, 1 or 2).
    static float centreFrequency(int band, long channel);

    static std::vector<uint16_t> occupied(int band, int width, int secondary, uint16_t primary,
                                          int32_t segment0, int32_t segment1);
    static std::vector<uint16_t> overlapping(int band, int width, int secondary, uint16_t primary,
                                             int32_t segment0, int32_t segment1);
    static bool frequencySpan(int band, int width, int secondary, uint16_t primary, int32_t segment0,
                              int32_t segment1, float* low, float* high);
    static bool channelSpan(int band, int width, int secondary, uint16_t primary, int32_t segment0,
                            int32_t segment1, uint16_t* low, uint16_t* high);
};

// Frequency span in MHz of one channel description without a record. For
// 5 and 6 GHz the channel is the centre of the whole width.
bool wifiChannelFrequencySpan(int band, int width, int secondary, uint16_t channel, float* low, float* high);
