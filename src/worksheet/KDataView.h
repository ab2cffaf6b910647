// The data view: the common base of the windows that show a worksheet. It
// adds to the pickee view what callers use without knowing which kind of
// worksheet a window holds: the cell selection, cell formats, insert and
// delete, the undo text, the data table, and the view side of the column
// wizards' protocol. The base answers with nothing done; the worksheet views
// override it.
#pragma once

#include "foundation/KCellValue.h"
#include "notebook/KItemView.h"
#include "worksheet/KColWizGuru.h"

// Modes of DeleteCells and InsertCells.
constexpr int kDeleteShiftUp = 1;
constexpr int kInsertShiftDown = 2;
constexpr int kDeleteShiftLeft = 3;
constexpr int kInsertShiftRight = 4;

class KDataView : public KPickeeView {
  DECLARE_DYNCREATE(KDataView)
  DECLARE_MESSAGE_MAP()
 public:
  KDataView() = default;

  CView* GetDataView() override { return this; }
  // The cell rectangle: left column, top row, right column, bottom row.
  virtual int GetSelection(RECT* rect);
  virtual void SetSelection(const RECT* rect) {}
  virtual HWND GetGridWindow() { return nullptr; }
  virtual void SetActiveCell(LONG row, LONG column) {}
  virtual int GetRangeFormat(const RECT* rect, char* buffer, int size);
  virtual int SetRangeFormat(const RECT* rect, const char* format) { return 0; }
  virtual void DeleteCells(const RECT* rect, int mode) {}
  virtual void InsertCells(const RECT* rect, int mode) {}
  virtual void SetUndoText(UINT stringId) {}
  virtual void FinishGuru() { EndGuru(); }
  virtual int CreateGuruGraph() { return 1; }
  virtual void EndGuru();
  virtual CObject* GetGuruPageItem() { return nullptr; }

  LRESULT OnCancelGuru(WPARAM, LPARAM);
  LRESULT OnGuruFinished(WPARAM, LPARAM);
  LRESULT OnForwardToWizard(WPARAM, LPARAM);

  // Cells of a column from first to last row (cut at the column's end), or
  // null; the caller frees the array with delete[].
  KCellValue* ReadColumnCells(LONG column, LONG firstRow, LONG lastRow, LONG* count);
  // 1 when the data table took the cells.
  int WriteColumnCells(const KCellValue* cells, LONG count, LONG column, LONG firstRow);
  // 1 when this view is the current worksheet view of the active notebook.
  int IsActiveDocumentView();
};
