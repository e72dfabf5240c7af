/*
 * Turns a Wi-Fi network's band, width, secondary position, primary channel and segment fields into
 * three results: the channels it occupies, the channels it overlaps, and its span in MHz or in
 * channels. Each query branches on band first. 2.4 GHz uses only the primary and secondary. At 5
 * and 6 GHz, an 80 or 160 MHz network is resolved to a centre through wideCentre. 6 GHz gets no 20
 * or 40 MHz results. Outputs go through setSpan or setChannels, which skip null pointers.
 */
#include "WifiChannels.h"

#include <algorithm>

namespace {

std::vector<uint16_t> range(uint16_t first, uint16_t last, uint16_t step = 1)
{
    std::vector<uint16_t> out;
    for (unsigned c = first; c <= last; c += step)
        out.push_back(static_cast<uint16_t>(c));
    return out;
}

bool segmentPresent(int32_t segment)
{
    // Zero, negative values and values above 254 all mean the segment is absent.
    return segment >= 1 && segment <= 254;
}

// Channels c - 6 .. c + 6 (80 MHz) or c - 14 .. c + 14 (160 MHz) in steps of 4.
std::vector<uint16_t> around(long centre, int halfSpan)
{
    std::vector<uint16_t> out;
    // For example, centre 42 with half span 6 gives 36, 40, 44, 48; centre 50 with 14 gives the
    // eight channels 36..64.
    for (long c = centre - halfSpan; c <= centre + halfSpan; c += 4)
        out.push_back(static_cast<uint16_t>(c));
    return out;
}

bool setSpan(float* low, float* high, float lo, float hi)
{
    if (low)
        *low = lo;
    if (high)
        *high = hi;
    // Always returns true, so a caller can chain it after its checks with &&.
    return true;
}

bool setChannels(uint16_t* low, uint16_t* high, long lo, long hi)
{
    if (low)
        *low = static_cast<uint16_t>(lo);
    if (high)
        *high = static_cast<uint16_t>(hi);
    return true;
}

// The 80- and 160-MHz centre lists of the band (5 or 6 GHz).
WifiChannels::List centres80(int band)
{
    // Any band other than 6 GHz gets the 5 GHz lists.
    return band == WifiChannels::Band6GHz ? WifiChannels::Centres6GHz80 : WifiChannels::Centres5GHz80;
}

WifiChannels::List centres160(int band)
{
    return band == WifiChannels::Band6GHz ? WifiChannels::Centres6GHz160 : WifiChannels::Centres5GHz160;
}

// Centre of an 80- or 160-MHz network: the primary when it is a centre of
// that width, else the first segment; 0 when neither is.
long wideCentre(int band, int width, uint16_t primary, int32_t segment0)
{
    const WifiChannels::List centres = width == 80 ? centres80(band) : centres160(band);
    // The primary is checked first, so a network whose primary already holds the wide centre works
    // without segment0.
    if (WifiChannels::contains(centres, primary))
        return primary;
    if (WifiChannels::contains(centres, segment0))
        return segment0;
    return 0;
}

bool isWide(int width)
{
    return width == 80 || width == 160;
}

int halfChannels(int width)
{
    return width == 80 ? 6 : 14;
}

float halfMHz(int width)
{
    return width == 80 ? 40.0f : 80.0f;
}

// Only 20 and 40 MHz give channels here. Secondary 1 adds the channel four above the primary and 2
// the one four below; each case needs the primary to be in its own list.
std::vector<uint16_t> occupied2_4(int width, int secondary, long p)
{
    if (width == 20)
        return WifiChannels::contains(WifiChannels::Channels2_4GHz, p) ? std::vector<uint16_t>{uint16_t(p)}
                                                                     : std::vector<uint16_t>{};
    if (width != 40)
        return {};
    if (secondary == 1 && WifiChannels::contains(WifiChannels::PrimaryAbove2_4, p))
        return {uint16_t(p), uint16_t(p + 4)};
    if (secondary == 2 && WifiChannels::contains(WifiChannels::PrimaryBelow2_4, p))
        return {uint16_t(p - 4), uint16_t(p)};
    if (secondary == 0 && WifiChannels::contains(WifiChannels::Primary40NoSecondary2_4, p))
        return {uint16_t(p)};
    return {};
}

std::vector<uint16_t> occupied5_40(int secondary, long p, int32_t s0, int32_t s1)
{
    using W = WifiChannels;
    // With no segment present, the primary may itself be a 40 MHz centre, covering the two
    // channels two below and two above it.
    if (!segmentPresent(s0) && !segmentPresent(s1)) {
        if (W::contains(W::Centres5GHz40, p))
            return {uint16_t(p - 2), uint16_t(p + 2)};
        if (!W::contains(W::Channels5GHz20, p))
            return {};
        if (secondary == 0)
            return {uint16_t(p)};
        if (secondary == 1 && W::contains(W::Channels5GHz20, p + 4))
            return {uint16_t(p), uint16_t(p + 4)};
        if (secondary == 2 && W::contains(W::Channels5GHz20, p - 4))
            return {uint16_t(p - 4), uint16_t(p)};
        return {};
    }
    // Only segment0 may be present. It can name an 80 or 160 MHz centre, which returns the whole
    // block, or equal a primary that is a 40 MHz centre.
    if (!segmentPresent(s0) || segmentPresent(s1))
        return {};
    if (W::contains(W::Centres5GHz80, s0))
        return around(s0, 6);
    if (W::contains(W::Centres5GHz160, s0))
        return around(s0, 14);
    if (p == s0 && W::contains(W::Centres5GHz40, p))
        return {uint16_t(p - 2), uint16_t(p + 2)};
    return {};
}

} // namespace

const std::vector<uint16_t>& WifiChannels::list(List which)
{
    // Built once, on first use. A List value indexes this array, so the array order must match the
    // List values.
    static const std::vector<uint16_t> lists[] = {
        range(1, 14),
        range(1, 13),
        range(1, 9),
        range(5, 13),
        {36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, 144, 149, 153,
         157, 161, 165},
        {38, 46, 54, 62, 102, 110, 118, 126, 134, 142, 151, 159},
        {42, 58, 106, 122, 138, 155},
        {50, 114},
        {7, 23, 39, 55, 71, 87, 103, 119, 135, 151, 167, 183, 199, 215},
        {15, 47, 79, 111, 143, 175, 207},
    };
    return lists[which];
}

bool WifiChannels::contains(List which, long channel)
{
    const std::vector<uint16_t>& channels = list(which);
    // A linear search; a negative channel or one above 65535 never matches.
    return std::find(channels.begin(), channels.end(), channel) != channels.end();
}

float WifiChannels::centreFrequency(int band, long channel)
{
    switch (band) {
    case Band2_4GHz:
        // Channel 14 sits at 2484 MHz, off the 5 MHz steps; channel 6 gives 2412 + 25 = 2437 MHz.
        return channel == 14 ? 2484.0f : 2412.0f + 5.0f * float(channel - 1);
    case Band5GHz:
        return 5000.0f + 5.0f * float(channel);
    default:
        // Any band other than 2.4 and 5 GHz uses the 6 GHz base. 5 GHz channel 36 gives 5180 MHz
        // and 6 GHz channel 7 gives 5985 MHz.
        return 5950.0f + 5.0f * float(channel);
    }
}

std::vector<uint16_t> WifiChannels::occupied(int band, int width, int secondary, uint16_t primary,
                                             int32_t segment0, int32_t segment1)
{
    if (band == Band2_4GHz)
        return occupied2_4(width, secondary, primary);
    if (band != Band5GHz && band != Band6GHz)
        return {};
    // The wide-width test comes before the 6 GHz exit, so 6 GHz yields channels only at 80 and 160
    // MHz.
    if (isWide(width)) {
        const long centre = wideCentre(band, width, primary, segment0);
        return centre ? around(centre, halfChannels(width)) : std::vector<uint16_t>{};
    }
    if (band == Band6GHz)
        return {};
    if (width == 20)
        return contains(Channels5GHz20, primary) ? std::vector<uint16_t>{primary} : std::vector<uint16_t>{};
    if (width == 40)
        return occupied5_40(secondary, primary, segment0, segment1);
    return {};
}

std::vector<uint16_t> WifiChannels::overlapping(int band, int width, int secondary, uint16_t primary,
                                                int32_t segment0, int32_t segment1)
{
    // Outside 2.4 GHz the overlapping set is the occupied set.
    if (band != Band2_4GHz)
        return occupied(band, width, secondary, primary, segment0, segment1);
    const long p = primary;
    long lo = 0;
    // With lo 0 and hi -1 the loop adds nothing when no case matches.
    long hi = -1;
    if (width == 20 && contains(Channels2_4GHz, p)) {
        if (p == 14) {
            lo = 12;
            hi = 14;
        } else {
            lo = std::max(1L, p - 4);
            // A 20 MHz channel reaches four channels each way. The upper cap is 13 for primaries
            // up to 11 and 14 above that: primary 12 gives 8..14, 11 gives 7..13, and 1 gives
            // 1..5.
            hi = std::min(p + 4, p <= 11 ? 13L : 14L);
        }
    } else if (width == 40 && secondary == 0 && contains(Primary40NoSecondary2_4, p)) {
        lo = std::max(1L, p - 4);
        hi = std::min(p + 4, 13L);
    } else if (width == 40 && secondary == 1 && contains(PrimaryAbove2_4, p)) {
        lo = std::max(1L, p - 4);
        // A secondary above stretches the reach to eight channels above; primary 3 gives 1..11.
        hi = std::min(p + 8, 13L);
    } else if (width == 40 && secondary == 2 && contains(PrimaryBelow2_4, p)) {
        lo = std::max(1L, p - 8);
        hi = std::min(p + 4, 13L);
    }
    std::vector<uint16_t> out;
    for (long c = lo; c <= hi; ++c)
        out.push_back(static_cast<uint16_t>(c));
    return out;
}

bool WifiChannels::frequencySpan(int band, int width, int secondary, uint16_t primary, int32_t segment0,
                                 int32_t segment1, float* low, float* high)
{
    // Returns false before touching any output when there is nothing to write or the primary is 0.
    if ((!low && !high) || primary == 0)
        return false;
    const long p = primary;
    auto f = [band](long c) { return centreFrequency(band, c); };
    // Each 20 MHz channel spans 10 MHz either side of its centre, so channel 6 gives 2427..2447.
    // Primary 3 with secondary 1 spans f(3) - 10 to f(7) + 10, which is 2412..2452.
    if (band == Band2_4GHz) {
        if (width == 20 && contains(Channels2_4GHz, p))
            return setSpan(low, high, f(p) - 10, f(p) + 10);
        if (width != 40)
            return false;
        if (secondary == 0 && contains(Primary40NoSecondary2_4, p))
            return setSpan(low, high, f(p) - 10, f(p) + 10);
        if (secondary == 1 && contains(PrimaryAbove2_4, p))
            return setSpan(low, high, f(p) - 10, f(p + 4) + 10);
        if (secondary == 2 && contains(PrimaryBelow2_4, p))
            return setSpan(low, high, f(p - 4) - 10, f(p) + 10);
        return false;
    }
    if (band != Band5GHz && band != Band6GHz)
        return false;
    if (isWide(width)) {
        const long centre = wideCentre(band, width, primary, segment0);
        // halfMHz puts 40 or 80 MHz on each side of the wide centre.
        return centre && setSpan(low, high, f(centre) - halfMHz(width), f(centre) + halfMHz(width));
    }
    if (band == Band6GHz)
        return false;
    if (width == 20)
        return contains(Channels5GHz20, p) && setSpan(low, high, f(p) - 10, f(p) + 10);
    if (width != 40)
        return false;
    // These cases follow occupied5_40 with spans in MHz. A 40 MHz centre spans ±20 MHz. A 20 MHz
    // pair runs from 10 MHz below the lower channel to 10 MHz above the upper one.
    if (!segmentPresent(segment0) && !segmentPresent(segment1)) {
        if (contains(Centres5GHz40, p))
            return setSpan(low, high, f(p) - 20, f(p) + 20);
        if (!contains(Channels5GHz20, p))
            return false;
        if (secondary == 0)
            return setSpan(low, high, f(p) - 10, f(p) + 10);
        if (secondary == 1 && contains(Channels5GHz20, p + 4))
            return setSpan(low, high, f(p) - 10, f(p) + 30);
        if (secondary == 2 && contains(Channels5GHz20, p - 4))
            return setSpan(low, high, f(p) - 30, f(p) + 10);
        return false;
    }
    if (!segmentPresent(segment0) || segmentPresent(segment1))
        return false;
    if (contains(Centres5GHz80, segment0))
        return setSpan(low, high, f(segment0) - 40, f(segment0) + 40);
    if (contains(Centres5GHz160, segment0))
        return setSpan(low, high, f(segment0) - 80, f(segment0) + 80);
    // Here a 40 MHz centre in segment0 that differs from the primary still gives a span, one that
    // covers both 40 MHz halves.
    if (!contains(Centres5GHz40, p) || !contains(Centres5GHz40, segment0))
        return false;
    if (p == segment0)
        return setSpan(low, high, f(p) - 20, f(p) + 20);
    // Example: f(p) = 5190 and f(segment0) = 5230 give a middle of 5210 and a span of 5170..5250.
    const float middle = (f(segment0) + f(p)) / 2;
    return setSpan(low, high, middle - 40, middle + 40);
}

bool WifiChannels::channelSpan(int band, int width, int secondary, uint16_t primary, int32_t segment0,
                               int32_t segment1, uint16_t* low, uint16_t* high)
{
    if ((!low && !high) || primary == 0)
        return false;
    const long p = primary;
    if (band == Band2_4GHz) {
        // At 2.4 GHz the bounds come from arithmetic, not from the lists; primary 12 at 20 MHz
        // gives 8..14.
        if (width == 20) {
            if (p == 14)
                return setChannels(low, high, 12, 14);
            if (p <= 13)
                return setChannels(low, high, std::max(1L, p - 4), std::min(p + 4, 14L));
            return false;
        }
        if (width != 40 || p > 13)
            return false;
        // Secondary 0 matches neither case and returns false. Primary 9 with secondary 1 gives
        // 5..14, since the top is capped at 14.
        if (secondary == 1 && p <= 9)
            return setChannels(low, high, std::max(1L, p - 4), std::min(p + 8, 14L));
        if (secondary == 2 && p >= 5)
            return setChannels(low, high, std::max(1L, p - 8), std::min(p + 4, 14L));
        return false;
    }
    if (band != Band5GHz && band != Band6GHz)
        return false;
    if (isWide(width)) {
        const long centre = wideCentre(band, width, primary, segment0);
        // Example: a resolved centre of 42 at 80 MHz gives channels 36..48.
        return centre && setChannels(low, high, centre - halfChannels(width), centre + halfChannels(width));
    }
    if (band == Band6GHz)
        return false;
    if (width == 20)
        return contains(Channels5GHz20, p) && setChannels(low, high, p, p);
    if (width != 40)
        return false;
    if (!segmentPresent(segment0) && !segmentPresent(segment1)) {
        if (contains(Centres5GHz40, p))
            return setChannels(low, high, p - 2, p + 2);
        if (!contains(Channels5GHz20, p))
            return false;
        if (secondary == 0)
            return setChannels(low, high, p, p);
        if (secondary == 1 && contains(Channels5GHz20, p + 4))
            return setChannels(low, high, p, p + 4);
        if (secondary == 2 && contains(Channels5GHz20, p - 4))
            return setChannels(low, high, p - 4, p);
        // A neighbour outside the list still reports success, with no span.
        return setChannels(low, high, 0, 0);
    }
    // Both segments present, or only segment1 present, gives no span.
    if (!segmentPresent(segment0) || segmentPresent(segment1))
        return false;
    if (contains(Centres5GHz80, segment0))
        return setChannels(low, high, segment0 - 6, segment0 + 6);
    if (contains(Centres5GHz160, segment0))
        return setChannels(low, high, segment0 - 14, segment0 + 14);
    if (p == segment0 && contains(Centres5GHz40, p))
        return setChannels(low, high, p - 2, p + 2);
    return false;
}

bool wifiChannelFrequencySpan(int band, int width, int secondary, uint16_t channel, float* low, float* high)
{
    if ((!low && !high) || channel == 0)
        return false;
    // At 2.4 GHz the channel is used as the primary, and both segments are passed as 0, which
    // means absent.
    if (band == WifiChannels::Band2_4GHz)
        return WifiChannels::frequencySpan(band, width, secondary, channel, 0, 0, low, high);
    // For other bands the channel is taken as the centre of the span, and it must be in the centre
    // list for that width.
    WifiChannels::List centres;
    float half;
    if (band == WifiChannels::Band5GHz && width == 20) {
        centres = WifiChannels::Channels5GHz20;
        half = 10;
    } else if (band == WifiChannels::Band5GHz && width == 40) {
        centres = WifiChannels::Centres5GHz40;
        half = 20;
    } else if ((band == WifiChannels::Band5GHz || band == WifiChannels::Band6GHz) && isWide(width)) {
        centres = width == 80 ? centres80(band) : centres160(band);
        half = halfMHz(width);
    } else {
        return false;
    }
    if (!WifiChannels::contains(centres, channel))
        return false;
    const float centre = WifiChannels::centreFrequency(band, channel);
    // Example: a 40 MHz centre at 5190 MHz spans 5170..5210.
    return setSpan(low, high, centre - half, centre + half);
}
