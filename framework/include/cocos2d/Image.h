#pragma once
// Decoded pixels of an image file, and PNG writing.
//
// Pixels are always RGBA8888 with straight (non-premultiplied) alpha, rows
// from the top of the picture down. The whole framework keeps colours and
// textures straight; see Texture2D.h for the blending that goes with it.
#include <cstddef>
#include <string>
#include <vector>

namespace cocos2d {

class Image {
public:
    Image() = default;

    // Reads a PNG file (a full path or a name the file utilities resolve).
    bool initWithImageFile(const std::string& path);
    // Decodes PNG bytes held in memory, whole: every pixel, and every chunk
    // up to the closing IEND there with its checksum right, so a file cut
    // short or damaged anywhere is no image (getError says where).
    bool initWithImageData(const unsigned char* data, std::size_t length);
    // Takes raw RGBA8888 pixels (width * height * 4 bytes, top row first).
    bool initWithRawData(const unsigned char* data, std::size_t length, int width, int height);

    const unsigned char* getData() const { return _pixels.empty() ? nullptr : _pixels.data(); }
    unsigned char* getData() { return _pixels.empty() ? nullptr : _pixels.data(); }
    std::size_t getDataLen() const { return _pixels.size(); }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    bool hasPremultipliedAlpha() const { return false; }

    // Writes an 8-bit, non-interlaced PNG: RGB (alpha dropped) when toRGB,
    // else RGBA. The file appears complete or not at all (written beside it
    // under a temporary name, then renamed into place). On failure errno
    // holds the system's cause (a full disk, a folder that cannot be
    // written), or 0 when the cause was not the system's.
    bool saveToFile(const std::string& path, bool toRGB = true) const;

    // The last decoding or writing failure, for messages.
    const std::string& getError() const { return _error; }

private:
    std::vector<unsigned char> _pixels;
    int _width = 0;
    int _height = 0;
    mutable std::string _error;
};

} // namespace cocos2d
