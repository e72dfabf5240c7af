/*
 * Builds the capture-file picker. init adds a Select/Cancel button row above the wheel and makes
 * the menu its own data source. numberOfComponents re-reads the data folder into _files, and
 * numberOfRows and titleForRow index that list. selectedFilePath maps the row under the band back
 * to a path. The first button press records the choice and pops the menu.
 */
#include "FilePickerViewMenu.h"

#include <new>

#include "AppState.h"
#include "DataFolderFiles.h"
#include "DataFolders.h"
#include "Localization.h"
#include "MenuController.h"
#include "Utf8Text.h"

using namespace cocos2d;

namespace {

// Title for a row past the end of the captured file list.
const char* const kUnknownTitle = "[Unknown]";

} // namespace

FilePickerViewMenu::~FilePickerViewMenu()
{
    CC_SAFE_RELEASE(_buttonsRow);
    CC_SAFE_RELEASE(_selectButton);
    CC_SAFE_RELEASE(_cancelButton);
}

FilePickerViewMenu* FilePickerViewMenu::create()
{
    auto* picker = new (std::nothrow) FilePickerViewMenu();
    return autoreleaseOnInit(picker, picker && picker->init());
}

bool FilePickerViewMenu::init()
{
    if (!PickerViewMenu::init())
        return false;
    setDataSource(this);
    _buttonsRow = createRow();
    _selectButton = createButton(localizedString("FILE_PICKER_SELECT_BUTTON"), fontSize());
    _cancelButton = createButton(localizedString("FILE_PICKER_CANCEL_BUTTON"), fontSize());
    if (!_buttonsRow || !_selectButton || !_cancelButton) {
        // Not retained yet: the destructor must not let them go.
        _buttonsRow = nullptr;
        _selectButton = _cancelButton = nullptr;
        return false;
    }
    // Each retain is balanced by a CC_SAFE_RELEASE in the destructor, so the three widgets stay
    // alive as long as the menu does.
    for (Ref* node : std::initializer_list<Ref*>{_buttonsRow, _selectButton, _cancelButton})
        node->retain();
    _selectButton->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
        if (type == ui::Widget::TouchEventType::ENDED)
            onButton(Select);
    });
    _cancelButton->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
        if (type == ui::Widget::TouchEventType::ENDED)
            onButton(Cancel);
    });
    _buttonsRow->addChild(_selectButton);
    _buttonsRow->addChild(_cancelButton);
    addRowAboveWheels(_buttonsRow);
    return true;
}

float FilePickerViewMenu::menuWidth(int layoutMode) const
{
    return widthForLayout(layoutMode, 0.9f, 0.6f, 0.5f, 480.0f);
}

void FilePickerViewMenu::layoutRow(ui::Layout* row)
{
    if (row != _buttonsRow) {
        PickerViewMenu::layoutRow(row);
        return;
    }
    // The buttons row skips the picker's own row layout and takes MenuLayer's layout directly.
    MenuLayer::layoutRow(row);
    setButtonSelected(_selectButton, false);
    setButtonSelected(_cancelButton, false);
}

void FilePickerViewMenu::onButton(int choice)
{
    // The first press decides; a second one while the picker fades out
    // would close the menu under it.
    if (_choice != NoChoice)
        return;
    _choice = choice;
    setNeedsRefresh();
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
    MenuController::getInstance()->popMenu(true);
}

std::string FilePickerViewMenu::selectedFilePath() const
{
    const std::vector<unsigned> rows = selectedRows();
    // With an empty folder the wheel has zero rows, so this returns an empty path rather than
    // indexing past _files.
    if (rows.empty() || rows[0] >= _files.size())
        return {};
    return dataFolderPath() + _files[rows[0]];
}

unsigned FilePickerViewMenu::numberOfComponents()
{
    // The folder is listed only when the wheel is rebuilt, so row indices keep matching _files
    // until the next rebuild, even if the folder changes meanwhile.
    _files = DataFolderFiles::captureFiles(dataFolderPath());
    return 1;
}

unsigned FilePickerViewMenu::numberOfRows(unsigned)
{
    return static_cast<unsigned>(_files.size());
}

std::string FilePickerViewMenu::titleForRow(unsigned, unsigned row)
{
    return row < _files.size() ? displayTitle(_files[row], currentLayoutMode()) : kUnknownTitle;
}

std::string FilePickerViewMenu::displayTitle(const std::string& name, int layoutMode)
{
    // Names are limited to 37 characters in layout class 0 and to 42 in the other classes.
    return layoutMode == 0 ? utf8ShortenMiddle(name, 37, 17, 17) : utf8ShortenMiddle(name, 42, 19, 20);
}
