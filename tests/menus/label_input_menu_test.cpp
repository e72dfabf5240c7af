// The text entry on the headless view: the edit box's size, typing through
// the window's character input, and the text reported when it closes.
#include <gtest/gtest.h>

#include "LabelInputMenu.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "TestMenus.h"
#include "Utf8Text.h"

using namespace cocos2d;
using menutest::clickAt;
using menutest::RecordingOwner;

namespace {

class LabelInputTest : public menutest::MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // The log is reached through a static call, so clearing it first keeps entries from
        // earlier tests out of this one.
        RecordingOwner::log().clear();
        owner = RecordingOwner::create();
        controller->pushMenu(owner, Rect(440, 0, 80, 75));
        run(0.6f);
    }

    LabelInputMenu* open(LabelInputMenuDelegate* delegate)
    {
        LabelInputMenu* entry = LabelInputMenu::create();
        entry->setDelegate(delegate);
        // Nothing runs here, so callers step frames before they measure or type.
        controller->pushMenu(entry, Rect::ZERO);
        return entry;
    }

    // Focuses the box with a click and types the text's characters.
    void type(LabelInputMenu* entry, const std::u32string& text)
    {
        ui::EditBox* box = entry->editBox();
        clickAt(box->convertToWorldSpace(Vec2(box->getContentSize().width / 2, box->getContentSize().height / 2)));
        // An ASSERT in a void helper leaves only this helper, not the test, so no keys are sent to
        // an unfocused box.
        ASSERT_TRUE(box->isEditing());
        for (char32_t c : text)
            director->getOpenGLView()->handleCharInput(static_cast<unsigned>(c));
    }

    RecordingOwner* owner = nullptr;
};

TEST_F(LabelInputTest, TheBoxFillsTheRowAfterTheTitle)
{
    LabelInputMenu* entry = open(owner);
    run(0.6f);
    EXPECT_FLOAT_EQ(entry->getContentSize().width, 576);
    const float title = entry->titleLabel()->getContentSize().width;
    // The box takes the row's 576 points minus the title, two 10-point gaps and 2.5; with a
    // 100-point title it would be 453.5 wide.
    EXPECT_FLOAT_EQ(entry->editBox()->getContentSize().width, 576 - 10 - 2.5f - title - 10);
    EXPECT_FLOAT_EQ(entry->editBox()->getContentSize().height, 31);
    EXPECT_EQ(entry->editBox()->getFontSize(), 16);

    // A longer title leaves the box less room at the next frame.
    entry->setTitle("A MUCH LONGER TITLE: ");
    step(1.0f / 60);
    const float longer = entry->titleLabel()->getContentSize().width;
    ASSERT_GT(longer, title);
    EXPECT_FLOAT_EQ(entry->editBox()->getContentSize().width, 576 - 10 - 2.5f - longer - 10);
}

TEST_F(LabelInputTest, AtMostAHundredCharactersCanBeEntered)
{
    // A one-byte and a two-byte UTF-8 letter show that the limit counts characters, not bytes.
    for (const std::u32string& letter : {std::u32string(U"x"), std::u32string(U"\u00e9")}) {
        LabelInputMenu* entry = open(owner);
        run(0.6f);
        type(entry, std::u32string(105, letter[0]));
        EXPECT_EQ(utf8Length(entry->text()), 100);
        // Each pass pops its entry and runs frames so the next pass opens a fresh one.
        controller->popMenu(false);
        run(0.1f);
    }
}

TEST_F(LabelInputTest, ClosingReportsTheTextInTheBox)
{
    struct Case {
        const char* preset; // null: setText not called
        std::u32string typed;
        const char* reported;
    };
    // These cases cover an empty box, a preset left as it is, and typing appended after a preset.
    for (const Case& c : {Case{nullptr, U"", ""}, Case{"capture", U"", "capture"}, Case{"cap", U"ture 1", "capture 1"}}) {
        SCOPED_TRACE(c.reported);
        RecordingOwner::log().clear();
        LabelInputMenu* entry = open(owner);
        if (c.preset)
            entry->setText(c.preset);
        run(0.6f);
        if (!c.typed.empty())
            type(entry, c.typed);
        controller->popMenu(true);
        run(0.6f);
        EXPECT_EQ(RecordingOwner::log(), (std::vector<std::string>{std::string("text closed '") + c.reported + "'"}));
    }
}

TEST_F(LabelInputTest, WithoutADelegateClosingReportsNothing)
{
    LabelInputMenu* entry = open(nullptr);
    entry->setText("kept");
    run(0.6f);
    controller->closeAllMenus();
    // With no delegate, only the owner's own destruction is logged.
    EXPECT_EQ(RecordingOwner::log(), (std::vector<std::string>{"owner destroyed"}));
}

} // namespace
