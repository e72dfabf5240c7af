/*
 * Builds and drives the access-point list panel on top of the shared table base class. init picks
 * sizes per size class, fits the column widths to the window and builds the headers. buildRows
 * turns AppState's access points into 2.4 GHz and 5 GHz sections of formatted rows, and
 * layoutNetworkRow places each row's texts in either a one-line or a two-line layout. Header,
 * Clear and close touches come back through the overrides into toggleSort, clearAccessPoints and
 * close, which write AppState or ask the main scene and the accessory delegate to act.
 */
#include "SSIDTableLayer.h"

#include <algorithm>
#include <new>
#include <vector>

#include "AccessPoint.h"
#include "AccessPointText.h"
#include "AccessoryCommunicationDelegate.h"
#include "AppConstants.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "Localization.h"
#include "MainScene.h"
#include "RetryLock.h"
#include "SSIDTableViewCell.h"
#include "ValueFormat.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

SSIDTableLayer* SSIDTableLayer::create()
{
    // nothrow makes a failed allocation return null; autoreleaseOnInit then yields null if
    // allocation or init fails.
    auto* layer = new (std::nothrow) SSIDTableLayer();
    return autoreleaseOnInit(layer, layer && layer->init());
}

SSIDTableLayer::~SSIDTableLayer()
{
    // Balances the retain in init, which keeps the label alive apart from its place in the child
    // list.
    CC_SAFE_RELEASE_NULL(_infoLabel);
}

bool SSIDTableLayer::init()
{
    if (!Layer::init())
        return false;
    // The panel covers the graphs: the desktop's keys and wheel pinch must
    // not reach them beneath it, as no touch does.
    setModal(true);
    const int sizeClass = AppState::getInstance()->sizeClass.load();
    // Size classes 0 and 1 get their own metrics and a 16-point info font; any other class keeps
    // these values.
    Metrics m{16, 13, 26, false, 3, 28};
    float infoFont = 18;
    if (sizeClass == 0) {
        m = {16, 13, 52, true, 5, 26};
        infoFont = 16;
    } else if (sizeClass == 1) {
        m = {14, 10, 25, false, 5, 24};
        infoFont = 16;
    }
    if (!buildFrame(m, localizedString("SSID_TABLE_CLEAR_BUTTON")))
        return false;

    _infoLabel = Label::createWithTTF("Total Scans: 0", AppConstants::kRegularFontPath, infoFont);
    if (!_infoLabel)
        return false;
    // Retained so the pointer stays valid for updateLabels and infoLabel() even if the label
    // leaves the node tree.
    _infoLabel->retain();
    _infoLabel->setAnchorPoint(Vec2(0, 0.5f));
    const Rect clear = _topButton->getBoundingBox();
    // The label sits one gap to the right of the Clear button, vertically centred on it.
    _infoLabel->setPosition(Vec2(clear.getMaxX() + _gap, clear.getMidY()));
    addChild(_infoLabel);

    // Column widths, left to right; the SSID column takes the rest.
    const std::string arrow = kSortArrow;
    const float h = _headerFontSize;
    std::vector<Column> columns;
    if (_compact) {
        const float security = measure(" SEC." + arrow + " ", h);
        // The RSSI column is three header widths so that it can hold the signal bar as well as the
        // level.
        const float rssi = 3 * measure("RSSI" + arrow, h);
        const float channel = measure("  CH." + arrow + "  ", h);
        _columnWidths = {security, remainingWidth(security + rssi + channel), rssi, channel};
        columns = {{"SEC.", SpectrumSettings::SECURITY},
                   {"SSID", SpectrumSettings::SSID},
                   {"RSSI", SpectrumSettings::RSSI},
                   {"CH.", SpectrumSettings::CHANNEL}};
    } else {
        // The columns beside the SSID, left to right (security, mode, then
        // RSSI, BSSID, channel, frequency, count), at a scale of the fonts,
        // with the signal bar wide or narrow.
        const float headerSize = _headerFontSize;
        const float rowSize = _rowFontSize;
        auto othersAt = [&](float scale, bool narrowBar) {
            const float hs = headerSize * scale;
            // Both measurements are truncated to whole pixels, and the wider of the sample address
            // and the header sets the BSSID column.
            const float bssid =
                std::max(static_cast<float>(static_cast<int>(measure("[XX:XX:XX:XX:XX:XX]", rowSize * scale))),
                         static_cast<float>(static_cast<int>(measure("  BSSID" + arrow + "  ", hs))));
            return std::vector<float>{1.5f * measure("  SEC." + arrow + "  ", hs),
                                      measure("  MODE." + arrow + "  ", hs),
                                      measure(narrowBar ? "  ZZZZZZZZZZZZ" : "  ZZZZZZZZZZZZZZZZZZZ ", hs),
                                      bssid,
                                      measure("  CH." + arrow + "  ", hs),
                                      measure("  FREQ." + arrow + "  ", hs),
                                      measure("  CNT." + arrow + "  ", hs)};
        };
        auto sum = [](const std::vector<float>& widths) {
            float total = 0;
            for (float width : widths)
                total += width;
            return total;
        };
        // The SSID comes first: it keeps the room of sixteen capitals at
        // least. In a narrow window the signal bar gives up room first;
        // then every other column shrinks with its texts, the headers' and
        // the rows' fonts alike.
        const float room = remainingWidth(0);
        const float least = measure(kSsidSample, rowSize);
        // Size class 1 starts with the narrow bar; others try the wide bar first.
        bool narrowBar = sizeClass == 1;
        std::vector<float> others = othersAt(1.0f, narrowBar);
        if (room - sum(others) < least && !narrowBar) {
            narrowBar = true;
            others = othersAt(1.0f, narrowBar);
        }
        // Shrinks every other column by the factor that would leave exactly `least`. With room
        // 600, least 150 and others summing to 500, scale=(600-150)/500=0.9, so the fonts drop to
        // 90%. If room is below least, scale is 0. The sum check avoids dividing by zero.
        if (room - sum(others) < least && sum(others) > 0) {
            const float scale = std::max(room - least, 0.0f) / sum(others);
            _headerFontSize = headerSize * scale;
            _rowFontSize = rowSize * scale;
            // Widths are measured again at the scaled fonts rather than multiplied, so the SSID
            // column's final width comes from the new sum.
            others = othersAt(scale, narrowBar);
        }
        // Order matches the header list below: SSID is third and takes whatever room is left.
        _columnWidths = {others[0], others[1], room - sum(others), others[2], others[3], others[4], others[5], others[6]};
        columns = {{"SEC.", SpectrumSettings::SECURITY}, {"MODE", SpectrumSettings::MODE},
                   {"SSID", SpectrumSettings::SSID},     {"RSSI", SpectrumSettings::RSSI},
                   {"BSSID", SpectrumSettings::BSSID},   {"CH.", SpectrumSettings::CHANNEL},
                   {"FREQ", SpectrumSettings::FREQUENCY}, {"CNT.", SpectrumSettings::COUNT}};
    }
    buildHeadersAndTable(columns);
    updateLabels();
    return true;
}

void SSIDTableLayer::updateLabels()
{
    AppState* state = AppState::getInstance();
    // The network count is the total from the last buildRows; the scan count is read live from
    // AppState.
    _infoLabel->setString(formatString(localizedString("SSID_TABLE_INFO_LABEL").c_str(), _networkCount,
                                       static_cast<int>(state->ssidScanCount.load())));
    static const std::vector<std::string> full = {
        "SSID_TABLE_HEADER_SECURITY", "SSID_TABLE_HEADER_MODE",    "SSID_TABLE_HEADER_SSID",
        "SSID_TABLE_HEADER_RSSI",     "SSID_TABLE_HEADER_BSSID",   "SSID_TABLE_HEADER_CHANNEL",
        "SSID_TABLE_HEADER_FREQUENCY", "SSID_TABLE_HEADER_COUNT"};
    static const std::vector<std::string> compact = {"SSID_TABLE_HEADER_SECURITY", "SSID_TABLE_HEADER_SSID",
                                                     "SSID_TABLE_HEADER_RSSI", "SSID_TABLE_HEADER_CHANNEL"};
    // The key list must follow the same column order as _columnWidths for the current layout.
    setHeaderTitles(_compact ? compact : full, atomicLoad(state->spectrum_settings.ssidSortColumn),
                    atomicLoad(state->spectrum_settings.ssidSortDescending) != 0);
}

SSIDTableRow SSIDTableLayer::formatRow(const AccessPoint& ap)
{
    SSIDTableRow row;
    row.setSignal(ap);
    switch (ap.security) {
    case AccessPoint::SecurityOpen:
        row.security = localizedString("SSID_SECURITY_OPEN");
        break;
    case AccessPoint::SecurityWps:
        row.security = localizedString("SSID_SECURITY_WPS");
        // WPS shows the lock only when a cipher is in use; WEP, WPA, WPA2 and unknown security
        // always show it.
        row.lockShown = ap.cipher != AccessPoint::CipherNone;
        break;
    case AccessPoint::SecurityWep:
        row.security = localizedString("SSID_SECURITY_WEP");
        row.lockShown = true;
        break;
    case AccessPoint::SecurityWpa:
        row.security = localizedString("SSID_SECURITY_WPA");
        row.lockShown = true;
        break;
    case AccessPoint::SecurityWpa2:
        row.security = localizedString("SSID_SECURITY_WPA2");
        row.lockShown = true;
        break;
    default:
        row.security = "?";
        row.lockShown = true;
        break;
    }
    static const std::pair<uint8_t, const char*> modes[] = {
        {AccessPoint::PhyA, "SSID_MODE_A"}, {AccessPoint::PhyB, "SSID_MODE_B"},   {AccessPoint::PhyG, "SSID_MODE_G"},
        {AccessPoint::PhyN, "SSID_MODE_N"}, {AccessPoint::PhyAC, "SSID_MODE_AC"}, {AccessPoint::PhyAX, "SSID_MODE_AX"}};
    // Modes are joined with slashes, for example "B/G/N", in table order; the size check drops
    // only the trailing slash and leaves an empty string untouched.
    for (const auto& [bit, key] : modes)
        if (ap.phyModes & bit)
            row.modes += localizedString(key) + "/";
    if (row.modes.size() > 1)
        row.modes.pop_back();
    row.bssidText = bssidText(ap.bssid);
    row.channel = formatString("%d", ap.primaryChannel) + SSIDTableRow::channelSuffix(ap);
    float mhz = 0;
    // Band 0 is 2.4 GHz, so channel 6 gives 2407+30=2437 and the text "2.437"; channel 14 is the
    // special case 2484. Band 1 gives 5000+5×channel, so channel 36 gives "5.180". Any other case
    // shows "0.000".
    if (ap.band == 0 && ap.primaryChannel >= 1 && ap.primaryChannel <= 13)
        mhz = 2407.0f + 5.0f * ap.primaryChannel;
    else if (ap.band == 0 && ap.primaryChannel == 14)
        mhz = 2484.0f;
    else if (ap.band == 1)
        mhz = 5000.0f + 5.0f * ap.primaryChannel;
    row.frequency = formatString("%.3f", mhz / 1000.0f);
    row.count = formatString("%d", static_cast<int>(ap.seenCount));
    return row;
}

void SSIDTableLayer::buildRows()
{
    AppState* state = AppState::getInstance();
    std::vector<SSIDTableRow> rows2_4, rows5;
    // Access points on bands other than 0 and 1 get no row.
    for (const auto& ap : state->accessPoints) {
        if (ap->band == 0)
            rows2_4.push_back(formatRow(*ap));
        else if (ap->band == 1)
            rows5.push_back(formatRow(*ap));
    }
    // Counts every access point, including those given no row.
    _networkCount = static_cast<int>(state->accessPoints.size());
    // Spectrum band 1 puts the 5 GHz section first.
    const bool fiveFirst = atomicLoad(state->spectrum_settings.band) == 1;
    _rows.clear();
    // Each section is a title row followed by either its networks or a single placeholder row. The
    // rows are moved out, so the local vectors are spent.
    auto section = [this](const char* titleKey, std::vector<SSIDTableRow>& rows) {
        _rows.push_back(SSIDTableRow::titleRow(localizedString(titleKey)));
        if (rows.empty())
            _rows.push_back(SSIDTableRow::emptyRow(localizedString("SSID_TABLE_NO_SSID")));
        for (SSIDTableRow& row : rows)
            _rows.push_back(std::move(row));
    };
    if (fiveFirst) {
        section("SSID_TABLE_5GHZ_SECTION", rows5);
        section("SSID_TABLE_2_4GHZ_SECTION", rows2_4);
    } else {
        section("SSID_TABLE_2_4GHZ_SECTION", rows2_4);
        section("SSID_TABLE_5GHZ_SECTION", rows5);
    }
}

void SSIDTableLayer::layoutNetworkRow(SSIDTableViewCell* cell, const SSIDTableRow& row, float levelRoom)
{
    // x holds each column's left edge, derived from the same widths the cell receives.
    cell->setColumnWidths(_columnWidths);
    const std::vector<float> x = columnLefts();
    const std::vector<float>& w = _columnWidths;
    const float h = _rowHeight;
    const Vec2 left(0, 0.5f), right(1, 0.5f), centre(0.5f, 0.5f);
    ui::ImageView* lock = cell->lockIcon();
    lock->setOpacity(row.lockShown ? 255 : 0);
    Label* ssid = cell->ssidLabel();
    if (!_compact) {
        // One line.
        const float y = h / 2;
        lock->setAnchorPoint(left);
        lock->setPosition(Vec2(0, y));
        const float lockHeight = lock->getContentSize().height;
        // Scales the lock down only when it is taller than the row less 4 pixels, and never
        // enlarges it.
        lock->setScale(lockHeight > h - 4 ? (h - 4) / lockHeight : 1.0f);
        // Centres the security text between the lock's right edge and the end of the first column.
        showText(cell->securityLabel(), row.security, centre, Vec2((lock->getContentSize().width + w[0]) / 2, y));
        showText(cell->modeLabel(), row.modes, centre, Vec2(x[1] + w[1] / 2, y));
        showText(ssid, row.ssid, left, Vec2(x[2], y));
        ssid->setOverflow(Label::Overflow::SHRINK);
        // A width with height 0 lets SHRINK reduce a long SSID's font to fit the column.
        ssid->setDimensions(w[2], 0);
        // The bar stops 3 pixels short of the room reserved for the right-aligned level text.
        showBar(cell, row, x[3], y, w[3] - levelRoom - 3);
        showText(cell->rssiLabel(), row.level, right, Vec2(x[3] + w[3], y));
        showText(cell->bssidLabel(), row.bssidText, centre, Vec2(x[4] + w[4] / 2, y));
        showText(cell->channelLabel(), row.channel, right, Vec2(x[5] + w[5], y));
        showText(cell->frequencyLabel(), row.frequency, right, Vec2(x[6] + w[6], y));
        showText(cell->countLabel(), row.count, right, Vec2(x[7] + w[7], y));
        return;
    }
    // Two lines of four columns.
    const float upper = 0.75f * h, lower = 0.25f * h;
    lock->setAnchorPoint(centre);
    lock->setPosition(Vec2(w[0] / 2, upper));
    showText(cell->securityLabel(), row.security, centre, Vec2(w[0] / 2, lower));
    showText(ssid, row.ssid, left, Vec2(x[1], upper));
    ssid->setOverflow(Label::Overflow::SHRINK);
    ssid->setDimensions(w[1], 0);
    // Right-aligned one pixel inside the SSID column, under the name.
    showText(cell->bssidLabel(), row.bssidText, right, Vec2(x[1] + w[1] - 1, lower));
    showBar(cell, row, x[2], upper, w[2] - levelRoom - 3);
    showText(cell->rssiLabel(), row.level, right, Vec2(x[2] + w[2], upper));
    showText(cell->modeLabel(), row.modes, left, Vec2(x[2], lower));
    showText(cell->frequencyLabel(), row.frequency, right, Vec2(x[2] + w[2], lower));
    showText(cell->channelLabel(), row.channel, right, Vec2(x[3] + w[3], upper));
    showText(cell->countLabel(), row.count, right, Vec2(x[3] + w[3], lower));
}

void SSIDTableLayer::toggleSort(uint8_t criterion)
{
    SpectrumSettings& s = AppState::getInstance()->spectrum_settings;
    // Updates the shared sort column and direction, then flags the access points as changed so the
    // list is built again.
    toggleSortChoice(s.ssidSortColumn, s.ssidSortDescending, criterion);
    AppState::getInstance()->accessPointsChanged = true;
}

void SSIDTableLayer::clearAccessPoints()
{
    AppState* state = AppState::getInstance();
    // RetryLock holds accessPointMutex while the shared list is cleared.
    RetryLock lock(state->accessPointMutex);
    state->clearAccessPoints();
}

void SSIDTableLayer::close()
{
    auto* scene = dynamic_cast<MainScene*>(Director::getInstance()->getRunningScene());
    if (!scene) {
        // Without a main scene nothing else owns the panel's closing, so it removes itself.
        removeFromParentAndCleanup(true);
        return;
    }
    // Kept alive until the handler ends: the scene releases it.
    retain();
    scene->closeSSIDTable();
    AppState* state = AppState::getInstance();
    const SpectrumSettings& s = state->spectrum_settings;
    bool scansWhileSweeping;
    {
        // hardwareInfo is guarded by sweepMutex, so the flag is copied under the lock and the lock
        // is released before the delegate is called.
        RetryLock lock(state->sweepMutex);
        scansWhileSweeping = state->hardwareInfo.scansWhileSweeping;
    }
    // Scanning without pause stopped sweeping while the table was open:
    // the accessory goes back to its sweeps.
    if (atomicLoad(s.ssidScanOn) && atomicLoad(s.ssidScanInterval) == 0.0f && !scansWhileSweeping)
        if (AccessoryCommunicationDelegate* delegate = scene->accessoryDelegate()) {
            // Pane layout 1 asks for a plain settings change; other layouts ask for the change
            // together with an SSID scan.
            if (atomicLoad(s.paneLayout) == 1)
                delegate->requestSettingsChange(true, false, false);
            else
                delegate->requestSettingsChangeWithSsidScan(true, false, false);
        }
    release();
}
