// Ternary normalisation and 3D mesh interpolation over a worksheet's data
// table: the columns written, the rows they cover and the statements
// recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engines/grid/grid.h"
#include "foundation/KMemoryDataTable.h"
#include "foundation/KWorksheetDataTable.h"
#include "recorder/CRecorder.h"
#include "wizards/columns/InterpMesh.h"
#include "wizards/columns/KNormalizeTernary.h"

namespace {

constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();  // a cell left empty

class ColumnDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GridStart(nullptr));
    data_ = GridCreateData();
    ASSERT_NE(data_, 0u);
    table_ = std::make_unique<KWorksheetDataTable>(data_, nullptr, FALSE);
  }
  void TearDown() override {
    table_.reset();
    GridReleaseData(data_, nullptr);
  }

  void Put(LONG column, const std::vector<double>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (std::isnan(values[i])) continue;
      KCellValue cell;
      cell.SetNumber(values[i]);
      ASSERT_EQ(table_->PutCells(static_cast<LONG>(i), column, &cell, 1), 0);
    }
  }
  void PutText(LONG column, LONG row, const char* text) {
    KCellValue cell;
    cell.SetText(text);
    ASSERT_EQ(table_->PutCells(row, column, &cell, 1), 0);
  }
  // The column's cells as numbers: NaN for a missing cell, and the
  // missing-cell count through `missing`.
  std::vector<double> Column(LONG column, int* missing = nullptr) {
    LONG n = table_->GetColumnLength(column);
    std::vector<KCellValue> cells(static_cast<size_t>(n));
    if (n) {
      EXPECT_EQ(table_->GetCells(0, column, cells.data(), n), 0);
    }
    std::vector<double> out;
    if (missing) *missing = 0;
    for (const KCellValue& c : cells) {
      if (c.GetType() == KCellValue::Missing && missing) ++*missing;
      out.push_back(c.IsNumber() ? c.GetDouble() : std::numeric_limits<double>::quiet_NaN());
    }
    return out;
  }

  GRIDDATA data_ = 0;
  std::unique_ptr<KWorksheetDataTable> table_;
};

// --- ternary normalisation -------------------------------------------------

// A and C hold 10 rows, B 12: every row up to the longest column is written,
// and rows missing a value (past a column's end, a text, a zero sum) become
// missing cells in all three outputs.
TEST_F(ColumnDataTest, TernaryRowsAreScaledToTheirSum) {
  std::vector<double> a{1, 2, 0, 3, 1, 1, 1, 1, 1, 0}, b{1, 2, 0, 1, 1, 1, 1, 1, 1, 0, 5, 6}, c{2, 4, 0, 0, 1, 1, 1, 1, 1, 0};
  Put(0, a);
  Put(1, b);
  Put(2, c);
  PutText(2, 4, "n/a");
  ASSERT_EQ(NormalizeTernaryData(0, 1, 2, 3, 4, 5, 100.0, table_.get(), nullptr, nullptr, nullptr), kTernaryDone);

  int missing = 0;
  std::vector<double> outA = Column(3, &missing), outB = Column(4), outC = Column(5);
  ASSERT_EQ(outA.size(), 12u);
  EXPECT_EQ(outA[0], 25);
  EXPECT_EQ(outB[0], 25);
  EXPECT_EQ(outC[0], 50);
  EXPECT_EQ(outA[3], 75);
  EXPECT_EQ(outC[3], 0);
  // Row 2 and 9 sum to zero, row 4 holds a text, rows 10 and 11 lack A and C.
  for (size_t row : {2u, 4u, 9u, 10u, 11u}) {
    EXPECT_TRUE(std::isnan(outA[row]) && std::isnan(outB[row]) && std::isnan(outC[row])) << row;
  }
  EXPECT_EQ(missing, 5);
}

// The outputs may be the inputs: every input is read before anything is
// written. The unitary scale gives fractions; the statement is recorded.
TEST_F(ColumnDataTest, TernaryOutputsMayReplaceTheInputs) {
  Put(0, {1, 3});
  Put(1, {1, 0});
  Put(2, {2, 1});
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  EXPECT_EQ(NormalizeTernaryData(0, 1, 2, 0, 1, 2, 1.0, table_.get(), nullptr, nullptr, nullptr), kTernaryDone);
  SetActiveRecorder(nullptr);
  EXPECT_EQ(Column(0), (std::vector<double>{0.25, 0.75}));
  EXPECT_EQ(Column(1), (std::vector<double>{0.25, 0}));
  EXPECT_EQ(Column(2), (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(recorder.m_strText,
            "ActiveDocument.CurrentDataItem.NormalizeTernaryData(0, 1, 2, 0, 1, 2, 1.000000)\r\n");
}

TEST_F(ColumnDataTest, TernaryWithoutATableOrWithARefusingTableChangesNothing) {
  EXPECT_EQ(NormalizeTernaryData(0, 1, 2, 3, 4, 5, 100.0, nullptr, nullptr, nullptr, nullptr), kTernaryNoTable);
  // A table of three columns cannot take the outputs beside them.
  KMemoryDataTable small(1, 3);
  for (LONG c = 0; c < 3; ++c) {
    KCellValue cell;
    cell.SetNumber(c + 1);
    ASSERT_EQ(small.PutCells(0, c, &cell, 1), 0);
  }
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  EXPECT_EQ(NormalizeTernaryData(0, 1, 2, 3, 4, 5, 100.0, &small, nullptr, nullptr, nullptr), kTernaryNotWritten);
  SetActiveRecorder(nullptr);
  EXPECT_TRUE(recorder.m_strText.empty());
}

// A destination past the worksheet's last column is refused before anything
// is written, and the worksheet still takes the next operation.
TEST_F(ColumnDataTest, DestinationsPastTheLastColumnAreRefusedWithoutHarm) {
  Put(0, {1, 0});
  Put(1, {1, 2});
  Put(2, {2, 2});
  LONG rows = 0, columns = 0;
  table_->GetMaxSize(&rows, &columns);
  EXPECT_EQ(NormalizeTernaryData(0, 1, 2, 3, columns, 5, 100.0, table_.get(), nullptr, nullptr, nullptr),
            kTernaryNotWritten);
  EXPECT_EQ(InterpolateMesh(2, 2, 0, 1, 0, 1, 2, 0, 1, 2, 3, 4, columns + 7, table_.get(), nullptr, nullptr, nullptr,
                            nullptr),
            0);
  EXPECT_EQ(table_->GetColumnLength(3), 0);
  ASSERT_EQ(NormalizeTernaryData(0, 1, 2, 3, 4, 5, 100.0, table_.get(), nullptr, nullptr, nullptr), kTernaryDone);
  EXPECT_EQ(Column(3), (std::vector<double>{25, 0}));
  ASSERT_EQ(InterpolateMesh(2, 2, 0, 1, 0, 1, 2, 0, 1, 2, 6, 7, 8, table_.get(), nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(Column(6), (std::vector<double>{0, 0, 1, 1}));
}

// --- mesh interpolation ----------------------------------------------------

// Two X nodes by three Y nodes: X outer, Y inner, six rows.
TEST_F(ColumnDataTest, MeshNodesRunXOuterAndYInner) {
  Put(0, {0, 1});
  Put(1, {0, 2});
  Put(2, {5, 7});
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  ASSERT_EQ(InterpolateMesh(2, 3, 0, 1, 0, 2, 2, 0, 1, 2, 3, 4, 5, table_.get(), nullptr, nullptr, nullptr, nullptr), 1);
  SetActiveRecorder(nullptr);
  EXPECT_EQ(Column(3), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(Column(4), (std::vector<double>{0, 1, 2, 0, 1, 2}));
  std::vector<double> z = Column(5);
  ASSERT_EQ(z.size(), 6u);
  // (0,0) and (1,2) lie on the data; (0,1) is 1 and sqrt(2) away from them:
  // weights 1 and 1/2 at w = 2.
  EXPECT_EQ(z[0], 5);
  EXPECT_EQ(z[5], 7);
  EXPECT_DOUBLE_EQ(z[1], (5 * 1.0 + 7 * 0.5) / 1.5);
  // The routine records nothing; the dialog does.
  EXPECT_TRUE(recorder.m_strText.empty());
}

// A node on a data point takes its Z even with other points close by; empty
// and text cells leave their row out; the longest source column sets how
// many rows are read; weight 0 gives the plain mean.
TEST_F(ColumnDataTest, MeshNodesWeighTheUsablePoints) {
  Put(0, {0, 0.001, 5, kEmpty, 2, 0, 0, 0, 0, 0});
  Put(1, {0, 0, 5, 1, 2, 0, 0, 0, 0, 0, 0, 9});
  Put(2, {10, 1000, 20, 99, 30, 10, 10, 10});
  PutText(0, 4, "x");
  // X has 10 rows, Y 12, Z 8: row 11 is read and left out (no X or Z).
  ASSERT_EQ(InterpolateMesh(2, 2, 0, 5, 0, 5, 0, 0, 1, 2, 3, 4, 5, table_.get(), nullptr, nullptr, nullptr, nullptr), 1);
  std::vector<double> z = Column(5);
  ASSERT_EQ(z.size(), 4u);
  EXPECT_EQ(z[0], 10);  // (0, 0) is a data point
  EXPECT_EQ(z[3], 20);  // (5, 5) too
  // (0, 5) and (5, 0): the mean of rows 0, 1, 2, 5, 6, 7 (rows 3 and 4
  // have no X, rows 8 to 11 no Z).
  const double mean = (10 + 1000 + 20 + 10 + 10 + 10) / 6.0;
  EXPECT_DOUBLE_EQ(z[1], mean);
  EXPECT_DOUBLE_EQ(z[2], mean);
}

TEST_F(ColumnDataTest, MeshRefusesFewerThanTwoNodesOrNoTable) {
  Put(0, {0, 1});
  Put(1, {0, 1});
  Put(2, {1, 2});
  struct Case {
    LONG nx, ny;
  } cases[] = {{1, 5}, {5, 1}, {0, 0}, {-3, 4}, {100000, 100000}};
  for (const Case& c : cases) {
    EXPECT_EQ(InterpolateMesh(c.nx, c.ny, 0, 1, 0, 1, 2, 0, 1, 2, 3, 4, 5, table_.get(), nullptr, nullptr, nullptr,
                              nullptr),
              0)
        << c.nx << " x " << c.ny;
  }
  EXPECT_EQ(table_->GetColumnLength(3), 0);
  EXPECT_EQ(InterpolateMesh(2, 2, 0, 1, 0, 1, 2, 0, 1, 2, 3, 4, 5, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

// With no usable point a node's Z is missing.
TEST_F(ColumnDataTest, MeshWithoutUsablePointsWritesMissingZ) {
  PutText(0, 0, "a");
  Put(1, {1});
  Put(2, {1});
  ASSERT_EQ(InterpolateMesh(2, 2, 0, 1, 0, 1, 2, 0, 1, 2, 3, 4, 5, table_.get(), nullptr, nullptr, nullptr, nullptr), 1);
  int missing = 0;
  Column(5, &missing);
  EXPECT_EQ(missing, 4);
  EXPECT_EQ(Column(3), (std::vector<double>{0, 0, 1, 1}));
}

TEST_F(ColumnDataTest, ColumnRangeTakesTheFiniteNumbers) {
  Put(0, {kEmpty, 3, -2.5, 7});
  PutText(0, 4, "99");
  EXPECT_EQ(ColumnMinimum(table_.get(), 0), -2.5);
  EXPECT_EQ(ColumnMaximum(table_.get(), 0), 7);
  PutText(1, 0, "text");
  EXPECT_EQ(ColumnMinimum(table_.get(), 1), 0);
  EXPECT_EQ(ColumnMaximum(table_.get(), 2), 0);
  EXPECT_EQ(ColumnMaximum(nullptr, 0), 0);
}

// A macro's mesh dispatches messages while it runs. The user closing the
// worksheet meanwhile (its window goes, then its table) stops the run, which
// touches the freed table no more.
std::unique_ptr<KWorksheetDataTable>* gClosingTable = nullptr;

LRESULT ClosingWorksheetProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_USER) {
    DestroyWindow(hwnd);
    gClosingTable->reset();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, w, l);
}

TEST_F(ColumnDataTest, ClosingTheWorksheetDuringAMeshStopsIt) {
  Put(0, std::vector<double>(40, 1));
  Put(1, std::vector<double>(40, 2));
  Put(2, std::vector<double>(40, 3));
  WNDCLASSA wc{};
  wc.lpfnWndProc = ClosingWorksheetProc;
  wc.lpszClassName = "ClosingWorksheet";
  RegisterClassA(&wc);
  HWND worksheet = CreateWindowExA(0, "ClosingWorksheet", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(worksheet, nullptr);
  gClosingTable = &table_;
  PostMessageA(worksheet, WM_USER, 0, 0);
  KWorksheetDataTable* table = table_.get();
  EXPECT_EQ(InterpolateMesh(5, 5, 0, 1, 0, 1, 2, 0, 1, 2, 3, 4, 5, table, nullptr, nullptr, nullptr, nullptr, worksheet),
            0);
  EXPECT_FALSE(IsWindow(worksheet));
  EXPECT_EQ(table_, nullptr);
  gClosingTable = nullptr;
}

}  // namespace
