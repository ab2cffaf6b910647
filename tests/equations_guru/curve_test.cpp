// The fitted curve's columns: the points over the data's range or a given
// one, the segment settings and their limits, an axis's own scale, the
// equation evaluated with the fitted values (its text unchanged), a surface
// grid, and the finish without a graph builder still writing the curve.
#include <gtest/gtest.h>

#include <cmath>

#include "equations/KFitCurve.h"
#include "guru_fixture.h"
#include "platform/core/uidriver.h"

namespace {

namespace cf = vennora::curvefit;
using guru_test::GuruRig;
using guru_test::MakeSheet;

double Cell(KDataTable* table, LONG row, LONG column) {
  KCellValue cell;
  table->GetCells(row, column, &cell, 1);
  return cell.IsNumber() ? cell.GetDouble() : std::nan("");
}

// The numbers in a column.
size_t Numbers(KDataTable* table, LONG column) {
  size_t n = 0;
  for (LONG r = 0; r < 300; ++r) n += std::isnan(Cell(table, r, column)) ? 0 : 1;
  return n;
}

// Points of a generator, all of them.
std::vector<double> Points(AxisColumn& column) {
  std::vector<double> out;
  double v = 0;
  for (bool more = column.First(&v); more; more = column.Next(&v)) out.push_back(v);
  return out;
}

// A logarithmic axis from 1 to 1000 that cannot take values at or below 0.
class LogAxis : public KCurveAxis {
 public:
  void GetRange(double* minimum, double* maximum) override {
    *minimum = 1000;  // reversed: the generator puts it in order
    *maximum = 1;
  }
  bool ToLinear(double& v) override {
    if (v <= 0) return false;
    v = std::log10(v);
    return true;
  }
  void FromLinear(double& v) override { v = std::pow(10.0, v); }
};

class CurveTest : public ::testing::Test {
 protected:
  // The pair with room for the curve's columns.
  static std::unique_ptr<KMemoryDataTable> Sheet() {
    const std::vector<double> room(300, std::nan(""));
    return MakeSheet({guru_test::kX, guru_test::kY, room, room});
  }
  void SetUp() override { sheet_ = Sheet(); }
  // The growth equation fitted to the reference pair; curve columns 3, 4.
  KFitGuru& Fitted() {
    KFitGuru& g = rig_.FitGrowth(sheet_.get());
    g.SelectColumnSet(KFitGuru::kSetCurveColumns);
    g.AssignColumn(0, 2, "x : Column 3");
    g.AssignColumn(1, 3, "y : Column 4");
    g.SelectColumnSet(KFitGuru::kSetVariables);
    return g;
  }

  guru_test::SettingsFile settings_;
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  GuruRig rig_;
  std::unique_ptr<KMemoryDataTable> sheet_;
};

TEST_F(CurveTest, PointCountsFollowTheSettingsWithinTheirLimits) {
  struct Case {
    const char* key;
    const char* value;
    bool surface;
    size_t points;
  } cases[] = {{"Default2dFitSegments", nullptr, false, 257}, {"Default2dFitSegments", "0", false, 1},
               {"Default2dFitSegments", "5000", false, 1025}, {"Default2dFitSegments", "-1", false, 1025},
               {"Default3dFitSegments", nullptr, true, 17},  {"Default3dFitSegments", "100", true, 65}};
  for (const Case& c : cases) {
    WriteIniString("Nonlinear Regression", c.key, c.value);
    AxisColumn2d curve(nullptr, 10, 1);
    AxisColumn3d side(nullptr, 10, 1);
    const std::vector<double> points = c.surface ? Points(side) : Points(curve);
    ASSERT_EQ(points.size(), c.points) << c.key << " " << (c.value ? c.value : "unset");
    EXPECT_EQ(points.front(), 1) << "a range from 10 down to 1 starts at 1";
    if (c.points > 1) {
      EXPECT_NEAR(points.back(), 10, 1e-12);
    }
  }
}

TEST_F(CurveTest, AnAxisSpacesThePointsInItsOwnScale) {
  WriteIniInt("Nonlinear Regression", "Default2dFitSegments", 3, 1);
  LogAxis axis;
  AxisColumn2d curve(&axis, 10, 1000);
  std::vector<double> points = Points(curve);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0], 10);
  EXPECT_NEAR(points[1], std::pow(10.0, 1 + 2.0 / 3), 1e-9) << "evenly spaced in the logarithm";
  EXPECT_NEAR(points[3], 1000, 1e-9);
  // A start the axis cannot take: the axis minimum.
  AxisColumn2d fromZero(&axis, 0, 100);
  points = Points(fromZero);
  EXPECT_EQ(points.front(), 1);
  EXPECT_NEAR(points.back(), 100, 1e-9);
}

TEST_F(CurveTest, CurveIsTheFittedEquationOverTheDataRange) {
  KFitGuru& g = Fitted();
  std::string before;
  cf::CfGetText(rig_.engine, before, 1);
  const int modified = cf::CfGetModified(rig_.engine);
  ASSERT_TRUE(g.ComputeFittedCurve(MissingValue(), MissingValue(), MissingValue(), MissingValue()));
  EXPECT_EQ(Numbers(sheet_.get(), 2), 257u);
  EXPECT_EQ(Cell(sheet_.get(), 0, 2), 0.5);
  EXPECT_NEAR(Cell(sheet_.get(), 256, 2), 5.0, 1e-12);
  for (LONG r : {0, 100, 256}) {
    const double x = Cell(sheet_.get(), r, 2);
    EXPECT_NEAR(Cell(sheet_.get(), r, 3), guru_test::kA * std::exp(guru_test::kB * x), 1e-6 * x * 10) << r;
  }
  std::string after;
  cf::CfGetText(rig_.engine, after, 1);
  EXPECT_EQ(after, before) << "the equation's text is unchanged";
  EXPECT_EQ(cf::CfGetModified(rig_.engine), modified);
  EXPECT_EQ(Cell(sheet_.get(), 0, 0), 0.5) << "the data stay";

  // A given range.
  ASSERT_TRUE(g.ComputeFittedCurve(0, 10, MissingValue(), MissingValue()));
  EXPECT_EQ(Cell(sheet_.get(), 0, 2), 0);
  EXPECT_NEAR(Cell(sheet_.get(), 256, 2), 10, 1e-12);
}

TEST_F(CurveTest, CreateGraphWithoutABuilderStillWritesTheCurve) {
  KFitGuru& g = Fitted();
  g.SelectColumnSet(KFitGuru::kSetGraph);
  g.SetCheck(KFitGuru::kCheckCreateGraph, 1);
  g.SetCheck(KFitGuru::kCheckExtendToAxes, 1);  // nothing comes back: the data's range
  EXPECT_TRUE(g.IsCreateGraphChecked());
  EXPECT_FALSE(g.IsAddPlotChecked());
  EXPECT_FALSE(g.MakeResultGraph()) << "no graph was made";
  EXPECT_EQ(Numbers(sheet_.get(), 3), 257u);
  EXPECT_EQ(Cell(sheet_.get(), 0, 2), 0.5);

  // Nothing asked: nothing done, success.
  auto other = Sheet();
  g.SetCheck(KFitGuru::kCheckCreateGraph, 0);
  g.SwitchDataView(other.get());
  EXPECT_TRUE(g.MakeResultGraph());
  EXPECT_EQ(Numbers(other.get(), 2), 0u);
}

// A graph page of two graphs whose x axis runs from 0 to 10.
class FakeGraphs : public KFitGraphBuilder {
 public:
  bool CreateResultGraph(KFitGuru&, double bounds[4]) override { return false; }
  bool AddCurveToGraph(KFitGuru& guru, double bounds[4]) override {
    added = guru.GetAddPlotGraphIndex();
    bounds[0] = 0;
    bounds[1] = 10;
    return true;
  }
  std::vector<std::string> GetGraphNames(const KFitGuru&) override { return {"Graph 1", "Graph 2"}; }
  int GetCurrentGraph(const KFitGuru&) override { return 1; }
  int added = -2;
};

TEST_F(CurveTest, CurveAddedToAGraphExtendsToItsAxes) {
  KFitGuru& g = Fitted();
  FakeGraphs graphs;
  SetFitGraphBuilder(&graphs);
  EXPECT_EQ(g.GetAddPlotGraphIndex(), -1) << "no page view";
  EXPECT_TRUE(g.ListGraphs().empty());
  g.SetPageView(true);
  EXPECT_EQ(g.ListGraphs(), (std::vector<std::string>{"Graph 1", "Graph 2"}));
  EXPECT_EQ(g.GetAddPlotGraphIndex(), 1) << "the page's current graph";
  g.SetAddPlotGraphIndex(0);
  g.SelectColumnSet(KFitGuru::kSetGraph);
  g.SetCheck(KFitGuru::kCheckAddPlot, 1);
  // Without extending, the data's range.
  EXPECT_TRUE(g.MakeResultGraph());
  EXPECT_EQ(graphs.added, 0) << "the chosen graph";
  EXPECT_EQ(Cell(sheet_.get(), 0, 2), 0.5);
  EXPECT_NEAR(Cell(sheet_.get(), 256, 2), 5, 1e-12);
  g.SetCheck(KFitGuru::kCheckExtendToAxes, 1);
  EXPECT_TRUE(g.MakeResultGraph());
  EXPECT_EQ(Cell(sheet_.get(), 0, 2), 0) << "the curve runs over the axis";
  EXPECT_NEAR(Cell(sheet_.get(), 256, 2), 10, 1e-12);
  SetFitGraphBuilder(nullptr);
}

TEST_F(CurveTest, SurfaceGridIsXMajor) {
  const std::vector<double> room(300, std::nan(""));
  auto sheet = MakeSheet({{1, 2, 3, 1, 2, 3}, {1, 1, 1, 2, 2, 2}, {3, 4, 5, 5, 6, 7}, room, room, room, room});
  KFitGuru& g = *rig_.guru;
  g.SwitchDataView(sheet.get());
  cf::CfSetText(rig_.engine,
                "[Variables]\r\nx = col(1)\r\ny = col(2)\r\nz = col(3)\r\n[Initial Parameters]\r\na = 1\r\nb = 1\r\n"
                "c = 0\r\n[Equation]\r\nf = a*x+b*y+c\r\nfit f to z\r\n[Constraints]\r\n[Options]\r\n");
  vennora::curvefit::CfFitContext* context = nullptr;
  ASSERT_EQ(cf::CfParse(rig_.engine), 0);
  ASSERT_EQ(cf::CfCheck(rig_.engine), 0);
  cf::CfOpenFitContext(rig_.engine, &context);
  ASSERT_EQ(cf::CfFit(rig_.engine, context, 0), 0);
  g.SelectColumnSet(KFitGuru::kSetCurveColumns);
  g.AssignColumn(0, 4, "x : Column 5");
  g.AssignColumn(1, 5, "y : Column 6");
  g.AssignColumn(2, 6, "z : Column 7");
  ASSERT_TRUE(g.ComputeFittedCurve(MissingValue(), MissingValue(), MissingValue(), MissingValue()));
  cf::CfCloseFitContext(rig_.engine, &context);
  EXPECT_EQ(Numbers(sheet.get(), 4), 17u * 17u);
  EXPECT_EQ(Cell(sheet.get(), 16, 4), 1) << "x stays while y runs";
  EXPECT_EQ(Cell(sheet.get(), 17, 4), 1.125);
  EXPECT_EQ(Cell(sheet.get(), 16, 5), 2);
  EXPECT_NEAR(Cell(sheet.get(), 17 * 17 - 1, 6), 3 + 2 * 2, 1e-9) << "z = x + 2y at (3, 2)";
}

// From Code: the role texts name a dataset type and the data plot's columns.
TEST_F(CurveTest, CodeVariablesResolveToADatasetType) {
  struct Case {
    std::vector<std::string> labels;
    int index;  // -1: no type
    std::vector<uint32_t> codes;
  };
  const Case cases[] = {
      {{"x: col(1)", "y: col(2)"}, 0, {0, 1}},
      {{"x: col( 3 )", "y : col(12)"}, 0, {2, 11}},
      {{"x: {data(col(4),col(6))}", "y: {col(5),col(7)}"}, 4, {3, 4, 6}},
      {{"x: {data(1,1,10)}", "y: {col(2),col(3),col(4)}"}, 5, {1, 2, 3}},
      {{"x: data(1,10)", "y: col(2)"}, 3, {1}},
      {{"x: {col(1),col(1)}", "y: {col(2),col(3),col(4)}"}, 9, {0, 1, 3}},
      {{"x: {data(1,2)}", "y: {col(2),col(3),col(4)}"}, 10, {1, 3}},
      {{"x: col(1)", "y: col(2)", "z: col(3)"}, 1, {0, 1, 2}},
      {{"x: col(1)", "y: {data(col(2),col(3))}", "z: {col(4),col(5),col(6)}"}, 6, {0, 1, 3, 5}},
      {{"x: col(1)", "y: {data(1,10)}", "z: {col(4),col(5),col(6)}"}, 7, {3, 5}},
      {{"x: col(1)", "y: 2*col(2)"}, -1, {}},             // "col(" after "*" is no column of the list
      {{"x: col(1)", "y: {col(2),col(3)}"}, -1, {}},       // A has two entries
      {{"x: col()", "y: col(2)"}, -1, {}},                 // no digits
      {{"x: sin(1)", "y: col(2)"}, -1, {}},                // no rule
      {{"x: col(1)", "y: col(2)", "z: 3"}, -1, {}},        // no z columns
      {{"x: ", "y: col(2)", "z: col(3)"}, -1, {}},         // empty x
      {{"a: col(1)", "b: col(2)", "c: col(3)", "d: col(4)"}, -1, {}},
  };
  KFitGuru& g = *rig_.guru;
  g.SwitchDataView(sheet_.get());
  g.SetDatasetTypeIndex(kDatasetFromCode);
  for (const Case& c : cases) {
    g.SelectColumnSet(KFitGuru::kSetVariables);
    KFitGuru::ColumnSet& set = g.CurrentSet();
    set.Clear();
    set.labels = c.labels;
    set.codes.assign(c.labels.size(), 0x0FFFFFFE);
    set.firstRows.assign(c.labels.size(), 0);
    set.lastRows.assign(c.labels.size(), 0x7FFFFFFF);
    int index = kDatasetFromCode;
    const bool ok = g.ResolveCodeDataset(index);
    ASSERT_EQ(ok, c.index >= 0) << c.labels[0] << " | " << c.labels[1];
    if (!ok) {
      EXPECT_EQ(index, kDatasetFromCode);
      EXPECT_EQ(set.codes.size(), c.labels.size()) << "nothing changed";
      continue;
    }
    EXPECT_EQ(index, c.index) << c.labels[0];
    EXPECT_EQ(set.codes, c.codes) << c.labels[0];
    EXPECT_EQ(set.lastRows, std::vector<int32_t>(c.codes.size(), 0x7FFFFFFF));
  }
  // Another set, or another type, is not resolved.
  g.SelectColumnSet(KFitGuru::kSetResults);
  int index = kDatasetFromCode;
  EXPECT_FALSE(g.ResolveCodeDataset(index));
  g.SelectColumnSet(KFitGuru::kSetVariables);
  index = kDatasetXYPair;
  EXPECT_FALSE(g.ResolveCodeDataset(index));
}

TEST_F(CurveTest, ACurveOfFewerPointsLeavesNoneOfTheLongerOneBefore) {
  // Fitted again into the columns of an earlier curve with fewer segments:
  // the columns hold the new curve's points only.
  KFitGuru& g = Fitted();
  ASSERT_TRUE(g.ComputeFittedCurve(MissingValue(), MissingValue(), MissingValue(), MissingValue()));
  ASSERT_EQ(Numbers(sheet_.get(), 2), 257u);
  WriteIniInt("Nonlinear Regression", "Default2dFitSegments", 10, 1);
  ASSERT_TRUE(g.ComputeFittedCurve(MissingValue(), MissingValue(), MissingValue(), MissingValue()));
  EXPECT_EQ(Numbers(sheet_.get(), 2), 11u);
  EXPECT_EQ(Numbers(sheet_.get(), 3), 11u);
  EXPECT_NEAR(Cell(sheet_.get(), 10, 2), 5.0, 1e-12);
  EXPECT_EQ(Cell(sheet_.get(), 0, 0), 0.5) << "the data stay";
}

TEST_F(CurveTest, RowsBeyondAnyCurvesReachAreLeftAlone) {
  // A surface has at most 65 x 65 rows: what lies below them in the curve's
  // columns was never a curve point and stays.
  // A worksheet's column ends at its last filled cell.
  struct Worksheet : KMemoryDataTable {
    using KMemoryDataTable::KMemoryDataTable;
    LONG GetColumnLength(LONG column) override {
      LONG n = KMemoryDataTable::GetColumnLength(column);
      KCellValue cell;
      while (n > 0 && (GetCells(n - 1, column, &cell, 1), cell.IsEmpty())) --n;
      return n;
    }
  };
  const std::vector<double> room(5001, std::nan(""));
  sheet_ = MakeSheet<Worksheet>({guru_test::kX, guru_test::kY, room, room});
  KFitGuru& g = Fitted();
  KCellValue note;
  note.SetNumber(42);
  ASSERT_TRUE(SUCCEEDED(sheet_->PutCells(5000, 3, &note, 1)));
  ASSERT_TRUE(g.ComputeFittedCurve(MissingValue(), MissingValue(), MissingValue(), MissingValue()));
  EXPECT_EQ(Numbers(sheet_.get(), 3), 257u);
  EXPECT_EQ(Cell(sheet_.get(), 5000, 3), 42);
}

// A plot's data format (and whether its style plots column means) gives
// the dataset type.
TEST(DatasetTypeFromPlot, FormatsGiveTheirTypes) {
  const struct {
    int format, style, index;
  } cases[] = {{1, 1, 3},   {1, 11, 5},  {1, 5, 5},   {16, 1, 5},  {26, 1000, 7}, {5, 1, 0},   {5, 5, 4},
               {3, 1, 0},   {23, 1, 0},  {27, 1000, 1}, {38, 1000, 6}, {20, 1, 3}, {62, 5, 9},  {60, 5, 10},
               {64, 6, 11}, {55, 1, 12}, {99, 1, 12}};
  for (const auto& c : cases) {
    int index = -1;
    EXPECT_EQ(KFitGuru::DatasetTypeFromPlot(c.format, c.style, &index), c.index < 12) << c.format;
    EXPECT_EQ(index, c.index) << c.format << " " << c.style;
  }
}

}  // namespace
