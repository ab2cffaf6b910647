#include "engines/curvefit/lsq_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vennora::curvefit {
namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The refinement ends at the first step that is no shorter than the one
// before, or that changes no parameter before its 13th digit.
constexpr int kPatience = 1;
constexpr double kSettled = 1e-13;
// Largest reduction of the damping after a step the linear model predicted
// well: a tenth, so that a run of good steps soon leaves damping behind.
constexpr double kDecrease = 0.1;
// The second-order correction is left out while the last accepted step's
// actual reduction stayed within this fraction of the predicted one.
constexpr double kLinearEnough = 0.25;

double Norm(const double* v, int n) {
  // Scaled two-norm: no overflow or underflow for extreme entries.
  double scale = 0, ssq = 1;
  for (int i = 0; i < n; ++i) {
    double a = std::fabs(v[i]);
    if (a == 0) continue;
    if (scale < a) {
      ssq = 1 + ssq * (scale / a) * (scale / a);
      scale = a;
    } else {
      ssq += (a / scale) * (a / scale);
    }
  }
  return scale * std::sqrt(ssq);
}

double Norm(const std::vector<double>& v) { return Norm(v.data(), static_cast<int>(v.size())); }

bool AllFinite(const double* v, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// |r|^2 - |r'|^2 summed as (r - r')(r + r') in long double: exact enough when
// the two sums of squares agree to nearly every digit.
double ActualReduction(const std::vector<double>& r, const std::vector<double>& rn) {
  long double sum = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    long double a = r[i], b = rn[i];
    sum += (a - b) * (a + b);
  }
  return static_cast<double>(sum);
}

double SumOfSquares(const std::vector<double>& r) {
  long double s = 0;
  for (double v : r) s += static_cast<long double>(v) * v;
  return static_cast<double>(s);
}

// Householder QR with column pivoting of a column-major n x p matrix, n >= p
// not required. After Factor(): R's strict upper triangle is in a (rows i < j
// of pivoted column j), its diagonal in rdiag, the reflectors below.
struct PivotedQR {
  int n = 0, p = 0;
  std::vector<double> a;
  std::vector<double> rdiag;
  std::vector<int> perm;
  // Column norms of the part still to be reduced, downdated after each
  // step, and the norms they were last computed at.
  std::vector<double> norms, ref;

  // colNorms, when given, are the column norms of jac as Norm gives them.
  void Factor(const std::vector<double>& jac, int rows, int cols, const std::vector<double>* colNorms = nullptr) {
    n = rows;
    p = cols;
    a = jac;
    rdiag.assign(p, 0);
    perm.resize(p);
    std::iota(perm.begin(), perm.end(), 0);
    // The norms are recomputed when the downdate has lost its digits.
    norms.resize(p);
    ref.resize(p);
    for (int k = 0; k < p; ++k) norms[k] = ref[k] = colNorms ? (*colNorms)[k] : Norm(&a[size_t(k) * n], n);
    const int steps = std::min(n, p);
    for (int j = 0; j < steps; ++j) {
      int kmax = j;
      for (int k = j + 1; k < p; ++k)
        if (norms[k] > norms[kmax]) kmax = k;
      if (kmax != j) {
        std::swap_ranges(a.begin() + size_t(j) * n, a.begin() + size_t(j + 1) * n,
                         a.begin() + size_t(kmax) * n);
        std::swap(perm[j], perm[kmax]);
        std::swap(norms[j], norms[kmax]);
        std::swap(ref[j], ref[kmax]);
      }
      double* cj = &a[size_t(j) * n];
      double ajnorm = Norm(cj + j, n - j);
      if (ajnorm == 0) {
        rdiag[j] = 0;
        continue;
      }
      if (cj[j] < 0) ajnorm = -ajnorm;
      for (int i = j; i < n; ++i) cj[i] /= ajnorm;
      cj[j] += 1;
      for (int k = j + 1; k < p; ++k) {
        double* ck = &a[size_t(k) * n];
        double sum = 0;
        for (int i = j; i < n; ++i) sum += cj[i] * ck[i];
        double t = sum / cj[j];
        for (int i = j; i < n; ++i) ck[i] -= t * cj[i];
        if (norms[k] != 0) {
          double q = ck[j] / norms[k];
          norms[k] *= std::sqrt(std::max(0.0, 1 - q * q));
          double r = norms[k] / ref[k];
          if (0.05 * r * r <= kEps) {
            norms[k] = j + 1 < n ? Norm(ck + j + 1, n - j - 1) : 0;
            ref[k] = norms[k];
          }
        }
      }
      rdiag[j] = -ajnorm;
    }
  }

  // b := Q' b (length n); the first min(n, p) entries then pair with R.
  void ApplyQt(std::vector<double>& b) const {
    const int steps = std::min(n, p);
    for (int j = 0; j < steps; ++j) {
      const double* cj = &a[size_t(j) * n];
      if (cj[j] == 0) continue;
      double sum = 0;
      for (int i = j; i < n; ++i) sum += cj[i] * b[i];
      double t = -sum / cj[j];
      for (int i = j; i < n; ++i) b[i] += t * cj[i];
    }
  }

  // R(i, j) in pivoted order, i <= j < p, i < n.
  double R(int i, int j) const { return i == j ? rdiag[j] : a[size_t(j) * n + i]; }
};

// Scratch of SolveDamped, kept between calls: S with S'S = R'R + D^2
// (row-major upper triangle), the rotated right side and one row of D.
struct DampedScratch {
  std::vector<double> s, rhs, v;
};

// Solves min |R z - qtb|^2 + |diag(d) z|^2 by Givens rotations (R upper
// triangular, p x p, rows beyond n zero).
void SolveDamped(const PivotedQR& qr, const std::vector<double>& qtb, const std::vector<double>& d,
                 std::vector<double>& z, DampedScratch& scratch) {
  const int p = qr.p;
  std::vector<double>& s = scratch.s;
  std::vector<double>& rhs = scratch.rhs;
  std::vector<double>& v = scratch.v;
  s.assign(size_t(p) * p, 0);
  rhs.assign(p, 0);
  for (int i = 0; i < std::min(qr.n, p); ++i) {
    for (int j = i; j < p; ++j) s[size_t(i) * p + j] = qr.R(i, j);
    rhs[i] = qtb[i];
  }
  v.resize(p);
  for (int j = 0; j < p; ++j) {
    if (d[j] == 0) continue;
    std::fill(v.begin(), v.end(), 0);
    v[j] = d[j];
    double e = 0;
    for (int k = j; k < p; ++k) {
      if (v[k] == 0) continue;
      double& skk = s[size_t(k) * p + k];
      double c, sn;
      if (std::fabs(skk) < std::fabs(v[k])) {
        double cot = skk / v[k];
        sn = 0.5 / std::sqrt(0.25 + 0.25 * cot * cot);
        c = sn * cot;
      } else {
        double tn = v[k] / skk;
        c = 0.5 / std::sqrt(0.25 + 0.25 * tn * tn);
        sn = c * tn;
      }
      skk = c * skk + sn * v[k];
      double t = c * rhs[k] + sn * e;
      e = -sn * rhs[k] + c * e;
      rhs[k] = t;
      for (int i = k + 1; i < p; ++i) {
        double& ski = s[size_t(k) * p + i];
        double t2 = c * ski + sn * v[i];
        v[i] = -sn * ski + c * v[i];
        ski = t2;
      }
    }
  }
  // Back substitution; a zero diagonal ends the determined part.
  int nsing = p;
  for (int j = 0; j < p; ++j)
    if (s[size_t(j) * p + j] == 0) {
      nsing = j;
      break;
    }
  z.assign(p, 0);
  for (int j = nsing - 1; j >= 0; --j) {
    double sum = rhs[j];
    for (int i = j + 1; i < nsing; ++i) sum -= s[size_t(j) * p + i] * z[i];
    z[j] = sum / s[size_t(j) * p + j];
  }
}

// Dense solve with partial pivoting; false when singular.
bool SolveDense(std::vector<double> m, std::vector<double>& x, int k) {
  for (int c = 0; c < k; ++c) {
    int piv = c;
    for (int r = c + 1; r < k; ++r)
      if (std::fabs(m[size_t(r) * k + c]) > std::fabs(m[size_t(piv) * k + c])) piv = r;
    double scale = 0;
    for (int r = 0; r < k; ++r) scale = std::max(scale, std::fabs(m[size_t(r) * k + c]));
    if (m[size_t(piv) * k + c] == 0 || std::fabs(m[size_t(piv) * k + c]) <= 1e-14 * scale) return false;
    if (piv != c) {
      for (int j = 0; j < k; ++j) std::swap(m[size_t(c) * k + j], m[size_t(piv) * k + j]);
      std::swap(x[c], x[piv]);
    }
    for (int r = c + 1; r < k; ++r) {
      double f = m[size_t(r) * k + c] / m[size_t(c) * k + c];
      if (f == 0) continue;
      for (int j = c; j < k; ++j) m[size_t(r) * k + j] -= f * m[size_t(c) * k + j];
      x[r] -= f * x[c];
    }
  }
  for (int r = k - 1; r >= 0; --r) {
    double sum = x[r];
    for (int j = r + 1; j < k; ++j) sum -= m[size_t(r) * k + j] * x[j];
    x[r] = sum / m[size_t(r) * k + r];
  }
  return true;
}

// Takes out of v (p long) its least-squares components along the rows
// G[rows[0..w)], leaving it orthogonal to them. False, v untouched, when
// those rows are dependent.
bool RemoveRowComponents(const std::vector<std::vector<double>>& G, const std::vector<int>& rows, int w, double* v) {
  const size_t p = G.empty() ? 0 : G[0].size();
  std::vector<double> gg(size_t(w) * w), c(w, 0);
  for (int a = 0; a < w; ++a) {
    for (int b = 0; b < w; ++b) {
      double sum = 0;
      for (size_t j = 0; j < p; ++j) sum += G[rows[a]][j] * G[rows[b]][j];
      gg[size_t(a) * w + b] = sum;
    }
    for (size_t j = 0; j < p; ++j) c[a] += G[rows[a]][j] * v[j];
  }
  if (!SolveDense(gg, c, w)) return false;
  for (int a = 0; a < w; ++a)
    for (size_t j = 0; j < p; ++j) v[j] -= c[a] * G[rows[a]][j];
  return true;
}

// Primal active-set method for min 1/2 s'Hs + g's subject to G s <= h, from
// the feasible s = 0 (h >= 0). H is symmetric positive definite (p x p).
void SolveInequalityQP(const std::vector<double>& H, const std::vector<double>& g,
                       const std::vector<std::vector<double>>& G, const std::vector<double>& h,
                       std::vector<double>& s) {
  const int p = static_cast<int>(g.size());
  const int m = static_cast<int>(G.size());
  s.assign(p, 0);
  std::vector<int> work;
  std::vector<bool> inWork(m, false), ignored(m, false);
  // Each step's system is solved in the parameters scaled by the
  // curvature's diagonal, so that a model whose curvature dwarfs the
  // constraints' coefficients does not make it singular in the solver's eyes.
  std::vector<double> unit(p, 1);
  for (int j = 0; j < p; ++j)
    if (H[size_t(j) * p + j] > 0 && std::isfinite(H[size_t(j) * p + j])) unit[j] = 1 / std::sqrt(H[size_t(j) * p + j]);
  double firstNorm = 0;
  for (int it = 0; it < 4 * (m + p) + 20; ++it) {
    const int w = static_cast<int>(work.size());
    const int k = p + w;
    std::vector<double> kkt(size_t(k) * k, 0), rhs(k, 0);
    for (int i = 0; i < p; ++i) {
      for (int j = 0; j < p; ++j) kkt[size_t(i) * k + j] = unit[i] * H[size_t(i) * p + j] * unit[j];
      double hs = g[i];
      for (int j = 0; j < p; ++j) hs += H[size_t(i) * p + j] * s[j];
      rhs[i] = -hs * unit[i];
    }
    for (int a = 0; a < w; ++a)
      for (int j = 0; j < p; ++j) {
        kkt[size_t(p + a) * k + j] = G[work[a]][j] * unit[j];
        kkt[size_t(j) * k + p + a] = G[work[a]][j] * unit[j];
      }
    const bool solved = SolveDense(kkt, rhs, k);
    if (solved)
      for (int j = 0; j < p; ++j) rhs[j] *= unit[j];
    if (!solved) {
      // The newest constraint depends on the others (the two halves of an
      // equality): those already keep it, so leave it out from now on. A
      // system that fails for its conditioning alone (the curvature of a
      // model that grows like exp(2x) beside bounds of order 1) says nothing
      // of the kind: the point reached keeps every constraint, so the step
      // ends there rather than give up a bound that still holds.
      if (work.empty()) return;
      const std::vector<double>& gn = G[work.back()];
      std::vector<double> rest(gn);
      bool dependent = RemoveRowComponents(G, work, w - 1, rest.data());
      if (dependent) {
        double off = 0, big = 0;
        for (int j = 0; j < p; ++j) {
          off = std::max(off, std::fabs(rest[j]));
          big = std::max(big, std::fabs(gn[j]));
        }
        dependent = off <= 1e-10 * big;
      }
      if (!dependent) return;
      ignored[work.back()] = true;
      inWork[work.back()] = false;
      work.pop_back();
      continue;
    }
    // The direction keeps to the set only as well as the system is
    // conditioned: take out what rounding left of it across the set.
    RemoveRowComponents(G, work, w, rhs.data());
    double dnorm = 0, snorm = 0;
    for (int j = 0; j < p; ++j) {
      dnorm = std::max(dnorm, std::fabs(rhs[j]));
      snorm = std::max(snorm, std::fabs(s[j]));
    }
    // Rounding leaves a direction of about 1e-13 of the first (free) one
    // where the set holds the point. It is judged against that first one
    // too: against s alone, near 0 at the start, such remnants would pass
    // for steps until the iterations run out.
    if (it == 0) firstNorm = dnorm;
    if (dnorm <= 1e-12 * std::max(snorm, firstNorm) || dnorm == 0) {
      int worst = -1;
      double most = 0;
      for (int a = 0; a < w; ++a)
        if (rhs[p + a] < most) {
          most = rhs[p + a];
          worst = a;
        }
      if (worst < 0) return;
      inWork[work[worst]] = false;
      work.erase(work.begin() + worst);
      // A constraint left out as dependent on the set may be kept by no one
      // now: every one takes part again.
      std::fill(ignored.begin(), ignored.end(), false);
      continue;
    }
    double alpha = 1;
    int block = -1;
    for (int c = 0; c < m; ++c) {
      if (inWork[c] || ignored[c]) continue;
      double gd = 0, gs = 0, gn = 0;
      for (int j = 0; j < p; ++j) {
        gd += G[c][j] * rhs[j];
        gs += G[c][j] * s[j];
        gn = std::max(gn, std::fabs(G[c][j]));
      }
      // A direction along the constraint's boundary (up to rounding) does
      // not cross it.
      if (gd <= 1e-13 * gn * dnorm) continue;
      double room = std::max(0.0, h[c] - gs) / gd;
      if (room < alpha) {
        alpha = room;
        block = c;
      }
    }
    for (int j = 0; j < p; ++j) s[j] += alpha * rhs[j];
    if (block >= 0) {
      work.push_back(block);
      inWork[block] = true;
    }
  }
}

// The step s from x for min 1/2 s'Hs + g's that keeps a's <= max(0, b - a'x)
// for every constraint: feasible points stay feasible, and a point that breaks
// a constraint moves no further out.
void SolveConstrainedStep(const std::vector<double>& H, const std::vector<double>& g,
                          const std::vector<LsqConstraint>& constraints, const std::vector<double>& x,
                          std::vector<double>& s) {
  std::vector<std::vector<double>> G;
  std::vector<double> h;
  for (const auto& c : constraints) {
    double v = 0;
    for (size_t j = 0; j < g.size(); ++j) v += c.a[j] * x[j];
    G.push_back(c.a);
    h.push_back(std::max(0.0, c.b - v));
  }
  SolveInequalityQP(H, g, G, h, s);
}

struct Evaluator {
  int n, p;
  const LsqResidualFn& fn;
  const LsqJacobianFn& jac;
  int evaluations = 0;
  int jacobians = 0;
  bool Residuals(const std::vector<double>& x, std::vector<double>& r) {
    ++evaluations;
    r.resize(n);
    return fn(x.data(), r.data()) && AllFinite(r.data(), r.size());
  }
  bool Jacobian(const std::vector<double>& x, const std::vector<double>& r, std::vector<double>& j) {
    ++jacobians;
    j.resize(size_t(n) * p);
    return jac(x.data(), r.data(), j.data()) && AllFinite(j.data(), j.size());
  }
};

bool Feasible(const std::vector<double>& x, const std::vector<LsqConstraint>& cs, double rel) {
  for (const auto& c : cs) {
    double v = 0, scale = std::fabs(c.b);
    for (size_t j = 0; j < x.size(); ++j) {
      v += c.a[j] * x[j];
      scale = std::max(scale, std::fabs(c.a[j] * x[j]));
    }
    if (v - c.b > rel * std::max(scale, 1e-300) && v - c.b > 0) return false;
  }
  return true;
}

// Covariance (J'J)^-1 from the pivoted R of J, over its numerical rank.
void Covariance(const PivotedQR& qr, int rank, std::vector<double>& cov) {
  const int p = qr.p;
  cov.assign(size_t(p) * p, kNaN);
  if (rank == 0) return;
  // Rinv (rank x rank upper) then C = Rinv Rinv'.
  std::vector<double> rinv(size_t(rank) * rank, 0);
  for (int j = 0; j < rank; ++j) {
    rinv[size_t(j) * rank + j] = 1 / qr.R(j, j);
    for (int i = j - 1; i >= 0; --i) {
      double sum = 0;
      for (int k = i + 1; k <= j; ++k) sum += qr.R(i, k) * rinv[size_t(k) * rank + j];
      rinv[size_t(i) * rank + j] = -sum / qr.R(i, i);
    }
  }
  for (int i = 0; i < rank; ++i)
    for (int j = 0; j < rank; ++j) {
      double sum = 0;
      for (int k = std::max(i, j); k < rank; ++k) sum += rinv[size_t(i) * rank + k] * rinv[size_t(j) * rank + k];
      cov[size_t(qr.perm[i]) * p + qr.perm[j]] = sum;
    }
}

int NumericalRank(const PivotedQR& qr, const std::vector<double>& colNorms, double& ratio) {
  // Judge the rank on R with its columns scaled to unit norm, so that the
  // parameters' units do not count.
  const int steps = std::min(qr.n, qr.p);
  double big = 0, small = std::numeric_limits<double>::infinity();
  int rank = 0;
  std::vector<double> scaled(steps);
  for (int j = 0; j < steps; ++j) {
    double cn = colNorms[qr.perm[j]];
    scaled[j] = cn > 0 ? std::fabs(qr.rdiag[j]) / cn : 0;
  }
  for (int j = 0; j < steps; ++j) big = std::max(big, scaled[j]);
  for (int j = 0; j < steps; ++j) {
    if (big > 0 && scaled[j] > 1e-13 * big * std::sqrt(double(qr.n))) ++rank;
    else break;
  }
  for (int j = 0; j < steps; ++j) small = std::min(small, scaled[j]);
  ratio = (big > 0 && steps == qr.p) ? small / big : 0;
  return rank;
}

// Newton step on the full Hessian H = J'J + S, solved through the R of J so
// that J'J is never formed: with u = R P' s, (I + R^-T P'SP R^-1) u = -Q'r.
// Keeps the Gauss-Newton step when S is unavailable or the system singular.
// S is the second-order part of the Hessian (empty: none, Gauss-Newton).
void NewtonStep(const PivotedQR& qr, const std::vector<double>& qtb, const std::vector<double>& S,
                std::vector<double>& step) {
  const int p = qr.p;
  if (qr.n < p || S.size() != size_t(p) * p) return;
  for (int j = 0; j < p; ++j)
    if (qr.rdiag[j] == 0) return;
  // Sp = P' S P, then W = R^-T Sp R^-1.
  std::vector<double> sp(size_t(p) * p);
  for (int a = 0; a < p; ++a)
    for (int b = 0; b < p; ++b) sp[size_t(a) * p + b] = S[size_t(qr.perm[a]) * p + qr.perm[b]];
  // Right solve: T = Sp R^-1 (row by row, T R = Sp).
  std::vector<double> t(size_t(p) * p);
  for (int a = 0; a < p; ++a)
    for (int b = 0; b < p; ++b) {
      double sum = sp[size_t(a) * p + b];
      for (int k = 0; k < b; ++k) sum -= t[size_t(a) * p + k] * qr.R(k, b);
      t[size_t(a) * p + b] = sum / qr.R(b, b);
    }
  // Left solve: W = R^-T T (R' W = T, forward substitution by columns).
  std::vector<double> m(size_t(p) * p);
  for (int b = 0; b < p; ++b)
    for (int a = 0; a < p; ++a) {
      double sum = t[size_t(a) * p + b];
      for (int k = 0; k < a; ++k) sum -= qr.R(k, a) * m[size_t(k) * p + b];
      m[size_t(a) * p + b] = sum / qr.R(a, a);
    }
  for (int a = 0; a < p; ++a) m[size_t(a) * p + a] += 1;
  std::vector<double> u(qtb.begin(), qtb.begin() + p);
  for (double& v : u) v = -v;
  if (!SolveDense(m, u, p)) return;
  std::vector<double> z(p);
  for (int j = p - 1; j >= 0; --j) {
    double sum = u[j];
    for (int k = j + 1; k < p; ++k) sum -= qr.R(j, k) * z[k];
    z[j] = sum / qr.R(j, j);
  }
  if (!AllFinite(z.data(), z.size())) return;
  for (int j = 0; j < p; ++j) step[qr.perm[j]] = z[j];
}

}  // namespace

bool ProjectFeasible(std::vector<double>& theta, const std::vector<LsqConstraint>& cs) {
  if (cs.empty()) return true;
  const size_t p = theta.size();
  for (const auto& c : cs) {
    double an = 0;
    for (double v : c.a) an += v * v;
    if (an == 0 && c.b < 0) return false;  // 0 <= negative
  }
  // Dykstra's alternating projections onto the half-spaces: converges to the
  // nearest feasible point when one exists.
  std::vector<std::vector<double>> incr(cs.size(), std::vector<double>(p, 0));
  std::vector<double> x = theta;
  for (int sweep = 0; sweep < 5000; ++sweep) {
    double moved = 0;
    for (size_t k = 0; k < cs.size(); ++k) {
      const auto& c = cs[k];
      std::vector<double> y(p);
      for (size_t j = 0; j < p; ++j) y[j] = x[j] + incr[k][j];
      double v = 0, an = 0;
      for (size_t j = 0; j < p; ++j) {
        v += c.a[j] * y[j];
        an += c.a[j] * c.a[j];
      }
      std::vector<double> nx = y;
      if (an > 0 && v > c.b) {
        double t = (v - c.b) / an;
        for (size_t j = 0; j < p; ++j) nx[j] -= t * c.a[j];
      }
      for (size_t j = 0; j < p; ++j) {
        incr[k][j] = y[j] - nx[j];
        moved = std::max(moved, std::fabs(nx[j] - x[j]));
      }
      x = nx;
    }
    if (Feasible(x, cs, 1e-12) && moved <= 1e-15 * (Norm(x) + 1e-300)) break;
  }
  if (!Feasible(x, cs, 1e-10)) return false;
  // Settle the last rounding so that the point is strictly inside or on.
  for (int pass = 0; pass < 3; ++pass)
    for (const auto& c : cs) {
      double v = 0, an = 0;
      for (size_t j = 0; j < p; ++j) {
        v += c.a[j] * x[j];
        an += c.a[j] * c.a[j];
      }
      if (an > 0 && v > c.b) {
        double t = (v - c.b) / an * (1 + 1e-12);
        for (size_t j = 0; j < p; ++j) x[j] -= t * c.a[j];
      }
    }
  theta = x;
  return true;
}

namespace {

// One run of the damped iteration and its refinement. With currentScaling
// the scale D is the Jacobian's current column norms, else the largest seen.
LsqResult Attempt(int n, int p, const std::vector<double>& theta0, const LsqResidualFn& residuals,
                  const LsqJacobianFn& jacobian, const std::vector<LsqConstraint>& constraints,
                  const LsqOptions& options, const LsqCurvatureFn& curvature, bool currentScaling) {
  LsqResult res;
  res.theta = theta0;
  res.active.assign(constraints.size(), false);
  Evaluator ev{n, p, residuals, jacobian};
  auto finish = [&](LsqOutcome outcome) {
    res.outcome = outcome;
    res.evaluations = ev.evaluations;
    res.jacobianEvaluations = ev.jacobians;
    return res;
  };
  if (!ProjectFeasible(res.theta, constraints)) return finish(LsqOutcome::kInfeasible);

  std::vector<double> x = res.theta, r, jac;
  if (!ev.Residuals(x, r)) {
    res.residuals = r;
    return finish(LsqOutcome::kInitialOverflow);
  }
  double ss = SumOfSquares(r);
  const bool constrained = !constraints.empty();
  const double ftol = std::max(options.tolerance, 1e-15);
  const double xtol = 1e-15;
  const double gtol = 1e-15;

  std::vector<double> diag(p, 0), colNorms(p, 0), qtb, z, step(p), xn(p), rn;
  DampedScratch sfac;
  // Scratch reused by every iteration.
  std::vector<double> dScaled, work(p), js, xh, rh, rvv, za, accel;
  PivotedQR qr;
  double lambda = -1, nu = 2;
  // The last accepted step's ratio of actual to predicted reduction.
  double lastRho = 0;
  LsqOutcome outcome = LsqOutcome::kIterationLimit;
  bool haveJacobian = false;
  int iter = 0;
  // The derivatives cannot be computed at x: the fit ends where it stands,
  // with the residuals and sum of squares of that point.
  auto derivativesFailed = [&] {
    res.theta = x;
    res.residuals = r;
    res.sumOfSquares = ss;
    res.iterations = iter;
    return finish(LsqOutcome::kDerivativeOverflow);
  };
  // Between iterations: the caller may ask to stop; the result then holds
  // the point reached.
  auto StopAsked = [&] {
    if (!options.progress || options.progress(iter, x, ss)) return false;
    res.theta = x;
    res.residuals = r;
    res.sumOfSquares = ss;
    res.iterations = iter;
    return true;
  };

  while (true) {
    if (!haveJacobian) {
      if (!ev.Jacobian(x, r, jac)) return derivativesFailed();
      haveJacobian = true;
    }
    if (ss == 0) {
      // An exact fit; at the start the initial values were the solution.
      outcome = iter == 0 ? LsqOutcome::kZeroChange : LsqOutcome::kConverged;
      break;
    }
    if (iter > 0 && StopAsked()) return finish(LsqOutcome::kStopped);
    if (iter >= options.maxIterations) {
      outcome = LsqOutcome::kIterationLimit;
      break;
    }
    ++iter;
    for (int j = 0; j < p; ++j) {
      colNorms[j] = Norm(&jac[size_t(j) * n], n);
      diag[j] = currentScaling ? colNorms[j] : std::max(diag[j], colNorms[j]);
    }
    // Gradient test: the residual is orthogonal to every column of J.
    double rnorm = std::sqrt(ss), gcos = 0;
    for (int j = 0; j < p; ++j) {
      if (colNorms[j] == 0) continue;
      double dot = 0;
      for (int i = 0; i < n; ++i) dot += jac[size_t(j) * n + i] * r[i];
      gcos = std::max(gcos, std::fabs(dot) / (colNorms[j] * rnorm));
    }
    if (gcos <= gtol) {
      outcome = LsqOutcome::kConverged;
      break;
    }
    qr.Factor(jac, n, p, &colNorms);
    qtb = r;
    qr.ApplyQt(qtb);
    dScaled.resize(p);
    for (int j = 0; j < p; ++j)
      if (diag[j] == 0) diag[j] = 1;
    double xnorm = 0;
    for (int j = 0; j < p; ++j) work[j] = diag[j] * x[j];
    xnorm = Norm(work.data(), p);
    // Hessian and gradient for the constrained subproblem.
    std::vector<double> H, g;
    if (constrained) {
      H.assign(size_t(p) * p, 0);
      g.assign(p, 0);
      for (int a = 0; a < p; ++a)
        for (int b = 0; b < p; ++b) {
          double sum = 0;
          for (int i = 0; i < n; ++i) sum += jac[size_t(a) * n + i] * jac[size_t(b) * n + i];
          H[size_t(a) * p + b] = sum;
        }
      for (int a = 0; a < p; ++a) {
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += jac[size_t(a) * n + i] * r[i];
        g[a] = sum;
      }
    }
    if (lambda < 0) {
      // Start with a damping that keeps the first step within stepFactor
      // times |D x|: a small multiple of the scaled curvature, raised below.
      lambda = 1e-3;
    }
    bool accepted = false, stop = false, firstStepBound = true;
    for (int inner = 0; inner < 60 && !accepted; ++inner) {
      for (int j = 0; j < p; ++j) dScaled[j] = std::sqrt(lambda) * diag[qr.perm[j]];
      SolveDamped(qr, qtb, dScaled, z, sfac);
      for (int j = 0; j < p; ++j) step[qr.perm[j]] = -z[j];
      if (constrained) {
        bool ok = true;
        for (const auto& c : constraints) {
          double v = 0;
          for (int j = 0; j < p; ++j) v += c.a[j] * (x[j] + step[j]);
          if (v > c.b) ok = false;
        }
        if (!ok) {
          std::vector<double> Hl = H;
          for (int j = 0; j < p; ++j) Hl[size_t(j) * p + j] += lambda * diag[j] * diag[j];
          SolveConstrainedStep(Hl, g, constraints, x, step);
        }
      }
      for (int j = 0; j < p; ++j) work[j] = diag[j] * step[j];
      const double dsnorm = Norm(work.data(), p);
      if (iter == 1 && firstStepBound && xnorm > 0 && dsnorm > options.stepFactor * xnorm &&
          lambda < 1e30) {
        // The first step may go at most stepFactor times |D x|.
        lambda *= 10;
        --inner;
        continue;
      }
      firstStepBound = false;
      // Predicted reduction |Js|^2 + 2 lambda |Ds|^2 (both from J directly).
      js.assign(n, 0);
      for (int j = 0; j < p; ++j) {
        if (step[j] == 0) continue;
        const double* cj = &jac[size_t(j) * n];
        for (int i = 0; i < n; ++i) js[i] += cj[i] * step[j];
      }
      double jsn = Norm(js);
      double pred;
      if (constrained) {
        // Exact model decrease for a step that need not solve the normal equations.
        double lin = 0;
        for (int i = 0; i < n; ++i) lin += r[i] * js[i];
        pred = -2 * lin - jsn * jsn;
      } else {
        pred = jsn * jsn + 2 * lambda * dsnorm * dsnorm;
      }
      // While steps keep matching their prediction the correction is
      // negligible and costs an evaluation: it is taken again after a step
      // that did not.
      if (options.geodesic && !constrained && (std::fabs(lastRho - 1) >= kLinearEnough || inner > 0)) {
        // Second-order correction along the step: a = -(J'J + lambda D'D)^-1
        // J' r'' with r'' the second directional derivative of the residuals,
        // from one extra evaluation. A step whose correction is large against
        // it leaves the region where the linear model holds: refuse it.
        const double h = 0.1;
        xh.resize(p);
        rvv.resize(n);
        for (int j = 0; j < p; ++j) xh[j] = x[j] + h * step[j];
        bool okh = ev.Residuals(xh, rh);
        double anorm = 0;
        if (okh) {
          for (int i = 0; i < n; ++i) rvv[i] = 2 / h * ((rh[i] - r[i]) / h - js[i]);
          qr.ApplyQt(rvv);
          SolveDamped(qr, rvv, dScaled, za, sfac);
          accel.resize(p);
          for (int j = 0; j < p; ++j) accel[qr.perm[j]] = -za[j];
          for (int j = 0; j < p; ++j) work[j] = diag[j] * accel[j];
          anorm = Norm(work.data(), p);
          if (okh && 2 * anorm <= 0.75 * dsnorm)
            for (int j = 0; j < p; ++j) step[j] += 0.5 * accel[j];
        }
        if (!okh || 2 * anorm > 0.75 * dsnorm) {
          lambda *= nu;
          nu *= 2;
          if (lambda > 1e300) break;
          continue;
        }
      }
      for (int j = 0; j < p; ++j) xn[j] = x[j] + step[j];
      bool same = true;
      for (int j = 0; j < p; ++j)
        if (xn[j] != x[j]) same = false;
      if (same) {
        // No parameter can change any more: converged, unless nothing moved
        // at all since the start.
        outcome = iter > 1 ? LsqOutcome::kConverged : LsqOutcome::kZeroChange;
        stop = true;
        break;
      }
      double actred = -1;
      bool okEval = ev.Residuals(xn, rn);
      if (okEval) actred = ActualReduction(r, rn);
      double rho = (okEval && pred > 0) ? actred / pred : -1;
      if (okEval && rho > 1e-4) {
        // Accept; convergence tests on the step just taken.
        double ssn = SumOfSquares(rn);
        bool fconv = actred <= ftol * ss && pred <= ftol * ss && rho <= 2;
        bool xconv = dsnorm <= xtol * xnorm;
        x = xn;
        r = rn;
        ss = ssn;
        accepted = true;
        haveJacobian = false;
        lastRho = rho;
        double t = 2 * rho - 1;
        lambda *= std::max(kDecrease, 1 - t * t * t);
        lambda = std::max(lambda, 1e-300);
        nu = 2;
        if (fconv || xconv) {
          if (!ev.Jacobian(x, r, jac)) return derivativesFailed();
          haveJacobian = true;
          outcome = LsqOutcome::kConverged;
          stop = true;
        }
      } else {
        // Reject: raise the damping; a tiny predicted reduction already means
        // that the sum of squares cannot be lowered at this precision.
        // So does a trial whose predicted and actual changes both lie below
        // the tolerance: what is left is rounding, the refinement's part.
        if (pred <= kEps * kEps * ss || (dsnorm <= xtol * xnorm) ||
            (okEval && pred <= ftol * ss && std::fabs(actred) <= ftol * ss)) {
          outcome = LsqOutcome::kConverged;
          stop = true;
          break;
        }
        lambda *= nu;
        nu *= 2;
        if (nu > 1e300) nu = 1e300;
        if (lambda > 1e300) break;
      }
    }
    if (stop) break;
    if (!accepted) {
      outcome = LsqOutcome::kInnerLoopFailure;
      break;
    }
  }

  // Polish: undamped Gauss-Newton steps while they still lower the sum of
  // squares (only where no constraint holds with equality).
  if (options.polish && (outcome == LsqOutcome::kConverged || outcome == LsqOutcome::kZeroChange) && ss > 0) {
    // Near the minimum the sum of squares stops telling points apart long
    // before the parameters are settled, but the length of the next Newton
    // step still measures how far a point is from the minimum. So take the
    // steps and keep the point whose next step was the shortest; stop when
    // a step no longer shrinks or changes no visible digit.
    std::vector<double> bestX = x, bestR = r, bestJac, curv, zero, ds, dx;
    double bestSs = ss, bestStep = std::numeric_limits<double>::infinity();
    int bestK = 0;
    for (int k = 0; k < 16; ++k) {
      if (k > 0 && StopAsked()) return finish(LsqOutcome::kStopped);
      if (!haveJacobian && !ev.Jacobian(x, r, jac)) break;
      haveJacobian = true;
      qr.Factor(jac, n, p);
      qtb = r;
      qr.ApplyQt(qtb);
      zero.assign(p, 0);
      SolveDamped(qr, qtb, zero, z, sfac);
      for (int j = 0; j < p; ++j) step[qr.perm[j]] = -z[j];
      if (constrained) {
        // Gauss-Newton within the constraints: the undamped subproblem.
        std::vector<double> H(size_t(p) * p, 0), g(p, 0);
        for (int a = 0; a < p; ++a) {
          for (int b = 0; b < p; ++b) {
            double sum = 0;
            for (int i = 0; i < n; ++i) sum += jac[size_t(a) * n + i] * jac[size_t(b) * n + i];
            H[size_t(a) * p + b] = sum;
          }
          for (int i = 0; i < n; ++i) g[a] += jac[size_t(a) * n + i] * r[i];
        }
        SolveConstrainedStep(H, g, constraints, x, step);
      } else if (curvature) {
        // The second-order term changes little near the minimum: it is
        // evaluated at the first point only (its cost is p(p+1)/2 model
        // derivatives) and kept for the later steps.
        if (k == 0) {
          curv.assign(size_t(p) * p, 0);
          if (!curvature(x.data(), r.data(), curv.data()) || !AllFinite(curv.data(), curv.size())) curv.clear();
        }
        NewtonStep(qr, qtb, curv, step);
      }
      ds.resize(p);
      dx.resize(p);
      for (int j = 0; j < p; ++j) {
        ds[j] = diag[j] * step[j];
        dx[j] = diag[j] * x[j];
      }
      double dsn = Norm(ds);
      if (!(dsn < bestStep)) {
        if (k - bestK >= kPatience) break;
      } else {
        bestStep = dsn;
        bestK = k;
        bestX = x;
        bestR = r;
        bestJac = jac;
        bestSs = ss;
      }
      if (dsn <= 4 * kEps * Norm(dx)) break;
      // A step that would change no parameter before its 13th digit gains
      // nothing a caller can see: the point is as good as the minimum.
      double largestChange = 0;
      for (int j = 0; j < p; ++j)
        largestChange = std::max(largestChange, x[j] != 0 ? std::fabs(step[j] / x[j]) : std::fabs(ds[j]) / (Norm(dx) + 1e-300));
      if (largestChange <= kSettled) break;
      for (int j = 0; j < p; ++j) xn[j] = x[j] + step[j];
      if (constrained && !Feasible(xn, constraints, 1e-12)) break;
      if (xn == x) break;
      if (!ev.Residuals(xn, rn)) break;
      double actred = ActualReduction(r, rn);
      if (actred < -1e-8 * ss) break;  // left the minimum's basin
      x = xn;
      r = rn;
      ss = SumOfSquares(r);
      haveJacobian = false;
    }
    if (x != bestX) {
      x = bestX;
      r = bestR;
      ss = bestSs;
      haveJacobian = !bestJac.empty();
      if (haveJacobian) jac = bestJac;
    }
  }
  if (!haveJacobian) {
    if (!ev.Jacobian(x, r, jac)) return derivativesFailed();
  }

  res.theta = x;
  res.residuals = r;
  res.jacobian = jac;
  res.sumOfSquares = ss;
  res.iterations = iter;
  for (int j = 0; j < p; ++j) colNorms[j] = Norm(&jac[size_t(j) * n], n);
  qr.Factor(jac, n, p, &colNorms);
  res.rank = NumericalRank(qr, colNorms, res.conditionRatio);
  if (ss > 0) {
    qtb = r;
    qr.ApplyQt(qtb);
    double projected = 0;
    for (int j = 0; j < res.rank; ++j) projected += qtb[j] * qtb[j];
    res.linearShare = projected / ss;
  }
  {
    // A parameter that has run off to where the model no longer depends on
    // it is a flat point, not a minimum: its sensitivity (Jacobian column)
    // has vanished beside the others', and so has its effect over its own
    // size. The size alone says nothing: a best value of zero up to
    // rounding has no effect by that measure but full sensitivity.
    double largestNorm = 0, largestEffect = 0;
    for (int j = 0; j < p; ++j) {
      largestNorm = std::max(largestNorm, colNorms[j]);
      largestEffect = std::max(largestEffect, colNorms[j] * std::fabs(x[j]));
    }
    for (int j = 0; j < p; ++j)
      if (largestNorm > 0 && colNorms[j] <= 1e-12 * largestNorm &&
          colNorms[j] * std::fabs(x[j]) <= 1e-12 * largestEffect)
        res.flat = true;
  }
  Covariance(qr, res.rank, res.covariance);
  for (size_t k = 0; k < constraints.size(); ++k) {
    const auto& c = constraints[k];
    double v = 0, scale = std::fabs(c.b);
    for (int j = 0; j < p; ++j) {
      v += c.a[j] * x[j];
      scale = std::max(scale, std::fabs(c.a[j] * x[j]));
    }
    res.active[k] = v >= c.b - 1e-9 * std::max(scale, 1e-300);
  }
  return finish(outcome);
}

}  // namespace

LsqResult SolveLeastSquares(int n, int p, const std::vector<double>& theta0,
                            const LsqResidualFn& residuals, const LsqJacobianFn& jacobian,
                            const std::vector<LsqConstraint>& constraints,
                            const LsqOptions& options, const LsqCurvatureFn& curvature) {
  // First with the scale of the largest column norms seen, which keeps steps
  // in parameters that once mattered short; when that ends on a flat point,
  // again from the start with the current column norms, which let the
  // iteration travel long curved valleys, on the remaining budget.
  // A point where one Gauss-Newton step would still remove a share of the
  // sum of squares far above the tolerance is a stall, not a minimum (steps
  // kept short by a scale that once mattered end there); with a constraint
  // holding, the step it forbids does not count.
  const double stallShare = std::max(1e-3, 100 * options.tolerance);
  auto stalled = [&](const LsqResult& r) {
    bool held = false;
    for (bool b : r.active) held = held || b;
    return !held && r.linearShare > stallShare;
  };
  auto good = [&](const LsqResult& r) {
    return (r.outcome == LsqOutcome::kConverged || r.outcome == LsqOutcome::kZeroChange) && r.rank == p && !r.flat &&
           !stalled(r);
  };
  LsqOptions first = options;
  if (options.retry && options.maxIterations > 100) first.maxIterations = std::max(100, options.maxIterations / 4);
  LsqResult a = Attempt(n, p, theta0, residuals, jacobian, constraints, first, curvature, false);
  if (!options.retry || good(a) || a.outcome == LsqOutcome::kInfeasible || a.outcome == LsqOutcome::kInitialOverflow ||
      a.outcome == LsqOutcome::kStopped || options.maxIterations - a.iterations <= 0)
    return a;
  LsqOptions second = options;
  second.maxIterations = options.maxIterations - a.iterations;
  if (options.progress)
    second.progress = [&](int it, const std::vector<double>& t, double ss) {
      return options.progress(a.iterations + it, t, ss);
    };
  // A stall goes on from where it stopped, now scaled by the current
  // columns; anything else starts again.
  const bool goOn = a.outcome == LsqOutcome::kConverged && a.rank == p && !a.flat && stalled(a);
  LsqResult b = Attempt(n, p, goOn ? a.theta : theta0, residuals, jacobian, constraints, second, curvature, true);
  // Neither reached a minimum: keep the run that ended lower.
  // A stall that the second run could not lower by its share stays the answer.
  const double lower = goOn ? a.sumOfSquares * (1 - stallShare) : a.sumOfSquares;
  bool takeB = good(b) || b.outcome == LsqOutcome::kStopped ||
               (!b.residuals.empty() && (a.residuals.empty() || b.sumOfSquares < lower));
  LsqResult out = takeB ? b : a;
  out.iterations = a.iterations + b.iterations;
  out.evaluations = a.evaluations + b.evaluations;
  out.jacobianEvaluations = a.jacobianEvaluations + b.jacobianEvaluations;
  return out;
}

}  // namespace vennora::curvefit
