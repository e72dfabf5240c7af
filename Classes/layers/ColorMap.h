#pragma once

#include <cstdint>
#include <memory>

// One palette: `count` entries of three bytes, red, green, blue. Used by
// the density image and the waterfall; the colour menu stores its code.
class ColorMap {
public:
    // Colour-map codes of the density image and the waterfall; any other
    // code gives grey.
    enum Code { Rainbow = 0, Heat = 1, BlueGrey = 2, Green = 3 };

    struct Entry {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
    };

    ColorMap() = default;
    // `count` entries, all black; a negative count gives none.
    explicit ColorMap(int32_t count);
    ColorMap(const ColorMap& other);
    ColorMap& operator=(const ColorMap& other);
    ~ColorMap() = default;

    static constexpr int bytesPerEntry() { return 3; }

    int32_t count() const { return _count; }
    // Entry i, 0 <= i < count().
    Entry& operator[](int32_t i) { return _entries[i]; }
    const Entry& operator[](int32_t i) const { return _entries[i]; }
    // The entry at i clamped to the palette; black for an empty palette.
    Entry at(int32_t i) const;

private:
    int32_t _count = 0;
    std::unique_ptr<Entry[]> _entries;
};
