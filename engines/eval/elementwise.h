// The element-wise arithmetic of the language, on one value and over rows:
// the block kernel of the evaluator and the curve-fit engine's compiled
// model both run it, so that they give the same values to the last bit.
// Missing values and NaN pass through every function.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include "engines/eval/ast.h"

namespace vennora::eval::detail {

inline double AngleToRadians(AngleUnits u) {
  switch (u) {
    case AngleUnits::Degrees: return std::numbers::pi / 180.0;
    case AngleUnits::Grads: return std::numbers::pi / 200.0;
    default: return 1.0;
  }
}

inline bool IsTrig(Fn fn) { return fn == Fn::Sin || fn == Fn::Cos || fn == Fn::Tan; }
inline bool IsArcTrig(Fn fn) { return fn == Fn::Arcsin || fn == Fn::Arccos || fn == Fn::Arctan; }

inline double Factorial(double x) {
  if (std::isnan(x)) return x;
  if (x < 0) return std::numeric_limits<double>::quiet_NaN();
  // Infinite once Γ(x + 1) passes the largest double (x above about 170.62).
  return std::tgamma(x + 1.0);
}

// One element-wise function at one value.
inline double Apply1(Fn fn, double x) {
  if (std::isnan(x)) return x;
  switch (fn) {
    case Fn::Abs: return std::fabs(x);
    case Fn::Exp: return std::exp(x);
    case Fn::Ln: return std::log(x);
    case Fn::Log: return std::log10(x);
    case Fn::Sqrt: return std::sqrt(x);
    case Fn::Int: return std::trunc(x);
    case Fn::Cos: return std::cos(x);
    case Fn::Sin: return std::sin(x);
    case Fn::Tan: return std::tan(x);
    case Fn::Arccos: return std::acos(x);
    case Fn::Arcsin: return std::asin(x);
    case Fn::Arctan: return std::atan(x);
    case Fn::Inv: return 1.0 / x;
    case Fn::Factorial: return Factorial(x);
    case Fn::Sign: return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

// The functions Apply1 and RunRows know.
inline bool IsRowFunction(Fn fn) {
  switch (fn) {
    case Fn::Abs: case Fn::Exp: case Fn::Ln: case Fn::Log: case Fn::Sqrt: case Fn::Int: case Fn::Cos:
    case Fn::Sin: case Fn::Tan: case Fn::Arccos: case Fn::Arcsin: case Fn::Arctan: case Fn::Inv:
    case Fn::Factorial: case Fn::Sign:
      return true;
    default:
      return false;
  }
}

inline double PowKeep(double a, double b) {
  if (std::isnan(a)) return a;
  if (std::isnan(b)) return b;
  return std::pow(a, b);
}

inline double Apply2(Op op, double a, double b) {
  switch (op) {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    case Op::Div: return a / b;
    case Op::Pow: return PowKeep(a, b);
    default: return MissingValue();
  }
}

// One operation (as RunRows takes them) on single numbers.
inline double ApplyOne(Op op, Fn fn, double a, double b) {
  return op == Op::Neg ? (std::isnan(a) ? a : -a) : op == Op::Call ? Apply1(fn, a) : Apply2(op, a, b);
}

// An operand over rows: one number for every row, or the rows themselves.
struct RowOperand {
  bool scalar;
  double s;
  const double* p;
};

template <class F>
inline void BinaryRows(const RowOperand& a, const RowOperand& b, double* __restrict d, size_t m, F f) {
  if (a.scalar) {
    const double x = a.s;
    const double* __restrict q = b.p;
    for (size_t i = 0; i < m; ++i) d[i] = f(x, q[i]);
  } else if (b.scalar) {
    const double y = b.s;
    const double* __restrict p = a.p;
    for (size_t i = 0; i < m; ++i) d[i] = f(p[i], y);
  } else {
    const double* p = a.p;
    const double* q = b.p;
    for (size_t i = 0; i < m; ++i) d[i] = f(p[i], q[i]);
  }
}

template <class F>
inline void UnaryRows(const double* __restrict p, double* __restrict d, size_t m, F f) {
  for (size_t i = 0; i < m; ++i) {
    const double x = p[i];
    d[i] = std::isnan(x) ? x : f(x);
  }
}

// One operation (Add, Sub, Mul, Div, Pow, Neg or a Call of fn) over m rows
// into d; the first operand of Neg and Call is rows.
inline void RunRows(Op op, Fn fn, const RowOperand& a, const RowOperand& b, double* d, size_t m) {
  switch (op) {
    case Op::Add: BinaryRows(a, b, d, m, [](double x, double y) { return x + y; }); return;
    case Op::Sub: BinaryRows(a, b, d, m, [](double x, double y) { return x - y; }); return;
    case Op::Mul: BinaryRows(a, b, d, m, [](double x, double y) { return x * y; }); return;
    case Op::Div: BinaryRows(a, b, d, m, [](double x, double y) { return x / y; }); return;
    case Op::Pow:
      if (b.scalar && b.s == 2.0) {
        BinaryRows(a, b, d, m, [](double x, double) { return x * x; });
      } else {
        BinaryRows(a, b, d, m, [](double x, double y) { return PowKeep(x, y); });
      }
      return;
    case Op::Neg: {
      const double* p = a.p;
      for (size_t i = 0; i < m; ++i) d[i] = std::isnan(p[i]) ? p[i] : -p[i];  // keeps the missing mark
      return;
    }
    case Op::Call: break;
    default: return;
  }
  const double* p = a.p;
  switch (fn) {
    case Fn::Sin: UnaryRows(p, d, m, [](double x) { return std::sin(x); }); return;
    case Fn::Cos: UnaryRows(p, d, m, [](double x) { return std::cos(x); }); return;
    case Fn::Exp: UnaryRows(p, d, m, [](double x) { return std::exp(x); }); return;
    case Fn::Sqrt: UnaryRows(p, d, m, [](double x) { return std::sqrt(x); }); return;
    case Fn::Abs: UnaryRows(p, d, m, [](double x) { return std::fabs(x); }); return;
    case Fn::Inv: UnaryRows(p, d, m, [](double x) { return 1.0 / x; }); return;
    default:
      for (size_t i = 0; i < m; ++i) d[i] = Apply1(fn, p[i]);
      return;
  }
}

}  // namespace vennora::eval::detail
