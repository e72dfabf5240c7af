#pragma once
// One image part of a widget: a nine-slice sprite that either stretches the
// whole image to the size it is given or, with nine-slice on, keeps the
// corners and stretches the edges and centre. The widgets hold several of
// these (normal, pressed and disabled looks, bars and balls).
#include "cocos2d/Rect.h"
#include "cocos2d/Size.h"

#include <string>

namespace cocos2d {
namespace ui {

class Scale9Sprite;

class NineSliceImage {
public:
    NineSliceImage();
    ~NineSliceImage();
    NineSliceImage(const NineSliceImage&) = delete;
    NineSliceImage& operator=(const NineSliceImage&) = delete;

    // The sprite to add to the widget (kept alive by this object as well).
    Scale9Sprite* sprite() const { return _sprite; }

    // Loads an image file; an empty name, or a file that cannot be read,
    // leaves the part without an image. Returns whether an image is loaded.
    bool load(const std::string& file);
    bool isLoaded() const { return _loaded; }
    const std::string& file() const { return _file; }

    void setScale9Enabled(bool enabled);
    // The centre rectangle in image points; Rect::ZERO means thirds.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    // Shows only part of the image (image points, origin top left).
    void setTextureRect(const Rect& rect);

    // The size of the image (or of its texture rectangle).
    Size naturalSize() const;
    // The size of the whole image, whatever the texture rectangle.
    Size imageSize() const;
    // Draws the image at this size, with its bottom left at the origin of
    // the sprite's anchor placement done by the caller.
    void setSize(const Size& size);

    // A bar filled to a fraction of a full size: nine-slice images are
    // sliced to the filled width; plain images show the matching part of
    // the image, stretched. The sprite is hidden when nothing is filled.
    void setFilled(float fraction, const Size& full, bool fromRight = false);

private:
    void applyInsets();

    Scale9Sprite* _sprite = nullptr;
    bool _loaded = false;
    bool _scale9 = false;
    std::string _file;
    Rect _capInsets;
};

} // namespace ui
} // namespace cocos2d
