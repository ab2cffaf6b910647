// KWorksheetDataTable: the data table over one native worksheet of the grid
// engine. Cells move in blocks of at most 100; the worksheet's column and row
// titles appear as named ranges.
#pragma once

#include <vector>

#include "engines/grid/grid.h"
#include "foundation/KDataTable.h"

constexpr LONG KWDT_MAX_ROWS = GRID_MAX_ROWS;        // 32,000,000
constexpr LONG KWDT_MAX_COLUMNS = GRID_MAX_COLUMNS;  // 32,000
constexpr LONG KWDT_BLOCK_CELLS = 100;
constexpr UINT KWDT_GRID_MESSAGE = 0xD00;
constexpr WPARAM KWDT_GRID_MAXEXTENT = 116;  // block of 12 integers: 8th last column, 9th last row
constexpr WPARAM KWDT_GRID_UNDOTEXT = 189;   // the undo text; 0 ends the undo and redo steps before

// The worksheet's handle and window, and whether the engine failed.
class KWorksheetAccess {
 public:
  KWorksheetAccess(GRIDDATA worksheet, HWND gridWindow)
      : m_hWorksheet(worksheet), m_hGridWindow(gridWindow), m_bFailed(worksheet == 0) {}
  virtual ~KWorksheetAccess() { m_bFailed = TRUE; }

  // Clears `columnCount` columns from `firstColumn`, rows `firstRow` to
  // `lastRow` (cut at the last used row + 1), with screen updating off.
  // Nonzero when the access has failed.
  LONG ClearColumns(LONG firstColumn, LONG columnCount, LONG firstRow, LONG lastRow);
  void SetFailed() { m_bFailed = TRUE; }

  GRIDDATA m_hWorksheet;
  HWND m_hGridWindow;
  BOOL m_bFailed;
};

// Column and row titles of the worksheet first, then ranges of the list's own.
class KWorksheetNamedRangeList : public KNamedRangeList {
 public:
  explicit KWorksheetNamedRangeList(GRIDDATA worksheet) : m_hWorksheet(worksheet) {}
  ~KWorksheetNamedRangeList() override;

  HRESULT Add(LPCSTR name, const RECT& rect) override;
  HRESULT Remove(const RECT& rect) override;
  KNamedRange* GetFirst() override;
  KNamedRange* GetNext(KNamedRange* entry) override;
  INT GetName(const RECT& rect, LPSTR buffer, INT size) override;
  HRESULT Find(LPCSTR name, RECT* rect) override;

  void Detach() { m_hWorksheet = 0; }

 private:
  KNamedRange* ColumnTitleEntry(LONG from, KNamedRange* reuse);
  KNamedRange* RowTitleEntry(LONG from, KNamedRange* reuse);
  KNamedRange* TitleEntry(bool columns, LONG index, KNamedRange* reuse);
  void FreeTemporary(KNamedRange* entry);
  bool IsTemporary(KNamedRange* entry) const;

  GRIDDATA m_hWorksheet;
  std::vector<KNamedRange*> m_temporary;  // title entries handed out by walks
};

class KWorksheetDataTable : public KDataTable {
 public:
  // `worksheet` 0 takes the engine's current worksheet (and no window).
  KWorksheetDataTable(GRIDDATA worksheet, HWND gridWindow, BOOL owns);
  ~KWorksheetDataTable() override;

  KDataTable* CopyFrom(KDataTable* source) override;
  HRESULT PutCells(LONG row, LONG column, const KCellValue* cells, LONG count) override;
  HRESULT GetCells(LONG row, LONG column, KCellValue* cells, LONG count) override;
  LONG GetColumnLength(LONG column) override;
  void GetMaxSize(LONG* rows, LONG* columns) override;
  LONG Reserved1() override { return 0; }
  LONG Reserved2() override { return 0; }
  LONG Reserved3(LONG) override { return 0; }
  LONG ReleaseData() override;
  LONG DetachData() override;
  LONG GetRowCount() override;
  LONG GetColumnCount() override;
  INT GetKind() override { return KDT_KIND_WORKSHEET; }

  KWorksheetAccess& Access() { return m_access; }
  // Ends the window's undo and redo steps before (for changes made outside
  // its undo); nothing without a window.
  void StopUndo();

 private:
  void Init(BOOL owns);

  KWorksheetAccess m_access;
};
