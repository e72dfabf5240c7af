/*
 * Drives the channel-utilization panel on top of the shared AccessPointTableLayer. init lays out
 * the frame, title, grading label and wheels for the size class, then the headers and table.
 * buildRows splits the band's networks into the graded set and the rest, and formatRow turns each
 * network into texts. In selection mode a row touch stores the network's bssid and the direction
 * of the change, then opens a confirmation. The answer edits AppState's selectedBssids under the
 * access-point mutex and refreshes the table, while AppState's utilizationPaused flag carries the
 * selection mode.
 */
#include "SSIDUtilizationTableLayer.h"

#include <algorithm>
#include <new>

#include "AccessPoint.h"
#include "AccessPointText.h"
#include "AlertViewLayer.h"
#include "AppConstants.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "Localization.h"
#include "MainScene.h"
#include "RetryLock.h"
#include "SSIDTableViewCell.h"
#include "Utf8Text.h"
#include "ValueFormat.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;
using namespace cocos2d::extension;

SSIDUtilizationTableLayer* SSIDUtilizationTableLayer::create()
{
    auto* layer = new (std::nothrow) SSIDUtilizationTableLayer();
    return autoreleaseOnInit(layer, layer && layer->init());
}

SSIDUtilizationTableLayer::~SSIDUtilizationTableLayer()
{
    // Clearing the delegate keeps an alert that outlives this layer from calling back into it.
    if (_confirmAlert) {
        _confirmAlert->setDelegate(nullptr);
        _confirmAlert->release();
    }
    CC_SAFE_RELEASE_NULL(_titleLabel);
    CC_SAFE_RELEASE_NULL(_gradingLabel);
    CC_SAFE_RELEASE_NULL(_outerWheel);
    CC_SAFE_RELEASE_NULL(_innerWheel);
}

bool SSIDUtilizationTableLayer::init()
{
    if (!Layer::init())
        return false;
    // The panel covers the graphs: the desktop's keys and wheel pinch must
    // not reach them beneath it, as no touch does.
    setModal(true);
    AppState* state = AppState::getInstance();
    // Each new panel starts outside selection mode.
    state->utilizationPaused = false;
    const int sizeClass = state->sizeClass.load();
    Metrics m{16, 13, 26, false, 3, 28};
    float titleFont = 18, gradingFont = 16;
    // Size classes 0 and 1 replace the default metrics and fonts; any other class keeps the
    // defaults.
    if (sizeClass == 0) {
        m = {16, 13, 32.5f, true, 5, 26};
        titleFont = gradingFont = 16;
    } else if (sizeClass == 1) {
        m = {14, 10, 18, false, 5, 24};
        titleFont = 16;
        gradingFont = 14;
    }
    // The literal first title; the localized texts come with the first press.
    if (!buildFrame(m, " EDIT "))
        return false;
    // The title, grading label and wheels are all centred vertically on the top button.
    const Rect edit = _topButton->getBoundingBox();
    _titleLabel = Label::createWithTTF(
        localizedString(_compact ? "SSID_UTILIZATION_TABLE_COMPACT_TITLE" : "SSID_UTILIZATION_TABLE_TITLE"),
        AppConstants::kBoldFontPath, titleFont);
    _gradingLabel =
        Label::createWithTTF(localizedString("SSID_UTILIZATION_TABLE_GRADING"), AppConstants::kRegularFontPath, gradingFont);
    if (!_titleLabel || !_gradingLabel) {
        // Not retained yet: the destructor must not let them go.
        _titleLabel = nullptr;
        _gradingLabel = nullptr;
        return false;
    }
    _titleLabel->retain();
    _titleLabel->setPosition(Vec2(_panel.getMidX(), edit.getMidY()));
    addChild(_titleLabel);

    _gradingLabel->retain();
    _gradingLabel->setAnchorPoint(Vec2(1, 0.5f));
    _gradingLabel->setPosition(Vec2(_closeButton->getBoundingBox().getMinX() - 5, edit.getMidY()));
    addChild(_gradingLabel, 10);
    // The wheels, one inside the other, beside the label; left out where
    // they could not be made.
    _outerWheel = Sprite::create("OuterWheel.png");
    _innerWheel = Sprite::create("InnerWheel.png");
    // Both wheels share one centre, computed from the outer wheel's width (0 if it could not be
    // made). For example, a label starting at x 400 and a 30-point wheel give x = 400 - 15 - 5 =
    // 380.
    const float wheelWidth = _outerWheel ? _outerWheel->getContentSize().width : 0.0f;
    for (Sprite* wheel : {_outerWheel, _innerWheel}) {
        if (!wheel)
            continue;
        wheel->retain();
        wheel->setPosition(Vec2(_gradingLabel->getBoundingBox().getMinX() - wheelWidth / 2 - 5, edit.getMidY()));
        addChild(wheel, 10);
    }
    // Hidden until updateCollectingIndicator finds the store still collecting.
    for (Node* node : collectingIndicator())
        node->setOpacity(0);

    const std::string arrow = kSortArrow;
    const float h = _headerFontSize;
    std::vector<Column> columns;
    if (_compact) {
        // In the compact layout the RSSI column is three times the width of its header text, and
        // the SSID column takes what remainingWidth returns for the other columns' sum.
        const float rssi = 3 * measure("RSSI" + arrow, h);
        const float channel = measure("  CH." + arrow + "  ", h);
        const float grade = measure("  GRADE" + arrow + "  ", h);
        _columnWidths = {remainingWidth(rssi + channel + grade), rssi, channel, grade};
        columns = {{"SSID", SpectrumSettings::SSID},
                   {"RSSI", SpectrumSettings::RSSI},
                   {"CH.", SpectrumSettings::CHANNEL},
                   {"GRADE", GRADE_PERCENT}};
    } else {
        // The full layout sizes the RSSI column on a sixteen-character sample, and each other
        // column on its header with the sort arrow and padding.
        const float rssi = measure("ZZZZZZZZZZZZZZZZ", h);
        const float channel = measure("  CHANNEL" + arrow + "  ", h);
        const float percent = measure("  GRADE %" + arrow + "  ", h);
        const float grade = measure("  GRADE" + arrow + "  ", h);
        _columnWidths = {remainingWidth(rssi + channel + percent + grade), rssi, channel, percent, grade};
        columns = {{"SSID", SpectrumSettings::SSID},
                   {"RSSI", SpectrumSettings::RSSI},
                   {"CHANNEL", SpectrumSettings::CHANNEL},
                   {"GRADE %", GRADE_PERCENT},
                   {"GRADE", GRADE}};
    }
    // Headers and table must exist before updateLabels titles them. updateCollectingIndicator
    // comes last because it compares against the grading label's opacity, which was set to 0
    // above.
    buildHeadersAndTable(columns);
    updateLabels();
    updateCollectingIndicator();
    return true;
}

void SSIDUtilizationTableLayer::updateLabels()
{
    const SpectrumSettings& s = AppState::getInstance()->spectrum_settings;
    static const std::vector<std::string> full = {
        "SSID_TABLE_HEADER_SSID", "SSID_TABLE_HEADER_RSSI", "SSID_UTILIZATION_TABLE_HEADER_CHANNEL",
        "SSID_UTILIZATION_TABLE_HEADER_GRADE_PERCENT", "SSID_UTILIZATION_TABLE_HEADER_GRADE"};
    static const std::vector<std::string> compact = {"SSID_TABLE_HEADER_SSID", "SSID_TABLE_HEADER_RSSI",
                                                     "SSID_TABLE_HEADER_CHANNEL",
                                                     "SSID_UTILIZATION_TABLE_HEADER_COMPACT_GRADE_PERCENT"};
    // The key lists match the column counts: four for compact, five for full.
    setHeaderTitles(_compact ? compact : full, atomicLoad(s.utilizationSortColumn),
                    atomicLoad(s.utilizationSortDescending) != 0);
}

void SSIDUtilizationTableLayer::updateCollectingIndicator()
{
    AppState* state = AppState::getInstance();
    const int band = atomicLoad(state->spectrum_settings.band);
    bool wanted = false;
    // Only a scan on band 0 or 1 can want the indicator; any other band hides it.
    if (atomicLoad(state->spectrum_settings.ssidScanOn) && (band == 0 || band == 1)) {
        RetryLock lock(state->sweepMutex);
        const SweepStore& store = band == 0 ? state->sweepStore2_4GHz : state->sweepStore5GHz;
        wanted = store.recordCount() < static_cast<std::size_t>(kCollectingSweeps);
    }
    const uint8_t opacity = wanted ? 255 : 0;
    // The grading label's opacity records the indicator's state, so a call with no change returns
    // before starting a second set of rotations.
    if (_gradingLabel->getOpacity() == opacity)
        return;
    for (Node* node : collectingIndicator())
        node->setOpacity(opacity);
    // The wheels turn only while shown: every turn asks for a frame.
    if (wanted) {
        // The two wheels turn in opposite directions, at 1.5 s and 2 s per turn.
        if (_outerWheel)
            _outerWheel->runAction(RepeatForever::create(RotateBy::create(1.5f, 360)));
        if (_innerWheel)
            _innerWheel->runAction(RepeatForever::create(RotateBy::create(2.0f, -360)));
    } else {
        for (Sprite* wheel : {_outerWheel, _innerWheel})
            if (wheel)
                wheel->stopAllActions();
    }
}

std::vector<Node*> SSIDUtilizationTableLayer::collectingIndicator() const
{
    std::vector<Node*> nodes{_gradingLabel};
    for (Sprite* wheel : {_outerWheel, _innerWheel})
        if (wheel)
            nodes.push_back(wheel);
    return nodes;
}

bool SSIDUtilizationTableLayer::isSelected(const AccessPoint* ap)
{
    if (!ap)
        return false;
    const AppState* state = AppState::getInstance();
    // Matches all six bytes of the bssid against each slot; a null entry is never selected.
    for (const auto& slot : state->selectedBssids)
        if (std::equal(std::begin(slot), std::end(slot), std::begin(ap->bssid)))
            return true;
    return false;
}

SSIDTableRow SSIDUtilizationTableLayer::formatRow(const AccessPoint& ap, bool selected, bool compact)
{
    SSIDTableRow row;
    row.setSignal(ap);
    row.selected = selected;
    const std::string suffix = SSIDTableRow::channelSuffix(ap);
    const int channel = ap.primaryChannel;
    // Example for a graded row on channel 6 with no suffix: a recommended channel of 11 gives
    // "6->11", 0 gives "6->?", and 6 gives just "6".
    if (!selected) {
        row.channel = formatString("%d%s", channel, suffix.c_str());
    } else {
        const int recommended = ap.mostFrequentRecommendedChannel();
        if (recommended == channel)
            row.channel = formatString("%d%s", channel, suffix.c_str());
        else if (recommended == 0)
            row.channel = formatString("%d%s->?", channel, suffix.c_str());
        else
            row.channel = formatString("%d%s->%d%s", channel, suffix.c_str(), recommended, suffix.c_str());
    }
    if (ap.graded) {
        // The grade is clamped to 0..100 before formatting, so 104.2 prints as 100 %.
        const float v = std::max(0.0f, std::min(ap.grade, 100.0f));
        const std::string letter = localizedString(gradeLetterKey(v));
        // The compact layout has one grade column holding the letter with the percent in brackets.
        // The full layout puts the percent in frequency and the letter in count.
        if (compact) {
            row.frequency = formatString("%s(%.0f%%)", letter.c_str(), v);
        } else {
            row.frequency = formatString("%.0f%%", v);
            row.count = letter;
        }
    } else {
        row.frequency = "--";
        if (!compact)
            row.count = "--";
    }
    return row;
}

void SSIDUtilizationTableLayer::buildRows()
{
    AppState* state = AppState::getInstance();
    const int band = atomicLoad(state->spectrum_settings.band);
    std::vector<SSIDTableRow> selected, others;
    for (const auto& ap : state->accessPoints) {
        // With band 0 chosen only band-0 networks are listed; with any other band, every network
        // whose band is not 0 is listed.
        const bool member = band == 0 ? ap->band == 0 : ap->band != 0;
        if (!member)
            continue;
        const bool graded = isSelected(ap.get());
        (graded ? selected : others).push_back(formatRow(*ap, graded, _compact));
    }
    // Rows go in this order: a section title, a hint row if nothing is graded, the graded rows,
    // the band's title, a hint if there is no other network, then the rest. Two graded networks
    // and no others give five rows.
    _rows.clear();
    _rows.push_back(SSIDTableRow::titleRow(localizedString("SSID_UTILIZATION_TABLE_OPTIMIZATION_SECTION")));
    if (selected.empty())
        _rows.push_back(SSIDTableRow::emptyRow(localizedString("SSID_UTILIZATION_TABLE_PRESS_EDIT")));
    for (SSIDTableRow& row : selected)
        _rows.push_back(std::move(row));
    const char* section = band == 0   ? "SSID_UTILIZATION_TABLE_2_4GHZ_SECTION"
                          : band == 1 ? "SSID_UTILIZATION_TABLE_5GHZ_SECTION"
                                      : "SSID_UTILIZATION_TABLE_SECTION";
    _rows.push_back(SSIDTableRow::titleRow(localizedString(section)));
    if (others.empty())
        _rows.push_back(SSIDTableRow::emptyRow(localizedString("SSID_UTILIZATION_TABLE_NO_SSID")));
    for (SSIDTableRow& row : others)
        _rows.push_back(std::move(row));
}

Color4B SSIDUtilizationTableLayer::rowBackground() const
{
    // The selection mode greys every row.
    return AppState::getInstance()->utilizationPaused.load() ? Color4B(100, 100, 100, 127) : Color4B(0, 0, 0, 0);
}

void SSIDUtilizationTableLayer::layoutNetworkRow(SSIDTableViewCell* cell, const SSIDTableRow& row, float levelRoom)
{
    cell->setColumnWidths(_columnWidths);
    const std::vector<float> x = columnLefts();
    const std::vector<float>& w = _columnWidths;
    const float y = _rowHeight / 2;
    const Vec2 left(0, 0.5f), right(1, 0.5f), centre(0.5f, 0.5f);
    Label* ssid = cell->ssidLabel();
    showText(ssid, row.ssid, left, Vec2(0, y));
    ssid->setOverflow(Label::Overflow::SHRINK);
    ssid->setDimensions(w[0], 0);
    // The bar fills the RSSI column up to the room left for the right-aligned level text, plus 3
    // points.
    showBar(cell, row, x[1], y, w[1] - levelRoom - 3);
    showText(cell->rssiLabel(), row.level, right, Vec2(x[1] + w[1], y));
    showText(cell->channelLabel(), row.channel, centre, Vec2(x[2] + w[2] / 2, y));
    showText(cell->frequencyLabel(), row.frequency, centre, Vec2(x[3] + w[3] / 2, y));
    // Only the full layout has a fifth column, for the grade letter.
    if (!_compact)
        showText(cell->countLabel(), row.count, centre, Vec2(x[4] + w[4] / 2, y));
}

void SSIDUtilizationTableLayer::toggleSort(uint8_t criterion)
{
    SpectrumSettings& s = AppState::getInstance()->spectrum_settings;
    toggleSortChoice(s.utilizationSortColumn, s.utilizationSortDescending, criterion);
    AppState::getInstance()->utilizationChanged = true;
}

void SSIDUtilizationTableLayer::toggleEditing()
{
    AppState* state = AppState::getInstance();
    RetryLock lock(state->accessPointMutex);
    const bool paused = !state->utilizationPaused.load();
    state->utilizationPaused = paused;
    _topButton->setTitleText(
        localizedString(paused ? "SSID_UTILIZATION_TABLE_DONE_BUTTON" : "SSID_UTILIZATION_TABLE_EDIT_BUTTON"));
    // Every row takes the new background.
    for (ssize_t i = 0; i < static_cast<ssize_t>(_rows.size()); ++i)
        _tableView->updateCellAtIndex(i);
}

void SSIDUtilizationTableLayer::close()
{
    // Closing ends selection mode.
    AppState::getInstance()->utilizationPaused = false;
    auto* scene = dynamic_cast<MainScene*>(Director::getInstance()->getRunningScene());
    // Without a running MainScene, the layer removes itself directly.
    if (!scene) {
        removeFromParentAndCleanup(true);
        return;
    }
    // The extra retain keeps this layer alive until closeSSIDUtilizationTable returns, even if
    // that call drops the scene's reference.
    retain();
    scene->closeSSIDUtilizationTable();
    release();
}

void SSIDUtilizationTableLayer::tableCellTouched(TableView* /*table*/, TableViewCell* cell)
{
    // Touches act only in selection mode and only while no confirmation is up.
    if (!AppState::getInstance()->utilizationPaused.load() || !cell || _confirmAlert)
        return;
    const ssize_t index = cell->getIdx();
    if (index < 0 || static_cast<std::size_t>(index) >= _rows.size())
        return;
    const SSIDTableRow& row = _rows[static_cast<std::size_t>(index)];
    if (row.kind != SSIDTableRow::Kind::Network)
        return;
    // The answer comes later through alertViewClickedButton, so the bssid and whether to add or
    // remove are kept here rather than a reference to the row.
    std::copy(std::begin(row.bssid), std::end(row.bssid), _pendingBssid);
    _pendingAdd = !row.selected;
    // The localized message is used as the format, with the row's SSID text as its argument.
    const std::string message = formatString(
        localizedString(_pendingAdd ? "SSID_UTILIZATION_TABLE_ADD_SSID_CONFIRM_MSG"
                                    : "SSID_UTILIZATION_TABLE_REMOVE_SSID_CONFIRM_MSG")
            .c_str(),
        row.ssid.c_str());
    showAlert(localizedString(_pendingAdd ? "SSID_UTILIZATION_TABLE_ADD_SSID_CONFIRM_TITLE"
                                          : "SSID_UTILIZATION_TABLE_REMOVE_SSID_CONFIRM_TITLE"),
              message,
              localizedString(_pendingAdd ? "SSID_UTILIZATION_TABLE_ADD_ALERT_BUTTON"
                                          : "SSID_UTILIZATION_TABLE_REMOVE_ALERT_BUTTON"),
              this);
}

void SSIDUtilizationTableLayer::showAlert(const std::string& title, const std::string& message,
                                          const std::string& button, AlertViewDelegate* delegate)
{
    // A delegate means a confirmation: it gets a cancel button and is retained as _confirmAlert
    // until answered. Without one, as for the error notice, there is no cancel button and nothing
    // is kept.
    AlertViewLayer* alert = AlertViewLayer::create(title, message, delegate ? localizedString("ALERTVIEW_CANCEL") : "",
                                                   {button});
    if (!alert)
        return;
    if (delegate) {
        alert->setDelegate(delegate);
        alert->retain();
        _confirmAlert = alert;
    }
    alert->show();
}

void SSIDUtilizationTableLayer::alertViewClickedButton(AlertViewLayer* alert, int index)
{
    // The confirmation's reference is dropped whichever button was pressed.
    if (alert && alert == _confirmAlert) {
        _confirmAlert = nullptr;
        alert->release();
    }
    // Only button index 0 applies the change.
    if (index != 0)
        return;
    AppState* state = AppState::getInstance();
    // A pending bssid that isZeroBssid accepts changes nothing and ends in the error alert.
    const bool zero = isZeroBssid(_pendingBssid);
    bool changed = false;
    {
        RetryLock lock(state->accessPointMutex);
        for (auto& slot : state->selectedBssids) {
            if (zero)
                break;
            // Adding takes the first slot isZeroBssid accepts; removing takes the slot equal to
            // the pending bssid.
            const bool match = _pendingAdd ? isZeroBssid(slot) : std::equal(std::begin(slot), std::end(slot), _pendingBssid);
            if (match) {
                std::copy(std::begin(_pendingBssid), std::end(_pendingBssid), slot);
                // Removal overwrites the matched slot with the same bytes and then zero-fills it.
                if (!_pendingAdd)
                    std::fill(std::begin(slot), std::end(slot), 0);
                changed = true;
                break;
            }
        }
    }
    // With no free slot to add into, or no match to remove, the error alert shows and the table
    // stays as it is.
    if (!changed) {
        showAlert(localizedString(_pendingAdd ? "SSID_UTILIZATION_TABLE_ADD_SSID_ERROR_ALERT_TITLE"
                                              : "SSID_UTILIZATION_TABLE_REMOVE_SSID_ERROR_ALERT_TITLE"),
                  "", localizedString("ALERTVIEW_OK"), nullptr);
        return;
    }
    // refresh takes the access-point mutex itself, so it runs after the block above has released
    // it.
    refresh();
}

void SSIDUtilizationTableLayer::refresh()
{
    {
        RetryLock lock(AppState::getInstance()->accessPointMutex);
        reloadKeepingOffset();
    }
    // Called outside the lock because the indicator takes the sweep mutex.
    updateCollectingIndicator();
}
