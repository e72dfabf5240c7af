#pragma once
// The density image drawn only where it can show anything. A column's
// cells are reached from row 0 up to its highest reached row and empty
// above it (DensityGrid::columnTops), so the sprite draws, for each run of
// columns, one quad from row 0 up to the run's highest reached row, and
// nothing for runs never reached. On a software renderer the fragments of
// the image are a large part of a frame, and a spectrum's density usually
// fills a small part of its pane.
//
// Without column tops (or flipped) it is a plain sprite of its texture
// rect. Texture rows count from the top of the texture, as the image's
// rows do.
#include <cstdint>
#include <vector>

#include "cocos2d/Sprite.h"

class DensitySprite : public cocos2d::Sprite {
public:
    static DensitySprite* createWithTexture(cocos2d::Texture2D* texture);

    // The highest reached row of each column of the texture rect (-1: none),
    // drawn in runs of `run` columns; an empty list draws the whole rect.
    // Tops that give the same quads change nothing.
    void setColumnTops(const std::vector<int16_t>& tops, int run);

protected:
    DensitySprite() = default;
    void updateGeometry() override;

private:
    // One quad: columns [first, end), rows [0, rows).
    struct Span {
        int first;
        int end;
        int rows;
        bool operator==(const Span& other) const
        {
            return first == other.first && end == other.end && rows == other.rows;
        }
    };
    std::vector<Span> _spans;
    bool _envelope = false;
};
