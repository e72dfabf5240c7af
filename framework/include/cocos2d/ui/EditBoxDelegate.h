#pragma once
// Told about the editing of an EditBox. Every notification does nothing
// unless overridden.
#include <string>

namespace cocos2d {
namespace ui {

class EditBox;

class EditBoxDelegate {
public:
    enum class EditBoxEndAction { UNKNOWN, RETURN };

    virtual ~EditBoxDelegate() = default;

    // The box took the keyboard focus.
    virtual void editBoxEditingDidBegin(EditBox* /*editBox*/) {}
    // Typing changed the text.
    virtual void editBoxTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
    // The box lost the focus (Return, a touch elsewhere, or leaving the
    // scene); editBoxReturn follows.
    virtual void editBoxEditingDidEndWithAction(EditBox* /*editBox*/, EditBoxEndAction /*action*/) {}
    virtual void editBoxReturn(EditBox* /*editBox*/) {}
};

} // namespace ui
} // namespace cocos2d
