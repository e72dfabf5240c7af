#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "cocos2d.h"

#include "AlertViewDelegate.h"
#include "HistoryFeed.h"
#include "SceneServices.h"
#include "SceneLabels.h"
#include "SiteEvaluationHost.h"
#include "SiteEvaluationReport.h"

class AccessoryCommunication;
class AccessoryCommunicationDelegate;
class AlertViewLayer;
class CursorsLayer;
class GridLayer;
class OverlayLayer;
class PowerLayer;
class PowerUIAndTouchLayer;
class RssiLayer;
class ScalingPopoverLayer;
class SpectrumMeasureLayer;
class SSIDLayer;
class ChannelGuideLayer;
class ConnectionPopoverLayer;
class SSIDTableLayer;
class SSIDUtilizationTableLayer;
class SiteEvaluationPreview;
class WaterfallLayer;
class WaterfallThresholdAndTouchLayer;
struct HardwareInfo;

namespace cocos2d {
namespace ui {
class ImageView;
}
} // namespace cocos2d

// The application's one scene. It lays out the panes by display mode and
// pane layout, advances the replay timeline every frame, trims the live
// capture database, shows the demo and replay badges and the labels of the
// menu-bar strip, corrects a band the accessory cannot sweep, raises and
// withdraws the scene's alerts, and owns the data step that the application
// worker runs every 100 ms.
//
// Main thread, except needsDataReload, setNeedsDataReload and processData,
// which the application and accessory workers call.
struct StoreFailure;

class MainScene : public cocos2d::Scene, public AlertViewDelegate, public SceneServices, public SiteEvaluationHost {
public:
    // The scene's alerts, in the order of its alert references.
    enum SceneAlert {
        ReportConfirmAlert = 0,
        BatteryAlert,
        BatteryDetectedAlert,
        BuyHardwareAlert,
        DeviceOpenAlert,
        RecordingAlert,
        MakerValuesAlert,
        ReplayChangedAlert,
        kSceneAlertCount
    };

    // Wall-clock milliseconds; tests replace the clock.
    using Clock = std::function<int64_t()>;

    // Seconds after the scene starts without an accessory before the
    // buy-hardware alert.
    static constexpr int64_t kBuyAlertDelayMs = 300000;
    static constexpr int64_t kTrimPeriodMs = 60000;
    static constexpr int64_t kRecordedWindowMs = 86400000;
    static constexpr float kTableAgeingPeriod = 10.0f;
    static constexpr int64_t kAccessPointLifetimeMs = 180000;
    static constexpr int kScalingPopoverZOrder = 100;
    static constexpr int kSiteEvaluationPreviewZOrder = 98;
    // Tag of the running site-evaluation sequence.
    static constexpr int kSiteEvaluationSequenceTag = 0x5345;

    // Autoreleased; null when init fails.
    static MainScene* create();

    MainScene();
    ~MainScene() override;

    bool init() override;
    void onEnter() override;
    // The program's close: prepareToClose, then the scene leaves the stage
    // and every thread that calls into it stops.
    void onExit() override;
    // The part of the close that needs no display: saves slot 0, lets the
    // accessory go (waiting up to 15 s for it) and removes the report's
    // screenshot. Main thread; safe to call again.
    void prepareToClose();
    void visit(cocos2d::Renderer* renderer, const cocos2d::Mat4& parentTransform, uint32_t parentFlags) override;
    void update(float delta) override;

    // Drops the graph layers and builds the stack for the current settings.
    void rebuildGraphLayers();

    // The data step (application worker thread); it ends between two of
    // its slices once `stopRequested` answers true (HistoryFeed::update).
    void processData(const HistoryFeed::StopRequest& stopRequested = nullptr);
    // A full re-read of the data step is pending (any thread).
    bool needsDataReload() const;
    // The next data step re-reads its whole window (any thread, no lock).
    void setNeedsDataReload() override;
    // setNeedsDataReload on the director's running scene when that is the
    // main scene (any thread).
    static void setRunningSceneNeedsDataReload();

    // Tells the user that an accessory could not be opened: libusb's
    // `reason` and, for an access error, where the udev rule that allows
    // it is. One such alert at a time.
    void showDeviceOpenFailure(const std::string& reason, bool accessDenied);
    // showDeviceOpenFailure on the running main scene, on the main thread
    // (any thread).
    static void reportDeviceOpenFailure(const std::string& reason, bool accessDenied);
    // Tells the user that the accessory of `productId` was let go because
    // the maker's values it proves itself with are not set, and which
    // settings hold them. One such alert at a time.
    void showMakerValuesMissing(int productId);
    // showMakerValuesMissing on the running main scene, on the main thread
    // (any thread).
    static void reportMakerValuesMissing(int productId);

    // Tells the user about the live recording: that it cannot start, has
    // stopped or goes on again. One such alert at a time: a newer one
    // replaces it.
    void showRecordingAlert(const std::string& titleKey, const std::string& message);
    // Tells that writing the live capture database at `path` stopped
    // (`failure` says why) or, without a failure, that it goes on again: on
    // standard error at once, and in the recording alert of the running
    // main scene on the main thread (any thread).
    static void reportRecording(const std::string& path, const StoreFailure* failure);
    // Tells, in the recording alert of the running main scene (or of the
    // first to run), that nothing is recorded: `message` says why. Any
    // thread.
    static void reportNothingRecorded(const std::string& message);
    // Tells that the capture file replayed from `path` has been written by
    // another program since it was opened, so that the replay shows no
    // more of it: on standard error at once, and in an alert of the
    // running main scene on the main thread (any thread).
    static void reportReplayChanged(const std::string& path);

    // The access-point table and the channel-utilization table, over the
    // graph area at z-order 60. Opening either closes the other; closing the
    // access-point table also resets the utilization results and pause.
    void openSSIDTable() override;
    void closeSSIDTable() override;
    void openSSIDUtilizationTable() override;
    void closeSSIDUtilizationTable() override;
    bool isSSIDTableOpen() const override { return _ssidTable != nullptr; }
    bool isSSIDUtilizationTableOpen() const override { return _utilizationTable != nullptr; }
    SSIDTableLayer* ssidTable() const { return _ssidTable; }
    SSIDUtilizationTableLayer* utilizationTable() const { return _utilizationTable; }
    // The dimmed layer over the window while an accessory connects (built
    // when the scene enters; a child only while shown or fading).
    ConnectionPopoverLayer* connectionPopover() const { return _connectionPopover; }

    // Texts and colours of the visible labels, then their placement for the
    // fraction of the strip the menu bar leaves visible (0..1).
    void updateLabels();
    void layoutLabels(float visibleFraction);

    void alertViewClickedButton(AlertViewLayer* alert, int index) override;

    // --- site-evaluation report -------------------------------------------------
    // Runs the report sequence as actions of the scene: hide the menus and
    // the bar; 1 s later capture the graphs into "__TMP.png" and fill the
    // report (fillReportFromScan); 1 s later name the file and open the
    // preview (openSiteEvaluationPreview); show the menus and the bar again.
    // A sequence still running is replaced.
    void startSiteEvaluationReport() override;
    // Asks for a screenshot of the next frame and fills every field of the
    // report but the file fields from the chosen network.
    void fillReportFromScan();
    // Names the report file, replaces any open preview with a new one holding
    // a copy of the report (z-order 98). When no preview can be made: the
    // menus come back, the screenshot goes and the failure alert shows.
    void openSiteEvaluationPreview();
    // The preview's closing: when it is the current one, the scene lets it go
    // (through the autorelease pool, so a preview that closes from its own
    // button survives its touch handler) and deletes the screenshot.
    void removeSiteEvaluationPreview(SiteEvaluationPreview* preview) override;
    // The account form over the open menus (the measurement menu's Site
    // Evaluation button).
    bool openSiteEvaluationForm() override;
    const SiteEvaluationReport& siteEvaluationReport() const { return _siteEvaluationReport; }
    SiteEvaluationPreview* siteEvaluationPreview() const { return _siteEvaluationPreview; }

    // --- rules of the per-frame update (public so that they can be checked
    // alone) ------------------------------------------------------------------
    // The menu bar's battery level 0..4.
    static int batteryLevel(bool connected, float voltage);
    // Whether the accessory can sweep band `band` (and sub-1-GHz region
    // `subBand`); unknown values count as supported.
    static bool bandSupported(const HardwareInfo& hardware, int band, int subBand);
    // Origin and spacing (points) of the 10-dB amplitude grid of a pane of
    // `height` points showing bottom..top dBm.
    static cocos2d::Vec2 amplitudeGridOriginAndSpacing(float height, double bottom, double top);

    // --- state for tests and neighbours ----------------------------------------
    void setClock(Clock clock) { _clock = std::move(clock); }
    // What the application object hands the scene it creates (tests set
    // their own): the accessory delegate that the scene's settings requests
    // go to, the link that the exit suspends, and how to stop every thread
    // that calls into the scene, which the exit does last.
    void setAccessoryDelegate(AccessoryCommunicationDelegate* delegate) { _accessoryDelegate = delegate; }
    void setAccessoryLink(AccessoryCommunication* link) { _accessoryLink = link; }
    void setStopWorkers(std::function<void()> stopWorkers);
    // How the scene opens the program's picker for the layers below the
    // menus (the application object binds the menus' row picker).
    using RowPicker = std::function<bool(std::vector<std::string>, const cocos2d::Vec2&, RowPicked)>;
    void setRowPicker(RowPicker picker) { _rowPicker = std::move(picker); }
    bool pickRow(std::vector<std::string> rows, const cocos2d::Vec2& centre, RowPicked picked) override;
    AccessoryCommunicationDelegate* accessoryDelegate() const override { return _accessoryDelegate.load(); }
    AccessoryCommunication* accessoryLink() const override { return _accessoryLink.load(); }
    AlertViewLayer* sceneAlert(SceneAlert which) const { return _sceneAlerts[which]; }
    cocos2d::ui::ImageView* demoBadge() const { return _demoBadge; }
    cocos2d::ui::ImageView* replayBadge() const { return _replayBadge; }
    // The one scale popover (created when the scene enters, at local z-order
    // 100, kept centred on the visible area): the waterfall's and the power
    // view's gestures fill, show and hide it. Null before onEnter.
    ScalingPopoverLayer* scalingPopover() const override { return _scalingPopover; }
    const SceneLabels& labels() const { return _labels; }
    bool isLayoutDirty() const { return _layoutDirty; }
    int rebuildCount() const { return _rebuildCount; }
    int64_t lastTrimTime() const { return _lastTrimTime; }
    HistoryFeed& historyFeed() { return _historyFeed; }
    SpectrumMeasureLayer* spectrumMeasureLayer() const { return _spectrumMeasureLayer; }
    SSIDLayer* ssidLayer2_4GHz() const { return _ssidLayer2_4GHz; }
    SSIDLayer* ssidLayer5GHz() const { return _ssidLayer5GHz; }
    ChannelGuideLayer* channelGuideLayer() const { return _channelGuideLayer; }
    PowerLayer* powerLayer() const { return _powerLayer; }
    PowerUIAndTouchLayer* powerUILayer() const { return _powerUILayer; }

private:
    // `show` on the running main scene, on the main thread (any thread);
    // where none runs yet, on the first that enters.
    static void onRunningScene(std::function<void(MainScene&)> show);
    void advanceTimeline(int64_t now, float delta);
    void trimLiveHistory(int64_t now);
    void updateBadges();
    void correctUnsupportedBand();
    void updateBuyHardwareAlert(int64_t now);
    void rebuildOnSettingsChange();
    void ageAccessPoints(float delta);
    void updateConnectionPopover();
    void refreshTables();
    // After Clear Traces: the cursor readouts and waterfall peaks of the
    // traces that went, and the flag lowered.
    void clearReadoutsOfClearedTraces();
    void updateBatteryAlerts();
    void checkReportRequest();
    void handleResize(const cocos2d::Size& designSize);
    // Spectrum mode: every band's traces and density image are drawn anew
    // at the next frame.
    void redrawSpectrumData();
    // The live text, connection icon and buttons of the menu bar.
    void updateMenuBar();
    void dismissAlertsOnScreen();
    void createBadges();
    // Removes the graph layers from the scene and releases them.
    void removeGraphLayers();
    // The settings the graph layers take every frame.
    void updateGraphLayers();

    AlertViewLayer* showAlert(SceneAlert which, const std::string& titleKey, const std::string& messageKey,
                              const std::string& cancelKey, const std::vector<std::string>& otherKeys);
    // The same with a message already put together.
    AlertViewLayer* showAlertWithMessage(SceneAlert which, const std::string& titleKey, const std::string& message,
                                         const std::string& cancelKey, const std::vector<std::string>& otherKeys);
    void withdrawAlert(SceneAlert which);
    void switchScanOff();
    void switchScanOn();

    bool _buyAlertDone = false;
    float _lastFrameDelta = 0.0f;
    float _tableRefreshElapsed = 0.0f;
    int64_t _lastTrimTime = 0;
    int64_t _sceneEnteredTime = 0;
    HistoryFeed _historyFeed;
    cocos2d::ui::ImageView* _demoBadge = nullptr;
    cocos2d::ui::ImageView* _replayBadge = nullptr;
    ScalingPopoverLayer* _scalingPopover = nullptr;
    // Graph layers, each retained: graticule and axis labels of the single or
    // upper pane and of the split view's lower pane; the trace and waterfall
    // layers of each band (sub-1 GHz, 2.4, 5, 6 GHz).
    GridLayer* _primaryGridLayer = nullptr;
    GridLayer* _secondaryGridLayer = nullptr;
    OverlayLayer* _overlayLayer = nullptr;
    OverlayLayer* _secondaryOverlayLayer = nullptr;
    RssiLayer* _rssiLayers[4] = {};
    WaterfallLayer* _waterfallLayers[4] = {};
    WaterfallThresholdAndTouchLayer* _waterfallTouchLayers[4] = {};
    // Cursors of the single or upper pane, and of the split view's lower
    // (waterfall) pane.
    CursorsLayer* _cursorsLayer = nullptr;
    CursorsLayer* _secondaryCursorsLayer = nullptr;
    SpectrumMeasureLayer* _spectrumMeasureLayer = nullptr;
    // Access-point curves of the 2.4 and 5 GHz bands, and the channel guide.
    SSIDLayer* _ssidLayer2_4GHz = nullptr;
    SSIDLayer* _ssidLayer5GHz = nullptr;
    ChannelGuideLayer* _channelGuideLayer = nullptr;
    // The power view's traces, and its readouts, markers and touches.
    PowerLayer* _powerLayer = nullptr;
    PowerUIAndTouchLayer* _powerUILayer = nullptr;
    RowPicker _rowPicker;
    SSIDTableLayer* _ssidTable = nullptr;
    SSIDUtilizationTableLayer* _utilizationTable = nullptr;
    ConnectionPopoverLayer* _connectionPopover = nullptr;
    bool _popoverShown = false;
    bool _popoverFading = false;
    bool _layoutDirty = true;
    bool _cachedSpectrumMode = false;
    uint8_t _cachedPaneLayout = 0;
    int32_t _cachedBand = 0;
    uint8_t _cachedSubBand = 0;
    uint8_t _cachedSsidScanOn = 0;
    SceneLabels _labels;
    AlertViewLayer* _sceneAlerts[kSceneAlertCount] = {}; // not retained; cleared by the alert's answer
    int _rebuildCount = 0;
    Clock _clock;
    // Set on the main thread before the workers start; read by them too.
    std::atomic<AccessoryCommunicationDelegate*> _accessoryDelegate{nullptr};
    std::atomic<AccessoryCommunication*> _accessoryLink{nullptr};
    std::function<void()> _stopWorkers;
    SiteEvaluationReport _siteEvaluationReport;
    SiteEvaluationPreview* _siteEvaluationPreview = nullptr; // retained
};
