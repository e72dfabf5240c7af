// A menu, table or popover whose image is missing opens without it. The
// start checks only the images it shows itself: one that only these show
// is met, missing, as they open, where it left a table half made and let
// go of pieces it never held, ending the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "BarFixture.h"
#include "ChannelGuidePopoverLayer.h"
#include "DataLogPickerViewMenu.h"
#include "FilePickerViewMenu.h"
#include "LabelInputMenu.h"
#include "MainScene.h"
#include "MenuController.h"
#include "MenuLayer.h"
#include "SSIDTableLayer.h"
#include "SSIDUtilizationTableLayer.h"
#include "TestScratch.h"

namespace fs = std::filesystem;
using namespace cocos2d;

namespace {

class MenuPiecesTest;

struct MissingImage {
    const char* name;
    const char* image; // in res/
    // Opens what shows it; what opened, or null.
    std::function<Node*(MenuPiecesTest&)> open;
};

void PrintTo(const MissingImage& missing, std::ostream* out)
{
    *out << missing.name;
}

class MenuPiecesTest : public menutest::BarFixture {
public:
    void SetUp() override
    {
        BarFixture::SetUp();
        _searchPaths = FileUtils::getInstance()->getSearchPaths();
        run(0.2f);
    }
    void TearDown() override
    {
        FileUtils::getInstance()->setSearchPaths(_searchPaths);
        BarFixture::TearDown();
    }

    // The images are found in a folder that holds every one of the
    // program's but `image` (fonts and texts where they always are).
    void putOutOfReach(const std::string& image)
    {
        FileUtils* files = FileUtils::getInstance();
        const fs::path images = fs::path(files->getDefaultResourceRootPath()) / "res";
        const std::string folder = testsupport::testFolder("menus") + "/res";
        fs::create_directories(folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(images))
            if (entry.path().filename() != image)
                fs::create_symlink(entry.path(), folder / entry.path().filename());
        files->setSearchPaths({folder, ""});
        ASSERT_TRUE(files->fullPathForFilename(image).empty());
    }

    Node* pushed(MenuLayer* menu)
    {
        if (menu)
            controller->pushMenu(menu, Rect::ZERO);
        return menu;
    }

    using BarFixture::run;
    using BarFixture::scene;

private:
    std::vector<std::string> _searchPaths;
};

class MissingMenuImageTest : public MenuPiecesTest, public ::testing::WithParamInterface<MissingImage> {};

const MissingImage kMissing[] = {
    {"AccessPointTableWithoutItsBackground", "MenuBackground.png",
     [](MenuPiecesTest& t) -> Node* {
         t.scene->openSSIDTable();
         return t.scene->ssidTable();
     }},
    {"UtilizationTableWithoutItsBackground", "MenuBackground.png",
     [](MenuPiecesTest& t) -> Node* {
         t.scene->openSSIDUtilizationTable();
         return t.scene->utilizationTable();
     }},
    {"ChannelGuidePopoverWithoutItsCloseIcon", "close_icon.png",
     [](MenuPiecesTest& t) -> Node* {
         ChannelGuidePopoverLayer* popover = ChannelGuidePopoverLayer::create();
         if (popover) {
             t.scene->addChild(popover);
             popover->planText(3, 6, 2426, 2448);
         }
         return popover;
     }},
    {"FilePickerWithoutItsWheel", "wheel.png",
     [](MenuPiecesTest& t) { return t.pushed(FilePickerViewMenu::create()); }},
    {"DataLogManagerWithoutItsDisabledButton", "ButtonDisabled.png",
     [](MenuPiecesTest& t) { return t.pushed(DataLogPickerViewMenu::create()); }},
    {"LabelEntryWithoutItsField", "sliderwhite.png",
     [](MenuPiecesTest&) -> Node* { return LabelInputMenu::pushFromTopEdge(nullptr, "", "Name", "", 0); }},
};

} // namespace

TEST_P(MissingMenuImageTest, OpensWithoutIt)
{
    const MissingImage& missing = GetParam();
    putOutOfReach(missing.image);
    Node* opened = missing.open(*this);
    ASSERT_NE(opened, nullptr);
    run(0.6f);
    EXPECT_TRUE(opened->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Menus, MissingMenuImageTest, ::testing::ValuesIn(kMissing),
                         [](const ::testing::TestParamInfo<MissingImage>& info) { return std::string(info.param.name); });

// What cannot make a piece it cannot go without (a label, its font out of
// reach) is not made, and lets go only of the pieces it held: those it had
// made and not yet held go with the autorelease pool.
TEST_F(MenuPiecesTest, APopoverWithoutItsFontIsNotMade)
{
    FileUtils::getInstance()->setSearchPaths({"res"}); // the fonts are not under it
    EXPECT_EQ(ChannelGuidePopoverLayer::create(), nullptr);
    run(0.1f);
}
