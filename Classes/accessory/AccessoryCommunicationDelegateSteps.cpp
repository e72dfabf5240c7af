// The delegate's worker thread, its connection step machine and the
// request operations of menus and scene.
#include "AccessoryCommunicationDelegate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include "AccessoryCommunication.h"
#include "AccessoryProtocolZentrix.h"
#include "AccessoryProtocolZentrix2.h"
#include "AccessoryProtocolZentrix25.h"
#include "AccessoryProtocolZentrix25_v2.h"
#include "AccessoryProtocolZentrixS1G.h"
#include "AnalyticsClient.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "HistoryStore.h"
#include "OutputFile.h"
#include "RetryLock.h"
#include "cocos2d/Director.h"

namespace {

using Delegate = AccessoryCommunicationDelegate;

// Passes before an unanswered command goes out again (5 s at 100 ms a
// pass), and before a data request is repeated (1.5 s).
constexpr int kCommandCountdown = 50;
constexpr int kDataCountdown = 15;
// Status requests go out at most once per this period; a last time of 0 lets the next eligible
// pass send one at once.
constexpr int64_t kStatusPeriodMs = 10000;
// Worker period while a link is up, counted from the start of each pass, so a 30 ms pass is
// followed by about 70 ms of sleep.
constexpr auto kLivePeriod = std::chrono::milliseconds(100);
constexpr auto kIdlePeriod = std::chrono::milliseconds(50);
// Pause before the repeated SSID request is queued; it is taken outside the parser lock.
constexpr auto kRepeatScanDelay = std::chrono::milliseconds(1000);

// Tags of queued commands, as didWriteData reports them.
enum Tag { TagControl = 1, TagCommand = 2, TagData = 3, TagRepeatScan = 5 };

AppState* app()
{
    return AppState::getInstance();
}

// What the step machine needs of the hardware description, read under the
// sweep mutex (the parser replaces the description whole).
struct HardwareView {
    uint8_t product = 0;
    bool requiresAuthentication = false;
    bool supportsStatus = false;
    bool scansWhileSweeping = true;
    bool anySsid = false;
};

// Copies the fields while the sweep mutex is held, so one pass works on a single consistent
// description even if the parser swaps it in the meantime.
HardwareView readHardware(AppState* state)
{
    RetryLock lock(state->sweepMutex);
    const HardwareInfo& info = state->hardwareInfo;
    HardwareView view;
    view.product = info.product;
    view.requiresAuthentication = info.requiresAuthentication;
    view.supportsStatus = info.supportsStatus;
    view.scansWhileSweeping = info.scansWhileSweeping;
    view.anySsid = info.supportsAnySsid();
    return view;
}

// Counts a waiting step's countdown down (never below 0); true when it has
// run out.
bool countDown(Delegate::Record& r)
{
    // A countdown of 1 becomes 0 and reports true; one already at 0 stays 0 and reports true again
    // on every later pass.
    const int left = std::max(0, r.countdown.load() - 1);
    r.countdown = left;
    return left == 0;
}

// One live pass of the step machine, run under the parser lock.
class LivePass {
public:
    // The link is loaded once here, so the whole pass queues to the same link even if the record's
    // link changes meanwhile; _hw is filled by run.
    LivePass(Delegate& delegate, int64_t now)
        : _d(delegate)
        , _r(delegate.record())
        , _state(app())
        , _link(_r.communication.load())
        , _now(now)
    {
    }

    // Runs the pass; a repeated scan request that must wait is left in
    // repeatScan for the caller to send after the pause.
    void run(std::vector<uint8_t>& repeatScan);

private:
    AccessoryProtocol* model() { return _r.protocol.get(); }
    bool queueBuilt(int length, const std::function<int(uint8_t*, uint32_t)>& build, int tag);
    // Queues a command that the device answers; once it is queued, the
    // machine waits at `waitStep` for the answer, sending it again when the
    // countdown runs out.
    void sendCommand(int length, const std::function<int(uint8_t*, uint32_t)>& build, int waitStep);
    // The handshake's challenge, then the wait for the verdict (step 4);
    // without the maker's values it cannot be built, and the accessory is
    // let go.
    void sendChallenge(AccessoryProtocol* m);
    void scheduleScans();
    void requestStatus();
    void act(int step);
    void acknowledgeSettings();
    void sendRequests();
    void prepareScan(int* kind, std::vector<uint8_t>* channels);

    Delegate& _d;
    Delegate::Record& _r;
    AppState* _state;
    AccessoryCommunication* _link;
    int64_t _now;
    HardwareView _hw;
    std::vector<uint8_t>* _repeatScan = nullptr;
};

// Allocates exactly length bytes, lets build fill them and refuses a result of 0, a negative one
// or one above length. A missing link or a length of 0 or -1 (a model's way of saying it lacks the
// request) queues nothing and returns false.
bool LivePass::queueBuilt(int length, const std::function<int(uint8_t*, uint32_t)>& build, int tag)
{
    if (!_link || length <= 0)
        return false;
    auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
    if (!buffer)
        return false;
    const int written = build(buffer, static_cast<uint32_t>(length));
    if (written <= 0 || written > length) {
        std::free(buffer);
        return false;
    }
    return _link->queuePacket(buffer, written, tag, true);
}

// Step and countdown change only once the packet is queued; if queueing fails the step stays, so
// the same step tries again on the next pass, 100 ms later.
void LivePass::sendCommand(int length, const std::function<int(uint8_t*, uint32_t)>& build, int waitStep)
{
    if (queueBuilt(length, build, TagCommand)) {
        _r.countdown = kCommandCountdown;
        _r.step = waitStep;
    }
}

void LivePass::sendChallenge(AccessoryProtocol* m)
{
    const int length = m->handshakeChallengeLength();
    // A negative length gives an empty vector and a built value of -1, which leads to letting the
    // accessory go.
    std::vector<uint8_t> challenge(static_cast<size_t>(std::max(0, length)));
    const int built = length > 0 ? m->buildHandshakeChallenge(challenge.data(), static_cast<uint32_t>(length)) : -1;
    if (built <= 0 || built > length) {
        _d.letGoOfUnprovableAccessory(_hw.product);
        return;
    }
    // The lambda copies the bytes already built, so the buffer handed to the link holds the same
    // challenge; the captured reference is used only while queueBuilt runs inside this call.
    sendCommand(built,
                [&challenge, built](uint8_t* b, uint32_t) {
                    std::memcpy(b, challenge.data(), static_cast<size_t>(built));
                    return built;
                },
                4);
}

// The order matters: restart handling, the reset of undiscovered records, the hardware snapshot,
// then scheduleScans, which may move a waiting step to 16 before act runs whatever step is
// current.
void LivePass::run(std::vector<uint8_t>& repeatScan)
{
    _repeatScan = &repeatScan;
    bool restarting = false;
    // exchange clears the flag, so a new connection restarts the machine once, on this pass only.
    if (_r.newConnection.exchange(false)) {
        _r.step = 0;
        restarting = true;
    }
    // Before the info answer only steps 0 and 1 make sense; any other step, for example one set by
    // a request method, goes back to 0.
    if (!_r.discovered.load() && _r.step != 0 && _r.step != 1)
        _r.step = 0;
    _hw = readHardware(_state);

    scheduleScans();
    const SpectrumSettings& s = _state->spectrum_settings;
    // While the pane layout is 1 the phase start follows the clock on every pass, so once the
    // layout changes the scan interval counts from that moment.
    if (atomicLoad(s.ssidScanOn) && !_hw.scansWhileSweeping && atomicLoad(s.paneLayout) == 1)
        _r.scanPhaseStart = _now;
    // On a restart pass no status request is sent ahead of the info request.
    if (!restarting)
        requestStatus();
    act(_r.step);
}

// Acts only while the machine waits for data (14) or idles (15), with a discovered and accepted
// accessory in spectrum mode, scanning on, layout not 1, and hardware that supports any SSID but
// cannot scan while sweeping. Starting or ending a scanning phase both go through step 16, which
// stops the stream, then step 18, which restarts it in the new mode.
void LivePass::scheduleScans()
{
    const SpectrumSettings& s = _state->spectrum_settings;
    const int step = _r.step;
    if (!_r.discovered.load() || !_r.accepted.load() || !_state->isSpectrumMode() ||
        !atomicLoad(s.ssidScanOn) || atomicLoad(s.paneLayout) == 1 || !_hw.anySsid || _hw.scansWhileSweeping ||
        (step != 14 && step != 15))
        return;

    float interval = atomicLoad(s.ssidScanInterval);
    if (std::isnan(interval))
        interval = 0.0f;
    // Only whole seconds count, and huge values are capped so the product with 1000 stays in
    // range: an interval of 2.7 gives 2, due 2000 ms after the phase start; negatives give 0.
    const int64_t wholeSeconds = interval >= 1.0e9f ? 1000000000 : static_cast<int64_t>(std::max(0.0f, interval));
    const int64_t start = _r.scanPhaseStart;
    const int64_t lastList = _r.lastSsidListTime;
    const bool due = _now >= start + wholeSeconds * 1000;
    const bool quiet400 = _now >= lastList + 400;
    const bool quiet10s = _now >= lastList + 10000;
    const bool quiet30s = _now >= lastList + 30000;
    const bool longPhase = _now >= start + 120000;
    // Waiting time for a first list before a scan is given up (g): 10 s, and for the product named
    // here 20 s with the SSID table open or 15 s on band 1.
    int64_t timeoutMs = 10000;
    if (_hw.product == AccessoryProtocolZentrix25_v2::kProductId) {
        if (_state->ssidTableOpen.load())
            timeoutMs = 20000;
        else if (atomicLoad(s.band) == 1)
            timeoutMs = 15000;
    }
    const bool timeout = _now >= start + timeoutMs;
    const bool scanning = _r.ssidScanMode;
    const int lists = _r.ssidListCount;
    const bool utilization = atomicLoad(s.utilizationOn);
    const uint8_t product = _hw.product;
    // True for every product except the three named here; only these products end a listless scan
    // by timeout.
    const bool endsByTimeout = product != AccessoryProtocolZentrix::kProductId &&
        product != AccessoryProtocolZentrix2::kProductId && product != AccessoryProtocolZentrixS1G::kProductId;

    int action = 0; // 1 start a scan, -1 end it
    // An interval of 0 or less means continuous scanning, so only starts are chosen: a when not
    // scanning; with status support also b after 120 s in a phase, or c within it once a list has
    // come and 30 s have passed without a new one.
    if (interval <= 0.0f) {
        if (!scanning)
            action = 1; // a
        else if (longPhase && _hw.supportsStatus)
            action = 1; // b: a fresh scanning phase
        else if (!longPhase && _hw.supportsStatus && lists >= 1 && quiet30s)
            action = 1; // c
    } else {
        // With an interval of 30 s, a scan starts 30 s after the phase start (d); a running scan
        // ends 400 ms after the last list once one came (e), after 10 s without lists while
        // utilization runs (f), or at the timeout when no list came at all (g).
        if (due && !scanning)
            action = 1; // d
        else if (scanning && lists >= 1 && quiet400)
            action = -1; // e
        else if (scanning && utilization && quiet10s)
            action = -1; // f
        else if (endsByTimeout && scanning && !utilization && lists == 0 && timeout)
            action = -1; // g
    }
    if (action == 0)
        return;
    // The flag tells step 18, and sendRequests behind it, which mode the restarted stream takes.
    _r.ssidScanMode = action > 0;
    _r.requestPending = true;
    _r.step = 16;
}

// Skipped without status support, before discovery or acceptance, while an SSID request awaits its
// answer, or within 10 s of the last request. The time is stamped even when no model is present or
// queueing fails, so no retry comes for another 10 s.
void LivePass::requestStatus()
{
    const int64_t last = _r.lastStatusRequestTime;
    if (!_hw.supportsStatus || !_r.discovered.load() || !_r.accepted.load() || _r.ssidRequestOutstanding.load() ||
        (last != 0 && _now - last < kStatusPeriodMs))
        return;
    if (AccessoryProtocol* m = model())
        queueBuilt(m->statusRequestLength(), [m](uint8_t* b, uint32_t n) { return m->buildStatusRequest(b, n); },
                   TagCommand);
    _r.lastStatusRequestTime = _now;
}

// Steps 0 to 1 discover the hardware, 2 to 6 accept it (with a challenge when required), 7 to 9
// send and acknowledge the settings, 10 to 11 read the status, 13 to 15 request and await data,
// and 16 to 18 stop the stream and wait for the next request.
void LivePass::act(int step)
{
    AccessoryProtocol* m = model();
    switch (step) {
    case 0: {
        _r.discovered = false;
        _r.accepted = false;
        _r.ssidRequestOutstanding = false;
        // The info request uses the same three-byte layout as buildShortRequest: sync byte, length
        // 3, type.
        queueBuilt(3,
                   [](uint8_t* b, uint32_t) {
                       b[0] = AccessoryProtocol::kSync;
                       b[1] = 3;
                       b[2] = AccessoryProtocol::TypeInfo;
                       return 3;
                   },
                   TagControl);
        // Resetting the count makes the first settings acknowledgement of each connection count as
        // 1, which starts a scanning phase in acknowledgeSettings.
        _r.settingsAckCount = 0;
        _r.countdown = kCommandCountdown;
        _r.step = 1;
        break;
    }
    case 1:
        // Once discovered is set this step only waits; before that, a countdown at 0 sends the
        // info request again through step 0.
        if (!_r.discovered.load() && countDown(_r))
            _r.step = 0;
        break;
    case 2:
        _r.discovered = true;
        _r.clearHistory = true;
        _r.clearKeepsAccessPoints = false;
        // For this product one spectrum request precedes the first power request in sendRequests,
        // which clears the flag.
        _r.spectrumBeforePower = _hw.product == AccessoryProtocolZentrix::kProductId;
        if (HistoryStore* store = Delegate::liveStore()) {
            RetryLock lock(_state->sweepMutex);
            store->recordHardwareInfo();
        }
        // Hardware that requires authentication goes through the challenge (3, 4); otherwise it is
        // accepted at once and the settings follow (7).
        if (_hw.requiresAuthentication) {
            _r.accepted = false;
            _r.step = 3;
        } else {
            _r.accepted = true;
            _state->connecting = false;
            _r.newSession = true;
            AnalyticsClient::getInstance()->start(true);
            _r.step = 7;
        }
        break;
    case 3:
        if (!m)
            _r.step = 0;
        else
            sendChallenge(m);
        break;
    case 4:
        // The challenge is sent again when no verdict comes within the countdown.
        if (countDown(_r))
            _r.step = 3;
        break;
    case 5:
        // The accepted path, the same as the branch of step 2 without authentication.
        _state->connecting = false;
        _r.newSession = true;
        AnalyticsClient::getInstance()->start(true);
        _r.step = 7;
        break;
    case 6:
        _r.step = 0;
        break;
    case 7: {
        if (!m) {
            _r.step = 0;
            break;
        }
        // The models read the band, the channel guide and calibration.
        RetryLock lock(_state->sweepMutex);
        AppState* state = _state;
        sendCommand(m->settingsCommandLength(),
                    [m, state](uint8_t* b, uint32_t n) { return m->buildSettingsCommand(b, n, state); }, 8);
        break;
    }
    case 8:
        if (countDown(_r))
            _r.step = 7;
        break;
    case 9:
        acknowledgeSettings();
        break;
    // Both times are reset even without a model, so the periodic status request does not follow at
    // once and scan timers count from here.
    case 10:
        if (m)
            sendCommand(m->statusRequestLength(), [m](uint8_t* b, uint32_t n) { return m->buildStatusRequest(b, n); },
                        11);
        _r.scanPhaseStart = _now;
        _r.lastStatusRequestTime = _now;
        break;
    case 11:
        if (countDown(_r))
            _r.step = 10;
        // Holds the scan phase start at now while the status answer is awaited.
        _r.scanPhaseStart = _now;
        break;
    case 12:
        _r.step = 13;
        _r.scanPhaseStart = _now;
        break;
    case 13:
        sendRequests();
        break;
    case 14:
        // After 15 passes (1.5 s) without data, a scanning device with status support reads the
        // status again first; others request the data again.
        if (countDown(_r))
            _r.step = _hw.supportsStatus && _r.ssidScanMode.load() ? 10 : 13;
        break;
    case 15:
        // Idle; scheduleScans may still move the machine on from here.
        break;
    case 16:
        // Polled models do not stream, so there is nothing to stop and the machine goes straight
        // to 18; the others get a stop command awaited at 17.
        _state->awaitingData = false;
        if (!m) {
            _r.step = 0;
        } else if (m->isPolled()) {
            _r.step = 18;
        } else {
            queueBuilt(m->stopCommandLength(), [m](uint8_t* b, uint32_t n) { return m->buildStopCommand(b, n); },
                       TagControl);
            _r.countdown = kCommandCountdown;
            _r.step = 17;
            // Clearing this lets periodic status requests resume.
            _r.ssidRequestOutstanding = false;
        }
        break;
    case 17:
        if (countDown(_r))
            _r.step = 16;
        break;
    case 18:
        // Waits here until a request sets requestPending; pauseStreaming clears it, so a paused
        // stream stays at this step. A settings resend goes to 7, a scan with status support to
        // 10, anything else to 13.
        if (_r.requestPending.load()) {
            if (_r.resendSettings.exchange(false))
                _r.step = 7;
            else if (_r.ssidScanMode.load() && _hw.supportsStatus)
                _r.step = 10;
            else
                _r.step = 13;
            _r.requestPending = false;
        }
        break;
    default:
        _r.step = 0; // a step no one defines starts the connection over
        break;
    }
}

// Called at step 9. Sets the next step to 13, or to 10 when a scan is chosen and the status is
// supported. A new session starts a fresh history and timeline; otherwise the app state is
// recorded in the open history.
void LivePass::acknowledgeSettings()
{
    _r.logHeaderPending = true;
    const int acknowledgements = ++_r.settingsAckCount;
    _r.step = 13;
    const bool spectrumMode = _state->isSpectrumMode();
    HistoryStore* store = Delegate::liveStore();
    if (_r.newSession.load()) {
        if (spectrumMode) {
            if (store) {
                RetryLock lock(_state->sweepMutex);
                store->startNewHistory();
            }
            _d.requestDataReload();
        }
        _d.startSessionTimeline(_now);
    } else {
        if (store) {
            RetryLock lock(_state->sweepMutex);
            store->recordAppState(true);
        }
        if (_r.clearHistory.load())
            _d.requestDataReload();
    }
    // clearCapturedData also resets both clear flags, so the next acknowledgement clears nothing
    // unless they are set again.
    if (_r.clearHistory.load())
        _d.clearCapturedData();
    _state->triggerStatus = 2;
    _r.lastTriggerTime = _now;

    const SpectrumSettings& s = _state->spectrum_settings;
    _r.scanPhaseStart = _now;
    // A scanning phase is chosen for continuous scanning (interval 0), for the first
    // acknowledgement of a connection, or when requestSettingsChangeWithSsidScan forced one; the
    // forcing is used once and cleared below.
    if (spectrumMode && atomicLoad(s.ssidScanOn) && _hw.anySsid && atomicLoad(s.paneLayout) != 1 &&
        (atomicLoad(s.ssidScanInterval) == 0.0f || acknowledgements == 1 || _r.forceScan.load())) {
        _r.ssidScanMode = true;
        if (_hw.supportsStatus)
            _r.step = 10; // the battery is read before scanning
    } else {
        _r.ssidScanMode = false;
    }
    _r.forceScan = false;
}

// An open SSID table wins, then the selected guide channels, then the band: 0 gives 2.4 GHz, 1
// gives 5 GHz, any other value all bands.
void LivePass::prepareScan(int* kind, std::vector<uint8_t>* channels)
{
    const SpectrumSettings& s = _state->spectrum_settings;
    if (_state->ssidTableOpen.load()) {
        *kind = AccessoryProtocol::ScanAll;
        return;
    }
    if (_state->channelGuideSelected.load()) {
        RetryLock lock(_state->sweepMutex);
        for (uint16_t channel : _state->selectedGuideChannels)
            channels->push_back(static_cast<uint8_t>(channel));
    }
    if (!channels->empty()) {
        *kind = AccessoryProtocol::ScanChannels;
        return;
    }
    const int32_t band = atomicLoad(s.band);
    *kind = band == 0 ? AccessoryProtocol::Scan2_4GHz
        : band == 1   ? AccessoryProtocol::Scan5GHz
                      : AccessoryProtocol::ScanAll;
}

// Run states 1 and 3 stop the stream through step 16; any state other than 0 or 2 leaves the step
// alone, so the request is tried again next pass.
void LivePass::sendRequests()
{
    AccessoryProtocol* m = model();
    if (!m)
        return;
    const SpectrumSettings& s = _state->spectrum_settings;
    const bool scanOn = atomicLoad(s.ssidScanOn);
    const uint8_t layout = atomicLoad(s.paneLayout);
    const int runState = _state->powerRunState.load();
    if (runState == 1 || runState == 3) {
        // awaitingData stays set only when scanning runs along with sweeping in layout 1.
        if (!(scanOn && _hw.scansWhileSweeping && layout == 1))
            _state->awaitingData = false;
        _r.step = 16;
        return;
    }
    if (runState != 0 && runState != 2)
        return;

    const auto spectrumRequest = [m](uint8_t* b, uint32_t n) { return m->buildSpectrumRequest(b, n); };
    bool scanning = false;
    if (_state->isSpectrumMode()) {
        bool wantScan = scanOn;
        bool wantSpectrum = true;
        // With layout 0, no scanning while sweeping, ssidScanMode set and any-SSID support, only
        // the SSID request goes out and awaitingData becomes true.
        if (scanOn && layout != 1) {
            if (_hw.scansWhileSweeping) {
                wantScan = wantSpectrum = scanning = true;
                _r.scanPhaseStart = _now;
                _r.lastSsidListTime = 0;
            } else if ((_r.ssidScanMode.load() || atomicLoad(s.ssidScanInterval) == 0.0f) && _hw.anySsid) {
                wantSpectrum = false;
                wantScan = scanning = true;
                _r.scanPhaseStart = _now;
                _r.lastSsidListTime = 0;
            } else {
                wantScan = scanning = false;
            }
        }
        // Layout 1 turns scanning off whatever was chosen above.
        if (layout == 1) {
            wantScan = scanning = false;
            _r.scanPhaseStart = _now;
            _r.lastSsidListTime = 0;
        }
        // While the utilization runs, every band is scanned.
        int kind = AccessoryProtocol::ScanAll;
        std::vector<uint8_t> channels;
        if (!atomicLoad(s.utilizationOn))
            prepareScan(&kind, &channels);
        if (wantScan && m->supportsSsidList()) {
            const auto scanRequest = [m, kind, &channels](uint8_t* b, uint32_t n) {
                return m->buildSsidRequest(b, n, kind, channels);
            };
            // A queued request marks an answer outstanding, which holds back status requests, and
            // resets the list count that scheduleScans reads.
            if (queueBuilt(m->ssidRequestLength(), scanRequest, TagData)) {
                _r.ssidRequestOutstanding = true;
                _r.ssidListCount = 0;
                _r.lastSsidRequestTime = _now;
            }
            // Product 7 may miss the first request while it stops sweeping:
            // the same request follows a second later.
            if (_hw.product == AccessoryProtocolZentrix25::kProductId && !_hw.scansWhileSweeping) {
                const int length = m->ssidRequestLength();
                if (length > 0) {
                    // Built into the caller's vector; an invalid build leaves it empty, and
                    // runWorkerPass then sends nothing.
                    _repeatScan->assign(static_cast<size_t>(length), 0);
                    const int written = scanRequest(_repeatScan->data(), static_cast<uint32_t>(length));
                    _repeatScan->resize(written > 0 && written <= length ? static_cast<size_t>(written) : 0);
                }
            }
        }
        if (wantSpectrum && m->supportsSpectrum())
            queueBuilt(m->spectrumRequestLength(), spectrumRequest, TagData);
    } else if (m->supportsPower()) {
        if (_r.spectrumBeforePower.exchange(false))
            queueBuilt(m->spectrumRequestLength(), spectrumRequest, TagData);
        queueBuilt(m->powerRequestLength(), [m](uint8_t* b, uint32_t n) { return m->buildPowerRequest(b, n); },
                   TagData);
    }
    // True only when an SSID scan was chosen on this pass.
    _state->awaitingData = scanning;
    // Streaming models wait at 14 for 15 passes; polled models stay at 13 and request again on
    // every pass.
    if (!m->isPolled()) {
        _r.step = 14;
        _r.countdown = kDataCountdown;
    }
}

// Holds a connection at its start while a capture file is replayed.
void holdForReplay(Delegate& d)
{
    Delegate::Record& r = d.record();
    AppState* state = app();
    // Step 0 makes the live connection start over once replay ends.
    r.step = 0;
    r.discardReceived = true;
    {
        // The segment buffers are cleared under the parser mutex, the same one the live pass runs
        // under.
        RetryLock lock(d.parserMutex());
        r.powerSegments.clear();
        for (SegmentAssembly& assembly : r.spectrumSegments)
            assembly.clear();
        r.decimationCountdown = 0;
    }
    r.scanPhaseStart = 0;
    r.lastSsidListTime = 0;
    r.ssidScanMode = false;
    OutputFile::getInstance().close();
    r.dataLogOpenTime = 0;
    state->dataLogState = 0;
    state->awaitingData = false;
    r.ssidListCount = 0;
    r.lastSsidRequestTime = 0;
    r.lastStatusRequestTime = 0;
    // NaN marks the battery voltage as unknown.
    state->batteryVoltage = std::numeric_limits<float>::quiet_NaN();
    state->batteryScanOffer = false;
    state->connecting = false;
}

bool linked(const Delegate::Record& r)
{
    // A link counts only while both the communication object and the device are present.
    return r.communication.load() != nullptr && r.device.load() != nullptr;
}

} // namespace

// --- requests --------------------------------------------------------------------

void AccessoryCommunicationDelegate::requestSettingsChange(bool resend, bool clear, bool keepAccessPoints)
{
    Record& r = *_record;
    // Ignored until the accessory is accepted.
    if (!r.accepted.load())
        return;
    ++r.settingsRequests;
    // Step 16 stops the current stream; step 18 then routes by resendSettings. The clear flags
    // change only when the settings are resent.
    r.requestPending = true;
    r.resendSettings = resend;
    if (resend) {
        r.clearHistory = clear;
        r.clearKeepsAccessPoints = keepAccessPoints;
    }
    r.step = 16;
}

void AccessoryCommunicationDelegate::requestSettingsChangeWithSsidScan(bool resend, bool clear,
                                                                       bool keepAccessPoints)
{
    Record& r = *_record;
    if (!r.accepted.load())
        return;
    // A phase start of 0 makes a timed scan due at once, and forceScan makes acknowledgeSettings
    // choose a scanning phase.
    r.ssidScanMode = true;
    r.forceScan = true;
    r.scanPhaseStart = 0;
    requestSettingsChange(resend, clear, keepAccessPoints);
}

void AccessoryCommunicationDelegate::pauseStreaming()
{
    Record& r = *_record;
    if (!r.accepted.load())
        return;
    // With requestPending cleared, the machine stops the stream and stays at step 18.
    r.requestPending = false;
    r.step = 16;
}

void AccessoryCommunicationDelegate::resumeStreaming(bool resend, bool clear, bool keepAccessPoints)
{
    Record& r = *_record;
    if (!r.accepted.load())
        return;
    // A resend goes through the settings (7) and their acknowledgement; otherwise the data
    // requests start again at 13.
    if (resend) {
        r.clearHistory = clear;
        r.clearKeepsAccessPoints = keepAccessPoints;
        r.step = 7;
    } else {
        r.step = 13;
    }
}

void AccessoryCommunicationDelegate::requestStatusNow()
{
    // A last time of 0 lets requestStatus send on its next eligible pass.
    _record->lastStatusRequestTime = 0;
}

void AccessoryCommunicationDelegate::requestSsidScanNow()
{
    // With a positive interval a scan becomes due on the next pass at step 14 or 15; with interval
    // 0 the phase counts as long, so b may start a fresh one.
    _record->scanPhaseStart = 0;
}

// --- worker ----------------------------------------------------------------------

bool AccessoryCommunicationDelegate::runWorkerPass()
{
    // Returns whether a link remains after the pass, which picks the worker's period. Replay holds
    // the connection at its start; without a link the demo runs instead.
    Record& r = *_record;
    if (app()->replayMode.load()) {
        holdForReplay(*this);
        return linked(r);
    }
    if (!linked(r)) {
        _demo.pass(now());
        return false;
    }
    std::vector<uint8_t> repeatScan;
    {
        RetryLock lock(_parserMutex);
        // now() is read once for the whole pass.
        LivePass(*this, now()).run(repeatScan);
    }
    if (!repeatScan.empty()) {
        // The sleep and the repeat happen outside the parser lock, and the link is loaded again
        // because it may have gone during the pause.
        _worker.sleepFor(kRepeatScanDelay);
        AccessoryCommunication* link = r.communication.load();
        if (link)
            link->queuePacket(repeatScan.data(), static_cast<int>(repeatScan.size()), TagRepeatScan, false);
    }
    return linked(r);
}

// Runs until stop is requested. Without a running scene, and unless the delegate runs without one,
// it only waits. Each pass is followed by finishing the power statistics, then a sleep up to 100
// ms (live) or 50 ms from the pass start.
void AccessoryCommunicationDelegate::workerThreadMain(AccessoryCommunicationDelegate* delegate)
{
    WorkerThread& worker = delegate->_worker;
    while (!worker.stopRequested()) {
        const auto start = std::chrono::steady_clock::now();
        if (!delegate->_runsWithoutScene.load() && !cocos2d::Director::getInstance()->getRunningScene()) {
            worker.sleepFor(kIdlePeriod); // nothing to serve yet
            continue;
        }
        const bool live = delegate->runWorkerPass();
        delegate->finishPowerStatistics();
        worker.sleepUntil(start + (live ? kLivePeriod : kIdlePeriod));
    }
}

bool AccessoryCommunicationDelegate::startWorker()
{
    cocos2d::Director::getInstance(); // created here, not on the worker
    return _worker.start([this](WorkerThread&) { workerThreadMain(this); });
}

void AccessoryCommunicationDelegate::stopWorker()
{
    _worker.stop();
}

// Takes the sweep, access point and power mutexes in that order and resets the captured data,
// keeping access points when asked.
void AccessoryCommunicationDelegate::clearCapturedData()
{
    AppState* state = app();
    Record& r = *_record;
    const bool keep = r.clearKeepsAccessPoints.load();
    {
        RetryLock sweep(state->sweepMutex);
        RetryLock accessPoints(state->accessPointMutex);
        RetryLock power(state->powerMutex);
        state->resetCaptureData(keep);
        state->visibleRangeBottom = state->spectrumRangeBottom();
        // The visible top comes from the default threshold under auto-scale, otherwise from the
        // range top.
        float top = atomicLoad(state->spectrum_settings.autoScale) ? state->defaultThresholdLevel()
                                                                    : state->spectrumRangeTop();
        const int32_t band = atomicLoad(state->spectrum_settings.band);
        // Kept networks on band 0 or 1 raise the top to 2 dB above their strongest: a top of -70
        // with a network at -50 becomes -48, never above the range top.
        if (keep && (band == 0 || band == 1)) {
            // Room above the networks kept on the band.
            for (const std::unique_ptr<AccessPoint>& ap : state->accessPoints)
                if (ap && ap->band == band)
                    top = std::max(top, ap->rssi + 2.0f);
            top = std::min(top, state->spectrumRangeTop());
        }
        state->visibleRangeTop = top;
    }
    // Cleared so a later acknowledgement does not clear the data again.
    r.clearHistory = false;
    r.clearKeepsAccessPoints = false;
    if (HistoryStore* store = liveStore())
        store->recordClearEvent();
}

void AccessoryCommunicationDelegate::startSessionTimeline(int64_t now)
{
    app()->startTimelineAt(now);
    _record->newSession = false;
}

HistoryStore* AccessoryCommunicationDelegate::liveStore()
{
    // Null when there is no live history or it is not open, so callers skip recording.
    HistoryStore* store = app()->liveHistory;
    return store && store->isOpen() ? store : nullptr;
}
