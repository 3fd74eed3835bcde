// Double to integer as every expression getter does it: toward zero, NaN as 0, and values beyond
// the range held at the type's minimum or maximum (a plain cast is undefined there).
#pragma once

#include <cmath>
#include <limits>

#include "Base/Types.h"

namespace brik {

template <class Int>
constexpr Int DoubleToInteger(double value) noexcept {
    if (std::isnan(value)) return 0;
    // Both bounds are exact powers of two as doubles; the upper one is one past the maximum.
    constexpr double kMin = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double kPastMax = -kMin;
    if (value <= kMin) return std::numeric_limits<Int>::min();
    if (value >= kPastMax) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

constexpr i32 DoubleToLong(double value) noexcept { return DoubleToInteger<i32>(value); }
constexpr i64 DoubleToLLong(double value) noexcept { return DoubleToInteger<i64>(value); }

}  // namespace brik
