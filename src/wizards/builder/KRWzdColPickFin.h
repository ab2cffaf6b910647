// KRWzdColPickFin: the finish object's picked columns, plot by plot. Each
// plot holds three parallel lists: position i is one pick (column code,
// first row, last row). Rows 0 to 0x7FFFFFFF mean the whole column. Plots
// are selected in increasing order from 0; selecting the index one past the
// last makes a new, empty plot. The building is left to derived objects.
#pragma once

#include <vector>

#include "engines/graphwzd/graphwzd.h"

class KDataTable;

// Column codes of a pick besides 0-based worksheet columns.
constexpr LONG kWzdNewColumnBase = 0x08000000;  // plus n: a column still to be made
constexpr LONG kWzdFirstEmptyColumn = 0x0FFFFFFD;
constexpr LONG kWzdUnassignedRole = 0x0FFFFFFE;
constexpr LONG kWzdWholeColumnLast = 0x7FFFFFFF;

class KRWzdColPickFin : public WzdFinish {
 public:
  explicit KRWzdColPickFin(WzdBaseDataSource* source);
  ~KRWzdColPickFin() override;
  KRWzdColPickFin(const KRWzdColPickFin&) = delete;
  KRWzdColPickFin& operator=(const KRWzdColPickFin&) = delete;

  // Selects plot 0 and takes the data table of the source's view; FALSE
  // when the source has no worksheet view.
  BOOL Init() override;
  WzdBaseDataSource* GetDataSource() override { return m_pSource; }
  int GetPlotCount() override { return static_cast<int>(m_plots.size()); }
  BOOL SetColumn(int position, LONG code, LONG firstRow, LONG lastRow) override;
  BOOL GetColumn(int position, LONG* code, LONG* firstRow, LONG* lastRow) override;
  // -1 empties the current plot.
  void RemoveColumn(int position) override;
  int GetColumnCount() override;
  void SelectPlot(int index) override;
  int GetCurrentPlot() override { return m_nCurrentPlot; }
  LONG GetColumnCode(int position) override;

  KDataTable* GetDataTable() const { return m_pTable; }
  void SetDataTable(KDataTable* table) { m_pTable = table; }

 protected:
  struct Picks {
    std::vector<LONG> codes, firstRows, lastRows;
  };
  // The current plot's picks (null before a plot is selected).
  Picks* Current();
  Picks* PlotPicks(int index);

  WzdBaseDataSource* m_pSource;
  KDataTable* m_pTable = nullptr;
  std::vector<Picks> m_plots;
  int m_nCurrentPlot = -1;
};
