// Where wrapped text breaks into lines: the lines the text layout draws for
// a text, a font and a width. Japanese follows the strict rules (no line
// starts with closing punctuation or a small kana, none ends with an opening
// bracket) and keeps its phrases whole where it can; a file name too long
// for a line breaks at its separators before it breaks anywhere.
#include "DrawnLines.h"
#include "support/DrawingTestSupport.h"

#include "cocos2d/FontFreeType.h"
#include "cocos2d/TextLayout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += (out.empty() ? "" : " | ") + line;
    return out;
}

struct Case {
    const char* what;
    const char* text;
    float size;  // the regular font's size
    float width; // the wrapping width
    std::vector<std::string> lines;
};

// The message width of an alert on the desktop: 384 less both margins.
constexpr float kAlert = 354;

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

class TextLineBreaksTest : public ::testing::TestWithParam<Case> {};

TEST_P(TextLineBreaksTest, LinesBreakWhereTheRulesAllow)
{
    const Case& c = GetParam();
    FontFreeType* font = FontFreeType::getFont(drawtest::regularFontPath(), c.size);
    ASSERT_NE(font, nullptr);
    TextLayout layout;
    TextLayout::Options options;
    options.wrapWidth = c.width;
    options.boxWidth = c.width;
    options.hAlign = TextLayout::HAlign::CENTER;
    layout.layout(TextLayout::decodeUtf8(c.text), *font, options);
    const std::vector<std::string> lines = fwtest::drawnLines(layout);
    EXPECT_EQ(lines, c.lines) << "drawn: " << joined(lines) << "\nwanted: " << joined(c.lines);
    for (float width : layout.getLineWidths())
        EXPECT_LE(width, c.width);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLineBreaksTest,
    ::testing::Values(
        // The alert for Switch during a replay: 「。」 does not start the
        // second line alone.
        Case{"switch_during_replay", "表示を切り替える前にライブ表示に戻してください。", 16, kAlert,
             {"表示を切り替える前にライブ表示に戻してくだ", "さい。"}},
        // The report saved with no account name: 「「」 does not end the
        // first line, the file name breaks at a separator, not inside its
        // numbers, and 「しました」 stays whole.
        Case{"report_saved",
             "レポートをデータフォルダーに「 Name_Office-5G_2p4GHz_20240912_161400.pdf」として保存しました。", 16,
             kAlert,
             {"レポートをデータフォルダーに", "「Name_Office-5G_2p4GHz_20240912_", "161400.pdf」として保存しました。"}},
        // A file name longer than the line breaks at its separators.
        Case{"file_name", "Name_Office-5G_2p4GHz_20240912_161400.pdf", 16, 120,
             {"Name_Office-", "5G_2p4GHz_", "20240912_", "161400.pdf"}},
        // A path breaks after its slashes first.
        Case{"path", "保存先: /home/user/Trevalo/Reports/Name_Office-5G_2p4GHz_20240912_161400.pdf", 16, 200,
             {"保存先:/home/user/", "Trevalo/Reports/", "Name_Office-5G_", "2p4GHz_20240912_", "161400.pdf"}},
        // A word without separators longer than the line still breaks,
        // and its brackets stay with it.
        Case{"long_word", "ネットワーク「ABCDEFGHIJKLMNOPQRSTUVWXYZABCD」を選択しました。", 16, 110,
             {"ネットワーク", "「ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZABC", "D」を選択", "しました。"}},
        // Small kana do not start a line.
        Case{"small_kana", "ちょっとキャッシュのファイル", 16, 64, {"ちょっと", "キャッ", "シュの", "ファイル"}},
        // Neither do closing punctuation and the prolonged sound mark.
        Case{"closing_punctuation", "アクセサリー（USB）、バッテリー、充電器。", 16, 80,
             {"アクセサ", "リー", "（USB）、", "バッテ", "リー、", "充電器。"}},
        // A no-break space keeps a figure on the line of its unit, where a
        // space would let "79" end the line and "MB" start the next.
        Case{"figure_and_unit", "whose disk has 79\u00a0MB free", 16, 140, {"whosediskhas", "79\u00a0MBfree"}},
        // A file name with a hyphen moves to the next line whole rather
        // than break after its hyphen.
        Case{"name_with_hyphen", "The capture is read together with \"site.db-wal\" beside it", 16, 340,
             {"Thecaptureisreadtogetherwith", "\"site.db-wal\"besideit"}},
        // An opening bracket does not end a line.
        Case{"opening_bracket", "名前に「/」や「\\」は使用できません。", 16, 64,
             {"名前に", "「/」や", "「\\」は", "使用", "できませ", "ん。"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

} // namespace
