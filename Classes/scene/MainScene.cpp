/*
 * MainScene is the cocos2d scene for the program's main view. Each frame, update advances the
 * replay timeline over the recorded window, trims the live history store, syncs the menu bar,
 * badges, tables and alerts with the AppState singleton, and rebuilds the graph layers whenever
 * the view mode, pane layout, band, sub-band, scan switch or size changes. Worker threads share
 * this state through AppState: atomics hold flags and settings, and the sweep and access-point
 * mutexes guard hardware info, sweep stores and the access-point list. Alerts live in one slot per
 * SceneAlert and are cleared in alertViewClickedButton. Reports from other threads reach the main
 * thread through onRunningScene and are queued until a scene enters. A site-evaluation report runs
 * as one tagged action sequence: hide the menus, capture the screen and fill the report, then open
 * a preview.
 */
#include "MainScene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <thread>

#include "ui/CocosGUI.h"

#include "AccessoryCommunication.h"
#include "AccountMenu.h"
#include "AccessoryCommunicationDelegate.h"
#include "AlertViewLayer.h"
#include "AllStateLocks.h"
#include "AppState.h"
#include "FileStamp.h"
#include "AtomicAccess.h"
#include "CursorsLayer.h"
#include "DataFolders.h"
#include "DeviceAuthentication.h"
#include "GridLayer.h"
#include "HistoryStore.h"
#include "Localization.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "OverlayLayer.h"
#include "PowerLayer.h"
#include "PowerUIAndTouchLayer.h"
#include "ProductPage.h"
#include "RetryLock.h"
#include "RssiLayer.h"
#include "ScalingPopoverLayer.h"
#include "SpectrumMeasureLayer.h"
#include "SSIDLayer.h"
#include "ChannelGuideLayer.h"
#include "ConnectionPopoverLayer.h"
#include "SSIDTableLayer.h"
#include "SSIDUtilizationTableLayer.h"
#include "SiteEvaluationFileName.h"
#include "SiteEvaluationFill.h"
#include "SiteEvaluationPaths.h"
#include "SiteEvaluationPreview.h"
#include "StoreFailure.h"
#include "ValueFormat.h"
#include "WallClock.h"
#include "WaterfallTimeScale.h"
#include "WaterfallLayer.h"
#include "WaterfallThresholdAndTouchLayer.h"

using namespace cocos2d;

namespace {

// Badges are added at this z-order, above the graph layers, which are all added at local z-order
// 0.
constexpr int kBadgeZOrder = 65;
// Used only when the demo badge is created; updateBadges sets kBadgeShownOpacity or 0 every frame,
// so this opacity lasts only until the first update.
constexpr uint8_t kDemoBadgeOpacity = 64;
constexpr uint8_t kBadgeShownOpacity = 65;
// The most one-second sleeps prepareToClose spends waiting for accessoryConnected to drop, so
// closing can block for up to 15 s.
constexpr int kDisconnectWaits = 15;
// A play position within this many milliseconds of recordedEnd counts as live for the menu bar's
// LIVE text.
constexpr int64_t kLiveTextLagMs = 3000;

// Whether the band can scan for access points (6 GHz never can).
bool bandCanScan(const HardwareInfo& hardware, int band)
{
    // Bands are numbered 0 = 2.4 GHz, 1 = 5 GHz, 2 = sub-GHz and 3 = 6 GHz, as the overlay's band
    // flags show. supportSsid is indexed in a different order: band 0 reads index 1, band 1 reads
    // index 2 and band 2 reads index 0. Band 3 and any other value fall to false.
    switch (band) {
    case 0:
        return hardware.supportSsid[1];
    case 1:
        return hardware.supportSsid[2];
    case 2:
        return hardware.supportSsid[0];
    default:
        return false;
    }
}

// The height of the menu-bar strip along the bottom of the visible area; the graph panes, badges
// and labels are laid out above or within it.
float menuBarHeight()
{
    return MenuController::getInstance()->menuBarHeight();
}

// Built fresh on each call from the director and menu controller. flyButtonWidth keeps its default
// when there is no menu bar.
SceneLabels::Geometry stripGeometry()
{
    SceneLabels::Geometry geometry;
    geometry.origin = Director::getInstance()->getVisibleOrigin();
    geometry.size = Director::getInstance()->getVisibleSize();
    geometry.barHeight = menuBarHeight();
    if (MenuBar* bar = MenuController::getInstance()->menuBar())
        geometry.flyButtonWidth = bar->flyButtonWidth();
    return geometry;
}

} // namespace

// nothrow new yields null when allocation fails; init runs only on a non-null scene, and
// autoreleaseOnInit is handed both the pointer and whether that succeeded.
MainScene* MainScene::create()
{
    auto* scene = new (std::nothrow) MainScene();
    return autoreleaseOnInit(scene, scene && scene->init());
}

// Every time value the scene uses (scene entry, buy-alert delay, timeline, history trimming,
// report file name) comes from _clock.
MainScene::MainScene() : _clock(nowMilliseconds) {}

// Drops the references taken on the retained children. removeGraphLayers releases every graph
// layer and nulls its slot.
MainScene::~MainScene()
{
    CC_SAFE_RELEASE_NULL(_demoBadge);
    CC_SAFE_RELEASE_NULL(_replayBadge);
    CC_SAFE_RELEASE_NULL(_scalingPopover);
    CC_SAFE_RELEASE_NULL(_connectionPopover);
    CC_SAFE_RELEASE_NULL(_ssidTable);
    CC_SAFE_RELEASE_NULL(_utilizationTable);
    CC_SAFE_RELEASE_NULL(_siteEvaluationPreview);
    removeGraphLayers();
}

bool MainScene::init()
{
    return Scene::init();
}

// Stored here and called at the end of onExit, after the per-frame update is unscheduled.
void MainScene::setStopWorkers(std::function<void()> stopWorkers)
{
    _stopWorkers = std::move(stopWorkers);
}

// --- lifecycle ---------------------------------------------------------------

namespace {

// What was told before a main scene ran (the start's own reports, from the
// live recording's writer), shown once one enters. Main thread only.
std::vector<std::function<void(MainScene&)>>& shownOnEnter()
{
    // Allocated once and never deleted, so the queue stays usable for the life of the process.
    static auto* shows = new std::vector<std::function<void(MainScene&)>>();
    return *shows;
}

} // namespace

void MainScene::onEnter()
{
    Scene::onEnter();
    // updateBuyHardwareAlert measures its delay from this time and only sets it itself while it is
    // still zero.
    _sceneEnteredTime = _clock();
    // When the hardware has already had a first connection, the buy-hardware alert is marked done
    // and never shows for this scene.
    _buyAlertDone = AppState::getInstance()->hasHardwareFirstConnect();
    MenuController::getInstance()->setScene(this);
    // Graph layers are built here from the current settings; rebuildOnSettingsChange rebuilds them
    // again on its first comparison against the cached values.
    scheduleUpdate();
    rebuildGraphLayers();
    // Told before the scene ran: shown as its first actions run.
    for (std::function<void(MainScene&)>& show : shownOnEnter())
        runAction(CallFunc::create([this, show = std::move(show)] { show(*this); }));
    // Each queued function was moved into its CallFunc, so only the emptied entries remain and are
    // dropped. Anything reported later goes straight to the running scene.
    shownOnEnter().clear();
    // onEnter can run more than once, so the popover, labels and badges are made only when missing
    // and earlier ones are kept. The scaling popover starts fully transparent.
    if (!_scalingPopover) {
        _scalingPopover = ScalingPopoverLayer::create();
        if (_scalingPopover) {
            _scalingPopover->retain();
            _scalingPopover->setOpacity(0);
            addChild(_scalingPopover, kScalingPopoverZOrder);
        }
    }
    if (!_labels.created())
        _labels.create(this, menuBarHeight() / 5);
    if (!_connectionPopover) {
        // Retained but not added as a child yet: updateConnectionPopover adds it when connecting
        // starts and removes it after fading out, and the extra reference keeps it alive in
        // between.
        _connectionPopover = ConnectionPopoverLayer::create();
        if (_connectionPopover) {
            _connectionPopover->retain();
            _connectionPopover->setLocalZOrder(ConnectionPopoverLayer::kZOrder);
        }
    }
    if (!_demoBadge)
        createBadges();
}

void MainScene::createBadges()
{
    // Both badges are centred in the area above the bar: y is the midpoint between the bar's top
    // and the visible top. An image taller than that area is scaled down to fit; for example, a
    // visible height of 600, a bar of 50 and an image 1100 tall give a scale of 550 / 1100 = 0.5.
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const Size visible = Director::getInstance()->getVisibleSize();
    const float b = menuBarHeight();
    const Vec2 centre(origin.x + visible.width / 2, origin.y + b / 2 + visible.height / 2);
    auto make = [&](const char* file, uint8_t opacity) -> ui::ImageView* {
        ui::ImageView* badge = ui::ImageView::create(file);
        // An unreadable image leaves its slot null, and updateBadges and handleResize skip null
        // badges.
        if (!badge)
            return nullptr;
        badge->retain();
        badge->setPosition(centre);
        badge->setOpacity(opacity);
        const float height = badge->getContentSize().height;
        if (height > visible.height - b)
            badge->setScale((visible.height - b) / height);
        addChild(badge, kBadgeZOrder);
        return badge;
    };
    _demoBadge = make("demo.png", kDemoBadgeOpacity);
    // The replay badge starts hidden; updateBadges shows it while replayMode is set.
    _replayBadge = make("replay.png", 0);
}

void MainScene::onExit()
{
    // Runs first, while the scene is still running: the configuration is saved and the accessory
    // link suspended before the scene detaches from the menu controller.
    prepareToClose();

    Scene::onExit();
    MenuController::getInstance()->setScene(nullptr);
    // With the update unscheduled, no frame calls into the scene's per-frame methods while the
    // workers are being stopped.
    unscheduleUpdate();

    // Both workers call into this scene: they end before the director lets
    // it go.
    if (_stopWorkers)
        _stopWorkers();
}

void MainScene::prepareToClose()
{
    // Saves the configuration under every state lock, suspends a connected accessory link, marks
    // the app as in the background, then waits on the calling thread for the accessory to report
    // disconnected.
    AppState* state = AppState::getInstance();
    {
        // The locks are held only for the save; the block ends before the wait, so workers can
        // take them while the accessory winds down.
        AllStateLocks locks(*state);
        state->saveConfiguration(0);
    }
    AccessoryCommunication* link = _accessoryLink.load();
    if (state->accessoryConnected.load() && link)
        link->setSuspended(true);
    state->inBackground = true;
    // At most kDisconnectWaits sleeps of one second each; the loop ends as soon as
    // accessoryConnected reads false.
    for (int wait = 0; wait < kDisconnectWaits && state->accessoryConnected.load(); ++wait)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    // The report's screenshot lives only while its preview is open (or
    // about to open): closing the program closes the preview too.
    removeReportScreenshot();
}

void MainScene::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The design resolution is compared with the content size on every draw, so a window resize is
    // handled before the frame that first shows the new size.
    if (GLView* view = Director::getInstance()->getOpenGLView()) {
        const Size design = view->getDesignResolutionSize();
        if (!design.equals(getContentSize()))
            handleResize(design);
    }
    Scene::visit(renderer, parentTransform, parentFlags);
}

void MainScene::handleResize(const Size& designSize)
{
    MenuController* controller = MenuController::getInstance();
    // Read before the bar is rebuilt: with no bar, or a bar at exactly 100 %, it counts as out. A
    // bar at 40 % gives false, so the new bar is collapsed at once.
    const bool barWasOut = !controller->menuBar() || controller->menuBar()->expandedPercent() == 100.0f;
    const bool settingsInPlaceOfDemo = controller->menuBar() && controller->menuBar()->settingsInPlaceOfDemo();
    setContentSize(designSize);
    // Flags every band's sweep store for a full redraw, so the traces and waterfall are drawn
    // again at the new pixel size.
    redrawSpectrumData();
    GLView* view = Director::getInstance()->getOpenGLView();
    const Rect visible = view->getVisibleRect();
    const Vec2 centre(visible.origin.x + visible.size.width / 2, visible.origin.y + visible.size.height / 2);
    if (_demoBadge)
        _demoBadge->setPosition(centre);
    if (_replayBadge)
        _replayBadge->setPosition(centre);
    if (_scalingPopover) {
        // With the anchor at its middle, positioning at the centre puts the popover in the middle
        // of the visible rectangle.
        _scalingPopover->setIgnoreAnchorPointForPosition(false);
        _scalingPopover->setAnchorPoint(Vec2(0.5f, 0.5f));
        _scalingPopover->setPosition(centre);
    }
    // Open alerts are dismissed rather than moved, as if answered with index -1, which matches no
    // action case in alertViewClickedButton.
    dismissAlertsOnScreen();
    if (_siteEvaluationPreview)
        _siteEvaluationPreview->setNeedsRedraw();
    // A new bar for the new width, collapsed at once when the old one was
    // not fully out. Its combined Demo/Settings button stays what the last
    // hold made it, also through a width that shows both buttons.
    if (controller->scene() == this) {
        // Dropping and setting the scene again makes the controller build a bar for the new width;
        // the Demo/Settings choice captured before the resize is then applied to it.
        controller->setScene(nullptr);
        controller->setScene(this);
        if (MenuBar* bar = controller->menuBar()) {
            bar->setSettingsInPlaceOfDemo(settingsInPlaceOfDemo);
            if (!barWasOut)
                bar->collapse(false);
        }
    }
    // An open table is built again for the new visible area.
    if (_ssidTable) {
        // Closing also clears the utilization pause and resets channel utilization, as
        // closeSSIDTable does on any close.
        closeSSIDTable();
        openSSIDTable();
    }
    if (_utilizationTable) {
        closeSSIDUtilizationTable();
        openSSIDUtilizationTable();
    }
    if (_connectionPopover)
        _connectionPopover->setContentSize(
            Size(visible.size.width + visible.origin.x, visible.size.height + visible.origin.y));
    // rebuildOnSettingsChange sees this flag on the next update and rebuilds the graph panes for
    // the new visible size.
    _layoutDirty = true;
}

void MainScene::redrawSpectrumData()
{
    AppState* state = AppState::getInstance();
    // Only the spectrum view draws from the sweep stores; the power view has nothing to flag.
    if (!state->isSpectrumMode())
        return;
    RetryLock lock(state->sweepMutex);
    // All four band stores are flagged, not only the shown band's, so switching bands later also
    // starts from a fresh image.
    for (int band = 0; band < 4; ++band) {
        SweepStore& store = state->sweepStore(band);
        store.traces.tracesUpdated = true;
        store.density.rebuild = true;
        store.density.densityChanged = true;
    }
}

void MainScene::dismissAlertsOnScreen()
{
    // The answers may remove children: walk a retained copy of the list.
    Vector<Node*> children = getChildren();
    // Each alert is told index -1, which starts none of the actions in alertViewClickedButton.
    for (Node* child : children)
        if (auto* alert = dynamic_cast<AlertViewLayer*>(child))
            alert->dismissWithButton(-1);
}

void MainScene::removeGraphLayers()
{
    // Every graph-layer slot the scene keeps, the four per-band arrays included; unused slots are
    // null and skipped.
    Node* layers[] = {_primaryGridLayer, _secondaryGridLayer, _overlayLayer,  _secondaryOverlayLayer,
                      _rssiLayers[0],    _rssiLayers[1],      _rssiLayers[2], _rssiLayers[3],
                      _cursorsLayer,     _secondaryCursorsLayer, _spectrumMeasureLayer,
                      _ssidLayer2_4GHz,  _ssidLayer5GHz,      _channelGuideLayer,
                      _waterfallLayers[0], _waterfallLayers[1], _waterfallLayers[2], _waterfallLayers[3],
                      _waterfallTouchLayers[0], _waterfallTouchLayers[1], _waterfallTouchLayers[2],
                      _waterfallTouchLayers[3], _powerLayer, _powerUILayer};
    for (Node* layer : layers)
        if (layer) {
            // Each layer is detached and then released once more, dropping the reference place
            // took when it was added.
            layer->removeFromParentAndCleanup(true);
            layer->release();
        }
    // Every slot is nulled, so a later rebuild or the destructor never releases a layer twice.
    _primaryGridLayer = _secondaryGridLayer = nullptr;
    _overlayLayer = _secondaryOverlayLayer = nullptr;
    _cursorsLayer = _secondaryCursorsLayer = nullptr;
    std::fill(std::begin(_rssiLayers), std::end(_rssiLayers), nullptr);
    _spectrumMeasureLayer = nullptr;
    _ssidLayer2_4GHz = _ssidLayer5GHz = nullptr;
    _channelGuideLayer = nullptr;
    std::fill(std::begin(_waterfallLayers), std::end(_waterfallLayers), nullptr);
    std::fill(std::begin(_waterfallTouchLayers), std::end(_waterfallTouchLayers), nullptr);
    _powerLayer = nullptr;
    _powerUILayer = nullptr;
}

void MainScene::rebuildGraphLayers()
{
    // Counts every rebuild since the scene was made.
    ++_rebuildCount;
    removeGraphLayers();
    // The new layers start with empty images: have them drawn from the
    // data there is, not only after the band's next sweep (which a paused
    // replay never brings).
    redrawSpectrumData();
    AppState* state = AppState::getInstance();
    if (!state->isSpectrumMode()) {
        // The tables have no place in the power view.
        if (state->ssidTableOpen.load())
            closeSSIDTable();
        if (state->utilizationTableOpen.load())
            closeSSIDUtilizationTable();
    }

    // Panes: the graph area above the menu bar, whole or halved. Grids take
    // the outer rectangle, every other layer the inner one.
    const Vec2 o = Director::getInstance()->getVisibleOrigin();
    const Size s = Director::getInstance()->getVisibleSize();
    const float b = menuBarHeight();
    const float hh = s.height * 0.5f - b * 0.5f;
    const Rect full(o.x, o.y + b, s.width, s.height - b);
    const Rect upper(o.x, o.y + b + hh, s.width, hh);
    const Rect lower(o.x, o.y + b, s.width, hh);
    auto inner = [](const Rect& r) {
        // Shrinks a pane by one point on every side: an 800 x 550 pane becomes 798 x 548, moved by
        // (1, 1).
        return Rect(r.origin.x + 1, r.origin.y + 1, r.size.width - 2, r.size.height - 2);
    };
    // Layers draw in the order added, all at local z-order 0. A layer that
    // could not be made (its image, font or shader unreadable) is left out:
    // its slot stays null, as in a view that has no such layer.
    auto place = [this](Node* layer, const Rect& r) {
        if (!layer)
            return;
        // The slot holds its own reference, released in removeGraphLayers, on top of the parent's.
        layer->retain();
        layer->setPosition(r.origin);
        layer->setContentSize(r.size);
        addChild(layer);
    };
    // Waterfall panes get no horizontal lines. Only panes with primaryScale get a primary origin
    // and spacing here, which updateGraphLayers then replaces with the amplitude scale in the
    // spectrum view. The grid is drawn right after it is placed, so its drawing uses the pane
    // size.
    auto grid = [&place](const Rect& r, bool horizontalLines, bool primaryScale) {
        GridLayer* layer = GridLayer::create();
        if (!layer)
            return layer;
        layer->setFixedDivisions(false);
        layer->setHorizontalLines(horizontalLines);
        layer->setVerticalLines(true);
        if (primaryScale)
            layer->setPrimaryOriginAndSpacing(0, 50);
        layer->setSecondaryOriginAndSpacing(0, 50);
        place(layer, r);
        layer->drawGrid();
        return layer;
    };
    const int32_t band = atomicLoad(state->spectrum_settings.band);
    // The band flags are set only in the spectrum view, and at most one is true; a band outside
    // 0..3 sets none.
    auto overlay = [&place, band](const Rect& r, bool spectrum, bool waterfallPane) {
        OverlayLayer* layer = OverlayLayer::create();
        if (!layer)
            return layer;
        layer->setSpectrumMode(spectrum);
        layer->setBand2_4GHz(spectrum && band == 0);
        layer->setBand5GHz(spectrum && band == 1);
        layer->setBandSub1GHz(spectrum && band == 2);
        layer->setBand6GHz(spectrum && band == 3);
        layer->setWaterfallPane(waterfallPane);
        place(layer, r);
        return layer;
    };
    auto cursors = [&place](const Rect& r, bool spectrum, bool waterfallPane) {
        // The same cursors layer type serves the power view, the spectrum pane and the waterfall
        // pane, told apart by the two flags.
        CursorsLayer* layer = CursorsLayer::create();
        if (!layer)
            return layer;
        layer->setSpectrumMode(spectrum);
        layer->setWaterfallPane(waterfallPane);
        place(layer, r);
        return layer;
    };
    // A per-band layer: made, given exactly the current band's flag, placed
    // and kept in the band's slot; none for a band outside 0..3.
    auto bandLayer = [&](auto create, const Rect& r, auto& slots) {
        // A band outside 0..3 adds no layer, so the slot arrays stay all null for such a band.
        if (band < 0 || band > 3)
            return;
        auto* layer = create();
        if (!layer)
            return;
        layer->setBand2_4GHz(band == 0);
        layer->setBand5GHz(band == 1);
        layer->setBandSub1GHz(band == 2);
        layer->setBand6GHz(band == 3);
        place(layer, r);
        // The slot index comes from HardwareInfo::bandIndex rather than the band number itself.
        slots[HardwareInfo::bandIndex(band)] = layer;
    };
    const bool scanOn = atomicLoad(state->spectrum_settings.ssidScanOn);
    // The access-point curves over the Wi-Fi bands' spectrum while the
    // accessory scans.
    auto curves = [&](const Rect& r) {
        // Only bands 0 and 1 get curves, and the layer goes into the slot of the shown band.
        if (!scanOn || (band != 0 && band != 1))
            return;
        SSIDLayer* layer = SSIDLayer::create();
        if (!layer)
            return;
        layer->setShows2_4GHz(band == 0);
        layer->setShows5GHz(band == 1);
        place(layer, r);
        (band == 0 ? _ssidLayer2_4GHz : _ssidLayer5GHz) = layer;
    };
    auto guide = [&](const Rect& r) {
        // A null layer from create is left in the slot, since place returns on null.
        _channelGuideLayer = ChannelGuideLayer::create();
        place(_channelGuideLayer, r);
    };
    // The panel about the chosen access point, over the spectrum pane while
    // the accessory scans.
    auto measurements = [&](const Rect& r) {
        if (!scanOn)
            return;
        _spectrumMeasureLayer = SpectrumMeasureLayer::create();
        place(_spectrumMeasureLayer, r);
    };
    // RssiLayer::create and WaterfallLayer::create are passed as function pointers, so bandLayer
    // runs the same band-flag and placing steps for traces and waterfalls.
    auto traces = [&](const Rect& r) { bandLayer(&RssiLayer::create, r, _rssiLayers); };
    auto waterfall = [&](const Rect& r) { bandLayer(&WaterfallLayer::create, r, _waterfallLayers); };
    // The colour-limit handles and the duration gestures of the waterfall.
    auto limits = [&](const Rect& r, const Rect& graph) {
        // The graph rect is given relative to the layer's own origin. Rect::ZERO is passed when
        // the layer covers only the waterfall.
        auto create = [&graph] {
            WaterfallThresholdAndTouchLayer* layer = WaterfallThresholdAndTouchLayer::create();
            if (layer)
                layer->setGraphRect(graph);
            return layer;
        };
        bandLayer(create, r, _waterfallTouchLayers);
    };

    // The power view has one fixed grid, then the power layer, cursors, power touch layer and
    // overlay, drawn in that order. It returns before the pane-layout switch.
    if (!state->isSpectrumMode()) {
        _primaryGridLayer = GridLayer::create(); // its fixed 10 x 8 divisions
        place(_primaryGridLayer, full);
        if (_primaryGridLayer)
            _primaryGridLayer->drawGrid();
        _powerLayer = PowerLayer::create();
        place(_powerLayer, inner(full));
        _cursorsLayer = cursors(inner(full), false, false);
        _powerUILayer = PowerUIAndTouchLayer::create();
        place(_powerUILayer, inner(full));
        _overlayLayer = overlay(inner(full), false, false);
        return;
    }
    // Pane layout 0 shows the spectrum alone, 1 the waterfall alone, and 2 the spectrum in the
    // upper pane over the waterfall in the lower.
    switch (atomicLoad(state->spectrum_settings.paneLayout)) {
    case 0:
        // Traces, curves and cursors go first and the overlay and guide last, so the overlay and
        // channel guide draw above the data.
        _primaryGridLayer = grid(full, true, true);
        traces(inner(full));
        curves(inner(full));
        _cursorsLayer = cursors(inner(full), true, false);
        measurements(inner(full));
        _overlayLayer = overlay(inner(full), true, false);
        guide(inner(full));
        break;
    case 1:
        _primaryGridLayer = grid(full, false, false);
        // A waterfall-only pane has neither traces nor access-point curves, and the cursors are in
        // waterfall mode.
        waterfall(inner(full));
        _cursorsLayer = cursors(inner(full), true, true);
        limits(inner(full), Rect::ZERO);
        _overlayLayer = overlay(inner(full), true, true);
        guide(inner(full));
        break;
    case 2:
        _primaryGridLayer = grid(upper, true, true);
        _secondaryGridLayer = grid(lower, false, true);
        // Example: with the bar 50 up, inner(lower) and inner(full) both start at (1, 51), so the
        // limits layer's graph rect starts at its own origin and is as large as the lower pane.
        waterfall(inner(lower));
        traces(inner(upper));
        curves(inner(upper));
        _cursorsLayer = cursors(inner(upper), true, false);
        _secondaryCursorsLayer = cursors(inner(lower), true, true);
        measurements(inner(upper));
        // Over both panes, its graph the waterfall's.
        limits(inner(full), Rect(inner(lower).origin - inner(full).origin, inner(lower).size));
        _overlayLayer = overlay(inner(upper), true, false);
        _secondaryOverlayLayer = overlay(inner(lower), true, true);
        // Only the upper overlay shows band-edge labels, so they appear once per band.
        if (_secondaryOverlayLayer)
            _secondaryOverlayLayer->setShowsBandEdgeLabels(false);
        guide(inner(full));
        break;
    default:
        // Any other layout value adds no layers at all, since the old ones were already removed.
        break;
    }
}

void MainScene::updateGraphLayers()
{
    AppState* state = AppState::getInstance();
    const bool spectrum = state->isSpectrumMode();
    const uint8_t paneLayout = atomicLoad(state->spectrum_settings.paneLayout);
    const int32_t graticule = state->graticule;
    double offset;
    {
        // The hardware description is replaced under the sweep mutex.
        RetryLock lock(state->sweepMutex);
        // The amplitude offset shifts the stored visible range into what the axis shows; bottom
        // and top below are offset + range.
        offset = state->amplitudeOffset();
    }
    const double bottom = offset + state->visibleRangeBottom.load();
    const double top = offset + state->visibleRangeTop.load();
    for (GridLayer* grid : {_primaryGridLayer, _secondaryGridLayer}) {
        if (!grid)
            continue;
        // The crosshairs bit of the graticule mask is not passed on.
        grid->setCrosshairs(false);
        // Graticule bit values: 2 major tics, 4 minor tics, 8 major grid, 16 minor grid. For
        // example, a graticule of 10 turns on major tics and major grid only.
        grid->setMajorTics((graticule & 2) != 0);
        grid->setMinorTics((graticule & 4) != 0);
        grid->setMajorGrid((graticule & 8) != 0);
        grid->setMinorGrid((graticule & 16) != 0);
        if (!spectrum)
            continue;
        const float h = grid->getContentSize().height;
        // The primary scale follows the shown amplitude range every frame, so a changed range
        // needs no layer rebuild.
        const Vec2 scale = amplitudeGridOriginAndSpacing(h, bottom, top);
        grid->setPrimaryOriginAndSpacing(scale.x, scale.y);
        // The waterfall pane is the primary grid in layout 1 and the secondary grid in layout 2;
        // only that grid gets the time scale as its secondary scale.
        const bool waterfallPane =
            (paneLayout == 1 && grid == _primaryGridLayer) || (paneLayout == 2 && grid == _secondaryGridLayer);
        grid->setSecondaryScale(waterfallPane);
        if (waterfallPane) {
            const int divisions = WaterfallTimeScale::divisions(state->waterfallSpan.load() / 1000);
            // The time divisions share the height minus a 2-point inset at each end. For example,
            // a height of 273 and 5 divisions give a spacing of 269 / 5 = 53.8 from origin 2.
            grid->setSecondaryOriginAndSpacing(2, (h - 4) / static_cast<float>(divisions));
        }
    }
}

// --- data step -----------------------------------------------------------------

void MainScene::processData(const HistoryFeed::StopRequest& stopRequested)
{
    // Reading and reloading of recorded data all go through _historyFeed; these three methods only
    // pass calls on to it.
    _historyFeed.update(stopRequested);
}

bool MainScene::needsDataReload() const
{
    return _historyFeed.reloadPending();
}

void MainScene::setNeedsDataReload()
{
    _historyFeed.requestReload();
}

bool MainScene::pickRow(std::vector<std::string> rows, const Vec2& centre, RowPicked picked)
{
    // Returns false when no row picker has been set; otherwise it returns whatever the picker
    // returns.
    return _rowPicker && _rowPicker(std::move(rows), centre, std::move(picked));
}

void MainScene::setRunningSceneNeedsDataReload()
{
    // Does nothing when the running scene is not a MainScene.
    if (auto* scene = dynamic_cast<MainScene*>(Director::getInstance()->getRunningScene()))
        scene->setNeedsDataReload();
}

// --- tables ----------------------------------------------------------------------

void MainScene::openSSIDTable()
{
    // Only one table is open at a time: opening either closes the other.
    if (_utilizationTable)
        closeSSIDUtilizationTable();
    if (!_ssidTable) {
        _ssidTable = SSIDTableLayer::create();
        if (_ssidTable) {
            _ssidTable->retain();
            addChild(_ssidTable, AccessPointTableLayer::kZOrder);
        }
    }
    // The flag shows whether a table exists, so it stays false when the table could not be
    // created. Calling this while the table is open keeps the existing table.
    AppState::getInstance()->ssidTableOpen = _ssidTable != nullptr;
}

void MainScene::closeSSIDTable()
{
    if (_ssidTable) {
        _ssidTable->removeFromParentAndCleanup(true);
        CC_SAFE_RELEASE_NULL(_ssidTable);
    }
    // This runs even when no table was open, and openSSIDUtilizationTable calls it too, so opening
    // the utilization table also resets channel utilization.
    AppState* state = AppState::getInstance();
    state->utilizationPaused = false;
    state->ssidTableOpen = false;
    // Channel utilization is reset under the access-point mutex, the lock the data step also takes
    // for that data.
    RetryLock lock(state->accessPointMutex);
    state->resetChannelUtilization();
}

void MainScene::openSSIDUtilizationTable()
{
    // Closing the SSID table also clears the pause and resets channel utilization, so the
    // utilization table starts collecting fresh.
    closeSSIDTable();
    if (!_utilizationTable) {
        _utilizationTable = SSIDUtilizationTableLayer::create();
        if (_utilizationTable) {
            _utilizationTable->retain();
            addChild(_utilizationTable, AccessPointTableLayer::kZOrder);
        }
    }
    AppState::getInstance()->utilizationTableOpen = _utilizationTable != nullptr;
}

void MainScene::closeSSIDUtilizationTable()
{
    if (_utilizationTable) {
        _utilizationTable->removeFromParentAndCleanup(true);
        CC_SAFE_RELEASE_NULL(_utilizationTable);
    }
    // However the table goes (its close icon, the menu, the other table,
    // the power view), its selection mode goes with it: left on, it would
    // hold the access-point list and the grades still.
    AppState* state = AppState::getInstance();
    state->utilizationPaused = false;
    state->utilizationTableOpen = false;
}

void MainScene::refreshTables()
{
    AppState* state = AppState::getInstance();
    // Nothing is done until a merge, ageing or scan switch has raised one of the flags.
    if (!state->accessPointsChanged.load() && !state->utilizationChanged.load())
        return;
    const SpectrumSettings& s = state->spectrum_settings;
    // While the data step has the list, the flags stay up for the next frame.
    std::unique_lock<std::mutex> lock(state->accessPointMutex, std::try_to_lock);
    // try_to_lock keeps the frame from waiting: while the data step holds the list, the flags stay
    // raised and the next frame tries again.
    if (!lock.owns_lock())
        return;
    // Both tables sort the one shared list, each by its own column and direction; only one is
    // normally open, so each frame sorts once.
    if (_ssidTable) {
        state->sortAccessPoints(atomicLoad(s.ssidSortColumn), atomicLoad(s.ssidSortDescending) != 0);
        _ssidTable->reloadKeepingOffset();
    }
    if (_utilizationTable) {
        state->sortAccessPoints(atomicLoad(s.utilizationSortColumn), atomicLoad(s.utilizationSortDescending) != 0);
        _utilizationTable->reloadKeepingOffset();
    }
    // Lowered while the list is held: a change the data step merges once
    // it is let go raises them again for the next frame.
    state->accessPointsChanged = false;
    state->utilizationChanged = false;
    lock.unlock();
    // It reads the sweep count: outside the access-point mutex.
    if (_utilizationTable)
        _utilizationTable->updateCollectingIndicator();
}

void MainScene::clearReadoutsOfClearedTraces()
{
    AppState* state = AppState::getInstance();
    // exchange consumes the flag, so the readings are cleared once for each time the traces are
    // cleared.
    if (!state->tracesCleared.exchange(false))
        return;
    // Live, the next sweeps bring readouts back; a paused replay brings
    // none, and what was read from the old traces must not stay.
    RetryLock lock(state->sweepMutex);
    state->peakTable.clearReadings();
}

void MainScene::updateConnectionPopover()
{
    if (!_connectionPopover)
        return;
    const bool connecting = AppState::getInstance()->connecting.load();
    // A small state machine: a fade starts only when no fade is running, so if connecting flips
    // during a fade the change is picked up on a later frame, after the fade ends. Each fade takes
    // 0.5 s.
    if (connecting && !_popoverShown && !_popoverFading) {
        _popoverShown = _popoverFading = true;
        // The popover may still be a child if the previous fade-out had not removed it yet; it is
        // added only when it has no parent.
        if (!_connectionPopover->getParent())
            addChild(_connectionPopover, ConnectionPopoverLayer::kZOrder);
        _connectionPopover->setOpacity(0);
        _connectionPopover->runAction(
            Sequence::create(FadeTo::create(0.5f, 255), CallFunc::create([this] { _popoverFading = false; }), nullptr));
    } else if (!connecting && _popoverShown && !_popoverFading) {
        // The completion callback detaches the popover after the fade-out; the scene's own
        // reference keeps it alive for the next connection.
        _popoverShown = false;
        _popoverFading = true;
        _connectionPopover->runAction(Sequence::create(FadeTo::create(0.5f, 0), CallFunc::create([this] {
                                                           _connectionPopover->removeFromParentAndCleanup(true);
                                                           _popoverFading = false;
                                                       }),
                                                       nullptr));
    }
}

// --- labels ------------------------------------------------------------------------

void MainScene::updateLabels()
{
    _labels.update(stripGeometry());
}

void MainScene::layoutLabels(float visibleFraction)
{
    _labels.layout(visibleFraction, stripGeometry());
}

// --- per-frame update ------------------------------------------------------------------

int MainScene::batteryLevel(bool connected, float voltage)
{
    // Returns 0 when disconnected or the voltage is NaN, otherwise 1 to 4 by strict thresholds.
    // For example, 4.7 V gives 3, and exactly 4.58 V gives 1.
    if (!connected || std::isnan(voltage))
        return 0;
    if (voltage > 5.035f)
        return 4;
    if (voltage > 4.69f)
        return 3;
    if (voltage > 4.58f)
        return 2;
    return 1;
}

bool MainScene::bandSupported(const HardwareInfo& hardware, int band, int subBand)
{
    // Sub-GHz sub-bands 0..5 need the 900 MHz flag, 6 the 315 MHz flag and 7 the 433 MHz flag. Any
    // other sub-band passes once sub-GHz is supported, and an unknown band always passes.
    switch (band) {
    case 0:
        return hardware.support_2p4GHz;
    case 1:
        return hardware.support_5GHz;
    case 3:
        return hardware.support_6E;
    case 2:
        if (!hardware.supportSubGHz)
            return false;
        if (subBand >= 0 && subBand <= 5)
            return hardware.support_900MHz;
        if (subBand == 6)
            return hardware.support_315MHz;
        if (subBand == 7)
            return hardware.support_433MHz;
        return true;
    default:
        return true;
    }
}

Vec2 MainScene::amplitudeGridOriginAndSpacing(float height, double bottom, double top)
{
    // The scale is inset 2 points at the bottom and top. A range that is empty, inverted, NaN or
    // infinite gives origin 2 and spacing 0.
    const double h = height - 4.0;
    if (!(top > bottom) || !std::isfinite(top - bottom))
        return Vec2(2.0f, 0.0f);
    const double perDb = h / (top - bottom);
    // Lines fall on multiples of 10 dB. For example, with a height of 204, a bottom of -95 and a
    // top of 5: perDb = 200 / 100 = 2, first = floor(-9.5) = -10, origin = (-100 + 95) * 2 + 2 =
    // -8 and spacing = 20, so lines at 12 and 32 mark -90 and -80.
    const double first = std::floor(bottom / 10.0);
    return Vec2(static_cast<float>((first * 10.0 - bottom) * perDb + 2.0), static_cast<float>(10.0 * perDb));
}

void MainScene::update(float delta)
{
    const int64_t now = _clock();
    // The timeline is advanced first, so everything later in the frame reads this frame's replay
    // position.
    advanceTimeline(now, delta);
    trimLiveHistory(now);
    _lastFrameDelta = delta;
    Scene::update(delta);
    updateMenuBar();
    updateBadges();
    correctUnsupportedBand();
    updateBuyHardwareAlert(now);
    // The rebuild runs before updateGraphLayers, so new layers get their graticule and scales in
    // the same frame they are made.
    rebuildOnSettingsChange();
    clearReadoutsOfClearedTraces();
    updateGraphLayers();
    updateLabels();
    // The labels show as far as the bar is slid out of the way; without a
    // bar nothing covers the strip.
    MenuBar* bar = MenuController::getInstance()->menuBar();
    // For example, a bar 30 % expanded shows the labels at a fraction of 0.7.
    layoutLabels(bar ? 1.0f - bar->expandedPercent() / 100.0f : 1.0f);
    updateConnectionPopover();
    ageAccessPoints(delta);
    // The open tables reload from these flags; with none open they just go
    // down.
    refreshTables();

    AppState* state = AppState::getInstance();

    updateBatteryAlerts();
    if (!state->isSpectrumMode())
        state->awaitingData = false;
    // A change of connection drops the access point chosen for the report; exchange lets one
    // change clear it only once.
    if (state->connectionChanged.exchange(false)) {
        RetryLock lock(state->accessPointMutex);
        std::fill(std::begin(state->reportAccessPoint.bssid), std::end(state->reportAccessPoint.bssid), 0);
        state->reportAccessPoint.ssidLength = 0;
    }
    // Runs last, after refreshTables and the ageing step have handled the list for this frame.
    checkReportRequest();
}

void MainScene::updateMenuBar()
{
    MenuBar* bar = MenuController::getInstance()->menuBar();
    if (!bar)
        return;
    AppState* state = AppState::getInstance();
    // LIVE while the play position is within 3 s of the newest data of the
    // live store (written so that no stamp of a capture file overflows).
    const int64_t end = state->recordedEnd.load();
    // The first test keeps end - kLiveTextLagMs from going below the int64 minimum. Example: end
    // 100000 and position 97500 give 97500 >= 97000, so the bar shows LIVE.
    const bool live = !state->replayMode.load() &&
                      (end < std::numeric_limits<int64_t>::min() + kLiveTextLagMs ||
                       state->replayPosition.load() >= end - kLiveTextLagMs);
    if (live)
        bar->showLiveText();
    else
        bar->hideLiveText();
    const bool connected = state->accessoryConnected.load();
    bar->setAccessoryConnected(connected);
    bar->setBatteryLevel(batteryLevel(connected, state->batteryVoltage.load()));
    // exchange consumes the flag, so the buttons are rebuilt once for each display-mode change.
    if (state->displayModeChanged.exchange(false))
        bar->updateButtons();
}

void MainScene::advanceTimeline(int64_t now, float delta)
{
    AppState* state = AppState::getInstance();
    // Stamps come from capture files too: the sums below saturate rather
    // than overflow.
    int64_t elapsed;
    // Live: elapsed is the wall-clock time since the last recordedEnd, recordedEnd moves to now,
    // and recordedStart is kept within kRecordedWindowMs of it. Replay: elapsed comes from the
    // frame time, e.g. a delta of 0.016 s gives 16 ms.
    if (!state->replayMode.load()) {
        // A subtraction that overflows gives an elapsed time of 0, so the position does not jump.
        if (__builtin_sub_overflow(now, state->recordedEnd.load(), &elapsed))
            elapsed = 0;
        state->recordedEnd = now;
        if (state->recordedStart.load() < now - kRecordedWindowMs)
            state->recordedStart = now - kRecordedWindowMs;
    } else {
        // A frame time too long for 64-bit milliseconds (a clock that
        // jumped) is cut to what fits.
        constexpr double kLongestFrameMs = 9.0e18;
        elapsed = static_cast<int64_t>(std::min(std::max(0.0, static_cast<double>(delta) * 1000.0), kLongestFrameMs));
    }
    const int64_t start = state->recordedStart.load();
    const int64_t end = state->recordedEnd.load();
    auto clampToWindow = [start, end](int64_t value) { return std::max(start, std::min(value, end)); };

    // With fromAtStart or toAtEnd set, the bound follows the window's edge; otherwise it is
    // clamped into [start, end]. to is never left below from.
    const int64_t from = state->fromAtStart.load() ? start : clampToWindow(state->replayFrom.load());
    state->replayFrom = from;
    int64_t to = state->toAtEnd.load() ? end : clampToWindow(state->replayTo.load());
    if (to < from)
        to = from;
    state->replayTo = to;
    int64_t position = state->replayPosition.load();
    // Past the int64 range is past the end.
    if (state->replayPaused.load() == 0 &&
        (state->atAtEnd.load() || __builtin_add_overflow(position, elapsed, &position)))
        position = end;
    // Example: with start 1000, end 5000, position 4990 and elapsed 16, the sum 5006 is clamped to
    // 5000. A paused replay keeps its position, only clamped to the window.
    state->replayPosition = clampToWindow(position);
}

void MainScene::trimLiveHistory(int64_t now)
{
    AppState* state = AppState::getInstance();
    // Runs at most once every kTrimPeriodMs and never in replay mode, where the recorded window is
    // not moving.
    if (state->replayMode.load() || _lastTrimTime + kTrimPeriodMs > now)
        return;
    HistoryStore* live = state->liveHistory;
    if (!live || !live->isOpen())
        return;
    // Handed to the store's writer, behind what is recorded: the frame
    // waits for no lock of the database.
    live->deleteEvents(0, state->recordedStart.load() - kTrimPeriodMs);
    _lastTrimTime = now;
}

void MainScene::updateBadges()
{
    AppState* state = AppState::getInstance();
    const bool replay = state->replayMode.load();
    const bool connected = state->accessoryConnected.load();
    if (_demoBadge)
        _demoBadge->setOpacity(!replay && !connected ? kBadgeShownOpacity : 0);
    if (_replayBadge)
        _replayBadge->setOpacity(replay ? kBadgeShownOpacity : 0);
}

void MainScene::correctUnsupportedBand()
{
    AppState* state = AppState::getInstance();
    if (!state->isSpectrumMode())
        return;
    SpectrumSettings& spectrum = state->spectrum_settings;
    {
        RetryLock lock(state->sweepMutex);
        const HardwareInfo& hardware = state->hardwareInfo;
        // Returns early, with no settings request, while the shown band and sub-band are
        // supported.
        if (bandSupported(hardware, spectrum.band, spectrum.subBand))
            return;
        int band = spectrum.band;
        // Fallback order is 2.4 GHz, 5 GHz, 6 GHz, then sub-GHz. When none is supported the band
        // is stored unchanged.
        if (hardware.support_2p4GHz)
            band = 0;
        else if (hardware.support_5GHz)
            band = 1;
        else if (hardware.support_6E)
            band = 3;
        else if (hardware.supportSubGHz)
            band = 2;
        atomicStore(spectrum.band, static_cast<int32_t>(band));
        // For sub-GHz the sub-band falls back to 0 (900 MHz), then 7 (433 MHz), then 6 (315 MHz).
        if (band == 2 && !bandSupported(hardware, 2, spectrum.subBand)) {
            uint8_t subBand = spectrum.subBand;
            if (hardware.support_900MHz)
                subBand = 0;
            else if (hardware.support_433MHz)
                subBand = 7;
            else if (hardware.support_315MHz)
                subBand = 6;
            atomicStore(spectrum.subBand, subBand);
        }
        // The visible range is reset for the new band; with autoScale its top is the default
        // threshold level.
        state->visibleRangeBottom = state->spectrumRangeBottom();
        state->visibleRangeTop = spectrum.autoScale ? state->defaultThresholdLevel() : state->spectrumRangeTop();
    }
    // The sweep mutex is released before the accessory is asked to change settings. The
    // waterfall-only layout asks without an SSID scan.
    if (AccessoryCommunicationDelegate* delegate = accessoryDelegate()) {
        if (atomicLoad(spectrum.paneLayout) == 1)
            delegate->requestSettingsChange(true, true, true);
        else
            delegate->requestSettingsChangeWithSsidScan(true, true, true);
    }
}

void MainScene::updateBuyHardwareAlert(int64_t now)
{
    AppState* state = AppState::getInstance();
    // Once connected, the alert is marked done for this scene and any shown one is withdrawn.
    if (state->accessoryConnected.load()) {
        _buyAlertDone = true;
        withdrawAlert(BuyHardwareAlert);
        return;
    }
    if (_sceneEnteredTime == 0)
        _sceneEnteredTime = now;
    // Shows at most once per scene, kBuyAlertDelayMs after entry. The website button, index 1, is
    // offered only when the product page has an address.
    if (!_buyAlertDone && !_sceneAlerts[BuyHardwareAlert] && now >= _sceneEnteredTime + kBuyAlertDelayMs) {
        if (ProductPage::address().empty())
            showAlert(BuyHardwareAlert, "", "MAIN_SCENE_BUY_HDWR_ALERT_MSG_NO_WEBSITE", "", {"ALERTVIEW_OK"});
        else
            showAlert(BuyHardwareAlert, "", "MAIN_SCENE_BUY_HDWR_ALERT_MSG", "", {"ALERTVIEW_OK", "ALERTVIEW_WEBSITE"});
        _buyAlertDone = true;
    }
}

void MainScene::rebuildOnSettingsChange()
{
    const AppState* state = AppState::getInstance();
    const bool spectrumMode = state->isSpectrumMode();
    const uint8_t paneLayout = atomicLoad(state->spectrum_settings.paneLayout);
    const int32_t band = atomicLoad(state->spectrum_settings.band);
    const uint8_t subBand = atomicLoad(state->spectrum_settings.subBand);
    const uint8_t scanOn = atomicLoad(state->spectrum_settings.ssidScanOn) ? 1 : 0;
    // The cached values are the settings the current layers were built for; any difference, or a
    // pending resize, rebuilds them.
    if (!_layoutDirty && spectrumMode == _cachedSpectrumMode && paneLayout == _cachedPaneLayout &&
        band == _cachedBand && subBand == _cachedSubBand && scanOn == _cachedSsidScanOn)
        return;
    rebuildGraphLayers();
    _layoutDirty = false;
    _cachedSpectrumMode = spectrumMode;
    _cachedPaneLayout = paneLayout;
    _cachedBand = band;
    _cachedSubBand = subBand;
    _cachedSsidScanOn = scanOn;
}

void MainScene::ageAccessPoints(float delta)
{
    AppState* state = AppState::getInstance();
    // Elapsed time builds up even while no table is open, so ageing runs on the first eligible
    // frame after a table opens.
    _tableRefreshElapsed += delta;
    const bool tableOpen = state->ssidTableOpen.load() || state->utilizationTableOpen.load();
    if (!tableOpen || state->utilizationPaused.load() || _tableRefreshElapsed < kTableAgeingPeriod)
        return;
    const int64_t position = state->replayPosition.load();
    // The cutoff is clamped at 0 for positions within one lifetime of zero, so a small position
    // never gives a negative cutoff.
    const int64_t cutoff = position <= kAccessPointLifetimeMs ? 0 : position - kAccessPointLifetimeMs;
    {
        // While the data step has the list, the next frame tries again.
        std::unique_lock<std::mutex> lock(state->accessPointMutex, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        // The timer is reset only once the lock is held; a failed try leaves it due, so the next
        // frame tries again.
        _tableRefreshElapsed = 0;
        auto& list = state->accessPoints;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [cutoff](const std::unique_ptr<AccessPoint>& ap) { return ap->lastSeen < cutoff; }),
                   list.end());
    }
    // Both tables reload from these flags in refreshTables on the next frame.
    state->accessPointsChanged = true;
    state->utilizationChanged = true;
}

void MainScene::updateBatteryAlerts()
{
    AppState* state = AppState::getInstance();
    const float v = state->batteryVoltage.load();
    const int band = atomicLoad(state->spectrum_settings.band);
    bool canScan;
    {
        RetryLock lock(state->sweepMutex);
        // The hardware description is read under the sweep mutex, where it is replaced.
        canScan = bandCanScan(state->hardwareInfo, band);
    }
    const bool scanOn = atomicLoad(state->spectrum_settings.ssidScanOn);

    // The thresholds form a band: the low alert shows below 4.0 V while scanning on a band that
    // can scan, and clears at NaN or at 4.58 V and above. Between them nothing changes. For
    // example, 3.8 V alerts, 4.3 V keeps the alert, and 4.7 V clears it.
    if (!std::isnan(v) && v < 4.0f && canScan && scanOn) {
        if (!_sceneAlerts[BatteryAlert] && !state->batteryLowAlerted.load()) {
            // A voltage of 0 or below shows the no-battery text instead of the low-battery text.
            if (v > 0)
                showAlert(BatteryAlert, "BATTERY_LOW_ALERT_TITLE", "BATTERY_LOW_ALERT_MSG", "", {"ALERTVIEW_OK"});
            else
                showAlert(BatteryAlert, "BATTERY_NONE_ALERT_TITLE", "BATTERY_NONE_ALERT_MSG", "", {"ALERTVIEW_OK"});
            state->batteryLowAlerted = true;
            // Allows one later offer to turn the scan back on once the voltage recovers.
            state->batteryScanOffer = true;
        }
    } else if (std::isnan(v) || v >= 4.58f) {
        withdrawAlert(BatteryAlert);
        state->batteryLowAlerted = false;
    }

    // The offer needs a voltage above 4.58 V with the scan off, and a low alert raised since the
    // last offer. Answering index 0 calls switchScanOn.
    if (!std::isnan(v) && v > 4.58f && !scanOn && canScan) {
        if (!_sceneAlerts[BatteryDetectedAlert] && state->batteryScanOffer.load()) {
            withdrawAlert(BatteryAlert);
            state->batteryLowAlerted = false;
            showAlert(BatteryDetectedAlert, "BATTERY_DETECTED_ALERT_TITLE", "BATTERY_DETECTED_ALERT_MSG", "",
                      {"ALERTVIEW_YES", "ALERTVIEW_NO"});
            state->batteryScanOffer = false;
        }
    } else {
        withdrawAlert(BatteryDetectedAlert);
    }
}

void MainScene::checkReportRequest()
{
    AppState* state = AppState::getInstance();
    // reportRequested stays raised until the chosen access point is in the list and graded, so the
    // check repeats every frame until then.
    if (!state->reportRequested.load() || !state->isSpectrumMode())
        return;
    bool graded = false;
    {
        RetryLock lock(state->accessPointMutex);
        for (const auto& ap : state->accessPoints)
            if (std::equal(std::begin(ap->bssid), std::end(ap->bssid), std::begin(state->reportAccessPoint.bssid))) {
                graded = ap->graded;
                break;
            }
    }
    if (!graded)
        return;
    state->reportRequested = false;
    // A confirm alert already open is kept, and no second one is shown. Index 0 starts the report.
    if (!_sceneAlerts[ReportConfirmAlert])
        showAlert(ReportConfirmAlert, "MAIN_SCENE_SITE_EVAL_CONFIRM_ALERT_TITLE",
                  "MAIN_SCENE_SITE_EVAL_CONFIGM_ALERT_MSG", "ALERTVIEW_CANCEL", {"ALERTVIEW_YES"});
}

// --- site-evaluation report ------------------------------------------------------------------

bool MainScene::openSiteEvaluationForm()
{
    AccountMenu* form = AccountMenu::create();
    if (!form)
        return false;
    // The form is pushed as a menu with an empty rectangle.
    MenuController::getInstance()->pushMenu(form, Rect::ZERO);
    return true;
}

void MainScene::startSiteEvaluationReport()
{
    // Stopping any sequence with the same tag means only one report sequence runs at a time.
    stopActionByTag(kSiteEvaluationSequenceTag);
    // The one-second delays let a frame be drawn with the menus hidden before the capture, and let
    // the screenshot be written before the preview opens.
    Action* sequence = Sequence::create(
        CallFunc::create([] { MenuController::getInstance()->hideMenusAndBar(); }), DelayTime::create(1.0f),
        CallFunc::create([this] { fillReportFromScan(); }), DelayTime::create(1.0f),
        CallFunc::create([this] { openSiteEvaluationPreview(); }),
        CallFunc::create([] { MenuController::getInstance()->showMenusAndBar(); }), nullptr);
    sequence->setTag(kSiteEvaluationSequenceTag);
    runAction(sequence);
}

void MainScene::fillReportFromScan()
{
    // Written after the next frame is drawn, while the menus are hidden.
    utils::captureScreen(nullptr, reportScreenshotPath());

    AppState* state = AppState::getInstance();
    SiteEvaluationSources sources;
    // The sources point at live state, so they are filled and read only under the access-point
    // mutex taken below.
    sources.accessPoints = &state->accessPoints;
    sources.choice = &state->reportAccessPoint;
    sources.account = &state->accountInfo;
    sources.displayedBand = atomicLoad(state->spectrum_settings.band);
    sources.noiseFloor = state->noiseFloorLevel.load();
    // Counts as demo data only while no accessory is connected and the demo uses internal
    // hardware.
    sources.demoData = !state->accessoryConnected.load() && state->demo.demoInternalHardware != 0;
    RetryLock lock(state->accessPointMutex);
    fillSiteEvaluationReport(_siteEvaluationReport, sources);
}

void MainScene::openSiteEvaluationPreview()
{
    const std::tm local = localTimeOf(_clock());
    AppState* state = AppState::getInstance();
    bool is2_4GHz = true;
    std::string ssid;
    {
        RetryLock lock(state->accessPointMutex);
        ssid = reportSsid(state->accessPoints, state->reportAccessPoint, &is2_4GHz);
    }
    // The report file is named from the local time, the data folder, the SSID and whether the
    // access point is on 2.4 GHz (true when reportSsid leaves it so).
    nameReportFile(_siteEvaluationReport, dataFolderPath(), ssid, is2_4GHz, local);

    // Any earlier preview is detached and released, so only one preview is open at a time.
    if (_siteEvaluationPreview) {
        _siteEvaluationPreview->removeFromParentAndCleanup(true);
        _siteEvaluationPreview->release();
        _siteEvaluationPreview = nullptr;
    }
    SiteEvaluationPreview* preview = SiteEvaluationPreview::create();
    // On failure the menus come back, the screenshot goes, and a plain alert with no delegate
    // reports it; that alert fills no scene slot.
    if (!preview) {
        MenuController::getInstance()->showMenusAndBar();
        removeReportScreenshot();
        if (AlertViewLayer* alert =
                AlertViewLayer::create(localizedString("SITE_EVALUATION_FAIL_ALERT_TITLE"),
                                       localizedString("SITE_EVALUATION_FAIL_ALERT_MSG"), "",
                                       {localizedString("ALERTVIEW_OK")}))
            alert->show();
        return;
    }
    preview->retain();
    _siteEvaluationPreview = preview;
    preview->setReport(_siteEvaluationReport);
    addChild(preview, kSiteEvaluationPreviewZOrder);
}

void MainScene::removeSiteEvaluationPreview(SiteEvaluationPreview* preview)
{
    // A call for a preview that is no longer the current one is ignored, so the newer preview's
    // screenshot stays.
    if (preview != _siteEvaluationPreview)
        return;
    if (_siteEvaluationPreview) {
        // autorelease drops the scene's reference only when the autorelease pool drains, so the
        // preview stays alive past this call.
        _siteEvaluationPreview->autorelease();
        _siteEvaluationPreview = nullptr;
    }
    removeReportScreenshot();
}

// --- alerts -------------------------------------------------------------------------------

AlertViewLayer* MainScene::showAlert(SceneAlert which, const std::string& titleKey, const std::string& messageKey,
                                     const std::string& cancelKey, const std::vector<std::string>& otherKeys)
{
    // Only the message key is turned into text here; an empty key stays empty instead of being
    // looked up.
    return showAlertWithMessage(which, titleKey, messageKey.empty() ? std::string() : localizedString(messageKey),
                                cancelKey, otherKeys);
}

AlertViewLayer* MainScene::showAlertWithMessage(SceneAlert which, const std::string& titleKey,
                                                const std::string& message, const std::string& cancelKey,
                                                const std::vector<std::string>& otherKeys)
{
    // Empty keys give empty strings, so an alert can have no title or no cancel button.
    auto text = [](const std::string& key) { return key.empty() ? std::string() : localizedString(key); };
    std::vector<std::string> others;
    for (const std::string& key : otherKeys)
        others.push_back(text(key));
    AlertViewLayer* alert = AlertViewLayer::create(text(titleKey), message, text(cancelKey), others);
    if (!alert)
        return nullptr;
    // The scene is the delegate, so answers reach alertViewClickedButton. The slot then holds this
    // alert until it is answered.
    alert->setDelegate(this);
    alert->show();
    _sceneAlerts[which] = alert;
    return alert;
}

void MainScene::showDeviceOpenFailure(const std::string& reason, bool accessDenied)
{
    // One device-open alert at a time; while it is shown, later failures are dropped.
    if (_sceneAlerts[DeviceOpenAlert])
        return;
    // The text is ours; the reason goes in where it says %s, never through
    // a printf format.
    std::string message = localizedString("MAIN_SCENE_DEVICE_OPEN_ALERT_MSG");
    // Only the first %s is replaced, and if the text has none, the reason is left out.
    const std::size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, reason);
    if (accessDenied)
        message += "\n" + localizedString("MAIN_SCENE_DEVICE_ACCESS_ALERT_MSG");
    showAlertWithMessage(DeviceOpenAlert, "MAIN_SCENE_DEVICE_OPEN_ALERT_TITLE", message, "", {"ALERTVIEW_OK"});
}

void MainScene::onRunningScene(std::function<void(MainScene&)> show)
{
    // Runs on the cocos thread. When the running scene is not a MainScene, the call waits in the
    // queue that onEnter empties.
    Director::getInstance()->getScheduler()->performFunctionInCocosThread([show = std::move(show)] {
        if (auto* scene = dynamic_cast<MainScene*>(Director::getInstance()->getRunningScene()))
            show(*scene);
        else
            shownOnEnter().push_back(show);
    });
}

void MainScene::reportDeviceOpenFailure(const std::string& reason, bool accessDenied)
{
    onRunningScene([reason, accessDenied](MainScene& scene) { scene.showDeviceOpenFailure(reason, accessDenied); });
}

void MainScene::showRecordingAlert(const std::string& titleKey, const std::string& message)
{
    withdrawAlert(RecordingAlert);
    // Any earlier recording alert is withdrawn first, so only the newest recording state is on
    // screen.
    showAlertWithMessage(RecordingAlert, titleKey, message, "", {"ALERTVIEW_OK"});
}

void MainScene::reportNothingRecorded(const std::string& message)
{
    onRunningScene(
        [message](MainScene& scene) { scene.showRecordingAlert("LIVE_DATABASE_FAILED_ALERT_TITLE", message); });
}

void MainScene::reportRecording(const std::string& path, const StoreFailure* failure)
{
    std::string title = "RECORDING_RESUMED_ALERT_TITLE";
    std::string message;
    // No failure means recording resumed. A full disk and any other write failure each get their
    // own log line and alert text, with the write failure also carrying its reason.
    if (!failure) {
        std::fprintf(stderr, "trevalo: recording goes on into %s\n", path.c_str());
        message = formatString(localizedString("RECORDING_RESUMED_ALERT_MSG").c_str(), path.c_str());
    } else if (failure->diskFull) {
        std::fprintf(stderr,
                     "trevalo: recording stopped: the disk that holds %s is full; it goes on by itself when there is "
                     "room again\n",
                     path.c_str());
        title = "RECORDING_STOPPED_ALERT_TITLE";
        message = formatString(localizedString("RECORDING_DISK_FULL_ALERT_MSG").c_str(), path.c_str());
    } else {
        std::fprintf(stderr,
                     "trevalo: recording stopped: %s cannot be written: %s; it goes on by itself when writing works "
                     "again\n",
                     path.c_str(), failure->reason.c_str());
        title = "RECORDING_STOPPED_ALERT_TITLE";
        message = formatString(localizedString("RECORDING_WRITE_FAILED_ALERT_MSG").c_str(), path.c_str(),
                               failure->reason.c_str());
    }
    onRunningScene([title, message](MainScene& scene) { scene.showRecordingAlert(title, message); });
}

void MainScene::reportReplayChanged(const std::string& path)
{
    std::fprintf(stderr, "trevalo: %s was written by another program while it was replayed; the replay shows no more "
                         "of it\n",
                 path.c_str());
    // The name is what follows the last '/'; with no '/', npos + 1 wraps to 0 and the whole path
    // is used.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    onRunningScene([name](MainScene& scene) {
        scene.withdrawAlert(ReplayChangedAlert);
        scene.showAlertWithMessage(ReplayChangedAlert, "REPLAY_CHANGED_ALERT_TITLE",
                                   formatString(localizedString("REPLAY_CHANGED_ALERT_MSG").c_str(), name.c_str()), "",
                                   {"ALERTVIEW_OK"});
    });
}

void MainScene::showMakerValuesMissing(int productId)
{
    if (_sceneAlerts[MakerValuesAlert])
        return;
    // The setting names take the id as uint8_t, so only its low byte counts there, while the
    // message shows the full number.
    const auto product = static_cast<uint8_t>(productId);
    const std::string message =
        formatString(localizedString("MAIN_SCENE_MAKER_VALUES_ALERT_MSG").c_str(), std::to_string(productId).c_str(),
                     DeviceAuthentication::keySetting(product).c_str(),
                     DeviceAuthentication::verdictSetting(product).c_str());
    showAlertWithMessage(MakerValuesAlert, "MAIN_SCENE_MAKER_VALUES_ALERT_TITLE", message, "", {"ALERTVIEW_OK"});
}

void MainScene::reportMakerValuesMissing(int productId)
{
    onRunningScene([productId](MainScene& scene) { scene.showMakerValuesMissing(productId); });
}

void MainScene::withdrawAlert(SceneAlert which)
{
    // The answer (index -1) clears the reference.
    if (AlertViewLayer* alert = _sceneAlerts[which])
        alert->dismissWithButton(-1);
}

void MainScene::alertViewClickedButton(AlertViewLayer* alert, int index)
{
    int which = 0;
    // A scan over the slots; an alert found in none of them, such as the preview-failure alert, is
    // ignored.
    while (which < kSceneAlertCount && _sceneAlerts[which] != alert)
        ++which;
    if (which == kSceneAlertCount)
        return;
    // The slot is cleared before acting, so an action can show a new alert in the same slot.
    _sceneAlerts[which] = nullptr;

    switch (which) {
    case ReportConfirmAlert:
        if (index == 0)
            startSiteEvaluationReport();
        break;
    case BuyHardwareAlert:
        if (index == 1)
            ProductPage::open();
        break;
    case BatteryAlert:
        if (index == 0)
            switchScanOff();
        break;
    case BatteryDetectedAlert:
        if (index == 0)
            switchScanOn();
        break;
    default:
        break;
    }
}

void MainScene::switchScanOff()
{
    AppState* state = AppState::getInstance();
    // Returns early when the scan is already off, so repeated answers send no second request.
    if (!atomicLoad(state->spectrum_settings.ssidScanOn))
        return;
    atomicStore(state->spectrum_settings.ssidScanOn, false);
    // While the utilization selection is paused, the held list is kept; otherwise it is emptied
    // and both tables are flagged to reload.
    if (!state->utilizationPaused.load()) {
        RetryLock lock(state->accessPointMutex);
        state->clearAccessPoints();
        state->accessPointsChanged = true;
        state->utilizationChanged = true;
    }
    if (AccessoryCommunicationDelegate* delegate = accessoryDelegate())
        delegate->requestSettingsChange(true, false, false);
}

void MainScene::switchScanOn()
{
    AppState* state = AppState::getInstance();
    // Returns early when the scan is already on, without clearing the list or the offer.
    if (atomicLoad(state->spectrum_settings.ssidScanOn))
        return;
    atomicStore(state->spectrum_settings.ssidScanOn, true);
    if (!state->utilizationPaused.load()) {
        RetryLock lock(state->accessPointMutex);
        state->clearAccessPoints();
        state->accessPointsChanged = true;
        state->utilizationChanged = true;
    }
    // Answering the offer, or turning the scan on any other way, ends the pending offer.
    state->batteryScanOffer = false;
    if (AccessoryCommunicationDelegate* delegate = accessoryDelegate()) {
        const bool spectrumView = state->isSpectrumMode();
        // The SSID scan is asked for only in the spectrum view with a layout that shows the
        // spectrum pane; the waterfall-only layout and the power view ask without it.
        if (spectrumView && atomicLoad(state->spectrum_settings.paneLayout) != 1)
            delegate->requestSettingsChangeWithSsidScan(true, false, false);
        else
            delegate->requestSettingsChange(true, false, false);
    }
}
