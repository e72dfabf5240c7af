#pragma once
// A progress bar: the image drawn over percent of the widget's width from
// the left (or right). With nine-slice scaling the visible part is a
// nine-slice of that width; without it, that part of the image, stretched.
// setColor tints the image.
#include <memory>
#include <string>

#include "cocos2d/ui/Widget.h"

namespace cocos2d {
namespace ui {

class NineSliceImage;

class LoadingBar : public Widget {
public:
    enum class Direction { LEFT, RIGHT };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0);

    bool init() override;

    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    // Clamped to 0..100.
    void setPercent(float percent);
    float getPercent() const { return _percent; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    LoadingBar();
    ~LoadingBar() override;

    void onSizeChanged() override;

private:
    void updateBar();

    std::unique_ptr<NineSliceImage> _bar;
    Direction _direction = Direction::LEFT;
    float _percent = 100;
};

} // namespace ui
} // namespace cocos2d
