/*
 * Owns a malloc'd byte buffer and its size. Copies allocate a fresh buffer with one trailing zero
 * byte, moves take over the pointer, fastSet adopts a caller's buffer and takeBuffer hands it
 * over.
 */
#include "cocos2d/Data.h"

#include <cstdlib>
#include <cstring>

namespace cocos2d {

const Data Data::Null;

Data::Data(const Data& other)
{
    if (!other.isNull())
        copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size)
{
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data()
{
    clear();
}

Data& Data::operator=(const Data& other)
{
    if (this != &other) {
        if (other.isNull())
            clear();
        else
            copy(other._bytes, other._size);
    }
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other) {
        clear();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, std::size_t size)
{
    // One spare byte so an empty value still owns a buffer (non-null).
    auto* buffer = static_cast<unsigned char*>(std::malloc(size + 1));
    // If allocation fails, the old contents are dropped and this object becomes null.
    if (!buffer) {
        clear();
        return;
    }
    if (size > 0 && bytes)
        std::memcpy(buffer, bytes, size);
    buffer[size] = 0;
    // The old buffer is freed only after the copy, so bytes may point into this object's own
    // buffer.
    clear();
    _bytes = buffer;
    _size = size;
}

void Data::fastSet(unsigned char* bytes, std::size_t size)
{
    // Adopting the buffer already held only updates the size; freeing first would destroy the
    // pointer being kept.
    if (bytes == _bytes) {
        _size = size;
        return;
    }
    clear();
    _bytes = bytes;
    _size = bytes ? size : 0;
}

void Data::clear()
{
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

// The caller becomes the owner and must release the buffer with free; this object is left empty.
unsigned char* Data::takeBuffer(std::size_t* size)
{
    unsigned char* buffer = _bytes;
    if (size)
        *size = _size;
    _bytes = nullptr;
    _size = 0;
    return buffer;
}

} // namespace cocos2d
