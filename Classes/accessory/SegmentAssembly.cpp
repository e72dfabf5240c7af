/*
 * Gathers the value runs of one segmented sweep in arrival order, with each segment number kept
 * alongside. Once K distinct numbers have arrived, both lists go to the model's deinterleave, and
 * the lists are cleared whether or not it succeeds.
 */
#include "SegmentAssembly.h"

#include <algorithm>

#include "AccessoryProtocol.h"

bool SegmentAssembly::add(AccessoryProtocol& model, int segmentCount, uint8_t segment, const float* values,
                          uint32_t count, std::vector<float>& result)
{
    // With 0 or 1 segments no assembly is needed, and any partial collection is left untouched.
    if (segmentCount < 2) {
        result.assign(values, values + count);
        return true;
    }
    // A segment 0 drops any partial collection, so a new sweep begins.
    if (segment == 0 && !_numbers.empty())
        clear();
    // An out-of-range number is rejected but does not clear what has been collected.
    if (segment >= segmentCount)
        return false;
    if (std::find(_numbers.begin(), _numbers.end(), segment) != _numbers.end()) {
        clear(); // a repeated segment: the values of this sweep cannot be trusted
        return false;
    }
    _numbers.push_back(segment);
    _values.insert(_values.end(), values, values + count);
    if (_numbers.size() < static_cast<size_t>(segmentCount))
        return false;
    // K distinct numbers below K: every segment is present exactly once.
    const bool ordered = model.deinterleave(_values.data(), static_cast<uint32_t>(_values.size()), _numbers.data(),
                                            static_cast<uint32_t>(_numbers.size()));
    // result is written only when deinterleave accepts the order.
    if (ordered)
        result.assign(_values.begin(), _values.end());
    clear();
    return ordered;
}

void SegmentAssembly::clear()
{
    _values.clear();
    _numbers.clear();
}
