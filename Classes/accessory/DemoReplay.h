#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AccessoryCommunicationDelegate;

// Demo mode: while no accessory is connected, the delegate's worker replays
// the recorded packet files of one of seven accessory models through the
// delegate's own stream parser, and drives the connection step machine the
// way a device would answer it. Discovery and settings acknowledgement come
// from the recording set, sweeps, power blocks and access-point lists are
// paced by the timing values that the recorded discovery packet installs.
//
// Recording sets ("packets/..." under the resource search paths, chosen by
// AppState::demo.demoModel) hold "discover.bin", "settings.bin", the
// spectrum files per band and signal, the power files per signal (and, for
// the model with interleaved power blocks, the rolling display's own) and
// "ssid.bin". Spectrum and power files are played in fixed-length slices
// (the model's feed length) and loop; a recording is loaded on first use and
// kept until the next settings acknowledgement.
//
// All calls come from the worker thread.
class DemoReplay {
public:
    // Indices of the spectrum buffers (as HardwareInfo's band index).
    enum Stream { Sub1GHz = 0, Band2_4GHz = 1, Band5GHz = 2, Band6GHz = 3 };

    static constexpr int kModelCount = 7;

    explicit DemoReplay(AccessoryCommunicationDelegate& delegate);

    // One demo pass at wall-clock time `now` (ms).
    void pass(int64_t now);
    // Empties every recording buffer and zeroes every offset and feed time,
    // so the recordings play again from their start.
    void restartRecordings();

    // "packets/.../<model>_" of a recording set; empty for any other model.
    static std::string pathPrefix(int model);
    // Feed length of a spectrum stream (Stream) or of the power stream for a
    // model; 0 when the model never feeds it.
    static uint32_t spectrumFeedLength(int model, int stream);
    static uint32_t powerFeedLength(int model);
    // The file names (after the prefix) of a stream for a demo signal.
    static std::string spectrumFile(int stream, int signal, int subBand);
    static std::string powerFile(int signal);
    // The power file of the rolling display for a model whose blocks come
    // interleaved over several packets: there the device sends its samples
    // in time order, which the interleaved blocks are not.
    static std::string rollingPowerFile(int signal);

    // --- replay state, for tests -------------------------------------------
    const std::vector<uint8_t>& spectrumData(int stream) const { return _spectrum[stream].bytes; }
    uint32_t spectrumOffset(int stream) const { return _spectrum[stream].offset; }
    const std::vector<uint8_t>& powerData() const { return _power.bytes; }
    uint32_t powerOffset() const { return _power.offset; }
    const std::vector<uint8_t>& ssidData() const { return _ssid.bytes; }
    uint32_t ssidOffset() const { return _ssid.offset; }
    int64_t lastSpectrumFeed() const { return _lastSpectrumFeed; }
    int64_t lastPowerFeed() const { return _lastPowerFeed; }
    int64_t ssidReplayStart() const { return _ssidReplayStart; }
    int64_t lastSsidFeed() const { return _lastSsidFeed; }

private:
    // One recording held in memory with its read offset.
    struct Recording {
        std::vector<uint8_t> bytes;
        uint32_t offset = 0;
        bool reported = false; // a fault of this load was reported
        void clear()
        {
            bytes.clear();
            offset = 0;
            reported = false;
        }
    };
    struct Pacing;

    // The model's length of the packet at `bytes`, kNoModel before a model
    // is discovered.
    static constexpr int kNoModel = -1000;
    int modelPacketLength(const uint8_t* bytes, uint32_t count);
    // The whole file, or nothing when it is missing or empty.
    static std::vector<uint8_t> readFile(const std::string& name);
    void feed(const uint8_t* bytes, uint32_t count);
    // Loads the recording when empty; true when it holds bytes.
    bool load(Recording& recording, const std::string& name);
    void feedFixed(Recording& recording, const std::string& name, uint32_t length);
    void feedSsidList(const std::string& prefix, int64_t now, const Pacing& pacing);
    void reportOnce(Recording& recording, const std::string& name, const char* problem);

    void discover(const std::string& prefix);
    void discovered();
    void applyDemoPowerSettings();
    void acknowledgeSettings(int64_t now);
    void feedData(const std::string& prefix, int64_t now);

    AccessoryCommunicationDelegate& _delegate;
    Recording _spectrum[4];
    Recording _power;
    Recording _ssid;
    int64_t _lastPowerFeed = 0;
    int64_t _lastSpectrumFeed = 0;
    int64_t _ssidReplayStart = 0;
    int64_t _lastSsidFeed = 0;
};
