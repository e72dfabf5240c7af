#pragma once

#include <cstdint>
#include <vector>

// One EVENTS row read back from a capture database. The record owns its
// data bytes; copying a record copies them.
struct EventRecord {
    enum Type : uint8_t {
        AppStateChange = 0, // data: the new APP_STATE id, 8 bytes big-endian
        TracesCleared = 1,  // no data
        Spectrum = 2,       // one level byte per bin
        Power = 3,          // lead byte, then one level byte per sample
        SsidList = 4,       // access-point list
        Unknown = 255,      // any other stored type
    };

    int64_t id = 0;
    int64_t timestamp = 0; // ms since 1970
    int64_t appstate_index = 0;
    uint8_t event_type = Unknown;
    std::vector<uint8_t> data; // empty when the row has none or it was not asked for
};
