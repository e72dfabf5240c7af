/*
 * Extends DirectorFixture for widget tests. SetUp saves the file search paths, sets {"res", ""},
 * starts an empty scene and keeps the view; TearDown puts the paths back before the director is
 * torn down. The input helpers flip y against the view's frame height, so tests give points with y
 * up. drag and frames step whole 1/60 s frames between events.
 */
#include "WidgetFixture.h"

using namespace cocos2d;

namespace fwtest {

namespace {
const float FRAME = 1.0f / 60.0f;
} // namespace

void WidgetFixture::SetUp()
{
    DirectorFixture::SetUp();
    _savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
    FileUtils::getInstance()->setSearchPaths({"res", ""});
    scene = Scene::create();
    startScene(scene);
    view = director->getOpenGLView();
}

void WidgetFixture::TearDown()
{
    FileUtils::getInstance()->setSearchPaths(_savedSearchPaths);
    DirectorFixture::TearDown();
}

void WidgetFixture::press(const Vec2& point)
{
    view->handleMouseEvent(GLView::MouseEventType::PRESS, point.x, view->getFrameSize().height - point.y);
}

void WidgetFixture::moveTo(const Vec2& point)
{
    view->handleMouseEvent(GLView::MouseEventType::MOVE, point.x, view->getFrameSize().height - point.y);
}

void WidgetFixture::release(const Vec2& point)
{
    view->handleMouseEvent(GLView::MouseEventType::RELEASE, point.x, view->getFrameSize().height - point.y);
}

void WidgetFixture::tap(const Vec2& point)
{
    press(point);
    release(point);
}

void WidgetFixture::drag(const Vec2& from, const Vec2& to, int steps, int restFrames)
{
    press(from);
    frames(1);
    for (int i = 1; i <= steps; ++i) {
        // The fraction is i / steps. With 10 steps it runs 0.1 to 1.0, so the last move lands on
        // to; with 0 steps the loop is skipped and nothing divides.
        moveTo(from.lerp(to, static_cast<float>(i) / steps));
        frames(1);
    }
    frames(restFrames);
    release(to);
}

void WidgetFixture::frames(int count)
{
    step(FRAME, count);
}

void WidgetFixture::type(const std::string& utf8)
{
    // Decodes the UTF-8 into code points and sends each one as a separate character event.
    for (char32_t c : TextLayout::decodeUtf8(utf8))
        view->handleCharInput(static_cast<unsigned int>(c));
}

void WidgetFixture::key(EventKeyboard::KeyCode code)
{
    // Sends a press and then a release, like a single keystroke.
    view->handleKeyEvent(code, true);
    view->handleKeyEvent(code, false);
}

Vec2 WidgetFixture::centreOf(const Node* node)
{
    const Size& size = node->getContentSize();
    // The content rectangle's centre in node space, converted to world space, so the node's anchor
    // and every ancestor's transform apply.
    return node->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

} // namespace fwtest
