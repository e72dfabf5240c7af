#pragma once

#include <cstddef>
#include <cstdint>

// The usage counters that menu actions, the scene and the analytics tick
// advance and that every analytics record carries: 342 bytes, counter i
// (0..73 and 86..170) an unsigned 16-bit value at byte 2 × i; bytes 148 to
// 171 hold the 24 hour-of-day counters, one byte per hour. All counters wrap.
//
// Several threads advance them (menus on the main thread, the tick on the
// analytics thread), so every access is atomic.
class UsageCounters {
public:
    static constexpr std::size_t kByteSize = 342;
    static constexpr int kCounterCount = 171;
    static constexpr int kFirstHourByte = 148;

    // Counters with a name of their own.
    enum Counter : int {
        ReferenceGrab = 8,
        Screenshot = 46,
        ConfigurationLoad = 48,
        ConfigurationSave = 49,
        DataLogStart = 50,
        SingleShot = 55,
        SettingsChange = 86,
        ClearTraces = 127,
    };

    UsageCounters() { reset(); }
    UsageCounters(const UsageCounters&) = delete;
    UsageCounters& operator=(const UsageCounters&) = delete;

    // Zeroes every counter.
    void reset();

    // Adds one to counter `index` (0..170); other indices are ignored.
    void increment(int index);
    uint16_t value(int index) const;

    // Adds one to the counter of `hour` (0..23); other hours are ignored.
    void incrementHour(int hour);
    uint8_t hourValue(int hour) const;

    // The 342 bytes in host byte order.
    void copyBytes(uint8_t* out) const;

private:
    uint8_t* hourBytes() { return reinterpret_cast<uint8_t*>(words_) + kFirstHourByte; }
    const uint8_t* hourBytes() const { return reinterpret_cast<const uint8_t*>(words_) + kFirstHourByte; }

    uint16_t words_[kCounterCount];
};
