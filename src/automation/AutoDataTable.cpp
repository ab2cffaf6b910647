// DataTable over a worksheet's data table, its NamedDataRanges collection
// and NamedDataRange objects.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "automation/AutoObjects.h"
#include "engines/grid/grid.h"
#include "engines/grid/gridwnd.h"
#include "foundation/DateSerial.h"
#include "foundation/KDataTable.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {
// Gives macros access to a worksheet's cells, column titles and named ranges through a table
// object, the collections it hands out and the range objects those create. Each child holds a
// counted reference to its parent, while the parent keeps an uncounted list of its children, so
// disconnecting runs down the chain. Calls that touch the table go through Table() or Live()
// first, which disconnect once the worksheet's table is no longer live. Values come in through
// VariantToCell and go out through CellToVariant, and TextToCell uses the latter to check how it
// read a date.
constexpr const char* kDereferenceText = "Error dereferencing variants";
constexpr const char* kRangeIndexTypeText = "Only VT_BSTR, VT_I2 and VT_I4 variants allowed";

// A missing value goes out as a double with a reserved bit pattern rather than as VT_EMPTY, which
// GetData leaves for cells it could not read.
void SetMissing(VARIANT* out) {
  out->vt = VT_R8;
  out->dblVal = BitsToDouble(MISSING_VALUE_BITS);
}

constexpr const char* kOutsideText = "Column or row out of range.";
constexpr const char* kWriteFailedText = "Error writing to the data table.";

// Whether the block of columns by rows at (column, row) lies inside the
// largest table the table takes. The table is never asked for a cell
// outside: a worksheet's table refuses every later call once one failed.
bool Inside(KDataTable* table, long long column, long long row, long long columns = 1, long long rows = 1) {
  // GetMaxSize fills rows before columns, the reverse of this function's own argument order.
  LONG maxRows = 0, maxColumns = 0;
  table->GetMaxSize(&maxRows, &maxColumns);
  // The sums are made in long long, so a position near the LONG limit cannot wrap back into range.
  // With at most 32 columns, a block of 2 at column 30 ends at 32 and passes, while a block of 3
  // ends at 33 and fails.
  return column >= 0 && row >= 0 && columns >= 0 && rows >= 0 && column + columns <= maxColumns &&
         row + rows <= maxRows;
}

// Throws with the HRESULT of the failed conversion as scode, so the caller gets the exact cause
// beside the fixed text.
void ConversionError(HRESULT hr) {
  platform::DispatchError error;
  error.description = "Type mismatch";
  error.scode = hr;
  throw error;
}
}  // namespace

// Turns a start and an extent into an inclusive end: start 2 with extent 3 ends at 4. A sum of -1
// stands for an open end and gives -1, so start 2 with extent -3 returns -1 and not -2. The test
// adds unsigned values so that it cannot overflow.
LONG RangeEnd(LONG start, LONG extent) {
  uint32_t sum = static_cast<uint32_t>(start) + static_cast<uint32_t>(extent);
  return sum == 0xFFFFFFFFu ? -1 : start + extent - 1;
}

// The reverse of RangeEnd: 2 to 4 gives 3, and an open end of -1 from start 2 gives -3, which
// RangeEnd turns back into -1.
LONG RangeExtent(LONG start, LONG end) { return end == -1 ? -1 - start : end - start + 1; }

// --- Cells and VARIANTs -------------------------------------------------------------

void KAutoDataTable::CellToVariant(const KCellValue& cell, VARIANT* out) {
  *out = VARIANT{};
  // Empty text is left out here on purpose: it matches none of the branches below and ends as a
  // missing value.
  if (cell.IsText() && cell.GetType() != KCellValue::EmptyText) {
    INT length = cell.GetText(nullptr, 0);
    // The first GetText call only asks for the length. The buffer has 16 bytes to spare for the
    // terminator, and the text is then cut at the first null.
    std::string text(static_cast<size_t>(length) + 16, '\0');
    cell.GetText(text.data(), static_cast<INT>(text.size()));
    text.resize(std::strlen(text.c_str()));
    SetText(out, text);
    return;
  }
  // A date is held in one of two ways, as a DateTime cell or as a plain double carrying the date
  // mark. Both are brought to a serial number and leave as text, not as VT_DATE.
  bool dateCell = cell.GetType() == KCellValue::DateTime ||
                  (cell.GetType() == KCellValue::Double && cell.GetMark() == KCellValue::MarkDate);
  if (dateCell) {
    double serial = 0;
    if (cell.GetType() == KCellValue::DateTime) {
      if (GridDateToSerial(&cell.Raw(), &serial) != 0) return SetMissing(out);
    } else {
      serial = cell.GetDouble();
    }
    // A serial with a fraction, such as 2.5, gives date and time; a whole one, such as 2, gives
    // the date alone. TextToCell compares against exactly this text, so a change of format here
    // changes which typed dates it accepts.
    char text[256] = {};
    // A time alone reads back as its time, as the worksheet shows it.
    if (cell.GetType() == KCellValue::DateTime && GridIsTimeAlone(cell.Raw()))
      std::snprintf(text, sizeof text, "%s", FormatTime(serial, GetDefaultTimePicture()));
    else if (serial != std::floor(serial))
      FormatDateTime(serial, GetDefaultDatePicture(), GetDefaultTimePicture(), text, sizeof text);
    else
      std::snprintf(text, sizeof text, "%s", FormatDate(serial, GetDefaultDatePicture()));
    SetText(out, text);
    return;
  }
  if (cell.GetType() == KCellValue::Double) {
    out->vt = VT_R8;
    out->dblVal = cell.GetDouble();
    return;
  }
  SetMissing(out);
}

void KAutoDataTable::TextToCell(const std::string& text, KCellValue& cell) {
  cell = KCellValue();
  // A number, "--" for a missing value, a date or time as the worksheet
  // takes them typed (a number in decimal digits only; a time alone keeps
  // its mark, milliseconds stay).
  GridCell typed{};
  // The parse may also succeed with some other cell type; only a number, a missing value or a date
  // is taken from it, and the rest goes on to the locale's date reading.
  if (GridParseEntry(text, -1, &typed, nullptr)) {
    const BYTE type = GridCellType(typed);
    if (type == GRIDCELL_DOUBLE || type == GRIDCELL_MISSING || type == GRIDCELL_DATETIME) {
      cell.Raw() = typed;
      return;
    }
  }
  // The parsed cell is given up from here on, so any text it holds is freed before the function
  // goes on.
  GridCellFreeText(typed);
  // A date or time in the locale's form, as Cell and GetData give it back,
  // is read as one; any other text stays text, as typing keeps it: a day
  // and month without their year ("1/3"), a time inside a text ("Room
  // 10:30") or one past the day ("25:30") are not dates.
  size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  // Only the date reading works on the trimmed text. If it fails, the text is stored with its
  // outer blanks intact.
  const std::string trimmed = first == std::string::npos ? "" : text.substr(first, last - first + 1);
  double serial = 0;
  if (!trimmed.empty() && ParseDateTime(trimmed.c_str(), &serial)) {
    // A time without its day is kept on the day a typed time is.
    const bool timeAlone = serial >= 0 && serial < 1;
    // "10:30" parses to 0.4375, which lies in 0 to 1 and is moved onto the base day. The mark set
    // below makes CellToVariant show the time without that day.
    if (timeAlone) serial += kSerial19000101;
    if (GridSerialToDate(&cell.Raw(), &serial) == 0) {
      if (timeAlone) cell.Raw().bytes[GRIDCELL_OFS_MARK] = GRIDMARK_TIMEALONE;
      VARIANT back{};
      CellToVariant(cell, &back);
      // The date counts only if formatting the new cell gives back the same characters. This turns
      // away entries the parser completed or rearranged, whose text would otherwise change on
      // being stored.
      const bool readsBack = back.vt == VT_BSTR && BstrToUtf8(back.bstrVal) == trimmed;
      VariantClear(&back);
      if (readsBack) return;
    }
  }
  // A date that failed the comparison is still in the cell, so the cell is reset before it takes
  // the text.
  cell = KCellValue();
  cell.SetText(text.c_str());
}

void KAutoDataTable::VariantToCell(const VARIANT& value, KCellValue& cell) {
  if (value.vt == VT_R8) {  // the common case, without a copy
    cell = KCellValue();
    cell.SetNumber(value.dblVal);
    return;
  }
  VARIANT v{};
  // Follows a reference to the value it points to and makes an own copy, which each path below
  // must clear.
  HRESULT hr = VariantCopyInd(&v, &value);
  if (FAILED(hr)) ConversionError(hr);
  // Text goes through the same reading as a typed entry, so the string "12" can become a number
  // and not a text cell.
  if (v.vt == VT_BSTR) {
    std::string text = BstrToUtf8(v.bstrVal);
    VariantClear(&v);
    TextToCell(text, cell);
    return;
  }
  VARIANT number{};
  // Other types are converted to a double, so a VT_I4 of 7 is stored as 7.0. A type with no
  // numeric form raises the type mismatch error.
  hr = v.vt == VT_R8 ? VariantCopy(&number, &v) : VariantChangeType(&number, &v, 0, VT_R8);
  VariantClear(&v);
  if (FAILED(hr)) ConversionError(hr);
  cell = KCellValue();
  cell.SetNumber(number.dblVal);
}

// --- DataTable -----------------------------------------------------------------------

class KAutoNamedDataRange;

// The collection object behind NamedRanges. It keeps no list of names itself: count, lookup and
// enumeration walk the table's own list on each call, so changes made elsewhere show at once.
class KAutoNamedDataRanges : public Object {
 public:
  KAutoNamedDataRanges(KAutoDataTable* owner, KDataTable* table, LONG position);
  void Disconnect();
  void Forget(KAutoNamedDataRange* range) {
    m_live.erase(std::remove(m_live.begin(), m_live.end(), range), m_live.end());
  }

 private:
  ~KAutoNamedDataRanges() override;
  LONG Count();
  KNamedRange* At(LONG index);
  KNamedRange* Resolve(const VARIANT& index);
  KDataTable* Live();
  // Removes the range of that name; true when it was there. `title` is set
  // when it was a column's or a row's title.
  bool Remove(const std::string& name);
  IDispatch* NewRange(const std::string& name, LONG left, LONG top, LONG width, LONG height);
  IDispatch* NewRange(const KNamedRange& range);
  KAutoDataTable* m_pOwner;  // counted
  // Not owned, and null once disconnected. Go through Live() before using it.
  KDataTable* m_pTable;
  // Not counted: each range object holds a reference to this collection and takes itself off the
  // list through Forget().
  std::vector<KAutoNamedDataRange*> m_live;
  LONG m_nPosition;
};

// A snapshot of one named range. Name and geometry are copied when it is created, so later changes
// to the table do not show in it, and it stays readable after Disconnect(), when only Parent
// becomes null.
class KAutoNamedDataRange : public Object {
 public:
  KAutoNamedDataRange(KAutoNamedDataRanges* owner, std::string name, LONG left, LONG top, LONG width, LONG height)
      : m_pOwner(owner), m_strName(std::move(name)), m_nLeft(left), m_nTop(top), m_nWidth(width), m_nHeight(height) {
    m_pOwner->AddRef();
    auto number = [](LONG value) { return [value](DispatchCall&, VARIANT* r) { SetLong(r, value); }; };
    Members({
        {"NameOfRange", 1, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { SetText(r, m_strName); }},
        {"Top", 2, MemberKind::ReadOnly, {}, 0, number(m_nTop)},
        {"Left", 3, MemberKind::ReadOnly, {}, 0, number(m_nLeft)},
        {"Width", 4, MemberKind::ReadOnly, {}, 0, number(m_nWidth)},
        {"Height", 5, MemberKind::ReadOnly, {}, 0, number(m_nHeight)},
        {"Application", 6, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetDispatch(r, ApplicationRef()); }},
        {"Parent", 7, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           // SetDispatch passes a reference on without adding one, so the object's own reference
           // must be doubled first.
           if (m_pOwner) m_pOwner->AddRef();
           SetDispatch(r, m_pOwner);
         }},
    });
  }
  void Disconnect() {
    // The member is cleared first, which makes a second call harmless. Forget() has to come before
    // Release(), since that release may destroy the collection.
    KAutoNamedDataRanges* owner = m_pOwner;
    m_pOwner = nullptr;
    if (owner) {
      owner->Forget(this);
      owner->Release();
    }
  }

 private:
  ~KAutoNamedDataRange() override { Disconnect(); }
  KAutoNamedDataRanges* m_pOwner;
  std::string m_strName;
  LONG m_nLeft, m_nTop, m_nWidth, m_nHeight;
};

KAutoDataTable::KAutoDataTable(KAutoDataItem* owner, KDataTable* table) : m_pOwner(owner), m_pTable(table) {
  if (m_pOwner) m_pOwner->AddRef();
  // Builds the handler for both size methods: true reports the largest size the table can take,
  // false the rows and columns in use.
  auto sizes = [this](bool legal) {
    return [this, legal](DispatchCall& c, VARIANT*) {
      if (!Table()) return;
      LONG rows = 0, columns = 0;
      if (legal) {
        m_pTable->GetMaxSize(&rows, &columns);
      } else {
        rows = m_pTable->GetRowCount();
        columns = m_pTable->GetColumnCount();
      }
      // Out values go into the caller's variables.
      LONG values[2] = {columns, rows};
      for (size_t i = 0; i < 2; ++i) {
        VARIANT* target = i < c.args.size() ? c.args[i] : nullptr;
        if (!target || !(target->vt & VT_BYREF)) continue;
        // Only references to a VT_I4 or to a VARIANT are filled; an argument of another kind is
        // passed over without an error.
        VARTYPE vt = static_cast<VARTYPE>(target->vt & ~VT_BYREF);
        if (vt == VT_I4 && target->byref) *static_cast<LONG*>(target->byref) = values[i];
        if (vt == VT_VARIANT && target->pvarVal) {
          // The caller's variable may hold a string or an object, which has to be freed before the
          // number overwrites it.
          VariantClear(target->pvarVal);
          SetLong(target->pvarVal, values[i]);
        }
      }
    };
  };
  Members({
      {"Parent", 1, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         if (m_pOwner) m_pOwner->AddRef();
         SetDispatch(r, m_pOwner);
       }},
      {"Application", 2, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetDispatch(r, ApplicationRef()); }},
      {"NamedRanges", 3, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         // Each read creates a new collection with its own enumeration position, starting at 0.
         SetDispatch(r, Table() ? new KAutoNamedDataRanges(this, m_pTable, 0) : nullptr);
       }},
      {"GetData", 501, MemberKind::Method, {"Left", "Top", "Right", "Bottom"}, 4,
       [this](DispatchCall& c, VARIANT* r) { *r = GetData(c.Long(0), c.Long(1), c.Long(2), c.Long(3)); }},
      {"PutData", 502, MemberKind::Method, {"Data", "Left", "Top"}, 3,
       [this](DispatchCall& c, VARIANT*) { PutData(c.args[0], c.Long(1), c.Long(2)); }},
      {"GetMaxLegalSize", 503, MemberKind::Method, {"Columns", "Rows"}, 2, sizes(true)},
      {"GetMaxUsedSize", 504, MemberKind::Method, {"Columns", "Rows"}, 2, sizes(false)},
      {"Cell", 505, MemberKind::Property, {"Column", "Row"}, 2,
       [this](DispatchCall& c, VARIANT* r) {
         // Scripts give column before row, while PutCells and GetCells take row before column.
         LONG column = c.Long(0), row = c.Long(1);
         if (!Table()) return;
         const bool inside = Inside(m_pTable, column, row);
         if (c.value) {
           // Writing outside the table raises an error, but reading outside leaves the result as
           // it was.
           if (!inside) Raise(kOutsideText);
           KCellValue cell;
           VariantToCell(*c.value, cell);
           if (FAILED(m_pTable->PutCells(row, column, &cell, 1))) Raise(kWriteFailedText);
           return;
         }
         KCellValue cell;
         if (inside && SUCCEEDED(m_pTable->GetCells(row, column, &cell, 1))) CellToVariant(cell, r);
       }},
      {"ColumnTitle", 506, MemberKind::Property, {"Column"}, 1,
       [this](DispatchCall& c, VARIANT* r) {
         LONG column = c.Long(0);
         if (!Table()) return;
         const bool inside = Inside(m_pTable, column, 0);
         if (c.value) {
           std::string title = ValueText(c);
           if (!inside) Raise(kOutsideText);
           // A title is a named range of the table: one name, one place.
           // The title the column already has is no refusal, and no change.
           char before[1024] = {};
           m_pTable->GetColumnTitle(column, before, sizeof before);
           if (title == before) return;
           HRESULT hr = m_pTable->SetColumnTitle(column, title.c_str());
           if (FAILED(hr))
             Raise("Named range already exists or error adding named range.", static_cast<WORD>(hr & 0xFFFF));
           return;
         }
         // An out-of-range column reads as an empty title; only setting one raises an error.
         char title[1024] = {};
         if (inside) m_pTable->GetColumnTitle(column, title, sizeof title);
         SetText(r, title);
       }},
  });
}

KAutoDataTable::~KAutoDataTable() { Disconnect(); }

// Members are cleared and the child list is swapped into a local before anything is called,
// because each child's Disconnect() calls Unregister(), which would otherwise erase from the list
// being walked. A second call finds nothing left to do.
void KAutoDataTable::Disconnect() {
  KAutoDataItem* owner = m_pOwner;
  m_pOwner = nullptr;
  m_pTable = nullptr;
  std::vector<KAutoNamedDataRanges*> ranges;
  ranges.swap(m_ranges);
  for (KAutoNamedDataRanges* r : ranges) r->Disconnect();
  if (owner) {
    owner->ForgetDataTable(this);
    owner->Release();
  }
}

KDataTable* KAutoDataTable::Table() {
  // Checked on every use, as the worksheet may drop its table while a script still holds this
  // object.
  if (m_pTable && (!m_pOwner || !m_pOwner->IsLiveTable(m_pTable))) Disconnect();
  return m_pTable;
}

void KAutoDataTable::Unregister(KAutoNamedDataRanges* ranges) {
  m_ranges.erase(std::remove(m_ranges.begin(), m_ranges.end(), ranges), m_ranges.end());
}

VARIANT KAutoDataTable::GetData(LONG left, LONG top, LONG right, LONG bottom) {
  VARIANT result{};
  if (!Table()) return result;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  long long columns = static_cast<long long>(right) - left + 1;
  long long rows = static_cast<long long>(bottom) - top + 1;
  // Each side is limited before the two are multiplied, which keeps the product within long long.
  if (columns > 0x7FFFFFFF || rows > 0x7FFFFFFF || columns * rows > 2147483647LL)
    Raise("Too many data elements requested.");
  // The first dimension is the column and the second the row, both counted from 0 whatever the
  // requested corner was.
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(columns), 0}, {static_cast<ULONG>(rows), 0}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!array) Raise("Out of memory.");
  auto* elements = static_cast<VARIANT*>(array->pvData);
  LONG maxRows = 0, maxColumns = 0;
  m_pTable->GetMaxSize(&maxRows, &maxColumns);
  // The first dimension runs fastest in memory, so the element is c + r * columns: with 3 columns,
  // column 1 of row 2 is element 7.
  for (long long c = 0; c < columns; ++c)
    for (long long r = 0; r < rows; ++r) {
      KCellValue cell;
      // Cells outside the table stay Empty; it is not asked for them.
      const bool inside = left + c >= 0 && left + c < maxColumns && top + r >= 0 && top + r < maxRows;
      if (inside &&
          SUCCEEDED(m_pTable->GetCells(static_cast<LONG>(top + r), static_cast<LONG>(left + c), &cell, 1)))
        CellToVariant(cell, &elements[c + r * columns]);
    }
  result.vt = VT_ARRAY | VT_VARIANT;
  result.parray = array;
  return result;
}

void KAutoDataTable::PutData(const VARIANT* data, LONG left, LONG top) {
  if (!Table()) return;
  // An array passed by value or by reference is read where it is (it is
  // only read); anything else is copied through its reference first.
  VARIANT copy{};
  SAFEARRAY* array = nullptr;
  if (data && data->vt == (VT_ARRAY | VT_VARIANT)) {
    array = data->parray;
  } else if (data && data->vt == (VT_BYREF | VT_ARRAY | VT_VARIANT)) {
    array = data->byref ? *static_cast<SAFEARRAY**>(data->byref) : nullptr;
  } else {
    if (!data || FAILED(VariantCopyInd(&copy, data))) {
      // The holder that clears the copy does not exist yet, so this path clears it itself.
      VariantClear(&copy);
      Raise("Error indirecting variant");
    }
    if (copy.vt == (VT_ARRAY | VT_VARIANT)) array = copy.parray;
  }
  // Clears the copy on each way out, including a raised error. An array read in place is not
  // touched, since the copy is then empty.
  struct Holder {
    VARIANT& v;
    ~Holder() { VariantClear(&v); }
  } holder{copy};
  if (!array) Raise("Type Mismatch in Parameter. Pass an array of double variants");
  UINT dims = SafeArrayGetDim(array);
  if (dims != 1 && dims != 2) Raise("Type Mismatch in Parameter. Pass a one or two-dimensional array");
  LONG lower[2] = {0, 0}, upper[2] = {0, 0};
  for (UINT d = 0; d < dims; ++d) {
    // SafeArray dimensions are numbered from 1.
    SafeArrayGetLBound(array, d + 1, &lower[d]);
    SafeArrayGetUBound(array, d + 1, &upper[d]);
  }
  // A one-dimensional array is a single column of values. In two dimensions the first is the
  // column, so bounds 0 to 2 and 0 to 9 make 3 columns of 10 rows. The lower bounds affect only
  // these counts.
  long long columns = dims == 2 ? static_cast<long long>(upper[0]) - lower[0] + 1 : 1;
  long long rows = dims == 2 ? static_cast<long long>(upper[1]) - lower[1] + 1 : static_cast<long long>(upper[0]) - lower[0] + 1;
  if (columns <= 0 || rows <= 0) return;
  // The whole block is checked before the first write, so a block that does not fit changes
  // nothing.
  if (!Inside(m_pTable, left, top, columns, rows)) Raise(kOutsideText);
  std::vector<KCellValue> cells(static_cast<size_t>(rows));
  auto* elements = static_cast<const VARIANT*>(array->pvData);
  for (long long c = 0; c < columns; ++c) {
    for (long long r = 0; r < rows; ++r) {
      const VARIANT& v = dims == 2 ? elements[c + r * columns] : elements[r];
      // A column is converted in full before it is written. A value that cannot be converted
      // therefore leaves its own column unwritten, but the columns before it are already stored.
      VariantToCell(v, cells[static_cast<size_t>(r)]);
    }
    if (FAILED(m_pTable->PutCells(top, static_cast<LONG>(left + c), cells.data(), static_cast<LONG>(rows))))
      Raise(kWriteFailedText);
  }
}

// --- NamedDataRanges -------------------------------------------------------------------

KAutoNamedDataRanges::KAutoNamedDataRanges(KAutoDataTable* owner, KDataTable* table, LONG position)
    : m_pOwner(owner), m_pTable(table), m_nPosition(position) {
  m_pOwner->AddRef();
  // Registering lets the table object disconnect this collection when the worksheet's table goes.
  m_pOwner->Register(this);
  Members({
      {"Count", 2, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { SetLong(r, Count()); }},
      {"Application", 3, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetDispatch(r, ApplicationRef()); }},
      {"Parent", 4, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         if (m_pOwner) m_pOwner->AddRef();
         SetDispatch(r, m_pOwner);
       }},
      {"_NewEnum", DISPID_NEWENUM, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         r->vt = VT_UNKNOWN;
         r->punkVal = NewIndexEnumerator(
             this, &m_nPosition,
             [this](LONG i, VARIANT* out) {
               // A null range ends the enumeration, which also covers ranges removed while a loop
               // is running.
               KNamedRange* range = At(i);
               if (!range) return false;
               SetDispatch(out, NewRange(*range));
               return true;
             },
             [this] { return Count(); }, false);
       }},
      {"Item", 5, MemberKind::Method, {"Index"}, 1,
       [this](DispatchCall& c, VARIANT* r) {
         if (!Live()) return SetDispatch(r, nullptr);
         VARIANT index{};
         if (ItemIndexIsEmpty(this, c.args[0], index, r)) return;
         KNamedRange* range = Resolve(index);
         VariantClear(&index);
         SetDispatch(r, range ? NewRange(*range) : nullptr);
       }},
      {"Add", 6, MemberKind::Method, {"Name", "Left", "Top", "Width", "Height", "Replace"}, 5,
       [this](DispatchCall& c, VARIANT* r) {
         if (!Live()) return SetDispatch(r, nullptr);
         LONG replace = c.Long(5);
         std::string name = c.Text(0);
         LONG left = c.Long(1), top = c.Long(2), width = c.Long(3), height = c.Long(4);
         // A title changed here marks the worksheet changed through the
         // worksheet's own change hook, as cells written here do.
         if (replace) Remove(name);
         // The table keeps inclusive ends, so left 2 and width 3 become right 4.
         RECT rect{left, top, RangeEnd(left, width), RangeEnd(top, height)};
         HRESULT hr = m_pTable->AddNamedRange(name.c_str(), rect);
         if (FAILED(hr)) Raise("Named range already exists or error adding named range.", static_cast<WORD>(hr & 0xFFFF));
         SetDispatch(r, NewRange(name, left, top, width, height));
       }},
      {"Remove", 7, MemberKind::Method, {"Index"}, 1,
       [this](DispatchCall& c, VARIANT* r) {
         VARIANT index = CopyArgument(c.args[0], kDereferenceText);
         KNamedRange* range = Live() ? Resolve(index) : nullptr;
         VariantClear(&index);
         SetBool(r, range && Remove(range->name));
       }},
  });
}

KAutoNamedDataRanges::~KAutoNamedDataRanges() { Disconnect(); }

void KAutoNamedDataRanges::Disconnect() {
  KAutoDataTable* owner = m_pOwner;
  m_pOwner = nullptr;
  m_pTable = nullptr;
  std::vector<KAutoNamedDataRange*> live;
  live.swap(m_live);
  // Each range releases this collection, and the last release may destroy it, so the steps after
  // the loop use only locals and the pointer value.
  for (KAutoNamedDataRange* range : live) range->Disconnect();
  if (owner) {
    owner->Unregister(this);
    owner->Release();
  }
}

KDataTable* KAutoNamedDataRanges::Live() {
  if (m_pTable && (!m_pOwner || m_pOwner->Table() != m_pTable)) Disconnect();
  return m_pTable;
}

// The table removes by rectangle, so the name is looked up first. Callers must have checked
// Live(), because m_pTable is used here without a test.
bool KAutoNamedDataRanges::Remove(const std::string& name) {
  RECT rect{};
  return SUCCEEDED(m_pTable->FindNamedRange(name.c_str(), &rect)) && SUCCEEDED(m_pTable->RemoveNamedRange(rect));
}

LONG KAutoNamedDataRanges::Count() {
  Live();
  LONG n = 0;
  for (KNamedRange* r = m_pTable && m_pTable->GetNamedRangeList() ? m_pTable->GetNamedRangeList()->GetFirst() : nullptr; r;
       r = m_pTable->GetNamedRangeList()->GetNext(r))
    ++n;
  return n;
}

// Counts from 0 by walking the list, and gives null for a negative index or one past the end.
KNamedRange* KAutoNamedDataRanges::At(LONG index) {
  Live();
  if (!m_pTable || !m_pTable->GetNamedRangeList() || index < 0) return nullptr;
  KNamedRangeList* list = m_pTable->GetNamedRangeList();
  KNamedRange* r = list->GetFirst();
  for (LONG i = 0; r && i < index; ++i) r = list->GetNext(r);
  return r;
}

KNamedRange* KAutoNamedDataRanges::Resolve(const VARIANT& index) {
  switch (index.vt) {
    case VT_I2:
    case VT_I4:
      return At(index.vt == VT_I2 ? index.iVal : index.lVal);
    case VT_BSTR: {
      std::string name = BstrToUtf8(index.bstrVal);
      KNamedRangeList* list = m_pTable ? m_pTable->GetNamedRangeList() : nullptr;
      // Names are compared exactly, including case, and the first match is taken.
      for (KNamedRange* r = list ? list->GetFirst() : nullptr; r; r = list->GetNext(r))
        if (name == r->name) return r;
      return nullptr;
    }
    default:
      Raise(kRangeIndexTypeText);
  }
}

IDispatch* KAutoNamedDataRanges::NewRange(const std::string& name, LONG left, LONG top, LONG width, LONG height) {
  auto* range = new KAutoNamedDataRange(this, name, left, top, width, height);
  // The new object is listed without a count; its reference belongs to whoever receives it.
  m_live.push_back(range);
  return range;
}

IDispatch* KAutoNamedDataRanges::NewRange(const KNamedRange& range) {
  // Turns inclusive ends back into extents: left 2 and right 4 report width 3.
  return NewRange(range.name, range.left, range.top, RangeExtent(range.left, range.right),
                  RangeExtent(range.top, range.bottom));
}
