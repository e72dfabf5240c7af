#include "cocos2d/Image.h"

#include "cocos2d/FileUtils.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace cocos2d {

namespace {

std::vector<unsigned char> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

bool Image::initWithImageFile(const std::string& path)
{
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    const std::vector<unsigned char> bytes = readWholeFile(full);
    if (bytes.empty()) {
        _error = "cannot read image file \"" + path + "\"";
        return false;
    }
    return initWithImageData(bytes.data(), bytes.size());
}

namespace {

// Reads the signature and header of PNG bytes into `image`; false, with
// why in `error` and `image` freed, when they are none.
bool beginRead(png_image& image, const unsigned char* data, std::size_t length, std::string& error)
{
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (data && length != 0 && png_image_begin_read_from_memory(&image, data, length))
        return true;
    error = std::string("not a readable PNG: ") + (image.message[0] ? image.message : "no data");
    png_image_free(&image);
    return false;
}

uint32_t bigEndian32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16
        | static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Whether the chunks after the 8-byte signature each lie whole within the
// data, with the checksum they carry, up to IEND. The pixels' decoding
// stops at the last image data and only warns of a bad checksum in a chunk
// it can do without; `error` says which chunk is not whole.
bool chunksWhole(const unsigned char* data, std::size_t length, std::string& error)
{
    constexpr std::size_t kFrame = 12; // length, type, checksum
    std::size_t at = 8;
    while (length >= kFrame && at <= length - kFrame) {
        const std::size_t size = bigEndian32(data + at);
        if (size > length - kFrame - at)
            break;
        const unsigned char* type = data + at + 4;
        const std::string name(reinterpret_cast<const char*>(type), 4);
        const uLong sum = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(size + 4));
        if (sum != bigEndian32(type + 4 + size)) {
            error = "broken PNG: the checksum of its " + name + " chunk does not match";
            return false;
        }
        if (name == "IEND")
            return true;
        at += kFrame + size;
    }
    error = "broken PNG: it ends before its IEND chunk";
    return false;
}

} // namespace

bool Image::initWithImageData(const unsigned char* data, std::size_t length)
{
    png_image image;
    if (!beginRead(image, data, length, _error))
        return false;
    // Straight alpha, 8 bits per channel, whatever the file's own layout.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        _error = std::string("broken PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    if (!chunksWhole(data, length, _error))
        return false;
    _pixels = std::move(pixels);
    _width = static_cast<int>(image.width);
    _height = static_cast<int>(image.height);
    return true;
}

bool Image::initWithRawData(const unsigned char* data, std::size_t length, int width, int height)
{
    if (!data || width <= 0 || height <= 0 || length < static_cast<std::size_t>(width) * height * 4) {
        _error = "raw pixel data does not match its size";
        return false;
    }
    _pixels.assign(data, data + static_cast<std::size_t>(width) * height * 4);
    _width = width;
    _height = height;
    return true;
}

bool Image::saveToFile(const std::string& path, bool toRGB) const
{
    if (_pixels.empty()) {
        _error = "no pixels to save";
        errno = 0;
        return false;
    }
    std::vector<unsigned char> rgb;
    const unsigned char* source = _pixels.data();
    if (toRGB) {
        rgb.resize(static_cast<std::size_t>(_width) * _height * 3);
        for (std::size_t i = 0, n = static_cast<std::size_t>(_width) * _height; i < n; ++i)
            std::memcpy(&rgb[i * 3], &_pixels[i * 4], 3);
        source = rgb.data();
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(_width);
    image.height = static_cast<png_uint_32>(_height);
    image.format = toRGB ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;

    const std::string temporary = path + ".part" + std::to_string(getpid());
    // The writer leaves errno as its failed open, write or close left it.
    errno = 0;
    const bool written = png_image_write_to_file(&image, temporary.c_str(), 0, source, 0, nullptr) != 0;
    if (!written) {
        const int error = errno;
        _error = std::string("cannot write PNG \"") + path + "\": " + image.message;
        png_image_free(&image);
        std::remove(temporary.c_str());
        errno = error;
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        _error = "cannot move the PNG into place at \"" + path + "\"";
        std::remove(temporary.c_str());
        errno = error;
        return false;
    }
    return true;
}

} // namespace cocos2d
