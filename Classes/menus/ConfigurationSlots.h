#pragma once

#include <functional>

class AppState;

// The user's configuration slots as the settings menu saves, loads and
// resets them. Slot 0 is the one the program keeps on its own at exit; the
// menu offers 1 to 3.
//
// Each operation replaces or takes settings that the data step and the
// accessory threads read, so it holds the state's sweep, access-point and
// power mutexes (AllStateLocks) while it does, and empties the captured
// data with them held: traces of the old settings are not shown under the
// new ones. A save stores what it took once they are let go, and the
// settings file is written on the settings autosave's thread
// (SettingsAutosave::writeFileSoon).
//
// A load or reset then puts the view back in line with the new settings
// and re-arms the accessory: without one attached, a new demo model or
// signal starts the demo's discovery over with its recordings; otherwise
// the device is stopped and gets the settings again (with a scan of the
// networks unless the waterfall alone is shown). In the spectrum view the
// visible level range and the timeline start again at now and the scene
// reads its data anew.
//
// Main thread only; the scene and the accessory delegate are the running
// scene's (SceneServices), skipped when there is none.
class ConfigurationSlots {
public:
    // The slots the user can pick.
    static constexpr int kFirstUserSlot = 1;
    static constexpr int kLastUserSlot = 3;

    // Stores the settings in `slot` and empties the captured data; the
    // file is written beside the frames.
    static void save(int slot);
    // Reads `slot` into the settings (an empty slot gives the defaults,
    // stored there), then as above.
    static void load(int slot);
    // Every setting back to its default, then as above.
    static void reset();

private:
    static void replaceSettings(const std::function<void(AppState&)>& replace);
};
