#include "src/equations/KRootFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/winbase.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

KRootFinder::KRootFinder() {
  EVALCTX ctx = 0;
  if (EvalCreateContext(&ctx, GetModuleHandleA(nullptr), nullptr, 1) == EVAL_OK) m_context = ctx;
}

KRootFinder::~KRootFinder() {
  EvalReleaseCurrentContext();
  if (m_context) EvalDestroyContext(m_context, 0);
}

LONG KRootFinder::SetTrigUnits(LONG units) { return EvalSetAngleUnits(m_context, units); }

void KRootFinder::SetVariableNames(const std::string& first, const std::string& second) {
  m_firstName = first;
  m_secondName = second;
}

void KRootFinder::SetVariableName(const std::string& first) { m_firstName = first; }

int KRootFinder::Compile(LPCSTR text, int) {
  EvalSetCurrentContext(0, m_context);
  EvalClearCurrentContext();
  LONG status = EvalCompileAndRun(text);
  if (status == EVAL_OK) return 1;
  if (!EvalShowErrorPlace(nullptr, 0, 0)) EvalShowStatus(status, nullptr, 0);
  EvalClearError();
  EvalEndErrorReport();
  return 0;
}

// Each of these works in the finder's own context: another may have been
// made current since the finder compiled (an equation's picture is drawn
// with one of its own).
int KRootFinder::SetVariable(LPCSTR name, double value) {
  EvalSetCurrentContext(0, m_context);
  return EvalSetVariable(name, value) == EVAL_OK ? 1 : 0;
}

double KRootFinder::Evaluate(double x) {
  double v = 0;
  EvalSetCurrentContext(0, m_context);
  if (EvalSetVariable(m_firstName.c_str(), x) != EVAL_OK) return kNaN;
  if (EvalGetVariable(m_functionName.c_str(), &v) != EVAL_OK) return kNaN;
  return v;
}

double KRootFinder::Evaluate2(double x, double y) {
  double v = 0;
  EvalSetCurrentContext(0, m_context);
  if (EvalSetVariable(m_firstName.c_str(), x) != EVAL_OK) return kNaN;
  if (EvalSetVariable(m_secondName.c_str(), y) != EVAL_OK) return kNaN;
  if (EvalGetVariable(m_functionName.c_str(), &v) != EVAL_OK) return kNaN;
  return v;
}

void KRootFinder::SetRange(double start, double end, double step) {
  m_rangeStart = start;
  m_rangeEnd = end;
  if (step <= 0) step = end > start ? (end - start) / 500 : 0;
  // A range wider than the largest double: the same step, taken in parts.
  if (!std::isfinite(step) && std::isfinite(start) && std::isfinite(end) && end > start) step = end / 500 - start / 500;
  m_step = step;
}

double KRootFinder::G(double x) {
  // A range end whose value is off the target by rounding alone (sin of 360
  // degrees) is a root there, as an exact zero would be.
  if ((m_zeroAtStart && x == m_rangeStart) || (m_zeroAtEnd && x == m_rangeEnd)) return 0;
  return Evaluate(x) - m_target;
}

bool KRootFinder::ZeroWithinTolerance(double x, double neighbour) {
  if (x == neighbour) return false;
  const double gx = Evaluate(x) - m_target, gn = Evaluate(neighbour) - m_target;
  if (!Finite(gx) || !Finite(gn) || gx == 0) return false;
  // The change of g over a few rounding units of x, by the slope towards the
  // neighbouring grid point: a smaller value puts the root within them.
  const double slope = std::fabs(gx - gn) / std::fabs(x - neighbour);
  const double tolerance = 8 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(x), 1.0);
  return std::fabs(gx) <= slope * tolerance;
}

int KRootFinder::FindRoots() {
  m_solutions.clear();
  m_singularities.clear();
  m_zeroAtStart = m_zeroAtEnd = false;
  if (!(m_step > 0)) return 0;
  m_zeroAtStart = ZeroWithinTolerance(m_rangeStart, std::min(m_rangeStart + m_step, m_rangeEnd));
  m_zeroAtEnd = ZeroWithinTolerance(m_rangeEnd, std::max(m_rangeEnd - m_step, m_rangeStart));
  double x = m_rangeStart, c = 0, last = 0;
  bool first = true;
  while (x < m_rangeEnd) {
    // Compensated summation: the grid points carry no accumulated error.
    const double y = c + m_step, p = x;
    x = p + y;
    c = std::fabs(p) > std::fabs(y) ? (p - x) + y : (y - x) + p;
    // A grid point that misses the end by rounding alone is the end: whole
    // steps that add up to the range end no interval beyond it.
    const double near = std::max(m_step * 1e-6, 8 * std::numeric_limits<double>::epsilon() * std::fabs(m_rangeEnd));
    if (std::fabs(x - m_rangeEnd) <= near) x = m_rangeEnd;
    double root = 0;
    if (!Brent(p, x, root) && !FindExtremumRoot(p, x, root) && !FindEdgeRoot(p, x, root)) continue;
    const double v = G(root);
    if (!first && std::fabs(root - last) < m_step * 1.5e-8) continue;
    // Touching and edge roots were judged where they were found; a change of
    // sign is a root only where g comes to the target, not at a step of it.
    const bool solution = Finite(v) && (m_found != Found::Crossing || CrossesTarget(root, v));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14g\r\n", root);
    (solution ? m_solutions : m_singularities) += buf;
    last = root;
    first = false;
  }
  m_zeroAtStart = m_zeroAtEnd = false;
  return 1;
}

bool KRootFinder::EndValues(double a, double b, double& ga, double& gb, double& point) {
  ga = G(a);
  gb = G(b);
  if (!Finite(ga)) point = a;
  else if (!Finite(gb)) point = b;
  else return true;
  return false;
}

bool KRootFinder::Brent(double a0, double b0, double& point) {
  double ga, gb;
  if (!EndValues(a0, b0, ga, gb, point)) return false;
  if ((ga > 0 && gb > 0) || (ga < 0 && gb < 0)) return false;
  m_found = Found::Crossing;
  if (ga == 0) {
    point = a0;
    return true;
  }
  // Shifted coordinates: a is 1, b is b0 - a0 + 1.
  const double shift = a0 - 1;
  double a = 1, b = b0 - a0 + 1, c = b, gc = gb, d = 0, e = 0;
  const double tol = 0.5 * (b - a + 2) * 1.115e-16;
  for (int evaluations = 0;; ++evaluations) {
    if ((gb > 0) == (gc > 0)) {
      c = a;
      gc = ga;
      d = e = b - a;
    }
    if (std::fabs(gc) < std::fabs(gb)) {
      a = b;
      b = c;
      c = a;
      ga = gb;
      gb = gc;
      gc = ga;
    }
    const double tol1 = 4.46e-16 * std::fabs(b) + tol;
    const double xm = (c - b) / 2;
    if (std::fabs(xm) <= tol1 || gb == 0) {
      point = shift + b;
      return true;
    }
    if (evaluations == 100) {
      // A root of higher order (x^3) closes in too slowly for the steps
      // above, but b and c still lie on both sides of the target: halving
      // the bracket brings it within the tolerance, 60 halvings at most
      // (the bracket is no wider than the interval).
      for (int halvings = 0; halvings < 60 && std::fabs(c - b) / 2 > 4.46e-16 * std::fabs(b) + tol; ++halvings) {
        const double m = b + (c - b) / 2;
        const double gm = G(shift + m);
        if (!Finite(gm) || gm == 0) {
          point = shift + m;
          return true;
        }
        if ((gm > 0) == (gb > 0)) {
          b = m;
          gb = gm;
        } else {
          c = m;
          gc = gm;
        }
      }
      point = shift + (std::fabs(gc) < std::fabs(gb) ? c : b);
      return true;
    }
    if (std::fabs(e) >= tol1 && std::fabs(ga) > std::fabs(gb)) {
      const double s = gb / ga;
      double p, q;
      if (a == c) {
        p = 2 * xm * s;
        q = 1 - s;
      } else {
        const double q1 = ga / gc, r = gb / gc;
        p = s * (2 * xm * q1 * (q1 - r) - (b - a) * (r - 1));
        q = (q1 - 1) * (r - 1) * (s - 1);
      }
      if (p > 0) q = -q;
      p = std::fabs(p);
      if (2 * p < std::min(3 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = e = xm;
      }
    } else {
      d = e = xm;
    }
    a = b;
    ga = gb;
    if (std::fabs(d) > tol1) b += d;
    else if (xm > 0) b += tol1;
    else if (xm < 0) b -= tol1;
    gb = G(shift + b);
    if (!Finite(gb)) {
      point = shift + b;
      return true;
    }
  }
}

bool KRootFinder::FindExtremumRoot(double a, double b, double& point) {
  double ga, gb;
  if (!EndValues(a, b, ga, gb, point)) return false;
  double sign;
  if (ga > 0 && gb > 0) sign = 1;        // a minimum
  else if (ga < 0 && gb < 0) sign = -1;  // a maximum
  else return false;
  const double delta = (b - a) * 0.01;
  double ax, bx, cx;
  if (std::fabs(gb) >= std::fabs(ga)) {
    ax = a;
    bx = a + delta;
  } else {
    ax = b;
    bx = b - delta;
  }
  double xs, gs;
  if (BracketExtremum(sign, a, b, ax, bx, cx)) {
    MinimizeBrent(sign, ax, bx, cx, xs, gs);
  } else {
    if (sign > 0) xs = ga <= gb ? a : b;
    else xs = ga >= gb ? b : a;
    gs = G(xs);
  }
  // An extremum that reaches the target is a root where the curve only
  // touches it; the minimiser finds it to its tolerance in x, so the value
  // there need not be exactly the target.
  if (!Finite(gs) || gs == 0 || TouchesTarget(xs, gs)) {
    point = xs;
    m_found = Found::Touching;
    return true;
  }
  if ((sign > 0 && gs < 0) || (sign < 0 && gs > 0)) return Brent(a, xs, point) || Brent(xs, b, point);
  return false;
}

bool KRootFinder::CrossesTarget(double x, double gx) {
  if (gx == 0) return true;
  // The bracket closes to about 1e-15 of the interval's width (the search
  // runs shifted to 1) and the rounding of x: far beyond that, a root's
  // value grows on the side of gx's sign, a step's stays at its size.
  constexpr double eps = std::numeric_limits<double>::epsilon();
  const double closed = 1e-15 * (m_step + 2) + 2 * eps * (std::fabs(x) + 1);
  const double h = std::max(m_step * 1e-3, 64 * closed);
  if (h > m_step / 4) return std::fabs(gx) <= 1;  // a step too short to tell them apart
  double same = 0, any = 0;
  for (double u : {x - h, x + h}) {
    const double gu = G(u);
    if (!Finite(gu)) continue;
    any = std::max(any, std::fabs(gu));
    if ((gu > 0) == (gx > 0)) same = std::max(same, std::fabs(gu));
  }
  return std::fabs(gx) <= 0.25 * (same > 0 ? same : any);
}

bool KRootFinder::FindEdgeRoot(double a, double b, double& point) {
  const double ga = G(a), gb = G(b);
  if (Finite(ga) == Finite(gb)) return false;
  const double end = Finite(ga) ? a : b, gEnd = Finite(ga) ? ga : gb;
  double defined = end, gDefined = gEnd, undefined = Finite(ga) ? b : a;
  // Halving down to neighbouring doubles; near 0 that passes the whole
  // exponent range (about 1100 halvings).
  for (int i = 0; i < 2200; ++i) {
    const double m = defined + (undefined - defined) / 2;
    if (m == defined || m == undefined) break;
    const double gm = G(m);
    if (Finite(gm)) {
      defined = m;
      gDefined = gm;
    } else {
      undefined = m;
    }
  }
  if (gDefined != 0 && gEnd != 0 && (gDefined > 0) != (gEnd > 0)) {
    // The curve crosses the target between the edge and the other end.
    return Brent(std::min(defined, end), std::max(defined, end), point);
  }
  // A root at the edge: g's value there no more than it changes within a
  // few rounding units into the region (sqrt(x) at 0, sqrt(x*x-2) at the
  // rounded square root of 2), or than the rounding of the function's
  // value; a curve that ends off the target (sqrt(x) + 1e-8) has none.
  const double inward = defined > undefined ? HUGE_VAL : -HUGE_VAL;
  double probe = defined;
  for (int i = 0; i < 8; ++i) probe = std::nextafter(probe, inward);
  const double gProbe = G(probe);
  const double change = Finite(gProbe) ? std::fabs(gProbe - gDefined) : 0;
  constexpr double eps = std::numeric_limits<double>::epsilon();
  const double rounding = 8 * eps * (std::fabs(m_target) + std::fabs(gDefined + m_target));
  if (std::fabs(gDefined) > std::max(change, rounding)) return false;
  point = defined;
  m_found = Found::Edge;
  return true;
}

bool KRootFinder::TouchesTarget(double x, double gx) {
  // MinimizeBrent stops within 2 * 1.5e-8 |x| of the extremum: g is taken
  // twice that far on either side. Near x = 0 it has no absolute term and
  // closes in to the rounding of the interval's width, so a few rounding
  // units of a step are the least distance taken: a step's width itself
  // would let any curve whose lowest point lies near 0 pass for touching on
  // a wide range (x^2 + 1 = 0 on -1e10 to 1e10).
  const double h =
      4 * std::max(1.5e-8 * std::fabs(x), std::numeric_limits<double>::epsilon() * m_step);
  double change = 0;
  for (double u : {x - h, x + h}) {
    const double gu = G(u);
    if (Finite(gu)) change = std::max(change, std::fabs(gu - gx));
  }
  const double rounding = 8 * std::numeric_limits<double>::epsilon() * (std::fabs(m_target) + std::fabs(gx + m_target));
  return std::fabs(gx) <= std::max(change, rounding);
}

bool KRootFinder::BracketExtremum(double sign, double lo, double hi, double& ax, double& bx, double& cx) {
  constexpr double kGold = 1.61803399;
  auto h = [&](double x) { return sign * G(x); };
  double fa = h(ax), fb = h(bx);
  if (!Finite(fa) || !Finite(fb)) return false;
  if (fb > fa) {
    std::swap(ax, bx);
    std::swap(fa, fb);
  }
  // Steps go no further than the end of the interval they travel towards.
  const double end = bx > ax ? hi : lo;
  auto limit = [&](double u) { return bx > ax ? std::min(u, end) : std::max(u, end); };
  cx = limit(bx + kGold * (bx - ax));
  double fc = h(cx);
  if (!Finite(fc)) return false;
  for (int pass = 0; fb >= fc; ++pass) {
    if (pass >= 500) return false;
    const double r = (bx - ax) * (fb - fc), q = (bx - cx) * (fb - fa);
    double den = q - r;
    if (std::fabs(den) < 1e-40) den = std::copysign(1e-40, den);
    double u = limit(bx - ((bx - cx) * q - (bx - ax) * r) / (2 * den));
    double fu;
    if ((bx - u) * (u - cx) > 0) {
      fu = h(u);
      if (!Finite(fu)) return false;
      if (fu < fc) {
        ax = bx;
        bx = u;
        fa = fb;
        fb = fu;
        break;
      }
      if (fu > fb) {
        cx = u;
        fc = fu;
        break;
      }
      u = limit(cx + kGold * (cx - bx));
      fu = h(u);
    } else if ((cx - u) * (u - end) > 0) {
      fu = h(u);
      if (!Finite(fu)) return false;
      if (fu < fc) {
        bx = cx;
        cx = u;
        u = limit(cx + kGold * (cx - bx));
        fb = fc;
        fc = fu;
        fu = h(u);
      }
    } else if ((u - end) * (end - cx) >= 0) {
      u = end;
      if (u == cx) return false;  // at the end and still descending: no later pass can bracket
      fu = h(u);
    } else {
      u = limit(cx + kGold * (cx - bx));
      if (u == cx) return false;
      fu = h(u);
    }
    if (!Finite(fu)) return false;
    ax = bx;
    bx = cx;
    cx = u;
    fa = fb;
    fb = fc;
    fc = fu;
  }
  auto inside = [&](double x) { return x >= std::min(lo, hi) && x <= std::max(lo, hi); };
  return std::fabs(fb) < std::fabs(fa) && std::fabs(fb) < std::fabs(fc) && inside(ax) && inside(bx);
}

void KRootFinder::MinimizeBrent(double sign, double ax, double bx, double cx, double& xmin, double& gmin) {
  constexpr double kCGold = 0.38196601, kTol = 1.5e-8;
  auto h = [&](double x) { return sign * G(x); };
  double a = std::min(ax, cx), b = std::max(ax, cx);
  double x = bx, w = bx, v = bx, fx = h(x), fw = fx, fv = fx, d = 0, e = 0;
  for (int iter = 0; iter < 500 && Finite(fx); ++iter) {
    const double xm = 0.5 * (a + b), tol1 = kTol * std::fabs(x), tol2 = 2 * tol1;
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) break;
    if (std::fabs(e) > tol1) {
      double r = (x - w) * (fx - fv), q = (x - v) * (fx - fw), p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) p = -p;
      q = std::fabs(q);
      const double etemp = e;
      e = d;
      if (std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x)) {
        e = x >= xm ? a - x : b - x;
        d = kCGold * e;
      } else {
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = std::copysign(tol1, xm - x);
      }
    } else {
      e = x >= xm ? a - x : b - x;
      d = kCGold * e;
    }
    const double u = std::fabs(d) >= tol1 ? x + d : x + std::copysign(tol1, d);
    const double fu = h(u);
    if (!Finite(fu)) {
      // A value that cannot be computed ends the search there.
      x = u;
      fx = fu;
      break;
    }
    if (fu <= fx) {
      if (u >= x) a = x;
      else b = x;
      v = w;
      w = x;
      x = u;
      fv = fw;
      fw = fx;
      fx = fu;
    } else {
      if (u < x) a = u;
      else b = u;
      if (fu <= fw || w == x) {
        v = w;
        w = u;
        fv = fw;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  xmin = x;
  gmin = sign * fx;
}
