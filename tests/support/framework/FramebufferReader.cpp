/*
 * Keeps one framebuffer readback taken through readFrame and compares it with a saved picture.
 * differingShare samples the box on a two-pixel grid. It matches each framebuffer pixel to the
 * vertically mirrored row of the picture and counts the pixels whose largest channel difference is
 * over 24.
 */
#include "FramebufferReader.h"

#include <algorithm>
#include <cstdlib>

#include "cocos2d/Image.h"
#include "cocos2d/Rect.h"

namespace fwtest {

void FramebufferReader::read(int width, int height)
{
    _frame = readFrame(width, height);
}

Pixel FramebufferReader::at(int x, int y) const
{
    // The index is computed with no range check, so x and y must lie inside the frame last read.
    const std::size_t i = (static_cast<std::size_t>(y) * _frame.width + x) * 4;
    const std::vector<unsigned char>& p = _frame.rgba;
    return Pixel{p[i], p[i + 1], p[i + 2], p[i + 3]};
}

double differingShare(const FramebufferReader& frame, const cocos2d::Image& image, const cocos2d::Rect& box)
{
    int differing = 0;
    int all = 0;
    const unsigned char* data = image.getData();
    const int height = image.getHeight();
    const std::size_t width = static_cast<std::size_t>(image.getWidth());
    // The channel count comes from the data length: a 960 x 640 picture of 2457600 bytes gives 4,
    // and one of 1843200 bytes gives 3.
    const std::size_t channels = image.getDataLen() / (width * height);
    // Sampling starts one pixel in and steps by two, so a box from 0 to 10 samples x = 1, 3, 5, 7
    // and 9.
    for (int y = static_cast<int>(box.getMinY()) + 1; y < static_cast<int>(box.getMaxY()); y += 2)
        for (int x = static_cast<int>(box.getMinX()) + 1; x < static_cast<int>(box.getMaxX()); x += 2) {
            const Pixel p = frame.at(x, y);
            // Picture rows are stored top first, so framebuffer row y maps to picture row height -
            // 1 - y.
            const unsigned char* q = data + (static_cast<std::size_t>(height - 1 - y) * width + x) * channels;
            const int d = std::max({std::abs(p.r - q[0]), std::abs(p.g - q[1]), std::abs(p.b - q[2])});
            differing += d > 24 ? 1 : 0;
            ++all;
        }
    // A box too small to hold a sample gives 1.0, counted as wholly different rather than dividing
    // by zero.
    return all ? static_cast<double>(differing) / all : 1.0;
}

} // namespace fwtest
