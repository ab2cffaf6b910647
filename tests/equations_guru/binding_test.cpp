// The bound Variables texts of every dataset type, the roles' names and
// prompts, section text editing and column references.
#include <gtest/gtest.h>

#include "equations/KFitSettings.h"
#include "equations/KFitVariables.h"
#include "guru_fixture.h"
#include "platform/core/uidriver.h"

namespace {

// One dataset format with its assigned columns and the expected texts; an empty text means the
// format binds nothing to that role.
struct BindCase {
  int format;
  std::vector<uint32_t> codes;  // 0-based columns of the roles
  std::string x, y, z;
};

// Codes count from 0 and the texts from 1, so code 4 becomes col(5). Some formats take only the
// two ends of a run: 26 with {6, 4} expands to columns 7, 6, 5 in that order, and 56 with {8, 4,
// 6} pairs column 9 with each of columns 5 to 7.
TEST(Binding, EveryDatasetTypeBindsItsTexts) {
  // Starts with a column number and ends with the parenthesis that closes the outer col(. Dropping
  // the first two characters removes "1,", so another column number can go in front of the same
  // row range.
  const std::string m64 = "1,1,min({size(col(1)),size(col(2))}))";
  const BindCase cases[] = {
      {3, {0, 1}, "col(1)", "", "col(2)"},
      {27, {0, 1, 2}, "col(1)", "col(2)", "col(3)"},
      {14, {4}, "data(1,size(col(5)))", "", "col(5)"},
      {1, {1, 2}, "{data(1,1,size(col(2))),data(2,2,size(col(3)))}", "", "{col(2),col(3)}"},
      {5, {0, 2, 3}, "{data(col(1,1,1),col(1,1,1),size(col(3))),data(col(1,2,2),col(1,2,2),size(col(4)))}", "",
       "{col(3),col(4)}"},
      {26, {6, 4}, "{data(1,size(col(7))),data(1,size(col(6))),data(1,size(col(5)))}",
       "{data(1,1,size(col(7))),data(2,2,size(col(6))),data(3,3,size(col(5)))}", "{col(7),col(6),col(5)}"},
      {28, {0, 1, 2, 3}, "{col(1,1,size(col(3))),col(1,1,size(col(4)))}",
       "{data(col(2,1,1),col(2,1,1),size(col(3))),data(col(2,2,2),col(2,2,2),size(col(4)))}", "{col(3),col(4)}"},
      {56, {8, 4, 6}, "{col(9),col(9),col(9)}", "",
       "{col(5,1,size(col(9))),col(6,1,size(col(9))),col(7,1,size(col(9)))}"},
      {58, {2, 1}, "{data(1,size(col(3))),data(1,size(col(2)))}", "", "{col(3),col(2)}"},
      {64, {0, 1, 3, 2}, "{col(" + m64 + ",col(" + m64 + "}", "{col(2," + m64.substr(2) + ",col(2," + m64.substr(2) + "}",
       "{col(4," + m64.substr(2) + ",col(3," + m64.substr(2) + "}"},
  };
  for (const BindCase& c : cases) {
    std::vector<KVariableBinding> out;
    const int n = static_cast<int>(c.codes.size());
    ASSERT_TRUE(BuildVariableBindings(c.format, c.codes, n, n, 2, 1, &out)) << c.format;
    std::string x, y, z;
    // Whatever is not an independent goes to z, so the dependent of a plain curve is compared
    // there and y stays empty.
    for (const KVariableBinding& b : out)
      (b.kind == kBindFirstIndependent ? x : b.kind == kBindSecondIndependent ? y : z) = b.expression;
    EXPECT_EQ(x, c.x) << c.format;
    EXPECT_EQ(y, c.y) << c.format;
    EXPECT_EQ(z, c.z) << c.format;
  }
}

// Format 32 numbers its independents upward from one base and gives the dependent a base of its
// own, so the last column, code 2, is the dependent col(3).
TEST(Binding, ManyIndependentsFromCodeAndTooFewRoles) {
  std::vector<KVariableBinding> out;
  ASSERT_TRUE(BuildVariableBindings(32, {0, 1, 2}, 3, 3, 2, 1, &out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].kind, kBindIndependentBase);
  EXPECT_EQ(out[1].kind, kBindIndependentBase + 1);
  EXPECT_EQ(out[2].kind, kBindDependentBase);
  EXPECT_EQ(out[2].expression, "col(3)");
  // The vector still holds three bindings here; the call must succeed and also empty it.
  EXPECT_TRUE(BuildVariableBindings(55, {}, 0, 0, 1, 1, &out));
  EXPECT_TRUE(out.empty()) << "From Code keeps the equation's own Variables";
  // This call and the next two have one column fewer than the second count asks for and fail. The
  // last has equal counts, so it is format 99 itself that is refused.
  EXPECT_FALSE(BuildVariableBindings(3, {0}, 1, 2, 1, 1, &out));
  EXPECT_FALSE(BuildVariableBindings(32, {0, 1}, 2, 3, 2, 1, &out));
  EXPECT_FALSE(BuildVariableBindings(56, {0, 1}, 2, 3, 1, 1, &out));
  EXPECT_FALSE(BuildVariableBindings(99, {0, 1}, 2, 2, 1, 1, &out));
}

// Roles count from 1 and dependents are numbered after the independents: role 3 is "y 3" in format
// 1, which has no x role, but "y 2" in format 5, where x takes role 1. A role past the names, or
// an unknown format, leaves the bare ": " and no prompt.
TEST(Binding, RoleLabelsAndPrompts) {
  const KFitVariableNames surface{{"x", "y"}, {"z"}};
  const KFitVariableNames curve{{"x"}, {"y"}};
  struct Case {
    const KFitVariableNames* names;
    int format, p;
    const char* label;
    const char* prompt;
  } cases[] = {
      {&curve, 3, 1, "x : ", "Select your independent variable"},
      {&curve, 3, 2, "y : ", "Select your dependent variable"},
      {&curve, 1, 3, "y 3: ", "Select your dependent variable"},
      {&curve, 5, 1, "x : ", "Select your independent variable"},
      {&curve, 5, 3, "y 2: ", "Select your dependent variable"},
      {&surface, 27, 3, "z : ", "Select your dependent variable"},
      {&surface, 28, 3, "First z: ", "Select your dependent variable"},
      {&surface, 64, 4, "Last z: ", "Select your dependent variable"},
      {&curve, 56, 2, "First y : ", "Select your dependent variable"},
      {&curve, 58, 2, "Last y : ", "Select your dependent variable"},
      {&surface, 32, 2, "y: ", "Select your independent variable"},
      {&surface, 32, 3, "z: ", "Select your dependent variable"},
      {&surface, 32, 4, ": ", ""},
      {&curve, 99, 1, ": ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetVariableLabel(*c.names, c.p, c.format), c.label) << c.format << " " << c.p;
    // The last argument is the number of independents plus the one dependent: 2 for the curve, 3
    // for the surface.
    EXPECT_EQ(GetVariablePrompt(c.p, c.format, static_cast<int>(c.names->independents.size()) + 1), c.prompt)
        << c.format << " " << c.p;
  }
  EXPECT_EQ(GetVariablePrompt(0, 3, 2), "");
}

TEST(SectionText, FindAndReplaceLogicalLines) {
  // x1 stands before x to show that the whole name must match, not its beginning. The trailing +
  // carries y over to the next physical line.
  std::string text = "x1 = col(9)\r\nx  = col(1) 'time\r\ny = col(2) +\r\n  col(3)\r\nz = 4\r\n";
  std::string value;
  ASSERT_TRUE(FindNameValue(text, "x", &value));
  EXPECT_EQ(value, "col(1) 'time");
  ASSERT_TRUE(FindNameValue(text, "y", &value));
  EXPECT_EQ(value, "col(2) +\r\n  col(3)");
  EXPECT_FALSE(FindNameValue(text, "w", &value));
  // Both physical lines of y go; leaving the second would strand "  col(3)" as a line of its own.
  ASSERT_TRUE(ReplaceNameValue(text, "y", "col(5)"));
  EXPECT_EQ(text, "x1 = col(9)\r\nx  = col(1) 'time\r\ny = col(5)\r\nz = 4\r\n");
  const std::string before = text;
  EXPECT_FALSE(ReplaceNameValue(text, "X", "col(1)")) << "names are case-sensitive";
  EXPECT_EQ(text, before);
  EXPECT_EQ(StripComment("a = 1 'note", "'"), "a = 1 ");
}

TEST(SectionText, ColumnReferences) {
  auto sheet = guru_test::MakeSheet({{1}, {2}, {3}});
  // The column index counts from 0, so this names the second column. The title is found whatever
  // its case, since "Dose" must match it.
  sheet->SetColumnTitle(1, "DOSE");
  struct Case {
    const char* text;
    bool ok;
    int32_t index;
  } cases[] = {
      {"col( 3 )", true, 2},       {"  col ( 12 )  ", true, 11}, {"col(\"Dose\")", true, 1},
      {"col(3) 'hours", true, 2},  {"col(3) word", false, 0},    {"col()", false, 0},
      {"col(\"\")", false, 0},     {"col(\"Mass\")", false, 0},  {"data(1,3)", false, 0},
      {"col(2,1,5)", false, 0},    {"col(3)\r\n", true, 2},
  };
  for (const Case& c : cases) {
    // No case expects -7, so a call that reports success without setting the index fails the
    // check.
    int32_t index = -7;
    EXPECT_EQ(ParseColumnReference(c.text, sheet.get(), "'", &index), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(index, c.index) << c.text;
    }
  }
}

// Inside the added quotes an apostrophe becomes \s, a double quote \d and a backslash is doubled,
// so none of the name's own quotes can end the stored value early.
TEST(Settings, NamesKeepQuotesApostrophesAndBackslashes) {
  const std::string name = "Bob's \"best\" a\\b";
  EXPECT_EQ(EncodeSettingName(name), "\"Bob\\ss \\dbest\\d a\\\\b\"");
  EXPECT_EQ(DecodeSettingName(EncodeSettingName(name)), name);
  EXPECT_EQ(DecodeSettingName("Bob\\ss"), "Bob's") << "the reader may have dropped the quotes";
  // An unknown escape voids the whole name instead of being copied through.
  EXPECT_EQ(DecodeSettingName("a\\qb"), "");
  guru_test::SettingsFile settings;
  WriteSettingName(kKeyLastEquation, name);
  EXPECT_EQ(ReadSettingName(kKeyLastEquation), name);
}

// Values out of range are not clamped: 7 gives the default 0, not 2. Trailing text voids the
// number, blanks around it do not, and a stored 0 counts as a choice, unlike an empty entry.
TEST(Settings, ChoicesTakeOnlyZeroToTwo) {
  guru_test::SettingsFile settings;
  struct Case {
    const char* stored;
    int defaultValue, want;
  } cases[] = {{"7", 0, 0}, {"-1", 1, 1}, {"2", 1, 2}, {"0", 1, 0}, {"1x", 0, 0}, {"", 1, 1}, {" 2 ", 0, 2}};
  for (const Case& c : cases) {
    WriteIniString(kFitSettingsSection, "LastReportCheck", c.stored);
    EXPECT_EQ(GetProfileChoice("LastReportCheck", c.defaultValue), c.want) << c.stored;
  }
}

// Spreading a worksheet selection over the roles by the type's pattern.
TEST(Selection, PatternsSpreadColumnsOverRoles) {
  // The anchor is where the selection began and takes the first role. For type 9, anchor 9 and end
  // 5 give 9 to x and leave columns 5 to 8, stored as their lower and upper end: {9, 5, 8}.
  guru_test::SettingsFile settings;
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped{ui};
  guru_test::GuruRig rig;
  auto sheet = guru_test::MakeSheet(std::vector<std::vector<double>>(12, std::vector<double>{1, 2}));
  KFitGuru& g = *rig.guru;
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  struct Case {
    int type;
    long anchor, end;
    std::vector<uint32_t> codes;
  } cases[] = {
      {9, 9, 5, {9, 5, 8}},        // X Y Replicate, right to left
      {9, 5, 9, {5, 6, 9}},        // and left to right
      {6, 3, 4, {3, 4}},           // XY Many Z with two columns: x and y
      {6, 8, 3, {8, 7, 3, 6}},     // XY Many Z, right to left
      {7, 2, 6, {2, 6}},           // Many Z: first and last
      {7, 4, 4, {4}},              // a single column falls back
      {0, 5, 2, {5, 4}},           // XY Pair: from the anchor, as many as the roles
  };
  for (const Case& c : cases) {
    g.SetDatasetTypeIndex(c.type);
    g.SelectColumnSet(KFitGuru::kSetVariables);
    // Codes left from the case before would otherwise mix with the new selection.
    g.CurrentSet().Clear();
    ASSERT_TRUE(g.TakeSheetSelection(0, c.anchor, c.end));
    EXPECT_EQ(g.Set(KFitGuru::kSetVariables).codes, c.codes) << c.type << " " << c.anchor << " " << c.end;
  }
  // More than 16,000 columns asks first; anything but No ends the step.
  g.CurrentSet().Clear();
  ui.Answer(IDYES);
  // Columns 0 to 16000 are 16,001, one more than is taken without asking.
  EXPECT_FALSE(g.TakeSheetSelection(0, 0, 16000));
  EXPECT_TRUE(g.Set(KFitGuru::kSetVariables).codes.empty());
  // One box in the whole test also shows that the small selections above asked nothing.
  ASSERT_EQ(ui.boxes().size(), 1u);
}

}  // namespace
