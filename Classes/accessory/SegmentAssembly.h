#pragma once

#include <cstdint>
#include <vector>

class AccessoryProtocol;

// Collects the segments of one multi-segment sweep or power block until all
// K have arrived, then puts the values in order through the model. A sweep
// is only produced from segments that were all received: a duplicate
// segment number abandons the collection, a segment 0 starts a new one,
// and after a result (or a reset) the lists start empty. Capacity is kept,
// so steady streaming allocates nothing.
class SegmentAssembly {
public:
    // Adds the values of segment `segment`; true when `result` now holds a
    // whole sweep or block. With K below 2 the packet's values are the
    // result as they are.
    bool add(AccessoryProtocol& model, int segmentCount, uint8_t segment, const float* values, uint32_t count,
             std::vector<float>& result);
    void clear();
    bool empty() const { return _numbers.empty(); }

private:
    std::vector<float> _values;
    std::vector<uint8_t> _numbers;
};
