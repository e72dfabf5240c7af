/*
 * Builds swept spectra from a fixed list of emitters. The constructor picks the networks and
 * carrier groups of its kind and keeps only those that can reach the analyzed range. sweep() lays
 * down a rippled, drifting noise floor in linear power, adds every kept network and carrier group
 * on top, and converts back to dBm. Each part draws from its own generator, seeded by the scene
 * seed, the sweep index and a stream number (1 for the floor, 100 plus the ordinal for networks,
 * 200 plus the ordinal for carrier groups). A sweep therefore depends only on its index, and one
 * emitter's draws do not shift another's.
 */
#include "SpectrumScene.h"

#include <algorithm>
#include <cmath>

#include "SceneRandom.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Converts dBm to milliwatts so that overlapping contributions can be summed; -30 dBm gives 0.001.
double toPower(double dBm)
{
    return std::pow(10.0, dBm / 10.0);
}

// OFDM spectrum relative to its top (dB) at `offset` MHz from the centre of
// a `width` MHz channel: a flat top over the occupied subcarriers, then the
// transmit mask's -20 / -28 / -40 dB points at 1.1, 2 and 3 half-widths.
double ofdmShape(double offset, double width)
{
    // Breakpoints of (half-widths from the centre, dB); between two neighbouring points the level
    // is interpolated linearly.
    static const double points[][2] = { { 0.0, 0.0 }, { 0.9, 0.0 }, { 1.1, -20.0 }, { 2.0, -28.0 }, { 3.0, -40.0 },
                                         { 4.0, -55.0 } };
    // Example: a 20 MHz channel seen 10 MHz off centre gives x = 1.0, halfway between 0.9 and 1.1,
    // so -10 dB; 15 MHz off gives x = 1.5, about -23.6 dB.
    const double x = std::fabs(offset) / (width / 2.0);
    for (int i = 1; i < 6; ++i) {
        if (x <= points[i][0]) {
            const double t = (x - points[i - 1][0]) / (points[i][0] - points[i - 1][0]);
            return points[i - 1][1] + t * (points[i][1] - points[i - 1][1]);
        }
    }
    // Past four half-widths the shape stays at a flat -60 dB.
    return -60.0;
}

// Filtered DSSS (11 Mchip/s): sinc-squared main lobe with nulls 11 MHz off
// the centre, side lobes held down to the 802.11b mask (-30, then -50 dB).
double dsssShape(double offset)
{
    // Example: 5.5 MHz off the centre gives x = 0.5, where the sinc is about 0.637, close to -3.9
    // dB.
    const double x = std::fabs(offset) / 11.0;
    // Avoids the 0/0 at the very centre, where the sinc is 1, or 0 dB.
    if (x < 1e-9)
        return 0.0;
    if (x < 1.0)
        return std::max(-30.0, 20.0 * std::log10(std::fabs(std::sin(kPi * x) / (kPi * x))));
    if (x < 2.0)
        return -30.0 - 20.0 * (x - 1.0);
    return -60.0;
}

} // namespace

SpectrumScene::SpectrumScene(Kind kind, double startMHz, double stopMHz, int bins, float noiseFloor, uint64_t seed)
    : _kind(kind)
    , _start(startMHz)
    , _stop(stopMHz)
    , _bins(bins)
    , _noiseFloor(noiseFloor)
    , _seed(seed)
{
    switch (kind) {
    case Kind::None:
        break;
    case Kind::Wifi:
        // Networks of every band are listed here; addNetworks keeps only those near the range, so
        // the one Wifi kind serves the 2.4, 5 and 6 GHz bands.
        addNetworks({
            // 2.4 GHz: the usual 1 / 6 / 11 plan with a 40 MHz network
            // below 11 and two weak neighbours.
            { 2412, 20, -54, 0.45, 0.25, 37, false },
            { 2437, 20, -66, 0.30, 0.20, 53, false },
            { 2452, 40, -71, 0.20, 0.15, 71, false },
            { 2412, 20, -79, 0.10, 0.08, 29, false },
            { 2472, 20, -83, 0.08, 0.05, 43, false },
            // 5 GHz: 80 MHz on 36-48, 40 MHz on 100-104, a DFS channel,
            // 149 and an 80 MHz network over it.
            { 5210, 80, -58, 0.35, 0.20, 41, false },
            { 5510, 40, -69, 0.20, 0.15, 59, false },
            { 5600, 20, -80, 0.10, 0.05, 31, false },
            { 5745, 20, -63, 0.30, 0.20, 47, false },
            { 5775, 80, -74, 0.15, 0.10, 67, false },
            // 6 GHz: 160 MHz on 33-61, 80 MHz on 81-93, 20 MHz on 5,
            // and a weak 80 MHz network further up.
            { 6185, 160, -62, 0.30, 0.20, 43, false },
            { 6385, 80, -70, 0.20, 0.15, 61, false },
            { 5975, 20, -76, 0.12, 0.08, 37, false },
            { 6625, 80, -79, 0.10, 0.05, 53, false },
        });
        break;
    case Kind::Dsss:
        addNetworks({
            { 2412, 22, -60, 0.30, 0.20, 39, true },
            { 2437, 22, -70, 0.25, 0.15, 57, true },
            { 2462, 22, -56, 0.40, 0.25, 45, true },
        });
        break;
    case Kind::Dect:
        // Cordless handsets hopping over 1 MHz channels: a near base and a
        // farther pair.
        addCarriers({ 2402, 2480, 1.0, 1.0, -58, 6, 0.9, 3, 7 });
        addCarriers({ 2402, 2480, 1.0, 1.0, -75, 4, 0.8, 2, 5 });
        break;
    case Kind::Usa:
        addCarriers({ 902.75, 927.25, 0.5, 0.25, -48, 3, 0.8, 1, 2 });   // RFID reader
        addCarriers({ 902.2, 927.8, 0.4, 0.15, -72, 8, 0.9, 3, 8 });     // meter mesh
        addCarriers({ 903.9, 905.3, 0.2, 0.125, -82, 6, 0.35, 0, 3 });  // LPWA uplinks
        addCarriers({ 923.3, 927.5, 0.6, 0.5, -78, 4, 0.25, 0, 1 });    // LPWA downlink
        break;
    case Kind::China:
        addCarriers({ 779.5, 779.9, 0.2, 0.125, -80, 5, 0.4, 0, 3 });
        addCarriers({ 779.2, 786.8, 0.2, 0.1, -76, 6, 0.8, 2, 5 });
        addCarriers({ 760.0, 778.0, 6.0, 6.0, -88, 2, 1.0, 1, 1 });     // TV channel leaking in
        break;
    case Kind::Europe:
        addCarriers({ 865.7, 867.5, 0.6, 0.2, -50, 3, 0.7, 1, 1 });     // RFID
        addCarriers({ 868.1, 868.5, 0.2, 0.125, -77, 6, 0.5, 0, 3 });   // LPWA
        addCarriers({ 867.1, 867.9, 0.2, 0.125, -84, 5, 0.3, 0, 2 });
        // With low equal to high the frequency is fixed, and the raster is never used.
        addCarriers({ 868.95, 868.95, 0.0, 0.05, -66, 3, 0.3, 1, 1 });  // alarm sensors
        addCarriers({ 868.42, 868.42, 0.0, 0.1, -70, 4, 0.3, 1, 1 });   // home automation
        break;
    case Kind::Japan:
        addCarriers({ 916.8, 920.8, 1.2, 0.2, -52, 3, 0.6, 1, 1 });
        addCarriers({ 920.6, 928.0, 0.2, 0.2, -78, 7, 0.8, 2, 6 });
        break;
    case Kind::Korea:
        addCarriers({ 917.3, 920.3, 0.6, 0.2, -53, 3, 0.6, 1, 1 });
        addCarriers({ 920.9, 923.3, 0.2, 0.125, -80, 6, 0.6, 1, 4 });
        break;
    case Kind::Singapore:
        addCarriers({ 866.0, 869.0, 0.5, 0.2, -55, 3, 0.6, 1, 1 });
        addCarriers({ 920.0, 925.0, 0.2, 0.125, -78, 6, 0.8, 2, 5 });
        addCarriers({ 923.2, 923.4, 0.2, 0.125, -70, 4, 0.3, 0, 1 });
        break;
    case Kind::Band315:
        addCarriers({ 314.9, 315.1, 0.1, 0.05, -60, 8, 0.25, 1, 1 });   // key fobs, tyre sensors
        addCarriers({ 310.0, 310.0, 0.0, 0.03, -70, 5, 0.12, 1, 1 });   // garage openers
        addCarriers({ 303.875, 303.875, 0.0, 0.03, -74, 4, 0.1, 1, 1 });
        break;
    case Kind::Band433:
        addCarriers({ 433.92, 433.92, 0.0, 0.1, -58, 8, 0.35, 1, 1 });  // remotes, weather sensors
        addCarriers({ 433.075, 434.775, 0.025, 0.0125, -70, 6, 0.5, 0, 2 });
        addCarriers({ 446.00625, 446.19375, 0.0125, 0.0125, -62, 6, 0.5, 0, 2 }); // PMR voice
        addCarriers({ 418.0, 418.0, 0.0, 0.05, -76, 4, 0.15, 1, 1 });
        break;
    }
}

void SpectrumScene::addNetworks(const std::vector<Network>& all)
{
    // A network is kept while its reach of 1.5 widths overlaps the range: a 20 MHz channel on 2412
    // MHz reaches from 2382 to 2442 MHz.
    for (const Network& network : all)
        if (network.centre + network.width * 1.5 > _start && network.centre - network.width * 1.5 < _stop)
            _networks.push_back(network);
}

void SpectrumScene::addSteadyCarrier(double mhz, float level)
{
    // A count of one with presence 1.0 makes the carrier appear in every sweep, and zero spread
    // keeps its level fixed; addCarrier widens the zero width to one and a half bins.
    addCarriers({ mhz, mhz, 0.0, 0.0, level, 0.0f, 1.0, 1, 1 });
}

void SpectrumScene::addCarriers(const Carriers& carriers)
{
    // The overlap test is widened by the occupied width, so a carrier just outside the range still
    // shows its skirt.
    if (carriers.high + carriers.width > _start && carriers.low - carriers.width < _stop)
        _carriers.push_back(carriers);
}

double SpectrumScene::frequency(int bin) const
{
    // Bins are evenly spaced and stop itself is never reached: from 2400 to 2500 MHz in 100 bins,
    // bin 10 is at 2410 MHz and bin 99 at 2499 MHz.
    return _start + bin * (_stop - _start) / _bins;
}

int SpectrumScene::binAt(double mhz) const
{
    // Nearest bin, which may fall outside 0..bins-1, so callers clamp it; on the same grid 2410.4
    // MHz gives bin 10.
    return static_cast<int>(std::lround((mhz - _start) / (_stop - _start) * _bins));
}

std::vector<float> SpectrumScene::sweep(int index) const
{
    SceneRandom noise = SceneRandom::of(_seed, static_cast<uint64_t>(index), 1);
    // A slow drift of ±0.4 dB with a period of 173 sweeps, shared by every bin of the sweep.
    const double drift = 0.4 * std::sin(2.0 * kPi * index / 173.0);
    std::vector<double> power(static_cast<size_t>(_bins));
    for (int i = 0; i < _bins; ++i) {
        // The ripple depends only on relative position, so it is the same in every sweep.
        const double x = static_cast<double>(i) / _bins;
        // The front end's fixed ripple, the slow drift, detector noise and
        // now and then an impulse.
        double level = _noiseFloor + 1.0 * std::sin(2.0 * kPi * 2.3 * x + 0.7) +
            0.5 * std::sin(2.0 * kPi * 7.9 * x + 2.1) + 0.3 * std::sin(2.0 * kPi * 17.3 * x + 1.3) + drift +
            1.1 * noise.gaussian();
        // About one bin in 500 gets an impulse 6 to 12 dB above the floor.
        if (noise.chance(0.002))
            level += noise.uniform(6.0, 12.0);
        power[static_cast<size_t>(i)] = toPower(level);
    }
    for (size_t n = 0; n < _networks.size(); ++n)
        addNetwork(power, _networks[n], index, static_cast<int>(n));
    for (size_t c = 0; c < _carriers.size(); ++c)
        addCarrier(power, _carriers[c], index, static_cast<int>(c));

    std::vector<float> levels(power.size());
    for (size_t i = 0; i < power.size(); ++i)
        levels[i] = static_cast<float>(std::min(0.0, 10.0 * std::log10(power[i])));
    return levels;
}

void SpectrumScene::addNetwork(std::vector<double>& power, const Network& network, int index, int ordinal) const
{
    SceneRandom random = SceneRandom::of(_seed, static_cast<uint64_t>(index), 100 + static_cast<uint64_t>(ordinal));
    const double phase = ordinal * 1.7;
    // The load swings around network.load with the network's own period and a phase set by its
    // ordinal, plus noise. It is held to 0.02..0.95, so offMean below stays finite and positive.
    const double load = std::min(0.95, std::max(0.02, network.load + network.swing * std::sin(2.0 * kPi * index / network.period + phase) +
                                                          0.12 * random.gaussian()));
    // A DSSS network reaches 22 MHz to each side; an OFDM one reaches 1.5 widths, as in
    // addNetworks.
    const double reach = network.dsss ? 22.0 : network.width * 1.5;
    const int first = std::max(0, binAt(network.centre - reach));
    const int last = std::min(_bins - 1, binAt(network.centre + reach));
    // This happens when the whole reach lies outside the bins once clamped.
    if (first > last)
        return;
    // As the sweep passes the channel, frames and gaps follow each other:
    // runs of bins on and off with mean lengths set by the load.
    const double span = last - first + 1;
    // Example: a channel spanning 40 bins has on-runs of 10 bins on average; at load 0.2 the
    // off-runs average 10 × 0.8 / 0.2 = 40 bins, so about a fifth of the bins carry frames.
    const double onMean = std::max(1.0, span * 0.25);
    const double offMean = onMean * (1.0 - load) / load;
    bool on = random.chance(load);
    int bin = first;
    // One fade value covers all bins of a run, so a frame keeps one level across its run apart
    // from the per-bin jitter.
    auto addRun = [&](int from, int to, double fade) {
        for (int i = std::max(from, first); i <= std::min(to, last); ++i) {
            const double offset = frequency(i) - network.centre;
            const double shape = network.dsss ? dsssShape(offset) : ofdmShape(offset, network.width);
            const double jitter = (network.dsss ? 0.5 : 1.2) * random.gaussian();
            power[static_cast<size_t>(i)] += toPower(network.level + shape + fade + jitter);
        }
    };
    while (bin <= last) {
        const double mean = on ? onMean : offMean;
        // Run lengths follow an exponential distribution and are at least one bin, so the loop
        // always advances.
        const int length = 1 + static_cast<int>(-std::log(1.0 - random.uniform()) * mean);
        if (on)
            addRun(bin, bin + length - 1, 2.5 * random.gaussian());
        bin += length;
        on = !on;
    }
    // A beacon now and then, at full power.
    if (random.chance(0.6)) {
        // A beacon covers about 5% of the span and at least one bin: for 40 bins it covers 2 bins,
        // starting anywhere in the span and cut at the last bin.
        const int length = std::max(1, static_cast<int>(span * 0.05));
        const int at = first + random.below(static_cast<int>(span));
        addRun(at, at + length - 1, 0.0);
    }
}

void SpectrumScene::addCarrier(std::vector<double>& power, const Carriers& carriers, int index, int ordinal) const
{
    SceneRandom random = SceneRandom::of(_seed, static_cast<uint64_t>(index), 200 + static_cast<uint64_t>(ordinal));
    // Between countMin and countMax tries, both included: with 1 and 2 there are one or two tries
    // per sweep.
    const int count = carriers.countMin + random.below(carriers.countMax - carriers.countMin + 1);
    // The resolution filter spreads a carrier narrower than a bin.
    const double binWidth = (_stop - _start) / _bins;
    // Example: with 0.1 MHz bins, a 0.05 MHz carrier is drawn 0.15 MHz wide.
    const double width = std::max(carriers.width, binWidth * 1.5);
    for (int k = 0; k < count; ++k) {
        if (!random.chance(carriers.presence))
            continue;
        double centre = carriers.low;
        if (carriers.high > carriers.low) {
            if (carriers.raster > 0.0) {
                // Raster steps between low and high: 902.75 to 927.25 MHz on a 0.5 MHz raster is
                // 49 steps, so 50 possible channels.
                const int steps = static_cast<int>(std::lround((carriers.high - carriers.low) / carriers.raster));
                centre = carriers.low + carriers.raster * random.below(steps + 1);
            } else {
                centre = random.uniform(carriers.low, carriers.high);
            }
        }
        // The normal draw is scaled by half the spread, so the spread amounts to two standard
        // deviations.
        const double level = carriers.level + carriers.spread * random.gaussian() * 0.5;
        // The window reaches two widths, or four half-widths, to each side; out there the loss has
        // already reached its 60 dB cap.
        const int first = std::max(0, binAt(centre - 2.0 * width));
        const int last = std::min(_bins - 1, binAt(centre + 2.0 * width));
        for (int i = first; i <= last; ++i) {
            const double x = (frequency(i) - centre) / (width / 2.0);
            // The shape is a parabola in dB: one half-width off (x = 1) the carrier is 12 dB down,
            // and the loss never exceeds 60 dB.
            power[static_cast<size_t>(i)] += toPower(level - std::min(60.0, 12.0 * x * x) + 0.4 * random.gaussian());
        }
    }
}
