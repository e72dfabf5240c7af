/*
 * Turns a channel-guide plan number into four things: its channel list, the frequency span of one
 * channel, the 20-MHz channels that channel covers, and its width on the channel axis. Each
 * function switches on a plain int, so a value outside the enum reaches the default branch and
 * gives an empty list, zeros or 1. Spans are worked out in MHz and scaled to kHz only once the
 * channel is found valid.
 */
#include "ChannelGuidePlans.h"

#include <algorithm>

namespace {

using P = ChannelGuidePlans;

// Includes last only when step lands on it: 7 to 215 in steps of 16 gives 7, 23, ..., 215, which
// is fourteen values.
void appendRange(std::vector<uint16_t>& out, unsigned first, unsigned last, unsigned step = 1)
{
    for (unsigned c = first; c <= last; c += step)
        out.push_back(static_cast<uint16_t>(c));
}

// Channels c - half .. c + half in steps of 4.
std::vector<uint16_t> stepsOfFour(unsigned centre, unsigned half)
{
    std::vector<uint16_t> out;
    // Every caller passes a centre at least as large as half, so the unsigned subtraction cannot
    // wrap. The smallest case, centre 7 with half 6, gives 1, 5, 9, 13.
    appendRange(out, centre - half, centre + half, 4);
    return out;
}

// 2.4 GHz channel centre in MHz.
float centre2_4(unsigned c)
{
    // Channel 1 is at 2412 MHz and each step adds 5, so channel 6 is at 2437. The int cast keeps c
    // - 1 signed.
    return 2412.0f + 5.0f * float(int(c) - 1);
}

// Centres of the custom plan's channels 0 to 10, kHz.
constexpr float kCustomCentresKHz[] = {2404199, 2410147, 2422044, 2424844, 2441989, 2449338,
                                       2461935, 2469633, 2474531, 2476981, 2479430};

bool between(unsigned c, unsigned first, unsigned last)
{
    return c >= first && c <= last;
}

} // namespace

std::vector<uint16_t> channelGuideChannels(int plan)
{
    std::vector<uint16_t> out;
    switch (plan) {
    case P::Plan80211b:
        appendRange(out, 1, 14);
        break;
    case P::Plan80211g:
    case P::Plan2_4GHz20:
        appendRange(out, 1, 13);
        break;
    case P::Plan2_4GHz40Below:
        appendRange(out, 1, 9);
        break;
    case P::Plan2_4GHz40Above:
        appendRange(out, 5, 13);
        break;
    case P::ZigBee:
        appendRange(out, 11, 26);
        break;
    case P::Custom:
        appendRange(out, 0, 10);
        break;
    case P::Plan5GHz20:
        appendRange(out, 36, 64, 4);
        appendRange(out, 100, 144, 4);
        appendRange(out, 149, 165, 4);
        break;
    case P::Plan5GHz40:
        out = {38, 46, 54, 62, 102, 110, 118, 126, 134, 142, 151, 159};
        break;
    case P::Plan5GHz80:
        out = {42, 58, 106, 122, 138, 155};
        break;
    case P::Plan5GHz160:
        out = {50, 114};
        break;
    case P::Plan6GHz80:
        appendRange(out, 7, 215, 16);
        break;
    case P::Plan6GHz160:
        appendRange(out, 15, 207, 32);
        break;
    default:
        break;
    }
    return out;
}

void channelGuideFrequencySpan(int plan, uint16_t channel, float* low, float* high)
{
    // Cleared first, so every early return below leaves zeros.
    if (low)
        *low = 0;
    if (high)
        *high = 0;
    const unsigned c = channel;
    float lo = 0;
    float hi = 0;
    switch (plan) {
    case P::Plan80211b:
        if (!between(c, 1, 14))
            return;
        // Channel 14 has fixed edges of its own. The others span centre ± 11 MHz, so channel 1
        // gives 2401 to 2423 MHz.
        lo = c == 14 ? 2473.0f : centre2_4(c) - 11;
        hi = c == 14 ? 2495.0f : centre2_4(c) + 11;
        break;
    case P::Plan80211g:
    case P::Plan2_4GHz20:
        if (!between(c, 1, 13))
            return;
        lo = centre2_4(c) - 10;
        hi = centre2_4(c) + 10;
        break;
    case P::Plan2_4GHz40Below:
        if (!between(c, 1, 9))
            return;
        lo = centre2_4(c) - 10;
        // The upper edge is taken from the channel four above, so channel 5 gives 2422 to 2462
        // MHz. The min caps it at 2482, which channel 9 reaches exactly.
        hi = std::min(centre2_4(c + 4) + 10, 2482.0f);
        break;
    case P::Plan2_4GHz40Above:
        if (!between(c, 5, 13))
            return;
        // The mirror of the case above: channel 13 spans from channel 9's lower edge, 2442, up to
        // 2482 MHz.
        lo = centre2_4(c - 4) - 10;
        hi = std::min(centre2_4(c) + 10, 2482.0f);
        break;
    case P::ZigBee: {
        if (!between(c, 11, 26))
            return;
        // c is at least 11 here, so c - 11 cannot wrap. Channel 11 sits at 2405 MHz and spans
        // 2403.5 to 2406.5.
        const float centre = 2405.0f + 5.0f * float(c - 11);
        lo = centre - 1.5f;
        hi = centre + 1.5f;
        break;
    }
    case P::Custom: {
        if (c > 10)
            return;
        // The table is in kHz, so it is divided into MHz to match the ± 0.5 and the final scaling.
        // Channel 0 spans about 2403699 to 2404699 kHz.
        const float centre = kCustomCentresKHz[c] / 1000.0f;
        lo = centre - 0.5f;
        hi = centre + 0.5f;
        break;
    }
    case P::Plan5GHz20:
    case P::Plan5GHz40:
    case P::Plan5GHz80:
    case P::Plan5GHz160: {
        // Any number in range: the formula is applied without the list.
        if (!between(c, 36, 165))
            return;
        // Indexed by plan minus Plan5GHz20, which relies on plans 8 to 11 being consecutive. Under
        // the 80-MHz plan, channel 42 is centred at 5210 MHz and spans 5170 to 5250.
        static const float halves[] = {10, 20, 40, 80};
        const float centre = 5000.0f + 5.0f * float(c);
        lo = centre - halves[plan - P::Plan5GHz20];
        hi = centre + halves[plan - P::Plan5GHz20];
        break;
    }
    case P::Plan6GHz80:
    case P::Plan6GHz160: {
        if (!between(c, 1, 233))
            return;
        const float half = plan == P::Plan6GHz80 ? 40.0f : 80.0f;
        const float centre = 5950.0f + 5.0f * float(c);
        lo = centre - half;
        hi = centre + half;
        break;
    }
    default:
        return;
    }
    // A null pointer only skips its own output.
    if (low)
        *low = lo * 1000.0f;
    if (high)
        *high = hi * 1000.0f;
}

std::vector<uint16_t> channelGuideCoveredChannels(int plan, uint16_t channel)
{
    const unsigned c = channel;
    switch (plan) {
    case P::Plan80211b:
        return between(c, 1, 14) ? std::vector<uint16_t>{channel} : std::vector<uint16_t>{};
    case P::Plan80211g:
    case P::Plan2_4GHz20:
        return between(c, 1, 13) ? std::vector<uint16_t>{channel} : std::vector<uint16_t>{};
    case P::Plan2_4GHz40Below:
        // A 40-MHz channel covers its own number and the one four above it, so 3 gives 3 and 7.
        // The next case covers the one four below instead.
        return between(c, 1, 9) ? std::vector<uint16_t>{channel, uint16_t(c + 4)} : std::vector<uint16_t>{};
    case P::Plan2_4GHz40Above:
        return between(c, 5, 13) ? std::vector<uint16_t>{uint16_t(c - 4), channel} : std::vector<uint16_t>{};
    case P::Plan5GHz20:
        // Channels 149 to 165 sit one above a multiple of 4, so the remainder test differs from
        // the lower ranges.
        if (((between(c, 36, 64) || between(c, 100, 144)) && c % 4 == 0) || (between(c, 149, 165) && c % 4 == 1))
            return {channel};
        return {};
    case P::Plan5GHz40:
        // A centre two below a multiple of 8, or one below it in the top band, covers the channels
        // two either side. So 38 gives 36 and 40, and 151 gives 149 and 153.
        if (((c + 2) % 8 == 0 && (between(c, 38, 62) || between(c, 102, 142)))
            || ((c + 1) % 8 == 0 && between(c, 151, 159)))
            return {uint16_t(c - 2), uint16_t(c + 2)};
        return {};
    case P::Plan5GHz80:
        if (c == 42 || c == 58 || c == 106 || c == 122 || c == 138 || c == 155)
            return stepsOfFour(c, 6);
        return {};
    case P::Plan5GHz160:
        return c == 50 || c == 114 ? stepsOfFour(c, 14) : std::vector<uint16_t>{};
    case P::Plan6GHz80:
        // Every channel of the right remainder, without a range check.
        return c % 16 == 7 ? stepsOfFour(c, 6) : std::vector<uint16_t>{};
    case P::Plan6GHz160:
        return c % 32 == 15 ? stepsOfFour(c, 14) : std::vector<uint16_t>{};
    default:
        return {};
    }
}

int channelGuideSpanInChannels(int plan)
{
    // Relies on plans 1 to 3 being consecutive. Every plan not matched here gives 1, including
    // None and the 5 and 6 GHz plans.
    if (plan >= P::Plan80211b && plan <= P::Plan2_4GHz20)
        return 5;
    if (plan == P::Plan2_4GHz40Below || plan == P::Plan2_4GHz40Above)
        return 9;
    return 1;
}
