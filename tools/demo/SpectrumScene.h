#pragma once

#include <cstdint>
#include <vector>

// A synthetic radio environment as a swept spectrum analyzer would see it:
// levels in dBm per bin over a frequency range, one sweep at a time.
//
// Every sweep sits on a receiver noise floor with a fixed frequency ripple,
// a slow drift and per-bin detector noise. On top, by kind:
//   Wifi   OFDM networks on real channels (flat top, spectral-mask skirts),
//          transmitting in bursts whose load changes from sweep to sweep;
//   Dsss   802.11b networks: 22 MHz sinc-shaped humps on channels 1, 6, 11;
//   Dect   narrow frequency-hopping carriers, a few per sweep;
//   the sub-1-GHz regions: the ISM / SRD traffic of that region (RFID
//          readers, LPWA uplinks, meters, remote controls, PMR voice);
//   None   the noise floor only.
// Emitters outside the range are left out, so one kind serves several bands.
// A sweep is a pure function of its index.
class SpectrumScene {
public:
    enum class Kind { None, Wifi, Dect, Dsss, Usa, China, Europe, Japan, Korea, Singapore, Band315, Band433 };

    // The scene of `kind` seen over [startMHz, stopMHz) in `bins` bins (bin
    // i at start + i * (stop - start) / bins, as the models step their
    // sweeps: stop is where the bin after the last would be), on a noise
    // floor whose mean is `noiseFloor` dBm.
    SpectrumScene(Kind kind, double startMHz, double stopMHz, int bins, float noiseFloor, uint64_t seed);

    // One narrow carrier of `level` dBm on `mhz` in every sweep, on top of
    // the kind's emitters.
    void addSteadyCarrier(double mhz, float level);

    std::vector<float> sweep(int index) const;
    double frequency(int bin) const;
    int bins() const { return _bins; }
    float noiseFloor() const { return _noiseFloor; }

private:
    // An OFDM or DSSS network on one channel.
    struct Network {
        double centre;   // MHz
        double width;    // MHz
        float level;     // dBm at the top of the shape
        double load;     // mean share of air time, 0..1
        double swing;    // slow change of the load
        double period;   // sweeps
        bool dsss;
    };
    // Narrowband carriers: `countMin`..`countMax` of them per sweep, each
    // present with `presence`, on a random channel of the raster between
    // low and high (a fixed carrier when low == high).
    struct Carriers {
        double low;      // MHz
        double high;     // MHz
        double raster;   // MHz; 0 for any frequency
        double width;    // MHz, occupied bandwidth
        float level;     // dBm
        float spread;    // dB, level change from carrier to carrier
        double presence;
        int countMin;
        int countMax;
    };

    void addNetworks(const std::vector<Network>& all);
    void addCarriers(const Carriers& carriers);
    void addNetwork(std::vector<double>& power, const Network& network, int index, int ordinal) const;
    void addCarrier(std::vector<double>& power, const Carriers& carriers, int index, int ordinal) const;
    int binAt(double mhz) const;

    Kind _kind;
    double _start;
    double _stop;
    int _bins;
    float _noiseFloor;
    uint64_t _seed;
    std::vector<Network> _networks;
    std::vector<Carriers> _carriers;
};
