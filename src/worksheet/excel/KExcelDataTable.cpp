/*
 * Presents a workbook's worksheet as a data table by turning cells into automation values and
 * back. Reads and writes go through ForEachRun, which cuts a column into ranges of at most 100
 * cells and turns automation errors into one failure code. PutCells also passes the written cells
 * to the graph pages attached to the item. CopyFrom builds on both directions: it reads what the
 * workbook holds, compares and writes the differences. Rows and columns count from 0 here and
 * become Excel addresses just before a range is fetched.
 */
#include "worksheet/excel/KExcelDataTable.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engines/page/page.h"
#include "foundation/DateSerial.h"
#include "graph/KPageClientItem.h"
#include "platform/oleaut/safearray.h"
#include "worksheet/excel/ExcelProgress.h"
#include "worksheet/excel/ExcelStrings.h"
#include "worksheet/excel/KExcelClientItem.h"

namespace {

constexpr HRESULT kNoWorksheet = static_cast<HRESULT>(0x80000005);
// Cells per range: 250 cells take three ranges, not 250 separate ones.
constexpr LONG kRun = 100;
constexpr BYTE kShortInteger = 19;
constexpr size_t kMaxTextBytes = 254;

// The address of the cells row to row + count - 1 of a column ("B1:B100");
// a single cell is addressed alone.
std::string RunAddress(LONG row, LONG column, LONG count) {
  // Row 99, column 1 and a count of 100 give "B100:B199"; the last row is inside the run, hence
  // the - 1.
  std::string address = ExcelCellAddress(row, column);
  if (count > 1) address += ":" + ExcelCellAddress(row + count - 1, column);
  return address;
}

// The cell's text as UTF-8 ("" for a cell that holds none).
std::string CellText(const KCellValue& cell) {
  // Wide text is converted from UTF-16; other text comes from the cell's own GetText.
  if (cell.GetType() == KCellValue::HeapText && (cell.GetFlags() & KCellValue::Wide)) {
    const auto* wide = static_cast<const WCHAR*>(cell.GetHeapData());
    return wide ? platform::BstrToUtf8(wide) : std::string();
  }
  // The first call asks for the length alone, and a negative answer counts as no text. The second
  // passes one byte more for the closing zero, which std::string keeps room for.
  std::string text(static_cast<size_t>(std::max(cell.GetText(nullptr, 0), 0)), '\0');
  if (!text.empty()) cell.GetText(text.data(), static_cast<INT>(text.size() + 1));
  return text;
}

// At most `limit` bytes of UTF-8, not ending inside a character.
std::string CutText(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  // Steps back while the first byte to be dropped continues a character. With a limit of 254 and a
  // two-byte character at 253 and 254, the cut moves to 253 and the whole character goes.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

void ExcelCellAddress(char* out, LONG row, LONG column) {
  // The buffer must hold up to two letters, the row number and the zero: "IV65536" needs 8 bytes.
  std::strcpy(out, ExcelCellAddress(row, column).c_str());
}

std::string ExcelCellAddress(LONG row, LONG column) {
  // Outside columns 0 to 255 the result is the word "Error", which is no address; callers get no
  // other sign.
  if (column < 0 || column > 255) return "Error";
  std::string address;
  if (column < 26) {
    address += static_cast<char>('A' + column);
  } else {
    // Column 26 gives 26 / 26 - 1 = 0 and 26 % 26 = 0, so "AA"; column 255 gives 8 and 21, so
    // "IV".
    address += static_cast<char>('A' + column / 26 - 1);
    address += static_cast<char>('A' + column % 26);
  }
  // Row -1 asks for the column letters alone, as GetColumnTitle does.
  if (row != -1) address += std::to_string(row + 1);
  return address;
}

// Keeps a plain pointer that the methods use without a check, so the item must be set and must
// outlive the table. The base class's counts stay 0, because sizes are asked from the item at each
// call.
KExcelDataTable::KExcelDataTable(KExcelClientItem* item) : m_pItem(item) {
  m_nRows = 0;
  m_nColumns = 0;
}

KExcelDataTable::~KExcelDataTable() = default;

LONG KExcelDataTable::GetColumnLength(LONG column) { return m_pItem->GetColumnLength(column); }

void KExcelDataTable::GetMaxSize(LONG* rows, LONG* columns) {
  if (rows) *rows = m_pItem->GetMaxRows();
  if (columns) *columns = m_pItem->GetMaxColumns();
}

LONG KExcelDataTable::GetRowCount() {
  LONG rows = 0, columns = 0;
  m_pItem->GetUsedExtent(&rows, &columns);
  return rows;
}

LONG KExcelDataTable::GetColumnCount() {
  LONG rows = 0, columns = 0;
  m_pItem->GetUsedExtent(&rows, &columns);
  return columns;
}

INT KExcelDataTable::GetColumnTitle(LONG column, LPSTR buffer, INT size) {
  const std::string title = std::string(ExcelString(IDS_EXCEL_COLUMN)) + " " + ExcelCellAddress(-1, column);
  if (buffer && size > 0) {
    // At most size - 2 characters are copied: a size of 8 leaves 6 and two zeros. The result is
    // the full length with its zero, so a caller can see that the title was cut.
    const size_t n = std::min(title.size(), static_cast<size_t>(std::max(size - 2, 0)));
    std::memcpy(buffer, title.data(), n);
    buffer[std::min<size_t>(n, static_cast<size_t>(size - 1))] = 0;
    buffer[size - 1] = 0;
  }
  return static_cast<INT>(title.size() + 1);
}

double KExcelDataTable::GetBaseDayNumber() {
  // A workbook that cannot be reached, or gives no logical value, counts as using the 1900 date
  // system.
  bool date1904 = false;
  try {
    VARIANT parent = m_pItem->GetWorksheetDriver().GetParent();
    KExcelWorkbook workbook(m_pItem->GetCallingForm());
    if (workbook.AttachVariant(parent)) {
      VARIANT flag = workbook.GetDate1904();
      date1904 = flag.vt == VT_BOOL && flag.boolVal != VARIANT_FALSE;
      VariantClear(&flag);
    }
    VariantClear(&parent);
  } catch (const COleException&) {
  }
  double base = 0;
  // The day number of 1 January of the base year; date cells are shifted by it in both directions,
  // so the two conversions have to use the same base.
  DateToSerial(1, 1, date1904 ? 1904 : 1900, &base);
  return base;
}

void KExcelDataTable::CellToVariant(VARIANT* out, const KCellValue& cell) {
  VariantInit(out);
  const BYTE type = cell.GetType();
  if (type >= 1 && type <= KCellValue::MaxInline) {
    out->bstrVal = platform::Utf8ToBstr(CellText(cell));
    // The type is set after the text was allocated, so a failed allocation leaves an empty value
    // and not a null string.
    if (out->bstrVal) out->vt = VT_BSTR;
    return;
  }
  switch (type) {
    case kShortInteger: {
      SHORT value;
      std::memcpy(&value, cell.GetBytes(), sizeof value);
      out->vt = VT_I2;
      out->iVal = value;
      return;
    }
    case KCellValue::Long:
      out->vt = VT_I4;
      out->lVal = cell.GetLong();
      return;
    case KCellValue::Double:
      if (cell.GetMark() == KCellValue::MarkDate) {
        out->vt = VT_DATE;
        // The reverse of the sum in VariantToCell: with a base of 900, a cell of 1000 goes out as
        // 100 and comes back as 1000.
        out->date = cell.GetDouble() - GetBaseDayNumber();
      } else {
        out->vt = VT_R8;
        out->dblVal = cell.GetDouble();
      }
      return;
    case KCellValue::HeapText:
      out->bstrVal = platform::Utf8ToBstr(CutText(CellText(cell), kMaxTextBytes));
      if (out->bstrVal) out->vt = VT_BSTR;
      return;
    default: return;  // empty, missing, empty text, date/time, failed allocation
  }
}

void KExcelDataTable::VariantToCell(const VARIANT& value, KCellValue* cell) {
  // Cleared first, so that a type not handled below leaves an empty cell and not the old content.
  cell->Clear();
  switch (value.vt) {
    case VT_I2: cell->SetLong(value.iVal); return;
    case VT_I4: cell->SetLong(value.lVal); return;
    case VT_R4: cell->SetNumber(value.fltVal); return;
    case VT_R8: cell->SetNumber(value.dblVal); return;
    case VT_DATE:
      cell->SetNumber(GetBaseDayNumber() + value.date);
      // The date marks belong to a cell that holds a double, so they are set just when SetNumber
      // stored one.
      if (cell->GetType() == KCellValue::Double) {
        cell->Raw().bytes[GRIDCELL_OFS_MARK] = GRIDMARK_DATE;
        cell->Raw().bytes[GRIDCELL_OFS_DATEMARK] = 1;
      }
      return;
    case VT_BSTR: cell->SetText(platform::BstrToUtf8(value.bstrVal).c_str()); return;
    default: return;  // empty, errors, logical values and the rest
  }
}

HRESULT KExcelDataTable::ForEachRun(LONG row, LONG column, LONG count,
                                    const std::function<bool(KExcelRange&, LONG, LONG)>& work) {
  if (!m_pItem->IsRunning()) return kNoWorksheet;
  try {
    // A count of 250 gives runs at 0, 100 and 200 with 100, 100 and 50 cells; a count of 0
    // succeeds without a call to `work`.
    for (LONG done = 0; done < count; done += kRun) {
      const LONG n = std::min(kRun, count - done);
      VARIANT object = m_pItem->GetWorksheetDriver().Range(RunAddress(row + done, column, n).c_str());
      KExcelRange range(m_pItem->GetCallingForm());
      const BOOL attached = range.AttachVariant(object);
      VariantClear(&object);
      // The first failure stops the walk. Runs finished before it stay done, so a failed read or
      // write may be partial.
      if (!attached || !work(range, done, n)) return kNoWorksheet;
    }
  } catch (const COleException&) {
    return kNoWorksheet;
  }
  return 0;
}

HRESULT KExcelDataTable::GetCells(LONG row, LONG column, KCellValue* cells, LONG count) {
  return ForEachRun(row, column, count, [this, cells](KExcelRange& range, LONG done, LONG n) {
    VARIANT value = range.GetValue();
    // Excel returns a plain value for a single cell and an array for several, so a run of one is
    // converted directly.
    if (n == 1) {
      VariantToCell(value, &cells[done]);
      VariantClear(&value);
      return true;
    }
    void* data = nullptr;
    if (value.vt != (VT_ARRAY | VT_VARIANT) || !value.parray || FAILED(SafeArrayAccessData(value.parray, &data))) {
      VariantClear(&value);
      return false;
    }
    const auto* elements = static_cast<const VARIANT*>(data);
    // The range is one column wide, so the array's elements lie in row order and can be walked as
    // a plain list.
    for (LONG i = 0; i < n; ++i) VariantToCell(elements[i], &cells[done + i]);
    SafeArrayUnaccessData(value.parray);
    VariantClear(&value);
    return true;
  });
}

HRESULT KExcelDataTable::PutCells(LONG row, LONG column, const KCellValue* cells, LONG count) {
  const HRESULT written = ForEachRun(row, column, count, [this, cells](KExcelRange& range, LONG done, LONG n) {
    // Excel takes a block as rows by columns, so a column run is n rows by 1 column.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(n), 0}, {1, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array) return false;
    for (LONG i = 0; i < n; ++i) {
      VARIANT v;
      CellToVariant(&v, cells[done + i]);
      const LONG index[2] = {i, 0};
      // Stores a copy of the value, so the local one is cleared in each round.
      SafeArrayPutElement(array, index, &v);
      VariantClear(&v);
    }
    VARIANT formula;
    VariantInit(&formula);
    formula.vt = VT_ARRAY | VT_VARIANT;
    formula.parray = array;
    try {
      range.SetFormula(&formula);
    } catch (...) {
      // The variant owns the array by now, and clearing it frees both. The rethrown exception
      // reaches ForEachRun, which turns an OLE exception into the failure code.
      VariantClear(&formula);
      throw;
    }
    VariantClear(&formula);
    return true;
  });
  if (written != 0) return written;
  // The pages that plot the workbook get the cells too.
  for (KItem* item : m_pItem->GetAttachedPages()) {
    // The workbook has the cells by this point, so an error from this loop does not mean that the
    // write to it failed.
    auto* page = dynamic_cast<KPageClientItem*>(item);
    const PAGEHANDLE data = page ? PageGetDataObject(page->GetPage(), 313, 0) : 0;
    if (!data) return kNoWorksheet;
    // The value is raised and not lowered: 5 cells from row 10 need at least 15, and a larger
    // value stays.
    if (PageGetDataAttribute(data, 3588, 0) < row + count && PageSetDataAttribute(data, 3588, row + count) != 0)
      return kNoWorksheet;
    if (PageGetDataAttribute(data, 3589, 0) < column + 1 && PageSetDataAttribute(data, 3589, column + 1) != 0)
      return kNoWorksheet;
    // Column first here, unlike the row-first parameters, and the end is inclusive: 5 cells from
    // row 10 run to row 14. Start and end are set before the cells they apply to.
    LONG start[2] = {column, row};
    LONG end[2] = {column, row + count - 1};
    if (PageSetDataAttribute(data, 3594, reinterpret_cast<PAGEVALUE>(start)) != 0 ||
        PageSetDataAttribute(data, 3595, reinterpret_cast<PAGEVALUE>(end)) != 0 ||
        PageSetDataAttribute(data, 3600, reinterpret_cast<PAGEVALUE>(cells)) != 0)
      return kNoWorksheet;
  }
  return 0;
}

KDataTable* KExcelDataTable::CopyFrom(KDataTable* source) {
  KExcelProgress bar(IDS_EXCEL_COPYING_TO);
  std::vector<KCellValue> buffer(kRun), held(kRun);
  const LONG columns = std::min(source->GetColumnCount(), m_pItem->GetMaxColumns());
  // Shorter sources count as one step, so the bar's range does not become 0 for a source with
  // columns.
  const LONG chunks = std::max<LONG>(source->GetRowCount() / kRun, 1);
  bar.Range(columns * chunks);
  for (LONG i = 0; i < columns; ++i) {
    const LONG rows = std::min(source->GetRowCount(), m_pItem->GetMaxRows());
    for (LONG done = 0; done < rows; done += kRun) {
      const LONG n = std::min(kRun, rows - done);
      bar.Pos(i * chunks + done / kRun);
      if (source->GetCells(done, i, buffer.data(), n) != 0) {
        // The table is returned in this case too, so m_bOk is what tells a caller that the source
        // could not be read.
        m_bOk = FALSE;
        return this;
      }
      // Only the cells that differ from what the workbook holds are
      // written: a formula whose value is the same, and an error or
      // logical value (both read as empty), stay as they are.
      if (GetCells(done, i, held.data(), n) != 0) {
        // With nothing to compare against, the whole run is written.
        PutCells(done, i, buffer.data(), n);
        continue;
      }
      for (LONG k = 0; k < n;) {
        if (buffer[k].Equals(held[k])) {
          ++k;
          continue;
        }
        // Collects neighbouring differences into one write: if cells 3, 4, 5 and 9 differ, it
        // writes three cells from 3 and then one at 9.
        LONG end = k + 1;
        while (end < n && !buffer[end].Equals(held[end])) ++end;
        PutCells(done + k, i, buffer.data() + k, end - k);
        k = end;
      }
    }
  }
  return this;
}
