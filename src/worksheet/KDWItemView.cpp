/*
 * Shows a worksheet by hosting a grid child window and turning window messages, menu commands and
 * calls from other code into requests to that grid. The view holds no cells: range operations ask
 * the grid for its data handle and then call the grid engine with it. A creation method must run
 * first, because it stores the window handle that is checked at each send; without a live grid a
 * request quietly returns 0. Menu edits name their undo step before they act. Display, format and
 * print defaults travel between the grid and the settings store.
 */
#include "worksheet/KDWItemView.h"
#include "worksheet/WorksheetNotify.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engines/colstats/colstats.h"
#include "foundation/DateSerial.h"
#include "foundation/Settings.h"
#include "foundation/KWorksheetDataTable.h"
#include "foundation/MessageBox.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/wingdi.h"
#include "recorder/CRecorder.h"
#include "worksheet/KColStatView.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KFormatCells.h"
#include "worksheet/WorksheetFormats.h"
#include "worksheet/WorksheetStrings.h"

namespace {

// Object paths under which commands go to the recorder: the first for actions on the worksheet,
// the second for opening its statistics window.
constexpr char kCurrentItem[] = "ActiveDocument.CurrentItem";
constexpr char kCurrentDataItem[] = "ActiveDocument.CurrentDataItem";
constexpr char kDataSection[] = "DataWorksheet";
constexpr char kStatsSection[] = "ColumnStats";
// Shared by all worksheet views. Its value is handed to a grid when notifications are registered,
// so replacing it later does not reach grids already registered until they register again.
GridNotifyCallback gWorksheetCallback = &OnWorksheetNotification;

// The handle is tested at each call because a grid window may have been destroyed since the caller
// got it. A result of 0 can therefore mean either a dead window or a real answer of 0.
LRESULT Grid(HWND grid, UINT code, LPARAM value) {
  return grid && IsWindow(grid) ? SendMessageA(grid, GRID_MESSAGE, code, value) : 0;
}

// Builds the input form of a position: the column goes in words[1] and the row in words[2]. The
// grid's answers are read from words[7] and words[8] instead, so a block it filled in has to be
// rebuilt with this before it is sent back as input.
GridPositionBlock Position(LONG column, LONG row) {
  GridPositionBlock b{};
  b.words[1] = column;
  b.words[2] = row;
  return b;
}

}  // namespace

// For GRIDC_SETUNDOTEXT the value is a string id, which is turned into text here; for other codes
// it passes through unchanged. The text sits in a local buffer, which is enough because
// SendMessage returns only after the grid has handled it. Texts over 127 characters are cut.
void SendGridCommand(HWND grid, UINT subCode, LPARAM value) {
  if (subCode == GRIDC_SETUNDOTEXT) {
    char text[128];
    // The text goes through "%s" so that a percent sign in it is copied as it stands and not taken
    // as a format.
    std::snprintf(text, sizeof text, "%s", WorksheetString(static_cast<UINT>(value)));
    Grid(grid, subCode, reinterpret_cast<LPARAM>(text));
    return;
  }
  Grid(grid, subCode, value);
}

// Sets the undo text for an edit that is about to be done by its grid code. Codes other than the
// four edits are passed on to SetGridUndoTextForAction, so a caller can use this one for both
// ranges of codes.
void SetGridUndoTextForEdit(HWND grid, UINT editCode, BOOL transposed) {
  switch (editCode) {
    case GRIDC_CUT: SendGridCommand(grid, GRIDC_SETUNDOTEXT, IDS_WKS_CUTTING); return;
    case GRIDC_COPY: SendGridCommand(grid, GRIDC_SETUNDOTEXT, IDS_WKS_COPYING); return;
    case GRIDC_PASTE:
      SendGridCommand(grid, GRIDC_SETUNDOTEXT, transposed ? IDS_WKS_TRANSPOSE_PASTING : IDS_WKS_PASTING);
      return;
    case GRIDC_CLEAR: SendGridCommand(grid, GRIDC_SETUNDOTEXT, IDS_WKS_DELETING_CELLS); return;
  }
  SetGridUndoTextForAction(grid, editCode);
}

void SetGridUndoTextForAction(HWND grid, UINT actionCode) {
  UINT id = 0;
  switch (actionCode) {
    // These actions keep whatever undo text the grid already has. That differs from a code with no
    // case at all, such as 205, which still sends a text, the one for string id 0.
    case 200: case 201: case 206: return;
    case 202: id = IDS_WKS_INSERTING_COLUMNS; break;
    case 203: id = IDS_WKS_INSERTING_ROWS; break;
    case 204: id = IDS_WKS_SORTING; break;
    case 207: id = IDS_WKS_TITLES; break;
    case 208: id = IDS_WKS_DELETING_COLUMNS; break;
    case 209: id = IDS_WKS_DELETING_ROWS; break;
    case 210: id = IDS_WKS_INSERTING_CELLS; break;
    case 211: id = IDS_WKS_DELETING_CELLS; break;
  }
  SendGridCommand(grid, GRIDC_SETUNDOTEXT, id);
}

// Lets the framework create the view from its run-time class. In the map below most window
// messages have handlers that pass them on to the grid, since the view itself draws no cells.
IMPLEMENT_DYNCREATE(KDWItemView, KDataView)

BEGIN_MESSAGE_MAP(KDWItemView, KDataView)
ON_MESSAGE(WM_HSCROLL, &KDWItemView::OnHScroll)
ON_MESSAGE(WM_SIZE, &KDWItemView::OnSizeMessage)
ON_MESSAGE(WM_VSCROLL, &KDWItemView::OnVScroll)
ON_MESSAGE(WM_PAINT, &KDWItemView::OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, &KDWItemView::OnEraseBackground)
ON_MESSAGE(WM_KEYDOWN, &KDWItemView::OnKeyDown)
ON_MESSAGE(WM_KEYUP, &KDWItemView::OnKeyUp)
ON_MESSAGE(WM_CHAR, &KDWItemView::OnChar)
ON_MESSAGE(WM_LBUTTONDOWN, &KDWItemView::OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, &KDWItemView::OnLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, &KDWItemView::OnLButtonDblClk)
ON_MESSAGE(WM_RBUTTONUP, &KDWItemView::OnRButtonUp)
ON_MESSAGE(WM_MOUSEMOVE, &KDWItemView::OnMouseMove)
ON_MESSAGE(WM_SETFOCUS, &KDWItemView::OnSetFocusMessage)
ON_MESSAGE(WM_DESTROY, &KDWItemView::OnDestroyMessage)
ON_MESSAGE(GRID_MESSAGE, &KDWItemView::OnGridMessage)
ON_MESSAGE(WM_CLOSE, &KDWItemView::OnClose)
ON_MESSAGE(WM_MOUSEWHEEL, &KDWItemView::OnMouseWheelMessage)
ON_COMMAND(ID_WKS_COLUMN_STATISTICS, &KDWItemView::OnViewColumnStatistics)
ON_COMMAND(ID_WKS_ROW_STATISTICS, &KDWItemView::OnViewRowStatistics)
ON_COMMAND(ID_WKS_GOTO, &KDWItemView::OnGoTo)
ON_COMMAND(ID_WKS_INSERT_MODE, &KDWItemView::OnInsertMode)
ON_UPDATE_COMMAND_UI(ID_WKS_INSERT_MODE, &KDWItemView::OnUpdateInsertMode)
ON_COMMAND(ID_WKS_SORT, &KDWItemView::OnSort)
ON_COMMAND(ID_WKS_USER_TRANSFORM, &KDWItemView::OnUserDefinedTransform)
ON_REGISTERED_MESSAGE(KDWItemView::s_nTransformNotification, &KDWItemView::OnTransformNotification)
ON_COMMAND(ID_WKS_EDIT_CUT, &KDWItemView::OnEditCut)
ON_COMMAND(ID_WKS_EDIT_COPY, &KDWItemView::OnEditCopy)
ON_COMMAND(ID_WKS_EDIT_PASTE, &KDWItemView::OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_WKS_EDIT_PASTE, &KDWItemView::OnUpdateEditPaste)
ON_COMMAND(ID_WKS_TRANSPOSE_PASTE, &KDWItemView::OnTransposePaste)
ON_UPDATE_COMMAND_UI(ID_WKS_TRANSPOSE_PASTE, &KDWItemView::OnUpdateTransposePaste)
ON_COMMAND(ID_WKS_EDIT_CLEAR, &KDWItemView::OnEditClear)
ON_COMMAND(ID_WKS_INSERT_CELLS, &KDWItemView::OnInsertCellsCommand)
ON_COMMAND(ID_WKS_DELETE_CELLS, &KDWItemView::OnDeleteCellsCommand)
ON_COMMAND(ID_WKS_EDIT_UNDO, &KDWItemView::OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_WKS_EDIT_UNDO, &KDWItemView::OnUpdateEditUndo)
ON_COMMAND(ID_WKS_EDIT_REDO, &KDWItemView::OnEditRedo)
ON_UPDATE_COMMAND_UI(ID_WKS_EDIT_REDO, &KDWItemView::OnUpdateEditRedo)
ON_COMMAND(ID_WKS_FILE_EXPORT, &KDWItemView::ExportData)
END_MESSAGE_MAP()

// --- the grid ------------------------------------------------------------------

KDWItemView::~KDWItemView() {
  // The statistics view keeps a pointer back to this view. It is cleared here so that a statistics
  // window which outlives the view does not follow a pointer to a deleted object.
  if (m_pColStatView) m_pColStatView->m_pOwner = nullptr;
}

// Returns the stored handle only while its window exists, so callers need to test for null but
// never for a stale handle.
HWND KDWItemView::GetGridWindow() { return m_hGridWnd && IsWindow(m_hGridWnd) ? m_hGridWnd : nullptr; }

// The common way to the grid for the methods below. Without a grid it returns 0, which callers
// asking for GRIDC_GETDATA see as having no data handle.
LRESULT KDWItemView::SendGridMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND grid = GetGridWindow();
  return grid ? SendMessageA(grid, message, wParam, lParam) : 0;
}

// Sent directly and not through SendGridCommand, which would take the 0 as a string id and send
// the text for it. Here the grid gets a null text pointer.
void KDWItemView::StopUndoHere() { SendGridMessage(GRID_MESSAGE, GRIDC_SETUNDOTEXT, 0); }

// Null when the view has no item or its item is not a worksheet, so each use has to test the
// result.
KDWDocItem* KDWItemView::GetWorksheetItem() const { return dynamic_cast<KDWDocItem*>(m_pItem); }

KDataTable* KDWItemView::GetDataTable() {
  KDWDocItem* item = GetWorksheetItem();
  return item ? item->GetDataTable() : nullptr;
}

void KDWItemView::SetWorksheetNotifyCallback(GridNotifyCallback callback) { gWorksheetCallback = callback; }

// Needs a grid window, so the creation methods call it after making one. The block names the main
// frame, which is the parent of this view's frame, or null when there is none, and passes this
// view along with the callback.
void KDWItemView::RegisterNotifications() {
  CFrameWnd* frame = GetParentFrame();
  CFrameWnd* mainFrame = frame ? frame->GetParentFrame() : nullptr;
  GridNotifyBlock block{mainFrame ? mainFrame->m_hWnd : nullptr, 0, gWorksheetCallback, this, 0};
  SendGridMessage(GRID_MESSAGE, GRIDC_SETNOTIFY, reinterpret_cast<LPARAM>(&block));
}

// Creates the grid for a worksheet, titled with the item's qualified name, and applies the
// preferences including the zero date. Returns 0 when the grid exists and -1 after telling the
// user that it could not be created.
int KDWItemView::CreateWorksheetWindow() {
  RECT rc{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &rc);
  // The grid starts at least 100 pixels wide and high, even when the view has no size yet: a
  // client area of 640 by 40 gives a grid of 640 by 100. A later WM_SIZE fits it to the real area.
  int width = std::max<int>(rc.right - rc.left, 100), height = std::max<int>(rc.bottom - rc.top, 100);
  if (rc.right - rc.left <= 100) width = 100;
  if (rc.bottom - rc.top <= 100) height = 100;
  std::string title;
  if (KDWDocItem* item = GetWorksheetItem()) title = item->GetQualifiedName();
  m_hGridWnd = GridCreateWindow(nullptr, title.c_str(), rc.left, rc.top, width, height, m_hWnd, 0);
  if (!m_hGridWnd) {
    MessageBoxA(m_hWnd, WorksheetString(IDS_WKS_CANNOT_CREATE), WorksheetString(IDS_WKS_ERROR), MB_OK);
    return -1;
  }
  ApplyWorksheetPreferences(m_hGridWnd, TRUE);
  RegisterNotifications();
  if (CFrameWnd* frame = GetParentFrame()) frame->OnUpdateFrameTitle(TRUE);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return 0;
}

// Creates the grid with creation flags and without a title. It differs from CreateWorksheetWindow
// in two more ways: the grid's zero date is left alone, and the window's title is reported to the
// notification callback afterwards.
int KDWItemView::CreateWorksheetWindowEx(DWORD flags) {
  RECT rc{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &rc);
  int width = rc.right - rc.left <= 100 ? 100 : rc.right - rc.left;
  int height = rc.bottom - rc.top <= 100 ? 100 : rc.bottom - rc.top;
  // The low 16 bits of the flags go into the high word of the last argument: 0x0003 is passed as
  // 0x00030000. Higher bits of the flags are dropped.
  m_hGridWnd = GridCreateWindow(nullptr, nullptr, rc.left, rc.top, width, height, m_hWnd, (flags & 0xFFFF) << 16);
  if (!m_hGridWnd) {
    MessageBoxA(m_hWnd, WorksheetString(IDS_WKS_CANNOT_CREATE), WorksheetString(IDS_WKS_ERROR), MB_OK);
    return 0;
  }
  // FALSE leaves the zero date of the grid as it is; the other preferences are still applied.
  ApplyWorksheetPreferences(m_hGridWnd, FALSE);
  RegisterNotifications();
  // Calls the callback by hand with the title that the grid window has now. The frame for the call
  // is read back from the grid, so it is the one given at registration.
  if (gWorksheetCallback) {
    char text[257] = {};
    ::GetWindowTextA(m_hGridWnd, text, sizeof text);
    GridNotifyBlock block{};
    SendGridMessage(GRID_MESSAGE, GRIDC_GETNOTIFY, reinterpret_cast<LPARAM>(&block));
    gWorksheetCallback(m_hGridWnd, block.frame, GRIDN_TITLE, 0, text);
  }
  return 0;
}

// Passes the focus on to the grid after the base class has handled it. The recorder's paused flag
// is saved before and put back after, so taking the focus cannot switch recording on or off.
void KDWItemView::OnSetFocus(HWND previous) {
  CRecorder* recorder = GetActiveRecorder();
  BYTE paused = recorder ? recorder->m_bPaused : 0;
  KItemView::OnSetFocus(previous);
  SendGridMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  if (recorder) recorder->m_bPaused = paused;
}

// --- window messages ---------------------------------------------------------

LRESULT KDWItemView::DefaultThenGrid(UINT message, WPARAM w, LPARAM l) {
  // Gives the message to the default handling first and returns the grid's answer, not the default
  // one. Default() works on the message being dispatched, so this is for use inside message
  // handlers only.
  Default();
  return SendGridMessage(message, w, l);
}

LRESULT KDWItemView::OnHScroll(WPARAM w, LPARAM l) { return DefaultThenGrid(WM_HSCROLL, w, l); }
LRESULT KDWItemView::OnVScroll(WPARAM w, LPARAM l) { return DefaultThenGrid(WM_VSCROLL, w, l); }
LRESULT KDWItemView::OnMouseWheelMessage(WPARAM w, LPARAM l) { return SendGridMessage(WM_MOUSEWHEEL, w, l); }
// Keeps the grid filling the whole client area, without the 100 pixel minimum used at creation.
// The move asks for no repaint.
LRESULT KDWItemView::OnSizeMessage(WPARAM, LPARAM) {
  Default();
  if (HWND grid = GetGridWindow()) {
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    ::MoveWindow(grid, 0, 0, rc.right - rc.left, rc.bottom - rc.top, FALSE);
  }
  return 0;
}
LRESULT KDWItemView::OnPaintMessage(WPARAM, LPARAM) {
  // The default painting is skipped, so the view's update region has to be emptied here. Otherwise
  // Windows would go on sending WM_PAINT to the view without end.
  ValidateRect(m_hWnd, nullptr);
  return SendGridMessage(WM_PAINT, 0, 0);
}
// The grid erases its background too, but the view's own default result is what Windows gets back.
LRESULT KDWItemView::OnEraseBackground(WPARAM w, LPARAM) {
  LRESULT r = Default();
  SendGridMessage(WM_ERASEBKGND, w, 0);
  return r;
}
LRESULT KDWItemView::OnPassDefaultFirst(WPARAM, LPARAM) { return Default(); }
// Key messages go to the grid alone. They skip Default(), unlike the mouse button messages below,
// so the default handling does not see them.
LRESULT KDWItemView::OnKeyDown(WPARAM w, LPARAM l) { return SendGridMessage(WM_KEYDOWN, w, l); }
LRESULT KDWItemView::OnKeyUp(WPARAM w, LPARAM l) { return SendGridMessage(WM_KEYUP, w, l); }
LRESULT KDWItemView::OnChar(WPARAM w, LPARAM l) { return SendGridMessage(WM_CHAR, w, l); }
LRESULT KDWItemView::OnLButtonDown(WPARAM w, LPARAM l) { return DefaultThenGrid(WM_LBUTTONDOWN, w, l); }
LRESULT KDWItemView::OnLButtonUp(WPARAM w, LPARAM l) { return DefaultThenGrid(WM_LBUTTONUP, w, l); }
LRESULT KDWItemView::OnLButtonDblClk(WPARAM w, LPARAM l) { return DefaultThenGrid(WM_LBUTTONDBLCLK, w, l); }
// A right-button release reaches the grid as a left-button release.
LRESULT KDWItemView::OnRButtonUp(WPARAM w, LPARAM l) { return DefaultThenGrid(WM_LBUTTONUP, w, l); }
LRESULT KDWItemView::OnMouseMove(WPARAM w, LPARAM l) { return DefaultThenGrid(WM_MOUSEMOVE, w, l); }
LRESULT KDWItemView::OnSetFocusMessage(WPARAM w, LPARAM) {
  OnSetFocus(reinterpret_cast<HWND>(w));
  return 0;
}
LRESULT KDWItemView::OnDestroyMessage(WPARAM, LPARAM) {
  // The statistics window shows this worksheet only: it closes with it, so
  // it never shows numbers of a worksheet that is gone.
  if (KColStatView* stats = m_pColStatView) {
    // The pointer is cleared before the close, so that code running while the statistics window
    // goes away no longer finds it through this view.
    m_pColStatView = nullptr;
    stats->OnFileClose();
  }
  Default();
  // The handle is tested first because the grid may already be gone. Once it is cleared below,
  // later requests to this view do nothing and return 0.
  if (HWND grid = GetGridWindow()) GridDestroyWindow(grid);
  m_hGridWnd = nullptr;
  return 0;
}
LRESULT KDWItemView::OnGridMessage(WPARAM w, LPARAM l) { return SendGridMessage(GRID_MESSAGE, w, l); }
// A close request is handed to the grid as a system command. Default() is not called, so this
// handler does not destroy the view itself.
LRESULT KDWItemView::OnClose(WPARAM, LPARAM l) { return SendGridMessage(WM_SYSCOMMAND, 0xF060, l); }

// --- the data view operations -----------------------------------------------

int KDWItemView::GetSelection(RECT* rect) {
  // The two corners come in the order in which the selection was made, so they are sorted: corners
  // at column 5, row 9 and column 2, row 3 give left 2, top 3, right 5, bottom 9. The result is 1
  // in every case; without a grid the rectangle is all zeros, which looks like a selection of the
  // first cell.
  GridPositionBlock a{}, b{};
  SendGridMessage(GRID_MESSAGE, GRIDC_GETCORNER1, reinterpret_cast<LPARAM>(&a));
  SendGridMessage(GRID_MESSAGE, GRIDC_GETCORNER2, reinterpret_cast<LPARAM>(&b));
  if (rect)
    *rect = RECT{std::min(a.words[7], b.words[7]), std::min(a.words[8], b.words[8]), std::max(a.words[7], b.words[7]),
                 std::max(a.words[8], b.words[8])};
  return 1;
}

// Left and right are columns, top and bottom are rows. A null rectangle leaves the selection as it
// is. The first corner is sent twice, once to start the selection and once to place the cursor
// after it was extended.
void KDWItemView::SetSelection(const RECT* rect) {
  if (!rect) return;
  GridPositionBlock a = Position(rect->left, rect->top), b = Position(rect->right, rect->bottom);
  SendGridMessage(GRID_MESSAGE, GRIDC_SETCORNER2, reinterpret_cast<LPARAM>(&a));
  SendGridMessage(GRID_MESSAGE, GRIDC_EXTENDTO, reinterpret_cast<LPARAM>(&b));
  // The cursor goes to the first corner, the selection reaches the second.
  SendGridMessage(GRID_MESSAGE, GRIDC_SETCORNER1, reinterpret_cast<LPARAM>(&a));
}

// The row comes first here but the column comes first in Position, so the two are swapped on the
// way.
void KDWItemView::SetActiveCell(LONG row, LONG column) {
  GridPositionBlock b = Position(column, row);
  SendGridMessage(GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&b));
}

// A null rectangle or a mode other than the two shift modes is ignored without a message. Shifting
// up moves cells vertically, shifting left horizontally; InsertCells follows the same pattern with
// down and right.
void KDWItemView::DeleteCells(const RECT* rect, int mode) {
  if (!rect || (mode != kDeleteShiftUp && mode != kDeleteShiftLeft)) return;
  ShiftCells(*rect, false, mode == kDeleteShiftUp);
}

void KDWItemView::InsertCells(const RECT* rect, int mode) {
  if (!rect || (mode != kInsertShiftDown && mode != kInsertShiftRight)) return;
  ShiftCells(*rect, true, mode == kInsertShiftDown);
}

// Does the work of InsertCells and DeleteCells straight on the grid data. Columns 2 to 3 with top
// 0 and bottom -1 count as whole columns; with top 1 they are only a part, and the graph pages are
// left alone.
void KDWItemView::ShiftCells(const RECT& r, bool insert, BOOL vertical) {
  GRIDDATA data = static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0));
  // The graph pages of the worksheet's section follow whole columns and rows
  // moved under them: those closed are open while they move, as for the
  // Insert and Delete Cells commands (-1 on the right or bottom reaches the
  // worksheet's end).
  const bool wholeColumns = r.top == 0 && (r.bottom == -1 || r.bottom == GRID_MAX_ROWS - 1);
  const bool wholeRows = r.left == 0 && (r.right == -1 || r.right == GRID_MAX_COLUMNS - 1);
  // Stays null for a partial range, which skips both OpenSectionPages calls. The second call runs
  // whether or not the cells moved, so pages opened for the change are closed again after a
  // failure too.
  KDWDocItem* item = wholeColumns || wholeRows ? GetWorksheetItem() : nullptr;
  if (item) item->OpenSectionPages(TRUE);
  const LONG st = insert ? GridInsertRange(data, r.left, r.top, r.right, r.bottom, vertical)
                         : GridDeleteRange(data, r.left, r.top, r.right, r.bottom, vertical);
  if (item) item->OpenSectionPages(FALSE);
  // Only a change that succeeded resets the undo text; a refused one leaves it as it was.
  if (st == GRID_OK) StopUndoHere();
}

void KDWItemView::SetUndoText(UINT stringId) { SendGridCommand(GetGridWindow(), GRIDC_SETUNDOTEXT, stringId); }

LONG KDWItemView::ReadRange(LONG kind, const RECT* rect, GridCell* buffer) {
  if (!rect) return GRID_E_BADARG;
  GRIDDATA data = static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0));
  return GridReadRange(data, kind, rect->left, rect->top, rect->right, rect->bottom, buffer);
}

// Returns GRID_E_NODATA when the view has no grid or the grid has no data, otherwise the engine's
// status. The undo text is reset only on success, as in the other calls here that change the data
// directly.
LONG KDWItemView::WriteProtectRegion(LONG left, LONG top, LONG right, LONG bottom, BOOL protect) {
  GRIDDATA data = static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0));
  const LONG status = data ? GridWriteProtectRegion(data, left, top, right, bottom, protect) : GRID_E_NODATA;
  if (status == GRID_OK) StopUndoHere();
  return status;
}
BOOL KDWItemView::IsRegionWriteProtected(LONG left, LONG top, LONG right, LONG bottom) {
  GRIDDATA data = static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0));
  // FALSE also stands for having no data, so it does not prove that there are cells which can be
  // written.
  return data ? GridIsRegionWriteProtected(data, left, top, right, bottom) : FALSE;
}
LONG KDWItemView::SetRegionBorderThickness(LONG left, LONG top, LONG right, LONG bottom, LONG thickness) {
  GRIDDATA data = static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0));
  const LONG status = data ? GridSetRegionBorderThickness(data, left, top, right, bottom, thickness) : GRID_E_NODATA;
  if (status == GRID_OK) StopUndoHere();
  return status;
}
// -1 means there is no data to ask.
LONG KDWItemView::GetColumnBorderThickness(LONG column) {
  GRIDDATA data = static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0));
  return data ? GridGetColumnBorderThickness(data, column) : -1;
}

// --- formats -------------------------------------------------------------------

int KDWItemView::SetRangeFormat(const RECT* rect, const char* format) {
  GridStyle style;
  if (GridCreateStyle(&style, -1, -1) == GRID_E_NOMEMORY) return 0;
  if (!rect || !format) return 1;
  GRIDDATA data = static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0));
  GridGetRangeStyle(data, &style, rect);
  // The cells' kind is set by the grid's sub-codes below, not by the style.
  GridStyleSetMasks(style, GridStyleMask(style) & ~static_cast<DWORD>(GRIDSTYLE_KIND), 0);
  if (!*format) return 1;
  // The commands that set the kind of cells carry no range, so select() has to move the selection
  // onto the rectangle before them. The user's corners are kept here to be restored at the end.
  GridPositionBlock first{}, second{};
  SendGridMessage(GRID_MESSAGE, GRIDC_GETCORNER1, reinterpret_cast<LPARAM>(&first));
  SendGridMessage(GRID_MESSAGE, GRIDC_GETCORNER2, reinterpret_cast<LPARAM>(&second));
  auto select = [&] {
    GridPositionBlock a = Position(rect->left, rect->top), b = Position(rect->right, rect->bottom);
    SendGridMessage(GRID_MESSAGE, GRIDC_SETCORNER1, reinterpret_cast<LPARAM>(&a));
    SendGridMessage(GRID_MESSAGE, GRIDC_SETCORNER2, reinterpret_cast<LPARAM>(&b));
  };
  // The first character, in lower case, chooses the branch: "M/d/yy" starts with m and is a date
  // or time, "0.00" is a number. The search would also match a terminating zero, but an empty text
  // has already returned above.
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[0])));
  if (!std::strchr("mdyhsut[", c)) {
    unsigned flags = 0;
    int decimals = -1;
    if (ParseNumberFormatText(format, &flags, &decimals)) {
      select();
      SendGridMessage(GRID_MESSAGE, GRIDC_MAKENUMERIC, 0);
      LONG notation = NotationOfFormatFlags(flags);
      bool changed = false;
      // A cleared mask bit means the style holds no notation for the range, so its value cannot be
      // compared and the new one is set anyway.
      if (!(GridStyleMask(style) & GRIDSTYLE_NOTATION) || style.notation != notation) {
        GridSetStyleField(&style, GRIDSTYLE_NOTATION, 0, &notation);
        changed = true;
      }
      LONG d = decimals;
      // Written when the count is missing, differs, or is 0 or less. Asking for 2 where 2 is set
      // changes nothing, while asking for 0 where 0 is set still writes it. The style is applied
      // only if one of the two fields was set.
      if (!(GridStyleMask(style) & GRIDSTYLE_DECIMALS) || style.decimals <= 0 || style.decimals != d) {
        GridSetStyleField(&style, GRIDSTYLE_DECIMALS, 0, &d);
        changed = true;
      }
      if (changed) GridApplyStyle(data, &style, rect);
    }
  } else {
    // Both are offsets into the text, and -1 means that the part is absent. When the time starts
    // at 7 in "M/d/yy hh:mm", the date picture is the first 7 characters without the trailing
    // blank, "M/d/yy", and the time picture is "hh:mm".
    int date = -1, time = -1;
    FormatTextKind(format, &date, &time);
    if (date >= 0 || time >= 0) {
      std::string text = format;
      if (date >= 0) {
        std::string d = time < 0 ? text : text.substr(0, static_cast<size_t>(time));
        while (!d.empty() && d.back() == ' ') d.pop_back();
        GridSetStyleField(&style, GRIDSTYLE_DATEPICTURE, 0, d.c_str());
      }
      if (time >= 0) {
        std::string t = date < 0 ? text : text.substr(static_cast<size_t>(time));
        GridSetStyleField(&style, GRIDSTYLE_TIMEPICTURE, 0, t.c_str());
      }
      select();
      // The value tells the grid which parts the cells show: 1 for a date, 2 for a time, 3 for
      // both. The kind is set before the style with the pictures is applied.
      SendGridMessage(GRID_MESSAGE, GRIDC_MAKEDATE, date >= 0 && time >= 0 ? 3 : date >= 0 ? 1 : 2);
      GridApplyStyle(data, &style, rect);
    }
  }
  GridFreeStyle(&style);
  // The saved blocks hold the corners in the answer words 7 and 8, so they are rebuilt as input
  // blocks before being sent.
  GridPositionBlock a = Position(first.words[7], first.words[8]), b = Position(second.words[7], second.words[8]);
  SendGridMessage(GRID_MESSAGE, GRIDC_SETCORNER1, reinterpret_cast<LPARAM>(&a));
  SendGridMessage(GRID_MESSAGE, GRIDC_SETCORNER2, reinterpret_cast<LPARAM>(&b));
  return 1;
}

// Returns the size the whole text needs with its terminator, even when the buffer was too small,
// so a call with a null buffer asks for the size. For "0.00" the result is 5, and a buffer of 3
// gets "0.". An empty text gives 0, and -1 means that no style could be created.
int KDWItemView::GetRangeFormat(const RECT* rect, char* buffer, int size) {
  GridStyle style;
  if (GridCreateStyle(&style, -1, -1) == GRID_E_NOMEMORY) return -1;
  GRIDDATA data = static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0));
  if (rect) GridGetRangeStyle(data, &style, rect);
  std::string text = BuildFormatText(style, SendGridMessage(GRID_MESSAGE, GRIDC_GETDEFFORMAT, 0));
  if (buffer && size > 0) {
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  GridFreeStyle(&style);
  return text.empty() ? 0 : static_cast<int>(text.size()) + 1;
}

// --- preferences ---------------------------------------------------------------

namespace {

// Statistics sheets keep their settings apart from those of data worksheets, so changing the
// column width of one does not alter the other.
const char* SectionOf(HWND grid) { return StatsIsStatisticsSheet(grid) ? kStatsSection : kDataSection; }

// Base 0 accepts the hexadecimal form that Hex writes as well as plain decimal numbers. Text that
// is no number gives 0.
unsigned ParseColor(const char* text) { return static_cast<unsigned>(std::strtoul(text, nullptr, 0)); }

// Writes the low 32 bits as eight digits, so 192 becomes 0x000000c0, which ParseColor reads back
// to the same value.
std::string Hex(LRESULT v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

// Loads the stored preferences into a grid. Most settings take the grid's current value as their
// default, so a setting that was never stored leaves the grid as it is. The zero date is set only
// for a new worksheet.
void KDWItemView::ApplyWorksheetPreferences(HWND grid, BOOL newWorksheet) {
  if (!grid) return;
  const char* s = SectionOf(grid);
  auto ask = [&](UINT code) { return SendMessageA(grid, GRID_MESSAGE, code, 0); };
  auto send = [&](UINT code, LPARAM v) { SendMessageA(grid, GRID_MESSAGE, code, v); };
  send(GRIDC_SETDEFWIDTH, GetIniInt(s, "ColumnWidth", static_cast<int>(ask(GRIDC_GETDEFWIDTH))) & 0xFFFF);
  LRESULT format = ask(GRIDC_GETDEFFORMAT);
  // The default format is one packed number: decimals in the low word, the notation in bits 16 to
  // 18 and the engineering flag in bit 19. Notation 2 with engineering and 3 decimals is sent as
  // 0x000A0003.
  int decimals = GetIniInt(s, "DecimalPlaces", static_cast<int>(format & 0xFFFF)) & 0xFFFF;
  int notation = GetIniInt(s, "Notation", static_cast<int>((format >> 16) & 7)) & 0xFFFF;
  // Stored before the engineering flag is merged in below, because that flag has a setting of its
  // own.
  WriteIniInt(s, "Notation", notation, 0);
  int engineering = GetIniInt(s, "EngineerNotation", static_cast<int>((format >> 16) & 8));
  if (engineering & 0xFFFF) notation |= 8;
  send(GRIDC_SETDEFFORMAT, (static_cast<LPARAM>(notation) << 16) | (decimals & 0xFFFF));
  char text[260];
  GetIniString(kDataSection, "DateFormat", "M/d/yy", text, sizeof text);
  send(GRIDC_SETDATEPICTURE, reinterpret_cast<LPARAM>(text));
  GetIniString(kDataSection, "TimeFormat", "hh:mm:ss:ms", text, sizeof text);
  send(GRIDC_SETTIMEPICTURE, reinterpret_cast<LPARAM>(text));
  if (newWorksheet) {
    GetIniString(kDataSection, "ZeroDate", "1/1/1900", text, sizeof text);
    double serial = 0;
    if (ParseDateTime(text, &serial) == 0 || serial != 0) {
      GridCell date{};
      if (GridSerialToDate(&date, &serial) == GRID_OK) send(GRIDC_SETZERODATE, reinterpret_cast<LPARAM>(&date));
    }
  }
  send(GRIDC_SETDEFHEIGHT, GetIniInt(s, "RowHeight", static_cast<int>(ask(GRIDC_GETDEFHEIGHT))));
  GetIniString(s, "DataGridColor", Hex(ask(GRIDC_GETLINECOLOR)).c_str(), text, sizeof text);
  send(GRIDC_SETLINECOLOR, ParseColor(text));
  send(GRIDC_SETLINETHICKNESS, GetIniInt(s, "DataGridThickness", static_cast<int>(ask(GRIDC_GETLINETHICKNESS))));
  GetIniString(s, "FeedbackXColor", Hex(ask(GRIDC_GETFEEDBACKX)).c_str(), text, sizeof text);
  send(GRIDC_SETFEEDBACKX, ParseColor(text));
  GetIniString(s, "FeedbackYColor", Hex(ask(GRIDC_GETFEEDBACKY)).c_str(), text, sizeof text);
  send(GRIDC_SETFEEDBACKY, ParseColor(text));
  char font[64];
  SendMessageA(grid, GRID_MESSAGE, GRIDC_GETFONTNAME, reinterpret_cast<LPARAM>(font));
  GetIniString(s, "FontName", font, text, sizeof text);
  send(GRIDC_SETFONTNAME, reinterpret_cast<LPARAM>(text));
  send(GRIDC_SETFONTSIZE, GetIniInt(s, "FontSize", static_cast<int>(ask(GRIDC_GETFONTSIZE))));
  // Sent once, after the colours, sizes and font above have all been set.
  send(GRIDC_APPLYDISPLAY, 0);
  if (StatsIsStatisticsSheet(grid)) {
    for (unsigned n = 0; n < 32; ++n) {
      char key[16];
      std::snprintf(key, sizeof key, "Stat%u", n);
      // 32000000 marks a key that is not stored. The first such key ends the loop, so with Stat0,
      // Stat1 and Stat3 stored only the first two rows are set.
      int value = GetIniInt(kStatsSection, key, 32000000);
      if (value == 32000000) break;
      char name[128];
      // The row's present name is read first and handed back below, so only its value changes.
      StatsGetRow(grid, static_cast<LONG>(n), nullptr, name, sizeof name);
      StatsSetRow(grid, static_cast<LONG>(n), value, name);
    }
  }
}

// Stores the grid's current settings under the keys that ApplyWorksheetPreferences reads,
// splitting the packed default format into decimals, notation and engineering flag again.
void KDWItemView::WriteWorksheetPreferences(HWND grid) {
  if (!grid) return;
  const char* s = SectionOf(grid);
  auto ask = [&](UINT code) { return SendMessageA(grid, GRID_MESSAGE, code, 0); };
  WriteIniInt(s, "ColumnWidth", static_cast<int>(ask(GRIDC_GETDEFWIDTH) & 0xFFFF), 0);
  LRESULT format = ask(GRIDC_GETDEFFORMAT);
  WriteIniInt(s, "DecimalPlaces", static_cast<int>(format & 0xFFFF), 0);
  WriteIniInt(s, "Notation", static_cast<int>((format >> 16) & 7), 0);
  WriteIniInt(s, "EngineerNotation", (format >> 16) & 8 ? 8 : 0, 0);
  char text[260];
  // Asked without a buffer, the grid answers with the length of the picture. One that would not
  // fit is not fetched, and the stored setting stays as it was.
  if (ask(GRIDC_GETDATEPICTURE) < 260) {
    SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDATEPICTURE, reinterpret_cast<LPARAM>(text));
    WriteIniString(s, "DateFormat", text);
  }
  if (ask(GRIDC_GETTIMEPICTURE) < 260) {
    SendMessageA(grid, GRID_MESSAGE, GRIDC_GETTIMEPICTURE, reinterpret_cast<LPARAM>(text));
    WriteIniString(s, "TimeFormat", text);
  }
  GridCell zero{};
  SendMessageA(grid, GRID_MESSAGE, GRIDC_GETZERODATE, reinterpret_cast<LPARAM>(&zero));
  double serial = 0;
  // The zero date is stored as text, and only when the grid's date converts to a serial number;
  // otherwise the old setting remains.
  if (GridDateToSerial(&zero, &serial) == GRID_OK) {
    char date[80];
    FormatDateTime(serial, GetDefaultDatePicture(), nullptr, date, sizeof date);
    WriteIniString(s, "ZeroDate", date);
  }
  WriteIniInt(s, "RowHeight", static_cast<int>(ask(GRIDC_GETDEFHEIGHT)), 0);
  WriteIniString(s, "DataGridColor", Hex(ask(GRIDC_GETLINECOLOR)).c_str());
  WriteIniInt(s, "DataGridThickness", static_cast<int>(ask(GRIDC_GETLINETHICKNESS)), 0);
  WriteIniString(s, "FeedbackXColor", Hex(ask(GRIDC_GETFEEDBACKX)).c_str());
  WriteIniString(s, "FeedbackYColor", Hex(ask(GRIDC_GETFEEDBACKY)).c_str());
  char font[64];
  SendMessageA(grid, GRID_MESSAGE, GRIDC_GETFONTNAME, reinterpret_cast<LPARAM>(font));
  WriteIniString(s, "FontName", font);
  WriteIniInt(s, "FontSize", static_cast<int>(ask(GRIDC_GETFONTSIZE)), 0);
  if (StatsIsStatisticsSheet(grid)) {
    for (unsigned n = 0; n < 32; ++n) {
      char name[32];
      LONG value = 0;
      // Stops at the first row that cannot be read, so the keys are written without gaps, which is
      // what the reading loop relies on.
      if (StatsGetRow(grid, static_cast<LONG>(n), &value, name, sizeof name) != 0) break;
      char key[16];
      std::snprintf(key, sizeof key, "Stat%u", n);
      WriteIniInt(kStatsSection, key, value, 1);
    }
  }
}

// --- commands --------------------------------------------------------------------

LRESULT KDWItemView::SendCommandBlock(UINT subCode) {
  GridCommandBlock block{};
  block.words[0] = 52;
  block.words[3] = static_cast<LONG>(0x0D000000 + subCode);
  return SendGridMessage(GRID_MESSAGE, subCode, reinterpret_cast<LPARAM>(&block));
}

// The undo text has to be sent before the edit, so that the grid has the name when the edit is
// done.
LRESULT KDWItemView::GridEdit(UINT undoTextId, UINT subCode, LPARAM value) {
  SendGridCommand(GetGridWindow(), GRIDC_SETUNDOTEXT, undoTextId);
  return SendGridMessage(GRID_MESSAGE, subCode, value);
}

void KDWItemView::OnViewRowStatistics() {
  MessageBoxA(m_hWnd, "KDWItemView::OnViewRowStatistics()\nThis feature is not ready.", nullptr, MB_OK);
}

void KDWItemView::OnGoTo() { SendCommandBlock(GRIDC_GOTO); }

void KDWItemView::OnInsertMode() {
  // Only the low word of the answer counts as the mode. The new mode is its opposite, and it is
  // recorded as a definite value, so a replay sets the same state whatever the mode is then.
  BOOL mode = (SendGridMessage(GRID_MESSAGE, GRIDC_GETINSERTMODE, 0) & 0xFFFF) == 0 ? 1 : 0;
  if (CRecorder* r = GetActiveRecorder()) r->RecordSetBool(kCurrentItem, "InsertionMode", mode != 0);
  SendGridMessage(GRID_MESSAGE, GRIDC_SETINSERTMODE, mode);
}

void KDWItemView::OnUpdateInsertMode(CCmdUI* ui) {
  if (ui) ui->SetCheck(static_cast<int>(SendGridMessage(GRID_MESSAGE, GRIDC_GETINSERTMODE, 0) & 0xFFFF));
}

void KDWItemView::OnSort() {
  SendGridCommand(GetGridWindow(), GRIDC_SETUNDOTEXT, IDS_WKS_SORTING);
  SendCommandBlock(GRIDC_SORT);
}

// The user-defined transform comes with the transform editor's issue.
void KDWItemView::OnUpdateDisabled(CCmdUI* ui) {
  if (ui) ui->Enable(FALSE);
}

void KDWItemView::OnEditCut() { GridEdit(IDS_WKS_CUTTING, GRIDC_CUT, 0); }
void KDWItemView::OnEditCopy() { GridEdit(IDS_WKS_COPYING, GRIDC_COPY, 0); }
void KDWItemView::OnEditPaste() { GridEdit(IDS_WKS_PASTING, GRIDC_PASTE, 0); }
// A transposed paste uses the same sub-code as a plain one; the value 1 makes the difference.
void KDWItemView::OnTransposePaste() { GridEdit(IDS_WKS_TRANSPOSE_PASTING, GRIDC_PASTE, 1); }
void KDWItemView::OnEditClear() { GridEdit(IDS_WKS_CLEARING, GRIDC_CLEAR, 0); }
void KDWItemView::OnUpdateEditPaste(CCmdUI* ui) {
  if (ui) ui->Enable(SendGridMessage(GRID_MESSAGE, GRIDC_CANPASTE, 0) != 0);
}

void KDWItemView::OnInsertCellsCommand() {
  SendGridCommand(GetGridWindow(), GRIDC_SETUNDOTEXT, IDS_WKS_INSERTING_CELLS);
  SendCommandBlock(GRIDC_INSERTCELLS);
}

void KDWItemView::OnDeleteCellsCommand() {
  SendGridCommand(GetGridWindow(), GRIDC_SETUNDOTEXT, IDS_WKS_DELETING_CELLS);
  SendCommandBlock(GRIDC_DELETECELLS);
}

void KDWItemView::OnEditUndo() {
  if (CRecorder* r = GetActiveRecorder()) r->RecordMember(kCurrentItem, "Undo");
  SendGridMessage(GRID_MESSAGE, GRIDC_UNDO, 0);
}

void KDWItemView::OnEditRedo() {
  if (CRecorder* r = GetActiveRecorder()) r->RecordMember(kCurrentItem, "Redo");
  SendGridMessage(GRID_MESSAGE, GRIDC_UNDO, 0);
}

namespace {

// The grid names a step by what it did ("Pasting Cells"); the menu item
// says what it does with it: "Undo Pasting Cells", or "Undo" alone.
std::string UndoMenuText(const char* verb, const char* step, const char* key) {
  std::string text = verb;
  // The blank is added together with the step name, so a null or empty name gives "Undo" directly
  // followed by the tab and the shortcut.
  if (step && *step) text += std::string(" ") + step;
  return text + key;
}

}  // namespace

void KDWItemView::OnUpdateEditUndo(CCmdUI* ui) {
  if (!ui) return;
  HWND grid = GetGridWindow();
  bool can = grid && GridCanUndo(grid, 0);
  ui->Enable(can);
  // With nothing to undo the item says so plainly: the menu is shared, and
  // a step of a worksheet closed since must not show through.
  char text[128] = {};
  if (can) SendGridMessage(GRID_MESSAGE, GRIDC_GETUNDOTEXT, reinterpret_cast<LPARAM>(text));
  ui->SetText(UndoMenuText("Undo", text, "\tCtrl+Z").c_str());
}

void KDWItemView::OnUpdateEditRedo(CCmdUI* ui) {
  if (!ui) return;
  HWND grid = GetGridWindow();
  bool can = grid && GridCanRedo(grid, 0);
  ui->Enable(can);
  // Stays empty when there is nothing to redo, so the menu then reads just "Redo", by the same
  // rule as for undo.
  char text[128] = {};
  if (can) GridGetRedoText(grid, text, sizeof text);
  ui->SetText(UndoMenuText("Redo", text, "\tCtrl+Y").c_str());
}

// --- printing ------------------------------------------------------------------

void KDWItemView::ReadPrintSettings(GridCommandBlock* block) {
  if (!block) return;
  *block = GridCommandBlock{};
  block->words[0] = 52;
  // The print options are one 32-bit value kept as two 16-bit settings. Options of 0x00020005 are
  // stored as 5 in the first and 2 in the second, and are put together again here.
  DWORD low = static_cast<DWORD>(GetIniInt(kDataSection, "PrintWSInfoFlag1", GRIDPRINT_DEFAULT)) & 0xFFFF;
  DWORD high = static_cast<DWORD>(GetIniInt(kDataSection, "PrintWSInfoFlag2", 0)) & 0xFFFF;
  block->words[1] = static_cast<LONG>((high << 16) | low);
  block->words[2] = static_cast<LONG>(reinterpret_cast<uintptr_t>(GetGridWindow()));
  block->words[3] = -2;
}

void KDWItemView::WritePrintSettings(const GridCommandBlock* block) {
  if (!block) return;
  // The options are made unsigned before the shift, so a set top bit is not spread: 0x80000001 is
  // stored as 1 and 0x8000.
  DWORD options = static_cast<DWORD>(block->words[1]);
  WriteIniInt(kDataSection, "PrintWSInfoFlag1", static_cast<int>(options & 0xFFFF), 0);
  WriteIniInt(kDataSection, "PrintWSInfoFlag2", static_cast<int>(options >> 16), 0);
}

// Prints with a filled block, through the grid's dialog or directly. The frame is disabled while
// the grid prints, so the user cannot change the worksheet from it meanwhile, and is enabled again
// before a failure message appears.
void KDWItemView::PrintWithBlock(GridCommandBlock& block, BOOL withDialog, HDC dc) {
  CFrameWnd* frame = GetParentFrame();
  if (frame) frame->EnableWindow(FALSE);
  LRESULT status = GRID_OK;
  if (withDialog) {
    status = SendGridMessage(GRID_MESSAGE, GRIDC_PRINTDIALOG, reinterpret_cast<LPARAM>(&block));
  } else {
    // Printing without the dialog covers the used area and not the user's selection, so the
    // selection flag is removed as the area flag is set.
    block.words[1] = static_cast<LONG>((static_cast<DWORD>(block.words[1]) | GRIDPRINT_AREA) & ~GRIDPRINT_SELECTION);
    GridPositionBlock p = Position(0, 0);
    SendGridMessage(GRID_MESSAGE, GRIDC_PRINTFIRST, reinterpret_cast<LPARAM>(&p));
    SendGridMessage(GRID_MESSAGE, GRIDC_GETUSED, reinterpret_cast<LPARAM>(&p));
    // The used area's end comes back in the answer words. An answer of column 4 and row 19 prints
    // columns 0 to 4 and rows 0 to 19.
    GridPositionBlock last = Position(p.words[7], p.words[8]);
    SendGridMessage(GRID_MESSAGE, GRIDC_PRINTLAST, reinterpret_cast<LPARAM>(&last));
    status = SendGridMessage(GRID_MESSAGE, GRIDC_PRINT, reinterpret_cast<LPARAM>(&block));
  }
  if (frame) frame->EnableWindow(TRUE);
  // A print that could not start (no printer command, a file that cannot be
  // written) says so rather than ending as if it had printed.
  if (static_cast<LONG>(status) != GRID_OK)
    ShowMessageBox(GetGridWindow(), WorksheetString(IDS_WKS_ERROR), kPromptAlways, MB_OK | MB_ICONEXCLAMATION, -2,
                   "%s", WorksheetString(IDS_WKS_PRINT_FAILED));
  WritePrintSettings(&block);
  (void)dc;
}

std::unique_ptr<CPrintInfo> KDWItemView::PreparePrinter(BOOL withDialog) {
  SetShowPrintDialog(withDialog);
  auto info = std::make_unique<CPrintInfo>();
  // The grid is tested first, so no print dialog opens for a view without one. Null also covers a
  // cancelled dialog and a printer without a device context. The caller owns the result and must
  // keep it while it uses the context taken from it.
  if (!GetGridWindow() || !OnPreparePrinting(info.get()) || !info->m_pPD->GetPrinterDC()) return nullptr;
  return info;
}

void KDWItemView::PrintItem(BOOL withDialog) {
  if (CRecorder* r = GetActiveRecorder()) r->RecordMember(kCurrentItem, "Print");
  std::unique_ptr<CPrintInfo> info = PreparePrinter(withDialog);
  if (!info) return;
  HDC dc = info->m_pPD->GetPrinterDC();
  // Kept in a local variable because the block below carries only a pointer to its characters,
  // which must stay valid until printing has ended.
  std::string name = m_pItem ? m_pItem->GetName() : "";
  GridCommandBlock block;
  // This clears the whole block, so the device context and the name have to be put in after it.
  ReadPrintSettings(&block);
  block.words[4] = GridSetBlockPointer(dc);
  block.words[5] = GridSetBlockPointer(name.c_str());
  PrintWithBlock(block, withDialog, dc);
}

// --- column statistics and Format Cells ------------------------------------------

void KDWItemView::ShowColumnStatistics() {
  // A worksheet has one statistics window at most: if it is open, it is brought to the front, and
  // nothing is updated or recorded.
  if (m_pColStatView) {
    if (CFrameWnd* frame = m_pColStatView->GetParentFrame()) frame->ActivateFrame();
    return;
  }
  std::string name = m_pItem ? m_pItem->GetName() : "";
  if (!OpenColumnStatsWindow(name)) return;
  if (CDocument* doc = GetDocument()) doc->UpdateAllViews(nullptr, 1, nullptr);
  if (CRecorder* r = GetActiveRecorder()) r->RecordSet(kCurrentDataItem, "ShowStatsWorksheet", "True", false);
}

// Opens the statistics frame on the same document as the worksheet. Returns 1 when the window is
// set up and 0 when the template, the document, the frame or the view is missing.
int KDWItemView::OpenColumnStatsWindow(const std::string& name) {
  CDocTemplate* t = KColStatView::GetDocTemplate();
  CDocument* doc = GetDocument();
  if (!t || !doc) return 0;
  CFrameWnd* frame = t->CreateNewFrame(doc, nullptr);
  if (!frame) return 0;
  frame->SetWindowText((name + WorksheetString(IDS_WKS_STATS_CAPTION)).c_str());
  t->InitialUpdateFrame(frame, doc, TRUE);
  auto* view = dynamic_cast<KColStatView*>(frame->GetActiveView());
  // The active view is known only after the frame's initial update. If it is not a statistics
  // view, the frame is destroyed so that no empty window stays behind.
  if (!view) {
    frame->DestroyWindow();
    return 0;
  }
  // The owner is set before the statistics window is created, so the link to this worksheet is
  // already in place while that runs.
  view->m_pOwner = this;
  view->CreateStatisticsWindow();
  return 1;
}

void KDWItemView::OnFormatCells() {
  // The sheet can live on the stack because DoModal returns only after the dialog has closed.
  KFormatCells sheet(WorksheetString(IDS_WKS_FORMAT_CELLS), this, 0, this);
  sheet.DoModal();
}
