// The worksheet item's notebook (one worksheet with its view) for the
// smoothing tests, with helpers that fill and read worksheet columns.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "recorder/CRecorder.h"
#include "tests/worksheet/item_fixture.h"
#include "worksheet/KDataView.h"

namespace smooth_test {

// Gives the smoothing tests a worksheet whose view and data table are ready to use, with helpers
// that write cells, read them back and switch on recording. SetUp takes view_ from the worksheet
// item and table_ from that view, so a derived SetUp has to run this one before it fills columns.
// Neither pointer is deleted here.
class SmoothTest : public worksheet_test::WorksheetItemTest {
 protected:
  void SetUp() override {
    WorksheetItemTest::SetUp();
    ASSERT_NE(worksheet_, nullptr);
    view_ = dynamic_cast<KDataView*>(worksheet_->GetView());
    ASSERT_NE(view_, nullptr);
    table_ = view_->GetDataTable();
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    // recorder_ is a member of the fixture, so the active pointer is cleared before the recorder
    // is destroyed with it.
    SetActiveRecorder(nullptr);
    WorksheetItemTest::TearDown();
  }

  void PutNumbers(LONG column, const std::vector<double>& values) {
    std::vector<KCellValue> cells(values.size());
    for (size_t i = 0; i < values.size(); ++i) cells[i].SetNumber(values[i]);
    ASSERT_EQ(table_->PutCells(0, column, cells.data(), static_cast<LONG>(cells.size())), S_OK);
  }
  void PutCells(LONG column, LONG row, const std::vector<KCellValue>& cells) {
    ASSERT_EQ(table_->PutCells(row, column, cells.data(), static_cast<LONG>(cells.size())), S_OK);
  }
  // The column's numbers; NaN for a cell that holds none.
  std::vector<double> Numbers(LONG column) {
    const LONG n = table_->GetColumnLength(column);
    // A negative length is clamped to 0 first, since the cast to size_t would turn -1 into a huge
    // size.
    std::vector<KCellValue> cells(static_cast<size_t>(std::max<LONG>(n, 0)));
    if (n > 0) table_->GetCells(0, column, cells.data(), n);
    std::vector<double> values;
    for (const KCellValue& c : cells) values.push_back(c.IsNumber() ? c.GetDouble() : std::nan(""));
    return values;
  }
  std::string Title(LONG column) {
    char buffer[256] = {};
    table_->GetColumnTitle(column, buffer, sizeof buffer);
    return buffer;
  }
  void StartRecording() {
    recorder_.m_bRecording = 1;
    SetActiveRecorder(&recorder_);
  }

  KDataView* view_ = nullptr;
  KDataTable* table_ = nullptr;
  CRecorder recorder_;
};

}  // namespace smooth_test
