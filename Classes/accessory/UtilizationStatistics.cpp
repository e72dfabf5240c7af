/*
 * Rates Wi-Fi networks and channels from the last kWindow spectrum sweeps of the current band and
 * the list of access points. computeUtilization starts a pass, which first checks that enough
 * sweeps are stored and then resets the utilization block and every network. It then builds a
 * per-bin window and a neighbour list, and caches both for the rest of the pass. The window holds
 * prefix sums of the level above the display floor and the highest level in each bin. The pass
 * grades each network, recommends channels for selected networks and finally fills the per-channel
 * percentages. Candidate channels are scored with the same grade formulas as the networks
 * themselves.
 */
#include "UtilizationStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "AccessPoint.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "WifiChannels.h"

namespace {

// Starting value for maxima, so any finite level replaces it.
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

float clamp01(float value)
{
    return std::min(1.0f, std::max(0.0f, value));
}

float clampGrade(float value)
{
    return std::min(100.0f, std::max(0.0f, value));
}

// numerator ÷ denominator, 0 where the denominator is 0 or the result is not
// finite.
double safeRatio(double numerator, double denominator)
{
    // Inputs that are not finite are also caught: 5/0 gives 0, and infinity/2 gives 0.
    if (denominator == 0.0)
        return 0.0;
    const double ratio = numerator / denominator;
    return std::isfinite(ratio) ? ratio : 0.0;
}

bool isPreferred24(uint16_t channel)
{
    // networks24 scales scores on any other channel by 0.75.
    return channel == 1 || channel == 6 || channel == 11;
}

bool intersects(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    for (uint16_t channel : a)
        if (std::find(b.begin(), b.end(), channel) != b.end())
            return true;
    return false;
}

} // namespace

UtilizationStatistics::UtilizationStatistics(AppState& state)
    : _state(state)
{
}

// --- terms -------------------------------------------------------------------

UtilizationStatistics::Band UtilizationStatistics::band24() const
{
    const HardwareInfo& info = _state.hardwareInfo;
    return { HardwareInfo::Band2_4GHz, 2400.0f, 100.0f, info.sweepPointsPerSpan[HardwareInfo::Band2_4GHz],
             info.displayRange[HardwareInfo::Band2_4GHz].bottom };
}

UtilizationStatistics::Band UtilizationStatistics::band5() const
{
    const HardwareInfo& info = _state.hardwareInfo;
    return { HardwareInfo::Band5GHz, 5145.0f, 720.0f, info.sweepPointsPerSpan[HardwareInfo::Band5GHz],
             info.displayRange[HardwareInfo::Band5GHz].bottom };
}

UtilizationStatistics::Bins UtilizationStatistics::binsOf(const Band& band, bool valid, float low, float high) const
{
    if (!valid)
        return {};
    // Example: with 200 points over the 100 MHz span (factor 2), a span of 2412 to 2432 MHz gives
    // first ceil(24) = 24 and last floor(64) = 64.
    const float factor = static_cast<float>(band.points) / band.span;
    const double first = std::ceil((low - band.start) * factor);
    const double last = std::floor((high - band.start) * factor);
    // Held to the bins a sweep of the store holds.
    const double most = static_cast<double>(_state.sweepStore(band.store).valuesPerSweep()) - 1.0;
    Bins bins;
    bins.first = static_cast<int>(std::min(most, std::max(0.0, first)));
    bins.last = static_cast<int>(std::min(most, std::max(0.0, last)));
    return bins;
}

const UtilizationStatistics::Window& UtilizationStatistics::window(const Band& band)
{
    // Within a pass, the window of the same store is reused. runPass clears _inPass to force one
    // fresh build before setting it.
    if (_inPass && _window.store == band.store)
        return _window;
    const SweepStore& store = _state.sweepStore(band.store);
    const auto& records = store.records();
    const std::size_t width = static_cast<std::size_t>(std::max(0, store.valuesPerSweep()));
    std::vector<double> sums(width, 0.0);
    _window.store = band.store;
    _window.highest.assign(width, kMinusInfinity);
    // Only the last kWindow records count; if there are fewer, all of them count.
    const std::size_t start = records.size() > kWindow ? records.size() - kWindow : 0;
    for (std::size_t r = start; r < records.size(); ++r) {
        const std::vector<float>& levels = records[r].levels;
        const std::size_t n = std::min(width, levels.size());
        for (std::size_t b = 0; b < n; ++b) {
            const float level = levels[b];
            // The sums skip levels that are not finite, while the maximum takes any level greater
            // than the current one.
            if (std::isfinite(level))
                sums[b] += level - band.bottom;
            if (level > _window.highest[b])
                _window.highest[b] = level;
        }
    }
    // prefix[b] is the sum over the bins below b, so the range first to last sums to
    // prefix[last+1] - prefix[first].
    _window.prefix.assign(width + 1, 0.0);
    for (std::size_t b = 0; b < width; ++b)
        _window.prefix[b + 1] = _window.prefix[b] + sums[b];
    return _window;
}

float UtilizationStatistics::spanUtilization(const Band& band, Bins bins, float reference)
{
    // A span of one bin, or an inverted span, such as the 0 to 0 that an invalid span produces,
    // scores 0.
    if (bins.first >= bins.last)
        return 0.0f;
    const Window& w = window(band);
    const std::size_t width = w.highest.size();
    const std::size_t first = std::min(static_cast<std::size_t>(bins.first), width);
    const std::size_t end = std::min(static_cast<std::size_t>(bins.last) + 1, width);
    const double sum = end > first ? w.prefix[end] - w.prefix[first] : 0.0;
    // The level above the floor is averaged over bins and sweeps, relative to reference minus the
    // floor. Example: floor -100, reference -50 and 3 bins, each 25 dB above the floor in every
    // window sweep, give (3·kWindow·25/50·100)/(3·kWindow) = 50%.
    const double percent = safeRatio(sum, static_cast<double>(reference) - band.bottom) * 100.0;
    return static_cast<float>(percent / ((bins.last - bins.first + 1) * static_cast<double>(kWindow)));
}

float UtilizationStatistics::channelPercent(const Band& band, Bins bins, float top)
{
    if (bins.first >= bins.last)
        return 0.0f;
    const Window& w = window(band);
    double sum = 0.0;
    // Uses the highest level in each bin rather than the sum. Each bin scores (highest -
    // floor)/(top - floor)·100, and a bin with no finite maximum adds 0 but still counts in the
    // divisor.
    for (int b = bins.first; b <= bins.last && static_cast<std::size_t>(b) < w.highest.size(); ++b) {
        const float level = w.highest[static_cast<std::size_t>(b)];
        if (std::isfinite(level))
            sum += safeRatio(static_cast<double>(level) - band.bottom, static_cast<double>(top) - band.bottom) * 100.0;
    }
    return static_cast<float>(sum / (bins.last - bins.first + 1));
}

std::vector<UtilizationStatistics::Neighbour>& UtilizationStatistics::neighbours(int32_t recordBand)
{
    // The neighbour list is rebuilt outside a pass or when the record band changes, and reused
    // otherwise.
    if (_inPass && _neighbourBand == recordBand)
        return _neighbours;
    _neighbourBand = recordBand;
    _neighbours.clear();
    for (const auto& item : _state.accessPoints) {
        AccessPoint& network = *item;
        if (network.band != recordBand)
            continue;
        Neighbour entry;
        entry.network = &network;
        entry.selected = isSelected(network);
        entry.primary = network.primaryChannel;
        // 2.4 GHz entries keep a secondary channel number, while 5 GHz entries keep their occupied
        // and overlapping channel lists.
        if (recordBand == 0) {
            entry.second = secondary24(entry.primary, network);
        } else {
            entry.occupied = network.occupiedChannels();
            entry.overlapping = network.overlappingChannels();
        }
        _neighbours.push_back(std::move(entry));
    }
    return _neighbours;
}

bool UtilizationStatistics::isSelected(const AccessPoint& network) const
{
    for (const auto& slot : _state.selectedBssids)
        if (std::memcmp(slot, network.bssid, AccessPoint::kBssidLength) == 0)
            return true;
    return false;
}

// The maximum is taken over networks of every band. With no networks the floor itself is returned,
// which makes channelPercent's denominator 0 and the result 0.
float UtilizationStatistics::highestRssi(float bottom) const
{
    if (_state.accessPoints.empty())
        return bottom;
    float top = kMinusInfinity;
    for (const auto& network : _state.accessPoints)
        top = std::max(top, network->rssi);
    return top;
}

// A 40 MHz network's secondary channel lies four above (position 1) or four below (position 2).
// For example, primary 6 above gives 10, while primary 3 below gives 0 because the secondary would
// fall under channel 1.
uint16_t UtilizationStatistics::secondary24(uint16_t primary, const AccessPoint& network)
{
    if (network.width == 40 && network.secondaryPosition == 1 && primary <= 9)
        return static_cast<uint16_t>(primary + 4);
    if (network.width == 40 && network.secondaryPosition == 2 && primary >= 5)
        return static_cast<uint16_t>(primary - 4);
    return 0;
}

float UtilizationStatistics::weight(const AccessPoint& from, const AccessPoint& on, float bottom)
{
    // Example with a floor of -100 and on at -60 (40 above): from at -70 gives (30 - 40)/40 =
    // -0.25, so a weight of 0.5. From at -60 gives 1, from at -40 or stronger gives the cap of 2,
    // and from at -80 or weaker gives 0.
    const double above = static_cast<double>(on.rssi) - bottom;
    // A network exactly at the floor gets no weight.
    if (above == 0.0)
        return 0.0f;
    const double ratio = safeRatio(static_cast<double>(from.rssi) - bottom - above, above);
    return static_cast<float>(std::min(2.0, std::max(0.0, ratio * 2.0 + 1.0)));
}

void UtilizationStatistics::countPair(AccessPoint& a, AccessPoint& b, bool coChannel, float bottom)
{
    // Each side gets the other's signal weighed against its own, so the two sums differ unless the
    // levels are equal.
    const float onA = weight(b, a, bottom);
    const float onB = weight(a, b, bottom);
    if (coChannel) {
        ++a.coChannelCount;
        ++b.coChannelCount;
        a.coChannelInterference += onA;
        b.coChannelInterference += onB;
    } else {
        ++a.overlapCount;
        ++b.overlapCount;
        a.overlapInterference += onA;
        b.overlapInterference += onB;
    }
}

float UtilizationStatistics::signalTerm(const AccessPoint& network)
{
    // -100 dBm gives 0, -60 gives 50, and -20 or stronger gives 100.
    return clamp01((network.rssi + 100.0f) / 80.0f) * 100.0f;
}

float UtilizationStatistics::grade24(float utilization, float overlap, float coChannel, float signal)
{
    const float u = std::min(100.0f, std::max(0.0f, utilization));
    // The terms can add up to 120, which is clamped to 100. Ten or more weighted overlaps remove
    // the 25-point term, and ten or more weighted co-channel neighbours remove the 15-point term.
    return clampGrade(25.0f * clamp01(1.0f - overlap / 10.0f) + 0.1f * (100.0f - u) + 0.5f * signal + 20.0f +
                      15.0f * clamp01(1.0f - coChannel / 10.0f));
}

float UtilizationStatistics::grade5(float utilization, float overlap, float coChannel, float signal)
{
    const float u = std::min(100.0f, std::max(0.0f, utilization));
    // The terms can add up to 110 before clamping; here overlap weighs 35 points and utilization
    // only 5.
    return clampGrade(0.4f * signal + 10.0f + 0.05f * (100.0f - u) + 35.0f * clamp01(1.0f - overlap / 10.0f) +
                      20.0f * clamp01(1.0f - coChannel / 10.0f));
}

// --- passes ------------------------------------------------------------------

void UtilizationStatistics::computeUtilization(bool force)
{
    // Band 0 is 2.4 GHz and band 1 is 5 GHz; any other value computes nothing.
    switch (atomicLoad(_state.spectrum_settings.band)) {
    case 0:
        computeUtilization24GHz(force);
        break;
    case 1:
        computeUtilization5GHz(force);
        break;
    default:
        break;
    }
}

bool UtilizationStatistics::beginPass(const Band& band, bool force)
{
    ChannelUtilization& block = _state.channelUtilization;
    // If too few sweeps are stored, or if a pass is not forced and the sweep counter is still
    // under kWindow, the sweep is only counted. utilizationReady is set either way.
    if (_state.sweepStore(band.store).recordCount() < kWindow || (!force && block.utilizationSweeps < kWindow)) {
        ++block.utilizationSweeps; // wraps at 256
        block.utilizationReady = true;
        return false;
    }
    // Each pass starts from zeroed counts, so the pair counts below hold only this pass's
    // neighbours.
    _state.resetChannelUtilization();
    for (const auto& network : _state.accessPoints)
        network->resetUtilization();
    return true;
}

void UtilizationStatistics::computeUtilization24GHz(bool force)
{
    runPass(band24(), force, &UtilizationStatistics::networks24, &UtilizationStatistics::channels24);
}

void UtilizationStatistics::computeUtilization5GHz(bool force)
{
    runPass(band5(), force, &UtilizationStatistics::networks5, &UtilizationStatistics::channels5);
}

void UtilizationStatistics::runPass(const Band& band, bool force, void (UtilizationStatistics::*networks)(),
                                    void (UtilizationStatistics::*channels)(const Band&))
{
    if (!beginPass(band, force))
        return;
    // _inPass is cleared so that window and neighbours rebuild for this band, then set so that the
    // network and channel steps reuse them.
    _inPass = false;
    window(band);
    // Record band 0 is 2.4 GHz and 1 is 5 GHz.
    neighbours(band.store == HardwareInfo::Band2_4GHz ? 0 : 1);
    _inPass = true;
    (this->*networks)();
    (this->*channels)(band);
    _inPass = false;
    _state.channelUtilization.utilizationReady = true;
}

void UtilizationStatistics::networks24()
{
    const Band band = band24();
    ChannelUtilization& block = _state.channelUtilization;
    std::vector<Neighbour>& list = neighbours(0);
    for (std::size_t j = 0; j < list.size(); ++j) {
        AccessPoint& network = *list[j].network;
        const bool selected = list[j].selected;
        const uint16_t primary = list[j].primary;
        // Networks without a primary channel get no utilization, grade or recommendation, but they
        // can still be counted as another network's neighbour.
        if (primary == 0)
            continue;
        const uint16_t second = list[j].second;
        float low = 0.0f;
        float high = 0.0f;
        const bool spanValid = network.frequencySpan(&low, &high);
        const Bins bins = binsOf(band, spanValid, low, high);
        uint16_t lowCh = 0;
        uint16_t highCh = 0;
        if (!network.channelSpan(&lowCh, &highCh))
            lowCh = highCh = 0;
        network.utilization = spanUtilization(band, bins, network.rssi);

        if (primary >= 1 && primary <= 14)
            ++block.channelNetworks[primary - 1];
        if (second >= 1 && second <= 14)
            ++block.channelNetworks[second - 1];
        // Channels in the span beyond the primary and secondary are counted once each. For
        // example, a span of 4 to 8 on primary 6 adds channels 4, 5, 7 and 8.
        if (lowCh != 0 && highCh != 0)
            for (uint16_t c = lowCh; c <= highCh && c <= 14; ++c)
                if (c != primary && c != second)
                    ++block.channelNetworks[c - 1];

        // Each pair is visited once, from the earlier network, and countPair updates both
        // networks. A selected network is never taken as the other side.
        for (std::size_t m = j + 1; m < list.size(); ++m) {
            const Neighbour& other = list[m];
            if (other.selected)
                continue;
            const uint16_t n = other.primary;
            const uint16_t f = other.second;
            // A pair is co-channel when either network's primary or secondary equals one of the
            // other's. Otherwise it overlaps when the other's primary lies within this network's
            // channel span.
            const bool coChannel =
                n == primary || (second != 0 && n == second) || (f != 0 && (f == primary || (second != 0 && f == second)));
            if (coChannel)
                countPair(network, *other.network, true, band.bottom);
            else if (lowCh <= n && n <= highCh)
                countPair(network, *other.network, false, band.bottom);
        }

        network.grade = grade24(network.utilization, network.overlapInterference, network.coChannelInterference,
                                signalTerm(network));
        network.graded = true;

        if (!selected) {
            network.clearRecommendedChannels();
            continue;
        }
        // A 40 MHz network with its secondary above is limited to candidates up to 7, so primary +
        // 4 stays within 11. With its secondary below, candidates start at 5.
        uint16_t firstCandidate = 1;
        uint16_t lastCandidate = 11;
        if (network.width == 40 && network.secondaryPosition == 1)
            lastCandidate = 7;
        else if (network.width == 40 && network.secondaryPosition == 2)
            firstCandidate = 5;
        // Both the candidate score and the current grade are scaled by 0.75 off channels 1, 6 and
        // 11. The test score >= bestChannelScore means that among equal scores the last candidate
        // is kept.
        const float reference = network.grade * (isPreferred24(primary) ? 1.0f : 0.75f);
        bool taken = false;
        for (uint16_t k = firstCandidate; k <= lastCandidate; ++k) {
            if (k == primary)
                continue;
            const float score = scoreChannel24GHz(&network, k) * (isPreferred24(k) ? 1.0f : 0.75f);
            if (score >= reference && score >= network.bestChannelScore) {
                network.bestChannelScore = score;
                network.bestChannel = static_cast<uint8_t>(k);
                taken = true;
            }
        }
        // If no candidate was taken, the current primary is recommended.
        network.pushRecommendedChannel(taken ? network.bestChannel : static_cast<uint8_t>(primary));
    }
}

void UtilizationStatistics::channels24(const Band& band)
{
    ChannelUtilization& block = _state.channelUtilization;
    for (int i = 0; i < 14; ++i) {
        const uint16_t channel = static_cast<uint16_t>(i + 1);
        // Channel i + 1 spans 20 MHz starting 5·i + 2 MHz above the band start, so channel 1
        // covers 2402 to 2422 MHz. Channel 14 covers 2474 to 2494 MHz.
        const float low = channel == 14 ? 74.0f : 5.0f * static_cast<float>(i) + 2.0f;
        const Bins bins = binsOf(band, true, band.start + low, band.start + low + 20.0f);
        float top = kMinusInfinity;
        for (const auto& network : _state.accessPoints)
            if (network->primaryChannel == channel)
                top = std::max(top, network->rssi);
        // A channel with no network on it is measured against the strongest network seen.
        if (top == kMinusInfinity)
            top = highestRssi(band.bottom);
        block.channelPercent[i] = channelPercent(band, bins, top);
    }
}

void UtilizationStatistics::networks5()
{
    const Band band = band5();
    ChannelUtilization& block = _state.channelUtilization;
    // This list's positions index channelNetworks and channelPercent for 5 GHz.
    const std::vector<uint16_t>& channels20 = WifiChannels::list(WifiChannels::Channels5GHz20);
    std::vector<Neighbour>& list = neighbours(1);
    for (std::size_t j = 0; j < list.size(); ++j) {
        AccessPoint& network = *list[j].network;
        const bool selected = list[j].selected;
        const std::vector<uint16_t>& occupied = list[j].occupied;
        const std::vector<uint16_t>& overlapping = list[j].overlapping;
        float low = 0.0f;
        float high = 0.0f;
        const bool spanValid = network.frequencySpan(&low, &high);
        if (!spanValid)
            low = high = 0.0f;
        network.utilization = spanUtilization(band, binsOf(band, spanValid, low, high), network.rssi);

        // Each overlapping channel found in the 20 MHz list adds one to that channel's count;
        // channels not in the list are ignored.
        for (uint16_t channel : overlapping) {
            const auto at = std::find(channels20.begin(), channels20.end(), channel);
            if (at != channels20.end())
                ++block.channelNetworks[at - channels20.begin()];
        }

        // Pairs are counted only when both networks have both channel lists. The same occupied
        // list means co-channel, and otherwise sharing any overlapping channel means overlap.
        if (!occupied.empty() && !overlapping.empty()) {
            for (std::size_t m = j + 1; m < list.size(); ++m) {
                const Neighbour& other = list[m];
                if (other.selected || other.occupied.empty() || other.overlapping.empty())
                    continue;
                if (occupied == other.occupied)
                    countPair(network, *other.network, true, band.bottom);
                else if (intersects(overlapping, other.overlapping))
                    countPair(network, *other.network, false, band.bottom);
            }
        }

        network.grade = grade5(network.utilization, network.overlapInterference, network.coChannelInterference,
                               signalTerm(network));
        network.graded = true;

        // !(low > 0) covers both a failed span, which was set to 0 above, and a NaN.
        if (!selected || !(low > 0.0f) || !(high + 1.0f > 0.0f)) {
            network.clearRecommendedChannels();
            continue;
        }
        // The span width in MHz picks the candidate list. For example, 5170 to 5250 MHz is 80,
        // which selects the 80 MHz centres, and under 20 keeps the primary.
        const int width = static_cast<int>(high - low);
        WifiChannels::List candidates;
        if (width >= 160)
            candidates = WifiChannels::Centres5GHz160;
        else if (width >= 80)
            candidates = WifiChannels::Centres5GHz80;
        else if (width >= 40)
            candidates = WifiChannels::Centres5GHz40;
        else if (width >= 20)
            candidates = WifiChannels::Channels5GHz20;
        else {
            network.pushRecommendedChannel(static_cast<uint8_t>(network.primaryChannel));
            continue;
        }
        bool taken = false;
        for (uint16_t c : WifiChannels::list(candidates)) {
            if (c == network.primaryChannel)
                continue;
            uint16_t primary = c;
            uint16_t segment0 = 0;
            uint16_t segment1 = 0;
            // The candidate c is mapped to the arguments scored. A 160 MHz span with a 40 MHz
            // network uses primary c - 4 and segment 0 at c. An 80 MHz network uses c as primary
            // with both segments at c - 8. An 80 MHz span with a 40 MHz network uses primary c - 2
            // and segment 0 at c.
            if (width >= 160 && network.width == 40) {
                primary = static_cast<uint16_t>(c - 4);
                segment0 = c;
            } else if (width >= 160 && network.width == 80) {
                segment0 = segment1 = static_cast<uint16_t>(c - 8);
            } else if (width >= 80 && width < 160 && network.width == 40) {
                primary = static_cast<uint16_t>(c - 2);
                segment0 = c;
            }
            const float score = scoreChannel5GHz(&network, primary, segment0, segment1);
            // Unlike at 2.4 GHz, a candidate must beat the grade strictly, and the earlier
            // candidate wins a tie.
            if (score > network.grade && score > network.bestChannelScore) {
                network.bestChannelScore = score;
                // The recommendation is the candidate c itself, not the primary derived from it.
                network.bestChannel = static_cast<uint8_t>(c);
                taken = true;
            }
        }
        network.pushRecommendedChannel(taken ? network.bestChannel : static_cast<uint8_t>(network.primaryChannel));
    }
}

void UtilizationStatistics::channels5(const Band& band)
{
    ChannelUtilization& block = _state.channelUtilization;
    const std::vector<uint16_t>& channels20 = WifiChannels::list(WifiChannels::Channels5GHz20);
    // Networks of every band count, each with its channels worked out once.
    std::vector<std::pair<float, std::vector<uint16_t>>> occupiedBy;
    occupiedBy.reserve(_state.accessPoints.size());
    for (const auto& network : _state.accessPoints)
        occupiedBy.emplace_back(network->rssi, network->occupiedChannels());
    // At most 25 channels fill channelPercent, in list order.
    for (std::size_t p = 0; p < channels20.size() && p < 25; ++p) {
        const uint16_t channel = channels20[p];
        float low = 0.0f;
        float high = 0.0f;
        const bool valid = wifiChannelFrequencySpan(WifiChannels::Band5GHz, 20, 0, channel, &low, &high);
        float top = kMinusInfinity;
        for (const auto& [rssi, occupied] : occupiedBy)
            if (std::find(occupied.begin(), occupied.end(), channel) != occupied.end())
                top = std::max(top, rssi);
        if (top == kMinusInfinity)
            top = highestRssi(band.bottom);
        block.channelPercent[p] = channelPercent(band, binsOf(band, valid, low, high), top);
    }
}

// --- candidate scores ----------------------------------------------------------

float UtilizationStatistics::scoreChannel24GHz(const AccessPoint* network, uint16_t channel)
{
    // Returns kUnscored for a missing network or one not at 2.4 GHz, when there are no networks,
    // or when no more than kWindow records are stored.
    if (!network || network->band != 0 || _state.accessPoints.empty() ||
        _state.sweepStore2_4GHz.recordCount() <= kWindow)
        return kUnscored;
    const Band band = band24();
    float utilization = 0.0f;
    float overlap = 0.0f;
    float coChannel = 0.0f;
    // A channel outside 1 to 14 leaves the three terms at 0, so the score is 70 plus half the
    // signal term.
    if (channel >= 1 && channel <= 14) {
        const uint16_t second = secondary24(channel, *network);
        float low = 0.0f;
        float high = 0.0f;
        const bool valid = network->frequencySpanFor(channel, 0, 0, &low, &high);
        utilization = spanUtilization(band, binsOf(band, valid, low, high), network->rssi);
        uint16_t lowCh = 0;
        uint16_t highCh = 0;
        if (!network->channelSpanFor(channel, 0, 0, &lowCh, &highCh))
            lowCh = highCh = 0;
        for (const Neighbour& neighbour : neighbours(0)) {
            const AccessPoint& other = *neighbour.network;
            // The network itself, matched by BSSID, and any selected network are not treated as
            // neighbours.
            if (neighbour.selected || std::memcmp(other.bssid, network->bssid, AccessPoint::kBssidLength) == 0)
                continue;
            const uint16_t n = neighbour.primary;
            const uint16_t f = neighbour.second;
            if (n == channel || (second != 0 && n == second) ||
                (f != 0 && (f == channel || (second != 0 && f == second))))
                coChannel += weight(other, *network, band.bottom);
            else if (lowCh <= n && n <= highCh)
                overlap += weight(other, *network, band.bottom);
        }
    }
    return grade24(utilization, overlap, coChannel, signalTerm(*network));
}

float UtilizationStatistics::scoreChannel5GHz(const AccessPoint* network, uint16_t primary, uint16_t segment0,
                                              uint16_t segment1)
{
    if (!network || network->band != 1 || _state.accessPoints.empty() ||
        _state.sweepStore5GHz.recordCount() <= kWindow)
        return kUnscored;
    const Band band = band5();
    // Segment numbers above 255 are capped at 255 before they are passed on.
    const int32_t s0 = std::min<uint16_t>(segment0, 255);
    const int32_t s1 = std::min<uint16_t>(segment1, 255);
    const std::vector<uint16_t> occupied = network->occupiedChannelsFor(primary, s0, s1);
    const std::vector<uint16_t> overlapping = network->overlappingChannelsFor(primary, s0, s1);
    float low = 0.0f;
    float high = 0.0f;
    const bool valid = network->frequencySpanFor(primary, s0, s1, &low, &high);
    const float utilization = spanUtilization(band, binsOf(band, valid, low, high), network->rssi);
    float overlap = 0.0f;
    float coChannel = 0.0f;
    for (const Neighbour& neighbour : neighbours(1)) {
        const AccessPoint& other = *neighbour.network;
        if (neighbour.selected || std::memcmp(other.bssid, network->bssid, AccessPoint::kBssidLength) == 0)
            continue;
        // A neighbour is ignored when either side lacks a channel list.
        if (occupied.empty() || overlapping.empty() || neighbour.occupied.empty() || neighbour.overlapping.empty())
            continue;
        if (occupied == neighbour.occupied)
            coChannel += weight(other, *network, band.bottom);
        else if (intersects(overlapping, neighbour.overlapping))
            overlap += weight(other, *network, band.bottom);
    }
    return grade5(utilization, overlap, coChannel, signalTerm(*network));
}
