// The workbook: worksheets of cells, each cell empty or holding a number, a
// text, a logical value or an error value, with the formula it came from
// and its number format. Rows and columns are zero-based here; the
// automation objects count from 1.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/windef.h"

namespace workbook {

constexpr LONG kMaxColumns = 256;
constexpr LONG kMaxRowsNew = 65536;  // the newer class
constexpr LONG kMaxRowsOld = 16384;  // the older class

enum class CellKind : uint8_t { Empty, Number, Text, Boolean, Error };

// Error values by their stored codes.
enum ErrorCode : uint8_t {
  kErrNull = 0x00,
  kErrDiv0 = 0x07,
  kErrValue = 0x0F,
  kErrRef = 0x17,
  kErrName = 0x1D,
  kErrNum = 0x24,
  kErrNA = 0x2A,
};
// "#N/A" and the others; empty for an unknown code.
std::string ErrorText(uint8_t code);

struct Cell {
  CellKind kind = CellKind::Empty;
  double number = 0;     // Number; Boolean: 0 or 1; Error: the code
  std::string text;      // Text
  std::string formula;   // "=..." when the value was computed, else empty
  std::string format;    // number format; empty is "General"

  bool IsEmpty() const { return kind == CellKind::Empty; }
  // What the cell shows: numbers in the general notation (or as a date
  // under a date format), TRUE/FALSE, error texts.
  std::string DisplayText() const;
  // What editing the cell starts with: the formula, else the value.
  std::string EditText() const;
};

// A rectangle of cells, zero-based and inclusive.
struct Area {
  LONG top = 0, left = 0, bottom = 0, right = 0;
  LONG Rows() const { return bottom - top + 1; }
  LONG Columns() const { return right - left + 1; }
  bool Contains(LONG row, LONG column) const {
    return row >= top && row <= bottom && column >= left && column <= right;
  }
};

// "A1", "$B$2", "A1:C3", "A:C" (whole columns), "2:5" (whole rows); false for
// anything else or a place outside the sheet.
bool ParseAddress(std::string_view text, LONG maxRows, Area* area);
// "R3C2" (one-based).
bool ParseR1C1(std::string_view text, LONG maxRows, Area* area);
// Column letters: 0 is A, 26 AA.
std::string ColumnLetters(LONG column);
// "B2" or "B2:D5".
std::string AddressText(const Area& a);

class Book;

class Sheet {
 public:
  Sheet(Book* book, std::string name) : book_(book), name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Book* GetBook() const { return book_; }

  // The cell, or null when nothing is stored there.
  const Cell* Find(LONG row, LONG column) const;
  // An empty cell for a place with nothing stored.
  const Cell& At(LONG row, LONG column) const;
  // Stores a cell (an empty one without a format is removed). Does not
  // recalculate or report: callers go through Book::Changed.
  void Put(LONG row, LONG column, Cell cell);
  // Input as a user types it or automation puts a text: "=..." a formula,
  // a number, TRUE or FALSE, else a text ("'" first keeps the rest a text).
  // Keeps the cell's format.
  void PutInput(LONG row, LONG column, std::string_view input);
  void SetFormat(LONG row, LONG column, std::string format);
  // The format a cell has or, with nothing stored there, takes from its
  // column.
  std::string FormatAt(LONG row, LONG column) const;
  // A whole column's format: its stored cells get it and cells typed into
  // it later take it; the column's empty cells are not stored for it.
  void SetColumnFormat(LONG column, std::string format);
  const std::map<LONG, std::string>& ColumnFormats() const { return columnFormats_; }
  void Clear(LONG row, LONG column);

  // The rectangle of the cells that hold something (values or formats);
  // false when the sheet is empty.
  bool UsedArea(Area* area) const;
  // The last row of a column that holds a value, -1 when none.
  LONG LastRow(LONG column) const;
  // Excel's Ctrl+arrow: from a cell towards a direction (-1/+1 rows or
  // columns), to the edge of a block of values or the next value.
  void End(LONG* row, LONG* column, int dRow, int dColumn) const;

  // Removes the area's cells and moves the cells below it up (or those to
  // its right left); inserting moves them down (right) to make room, and
  // changes nothing (false) when that would move a cell that holds
  // something off the sheet. Formulas follow the cells they name: a
  // reference past the place moves, a range across it grows or shrinks, one
  // to deleted cells becomes #REF!, and whole columns (rows) stay when rows
  // (columns) move.
  void DeleteShiftUp(const Area& a);
  void DeleteShiftLeft(const Area& a);
  bool InsertShiftDown(const Area& a);
  bool InsertShiftRight(const Area& a);

  // Every formula evaluated again, each after the formulas it reads; the
  // formulas of a circular reference give 0.
  void Recalculate();
  template <class F>
  void ForEach(F&& f) const {
    for (auto& [c, col] : columns_)
      for (auto& [r, cell] : col) f(r, c, cell);
  }
  // The stored cells of an area, column by column.
  template <class F>
  void ForEachIn(const Area& a, F&& f) const {
    for (auto c = columns_.lower_bound(a.left); c != columns_.end() && c->first <= a.right; ++c)
      for (auto r = c->second.lower_bound(a.top); r != c->second.end() && r->first <= a.bottom; ++r)
        f(r->first, c->first, r->second);
  }

  // Selection, active cell and the window's first row and column.
  Area selection;
  LONG activeRow = 0, activeColumn = 0;
  LONG topRow = 0, leftColumn = 0;

 private:
  void Move(std::map<LONG, std::map<LONG, Cell>> moved);
  // Rewrites every formula's references after cells of an area were
  // inserted or deleted, moving rows or columns.
  void ShiftFormulas(bool rows, const Area& a, bool insert);
  Book* book_;
  std::string name_;
  std::map<LONG, std::map<LONG, Cell>> columns_;  // column -> row -> cell
  std::set<std::pair<LONG, LONG>> formulas_;      // (column, row) of the cells with formulas
  std::map<LONG, std::string> columnFormats_;     // column -> format of the whole column
};

class Book {
 public:
  explicit Book(LONG maxRows = kMaxRowsNew);

  LONG MaxRows() const { return maxRows_; }
  size_t SheetCount() const { return sheets_.size(); }
  Sheet* GetSheet(size_t index) const { return index < sheets_.size() ? sheets_[index].get() : nullptr; }
  Sheet* FindSheet(std::string_view name) const;  // case-insensitive
  Sheet* AddSheet(std::string name);
  size_t IndexOf(const Sheet* sheet) const;
  Sheet* ActiveSheet() const { return GetSheet(active_); }
  void Activate(const Sheet* sheet) { active_ = IndexOf(sheet); }
  // A new book: "Sheet1" to "Sheet3".
  void MakeDefaultSheets();

  // After every change: recalculates the sheet, marks the book changed and
  // tells the listeners.
  void Changed(Sheet* sheet);
  bool IsDirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }
  // The selection, active cell or scrolled place changed (not the data).
  void ViewChanged();
  // Listeners of changes (true: the data changed, false: only the view);
  // the id removes one again.
  int Listen(std::function<void(bool data)> fn);
  void Unlisten(int id);

  bool date1904 = false;
  bool protectStructure = false;
  bool protectWindows = false;
  LONG defaultSaveFormat = -4143;  // the Application's

 private:
  LONG maxRows_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  size_t active_ = 0;
  bool dirty_ = false;
  std::map<int, std::function<void(bool)>> listeners_;
  int nextListener_ = 1;
};

// Reads a number as typed ("12", "-1.5e3", " 7 ", "50%"); false for text.
bool ParseNumberInput(std::string_view text, double* value);
// A number in the general notation: up to 15 significant digits.
std::string GeneralNumber(double value);
// The general notation shortened until `fits` accepts it: fewer digits,
// then the exponent form ("1.23457E+14"); "#" signs when nothing fits.
std::string GeneralNumberFitting(double value, const std::function<bool(const std::string&)>& fits);
// Whether a number format shows dates or times.
bool IsDateFormat(std::string_view format);

// Evaluates a formula ("=..." without the "=") on a sheet: numbers,
// texts in quotes, cell and area references, + - * / ^ &, comparisons,
// and SUM, AVERAGE, MIN, MAX, COUNT, ABS, SQRT, ROUND, IF. The cell gets the
// value or an error value.
Cell EvaluateFormula(const Sheet& sheet, std::string_view formula);

}  // namespace workbook
