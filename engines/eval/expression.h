// The expression core of the transform evaluator.
//
// The transform language (docs/transform-language.md) is compiled once into a
// tree and evaluated many times. The same machinery serves the transform
// contexts of evalf.h, the curve-fit engine (its Variables and Equation
// sections are written in this language) and the root finder.
//
//   Expression  one compiled expression: evaluate it over N rows into a
//               double array, differentiate it symbolically by a name.
//   Program     a compiled statement list (assignments, for loops, col() and
//               cell() targets); run it against Bindings and a DataSource.
//   Bindings    names bound to scalars and to vectors (columns, lists), owned
//               or borrowed, plus the worksheet that col(), cell() read.
//   EvalError   every compile and run error, with the 1-based line and column
//               and a text for the user.
//
// Values are doubles. A vector is a list of rows. The missing value (the
// double whose 64 bits are all set, the worksheet's missing cell) propagates
// through element-wise arithmetic and is skipped by the statistics functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vennora::eval {

// The worksheet's missing value: all 64 bits set.
double MissingValue();
bool IsMissing(double v);

// Angle units of the trigonometric functions, by the evaluator's codes.
enum class AngleUnits : int { Degrees = 90, Radians = 314, Grads = 100 };

// The units a code names as written ("90", "314" or "100"); none for any
// other text.
inline std::optional<AngleUnits> AngleUnitsFromCode(std::string_view code) {
  if (code == "90") return AngleUnits::Degrees;
  if (code == "314") return AngleUnits::Radians;
  if (code == "100") return AngleUnits::Grads;
  return std::nullopt;
}

// How a text is read. The list separator separates arguments and list items;
// it must differ from the decimal separator. A comma separates as well when
// the decimal separator is not a comma. A comment runs from any of the
// comment characters to the end of the line.
struct Syntax {
  char listSeparator = ',';
  char decimalSeparator = '.';
  std::string commentChars = "'";
};

class EvalError : public std::runtime_error {
 public:
  EvalError(int line, int column, std::string message);
  int line() const { return line_; }      // 1-based, 0 when not tied to a place
  int column() const { return column_; }  // 1-based
  const std::string& message() const { return message_; }

 private:
  int line_;
  int column_;
  std::string message_;
};

// The error of a run stopped on request (see Bindings::SetProgress).
class EvalStopped : public EvalError {
 public:
  using EvalError::EvalError;
};

namespace detail {
struct Node;
using NodePtr = std::shared_ptr<const Node>;
struct Stmt;
class Evaluator;
}  // namespace detail

// Where col(), cell(), block() and row() read and write. Columns and rows are
// zero-based here; the language counts from 1. Cells that hold no number
// read as the missing value.
class DataSource {
 public:
  virtual ~DataSource() = default;
  virtual long MaxRows() const = 0;
  virtual long MaxColumns() const = 0;
  virtual long ColumnCount() = 0;
  // Rows up to and including the last non-empty cell of the column.
  virtual long ColumnLength(long column) = 0;
  virtual void ReadColumn(long column, long firstRow, long count, double* out) = 0;
  // Index of the column with that title, compared without regard to case; -1.
  virtual long FindColumn(std::string_view title) = 0;
  // Writes and clears return false on failure.
  virtual bool WriteCells(long column, long firstRow, const double* values, long count) = 0;
  virtual bool ClearCells(long column, long firstRow, long count) = 0;
  // True when writes and clears inside MaxRows and MaxColumns cannot fail
  // but for want of memory: the last statement of a run, when it writes a
  // whole column from element-wise arithmetic, then goes straight to the
  // worksheet a block at a time after the run's other writes, never held
  // whole in memory.
  virtual bool WritesInPlace() const { return false; }
};

// A value of the language: a scalar or a vector of rows. A vector may borrow
// its rows (a column of the caller) or own them.
class Value {
 public:
  Value() = default;
  explicit Value(double scalar) : scalar_(scalar) {}
  static Value Owned(std::vector<double> rows);
  static Value Borrowed(const double* rows, size_t n);
  // Rows kept alive by `keeper` (any owner of the memory at `rows`).
  static Value Kept(std::shared_ptr<const void> keeper, const double* rows, size_t n);

  bool IsVector() const { return isVector_; }
  size_t Size() const { return isVector_ ? n_ : 1; }
  const double* Data() const { return isVector_ ? data_ : &scalar_; }
  double Scalar() const { return isVector_ ? (n_ ? data_[0] : MissingValue()) : scalar_; }
  double At(size_t i) const;  // missing beyond the end
  std::vector<double> ToVector() const;
  // This value with rows of its own (borrowed rows are copied).
  Value Detached() const { return !isVector_ || owned_ ? *this : Owned(ToVector()); }

 private:
  double scalar_ = 0;
  bool isVector_ = false;
  const double* data_ = nullptr;
  size_t n_ = 0;
  std::shared_ptr<const void> owned_;
};

// Limits that keep a run bounded.
inline constexpr long kMaxLoopPasses = 32'000'000;      // passes of one for loop
inline constexpr long long kMaxTotalPasses = 100'000'000;  // loop passes of one run
inline constexpr size_t kMaxVectorRows = 32'000'000;   // rows of one computed list

struct RunLimits {
  long loopPasses = kMaxLoopPasses;
  long long totalPasses = kMaxTotalPasses;
  size_t listRows = kMaxVectorRows;
};

// Names bound to values. Lookups fall back to the parent bindings when set,
// so a fit can layer its parameters over shared data columns.
class Bindings {
 public:
  Bindings() = default;
  explicit Bindings(const Bindings* parent) : parent_(parent) {}
  virtual ~Bindings() = default;
  Bindings(const Bindings&) = default;
  Bindings& operator=(const Bindings&) = default;

  void Set(const std::string& name, double value);
  void SetVector(const std::string& name, std::vector<double> rows);
  // The caller keeps the rows alive while these bindings are used.
  void SetVectorView(const std::string& name, const double* rows, size_t n);
  // Every binding goes through SetValue, so derived bindings see each one.
  virtual void SetValue(const std::string& name, Value value);
  virtual void Remove(const std::string& name);
  void Clear();
  // The value bound to the name here or in a parent, or null. Derived
  // bindings may compute a value on demand.
  virtual const Value* Find(std::string_view name) const;
  std::vector<std::string> Names() const;
  void SetParent(const Bindings* parent) { parent_ = parent; }

  void SetDataSource(DataSource* data) { data_ = data; }
  DataSource* GetDataSource() const { return data_ ? data_ : (parent_ ? parent_->GetDataSource() : nullptr); }
  void SetAngleUnits(AngleUnits units) { units_ = units; }
  AngleUnits GetAngleUnits() const { return units_; }
  // Lower limits for runs of these bindings (the defaults are the largest).
  void SetLimits(const RunLimits& limits) { limits_ = limits; }
  const RunLimits& GetLimits() const { return limits_; }
  // Called before each top-level statement of a run and every 256 loop
  // passes, with the statement's line; answering false stops the run, which
  // throws EvalStopped and writes nothing to the worksheet.
  using ProgressHook = std::function<bool(int line)>;
  void SetProgress(ProgressHook hook) { progress_ = std::move(hook); }
  const ProgressHook& GetProgress() const { return progress_; }

 private:
  const Bindings* parent_ = nullptr;
  std::map<std::string, Value, std::less<>> values_;
  DataSource* data_ = nullptr;
  AngleUnits units_ = AngleUnits::Radians;
  RunLimits limits_;
  ProgressHook progress_;
};

// One compiled expression. Cheap to copy (the tree is shared and immutable).
class Expression {
 public:
  Expression() = default;
  explicit Expression(detail::NodePtr root) : root_(std::move(root)) {}

  // Compiles one expression; throws EvalError.
  static Expression Compile(std::string_view text, const Syntax& syntax = {});

  bool Empty() const { return !root_; }
  // The expression written back in the language (canonical spacing).
  std::string Text() const;
  // The variable names it reads, sorted, without duplicates.
  std::vector<std::string> Names() const;
  bool DependsOn(std::string_view name) const;

  // The exact derivative by the named variable, simplified. Throws EvalError
  // for functions without a derivative (min, max, stddev, factorial, ...).
  Expression Derivative(std::string_view name) const;
  // Replaces each named variable by the expression bound to it.
  Expression Substitute(const std::map<std::string, Expression, std::less<>>& defs) const;

  // Evaluates with the bindings' values and angle units; throws EvalError.
  Value Evaluate(const Bindings& bindings) const;
  double EvaluateScalar(const Bindings& bindings) const;
  // Fills out[0..n): a scalar result is repeated, a vector result beyond its
  // end gives the missing value. This is the fast path over long columns.
  void Evaluate(const Bindings& bindings, double* out, size_t n) const;

  const detail::NodePtr& Root() const { return root_; }

 private:
  detail::NodePtr root_;
};

// A compiled statement list.
class Program {
 public:
  Program();
  ~Program();
  Program(const Program&);
  Program& operator=(const Program&);
  Program(Program&&) noexcept;
  Program& operator=(Program&&) noexcept;

  // Compiles a text of statements, one per line; throws EvalError.
  static Program Compile(std::string_view text, const Syntax& syntax = {});

  // Names assigned at the top level, in the order of their first assignment.
  std::vector<std::string> AssignedNames() const;
  bool Assigns(std::string_view name) const;
  // The expression of the last top-level assignment of the name, with the
  // names assigned before it in the program substituted: "g = b*x" then
  // "f = a*exp(-g)" gives f = a*exp(-(b*x)). Throws EvalError when the name
  // is not assigned at the top level.
  Expression ExpressionOf(std::string_view name) const;

  // Runs the statements in order. Assignments to names go into the
  // bindings; col()/cell() targets are collected and written to the data
  // source only when the whole run succeeded, so a failed run changes
  // nothing. Throws EvalError.
  void Run(Bindings& bindings) const;

  // Runs with a hook that sees each top-level assignment to a name before it
  // is evaluated; when the hook answers true the statement is taken as done
  // (the transform contexts keep such names as definitions).
  using DefineHook = std::function<bool(const std::string& name, const Expression& expr)>;
  void Run(Bindings& bindings, const DefineHook& hook) const;

 private:
  std::shared_ptr<const std::vector<std::unique_ptr<detail::Stmt>>> stmts_;
};


}  // namespace vennora::eval
