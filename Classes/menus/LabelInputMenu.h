#pragma once

#include <string>

#include "MenuLayer.h"

class LabelInputMenuDelegate;

// The one-line text entry: a menu with a single row of a title and an edit
// box that fills the rest of the row. An owner pushes it on top of itself to
// ask for a name (a capture file, a data-log file, an account's name and
// address) and reads text() when LabelInputMenuDelegate::labelInputMenuDidClose
// tells it the entry left the screen. Closing it in any way reports the
// current text; there is no separate confirm or cancel. The box has the
// keyboard from the moment the entry opens, and Enter (Return or the
// keypad's) closes the entry as a tap beside it does: a one-line entry is
// done when Enter is pressed, and the box would take no more keys.
//
// Main thread only.
class LabelInputMenu : public MenuLayer, public cocos2d::ui::EditBoxDelegate {
public:
    // The longest text, in characters.
    static constexpr int kMaxLength = 100;

    // Autoreleased; null when init fails.
    static LabelInputMenu* create();
    // A new entry for `delegate` pushed on top of the open menus, centred,
    // its top `topInset` points below the top edge of the screen, with its
    // texts (localized first); null when it cannot be made.
    static LabelInputMenu* pushFromTopEdge(LabelInputMenuDelegate* delegate, const std::string& text,
                                           const std::string& title, const std::string& placeholder,
                                           float topInset = 0.0f);

    bool init() override;
    // The edit box takes the keyboard: what is typed once the entry shows
    // goes into it without a click.
    void onEnter() override;
    // Tells the delegate, then leaves the scene.
    void onExit() override;
    // Enter ended the typing: the entry closes (when it is the menu on
    // top, as it is while it has the keyboard).
    void editBoxEditingDidEndWithAction(cocos2d::ui::EditBox* box,
                                        cocos2d::ui::EditBoxDelegate::EditBoxEndAction action) override;
    // 576 points for layout class 3; 0.75 of the visible width for class 0,
    // 0.6 of it for 1 and 2.
    float menuWidth(int layoutMode) const override;
    // After the base layout, the edit box takes the row's width less the
    // title and the spacing, 10 points short, and is 15 points taller than
    // the font.
    void layoutRow(cocos2d::ui::Layout* row) override;

    // The title before the box (shown as given: localize it first).
    void setTitle(const std::string& title);
    void setText(const std::string& text);
    void setPlaceholder(const std::string& placeholder);
    // Not owned.
    void setDelegate(LabelInputMenuDelegate* delegate) { _delegate = delegate; }
    // The edit box's current text.
    std::string text() const;

    cocos2d::ui::Text* titleLabel() const { return _titleLabel; }
    cocos2d::ui::EditBox* editBox() const { return _editBox; }

protected:
    LabelInputMenu() = default;
    ~LabelInputMenu() override;

private:
    cocos2d::ui::Layout* _row = nullptr;
    cocos2d::ui::Text* _titleLabel = nullptr;
    cocos2d::ui::EditBox* _editBox = nullptr;
    LabelInputMenuDelegate* _delegate = nullptr;
};
