#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AccessoryProtocol.h"
#include "DemoReplay.h"
#include "SegmentAssembly.h"
#include "WorkerThread.h"

class AccessoryCommunication;
class HistoryStore;
class KestrovaAccessoryDevice;

// The client of the accessory link and owner of the connection: it supplies
// the link's six callbacks, keeps the connection state, and runs the stream
// parser that turns the accessory's byte stream into sweeps, power blocks,
// access-point lists and step-machine moves.
//
// Locks: the parser's state and the current model object are guarded by
// parserMutex(), taken first (before the application state's sweep,
// access-point and power mutexes, and a capture store's lock last) by
// whoever runs the parser, builds a command, or reads the model's
// description. The parser records sweeps, power samples and access-point
// lists by handing copies to the live store's queue (HistoryStore), which
// writes them on a thread of its own: under these locks it never waits for
// the database's locks or its disk. Flags and times shared with other
// threads are atomic.
class AccessoryCommunicationDelegate {
public:
    // Key-value store entry holding the maker's USB vendor id.
    static constexpr const char* kVendorIdKey = "AccessoryVendorId";
    static constexpr int kDefaultVendorId = 0x1209;
    static constexpr uint32_t kInitialReceiveCapacity = 1000;
    static constexpr size_t kRollingHistoryLimit = 2000;
    static constexpr int kPowerSampleCapacity = 1000;
    // Shortest time between two statistics computations of the rolling
    // display: the period at which the screen's data changes.
    static constexpr int64_t kStatisticsPeriodMs = 100;
    static constexpr int kSpectrumBinCapacity = 768;

    using Clock = std::function<int64_t()>;
    // Asks whatever shows the captured data to read its whole window again;
    // called from the accessory threads.
    using ReloadRequest = std::function<void()>;

    // An accepted device the link could not open (no access to it, or its
    // interface held elsewhere), as reported once per plug-in.
    struct OpenFailure {
        int busNumber = 0;
        int address = 0;
        int productId = -1;
        int code = 0;             // libusb's result
        std::string reason;       // libusb's name and description of it
        bool accessDenied = false; // LIBUSB_ERROR_ACCESS: no udev rule grants it
    };
    // Shows an open failure to the user; called from the accessory I/O thread.
    using OpenFailureReport = std::function<void(const OpenFailure&)>;
    // Tells the user that the accessory of a product (10 or 12) cannot prove
    // it is genuine because the maker's values are not set; called from the
    // accessory worker.
    using MakerValuesReport = std::function<void(int productId)>;

    // The connection record; names follow the step machine's.
    struct Record {
        std::atomic<AccessoryCommunication*> communication { nullptr };
        std::atomic<KestrovaAccessoryDevice*> device { nullptr };
        std::atomic<int> step { 1 };
        std::atomic<bool> newConnection { false };
        std::atomic<bool> discovered { false };
        std::atomic<bool> accepted { false };
        std::atomic<bool> spectrumBeforePower { false };
        std::atomic<int> countdown { 0 };
        std::atomic<bool> requestPending { false };
        // Settings requests taken since the record was made: several taken
        // before the worker's next pass make one pending request.
        std::atomic<int> settingsRequests { 0 };
        std::atomic<bool> resendSettings { false };
        std::atomic<bool> ssidScanMode { false };
        std::atomic<bool> clearHistory { false };
        std::atomic<bool> clearKeepsAccessPoints { false };
        std::atomic<bool> discardReceived { false };
        std::atomic<bool> forceScan { false };
        std::atomic<bool> newSession { false };
        std::atomic<int64_t> scanPhaseStart { 0 };
        std::atomic<int64_t> lastTriggerTime { 0 };
        std::atomic<int64_t> lastSsidListTime { 0 };
        std::atomic<int> ssidListCount { 0 };
        std::atomic<int> settingsAckCount { 0 };
        std::atomic<bool> ssidRequestOutstanding { false };
        std::atomic<bool> logHeaderPending { false };
        std::atomic<int> lastLogKind { 0 };
        std::atomic<int64_t> dataLogOpenTime { 0 };
        std::atomic<int64_t> lastSsidRequestTime { 0 };
        std::atomic<int64_t> lastStatusRequestTime { 0 };

        // Parser state, under the parser lock.
        std::vector<uint8_t> receiveBuffer;
        uint32_t receivedCount = 0;
        std::unique_ptr<AccessoryProtocol> protocol;
        SegmentAssembly powerSegments;
        SegmentAssembly spectrumSegments[4]; // sub-1 GHz, 2.4 GHz, 5 GHz, 6 GHz
        int decimationCountdown = 0;
    };

    // `reloadRequest` runs when a new session's history starts or the
    // history is cleared; empty when nothing shows the data.
    explicit AccessoryCommunicationDelegate(ReloadRequest reloadRequest = {});
    ~AccessoryCommunicationDelegate();

    AccessoryCommunicationDelegate(const AccessoryCommunicationDelegate&) = delete;
    AccessoryCommunicationDelegate& operator=(const AccessoryCommunicationDelegate&) = delete;

    // Installs the six callbacks on the link.
    void bindCallbacks(AccessoryCommunication& link);
    // Where open failures go besides standard error; install it before the
    // link starts.
    void setOpenFailureReport(OpenFailureReport report) { _openFailureReport = std::move(report); }
    // Where the missing maker's values are told besides standard error;
    // install it before the worker runs the step machine.
    void setMakerValuesReport(MakerValuesReport report) { _makerValuesReport = std::move(report); }

    // --- callbacks, run on the accessory I/O thread -------------------------
    // Also false for the device let go for want of the maker's values
    // (letGoOfUnprovableAccessory) until it is plugged in again.
    bool shouldConnect(AccessoryCommunication* communication, KestrovaAccessoryDevice* device);
    void didConnect(AccessoryCommunication* communication, KestrovaAccessoryDevice* device);
    // The link retries an accessory it cannot open on every pass. Nothing
    // was open, so the demo goes on as with no accessory attached; the
    // failure is reported once for each plug-in (a re-plugged device has a
    // new bus address) and again after a connection came up.
    void didFailToConnect(AccessoryCommunication* communication, KestrovaAccessoryDevice* device, int error);
    void didDisconnect(AccessoryCommunication* communication, KestrovaAccessoryDevice* device, int code);
    // The stream parser. device is null for recorded packets.
    void didReceiveData(AccessoryCommunication* communication, KestrovaAccessoryDevice* device,
                        const uint8_t* data, unsigned length);
    void didWriteData(AccessoryCommunication* communication, KestrovaAccessoryDevice* device, int tag,
                      int result);

    // --- requests of menus, the scene and the power view ---------------------
    // Each does nothing before the connection is accepted. The device is
    // stopped (step 16) and, once it acknowledges, the settings go out again
    // (resend; clear empties the captured data then, keeping the access
    // points with keepAccessPoints) or the requests resume.
    void requestSettingsChange(bool resend, bool clear, bool keepAccessPoints);
    // The same, and the device scans for access points before it sweeps.
    void requestSettingsChangeWithSsidScan(bool resend, bool clear, bool keepAccessPoints);
    // Stops the device until resumeStreaming or a settings request.
    void pauseStreaming();
    void resumeStreaming(bool resend, bool clear, bool keepAccessPoints);
    // The next worker pass asks for the battery status.
    void requestStatusNow();
    // The next periodic access-point scan goes out at once (the time of the
    // last one is forgotten).
    void requestSsidScanNow();

    // --- worker thread and connection step machine ---------------------------
    // The constructor starts the worker; stopWorker stops and joins it.
    bool startWorker();
    void stopWorker();
    static void workerThreadMain(AccessoryCommunicationDelegate* delegate);
    // One pass of the worker without its pause: the hold while a capture is
    // replayed, or the step machine's live pass while a device is open.
    // True when a link and device are set afterwards.
    bool runWorkerPass();
    // Lets the worker act without a running scene (tests, tools).
    void setRunsWithoutScene(bool on) { _runsWithoutScene = on; }
    WorkerThread& worker() { return _worker; }
    DemoReplay& demoReplay() { return _demo; }

    // Sets the connection step; step 0 also starts discovery over.
    void setSessionStep(int step);
    // The connected accessory of `productId` must prove it is genuine and
    // its challenge cannot be built: the maker's values are not set. The
    // window is not held for it: the connecting state ends, the user is
    // told once (standard error and the report) which settings hold the
    // values, and the link lets the device go, so the demo goes on. That
    // device is not opened again until it is plugged in again (a new bus
    // address). Worker thread.
    void letGoOfUnprovableAccessory(uint8_t productId);
    // Empties the captured data (the access points stay with the record's
    // clearKeepsAccessPoints), puts the visible level range back (with room
    // above the networks kept on a Wi-Fi band), clears both clear flags and
    // records the clear in the live store. Takes the sweep, access-point
    // and power mutexes.
    void clearCapturedData();
    // A new session's timeline: recorded span, replay window and position
    // at `now`, the default waterfall span, every end marker set; the
    // session is no longer new.
    void startSessionTimeline(int64_t now);
    // The live capture store while it is open, else null.
    static HistoryStore* liveStore();
    // The current model's description, empty without a model.
    std::string hardwareDescription();

    // --- power statistics and data log ---------------------------------------
    void computeStatistics(float* out, const std::vector<float>& samples, float dt);
    // The rolling display's statistics are computed at most once per
    // kStatisticsPeriodMs of the parser's clock (always when a single run
    // completes); this computes one the parser left pending, on the newest
    // samples as they are now. The worker calls it after every pass. Takes
    // the parser and power mutexes.
    void finishPowerStatistics();
    // Creates "Trevalo_" + local date and time + ".csv" in the data folder
    // unless a log is open already. False when no log is open afterwards:
    // the file cannot be created, or one of that name exists (it is never
    // truncated).
    bool openDataLog();
    std::string writeDataLogHeader(bool headerWanted, bool spectrum, int headerKind, int region);
    std::string writeDataLogModeHeader();
    bool dataLogHeaderChanged();
    std::string writeDataLogRow(bool wallClock, int64_t offsetMs);
    std::string formatValueList(const float* values, unsigned count, int precision);

    // --- access for the step machine and tests -------------------------------
    Record& record() { return *_record; }
    std::mutex& parserMutex() { return _parserMutex; }
    int vendorId() const { return _vendorId; }
    // Wall-clock milliseconds; tests replace the clock.
    int64_t now() const { return _clock(); }
    // Runs the reload request, if there is one.
    void requestDataReload() const;
    void setClock(Clock clock);

    // The model class for a discovery packet's product id; null for an id
    // that names no model.
    static std::unique_ptr<AccessoryProtocol> createProtocol(uint8_t productId);

private:
    struct Snapshot;

    void resetConnection();
    // Stores the link and device, resets the connection and sets
    // accessoryConnected; an ended connection also closes the data log.
    void changeConnection(bool connected, AccessoryCommunication* communication, KestrovaAccessoryDevice* device);
    void forgetRequestsAndBattery();
    void reportOpenFailure(KestrovaAccessoryDevice* device, int error);
    void resetAssemblies();
    void closeDataLog();
    void handlePacket(const uint8_t* packet, uint32_t length, bool live);
    void handleInfo(const uint8_t* packet, uint32_t length, bool live);
    void handleSpectrum(const uint8_t* packet, uint32_t length);
    void handlePower(const uint8_t* packet, uint32_t length);
    void handleSsidList(const uint8_t* packet, uint32_t length);
    void dataLogStep(bool spectrum, int headerKind, int region, const float* values, unsigned count,
                     bool oneRowPerValue, int64_t stepMs, const Snapshot& snapshot);
    std::string modeHeader(const Snapshot& snapshot);
    std::string headerText(bool headerWanted, bool spectrum, int headerKind, int region, const Snapshot& snapshot);
    // The log's view of the hardware and settings, under the sweep mutex.
    Snapshot snapshotForLog();

    std::unique_ptr<Record> _record;
    std::mutex _parserMutex;
    Clock _clock;
    const ReloadRequest _reloadRequest;
    OpenFailureReport _openFailureReport;
    MakerValuesReport _makerValuesReport;
    // The bus and address (busNumber << 8 | address) of the open device,
    // noted by didConnect; and of the device let go for want of the
    // maker's values, -1 when none.
    std::atomic<int> _connectedDevice { -1 };
    std::atomic<int> _unprovableDevice { -1 };
    // Bus number and address of the device whose open failure was reported
    // last; cleared by a connection.
    bool _openFailureReported = false;
    int _reportedBus = 0;
    int _reportedAddress = 0;
    int _vendorId = kDefaultVendorId;

    // Working storage of one packet, kept to avoid allocation per packet.
    std::vector<float> _samples;
    std::vector<float> _bins;
    std::vector<float> _block;
    std::vector<float> _taken;
    std::string _text;

    // Rolling-display statistics not yet computed (parser mutex): the
    // sample interval and how many of the newest samples they cover.
    bool _statisticsPending = false;
    float _statisticsDt = 0.0f;
    std::size_t _statisticsCount = 0;
    int64_t _lastStatisticsTime = 0;
    bool _statisticsComputed = false; // _lastStatisticsTime is set
    // Computes the pending rolling statistics; the caller holds the parser
    // and power mutexes.
    void computePendingStatistics();

    std::atomic<bool> _runsWithoutScene { false };
    // Recorded packets played while no accessory is connected.
    DemoReplay _demo { *this };
    // Last, so that it is stopped and joined before anything it uses goes.
    WorkerThread _worker;
};
