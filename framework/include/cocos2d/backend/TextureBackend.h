#pragma once
// The GL side of a 2D RGBA8888 or I8 texture. Pixels given before the first
// render are kept in memory and uploaded when the texture is first bound;
// later updates go to GL directly. A texture whose initial pixels are all
// zero keeps no copy until something is written into it.
#include "cocos2d/Ref.h"
#include "cocos2d/backend/Types.h"

#include <cstddef>
#include <vector>

namespace cocos2d {
namespace backend {

class TextureBackend : public Ref {
public:
    // data may be null (all zero); otherwise width * height pixels of the
    // format's size (4 bytes, or 1 for I8).
    TextureBackend(int width, int height, const unsigned char* data, PixelFormat format = PixelFormat::RGBA8888);
    ~TextureBackend() override;

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    PixelFormat getPixelFormat() const { return _format; }

    // Replaces a rectangle: width * height pixels, rows from y = offsetY
    // upwards in texture rows (row 0 is the first row of the data).
    // False when the rectangle does not lie inside the texture.
    bool updateRegion(const unsigned char* data, int offsetX, int offsetY, int width, int height);

    void setFilter(SamplerFilter filter);
    SamplerFilter getFilter() const { return _filter; }

    // Creates and uploads the GL texture when needed and binds it to the
    // texture unit. Needs a current GL context.
    void apply(int slot);
    unsigned int getHandle() const { return _handle; }
    bool isUploaded() const { return _handle != 0; }

    // The pixels not yet uploaded (empty when all zero or already uploaded).
    const std::vector<unsigned char>& getPendingPixels() const { return _pending; }

private:
    int _width;
    int _height;
    PixelFormat _format;
    std::size_t _pixelBytes; // bytes a pixel
    std::vector<unsigned char> _pending;
    SamplerFilter _filter = SamplerFilter::LINEAR;
    bool _filterDirty = true;
    unsigned int _handle = 0;
    unsigned long long _context = 0; // GLContext::identity() when created
};

} // namespace backend
} // namespace cocos2d
