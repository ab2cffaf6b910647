// A notebook with one worksheet and its view, a data source over the view,
// and helpers that read back what a graph page holds.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KWorksheetDataTable.h"
#include "tests/worksheet/item_fixture.h"
#include "wizards/builder/KRWkwDataSource.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "worksheet/KDataView.h"

namespace graphwizard_test {

inline PAGEHANDLE Child(PAGEHANDLE object, LONG listId, LONG index) {
  return static_cast<PAGEHANDLE>(PageGetObjectAttribute(object, listId, index));
}

inline std::string Text(PAGEHANDLE object, LONG id) {
  char buffer[PAGE_TEXT_CHARS] = {};
  PageGetTextAttribute(object, id, buffer, sizeof buffer);
  return buffer;
}

inline LONG Attr(PAGEHANDLE object, LONG id, PAGEVALUE in = 0) {
  return static_cast<LONG>(PageGetObjectAttribute(object, id, in));
}

// The plot's column sets: the worksheet column of each dimension (1 to
// `dimensions`) of every set.
inline std::vector<std::vector<LONG>> PlotSets(PAGEHANDLE plot, int dimensions) {
  std::vector<std::vector<LONG>> sets;
  for (LONG i = 0;; ++i) {
    auto tuple = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 843, i));
    if (!tuple) break;
    std::vector<LONG> columns;
    for (LONG d = 1; d <= dimensions; ++d) {
      PageSetObjectAttribute(tuple, 2307, d);
      columns.push_back(static_cast<LONG>(PageGetObjectAttribute(tuple, 2312, 0)));
    }
    PageSetObjectAttribute(tuple, 2307, 1);
    sets.push_back(columns);
  }
  return sets;
}

class BuilderTest : public worksheet_test::WorksheetItemTest {
 protected:
  void SetUp() override {
    WorksheetItemTest::SetUp();
    view_ = dynamic_cast<KDataView*>(worksheet_->GetView());
    ASSERT_NE(view_, nullptr);
    table_ = worksheet_->GetDataTable();
    ASSERT_NE(table_, nullptr);
    source_.Init(view_, table_, view_->GetGridWindow());
  }

  void Put(LONG column, const std::vector<double>& values) {
    for (size_t r = 0; r < values.size(); ++r) {
      KCellValue cell;
      cell.SetNumber(values[r]);
      table_->PutCells(static_cast<LONG>(r), column, &cell, 1);
    }
  }
  double Cell(LONG row, LONG column) {
    KCellValue cell;
    table_->GetCells(row, column, &cell, 1);
    return cell.IsNumber() ? cell.GetDouble() : -12345.0;
  }
  // Whole-column picks of plot `plot`.
  static void Pick(KRWzdColPickFin& finish, int plot, const std::vector<LONG>& columns) {
    finish.SelectPlot(plot);
    for (size_t i = 0; i < columns.size(); ++i)
      finish.SetColumn(static_cast<int>(i), columns[i], 0, kWzdWholeColumnLast);
  }
  // The graph pages attached to the worksheet.
  std::vector<KItem*> Pages() { return worksheet_->GetAttachedPages(); }
  PAGEHANDLE PageOf(size_t i) {
    auto* page = dynamic_cast<KPageClientItem*>(Pages().at(i));
    return page ? page->GetPage() : 0;
  }

  KDataView* view_ = nullptr;
  KDataTable* table_ = nullptr;
  KRWkwDataSource source_;
};

}  // namespace graphwizard_test
