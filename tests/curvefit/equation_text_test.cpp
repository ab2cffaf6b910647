/*
 * Checks how equation text is cut into bracketed sections, read as statements and written back.
 * Most cases load a whole text into an EquationText, then read sections, joined statements or the
 * structure error from it; the last one calls the free helper functions directly. Expected values
 * pin exact characters, line numbers and offsets.
 */
#include "engines/curvefit/equation_text.h"

#include <gtest/gtest.h>

#include "engines/curvefit/curvefit.h"

namespace vennora::curvefit {
namespace {

// The leading comment belongs to no section, and the equation spans two lines, so line numbers and
// joining are both exercised.
constexpr const char* kText =
    "' an exponential decay\r\n"
    "[Variables]\r\n"
    "x = col(1)\r\n"
    "y = col(2)\r\n"
    "[Initial Parameters]\r\n"
    "a = 5 ''Auto {{previous: 4.9}}\r\n"
    "b = 0.5\r\n"
    "[Equation]\r\n"
    "f = a*exp(\r\n"
    "   -b*x)\r\n"
    "fit f to y\r\n"
    "[Constraints]\r\n"
    "[Options]\r\n"
    "iterations = 50\r\n";

TEST(EquationText, SplitsSectionsAndWritesThemBackUnchanged) {
  EquationText t;
  t.SetWhole(kText);
  EXPECT_TRUE(t.StructureError().empty());
  EXPECT_EQ(t.Get(Section::Variables), "x = col(1)\r\ny = col(2)\r\n");
  EXPECT_EQ(t.Get(Section::Constraints), "");
  EXPECT_EQ(t.Get(Section::Options), "iterations = 50\r\n");
  EXPECT_EQ(t.Whole(), kText);
  EXPECT_EQ(t.FirstLine(Section::Equation), 9);
}

TEST(EquationText, ReadsBareLineFeedsAndAnyHeaderCase) {
  EquationText t;
  t.SetWhole("[ variables ]\nx = col(1)\n[INITIAL   PARAMETERS]\na=1");
  EXPECT_TRUE(t.StructureError().empty());
  EXPECT_EQ(t.Get(Section::Variables), "x = col(1)\r\n");
  EXPECT_EQ(t.Get(Section::InitialParameters), "a=1\r\n");
}

TEST(EquationText, JoinsContinuationLinesAndBlanksComments) {
  EquationText t;
  t.SetWhole(kText);
  auto eq = t.Statements(Section::Equation);
  ASSERT_EQ(eq.size(), 2u);
  EXPECT_EQ(eq[0].line, 9);
  EXPECT_EQ(eq[0].raw, "f = a*exp(\r\n   -b*x)");
  // Offsets are kept: the line break became two blanks.
  EXPECT_EQ(eq[0].code, "f = a*exp(     -b*x)");
  t.Set(Section::Constraints, ";'a > 0 {{previous: 1}}\r\n");
  EXPECT_TRUE(t.Statements(Section::Constraints)[0].Blank());
  auto init = t.Statements(Section::InitialParameters);
  EXPECT_EQ(init[0].code.substr(0, 6), "a = 5 ");
  EXPECT_EQ(init[0].code.find('\''), std::string::npos);
}

TEST(EquationText, ReportsBadStructureWithItsLine) {
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"[Variables]\r\n[Variables]\r\n", 2},
      {"[Equations]\r\nf = 1\r\n", 1},
      {"f = a*x\r\n[Equation]\r\n", 1},
  };
  for (const Case& c : cases) {
    EquationText t;
    t.SetWhole(c.text);
    EXPECT_FALSE(t.StructureError().empty()) << c.text;
    EXPECT_EQ(t.StructureErrorLine(), c.line) << c.text;
  }
}

TEST(EquationText, AssignmentAndCommentHelpers) {
  std::string name, value;
  size_t off;
  ASSERT_TRUE(SplitAssignment("  rate = 3*k ", name, value, off));
  EXPECT_EQ(name, "rate");
  EXPECT_EQ(value, " 3*k ");
  // The value starts right after '=' (index 7), with its blanks kept.
  EXPECT_EQ(off, 8u);
  EXPECT_FALSE(SplitAssignment("a <= 3", name, value, off));
  EXPECT_FALSE(SplitAssignment("= 3", name, value, off));
  EXPECT_EQ(StripComment("x = col(\"it's\") ' note"), "x = col(\"it's\") ");
  EXPECT_EQ(NormalizeLineEnds("a\rb\nc"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(NormalizeLineEnds(""), "");
  // LF followed by CR is two line ends, unlike CR LF.
  EXPECT_EQ(NormalizeLineEnds("a\r\n\r\nb\n\r"), "a\r\n\r\nb\r\n\r\n");
  // The text ends at the embedded NUL, so "c" is dropped.
  EXPECT_EQ(NormalizeLineEnds(std::string_view("a\nb\0c\n", 6)), "a\r\nb\r\n");
  EXPECT_EQ(NormalizeLineEnds("\r"), "\r\n");
  EXPECT_EQ(NormalizeLineEnds("x"), "x\r\n");
}

}  // namespace
}  // namespace vennora::curvefit
