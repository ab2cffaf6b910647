// Sums and scaling that keep the digits of sums and spreads of awkward
// values: the transform language's statistics and the column-statistics
// sheet both use them, so the two give the same numbers. Header only: the
// statistics sheet includes it without linking the evaluator.
#pragma once

#include <cmath>

namespace vennora::eval {

// Neumaier's compensated sum: keeps the low bits that plain addition drops,
// so 1e16 + 1 - 1e16 is 1.
struct CompensatedSum {
  double s = 0, c = 0;
  void Add(double x) {
    const double t = s + x;
    c += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
    s = t;
  }
  // A sum past the largest double is infinite (its correction is NaN).
  double Value() const { return std::isfinite(s) ? s + c : s; }
};

// The power of two by which values whose largest magnitude is `largest` are
// divided (exactly) before their sums, squares and fourth powers are taken:
// 0 unless they are so large or so small that these would overflow or
// underflow (1e300, 1e-300), or `largest` is zero or not finite.
inline int ScaleExponent(double largest) {
  if (!std::isfinite(largest) || largest == 0) return 0;
  const int e = std::ilogb(largest);
  return e > 200 || e < -200 ? e : 0;
}

}  // namespace vennora::eval
