#pragma once
// An owned block of bytes. A Data without bytes (missing file, empty file,
// empty stored value) is null.
#include <cstddef>

namespace cocos2d {

class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();
    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    std::size_t getSize() const { return _size; }
    // Copies the bytes.
    void copy(const unsigned char* bytes, std::size_t size);
    // Takes ownership of a buffer allocated with malloc.
    void fastSet(unsigned char* bytes, std::size_t size);
    void clear();
    // True when there are no bytes.
    bool isNull() const { return _bytes == nullptr || _size == 0; }
    // Gives the malloc'ed buffer to the caller and leaves this Data null.
    unsigned char* takeBuffer(std::size_t* size = nullptr);

private:
    unsigned char* _bytes = nullptr;
    std::size_t _size = 0;
};

} // namespace cocos2d
