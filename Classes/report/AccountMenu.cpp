/*
 * Builds a four-row menu that edits the report's account name and address, picks the network to
 * report on and starts or requests a site-evaluation report, all through fields of the AppState
 * singleton. Buttons call the actions, which open a LabelInputMenu, a PickerViewMenu or an alert
 * with this menu as delegate. Their close callbacks write the result to AppState and call
 * setNeedsRefresh, so refresh redraws the button titles. The picker reads its rows from
 * _accessPoints, a copy of the live list. Generate Report splits into generateInputs, which
 * samples state under its mutexes, and the static decideGenerate, which maps that snapshot to one
 * outcome.
 */
#include "AccountMenu.h"

#include <algorithm>
#include <cmath>

#include "AccessPointText.h"
#include "AlertViewLayer.h"
#include "AppState.h"
#include "LabelInputMenu.h"
#include "Localization.h"
#include "MenuController.h"
#include "PickerViewMenu.h"
#include "RetryLock.h"
#include "SiteEvaluationFill.h"
#include "SiteEvaluationHost.h"
#include "Utf8Text.h"
#include "ValueFormat.h"

using namespace cocos2d;

namespace {

// Top inset handed to LabelInputMenu::pushFromTopEdge for both text entries.
constexpr float kTextEntryTopInset = 20.0f;

// When ssidDisplayText gives an empty string, the localized hidden-network text is used instead,
// so a row or button title is never blank.
std::string ssidText(const uint8_t* ssid, std::size_t length)
{
    const std::string text = ssidDisplayText(ssid, length);
    return text.empty() ? localizedString("ACCOUNT_MENU_HIDDEN_SSID") : text;
}

} // namespace

AccountMenu* AccountMenu::create()
{
    // Usual cocos2d factory: a failed allocation gives null and a failed init deletes the object.
    // A successful one is autoreleased, so the caller must retain it or attach it to a parent.
    auto* menu = new (std::nothrow) AccountMenu();
    if (menu && menu->init()) {
        menu->autorelease();
        return menu;
    }
    delete menu;
    return nullptr;
}

bool AccountMenu::init()
{
    if (!MenuLayer::init())
        return false;
    // One entry per row, in display order. The generate row has no title, so its title pointer is
    // null and no label is added for it.
    const struct {
        const char* titleKey;
        const char* buttonKey;
        void (AccountMenu::*action)();
        ui::Text** title;
        ui::Button** button;
    } rows[] = {
        {"ACCOUNT_MENU_NAME_TITLE", "ACCOUNT_MENU_NAME_BUTTON", &AccountMenu::editName, &_nameTitle, &_nameButton},
        {"ACCOUNT_MENU_ADDRESS_TITLE", "ACCOUNT_MENU_ADDRESS_BUTTON", &AccountMenu::editAddress, &_addressTitle,
         &_addressButton},
        {"ACCOUNT_MENU_SSID_TITLE", "ACCOUNT_MENU_SSID_BUTTON", &AccountMenu::pickAccessPoint, &_accessPointTitle,
         &_accessPointButton},
        {nullptr, "ACCOUNT_MENU_GENERATE_REPORT_BUTTON", &AccountMenu::generateReport, nullptr, &_generateButton},
    };
    for (const auto& r : rows) {
        ui::Layout* row = addMenuRow();
        if (r.title) {
            *r.title = addLabel(row, localizedString(r.titleKey));
            if (!*r.title)
                return false;
        }
        // The member pointer is copied into the lambda because rows is local to init and is gone
        // by the time the button fires.
        const auto action = r.action;
        *r.button = addButton(row, localizedString(r.buttonKey), [this, action] { (this->*action)(); });
        // A missing widget fails init, and create then deletes the menu.
        if (!*r.button)
            return false;
    }
    return true;
}

float AccountMenu::menuWidth(int layoutMode) const
{
    return widthForLayout(layoutMode, 0.75f, 0.5f, 0.4f, 384.0f);
}

void AccountMenu::layoutRow(ui::Layout* row)
{
    MenuLayer::layoutRow(row);
    const float available = innerWidth();
    // One title column for the three rows, as wide as the widest title (a
    // translation may make any of them the longest).
    float titleWidth = 0.0f;
    // Each title is measured with a trailing space, so every title keeps a gap before its button.
    for (const char* key : {"ACCOUNT_MENU_NAME_TITLE", "ACCOUNT_MENU_ADDRESS_TITLE", "ACCOUNT_MENU_SSID_TITLE"})
        titleWidth = std::max(titleWidth, naturalTextWidth(localizedString(key) + " ", fontSize()));
    const std::pair<ui::Text*, ui::Button*> titled[] = {
        {_nameTitle, _nameButton}, {_addressTitle, _addressButton}, {_accessPointTitle, _accessPointButton}};
    // layoutRow runs once per row, and comparing parents picks out the widgets of this row. A
    // button gets what the title column and the item spacing leave: an inner width of 300, titles
    // 100 wide and spacing 8 give 192.
    for (const auto& pair : titled)
        if (pair.second && pair.second->getParent() == row) {
            setFixedLabelWidth(pair.first, titleWidth);
            setWidgetWidth(pair.second, available - (titleWidth + itemSpacing()));
        }
    if (_generateButton && _generateButton->getParent() == row)
        setWidgetWidth(_generateButton, available);
}

void AccountMenu::refresh()
{
    setButtonSelected(_addressButton, false);
    setButtonSelected(_accessPointButton, false);
    AppState* state = AppState::getInstance();
    _nameButton->setTitleText(fieldTitle(state->accountInfo.name));
    _addressButton->setTitleText(fieldTitle(state->accountInfo.address));

    const ReportAccessPoint& choice = state->reportAccessPoint;
    std::string title;
    // The title prefers the SSID from the current copy of the list. A chosen network missing from
    // the copy falls back to the SSID stored with the choice, with its length clamped so a stored
    // length larger than the array is not read past. When isZeroBssid reports no choice, the
    // prompt text is shown.
    const int index = accessPointIndex(choice.bssid);
    if (index >= 0)
        title = ssidText(_accessPoints[index].ssid, _accessPoints[index].ssidLength);
    else if (!isZeroBssid(choice.bssid))
        title = ssidText(choice.ssid, std::min<std::size_t>(choice.ssidLength, sizeof choice.ssid));
    else
        title = localizedString("ACCOUNT_MENU_SELECT_ACCESS_POINT");
    _accessPointButton->setTitleText(accessPointTitle(title));
}

// --- text entry ------------------------------------------------------------------------------

void AccountMenu::openTextEntry(EditField field)
{
    // Set before the entry opens, because labelInputMenuDidClose reads it to decide which account
    // field receives the text.
    _editField = field;
    const AccountInfo& account = AppState::getInstance()->accountInfo;
    const bool name = field == EditName;
    LabelInputMenu::pushFromTopEdge(
        this, name ? account.name : account.address,
        localizedString(name ? "ACCOUNT_MENU_NAME_LABEL_INPUT_TITLE" : "ACCOUNT_MENU_ADDRESS_LABEL_INPUT_TITLE"),
        localizedString(name ? "ACCOUNT_MENU_NAME_LABEL_INPUT_PLACEHOLDER"
                             : "ACCOUNT_MENU_ADDRESS_LABEL_INPUT_PLACEHOLDER"),
        kTextEntryTopInset);
    // Counted when the entry opens, whether or not the text is later changed.
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
    setNeedsRefresh();
}

void AccountMenu::editName()
{
    openTextEntry(EditName);
}

void AccountMenu::editAddress()
{
    openTextEntry(EditAddress);
}

void AccountMenu::labelInputMenuDidClose(LabelInputMenu* menu)
{
    // A null menu yields empty text, which clears the address. An empty name also passes
    // nameAccepted, so it clears the name.
    const std::string text = menu ? menu->text() : std::string();
    AccountInfo& account = AppState::getInstance()->accountInfo;
    if (_editField == EditName) {
        // A rejected name leaves the old name in place; only the alert is shown.
        if (nameAccepted(text))
            account.name = text;
        else
            showOkAlert("ACCOUNT_MENU_INVALID_CHARACTER_ALERT_TITLE", "ACCOUNT_MENU_INVALID_CHARACTER_ALERT_MSG");
    } else if (_editField == EditAddress) {
        account.address = text;
    }
    setNeedsRefresh();
}

// --- access-point picker ---------------------------------------------------------------------

void AccountMenu::reloadAccessPoints()
{
    // Rebuilt from scratch, so networks that have left the live list or the displayed band drop
    // out of the rows.
    _accessPoints.clear();
    AppState* state = AppState::getInstance();
    const int32_t band = state->spectrum_settings.band;
    // Entries are copied by value under the lock, so the picker's rows stay stable while
    // state->accessPoints changes; null entries are skipped.
    RetryLock lock(state->accessPointMutex);
    for (const auto& ap : state->accessPoints)
        if (ap && accessPointInDisplayedBand(ap->band, band))
            _accessPoints.push_back(*ap);
}

int AccountMenu::accessPointIndex(const uint8_t* bssid) const
{
    // Linear search in which the first match wins. bssid must point to at least as many bytes as
    // AccessPoint::bssid.
    for (std::size_t i = 0; i < _accessPoints.size(); ++i)
        if (std::equal(std::begin(_accessPoints[i].bssid), std::end(_accessPoints[i].bssid), bssid))
            return static_cast<int>(i);
    return -1;
}

void AccountMenu::pickAccessPoint()
{
    PickerViewMenu* picker = PickerViewMenu::create();
    _picker = picker;
    if (picker) {
        // Data source and delegate are set before the push, so the picker can query its rows and
        // report its close to this menu.
        picker->setDataSource(this);
        picker->setDelegate(this);
        MenuController::getInstance()->pushMenu(picker, Rect::ZERO);
        // The wheels are built at the picker's first layout, which turns a
        // requested row beyond the last into the last: an absent network
        // asks for nothing, so the wheel opens at row 0.
        const int index = accessPointIndex(AppState::getInstance()->reportAccessPoint.bssid);
        if (index >= 0)
            picker->selectRows({static_cast<unsigned>(index)});
    }
    // Counted even when the picker could not be created.
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
    setNeedsRefresh();
}

unsigned AccountMenu::numberOfComponents()
{
    // Reloading here gives the picker a fresh copy each time it asks for its components. Rows,
    // titles and the selection read in pickerViewDidClose all index this copy.
    reloadAccessPoints();
    return 1;
}

unsigned AccountMenu::numberOfRows(unsigned)
{
    return static_cast<unsigned>(_accessPoints.size());
}

std::string AccountMenu::titleForRow(unsigned, unsigned row)
{
    // A row beyond the copy gets a fixed placeholder instead of a read past the vector.
    if (row >= _accessPoints.size())
        return "UNKNOWN";
    // Shortened only as far as the picker's rows need.
    PickerViewMenu* picker = _picker;
    // While _picker is null, whether closed or never created, fits is always false, so the row
    // falls back to the fixed cut.
    return pickerRowTitle(_accessPoints[row],
                          [picker](const std::string& title) { return picker && picker->rowFits(title); });
}

void AccountMenu::pickerViewDidClose(PickerViewMenu* picker)
{
    // Forgets the picker first, so later titleForRow calls no longer ask it what fits.
    if (picker == _picker)
        _picker = nullptr;
    const std::vector<unsigned> rows = picker ? picker->selectedRows() : std::vector<unsigned>();
    // With no row selected, the stored choice stays unchanged.
    if (!rows.empty()) {
        // A row index beyond the copy stores a default-constructed AccessPoint instead of reading
        // out of range.
        const AccessPoint chosen = rows.front() < _accessPoints.size() ? _accessPoints[rows.front()] : AccessPoint();
        ReportAccessPoint& choice = AppState::getInstance()->reportAccessPoint;
        std::copy(std::begin(chosen.bssid), std::end(chosen.bssid), std::begin(choice.bssid));
        const std::size_t length = std::min<std::size_t>(chosen.ssidLength, sizeof choice.ssid);
        // The buffer is zeroed before the copy, so no bytes of a longer earlier SSID remain: a
        // 4-byte SSID replacing a 10-byte one leaves byte 4 onward at 0.
        std::fill(std::begin(choice.ssid), std::end(choice.ssid), 0);
        std::copy(chosen.ssid, chosen.ssid + length, choice.ssid);
        choice.ssidLength = static_cast<uint8_t>(length);
    }
    setNeedsRefresh();
}

// --- generate ----------------------------------------------------------------------------------

AccountMenu::GenerateInputs AccountMenu::generateInputs() const
{
    AppState* state = AppState::getInstance();
    GenerateInputs in;
    // decideGenerate works from these copies, not from live state.
    in.accessoryConnected = state->accessoryConnected.load();
    in.demoInternalHardware = state->demo.demoInternalHardware != 0;
    in.choiceMade = !isZeroBssid(state->reportAccessPoint.bssid);
    in.displayedBand = state->spectrum_settings.band;
    {
        // The sweep lock is released at the end of this block before the access-point lock is
        // taken, so the two are never held together.
        RetryLock lock(state->sweepMutex);
        const int index = HardwareInfo::bandIndex(in.displayedBand);
        // A band index outside 0 to 3 leaves sweeps and sweepPeriod at 0, and decideGenerate turns
        // that into a Request with no wait.
        if (index >= 0 && index < 4) {
            in.sweeps = state->sweepStore(index).recordCount();
            in.sweepPeriod = state->hardwareInfo.sweepPeriod[index];
        }
    }
    RetryLock lock(state->accessPointMutex);
    // Looks the chosen BSSID up in the live list rather than in the menu's copy, so a network that
    // has left the list since the picker closed is reported as absent.
    if (const AccessPoint* ap = findAccessPoint(state->accessPoints, state->reportAccessPoint.bssid)) {
        in.found = true;
        in.inBand = accessPointInDisplayedBand(ap->band, in.displayedBand);
        // A network outside the displayed band never counts as graded.
        in.graded = in.inBand && ap->graded;
    }
    return in;
}

AccountMenu::GenerateDecision AccountMenu::decideGenerate(const GenerateInputs& in)
{
    GenerateDecision d;
    // Fills the refusal into d and returns it, so each check below is a single return.
    const auto refuse = [&d](const char* title, const char* message) {
        d.kind = GenerateDecision::Refuse;
        d.titleKey = title;
        d.messageKey = message;
        return d;
    };
    // The checks run in this order and the first that fails picks the alert. With no accessory in
    // demo mode and no network chosen, for example, the hardware alert is shown, not the
    // missing-choice one.
    if (!in.accessoryConnected && in.demoInternalHardware)
        return refuse("ACCOUNT_MENU_INTERNAL_HDWR_ALERT_TITLE", "ACCOUNT_MENU_INTERNAL_HDWR_ALERT_MSG");
    if (!in.choiceMade)
        return refuse("ACCOUNT_MENU_NO_SSID_ALERT_TITLE", "ACCOUNT_MENU_NO_SSID_ALERT_MSG");
    // Only displayed bands 0, 1 and 3 can be reported on.
    if (in.displayedBand != 0 && in.displayedBand != 1 && in.displayedBand != 3)
        return refuse("ACCOUNT_MENU_WRONG_BAND_ALERT_TITLE", "ACCOUNT_MENU_WRONG_BAND_ALERT_MSG");
    if (!in.found)
        return refuse("ACCOUNT_MENU_SSID_ABSENT_ALERT_TITLE", "ACCOUNT_MENU_SSID_ABSENT_ALERT_MSG");
    // Band 1 gets the 5 GHz message key; any other band gets the 2.4 GHz one.
    if (!in.inBand)
        return refuse("ACCOUNT_MENU_SSID_BAND_WRONG_ALERT_TITLE",
                      in.displayedBand == 1 ? "ACCOUNT_MENU_SSID_BAND_WRONG_5GHZ_ALERT_MSG"
                                            : "ACCOUNT_MENU_SSID_BAND_WRONG_2_4GHZ_ALERT_MSG");
    // A graded network starts at once; otherwise the report is requested, with a wait alert only
    // when more sweeps are missing.
    if (in.graded) {
        d.kind = GenerateDecision::Start;
        return d;
    }
    d.kind = GenerateDecision::Request;
    // With kSweepsForGrade sweeps or more held, Request is returned with no alert.
    if (in.sweeps >= static_cast<std::size_t>(kSweepsForGrade))
        return d;
    // Missing sweeps times seconds per sweep: 3 missing at 0.4 s gives 1.2 s, which ceil below
    // rounds up to 2 for the alert.
    const float wait = static_cast<float>(kSweepsForGrade - static_cast<int>(in.sweeps)) * in.sweepPeriod;
    // Written as !(wait > 0) so that a zero, negative or NaN wait also gives a plain Request.
    if (!(wait > 0.0f))
        return d;
    d.kind = GenerateDecision::Wait;
    d.titleKey = "ACCOUNT_MENU_WAIT_FOR_UTILIZATION_ALERT_TITLE";
    d.messageKey = "ACCOUNT_MENU_WAIT_FOR_UTILIZATION_ALERT_MSG";
    d.waitSeconds = static_cast<int>(std::ceil(wait));
    return d;
}

void AccountMenu::generateReport()
{
    AppState* state = AppState::getInstance();
    // Counted on every press, even one that is refused.
    state->usageCounters.increment(UsageCounters::SettingsChange);
    const GenerateDecision d = decideGenerate(generateInputs());
    switch (d.kind) {
    case GenerateDecision::Refuse:
        showOkAlert(d.titleKey, d.messageKey);
        break;
    case GenerateDecision::Start:
        // Start does nothing when no SiteEvaluationHost is running.
        if (SiteEvaluationHost* host = SiteEvaluationHost::running())
            host->startSiteEvaluationReport();
        break;
    case GenerateDecision::Request:
        // Only the flag is set here; this menu never clears it.
        state->reportRequested = true;
        break;
    case GenerateDecision::Wait:
        // The message is a format string filled with the whole number of seconds, printed with no
        // decimals. This menu is the delegate, so the Wait button reaches alertViewClickedButton.
        showAlert(localizedString(d.titleKey),
                  formatString(localizedString(d.messageKey).c_str(),
                               formatFloat(static_cast<float>(d.waitSeconds), 0).c_str()),
                  localizedString("ALERTVIEW_CANCEL"), {localizedString("ALERTVIEW_WAIT")}, this);
        break;
    }
    setNeedsRefresh();
}

void AccountMenu::alertViewClickedButton(AlertViewLayer*, int index)
{
    // The wait alert's Wait (the OK alerts have no delegate).
    if (index >= 0)
        AppState::getInstance()->reportRequested = true;
}

void AccountMenu::showOkAlert(const char* titleKey, const char* messageKey)
{
    showAlert(localizedString(titleKey), localizedString(messageKey), "", {localizedString("ALERTVIEW_OK")},
              nullptr);
}

// --- rules -------------------------------------------------------------------------------------

std::string AccountMenu::fieldTitle(const std::string& text)
{
    // A 20-character name ABCDEFGHIJKLMNOPQRST shows as ABCDEFG...NOPQRST.
    return text.empty() ? std::string(" ") : utf8ShortenMiddle(text, 17, 7);
}

std::string AccountMenu::accessPointTitle(const std::string& title)
{
    return utf8ShortenMiddleBytes(title, 25, 11, 11);
}

std::string AccountMenu::pickerRowTitle(const AccessPoint& ap)
{
    return utf8ShortenMiddleBytes(ssidText(ap.ssid, ap.ssidLength) + " " + bssidText(ap.bssid), 29, 4, 23);
}

std::string AccountMenu::pickerRowTitle(const AccessPoint& ap, const std::function<bool(const std::string&)>& fits)
{
    const std::string ssid = ssidText(ap.ssid, ap.ssidLength);
    const std::string bssid = " " + bssidText(ap.bssid);
    // The whole title is tried first; the SSID is cut only when the whole title does not fit.
    if (fits(ssid + bssid))
        return ssid + bssid;
    // The most of the SSID, cut in its middle, that fits: the row grows
    // with every character kept, so the longest that fits is searched for.
    const int length = utf8Length(ssid);
    auto cut = [&](int kept) {
        // The head takes the odd character: keeping 5 of abcdefghij gives abc...ij, followed by
        // the BSSID.
        const int head = (kept + 1) / 2;
        const int tail = kept - head;
        return utf8Truncate(ssid, 0, head) + "..." + utf8Truncate(ssid, length - tail, tail) + bssid;
    };
    std::string longest;
    // Binary search over the kept count from 1 to length - 1, which relies on a title fitting less
    // well as more is kept. Each fit moves low up and each miss moves high down.
    for (int low = 1, high = length - 1; low <= high;) {
        const int kept = low + (high - low) / 2;
        std::string title = cut(kept);
        if (fits(title)) {
            longest = std::move(title);
            low = kept + 1;
        } else {
            high = kept - 1;
        }
    }
    // Never less than the fixed cut, which a narrow row then draws smaller.
    const std::string fixed = pickerRowTitle(ap);
    // Byte sizes are compared. When nothing fits, longest is empty and the fixed cut is returned.
    return longest.size() > fixed.size() ? longest : fixed;
}

bool AccountMenu::nameAccepted(const std::string& name)
{
    // Any of the three bytes anywhere rejects the whole name. UTF-8 multibyte characters never
    // contain these bytes, so other text passes.
    return name.find_first_of(std::string("/\\\x7f")) == std::string::npos;
}
