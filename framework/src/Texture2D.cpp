/*
 * Creates and updates GPU textures through backend::TextureBackend. Pixels come in as RGBA8888 or
 * I8, either directly or from an Image, whose transparent pixels first borrow their neighbours'
 * colours. Each change to the pixels or the filter is reported to the director through noteChange.
 * The texture owns one backend object, which each initWithData replaces and the destructor
 * releases.
 */
#include "cocos2d/Texture2D.h"

#include "cocos2d/Director.h"
#include "cocos2d/Image.h"
#include "cocos2d/Macros.h"
#include "cocos2d/backend/TextureBackend.h"

#include <vector>

namespace cocos2d {

namespace {

// Straight alpha and linear filtering: a fully transparent pixel still
// lends its colour to the filtered edge of its opaque neighbour. Giving
// each transparent pixel the mean colour of its visible neighbours keeps
// scaled edges from darkening (or lightening) without changing any visible
// pixel.
std::vector<unsigned char> bleedIntoTransparent(const unsigned char* pixels, int width, int height)
{
    // Neighbours are read from the source, not the copy, so only transparent pixels touching a
    // visible one change: one ring, not a flood.
    std::vector<unsigned char> out(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* target = &out[(static_cast<std::size_t>(y) * width + x) * 4];
            // Visible pixels keep their bytes.
            if (target[3] != 0)
                continue;
            int sum[3] = {0, 0, 0};
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const unsigned char* source = &pixels[(static_cast<std::size_t>(ny) * width + nx) * 4];
                    if (source[3] == 0)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += source[c];
                    ++count;
                }
            }
            // The mean is an integer: neighbours with red 255 and 0 give 127. Alpha stays 0, and a
            // pixel with no visible neighbour keeps its colour.
            if (count > 0)
                for (int c = 0; c < 3; ++c)
                    target[c] = static_cast<unsigned char>(sum[c] / count);
        }
    }
    return out;
}

} // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D()
{
    CC_SAFE_RELEASE(_backend);
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, backend::PixelFormat format, int pixelsWide,
                             int pixelsHigh, const Size& contentSize)
{
    // Only these two formats are taken: I8 at one byte per pixel, RGBA8888 at four.
    if ((format != backend::PixelFormat::RGBA8888 && format != backend::PixelFormat::I8) || pixelsWide <= 0 ||
        pixelsHigh <= 0)
        return false;
    const ssize_t pixelBytes = format == backend::PixelFormat::I8 ? 1 : 4;
    // Null data goes to the backend with no length check. Given data must cover every pixel: 16 by
    // 16 RGBA needs 1024 bytes.
    if (data && dataLen < static_cast<ssize_t>(pixelsWide) * pixelsHigh * pixelBytes)
        return false;
    CC_SAFE_RELEASE(_backend);
    _backend = new backend::TextureBackend(pixelsWide, pixelsHigh, static_cast<const unsigned char*>(data), format);
    _format = format;
    // The filter chosen earlier, even before any backend existed, applies to the new one.
    _backend->setFilter(_filter);
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _contentSize = contentSize;
    // The whole texture is used, since the pixel size is the texture's size.
    _maxS = 1;
    _maxT = 1;
    Director::getInstance()->noteChange();
    return true;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, backend::PixelFormat format, int pixelsWide,
                             int pixelsHigh)
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Points from pixels: 200 pixels wide at a scale factor of 2 is 100 points.
    return initWithData(data, dataLen, format, pixelsWide, pixelsHigh,
                        Size(pixelsWide / scale, pixelsHigh / scale));
}

bool Texture2D::initWithImage(Image* image)
{
    if (!image || !image->getData())
        return false;
    // The image is read as four bytes per pixel and loaded as RGBA8888.
    const std::vector<unsigned char> pixels = bleedIntoTransparent(image->getData(), image->getWidth(), image->getHeight());
    return initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), backend::PixelFormat::RGBA8888,
                        image->getWidth(), image->getHeight());
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    // False without a backend, or when the backend refuses the region.
    if (!_backend || !_backend->updateRegion(static_cast<const unsigned char*>(data), offsetX, offsetY, width, height))
        return false;
    Director::getInstance()->noteChange();
    return true;
}

void Texture2D::setAntiAliasTexParameters()
{
    // Only a real change of filter is reported.
    if (_filter != backend::SamplerFilter::LINEAR)
        Director::getInstance()->noteChange();
    _filter = backend::SamplerFilter::LINEAR;
    if (_backend)
        _backend->setFilter(_filter);
}

void Texture2D::setAliasTexParameters()
{
    if (_filter != backend::SamplerFilter::NEAREST)
        Director::getInstance()->noteChange();
    _filter = backend::SamplerFilter::NEAREST;
    if (_backend)
        _backend->setFilter(_filter);
}

} // namespace cocos2d
