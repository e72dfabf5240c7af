/*
 * 2D GL textures with one- or four-byte pixels, created lazily. Pixel data given before the GL
 * texture exists is held in _pending, uploaded on the first apply(), then freed. Each GL texture
 * records the context identity it was made in. When the current identity differs, the handle is
 * dropped and a new texture is made from whatever is still held, so apply() and updateRegion()
 * keep working after the window is recreated. Filter changes are recorded and sent to GL on the
 * next apply().
 */
#include "cocos2d/backend/TextureBackend.h"

#include "cocos2d/backend/GLContext.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cocos2d {
namespace backend {

namespace {

GLenum dataFormat(PixelFormat format)
{
    // I8 lives in the red channel; every other format is treated as RGBA.
    return format == PixelFormat::I8 ? GL_RED : GL_RGBA;
}

GLint internalFormat(PixelFormat format)
{
    return format == PixelFormat::I8 ? GL_R8 : GL_RGBA8;
}

} // namespace

// Negative sizes become 0.
TextureBackend::TextureBackend(int width, int height, const unsigned char* data, PixelFormat format)
    : _width(std::max(width, 0))
    , _height(std::max(height, 0))
    , _format(format)
    , _pixelBytes(format == PixelFormat::I8 ? 1 : 4)
{
    const std::size_t bytes = static_cast<std::size_t>(_width) * _height * _pixelBytes;
    // All-zero data is not kept, since an empty _pending uploads zeros anyway; a fresh 256x256 I8
    // texture saves 64 KiB this way.
    if (data && std::any_of(data, data + bytes, [](unsigned char b) { return b != 0; }))
        _pending.assign(data, data + bytes);
}

TextureBackend::~TextureBackend()
{
    // Deleted only in the context that made it, so a handle from a context that is gone is never
    // passed to GL.
    if (_handle && GLContext::identity() == _context)
        glDeleteTextures(1, &_handle);
}

bool TextureBackend::updateRegion(const unsigned char* data, int offsetX, int offsetY, int width, int height)
{
    // The region must lie wholly inside the texture; on a texture 100 wide, offset 90 with width
    // 10 passes and width 11 fails.
    if (!data || offsetX < 0 || offsetY < 0 || width <= 0 || height <= 0 || offsetX + width > _width
        || offsetY + height > _height)
        return false;
    if (_handle && GLContext::identity() != _context)
        _handle = 0; // its context is gone; keep the pixels for the next one
    if (_handle) {
        glBindTexture(GL_TEXTURE_2D, _handle);
        // The caller's rows are tightly packed; an I8 row of 3 pixels is 3 bytes, not padded to 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, dataFormat(_format), GL_UNSIGNED_BYTE,
                        data);
        return true;
    }
    // With no GL texture yet, writes go into _pending, which is first zero-filled to the full size
    // if nothing was held.
    if (_pending.empty())
        _pending.assign(static_cast<std::size_t>(_width) * _height * _pixelBytes, 0);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * _pixelBytes;
    // Row r goes to byte ((offsetY + r) * _width + offsetX) * _pixelBytes of the full-width
    // buffer.
    for (int row = 0; row < height; ++row)
        std::memcpy(&_pending[(static_cast<std::size_t>(offsetY + row) * _width + offsetX) * _pixelBytes],
                    data + row * rowBytes, rowBytes);
    return true;
}

void TextureBackend::setFilter(SamplerFilter filter)
{
    if (filter != _filter) {
        _filter = filter;
        _filterDirty = true;
    }
}

void TextureBackend::apply(int slot)
{
    // The unit is made active first so that both the new-texture path and the rebind path bind
    // into the requested slot.
    glActiveTexture(GL_TEXTURE0 + slot);
    if (_handle && GLContext::identity() != _context) {
        // The window that owned the texture is gone, and its pixels with it:
        // start again in this context from what is still held (or zero).
        _handle = 0;
    }
    if (!_handle) {
        glGenTextures(1, &_handle);
        _context = GLContext::identity();
        glBindTexture(GL_TEXTURE_2D, _handle);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (_pending.empty()) {
            // Zero pixels without holding them: calloc'd pages stay shared
            // with the zero page until written.
            void* zero = std::calloc(static_cast<std::size_t>(_width) * _height, _pixelBytes);
            glTexImage2D(GL_TEXTURE_2D, 0, internalFormat(_format), _width, _height, 0, dataFormat(_format),
                         GL_UNSIGNED_BYTE, zero);
            std::free(zero);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, internalFormat(_format), _width, _height, 0, dataFormat(_format),
                         GL_UNSIGNED_BYTE, _pending.data());
            // Swapping with an empty vector frees the held memory, not just its contents.
            std::vector<unsigned char>().swap(_pending);
        }
        if (_format == PixelFormat::I8) {
            // Intensity: red is read into r, g and b, and alpha is fixed at 1.
            const GLint intensity[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, intensity);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A new texture always gets its filter set, whatever changed before.
        _filterDirty = true;
    } else {
        glBindTexture(GL_TEXTURE_2D, _handle);
    }
    if (_filterDirty) {
        const GLint mode = _filter == SamplerFilter::LINEAR ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
        _filterDirty = false;
    }
}

} // namespace backend
} // namespace cocos2d
