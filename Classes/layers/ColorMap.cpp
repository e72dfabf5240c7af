/*
 * Owns a palette as a heap array sized once at construction; copies are deep, and at() clamps its
 * index.
 */
#include "ColorMap.h"

#include <algorithm>

// The trailing () value-initialises the array, so every entry starts black.
ColorMap::ColorMap(int32_t count)
    : _count(std::max<int32_t>(count, 0)), _entries(new Entry[static_cast<std::size_t>(_count)]())
{
}

ColorMap::ColorMap(const ColorMap& other) : _count(other._count), _entries(new Entry[static_cast<std::size_t>(_count)])
{
    std::copy(other._entries.get(), other._entries.get() + _count, _entries.get());
}

ColorMap& ColorMap::operator=(const ColorMap& other)
{
    if (this != &other) {
        // Copy first: if the allocation throws, this map is left unchanged.
        ColorMap copy(other);
        _count = copy._count;
        _entries = std::move(copy._entries);
    }
    return *this;
}

ColorMap::Entry ColorMap::at(int32_t i) const
{
    if (_count <= 0)
        return Entry();
    // With 4 entries, i = 7 reads entry 3 and i = −2 reads entry 0.
    return _entries[std::clamp(i, 0, _count - 1)];
}
