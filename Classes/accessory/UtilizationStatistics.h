#pragma once

#include <cstdint>
#include <vector>

class AppState;
class SweepStore;
struct AccessPoint;

// Grades how busy the Wi-Fi channels of the band on screen are, from the
// newest 100 sweeps of its store and the access-point list: per network its
// channel utilization, co-channel and overlapping neighbours and a grade of
// 0..100; per selected network a recommended channel; per channel a busy
// percentage and a network count (AppState::channelUtilization).
//
// Works on the 2.4 GHz and 5 GHz bands only. Takes no lock: the caller
// holds AppState::sweepMutex and then AppState::accessPointMutex for the
// whole call.
//
// Every level is taken above the band's display bottom. Where a divisor is
// zero (a network or channel top at the bottom, an empty list) the term
// contributes 0, so no result is ever NaN or infinite; bin ranges are held
// to the bins a sweep holds.
class UtilizationStatistics {
public:
    // Sweeps a pass needs; a candidate channel needs one more.
    static constexpr std::size_t kWindow = 100;
    // Score of a candidate that cannot be scored.
    static constexpr float kUnscored = -10000.0f;

    explicit UtilizationStatistics(AppState& state);

    // Runs the pass of the current spectrum `band` (0 2.4 GHz, 1 5 GHz);
    // any other band changes nothing at all.
    void computeUtilization(bool force);
    void computeUtilization24GHz(bool force);
    void computeUtilization5GHz(bool force);
    // Grade the network would have on another channel; kUnscored when it
    // cannot be scored. Writes nothing.
    float scoreChannel24GHz(const AccessPoint* network, uint16_t channel);
    float scoreChannel5GHz(const AccessPoint* network, uint16_t primary, uint16_t segment0, uint16_t segment1);

private:
    // The band a pass or score works on.
    struct Band {
        int store;        // HardwareInfo band index
        float start;      // MHz
        float span;       // MHz
        int points;       // Q, bins per span
        float bottom;     // L, dBm
    };
    struct Bins {
        int first = 0;
        int last = 0;
    };

    Band band24() const;
    Band band5() const;
    // Entry of a pass: false (counting the call) while there is too little
    // data; otherwise resets the block and every record's results.
    bool beginPass(const Band& band, bool force);
    // Entry, the band's networks, its channel results, the ready flag.
    void runPass(const Band& band, bool force, void (UtilizationStatistics::*networks)(),
                 void (UtilizationStatistics::*channels)(const Band&));
    // Per-bin work over the newest kWindow sweeps of one store, done once
    // and shared by every network, candidate channel and channel result.
    struct Window {
        int store = -1;
        // prefix[b] = sum of the finite levels above the bottom of bins
        // below b, over the window.
        std::vector<double> prefix;
        // Highest level of each bin over the window, -infinity where none.
        std::vector<float> highest;
    };

    // What the pair loops and the candidate scores read of each network of
    // one band, in list order, worked out once per pass: with a long list
    // every network meets every other, and working out a channel list or
    // the selection again for each meeting would cost more than the rest.
    struct Neighbour {
        AccessPoint* network = nullptr;
        bool selected = false;
        uint16_t primary = 0;
        uint16_t second = 0;                 // 2.4 GHz: secondary channel of `primary`
        std::vector<uint16_t> occupied;      // 5 GHz
        std::vector<uint16_t> overlapping;   // 5 GHz
    };
    // The networks whose AccessPoint::band is `recordBand` (0 or 1): the
    // ones a pass built, or fresh ones.
    std::vector<Neighbour>& neighbours(int32_t recordBand);

    Bins binsOf(const Band& band, bool valid, float low, float high) const;
    // The window of the band's store: the one a pass built, or a fresh one.
    const Window& window(const Band& band);
    // Mean level of the bins over the window as a percentage of the
    // reference level, both above the bottom.
    float spanUtilization(const Band& band, Bins bins, float reference);
    float channelPercent(const Band& band, Bins bins, float top);
    bool isSelected(const AccessPoint& network) const;
    float highestRssi(float bottom) const;

    static uint16_t secondary24(uint16_t primary, const AccessPoint& network);
    static float weight(const AccessPoint& from, const AccessPoint& on, float bottom);
    // Counts a co-channel or overlapping pair on both networks, each with
    // the other's weight on it.
    static void countPair(AccessPoint& a, AccessPoint& b, bool coChannel, float bottom);
    static float signalTerm(const AccessPoint& network);
    static float grade24(float utilization, float overlap, float coChannel, float signal);
    static float grade5(float utilization, float overlap, float coChannel, float signal);

    void networks24();
    void channels24(const Band& band);
    void networks5();
    void channels5(const Band& band);

    AppState& _state;
    Window _window;
    std::vector<Neighbour> _neighbours;
    int32_t _neighbourBand = -1;
    // Set while a pass runs: the store cannot change under the caller's
    // locks, so the window built at its start serves the whole pass.
    bool _inPass = false;
};
