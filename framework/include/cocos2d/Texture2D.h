#pragma once
// A 2D RGBA8888 (or one-channel I8) texture: pixels from memory or from a
// PNG, straight alpha
// (see BlendFunc.h), linear or nearest filtering, sub-rectangle updates.
// No GL call happens before the texture is first drawn.
#include "cocos2d/Ref.h"
#include "cocos2d/Size.h"
#include "cocos2d/backend/Types.h"

#include <sys/types.h>

namespace cocos2d {

class Image;
namespace backend {
class TextureBackend;
}

class Texture2D : public Ref {
public:
    Texture2D();
    ~Texture2D() override;

    // data: pixelsWide * pixelsHigh pixels (4 bytes each, 1 for I8), first
    // row first (that row is drawn at the top of a sprite), or null for a
    // cleared texture.
    bool initWithData(const void* data, ssize_t dataLen, backend::PixelFormat format, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    bool initWithData(const void* data, ssize_t dataLen, backend::PixelFormat format, int pixelsWide,
                      int pixelsHigh);
    // The image's pixels, except that fully transparent pixels take the mean
    // colour of their visible neighbours (their alpha stays 0), so linear
    // filtering does not fringe the edges of scaled images.
    bool initWithImage(Image* image);

    // Replaces the width x height rectangle at (offsetX, offsetY), counted
    // from the first row of the data; the source is tightly packed.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    void setAntiAliasTexParameters(); // linear filtering (the default)
    void setAliasTexParameters();     // nearest-neighbour filtering

    // Plain fields for the users' own placement arithmetic; drawing always
    // uses the whole texture. Both start at 1.
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxS() const { return _maxS; }
    void setMaxT(float maxT) { _maxT = maxT; }
    float getMaxT() const { return _maxT; }

    const Size& getContentSize() const { return _contentSize; }
    Size getContentSizeInPixels() const { return Size(static_cast<float>(_pixelsWide), static_cast<float>(_pixelsHigh)); }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    backend::PixelFormat getPixelFormat() const { return _format; }
    bool hasPremultipliedAlpha() const { return false; }

    backend::TextureBackend* getBackendTexture() const { return _backend; }

private:
    backend::TextureBackend* _backend = nullptr;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    backend::PixelFormat _format = backend::PixelFormat::RGBA8888;
    Size _contentSize;
    float _maxS = 1;
    float _maxT = 1;
    backend::SamplerFilter _filter = backend::SamplerFilter::LINEAR;
};

} // namespace cocos2d
