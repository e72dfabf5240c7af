#pragma once
// An image widget. With content adaptation on (the default) it is as large
// as its image (or its texture rectangle); off, or with nine-slice scaling
// (which turns it off), the image is stretched to the content size. Not
// touch-enabled unless asked.
#include <memory>
#include <string>

#include "cocos2d/ui/Widget.h"

namespace cocos2d {
namespace ui {

class NineSliceImage;

class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);

    bool init() override;

    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    // Shows only this part of the image (image points, origin top left);
    // its size becomes the natural size.
    void setTextureRect(const Rect& rect);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const;

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    ImageView();
    ~ImageView() override;

    void onSizeChanged() override;

private:
    std::unique_ptr<NineSliceImage> _image;
};

} // namespace ui
} // namespace cocos2d
