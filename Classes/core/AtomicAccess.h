#pragma once

#include <type_traits>

// Race-free access to single fields that several threads share without a
// lock. The settings records are stored byte for byte and stay plain
// structs, so their shared fields (display mode, band, ...) are read and
// written through these helpers instead of becoming std::atomic members.
template <typename T>
inline T atomicLoad(const T& field)
{
    static_assert(std::is_trivially_copyable<T>::value && sizeof(T) <= 8, "single word fields only");
    T value;
    __atomic_load(&field, &value, __ATOMIC_ACQUIRE);
    return value;
}

template <typename T>
inline void atomicStore(T& field, T value)
{
    static_assert(std::is_trivially_copyable<T>::value && sizeof(T) <= 8, "single word fields only");
    __atomic_store(&field, &value, __ATOMIC_RELEASE);
}
