/*
 * Connects the USB link to the application state. bindCallbacks routes the link's six callbacks
 * into member functions. The connection callbacks reset the per-connection Record and the AppState
 * connection flags. didReceiveData reassembles the byte stream into packets under _parserMutex,
 * chooses an AccessoryProtocol from the product byte of the first info packet, and handlePacket
 * dispatches by packet type: it advances the session step in r.step and feeds power samples,
 * spectrum sweeps and SSID lists into AppState, the live history store and the CSV data log. In
 * the code shown, _parserMutex is taken before the sweep and power mutexes.
 */
#include "AccessoryCommunicationDelegate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "AccessoryCommunication.h"
#include "AccessoryProtocolZentrix.h"
#include "AccessoryProtocolZentrix2.h"
#include "AccessoryProtocolZentrix25.h"
#include "AccessoryProtocolZentrix25_v2.h"
#include "AccessoryProtocolZentrix6E.h"
#include "AccessoryProtocolZentrixS1G.h"
#include "AllStateLocks.h"
#include "AnalyticsClient.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "DataFolders.h"
#include "DataLogText.h"
#include "DeviceAuthentication.h"
#include "HistoryStore.h"
#include "KestrovaAccessoryDevice.h"
#include "LibusbDevice.h"
#include "OutputFile.h"
#include "PowerStatistics.h"
#include "RetryLock.h"
#include "ValueFormat.h"
#include "WallClock.h"
#include "cocos2d/UserDefault.h"

// What one packet needs of the hardware description and the settings, read
// together under the sweep mutex.
struct AccessoryCommunicationDelegate::Snapshot {
    // Used to choose the frequency line of a spectrum log header.
    uint8_t product = 0;
    bool polled = false;
    int32_t loggedBins[4] = {};
    // Samples in one power block. It divides the time span in dt and stepMs, and 0 makes dt 0.
    int32_t powerSamplesPerBlock = 0;
    float timeScale = 0.0f;
    bool rolling = false;
    // The number of samples skipped after each one kept in rolling mode (see handlePower).
    int decimation = 0;
    HardwareInfo::Range powerRange = { 0.0f, 0.0f };
};

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kErrorAccess = -3; // LIBUSB_ERROR_ACCESS

// Kinds of data-log rows.
enum LogKind { LogPower = 1, Log2_4GHz = 2, Log5GHz = 3, LogSub1GHz = 4, Log6GHz = 12 };

// A non-negative whole number from a float, 0 for anything not finite or
// negative, held far below the int range.
int wholeCount(double value)
{
    // Writing the test as !(value >= 0.0) also rejects NaN. For example, 2.7 gives 2, -1 gives 0,
    // and 5e9 gives 1000000000.
    if (!(value >= 0.0) || !std::isfinite(value))
        return 0;
    return value >= 1.0e9 ? 1000000000 : static_cast<int>(value);
}

// One sample kept out of D + 1 in the rolling display (see the parser).
int decimationFactor(const HardwareInfo& info, int32_t timeScaleIndex, float timeScale)
{
    // A negative reference scale turns decimation off.
    if (info.decimationReferenceScale < 0)
        return 0;
    const bool zentrix = info.product == AccessoryProtocolZentrix::kProductId;
    // Zentrix devices use the scale at index fastTimeScaleCount as their reference, and other
    // models use their own reference index.
    const int reference = zentrix ? info.fastTimeScaleCount : info.decimationReferenceScale;
    if (reference < 0 || static_cast<size_t>(reference) >= info.timeScales.size())
        return 0;
    // For example, a time scale of 2.0 over a reference scale of 0.5 gives 4, so one sample in 5
    // is kept. On a Zentrix at the last fast index the factor doubles to 8, keeping one in 9.
    int factor = wholeCount(static_cast<double>(timeScale / info.timeScales[static_cast<size_t>(reference)]));
    if (zentrix && timeScaleIndex == info.fastTimeScaleCount - 1)
        factor *= 2;
    return factor;
}

AppState* app()
{
    return AppState::getInstance();
}

// One device on the bus while it stays plugged in: its bus and address.
int deviceKey(const UsbDeviceIdentity& identity)
{
    // For example, bus 3 and address 17 give 0x0311 = 785. The key is compared with
    // _connectedDevice and _unprovableDevice.
    return (identity.busNumber & 0xFF) << 8 | (identity.address & 0xFF);
}

} // namespace

AccessoryCommunicationDelegate::AccessoryCommunicationDelegate(ReloadRequest reloadRequest)
    : _record(std::make_unique<Record>())
    , _clock(nowMilliseconds)
    , _reloadRequest(std::move(reloadRequest))
{
    // The buffers are sized once here, so parsing normally does not allocate; the receive buffer
    // only grows when a chunk does not fit.
    _record->receiveBuffer.resize(kInitialReceiveCapacity);
    _samples.resize(kPowerSampleCapacity);
    _bins.resize(kSpectrumBinCapacity);
    _block.reserve(kPowerSampleCapacity);
    _taken.reserve(kPowerSampleCapacity);
    const int stored = cocos2d::UserDefault::getInstance()->getIntegerForKey(kVendorIdKey, kDefaultVendorId);
    // A stored vendor id outside 1..0xFFFF falls back to the default.
    _vendorId = stored > 0 && stored <= 0xFFFF ? stored : kDefaultVendorId;
    startWorker();
}

AccessoryCommunicationDelegate::~AccessoryCommunicationDelegate() = default;

void AccessoryCommunicationDelegate::requestDataReload() const
{
    if (_reloadRequest)
        _reloadRequest();
}

void AccessoryCommunicationDelegate::setClock(Clock clock)
{
    // Passing an empty clock restores the wall-clock default.
    _clock = clock ? std::move(clock) : Clock(nowMilliseconds);
}

std::unique_ptr<AccessoryProtocol> AccessoryCommunicationDelegate::createProtocol(uint8_t productId)
{
    // An unknown product gives nullptr, which makes didReceiveData drop everything it has
    // buffered.
    switch (productId) {
    case AccessoryProtocolZentrix::kProductId:
        return std::make_unique<AccessoryProtocolZentrix>();
    case AccessoryProtocolZentrix2::kProductId:
        return std::make_unique<AccessoryProtocolZentrix2>();
    case AccessoryProtocolZentrix25::kProductId:
        return std::make_unique<AccessoryProtocolZentrix25>();
    case AccessoryProtocolZentrix25_v2::kProductId:
        return std::make_unique<AccessoryProtocolZentrix25_v2>();
    case AccessoryProtocolZentrixS1G::kProductId:
        return std::make_unique<AccessoryProtocolZentrixS1G>();
    case AccessoryProtocolZentrix6E::kProductId:
        return std::make_unique<AccessoryProtocolZentrix6E>();
    default:
        return nullptr;
    }
}

void AccessoryCommunicationDelegate::bindCallbacks(AccessoryCommunication& link)
{
    // Every lambda captures this, so the delegate has to stay alive as long as the link can call
    // back.
    link.setConnectionCallbacks(
        [this](AccessoryCommunication* c, KestrovaAccessoryDevice* d) { return shouldConnect(c, d); },
        [this](AccessoryCommunication* c, KestrovaAccessoryDevice* d) { didConnect(c, d); },
        [this](AccessoryCommunication* c, KestrovaAccessoryDevice* d, int e) { didFailToConnect(c, d, e); },
        [this](AccessoryCommunication* c, KestrovaAccessoryDevice* d, int code) { didDisconnect(c, d, code); });
    link.setDataCallbacks(
        [this](AccessoryCommunication* c, KestrovaAccessoryDevice* d, const uint8_t* data, unsigned n) {
            didReceiveData(c, d, data, n);
        },
        [this](AccessoryCommunication* c, KestrovaAccessoryDevice* d, int tag, int result) {
            didWriteData(c, d, tag, result);
        });
}

// --- connection callbacks ------------------------------------------------------

bool AccessoryCommunicationDelegate::shouldConnect(AccessoryCommunication*, KestrovaAccessoryDevice* device)
{
    // Refused in the background and for the bus/address already found to be unprovable. A protocol
    // device is accepted outright, and any other needs the configured vendor id and product 7, 10,
    // 11 or 12.
    if (!device || app()->inBackground.load())
        return false;
    if (deviceKey(device->identity()) == _unprovableDevice.load())
        return false;
    if (device->isProtocolDevice())
        return true;
    if (device->vendorId() != _vendorId)
        return false;
    const int product = device->productId();
    return product == 7 || product == 10 || product == 11 || product == 12;
}

void AccessoryCommunicationDelegate::resetAssemblies()
{
    // Callers hold _parserMutex: resetConnection takes it, and handlePacket runs under
    // didReceiveData's lock.
    Record& r = *_record;
    r.powerSegments.clear();
    for (SegmentAssembly& assembly : r.spectrumSegments)
        assembly.clear();
    r.decimationCountdown = 0;
}

void AccessoryCommunicationDelegate::resetConnection()
{
    Record& r = *_record;
    // The receive buffer belongs to the parser, so it is not cleared here; the flag makes the next
    // didReceiveData drop any partial bytes left from the old connection.
    r.discardReceived = true;
    {
        RetryLock lock(_parserMutex);
        resetAssemblies();
    }
    // Step 0 and discovered = false restart the session, so the next info packet chooses the
    // protocol again.
    r.step = 0;
    r.discovered = false;
    r.scanPhaseStart = 0;
    r.lastSsidListTime = 0;
    r.ssidScanMode = false;
    r.ssidRequestOutstanding = false;
    r.ssidListCount = 0;
    AppState* state = app();
    state->awaitingData = false;
    state->connectionChanged = true;
    state->batteryScanOffer = false;
}

void AccessoryCommunicationDelegate::closeDataLog()
{
    OutputFile::getInstance().close();
    _record->dataLogOpenTime = 0;
    app()->dataLogState = 0;
}

void AccessoryCommunicationDelegate::changeConnection(bool connected, AccessoryCommunication* communication,
                                                      KestrovaAccessoryDevice* device)
{
    Record& r = *_record;
    // The link and device are stored before the reset, so resetConnection and later packets see
    // the new pair.
    r.communication = communication;
    r.device = device;
    resetConnection();
    if (!connected)
        closeDataLog(); // a new connection keeps a running log
    app()->accessoryConnected = connected;
}

void AccessoryCommunicationDelegate::forgetRequestsAndBattery()
{
    _record->lastSsidRequestTime = 0;
    _record->lastStatusRequestTime = 0;
    app()->batteryVoltage = kNaN;
}

void AccessoryCommunicationDelegate::didConnect(AccessoryCommunication* communication,
                                                KestrovaAccessoryDevice* device)
{
    changeConnection(true, communication, device);
    // The key is remembered so letGoOfUnprovableAccessory can name and block this device. A null
    // device gives -1.
    _connectedDevice = device ? deviceKey(device->identity()) : -1;
    // Clearing this lets the next open failure be reported even for the same bus/address.
    _openFailureReported = false;
    _record->newConnection = true;
    app()->recordHardwareFirstConnect();
    forgetRequestsAndBattery();
    app()->connecting = true;
}

void AccessoryCommunicationDelegate::didFailToConnect(AccessoryCommunication*, KestrovaAccessoryDevice* device,
                                                      int error)
{
    // Resetting the connection here would send the demo's step machine back
    // to its start on every retry, so it never got anywhere.
    if (app()->accessoryConnected)
        changeConnection(false, nullptr, nullptr);
    // A failed open ends the connecting state whether or not a connection was up.
    app()->connecting = false;
    reportOpenFailure(device, error);
}

void AccessoryCommunicationDelegate::reportOpenFailure(KestrovaAccessoryDevice* device, int error)
{
    const UsbDeviceIdentity identity = device ? device->identity() : UsbDeviceIdentity();
    // Repeated failures of the same bus and address are reported once, until a connection
    // succeeds.
    if (_openFailureReported && identity.busNumber == _reportedBus && identity.address == _reportedAddress)
        return;
    _openFailureReported = true;
    _reportedBus = identity.busNumber;
    _reportedAddress = identity.address;

    OpenFailure failure;
    failure.busNumber = identity.busNumber;
    failure.address = identity.address;
    failure.productId = identity.productId;
    failure.code = error;
    failure.reason = LibusbDevice::errorText(error);
    // An access error adds the hint about permissions below.
    failure.accessDenied = error == kErrorAccess;
    std::fprintf(stderr, "trevalo: cannot open the accessory (product %d) on USB bus %d, address %d: %s\n",
                 failure.productId, failure.busNumber, failure.address, failure.reason.c_str());
    if (failure.accessDenied)
        std::fprintf(stderr, "trevalo: this user may not use it; README.md, under \"What it needs\", gives the "
                             "udev rule that allows it (then plug the accessory in again)\n");
    std::fflush(stderr);
    if (_openFailureReport)
        _openFailureReport(failure);
}

void AccessoryCommunicationDelegate::letGoOfUnprovableAccessory(uint8_t productId)
{
    app()->connecting = false;
    const int device = _connectedDevice.load();
    // exchange stores this device and returns the one stored before, so a second call for the same
    // device returns here without repeating the message.
    if (_unprovableDevice.exchange(device) == device)
        return; // told already; the link is letting it go
    std::fprintf(stderr,
                 "trevalo: the accessory (product %d) on USB bus %d, address %d must prove that it is genuine "
                 "with the maker's values, and they are not set: put them into the settings \"%s\" and \"%s\" "
                 "(README.md, under \"What it needs\"), then plug the accessory in again; the demo plays "
                 "meanwhile\n",
                 productId, device >> 8 & 0xFF, device & 0xFF, DeviceAuthentication::keySetting(productId).c_str(),
                 DeviceAuthentication::verdictSetting(productId).c_str());
    std::fflush(stderr);
    if (_makerValuesReport)
        _makerValuesReport(productId);
    // The release takes effect at the link's next pass, which calls didDisconnect; after that,
    // shouldConnect refuses this bus/address.
    if (AccessoryCommunication* link = _record->communication.load())
        link->releaseDevice();
}

void AccessoryCommunicationDelegate::didDisconnect(AccessoryCommunication*, KestrovaAccessoryDevice*, int)
{
    // The usage of an accepted connection ends with one more record; then
    // the unsent ones are stored. Both before the flags below are reset.
    AnalyticsClient* analytics = AnalyticsClient::getInstance();
    if (app()->accessoryConnected && _record->discovered && _record->accepted)
        analytics->enqueueRecord();
    // The analytics client is stopped on every disconnect, whether or not the connection was
    // accepted.
    analytics->stop();
    changeConnection(false, nullptr, nullptr);
    // The request times and battery voltage are cleared after changeConnection, so the next
    // connection starts without stale status.
    forgetRequestsAndBattery();
    app()->connecting = false;
}

void AccessoryCommunicationDelegate::didWriteData(AccessoryCommunication*, KestrovaAccessoryDevice*, int, int)
{
}

void AccessoryCommunicationDelegate::setSessionStep(int step)
{
    _record->step = step;
    // Step 0 also forces rediscovery, as resetConnection does.
    if (step == 0)
        _record->discovered = false;
}

std::string AccessoryCommunicationDelegate::hardwareDescription()
{
    // The protocol is replaced under the parser mutex, so the description is read under it too.
    RetryLock lock(_parserMutex);
    return _record->protocol ? _record->protocol->description() : std::string();
}

void AccessoryCommunicationDelegate::computeStatistics(float* out, const std::vector<float>& samples, float dt)
{
    PowerStatistics::compute(out, samples.data(), samples.size(), dt);
}

void AccessoryCommunicationDelegate::computePendingStatistics()
{
    AppState* state = app();
    const RollingSamples& samples = state->powerHistory.rollingHistory;
    // The statistics cover the newest _statisticsCount samples. For example, with 1000 samples and
    // a count of 250 they start at sample 750. Callers hold the power mutex.
    const std::size_t newest = std::min(samples.size(), _statisticsCount);
    PowerStatistics::compute(state->powerMeasurements, samples.data() + (samples.size() - newest), newest,
                             _statisticsDt);
    _statisticsPending = false;
    // The time is stored for handlePower's periodic check against kStatisticsPeriodMs.
    _lastStatisticsTime = _clock();
    _statisticsComputed = true;
}

void AccessoryCommunicationDelegate::finishPowerStatistics()
{
    RetryLock lock(_parserMutex);
    // The pending flag and its parameters are written under the parser mutex in handlePower, so
    // they are read under it here.
    if (!_statisticsPending)
        return;
    RetryLock power(app()->powerMutex);
    computePendingStatistics();
}

// --- framing -------------------------------------------------------------------

void AccessoryCommunicationDelegate::didReceiveData(AccessoryCommunication*, KestrovaAccessoryDevice* device,
                                                    const uint8_t* data, unsigned length)
{
    if (!data || length == 0)
        return;
    RetryLock lock(_parserMutex);
    Record& r = *_record;
    // A discard requested by resetConnection is consumed once, before the new bytes are appended.
    if (r.discardReceived.exchange(false))
        r.receivedCount = 0;

    const size_t needed = static_cast<size_t>(r.receivedCount) + length;
    // The buffer grows to what is needed plus 100 bytes of slack, and a size beyond the 32-bit
    // count is refused.
    if (needed > r.receiveBuffer.size()) {
        if (needed + 100 > std::numeric_limits<uint32_t>::max())
            return; // cannot be held; keep what is there
        r.receiveBuffer.resize(needed + 100);
    }
    std::memcpy(r.receiveBuffer.data() + r.receivedCount, data, length);
    r.receivedCount += length;

    uint8_t* buffer = r.receiveBuffer.data();
    const uint32_t count = r.receivedCount;
    uint32_t pos = 0;
    while (pos < count) {
        // Bytes before a sync byte are skipped one by one.
        if (buffer[pos] != AccessoryProtocol::kSync) {
            ++pos;
            continue;
        }
        const uint32_t left = count - pos;
        // Fewer than 3 bytes cannot yet show the type and product byte, so the rest waits for the
        // next chunk.
        if (left < 3)
            break;
        // Before discovery only info packets count, and their byte 2 chooses the protocol. A new
        // protocol is made for each info packet until discovery completes.
        if (!r.discovered) {
            if (AccessoryProtocol::packetType(buffer + pos) != AccessoryProtocol::TypeInfo) {
                ++pos;
                continue;
            }
            r.protocol = createProtocol(buffer[pos + 2]);
            if (!r.protocol) {
                // An unknown product drops every buffered byte.
                r.receivedCount = 0;
                return;
            }
        }
        if (!r.protocol)
            break;
        // A positive length that fits in the buffer is a complete packet. kUndefinedType skips the
        // sync and type bytes, kNoSync skips one byte, kBadLength drops the buffer, and anything
        // else waits for more data.
        const int packetLength = r.protocol->packetLength(buffer + pos, left);
        if (packetLength > 0 && static_cast<uint32_t>(packetLength) <= left) {
            // Packets arriving through a device are live; a null device marks recorded data, which
            // handleInfo treats differently.
            handlePacket(buffer + pos, static_cast<uint32_t>(packetLength), device != nullptr);
            pos += static_cast<uint32_t>(packetLength);
        } else if (packetLength == AccessoryProtocol::kUndefinedType) {
            pos += 2;
        } else if (packetLength == AccessoryProtocol::kNoSync) {
            ++pos;
        } else if (packetLength == AccessoryProtocol::kBadLength) {
            r.receivedCount = 0;
            return;
        } else {
            break; // more bytes needed
        }
    }
    // Unparsed bytes move to the front of the buffer. For example, with count 500 and pos 480, 20
    // bytes remain.
    if (pos >= count) {
        r.receivedCount = 0;
    } else {
        std::memmove(buffer, buffer + pos, count - pos);
        r.receivedCount = count - pos;
    }
}

void AccessoryCommunicationDelegate::handlePacket(const uint8_t* packet, uint32_t length, bool live)
{
    Record& r = *_record;
    AccessoryProtocol& model = *r.protocol;
    AppState* state = app();
    switch (AccessoryProtocol::packetType(packet)) {
    case AccessoryProtocol::TypeHandshake:
        // The handshake reply counts only at step 4, and it moves the session to 5 (accepted) or 6
        // (refused).
        if (r.step == 4) {
            bool accept = false;
            if (model.parseHandshakeReply(packet, length, &accept) == 0) {
                r.accepted = accept;
                r.step = accept ? 5 : 6;
            }
        }
        break;
    case AccessoryProtocol::TypePower:
        handlePower(packet, length);
        break;
    case AccessoryProtocol::TypeAck:
        // An ack drops any half-assembled segments and moves to step 9.
        if (model.parseAck(packet, length) == 0) {
            resetAssemblies();
            r.step = 9;
        }
        break;
    case AccessoryProtocol::TypeInfo:
        // Info is parsed only at step 1, so a repeated info packet later in the session changes
        // nothing.
        if (r.step == 1)
            handleInfo(packet, length, live);
        break;
    case AccessoryProtocol::TypeStatus: {
        float volts = kNaN;
        if (model.parseStatus(packet, length, &volts) == 0) {
            state->batteryVoltage = volts;
            // The battery voltage is stored at any step, but only steps 10 and 11 advance to 12.
            if (r.step == 10 || r.step == 11)
                r.step = 12;
        }
        break;
    }
    case AccessoryProtocol::TypeSpectrum:
        handleSpectrum(packet, length);
        break;
    case AccessoryProtocol::TypeStopAck:
        // A stop ack moves to step 18 only from steps 16 or 17.
        if (model.parseStopAck(packet, length) == 0 && (r.step == 16 || r.step == 17))
            r.step = 18;
        break;
    case AccessoryProtocol::TypeSsidList:
        handleSsidList(packet, length);
        break;
    default:
        break;
    }
}

// --- packets -------------------------------------------------------------------

void AccessoryCommunicationDelegate::handleInfo(const uint8_t* packet, uint32_t length, bool live)
{
    Record& r = *_record;
    HardwareInfo info;
    if (r.protocol->parseInfo(packet, length, &info) != 0)
        return;
    AppState* state = app();
    {
        // All state locks are held while the hardware description and the settings that depend on
        // it change together.
        AllStateLocks locks(*state);
        state->hardwareInfo = info;

        PowerSettings& power = state->power_setting;
        // Defaults apply only to unset indices (negative): time scale 14 and amplitude scale 0.
        if (!info.timeScales.empty() && atomicLoad(power.timeScaleIndex) < 0)
            atomicStore(power.timeScaleIndex, int32_t { 14 });
        if (!info.amplitudeScales.empty() && atomicLoad(power.amplitudeScaleIndex) < 0)
            atomicStore(power.amplitudeScaleIndex, int32_t { 0 });

        uint8_t& mode = state->common_settings.display_mode;
        // Mode 1 falls back to 0 when the device has no band and no SSID support, and mode 0
        // switches to 1 when it has no power support.
        if (atomicLoad(mode) == 1) {
            const bool sweeps = info.supportSubGHz || info.support_2p4GHz || info.support_5GHz || info.support_6E ||
                info.supportsAnySsid();
            if (!sweeps) {
                atomicStore(mode, uint8_t { 0 });
                state->displayModeChanged = true;
            }
        } else if (atomicLoad(mode) == 0 && !info.support_power) {
            atomicStore(mode, uint8_t { 1 });
            state->displayModeChanged = true;
        }

        state->resetCaptureData(false);
        state->visibleRangeBottom = state->spectrumRangeBottom();
        // With auto scale the top of the visible range starts at the default threshold level,
        // otherwise at the spectrum range top.
        state->visibleRangeTop = atomicLoad(state->spectrum_settings.autoScale) ? state->defaultThresholdLevel()
                                                                                 : state->spectrumRangeTop();
    }
    // Discovery completes only where the packet's source agrees with the
    // connection: a live packet while connected, a recorded one while not.
    if (state->accessoryConnected.load() == live) {
        r.discovered = true;
        r.step = 2;
    }
}

void AccessoryCommunicationDelegate::handleSpectrum(const uint8_t* packet, uint32_t length)
{
    Record& r = *_record;
    AppState* state = app();
    const int runState = state->powerRunState.load();
    // Data is taken only in run states 0 and 2.
    if (runState != 0 && runState != 2)
        return;
    uint32_t count = 0;
    uint8_t bandCode = 0;
    uint8_t segment = 255;
    if (r.protocol->parseSpectrum(packet, length, _bins.data(), kSpectrumBinCapacity, &count, &bandCode, &segment) !=
        0)
        return;
    count = std::min<uint32_t>(count, kSpectrumBinCapacity);

    RetryLock sweepLock(state->sweepMutex);
    // On a device that is not polled, the first spectrum packet in steps 13 or 14 advances to 15,
    // even one that carries no bins.
    if (!state->hardwareInfo.polled && (r.step == 13 || r.step == 14))
        r.step = 15;
    // A packet with no bins or segment 255 advances the step but has nothing to assemble.
    if (count < 1 || segment == 255)
        return;

    struct Stream {
        int store;     // index into spectrumSegments and the per-band arrays
        uint32_t most; // values kept
        // The data-log header kind passed to dataLogStep.
        int headerKind;
    };
    Stream stream {};
    const uint8_t subBand = atomicLoad(state->spectrum_settings.subBand);
    uint8_t eventBand = 0;
    int logKind = r.lastLogKind;
    switch (bandCode) {
    case AccessoryProtocol::Band2_4GHz:
        stream = { HardwareInfo::Band2_4GHz, 256, DataLogText::Kind2_4GHz };
        eventBand = 0;
        logKind = Log2_4GHz;
        break;
    case AccessoryProtocol::Band5GHz:
        stream = { HardwareInfo::Band5GHz, 512, DataLogText::Kind5GHz };
        eventBand = 1;
        logKind = Log5GHz;
        break;
    case AccessoryProtocol::BandSub1GHz:
        stream = { HardwareInfo::Sub1GHz, 256, DataLogText::KindSub1GHz };
        // Sub-1 GHz sub-bands 0-7 map to event bands 2-9 and log kinds 4-11. For example, sub-band
        // 3 gives event band 5 and log kind 7; above 7 the event band is 2 and the log kind is
        // unchanged.
        eventBand = static_cast<uint8_t>(subBand > 7 ? 2 : 2 + subBand);
        if (subBand <= 7)
            logKind = LogSub1GHz + subBand;
        break;
    case AccessoryProtocol::Band6GHz:
        stream = { HardwareInfo::Band6GHz, 768, DataLogText::Kind6GHz };
        eventBand = 10;
        logKind = Log6GHz;
        break;
    default:
        return;
    }
    const int segments = r.protocol->spectrumSegmentCount(bandCode);
    // add returns true only when the segments complete a sweep in _block, so partial sweeps are
    // neither stored nor logged.
    if (!r.spectrumSegments[stream.store].add(*r.protocol, segments, segment, _bins.data(), count, _block))
        return;
    // The sweep is capped at the band's most values: 256, 512, 256 or 768.
    const uint32_t kept = std::min<uint32_t>(static_cast<uint32_t>(_block.size()), stream.most);
    // Encoded and handed to the live store's writer here, under the sweep
    // mutex that every frame takes: nothing here waits for the database.
    if (liveStore())
        state->liveHistory->recordSpectrum(_block.data(), static_cast<int>(kept), eventBand);

    Snapshot snapshot;
    snapshot.product = state->hardwareInfo.product;
    snapshot.timeScale = state->currentTimeScale();
    snapshot.powerRange = state->hardwareInfo.powerRange;
    // A negative loggedBins becomes 0. For example, 512 values kept with 500 logged write 500
    // values.
    const int32_t logged = std::max(0, state->hardwareInfo.loggedBins[stream.store]);
    dataLogStep(true, stream.headerKind, subBand, _block.data(), std::min<uint32_t>(kept, static_cast<uint32_t>(logged)),
                false, 0, snapshot);
    // The last kind is updated after the row, so the next dataLogHeaderChanged compares against
    // this band.
    r.lastLogKind = logKind;
}

void AccessoryCommunicationDelegate::handlePower(const uint8_t* packet, uint32_t length)
{
    Record& r = *_record;
    AppState* state = app();
    const int runState = state->powerRunState.load();
    if (runState != 0 && runState != 2)
        return;
    uint32_t count = 0;
    uint8_t segment = 255;
    bool triggered = false;
    if (r.protocol->parsePowerSamples(packet, length, _samples.data(), kPowerSampleCapacity, &count, &segment,
                                      &triggered) != 0)
        return;
    // The sample count is capped at the buffer's capacity.
    count = std::min<uint32_t>(count, kPowerSampleCapacity);

    // The hardware values are copied under the sweep mutex and released before the power mutex is
    // taken, so the two are never held together here.
    Snapshot snapshot;
    {
        RetryLock sweepLock(state->sweepMutex);
        const HardwareInfo& info = state->hardwareInfo;
        snapshot.product = info.product;
        snapshot.powerSamplesPerBlock = info.powerSamplesPerBlock;
        snapshot.timeScale = state->currentTimeScale();
        snapshot.rolling = state->isFastTimeScale();
        snapshot.decimation =
            decimationFactor(info, atomicLoad(state->power_setting.timeScaleIndex), snapshot.timeScale);
        snapshot.powerRange = info.powerRange;
    }
    const bool rolling = snapshot.rolling;
    const bool autoTrigger = atomicLoad(state->power_setting.triggerAuto) != 0;

    if (count >= 1 && segment != 255) {
        const int64_t now = _clock();
        // Whole seconds since the last trigger, for example 2500 ms gives 2.
        const int64_t elapsedSeconds = (now - r.lastTriggerTime.load()) / 1000;
        // A trigger sets status 0, 10 s or more without one sets 1, and 2 s or more sets 2. Under
        // 2 s the status is left as it was.
        if (triggered) {
            r.lastTriggerTime = now;
            state->triggerStatus = 0;
        } else if (elapsedSeconds >= 10) {
            state->triggerStatus = 1;
        } else if (elapsedSeconds >= 2) {
            state->triggerStatus = 2;
        }

        // In triggered mode without auto trigger, an untriggered packet is dropped.
        if (rolling || autoTrigger || triggered) {
            // dt is the time per sample over ten divisions. For example, 0.5 s/div with 500
            // samples gives 0.01 s.
            const float dt = snapshot.powerSamplesPerBlock > 0
                ? snapshot.timeScale * 10.0f / static_cast<float>(snapshot.powerSamplesPerBlock)
                : 0.0f;
            bool used = false;
            size_t rollingSize = 0;
            {
                RetryLock powerLock(state->powerMutex);
                PowerTrace& history = state->powerHistory;
                // In triggered mode the segments build one block, which becomes a new trace with
                // its statistics computed at once and one log row.
                if (!rolling) {
                    if (r.powerSegments.add(*r.protocol, r.protocol->powerSegmentCount(), segment, _samples.data(),
                                            count, _block) &&
                        !_block.empty()) {
                        used = true;
                        history.history.emplace_back(_block.begin(), _block.end());
                        history.needsProcessing = true;
                        PowerStatistics::compute(state->powerMeasurements, _block.data(), _block.size(), dt);
                        dataLogStep(false, 0, 0, _block.data(), static_cast<unsigned>(_block.size()), false, 0,
                                    snapshot);
                    }
                } else {
                    used = true;
                    _taken.clear();
                    // The countdown lives in the Record, so the keep-one-skip-D pattern carries
                    // across packets. For example, with D = 2 and 7 samples starting at countdown
                    // 0, indices 0, 3 and 6 are kept.
                    for (uint32_t i = 0; i < count; ++i) {
                        if (r.decimationCountdown == 0) {
                            _taken.push_back(_samples[i]);
                            r.decimationCountdown = snapshot.decimation;
                        } else {
                            --r.decimationCountdown;
                        }
                    }
                    RollingSamples& samples = history.rollingHistory;
                    if (!_taken.empty()) {
                        // Appending is bounded by kRollingHistoryLimit.
                        samples.append(_taken.data(), _taken.size(), kRollingHistoryLimit);
                        history.needsProcessing = true;
                    }
                    if (liveStore())
                        state->liveHistory->recordPowerSamples(_taken.data(), static_cast<int>(_taken.size()), 0);
                    // The statistics of the newest block: the same result
                    // whenever they are computed, so not for every packet.
                    _statisticsPending = true;
                    _statisticsDt = dt;
                    _statisticsCount = static_cast<size_t>(std::max(0, snapshot.powerSamplesPerBlock));
                    const bool runCompletes =
                        samples.size() >= kRollingHistoryLimit && state->powerRunState.load() == 2;
                    // The statistics are computed when a run completes, the first time, once the
                    // period has passed, or when the clock has gone backwards; otherwise they wait
                    // for finishPowerStatistics.
                    if (runCompletes || !_statisticsComputed || now - _lastStatisticsTime >= kStatisticsPeriodMs ||
                        now < _lastStatisticsTime)
                        computePendingStatistics();
                    // With 0 samples per block the division gives an infinity or NaN, which
                    // wholeCount turns into 0. For example, 0.5 s/div with 500 samples gives 10
                    // ms.
                    const double stepMs = static_cast<double>(snapshot.timeScale) * 1000.0 * 10.0 /
                        static_cast<double>(snapshot.powerSamplesPerBlock);
                    dataLogStep(false, 0, 0, _taken.data(), static_cast<unsigned>(_taken.size()), true,
                                wholeCount(stepMs), snapshot);
                    rollingSize = samples.size();
                }
            }
            if (used) {
                // The log's last kind follows the rows written: a segment
                // that completes no block writes none.
                r.lastLogKind = LogPower;
                state->powerViewFrozen = false;
                state->previewActive = false;
                // A run in state 2 ends after one triggered block, or when the rolling history
                // reaches its limit. It then becomes state 3, and with an accepted handshake the
                // session moves to step 16.
                if ((!rolling || rollingSize >= kRollingHistoryLimit) && state->powerRunState.load() == 2) {
                    state->powerRunState = 3;
                    if (r.accepted.load()) {
                        r.requestPending = false;
                        r.step = 16;
                    }
                }
            }
        }
    }
}

void AccessoryCommunicationDelegate::handleSsidList(const uint8_t* packet, uint32_t length)
{
    Record& r = *_record;
    AppState* state = app();
    bool startNotice = false;
    bool complete = false;
    AccessoryProtocol::AccessPointList list;
    if (r.protocol->parseSsidList(packet, length, &startNotice, &complete, &list) != 0)
        return;
    if (startNotice) {
        // A start notice counts only at step 14, where it moves to 15 and restarts the list count.
        if (r.step == 14) {
            r.step = 15;
            r.ssidListCount = 0;
        }
    } else {
        ++r.ssidListCount;
        const SpectrumSettings& settings = state->spectrum_settings;
        const bool scanOn = atomicLoad(settings.ssidScanOn);
        bool whileSweeping;
        {
            RetryLock sweepLock(state->sweepMutex);
            whileSweeping = state->hardwareInfo.scansWhileSweeping;
        }
        // On a device that scans while sweeping, the first list ends the wait for data.
        if (scanOn && whileSweeping && state->awaitingData.load())
            state->awaitingData = false;
        r.lastSsidListTime = _clock();
        const bool spectrumMode = state->isSpectrumMode();
        const uint8_t layout = atomicLoad(settings.paneLayout);
        // An exclusive scan happens when the device cannot scan while sweeping and either layout 1
        // is shown, or another layout has the scan on with a positive interval.
        const bool exclusiveScan = (layout != 1 && scanOn && atomicLoad(settings.ssidScanInterval) > 0.0f &&
                                    !whileSweeping) ||
            (layout == 1 && !whileSweeping);
        // A complete list in an exclusive scan ends scan mode and moves to step 16 with a request
        // pending.
        if (complete && spectrumMode && exclusiveScan) {
            r.ssidScanMode = false;
            r.requestPending = true;
            r.step = 16;
        }
    }
    // Only non-empty lists are stored and counted, whether or not they were start notices.
    if (!list.empty()) {
        if (liveStore())
            state->liveHistory->recordSsidList(list);
        ++state->ssidScanCount;
    }
}

// --- data log ------------------------------------------------------------------

void AccessoryCommunicationDelegate::dataLogStep(bool spectrum, int headerKind, int region, const float* values,
                                                 unsigned count, bool oneRowPerValue, int64_t stepMs,
                                                 const Snapshot& snapshot)
{
    AppState* state = app();
    Record& r = *_record;
    OutputFile& file = OutputFile::getInstance();
    bool first = false;
    // The log state works as a small machine: 1 opens the file and becomes 2 with the first row, 2
    // writes, 3 closes and becomes 0, and any other value writes nothing.
    switch (state->dataLogState.load()) {
    case 1:
        // A log that cannot be created does not pretend to run: the
        // settings menu then offers start again.
        if (!openDataLog()) {
            state->dataLogState = 0;
            return;
        }
        state->dataLogState = 2;
        first = true;
        break;
    case 2:
        break;
    case 3:
        file.close();
        r.dataLogOpenTime = 0;
        state->dataLogState = 0;
        return;
    default:
        return;
    }
    // A header is wanted for the first row or when one was requested through logHeaderPending.
    const bool headerWanted = first || r.logHeaderPending.load();
    _text.clear();
    // The full header is written on the first row or when the data kind has changed since the last
    // row; otherwise only the mode line, and only when a header is wanted.
    if (first || dataLogHeaderChanged()) {
        _text = headerText(headerWanted, spectrum, headerKind, region, snapshot);
    } else if (headerWanted) {
        _text = modeHeader(snapshot);
    }
    if (!_text.empty())
        file.write(_text);

    if (!oneRowPerValue) {
        // One row carries every value of a block.
        file.write(writeDataLogRow(first, 0) + formatValueList(values, count, 4));
    } else {
        // Rolling samples get one row each, offset by i × stepMs, with the wall clock only on the
        // first row of a new log. For example, a 10 ms step gives offsets 0, 10, 20 and so on.
        for (unsigned i = 0; i < count; ++i)
            file.write(writeDataLogRow(first && i == 0, static_cast<int64_t>(i) * stepMs) +
                       formatValueList(values + i, 1, 4));
    }
    // Any pending header request is cleared once a row has been written.
    r.logHeaderPending = false;
}

std::string AccessoryCommunicationDelegate::modeHeader(const Snapshot& snapshot)
{
    if (app()->isSpectrumMode())
        return DataLogText::kSpectrumModeLine;
    // The power per division is an eighth of the range. For example, -80 to 0 dBm gives 10
    // dBm/div.
    return "time:," + formatValueWithUnit(snapshot.timeScale, 0) + ",s/div," + " Power:," +
        formatValueWithUnit((snapshot.powerRange.top - snapshot.powerRange.bottom) * 0.125f, 2) + ",dBm/div,\n";
}

bool AccessoryCommunicationDelegate::openDataLog()
{
    OutputFile& file = OutputFile::getInstance();
    // An open file is reused, and the open time stays as it was.
    if (file.isOpen())
        return true;
    const int64_t now = _clock();
    // Created, never truncated: a log restarted within the same second
    // would otherwise overwrite the one before it.
    // Never into a data folder that another program holds.
    const std::string folder = dataFolderPathToWrite(nullptr);
    // An empty folder, or a file name that already exists under "wx", leaves the log closed, and
    // the caller then resets the state to 0.
    if (!folder.empty() && file.open(folder + DataLogText::fileName(now), "wx"))
        _record->dataLogOpenTime = now;
    return file.isOpen();
}

std::string AccessoryCommunicationDelegate::headerText(bool headerWanted, bool spectrum, int headerKind, int region,
                                                       const Snapshot& snapshot)
{
    // The first header line names the data type, followed by the mode line when wanted and, for
    // spectrum, the frequency line.
    std::string text = spectrum ? "Spectrum\n" : "Power\n";
    if (headerWanted)
        text += modeHeader(snapshot);
    if (spectrum)
        text += DataLogText::frequencyLine(headerKind, snapshot.product, region);
    return text;
}

std::string AccessoryCommunicationDelegate::writeDataLogHeader(bool headerWanted, bool spectrum, int headerKind,
                                                               int region)
{
    // A fresh snapshot is read under the sweep mutex instead of one taken during packet handling.
    return headerText(headerWanted, spectrum, headerKind, region, snapshotForLog());
}

std::string AccessoryCommunicationDelegate::writeDataLogModeHeader()
{
    return modeHeader(snapshotForLog());
}

AccessoryCommunicationDelegate::Snapshot AccessoryCommunicationDelegate::snapshotForLog()
{
    AppState* state = app();
    // Only the product, time scale and power range are filled; the other fields stay at their
    // defaults.
    RetryLock lock(state->sweepMutex);
    Snapshot snapshot;
    snapshot.product = state->hardwareInfo.product;
    snapshot.timeScale = state->currentTimeScale();
    snapshot.powerRange = state->hardwareInfo.powerRange;
    return snapshot;
}

bool AccessoryCommunicationDelegate::dataLogHeaderChanged()
{
    AppState* state = app();
    int kind = 0;
    // The kind is derived from the current settings, with the same numbers handleSpectrum stores.
    // For example, band 2 with sub-band 1 gives 5.
    if (!state->isSpectrumMode()) {
        kind = LogPower;
    } else {
        const int32_t band = atomicLoad(state->spectrum_settings.band);
        const uint8_t subBand = atomicLoad(state->spectrum_settings.subBand);
        if (band == 0)
            kind = Log2_4GHz;
        else if (band == 1)
            kind = Log5GHz;
        else if (band == 3)
            kind = Log6GHz;
        else if (band == 2 && subBand <= 7)
            kind = LogSub1GHz + subBand;
    }
    return kind != _record->lastLogKind.load();
}

std::string AccessoryCommunicationDelegate::writeDataLogRow(bool wallClock, int64_t offsetMs)
{
    const int64_t now = _clock();
    int64_t opened = _record->dataLogOpenTime.load();
    // An open time of 0 means the log has no start yet, so this row becomes time zero.
    if (opened == 0) {
        opened = now;
        _record->dataLogOpenTime = now;
    }
    // Rows after the first give seconds since the log opened plus the row's offset.
    std::string text = wallClock ? DataLogText::wallClockColumn(now) : DataLogText::secondsColumn(now - opened + offsetMs);
    // A column longer than 40 characters is dropped and the row starts with the values.
    if (text.size() > 40)
        text.clear();
    return text;
}

std::string AccessoryCommunicationDelegate::formatValueList(const float* values, unsigned count, int precision)
{
    return DataLogText::formatValueList(values, count, precision);
}
