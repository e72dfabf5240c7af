#include "HistoryMenu.h"

#include "AccessoryCommunication.h"
#include "AlertViewLayer.h"
#include "AppState.h"
#include "BandCode.h"
#include "CaptureCloser.h"
#include "CaptureOpener.h"
#include "CaptureSaver.h"
#include "CaptureSnapshot.h"
#include "DataFileNames.h"
#include "DataFolders.h"
#include "DirectoryListing.h"
#include "EventTimeIndex.h"
#include "FilePickerViewMenu.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"
#include "LabelInputMenu.h"
#include "Localization.h"
#include "MenuController.h"
#include "SavePoint.h"
#include "SceneServices.h"
#include "ValueFormat.h"

#include <cstring>

using namespace cocos2d;

namespace {

AppState* app()
{
    return AppState::getInstance();
}

// The data step reads the timeline and the store anew, and the accessory
// link pauses while a file is replayed.
void pointSceneAtHistory(bool replaying)
{
    SceneServices* scene = SceneServices::running();
    if (!scene)
        return;
    scene->setNeedsDataReload();
    if (AccessoryCommunication* link = scene->accessoryLink())
        link->setSuspended(replaying);
}

// The replayed file is closed at once; its recorder, with the memory of
// its index (up to 512 MB), is freed beside the frames.
void closeReplay()
{
    if (HistoryStore* replay = app()->replayHistory)
        CaptureCloser::getInstance()->close(replay->closeAndTake());
}

// What is wrong with a capture whose rows a save cannot copy.
const char* unsavableRowsKey(CaptureExport::Failure::Kind kind)
{
    using Failure = CaptureExport::Failure;
    switch (kind) {
    case Failure::EventIds:
        return "CAPTURE_MENU_SAVE_EVENT_IDS_ALERT_MSG";
    case Failure::SharedEventIds:
        return "CAPTURE_MENU_SAVE_SHARED_IDS_ALERT_MSG";
    case Failure::EventValues:
        return "CAPTURE_MENU_SAVE_EVENT_VALUES_ALERT_MSG";
    default:
        return "CAPTURE_MENU_SAVE_SETTINGS_ROWS_ALERT_MSG";
    }
}

// "33,554,432": a count of events, its digits in groups of three.
std::string groupedDigits(uint64_t count)
{
    std::string digits = std::to_string(count);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

// The alert that says why a save waits, up while it waits; held so that
// the save's end takes it down.
AlertViewLayer* saveWaitAlert = nullptr;

void withdrawSaveWaitAlert()
{
    if (!saveWaitAlert)
        return;
    if (saveWaitAlert->getParent())
        saveWaitAlert->dismissWithButton(-1);
    saveWaitAlert->release();
    saveWaitAlert = nullptr;
}

// A save of the live database waits for readings recorded before its click
// that its writer has not yet written: the alert says what holds them up,
// and goes once they are written (`remaining` 0) and the copy goes on.
void showSaveWaiting(RecordQueue::Cause cause, uint64_t remaining)
{
    withdrawSaveWaitAlert();
    if (remaining == 0)
        return;
    const bool locked = cause == RecordQueue::Cause::Locked;
    const std::string where = tempFolderLocation() + "history.db";
    const std::string message =
        remaining == 1
            ? formatString(localizedString(locked ? "CAPTURE_MENU_SAVE_WAITING_LOCKED_ONE_ALERT_MSG"
                                                  : "CAPTURE_MENU_SAVE_WAITING_SLOW_ONE_ALERT_MSG")
                               .c_str(),
                           where.c_str())
            : formatString(localizedString(locked ? "CAPTURE_MENU_SAVE_WAITING_LOCKED_ALERT_MSG"
                                                  : "CAPTURE_MENU_SAVE_WAITING_SLOW_ALERT_MSG")
                               .c_str(),
                           groupedDigits(remaining).c_str(), where.c_str());
    saveWaitAlert = AlertViewLayer::create(localizedString("CAPTURE_MENU_SAVE_WAITING_ALERT_TITLE"), message, "",
                                           {localizedString("ALERTVIEW_OK")});
    if (!saveWaitAlert)
        return;
    saveWaitAlert->retain();
    saveWaitAlert->show();
}

// The megabyte of the figures told of a disk.
constexpr uint64_t kMegabyte = uint64_t{1} << 20;

// The sentence that says what lies beside a capture whose copy was not
// made: its latest rows, or what undoes a change that did not end.
std::string besideTheFile(const HistoryRecorder::OpenRefusal& refusal)
{
    return localizedString(refusal.companion == CaptureFile::Companion::UnfinishedJournal
                               ? "CAPTURE_MENU_OPEN_JOURNAL_BESIDE_MSG"
                               : "CAPTURE_MENU_OPEN_LOG_BESIDE_MSG");
}

// The name of the file at `path`, without its folder.
std::string fileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why a file beside a capture cannot be read with it, or the capture
// itself (`own`) is not read.
std::string besideFaultReason(const CaptureFile::BesideFault& fault, bool own = false)
{
    switch (fault.kind) {
    case CaptureFile::BesideFault::Link:
        return localizedString(own ? "CAPTURE_MENU_OPEN_LINK_REASON" : "CAPTURE_MENU_OPEN_BESIDE_LINK_REASON");
    case CaptureFile::BesideFault::NotRegularFile:
        return localizedString("CAPTURE_MENU_OPEN_BESIDE_NOT_REGULAR_REASON");
    default:
        return std::strerror(fault.error);
    }
}

} // namespace

bool HistoryMenu::init()
{
    if (!MenuLayer::init())
        return false;
    _modeRow = addMenuRow();
    _replayButton = addSegment(_modeRow, localizedString("CAPTURE_MENU_REPLAY_BUTTON"), SegmentPosition::Start, [this] {
        if (!app()->replayMode.load())
            showCaptureFilePicker();
        countAction();
    });
    _liveButton = addSegment(_modeRow, localizedString("CAPTURE_MENU_LIVE_BUTTON"), SegmentPosition::End, [this] {
        goLive();
        countAction();
    });
    _openRow = addMenuRow();
    _openButton = addButton(_openRow, localizedString("CAPTURE_MENU_OPEN_BUTTON"), [this] {
        showCaptureFilePicker();
        countAction();
    });
    _trimRow = addMenuRow();
    _trimGuideButton = addButton(_trimRow, localizedString("CAPTURE_MENU_TRIM_GUIDE_BUTTON"), [this] {
        app()->replayTrimGuide = !app()->replayTrimGuide.load();
        countAction();
    });
    _trimSaveButton = addButton(_trimRow, localizedString("CAPTURE_MENU_TRIM_SAVE_BUTTON"), [this] {
        onTrimSave();
        countAction();
    });
    _saveRow = addMenuRow();
    _saveButton = addButton(_saveRow, localizedString("CAPTURE_MENU_SAVE_LABEL_BUTTON"), [this] {
        onSave();
        countAction();
    });
    return _replayButton && _liveButton && _openButton && _trimGuideButton && _trimSaveButton && _saveButton;
}

void HistoryMenu::layoutRow(ui::Layout* row)
{
    MenuLayer::layoutRow(row);
    if (!row)
        return;
    const float width = innerWidth();
    if (row == _modeRow) {
        setWidgetMargin(_replayButton, ui::Margin::ZERO);
        setWidgetWidth(_replayButton, width * 0.5f);
        setWidgetWidth(_liveButton, width * 0.5f);
    } else if (row == _openRow) {
        setWidgetWidth(_openButton, width);
    } else if (row == _trimRow) {
        const float half = (width - itemSpacing()) * 0.5f;
        setWidgetWidth(_trimGuideButton, half);
        setWidgetWidth(_trimSaveButton, half);
    } else if (row == _saveRow) {
        setWidgetWidth(_saveButton, width);
    }
}

void HistoryMenu::refresh()
{
    MenuLayer::refresh();
    const bool replay = app()->replayMode.load();
    setButtonSelected(_replayButton, replay);
    setButtonSelected(_liveButton, !replay);
    if (app()->replayTrimGuide.load()) {
        setButtonSelected(_trimGuideButton, true);
        setButtonSelected(_trimSaveButton, false);
    } else {
        setButtonSelected(_trimGuideButton, false);
        disableButton(_trimSaveButton);
    }
    setButtonSelected(_saveButton, false);
    // One save at a time: both save buttons rest while one runs.
    if (CaptureSaver::getInstance()->busy()) {
        disableButton(_trimSaveButton);
        disableButton(_saveButton);
    }
}

void HistoryMenu::countAction()
{
    setNeedsRefresh();
    app()->usageCounters.increment(UsageCounters::SettingsChange);
}

// --- replay and live ------------------------------------------------------------------

void HistoryMenu::showCaptureFilePicker()
{
    FilePickerViewMenu* picker = FilePickerViewMenu::create();
    if (!picker)
        return;
    picker->setAnchorPoint(Vec2(0.5f, 0.5f));
    picker->setIgnoreAnchorPointForPosition(false);
    picker->setDelegate(this);
    Director* director = Director::getInstance();
    MenuController::getInstance()->pushMenuAt(picker, director->getVisibleOrigin() + director->getVisibleSize() / 2);
}

void HistoryMenu::pickerViewDidClose(PickerViewMenu* picker)
{
    auto* files = dynamic_cast<FilePickerViewMenu*>(picker);
    if (files && files->choice() == FilePickerViewMenu::Select) {
        const std::string path = files->selectedFilePath();
        if (!path.empty())
            openCapture(path);
    }
    setNeedsRefresh();
}

void HistoryMenu::goLive()
{
    CaptureOpener::getInstance()->cancel();
    if (app()->replayMode.load())
        showLive();
}

void HistoryMenu::showLive()
{
    AppState* state = app();
    state->startTimelineAt(MenuController::getInstance()->now());
    state->replayMode = false;
    // A replay left paused would hold the live play position still.
    state->replayPaused = 0;
    pointSceneAtHistory(false);
    // The replay has ended: its file is let go, with the memory of its
    // index, once a save that still reads it is done.
    closeReplay();
}

void HistoryMenu::openCapture(const std::string& path)
{
    startOpen(path);
    setNeedsRefresh();
}

void HistoryMenu::startOpen(const std::string& path)
{
    // Opening reads the whole file (to index its event times): that runs
    // beside the frames, and the view stays as it is until it is done.
    // What the user picks meanwhile is told from the picks made so far.
    const uint32_t picksBefore = app()->settingsPicks.count();
    CaptureOpener::getInstance()->open(path, [path, picksBefore](CaptureOpener::Result result) {
        replayOpened(path, picksBefore, std::move(result));
    });
}

void HistoryMenu::refreshHistoryMenus()
{
    for (MenuLayer* menu : MenuController::getInstance()->menus())
        if (auto* history = dynamic_cast<HistoryMenu*>(menu))
            history->setNeedsRefresh();
}

void HistoryMenu::replayOpened(const std::string& path, uint32_t picksBefore, CaptureOpener::Result result)
{
    AppState* state = app();
    const bool wasReplaying = state->replayMode.load();
    closeReplay();
    state->replayMode = false;
    if (!state->replayHistory)
        HistoryStore::createAppStores();

    // The menu that asked may have closed meanwhile; one that is open shows
    // the outcome.
    HistoryStore* store = state->replayHistory;
    if (!store || !store->adopt(std::move(result.recorder), path)) {
        openFailed(result.refusal);
        // From a replay, live starts afresh as with the live button. From
        // live, the timeline stays as it is: starting it anew would leave
        // what was recorded so far outside every save and let the live
        // database's trimming drop it, all for a file that did not open.
        if (wasReplaying)
            showLive();
        else
            pointSceneAtHistory(false);
        refreshHistoryMenus();
        return;
    }
    int64_t first = store->earliestEventTimestamp();
    int64_t last = store->latestEventTimestamp();
    if (first < 0)
        first = last;
    if (last < 0)
        last = first;
    if (first < 0)
        first = last = 0;
    state->recordedStart = first;
    state->recordedEnd = last;
    state->replayPosition = first;
    state->replayFrom = first;
    state->replayTo = last;
    // A band or an attenuation the user picked while the file was read
    // stays as picked, whatever a replay playing meanwhile set by itself:
    // the replay restores only the other settings from the file. A band
    // stays only where the file holds sweeps: on another it would show
    // nothing.
    const SettingsPicks& picks = state->settingsPicks;
    uint8_t keeps = picks.pickedSince(picksBefore);
    if ((keeps & SettingsPicks::Band) &&
        !store->holdsSweepsOf(BandCode::fromSettings(picks.band(), picks.subBand())))
        keeps &= static_cast<uint8_t>(~SettingsPicks::Band);
    picks.restore(keeps, *state);
    state->replayKeeps = keeps;
    state->replayMode = true;
    state->fromAtStart = true;
    state->toAtEnd = true;
    state->waterfallSpan = AppState::kDefaultWaterfallSpanMs;
    state->atAtEnd = false;
    pointSceneAtHistory(true);
    refreshHistoryMenus();
}

void HistoryMenu::openFailed(const HistoryRecorder::OpenRefusal& refusal)
{
    using Refusal = HistoryRecorder::OpenRefusal;
    std::string message;
    switch (refusal.kind) {
    case Refusal::TooManyEvents:
        message = formatString(localizedString("CAPTURE_MENU_OPEN_TOO_LARGE_ALERT_MSG").c_str(),
                               groupedDigits(refusal.events).c_str(),
                               groupedDigits(EventTimeIndex::maximumEvents()).c_str());
        break;
    case Refusal::OutOfMemory:
        message = localizedString("CAPTURE_MENU_OPEN_NO_MEMORY_ALERT_MSG");
        break;
    case Refusal::Changed:
        message = localizedString("CAPTURE_MENU_OPEN_CHANGED_ALERT_MSG");
        break;
    case Refusal::BeingWritten:
        message = localizedString("CAPTURE_MENU_OPEN_BEING_WRITTEN_ALERT_MSG");
        break;
    case Refusal::NoCopy:
        message = refusal.failure.diskFull
                      ? formatString(localizedString("CAPTURE_MENU_OPEN_NO_ROOM_ALERT_MSG").c_str(),
                                     besideTheFile(refusal).c_str())
                      : formatString(localizedString("CAPTURE_MENU_OPEN_NO_COPY_ALERT_MSG").c_str(),
                                     besideTheFile(refusal).c_str(), refusal.failure.reason.c_str());
        break;
    case Refusal::TooLittleRoom:
        // In whole megabytes: the copy rounded up, the room free down.
        message = formatString(localizedString("CAPTURE_MENU_OPEN_TOO_LITTLE_ROOM_ALERT_MSG").c_str(),
                               besideTheFile(refusal).c_str(),
                               groupedDigits((refusal.copyBytes + kMegabyte - 1) / kMegabyte).c_str(),
                               groupedDigits(refusal.freeBytes / kMegabyte).c_str(),
                               groupedDigits(CaptureSnapshot::kRoomKeptForRecording / kMegabyte).c_str());
        break;
    case Refusal::NotRegularFile:
        message = formatString(localizedString("CAPTURE_MENU_OPEN_NOT_REGULAR_ALERT_MSG").c_str(),
                               fileName(refusal.beside.path).c_str(), besideFaultReason(refusal.beside, true).c_str());
        break;
    case Refusal::UnreadableBeside:
        message = formatString(localizedString("CAPTURE_MENU_OPEN_BESIDE_UNREADABLE_ALERT_MSG").c_str(),
                               fileName(refusal.beside.path).c_str(), besideFaultReason(refusal.beside).c_str());
        break;
    case Refusal::DamagedBeside:
        // The file that made the claim: the log or journal, or the log's
        // index, which holds no pages of its own.
        message = formatString(localizedString(refusal.byIndex ? "CAPTURE_MENU_OPEN_INDEX_DAMAGED_ALERT_MSG"
                                                               : "CAPTURE_MENU_OPEN_BESIDE_DAMAGED_ALERT_MSG")
                                   .c_str(),
                               besideTheFile(refusal).c_str(), fileName(refusal.beside.path).c_str());
        break;
    default:
        message = localizedString("CAPTURE_MENU_OPEN_FAILED_ALERT_MSG");
        break;
    }
    alert("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE", message);
}

// --- saving -----------------------------------------------------------------------------

void HistoryMenu::onSave()
{
    beginSave(app()->recordedStart.load(), app()->recordedEnd.load(), false);
}

void HistoryMenu::onTrimSave()
{
    beginSave(app()->replayFrom.load(), app()->replayTo.load(), true);
}

void HistoryMenu::beginSave(int64_t from, int64_t to, bool reopen)
{
    _exportFromReplay = app()->replayMode.load();
    _exportFrom = from;
    _exportTo = to;
    _reopenAfterSave = reopen;
    // The copy begins now, while the name is typed: of the live recording,
    // what was recorded of the range up to the click (its point).
    AppState* state = app();
    HistoryStore* store = _exportFromReplay ? state->replayHistory : state->liveHistory;
    std::shared_ptr<SavePoint> point;
    if (!_exportFromReplay && store)
        point = store->markSave(from, to);
    std::string refusal;
    const std::string folder = dataFolderPathToWrite(&refusal);
    _savePoint.reset();
    _saveBegun = store && store->isOpen() && !folder.empty() &&
                 CaptureSaver::getInstance()->begin(store, folder, from, to, point);
    // Where it cannot begin now, the name may still begin it, from the
    // click's point.
    if (!_saveBegun)
        _savePoint = std::move(point);

    if (!LabelInputMenu::pushFromTopEdge(this, "", localizedString("CAPTURE_MENU_SAVE_LABEL_TITLE"),
                                         localizedString("CAPTURE_MENU_SAVE_LABEL_PLACEHOLDER")))
        endBegunSave();
}

void HistoryMenu::endBegunSave()
{
    // The save buttons rest until the copy has gone.
    if (_saveBegun)
        CaptureSaver::getInstance()->cancel(refreshHistoryMenus);
    _saveBegun = false;
    setNeedsRefresh();
}

void HistoryMenu::labelInputMenuDidClose(LabelInputMenu* menu)
{
    saveCapture(menu ? menu->text() : std::string());
}

void HistoryMenu::saveCapture(const std::string& typed)
{
    setNeedsRefresh();
    // Let go as this returns, unless the save takes it.
    std::shared_ptr<SavePoint> point = std::move(_savePoint);
    std::string name;
    switch (DataFileNames::captureFileName(typed, &name)) {
    case DataFileNames::Check::Empty:
        endBegunSave();
        alert("CAPTURE_MENU_EMPTY_FILENAME_ALERT_TITLE", localizedString("CAPTURE_MENU_EMPTY_FILENAME_ALERT_MSG"));
        return;
    case DataFileNames::Check::Invalid:
        endBegunSave();
        alert("CAPTURE_MENU_INVALID_FILENAME_ALERT_TITLE",
              localizedString("CAPTURE_MENU_INVALID_FILENAME_ALERT_MSG"));
        return;
    case DataFileNames::Check::Valid:
        break;
    }
    std::string refusal;
    const std::string folder = dataFolderPathToWrite(&refusal);
    if (folder.empty()) {
        endBegunSave();
        CaptureExport::Failure failure;
        failure.kind = CaptureExport::Failure::Other;
        failure.detail = refusal;
        saveFailed(failure, name);
        return;
    }
    const std::string path = folder + name;
    // Anything at the name counts (a folder, a link, even a dangling one):
    // a save never replaces an entry of the data folder.
    if (pathEntryExists(path)) {
        endBegunSave();
        alert("CAPTURE_MENU_FILE_EXISTS_ALERT_TITLE",
              formatString(localizedString("CAPTURE_MENU_FILE_EXISTS_ALERT_MSG").c_str(), name.c_str()));
        return;
    }
    AppState* state = app();
    HistoryStore* store = _exportFromReplay ? state->replayHistory : state->liveHistory;
    const bool reopen = _reopenAfterSave;
    _reopenAfterSave = false;
    const bool begun = _saveBegun;
    _saveBegun = false;
    if (!store || (!begun && !store->isOpen())) {
        saveFailed(CaptureExport::Failure(), name);
        return;
    }
    // The copy runs beside the frames, from what was shown as Save was
    // clicked, whatever the view shows by the time it ends. Its move into
    // place refuses an existing name: a file that appeared since the check
    // above fails the save rather than being replaced.
    const View view{state->replayMode.load(), store->openings()};
    CaptureSaver::Saved saved = [path, name, reopen, store, view](const CaptureExport::Failure& failure) {
        saveEnded(failure, path, name, reopen ? store : nullptr, view);
    };
    // A save that could not begin at the click (the saver was busy, the
    // data folder could not be had) begins now, named at once.
    const bool started =
        begun ? CaptureSaver::getInstance()->finish(path, std::move(saved), showSaveWaiting)
              : CaptureSaver::getInstance()->save(store, path, _exportFrom, _exportTo, std::move(saved), showSaveWaiting,
                                                  std::move(point));
    if (!started)
        saveFailed(CaptureExport::Failure(), name);
}

void HistoryMenu::saveEnded(const CaptureExport::Failure& failure, const std::string& path, const std::string& name,
                            HistoryStore* reopenFrom, View view)
{
    withdrawSaveWaitAlert();
    refreshHistoryMenus();
    if (failure.kind != CaptureExport::Failure::None) {
        saveFailed(failure, name);
        return;
    }
    alert("CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE", localizedString("CAPTURE_MENU_SAVE_SUCCESS_ALERT_MSG"));
    // A trim save replays the new file, unless the view has left the
    // replay it was saved from, or another file is opened or opening, since
    // the save began (live, another file, a switch of view or of
    // configuration): the latest action wins.
    AppState* state = app();
    if (reopenFrom && state->replayMode.load() == view.replay && reopenFrom->openings() == view.openings &&
        !CaptureOpener::getInstance()->busy())
        startOpen(path);
}

void HistoryMenu::saveFailed(const CaptureExport::Failure& failure, const std::string& name)
{
    using Failure = CaptureExport::Failure;
    switch (failure.kind) {
    case Failure::Exists:
        alert("CAPTURE_MENU_FILE_EXISTS_ALERT_TITLE",
              formatString(localizedString("CAPTURE_MENU_FILE_EXISTS_ALERT_MSG").c_str(), name.c_str()));
        return;
    case Failure::NotWritable:
        alert("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE",
              formatString(localizedString("CAPTURE_MENU_SAVE_NOT_WRITABLE_ALERT_MSG").c_str(),
                           failure.detail.c_str()));
        return;
    case Failure::DiskFull:
        alert("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE", localizedString("CAPTURE_MENU_SAVE_DISK_FULL_ALERT_MSG"));
        return;
    case Failure::Changed:
        alert("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE", localizedString("CAPTURE_MENU_SAVE_CHANGED_ALERT_MSG"));
        return;
    case Failure::EventIds:
    case Failure::SharedEventIds:
    case Failure::EventValues:
    case Failure::SettingsRows:
        alert("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE", localizedString(unsavableRowsKey(failure.kind)));
        return;
    case Failure::Unrecorded:
        alert("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE",
              failure.eventsMissing == 1
                  ? formatString(localizedString("CAPTURE_MENU_SAVE_UNRECORDED_ONE_ALERT_MSG").c_str(),
                                 failure.detail.c_str())
                  : formatString(localizedString("CAPTURE_MENU_SAVE_UNRECORDED_ALERT_MSG").c_str(),
                                 groupedDigits(static_cast<uint64_t>(failure.eventsMissing)).c_str(),
                                 failure.detail.c_str()));
        return;
    case Failure::Incomplete:
        alert("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE",
              formatString(localizedString("CAPTURE_MENU_SAVE_INCOMPLETE_ALERT_MSG").c_str(),
                           groupedDigits(static_cast<uint64_t>(failure.eventsWritten)).c_str(),
                           groupedDigits(static_cast<uint64_t>(failure.eventsInRange)).c_str()));
        return;
    default:
        alert("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE",
              failure.detail.empty() ? localizedString("CAPTURE_MENU_SAVE_FAILED_ALERT_MSG")
                                     : formatString(localizedString("CAPTURE_MENU_SAVE_ERROR_ALERT_MSG").c_str(),
                                                    failure.detail.c_str()));
        return;
    }
}

void HistoryMenu::alert(const std::string& titleKey, const std::string& message)
{
    // No answer is awaited, so the alert needs no menu behind it.
    if (AlertViewLayer* shown = AlertViewLayer::create(localizedString(titleKey), message, "",
                                                       {localizedString("ALERTVIEW_OK")}))
        shown->show();
}
