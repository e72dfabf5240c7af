#include "RollingSamples.h"

#include <algorithm>

void RollingSamples::clear()
{
    _buffer.clear();
    _start = 0;
}

void RollingSamples::assign(std::size_t count, float value)
{
    _buffer.assign(count, value);
    _start = 0;
}

void RollingSamples::assign(const float* first, const float* last)
{
    _buffer.assign(first, last);
    _start = 0;
}

void RollingSamples::append(const float* values, std::size_t count, std::size_t keep)
{
    _buffer.insert(_buffer.end(), values, values + count);
    if (size() > keep)
        _start = _buffer.size() - keep;
    // Once the dead space is as large as the window, move the live samples
    // down: one move per `keep` samples appended.
    if (_start > 0 && _start >= size()) {
        std::copy(_buffer.begin() + static_cast<std::ptrdiff_t>(_start), _buffer.end(), _buffer.begin());
        _buffer.resize(size());
        _start = 0;
    }
}

bool RollingSamples::operator==(const RollingSamples& other) const
{
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}
