// Fuzzes the transform language: the text is compiled as a program and as an
// expression, run against a small worksheet with low limits, differentiated,
// printed and read back. Every input must end in a result or an EvalError.
// The first byte chooses the separators (bit 0) and whether the worksheet
// takes a last column assignment in place (bit 1).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/eval/expression.h"

namespace {

using namespace vennora::eval;

class SmallSheet : public DataSource {
 public:
  std::vector<std::vector<double>> cols{{1, 2, 3, 4}, {0.5, -1, MissingValue(), 8}};
  long MaxRows() const override { return 200; }
  long MaxColumns() const override { return 8; }
  long ColumnCount() override { return static_cast<long>(cols.size()); }
  long ColumnLength(long c) override { return c < ColumnCount() ? static_cast<long>(cols[c].size()) : 0; }
  void ReadColumn(long c, long first, long count, double* out) override {
    for (long i = 0; i < count; ++i) {
      long r = first + i;
      out[i] = c < ColumnCount() && r < static_cast<long>(cols[c].size()) ? cols[c][r] : MissingValue();
    }
  }
  long FindColumn(std::string_view title) override { return title == "a" ? 0 : -1; }
  bool WriteCells(long c, long first, const double* v, long count) override {
    if (c >= 8 || first + count > 200) __builtin_trap();  // the run checked its references
    if (c >= ColumnCount()) cols.resize(static_cast<size_t>(c + 1));
    if (static_cast<long>(cols[c].size()) < first + count) cols[c].resize(static_cast<size_t>(first + count));
    for (long i = 0; i < count; ++i) cols[c][first + i] = v[i];
    return true;
  }
  bool ClearCells(long c, long first, long count) override {
    if (c >= 8 || first + count > 200) __builtin_trap();
    return true;
  }
  bool WritesInPlace() const override { return inPlace; }
  bool inPlace = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  Syntax syntax;
  if (data[0] & 1) {
    syntax.listSeparator = ';';
    syntax.decimalSeparator = ',';
  }
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunLimits limits;
  limits.loopPasses = 1000;
  limits.totalPasses = 5000;
  limits.listRows = 5000;

  try {
    Program p = Program::Compile(text, syntax);
    SmallSheet sheet;
    sheet.inPlace = (data[0] & 2) != 0;
    Bindings b;
    b.SetLimits(limits);
    b.SetDataSource(&sheet);
    b.Set("x", 1.5);
    p.Run(b);
    for (const std::string& name : p.AssignedNames()) {
      try {
        Expression e = p.ExpressionOf(name);
        (void)e.Derivative("x").Text();
      } catch (const EvalError&) {
      }
    }
  } catch (const EvalError&) {
  }

  try {
    Expression e = Expression::Compile(text, syntax);
    std::string printed = e.Text();
    Expression again = Expression::Compile(printed);
    if (again.Text() != printed) __builtin_trap();  // printing reads back the same
    Bindings b;
    b.SetLimits(limits);
    b.Set("x", 0.25);
    std::vector<double> col{1, 2, 3};
    b.SetVectorView("v", col.data(), col.size());
    std::vector<double> out(7);
    e.Evaluate(b, out.data(), out.size());
    (void)e.Derivative("x").EvaluateScalar(b);
  } catch (const EvalError&) {
  }
  return 0;
}
