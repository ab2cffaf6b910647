#include "engines/smooth/smooth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
// The most terms of a local polynomial: degree 10 over two predictors.
constexpr size_t kMaxTerms = (SMOOTH_MAX_DEGREE + 1) * (SMOOTH_MAX_DEGREE + 2) / 2;

bool IsBoundedExclusive(int32_t kernel) {
  return kernel == SMOOTH_KERNEL_BISQUARE || kernel == SMOOTH_KERNEL_TRICUBE ||
         kernel == SMOOTH_KERNEL_INVERSE_DISTANCE;
}

bool IsKnownKernel(int32_t kernel) {
  switch (kernel) {
    case SMOOTH_KERNEL_UNIFORM:
    case SMOOTH_KERNEL_BISQUARE:
    case SMOOTH_KERNEL_TRICUBE:
    case SMOOTH_KERNEL_GAUSSIAN:
    case SMOOTH_KERNEL_CAUCHY:
    case SMOOTH_KERNEL_INVERSE_DISTANCE:
      return true;
    default:
      return false;
  }
}

bool IsKnownEstimator(int32_t estimator) {
  return estimator == SMOOTH_ESTIMATOR_MEAN || estimator == SMOOTH_ESTIMATOR_MEDIAN ||
         estimator == SMOOTH_ESTIMATOR_POLYNOMIAL || estimator == SMOOTH_ESTIMATOR_ROBUST;
}

double Median(std::vector<double>& values) {
  if (values.empty()) return kNaN;
  const size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + mid, values.end());
  const double upper = values[mid];
  if (values.size() % 2) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + mid);
  return (lower + upper) / 2;
}

// Least squares of the columns of a (column j at a + j * stride, `rows`
// long) against b by Householder reflections, given the sum of the squares
// of the first column; true with the first coefficient when every column
// adds enough of its own to the ones before it. Every sum is taken on its
// own in row order: a reflection's sums run four side by side, and the next
// column's length is summed while that column is updated.
bool SolveFirstCoefficient(double* a, size_t stride, double* b, size_t rows, size_t columns, double squares,
                           double* first) {
  if (rows < columns) return false;
  auto column = [&](size_t j) { return a + j * stride; };
  double diagonal[kMaxTerms], factors[kMaxTerms + 1];
  // The lengths of column k, over all rows and from row k down.
  double original = squares, norm = squares;
  for (size_t k = 0; k < columns; ++k) {
    original = std::sqrt(original);
    norm = std::sqrt(norm);
    if (!(norm > original * 1e-9) || !(original > 0)) return false;
    double* v = column(k);
    const double alpha = v[k] > 0 ? -norm : norm;
    v[k] -= alpha;  // the reflection's vector is column k from row k
    // Its length and its products with the later columns and with b, four
    // sums to a pass: slot 0 is the length, slot j - k column j's, slot
    // `count` b's.
    const size_t count = columns - k;
    for (size_t from = 0; from <= count; from += 4) {
      const size_t n = std::min<size_t>(4, count + 1 - from);
      const double* p[4];
      for (size_t q = 0; q < 4; ++q) {
        const size_t slot = from + std::min(q, n - 1);
        p[q] = slot == 0 ? v : slot == count ? b : column(k + slot);
      }
      double s[4] = {0, 0, 0, 0};
      for (size_t i = k; i < rows; ++i) {
        const double vi = v[i];
        s[0] += vi * p[0][i];
        s[1] += vi * p[1][i];
        s[2] += vi * p[2][i];
        s[3] += vi * p[3][i];
      }
      for (size_t q = 0; q < n; ++q) factors[from + q] = s[q];
    }
    const double vv = factors[0];
    original = norm = 0;
    const bool last = k + 1 == columns;
    if (!last)
      for (size_t i = 0; i < k; ++i) original += column(k + 1)[i] * column(k + 1)[i];
    if (vv > 0) {
      for (size_t slot = 1; slot <= count; ++slot) factors[slot] = 2 * factors[slot] / vv;
      // After the last column only b's first rows are read.
      const size_t end = last ? k + 1 : rows;
      for (size_t i = k; i < end; ++i) b[i] -= factors[count] * v[i];
      for (size_t j = k + 2; j < columns; ++j) {
        double* c = column(j);
        const double f = factors[j - k];
        for (size_t i = k; i < rows; ++i) c[i] -= f * v[i];
      }
      if (!last) {
        double* c = column(k + 1);
        const double f = factors[1];
        for (size_t i = k; i < rows; ++i) {
          c[i] -= f * v[i];
          const double square = c[i] * c[i];
          original += square;
          if (i > k) norm += square;
        }
      }
    } else if (!last) {
      const double* c = column(k + 1);
      for (size_t i = k; i < rows; ++i) {
        const double square = c[i] * c[i];
        original += square;
        if (i > k) norm += square;
      }
    }
    diagonal[k] = alpha;
  }
  double c[kMaxTerms];
  for (size_t k = columns; k-- > 0;) {
    double s = b[k];
    for (size_t j = k + 1; j < columns; ++j) s -= column(j)[k] * c[j];
    c[k] = s / diagonal[k];
  }
  *first = c[0];
  return std::isfinite(c[0]);
}

size_t TermCount(int dimension, int degree) {
  return dimension == 2 ? static_cast<size_t>(degree) + 1
                        : static_cast<size_t>(degree + 1) * static_cast<size_t>(degree + 2) / 2;
}

class Engine final : public SmootherEngine {
 public:
  void Release() override { delete this; }

  // The robustness weights depend on the data, the kernel, the bandwidth
  // and the degree: they are kept while a setting is given its value again
  // (a run after its preview) or the estimator alone changes.
  void SetKernel(int32_t kernel) override {
    if (kernel != kernel_) robust_.clear();
    kernel_ = kernel;
  }
  void SetBandwidth(int32_t method, double proportion, double) override {
    if (method != bandwidth_ || !(proportion == proportion_)) robust_.clear();
    bandwidth_ = method;
    proportion_ = proportion;
  }
  void SetEstimator(int32_t estimator, int32_t degree, int32_t) override {
    if (degree != degree_) robust_.clear();
    estimator_ = estimator;
    degree_ = degree;
  }

  int SetData(const double* x, const double* y, const double* z, int32_t count) override {
    px_.clear();
    py_.clear();
    r_.clear();
    robust_.clear();
    order_.clear();
    sortedX_.clear();
    inOrder_ = false;
    cellStart_.clear();
    cellPoints_.clear();
    spot_.clear();
    dimension_ = z ? 3 : 2;
    if (!x || !y || count <= 0) return 0;
    try {
      for (int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || (z && !std::isfinite(z[i]))) continue;
        px_.push_back(x[i]);
        py_.push_back(y[i]);
        r_.push_back(z ? z[i] : y[i]);
      }
    } catch (const std::bad_alloc&) {
      px_.clear();
      py_.clear();
      r_.clear();
      return 0;
    }
    if (px_.empty()) return 0;
    const auto [xlo, xhi] = std::minmax_element(px_.begin(), px_.end());
    const auto [ylo, yhi] = std::minmax_element(py_.begin(), py_.end());
    xmin_ = *xlo;
    xmax_ = *xhi;
    ymin_ = *ylo;
    ymax_ = *yhi;
    xscale_ = xmax_ > xmin_ ? xmax_ - xmin_ : 1.0;
    yscale_ = ymax_ > ymin_ ? ymax_ - ymin_ : 1.0;
    order_.clear();
    sortedX_.clear();
    if (dimension_ == 2) {
      try {
        order_.resize(px_.size());
        for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(), [this](size_t a, size_t b) { return px_[a] < px_[b]; });
        for (size_t i : order_) sortedX_.push_back(px_[i]);
        inOrder_ = std::is_sorted(px_.begin(), px_.end());
      } catch (const std::bad_alloc&) {
        order_.clear();  // every point is looked at instead
        sortedX_.clear();
      }
    } else {
      BuildCells();
    }
    return 1;
  }

  int Evaluate(double* result, double x, double y) override {
    if (!result || !IsReady() || !IsKnownKernel(kernel_) || !IsKnownEstimator(estimator_)) return 0;
    if (!std::isfinite(x) || (dimension_ == 3 && !std::isfinite(y))) return 0;
    try {
      if (estimator_ == SMOOTH_ESTIMATOR_ROBUST && robust_.empty()) ComputeRobustWeights();
      *result = Estimate(x, y, estimator_ == SMOOTH_ESTIMATOR_ROBUST ? &robust_ : nullptr);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    return 1;
  }

  void GetXRange(double* minimum, double* maximum) override {
    if (minimum) *minimum = px_.empty() ? 0 : xmin_;
    if (maximum) *maximum = px_.empty() ? 0 : xmax_;
  }
  void GetYRange(double* minimum, double* maximum) override {
    if (minimum) *minimum = py_.empty() ? 0 : ymin_;
    if (maximum) *maximum = py_.empty() ? 0 : ymax_;
  }
  int IsReady() override { return px_.empty() ? 0 : 1; }

 private:
  int Degree() const { return std::clamp<int>(degree_, 0, SMOOTH_MAX_DEGREE); }
  bool IsPolynomial() const {
    return estimator_ == SMOOTH_ESTIMATOR_POLYNOMIAL || estimator_ == SMOOTH_ESTIMATOR_ROBUST;
  }

  double Distance(size_t i, double x, double y) const {
    const double dx = (px_[i] - x) / xscale_;
    if (dimension_ == 2) return std::fabs(dx);
    return std::hypot(dx, (py_[i] - y) / yscale_);
  }

  double Proportion() const { return std::isfinite(proportion_) ? std::clamp(proportion_, 0.0, 1.0) : 0.0; }

  // How many nearest points make the window: the proportion of the points,
  // raised to the fewest the estimator needs.
  size_t NeighbourCount(size_t n) const {
    size_t needed = IsPolynomial() ? TermCount(dimension_, Degree()) : 1;
    if (IsBoundedExclusive(kernel_)) ++needed;
    size_t q = static_cast<size_t>(std::ceil(Proportion() * static_cast<double>(n) - 1e-9));
    q = std::min(std::max(q, needed), n);
    return q == 0 ? 1 : q;
  }

  double FixedBandwidth() const {
    const double p = Proportion();
    return dimension_ == 2 ? p / 2 : std::sqrt(p / kPi);
  }

  double Bandwidth(const std::vector<double>& distances, double x) {
    if (bandwidth_ == SMOOTH_BANDWIDTH_FIXED) return FixedBandwidth();
    const size_t q = NeighbourCount(distances.size());
    if (dimension_ == 2 && !order_.empty()) return NearestDistance(x, StartOf(x), q);
    sorted_ = distances;
    std::nth_element(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(q - 1), sorted_.end());
    return sorted_[q - 1];
  }

  // The first position in x order at or after x.
  size_t StartOf(double x) const {
    return static_cast<size_t>(std::lower_bound(sortedX_.begin(), sortedX_.end(), x) - sortedX_.begin());
  }

  // The distance of a curve's q-th nearest point from x. The points in x
  // order before `start` come ever farther going left, those from `start`
  // on ever farther going right: the q-th smallest of the two runs of
  // distances is found by halving how many the left run gives.
  double NearestDistance(double x, size_t start, size_t q) const {
    const size_t n = order_.size();
    auto left = [&](size_t i) { return Distance(order_[start - 1 - i], x, 0); };  // i-th of the left run
    auto right = [&](size_t j) { return Distance(order_[start + j], x, 0); };
    const size_t leftCount = start, rightCount = n - start;
    // The fewest taken from the left such that its next one is no nearer
    // than the last one taken from the right.
    size_t lo = q > rightCount ? q - rightCount : 0, hi = std::min(q, leftCount);
    while (lo < hi) {
      const size_t i = lo + (hi - lo) / 2, j = q - i;
      if (j == 0 || left(i) >= right(j - 1))
        hi = i;
      else
        lo = i + 1;
    }
    const size_t i = lo, j = q - i;
    double h = 0;
    if (i > 0) h = left(i - 1);
    if (j > 0) h = std::max(h, right(j - 1));
    return h;
  }

  // How far out, in bandwidths, a Gaussian weight still counts when the
  // nearest point is `nearest` bandwidths away: past it a point's weight,
  // times its offset to the power twice the degree (its pull on the local
  // polynomial), is below 1e-24 of the nearest point's weight: leaving such
  // points out moves an estimate no more than adding the points up in
  // another order does.
  double GaussianReach(double nearest) const {
    constexpr double kNegligible = 55.262042231857095;  // ln 1e24
    const double leverage = IsPolynomial() ? 4.0 * Degree() : 0.0;
    const double base = nearest * nearest + 2 * kNegligible;
    double reach = std::sqrt(base);
    for (int i = 0; i < 4; ++i) reach = std::sqrt(base + leverage * std::log(std::max(1.0, reach)));
    return reach;
  }

  // A curve needs only the points that weigh: for a kernel that gives no
  // weight outside the window, those of the window; for the Gaussian, those
  // within its reach. They are found from the points in x order, in time of
  // their number; the Gaussian's are taken in the data's order, as when all
  // points were taken, the others' in x order. False for every other case
  // (all points are taken).
  bool WindowCandidates(double x, double* bandwidth) {
    const bool gaussian = kernel_ == SMOOTH_KERNEL_GAUSSIAN;
    const bool bounded = kernel_ == SMOOTH_KERNEL_UNIFORM || IsBoundedExclusive(kernel_);
    if (dimension_ != 2 || !(bounded || gaussian) || order_.empty()) return false;
    const size_t n = order_.size();
    auto distance = [&](size_t position) { return Distance(order_[position], x, 0); };
    const size_t start = StartOf(x);
    const double h = bandwidth_ == SMOOTH_BANDWIDTH_FIXED ? FixedBandwidth() : NearestDistance(x, start, NeighbourCount(n));
    double reach = h;
    if (gaussian && h > 0) {
      double nearest = std::numeric_limits<double>::infinity();
      if (start > 0) nearest = distance(start - 1);
      if (start < n) nearest = std::min(nearest, distance(start));
      reach = h * GaussianReach(nearest / h);
    }
    // Distances grow away from `start` on both sides: the window's ends are
    // found by halving.
    auto within = [&](double v) { return std::fabs((v - x) / xscale_) <= reach; };
    const auto from = sortedX_.begin(), at = from + static_cast<std::ptrdiff_t>(start);
    const size_t lo = static_cast<size_t>(std::partition_point(from, at, [&](double v) { return !within(v); }) - from);
    const size_t hi = static_cast<size_t>(std::partition_point(at, sortedX_.end(), within) - from);
    cand_.clear();
    if (inOrder_ || bounded) {
      cand_.assign(order_.begin() + static_cast<std::ptrdiff_t>(lo), order_.begin() + static_cast<std::ptrdiff_t>(hi));
    } else {
      for (size_t i = 0; i < n; ++i)
        if (within(px_[i])) cand_.push_back(i);
    }
    const size_t m = cand_.size();
    offsets_.resize(m);
    distances_.resize(m);
    const size_t* points = cand_.data();
    const double* px = px_.data();
    double* offsets = offsets_.data();
    double* distances = distances_.data();
    const double scale = xscale_;
    for (size_t k = 0; k < m; ++k) offsets[k] = (px[points[k]] - x) / scale;
    for (size_t k = 0; k < m; ++k) distances[k] = std::fabs(offsets[k]);
    *bandwidth = h;
    return true;
  }

  // Surfaces: the points are kept in the cells of a square grid over the
  // predictor ranges (in units of each range), each cell's points in the
  // data's order, so that the points near a place are found without
  // measuring the distance of every point.
  void BuildCells() {
    const size_t n = px_.size();
    if (!std::isfinite(xscale_) || !std::isfinite(yscale_)) return;  // ranges past the largest number
    const size_t side = std::clamp<size_t>(static_cast<size_t>(std::sqrt(static_cast<double>(n) / 2)), 1, 1024);
    try {
      std::vector<size_t> start(side * side + 1, 0), points(n), cell(n);
      std::vector<double> spot(n, -1.0);
      for (size_t i = 0; i < n; ++i) {
        cell[i] = CellOf(px_[i], py_[i], side);
        ++start[cell[i] + 1];
      }
      for (size_t c = 0; c < side * side; ++c) start[c + 1] += start[c];
      std::vector<size_t> next(start.begin(), start.end() - 1);
      for (size_t i = 0; i < n; ++i) points[next[cell[i]]++] = i;
      cellSide_ = side;
      cellStart_.swap(start);
      cellPoints_.swap(points);
      spot_.swap(spot);
    } catch (const std::bad_alloc&) {
      cellStart_.clear();  // every point is looked at instead
      cellPoints_.clear();
    }
  }

  // The place's coordinates in units of the ranges from their minimum.
  double CellX(double x) const { return (x - xmin_) / xscale_; }
  double CellY(double y) const { return (y - ymin_) / yscale_; }
  size_t CellOf(double x, double y, size_t side) const {
    auto index = [side](double u) {
      const double c = std::floor(u * static_cast<double>(side));
      return !(c > 0) ? size_t{0} : c >= static_cast<double>(side - 1) ? side - 1 : static_cast<size_t>(c);
    };
    return index(CellY(y)) * side + index(CellX(x));
  }

  // Gathers into cand_ the points of every cell that comes within `radius`
  // of (x, y), with a margin for the rounding of the cells' bounds, cell by
  // cell. False when every point was taken.
  bool GatherCells(double x, double y, double radius) {
    const size_t side = cellSide_;
    const double reach = radius * (1 + 2e-9) + 1e-9;
    const double cx = CellX(x) * static_cast<double>(side), cy = CellY(y) * static_cast<double>(side);
    const double r = reach * static_cast<double>(side);
    // Cells from floor(c - r) to floor(c + r), cut to the grid (all of it
    // for a place too far out to say).
    auto span = [side](double c, double r, size_t* lo, size_t* hi) {
      const double a = std::floor(c - r), b = std::floor(c + r), last = static_cast<double>(side - 1);
      *lo = !(a > 0) ? 0 : a >= last ? side - 1 : static_cast<size_t>(a);
      *hi = !(b < last) ? side - 1 : b <= 0 ? 0 : static_cast<size_t>(b);
    };
    size_t x0, x1, y0, y1;
    span(cx, r, &x0, &x1);
    span(cy, r, &y0, &y1);
    cand_.clear();
    for (size_t row = y0; row <= y1; ++row) {
      const double dy = std::max({0.0, static_cast<double>(row) - cy, cy - static_cast<double>(row + 1)});
      for (size_t column = x0; column <= x1; ++column) {
        const double dx = std::max({0.0, static_cast<double>(column) - cx, cx - static_cast<double>(column + 1)});
        if (dx * dx + dy * dy > r * r) continue;
        const size_t c = row * side + column;
        cand_.insert(cand_.end(), cellPoints_.begin() + static_cast<std::ptrdiff_t>(cellStart_[c]),
                     cellPoints_.begin() + static_cast<std::ptrdiff_t>(cellStart_[c + 1]));
      }
    }
    return cand_.size() < px_.size();
  }

  // A surface needs only the points that weigh. For a kernel that gives no
  // weight outside the window they are those of the window, taken from the
  // cells near the place in the data's order, as when all points are
  // looked at: the points left out would have added nothing. The nearest-
  // neighbour bandwidth widens the search until the q-th nearest point is
  // sure to be among those found. The squared distance, which differs from
  // the distance's square by a few roundings at most, sorts out the points
  // far from the window before their distance is measured. False for every
  // other case (all points are taken).
  bool SurfaceCandidates(double x, double y, double* bandwidth) {
    const bool bounded = kernel_ == SMOOTH_KERNEL_UNIFORM || IsBoundedExclusive(kernel_);
    if (dimension_ != 3 || !bounded || cellStart_.empty()) return false;
    const size_t n = px_.size();
    auto squares = [&] {
      squares_.resize(cand_.size());
      for (size_t k = 0; k < cand_.size(); ++k) {
        const double dx = (px_[cand_[k]] - x) / xscale_, dy = (py_[cand_[k]] - y) / yscale_;
        squares_[k] = dx * dx + dy * dy;
      }
    };
    // Above `square` with room for those roundings (and for squares too
    // small for a number).
    auto beyond = [](double value, double square) { return value > square * (1 + 1e-8) + 1e-300; };
    double h = 0;
    if (bandwidth_ == SMOOTH_BANDWIDTH_FIXED) {
      h = FixedBandwidth();
      GatherCells(x, y, h);
      squares();
    } else {
      const size_t q = NeighbourCount(n);
      // Start where q points fall in the disc on evenly spread data, with
      // room for a place near an edge.
      double radius = 1.5 * std::sqrt(static_cast<double>(q) / (kPi * static_cast<double>(n)));
      for (;;) {
        const bool some = GatherCells(x, y, radius);
        squares();
        // Squares of distances too large for a number tell nothing: the
        // search then goes on until every point is found.
        size_t inside = 0;
        for (double d : squares_) inside += d <= radius * radius;
        if ((inside >= q && std::isfinite(radius * radius)) || !some) break;
        radius *= 2;
      }
      // The q-th nearest point is among those whose square is not beyond
      // the q-th smallest square; its distance is the q-th smallest of
      // theirs.
      sorted_ = squares_;
      std::nth_element(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(q - 1), sorted_.end());
      const double qth = sorted_[q - 1];
      sorted_.clear();
      for (size_t k = 0; k < cand_.size(); ++k)
        if (!beyond(squares_[k], qth)) sorted_.push_back(Distance(cand_[k], x, y));
      std::nth_element(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(q - 1), sorted_.end());
      h = sorted_[q - 1];
    }
    // Only the window's points (and a margin) go on to the estimate, in the
    // data's order.
    // Each kept point's distance waits in spot_ (-1 for a point not kept)
    // until they are read back in the data's order: by sorting the points
    // kept, or, when they are many, by a pass over all the points.
    const double limit = h * (1 + 1e-9);
    distances_.resize(cand_.size());  // nothing below asks for memory
    size_t kept = 0;
    for (size_t k = 0; k < cand_.size(); ++k) {
      if (beyond(squares_[k], limit * limit)) continue;
      const double d = Distance(cand_[k], x, y);
      if (d <= limit) {
        spot_[cand_[k]] = d;
        cand_[kept++] = cand_[k];
      }
    }
    cand_.resize(kept);
    if (kept * 16 < n) {
      std::sort(cand_.begin(), cand_.end());
    } else {
      kept = 0;
      for (size_t i = 0; i < n; ++i)
        if (spot_[i] >= 0) cand_[kept++] = i;
    }
    distances_.resize(kept);
    for (size_t k = 0; k < kept; ++k) {
      distances_[k] = spot_[cand_[k]];
      spot_[cand_[k]] = -1;
    }
    *bandwidth = h;
    return true;
  }

  double Weight(double d, double h) const {
    if (!(h > 0)) return d == 0 ? 1.0 : 0.0;
    if (kernel_ == SMOOTH_KERNEL_INVERSE_DISTANCE) {
      if (d >= h) return 0;
      return std::pow((h - d) / (h * d), std::max(degree_, 0));
    }
    return KernelWeight(d / h);
  }

  // The weight at u = d / h of every kernel but inverse distance.
  double KernelWeight(double u) const {
    switch (kernel_) {
      case SMOOTH_KERNEL_UNIFORM:
        return u <= 1 ? 1.0 : 0.0;
      case SMOOTH_KERNEL_BISQUARE: {
        if (u >= 1) return 0;
        const double t = 1 - u * u;
        return t * t;
      }
      case SMOOTH_KERNEL_TRICUBE: {
        if (u >= 1) return 0;
        const double t = 1 - u * u * u;
        return t * t * t;
      }
      case SMOOTH_KERNEL_GAUSSIAN:
        return std::exp(-u * u / 2);
      case SMOOTH_KERNEL_CAUCHY:
        return 1 / (1 + u * u);
      default:
        return 0;
    }
  }

  // The estimate at (x, y), the kernel weights multiplied by `extra` when given.
  double Estimate(double x, double y, const std::vector<double>* extra) {
    double h = 0;
    if (!WindowCandidates(x, &h) && !SurfaceCandidates(x, y, &h)) {
      const size_t n = px_.size();
      cand_.resize(n);
      distances_.resize(n);
      size_t* points = cand_.data();
      double* distances = distances_.data();
      for (size_t i = 0; i < n; ++i) points[i] = i;
      if (dimension_ == 2) {
        offsets_.resize(n);
        const double* px = px_.data();
        double* offsets = offsets_.data();
        const double scale = xscale_;
        for (size_t i = 0; i < n; ++i) offsets[i] = (px[i] - x) / scale;
        for (size_t i = 0; i < n; ++i) distances[i] = std::fabs(offsets[i]);
      } else {
        for (size_t i = 0; i < n; ++i) distances[i] = Distance(i, x, y);
      }
      h = Bandwidth(distances_, x);
    }
    const size_t m = cand_.size();
    const bool exact = kernel_ == SMOOTH_KERNEL_INVERSE_DISTANCE &&
                       std::find(distances_.begin(), distances_.end(), 0.0) != distances_.end();
    // A curve's local polynomial takes each point's offset in bandwidths:
    // the kernel's u with the offset's sign.
    const bool scaled = dimension_ == 2 && IsPolynomial() && h > 0;
    weights_.resize(m);
    double* weights = weights_.data();
    const double* distances = distances_.data();
    if (scaled) {
      scaled_.resize(m);
      double* out = scaled_.data();
      const double* offsets = offsets_.data();
      for (size_t k = 0; k < m; ++k) out[k] = offsets[k] / h;
    }
    const double* t = scaled_.data();
    for (size_t k = 0; k < m; ++k) {
      double w = exact ? (distances[k] == 0 ? 1.0 : 0.0)
                 : scaled && kernel_ != SMOOTH_KERNEL_INVERSE_DISTANCE ? KernelWeight(std::fabs(t[k]))
                                                                       : Weight(distances[k], h);
      if (extra) w *= (*extra)[cand_[k]];
      weights[k] = std::isfinite(w) ? w : 0.0;
    }
    if (estimator_ == SMOOTH_ESTIMATOR_MEDIAN) {
      values_.clear();
      for (size_t k = 0; k < m; ++k)
        if (weights_[k] > 0) values_.push_back(r_[cand_[k]]);
      return Median(values_);
    }
    if (IsPolynomial())
      for (int degree = Degree(); degree > 0; --degree) {
        double value = 0;
        if (FitPolynomial(x, y, h, degree, &value)) return value;
      }
    double sw = 0, swr = 0;
    for (size_t k = 0; k < m; ++k) {
      sw += weights_[k];
      swr += weights_[k] * r_[cand_[k]];
    }
    return sw > 0 ? swr / sw : kNaN;
  }

  // The design matrix is kept column by column, each column as long as the
  // points looked at.
  bool FitPolynomial(double x, double y, double h, int degree, double* value) {
    const size_t terms = TermCount(dimension_, degree);
    const double scale = h > 0 ? h : 1.0;
    const size_t stride = cand_.size();
    design_.resize(terms * stride);
    rhs_.resize(stride);
    double* a = design_.data();
    double* b = rhs_.data();
    const double* weights = weights_.data();
    const size_t* points = cand_.data();
    const double* responses = r_.data();
    size_t rows = 0;
    double squares = 0;  // the first column's, summed here for the solver
    if (dimension_ == 2) {
      const double* offsets = h > 0 ? scaled_.data() : offsets_.data();
      for (size_t k = 0; k < stride; ++k) {
        const double w = weights[k];
        if (!(w > 0)) continue;
        const double sw = std::sqrt(w);
        const double t = offsets[k];
        squares += sw * sw;
        double power = sw;
        for (int e = 0; e <= degree; ++e, power *= t) a[e * stride + rows] = power;
        b[rows++] = sw * responses[points[k]];
      }
    } else {
      for (size_t k = 0; k < stride; ++k) {
        const double w = weights[k];
        if (!(w > 0)) continue;
        const size_t i = points[k];
        const double sw = std::sqrt(w);
        const double t = (px_[i] - x) / xscale_ / scale;
        const double s = (py_[i] - y) / yscale_ / scale;
        // The powers of each offset, as std::pow gives them (the first two
        // exactly 1 and the offset).
        double tp[SMOOTH_MAX_DEGREE + 1], sp[SMOOTH_MAX_DEGREE + 1];
        tp[0] = sp[0] = 1;
        tp[1] = t;
        sp[1] = s;
        for (int e = 2; e <= degree; ++e) {
          tp[e] = std::pow(t, e);
          sp[e] = std::pow(s, e);
        }
        size_t column = 0;
        for (int total = 0; total <= degree; ++total)
          for (int e = total; e >= 0; --e) {
            const double value = sw * tp[e] * sp[total - e];
            if (column == 0) squares += value * value;
            a[column++ * stride + rows] = value;
          }
        b[rows++] = sw * responses[i];
      }
    }
    return SolveFirstCoefficient(a, stride, b, rows, terms, squares, value);
  }

  // The weights are made aside and kept only once every round is done: an
  // estimate that runs out of memory leaves none behind.
  void ComputeRobustWeights() {
    const size_t n = px_.size();
    std::vector<double> robust(n, 1.0);
    std::vector<double> residuals(n);
    for (int round = 0; round < SMOOTH_ROBUST_ROUNDS; ++round) {
      if (dimension_ == 2 && order_.size() == n) {
        // A curve's estimate depends on x alone: points at one x, next to
        // each other in x order, share it.
        double value = 0;
        for (size_t k = 0; k < n; ++k) {
          const size_t i = order_[k];
          if (k == 0 || px_[i] != px_[order_[k - 1]]) value = Estimate(px_[i], 0, &robust);
          residuals[i] = r_[i] - value;
        }
      } else {
        for (size_t i = 0; i < n; ++i) residuals[i] = r_[i] - Estimate(px_[i], py_[i], &robust);
      }
      std::vector<double> magnitudes;
      for (double e : residuals)
        if (std::isfinite(e)) magnitudes.push_back(std::fabs(e));
      const double s = Median(magnitudes);
      if (!(s > 0)) break;
      for (size_t i = 0; i < n; ++i) {
        const double u = residuals[i] / (6 * s);
        if (!std::isfinite(u) || std::fabs(u) >= 1) {
          robust[i] = 0;
        } else {
          const double t = 1 - u * u;
          robust[i] = t * t;
        }
      }
    }
    robust_.swap(robust);
  }

  int32_t kernel_ = 0;
  int32_t estimator_ = 0;
  int32_t degree_ = 1;
  int32_t bandwidth_ = SMOOTH_BANDWIDTH_FIXED;
  double proportion_ = 0.5;
  int dimension_ = 2;
  std::vector<double> px_, py_, r_;
  double xmin_ = 0, xmax_ = 0, ymin_ = 0, ymax_ = 0, xscale_ = 1, yscale_ = 1;
  std::vector<double> robust_;
  // Curves: the points in x order (positions into px_) and their x.
  std::vector<size_t> order_;
  std::vector<double> sortedX_;
  bool inOrder_ = false;  // the data came in x order: order_ is 0, 1, 2...
  // Surfaces: the points by grid cell (cellSide_ by cellSide_ cells, row by
  // row; cell c holds cellPoints_[cellStart_[c] .. cellStart_[c + 1])).
  size_t cellSide_ = 0;
  std::vector<size_t> cellStart_, cellPoints_;
  // Scratch space of surfaces: the squared distances of the points found
  // near a place, and the distance of each point of a window by point.
  std::vector<double> squares_, spot_;
  // Scratch space kept between evaluations: the points looked at and their
  // distances and weights.
  std::vector<size_t> cand_;
  std::vector<double> distances_, sorted_, weights_, values_, design_, rhs_;
  // Curves: the points' signed offsets in units of the x range, and in
  // bandwidths.
  std::vector<double> offsets_, scaled_;
};

}  // namespace

SmootherEngine* CreateSmootherEngine() { return new (std::nothrow) Engine(); }
