#include "FramebufferReader.h"

namespace fwtest {

void FramebufferReader::read(int width, int height)
{
    _frame = readFrame(width, height);
}

Pixel FramebufferReader::at(int x, int y) const
{
    const std::size_t i = (static_cast<std::size_t>(y) * _frame.width + x) * 4;
    const std::vector<unsigned char>& p = _frame.rgba;
    return Pixel{p[i], p[i + 1], p[i + 2], p[i + 3]};
}

} // namespace fwtest
