// The plotting model's equation library binding: library equations load
// into the model, and the model's settings go back into an equation's
// sections as annotations that load again.
#include <chrono>
#include <cstdlib>
#include <map>
#include <filesystem>

#include "engines/curvefit/curvefit.h"
#include "equations/KFitDocItem.h"
#include "platform/afx/afxwin.h"
#include "tests/ploteq/ploteq_fixture.h"

namespace {

using ploteq_test::PlotTest;
namespace cf = vennora::curvefit;

TEST_F(PlotTest, LibraryEquationLoadsWithAHintForUnvaluedParameters) {
  KFunctionPlotObj& m = Model();
  ASSERT_NE(m.GetLibrary(), nullptr);
  ASSERT_EQ(m.OpenEquation(m.GetLibraryPath().c_str(), "Quadratic"), 1);
  ASSERT_EQ(m.SelectEquation("Quadratic", "Polynomial"), 1);
  EXPECT_EQ(m.SelectEquation("Quadratic", "Peak"), 0);
  ASSERT_EQ(m.LoadFromEquation(), 1);
  EXPECT_EQ(m.EquationRHS, "y0 + a*x + b*x^2");
  EXPECT_EQ(m.GetSectionName(), "Polynomial");
  EXPECT_EQ(m.m_strParameters, "y0=\r\na=\r\nb=\r\n");
  EXPECT_EQ(m.GetParameterHint(), "Assign values to parameters.");
  EXPECT_EQ(m.Dimension, 1);
  EXPECT_EQ(m.XVarName, "x");
  EXPECT_EQ(m.GetXMax(), 5.0);
  EXPECT_EQ(m.IsProtectedEquation(), 1);
  EXPECT_EQ(m.OpenEquation(m.GetLibraryPath().c_str(), "No Such Equation"), 0);
  EXPECT_EQ(m.GetLibrary(), nullptr);
}

TEST_F(PlotTest, SavedSettingsLoadBackFromTheNewEquation) {
  {
    KFunctionPlotObj& m = Model();
    m.EquationRHS = "a*sin(x)+b";
    m.m_strParameters = "a=2\r\nb=0.5\r\n";
    m.SetXRange(1, 3);
    m.SetXIntervals(10);
    m.TrigUnit = 2;
    ASSERT_EQ(m.SaveEquationAs("Mine", ""), 1);
    EXPECT_EQ(m.GetSectionName(), "User-Defined");
    EXPECT_EQ(m.SaveEquationAs("Mine", ""), 0);  // the name is taken now
    KFitDocItem* item = m.GetCurrentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->GetText().find("{{previous: 2.000000}}"), std::string::npos) << item->GetText();
    EXPECT_NE(item->GetText().find("fit f to DepVar0"), std::string::npos) << item->GetText();
  }
  KFunctionPlotObj m(worksheet_->GetView());
  m.Init();
  // The first model's library is still the application's open one only in
  // the program; here each model opens the file itself, so the first one
  // saved it when it let go of it.
  model_.reset();
  ASSERT_EQ(m.ChangeLibrary(standard_.c_str()), 1);
  ASSERT_EQ(m.SelectEquation("Mine", nullptr), 1);
  ASSERT_EQ(m.LoadFromEquation(), 1);
  EXPECT_EQ(m.EquationRHS, "a*sin(x)+b");
  EXPECT_EQ(m.m_strParameters, "a=2.000000\r\nb=0.500000\r\n");
  EXPECT_TRUE(m.GetParameterHint().empty());
  EXPECT_EQ(m.GetXMin(), 1.0);
  EXPECT_EQ(m.GetXMax(), 3.0);
  EXPECT_EQ(m.XIntervals, 10);
  EXPECT_EQ(m.TrigUnit, 2);
  EXPECT_EQ(m.IsProtectedEquation(), 0);
}

TEST_F(PlotTest, NewEquationIsUntitledInUserDefined) {
  KFunctionPlotObj& m = Model();
  m.Dimension = 2;
  m.YVarName = "y";
  m.EquationRHS = "x*y";
  m.SetXIntervals(12);
  m.SetYIntervals(7);
  m.EquationRHS = "x*(y";
  EXPECT_EQ(m.CreateEquation(), 0);  // a text that does not parse
  m.m_strParameters = "a=2\r\n";
  m.EquationRHS = "a*x*y";
  ASSERT_EQ(m.CreateEquation(), 1);
  EXPECT_EQ(m.GetEquationName(), "Untitled");
  EXPECT_EQ(m.GetSectionName(), "User-Defined");
  m.EquationRHS = "changed";
  ASSERT_EQ(m.SelectEquation("Untitled", "User-Defined"), 1);
  ASSERT_EQ(m.LoadFromEquation(), 1);
  EXPECT_EQ(m.EquationRHS, "a*x*y");
  EXPECT_EQ(m.Dimension, 2);
  EXPECT_EQ(m.YVarName, "y");
  EXPECT_EQ(m.XIntervals, 12);
  EXPECT_EQ(m.YIntervals, 7);
}

// A fresh start has no recent equation: the default f = x, which has no
// parameter, still becomes "Untitled", loads back and saves.
TEST_F(PlotTest, DefaultEquationWithoutParametersBecomesUntitled) {
  KFunctionPlotObj& m = Model();
  ASSERT_EQ(m.EquationRHS, "x");
  ASSERT_EQ(m.CreateEquation(), 1);
  EXPECT_EQ(m.GetEquationName(), "Untitled");
  EXPECT_EQ(m.GetSectionName(), "User-Defined");
  ASSERT_NE(m.GetCurrentItem(), nullptr);
  m.SetXRange(0, 2);
  EXPECT_EQ(m.SaveEquation(0), 0);
  m.EquationRHS = "changed";
  ASSERT_EQ(m.SelectEquation("Untitled", "User-Defined"), 1);
  ASSERT_EQ(m.LoadFromEquation(), 1);
  EXPECT_EQ(m.EquationRHS, "x");
  EXPECT_EQ(m.m_strParameters, "");
  EXPECT_EQ(m.GetXMax(), 2.0);
  EXPECT_EQ(m.SaveEquationAs("Line", ""), 1);
  EXPECT_EQ(m.GetEquationName(), "Line");
}

// A parameter the equation does not use plots, and the equation saves with
// it (the plot is not followed by "Could not save equation data"): its value
// loads back with the others.
TEST_F(PlotTest, ParametersTheEquationDoesNotUseAreSavedWithIt) {
  KFunctionPlotObj& m = Model();
  m.EquationRHS = "a*x";
  m.m_strParameters = "a=2\r\nb=3\r\n";
  ASSERT_EQ(m.CreateEquation(), 1);
  ASSERT_EQ(m.Plot(), 0);
  EXPECT_EQ(Cell(100, 1), 10.0);
  EXPECT_EQ(m.SaveEquation(0), 0);
  EXPECT_EQ(m.SaveEquationAs("Unused", ""), 1);
  m.m_strParameters.clear();
  ASSERT_EQ(m.SelectEquation("Unused", "User-Defined"), 1);
  ASSERT_EQ(m.LoadFromEquation(), 1);
  EXPECT_EQ(m.EquationRHS, "a*x");
  EXPECT_EQ(m.m_strParameters, "a=2.000000\r\nb=3.000000\r\n");
  // A text that does not parse is still refused.
  m.EquationRHS = "a*(x";
  EXPECT_EQ(m.SaveEquation(0), 1);
}

// Ranges and parameter values far from 1 go into the equation's notes and
// the range texts with all their digits and come back unchanged.
TEST_F(PlotTest, LargeAndSmallRangesAndParametersComeBackWhole) {
  const struct {
    const char* name;
    double minimum, maximum, parameter;
  } cases[] = {{"Large", -1e100, 1e100, 1e70}, {"Small", 0, 1e-7, 1.5e-8}, {"Digits", 0.5, 1.23456789, 1.0 / 3}};
  KFunctionPlotObj& m = Model();
  m.EquationRHS = "a*x";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.FormatParameters({{"a", c.parameter}});
    m.SetXRange(c.minimum, c.maximum);
    m.SetXIntervals(10);
    EXPECT_EQ(std::strtod(m.GetXRangeText(true).c_str(), nullptr), c.maximum);
    ASSERT_EQ(m.SaveEquationAs(c.name, ""), 1);
    ASSERT_EQ(m.SelectEquation(c.name, nullptr), 1);
    ASSERT_EQ(m.LoadFromEquation(), 1);
    EXPECT_EQ(m.GetXMin(), c.minimum);
    EXPECT_EQ(m.GetXMax(), c.maximum);
    std::map<std::string, double> parameters;
    m.ParseParameters(parameters);
    EXPECT_EQ(parameters["a"], c.parameter);
  }
}

// Saving under a new name leaves the equation it started from as it was,
// through the sheet's Add As and through the automation object's save.
TEST_F(PlotTest, SavingUnderANewNameKeepsTheFormerEquation) {
  KFunctionPlotObj& m = Model();
  ASSERT_EQ(m.CreateEquation(), 1);
  ASSERT_EQ(m.GetEquationName(), "Untitled");
  SetAskEquationName([](KFitEquationLibrary*, std::string& name) {
    name = "Twice";
    return true;
  });
  m.EquationRHS = "2*x";
  const int added = m.SaveEquation(1);
  SetAskEquationName(nullptr);
  ASSERT_EQ(added, 0);
  EXPECT_EQ(m.GetEquationName(), "Twice");
  m.EquationRHS = "3*x";
  ASSERT_EQ(m.SaveEquationAs("Thrice", ""), 1);
  for (const auto& [name, rhs] : {std::pair{"Untitled", "x"}, {"Twice", "2*x"}, {"Thrice", "3*x"}}) {
    ASSERT_EQ(m.SelectEquation(name, "User-Defined"), 1) << name;
    ASSERT_EQ(m.LoadFromEquation(), 1) << name;
    EXPECT_EQ(m.EquationRHS, rhs) << name;
  }
}

// The library is a hidden notebook: letting go of it after a plot saves it
// without putting it in the recent-file list, and a plot that leaves its
// equation as it was does not write it at all.
TEST_F(PlotTest, PlottingKeepsTheLibraryOutOfTheRecentListAndUnwrittenWhenUnchanged) {
  namespace fs = std::filesystem;
  CWinApp app("ploteq");
  app.LoadStdProfileSettings(4);
  ASSERT_NE(app.m_pRecentFileList, nullptr);
  auto plotQuadratic = [&] {
    KFunctionPlotObj& m = Model();
    ASSERT_EQ(m.OpenEquation(m.GetLibraryPath().c_str(), "Quadratic"), 1);
    ASSERT_EQ(m.SelectEquation("Quadratic", "Polynomial"), 1);
    ASSERT_EQ(m.LoadFromEquation(), 1);
    m.m_strParameters = "y0=1\r\na=2\r\nb=3\r\n";
    ASSERT_EQ(m.SaveEquation(0), 0);
    model_.reset();  // the dialog closes
  };
  const auto stamp = fs::last_write_time(standard_) - std::chrono::hours(1);
  fs::last_write_time(standard_, stamp);
  plotQuadratic();  // the values plotted are noted in the equation
  EXPECT_NE(fs::last_write_time(standard_), stamp);
  EXPECT_EQ(app.m_pRecentFileList->GetSize(), 0);

  fs::last_write_time(standard_, stamp);
  plotQuadratic();  // the same values again
  EXPECT_EQ(fs::last_write_time(standard_), stamp);
  EXPECT_EQ(app.m_pRecentFileList->GetSize(), 0);
}

}  // namespace
