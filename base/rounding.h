#pragma once
// Whole-number rounding as the programs' rules state it: to the nearest whole number, halves
// to the even one. Independent of the floating-point rounding mode, and changes nothing of it.

#include <QtGlobal>

#include <cmath>

namespace base {

// 2.5 → 2, 3.5 → 4, -2.5 → -2, 2.4 → 2, 2.6 → 3.
inline qint64 roundHalfEven(double value) {
    const double below = std::floor(value);
    const double rest = value - below;
    qint64 whole = qint64(below);
    if (rest > 0.5 || (rest == 0.5 && whole % 2 != 0))
        ++whole;
    return whole;
}

// numerator / denominator rounded the same way, exactly (denominator > 0, both >= 0).
inline qint64 divideHalfEven(qint64 numerator, qint64 denominator) {
    qint64 whole = numerator / denominator;
    const qint64 twiceRest = 2 * (numerator % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && whole % 2 != 0))
        ++whole;
    return whole;
}

} // namespace base
