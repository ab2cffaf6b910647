// The smoothing driver over a worksheet: grid and point outputs, their
// columns and titles, failures, and the recorded statements.
#include <cmath>

#include "tests/smooth/smooth_fixture.h"
#include "wizards/smooth/CSmoother.h"

namespace {

using smooth_test::SmoothTest;

// Absolute tolerance: fits of exact lines and planes come back with rounding error, so computed
// cells can't be compared bit for bit.
constexpr double kEps = 1e-9;

// Compares a column with its expected values, where a NaN in expected stands for a cell that must
// hold no number. The size check is an ASSERT, which leaves only this helper: the calling test
// goes on, but the loop never indexes past the end of actual.
void ExpectNumbers(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // NaN compares unequal to everything, itself included, so EXPECT_NEAR could not accept a
    // missing cell.
    if (std::isnan(expected[i]))
      EXPECT_TRUE(std::isnan(actual[i])) << actual[i];
    else
      EXPECT_NEAR(actual[i], expected[i], kEps);
  }
}

const double kEmpty = std::nan("");

// Builds smoothers that each test adjusts before calling LoadInput and then Run. LoadInput
// replaces kSmoothFirstEmpty with real column indexes and sets the grid range from the data, so a
// test that wants another range must set it after LoadInput.
class SmootherTest : public SmoothTest {
 protected:
  // A curve smoother over columns 0 (x) and 1 (y), grid into the first empty
  // columns.
  std::unique_ptr<CSmoother> Curve(int type = SMOOTH_LOESS) {
    auto s = std::make_unique<CSmoother>(view_, nullptr);
    s->xColumn = 0;
    s->yColumn = 1;
    s->xGridColumn = kSmoothFirstEmpty;
    s->smoothedColumn = kSmoothFirstEmpty;
    s->wantGrid = 1;
    s->settings->Type = type;
    // With this bandwidth and a proportion of 1 the window takes in all the points, which is why
    // the running average in CellsWithoutANumberAreMissing is the same at each x.
    s->settings->Bandwidth = 2;
    s->settings->Proportion = 1;
    return s;
  }
  // A surface smoother over columns 0 (x), 1 (y) and 2 (z), grid into the
  // first empty columns.
  std::unique_ptr<CSmoother> Surface() {
    // Leaves the method, bandwidth and interval counts at their defaults; a test that depends on
    // them sets them itself.
    auto s = std::make_unique<CSmoother>(view_, nullptr);
    s->dimension = 3;
    s->xColumn = 0;
    s->yColumn = 1;
    s->zColumn = 2;
    s->xGridColumn = s->yGridColumn = s->smoothedColumn = kSmoothFirstEmpty;
    s->wantGrid = 1;
    return s;
  }
};

// The data lie on y = 4x + 2. Four intervals over 0 to 1 give a step of 0.25 and five grid rows,
// one more than the interval count, so row 1 is 4 * 0.25 + 2 = 3.
TEST_F(SmootherTest, CurveGridAccumulatesStepsAndWritesTitledColumns) {
  PutNumbers(0, {0, 0.5, 1});
  PutNumbers(1, {2, 4, 6});
  auto s = Curve();
  s->settings->XIntervals = 4;
  ASSERT_EQ(s->LoadInput(), 1);
  EXPECT_EQ(s->xGridColumn, 2);
  EXPECT_EQ(s->smoothedColumn, 3);
  EXPECT_EQ(s->settings->XGridMin, 0);
  EXPECT_EQ(s->settings->XGridMax, 1);
  ASSERT_EQ(s->Run(), 1);
  ExpectNumbers(Numbers(2), {0, 0.25, 0.5, 0.75, 1});
  ExpectNumbers(Numbers(3), {2, 3, 4, 5, 6});  // loess gives a line back
  EXPECT_EQ(Title(2), "XSmooth");
  EXPECT_EQ(Title(3), "YSmooth");

  // A second run over a narrower range empties the grid columns first.
  s->settings->XIntervals = 2;
  // The range is still 0 to 1 and only the step grows, to 0.5. Rows 3 and 4 of the first run would
  // keep 0.75 and 1 if the columns were not emptied, and the size check would fail.
  ASSERT_EQ(s->Run(), 1);
  ExpectNumbers(Numbers(2), {0, 0.5, 1});
  EXPECT_EQ(Title(3), "YSmooth");
}

// The data form the plane z = x + 10y, which loess reproduces. The grid has (2 + 1) * (3 + 1) = 12
// rows, and the point (i, j) lands in row 3j + i.
TEST_F(SmootherTest, SurfaceGridRunsXFastest) {
  std::vector<double> x, y, z;
  for (int j = 0; j <= 3; ++j)
    for (int i = 0; i <= 2; ++i) {
      x.push_back(i);
      y.push_back(j);
      z.push_back(i + 10.0 * j);
    }
  PutNumbers(0, x);
  PutNumbers(1, y);
  PutNumbers(2, z);
  auto s = Surface();
  s->settings->Type = SMOOTH_LOESS;
  s->settings->Bandwidth = 2;
  s->settings->Proportion = 1;
  // These counts put the grid points exactly on the data points, in the order the data were
  // pushed, so the smoothed column can be compared with z itself.
  s->settings->SurfaceXIntervals = 2;
  s->settings->SurfaceYIntervals = 3;
  ASSERT_EQ(s->LoadInput(), 1);
  EXPECT_EQ(s->settings->YGridMax, 3);
  ASSERT_EQ(s->Run(), 1);
  ExpectNumbers(Numbers(3), {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2});
  ExpectNumbers(Numbers(4), {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3});
  ExpectNumbers(Numbers(5), z);
  EXPECT_EQ(Title(3), "XSmooth");
  EXPECT_EQ(Title(4), "YSmooth");
  EXPECT_EQ(Title(5), "ZSmooth");
}

// A point needs numbers in both x and y to enter the fit: (1 + 9 + 11) / 3 = 7. A prediction needs
// only x, so rows 2 and 3 get 7 without a usable y, while a residual needs y too: 1 - 7 = -6 in
// row 0.
TEST_F(SmootherTest, CellsWithoutANumberAreMissing) {
  std::vector<KCellValue> x(6), y(6);
  for (int i : {0, 2, 3, 4, 5}) x[i].SetNumber(i);
  x[1].SetText("t");
  y[0].SetNumber(1);
  y[1].SetNumber(3);
  y[2].SetLong(5);  // an integer cell is not taken
  y[4].SetNumber(9);
  y[5].SetNumber(11);
  PutCells(0, 0, x);
  PutCells(1, 0, y);
  auto s = Curve(SMOOTH_RUNNING_AVERAGE);
  s->predictedColumn = 2;
  s->residualColumn = 3;
  s->xGridColumn = s->smoothedColumn = kSmoothNoColumn;
  s->wantGrid = 0;
  s->wantResiduals = 1;
  s->finalRun = 1;
  ASSERT_EQ(s->LoadInput(), 1);
  ASSERT_EQ(s->Run(), 1);
  // Points 0, 4 and 5 count: their mean is 7.
  ExpectNumbers(Numbers(2), {7, kEmpty, 7, 7, 7, 7});
  ExpectNumbers(Numbers(3), {-6, kEmpty, kEmpty, kEmpty, 2, 4});
  EXPECT_EQ(Title(2), "Predicted");
  EXPECT_EQ(Title(3), "Residuals");
}

// Row indexes count from 0, so five rows give a range of 0 to 4 and y = 2x + 1. Eight intervals
// make the step 0.5 and the smoothed values 1, 2, ... 9.
TEST_F(SmootherTest, WithoutAnXColumnTheRowIndexIsX) {
  PutNumbers(1, {1, 3, 5, 7, 9});
  auto s = Curve();
  s->xColumn = kSmoothNoColumn;
  s->predictedColumn = 2;
  // With wantResiduals set but no residual column, the predicted values are still written.
  s->residualColumn = kSmoothNoColumn;
  s->wantResiduals = 1;
  s->finalRun = 1;
  ASSERT_EQ(s->LoadInput(), 1);
  EXPECT_EQ(s->settings->XGridMax, 4);
  s->settings->XIntervals = 8;
  ASSERT_EQ(s->Run(), 1);
  ExpectNumbers(Numbers(2), {1, 3, 5, 7, 9});
  ExpectNumbers(Numbers(4), {1, 2, 3, 4, 5, 6, 7, 8, 9});
}

// Column 4 is free but is passed over: the search starts after the highest column in use or
// chosen, here 6, so the two open outputs get 7 and 8.
TEST_F(SmootherTest, FirstEmptyOutputsComeAfterUsedAndChosenColumns) {
  for (LONG c = 0; c < 4; ++c) PutNumbers(c, {1, 2, 3});
  auto s = Curve();
  s->predictedColumn = kSmoothFirstEmpty;
  s->residualColumn = 6;
  s->xGridColumn = kSmoothFirstEmpty;
  s->smoothedColumn = 5;
  ASSERT_EQ(s->LoadInput(), 1);
  EXPECT_EQ(s->predictedColumn, 7);
  EXPECT_EQ(s->xGridColumn, 8);
  EXPECT_EQ(s->residualColumn, 6);
  // The flag keeps the fact that the column was picked, since predictedColumn now holds a plain
  // index.
  EXPECT_EQ(s->predictedWasFirstEmpty, 1);
  EXPECT_EQ(s->residualWasFirstEmpty, 0);
}

TEST_F(SmootherTest, TitlesInUseGetANumber) {
  PutNumbers(0, {0, 1, 2});
  PutNumbers(1, {0, 1, 2});
  // Columns 5 and 6 have a title but no data, and their titles still count as taken. "Predicted"
  // and "Predicted 1" are used, so the next free number is 2.
  ASSERT_EQ(table_->SetColumnTitle(5, "Predicted"), S_OK);
  ASSERT_EQ(table_->SetColumnTitle(6, "Predicted 1"), S_OK);
  auto s = Curve();
  s->wantGrid = 0;
  s->predictedColumn = 2;
  s->residualColumn = 3;
  s->wantResiduals = 1;
  s->finalRun = 1;
  ASSERT_EQ(s->LoadInput(), 1);
  ASSERT_EQ(s->Run(), 1);
  EXPECT_EQ(Title(2), "Predicted 2");
  EXPECT_EQ(Title(3), "Residuals");
}

TEST_F(SmootherTest, PreviewsNeverWritePointOutputs) {
  PutNumbers(0, {0, 1, 2});
  PutNumbers(1, {0, 1, 2});
  auto s = Curve();
  s->predictedColumn = 4;
  s->residualColumn = 5;
  s->wantResiduals = 1;
  ASSERT_EQ(s->LoadInput(), 1);
  ASSERT_EQ(s->Run(), 1);
  EXPECT_EQ(table_->GetColumnLength(4), 0);
  EXPECT_EQ(table_->GetColumnLength(5), 0);
  EXPECT_EQ(s->xGridColumn, 6);  // after the chosen output columns
  // The default of 100 intervals gives 101 grid points.
  EXPECT_EQ(table_->GetColumnLength(6), 101);
  // Turning the same smoother into a final run needs no second LoadInput.
  s->finalRun = 1;
  ASSERT_EQ(s->Run(), 1);
  ExpectNumbers(Numbers(4), {0, 1, 2});
  ExpectNumbers(Numbers(5), {0, 0, 0});
}

TEST_F(SmootherTest, EmptyOrReversedGridFailsBeforeEvaluatingAndIsNotRecorded) {
  PutNumbers(0, {0, 1, 2});
  PutNumbers(1, {0, 1, 2});
  StartRecording();
  auto s = Curve();
  ASSERT_EQ(s->LoadInput(), 1);
  // A range of zero width is refused just like a reversed one. Both are set after LoadInput, which
  // would otherwise overwrite them with 0 and 2.
  s->settings->XGridMin = s->settings->XGridMax = 1;
  EXPECT_EQ(s->Run(), 0);
  s->settings->XGridMin = 2;
  s->settings->XGridMax = 0;
  EXPECT_EQ(s->Run(), 0);
  EXPECT_EQ(table_->GetColumnLength(2), 0);
  EXPECT_EQ(recorder_.m_strText, "");
}

TEST_F(SmootherTest, GridTooLargeToHoldFailsTheRun) {
  // Interval counts the options dialog takes: a surface of 4e18 points.
  PutNumbers(0, {0, 1, 2});
  PutNumbers(1, {0, 2, 1});
  PutNumbers(2, {1, 2, 3});
  auto s = Surface();
  ASSERT_EQ(s->LoadInput(), 1);
  // Each count fits a signed 32-bit integer, but their product does not. The run must report
  // failure by returning 0 and leave the grid column untouched.
  s->settings->SurfaceXIntervals = s->settings->SurfaceYIntervals = 2000000000;
  EXPECT_EQ(s->Run(), 0);
  EXPECT_EQ(table_->GetColumnLength(3), 0);
}

TEST_F(SmootherTest, UndoingPreviewsGivesAChosenGridColumnItsDataBack) {
  PutNumbers(0, {0, 1, 2});
  PutNumbers(1, {0, 1, 2});
  PutNumbers(2, {7, 8, 9, 10});
  ASSERT_EQ(table_->SetColumnTitle(2, "Kept"), S_OK);
  auto s = Curve();
  s->xGridColumn = 2;
  ASSERT_EQ(s->LoadInput(), 1);
  ASSERT_EQ(s->Run(), 1);
  // Two previews in a row: the undo must go back to the data from before the first one, not to the
  // first preview's output.
  ASSERT_EQ(s->Run(), 1);
  ASSERT_EQ(Title(2), "XSmooth");
  s->UndoPreview();
  ExpectNumbers(Numbers(2), {7, 8, 9, 10});
  EXPECT_EQ(Title(2), "Kept");
  EXPECT_EQ(table_->GetColumnLength(3), 0);  // the first empty column stays empty
  EXPECT_EQ(Title(3), "");
}

TEST_F(SmootherTest, FailedEvaluationWritesNothingButEmptiesTheGridAndIsRecorded) {
  PutNumbers(0, {0, 1, 2});
  PutNumbers(1, {0, 1, 2});
  auto s = Curve();
  ASSERT_EQ(s->LoadInput(), 1);
  ASSERT_EQ(s->Run(), 1);
  ASSERT_EQ(Title(2), "XSmooth");
  // Recording starts after the good run, so the recorded text can only come from the failing one.
  StartRecording();
  s->settings->Type = 8;  // no such method: the engine has no kernel
  // A second smoother aimed at the columns the first one filled, so finding them empty and
  // untitled shows that the failed run cleared them.
  CSmoother fresh(view_, nullptr);
  fresh.xColumn = 0;
  fresh.yColumn = 1;
  fresh.xGridColumn = 2;
  fresh.smoothedColumn = 3;
  fresh.wantGrid = 1;
  fresh.settings->Type = 8;
  // Loading accepts the unknown type; only Run fails on it.
  ASSERT_EQ(fresh.LoadInput(), 1);
  EXPECT_EQ(fresh.Run(), 0);
  EXPECT_EQ(table_->GetColumnLength(2), 0);
  EXPECT_EQ(table_->GetColumnLength(3), 0);
  EXPECT_EQ(Title(2), "");
  EXPECT_NE(recorder_.m_strText.find("Smoother.Type = 8\r\n"), std::string::npos);
}

TEST_F(SmootherTest, RunIsRecordedAsSmootherStatements) {
  PutNumbers(0, {0, 1, 2});
  PutNumbers(1, {0, 1, 2});
  StartRecording();
  auto s = Curve(SMOOTH_NEGATIVE_EXPONENTIAL);
  s->predictedColumn = 6;
  s->residualColumn = kSmoothNoColumn;
  s->wantResiduals = 1;
  s->finalRun = 1;
  s->settings->Proportion = 0.25;
  s->settings->Degree = 2;
  s->settings->OutlierRejection = 1;
  s->plotOptions = kSmoothCreateGraph;
  ASSERT_EQ(s->LoadInput(), 1);
  ASSERT_EQ(s->Run(), 1);
  // The whole text is compared, so statement order, CRLF endings and six decimals all matter.
  // Columns are recorded counting from 1: x, y and predicted 0, 1 and 6 become 1, 2 and 7. No
  // residual column is recorded as -1, and an x grid column left to the first empty one as 0, not
  // as the index LoadInput picked.
  EXPECT_EQ(recorder_.m_strText,
            "Dim Smoother As Object\r\n"
            "Set Smoother = ActiveDocument.CurrentDataItem.CreateSmoother\r\n"
            "Smoother.SetSourceColumns(1, 2, 0)\r\n"
            "Smoother.PredictedColumn = 7\r\n"
            "Smoother.ResidualColumn = -1\r\n"
            "Smoother.XGridColumn = 0\r\n"
            "Smoother.YGridColumn = 0\r\n"
            "Smoother.Type = 0\r\n"
            "Smoother.Degree = 2\r\n"
            "Smoother.OutlierRejection = 1\r\n"
            "Smoother.Proportion = 0.250000\r\n"
            "Smoother.XGridMin = 0.000000\r\n"
            "Smoother.XGridMax = 2.000000\r\n"
            "Smoother.XIntervals = 100\r\n"
            "Smoother.Bandwidth = 2\r\n"
            "Smoother.AddToGraph = 0\r\n"
            "Smoother.CreateGraph = 1\r\n"
            "Smoother.PlotRawData = 0\r\n"
            "Smoother.Run\r\n");
}

}  // namespace
