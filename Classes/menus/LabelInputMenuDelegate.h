#pragma once

class LabelInputMenu;

// The owner of a text entry learns through this that the entry left the
// screen, however it was closed (a tap beside it, Enter, all menus
// dismissed); it reads LabelInputMenu::text there. There is no separate
// confirm or cancel.
class LabelInputMenuDelegate {
public:
    virtual ~LabelInputMenuDelegate() = default;

    virtual void labelInputMenuDidClose(LabelInputMenu* menu) { (void)menu; }
};
