// Statement lists run against a worksheet: the texts the program generates
// (plotting, quick transforms, fit variable bindings), column and cell
// targets, and failed runs that leave the worksheet as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engines/eval/expression.h"
#include "tests/eval/engine/memory_sheet.h"

using namespace vennora::eval;

namespace {

// Runs whole programs against a MemorySheet and checks the columns and variables they leave
// behind. A test fills sheet.cols, calls Run, and reads columns back through Col and variables
// through Var or List; RunFails does the same for programs that must throw and compares the sheet
// before and after. The sheet and the variables last for one test, so several Run calls in it
// build on each other. The language counts columns and rows from 1 and the sheet from 0: col(3) is
// sheet.Col(2).
const double kMissing = MissingValue();

class ProgramTest : public ::testing::Test {
 protected:
  void Run(const std::string& text, const Syntax& syntax = {}) {
    Program p = Program::Compile(text, syntax);
    // Attached after compiling, so a text that does not compile fails before the variables are
    // touched.
    vars.SetDataSource(&sheet);
    p.Run(vars);
  }
  // Runs a text that must fail; answers the error and checks that the
  // worksheet did not change.
  EvalError RunFails(const std::string& text) {
    // The later comparison uses plain equality, and a NaN never equals its own copy, so the
    // starting columns must hold ordinary numbers.
    auto before = sheet.cols;
    // The count also catches a write that happened to store the same values again.
    int writes = sheet.writes;
    try {
      Run(text);
    } catch (const EvalError& e) {
      EXPECT_EQ(sheet.cols, before) << text;
      EXPECT_EQ(sheet.writes, writes) << text;
      return e;
    }
    ADD_FAILURE() << text << " ran";
    return EvalError(0, 0, "");
  }
  // The name must have been assigned by the program, as the result of Find is used unchecked.
  double Var(const char* name) { return vars.Find(name)->Scalar(); }
  std::vector<double> List(const char* name) { return vars.Find(name)->ToVector(); }

  MemorySheet sheet;
  Bindings vars;
};

std::vector<double> Seq(double from, int n, double step = 1) {
  std::vector<double> v;
  // Multiplies instead of adding the step repeatedly, so rounding errors do not pile up along the
  // sequence.
  for (int i = 0; i < n; ++i) v.push_back(from + step * i);
  return v;
}

}  // namespace

TEST_F(ProgramTest, ColumnArithmetic) {
  sheet.cols = {{1, 2, 3}, {4, 5, 6}};
  Run("col(3) = col(1)*2\ncol(4) = col(3) + col(2)");
  EXPECT_EQ(sheet.Col(2), (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(sheet.Col(3), (std::vector<double>{6, 9, 12})) << "later statements read earlier writes";
}

TEST_F(ProgramTest, PlottingProgramFillsTheFunctionColumn) {
  // The program the equation plotting model writes: parameters, then a loop
  // over the sampled x column.
  sheet.cols = {Seq(0, 101, 0.05)};
  Run("a = 2\r\nb = 1\r\nfor Var0=1 to 101 do\r\nx = cell(1,Var0)\r\ncell(2,Var0) = a*x+b\r\nend for");
  auto y = sheet.Col(1);
  ASSERT_EQ(y.size(), 101u);
  for (int i = 0; i < 101; ++i) EXPECT_DOUBLE_EQ(y[i], 2 * (0.05 * i) + 1);
}

TEST_F(ProgramTest, PlottingProgramsIn3DAndParametricForm) {
  // 3D: x and y columns, z = f(x, y); parametric: two cell forms per row.
  sheet.cols = {{0, 0, 1, 1}, {0, 1, 0, 1}};
  Run("for Var0=1 to 4 do\r\nx = cell(1,Var0)\r\ny = cell(2,Var0)\r\ncell(3,Var0) = x+10*y\r\nend for");
  EXPECT_EQ(sheet.Col(2), (std::vector<double>{0, 10, 1, 11}));
  sheet.cols = {{0, 90, 180}};
  vars.SetAngleUnits(AngleUnits::Degrees);
  // The loop overwrites the column it reads from. That works because t is taken before
  // cell(1,Var1) is replaced, and a pass touches no row but its own.
  Run("for Var1=1 to 3 do\r\nt = cell(1,Var1)\r\ncell(2,Var1) = sin(t)\r\ncell(1,Var1) = cos(t)\r\nend for");
  auto x = sheet.Col(0), y = sheet.Col(1);
  EXPECT_NEAR(x[1], 0, 1e-15);
  EXPECT_DOUBLE_EQ(x[2], -1);
  EXPECT_DOUBLE_EQ(y[1], 1);
}

TEST_F(ProgramTest, PlottingWithASemicolonListSeparator) {
  sheet.cols = {{0.5, 1.5}};
  // With a comma as the decimal mark, a is 0.5 and the semicolon separates arguments: the second
  // row is round(0.5*1.5;2) = 0.75.
  Run("a = 0,5\nfor Var0=1 to 2 do\nx = cell(1;Var0)\ncell(2;Var0) = round(a*x;2)\nend for", Syntax{';', ',', "'"});
  EXPECT_EQ(sheet.Col(1), (std::vector<double>{0.25, 0.75}));
}

TEST_F(ProgramTest, QuickTransformsAndTitledColumns) {
  sheet.cols = {{1, 4, 9}};
  sheet.titles[0] = "Dose";
  Run("col(2)=sqrt(col(\"DOSE\"))");
  EXPECT_EQ(sheet.Col(1), (std::vector<double>{1, 2, 3}));
  Run("col(\"dose\") = col(2)+1");
  EXPECT_EQ(sheet.Col(0), (std::vector<double>{2, 3, 4}));
}

TEST_F(ProgramTest, FitVariableBindingsAlignElementByElement) {
  // Columns 5, 6, 7 of different lengths bound as Many Z with c0 = 7, c1 = 5.
  sheet.cols.resize(7);
  sheet.cols[4] = {50, 51};
  sheet.cols[5] = {60, 61, 62};
  sheet.cols[6] = {70, 71, 72, 73};
  // The three lists name the columns in the same order, 7, 6, 5, and each part has its own
  // column's length, 4, 3 and 2. Row 5 of all three therefore belongs to column 6: x = 1, y = 2, z
  // = 60.
  Run("x = {data(1,size(col(7))),data(1,size(col(6))),data(1,size(col(5)))}\n"
      "y = {data(1,1,size(col(7))),data(2,2,size(col(6))),data(3,3,size(col(5)))}\n"
      "z = {col(7),col(6),col(5)}");
  EXPECT_EQ(List("x"), (std::vector<double>{1, 2, 3, 4, 1, 2, 3, 1, 2}));
  EXPECT_EQ(List("y"), (std::vector<double>{1, 1, 1, 1, 2, 2, 2, 3, 3}));
  EXPECT_EQ(List("z"), (std::vector<double>{70, 71, 72, 73, 60, 61, 62, 50, 51}));
}

TEST_F(ProgramTest, OtherBindingFormsOfTheFit) {
  sheet.cols = {{10, 20, 30}, {1, 2, 3}, {4, 5}, {7, 8, 9, 10}};
  // Y only, XY col means, X Y Replicate, X Y Z Replicates.
  Run("x1 = data(1,size(col(2)))\n"
      "x5 = {data(col(1,1,1),col(1,1,1),size(col(2))),data(col(1,2,2),col(1,2,2),size(col(3)))}\n"
      "z56 = {col(2,1,size(col(1))),col(3,1,size(col(1)))}\n"
      "x64 = {col(1,1,min({size(col(1)),size(col(3))}))}\n"
      "e = col(5,1,size(col(5)))");
  EXPECT_EQ(List("x1"), (std::vector<double>{1, 2, 3}));
  // col(1,1,1) is the single cell 10, repeated for the three rows of column 2; col(1,2,2) is 20,
  // repeated for the two rows of column 3.
  EXPECT_EQ(List("x5"), (std::vector<double>{10, 10, 10, 20, 20}));
  ASSERT_EQ(List("z56").size(), 6u);
  EXPECT_EQ(List("z56")[4], 5);
  EXPECT_TRUE(IsMissing(List("z56")[5])) << "an empty cell reads missing";
  // min(3, 2) limits the range to the shorter column, leaving the rows where both have data.
  EXPECT_EQ(List("x64"), (std::vector<double>{10, 20}));
  EXPECT_EQ(List("e").size(), 0u) << "rows 1 to 0 of an empty column";
}

TEST_F(ProgramTest, TargetsAndReferences) {
  sheet.cols = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9, 9, 9}};
  Run("col(3) = {1,2}");  // a whole column ends after the new values
  EXPECT_EQ(sheet.Col(2), (std::vector<double>{1, 2}));
  // Three values meet a range of two rows: the 9 is dropped, and row 1 above the range stays
  // missing.
  Run("col(4,2,3) = {7,8,9}");  // rows 2 to 3 only
  EXPECT_EQ(sheet.Col(3).size(), 3u);
  EXPECT_TRUE(IsMissing(sheet.At(3, 0)));
  EXPECT_EQ(sheet.At(3, 1), 7);
  EXPECT_EQ(sheet.At(3, 2), 8);
  Run("cell(5,3) = 1/0\nb = block(1,2,2,3)\nr = row(2)\nc = cell(2,10)");
  EXPECT_EQ(sheet.At(4, 2), HUGE_VAL);
  // block takes left column, top row, right column, bottom row, and lists its cells column by
  // column: rows 2 and 3 of column 1, then of column 2.
  EXPECT_EQ(List("b"), (std::vector<double>{2, 3, 6, 7}));
  EXPECT_EQ(List("r").size(), 5u);
  EXPECT_EQ(List("r")[0], 2);
  EXPECT_TRUE(IsMissing(Var("c")));
  Run("col(6) = 5");
  // A single number assigned to a column fills one row and is not repeated down it.
  EXPECT_EQ(sheet.Col(5), (std::vector<double>{5}));
}

TEST_F(ProgramTest, AColumnWrittenFromItself) {
  sheet.cols = {{1, 2, 3}, {4, 5, 6}};
  // The right side must be read in full before anything is written. The second statement puts 4
  // and 5 into rows 2 and 3, giving {4,4,5}; copying cell by cell would pick up the new 4 and give
  // {4,4,4}.
  Run("col(1) = col(1)\ncol(2,2,3) = col(2)\ncol(1) = col(1)*2");
  EXPECT_EQ(sheet.Col(0), (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(sheet.Col(1), (std::vector<double>{4, 4, 5}));
}

TEST_F(ProgramTest, LoopsAndVariables) {
  Run("s = 0\nfor i = 1 to 10 do\n  s = s + i\nend for\nfor j = 3 to 1 do\n  s = 0\nend for");
  EXPECT_EQ(Var("s"), 55) << "a loop whose end is below its start runs no pass";
  Run("for i = 1 to 2 do\nfor k = 1 to 3 do\nn = i*10+k\nend for\nend for");
  // The last pass has i = 2 and k = 3, so n is 2*10+3.
  EXPECT_EQ(Var("n"), 23);
}

TEST_F(ProgramTest, FailedRunsLeaveTheWorksheetAsItWas) {
  sheet.maxRows = 100;
  sheet.cols = {{1, 2, 3}};
  // In these cases the first statement is valid and would change the sheet, so the error after it
  // shows that earlier writes are held back. The expected line is that of the failing statement; a
  // missing 'end for' is reported on the last line.
  struct Case {
    const char* text;
    const char* message;
    int line;
  } cases[] = {
      {"col(2) = col(1)*2\ncell(1,0) = 5", "The row 0 in 'cell' is outside the worksheet", 2},
      {"col(2) = 1\ncol(60) = 1", "The column 60 in 'col' is outside the worksheet", 2},
      {"col(2) = 1\nx = cell(1,101)", "The row 101 in 'cell' is outside the worksheet", 2},
      {"col(2) = 1\ncol(1.5) = 1", "The column in 'col' must be a whole number", 2},
      {"col(2) = 1\nx = col(\"nothing\")", "There is no column titled \"nothing\"", 2},
      {"col(2) = 1\ncell(1,1) = {1,2}", "A cell takes a single number, not a list of 2", 2},
      {"col(2) = 1\nfor i = 1 to 1/0 do\nend for", "The bounds of a 'for' loop must be numbers", 2},
      {"col(2) = 1\nfor i = 1 to 1e12 do\nend for", "The 'for' loop would run more than 32000000 times", 2},
      {"col(2) = 1\nfor i = 1 to {1,2} do\nend for", "A 'for' bound must be a single number, not a list of 2", 2},
      {"col(2) = 1\ny = q", "Unknown variable 'q'", 2},
      {"col(2) = 1\ny = foo(1)", "Unknown function 'foo'", 2},
      {"col(2) = 1\nfor i = 1 to 3 do\nx = i", "'end for' is missing", 3},
      {"col(2) = 1\nend for", "'end' without a 'for'", 2},
      {"col(2) = 1\n3 = x", "Expected an assignment but found number", 2},
      {"col(2) = 1\nsin(x) = 1", "Only a name, col() or cell() can be assigned to", 2},
  };
  for (const Case& c : cases) {
    EvalError e = RunFails(c.text);
    EXPECT_EQ(e.message(), c.message) << c.text;
    EXPECT_EQ(e.line(), c.line) << c.text;
  }
}

TEST_F(ProgramTest, LowerLimitsBoundLoopsAndLists) {
  RunLimits lim;
  lim.loopPasses = 100;
  lim.totalPasses = 1000;
  lim.listRows = 50;
  vars.SetLimits(lim);
  EXPECT_EQ(RunFails("col(1) = 1\nfor i = 1 to 101 do\nend for").message(), "The 'for' loop would run more than 100 times");
  // Either loop alone stays within its limit of 100 passes, but nested they exceed the 1000
  // allowed in total.
  EXPECT_EQ(RunFails("col(1) = 1\nfor i = 1 to 100 do\nfor j = 1 to 100 do\nend for\nend for").message(),
            "The loops run more than 1000 times in all");
  EXPECT_EQ(RunFails("col(1) = 1\nx = data(1,51)").message(), "The list is too long (more than 50 rows)");
  EXPECT_EQ(RunFails("col(1) = 1\nx = random(51)").message(), "The list is too long (more than 50 rows)");
}

TEST_F(ProgramTest, ColumnWritesMustFitTheWorksheetsRows) {
  sheet.maxRows = 5;
  sheet.cols = {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}};
  // The rows are counted from the list, and the place is the start of the assignment: the second
  // case is indented by two spaces, hence column 3. The third fails in its first pass, where
  // data(1,5+1) already has 6 rows for a sheet of 5.
  struct Case {
    const char* text;
    const char* message;
    int line, column;
  } cases[] = {
      {"col(1) = {9,9}\ncol(2) = data(1,10)", "The list of 10 rows does not fit in the worksheet's 5 rows", 2, 1},
      {"col(1) = {9,9}\n  col(3) = col(2) + data(1,6)", "The list of 6 rows does not fit in the worksheet's 5 rows", 2, 3},
      {"for i = 1 to 2 do\ncol(i) = data(1,5+i)\nend for", "The list of 6 rows does not fit in the worksheet's 5 rows", 2, 1},
  };
  for (const Case& c : cases) {
    EvalError e = RunFails(c.text);
    EXPECT_EQ(e.message(), c.message) << c.text;
    EXPECT_EQ(e.line(), c.line) << c.text;
    EXPECT_EQ(e.column(), c.column) << c.text;
  }
  Run("col(3) = data(1,5)*2");
  EXPECT_EQ(sheet.Col(2), (std::vector<double>{2, 4, 6, 8, 10})) << "a list that fills the rows exactly";
}

TEST_F(ProgramTest, ColumnsReadInBlocksSeeTheRunsOwnWrites) {
  // Columns longer than a block, of different lengths, one written earlier
  // in the run and one used twice.
  std::vector<double> a = Seq(1, 700), b = Seq(0, 300);
  sheet.cols = {a, b};
  // The third column uses the first as it was, the fourth uses it after the increase: in row 1
  // that is 2*1 + 0*0 = 2 and then (1+1) - 2 = 0.
  Run("col(3) = col(1)*2 + col(2)*col(2)\ncol(1) = col(1) + 1\ncol(4) = col(1) - col(3)");
  std::vector<double> c3 = sheet.Col(2), c4 = sheet.Col(3);
  ASSERT_EQ(c3.size(), 300u) << "rows past the shorter column are missing, and so is their sum";
  EXPECT_EQ(c3[299], 2 * 300.0 + 299.0 * 299.0);
  EXPECT_EQ(c4[0], 2 - 2);
  EXPECT_EQ(sheet.Col(0)[699], 701);
}

TEST_F(ProgramTest, AStoppedRunChangesNothing) {
  sheet.cols = {{1, 2, 3}};
  int calls = 0;
  // Returning false stops the run. The first two calls come before the first two statements and
  // the third inside the loop after 256 passes, so the last statement is never reached.
  vars.SetProgress([&](int) { return ++calls < 3; });
  auto before = sheet.cols;
  EXPECT_THROW(Run("col(2) = col(1)\nfor i = 1 to 1000 do\nx = i\nend for\ncol(1) = 0"), EvalStopped);
  EXPECT_EQ(sheet.cols, before);
  EXPECT_EQ(calls, 3) << "before each statement and every 256 passes";
  // The callback refers to the local variable calls, while vars belongs to the fixture and
  // outlives it, so it is removed before the test returns.
  vars.SetProgress(nullptr);
}

TEST_F(ProgramTest, AFailedWriteIsReported) {
  sheet.cols = {{1, 2, 3}};
  sheet.failWrites = true;
  try {
    Run("col(2) = col(1)");
    ADD_FAILURE() << "a failed write went unnoticed";
  } catch (const EvalError& e) {
    EXPECT_EQ(e.message(), "The worksheet could not be changed");
    EXPECT_EQ(e.line(), 1) << "the statement that wrote the column";
  }
}

TEST_F(ProgramTest, ExpressionOfSubstitutesEarlierAssignments) {
  Program p = Program::Compile("g = b*x\nf = a*exp(-g)\ng = 0");
  // f takes the expression g had when f was assigned; the later g = 0 does not reach it. The
  // parentheses keep the minus applied to the whole of b*x.
  EXPECT_EQ(p.ExpressionOf("f").Text(), "a*exp(-(b*x))");
  EXPECT_EQ(p.AssignedNames(), (std::vector<std::string>{"g", "f"}));
  EXPECT_TRUE(p.Assigns("f"));
  EXPECT_FALSE(p.Assigns("x"));
  EXPECT_THROW(p.ExpressionOf("x"), EvalError);
  // The x on the right of the first statement has no earlier assignment and stays a free name; the
  // second statement puts that whole expression in place of its x.
  EXPECT_EQ(Program::Compile("x = x + 1\nx = x*2").ExpressionOf("x").Text(), "(x+1)*2");
}
