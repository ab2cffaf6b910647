/*
 * Exposes a Book to scripts as a tree of dispatch objects: application, workbook, sheets
 * collection, sheet and range. A script call reaches a handler lambda in an object's member table;
 * the handler converts the arguments, works on the shared Book or a Sheet in it, and writes its
 * answer through a small result setter. Cells leave through CellToVariant and come in through
 * PutVariant, and a call that cannot be carried out throws a DispatchError by way of Refuse.
 * Script positions are one-based while Area is zero-based and inclusive, so handlers shift by one
 * at the boundary. Handlers that alter cells or names finish with Changed, and those that move the
 * selection finish with ViewChanged.
 */
#include "engines/workbook/Automation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace workbook {

using platform::DispatchCall;
using platform::DispatchError;
using platform::DispatchMember;
using platform::DispatchObject;
using platform::MemberKind;

// Adds the one-byte code to a fixed base, so code 7 gives 0x800A07D7. PutVariant subtracts
// ErrorScode(0) to get the code back, so both directions depend on this one base.
SCODE ErrorScode(uint8_t code) { return static_cast<SCODE>(0x800A07D0u + code); }

namespace {

constexpr SCODE kRefused = static_cast<SCODE>(0x800A03EC);
// The most cells one Value or Formula read, or one value put, takes.
constexpr long long kMostCellsAtOnce = 1 << 22;

// Never returns, which is why switch defaults and final else branches can end with it. A VARIANT
// or a vector of them does not free its contents while the exception unwinds, so callers clear
// what they own before calling this.
[[noreturn]] void Refuse(const std::string& what) {
  DispatchError e;
  e.description = what;
  e.scode = kRefused;
  throw e;
}

// Takes over the caller's reference: it is stored without AddRef, or released at once when no
// result is wanted. A freshly created object can be passed straight in, but an object that already
// belongs to someone else needs an AddRef first, as the application's Parent does.
void SetDispatch(VARIANT* r, IDispatch* d) {
  if (!r) {
    d->Release();
    return;
  }
  VariantClear(r);
  r->vt = VT_DISPATCH;
  r->pdispVal = d;
}

// A null result means the caller does not want the value, so the setters here return quietly.
// Otherwise the old contents are cleared first, since overwriting vt alone would lose a text or
// object held there.
void SetLong(VARIANT* r, LONG v) {
  if (!r) return;
  VariantClear(r);
  r->vt = VT_I4;
  r->lVal = v;
}

void SetBool(VARIANT* r, bool v) {
  if (!r) return;
  VariantClear(r);
  r->vt = VT_BOOL;
  r->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetText(VARIANT* r, const std::string& s) {
  if (!r) return;
  VariantClear(r);
  *r = platform::MakeText(s);
}

void SetError(VARIANT* r, uint8_t code) {
  if (!r) return;
  VariantClear(r);
  r->vt = VT_ERROR;
  r->scode = ErrorScode(code);
}

// Reads through one by-reference level.
const VARIANT* Deref(const VARIANT* v) {
  while (v && (v->vt & VT_BYREF) && (v->vt & VT_TYPEMASK) == VT_VARIANT && !(v->vt & VT_ARRAY)) v = v->pvarVal;
  // The loop follows VARIANT references however many are chained. A typed reference such as VT_I4
  // | VT_BYREF, or an array by reference, comes out still marked VT_BYREF and is left to the
  // caller to resolve; null stays null.
  return v;
}

// The returned VARIANT belongs to the caller, who has to clear it, because a text cell allocates a
// new string. An empty cell stays VT_EMPTY, which Match and SumProduct test for.
VARIANT CellToVariant(const Cell& c) {
  VARIANT v{};
  switch (c.kind) {
    case CellKind::Empty: break;
    case CellKind::Number:
      // The cell stores only a number; its format alone decides whether it goes out as a date. The
      // number 45000 leaves as VT_DATE under "m/d/yyyy" and as VT_R8 under a plain format.
      if (IsDateFormat(c.format)) {
        v.vt = VT_DATE;
        v.date = c.number;
      } else {
        v.vt = VT_R8;
        v.dblVal = c.number;
      }
      break;
    case CellKind::Text: v = platform::MakeText(c.text); break;
    case CellKind::Boolean:
      v.vt = VT_BOOL;
      v.boolVal = c.number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case CellKind::Error:
      v.vt = VT_ERROR;
      v.scode = ErrorScode(static_cast<uint8_t>(c.number));
      break;
  }
  return v;
}

// Puts one value into a cell as Value and Formula puts do.
void PutVariant(Sheet& s, LONG row, LONG column, const VARIANT* in) {
  const VARIANT* v = Deref(in);
  VARIANT copy{};
  // Deref leaves typed references in place, so they are resolved into an owned copy here. When
  // this step is skipped, copy is still VT_EMPTY and the later VariantClear calls do nothing.
  if (v && (v->vt & VT_BYREF)) {
    if (FAILED(VariantCopyInd(&copy, v))) Refuse("The value cannot be put into a cell.");
    v = &copy;
  }
  // The cell written below is a new one, so it must carry over the format found here; otherwise
  // putting a value would also drop the cell's number format.
  const std::string format = s.FormatAt(row, column);
  Cell cell;
  cell.format = format;
  // A null pointer is handled like VT_EMPTY: the cell loses its value but keeps its format.
  switch (v ? v->vt : static_cast<VARTYPE>(VT_EMPTY)) {
    case VT_EMPTY:
    case VT_NULL: break;
    case VT_BSTR:
      // A text goes to the sheet as input rather than through the Cell built here, so this case
      // clears the copy and returns on its own.
      s.PutInput(row, column, platform::BstrToUtf8(v->bstrVal));
      VariantClear(&copy);
      return;
    case VT_BOOL:
      cell.kind = CellKind::Boolean;
      cell.number = v->boolVal != 0;
      break;
    case VT_ERROR: {
      cell.kind = CellKind::Error;
      const SCODE base = ErrorScode(0);
      // Only codes from the base up to kErrNA that have an error text are kept; other status codes
      // become kErrNA. For example 0x800A0000 lies below the base and is stored as kErrNA.
      cell.number = v->scode >= base && v->scode <= base + kErrNA && !ErrorText(v->scode - base).empty()
                        ? v->scode - base : static_cast<double>(kErrNA);
      break;
    }
    case VT_DATE:
      cell.kind = CellKind::Number;
      cell.number = v->date;
      // Without a date format the number would read back through CellToVariant as VT_R8, so a cell
      // not yet formatted as a date gets one. An existing date format is kept.
      if (!IsDateFormat(cell.format)) cell.format = "m/d/yyyy";
      break;
    default: {
      VARIANT d{};
      if (FAILED(VariantChangeType(&d, v, 0, VT_R8))) {
        VariantClear(&copy);
        Refuse("The value cannot be put into a cell.");
      }
      cell.kind = CellKind::Number;
      cell.number = d.dblVal;
      // A cell of kind Number is kept finite: an infinity or NaN becomes the error kErrNum
      // instead.
      if (!std::isfinite(cell.number)) cell.kind = CellKind::Error, cell.number = kErrNum;
    }
  }
  VariantClear(&copy);
  s.Put(row, column, std::move(cell));
}

// Records how a range was obtained. Columns and Rows come from EntireColumn and EntireRow; they
// make Bounded trim the range, Count count lines instead of cells, and Shift ignore the direction
// it is given.
enum class RangeKind { Cells, Columns, Rows };

class RangeObject;
RangeObject* AsRange(const VARIANT* v);

class SheetObject;

// A VARIANT holding an address text or a range object: the area.
bool AreaOf(const VARIANT* in, const Sheet* sheet, Area* area);

// Holds a share of the Book, so the book stays alive as long as a script keeps the range. The
// Sheet is a bare pointer that this object does not own. The area is fixed at construction;
// navigation members such as End and Item hand out new objects instead of moving this one.
class RangeObject : public DispatchObject {
 public:
  RangeObject(std::shared_ptr<Book> book, Sheet* sheet, const Area& area, RangeKind kind = RangeKind::Cells)
      : book_(std::move(book)), sheet_(sheet), area_(area), kind_(kind) {
    source_ = "Workbook";
    // A Property handler serves both directions: c.value is set for a put and null for a get.
    // ReadOnly handlers look only at arguments and the result.
    Members({
        {"Value", 0x06, MemberKind::Property, {}, 0, [this](DispatchCall& c, VARIANT* r) { Value(c, r, false); }},
        {"Formula", 0x105, MemberKind::Property, {}, 0, [this](DispatchCall& c, VARIANT* r) { Value(c, r, true); }},
        {"NumberFormat", 0xC1, MemberKind::Property, {}, 0,
         [this](DispatchCall& c, VARIANT* r) { NumberFormat(c, r); }},
        {"Column", 0xF0, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { SetLong(r, area_.left + 1); }},
        {"Row", 0x101, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { SetLong(r, area_.top + 1); }},
        {"Count", 0x76, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { SetLong(r, Count()); }},
        {"EntireColumn", 0xF6, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           Area a{0, area_.left, book_->MaxRows() - 1, area_.right};
           SetDispatch(r, new RangeObject(book_, sheet_, a, RangeKind::Columns));
         }},
        {"EntireRow", 0xF7, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           Area a{area_.top, 0, area_.bottom, kMaxColumns - 1};
           SetDispatch(r, new RangeObject(book_, sheet_, a, RangeKind::Rows));
         }},
        {"End", 0x1F4, MemberKind::ReadOnly, {"Direction"}, 1, [this](DispatchCall& c, VARIANT* r) { End(c, r); }},
        {"Item", 0xAA, MemberKind::ReadOnly, {"RowIndex", "ColumnIndex"}, 1,
         [this](DispatchCall& c, VARIANT* r) { Item(c, r); }},
        {"Insert", 0xFC, MemberKind::Method, {"Shift"}, 0, [this](DispatchCall& c, VARIANT* r) { Shift(c, r, true); }},
        {"Delete", 0x75, MemberKind::Method, {"Shift"}, 0, [this](DispatchCall& c, VARIANT* r) { Shift(c, r, false); }},
        {"Activate", 0x130, MemberKind::Method, {}, 0, [this](DispatchCall&, VARIANT* r) { Activate(r); }},
        {"Select", 0xEB, MemberKind::Method, {}, 0, [this](DispatchCall&, VARIANT* r) { Select(r); }},
        {"Parent", 0x96, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) { SetDispatch(r, NewWorksheet(book_, sheet_)); }},
    });
  }

  Sheet* GetSheet() const { return sheet_; }
  const Area& GetArea() const { return area_; }
  // The cells in view of a whole column or row: what is stored, not the
  // sheet's length.
  Area Bounded() const {
    // Only the far end is trimmed, so positions still count from the range's own start. If the
    // used area ends at row 11, a whole column becomes rows 0 to 11. The std::max keeps at least
    // one line when the range starts beyond the used area. Ranges of kind Cells, and sheets with
    // no used area, come back untrimmed.
    Area a = area_, used;
    if (kind_ == RangeKind::Cells || !sheet_->UsedArea(&used)) return a;
    if (kind_ == RangeKind::Columns) a.bottom = std::max(a.top, std::min(a.bottom, used.bottom));
    else a.right = std::max(a.left, std::min(a.right, used.right));
    return a;
  }
  // Every cell of the range as a VARIANT array, rows first (as Value gives it).
  std::vector<VARIANT> Values() const {
    // The row index runs fastest: a block of 2 by 2 gives A1, A2, B1, B2, so cell (i, j) sits at j
    // * rows + i. Match indexes the list this way. The caller owns the values and releases them
    // with ClearAll.
    Area a = Bounded();
    std::vector<VARIANT> out;
    for (LONG col = a.left; col <= a.right; ++col)
      for (LONG row = a.top; row <= a.bottom; ++row) out.push_back(CellToVariant(sheet_->At(row, col)));
    return out;
  }

 private:
  // The EntireColumn of B2:D5 counts 3, its columns, while B2:D5 itself counts 12 cells.
  LONG Count() const {
    if (kind_ == RangeKind::Columns) return area_.Columns();
    if (kind_ == RangeKind::Rows) return area_.Rows();
    return area_.Rows() * area_.Columns();
  }

  void Value(DispatchCall& c, VARIANT* r, bool formula) {
    // Value and Formula puts are the same operation; the formula flag only changes what a read
    // returns.
    if (c.value) {
      Put(c.value);
      return;
    }
    Area a = Bounded();
    // The product is formed in long long because rows times columns may exceed a LONG. The limit
    // is 4194304 cells: 1048576 rows by 4 columns still pass, a fifth column is refused.
    if (static_cast<long long>(a.Rows()) * a.Columns() > kMostCellsAtOnce) Refuse("The range is too large to read at once.");
    auto one = [&](const Cell& cell) {
      if (!formula) return CellToVariant(cell);
      return platform::MakeText(cell.EditText());
    };
    // A single cell is returned as a plain value, not as an array of one by one.
    if (a.Rows() == 1 && a.Columns() == 1) {
      VARIANT v = one(sheet_->At(a.top, a.left));
      VariantClear(r);
      *r = v;
      return;
    }
    // Both dimensions start at 1, with rows as the first index, so the element (1, 1) is the top
    // left cell of the range.
    SAFEARRAYBOUND b[2] = {{static_cast<ULONG>(a.Rows()), 1}, {static_cast<ULONG>(a.Columns()), 1}};
    SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 2, b);
    if (!sa) Refuse("Not enough memory for the values.");
    for (LONG col = a.left; col <= a.right; ++col)
      for (LONG row = a.top; row <= a.bottom; ++row) {
        LONG idx[2] = {row - a.top + 1, col - a.left + 1};
        VARIANT v = one(sheet_->At(row, col));
        SafeArrayPutElement(sa, idx, &v);
        // SafeArrayPutElement stores a copy, so the local value must be released on each pass or
        // every text read would leak.
        VariantClear(&v);
      }
    VariantClear(r);
    r->vt = VT_ARRAY | VT_VARIANT;
    r->parray = sa;
  }

  void Put(const VARIANT* in) {
    const VARIANT* v = Deref(in);
    if (v && (v->vt & VT_ARRAY)) {
      SAFEARRAY* sa = (v->vt & VT_BYREF) ? *static_cast<SAFEARRAY**>(v->byref) : v->parray;
      if (!sa) Refuse("The array is empty.");
      const UINT dims = SafeArrayGetDim(sa);
      if (dims < 1 || dims > 2) Refuse("The array must have one or two dimensions.");
      LONG lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
      SafeArrayGetLBound(sa, 1, &lo1);
      SafeArrayGetUBound(sa, 1, &hi1);
      if (dims == 2) SafeArrayGetLBound(sa, 2, &lo2), SafeArrayGetUBound(sa, 2, &hi2);
      VARTYPE vt = VT_EMPTY;
      SafeArrayGetVartype(sa, &vt);
      // One dimension fills a row; two fill rows by columns. Cells outside
      // the array are left as they are.
      const LONG rows = dims == 2 ? hi1 - lo1 + 1 : 1, cols = dims == 2 ? hi2 - lo2 + 1 : hi1 - lo1 + 1;
      // The full area is used rather than Bounded, since the array already limits the loops: ten
      // rows put into a whole column write ten cells, even below the used area.
      Area a = area_;
      for (LONG i = 0; i < std::min(rows, a.Rows()); ++i)
        for (LONG j = 0; j < std::min(cols, a.Columns()); ++j) {
          // A one-dimensional array is indexed by j alone; the second slot is then not looked at.
          // Adding the lower bounds lets arrays that start at 0 or 1 land on the same cells.
          LONG idx[2] = {dims == 2 ? lo1 + i : lo1 + j, lo2 + j};
          VARIANT e{};
          if (vt == VT_VARIANT) {
            SafeArrayGetElement(sa, idx, &e);
          } else {
            void* p = nullptr;
            // An array of a plain type holds bare elements without a type tag. The element is
            // wrapped as a typed reference and copied out, so that e is an owned VARIANT in both
            // branches and can be cleared the same way.
            if (SUCCEEDED(SafeArrayPtrOfIndex(sa, idx, &p))) {
              VARIANT ref{};
              ref.vt = static_cast<VARTYPE>(vt | VT_BYREF);
              ref.byref = p;
              VariantCopyInd(&e, &ref);
            }
          }
          PutVariant(*sheet_, a.top + i, a.left + j, &e);
          VariantClear(&e);
        }
    } else {
      // One value fills every cell of the bounded range, so filling a whole column stops at the
      // last used row instead of storing a cell in each row of the sheet.
      Area a = Bounded();
      if (static_cast<long long>(a.Rows()) * a.Columns() > kMostCellsAtOnce)
        Refuse("The range is too large to fill at once.");
      for (LONG row = a.top; row <= a.bottom; ++row)
        for (LONG col = a.left; col <= a.right; ++col) PutVariant(*sheet_, row, col, v);
    }
    // Sent once after the last cell, not for each cell written.
    book_->Changed(sheet_);
  }

  void NumberFormat(DispatchCall& c, VARIANT* r) {
    Area a = Bounded();
    if (c.value) {
      VARIANT t{};
      if (FAILED(VariantChangeType(&t, Deref(c.value), 0, VT_BSTR))) Refuse("The number format must be a text.");
      std::string f = platform::BstrToUtf8(t.bstrVal);
      VariantClear(&t);
      // The test looks at the area and not at kind_, so an address text that spans all rows is
      // treated like EntireColumn.
      if (WholeColumns()) {
        // The columns' format, not one in each of their cells.
        for (LONG col = area_.left; col <= area_.right; ++col) sheet_->SetColumnFormat(col, f);
      } else {
        for (LONG row = a.top; row <= a.bottom; ++row)
          for (LONG col = a.left; col <= a.right; ++col) sheet_->SetFormat(row, col, f);
      }
      book_->Changed(sheet_);
      return;
    }
    // An unset format is stored as an empty text; naming it "General" makes it compare equal to a
    // cell that has "General" set outright.
    auto name = [](const std::string& f) { return f.empty() ? std::string("General") : f; };
    std::string first = name(sheet_->FormatAt(a.top, a.left));
    bool same = true;
    if (WholeColumns()) {
      // The columns' formats and those of their stored cells.
      for (LONG col = area_.left; col <= area_.right && same; ++col) same = name(sheet_->FormatAt(-1, col)) == first;
      // The walk has no early exit, so the callback keeps the flag false once one cell has
      // differed.
      sheet_->ForEachIn(area_, [&](LONG, LONG, const Cell& cell) { same = same && name(cell.format) == first; });
    } else {
      for (LONG row = a.top; row <= a.bottom && same; ++row)
        for (LONG col = a.left; col <= a.right && same; ++col) same = name(sheet_->FormatAt(row, col)) == first;
    }
    if (!same) {
      // Mixed formats have no single answer, so the result is VT_NULL rather than the first cell's
      // format.
      VariantClear(r);
      r->vt = VT_NULL;
      return;
    }
    SetText(r, first);
  }

  bool WholeColumns() const { return area_.top == 0 && area_.bottom == book_->MaxRows() - 1; }

  void End(DispatchCall& c, VARIANT* r) {
    LONG dir = c.Long(0);
    int dr = 0, dc = 0;
    switch (dir) {
      case -4162: dr = -1; break;  // up
      case -4121: dr = 1; break;   // down
      case -4159: dc = -1; break;  // to the left
      case -4161: dc = 1; break;   // to the right
      default: Refuse("Unknown direction.");
    }
    // The search starts from the range's top left cell whatever its size; the sheet's End moves
    // row and col in place, and the result is a single cell.
    LONG row = area_.top, col = area_.left;
    sheet_->End(&row, &col, dr, dc);
    SetDispatch(r, new RangeObject(book_, sheet_, Area{row, col, row, col}));
  }

  void Item(DispatchCall& c, VARIANT* r) {
    LONG row, col;
    if (c.Missing(1)) {
      // One index counts cells across the rows.
      LONG i = c.Long(0) - 1;
      if (i < 0) Refuse("The index is out of range.");
      // In B2:D5, which is three columns wide, index 5 gives i = 4: one row down and one column
      // across, which is C3.
      row = area_.top + i / area_.Columns(), col = area_.left + i % area_.Columns();
    } else {
      row = area_.top + c.Long(0) - 1, col = area_.left + c.Long(1) - 1;
    }
    // Only the sheet's edges limit the result. An index may point outside the range, as Item(0, 1)
    // does for the cell above the first one.
    if (row < 0 || col < 0 || row >= book_->MaxRows() || col >= kMaxColumns) Refuse("The cell is off the sheet.");
    SetDispatch(r, new RangeObject(book_, sheet_, Area{row, col, row, col}));
  }

  void Shift(DispatchCall& c, VARIANT* r, bool insert) {
    LONG shift = c.Missing(0) ? 0 : c.Long(0);
    // Whole rows can only move up or down and whole columns only sideways, so their kind overrides
    // the argument.
    if (kind_ == RangeKind::Rows) shift = insert ? -4121 : -4162;
    if (kind_ == RangeKind::Columns) shift = insert ? -4161 : -4159;
    // With no direction given, the shape decides: an area at least as wide as it is tall moves
    // vertically, a taller one sideways. Inserting at A1:C1 pushes cells down, inserting at A1:A3
    // pushes them right.
    if (shift == 0) shift = area_.Rows() <= area_.Columns() ? (insert ? -4121 : -4162) : (insert ? -4161 : -4159);
    bool fits = true;
    // Each direction is valid for only one operation, so an insert asked to shift up falls through
    // to the refusal. Only inserts can fail to fit, because they move cells towards the sheet's
    // end.
    if (insert && shift == -4121) fits = sheet_->InsertShiftDown(area_);
    else if (insert && shift == -4161) fits = sheet_->InsertShiftRight(area_);
    else if (!insert && shift == -4162) sheet_->DeleteShiftUp(area_);
    else if (!insert && shift == -4159) sheet_->DeleteShiftLeft(area_);
    else Refuse("Unknown shift.");
    if (!fits) Refuse("Cells that hold something cannot be moved off the sheet.");
    book_->Changed(sheet_);
    SetBool(r, true);
  }

  void Activate(VARIANT* r) {
    book_->Activate(sheet_);
    Area a = Bounded();
    // Activating one cell inside the current selection keeps that selection and moves just the
    // active cell; anything else becomes the new selection.
    if (!(a.Rows() == 1 && a.Columns() == 1 && sheet_->selection.Contains(a.top, a.left))) sheet_->selection = a;
    sheet_->activeRow = a.top, sheet_->activeColumn = a.left;
    book_->ViewChanged();
    SetBool(r, true);
  }

  void Select(VARIANT* r) {
    book_->Activate(sheet_);
    // The area is taken unbounded here, unlike in Activate, so selecting a whole column selects
    // all its rows.
    sheet_->selection = area_;
    sheet_->activeRow = area_.top, sheet_->activeColumn = area_.left;
    book_->ViewChanged();
    SetBool(r, true);
  }

  std::shared_ptr<Book> book_;
  Sheet* sheet_;
  Area area_;
  RangeKind kind_;
};

RangeObject* AsRange(const VARIANT* in) {
  const VARIANT* v = Deref(in);
  if (!v) return nullptr;
  IDispatch* d = nullptr;
  if (v->vt == VT_DISPATCH) d = v->pdispVal;
  else if (v->vt == (VT_DISPATCH | VT_BYREF)) d = *static_cast<IDispatch**>(v->byref);
  // The cast gives null for a null pointer and for objects of other classes, so callers can fall
  // back to reading the value as text. The pointer is borrowed: no reference is added.
  return dynamic_cast<RangeObject*>(d);
}

bool AreaOf(const VARIANT* in, const Sheet* sheet, Area* area) {
  if (RangeObject* r = AsRange(in)) {
    // An area carries no sheet of its own, so a range from another sheet is turned down rather
    // than read as the same cells on this one.
    if (r->GetSheet() != sheet) return false;
    *area = r->GetArea();
    return true;
  }
  VARIANT t{};
  if (FAILED(VariantChangeType(&t, Deref(in), 0, VT_BSTR))) return false;
  std::string s = platform::BstrToUtf8(t.bstrVal);
  VariantClear(&t);
  return ParseAddress(s, sheet->GetBook()->MaxRows(), area);
}

class SheetObject : public DispatchObject {
 public:
  SheetObject(std::shared_ptr<Book> book, Sheet* sheet) : book_(std::move(book)), sheet_(sheet) {
    source_ = "Workbook";
    Members({
        {"Name", 0x6E, MemberKind::Property, {}, 0,
         [this](DispatchCall& c, VARIANT* r) {
           if (!c.value) return SetText(r, sheet_->Name());
           VARIANT t{};
           if (FAILED(VariantChangeType(&t, Deref(c.value), 0, VT_BSTR))) Refuse("The name must be a text.");
           std::string name = platform::BstrToUtf8(t.bstrVal);
           VariantClear(&t);
           if (book_->protectStructure) Refuse("The workbook's structure is protected.");
           // The length is counted in UTF-8 bytes. A name already in use is refused unless it
           // belongs to this very sheet, so giving a sheet its own name again succeeds.
           if (name.empty() || name.size() > 31 || (book_->FindSheet(name) && book_->FindSheet(name) != sheet_))
             Refuse("That name cannot be given to the sheet.");
           sheet_->SetName(name);
           book_->Changed(nullptr);
         }},
        {"Parent", 0x96, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) { SetDispatch(r, NewWorkbook(book_)); }},
        {"UsedRange", 0x19C, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           Area a{};
           sheet_->UsedArea(&a);
           SetDispatch(r, NewRange(book_, sheet_, a));
         }},
        {"Activate", 0x130, MemberKind::Method, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           book_->Activate(sheet_);
           book_->ViewChanged();
           SetBool(r, true);
         }},
        {"Select", 0xEB, MemberKind::Method, {"Replace"}, 0,
         [this](DispatchCall&, VARIANT* r) {
           book_->Activate(sheet_);
           book_->ViewChanged();
           SetBool(r, true);
         }},
        {"Cells", 0xEE, MemberKind::ReadOnly, {"RowIndex", "ColumnIndex"}, 0,
         [this](DispatchCall& c, VARIANT* r) {
           if (c.Missing(0)) {
             SetDispatch(r, NewRange(book_, sheet_, Area{0, 0, book_->MaxRows() - 1, kMaxColumns - 1}));
             return;
           }
           // One index counts the sheet's cells across the rows.
           LONG row = c.Long(0) - 1, col = 0;
           if (c.Missing(1)) {
             if (row < 0) Refuse("The cell is off the sheet.");
             // The column has to be taken before row is divided. Index kMaxColumns + 1 gives row =
             // kMaxColumns at first, then column 0 and row 1, the first cell of the second row.
             col = row % kMaxColumns, row /= kMaxColumns;
           } else {
             col = c.Long(1) - 1;
           }
           if (row < 0 || col < 0 || row >= book_->MaxRows() || col >= kMaxColumns)
             Refuse("The cell is off the sheet.");
           SetDispatch(r, NewRange(book_, sheet_, Area{row, col, row, col}));
         }},
        {"Range", 0xC5, MemberKind::ReadOnly, {"Cell1", "Cell2"}, 1,
         [this](DispatchCall& c, VARIANT* r) {
           Area a, b;
           if (!AreaOf(c.args[0], sheet_, &a)) Refuse("The range's address is not valid.");
           if (!c.Missing(1) && Deref(c.args[1])->vt != VT_EMPTY) {
             if (!AreaOf(c.args[1], sheet_, &b)) Refuse("The range's address is not valid.");
             // The two arguments are corners in any order, and the result is the smallest area
             // holding both: "C5" with "A1" gives A1:C5. Larger areas are joined likewise,
             // including the cells between them.
             a = Area{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                      std::max(a.right, b.right)};
           }
           SetDispatch(r, NewRange(book_, sheet_, a));
         }},
    });
  }

 private:
  std::shared_ptr<Book> book_;
  Sheet* sheet_;
};

// The sheet of an index: a one-based number or a name.
Sheet* SheetOf(const Book& book, const VARIANT* in) {
  const VARIANT* v = Deref(in);
  // A text is tried as a name only, so "2" looks for a sheet called 2 while the number 2 means the
  // second sheet.
  if (v && v->vt == VT_BSTR) return book.FindSheet(platform::BstrToUtf8(v->bstrVal));
  VARIANT n{};
  if (FAILED(VariantChangeType(&n, v, 0, VT_I4))) return nullptr;
  // Numbers below 1 are caught before the cast, where 0 - 1 would wrap round to a huge index.
  return n.lVal >= 1 ? book.GetSheet(static_cast<size_t>(n.lVal - 1)) : nullptr;
}

class SheetsObject : public DispatchObject {
 public:
  explicit SheetsObject(std::shared_ptr<Book> book) : book_(std::move(book)) {
    source_ = "Workbook";
    Members({
        {"Item", 0xAA, MemberKind::ReadOnly, {"Index"}, 1,
         [this](DispatchCall& c, VARIANT* r) {
           Sheet* s = SheetOf(*book_, c.args[0]);
           if (!s) Refuse("There is no such worksheet.");
           SetDispatch(r, NewWorksheet(book_, s));
         }},
        {"Count", 0x76, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) { SetLong(r, static_cast<LONG>(book_->SheetCount())); }},
    });
  }

 private:
  std::shared_ptr<Book> book_;
};

// Worksheets (index): the collection without an index.
void Worksheets(const std::shared_ptr<Book>& book, DispatchCall& c, VARIANT* r) {
  if (c.Missing(0)) {
    SetDispatch(r, new SheetsObject(book));
    return;
  }
  Sheet* s = SheetOf(*book, c.args[0]);
  if (!s) Refuse("There is no such worksheet.");
  SetDispatch(r, NewWorksheet(book, s));
}

// The settings live in the Book and not in this object, so separate workbook objects made for the
// same book show the same values.
class BookObject : public DispatchObject {
 public:
  explicit BookObject(std::shared_ptr<Book> book) : book_(std::move(book)) {
    source_ = "Workbook";
    Members({
        {"Date1904", 0x193, MemberKind::Property, {}, 0,
         [this](DispatchCall& c, VARIANT* r) {
           if (!c.value) return SetBool(r, book_->date1904);
           VARIANT b{};
           if (FAILED(VariantChangeType(&b, Deref(c.value), 0, VT_BOOL))) Refuse("Date1904 is True or False.");
           book_->date1904 = b.boolVal != 0;
           book_->Changed(nullptr);
         }},
        {"Parent", 0x96, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) { SetDispatch(r, NewApplication(book_)); }},
        {"Protect", 0x11A, MemberKind::Method, {"Password", "Structure", "Windows"}, 0,
         [this](DispatchCall& c, VARIANT*) {
           // An argument left out counts as False, so each call sets both flags anew. The
           // structure flag is the one a sheet checks before it accepts a new name.
           book_->protectStructure = c.Bool(1, false);
           book_->protectWindows = c.Bool(2, false);
         }},
        {"ProtectStructure", 0x24C, MemberKind::Property, {}, 0,
         [this](DispatchCall& c, VARIANT* r) {
           if (!c.value) return SetBool(r, book_->protectStructure);
           VARIANT b{};
           if (FAILED(VariantChangeType(&b, Deref(c.value), 0, VT_BOOL))) Refuse("The value is True or False.");
           book_->protectStructure = b.boolVal != 0;
         }},
        {"Activate", 0x130, MemberKind::Method, {}, 0, [](DispatchCall&, VARIANT* r) { SetBool(r, true); }},
        {"Worksheets", 0x1EE, MemberKind::ReadOnly, {"Index"}, 0,
         [this](DispatchCall& c, VARIANT* r) { Worksheets(book_, c, r); }},
        {"Name", 0x6E, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetText(r, "Book1"); }},
    });
  }

 private:
  std::shared_ptr<Book> book_;
};

// The cells of a range or the elements of an array, in memory order.
bool Elements(const VARIANT* in, std::vector<VARIANT>* out, LONG* rows, LONG* cols) {
  if (RangeObject* r = AsRange(in)) {
    *out = r->Values();
    Area a = r->Bounded();
    *rows = a.Rows(), *cols = a.Columns();
    return true;
  }
  const VARIANT* v = Deref(in);
  if (!v) return false;
  if (v->vt & VT_ARRAY) {
    SAFEARRAY* sa = (v->vt & VT_BYREF) ? *static_cast<SAFEARRAY**>(v->byref) : v->parray;
    if (!sa || SafeArrayGetDim(sa) < 1 || SafeArrayGetDim(sa) > 2) return false;
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(sa, &vt);
    // Only arrays of VARIANT are accepted here, whereas a put into a range also takes arrays of
    // plain types.
    if (vt != VT_VARIANT) return false;
    LONG lo1, hi1, lo2 = 0, hi2 = 0;
    SafeArrayGetLBound(sa, 1, &lo1), SafeArrayGetUBound(sa, 1, &hi1);
    if (SafeArrayGetDim(sa) == 2) SafeArrayGetLBound(sa, 2, &lo2), SafeArrayGetUBound(sa, 2, &hi2);
    *rows = hi1 - lo1 + 1, *cols = hi2 - lo2 + 1;
    // The second index is the outer loop, which gives the same order as RangeObject::Values. A
    // one-dimensional array keeps lo2 = hi2 = 0 and so counts as one column of n rows.
    for (LONG j = lo2; j <= hi2; ++j)
      for (LONG i = lo1; i <= hi1; ++i) {
        LONG idx[2] = {i, j};
        VARIANT e{};
        SafeArrayGetElement(sa, idx, &e);
        out->push_back(e);
      }
    return true;
  }
  VARIANT copy{};
  VariantCopyInd(&copy, v);
  out->push_back(copy);
  *rows = *cols = 1;
  return true;
}

void ClearAll(std::vector<VARIANT>& v) {
  for (VARIANT& e : v) VariantClear(&e);
}

// Texts compare byte by byte without regard to case, numbers and dates by value, and logical
// values with each other. Kinds do not mix: the text "12" differs from the number 12. Empty and
// error values fall through to false, so they match nothing.
bool SameValue(const VARIANT& a, const VARIANT& b) {
  if (a.vt == VT_BSTR && b.vt == VT_BSTR) {
    std::string p = platform::BstrToUtf8(a.bstrVal), q = platform::BstrToUtf8(b.bstrVal);
    if (p.size() != q.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(p[i])) != std::toupper(static_cast<unsigned char>(q[i])))
        return false;
    return true;
  }
  auto number = [](const VARIANT& v, double* d) {
    // VT_DATE and VT_R8 are both doubles in the same storage, so dblVal reads either one and a
    // date equals its plain number.
    if (v.vt == VT_R8 || v.vt == VT_DATE) return *d = v.dblVal, true;
    if (v.vt == VT_I4) return *d = v.lVal, true;
    if (v.vt == VT_I2) return *d = v.iVal, true;
    return false;
  };
  double x, y;
  if (number(a, &x) && number(b, &y)) return x == y;
  if (a.vt == VT_BOOL && b.vt == VT_BOOL) return (a.boolVal != 0) == (b.boolVal != 0);
  return false;
}

void Match(DispatchCall& c, VARIANT* r) {
  std::vector<VARIANT> lookup, array;
  LONG lr = 0, lc = 0, ar = 0, ac = 0;
  if (!Elements(c.args[0], &lookup, &lr, &lc) || !Elements(c.args[1], &array, &ar, &ac)) {
    ClearAll(lookup), ClearAll(array);
    Refuse("Match needs a value and a range.");
  }
  // Leaving the third argument out is taken as 0, an exact match. Both lists are cleared before
  // the refusal because the throw would not release their texts.
  if (!c.Missing(2) && c.Long(2) != 0) {
    ClearAll(lookup), ClearAll(array);
    Refuse("Only exact matches (0) are looked up.");
  }
  // Gives the one-based place of the first equal element, so looking up "y" in x, Y, y yields 2.
  // In an array of several columns the count runs down each column in turn. No match, or an empty
  // or error value to look up, gives the error kErrNA as a value.
  auto place = [&](const VARIANT& v) {
    VARIANT out{};
    out.vt = VT_ERROR;
    out.scode = ErrorScode(kErrNA);
    if (v.vt == VT_EMPTY || v.vt == VT_ERROR) return out;
    for (size_t i = 0; i < array.size(); ++i)
      if (SameValue(v, array[i])) {
        out.vt = VT_R8;
        out.dblVal = static_cast<double>(i + 1);
        break;
      }
    return out;
  };
  VariantClear(r);
  if (lookup.size() == 1) {
    *r = place(lookup[0]);
  } else {
    SAFEARRAYBOUND b[2] = {{static_cast<ULONG>(lr), 1}, {static_cast<ULONG>(lc), 1}};
    SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 2, b);
    if (!sa) {
      ClearAll(lookup), ClearAll(array);
      Refuse("Not enough memory.");
    }
    for (LONG j = 0; j < lc; ++j)
      for (LONG i = 0; i < lr; ++i) {
        LONG idx[2] = {i + 1, j + 1};
        // The lookup list is stored column by column: with three rows, the element at i = 2, j = 1
        // is number 1 * 3 + 2 = 5. The result takes the shape of the lookup argument, and its
        // numbers and errors own no memory, so p needs no clearing.
        VARIANT p = place(lookup[static_cast<size_t>(j * lr + i)]);
        SafeArrayPutElement(sa, idx, &p);
      }
    r->vt = VT_ARRAY | VT_VARIANT;
    r->parray = sa;
  }
  ClearAll(lookup), ClearAll(array);
}

void SumProduct(DispatchCall& c, VARIANT* r) {
  std::vector<std::vector<VARIANT>> arrays;
  size_t size = 0;
  bool bad = false;
  // Stops at the first argument left out. The first list sets the size that the others must equal,
  // and even a failed list is stored so that the single cleanup below reaches it.
  for (size_t i = 0; i < c.args.size() && !c.Missing(i); ++i) {
    std::vector<VARIANT> e;
    LONG rows, cols;
    if (!Elements(c.args[i], &e, &rows, &cols)) bad = true;
    if (arrays.empty()) size = e.size();
    else if (e.size() != size) bad = true;
    arrays.push_back(std::move(e));
  }
  double sum = 0;
  // Multiplies matching elements and adds up the products. An empty element makes its product 0:
  // 2, 3, empty with 5, empty, 7 gives 10 + 0 + 0 = 10. An element that is not a number, date or
  // empty ends the loop.
  for (size_t k = 0; k < size && !bad; ++k) {
    double product = 1;
    for (auto& a : arrays) {
      const VARIANT& v = a[k];
      if (v.vt == VT_R8 || v.vt == VT_DATE) product *= v.dblVal;
      else if (v.vt == VT_EMPTY) product = 0;
      else bad = true;  // texts, logical and error values
    }
    sum += product;
  }
  for (auto& a : arrays) ClearAll(a);
  // Bad input is returned as an error value rather than thrown, unlike in Match, which refuses the
  // call when its arguments cannot be read.
  if (bad || arrays.empty()) return SetError(r, kErrValue);
  VariantClear(r);
  r->vt = VT_R8;
  r->dblVal = sum;
}

class ApplicationObject : public DispatchObject {
 public:
  explicit ApplicationObject(std::shared_ptr<Book> book) : book_(std::move(book)) {
    source_ = "Workbook";
    Members({
        {"Selection", 0x93, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           Sheet* s = book_->ActiveSheet();
           SetDispatch(r, NewRange(book_, s, s->selection));
         }},
        {"Parent", 0x96, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           // SetDispatch keeps the reference it is given, so one is added here for the script;
           // without it, the script's release would drop a reference it never received.
           AddRef();
           SetDispatch(r, this);
         }},
        {"ActiveCell", 0x131, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           Sheet* s = book_->ActiveSheet();
           SetDispatch(r, NewRange(book_, s, Area{s->activeRow, s->activeColumn, s->activeRow, s->activeColumn}));
         }},
        {"ActiveSheet", 0x133, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) { SetDispatch(r, NewWorksheet(book_, book_->ActiveSheet())); }},
        {"ActiveWorkbook", 0x134, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) { SetDispatch(r, NewWorkbook(book_)); }},
        {"Goto", 0x1DB, MemberKind::Method, {"Reference", "Scroll"}, 0,
         [this](DispatchCall& c, VARIANT* r) { Goto(c, r); }},
        {"Worksheets", 0x1EE, MemberKind::ReadOnly, {"Index"}, 0,
         [this](DispatchCall& c, VARIANT* r) { Worksheets(book_, c, r); }},
        {"Cursor", 0x489, MemberKind::Property, {}, 0,
         [this](DispatchCall& c, VARIANT* r) {
           if (!c.value) return SetLong(r, cursor_);
           VARIANT n{};
           if (FAILED(VariantChangeType(&n, Deref(c.value), 0, VT_I4))) Refuse("The cursor is a number.");
           cursor_ = n.lVal;
         }},
        {"DefaultSaveFormat", 0x4B9, MemberKind::Property, {}, 0,
         [this](DispatchCall& c, VARIANT* r) {
           if (!c.value) return SetLong(r, book_->defaultSaveFormat);
           VARIANT n{};
           if (FAILED(VariantChangeType(&n, Deref(c.value), 0, VT_I4))) Refuse("The save format is a number.");
           book_->defaultSaveFormat = n.lVal;
         }},
        {"Match", 0x4040, MemberKind::Method, {"Arg1", "Arg2", "Arg3"}, 2, Match},
        {"SumProduct", 0x40E4, MemberKind::Method, {"Arg1", "Arg2", "Arg3", "Arg4"}, 1, SumProduct},
    });
  }

 private:
  void Goto(DispatchCall& c, VARIANT* r) {
    Sheet* s = book_->ActiveSheet();
    Area a{s->activeRow, s->activeColumn, s->activeRow, s->activeColumn};
    if (!c.Missing(0)) {
      if (RangeObject* range = AsRange(c.args[0])) {
        s = range->GetSheet();
        a = range->GetArea();
      } else {
        std::string ref = c.Text(0);
        // The R1C1 form is tried first, so a text that both parsers accept is read as R1C1. A text
        // reference stays on the active sheet, while a range object brings its own.
        if (!ParseR1C1(ref, book_->MaxRows(), &a) && !ParseAddress(ref, book_->MaxRows(), &a))
          Refuse("The reference is not valid.");
      }
    }
    // State changes only from here on, after the reference has been resolved, so a refused one
    // leaves the sheet, selection and scroll position as they were.
    book_->Activate(s);
    s->selection = a;
    s->activeRow = a.top, s->activeColumn = a.left;
    if (c.Bool(1, false)) s->topRow = a.top, s->leftColumn = a.left;
    book_->ViewChanged();
    if (r) VariantClear(r);
  }

  std::shared_ptr<Book> book_;
  // Kept in this object and not in the Book, so another application object made for the same book
  // starts from this default again.
  LONG cursor_ = -4143;  // xlDefault
};

}  // namespace

IDispatch* NewApplication(std::shared_ptr<Book> book) { return new ApplicationObject(std::move(book)); }
IDispatch* NewWorkbook(std::shared_ptr<Book> book) { return new BookObject(std::move(book)); }
IDispatch* NewWorksheet(std::shared_ptr<Book> book, Sheet* sheet) { return new SheetObject(std::move(book), sheet); }
// Ranges made here are of kind Cells, even when the area spans whole columns, so Bounded leaves
// them untrimmed and Count counts cells.
IDispatch* NewRange(std::shared_ptr<Book> book, Sheet* sheet, const Area& area) {
  return new RangeObject(std::move(book), sheet, area);
}

}  // namespace workbook
