// The transform language on its own: values of expressions, lists, missing
// values, angle units, errors with their places, and derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "engines/eval/expression.h"

using namespace vennora::eval;

namespace {

// Compiles short texts with Expression::Compile or Program::Compile, evaluates them against
// Bindings that have no worksheet attached, and compares the outcome with worked numbers, messages
// or places. The value tests mostly loop over a table of cases, using Eval for a single number and
// EvalList for a list, with ExpectSame deciding what counts as equal. Where rounding must be exact
// or numbers are tiny, a test compares directly instead. The derivative tests check a symbolic
// result against a numeric slope or a printed form. Bindings are built afresh inside the tests and
// helpers, so no variable or angle unit carries over from one test to the next.
const double kMissing = MissingValue();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = HUGE_VAL;

// The bindings hold nothing but the angle units, so the text must do without variables. Errors
// from compiling or evaluating pass through to the calling test.
double Eval(const std::string& text, AngleUnits units = AngleUnits::Radians) {
  Bindings b;
  b.SetAngleUnits(units);
  return Expression::Compile(text).EvaluateScalar(b);
}

std::vector<double> EvalList(const std::string& text, const Bindings& b = Bindings()) {
  return Expression::Compile(text).Evaluate(b).ToVector();
}

// Equal doubles, with NaN equal to NaN and the missing value only to itself.
void ExpectSame(double want, double got, const std::string& what) {
  // The missing value has to be sorted out before the NaN branch, which refuses a missing result:
  // a wanted missing value that landed there could never match.
  if (IsMissing(want)) {
    EXPECT_TRUE(IsMissing(got)) << what << " gave " << got;
  } else if (std::isinf(want)) {
    // Infinities are compared exactly, sign included, because the tolerance used for finite
    // numbers would itself be infinite here.
    EXPECT_EQ(got, want) << what;
  } else if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got) && !IsMissing(got)) << what << " gave " << got;
  } else {
    // The tolerance is relative above 1 and absolute below it: a wanted 120000 allows 1.2e-7,
    // while 0.00123 allows 1e-12. Very small results therefore need a stricter check of their own.
    EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))) << what;
  }
}

// An expression and the number it gives.
struct ScalarCase {
  const char* text;
  double want;
};

void ExpectList(const std::vector<double>& want, const std::vector<double>& got, const std::string& what) {
  // A length mismatch leaves this helper before the loop could index past the shorter list; the
  // calling test itself carries on. Rows in the messages count from 1, as in the language.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) ExpectSame(want[i], got[i], what + " row " + std::to_string(i + 1));
}

}  // namespace

TEST(Language, ScalarExpressions) {
  // Several cases pin down grouping: -2^2 is -(2^2) = -4, and 2^3^2 is 2^(3^2) = 2^9 = 512. The
  // spread divides by n-1: the eight values have mean 5 and squared deviations adding up to 32,
  // hence sqrt(32/7). A third argument of 1 makes round truncate, so 2.99 becomes 2.9. One value
  // alone has no spread and gives the missing value, not zero.
  const ScalarCase cases[] = {
      {"1+2*3", 7},
      {"-2^2", -4},
      {"2^-1", 0.5},
      {"2^3^2", 512},
      {"(1+2)*3", 9},
      {"10/4 - 1.5e1 + .5", -12},
      {"abs(-3)", 3},
      {"ABS(-3)", 3},
      {"exp(0)+ln(exp(2))", 3},
      {"log(1000)", 3},
      {"sqrt(16)", 4},
      {"int(-2.7)", -2},
      {"inv(4)", 0.25},
      {"factorial(5)", 120},
      {"factorial(0)", 1},
      {"round(2.3456,2)", 2.35},
      {"round(1234.5,-2)", 1200},
      {"round(2.99,1,1)", 2.9},
      {"prec(123456,2)", 120000},
      {"prec(0.0012345,3)", 0.00123},
      {"min({3,1,2})", 1},
      {"max(3,1,2)", 3},
      {"mean({1,2,3,4})", 2.5},
      {"stddev({2,4,4,4,5,5,7,9})", std::sqrt(32.0 / 7)},
      {"stderr({2,4,4,4,5,5,7,9})", std::sqrt(32.0 / 7) / std::sqrt(8.0)},
      {"total({1,2,3})", 6},
      {"size({1,2,3})", 3},
      {"size(7)", 1},
      {"size({})", 0},
      {"size(data(1,10))", 10},
      {"arctan(1)", std::numbers::pi / 4},
      {"cos(0)-sin(0)", 1},
      {"1/0", kInf},
      {"-1/0", -kInf},
      {"0/0", kNaN},
      {"sqrt(-1)", kNaN},
      {"factorial(-1)", kNaN},
      {"factorial(170.5)", std::tgamma(171.5)},  // still below the largest double
      {"factorial(171)", kInf},
      {"mean({})", kMissing},
      {"stddev({1})", kMissing},
  };
  for (const ScalarCase& c : cases) ExpectSame(c.want, Eval(c.text), c.text);
}

// Rounding works on the digits a value shows: what has no more digits than
// asked stays as it is, truncation keeps the digits that are there, and a
// half rounds away from zero however the binary value falls.
TEST(Language, RoundingWorksOnTheShownDigits) {
  // These inputs break rounding done by scaling the binary value. The double for 1.005 lies just
  // below it, yet must give 1.01; 0.29*100 comes out just under 29, yet truncating 0.29 to two
  // digits must keep 0.29. Carries count too: 999.96 to three digits becomes 1000.
  const ScalarCase cases[] = {
      {"round(1e300,5)", 1e300},
      {"round(-31183959840841.125,21)", -31183959840841.125},
      {"round(123456789.123456789,10)", 123456789.123456789},
      {"prec(1e300,17)", 1e300},
      {"round(0.29,2,1)", 0.29},
      {"round(-4.35,2,1)", -4.35},
      {"prec(4.35,3,1)", 4.35},
      {"round(4.359,2,1)", 4.35},
      {"round(1.005,2)", 1.01},
      {"round(8.675,2)", 8.68},
      {"round(-1.005,2)", -1.01},
      {"prec(1.005,3)", 1.01},
      {"round(2.5,0)", 3},
      {"round(9.96,1)", 10},
      {"prec(999.96,3)", 1000},
      {"round(0.04,-1)", 0},
      {"round(5,-1)", 10},
      {"round(1.5e-300,300)", 2e-300},
  };
  // Compared exactly, since a tolerance would hide a result that is one step away from the double
  // nearest to the wanted decimal.
  for (const ScalarCase& c : cases) EXPECT_EQ(Eval(c.text), c.want) << c.text;
}

// A column of typed values, thousandths from -20 to 20 and whole numbers,
// rounds and truncates like the decimal numbers it holds, row by row.
TEST(Language, RoundingAColumnFollowsItsDecimalDigits) {
  // k rounded (halves away from zero) or truncated to a multiple of `step`.
  auto whole = [](long k, long step, bool truncate) {
    // Integer division cuts toward zero and the remainder takes the sign of k, hence the labs. For
    // k = -15 and step 10, q is -1 and r is -5; twice 5 is not below 10, so rounding moves away
    // from zero to -20, while truncation gives -10.
    const long q = k / step, r = k % step;
    return step * (truncate || 2 * std::labs(r) < step ? q : q + (k < 0 ? -1 : 1));
  };
  // Goes through decimal text, for example "124e-2", so that the result is the double nearest to
  // the decimal number. Multiplying k by a power of ten in binary could miss it by a last digit.
  auto number = [](long k, int exponent) { return std::strtod((std::to_string(k) + "e" + std::to_string(exponent)).c_str(), nullptr); };
  std::vector<double> thousandths, wholes;
  // Both columns take 40001 rows in the same order, so row i belongs to k = i - 20000; the
  // checking loop relies on this.
  for (long k = -20000; k <= 20000; ++k) {
    thousandths.push_back(number(k, -3));
    wholes.push_back(static_cast<double>(k));
  }
  Bindings b;
  b.SetVector("t", thousandths);
  b.SetVector("w", wholes);
  const std::vector<double> rounded = EvalList("round(t,2)", b), truncated = EvalList("round(t,2,1)", b),
                            prec = EvalList("prec(t,1)", b), tens = EvalList("round(w,-1)", b),
                            hundreds = EvalList("prec(w,2,1)", b);
  for (size_t i = 0; i < thousandths.size(); ++i) {
    // The conversion to long comes before the subtraction, because an unsigned i minus 20000 would
    // wrap around for the first half of the rows.
    const long k = static_cast<long>(i) - 20000;
    // One significant digit of k thousandths, or two of k.
    long place = 1, twoPlace = 1;
    while (std::labs(k) >= 10 * place) place *= 10;
    while (std::labs(k) >= 100 * twoPlace) twoPlace *= 10;
    // Dividing by 10 turns thousandths into hundredths and is exact, as whole has just returned a
    // multiple of 10. For k = 1235 it gives 1240, then 124, and number(124, -2) is 1.24.
    EXPECT_EQ(rounded[i], number(whole(k, 10, false) / 10, -2)) << "round(" << thousandths[i] << ",2)";
    EXPECT_EQ(truncated[i], number(whole(k, 10, true) / 10, -2)) << "round(" << thousandths[i] << ",2,1)";
    // place is the weight of the leading digit of k. For 1235 it climbs to 1000, so 1.235 to one
    // digit becomes 1000 thousandths, which is 1. For k = 0 it stays 1 and the result is 0.
    EXPECT_EQ(prec[i], number(whole(k, place, false), -3)) << "prec(" << thousandths[i] << ",1)";
    EXPECT_EQ(tens[i], static_cast<double>(whole(k, 10, false))) << "round(" << k << ",-1)";
    // twoPlace is the weight of the second digit: 100 for k = 1235, which truncates to 1200.
    // Numbers below 100 in size keep a weight of 1 and come back unchanged.
    EXPECT_EQ(hundreds[i], static_cast<double>(whole(k, twoPlace, true))) << "prec(" << k << ",2,1)";
  }
}

// The units apply to what sin, cos and tan take and to what arcsin returns. A quarter turn is 90
// degrees or 100 grads, so cos(200) in grads is the cosine of half a turn, -1.
TEST(Language, AngleUnits) {
  ExpectSame(1, Eval("sin(90)", AngleUnits::Degrees), "degrees");
  ExpectSame(90, Eval("arcsin(1)", AngleUnits::Degrees), "arcsin in degrees");
  ExpectSame(1, Eval("sin(100)", AngleUnits::Grads), "grads");
  ExpectSame(-1, Eval("cos(200)", AngleUnits::Grads), "cos in grads");
  ExpectSame(1, Eval("tan(45)", AngleUnits::Degrees), "tan in degrees");
  // Over a column the kernel converts the same way.
  Bindings b;
  b.SetAngleUnits(AngleUnits::Degrees);
  b.SetVector("a", {0, 30, 90});
  ExpectList({0, 0.5, 1}, EvalList("sin(a)", b), "column in degrees");
}

TEST(Language, ListsAndColumns) {
  // The cases all share v = {1,2,3}. data counts up from its first value in steps of 1 and repeats
  // each value as often as its third argument says, so data(1,3,2) is 1,1,2,2,3,3; an end below
  // the start, or a repeat of 0, gives an empty list. diff keeps the first value as it is, {1,4,9}
  // becoming {1,3,5}, which is why sum undoes it.
  Bindings b;
  b.SetVector("v", {1, 2, 3});
  struct Case {
    const char* text;
    std::vector<double> want;
  } cases[] = {
      {"v*2", {2, 4, 6}},
      {"2-v", {1, 0, -1}},
      {"{1,2,{3,4}}", {1, 2, 3, 4}},
      {"v+{10,20}", {11, 22, kMissing}},  // the shorter list ends in missing values
      {"v^2", {1, 4, 9}},
      {"sum(v)", {1, 3, 6}},
      {"diff({1,4,9})", {1, 3, 5}},
      {"sum(diff({1,4,9}))", {1, 4, 9}},
      {"data(1,3,2)", {1, 1, 2, 2, 3, 3}},
      {"data(3,1)", {}},
      {"data(1,0)", {}},
      {"data(0.5,2.5)", {0.5, 1.5, 2.5}},
      {"data(5,5,3)", {5, 5, 5}},
      {"data(1,size(v))", {1, 2, 3}},
      {"data(2,4,0)", {}},
      {"data(1,1e15,0)", {}},  // no rows, and no pass over the range either
      {"round(v/3,2)", {0.33, 0.67, 1}},
      {"size(random(4,1,0,1))*{1}", {4}},
  };
  for (const Case& c : cases) ExpectList(c.want, EvalList(c.text, b), c.text);
}

TEST(Language, RandomIsRepeatableWithASeedAndInRange) {
  // The second argument is the seed. Two separate compilations with the seed 7 must yield
  // identical lists, so the sequence may not depend on anything left over from an earlier
  // evaluation.
  auto a = EvalList("random(100,7,2,3)"), b = EvalList("random(100,7,2,3)");
  EXPECT_EQ(a, b);
  // The range is half open: the lower bound 2 may occur, the upper bound 3 may not.
  for (double x : a) EXPECT_TRUE(x >= 2 && x < 3);
  auto g = EvalList("gaussian(2000,3,10,2)");
  double mean = 0;
  for (double x : g) mean += x / 2000;
  // With a spread of 2 over 2000 values the standard error of the mean is about 0.045, so 0.2
  // leaves more than four of them; the fixed seed keeps the outcome the same from run to run.
  EXPECT_NEAR(mean, 10, 0.2);
  // A spread of 0 leaves just the mean, whatever is drawn, so the missing seed can be tested with
  // an exact comparison.
  EXPECT_EQ(EvalList("gaussian(3,0/0,5,0)"), (std::vector<double>{5, 5, 5})) << "0/0 is the missing seed";
}

TEST(Language, MissingValuesPropagateAndStatisticsSkipThem) {
  Bindings b;
  // Two cases go against the C library, where pow(1, NaN) and pow(NaN, 0) are both 1: here 1^v and
  // sin(v)^0 must stay missing in the second row. sum skips the gap but carries its total across
  // it, giving 1, missing, 4. mean divides by the two numbers present, while size counts all three
  // rows.
  b.SetVector("v", {1, kMissing, 3});
  struct Case {
    const char* text;
    std::vector<double> want;
  } cases[] = {
      {"v*2+1", {3, kMissing, 7}},
      {"sin(v)^0", {1, kMissing, 1}},
      {"abs(-v)", {1, kMissing, 3}},
      {"1^v", {1, kMissing, 1}},
      {"factorial(v)", {1, kMissing, 6}},
      {"sum(v)", {1, kMissing, 4}},
      {"round(v,0)", {1, kMissing, 3}},
      {"{mean(v),total(v),min(v),max(v),size(v)}", {2, 4, 1, 3, 3}},
  };
  for (const Case& c : cases) ExpectList(c.want, EvalList(c.text, b), c.text);
}

// Sums keep the digits plain addition drops, and values whose squares
// overflow or underflow a double still have their mean and spread.
TEST(Language, StatisticsOfAwkwardValues) {
  // Near 1e16 doubles lie 2 apart, so adding 1 plainly is lost and the total would come out as 0
  // instead of 1. The squares of 1e200 and 1e-200 fall outside the range of a double although
  // their roots fit. For plus and minus 1.7e308 the standard deviation is about 2.4e308, too
  // large, yet dividing by sqrt(2) brings the standard error back to 1.7e308.
  const ScalarCase cases[] = {
      {"total({1e16,1,-1e16})", 1},
      {"mean({1e16,1,-1e16})", 1.0 / 3},
      {"mean({1e308,1e308})", 1e308},
      {"stddev({1e200,-1e200})", std::sqrt(2.0) * 1e200},
      {"stddev({1e-200,2e-200})", std::sqrt(0.5) * 1e-200},
      {"stderr({1e-200,2e-200})", 0.5e-200},
      {"stderr({-1.7e308,1.7e308})", 1.7e308},  // its standard deviation overflows
      {"total({1e308,1e308})", kInf},
  };
  for (const ScalarCase& c : cases) {
    const double got = Eval(c.text);
    if (std::isinf(c.want)) {
      EXPECT_EQ(got, c.want) << c.text;
    } else {
      // The tolerance is purely relative. ExpectSame allows 1e-12 for anything below 1, so it
      // would accept 0 where 1e-200 is wanted.
      EXPECT_NEAR(got, c.want, 1e-14 * std::fabs(c.want)) << c.text;
    }
  }
}

TEST(Language, EvaluateIntoRowsRepeatsScalarsAndPadsShortLists) {
  Bindings b;
  std::vector<double> x = {1, 2, 3, 4};
  b.SetVectorView("x", x.data(), x.size());
  b.Set("a", 2);
  // Two rows more than x has: a list result must mark the surplus rows missing, whereas a scalar
  // result must fill all six.
  std::vector<double> out(6);
  Expression::Compile("a*x+1").Evaluate(b, out.data(), out.size());
  ExpectList({3, 5, 7, 9, kMissing, kMissing}, out, "padded");
  Expression::Compile("a+1").Evaluate(b, out.data(), out.size());
  ExpectList({3, 3, 3, 3, 3, 3}, out, "scalar");
  // Longer than one block of the kernel.
  std::vector<double> big(1000), res(1000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<double>(i);
  b.SetVectorView("big", big.data(), big.size());
  Expression::Compile("big*2+sin(big)").Evaluate(b, res.data(), res.size());
  // The step of 97 samples rows 0, 97, 194 and on to 970, so rows from different blocks are
  // checked at varying offsets.
  for (size_t i = 0; i < big.size(); i += 97) EXPECT_DOUBLE_EQ(res[i], big[i] * 2 + std::sin(big[i]));
}

TEST(Language, CompileErrorsNameThePlace) {
  // Lines and columns count from 1. A text that ends too early is reported one past its last
  // character, column 4 for the three characters of "1 +", while a wrong number of arguments is
  // reported at the function's name. A character that cannot be printed appears as its hex code.
  struct Case {
    const char* text;
    const char* message;
    int line, column;
  } cases[] = {
      {"1 +", "The expression is incomplete", 1, 4},
      {"2 * foo(1)", "Unknown function 'foo'", 1, 5},
      {"sin(1,2)", "'sin' takes 1 argument, not 2", 1, 1},
      {"data(1)", "'data' takes 2 to 3 arguments, not 1", 1, 1},
      {"min()", "'min' takes at least 1 argument, not 0", 1, 1},
      {"(1+2", "Expected ')' but found end of text", 1, 5},
      {"1 $ 2", "Unexpected character '$'", 1, 3},
      {"1 \x1b 2", "Unexpected character '\\x1B'", 1, 3},
      {"a < b", "Comparisons such as '<' are not part of the language", 1, 3},
      {"\"x\" + 1", "A text is allowed only as col(\"title\")", 1, 1},
      {"sin(1,)", "An argument is missing", 1, 7},
      {"2x", "Unexpected 'x' after a number", 1, 2},
      {"{1,2", "Expected a separator or '}' in the list but found end of text", 1, 5},
      {"", "The expression is empty", 1, 1},
  };
  for (const Case& c : cases) {
    try {
      Expression::Compile(c.text);
      // Reached only if Compile did not throw.
      ADD_FAILURE() << c.text << " compiled";
    } catch (const EvalError& e) {
      EXPECT_EQ(e.message(), c.message) << c.text;
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_EQ(e.column(), c.column) << c.text;
    }
  }
}

TEST(Language, RunErrorsAreClear) {
  Bindings b;
  // Compiles and evaluates inside one try, so an error from either step gives its text. A text
  // that runs gives "no error", which then shows up as an ordinary mismatch.
  auto message = [&](const char* text) {
    try {
      Expression::Compile(text).Evaluate(b);
    } catch (const EvalError& e) {
      return e.message();
    }
    return std::string("no error");
  };
  // An unknown variable is an error of the run, as its name may be bound at any time before
  // evaluation; an unknown function is already refused by Compile.
  EXPECT_EQ(message("y + 1"), "Unknown variable 'y'");
  EXPECT_EQ(message("col(1)"), "'col' needs a worksheet, and there is none here");
  EXPECT_EQ(message("data(1,1/0)"), "The first and last values of 'data' must be numbers");
  EXPECT_EQ(message("data(1,2,{1,2})"), "Argument 3 of 'data' must be a single number, not a list of 2");
  EXPECT_EQ(message("data(1,2,0.5)"), "The repeat count in 'data' must be a whole number");
  EXPECT_EQ(message("data(1,1e9)"), "The list is too long (more than 32000000 rows)");
  // Counts and digits have ranges of their own; only rows and columns lie in
  // the worksheet.
  EXPECT_EQ(message("random(1e12)"), "The number of values 1000000000000 in 'random' must be from 0 to 32000000");
  EXPECT_EQ(message("round(2.5,400)"), "The number of digits 400 in 'round' must be from -300 to 300");
  EXPECT_EQ(message("prec(2.5,0)"), "The number of digits 0 in 'prec' must be from 1 to 17");
  EXPECT_EQ(message("data(1,2,-1)"), "The repeat count -1 in 'data' must be from 0 to 32000000");
}

TEST(Language, DeepOrLongInputIsRefusedWithoutCrashing) {
  std::string deep(5000, '(');
  deep += "1" + std::string(5000, ')');
  EXPECT_THROW(Expression::Compile(deep), EvalError);
  std::string longSum = "1";
  // No parentheses here, but a sum groups from the left as ((1+1)+1)+1, so 5000 additions nest
  // 5000 levels deep.
  for (int i = 0; i < 5000; ++i) longSum += "+1";
  EXPECT_THROW(Expression::Compile(longSum), EvalError);
  std::string list = "{";
  for (int i = 0; i < 5000; ++i) list += "1,";
  list += "1}";
  EXPECT_EQ(EvalList(list).size(), 5001u) << "a wide list is not deep";
}

TEST(Language, LocaleSeparators) {
  // The three fields are the list separator, the decimal character and the comment mark. With
  // these, "max(1,5; 2)" is the larger of 1.5 and 2.
  Syntax semicolon{';', ',', "'"};
  Bindings b;
  EXPECT_DOUBLE_EQ(Expression::Compile("max(1,5; 2)", semicolon).EvaluateScalar(b), 2);
  EXPECT_DOUBLE_EQ(Expression::Compile("total({0,5;0,25})", semicolon).EvaluateScalar(b), 0.75);
  // One character cannot both separate arguments and mark decimals, so such a syntax is refused
  // even for a text that uses neither.
  EXPECT_THROW(Expression::Compile("1", Syntax{',', ',', "'"}), EvalError);
  Syntax semicolonPoint{';', '.', "'"};
  EXPECT_DOUBLE_EQ(Expression::Compile("max(1.5; 2, 3)", semicolonPoint).EvaluateScalar(b), 3) << "a comma still separates";
  EXPECT_DOUBLE_EQ(Expression::Compile("1 + 2 ' a comment").EvaluateScalar(b), 3);
}

TEST(Language, TextReadsBack) {
  for (const char* text : {"a*x+b", "-(x+1)^2", "2^-x", "exp(-(x/a))", "{1,2}*col(1)", "x-(y-z)", "x/(y*z)"}) {
    Expression e = Expression::Compile(text);
    // Compares the printed form with the print of its own recompilation, so the printer may
    // normalize a text, but parentheses that matter, as in x-(y-z), have to survive.
    EXPECT_EQ(Expression::Compile(e.Text()).Text(), e.Text()) << text;
  }
  EXPECT_EQ(Expression::Compile("a*x + b").Text(), "a*x+b");
  // Names come sorted and without repeats, not in order of appearance, which would be a, x, b, c.
  // Function names such as exp are left out.
  EXPECT_EQ(Expression::Compile("a*exp(-x/b)+c").Names(), (std::vector<std::string>{"a", "b", "c", "x"}));
}

TEST(Language, OverflowPrintsAsItReads) {
  // An overflowing literal is infinity; it prints as a literal that reads
  // back as the same infinity, and the text is then stable.
  for (const char* text : {"1e400", "-1e400*x", "x^1e999", "2e308+1"}) {
    std::string printed = Expression::Compile(text).Text();
    EXPECT_EQ(printed.find("1/0"), std::string::npos) << text;
    EXPECT_EQ(Expression::Compile(printed).Text(), printed) << text;
  }
  Bindings b;
  EXPECT_EQ(Expression::Compile(Expression::Compile("1e400").Text()).EvaluateScalar(b), HUGE_VAL);
}

TEST(Language, ANulInTheTextIsRefused) {
  using namespace std::string_literals;
  // The text is a std::string built with the s suffix, since a const char* would end at the NUL
  // and never show it to the compiler. The second case puts the NUL inside a comment, where it
  // counts as well: twelve characters come before it, hence column 13.
  struct Case {
    std::string text;
    int line, column;
  } cases[] = {
      {"x = 1\0"s, 1, 6},
      {"x = 1 ' note\0hidden"s, 1, 13},
      {"y = 2\ncol(\"a\0b\") = 1"s, 2, 7},
  };
  for (const Case& c : cases) {
    try {
      Program::Compile(c.text);
      ADD_FAILURE() << "a NUL was taken";
    } catch (const EvalError& e) {
      EXPECT_EQ(e.message(), "The text holds a NUL character, which is not allowed");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.column(), c.column);
    }
    EXPECT_THROW(Expression::Compile(c.text), EvalError);
  }
}

TEST(Derivative, MatchesFiniteDifferences) {
  struct Case {
    const char* f;
    const char* by;
    AngleUnits units;
  } cases[] = {
      {"a*exp(-b*x)", "a", AngleUnits::Radians}, {"a*exp(-b*x)", "b", AngleUnits::Radians},
      {"sin(x)^2", "x", AngleUnits::Radians},    {"sin(x)^2", "x", AngleUnits::Degrees},
      {"cos(x*a)", "a", AngleUnits::Grads},      {"tan(x)", "x", AngleUnits::Degrees},
      {"x^y", "y", AngleUnits::Radians},         {"x^y", "x", AngleUnits::Radians},
      {"sqrt(1+x^2)", "x", AngleUnits::Radians}, {"ln(x)/x", "x", AngleUnits::Radians},
      {"log(x*a)", "a", AngleUnits::Radians},    {"arctan(x)", "x", AngleUnits::Degrees},
      {"arcsin(x/4)", "x", AngleUnits::Radians}, {"arccos(x/4)", "x", AngleUnits::Grads},
      {"abs(a-x)", "a", AngleUnits::Radians},    {"inv(a*x)", "a", AngleUnits::Radians},
      {"a/(1+exp(-(x-b)/c))", "c", AngleUnits::Radians},
      {"-a*x^3+int(b)*x", "a", AngleUnits::Radians},
  };
  for (const Case& c : cases) {
    Expression f = Expression::Compile(c.f);
    Expression d = f.Derivative(c.by);
    Bindings b;
    b.SetAngleUnits(c.units);
    // The values keep clear of points without a slope: x/4 = 0.275 lies well inside the domain of
    // arcsin and arccos, a-x = 0.2 is away from the corner of abs, and the logarithms get positive
    // arguments.
    b.Set("a", 1.3);
    b.Set("b", 0.7);
    b.Set("c", 0.9);
    b.Set("x", 1.1);
    b.Set("y", 2.2);
    // A central difference: f is taken at h on either side of the bound value, and the rise
    // divided by 2h. Its error shrinks with the square of h, which makes 1e-6 a fair tolerance.
    double at = b.Find(c.by)->Scalar(), h = 1e-6;
    b.Set(c.by, at + h);
    double up = f.EvaluateScalar(b);
    b.Set(c.by, at - h);
    double down = f.EvaluateScalar(b);
    // The variable must go back to its original value first, or the derivative would be evaluated
    // at the shifted point.
    b.Set(c.by, at);
    EXPECT_NEAR(d.EvaluateScalar(b), (up - down) / (2 * h), 1e-6) << "d/d" << c.by << " " << c.f << " = " << d.Text();
  }
}

TEST(Derivative, SimplifiesAndRefusesWhatHasNone) {
  EXPECT_EQ(Expression::Compile("a*x+b").Derivative("a").Text(), "x");
  EXPECT_EQ(Expression::Compile("x^2").Derivative("x").Text(), "2*x");
  EXPECT_EQ(Expression::Compile("a*x+b").Derivative("q").Text(), "0");
  EXPECT_EQ(Expression::Compile("min(y)+x").Derivative("x").Text(), "1") << "no dependence, no error";
  // Each of these depends on x but has no derivative rule, so Derivative must throw rather than
  // return a wrong expression.
  for (const char* f : {"min(x,1)", "factorial(x)", "stddev({x,1})", "total(x)"})
    EXPECT_THROW(Expression::Compile(f).Derivative("x"), EvalError) << f;
  // Over columns: the derivative of a*exp(-b*x) by b at each row.
  Bindings b;
  b.SetVector("x", {0, 1, 2});
  b.Set("a", 2);
  b.Set("b", 0.5);
  auto rows = Expression::Compile("a*exp(-b*x)").Derivative("b").Evaluate(b).ToVector();
  ASSERT_EQ(rows.size(), 3u);
  // By hand the derivative is -a*x*exp(-b*x); with a = 2 and b = 0.5 the row for x = 1 is
  // -2*exp(-0.5), about -1.213.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rows[i], -2.0 * i * std::exp(-0.5 * i), 1e-12);
}
