/*
 * Runs the picker menu that lists the data folder's files and renames or deletes them. The wheel
 * is refilled from a fresh folder listing each time it asks for its row count. A button stores in
 * _pendingAction which question is open. The alert answer then reaches answerDelete or
 * answerRename through alertViewClickedButton. A rename passes from onRename through the text
 * entry's close (labelInputMenuDidClose) to a confirmation, keeping the old and new names in
 * _renameFrom and _renameTo in between.
 */
#include "DataLogPickerViewMenu.h"

#include <cstdio>
#include <new>

#include "AppState.h"
#include "DataFileNames.h"
#include "DataFolderFiles.h"
#include "DataFolders.h"
#include "DirectoryListing.h"
#include "LabelInputMenu.h"
#include "Localization.h"
#include "Utf8Text.h"
#include "ValueFormat.h"

using namespace cocos2d;

namespace {

const char* const kUnknownTitle = "[Unknown]";

} // namespace

DataLogPickerViewMenu::~DataLogPickerViewMenu()
{
    // These four were retained in init, which is why they are released here, and they are null
    // when init failed before retaining them.
    CC_SAFE_RELEASE(_buttonsRow);
    CC_SAFE_RELEASE(_deleteButton);
    CC_SAFE_RELEASE(_emailButton);
    CC_SAFE_RELEASE(_renameButton);
}

DataLogPickerViewMenu* DataLogPickerViewMenu::create()
{
    auto* picker = new (std::nothrow) DataLogPickerViewMenu();
    return autoreleaseOnInit(picker, picker && picker->init());
}

bool DataLogPickerViewMenu::init()
{
    if (!PickerViewMenu::init())
        return false;
    setDataSource(this);
    _buttonsRow = createRow();
    _deleteButton = createButton(localizedString("DATALOG_DELETE_BUTTON"), fontSize());
    _emailButton = createButton(localizedString("DATALOG_EMAIL_BUTTON"), fontSize());
    _renameButton = createButton(localizedString("DATALOG_RENAME_BUTTON"), fontSize());
    if (!_buttonsRow || !_deleteButton || !_emailButton || !_renameButton) {
        // Not retained yet: the destructor must not let them go.
        _buttonsRow = nullptr;
        _deleteButton = _emailButton = _renameButton = nullptr;
        return false;
    }
    // Each is retained so that it stays alive for the menu's whole lifetime, matching the releases
    // in the destructor.
    for (Ref* node : std::initializer_list<Ref*>{_buttonsRow, _deleteButton, _emailButton, _renameButton})
        node->retain();
    // Only the ENDED phase of a touch acts. A press that is dragged off does not delete.
    _deleteButton->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
        if (type == ui::Widget::TouchEventType::ENDED)
            onDelete();
    });
    _renameButton->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
        if (type == ui::Widget::TouchEventType::ENDED)
            onRename();
    });
    // The E-mail button gets no listener, so a tap on it does nothing even before it is disabled.
    _buttonsRow->addChild(_deleteButton);
    _buttonsRow->addChild(_emailButton);
    _buttonsRow->addChild(_renameButton);
    addRowAboveWheels(_buttonsRow);
    return true;
}

float DataLogPickerViewMenu::menuWidth(int layoutMode) const
{
    return widthForLayout(layoutMode, 0.9f, 0.6f, 0.5f, 480.0f);
}

void DataLogPickerViewMenu::layoutRow(ui::Layout* row)
{
    if (row != _buttonsRow) {
        PickerViewMenu::layoutRow(row);
        return;
    }
    MenuLayer::layoutRow(row);
    setButtonSelected(_deleteButton, false);
    setButtonSelected(_renameButton, false);
    // Sending files needs a mail program, which the desktop has not.
    disableButton(_emailButton);
}

// --- the wheel ------------------------------------------------------------------

unsigned DataLogPickerViewMenu::numberOfRows(unsigned)
{
    // This runs each time the wheel is rebuilt, so files added or removed outside the menu show
    // up. On failure _files is left empty and the wheel has no rows.
    std::string error;
    if (!DataFolderFiles::list(dataFolderPath(), _files, &error))
        std::fprintf(stderr, "trevalo: cannot list the data folder: %s\n", error.c_str());
    return static_cast<unsigned>(_files.size());
}

std::string DataLogPickerViewMenu::titleForRow(unsigned, unsigned row)
{
    // A row past the current list, for example after a rebuild shrank it, shows the placeholder
    // instead of reading out of range.
    return row < _files.size() ? displayTitle(_files[row], currentLayoutMode()) : kUnknownTitle;
}

std::string DataLogPickerViewMenu::displayTitle(const std::string& name, int layoutMode)
{
    return layoutMode == 0 ? utf8ShortenMiddle(name, 37, 8, 26) : utf8ShortenMiddle(name, 40, 10, 26);
}

std::string DataLogPickerViewMenu::nameUnderBand() const
{
    // The picker is still open: the row nearest the middle now.
    const std::vector<unsigned> rows = currentRows();
    // The band's row is checked against _files because the list may have been reread since the
    // wheel was built.
    if (rows.empty() || rows[0] >= _files.size())
        return {};
    return _files[rows[0]];
}

void DataLogPickerViewMenu::countAction()
{
    setNeedsRefresh();
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
}

// --- delete ----------------------------------------------------------------------

void DataLogPickerViewMenu::onDelete()
{
    // The action is set before the alert opens so that its answer is routed to answerDelete.
    _pendingAction = PendingDelete;
    showAlert(localizedString("DATALOG_DELETE_ALERT_TITLE"), localizedString("DATALOG_DELETE_ALERT_MSG"),
              localizedString("ALERTVIEW_CANCEL"), {localizedString("ALERTVIEW_OK")}, this);
    countAction();
}

void DataLogPickerViewMenu::answerDelete(int index)
{
    // Index 0 is the OK button. Cancel, and any other answer, leaves the file alone.
    if (index != 0)
        return;
    // The name is taken when OK is pressed, not when Delete was tapped, so it is whatever file
    // lies under the band at that moment.
    const std::string name = nameUnderBand();
    // Only a regular file of the data folder goes, never a folder and never
    // what a link points at; a failure says nothing.
    const std::string folder = dataFolderPathToWrite(nullptr);
    // An empty name (no file under the band) or no writable folder skips the removal, but the
    // wheel is still reloaded.
    if (!name.empty() && !folder.empty())
        removeFileInFolder(folder, name);
    reloadData();
}

// --- rename ----------------------------------------------------------------------

void DataLogPickerViewMenu::onRename()
{
    _pendingAction = PendingRename;
    // Clearing first means that, with no file under the band, no stale name from an earlier rename
    // can reach the confirmation. In that case no entry is shown and answerRename would report the
    // missing file.
    _renameFrom.clear();
    const std::string name = nameUnderBand();
    if (!name.empty()) {
        _renameFrom = name;
        LabelInputMenu::pushFromTopEdge(this, name, localizedString("DATALOG_RENAME_LABEL_TITLE"),
                                        localizedString("DATALOG_RENAME_LABEL_PLACEHOLDER"));
    }
    countAction();
}

void DataLogPickerViewMenu::labelInputMenuDidClose(LabelInputMenu* menu)
{
    // Cleared first so that a rejected name never reaches answerRename.
    _renameTo.clear();
    const std::string typed = menu ? menu->text() : std::string();
    // These alerts have no delegate, so their answer never reaches alertViewClickedButton.
    const std::string ok = localizedString("ALERTVIEW_OK");
    switch (DataFileNames::renameTarget(typed)) {
    case DataFileNames::Check::Empty:
        showAlert(localizedString("DATALOG_RENAME_EMPTY_ERROR_ALERT_TITLE"),
                  localizedString("DATALOG_RENAME_EMPTY_ERROR_ALERT_MSG"), "", {ok}, nullptr);
        return;
    case DataFileNames::Check::Invalid:
        showAlert(localizedString("DATALOG_RENAME_INVALID_ERROR_ALERT_TITLE"),
                  localizedString("DATALOG_RENAME_INVALID_ERROR_ALERT_MSG"), "", {ok}, nullptr);
        _pendingAction = PendingNothing;
        return;
    case DataFileNames::Check::Valid:
        break;
    }
    // The confirmation has Yes at index 0 and No at index 1. Its answer goes to answerRename while
    // _pendingAction is still PendingRename.
    _renameTo = typed;
    showAlert(localizedString("DATALOG_RENAME_CONFIRM_ALERT_TITLE"),
              formatString(localizedString("DATALOG_RENAME_CONFIRM_ALERT_MSG").c_str(), _renameFrom.c_str(),
                           _renameTo.c_str()),
              "", {localizedString("ALERTVIEW_YES"), localizedString("ALERTVIEW_NO")}, this);
}

void DataLogPickerViewMenu::answerRename(int index)
{
    if (index != 0)
        return;
    const std::string ok = localizedString("ALERTVIEW_OK");
    if (_renameFrom.empty()) {
        showAlert(localizedString("DATALOG_RENAME_MISSING_FILE_ALERT_TITLE"),
                  localizedString("DATALOG_RENAME_MISSING_FILE_ALERT_MSG"), "", {ok}, nullptr);
        return;
    }
    // An empty _renameTo means no typed name was accepted, so Yes does nothing.
    if (_renameTo.empty())
        return;
    // Never replaces: an existing new name fails and both files stay.
    // Never in a data folder that another program holds either.
    const std::string folder = dataFolderPathToWrite(nullptr);
    if (!folder.empty() && FileUtils::getInstance()->renameFile(folder, _renameFrom, _renameTo)) {
        const std::string done = localizedString("DATALOG_RENAME_SUCCESS_ALERT_MSG");
        // The success message serves as both the alert's title and its text.
        showAlert(done, done, "", {ok}, nullptr);
        reloadData();
    } else {
        showAlert(localizedString("DATALOG_RENAME_ERROR_ALERT_TITLE"), localizedString("DATALOG_RENAME_ERROR_ALERT_MSG"),
                  "", {ok}, nullptr);
    }
}

void DataLogPickerViewMenu::alertViewClickedButton(AlertViewLayer*, int index)
{
    // PendingNothing, and any other value, ignores the answer.
    switch (_pendingAction) {
    case PendingDelete:
        answerDelete(index);
        break;
    case PendingRename:
        answerRename(index);
        break;
    default:
        break;
    }
}
