/*
 * Keeps 171 16-bit words that are read as numbered counters and, through a byte view starting at
 * offset 148, as hour counters. They are updated with relaxed GCC atomic builtins, so each access
 * is atomic on its own, with no ordering between counters.
 */
#include "UsageCounters.h"

namespace {

bool isCounter(int index)
{
    // Counters 74..85 would overlap the hour-of-day bytes.
    return index >= 0 && index < UsageCounters::kCounterCount && !(index >= 74 && index <= 85);
}

} // namespace

static_assert(sizeof(uint16_t) * UsageCounters::kCounterCount == UsageCounters::kByteSize, "342-byte layout");

void UsageCounters::reset()
{
    for (uint16_t& word : words_)
        __atomic_store_n(&word, uint16_t(0), __ATOMIC_RELAXED);
}

void UsageCounters::increment(int index)
{
    if (isCounter(index))
        __atomic_fetch_add(&words_[index], uint16_t(1), __ATOMIC_RELAXED);
}

uint16_t UsageCounters::value(int index) const
{
    return isCounter(index) ? __atomic_load_n(&words_[index], __ATOMIC_RELAXED) : uint16_t(0);
}

void UsageCounters::incrementHour(int hour)
{
    // An hour byte wraps from 255 to 0 without touching the byte next to it.
    if (hour >= 0 && hour <= 23)
        __atomic_fetch_add(&hourBytes()[hour], uint8_t(1), __ATOMIC_RELAXED);
}

uint8_t UsageCounters::hourValue(int hour) const
{
    return hour >= 0 && hour <= 23 ? __atomic_load_n(&hourBytes()[hour], __ATOMIC_RELAXED) : uint8_t(0);
}

void UsageCounters::copyBytes(uint8_t* out) const
{
    // Copies one byte at a time, so a counter that changes during the copy may show one byte from
    // before the change and one from after it.
    const auto* bytes = reinterpret_cast<const uint8_t*>(words_);
    for (std::size_t i = 0; i < kByteSize; ++i)
        out[i] = __atomic_load_n(&bytes[i], __ATOMIC_RELAXED);
}
