#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Builds the multi-line description texts of the model protocols, one
// printf-style line at a time.
class DescriptionText {
public:
    // Appends one formatted line and its newline.
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static const char* enabled(bool on) { return on ? "Enabled" : "Disabled"; }
    // Lower-case hexadecimal digits of the bytes, two per byte.
    static std::string hex(const uint8_t* bytes, size_t count);

    const std::string& text() const { return _text; }

private:
    std::string _text;
};
