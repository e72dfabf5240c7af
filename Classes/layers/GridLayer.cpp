/*
 * Draws a pane's graticule into one retained DrawNode. Each setter stores its value and calls
 * drawGrid only on a change. drawGrid clears the node and rebuilds the grid lines, tics, centre
 * line and frame from the flags, the two origin/spacing pairs and the current content size.
 * Vertical lines always use 10/50 divisions. Horizontal positions use 8/40 divisions unless fixed
 * divisions are off and a primary spacing above 0.2 is set. The forEach helper walks a Scale up to
 * a limit and serves both lines and tics.
 */
#include "GridLayer.h"

#include <cmath>
#include <new>

#include "cocos2d/DrawNode.h"

using namespace cocos2d;

namespace {

const Color4F kFrameColour(0.5f, 0.5f, 0.5f, 1.0f);
const Color4F kMajorGridColour(0.15f, 0.15f, 0.15f, 1.0f);
const Color4F kMinorGridColour(0.1f, 0.1f, 0.1f, 1.0f);
const Color4F kTicColour(0.5f, 0.5f, 0.5f, 1.0f);

// Spacings at or below this select the fixed 8 / 40 divisions.
constexpr float kSmallestSpacing = 0.2f;

// One run of positions: start, start + step, ... while below a limit.
struct Scale {
    double start;
    double step;
};

// Calls fn(v) for v = start, start + step, ... while v < limit. Positions
// far below 0 would be clipped anyway and are skipped in one jump.
template <typename Fn>
void forEach(Scale s, double limit, Fn fn)
{
    // A zero, negative or NaN step, or a non-finite start, draws nothing. This keeps the loop from
    // running forever or going backwards.
    if (!(s.step > 0.0) || !std::isfinite(s.start))
        return;
    double v = s.start;
    if (v < -s.step)
        v += std::floor(-v / s.step) * s.step;
    for (; v < limit; v += s.step)
        fn(static_cast<float>(v));
}

} // namespace

GridLayer* GridLayer::create()
{
    auto* layer = new (std::nothrow) GridLayer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

GridLayer::~GridLayer()
{
    // Balances the retain taken when drawGrid first created the node.
    if (_drawNode)
        _drawNode->release();
}

bool GridLayer::init()
{
    if (!Layer::init())
        return false;
    _primaryOrigin = 0;
    // These spacings only matter once fixed divisions are turned off, because _fixedDivisions
    // starts true.
    _primarySpacing = 400;
    _secondaryOrigin = 0;
    _secondarySpacing = 400;
    drawGrid();
    return true;
}

void GridLayer::setFlag(bool& flag, bool on)
{
    if (flag == on)
        return;
    flag = on;
    drawGrid();
}

void GridLayer::setCrosshairs(bool on) { setFlag(_crosshairs, on); }
void GridLayer::setMajorTics(bool on) { setFlag(_majorTics, on); }
void GridLayer::setMinorTics(bool on) { setFlag(_minorTics, on); }
void GridLayer::setMajorGrid(bool on) { setFlag(_majorGrid, on); }
void GridLayer::setMinorGrid(bool on) { setFlag(_minorGrid, on); }
void GridLayer::setHorizontalLines(bool on) { setFlag(_horizontalLines, on); }
void GridLayer::setVerticalLines(bool on) { setFlag(_verticalLines, on); }
void GridLayer::setSecondaryScale(bool on) { setFlag(_secondaryScale, on); }
void GridLayer::setFixedDivisions(bool on) { setFlag(_fixedDivisions, on); }

void GridLayer::setPrimaryOriginAndSpacing(float origin, float spacing)
{
    // Exact comparison, so the same values passed every frame cause no redraw.
    if (origin == _primaryOrigin && spacing == _primarySpacing)
        return;
    _primaryOrigin = origin;
    _primarySpacing = spacing;
    drawGrid();
}

void GridLayer::setSecondaryOriginAndSpacing(float origin, float spacing)
{
    if (origin == _secondaryOrigin && spacing == _secondarySpacing)
        return;
    _secondaryOrigin = origin;
    _secondarySpacing = spacing;
    drawGrid();
}

void GridLayer::drawGrid()
{
    ++_redrawCount;
    if (!_drawNode) {
        _drawNode = DrawNode::create(2);
        // The node holds a reference of its own alongside the child list's; the destructor drops
        // it.
        _drawNode->retain();
        addChild(_drawNode);
    }
    DrawNode* node = _drawNode;
    node->clear();

    const double W = getContentSize().width;
    const double H = getContentSize().height;
    // Lines run from 1 to W − 1 inside the one-point frame, so the usable span is W − 2. For
    // example, W = 402 gives a major step of 40 and a minor step of 8.
    const Scale majorX{1.0, (W - 2) / 10};
    const Scale minorX{1.0, (W - 2) / 50};

    Scale majorY{1.0, (H - 2) / 8};
    Scale minorY{1.0, (H - 2) / 40};
    Scale majorY2 = majorY;
    Scale minorY2 = minorY;
    // A spacing of 0 (the field default), a negative spacing, anything up to 0.2, or NaN keeps the
    // fixed divisions even with fixed divisions turned off.
    if (!_fixedDivisions && _primarySpacing > kSmallestSpacing) {
        const double spacing = std::fabs(static_cast<double>(_primarySpacing));
        majorY = {_primaryOrigin, spacing};
        // Five minor divisions per major spacing, all starting at the same origin.
        minorY = {_primaryOrigin, spacing / 5};
        // The secondary scale needs a usable step of its own; a zero,
        // tiny or undefined spacing keeps the fixed divisions.
        const double secondary = std::fabs(static_cast<double>(_secondarySpacing));
        if (secondary > kSmallestSpacing) {
            majorY2 = {_secondaryOrigin, secondary};
            minorY2 = {_secondaryOrigin, secondary / 5};
        }
    }

    auto gridLines = [&](const Scale& x, const Scale& y, const Color4F& colour) {
        if (_horizontalLines)
            forEach(y, H - 1, [&](float v) { node->drawLine(Vec2(1, v), Vec2(W - 1, v), colour); });
        if (_verticalLines)
            forEach(x, W - 1, [&](float v) { node->drawLine(Vec2(v, 1), Vec2(v, H - 1), colour); });
    };
    // The minor grid is added before the major grid, so major lines are drawn over minor ones
    // where they coincide.
    if (_minorGrid)
        gridLines(minorX, minorY, kMinorGridColour);
    if (_majorGrid)
        gridLines(majorX, majorY, kMajorGridColour);

    auto tics = [&](const Scale& x, const Scale& y, const Scale& y2, float length) {
        // i selects the tic site. At i = 0 (left and bottom edges) a = 0, so tics point inward
        // only. At i = 2 (right and top edges) b = 0, again inward. At i = 1 (the centre line)
        // tics stick out on both sides, and only with crosshairs on.
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && !_crosshairs)
                continue;
            const float a = i != 0 ? 1.0f : 0.0f;
            const float b = i != 2 ? 1.0f : 0.0f;
            // The centre line is vertical only, so there are no x-position tics at mid-height.
            if (i != 1) {
                const float yc = static_cast<float>((H - 2) * i / 2 + 1);
                forEach(x, W - 1, [&](float v) {
                    node->drawLine(Vec2(v, yc - length * a), Vec2(v, yc + length * b), kTicColour);
                });
            }
            const float xc = static_cast<float>((W - 2) * i / 2 + 1);
            // Only the left edge follows the secondary positions; the centre line and the right
            // edge always use the primary ones.
            const Scale& positions = (i == 0 && _secondaryScale) ? y2 : y;
            forEach(positions, H - 1, [&](float v) {
                node->drawLine(Vec2(xc - length * a, v), Vec2(xc + length * b, v), kTicColour);
            });
        }
    };
    if (_minorTics)
        tics(minorX, minorY, minorY2, 2);
    if (_majorTics)
        tics(majorX, majorY, majorY2, 4);

    // Drawn at W / 2, which equals the centre tic column (W − 2) / 2 + 1.
    if (_crosshairs)
        node->drawLine(Vec2(W / 2, 1), Vec2(W / 2, H - 1), kFrameColour);

    // The frame is added last, so it lies over any grid line ending at the border.
    const Vec2 corners[4] = {Vec2(1, 1), Vec2(W - 1, 1), Vec2(W - 1, H - 1), Vec2(1, H - 1)};
    for (int i = 0; i < 4; ++i)
        node->drawLine(corners[i], corners[(i + 1) % 4], kFrameColour);
}
