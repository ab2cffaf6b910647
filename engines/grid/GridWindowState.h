// Inside the grid engine: the state of one grid window, shared by the
// window's message handling, painting, undo, clipboard and printing.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engines/grid/gridwnd.h"
#include "platform/core/uidriver.h"

namespace gridwnd {

// One change an undo step puts back: cells of a rectangle as they were
// (and, once undone, as they became), a shift of cells, or the worksheet's
// layout.
struct CellSnapshot {
  RECT range{};
  // Column by column from range.left: the cells from range.top down to the
  // column's last used row inside the range (empty: nothing there).
  std::vector<std::vector<GridCell>> columns;
  size_t bytes = 0;
  CellSnapshot() = default;
  CellSnapshot(const CellSnapshot&) = delete;
  CellSnapshot& operator=(const CellSnapshot&) = delete;
  CellSnapshot(CellSnapshot&&) = default;
  CellSnapshot& operator=(CellSnapshot&&) = default;
  ~CellSnapshot();
};

struct UndoOp {
  enum Kind { kCells, kShift, kLayout, kTitle } kind = kCells;
  RECT range{};
  bool vertical = false, insert = false;  // kShift
  // kShift deleting whole rows (vertical) or columns: the titles they had.
  std::vector<std::pair<LONG, std::string>> titles;
  // kShift deleting whole columns or rows: gives back what named them elsewhere
  // (GridLinesMovedHook), after undo has put them back.
  std::function<void()> giveBack;
  CellSnapshot before, after;             // kCells
  bool haveAfter = false;
  std::shared_ptr<GridLayout> layoutBefore, layoutAfter;  // kLayout
  // kTitle: the title of a row (vertical) or column (range.left) before and after.
  std::string titleBefore, titleAfter;
  size_t Bytes() const;
};

struct UndoStep {
  std::string text;
  std::vector<UndoOp> ops;
  size_t Bytes() const;
};

struct Window {
  HWND hwnd = nullptr;
  GRIDDATA data = 0;
  bool ownsData = false;
  std::string title;
  // Cursor and selection: corner 1 is where the selection started (the
  // cursor), corner 2 the cell it extends to.
  LONG curCol = 0, curRow = 0;
  LONG anchorCol = 0, anchorRow = 0;
  LONG endCol = 0, endRow = 0;
  LONG savedSelCol = 0, savedSelRow = 0;
  LONG leftCol = 0, topRow = 0;
  // Rows and columns one step of the window's scroll bars stands for.
  LONG rowsPerStep = 1, columnsPerStep = 1;
  int defWidth = 10;    // characters
  int defHeight = 14;   // points
  LONG defNotation = GRIDNOTE_GENERAL, defDecimals = 6;
  bool insertMode = false;
  int redrawSuspended = 0;
  bool modified = false;
  GridNotifyBlock notify{};
  HWND statsFrame = nullptr;
  std::deque<UndoStep> undo, redo;
  bool lastWasUndo = false;
  // Between GridBeginUndoStep and GridEndUndoStep: changes made through the
  // data handle are kept in the open step.
  bool recordingChanges = false;
  std::string pendingUndoText;
  GridDisplayDefaults display;
  GridCell zeroDate{};
  LONG lineThickness = 1;
  COLORREF lineColor = RGB(192, 192, 192);
  COLORREF feedbackX = RGB(255, 0, 0), feedbackY = RGB(0, 0, 255);
  std::string fontName = "Arial";
  int fontSize = 10;
  void* dateCallbacks[3] = {nullptr, nullptr, nullptr};
  // In-cell editing: the editor while an entry is open, the edit control
  // kept for it, and the cells' font it shows its text in.
  HWND editor = nullptr;
  HWND editorWindow = nullptr;
  HFONT editorFont = nullptr;
  bool committing = false;
  // The cell's own text when the entry was opened on it (F2, a double
  // click): closed unchanged, it leaves the cell alone.
  std::optional<std::string> editStart;
  // Mouse selection.
  enum Drag { kNone, kCells, kColumns, kRows, kColumnWidth } drag = kNone;
  // Sizing a column by its heading's right edge: the column, the pointer's
  // x and the column's width in pixels where the drag began, and its width
  // in characters then (0: the default width).
  LONG sizingColumn = -1;
  int sizingX = 0, sizingPixels = 0, sizingChars = 0;

  RECT Selection() const;
};

Window* Get(HWND hwnd);
// Notifies the registered callback; 0 without one.
LRESULT Notify(Window& w, UINT code, LPARAM param, void* data);
// Runs the grid's dialog of the record's kind over its fields (GridDialogs.cpp);
// true when it ended with OK.
bool RunGridDialog(HWND owner, platform::CommonDialogRecord& box);
// Notifies a code whose record is the block of cells it concerns.
LRESULT NotifyBlock(Window& w, UINT code, const RECT& block);

// Pixel sizes at 96 dots per inch.
constexpr int kRowHeaderWidth = 56;  // at the least; wider for long row titles in view
int RowHeaderWidth(const Window& w);
// Wide enough for the numbers and titles of rows first to last.
int RowHeaderWidth(const Window& w, LONG first, LONG last);
constexpr int kColumnHeaderHeight = 20;
int CharWidth(const Window& w);
int ColumnPixels(const Window& w, LONG column);
int RowPixels(const Window& w, LONG row);
int ColumnChars(const Window& w, LONG column);
int RowPoints(const Window& w, LONG row);
// The font of the cells' texts, scaled by `scale`; the caller deletes it.
HFONT CreateCellFont(const Window& w, double scale);

// Drawing: the cells of columns left..right and rows top..bottom at
// (x, y) on `dc`, scaled by `scale` (1 on the screen), with or without
// headers; the window's selection and cursor only on the screen.
struct DrawOptions {
  double scale = 1;
  bool headers = true;
  bool gridLines = true;
  bool selection = true;
  // The right edge of what shows: a column cut by it aligns its texts
  // (numbers to the right, titles centred) in the part that shows.
  int visibleRight = 1 << 30;
  // The row headings' width before scaling; 0: what the window shows.
  int rowHeaderWidth = 0;
};
void DrawBlock(Window& w, HDC dc, int x, int y, LONG left, LONG top, LONG right, LONG bottom, const DrawOptions& o);
void Paint(Window& w);
// Puts the window's scroll bars where the rows and columns in view are.
void SyncScrollBars(Window& w);

// Undo.
size_t UndoLimitBytes();
void BeginStep(Window& w, const std::string& fallbackText);
// Records the rectangle's cells before they change (into the step begun last).
bool RecordCells(Window& w, RECT range);
bool RecordLayout(Window& w);
// A row's (a column's) title; "" when it has none.
std::string TitleAt(GRIDDATA data, bool row, LONG index);
// Records a column's (a row's) title as it was; undo takes the one it has
// then, for redo.
void RecordTitle(Window& w, bool row, LONG index, const std::string& before);
// Shifts cells as GridInsertRange/GridDeleteRange do, recording the shift
// (and the layout first when whole rows or columns move).
LONG DoShift(Window& w, RECT range, bool vertical, bool insert);
void EndStep(Window& w);
void DropStep(Window& w);
LRESULT UndoOrRedo(Window& w, LPARAM how);

// Clipboard.
LRESULT CopySelection(Window& w);
LRESULT PasteAtSelection(Window& w, bool transposed);
bool CanPaste();

// Printing.
LONG PrintRange(Window& w, HDC dc, LPCSTR title, DWORD options, RECT range);

// Edits of the selection.
LRESULT ClearRange(Window& w, RECT range);
bool Protected(const Window& w, const RECT& range);
void ShowError(Window& w, const std::string& text);
void Invalidate(Window& w);

}  // namespace gridwnd
