/*
 * Checks how a double becomes report text: an analysis measures digits and width, a formatter
 * turns value, kind and analysis into a string, and a line function puts that string into a label.
 * The Text helper runs the whole path through FormatReportNumber, while other checks build the
 * analysis or the formatter directly. Decimals depend on two profile entries and the global
 * gReportDigits, shared by the tests, so the fixture resets them before and after each one.
 */
#include "src/equations/KNumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engines/eval/expression.h"
#include "platform/core/afxprofile.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"

namespace {

// The settings the formatter reads, put back after each test.
class ReportNumbers : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    // A null value removes the entry, so the formatter falls back to its default of four decimals.
    AfxWriteProfileString("Application", "DigitsRightOfPoint", nullptr);
    AfxWriteProfileString("Application", "ExactP", nullptr);
    // Zero means unset and lets the profile entry decide.
    gReportDigits = 0;
  }
  static std::string Text(double v, int kind) {
    std::string s;
    FormatReportNumber(v, s, kind);
    return s;
  }
};

// The expected width is integer digits, decimals, the point and one more place: 123.456 gives 3 +
// 1 + 1 + 1 = 6. Exponent form adds the exponent digits and two places: 1 + 3 + 1 + 1 + 2 + 2 =
// 10.
TEST_F(ReportNumbers, AnalysisChoosesFixedOrExponentForm) {
  const struct {
    double value;
    int integer, decimals, exponent, width;
    bool exponentForm;
  } cases[] = {
      {0.0, 1, 3, 0, 6, false},
      {123.456, 3, 1, 0, 6, false},
      {-0.5, 1, 4, 0, 7, false},
      {1e15, 1, 3, 2, 10, true},
      {1e-10, 1, 3, 2, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    KNumberInfo info(c.value, 15);
    EXPECT_EQ(info.GetIntegerDigits(), c.integer);
    EXPECT_EQ(info.GetDecimals(), c.decimals);
    EXPECT_EQ(info.GetExponentDigits(), c.exponent);
    EXPECT_EQ(info.GetWidth(), c.width);
    EXPECT_EQ(info.IsExponentForm(), c.exponentForm);
  }
  KNumberInfo nan(std::nan(""), 15), inf(std::numeric_limits<double>::infinity(), 15);
  EXPECT_EQ(nan.GetIntegerDigits() + nan.GetDecimals() + inf.GetIntegerDigits() + inf.GetDecimals(), 0);
}

// Kind 1 cuts toward zero and pads to the width, hence " 2" for 2.9. The limits are strict: 1e20
// and 0.0001 themselves are still written out.
TEST_F(ReportNumbers, EachKindFormatsAsTheReportShowsIt) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int kind;
    const char* text;
  } cases[] = {
      {0.0, 0, "0.0000"},
      {123.456, 0, "123.4560"},
      {1e15, 0, "1.0000E+015"},
      {2.9, 1, " 2"},
      {-2.9, 1, "-2"},
      {3.14159, 2, "3.1416"},
      {inf, 2, "(+inf)"},
      {-inf, 0, "(-inf)"},
      {-3e25, 2, ">1e20"},
      {1e20, 2, "100000000000000000000.0000"},
      {vennora::eval::MissingValue(), 2, "(NAN)"},
      {0.00005, 3, "<0.0001"},
      {0.0001, 3, "0.0001"},
      {0.5, 3, "0.5000"},
      {7, 9, "7.0000"},  // an unknown kind is general
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " kind " + std::to_string(c.kind));
    EXPECT_EQ(Text(c.value, c.kind), c.text);
  }
  // Without an analysis the general kind has four decimals, the integer kind
  // no field width.
  KNumberFormat general(2.5, nullptr, 0), integer(-7.9, nullptr, 1);
  EXPECT_EQ(general.GetText(), "2.5000");
  EXPECT_EQ(integer.GetText(), "-7");
}

TEST_F(ReportNumbers, DecimalsComeFromTheSettings) {
  AfxWriteProfileInt("Application", "DigitsRightOfPoint", 2);
  EXPECT_EQ(Text(3.14159, 2), "3.14");
  // A nonzero global wins over the profile entry, which still holds 2.
  gReportDigits = 6;
  EXPECT_EQ(Text(3.14159, 2), "3.141590");
  gReportDigits = 0;
  // A negative setting (the file edited by hand) shows no decimals rather
  // than the format's own text in place of every number.
  AfxWriteProfileInt("Application", "DigitsRightOfPoint", -3);
  EXPECT_EQ(Text(3.14159, 2), "3");
  gReportDigits = -1;
  // Without decimals -2.5 is a tie and comes out as -2, not -3.
  EXPECT_EQ(Text(-2.5, 2), "-2");
  gReportDigits = 0;
  // ExactP is clamped to 4..15.
  AfxWriteProfileInt("Application", "ExactP", 20);
  EXPECT_EQ(Text(1e-20, 3), "<0.000000000000001");
  AfxWriteProfileInt("Application", "ExactP", 1);
  EXPECT_EQ(Text(0.123456, 3), "0.1235");
  AfxWriteProfileInt("Application", "ExactP", 6);
  // With six decimals the threshold drops to 0.000001, so the value shown as "<0.0001" by default
  // is now written out.
  EXPECT_EQ(Text(0.00005, 3), "0.000050");
}

TEST_F(ReportNumbers, LabelsTakeTheNumberAndComparisonsKnowNaN) {
  // The percent sign after 100 must survive as plain text; only %s is replaced.
  platform::AddStrings(GetModuleHandleA(nullptr), {{64990, "R = %s (100%)"}});
  std::string out;
  FormatReportLine(0.25, 64990, out, 2);
  EXPECT_EQ(out, "R = 0.2500 (100%)");
  FormatReportLine(0.25, 64991, out, 2);  // no such label
  EXPECT_EQ(out, "0.2500");

  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // The comparison is a strict "greater than" that is false as soon as either side is NaN.
  EXPECT_TRUE(CompareDoubles(2, 1));
  EXPECT_FALSE(CompareDoubles(1, 1));
  EXPECT_FALSE(CompareDoubles(nan, 1));
  EXPECT_FALSE(CompareDoubles(1, nan));
  EXPECT_TRUE(CompareDoubles(inf, 1e308));
  EXPECT_FALSE(CompareDoubles(inf, inf));
  EXPECT_TRUE(CompareDoubles(-1e308, -inf));
  EXPECT_FALSE(CompareDoubles(-inf, -1e308));
}

}  // namespace
