#pragma once
// A nine-slice sprite: the image is cut by its cap insets into corners that
// keep their size, edges stretched along one axis and a centre stretched
// along both, so the image can take any content size. Without explicit
// insets the image is cut in thirds. When the content size is smaller
// than the two caps together, the caps shrink in proportion.
#include "cocos2d/Sprite.h"

namespace cocos2d {
namespace ui {

class Scale9Sprite : public Sprite {
public:
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& filename);
    // capInsets: the centre rectangle in image points (origin top left).
    static Scale9Sprite* create(const std::string& filename, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& filename);

    using Sprite::initWithFile;
    virtual bool initWithFile(const std::string& filename, const Rect& rect, const Rect& capInsets);

    // The centre rectangle; Rect::ZERO means the middle third each way.
    void setCapInsets(const Rect& capInsets);
    Rect getCapInsets() const;
    void setInsetLeft(float inset);
    void setInsetTop(float inset);
    void setInsetRight(float inset);
    void setInsetBottom(float inset);
    float getInsetLeft() const;
    float getInsetTop() const;
    float getInsetRight() const;
    float getInsetBottom() const;

    // The image's own size, whatever the content size.
    const Size& getOriginalSize() const { return _rect.size; }
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }

protected:
    Scale9Sprite() = default;
    ~Scale9Sprite() override = default;
    void updateGeometry() override;

private:
    Rect _capInsets;
};

} // namespace ui
} // namespace cocos2d
