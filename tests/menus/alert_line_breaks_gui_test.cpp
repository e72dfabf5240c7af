// A Japanese alert as the user meets it: Switch pressed during a replay in
// the 960 x 640 window shows the alert, whose message wraps by the Japanese
// rules: no line starts with closing punctuation or a small kana, none ends
// with an opening bracket, and no line is wider than the message. The case
// runs in a process of its own (ctest's way), since the text table is
// loaded once per process in the language of its locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AlertViewLayer.h"
#include "AppState.h"
#include "DrawnLines.h"
#include "FileMenuSupport.h"
#include "IdleApplication.h"
#include "Localization.h"
#include "MainScene.h"
#include "MenuBar.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "SceneFixture.h"
#include "WallClock.h"
#include "WindowFixture.h"

using namespace cocos2d;

namespace {

// The label showing `text` below `node`, or null.
Label* labelShowing(Node* node, const std::string& text)
{
    if (auto* label = dynamic_cast<Label*>(node); label && label->getString() == text)
        return label;
    for (Node* child : node->getChildren())
        if (Label* found = labelShowing(child, text))
            return found;
    return nullptr;
}

const std::u32string kNoLineStart = U"。、，．」』）〕】〉》ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶーゝゞヽヾ々・：；？！";
const std::u32string kNoLineEnd = U"「『（〔【〈《";

class AlertLineBreaksTest : public fwtest::WindowFixture {
protected:
    void SetUp() override
    {
        // Before the text table is first asked for.
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
        application = std::make_unique<IdleApplication>();
        WindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(localizedString("MENU_BAR_SWITCH_BUTTON"), "\xe5\x88\x87\xe6\x9b\xbf") // 切替
            << "the text table was loaded in another language before this case chose its own";
        menutest::prepareDirectorForMenus();
        scenetest::resetAppState(nowMilliseconds());
        director->runWithScene(MainScene::create());
        renderFor(0.5f);
    }

    void TearDown() override
    {
        menutest::resetMenuController();
        AppState::getInstance()->replayMode = false;
        WindowFixture::TearDown();
    }

    std::unique_ptr<IdleApplication> application;
};

TEST_F(AlertLineBreaksTest, TheSwitchAlertDuringAReplayBreaksByTheJapaneseRules)
{
    AppState::getInstance()->replayMode = true;
    renderFrame();
    menutest::tap(MenuController::getInstance()->menuBar()->switchButton());
    renderFor(0.5f); // past the fade-in
    const std::vector<AlertViewLayer*> alerts = menutest::alertsIn(director->getRunningScene());
    ASSERT_EQ(alerts.size(), 1u);
    const std::string message = localizedString("MENU_BAR_SWITCH_DURING_PLAYBACK_ALERT_MSG");
    ASSERT_EQ(alerts[0]->getMessage(), message);
    frame.saveIfRequested("ja_960x640_switch_during_replay");

    const Label* label = labelShowing(alerts[0], message);
    ASSERT_NE(label, nullptr);
    std::vector<std::u32string> lines;
    for (const std::string& line : fwtest::drawnLines(label->getTextLayout()))
        lines.push_back(TextLayout::decodeUtf8(line));
    ASSERT_GT(lines.size(), 1u) << "the message is longer than the alert is wide";
    std::u32string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_FALSE(lines[i].empty());
        EXPECT_EQ(kNoLineStart.find(lines[i].front()), std::u32string::npos)
            << "line " << i + 1 << " starts with U+" << std::hex << static_cast<unsigned>(lines[i].front());
        EXPECT_EQ(kNoLineEnd.find(lines[i].back()), std::u32string::npos)
            << "line " << i + 1 << " ends with U+" << std::hex << static_cast<unsigned>(lines[i].back());
        joined += lines[i];
    }
    EXPECT_EQ(joined, TextLayout::decodeUtf8(message)) << "every character drawn once, in order";
    for (float width : label->getTextLayout().getLineWidths())
        EXPECT_LE(width, label->getContentSize().width);
}

} // namespace
