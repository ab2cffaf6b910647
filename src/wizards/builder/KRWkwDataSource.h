// KRWkwDataSource: the Graph Wizard's data source over a worksheet window
// (native or Excel) and its data table. A title list, when given, names the
// columns instead of the worksheet and stands in for the view's selection.
#pragma once

#include <string>
#include <vector>

#include "engines/graphwzd/graphwzd.h"

class KDataView;
class KDataTable;

class KRWkwDataSource : public WzdBaseDataSource {
 public:
  KRWkwDataSource() = default;
  KRWkwDataSource(KDataView* view, KDataTable* table, HWND grid) { Init(view, table, grid); }
  ~KRWkwDataSource() override = default;

  HWND GetGridWindow() override { return m_hGrid; }
  void EndViewGuru() override;
  int GetColumnTitle(LONG column, std::string& title, LONG firstRow, LONG lastRow) override;
  CView* GetView() override;
  int GetSelectionExtent(LONG* firstRow, LONG* lastRow, LONG* firstColumn, LONG* lastColumn) override;
  int GetLastCell(LONG* lastRow, LONG* lastColumn) override;
  void FillColumnCombo(HWND combo) override;
  int AllowsPair(LONG, LONG) override { return 1; }
  BOOL IsEmpty() override;
  virtual void Init(KDataView* view, KDataTable* table, HWND grid);
  virtual void SetTitleList(const std::vector<std::string>* titles) { m_pTitles = titles; }

  KDataTable* GetDataTable() const { return m_pTable; }

 private:
  HWND m_hGrid = nullptr;
  KDataView* m_pView = nullptr;
  KDataTable* m_pTable = nullptr;
  const std::vector<std::string>* m_pTitles = nullptr;
};
