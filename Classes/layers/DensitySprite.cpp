/*
 * Builds the density sprite's geometry from per-column top rows. setColumnTops folds columns into
 * runs, takes each run's highest top and merges neighbouring runs of equal height into spans. Only
 * when the spans or the envelope flag change does it call updateGeometry. That emits one quad per
 * span, or falls back to the plain sprite quad when there are no tops or the sprite is flipped.
 */
#include "DensitySprite.h"

#include <algorithm>
#include <new>

#include "cocos2d/Texture2D.h"

using namespace cocos2d;

DensitySprite* DensitySprite::createWithTexture(Texture2D* texture)
{
    auto* sprite = new (std::nothrow) DensitySprite();
    if (sprite && sprite->initWithTexture(texture)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

void DensitySprite::setColumnTops(const std::vector<int16_t>& tops, int run)
{
    std::vector<Span> spans;
    // Tops beyond the texture rect's width are ignored.
    const int columns = std::min(static_cast<int>(tops.size()), static_cast<int>(_rect.size.width));
    const int maxRows = static_cast<int>(_rect.size.height);
    // A run below 1 would stop the loop from ever advancing.
    run = std::max(run, 1);
    for (int first = 0; first < columns; first += run) {
        const int end = std::min(first + run, columns);
        const int top = *std::max_element(tops.begin() + first, tops.begin() + end);
        // A top of -1 gives 0 rows, so an unreached run adds no quad. Tops above the rect are
        // capped at its height.
        const int rows = std::min(top + 1, maxRows);
        if (rows <= 0)
            continue;
        // Runs side by side of the same height are one quad.
        if (!spans.empty() && spans.back().end == first && spans.back().rows == rows)
            spans.back().end = end;
        else
            spans.push_back({first, end, rows});
    }
    // An empty list switches to the whole-rect plain sprite, so the mode is compared as well as
    // the spans. If both are unchanged, the geometry is not rebuilt.
    const bool envelope = !tops.empty();
    if (envelope == _envelope && spans == _spans)
        return;
    _envelope = envelope;
    _spans = std::move(spans);
    updateGeometry();
}

void DensitySprite::updateGeometry()
{
    // A flipped sprite or one with no column tops uses the base sprite's single quad.
    if (!_envelope || _flippedX || _flippedY) {
        Sprite::updateGeometry();
        return;
    }
    _quadTextureSize = _texture ? _texture->getContentSize() : Size::ZERO;
    _vertices.clear();
    _indices.clear();
    // Texture row t lies at content height (rect height - t): row 0 on top.
    const float height = _rect.size.height;
    for (const Span& span : _spans) {
        const auto x = static_cast<float>(span.first);
        const auto width = static_cast<float>(span.end - span.first);
        const auto rows = static_cast<float>(span.rows);
        // The quad sits at the top of the content and samples texture rows from the rect origin
        // down. For example, with a rect height of 256 and a span of 40 rows, content y runs
        // 216..256 and the texture covers rows 0..39 of that rect.
        appendQuad(Rect(x, height - rows, width, rows), Rect(_rect.origin.x + x, _rect.origin.y, width, rows));
    }
    noteChange();
}
