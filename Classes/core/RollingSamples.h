#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

// A sliding window of float samples, oldest first, that keeps only its
// newest samples without moving them on every append: the samples dropped
// from the front stay as dead space until it is as large as the window,
// then the live samples move down once. Appending costs O(1) amortised,
// and the samples always lie contiguously at data().
class RollingSamples {
public:
    RollingSamples() = default;
    RollingSamples(std::initializer_list<float> values) { assign(values.begin(), values.end()); }
    RollingSamples& operator=(std::initializer_list<float> values)
    {
        assign(values.begin(), values.end());
        return *this;
    }
    RollingSamples& operator=(const std::vector<float>& values)
    {
        assign(values.data(), values.data() + values.size());
        return *this;
    }

    std::size_t size() const { return _buffer.size() - _start; }
    bool empty() const { return size() == 0; }
    const float* data() const { return _buffer.data() + _start; }
    const float* begin() const { return data(); }
    const float* end() const { return _buffer.data() + _buffer.size(); }
    float operator[](std::size_t i) const { return _buffer[_start + i]; }
    float front() const { return _buffer[_start]; }
    float back() const { return _buffer.back(); }

    void clear();
    void assign(std::size_t count, float value);
    void assign(const float* first, const float* last);
    // Appends the values, then keeps only the newest `keep` samples.
    void append(const float* values, std::size_t count, std::size_t keep);
    // Capacity for a window of `keep` samples and appends of up to `batch`,
    // so that appending never allocates.
    void reserve(std::size_t keep, std::size_t batch) { _buffer.reserve(2 * keep + batch); }

    std::vector<float> toVector() const { return std::vector<float>(begin(), end()); }

    bool operator==(const RollingSamples& other) const;
    bool operator!=(const RollingSamples& other) const { return !(*this == other); }

private:
    std::vector<float> _buffer;
    std::size_t _start = 0; // first live sample in _buffer
};
