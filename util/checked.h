/*
 * Narrows and adds integers with a range check, throwing where the result would not fit.
 */
#ifndef UTIL_CHECKED_H
#define UTIL_CHECKED_H

#include <cstdint>
#include <limits>

namespace util {

// Thrown by the range-checked integer operations; deliberately empty.
class overflow_exception {};

inline int16_t checked_int16(int32_t value) {
    // Both limits pass: 32767 is returned, 32768 throws.
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        throw overflow_exception();
    return static_cast<int16_t>(value);
}

inline int64_t checked_add(int64_t a, int64_t b) {
    int64_t sum;
    // The builtin detects overflow without performing an undefined signed addition.
    if (__builtin_add_overflow(a, b, &sum)) throw overflow_exception();
    return sum;
}

}  // namespace util

#endif
