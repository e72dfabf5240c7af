// Menus in a real window, opened by scripted clicks on two bar-like buttons
// at the screen's edges and read back pixel by pixel: the picker's band and
// wheels, the dimmed backdrop around the menus, the text entry kept inside
// the screen, and a menu taller than the screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AppState.h"
#include "LabelInputMenu.h"
#include "MenuController.h"
#include "MenuFixture.h"
#include "PickerViewMenu.h"
#include "TestMenus.h"
#include "WindowFixture.h"

using namespace cocos2d;
using menutest::clickAt;
using menutest::RecordingOwner;
using menutest::RowsMenu;

namespace {

const Color3B kSceneColour(120, 120, 120);
// The backdrop (25, 25, 25) at 217/255 over the scene.
const int kDimmed = (25 * 217 + 120 * 38) / 255;

int brightness(const fwtest::Pixel& p)
{
    return (p.r + p.g + p.b) / 3;
}

class MenusDrawingTest : public fwtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped())
            return;
        menutest::prepareDirectorForMenus();
        owner = RecordingOwner::create();
        owner->retain();
        owner->rowCounts = {12, 12, 12};
        owner->colours.assign(3, {});
        const unsigned wheelColours[] = {0xFF3030, 0x30FF30, 0xFFFF30};
        for (unsigned c = 0; c < 3; ++c)
            owner->colours[c].assign(12, wheelColours[c]);

        scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(kSceneColour)));
        left = addBarButton("Picker", 50, [this] {
            PickerViewMenu* picker = PickerViewMenu::create();
            picker->setDataSource(owner);
            MenuController::getInstance()->pushMenu(picker, left->getBoundingBox());
            picker->selectRows({6, 2, 11});
        });
        right = addBarButton("Name", 910, [this] {
            LabelInputMenu* entry = LabelInputMenu::create();
            entry->setTitle("FILE NAME: ");
            entry->setText("Capture 1");
            MenuController::getInstance()->pushMenu(entry, right->getBoundingBox());
        });
        director->runWithScene(scene);
        renderFrame(0.0f);
        MenuController::getInstance()->setScene(scene);
    }

    void TearDown() override
    {
        menutest::resetMenuController();
        CC_SAFE_RELEASE(owner);
        WindowFixture::TearDown();
    }

    // A button 100 x 75 at the bottom, centred on x, that acts on release;
    // over the controller's bar, under the menus' backdrop.
    ui::Button* addBarButton(const std::string& title, float x, std::function<void()> action)
    {
        ui::Button* button = MenuLayer::createButton(title, 16);
        button->setContentSize(Size(100, 75));
        button->setPosition(Vec2(x, 37.5f));
        button->addTouchEventListener([action](Ref*, ui::Widget::TouchEventType type) {
            if (type == ui::Widget::TouchEventType::ENDED)
                action();
        });
        scene->addChild(button, MenuController::kMenuBarZOrder + 1);
        return button;
    }

    Scene* scene = nullptr;
    RecordingOwner* owner = nullptr;
    ui::Button* left = nullptr;
    ui::Button* right = nullptr;
};

TEST_F(MenusDrawingTest, ThePickerShowsItsBandAndWheelsOverTheDimmedScene)
{
    clickAt(Vec2(50, 37));
    renderFor(0.7f);
    MenuLayer* menu = MenuController::getInstance()->topMenu();
    auto* picker = dynamic_cast<PickerViewMenu*>(menu);
    ASSERT_NE(picker, nullptr);
    frame.saveIfRequested("picker");

    // Opened upward from the button, 2 points inside the left edge.
    EXPECT_TRUE(picker->getPosition().equals(Vec2(2, 75)));
    const Rect box = picker->getBoundingBox();
    const float bandY = box.getMinY() + 5 + picker->wheelHeight() / 2;

    // Around the menu: the scene dimmed by the backdrop.
    for (const Vec2& p : {Vec2(600, 400), Vec2(box.getMaxX() + 20, bandY), Vec2(150, box.getMaxY() + 30)}) {
        const fwtest::Pixel pixel = frame.at(static_cast<int>(p.x), static_cast<int>(p.y));
        EXPECT_NEAR(pixel.r, kDimmed, 6) << p.x << "," << p.y;
        EXPECT_NEAR(pixel.b, kDimmed, 6) << p.x << "," << p.y;
    }

    for (unsigned c = 0; c < 3; ++c) {
        ui::ListView* wheel = picker->wheel(c);
        const Rect column(wheel->convertToWorldSpace(Vec2::ZERO), wheel->getContentSize());
        // The band's blue across the middle row, at the wheel's left end
        // (away from the centred text), against the row above it.
        const int x = static_cast<int>(column.getMinX() + 4);
        const fwtest::Pixel band = frame.at(x, static_cast<int>(bandY));
        const fwtest::Pixel above = frame.at(x, static_cast<int>(bandY + picker->rowHeight()));
        EXPECT_GT(band.b - band.r, above.b - above.r + 40) << "wheel " << c;
        EXPECT_GT(band.b, band.g) << "wheel " << c;

        // The row in the band is drawn in its wheel's colour.
        int coloured = 0;
        for (int px = static_cast<int>(column.getMinX()); px < static_cast<int>(column.getMaxX()); ++px)
            for (int py = static_cast<int>(bandY - 8); py <= static_cast<int>(bandY + 8); ++py) {
                const fwtest::Pixel p = frame.at(px, py);
                const bool red = p.r > 180 && p.g < 110, green = p.g > 180 && p.r < 110,
                           yellow = p.r > 180 && p.g > 180 && p.b < 110;
                coloured += (c == 0 && red) || (c == 1 && green) || (c == 2 && yellow);
            }
        EXPECT_GT(coloured, 10) << "wheel " << c;

        // Rows scrolled out of the wheel are not drawn above the menu.
        for (int py = static_cast<int>(box.getMaxY()) + 1; py < static_cast<int>(box.getMaxY()) + 120; py += 3)
            for (int px = static_cast<int>(column.getMinX()); px < static_cast<int>(column.getMaxX()); px += 3) {
                const fwtest::Pixel p = frame.at(px, py);
                ASSERT_LT(std::abs(p.r - p.b) + std::abs(p.g - p.b), 12) << "wheel " << c << " at " << px << "," << py;
            }
    }

    // A touch on the backdrop closes the picker.
    clickAt(Vec2(600, 400));
    renderFor(0.7f);
    EXPECT_TRUE(MenuController::getInstance()->menus().empty());
    const fwtest::Pixel after = frame.at(600, 400);
    EXPECT_NEAR(after.r, kSceneColour.r, 3);
}

TEST_F(MenusDrawingTest, TheTextEntryStaysInsideTheRightEdgeAndTakesTyping)
{
    clickAt(Vec2(910, 37));
    renderFor(0.7f);
    auto* entry = dynamic_cast<LabelInputMenu*>(MenuController::getInstance()->topMenu());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->getPosition().equals(Vec2(960 - 2 - 576, 75)));

    ui::EditBox* box = entry->editBox();
    const Vec2 boxOrigin = box->convertToWorldSpace(Vec2::ZERO);
    clickAt(boxOrigin + Vec2(box->getContentSize().width / 2, box->getContentSize().height / 2));
    for (char c : std::string(" (north)"))
        director->getOpenGLView()->handleCharInput(static_cast<unsigned>(c));
    renderFor(0.2f);
    frame.saveIfRequested("text-entry");
    EXPECT_EQ(entry->text(), "Capture 1 (north)");

    // The last two columns of the screen show the backdrop, the menu starts
    // right before them.
    const int y = static_cast<int>(boxOrigin.y + box->getContentSize().height / 2);
    EXPECT_NEAR(brightness(frame.at(959, y)), kDimmed, 6);
    EXPECT_GT(std::abs(brightness(frame.at(956, y)) - kDimmed), 6);
    // The box is a light field near its empty right end.
    const fwtest::Pixel field = frame.at(static_cast<int>(boxOrigin.x + box->getContentSize().width - 20), y);
    EXPECT_GT(brightness(field), 180);
}

TEST_F(MenusDrawingTest, AMenuTallerThanTheScreenScrollsInsideIt)
{
    RowsMenu* tall = RowsMenu::create(30, 2);
    MenuController::getInstance()->pushMenu(tall, right->getBoundingBox());
    renderFor(0.7f);
    EXPECT_FLOAT_EQ(tall->getBoundingBox().getMaxY(), 640);
    // Drag the rows up a little to show the scroll bar moving.
    const Vec2 start(tall->getBoundingBox().getMidX(), 300);
    menutest::pressAt(start);
    for (int i = 1; i <= 10; ++i) {
        renderFrame(1.0f / 60.0f);
        menutest::moveTo(start + Vec2(0, 12.0f * i));
    }
    renderFor(0.3f);
    menutest::releaseAt(start + Vec2(0, 120));
    renderFor(1.5f);
    frame.saveIfRequested("tall-menu");
    EXPECT_GT(tall->scrollView()->getInnerContainerPosition().y,
              tall->scrollView()->getContentSize().height - tall->scrollView()->getInnerContainerSize().height + 60);
}

} // namespace
