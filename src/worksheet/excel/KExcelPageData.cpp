// The Excel item's side of graph pages and hidden grids: the column cache
// with the workbook's checksums, pushing the cache into the pages' data,
// copying columns a page adds back into the workbook, and the hidden
// worksheet grids grid-based operations run on.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engines/grid/gridwnd.h"
#include "foundation/KWorksheetDataTable.h"
#include "graph/KPageClientItem.h"
#include "notebook/KNotebookDoc.h"
#include "platform/ole/ole2.h"
#include "worksheet/excel/ExcelProgress.h"
#include "worksheet/excel/ExcelStrings.h"
#include "worksheet/excel/KExcelClientItem.h"
#include "worksheet/excel/KExcelColumnInfo.h"
#include "worksheet/excel/KExcelDataTable.h"

namespace {

// Cells per Range in the checksum, separate from the 100-row blocks used for copying to and from
// grids.
constexpr LONG kChecksumBlock = 200;
constexpr LONG kCopyBlock = 100;

// Data attributes of a page's data object.
constexpr LONG kRowCount = 3588;
constexpr LONG kColumnCount = 3589;
constexpr LONG kRangeStart = 3594;
constexpr LONG kRangeEnd = 3595;
constexpr LONG kCells = 3600;
constexpr LONG kColumnLengthOf = 3602;

// Puts cells into rows first..last of a column of a page's data: 0 or the
// engine's status.
LONG PutPageCells(PAGEHANDLE data, LONG column, LONG first, LONG last, const KCellValue* cells) {
  // The engine takes the column first and the row second, the reverse of GetCells and PutCells.
  // Both ends are inclusive, so one cell has equal start and end.
  LONG start[2] = {column, first};
  LONG end[2] = {column, last};
  LONG status = PageSetDataAttribute(data, kRangeStart, reinterpret_cast<PAGEVALUE>(start));
  if (status == 0) status = PageSetDataAttribute(data, kRangeEnd, reinterpret_cast<PAGEVALUE>(end));
  // The cells land in the range set just before, so the range must be set first; a failed step
  // skips the rest and its status is returned.
  if (status == 0) status = PageSetDataAttribute(data, kCells, reinterpret_cast<PAGEVALUE>(cells));
  return status;
}

// Empty cells over rows first..last of a page column.
LONG ClearPageCells(PAGEHANDLE data, LONG column, LONG first, LONG last) {
  // An empty span counts as success, so callers may pass first = count and last = pageRows - 1
  // even when the column is full.
  if (last < first) return 0;
  std::vector<KCellValue> empty(static_cast<size_t>(last - first + 1));
  return PutPageCells(data, column, first, last, empty.data());
}

// Whether rows first..last of a page column hold these cells (null: empty
// cells). Reading a page's cells sets its range, which marks it changed.
bool PageCellsHold(PAGEHANDLE data, LONG column, LONG first, LONG last, const KCellValue* cells) {
  if (last < first) return true;
  std::vector<KCellValue> held(static_cast<size_t>(last - first + 1));
  LONG start[2] = {column, first};
  LONG end[2] = {column, last};
  // A failed read counts as different, so the caller goes on to write the column rather than skip
  // it.
  if (PageSetDataAttribute(data, kRangeStart, reinterpret_cast<PAGEVALUE>(start)) != 0 ||
      PageSetDataAttribute(data, kRangeEnd, reinterpret_cast<PAGEVALUE>(end)) != 0 ||
      PageGetDataAttribute(data, kCells, reinterpret_cast<PAGEVALUE>(held.data())) < 0)
    return false;
  const KCellValue empty;
  for (size_t i = 0; i < held.size(); ++i)
    if (!held[i].Equals(cells ? cells[i] : empty)) return false;
  return true;
}

HWND PageWindowOf(KItem* page) {
  // A missing page, or a view that is not a CWnd, gives null, and PushCacheToPage then sends no
  // message.
  auto* view = page ? dynamic_cast<CWnd*>(page->GetView()) : nullptr;
  return view ? view->GetSafeHwnd() : nullptr;
}

// One flag for every item: while any RefreshColumnCache runs, a nested call returns 0 at once.
// Each way out after it is set has to reset it, or no later refresh would run.
bool gRefreshing = false;

}  // namespace

// Lets the workbook do the arithmetic, so no cells are fetched. Within a block each value is
// multiplied by the position of its first equal and the products are added: 5, 7, 5 have the
// positions 1, 2, 1 and give 5 + 14 + 5 = 24. A result of 0 means "not known" and makes
// RefreshColumnCache read the column again.
double KExcelClientItem::ComputeColumnChecksum(LONG column, LONG length) {
  double sum = 0;
  try {
    for (LONG start = 0; start < length; start += kChecksumBlock) {
      // The last block is cut to the column: a length of 450 gives rows 0 to 199, 200 to 399 and
      // 400 to 449. Positions start again at 1 in each block.
      const LONG last = std::min(start + kChecksumBlock - 1, length - 1);
      const std::string address = ExcelCellAddress(start, column) + ":" + ExcelCellAddress(last, column);
      VARIANT range = m_worksheet.Range(address.c_str());
      // A match type of 0 asks for exact equality, which needs no sorted cells.
      VARIANT zero = ExcelShort(0);
      VARIANT match;
      try {
        match = m_application.Match(&range, &range, &zero);
      } catch (...) {
        VariantClear(&range);
        throw;
      }
      VARIANT product;
      try {
        product = m_application.SumProduct(&range, &match);
      } catch (...) {
        VariantClear(&range);
        VariantClear(&match);
        throw;
      }
      VariantClear(&range);
      VariantClear(&match);
      const bool number = product.vt == VT_R8;
      if (number) sum += product.dblVal;
      VariantClear(&product);
      // One block without a numeric result, such as an error value, voids the whole column's
      // checksum, so a partial sum is never stored.
      if (!number) return 0;
    }
  } catch (const COleException&) {
    return 0;
  }
  return sum;
}

namespace {

bool SameCells(const KCellValue* a, LONG aCount, const KCellValue* b, LONG bCount) {
  // Two empty columns are equal whatever their pointers; a null pointer with a count above zero is
  // never equal to anything.
  if (aCount != bCount || (aCount > 0 && (!a || !b))) return false;
  for (LONG i = 0; i < aCount; ++i)
    if (!a[i].Equals(b[i])) return false;
  return true;
}

}  // namespace

// Brings the cache up to date with the used extent of the sheet and returns 1, or 0 when it is
// already running, has no object or an exception ends it. The extent goes out through columns and
// rows, and changed tells whether cells differ from an earlier read.
int KExcelClientItem::RefreshColumnCache(LONG* columns, LONG* rows, BOOL force, bool* changed) {
  if (changed) *changed = false;
  if (gRefreshing || !m_lpObject) return 0;
  gRefreshing = true;
  try {
    ActivateOwnWorksheet();
    GetUsedExtent(rows, columns);
    KExcelProgress bar(IDS_EXCEL_RETRIEVING);
    bar.Range(*columns + 1);
    for (LONG i = 0; i < *columns && i < KExcelColumnInfo::kColumns; ++i) {
      bar.Pos(i + 1);
      const LONG length = GetColumnLength(i);
      const double checksum = ComputeColumnChecksum(i, length);
      // A checksum of 0 never counts as a match, so an empty column or one without a numeric sum
      // is read on each refresh.
      if (checksum == m_pColumnInfo->GetChecksum(i) && checksum != 0 && !force) continue;
      KCellValue* held = nullptr;
      LONG heldCount = 0;
      m_pColumnInfo->GetColumn(i, &held, &heldCount);
      auto cells = std::make_unique<KCellValue[]>(static_cast<size_t>(std::max<LONG>(length, 0)));
      const bool read = m_pDataTable && m_pDataTable->GetCells(0, i, cells.get(), length) == 0;
      // The old cells are compared before SetColumn replaces them. The first read of the workbook
      // is not reported as a change, as there was nothing to compare with, but a failed read later
      // on is.
      if (changed && m_bColumnCacheRead && !(read && SameCells(held, heldCount, cells.get(), length))) *changed = true;
      m_pColumnInfo->SetColumn(i, nullptr, 0);
      // The entry is emptied first, so a column that could not be read keeps the checksum 0 and is
      // tried again next time.
      m_pColumnInfo->SetChecksum(i, 0);
      if (read) {
        // The cache takes over the array here, which is why the pointer is released and not
        // copied.
        m_pColumnInfo->SetColumn(i, cells.release(), length);
        m_pColumnInfo->SetChecksum(i, checksum);
      }
    }
    // Columns past the used extent that still have cached cells mean the sheet has shrunk, which
    // is a change too. They have to be counted before Clear is called.
    for (LONG i = std::max<LONG>(*columns, 0); changed && m_bColumnCacheRead && i < KExcelColumnInfo::kColumns; ++i) {
      LONG count = 0;
      m_pColumnInfo->GetColumn(static_cast<int>(i), nullptr, &count);
      if (count > 0) *changed = true;
    }
    m_pColumnInfo->Clear(*columns);
    m_bColumnCacheRead = true;
    // The save in place takes the workbook's changes into the item's
    // storage, after which the item no longer reports them: the notebook
    // keeps them as its own, so they are not lost when it is closed.
    const BOOL changed = IsModified();
    SaveToStorage(nullptr, FALSE, TRUE);
    SaveCompleted(FALSE);
    if (KNotebookDoc* doc = changed ? GetDocument() : nullptr) doc->SetModifiedFlag(TRUE);
  } catch (const CException&) {
    gRefreshing = false;
    return 0;
  }
  gRefreshing = false;
  return 1;
}

// Makes a page's data match the cache and returns its handle, or 0 on failure. The data grows to
// the workbook's size but does not shrink; surplus rows and columns are emptied. After a failure,
// columns already written stay written and pushed remains false.
PAGEHANDLE KExcelClientItem::PushCacheToPage(KItem* pageItem, LONG columns, LONG rows, bool* pushed) {
  if (pushed) *pushed = false;
  auto* page = dynamic_cast<KPageClientItem*>(pageItem);
  const PAGEHANDLE data = page ? static_cast<PAGEHANDLE>(PageGetDataObject(page->GetPage(), 313, 0)) : 0;
  if (!data) return 0;
  // Only columns that differ from the page's are written, so that a push
  // that changes nothing leaves the page (and its notebook) unmodified.
  const BOOL wasModified = page->IsModified();
  bool changed = false;
  LONG pageColumns = static_cast<LONG>(PageGetDataAttribute(data, kColumnCount, 0));
  LONG pageRows = static_cast<LONG>(PageGetDataAttribute(data, kRowCount, 0));
  if (pageRows < rows) {
    if (PageSetDataAttribute(data, kRowCount, rows) != 0) return 0;
    pageRows = rows;
    changed = true;
  }
  if (pageColumns < columns) {
    if (PageSetDataAttribute(data, kColumnCount, columns) != 0) return 0;
    pageColumns = columns;
    changed = true;
  }
  HWND window = PageWindowOf(page);
  for (LONG i = 0; i < pageColumns; ++i) {
    KCellValue* cells = nullptr;
    LONG count = 0;
    m_pColumnInfo->GetColumn(i, &cells, &count);
    if (cells) {
      // Both parts must agree: the cached cells at the top and empty cells beneath them. With 10
      // cached cells and 30 page rows, rows 0 to 9 are compared with the cache and rows 10 to 29
      // with empty cells.
      if (PageCellsHold(data, i, 0, count - 1, cells) && PageCellsHold(data, i, count, pageRows - 1, nullptr))
        continue;
      changed = true;
      if (count > 0 && PutPageCells(data, i, 0, count - 1, cells) != 0) return 0;
      if (count < pageRows && ClearPageCells(data, i, count, pageRows - 1) != 0) return 0;
      if (window) SendMessageA(window, 0x501, 276, i);
    } else if (i >= columns && !PageCellsHold(data, i, 0, pageRows - 1, nullptr)) {
      changed = true;
      if (ClearPageCells(data, i, 0, pageRows - 1) != 0) return 0;
    }
  }
  // Takes back the mark left by the comparisons when nothing was written and the page was clean
  // before.
  if (!changed && !wasModified) page->SetModified(FALSE);
  if (pushed) *pushed = changed;
  return data;
}

void KExcelClientItem::RefreshLinkedPages() {
  if (!IsInPlaceActive()) return;
  LONG columns = 0, rows = 0;
  bool workbookChanged = false;
  if (m_pages.empty() || !RefreshColumnCache(&columns, &rows, FALSE, &workbookChanged)) return;
  // A page the workbook's changes reached is marked changed with its entry
  // and caption at once, not only once it is the current item at idle. A
  // page that only catches up with the workbook as it was (its copy read
  // from the notebook) has nothing new to save.
  std::vector<KItem*> reached;
  for (KItem* page : m_pages) {
    bool pushed = false;
    const BOOL wasModified = page->IsModified();
    const bool ok = PushCacheToPage(page, columns, rows, &pushed) != 0;
    if (pushed && workbookChanged) reached.push_back(page);
    else if (pushed && !wasModified) page->SetModified(FALSE);
    // The first page that fails ends the round, but pages reached before it are still marked
    // below.
    if (!ok) break;
  }
  for (KItem* page : reached) {
    page->SetModified(TRUE);
    page->UpdateDirectoryModified();
  }
}

void KExcelClientItem::LinkPageData(KItem* page) {
  if (!IsInPlaceActive()) return;
  LONG columns = 0, rows = 0;
  // Forced, so every column in the extent is read afresh even when its checksum is unchanged.
  if (RefreshColumnCache(&columns, &rows, TRUE)) PushCacheToPage(page, columns, rows);
}

// Handles two notifications that belong together: 3649 notes the column from which new ones start,
// and 3650 copies from that column on and then drops the mark. A 3650 without a preceding mark
// finds -2 and copies nothing.
LRESULT KExcelClientItem::OnPageDataNotify(HWND pageWindow, UINT, UINT code, LPARAM, LPARAM before) {
  const auto page = pageWindow ? static_cast<PAGEHANDLE>(SendMessageA(pageWindow, PM_GETPAGE, 0, 0)) : 0;
  if (code == 3649) {
    if (PAGEHANDLE data = page ? static_cast<PAGEHANDLE>(PageGetDataObject(page, 313, 0)) : 0) {
      LONG count = static_cast<LONG>(PageGetDataAttribute(data, kColumnCount, 0));
      // The page engine tells the count from before the columns came: it
      // notifies once they are in the data already.
      if (before >= 0 && before < count) count = static_cast<LONG>(before);
      m_nPageColumnMark = count;
    }
  } else if (code == 3650) {
    CopyPageColumnsToExcel(page, m_nPageColumnMark);
    m_nPageColumnMark = -2;
  }
  return 0;
}

bool KExcelClientItem::CopyPageColumnsToExcel(PAGEHANDLE page, LONG firstColumn) {
  const auto data = page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 313, 0)) : 0;
  if (!data || !m_pDataTable) return false;
  // Page columns beyond the workbook's limit are left out.
  const LONG last = std::min(static_cast<LONG>(PageGetDataAttribute(data, kColumnCount, 0)), GetMaxColumns());
  // A mark never taken (-2) copies nothing rather than every column.
  if (firstColumn < 0 || firstColumn >= last) return firstColumn >= last;
  for (LONG b = firstColumn; b < last; ++b) {
    const LONG n = static_cast<LONG>(PageGetDataAttribute(data, kColumnLengthOf, b));
    if (n <= 0) continue;
    std::vector<KCellValue> cells(static_cast<size_t>(n));
    LONG start[2] = {b, 0};
    LONG end[2] = {b, n - 1};
    PageSetDataAttribute(data, kRangeStart, reinterpret_cast<PAGEVALUE>(start));
    PageSetDataAttribute(data, kRangeEnd, reinterpret_cast<PAGEVALUE>(end));
    if (PageGetDataAttribute(data, kCells, reinterpret_cast<PAGEVALUE>(cells.data())) < 0) return false;
    if (m_pDataTable->PutCells(0, b, cells.data(), n) != 0) return false;
  }
  return true;
}

// --- hidden grids ------------------------------------------------------------------------

HWND KExcelClientItem::CreateHiddenGrid() {
  CWnd* view = GetViewWindow();
  HWND grid = GridCreateWindow(nullptr, GetName().c_str(), 2000, 2000, 1000, 1000, view ? view->GetSafeHwnd() : nullptr, 0);
  if (grid) ShowWindow(grid, SW_HIDE);
  return grid;
}

int KExcelClientItem::DestroyHiddenGrid(HWND grid) {
  if (!grid) return 0;
  GridDestroyWindow(grid);
  return 1;
}

int KExcelClientItem::CopyExcelToGrid(HWND grid) {
  if (!grid || !m_pDataTable) return 0;
  const auto handle = static_cast<GRIDDATA>(GridCommand(grid, GRIDC_GETDATA, 0));
  if (!handle) return 0;
  std::unique_ptr<KWorksheetDataTable> table;
  try {
    table = std::make_unique<KWorksheetDataTable>(handle, grid, FALSE);
    ShowExcelWaitCursor();
    std::vector<KCellValue> buffer(kCopyBlock);
    KExcelProgress bar(IDS_EXCEL_COPYING_FROM);
    LONG rows = 0, columns = 0;
    GetUsedExtent(&rows, &columns);
    // Whole blocks per column, at least 1 so that the range is not zero for short sheets. With 250
    // rows and 3 columns this is 2, the range is 6 and the last position is 2 * 2 + 2 = 6.
    const LONG chunks = std::max<LONG>(rows / kCopyBlock, 1);
    bar.Range(columns * chunks);
    bar.Pos(1);
    for (LONG i = 0; i < columns; ++i)
      for (LONG done = 0; done < rows; done += kCopyBlock) {
        const LONG n = std::min(kCopyBlock, rows - done);
        bar.Pos(chunks * i + done / kCopyBlock);
        m_pDataTable->GetCells(done, i, buffer.data(), n);
        table->PutCells(done, i, buffer.data(), n);
      }
    RestoreExcelCursor();
    return 1;
  } catch (const CException&) {
    RestoreExcelCursor();
    return 0;
  }
}

namespace {

// What the workbook shows for an error or logical value; empty for the rest.
std::string ShownText(const VARIANT& v) {
  if (v.vt == VT_BOOL) return v.boolVal ? "TRUE" : "FALSE";
  if (v.vt != VT_ERROR) return std::string();
  // Error values count up from this base: 0x800A07D7 leaves 7, "#DIV/0!", and 0x800A07FA leaves
  // 42, "#N/A". The subtraction is unsigned, so a code below the base wraps to a large number and
  // gives empty text.
  switch (static_cast<DWORD>(v.scode) - 0x800A07D0u) {
    case 0: return "#NULL!";
    case 7: return "#DIV/0!";
    case 15: return "#VALUE!";
    case 23: return "#REF!";
    case 29: return "#NAME?";
    case 36: return "#NUM!";
    case 42: return "#N/A";
    default: return std::string();
  }
}

}  // namespace

// Writes texts only for error and logical cells and leaves the other grid cells as they are. It
// reads the values itself in blocks of 100 rows, because it needs the VARIANT types to tell these
// cells apart.
int KExcelClientItem::CopyShownTextsToGrid(HWND grid) {
  if (!grid || !m_pDataTable) return 0;
  const auto handle = static_cast<GRIDDATA>(GridCommand(grid, GRIDC_GETDATA, 0));
  if (!handle) return 0;
  try {
    KWorksheetDataTable table(handle, grid, FALSE);
    LONG rows = 0, columns = 0;
    GetUsedExtent(&rows, &columns);
    for (LONG column = 0; column < columns; ++column)
      for (LONG done = 0; done < rows; done += kCopyBlock) {
        const LONG n = std::min(kCopyBlock, rows - done);
        const std::string address = ExcelCellAddress(done, column) + ":" + ExcelCellAddress(done + n - 1, column);
        VARIANT object = m_worksheet.Range(address.c_str());
        KExcelRange range(m_nCallingForm);
        const BOOL attached = range.AttachVariant(object);
        VariantClear(&object);
        if (!attached) return 0;
        VARIANT value = range.GetValue();
        auto put = [&](const VARIANT& v, LONG row) {
          const std::string text = ShownText(v);
          if (text.empty()) return;
          KCellValue cell;
          cell.SetText(text.c_str());
          table.PutCells(row, column, &cell, 1);
        };
        void* data = nullptr;
        // A range of one cell answers with a plain value and not an array, as happens for the last
        // block of 101 rows.
        if (n == 1) {
          put(value, done);
        } else if (value.vt == (VT_ARRAY | VT_VARIANT) && value.parray &&
                   SUCCEEDED(SafeArrayAccessData(value.parray, &data))) {
          const auto* elements = static_cast<const VARIANT*>(data);
          // The block is a single column, so element i is row done + i.
          for (LONG i = 0; i < n; ++i) put(elements[i], done + i);
          SafeArrayUnaccessData(value.parray);
        }
        VariantClear(&value);
      }
    return 1;
  } catch (const CException&) {
    return 0;
  }
}

int KExcelClientItem::CopyGridToExcel(HWND grid) {
  if (!grid || !m_pDataTable) return 0;
  const auto handle = static_cast<GRIDDATA>(GridCommand(grid, GRIDC_GETDATA, 0));
  if (!handle) return 0;
  try {
    KWorksheetDataTable table(handle, grid, FALSE);
    ShowExcelWaitCursor();
    // The same path as any other copy into the table, so the cells written are also handed on to
    // the pages that plot the workbook.
    m_pDataTable->CopyFrom(&table);
    RestoreExcelCursor();
    return 1;
  } catch (const CException&) {
    RestoreExcelCursor();
    return 0;
  }
}

// The program runs on one thread and answers no other process's sent
// messages, so a copy is never inside one.
void KExcelClientItem::ShowExcelWaitCursor() {
  // RestoreExcelCursor does not clear the saved value, so it is freed here before the next one is
  // taken. VT_ERROR marks that nothing is saved.
  if (m_savedCursor.vt != VT_ERROR) VariantClear(&m_savedCursor);
  m_savedCursor.vt = VT_ERROR;
  if (!m_bDocumentObject) return;
  VARIANT cursor;
  VariantInit(&cursor);
  try {
    cursor = m_application.GetCursor();
    VARIANT wait = ExcelShort(static_cast<SHORT>(xlWait));
    m_application.SetCursor(&wait);
    // Kept only once the wait cursor is set, so a failure leaves nothing to restore. The saved
    // value now owns the contents, hence no clear on this path.
    m_savedCursor = cursor;
  } catch (const COleException&) {
    VariantClear(&cursor);
    m_savedCursor.vt = VT_ERROR;
  }
}

void KExcelClientItem::RestoreExcelCursor() {
  // Does nothing when no cursor was saved, so it may follow a ShowExcelWaitCursor that failed.
  if (!m_bDocumentObject || m_savedCursor.vt == VT_ERROR) return;
  try {
    m_application.SetCursor(&m_savedCursor);
  } catch (const COleException&) {
  }
}
