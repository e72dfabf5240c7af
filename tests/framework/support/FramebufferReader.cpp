/*
 * read copies the current GL framebuffer into _pixels, bottom row first. at indexes that buffer,
 * and savePng writes it through libpng, top row first and fully opaque. saveIfRequested saves only
 * when the environment variable is set. read must come before at or savePng, and at's x and y must
 * lie inside the last read.
 */
#include "FramebufferReader.h"

#include <epoxy/gl.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fwtest {

void FramebufferReader::read(int width, int height)
{
    _width = width;
    _height = height;
    _pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    // Pack alignment 1 keeps rows tightly packed at width * 4 bytes, matching the index arithmetic
    // in at.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
}

Pixel FramebufferReader::at(int x, int y) const
{
    // Example: with width 960, pixel (2, 1) starts at byte (1 * 960 + 2) * 4 = 3848.
    const std::size_t i = (static_cast<std::size_t>(y) * _width + x) * 4;
    return Pixel{_pixels[i], _pixels[i + 1], _pixels[i + 2], _pixels[i + 3]};
}

bool FramebufferReader::savePng(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back to this setjmp, which then frees the structs, closes
    // the file and returns false.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(_width), static_cast<png_uint_32>(_height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Opaque, as the window shows it (blending leaves partial alpha behind).
    std::vector<std::uint8_t> line(static_cast<std::size_t>(_width) * 4);
    // Rows are written from the last to the first, because GL stores the bottom row first and PNG
    // starts at the top.
    for (int row = _height - 1; row >= 0; --row) {
        std::copy_n(&_pixels[static_cast<std::size_t>(row) * _width * 4], line.size(), line.begin());
        for (std::size_t i = 3; i < line.size(); i += 4)
            line[i] = 255;
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

void FramebufferReader::saveIfRequested(const std::string& name) const
{
    // Does nothing when the variable is unset; a failed save is ignored.
    if (const char* dir = std::getenv("TREVALO_TEST_SCREENSHOT_DIR"))
        savePng(std::string(dir) + "/" + name + ".png");
}

} // namespace fwtest
