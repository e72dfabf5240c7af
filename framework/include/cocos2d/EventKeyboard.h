/*
 * Carries one key code and whether the key went down or up, as an event of the keyboard type.
 * Keyboard listeners receive the code and the event. Under the dispatcher's modal rule, only
 * listeners inside the topmost modal node get it.
 */
#pragma once
// A key press or release.
#include "cocos2d/Event.h"

namespace cocos2d {

class EventKeyboard : public Event {
public:
    // The framework's key codes. The arrows keep fixed values (up 28,
    // down 29) because stored key bindings and callers compare numbers.
    enum class KeyCode {
        KEY_NONE = 0,
        KEY_PAUSE,
        KEY_SCROLL_LOCK,
        KEY_PRINT,
        KEY_SYSREQ,
        KEY_BREAK,
        KEY_ESCAPE,
        KEY_BACKSPACE,
        KEY_TAB,
        KEY_BACK_TAB,
        KEY_RETURN,
        KEY_CAPS_LOCK,
        KEY_LEFT_SHIFT,
        KEY_RIGHT_SHIFT,
        KEY_LEFT_CTRL,
        KEY_RIGHT_CTRL,
        KEY_LEFT_ALT,
        KEY_RIGHT_ALT,
        KEY_MENU,
        KEY_HYPER,
        KEY_INSERT,
        KEY_HOME,
        KEY_PG_UP,
        KEY_DELETE,
        KEY_END,
        KEY_PG_DOWN,
        // Counting from KEY_NONE = 0 already puts KEY_PG_DOWN at 25, so these values match the
        // sequence. A key added above this line would give KEY_PG_DOWN 26, the same value as
        // KEY_LEFT_ARROW, and the compiler would accept it. Entries below continue from 30
        // (KEY_NUM_LOCK 30, KEY_F1 36).
        KEY_LEFT_ARROW = 26,
        KEY_RIGHT_ARROW = 27,
        KEY_UP_ARROW = 28,
        KEY_DOWN_ARROW = 29,
        KEY_NUM_LOCK,
        KEY_KP_PLUS,
        KEY_KP_MINUS,
        KEY_KP_MULTIPLY,
        KEY_KP_DIVIDE,
        KEY_KP_ENTER,
        KEY_F1,
        KEY_F2,
        KEY_F3,
        KEY_F4,
        KEY_F5,
        KEY_F6,
        KEY_F7,
        KEY_F8,
        KEY_F9,
        KEY_F10,
        KEY_F11,
        KEY_F12,
        KEY_SPACE,
        KEY_APOSTROPHE,
        KEY_COMMA,
        KEY_MINUS,
        KEY_PERIOD,
        KEY_SLASH,
        KEY_SEMICOLON,
        KEY_EQUAL,
        KEY_LEFT_BRACKET,
        KEY_BACK_SLASH,
        KEY_RIGHT_BRACKET,
        KEY_GRAVE,
        // Digits and letters are contiguous (KEY_0 is 60, KEY_A is 70, KEY_Z is 95). KEY_0 + n is
        // digit n, and KEY_A + n is the nth letter from zero.
        KEY_0,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
        KEY_A,
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z,
        // These aliases share their targets' values: KEY_ENTER is 10, like KEY_RETURN, so a switch
        // cannot list both. KEY_SHIFT, KEY_CTRL and KEY_ALT match only the left keys.
        KEY_ENTER = KEY_RETURN,
        KEY_BACK = KEY_ESCAPE,
        KEY_SHIFT = KEY_LEFT_SHIFT,
        KEY_CTRL = KEY_LEFT_CTRL,
        KEY_ALT = KEY_LEFT_ALT,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed)
        : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed)
    {
    }

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

} // namespace cocos2d
