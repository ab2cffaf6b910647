// Evaluation of the transform language: values, bindings, the worksheet
// overlay that keeps a run's writes until it succeeds, the block kernel for
// element-wise arithmetic over long columns, the list functions, and the
// statement runner.
#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <numbers>
#include <random>

#include "engines/eval/ast.h"
#include "engines/eval/elementwise.h"
#include "engines/eval/stable_sum.h"

namespace vennora::eval {

double MissingValue() { return std::bit_cast<double>(~uint64_t{0}); }
bool IsMissing(double v) { return std::bit_cast<uint64_t>(v) == ~uint64_t{0}; }

EvalError::EvalError(int line, int column, std::string message)
    : std::runtime_error(line > 0 ? "Line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message
                                  : message),
      line_(line),
      column_(column),
      message_(std::move(message)) {}

namespace {

// v rounded, or truncated towards zero, on the digits of its shortest
// decimal form (the digits the worksheet shows): to `digits` decimal places,
// or with `significant` to that many significant digits. Working on those
// digits rather than on v times a power of ten keeps 0.29 at 0.29 when
// truncated to two places, rounds 1.005 to 1.01 as it rounds 8.675 to 8.68,
// and leaves a value with no more digits than asked as it is.
double RoundDecimal(double v, long digits, bool significant, bool truncate) {
  if (!std::isfinite(v) || v == 0) return v;
  const double a = std::fabs(v);
  // The decimal places kept; for significant digits from the first digit's
  // place, which the check on t below confirms.
  const long places = significant ? digits - 1 - static_cast<long>(std::floor(std::log10(a))) : digits;
  if (places >= -22 && places <= 22) {
    // The common case without the digits. The powers of ten are exact, so
    // t is within 2^-13 of the exact scaled value, and so is the shortest
    // form scaled alike; when t is clearly off the point where the result
    // changes, both give the same whole number n, and n scaled back by the
    // exact power of ten is the double nearest the decimal result. When n
    // scaled back reads as v, v has no more digits than kept.
    static constexpr double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double p = kTen[std::labs(places)];
    const double t = places >= 0 ? a * p : a / p;
    // The shortest form has at most 17 digits: none goes past the places kept.
    if (!significant && t >= 1e17) return v;
    const bool inPlace = !significant || (digits <= 12 && t >= kTen[digits - 1] && t < kTen[digits]);
    if (t < 0x1p40 && inPlace) {
      auto back = [&](double n) { return std::copysign(places >= 0 ? n / p : n * p, v); };
      if (back(std::nearbyint(t)) == v) return v;
      const double f = t - std::floor(t);
      const double edge = truncate ? std::min(f, 1 - f) : std::fabs(f - 0.5);
      if (edge > 1e-3) return back(truncate ? std::floor(t) : std::round(t));
    }
  } else if (!significant && places > 0 && a * std::pow(10.0, static_cast<double>(places)) >= 1e17) {
    return v;
  }
  char buf[48];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific);
  const char* e = std::find(buf, res.ptr, 'e');
  char mantissa[24];  // the significant digits, the first one before the point
  long size = 0;
  for (const char* c = buf; c < e; ++c)
    if (*c != '.') mantissa[size++] = *c;
  long exponent = 0;  // of the first digit
  std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);
  const long keep = significant ? digits : exponent + 1 + places;
  if (keep >= size) return v;
  // text[0] takes a carry into a new first digit; the kept digits follow,
  // then "e" and the exponent of the last of them. No decimal point in the
  // text, so the locale's separator plays no part.
  char text[48];
  const long n = std::max(keep, 1L);
  text[0] = '0';
  if (keep > 0)
    std::copy(mantissa, mantissa + keep, text + 1);
  else
    text[1] = '0';
  if (!truncate && keep >= 0 && mantissa[keep] >= '5') {
    long i = n;
    while (text[i] == '9') text[i--] = '0';
    ++text[i];
  }
  text[1 + n] = 'e';
  *std::to_chars(text + 2 + n, text + sizeof text - 1, exponent + 1 - std::max(keep, 0L)).ptr = '\0';
  const char* from = text[0] == '0' ? text + 1 : text;
  const double r = std::copysign(std::strtod(from, nullptr), v);
  return std::isfinite(r) ? r : v;
}

}  // namespace

// ---- values and bindings ----------------------------------------------------

Value Value::Owned(std::vector<double> rows) {
  Value v;
  auto p = std::make_shared<const std::vector<double>>(std::move(rows));
  v.isVector_ = true;
  v.data_ = p->data();
  v.n_ = p->size();
  v.owned_ = std::move(p);
  return v;
}

Value Value::Kept(std::shared_ptr<const void> keeper, const double* rows, size_t n) {
  Value v = Borrowed(rows, n);
  v.owned_ = std::move(keeper);
  return v;
}

Value Value::Borrowed(const double* rows, size_t n) {
  Value v;
  v.isVector_ = true;
  v.data_ = rows;
  v.n_ = n;
  return v;
}

double Value::At(size_t i) const {
  if (!isVector_) return scalar_;
  return i < n_ ? data_[i] : MissingValue();
}

std::vector<double> Value::ToVector() const {
  if (!isVector_) return {scalar_};
  return std::vector<double>(data_, data_ + n_);
}

void Bindings::Set(const std::string& name, double value) { SetValue(name, Value(value)); }
void Bindings::SetVector(const std::string& name, std::vector<double> rows) { SetValue(name, Value::Owned(std::move(rows))); }
void Bindings::SetVectorView(const std::string& name, const double* rows, size_t n) {
  SetValue(name, Value::Borrowed(rows, n));
}
void Bindings::SetValue(const std::string& name, Value value) { values_[name] = std::move(value); }
void Bindings::Remove(const std::string& name) { values_.erase(name); }
void Bindings::Clear() { values_.clear(); }

const Value* Bindings::Find(std::string_view name) const {
  auto it = values_.find(name);
  if (it != values_.end()) return &it->second;
  return parent_ ? parent_->Find(name) : nullptr;
}

std::vector<std::string> Bindings::Names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : values_) out.push_back(k);
  return out;
}

namespace detail {

namespace {

constexpr size_t kBlock = 256;

// Rows that are written before they are read need no zero fill: for long
// columns the fill and its page faults would cost as much as the work.
template <class T>
struct NoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = NoInitAllocator<U>;
  };
  NoInitAllocator() = default;
  template <class U>
  NoInitAllocator(const NoInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using RowBuffer = std::vector<double, NoInitAllocator<double>>;

// A new list of n rows to be filled by the caller.
std::pair<Value, double*> NewRows(size_t n) {
  auto buf = std::make_shared<RowBuffer>(n);
  double* p = buf->data();
  return {Value::Kept(buf, p, n), p};
}

double Missing() { return MissingValue(); }

// ---- the block kernel -------------------------------------------------------

struct KOperand {
  // Stream: a worksheet column read a few thousand rows at a time as the
  // rows are run.
  enum Kind : unsigned char { Scalar, Vector, Reg, Stream } kind = Scalar;
  double s = 0;
  const double* v = nullptr;
  size_t vlen = 0;
  long col = -1;
  int reg = -1;
  int pad = -1;  // scratch block for a vector shorter than the run
};

struct KInstr {
  Op op;
  Fn fn;
  KOperand a, b;
  int dst;
};

using Ptr = RowOperand;

void RunInstr(const KInstr& in, const Ptr& a, const Ptr& b, double* d, size_t m) { RunRows(in.op, in.fn, a, b, d, m); }

// ---- the worksheet overlay --------------------------------------------------

// A run's view of the worksheet: a column is read whole only when a read
// needs it so (a column operand of element-wise arithmetic is read a few
// thousand rows at a time instead); writes stay here until Commit, and later reads in the run
// see them.
class Sheet {
 public:
  explicit Sheet(DataSource* ds) : ds_(ds) {}

  DataSource* Source() const { return ds_; }

  const RowBuffer& Column(long c) {
    Col& col = Entry(c);
    if (!col.loaded) {
      col.vals.resize(static_cast<size_t>(col.baseLen));
      if (col.baseLen > 0) ds_->ReadColumn(c, 0, col.baseLen, col.vals.data());
      col.loaded = true;
    }
    return col.vals;
  }

  // The column as this run holds it, or null while it is as the worksheet
  // has it (then it may be read from the worksheet a block at a time).
  const RowBuffer* Held(long c) const {
    auto it = cols_.find(c);
    return it != cols_.end() && it->second.loaded ? &it->second.vals : nullptr;
  }

  long ColumnCount() {
    long n = ds_->ColumnCount();
    for (auto& [c, col] : cols_)
      if (col.dirty && !col.vals.empty()) n = std::max(n, c + 1);
    return n;
  }

  // The column becomes these rows and ends after them.
  void WriteWhole(long c, RowBuffer rows, int line, int column) {
    Col& col = Entry(c);
    col.vals = std::move(rows);
    col.loaded = true;
    col.wholeLen = col.vals.size();
    col.written.clear();
    col.clearFrom = static_cast<long>(col.wholeLen);
    Touch(col, line, column);
  }

  // Writes values from firstRow on; the rest of the column stays.
  void Write(long c, long firstRow, const double* v, size_t n, int line, int column) {
    Column(c);
    Col& col = cols_[c];
    size_t first = static_cast<size_t>(firstRow);
    size_t end = first + n;
    std::less<const double*> before;  // a total order, also across arrays
    RowBuffer copy;
    if (!col.vals.empty() && !before(v, col.vals.data()) && before(v, col.vals.data() + col.vals.size())) {
      copy.assign(v, v + n);
      v = copy.data();
    }
    if (col.vals.size() < end) col.vals.resize(end, Missing());
    if (col.written.size() < end) col.written.resize(end, 0);
    std::copy(v, v + n, col.vals.begin() + static_cast<long>(first));
    std::fill(col.written.begin() + static_cast<long>(first), col.written.begin() + static_cast<long>(end), 1);
    Touch(col, line, column);
  }

  void Commit() {
    for (auto& entry : cols_) {
      const long c = entry.first;
      Col& col = entry.second;
      if (!col.dirty) continue;
      auto failed = [&] { return EvalError(col.line, col.column, "The worksheet could not be changed"); };
      if (col.clearFrom >= 0 && col.baseLen > col.clearFrom) {
        if (!ds_->ClearCells(c, col.clearFrom, col.baseLen - col.clearFrom)) throw failed();
      }
      size_t n = std::max(col.wholeLen, col.written.size());
      auto written = [&](size_t i) { return i < col.wholeLen || (i < col.written.size() && col.written[i]); };
      size_t i = 0;
      while (i < n) {
        if (!written(i)) {
          ++i;
          continue;
        }
        size_t j = i < col.wholeLen ? col.wholeLen : i;
        while (j < n && written(j)) ++j;
        if (!ds_->WriteCells(c, static_cast<long>(i), col.vals.data() + i, static_cast<long>(j - i))) throw failed();
        i = j;
      }
    }
  }

 private:
  struct Col {
    RowBuffer vals;
    bool loaded = false;           // vals holds the column as this run sees it
    size_t wholeLen = 0;           // rows 0..wholeLen-1 are written
    std::vector<uint8_t> written;  // other written rows
    long baseLen = 0;              // the column's length in the worksheet
    long clearFrom = -1;
    bool dirty = false;
    int line = 0, column = 0;      // the first statement that wrote it
  };

  Col& Entry(long c) {
    auto it = cols_.find(c);
    if (it != cols_.end()) return it->second;
    Col& col = cols_[c];
    col.baseLen = std::max(0L, ds_->ColumnLength(c));
    return col;
  }

  static void Touch(Col& col, int line, int column) {
    if (!col.dirty) {
      col.line = line;
      col.column = column;
    }
    col.dirty = true;
  }

  DataSource* ds_;
  std::map<long, Col> cols_;
};

}  // namespace

// ---- the evaluator ----------------------------------------------------------

class Evaluator {
 public:
  Evaluator(const Bindings& b, Sheet* sheet)
      : b_(b), sheet_(sheet), units_(b.GetAngleUnits()), maxRows_(std::min(b.GetLimits().listRows, kMaxVectorRows)) {}

  Value Eval(const NodePtr& n) {
    switch (n->op) {
      case Op::Number: return Value(n->value);
      case Op::AngleFactor: return Value(AngleToRadians(units_));
      case Op::Name: {
        const Value* v = b_.Find(n->name);
        if (!v) throw EvalError(n->line, n->column, "Unknown variable '" + n->name + "'");
        return *v;
      }
      case Op::String: throw EvalError(n->line, n->column, "A text is allowed only as col(\"title\")");
      case Op::List: return EvalList(*n);
      default: break;
    }
    if (IsElementwise(*n)) return EvalElementwise(n);
    return EvalCall(*n);
  }

  // The rows of a whole-column assignment, computed straight into the
  // column's new rows once their number is known to fit the worksheet.
  RowBuffer EvalColumn(const NodePtr& n, long maxRows, int line, int column) {
    auto fits = [&](size_t rows) {
      if (rows > static_cast<size_t>(std::max(0L, maxRows)))
        throw EvalError(line, column, "The list of " + std::to_string(rows) + " rows does not fit in the worksheet's " +
                                          std::to_string(maxRows) + " rows");
    };
    if (IsElementwise(*n)) {
      Kernel k(*this);
      KOperand root = k.Compile(n);
      if (root.kind == KOperand::Scalar) return RowBuffer(1, root.s);
      fits(k.Rows());
      RowBuffer out(k.Rows());
      k.Run(root, k.Rows(), out.data());
      return out;
    }
    Value v = Eval(n);
    fits(v.Size());
    return RowBuffer(v.Data(), v.Data() + v.Size());
  }

  // Evaluates n into out[0..rows): the fast path of Expression::Evaluate.
  void EvalInto(const NodePtr& n, double* out, size_t rows) {
    if (IsElementwise(*n)) {
      Kernel k(*this);
      KOperand root = k.Compile(n);
      if (root.kind != KOperand::Scalar) {
        k.Run(root, rows, out);
        return;
      }
      std::fill(out, out + rows, root.s);
      return;
    }
    Value v = Eval(n);
    for (size_t i = 0; i < rows; ++i) out[i] = v.At(i);
  }

 private:
  // ---- element-wise ----
  class Kernel {
   public:
    explicit Kernel(Evaluator& ev) : ev_(ev) {}

    // Rows of a worksheet column read at a time.
    static constexpr size_t kStreamRows = 16 * kBlock;

    KOperand Compile(const NodePtr& n) {
      if (!IsElementwise(*n)) {
        if (KOperand o; StreamedColumn(n, o)) return o;
        keep_.push_back(ev_.Eval(n));
        const Value& v = keep_.back();
        KOperand o;
        if (!v.IsVector()) {
          o.s = v.Scalar();
          return o;
        }
        o.kind = KOperand::Vector;
        o.v = v.Data();
        o.vlen = v.Size();
        rows_ = std::max(rows_, o.vlen);
        return o;
      }
      Fn fn = n->fn;
      if (n->op == Op::Call) {
        KOperand a = Compile(n->args[0]);
        double k = AngleToRadians(ev_.units_);
        if (IsTrig(fn) && k != 1.0) a = Emit(Op::Mul, fn, a, Scalar(k));
        KOperand r = Emit(Op::Call, fn, a, KOperand{});
        if (IsArcTrig(fn) && k != 1.0) r = Emit(Op::Mul, fn, r, Scalar(1.0 / k));
        return r;
      }
      if (n->op == Op::Neg) return Emit(Op::Neg, fn, Compile(n->args[0]), KOperand{});
      KOperand a = Compile(n->args[0]);
      KOperand b = Compile(n->args[1]);
      return Emit(n->op, fn, a, b);
    }

    void Run(const KOperand& root, size_t rows, double* out) { Run(root, 0, rows, out); }

    // Rows first..first+count-1 into out[0..count).
    void Run(const KOperand& root, size_t first, size_t count, double* out) {
      if (regs_.size() != static_cast<size_t>(nregs_) * kBlock) {
        regs_.assign(static_cast<size_t>(nregs_) * kBlock, 0.0);
        pads_.assign(static_cast<size_t>(npads_) * kBlock, 0.0);
        streamBuf_.assign(streams_.size() * kStreamRows, 0.0);
        streamRow_.assign(streams_.size(), SIZE_MAX);
      }
      for (size_t s = first, end = first + count; s < end; s += kBlock) {
        size_t m = std::min(kBlock, end - s);
        for (size_t i = 0; i < code_.size(); ++i) {
          const KInstr& in = code_[i];
          double* d = (in.dst == root.reg) ? out + (s - first) : regs_.data() + static_cast<size_t>(in.dst) * kBlock;
          RunInstr(in, Resolve(in.a, s, m), Resolve(in.b, s, m), d, m);
        }
      }
    }

    size_t Rows() const { return rows_; }

   private:
    // A whole column of the worksheet as it stands (not written in this run)
    // is read a piece at a time, never whole. The same column used twice
    // shares its block.
    bool StreamedColumn(const NodePtr& n, KOperand& o) {
      if (n->op != Op::Call || n->fn != Fn::Col || n->args.size() != 1 || !ev_.sheet_ || !ev_.sheet_->Source()) return false;
      long c = ev_.ColumnIndex(*n);
      if (ev_.sheet_->Held(c)) return false;
      for (const KOperand& s : streams_)
        if (s.col == c) {
          o = s;
          return true;
        }
      o.kind = KOperand::Stream;
      o.col = c;
      o.vlen = static_cast<size_t>(std::max(0L, ev_.sheet_->Source()->ColumnLength(c)));
      o.pad = static_cast<int>(streams_.size());
      streams_.push_back(o);
      rows_ = std::max(rows_, o.vlen);
      return true;
    }

    static KOperand Scalar(double s) {
      KOperand o;
      o.s = s;
      return o;
    }

    KOperand Emit(Op op, Fn fn, KOperand a, KOperand b) {
      bool unary = (op == Op::Neg || op == Op::Call);
      if (a.kind == KOperand::Scalar && (unary || b.kind == KOperand::Scalar)) {
        double r = ApplyOne(op, fn, a.s, b.s);
        return Scalar(r);
      }
      for (KOperand* o : {&a, &b})
        if (o->kind == KOperand::Vector) o->pad = npads_++;
      KInstr in{op, fn, a, b, nregs_++};
      code_.push_back(in);
      KOperand r;
      r.kind = KOperand::Reg;
      r.reg = in.dst;
      return r;
    }

    Ptr Resolve(const KOperand& o, size_t s, size_t m) {
      switch (o.kind) {
        case KOperand::Scalar: return {true, o.s, nullptr};
        case KOperand::Reg: return {false, 0, regs_.data() + static_cast<size_t>(o.reg) * kBlock};
        case KOperand::Vector: {
          if (s + m <= o.vlen) return {false, 0, o.v + s};
          double* pad = pads_.data() + static_cast<size_t>(o.pad) * kBlock;
          for (size_t i = 0; i < m; ++i) pad[i] = s + i < o.vlen ? o.v[s + i] : Missing();
          return {false, 0, pad};
        }
        case KOperand::Stream: {
          // Read kStreamRows at a time; runs start at multiples of them.
          double* buf = streamBuf_.data() + static_cast<size_t>(o.pad) * kStreamRows;
          size_t& at = streamRow_[static_cast<size_t>(o.pad)];
          const size_t base = s - s % kStreamRows;
          if (at != base) {
            size_t have = base < o.vlen ? std::min(kStreamRows, o.vlen - base) : 0;
            if (have) ev_.sheet_->Source()->ReadColumn(o.col, static_cast<long>(base), static_cast<long>(have), buf);
            std::fill(buf + have, buf + kStreamRows, Missing());
            at = base;
          }
          return {false, 0, buf + (s - base)};
        }
      }
      return {true, 0, nullptr};
    }

    Evaluator& ev_;
    std::deque<Value> keep_;
    std::vector<KInstr> code_;
    std::vector<double> regs_;
    std::vector<double> pads_;
    std::vector<KOperand> streams_;
    std::vector<double> streamBuf_;  // kStreamRows rows of each stream
    std::vector<size_t> streamRow_;  // the first row each holds
    int nregs_ = 0;
    int npads_ = 0;
    size_t rows_ = 0;
  };

  // A whole-column assignment that goes straight to the worksheet, a block
  // at a time, once the rest of the run is committed: the last statement of
  // a run on a worksheet that writes in place. Its rows are checked and its
  // reads of lists and held columns done here, before anything is written.
  class Streamed {
   public:
    Streamed(Evaluator& ev, const NodePtr& n, long column, long maxRows, int line, int col)
        : kernel_(ev), column_(column), line_(line), col_(col) {
      root_ = kernel_.Compile(n);
      rows_ = kernel_.Rows();
      if (rows_ > static_cast<size_t>(std::max(0L, maxRows)))
        throw EvalError(line, col, "The list of " + std::to_string(rows_) + " rows does not fit in the worksheet's " +
                                       std::to_string(maxRows) + " rows");
    }
    // Worth streaming: a computed list of some rows (not a single number).
    bool Usable() const { return root_.kind == KOperand::Reg && rows_ > 0; }

    void Write(DataSource& ds) {
      constexpr size_t kRun = Kernel::kStreamRows;
      double buf[kRun];
      const long before = std::max(0L, ds.ColumnLength(column_));
      for (size_t s = 0; s < rows_; s += kRun) {
        size_t m = std::min(kRun, rows_ - s);
        kernel_.Run(root_, s, m, buf);
        if (!ds.WriteCells(column_, static_cast<long>(s), buf, static_cast<long>(m)))
          throw EvalError(line_, col_, "The worksheet could not be changed");
      }
      const long rows = static_cast<long>(rows_);
      if (before > rows && !ds.ClearCells(column_, rows, before - rows))
        throw EvalError(line_, col_, "The worksheet could not be changed");
    }

   private:
    Kernel kernel_;
    KOperand root_;
    size_t rows_ = 0;
    long column_;
    int line_, col_;
  };

  Value EvalElementwise(const NodePtr& n) {
    Kernel k(*this);
    KOperand root = k.Compile(n);
    if (root.kind == KOperand::Scalar) return Value(root.s);
    auto [value, rows] = NewRows(k.Rows());
    k.Run(root, k.Rows(), rows);
    return value;
  }

  // ---- helpers ----
  static std::string FnName(const Node& n) { return FunctionInfo(n.fn).name; }

  double ScalarArg(const Node& call, size_t i) {
    Value v = Eval(call.args[i]);
    if (v.IsVector() && v.Size() != 1)
      throw EvalError(call.args[i]->line, call.args[i]->column,
                      "Argument " + std::to_string(i + 1) + " of '" + FnName(call) + "' must be a single number, not a list of " +
                          std::to_string(v.Size()));
    return v.Scalar();
  }

  // A whole-number argument from lo to hi. Rows and columns name the
  // worksheet's bounds when they fall outside; counts and digits their range.
  long WholeArg(const Node& call, size_t i, long lo, long hi, const char* what) {
    double v = ScalarArg(call, i);
    const Node& a = *call.args[i];
    if (std::isnan(v))
      throw EvalError(a.line, a.column, std::string("The ") + what + " in '" + FnName(call) + "' is missing");
    if (v != std::trunc(v))
      throw EvalError(a.line, a.column, std::string("The ") + what + " in '" + FnName(call) + "' must be a whole number");
    if (v < static_cast<double>(lo) || v > static_cast<double>(hi)) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", v);
      const std::string where = std::string(what) == "row" || std::string(what) == "column"
                                    ? "is outside the worksheet"
                                    : "must be from " + std::to_string(lo) + " to " + std::to_string(hi);
      throw EvalError(a.line, a.column, std::string("The ") + what + " " + buf + " in '" + FnName(call) + "' " + where);
    }
    return static_cast<long>(v);
  }

  Sheet& NeedSheet(const Node& n) {
    if (!sheet_ || !sheet_->Source())
      throw EvalError(n.line, n.column, "'" + FnName(n) + "' needs a worksheet, and there is none here");
    return *sheet_;
  }

  long ColumnArg(const Node& n, size_t i) {
    return WholeArg(n, i, 1, NeedSheet(n).Source()->MaxColumns(), "column") - 1;
  }
  long RowArg(const Node& n, size_t i) { return WholeArg(n, i, 1, NeedSheet(n).Source()->MaxRows(), "row") - 1; }

  void CheckRows(const Node& n, size_t rows) const {
    if (rows > maxRows_)
      throw EvalError(n.line, n.column, "The list is too long (more than " + std::to_string(maxRows_) + " rows)");
  }

  // The rows of all arguments one after another.
  std::vector<double> Gather(const Node& n) {
    std::vector<Value> vals;
    size_t total = 0;
    for (auto& a : n.args) {
      vals.push_back(Eval(a));
      total += vals.back().Size();
      CheckRows(n, total);
    }
    std::vector<double> out;
    out.reserve(total);
    for (auto& v : vals) out.insert(out.end(), v.Data(), v.Data() + v.Size());
    return out;
  }

  Value EvalList(const Node& n) { return Value::Owned(Gather(n)); }

  Value Rows(const RowBuffer& col, long first, long last) {
    // first..last inclusive, zero-based; beyond the column reads missing.
    if (last < first) return Value::Owned({});
    std::vector<double> out(static_cast<size_t>(last - first + 1), Missing());
    long have = static_cast<long>(col.size());
    for (long r = first; r <= last && r < have; ++r) out[static_cast<size_t>(r - first)] = col[static_cast<size_t>(r)];
    return Value::Owned(std::move(out));
  }

  // The column that col(...) names, by number or by title.
  long ColumnIndex(const Node& n) {
    Sheet& sh = NeedSheet(n);
    if (n.args[0]->op != Op::String) return ColumnArg(n, 0);
    long c = sh.Source()->FindColumn(n.args[0]->name);
    if (c < 0) throw EvalError(n.args[0]->line, n.args[0]->column, "There is no column titled \"" + n.args[0]->name + "\"");
    return c;
  }

  Value EvalCall(const Node& n) {
    switch (n.fn) {
      case Fn::Col: {
        Sheet& sh = NeedSheet(n);
        long c = ColumnIndex(n);
        const RowBuffer& col = sh.Column(c);
        if (n.args.size() == 1) return Value::Borrowed(col.data(), col.size());
        if (n.args.size() != 3) throw EvalError(n.line, n.column, "'col' takes 1 or 3 arguments");
        // A last row of 0 gives an empty list, so that col(c,1,size(col(k)))
        // works on an empty column k.
        long first = RowArg(n, 1), last = WholeArg(n, 2, 0, sh.Source()->MaxRows(), "row") - 1;
        return Rows(sh.Column(c), first, last);
      }
      case Fn::Cell: {
        Sheet& sh = NeedSheet(n);
        long c = ColumnArg(n, 0), r = RowArg(n, 1);
        const RowBuffer& col = sh.Column(c);
        return Value(static_cast<size_t>(r) < col.size() ? col[static_cast<size_t>(r)] : Missing());
      }
      case Fn::Block: {
        Sheet& sh = NeedSheet(n);
        long c1 = ColumnArg(n, 0), r1 = RowArg(n, 1), c2 = ColumnArg(n, 2), r2 = RowArg(n, 3);
        if (c2 < c1) std::swap(c1, c2);
        if (r2 < r1) std::swap(r1, r2);
        size_t total = static_cast<size_t>(c2 - c1 + 1) * static_cast<size_t>(r2 - r1 + 1);
        CheckRows(n, total);
        std::vector<double> out;
        out.reserve(total);
        for (long c = c1; c <= c2; ++c) {
          Value part = Rows(sh.Column(c), r1, r2);
          out.insert(out.end(), part.Data(), part.Data() + part.Size());
        }
        return Value::Owned(std::move(out));
      }
      case Fn::Row: {
        Sheet& sh = NeedSheet(n);
        long r = RowArg(n, 0);
        long c1 = 0, c2 = sh.ColumnCount() - 1;
        if (n.args.size() == 3) {
          c1 = ColumnArg(n, 1);
          c2 = ColumnArg(n, 2);
          if (c2 < c1) std::swap(c1, c2);
        } else if (n.args.size() != 1) {
          throw EvalError(n.line, n.column, "'row' takes 1 or 3 arguments");
        }
        std::vector<double> out;
        for (long c = c1; c <= c2; ++c) {
          const RowBuffer& col = sh.Column(c);
          out.push_back(static_cast<size_t>(r) < col.size() ? col[static_cast<size_t>(r)] : Missing());
        }
        return Value::Owned(std::move(out));
      }
      case Fn::Size: return Value(static_cast<double>(Eval(n.args[0]).Size()));
      case Fn::Min:
      case Fn::Max:
      case Fn::Mean:
      case Fn::Stddev:
      case Fn::Stderr:
      case Fn::Total: return Value(Statistic(n.fn, Gather(n)));
      case Fn::Sum: {
        std::vector<double> v = Gather(n);
        double run = 0;
        for (double& x : v) {
          if (IsMissing(x)) continue;
          run += x;
          x = run;
        }
        return Value::Owned(std::move(v));
      }
      case Fn::Diff: {
        std::vector<double> v = Gather(n);
        for (size_t i = v.size(); i-- > 1;) v[i] = v[i] - v[i - 1];
        return Value::Owned(std::move(v));
      }
      case Fn::Data: return Data(n);
      case Fn::Gaussian:
      case Fn::Random: return RandomRows(n);
      case Fn::Prec:
      case Fn::Round: return Rounding(n);
      default: break;
    }
    throw EvalError(n.line, n.column, "'" + FnName(n) + "' cannot be used here");
  }

  static double Statistic(Fn fn, const std::vector<double>& v) {
    CompensatedSum total;
    double mn = HUGE_VAL, mx = -HUGE_VAL, largest = 0;
    size_t count = 0;
    bool invalid = false;
    for (double x : v) {
      if (IsMissing(x)) continue;
      if (std::isnan(x)) invalid = true;
      ++count;
      total.Add(x);
      mn = std::min(mn, x);
      mx = std::max(mx, x);
      if (std::isfinite(x)) largest = std::max(largest, std::fabs(x));
    }
    if (fn == Fn::Total) return total.Value();
    if (invalid) return std::numeric_limits<double>::quiet_NaN();
    switch (fn) {
      case Fn::Min: return count ? mn : Missing();
      case Fn::Max: return count ? mx : Missing();
      default: break;
    }
    if (count == 0 || (fn != Fn::Mean && count < 2)) return Missing();
    // Values so large or so small that their sum or squares would overflow
    // or underflow are divided by a power of two first (exactly) and the
    // result multiplied back.
    const int e = ScaleExponent(largest);
    const double n = static_cast<double>(count);
    CompensatedSum scaled = total;
    if (e != 0) {
      scaled = CompensatedSum();
      for (double x : v)
        if (!IsMissing(x)) scaled.Add(std::ldexp(x, -e));
    }
    const double mean = scaled.Value() / n;
    if (fn == Fn::Mean) return std::ldexp(mean, e);
    double ss = 0;
    for (double x : v)
      if (!IsMissing(x)) ss += (std::ldexp(x, -e) - mean) * (std::ldexp(x, -e) - mean);
    const double var = ss / (n - 1);
    // Scaled back last: the standard deviation may overflow where the
    // standard error does not.
    return std::ldexp(fn == Fn::Stddev ? std::sqrt(var) : std::sqrt(var) / std::sqrt(n), e);
  }

  Value Data(const Node& n) {
    double a = ScalarArg(n, 0), b = ScalarArg(n, 1);
    if (!std::isfinite(a) || !std::isfinite(b))
      throw EvalError(n.line, n.column, "The first and last values of 'data' must be numbers");
    long repeat = n.args.size() > 2 ? WholeArg(n, 2, 0, static_cast<long>(kMaxVectorRows), "repeat count") : 1;
    // Up from a to b; empty when b is below a, so that data(1,size(col(k)))
    // of an empty column k is empty like the column.
    double steps = b >= a && repeat > 0 ? std::floor(b - a + 1e-9) + 1 : 0;
    if (steps * static_cast<double>(repeat) > static_cast<double>(maxRows_)) CheckRows(n, maxRows_ + 1);
    std::vector<double> out;
    out.reserve(static_cast<size_t>(steps) * static_cast<size_t>(repeat));
    for (long k = 0; k < static_cast<long>(steps); ++k)
      for (long r = 0; r < repeat; ++r) out.push_back(a + static_cast<double>(k));
    return Value::Owned(std::move(out));
  }

  Value RandomRows(const Node& n) {
    long count = WholeArg(n, 0, 0, static_cast<long>(kMaxVectorRows), "number of values");
    CheckRows(n, static_cast<size_t>(count));
    double seed = n.args.size() > 1 ? ScalarArg(n, 1) : Missing();
    double p1 = n.args.size() > 2 ? ScalarArg(n, 2) : 0.0;
    double p2 = n.args.size() > 3 ? ScalarArg(n, 3) : 1.0;
    uint64_t s;
    if (std::isnan(seed) || std::isinf(seed)) {
      s = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ std::random_device{}();
    } else {
      s = std::bit_cast<uint64_t>(seed);
    }
    std::mt19937_64 gen(s);
    std::vector<double> out(static_cast<size_t>(count));
    if (n.fn == Fn::Gaussian) {
      if (!(p2 >= 0) || !std::isfinite(p1) || !std::isfinite(p2))
        throw EvalError(n.line, n.column, "'gaussian' needs a finite mean and a standard deviation of 0 or more");
      std::normal_distribution<double> d(p1, p2 > 0 ? p2 : 1.0);
      for (double& x : out) x = p2 > 0 ? d(gen) : p1;
    } else {
      if (!std::isfinite(p1) || !std::isfinite(p2) || p2 < p1)
        throw EvalError(n.line, n.column, "'random' needs finite low and high values, low not above high");
      std::uniform_real_distribution<double> d(0.0, 1.0);
      for (double& x : out) x = p1 + (p2 - p1) * d(gen);
    }
    return Value::Owned(std::move(out));
  }

  Value Rounding(const Node& n) {
    Value x = Eval(n.args[0]);
    long digits = WholeArg(n, 1, n.fn == Fn::Prec ? 1 : -300, n.fn == Fn::Prec ? 17 : 300, "number of digits");
    double mode = n.args.size() > 2 ? ScalarArg(n, 2) : 0.0;
    bool truncate = !std::isnan(mode) && mode != 0;
    auto one = [&](double v) { return RoundDecimal(v, digits, n.fn == Fn::Prec, truncate); };
    if (!x.IsVector()) return Value(one(x.Scalar()));
    std::vector<double> out(x.Data(), x.Data() + x.Size());
    for (double& v : out) v = one(v);
    return Value::Owned(std::move(out));
  }

  const Bindings& b_;
  Sheet* sheet_;
  AngleUnits units_;
  size_t maxRows_;

  friend class Runner;
};

// ---- statements -------------------------------------------------------------

class Runner {
 public:
  Runner(Bindings& b, Sheet* sheet, const Program::DefineHook* hook) : b_(b), sheet_(sheet), ev_(b, sheet), hook_(hook) {}

  void Statements(const std::vector<std::unique_ptr<Stmt>>& list, bool top) {
    for (auto& s : list) {
      if (top) Tick(*s);
      if (top && &s == &list.back() && Stream(*s)) return;
      One(*s, top);
    }
  }

  // Writes a streamed last statement, after the run's other writes are
  // committed.
  void FinishStream() {
    if (streamed_) streamed_->Write(*sheet_->Source());
  }

 private:
  // The target of a column or cell assignment as the call that reads it, so
  // that its arguments are checked as a read's would be.
  static Node TargetCall(const Stmt& s, Fn fn) {
    Node call;
    call.op = Op::Call;
    call.fn = fn;
    call.args = s.target;
    call.line = s.line;
    call.column = s.column;
    return call;
  }

  void One(const Stmt& s, bool top) {
    switch (s.kind) {
      case StmtKind::AssignName: {
        if (top && hook_ && *hook_ && (*hook_)(s.name, Expression(s.value))) return;
        Value v = ev_.Eval(s.value);
        v = v.Detached();  // keep nothing borrowed from the run
        b_.SetValue(s.name, std::move(v));
        return;
      }
      case StmtKind::AssignCol: {
        Sheet& sh = NeedSheet(s);
        Node call = TargetCall(s, Fn::Col);
        long c;
        if (s.target[0]->op == Op::String) {
          c = sh.Source()->FindColumn(s.target[0]->name);
          if (c < 0) throw EvalError(s.line, s.column, "There is no column titled \"" + s.target[0]->name + "\"");
        } else {
          c = ev_.ColumnArg(call, 0);
        }
        if (s.target.size() == 1) {
          sh.WriteWhole(c, ev_.EvalColumn(s.value, sh.Source()->MaxRows(), s.line, s.column), s.line, s.column);
          return;
        }
        Value v = ev_.Eval(s.value);
        long first = ev_.RowArg(call, 1), last = ev_.WholeArg(call, 2, 0, sh.Source()->MaxRows(), "row") - 1;
        if (last < first) return;
        size_t room = static_cast<size_t>(last - first + 1);
        sh.Write(c, first, v.Data(), std::min(room, v.Size()), s.line, s.column);
        return;
      }
      case StmtKind::AssignCell: {
        Sheet& sh = NeedSheet(s);
        Node call = TargetCall(s, Fn::Cell);
        long c = ev_.ColumnArg(call, 0), r = ev_.RowArg(call, 1);
        Value v = ev_.Eval(s.value);
        if (v.IsVector() && v.Size() != 1)
          throw EvalError(s.value->line, s.value->column,
                          "A cell takes a single number, not a list of " + std::to_string(v.Size()));
        double x = v.Scalar();
        sh.Write(c, r, &x, 1, s.line, s.column);
        return;
      }
      case StmtKind::For: {
        double a = ScalarBound(s.value), b = ScalarBound(s.bound);
        if (!std::isfinite(a) || !std::isfinite(b))
          throw EvalError(s.line, s.column, "The bounds of a 'for' loop must be numbers");
        double passes = b >= a ? std::floor(b - a) + 1 : 0;
        const RunLimits& lim = b_.GetLimits();
        if (passes > static_cast<double>(lim.loopPasses))
          throw EvalError(s.line, s.column, "The 'for' loop would run more than " + std::to_string(lim.loopPasses) + " times");
        for (long k = 0; k < static_cast<long>(passes); ++k) {
          if (++totalPasses_ > lim.totalPasses)
            throw EvalError(s.line, s.column, "The loops run more than " + std::to_string(lim.totalPasses) + " times in all");
          if ((k & 255) == 255) Tick(s);
          b_.Set(s.name, a + static_cast<double>(k));
          Statements(s.body, false);
        }
        return;
      }
    }
  }

  double ScalarBound(const NodePtr& n) {
    Value v = ev_.Eval(n);
    if (v.IsVector() && v.Size() != 1)
      throw EvalError(n->line, n->column, "A 'for' bound must be a single number, not a list of " + std::to_string(v.Size()));
    return v.Scalar();
  }

  // Takes the last statement as streamed when it assigns element-wise
  // arithmetic to a whole column of a worksheet that writes in place.
  bool Stream(const Stmt& s) {
    if (s.kind != StmtKind::AssignCol || s.target.size() != 1 || !IsElementwise(*s.value) || !sheet_ || !sheet_->Source() ||
        !sheet_->Source()->WritesInPlace())
      return false;
    long c;
    if (s.target[0]->op == Op::String) {
      c = sheet_->Source()->FindColumn(s.target[0]->name);
      if (c < 0) return false;  // reported by the ordinary path
    } else {
      Node call = TargetCall(s, Fn::Col);
      c = ev_.ColumnArg(call, 0);
    }
    auto streamed = std::make_unique<Evaluator::Streamed>(ev_, s.value, c, sheet_->Source()->MaxRows(), s.line, s.column);
    if (!streamed->Usable()) return false;
    streamed_ = std::move(streamed);
    return true;
  }

  void Tick(const Stmt& s) {
    const Bindings::ProgressHook& hook = b_.GetProgress();
    if (hook && !hook(s.line)) throw EvalStopped(s.line, s.column, "The transform was stopped");
  }

  Sheet& NeedSheet(const Stmt& s) {
    if (!sheet_ || !sheet_->Source()) throw EvalError(s.line, s.column, "Writing to a worksheet needs a worksheet, and there is none here");
    return *sheet_;
  }

  Bindings& b_;
  Sheet* sheet_;
  Evaluator ev_;
  const Program::DefineHook* hook_;
  long long totalPasses_ = 0;
  std::unique_ptr<Evaluator::Streamed> streamed_;
};

}  // namespace detail

// ---- Expression -------------------------------------------------------------

using detail::Evaluator;
using detail::Sheet;

Expression Expression::Compile(std::string_view text, const Syntax& syntax) {
  return Expression(detail::ParseExpression(text, syntax));
}

std::string Expression::Text() const { return root_ ? detail::ToText(*root_) : std::string(); }

std::vector<std::string> Expression::Names() const {
  std::vector<std::string> out;
  if (root_) detail::CollectNames(*root_, out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool Expression::DependsOn(std::string_view name) const {
  auto names = Names();
  return std::binary_search(names.begin(), names.end(), name, std::less<>());
}

Expression Expression::Derivative(std::string_view name) const {
  if (!root_) return Expression(detail::MakeNumber(0));
  detail::NodePtr d = detail::Simplify(detail::Differentiate(root_, name));
  if (d->depth > detail::kMaxTreeDepth || d->weight > detail::kMaxTreeWeight) throw EvalError(root_->line, root_->column, "The derivative is too long");
  return Expression(d);
}

Expression Expression::Substitute(const std::map<std::string, Expression, std::less<>>& defs) const {
  if (!root_) return *this;
  return Expression(detail::SubstituteNames(root_, defs));
}

Value Expression::Evaluate(const Bindings& bindings) const {
  if (!root_) throw EvalError(0, 0, "The expression is empty");
  Sheet sheet(bindings.GetDataSource());
  Evaluator ev(bindings, &sheet);
  Value v = ev.Eval(root_);
  v = v.Detached();
  return v;
}

double Expression::EvaluateScalar(const Bindings& bindings) const {
  if (!root_) throw EvalError(0, 0, "The expression is empty");
  Sheet sheet(bindings.GetDataSource());
  Evaluator ev(bindings, &sheet);
  Value v = ev.Eval(root_);
  if (v.IsVector() && v.Size() != 1)
    throw EvalError(root_->line, root_->column, "The expression gives a list of " + std::to_string(v.Size()) + ", not a single number");
  return v.Scalar();
}

void Expression::Evaluate(const Bindings& bindings, double* out, size_t n) const {
  if (!root_) throw EvalError(0, 0, "The expression is empty");
  Sheet sheet(bindings.GetDataSource());
  Evaluator ev(bindings, &sheet);
  ev.EvalInto(root_, out, n);
}

// ---- Program ----------------------------------------------------------------

Program::Program() : stmts_(std::make_shared<std::vector<std::unique_ptr<detail::Stmt>>>()) {}
Program::~Program() = default;
Program::Program(const Program&) = default;
Program& Program::operator=(const Program&) = default;
Program::Program(Program&&) noexcept = default;
Program& Program::operator=(Program&&) noexcept = default;

Program Program::Compile(std::string_view text, const Syntax& syntax) {
  Program p;
  p.stmts_ = std::make_shared<std::vector<std::unique_ptr<detail::Stmt>>>(detail::ParseProgram(text, syntax));
  return p;
}

std::vector<std::string> Program::AssignedNames() const {
  std::vector<std::string> out;
  for (auto& s : *stmts_)
    if (s->kind == detail::StmtKind::AssignName && std::find(out.begin(), out.end(), s->name) == out.end())
      out.push_back(s->name);
  return out;
}

bool Program::Assigns(std::string_view name) const {
  for (auto& s : *stmts_)
    if (s->kind == detail::StmtKind::AssignName && s->name == name) return true;
  return false;
}

Expression Program::ExpressionOf(std::string_view name) const {
  std::map<std::string, Expression, std::less<>> defs;
  for (auto& s : *stmts_) {
    if (s->kind != detail::StmtKind::AssignName) continue;
    defs[s->name] = Expression(s->value).Substitute(defs);
  }
  auto it = defs.find(name);
  if (it == defs.end()) throw EvalError(0, 0, "'" + std::string(name) + "' is not assigned");
  return it->second;
}

void Program::Run(Bindings& bindings) const { Run(bindings, DefineHook()); }

void Program::Run(Bindings& bindings, const DefineHook& hook) const {
  Sheet sheet(bindings.GetDataSource());
  detail::Runner runner(bindings, &sheet, &hook);
  runner.Statements(*stmts_, true);
  if (bindings.GetDataSource()) {
    sheet.Commit();
    runner.FinishStream();
  }
}

}  // namespace vennora::eval
