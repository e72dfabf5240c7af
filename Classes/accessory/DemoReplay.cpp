/*
 * Plays recorded device packets into the communication delegate's didReceiveData as if a device
 * had sent them, moving the delegate's connection step the way a live exchange would. pass is
 * called with the current time in milliseconds and picks the recording folder from the demo model.
 * Then, by step, it feeds the discovery and settings replies, skips the authentication and
 * acknowledges settings. In the data steps it paces spectrum, power and access-point-list packets
 * by the periods in the installed HardwareInfo, and it also walks the stop steps. Recordings are
 * read lazily, kept until restartRecordings clears them, and cycled packet by packet with lengths
 * from per-model tables.
 */
#include "DemoReplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "HistoryStore.h"
#include "RetryLock.h"
#include "cocos2d/FileUtils.h"

namespace {

AppState* app()
{
    return AppState::getInstance();
}

// A period in seconds as whole milliseconds (truncated); 0 for anything not
// a positive finite number.
int64_t periodMs(float seconds)
{
    const double ms = static_cast<double>(seconds) * 1000.0;
    if (!(ms > 0.0) || !std::isfinite(ms))
        return 0;
    // E.g. 0.25 s gives 250 ms; anything from 1e12 ms up is capped there.
    return ms >= 1.0e12 ? static_cast<int64_t>(1.0e12) : static_cast<int64_t>(ms);
}

// A feed due at `now`: never fed yet, or its period has passed.
bool due(int64_t last, int64_t period, int64_t now)
{
    return last == 0 || last + period <= now;
}

const char* const kSignalFiles[4] = { "None.bin", "Wifi.bin", "Dect.bin", "Dsss.bin" };
const char* const kRegions[8] = { "USA", "China", "Europe", "Japan", "Korea", "Singapore", "315MHz", "433MHz" };

} // namespace

// What a pass needs of the installed hardware description, read together
// under the sweep mutex.
struct DemoReplay::Pacing {
    // Indexed by the stream constants, as sweepMs is.
    bool supports[4] = {};       // per stream
    bool regionSupported = false; // the current sub-1-GHz region
    bool power = false;
    // Power blocks come interleaved over several packets and the display
    // rolls: the device sends its samples in time order instead.
    bool rollingSamples = false;
    int64_t sweepMs[4] = {};
    int64_t powerMs = 0;
    int64_t firstListMs = 0;
    int64_t listMs = 0;
};

DemoReplay::DemoReplay(AccessoryCommunicationDelegate& delegate)
    : _delegate(delegate)
{
}

// --- tables --------------------------------------------------------------------

std::string DemoReplay::pathPrefix(int model)
{
    static const char* const prefixes[kModelCount] = {
        "packets/Zentrix/Zentrix_",
        "packets/Zentrix2/Zentrix2_",
        "packets/ZentrixTern/ZentrixTern_",
        "packets/ZentrixS1G/Sorrel/ZentrixS1G_",
        "packets/ZentrixS1G/Fennel/ZentrixS1G_",
        "packets/ZentrixMoss/ZentrixMoss_",
        "packets/Zentrix6E/Zentrix6E_",
    };
    // An out-of-range model yields the empty prefix, on which pass returns at once.
    return model >= 0 && model < kModelCount ? prefixes[model] : std::string();
}

uint32_t DemoReplay::spectrumFeedLength(int model, int stream)
{
    // Sub-1 GHz, 2.4 GHz, 5 GHz, 6 GHz.
    static const uint32_t lengths[kModelCount][4] = {
        { 260, 52, 0, 0 },     { 260, 260, 0, 0 },     { 260, 260, 516, 516 }, { 260, 260, 0, 0 },
        { 260, 260, 0, 0 },    { 260, 260, 516, 516 }, { 260, 772, 772, 772 },
    };
    // A 0 means the model has no such stream; feedFixed then plays nothing.
    if (model < 0 || model >= kModelCount || stream < 0 || stream > 3)
        return 0;
    return lengths[model][stream];
}

uint32_t DemoReplay::powerFeedLength(int model)
{
    // Models 2 and 6 have no power recording.
    static const uint32_t lengths[kModelCount] = { 62, 1254, 0, 62, 62, 62, 0 };
    return model >= 0 && model < kModelCount ? lengths[model] : 0;
}

std::string DemoReplay::spectrumFile(int stream, int signal, int subBand)
{
    // E.g. the sub-1-GHz stream with subBand 7 reads spectrum433MHz.bin, the 5 GHz stream with
    // signal 1 spectrum5GHzWifi.bin, and 2.4 GHz with signal 2 spectrumDect.bin.
    if (stream == Sub1GHz)
        return subBand >= 0 && subBand <= 7 ? std::string("spectrum") + kRegions[subBand] + ".bin" : "spectrum";
    const std::string band = stream == Band5GHz ? "5GHz" : stream == Band6GHz ? "6E" : "";
    return signal >= 0 && signal <= 3 ? "spectrum" + band + kSignalFiles[signal] : "spectrum";
}

std::string DemoReplay::powerFile(int signal)
{
    return signal >= 0 && signal <= 3 ? std::string("power") + kSignalFiles[signal] : "power";
}

std::string DemoReplay::rollingPowerFile(int signal)
{
    return signal >= 0 && signal <= 3 ? std::string("powerRolling") + kSignalFiles[signal] : "powerRolling";
}

// --- recordings ----------------------------------------------------------------

std::vector<uint8_t> DemoReplay::readFile(const std::string& name)
{
    const cocos2d::Data data = cocos2d::FileUtils::getInstance()->getDataFromFile(name);
    if (data.isNull())
        return {};
    return std::vector<uint8_t>(data.getBytes(), data.getBytes() + data.getSize());
}

void DemoReplay::feed(const uint8_t* bytes, uint32_t count)
{
    // No peripheral or characteristic accompanies replayed bytes, so both are null.
    _delegate.didReceiveData(nullptr, nullptr, bytes, count);
}

bool DemoReplay::load(Recording& recording, const std::string& name)
{
    if (recording.bytes.empty()) {
        recording.bytes = readFile(name); // missing or empty: tried again next time
        recording.offset = 0;
        // A fresh read may report its problems again.
        recording.reported = false;
    }
    return !recording.bytes.empty();
}

void DemoReplay::reportOnce(Recording& recording, const std::string& name, const char* problem)
{
    if (recording.reported)
        return;
    recording.reported = true;
    std::fprintf(stderr, "demo recording %s: %s\n", name.c_str(), problem);
}

int DemoReplay::modelPacketLength(const uint8_t* bytes, uint32_t count)
{
    // The installed protocol is read under the parser mutex; kNoModel means no model has been
    // discovered yet.
    RetryLock lock(_delegate.parserMutex());
    AccessoryProtocol* model = _delegate.record().protocol.get();
    return model ? model->packetLength(bytes, count) : kNoModel;
}

void DemoReplay::feedFixed(Recording& recording, const std::string& name, uint32_t length)
{
    // Returning before load keeps a stream the model lacks from reading its file.
    if (length == 0)
        return;
    // True only when this call reads the file, so the framing check below runs once per load.
    const bool loaded = recording.bytes.empty();
    if (!load(recording, name))
        return;
    const size_t size = recording.bytes.size();
    if (size < length) {
        reportOnce(recording, name, "shorter than one packet, not played");
        return;
    }
    if (loaded) {
        // Every slot starts with one packet of the model; a file made for
        // another model is told once (the parser then skips what it holds).
        const int first = modelPacketLength(recording.bytes.data(), length);
        if (first != kNoModel && (first < 1 || static_cast<uint32_t>(first) > length))
            reportOnce(recording, name, "holds packets the model cannot frame");
    }
    // E.g. with 1000 bytes and 260-byte packets the offsets run 0, 260, 520 and then back to 0, so
    // the last 220 bytes are never fed.
    if (static_cast<size_t>(recording.offset) + length > size)
        recording.offset = 0; // a truncated last packet is never played
    const uint32_t at = recording.offset;
    recording.offset += length;
    feed(recording.bytes.data() + at, length);
}

void DemoReplay::feedSsidList(const std::string& prefix, int64_t now, const Pacing& pacing)
{
    // The first call starts the clock: nothing is fed until firstListMs after it, then at most one
    // packet every listMs.
    if (_ssidReplayStart == 0)
        _ssidReplayStart = now;
    if (_ssidReplayStart + pacing.firstListMs > now || _lastSsidFeed + pacing.listMs > now)
        return;
    const std::string name = prefix + "ssid.bin";
    if (load(_ssid, name)) {
        // The offset never exceeds the size, as it only advances by a length no larger than what
        // was left.
        const uint32_t left = static_cast<uint32_t>(_ssid.bytes.size()) - _ssid.offset;
        const uint8_t* packet = _ssid.bytes.data() + _ssid.offset;
        // Each feed is one whole packet framed by the installed model; with nothing left,
        // kNeedMore sends control to the rewind below.
        const int length = left > 0 ? modelPacketLength(packet, left) : AccessoryProtocol::kNeedMore;
        if (length == kNoModel) {
            // Nothing can be framed before a model is discovered.
        } else if (length >= 1 && static_cast<uint32_t>(length) <= left) {
            _ssid.offset += static_cast<uint32_t>(length);
            feed(packet, static_cast<uint32_t>(length));
        } else {
            // The end of the recording (nothing left) loops quietly; a
            // packet the model cannot frame is a fault of the file.
            if (left > 0)
                reportOnce(_ssid, name, "holds a packet the model cannot frame; played from its start again");
            _ssid.offset = 0;
        }
    }
    // The pace advances even when no file or model let a packet through.
    _lastSsidFeed = now;
}

void DemoReplay::restartRecordings()
{
    for (Recording& recording : _spectrum)
        recording.clear();
    _power.clear();
    _ssid.clear();
    // Zeroed times make every feed due on the next pass.
    _lastPowerFeed = 0;
    _lastSpectrumFeed = 0;
    _ssidReplayStart = 0;
    _lastSsidFeed = 0;
}

// --- the pass --------------------------------------------------------------------

void DemoReplay::pass(int64_t now)
{
    AppState* state = app();
    AccessoryCommunicationDelegate::Record& r = _delegate.record();
    state->awaitingData = false;
    const std::string prefix = pathPrefix(atomicLoad(state->demo.demoModel));
    if (prefix.empty())
        return;
    // A step past 0 without a discovered model sends the machine back to discovery.
    if (!r.discovered.load() && r.step != 0) {
        r.step = 0;
        r.discovered = false;
    }

    const SpectrumSettings& s = state->spectrum_settings;
    bool scansWhileSweeping;
    {
        RetryLock lock(state->sweepMutex);
        scansWhileSweeping = state->hardwareInfo.scansWhileSweeping;
    }
    const bool spectrumMode = state->isSpectrumMode();
    const bool scanOn = atomicLoad(s.ssidScanOn);
    const uint8_t layout = atomicLoad(s.paneLayout);
    const float interval = atomicLoad(s.ssidScanInterval);
    const int step = r.step;
    // Switches from data steps 14 or 15 to the scan step 16 once the whole-second interval has run
    // since scanPhaseStart, e.g. 5000 ms for 5.7 s. It needs a discovered model in spectrum mode
    // with scanning on, a layout other than 1, no scanning while sweeping, and no scan already
    // under way.
    if (r.discovered.load() && spectrumMode && scanOn && layout != 1 && !scansWhileSweeping &&
        (step == 14 || step == 15) && interval > 0.0f && !r.ssidScanMode.load() &&
        now >= r.scanPhaseStart.load() + periodMs(std::trunc(interval))) {
        r.step = 16;
        r.requestPending = true;
        r.ssidScanMode = true;
    }
    // While the layout is 1 the phase start keeps moving, so after the layout changes the full
    // interval counts from that moment.
    if (scanOn && !scansWhileSweeping && layout == 1)
        r.scanPhaseStart = now;

    switch (r.step) {
    case 0:
    case 1:
        discover(prefix);
        break;
    case 2:
        discovered();
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        // Steps 3 to 6 stand for the handshake; replay accepts at once and goes on to settings.
        r.accepted = true;
        r.step = 7;
        break;
    case 7:
    case 8: {
        // Each pass at step 8 feeds settings.bin again until the step moves on.
        r.step = 8;
        const std::vector<uint8_t> ack = readFile(prefix + "settings.bin");
        if (!ack.empty())
            feed(ack.data(), static_cast<uint32_t>(ack.size()));
        break;
    }
    case 9:
        acknowledgeSettings(now);
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        feedData(prefix, now);
        break;
    case 16:
    case 17:
        r.step = 18; // nothing to stop
        break;
    case 18:
        if (r.requestPending.load()) {
            // exchange reads and clears resendSettings in one step: if it was set, settings are
            // sent again from step 7; otherwise data resumes at step 13.
            r.step = r.resendSettings.exchange(false) ? 7 : 13;
            r.requestPending = false;
        }
        break;
    default:
        break;
    }
}

void DemoReplay::discover(const std::string& prefix)
{
    AccessoryCommunicationDelegate::Record& r = _delegate.record();
    // Each pass at steps 0 and 1 resets these flags and feeds discover.bin again.
    r.settingsAckCount = 0;
    r.discovered = false;
    r.accepted = false;
    r.step = 1;
    // The parser moves the machine to step 2 once the packet is parsed.
    const std::vector<uint8_t> info = readFile(prefix + "discover.bin");
    if (!info.empty())
        feed(info.data(), static_cast<uint32_t>(info.size()));
}

void DemoReplay::discovered()
{
    AccessoryCommunicationDelegate::Record& r = _delegate.record();
    r.discovered = true;
    // Step 5 lies in the handshake range, so the next pass marks the model accepted and moves to
    // step 7.
    r.step = 5;
    r.clearHistory = true;
    r.clearKeepsAccessPoints = false;
    r.newSession = true;
    applyDemoPowerSettings();
    if (HistoryStore* store = AccessoryCommunicationDelegate::liveStore()) {
        RetryLock lock(app()->sweepMutex);
        store->recordHardwareInfo();
    }
}

void DemoReplay::applyDemoPowerSettings()
{
    AppState* state = app();
    RetryLock lock(state->sweepMutex);
    const HardwareInfo& info = state->hardwareInfo;
    PowerSettings& power = state->power_setting;
    float level = -31.7f;
    // These defaults hold for every product except 2 and 6: product 2 changes the trigger position
    // and time scale, product 6 the level.
    float position = 0.0000352f;
    int32_t timeScale = 15;
    if (info.product == 2) {
        position = 0.000016f;
        timeScale = 16;
    } else if (info.product == 6) {
        level = -36.31f;
    }
    atomicStore(power.analogLevel, level);
    atomicStore(power.triggerPosition, position);
    atomicStore(power.timeScaleIndex, timeScale);
    atomicStore(power.triggerPower, uint8_t { 1 });
    atomicStore(power.triggerHoldoff, 0.001f);
    // The 779-928 MHz variant maps signals 4 to 9 to regions 0 to 5 and anything else to 0; the
    // other variant takes region 6 for signal 10 and 7 otherwise. Band 2 is the value feedData
    // reads as the sub-1-GHz stream.
    if (info.product == 11) {
        // The signal picks the region the recording was made in.
        const uint8_t signal = atomicLoad(state->demo.demoSignal);
        uint8_t region;
        if (info.support_900MHz)
            region = signal >= 4 && signal <= 9 ? static_cast<uint8_t>(signal - 4) : 0;
        else
            region = signal == 10 ? 6 : 7;
        atomicStore(state->spectrum_settings.band, int32_t { 2 });
        atomicStore(state->spectrum_settings.subBand, region);
    }
}

void DemoReplay::acknowledgeSettings(int64_t now)
{
    AppState* state = app();
    AccessoryCommunicationDelegate::Record& r = _delegate.record();
    r.logHeaderPending = true;
    // Counts acknowledgements since the last discovery; the first one starts a scan phase below.
    const int acknowledgements = ++r.settingsAckCount;
    r.step = 13;
    HistoryStore* store = AccessoryCommunicationDelegate::liveStore();
    if (r.newSession.load()) {
        // A new history in both display modes (the power view records too).
        if (store) {
            RetryLock lock(state->sweepMutex);
            store->startNewHistory();
        }
        _delegate.requestDataReload();
        _delegate.startSessionTimeline(now);
    } else if (store) {
        RetryLock lock(state->sweepMutex);
        store->recordAppState(true);
    }
    if (r.clearHistory.load())
        _delegate.clearCapturedData();
    state->triggerStatus = 2;
    r.lastTriggerTime = now;

    const SpectrumSettings& s = state->spectrum_settings;
    r.scanPhaseStart = now;
    // A scan phase starts right away when the interval is 0, on the first acknowledgement, or when
    // forced; layout 1 never starts one.
    r.ssidScanMode = state->isSpectrumMode() && atomicLoad(s.ssidScanOn) &&
        atomicLoad(s.paneLayout) != 1 &&
        (atomicLoad(s.ssidScanInterval) == 0.0f || acknowledgements == 1 || r.forceScan.load());
    r.forceScan = false;
    // Every recording plays again from its start, and the zeroed feed times make data due on the
    // next pass.
    restartRecordings();
}

void DemoReplay::feedData(const std::string& prefix, int64_t now)
{
    AppState* state = app();
    AccessoryCommunicationDelegate::Record& r = _delegate.record();
    // In the background nothing is fed and the step stays where it is.
    if (state->inBackground.load())
        return;
    const int runState = state->powerRunState.load();
    // Run states 1 and 3 lead to the stop steps; only 0 and 2 feed data.
    if (runState == 1 || runState == 3) {
        r.step = 16;
        return;
    }
    if (runState != 0 && runState != 2)
        return;

    const SpectrumSettings& s = state->spectrum_settings;
    const int model = atomicLoad(state->demo.demoModel);
    const int signal = atomicLoad(state->demo.demoSignal);
    const int32_t band = atomicLoad(s.band);
    const uint8_t subBand = atomicLoad(s.subBand);
    Pacing pacing;
    {
        RetryLock lock(state->sweepMutex);
        const HardwareInfo& info = state->hardwareInfo;
        pacing.supports[Sub1GHz] = info.supportSubGHz;
        pacing.supports[Band2_4GHz] = info.support_2p4GHz;
        pacing.supports[Band5GHz] = info.support_5GHz;
        pacing.supports[Band6GHz] = info.support_6E;
        // Sub-bands 0 to 5 need the 900 MHz variant, 6 needs 315 MHz support and 7 needs 433 MHz
        // support; any other sub-band is unsupported.
        pacing.regionSupported = subBand <= 5 ? info.support_900MHz
            : subBand == 6                    ? info.support_315MHz
            : subBand == 7                    ? info.support_433MHz
                                              : false;
        pacing.power = info.support_power;
        // The rolling files are chosen when power data comes in more than one segment and the time
        // scale is fast.
        pacing.rollingSamples = info.segmentCounts[HardwareInfo::CalPower] > 1 && state->isFastTimeScale();
        for (int k = 0; k < 4; ++k)
            pacing.sweepMs[k] = periodMs(info.sweepPeriod[k]);
        pacing.powerMs = periodMs(info.powerPeriod);
        pacing.firstListMs = periodMs(info.ssidFirstListDelay);
        pacing.listMs = periodMs(info.ssidListPeriod);
    }

    if (state->isSpectrumMode()) {
        // Band 0 is 2.4 GHz, 1 is 5 GHz, 3 is 6 GHz and 2 the sub-1-GHz stream; any other band
        // feeds no spectrum. All streams share one last-feed time.
        const int stream = band == 0 ? Band2_4GHz : band == 1 ? Band5GHz : band == 3 ? Band6GHz : band == 2 ? Sub1GHz : -1;
        if (stream >= 0 && due(_lastSpectrumFeed, pacing.sweepMs[stream], now)) {
            // An unsupported band or one the model never feeds keeps the
            // pace all the same.
            const bool supported = pacing.supports[stream] && (stream != Sub1GHz || pacing.regionSupported);
            if (supported)
                feedFixed(_spectrum[stream], prefix + spectrumFile(stream, signal, subBand),
                          spectrumFeedLength(model, stream));
            _lastSpectrumFeed = now;
        }
        // Access-point lists are replayed only with signal 1, the Wifi recordings.
        if (atomicLoad(s.ssidScanOn) && signal == 1)
            feedSsidList(prefix, now, pacing);
    } else if (due(_lastPowerFeed, pacing.powerMs, now)) {
        if (pacing.power)
            feedFixed(_power, prefix + (pacing.rollingSamples ? rollingPowerFile(signal) : powerFile(signal)),
                      powerFeedLength(model));
        _lastPowerFeed = now;
    }
}
