// Undo and redo of a grid window's changes, the clipboard, and clearing.
//
// An undo step keeps only what it changed: the cells of the changed
// rectangle that hold something (cut at each column's last used row), the
// shifts of inserted or deleted cells, or the layout before a style change.
// Steps are dropped oldest first once they hold more than UndoLimitBytes
// together; a change bigger than that is done without an undo step.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engines/grid/GridWindowState.h"
#include "platform/core/tabtext.h"
#include "platform/core/winuser.h"

namespace gridwnd {

namespace {

constexpr size_t kMaxSteps = 100;

GridCell EmptyCell() {
  GridCell c{};
  c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  return c;
}

size_t CellBytes(const GridCell& c) {
  return sizeof(GridCell) + (GridCellType(c) == GRIDCELL_HEAPTEXT ? GridCellTextSize(c) : 0);
}

// Reads what the rectangle holds; false when it would pass the undo limit.
bool Take(GRIDDATA data, RECT range, CellSnapshot& out, size_t limit) {
  out.range = range;
  LONG lastColumn = GridGetLastColumn(data);
  for (LONG c = range.left; c <= std::min(range.right, lastColumn); ++c) {
    LONG length = GridGetColumnLength(data, c);
    out.columns.emplace_back();
    if (length <= range.top) continue;
    LONG n = std::min(range.bottom + 1, length) - range.top;
    if (out.bytes + static_cast<size_t>(n) * sizeof(GridCell) > limit) return false;
    auto& col = out.columns.back();
    col.assign(static_cast<size_t>(n), EmptyCell());
    GridReadCells(data, col.data(), c, range.top, n, 0);
    for (const GridCell& cell : col) out.bytes += CellBytes(cell);
    if (out.bytes > limit) return false;
  }
  return true;
}

void Put(GRIDDATA data, const CellSnapshot& s) {
  LONG lastColumn = GridGetLastColumn(data);
  for (LONG c = s.range.left; c <= std::min(s.range.right, lastColumn); ++c) {
    LONG length = GridGetColumnLength(data, c);
    if (length > s.range.top)
      GridClearCells(data, c, s.range.top, std::min(s.range.bottom + 1, length) - s.range.top);
  }
  for (size_t i = 0; i < s.columns.size(); ++i) {
    const auto& col = s.columns[i];
    if (!col.empty())
      GridWriteCells(data, col.data(), s.range.left + static_cast<LONG>(i), s.range.top,
                     static_cast<LONG>(col.size()), GRID_WRITE_COPY);
  }
}

size_t TotalBytes(const std::deque<UndoStep>& steps) {
  size_t n = 0;
  for (const UndoStep& s : steps) n += s.Bytes();
  return n;
}

void Trim(Window& w) {
  while (w.undo.size() > kMaxSteps || (w.undo.size() > 1 && TotalBytes(w.undo) + TotalBytes(w.redo) > UndoLimitBytes()))
    w.undo.pop_front();
}

// A redone deletion learns again how to give back what it takes; an undone
// one gives it back once its columns are in place again.
void ApplyShift(GRIDDATA data, UndoOp& op, bool insert) {
  const RECT& r = op.range;
  if (insert) {
    GridShiftRange(data, r.left, r.top, r.right, r.bottom, op.vertical, true, nullptr);
    if (op.giveBack) std::exchange(op.giveBack, nullptr)();
  } else {
    GridShiftRange(data, r.left, r.top, r.right, r.bottom, op.vertical, false, &op.giveBack);
  }
}

void SwapLayout(GRIDDATA data, const std::shared_ptr<GridLayout>& to) {
  if (GridLayout* l = GridLayoutOf(data)) *l = *to;
}

// Undoes (or redoes) one step; the step learns what to redo (undo) with.
void Run(Window& w, UndoStep& step, bool undo) {
  if (undo) {
    for (auto it = step.ops.rbegin(); it != step.ops.rend(); ++it) {
      UndoOp& op = *it;
      switch (op.kind) {
        case UndoOp::kCells:
          if (!op.haveAfter) {
            op.after = CellSnapshot{};
            Take(w.data, op.range, op.after, SIZE_MAX);
            op.haveAfter = true;
          }
          Put(w.data, op.before);
          break;
        case UndoOp::kShift:
          ApplyShift(w.data, op, !op.insert);
          for (const auto& [index, title] : op.titles)
            (op.vertical ? GridSetRowTitle : GridSetColumnTitle)(w.data, index, title.c_str());
          break;
        case UndoOp::kLayout:
          if (GridLayout* l = GridLayoutOf(w.data)) op.layoutAfter = std::make_shared<GridLayout>(*l);
          SwapLayout(w.data, op.layoutBefore);
          break;
        case UndoOp::kTitle: {
          // What redo gives back: the title as it is now.
          const LONG index = op.range.left;
          op.titleAfter = TitleAt(w.data, op.vertical, index);
          (op.vertical ? GridSetRowTitle : GridSetColumnTitle)(w.data, index, op.titleBefore.c_str());
          break;
        }
      }
    }
  } else {
    for (UndoOp& op : step.ops) {
      switch (op.kind) {
        case UndoOp::kCells: Put(w.data, op.after); break;
        case UndoOp::kShift: ApplyShift(w.data, op, op.insert); break;
        case UndoOp::kLayout:
          if (op.layoutAfter) SwapLayout(w.data, op.layoutAfter);
          break;
        case UndoOp::kTitle:
          (op.vertical ? GridSetRowTitle : GridSetColumnTitle)(w.data, op.range.left, op.titleAfter.c_str());
          break;
      }
    }
  }
  w.modified = true;
}

}  // namespace

CellSnapshot::~CellSnapshot() {
  for (auto& col : columns)
    for (GridCell& c : col) GridCellFreeText(c);
}

size_t UndoOp::Bytes() const {
  size_t n = sizeof(UndoOp) + before.bytes + after.bytes;
  if (layoutBefore) n += layoutBefore->styles.size() * sizeof(GridStyleRun) + 64;
  if (layoutAfter) n += layoutAfter->styles.size() * sizeof(GridStyleRun) + 64;
  // The titles kept by a title change or by deleted whole rows and columns.
  n += titleBefore.size() + titleAfter.size();
  for (const auto& [index, title] : titles) n += sizeof(std::pair<LONG, std::string>) + title.size();
  return n;
}

size_t UndoStep::Bytes() const {
  size_t n = text.size();
  for (const UndoOp& op : ops) n += op.Bytes();
  return n;
}

size_t UndoLimitBytes() { return size_t{256} << 20; }

void BeginStep(Window& w, const std::string& fallbackText) {
  UndoStep step;
  step.text = w.pendingUndoText.empty() ? fallbackText : w.pendingUndoText;
  w.pendingUndoText.clear();
  w.undo.push_back(std::move(step));
}

bool RecordCells(Window& w, RECT range) {
  if (w.undo.empty()) return false;
  UndoOp op;
  op.kind = UndoOp::kCells;
  op.range = range;
  size_t limit = UndoLimitBytes();
  if (!Take(w.data, range, op.before, limit)) {
    // Too big to keep: the change goes ahead and nothing before it can be undone.
    w.undo.clear();
    w.redo.clear();
    return false;
  }
  w.undo.back().ops.push_back(std::move(op));
  return true;
}

bool RecordLayout(Window& w) {
  if (w.undo.empty()) return false;
  GridLayout* l = GridLayoutOf(w.data);
  if (!l) return false;
  UndoOp op;
  op.kind = UndoOp::kLayout;
  op.layoutBefore = std::make_shared<GridLayout>(*l);
  w.undo.back().ops.push_back(std::move(op));
  return true;
}

std::string TitleAt(GRIDDATA data, bool row, LONG index) {
  char title[GRID_TITLE_CHARS];
  return (row ? GridGetRowTitle : GridGetColumnTitle)(data, index, title) ? title : "";
}

void RecordTitle(Window& w, bool row, LONG index, const std::string& before) {
  if (w.undo.empty()) return;
  UndoOp op;
  op.kind = UndoOp::kTitle;
  op.vertical = row;
  op.range = RECT{index, index, index, index};
  op.titleBefore = before;
  w.undo.back().ops.push_back(std::move(op));
}

LONG DoShift(Window& w, RECT range, bool vertical, bool insert) {
  // Whole rows or columns deleted take their titles along; undo gives them back.
  std::vector<std::pair<LONG, std::string>> titles;
  const bool wholeRows = vertical && range.left == 0 && range.right == GRID_MAX_COLUMNS - 1;
  const bool wholeColumns = !vertical && range.top == 0 && range.bottom == GRID_MAX_ROWS - 1;
  if (!insert && (wholeRows || wholeColumns)) {
    const LONG first = vertical ? range.top : range.left;
    for (LONG at = (vertical ? GridPrevTitledRow : GridPrevTitledColumn)(w.data, vertical ? range.bottom : range.right);
         at >= first; at = (vertical ? GridPrevTitledRow : GridPrevTitledColumn)(w.data, at - 1))
      if (std::string title = TitleAt(w.data, vertical, at); !title.empty()) titles.emplace_back(at, std::move(title));
  }
  // Styles move with the cells pushed, widths and heights with whole rows
  // and columns.
  RecordLayout(w);
  std::function<void()> giveBack;
  LONG st = GridShiftRange(w.data, range.left, range.top, range.right, range.bottom, vertical, insert, &giveBack);
  if (st == GRID_OK && !w.undo.empty()) {
    UndoOp op;
    op.giveBack = std::move(giveBack);
    op.kind = UndoOp::kShift;
    op.range = range;
    op.vertical = vertical;
    op.insert = insert;
    op.titles = std::move(titles);
    w.undo.back().ops.push_back(std::move(op));
  }
  return st;
}

void EndStep(Window& w) {
  if (w.undo.empty()) return;
  if (w.undo.back().ops.empty()) {
    w.undo.pop_back();
    return;
  }
  w.redo.clear();
  w.lastWasUndo = false;
  w.modified = true;
  Trim(w);
  Invalidate(w);
}

void DropStep(Window& w) {
  if (!w.undo.empty()) w.undo.pop_back();
}

namespace {

// Undoes or redoes a step; the worksheet's graph pages are open while whole
// columns or rows move under them, as they are when those were first
// inserted or deleted.
void RunWithPages(Window& w, UndoStep& step, bool undo) {
  const auto shift = std::find_if(step.ops.begin(), step.ops.end(), [](const UndoOp& op) {
    if (op.kind != UndoOp::kShift) return false;
    return op.vertical ? op.range.left == 0 && op.range.right == GRID_MAX_COLUMNS - 1
                       : op.range.top == 0 && op.range.bottom == GRID_MAX_ROWS - 1;
  });
  if (shift == step.ops.end()) return Run(w, step, undo);
  GridBlockNotice notice{shift->range.left, shift->range.top, shift->range.right, shift->range.bottom,
                         shift->vertical ? 1 : 0, 0};
  Notify(w, GRIDN_OPENPAGES, 0, &notice);
  Run(w, step, undo);
  Notify(w, GRIDN_CLOSEPAGES, 0, &notice);
}

}  // namespace

// 0: the menu's step, redo right after an undo and undo otherwise (the
// Undo and Redo commands send the same); 1: undo; 2: redo.
LRESULT UndoOrRedo(Window& w, LPARAM how) {
  bool redo = how == 2 || (how == 0 && w.lastWasUndo && !w.redo.empty());
  if (redo) {
    if (w.redo.empty()) return 0;
    UndoStep step = std::move(w.redo.back());
    w.redo.pop_back();
    RunWithPages(w, step, false);
    w.undo.push_back(std::move(step));
    w.lastWasUndo = false;
  } else {
    if (w.undo.empty()) return 0;
    UndoStep step = std::move(w.undo.back());
    w.undo.pop_back();
    RunWithPages(w, step, true);
    w.redo.push_back(std::move(step));
    w.lastWasUndo = true;
  }
  Invalidate(w);
  return 1;
}

// --- clipboard --------------------------------------------------------------
//
// Our format "Vennora Worksheet Cells": "VWC1", columns and rows (32-bit
// little-endian), then the cells row by row as 16-byte records; a long text
// follows its record (flagged packed, pointer zero) padded to 16 bytes.

namespace {

constexpr char kFormatName[] = "Vennora Worksheet Cells";
// Text pasted as more cells than this (rows times the widest row) is
// refused: its table would not fit in memory.
constexpr uint64_t kMaxPastedCells = uint64_t{1} << 26;

UINT CellFormat() {
  static UINT format = RegisterClipboardFormatA(kFormatName);
  return format;
}

std::string TextForClipboard(Window& w, const GridCell& c, LONG column, LONG row) {
  // As the cell's editor starts: a number with every digit whatever its
  // cell shows, "NaN" and "+Inf" as the worksheet shows them, a date as it
  // reads back (its display may show a two-digit year).
  GridStyle style;
  GridCellStyle(w.data, column, row, &style);
  const std::string s = GridEditText(c, &style, w.display);
  const BYTE t = GridCellType(c);
  // A text holding a tab or a line end, or starting with a quote, goes in
  // quotes, its quotes doubled, as spreadsheets put it: reading the lines
  // back takes it as one cell, with its tabs, line ends and quotes. So does
  // a text that is a word for a number ("NaN"), which pasting unquoted
  // takes as that number.
  const bool text = (t >= 1 && t <= GRIDCELL_MAXINLINE) || t == GRIDCELL_HEAPTEXT;
  return platform::QuoteTabField(s, text && GridNumberWord(s, nullptr));
}

void AppendBytes(std::vector<unsigned char>& out, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  out.insert(out.end(), b, b + n);
}

// Cells of a block from our format; false for bytes that are not one. The
// block may come from another program, so every size, text and date in it
// is checked before anything is taken.
bool ParseCells(const unsigned char* p, size_t size, LONG& cols, LONG& rows, std::vector<GridCell>& cells) {
  if (size < 12 || std::memcmp(p, "VWC1", 4) != 0) return false;
  uint32_t c, r;
  std::memcpy(&c, p + 4, 4);
  std::memcpy(&r, p + 8, 4);
  if (c == 0 || r == 0 || c > static_cast<uint32_t>(GRID_MAX_COLUMNS) || r > static_cast<uint32_t>(GRID_MAX_ROWS) ||
      static_cast<uint64_t>(c) * r > (size - 12) / sizeof(GridCell))
    return false;
  cols = static_cast<LONG>(c), rows = static_cast<LONG>(r);
  size_t pos = 12;
  cells.reserve(static_cast<size_t>(c) * r);
  for (uint64_t i = 0; i < static_cast<uint64_t>(c) * r; ++i) {
    if (size - pos < sizeof(GridCell)) return false;
    GridCell cell;
    std::memcpy(&cell, p + pos, sizeof cell);
    pos += sizeof cell;
    const BYTE type = GridCellType(cell);
    if (type == GRIDCELL_HEAPTEXT) {
      DWORD n = GridCellTextSize(cell);
      const bool wide = GridCellFlags(cell) & GRIDTEXT_WIDE;
      size_t padded = (static_cast<size_t>(n) + 15) / 16 * 16;
      if (n == 0 || size - pos < padded || !WellEndedText(p + pos, n, wide)) return false;
      void* text = GridHeapAlloc(n);
      if (!text) return false;
      std::memcpy(text, p + pos, n);
      pos += padded;
      GridCellSetPointer(cell, text);
      GridCellSetFlags(cell, GridCellFlags(cell) & GRIDTEXT_WIDE);
    } else if (type <= GRIDCELL_MAXINLINE) {
    } else if (type == GRIDCELL_DATETIME) {
      double serial;
      if (GridDateToSerial(&cell, &serial) != GRID_OK) return false;
    } else if (type == GRIDCELL_NOMEMORY) {
      cell = EmptyCell();  // a text that was lost where it was copied
    } else if (type != GRIDCELL_EMPTY && type != GRIDCELL_LONG && type != GRIDCELL_DOUBLE &&
               type != GRIDCELL_MISSING) {
      return false;
    }
    cells.push_back(cell);
  }
  return true;
}

void FreeCells(std::vector<GridCell>& cells) {
  for (GridCell& c : cells) GridCellFreeText(c);
}

}  // namespace

LRESULT CopySelection(Window& w) {
  RECT r = w.Selection();
  LONG lastRow = GridGetLastRow(w.data), lastCol = GridGetLastColumn(w.data);
  r.right = std::min(r.right, std::max(lastCol, r.left));
  r.bottom = std::min(r.bottom, std::max(lastRow, r.top));
  LONG cols = r.right - r.left + 1, rows = r.bottom - r.top + 1;
  std::vector<unsigned char> bin;
  std::string text;
  try {
    AppendBytes(bin, "VWC1", 4);
    uint32_t c32 = static_cast<uint32_t>(cols), r32 = static_cast<uint32_t>(rows);
    AppendBytes(bin, &c32, 4);
    AppendBytes(bin, &r32, 4);
    std::vector<GridCell> row(static_cast<size_t>(cols), EmptyCell());
    GridCell one = EmptyCell();
    for (LONG y = r.top; y <= r.bottom; ++y) {
      for (LONG x = 0; x < cols; ++x) {
        GridReadCells(w.data, &one, r.left + x, y, 1, 0);
        GridCell rec = one;
        if (GridCellType(one) == GRIDCELL_HEAPTEXT) {
          GridCellSetPointer(rec, nullptr);
          GridCellSetFlags(rec, static_cast<WORD>((GridCellFlags(one) & GRIDTEXT_WIDE) | GRIDTEXT_PACKED));
          AppendBytes(bin, &rec, sizeof rec);
          DWORD n = GridCellTextSize(one);
          AppendBytes(bin, GridCellPointer(one), n);
          bin.resize(bin.size() + ((n + 15) / 16 * 16 - n), 0);
        } else {
          AppendBytes(bin, &rec, sizeof rec);
        }
        if (x) text += '\t';
        text += TextForClipboard(w, one, r.left + x, y);
      }
      text += "\r\n";
    }
    GridCellFreeText(one);
  } catch (...) {
    ShowError(w, "There is not enough memory to copy the cells.");
    return 0;
  }
  if (!OpenClipboard(w.hwnd)) return 0;
  EmptyClipboard();
  HGLOBAL hb = GlobalAlloc(GMEM_MOVEABLE, bin.size());
  if (hb) {
    std::memcpy(GlobalLock(hb), bin.data(), bin.size());
    GlobalUnlock(hb);
    SetClipboardData(CellFormat(), hb);
  }
  HGLOBAL ht = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (ht) {
    std::memcpy(GlobalLock(ht), text.c_str(), text.size() + 1);
    GlobalUnlock(ht);
    SetClipboardData(CF_TEXT, ht);
  }
  CloseClipboard();
  return 1;
}

bool CanPaste() { return IsClipboardFormatAvailable(CellFormat()) || IsClipboardFormatAvailable(CF_TEXT); }

LRESULT PasteAtSelection(Window& w, bool transposed) {
  LONG cols = 0, rows = 0;
  std::vector<GridCell> cells;
  bool ok = false;
  if (OpenClipboard(w.hwnd)) {
    if (HGLOBAL h = static_cast<HGLOBAL>(GetClipboardData(CellFormat()))) {
      const auto* p = static_cast<const unsigned char*>(GlobalLock(h));
      ok = p && ParseCells(p, GlobalSize(h), cols, rows, cells);
      GlobalUnlock(h);
      if (!ok) {
        // Cells in our format that do not hold together: the text beside
        // them need not be what they were either.
        FreeCells(cells);
        CloseClipboard();
        ShowError(w, "The cells on the clipboard are damaged; nothing was pasted.");
        return 0;
      }
    }
    if (!ok) {
      if (HGLOBAL h = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        std::string text = p ? std::string(p, strnlen(p, GlobalSize(h))) : "";
        GlobalUnlock(h);
        // Tab-separated lines; each field as typing would take it.
        std::vector<std::vector<platform::TabField>> table = platform::ReadTabSeparated(text);
        rows = static_cast<LONG>(table.size());
        for (const auto& line : table) cols = std::max<LONG>(cols, static_cast<LONG>(line.size()));
        ok = rows > 0 && cols > 0 && rows <= GRID_MAX_ROWS && cols <= GRID_MAX_COLUMNS &&
             static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) <= kMaxPastedCells;
        if (ok) {
          // Each field as typing into its target cell takes it (a text cell
          // keeps "007" a text); a field its cell's kind refuses is taken as
          // into a cell without kind, so that nothing is lost.
          const RECT at = w.Selection();
          cells.assign(static_cast<size_t>(rows) * cols, EmptyCell());
          for (LONG y = 0; y < rows; ++y)
            for (LONG x = 0; x < static_cast<LONG>(table[y].size()); ++x) {
              GridCell& cell = cells[static_cast<size_t>(y) * cols + x];
              GridStyle style;
              GridCellStyle(w.data, at.left + (transposed ? y : x), at.top + (transposed ? x : y), &style);
              LONG kind = (GridStyleMask(style) & GRIDSTYLE_KIND) ? style.kind : -1;
              const platform::TabField& field = table[y][x];
              if (kind >= 0 && GridParseEntry(field.text, kind, &cell, nullptr)) continue;
              // The words the worksheet shows for numbers without digits
              // (copied out as such) are those numbers again; a text that is
              // such a word is copied out in quotes.
              if (double word; !field.quoted && GridNumberWord(field.text, &word)) {
                cell = GridCellOfNumber(word);
                continue;
              }
              if (!GridParseEntry(field.text, -1, &cell, nullptr))
                GridParseEntry(field.text, GRIDKIND_TEXT, &cell, nullptr);  // 1e999: kept as typed
            }
        }
      }
    }
    CloseClipboard();
  }
  if (!ok) {
    ShowError(w, "The clipboard holds no cells that fit the worksheet.");
    return 0;
  }
  RECT sel = w.Selection();
  LONG outCols = transposed ? rows : cols, outRows = transposed ? cols : rows;
  RECT target{sel.left, sel.top, sel.left + outCols - 1, sel.top + outRows - 1};
  if (target.right >= GRID_MAX_COLUMNS || target.bottom >= GRID_MAX_ROWS) {
    FreeCells(cells);
    ShowError(w, "The cells do not fit in the worksheet there.");
    return 0;
  }
  if (Protected(w, target)) {
    FreeCells(cells);
    ShowError(w, "Some of these cells are protected.");
    return 0;
  }
  BeginStep(w, transposed ? "Transpose Pasting " : "Pasting Cells");
  // In insertion mode the pasted cells push the cells below them down, as
  // typed values do.
  if (w.insertMode && DoShift(w, target, true, true) != GRID_OK) {
    DropStep(w);
    FreeCells(cells);
    ShowError(w, "Cells would be pushed off the end of the worksheet.");
    return 0;
  }
  // Only a paste that takes place is told (a macro recorder writes it down).
  NotifyBlock(w, transposed ? GRIDN_TRANSPOSEPASTE : GRIDN_PASTE, target);
  RecordCells(w, target);
  std::vector<GridCell> column(static_cast<size_t>(outRows));
  for (LONG x = 0; x < outCols; ++x) {
    for (LONG y = 0; y < outRows; ++y)
      column[y] = transposed ? cells[static_cast<size_t>(x) * cols + y] : cells[static_cast<size_t>(y) * cols + x];
    GridClearCells(w.data, target.left + x, target.top, outRows);
    GridWriteCells(w.data, column.data(), target.left + x, target.top, outRows, GRID_WRITE_COPY);
  }
  FreeCells(cells);
  EndStep(w);
  w.endCol = target.right, w.endRow = target.bottom;
  w.anchorCol = target.left, w.anchorRow = target.top;
  Invalidate(w);
  return 1;
}

LRESULT ClearRange(Window& w, RECT r) {
  if (Protected(w, r)) {
    ShowError(w, "Some of these cells are protected.");
    return 0;
  }
  BeginStep(w, "Clearing Cells");
  RecordCells(w, r);
  LONG lastColumn = GridGetLastColumn(w.data);
  for (LONG c = r.left; c <= std::min(r.right, lastColumn); ++c) {
    LONG length = GridGetColumnLength(w.data, c);
    if (length > r.top) GridClearCells(w.data, c, r.top, std::min(r.bottom + 1, length) - r.top);
  }
  EndStep(w);
  return 1;
}

}  // namespace gridwnd
