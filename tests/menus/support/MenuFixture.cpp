/*
 * Gives each test a director on a headless view, with menu search paths and layout class 3, and a
 * started scene with the shared menu controller attached. TearDown closes the menus and detaches
 * the controller before the director ends. The mouse helpers turn design points into window
 * coordinates for GLView::handleMouseEvent. scrollIntoView shifts a scroll view's inner container
 * until a widget's middle shows.
 */
#include "MenuFixture.h"

#include <algorithm>
#include <cmath>

#include "AppState.h"
#include "HeadlessView.h"
#include "MenuController.h"

using namespace cocos2d;

namespace menutest {

void prepareDirectorForMenus()
{
    // The paths are searched in this order: desktop sd assets, then res, then the default root
    // (the empty entry).
    FileUtils::getInstance()->setSearchPaths({"res/desktop/sd", "res", ""});
    AppState::getInstance()->sizeClass = 3;
}

void resetMenuController()
{
    MenuController* controller = MenuController::getInstance();
    // Menus close while the scene is still set; only then does the controller let go of the scene
    // and its factory.
    controller->closeAllMenus();
    controller->setScene(nullptr);
    controller->setMenuFactory(nullptr);
}

namespace {

void mouse(GLView::MouseEventType type, const Vec2& point)
{
    GLView* view = Director::getInstance()->getOpenGLView();
    const Size frame = view->getFrameSize();
    const Size design = view->getDesignResolutionSize();
    // Window coordinates run down from the top of the frame.
    const float x = point.x * frame.width / design.width;
    // With a 960 x 640 design on a 1920 x 1280 frame, point (100, 40) becomes window point (200,
    // 1200).
    const float y = (design.height - point.y) * frame.height / design.height;
    view->handleMouseEvent(type, x, y);
}

} // namespace

void pressAt(const Vec2& point)
{
    mouse(GLView::MouseEventType::PRESS, point);
}

void moveTo(const Vec2& point)
{
    mouse(GLView::MouseEventType::MOVE, point);
}

void releaseAt(const Vec2& point)
{
    mouse(GLView::MouseEventType::RELEASE, point);
}

void clickAt(const Vec2& point)
{
    // A press and a release at one point, with no move between them.
    pressAt(point);
    releaseAt(point);
}

namespace {

ui::ScrollView* enclosingScrollView(Node* node)
{
    // The search starts at the parent, so a scroll view that is passed in is not taken as its own
    // container.
    for (Node* n = node ? node->getParent() : nullptr; n; n = n->getParent())
        if (auto* view = dynamic_cast<ui::ScrollView*>(n))
            return view;
    return nullptr;
}

} // namespace

void scrollIntoView(ui::Widget* widget)
{
    ui::ScrollView* view = enclosingScrollView(widget);
    if (!view)
        return;
    // The view's box in world space, built from its origin and its content size.
    const Rect visible(view->convertToWorldSpace(Vec2::ZERO), view->getContentSize());
    const Size size = widget->getContentSize();
    const Vec2 point = widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    if (point.y >= visible.getMinY() && point.y <= visible.getMaxY())
        return;
    // Scroll by the distance to the view's middle, within the container's
    // range.
    const float shift = visible.getMidY() - point.y;
    // This is negative when the container is taller: a 300-high view over an 800-high container
    // gives -500, so the position is kept within [-500, 0].
    const float lowest = view->getContentSize().height - view->getInnerContainerSize().height;
    const Vec2 position = view->getInnerContainerPosition();
    view->setInnerContainerPosition(Vec2(position.x, std::clamp(position.y + shift, lowest, 0.0f)));
}

void MenuFixture::SetUp()
{
    director = Director::getInstance();
    director->end();
    director->setOpenGLView(fwtest::HeadlessView::create());
    prepareDirectorForMenus();
    AppState::getInstance()->resetUsageCounters();
    scene = createScene();
    director->runWithScene(scene);
    // One zero-length frame lets the scene start running before the controller is attached.
    director->mainLoop(0.0f);
    controller = MenuController::getInstance();
    controller->setScene(scene);
}

void MenuFixture::TearDown()
{
    resetMenuController();
    director->end();
    // Objects autoreleased during the test are released here, not in the next test.
    AutoreleasePool::getCurrent()->clear();
}

void MenuFixture::step(float dt, int frames)
{
    for (int i = 0; i < frames; ++i)
        director->mainLoop(dt);
}

void MenuFixture::run(float seconds)
{
    // 0.5 s gives 30 frames; the 1e-3 keeps float rounding from adding one.
    const int frames = static_cast<int>(std::ceil(seconds * 60.0f - 1e-3f));
    step(1.0f / 60.0f, frames);
}

} // namespace menutest
