#pragma once
// A push button: normal, pressed and disabled images (each optional) and a
// title label.
//
// Looks: highlighted shows the pressed image, or, without one, the normal
// image and the title scaled up by the zoom scale (0.1 by default); not
// bright shows the disabled image, or, without one, the normal image in
// grey. With content adaptation on (the default) the button is as large as
// its normal image, or as its title when it has no image; nine-slice
// scaling turns adaptation off so setContentSize stretches the images.
#include <memory>
#include <string>

#include "cocos2d/Color3B.h"
#include "cocos2d/ResourceData.h"
#include "cocos2d/ui/Widget.h"

namespace cocos2d {

class Label;
namespace backend {
class ProgramState;
}

namespace ui {

class NineSliceImage;

class Button : public Widget {
public:
    static Button* create();
    // Empty names leave that look without an image.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);

    bool init() override;

    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled = "",
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    // The image files of the three looks, as last loaded (empty: none).
    ResourceData getNormalFile() const;
    ResourceData getPressedFile() const;
    ResourceData getDisabledFile() const;

    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // The centre rectangle of all three images (image points, origin top left).
    void setCapInsets(const Rect& capInsets);

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return _titleFontSize; }
    // A font file (TrueType) or a system font name.
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return _titleFontName; }
    Label* getTitleRenderer() const { return _titleRenderer; }

    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    Size getNormalTextureSize() const;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Button();
    ~Button() override;

    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;

private:
    void showOnly(NineSliceImage* image);
    void setGray(bool gray);
    void setZoomed(bool zoomed);
    void titleChanged();

    std::unique_ptr<NineSliceImage> _normal;
    std::unique_ptr<NineSliceImage> _pressed;
    std::unique_ptr<NineSliceImage> _disabled;
    Label* _titleRenderer = nullptr;
    std::string _titleFontName;
    float _titleFontSize = 14;
    float _zoomScale = 0.1f;
    bool _zoomed = false;
    float _titleScaleX = 1;
    float _titleScaleY = 1;
    backend::ProgramState* _grayState = nullptr;
};

} // namespace ui
} // namespace cocos2d
