#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "CaptureExport.h"
#include "CaptureOpener.h"
#include "HistoryRecorder.h"
#include "LabelInputMenuDelegate.h"
#include "MenuLayer.h"
#include "PickerViewDelegate.h"

class HistoryStore;
class SavePoint;

// The history menu (menu type 10): leaves the live view to replay a saved
// capture file, goes back to live, opens another file, shows the replay
// bar's trim guide, and saves the recorded history, whole or the trimmed
// range, as a capture file of the data folder.
//
// It only points the main scene's data step at a store and a time range:
// it writes the application state's timeline and replay flag, opens the
// file in the application state's replay store, asks the scene for a data
// reload, and suspends the accessory link while a file is replayed. A file
// is checked and indexed on the capture opener's thread (CaptureOpener)
// first; the view stays as it is until then, the wheels turning, and the
// replay keeps a band or an attenuation the user picks meanwhile
// (SettingsPicks), a band only where the file holds sweeps.
//
// A save is fixed when its button is pressed (the range, the store it
// reads and whether the new file is opened afterwards) and started when the
// name entry closes, even if the replay bar moved meanwhile. A save of the
// live recording marks its point there (HistoryStore::markSave): it holds
// what was recorded up to the click, whatever is recorded, cleared or
// trimmed after it. A name is
// checked first (DataFileNames); nothing is ever replaced. The copy runs on
// the capture saver's thread (CaptureSaver), the wheels turning, and reads
// what was shown when it started even if the view changes meanwhile (live,
// another file); the save buttons rest until it is done.
//
// Main thread only.
class HistoryMenu : public MenuLayer, public LabelInputMenuDelegate, public PickerViewDelegate {
public:
    HistoryMenu() = default;

    bool init() override;
    // The segments of the mode row share its width and touch; the open and
    // save buttons take the whole width, the two trim buttons half each.
    void layoutRow(cocos2d::ui::Layout* row) override;
    // Replay or live selected by the replay flag; the trim-save button is
    // enabled only with the trim guide shown.
    void refresh() override;

    // The name entry of a save closed.
    void labelInputMenuDidClose(LabelInputMenu* menu) override;
    // The capture-file picker closed: a chosen file is opened.
    void pickerViewDidClose(PickerViewMenu* picker) override;

    // Opens the capture file at `path` for replay over the whole of its
    // recorded time, in a frame after the file has been read through on
    // the capture opener's thread. A file that cannot be opened (not a
    // capture, damaged) gives the open-failed alert and the live view:
    // afresh when a file was replayed, as it was when the view was live.
    void openCapture(const std::string& path);
    // Names the save begun with the name typed in the entry (text as
    // typed), or ends it where the name is refused; its alert comes when
    // the copy has taken the name.
    void saveCapture(const std::string& typed);
    // Pushes the capture-file picker, centred on the screen.
    void showCaptureFilePicker();
    // Begin a save of the whole recorded time or of the trim range (which
    // is then opened for replay): asks for the name.
    void onSave();
    void onTrimSave();
    // Back to the live view, when a file is replayed; a file still being
    // opened is not replayed after all.
    void goLive();

    bool exportFromReplay() const { return _exportFromReplay; }
    bool reopenAfterSave() const { return _reopenAfterSave; }
    int64_t exportFrom() const { return _exportFrom; }
    int64_t exportTo() const { return _exportTo; }

    cocos2d::ui::Button* replayButton() const { return _replayButton; }
    cocos2d::ui::Button* liveButton() const { return _liveButton; }
    cocos2d::ui::Button* openButton() const { return _openButton; }
    cocos2d::ui::Button* trimGuideButton() const { return _trimGuideButton; }
    cocos2d::ui::Button* trimSaveButton() const { return _trimSaveButton; }
    cocos2d::ui::Button* saveButton() const { return _saveButton; }

private:
    // What the view showed when a save began: replay or live, and the
    // store's file.
    struct View {
        bool replay;
        uint64_t openings;
    };

    // Asks for the capture name; the range and store are fixed now, and
    // the copy begins (what was recorded up to now, for the live
    // recording), waiting for the name.
    void beginSave(int64_t from, int64_t to, bool reopen);
    // The save begun at the click gets no name: its copy goes.
    void endBegunSave();
    // openCapture without a menu: the capture opener reads the file.
    static void startOpen(const std::string& path);
    // A save's result, on the main thread (the menu may be gone): the
    // saved or save-failed alert; a trim save's file replayed
    // (`reopenFrom`: the store it was saved from) while the view is still
    // as it was when the save began.
    static void saveEnded(const CaptureExport::Failure& failure, const std::string& path, const std::string& name,
                          HistoryStore* reopenFrom, View view);
    // Every history menu open shows what changed.
    static void refreshHistoryMenus();
    // The capture opener's result for `path`: the replay starts, keeping
    // the settings the user picked after the first `picksBefore` picks
    // (those made before the open began), or the open-failed alert. The
    // menu may be gone by then.
    static void replayOpened(const std::string& path, uint32_t picksBefore, CaptureOpener::Result result);
    // The open-failed alert, saying why when the file holds more events
    // than a replay can index.
    static void openFailed(const HistoryRecorder::OpenRefusal& refusal);
    // The timeline at `now` and every marker pinned, and the replayed file
    // closed: what both the live button and a failed open leave.
    static void showLive();
    // The end of every button's action.
    void countAction();
    static void alert(const std::string& titleKey, const std::string& message);
    // The alert of a save that failed, saying why: the name taken after
    // all, a folder that cannot be written, a full disk, or the system's or
    // SQLite's words for anything else.
    static void saveFailed(const CaptureExport::Failure& failure, const std::string& name);

    bool _exportFromReplay = false;
    bool _reopenAfterSave = false;
    // The save begun at the click (CaptureSaver::begin), whose copy waits
    // for the name being typed; or, where it could not begin then, the
    // live recording's point at the click, let go unless the name begins
    // the save.
    bool _saveBegun = false;
    std::shared_ptr<SavePoint> _savePoint;
    int64_t _exportFrom = 0;
    int64_t _exportTo = 0;

    cocos2d::ui::Layout* _modeRow = nullptr;
    cocos2d::ui::Layout* _openRow = nullptr;
    cocos2d::ui::Layout* _trimRow = nullptr;
    cocos2d::ui::Layout* _saveRow = nullptr;
    cocos2d::ui::Button* _replayButton = nullptr;
    cocos2d::ui::Button* _liveButton = nullptr;
    cocos2d::ui::Button* _openButton = nullptr;
    cocos2d::ui::Button* _trimGuideButton = nullptr;
    cocos2d::ui::Button* _trimSaveButton = nullptr;
    cocos2d::ui::Button* _saveButton = nullptr;
};
