/*
 * Presents a worksheet of the grid engine as a data table. Cell runs go to and from the engine
 * through the handle in m_access, whose failure flag is shared by the cell methods and ends
 * further transfers. The named range list merges column titles, row titles and ordinary ranges
 * into one list, making temporary entries for titles as a caller walks it. CopyFrom ties these
 * together: it checks the source, clears the used columns, lets the base class copy the rest and
 * then writes the cells block by block.
 */
#include "foundation/KWorksheetDataTable.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/core/winuser.h"

namespace {

// The handle that stands in for a worksheet when the table asks for its
// initial size (the extent in use comes from GetRowCount and GetColumnCount).
constexpr GRIDDATA kNoWorksheet = static_cast<GRIDDATA>(-2);

}  // namespace

// --- KWorksheetAccess -----------------------------------------------------------

LONG KWorksheetAccess::ClearColumns(LONG firstColumn, LONG columnCount, LONG firstRow, LONG lastRow) {
  if (m_bFailed) return 1;
  // The previous setting is put back at the end, also when a column fails, because the loop breaks
  // out and does not return.
  LONG previous = GridSetScreenUpdating(m_hWorksheet, 0);
  LONG lastUsed = GridGetLastRow(m_hWorksheet);
  // With lastRow 100 and a last used row of 9, endRow is 10, so a clear from row 0 covers 11 rows
  // and not 101.
  LONG endRow = std::min(lastRow, lastUsed + 1);
  LONG result = 0;
  // Rows wholly below the used ones need no clearing.
  if (endRow < firstRow) columnCount = 0;
  for (LONG c = firstColumn; c < firstColumn + columnCount; ++c) {
    LONG r = GridClearCells(m_hWorksheet, c, firstRow, endRow - firstRow + 1);
    // A column that was empty already is no failure; any other error marks the whole access as
    // failed and is returned.
    if (r != 0 && r != GRID_E_NOTHINGTOCLEAR) {
      m_bFailed = TRUE;
      result = r;
      break;
    }
  }
  GridSetScreenUpdating(m_hWorksheet, previous);
  return result;
}

// --- KWorksheetNamedRangeList ---------------------------------------------------

KWorksheetNamedRangeList::~KWorksheetNamedRangeList() {
  // Entries come from calloc, hence free. What is left here belongs to walks that stopped before
  // their end.
  for (KNamedRange* e : m_temporary) std::free(e);
}

bool KWorksheetNamedRangeList::IsTemporary(KNamedRange* entry) const {
  return std::find(m_temporary.begin(), m_temporary.end(), entry) != m_temporary.end();
}

void KWorksheetNamedRangeList::FreeTemporary(KNamedRange* entry) {
  auto it = std::find(m_temporary.begin(), m_temporary.end(), entry);
  // Taken off the list before it is freed, so the destructor does not free it again.
  if (it != m_temporary.end()) m_temporary.erase(it);
  std::free(entry);
}

// Fills (or allocates) a temporary entry for the title of a column or row.
KNamedRange* KWorksheetNamedRangeList::TitleEntry(bool columns, LONG index, KNamedRange* reuse) {
  char title[GRID_TITLE_CHARS];
  BOOL titled = columns ? GridGetColumnTitle(m_hWorksheet, index, title) : GridGetRowTitle(m_hWorksheet, index, title);
  // Nothing has been written to reuse yet, so on null the caller still has its old entry and must
  // free it itself.
  if (!titled) return nullptr;
  KNamedRange* entry = reuse;
  if (!entry) {
    entry = static_cast<KNamedRange*>(std::calloc(1, sizeof(KNamedRange)));
    if (!entry) return nullptr;
    // The list is what owns the entry, so if it cannot grow the entry has to be freed here or it
    // would leak.
    try {
      m_temporary.push_back(entry);
    } catch (const std::bad_alloc&) {
      std::free(entry);
      return nullptr;
    }
  }
  CopyRangeName(entry->name, title);
  RECT r = columns ? WholeColumn(index) : WholeRow(index);
  entry->next = nullptr;
  entry->left = r.left;
  entry->top = r.top;
  entry->right = r.right;
  entry->bottom = r.bottom;
  return entry;
}

// The title entry of the highest titled column at or below `from`, or null.
KNamedRange* KWorksheetNamedRangeList::ColumnTitleEntry(LONG from, KNamedRange* reuse) {
  LONG c = GridPrevTitledColumn(m_hWorksheet, from);
  return c >= 0 ? TitleEntry(true, c, reuse) : nullptr;
}

KNamedRange* KWorksheetNamedRangeList::RowTitleEntry(LONG from, KNamedRange* reuse) {
  LONG r = GridPrevTitledRow(m_hWorksheet, from);
  return r >= 0 ? TitleEntry(false, r, reuse) : nullptr;
}

HRESULT KWorksheetNamedRangeList::Add(LPCSTR name, const RECT& rect) {
  if (!name || !*name) return KDT_E_EMPTYNAME;
  LONG index;
  // Titles and ordinary ranges share one set of names, so a new name must be free among column
  // titles, row titles and the list alike.
  if (GridFindColumnTitle(m_hWorksheet, name, &index) == GRID_OK ||
      GridFindRowTitle(m_hWorksheet, name, &index) == GRID_OK || FindByName(name))
    return KDT_E_NAMEUSED;
  // A name that matches only in its first 254 characters is the same name.
  if (std::strlen(name) > KNAMEDRANGE_NAME_CHARS - 2) {
    char cut[KNAMEDRANGE_NAME_CHARS] = {};
    CopyRangeName(cut, name);
    if (GridFindColumnTitle(m_hWorksheet, cut, &index) == GRID_OK ||
        GridFindRowTitle(m_hWorksheet, cut, &index) == GRID_OK || FindByName(cut))
      return KDT_E_NAMEUSED;
    // A title is stored under the cut name, while an ordinary range goes on to the base list with
    // the name as given.
    if (IsTitleRect(rect)) return Add(cut, rect);
  }
  if (IsWholeColumn(rect))
    return GridSetColumnTitle(m_hWorksheet, rect.left, name) == GRID_OK ? S_OK : KDT_E_NOWORKSHEET;
  if (IsWholeRow(rect)) return GridSetRowTitle(m_hWorksheet, rect.top, name) == GRID_OK ? S_OK : KDT_E_NOWORKSHEET;
  return KNamedRangeList::Add(name, rect);
}

HRESULT KWorksheetNamedRangeList::Remove(const RECT& rect) {
  // A title has no entry to delete; writing an empty one removes the name.
  if (IsWholeColumn(rect)) return GridSetColumnTitle(m_hWorksheet, rect.left, "") == GRID_OK ? S_OK : KDT_E_NOWORKSHEET;
  if (IsWholeRow(rect)) return GridSetRowTitle(m_hWorksheet, rect.top, "") == GRID_OK ? S_OK : KDT_E_NOWORKSHEET;
  return KNamedRangeList::Remove(rect);
}

HRESULT KWorksheetNamedRangeList::Find(LPCSTR name, RECT* rect) {
  if (!name || !*name) return KDT_E_NOTFOUND;
  LONG index;
  // Column titles are tried first, then row titles, then the list, so the earlier kind wins if a
  // name occurs in more than one.
  if (GridFindColumnTitle(m_hWorksheet, name, &index) == GRID_OK) {
    if (rect) *rect = WholeColumn(index);
    return S_OK;
  }
  if (GridFindRowTitle(m_hWorksheet, name, &index) == GRID_OK) {
    if (rect) *rect = WholeRow(index);
    return S_OK;
  }
  return KNamedRangeList::Find(name, rect);
}

INT KWorksheetNamedRangeList::GetName(const RECT& rect, LPSTR buffer, INT size) {
  if (!IsTitleRect(rect)) return KNamedRangeList::GetName(rect, buffer, size);
  char title[GRID_TITLE_CHARS];
  BOOL titled = IsWholeColumn(rect) ? GridGetColumnTitle(m_hWorksheet, rect.left, title)
                                    : GridGetRowTitle(m_hWorksheet, rect.top, title);
  if (!titled) title[0] = 0;
  if (buffer && size > 0) {
    // The copy is cut to fit, but the result below counts the full title and its terminator: for
    // "Dose" and size 3 the buffer gets "Do" and the result is 5. An untitled column or row gives
    // 0.
    size_t n = std::min<size_t>(std::strlen(title), static_cast<size_t>(size - 1));
    std::memcpy(buffer, title, n);
    buffer[n] = 0;
  }
  size_t n = std::strlen(title);
  return n ? static_cast<INT>(n + 1) : 0;
}

KNamedRange* KWorksheetNamedRangeList::GetFirst() {
  // The walk runs from the last titled column down, then from the last titled row down, then
  // through the ordinary list from its head. A kind without titles is passed over.
  LONG last = -1;
  if (GridQueryLastColumn(m_hWorksheet, &last, GRID_LAST_TITLED) != GRID_OK) return nullptr;
  if (KNamedRange* e = last >= 0 ? ColumnTitleEntry(last, nullptr) : nullptr) return e;
  if (GridQueryLastRow(m_hWorksheet, &last, GRID_LAST_TITLED) == GRID_OK && last >= 0)
    if (KNamedRange* e = RowTitleEntry(last, nullptr)) return e;
  return m_pHead;
}

KNamedRange* KWorksheetNamedRangeList::GetNext(KNamedRange* entry) {
  if (!entry) return nullptr;
  // Ordinary entries belong to the base list and are simply followed; only the temporary ones need
  // the steps below.
  if (!IsTemporary(entry)) return entry->next;
  LONG last = -1;
  if (IsWholeColumn(entry->Rect())) {
    // The same entry is refilled for the next title, so callers must not keep a pointer or name
    // from an earlier step. With titles on columns 5 and 2, the entry for 5 searches from 4 down
    // and becomes the one for 2.
    if (entry->left > 0 && ColumnTitleEntry(entry->left - 1, entry)) return entry;
    FreeTemporary(entry);
    if (GridQueryLastRow(m_hWorksheet, &last, GRID_LAST_TITLED) == GRID_OK && last >= 0)
      if (KNamedRange* e = RowTitleEntry(last, nullptr)) return e;
    return m_pHead;
  }
  if (entry->top > 0 && RowTitleEntry(entry->top - 1, entry)) return entry;
  // The last title has been passed, so the temporary entry ends here and the caller's old pointer
  // is invalid from now on.
  FreeTemporary(entry);
  return m_pHead;
}

// --- KWorksheetDataTable --------------------------------------------------------

KWorksheetDataTable::KWorksheetDataTable(GRIDDATA worksheet, HWND gridWindow, BOOL owns)
    : m_access(worksheet ? worksheet : GridGetCurrentData(), worksheet ? gridWindow : nullptr) {
  // A null worksheet stands for the current one, and the window passed with it is then ignored.
  Init(owns);
}

void KWorksheetDataTable::Init(BOOL owns) {
  if (m_access.m_bFailed) {
    m_bOk = FALSE;
    return;
  }
  m_nRows = GridGetLastRow(kNoWorksheet);
  LONG columns = 0;
  GridQueryLastColumn(kNoWorksheet, &columns, GRID_LAST_USED);
  m_nColumns = columns;
  // The list keeps its own copy of the worksheet handle, which is why DetachData must detach it as
  // well.
  m_pNamedRanges = new (std::nothrow) KWorksheetNamedRangeList(m_access.m_hWorksheet);
  if (!m_pNamedRanges) m_bOk = FALSE;
  m_bOwnsData = owns;
}

KWorksheetDataTable::~KWorksheetDataTable() {
  if (m_bOwnsData) ReleaseData();
}

HRESULT KWorksheetDataTable::PutCells(LONG row, LONG column, const KCellValue* cells, LONG count) {
  // A run that cannot fit the worksheet, or holds a cell the worksheet
  // cannot keep, is refused before any block is sent, so nothing of it is
  // written.
  if (!m_access.m_bFailed && (row < 0 || column < 0 || column >= KWDT_MAX_COLUMNS ||
                              static_cast<int64_t>(row) + count > KWDT_MAX_ROWS ||
                              GridCheckCells(AsGridCells(cells), count) != GRID_OK))
    m_access.SetFailed();
  // The engine copies what it is given and never changes the caller's cells,
  // so the blocks go to it straight from the caller's array.
  for (LONG done = 0; done < count && !m_access.m_bFailed; done += KWDT_BLOCK_CELLS) {
    // Blocks already sent stay in the worksheet if a later one fails.
    LONG chunk = std::min(count - done, KWDT_BLOCK_CELLS);
    if (GridWriteCells(m_access.m_hWorksheet, AsGridCells(cells + done), column, row + done, chunk,
                       GRID_WRITE_COPY) != 0)
      m_access.SetFailed();
  }
  // None of the cell methods clears this flag, so after one failure later reads and writes return
  // the error without reaching the engine.
  if (m_access.m_bFailed) {
    m_bOk = FALSE;
    return KDT_E_NOWORKSHEET;
  }
  return S_OK;
}

HRESULT KWorksheetDataTable::GetCells(LONG row, LONG column, KCellValue* cells, LONG count) {
  // A count of 0 makes no engine call but still reports an earlier failure.
  if (!m_access.m_bFailed && count != 0) {
    if (GridReadCells(m_access.m_hWorksheet, AsGridCells(cells), column, row, count, 0) != 0) m_access.SetFailed();
  }
  if (m_access.m_bFailed) {
    m_bOk = FALSE;
    return KDT_E_NOWORKSHEET;
  }
  return S_OK;
}

LONG KWorksheetDataTable::GetColumnLength(LONG column) { return GridGetColumnLength(m_access.m_hWorksheet, column); }

void KWorksheetDataTable::GetMaxSize(LONG* rows, LONG* columns) {
  LONG maxRows = KWDT_MAX_ROWS, maxColumns = KWDT_MAX_COLUMNS;
  if (m_access.m_hGridWindow && IsWindow(m_access.m_hGridWindow)) {
    INT block[12] = {};
    // Preset to -1, so a window that does not fill in the block leaves the default limits
    // standing.
    block[7] = block[8] = -1;
    SendMessageA(m_access.m_hGridWindow, KWDT_GRID_MESSAGE, KWDT_GRID_MAXEXTENT, reinterpret_cast<LPARAM>(block));
    if (block[7] >= 0 && block[8] >= 0) {
      // The window answers with last indexes, so a last row of 99 means 100 rows.
      maxRows = block[8] + 1;
      maxColumns = block[7] + 1;
    }
  }
  if (rows) *rows = maxRows;
  if (columns) *columns = maxColumns;
}

void KWorksheetDataTable::StopUndo() {
  if (m_access.m_hGridWindow && IsWindow(m_access.m_hGridWindow))
    SendMessageA(m_access.m_hGridWindow, KWDT_GRID_MESSAGE, KWDT_GRID_UNDOTEXT, 0);
}

LONG KWorksheetDataTable::ReleaseData() {
  return GridReleaseData(m_access.m_hWorksheet, m_access.m_hGridWindow);
}

LONG KWorksheetDataTable::DetachData() {
  m_access.m_hWorksheet = 0;
  m_access.m_hGridWindow = nullptr;
  // The cast relies on Init, which creates the list as this type.
  if (m_pNamedRanges) static_cast<KWorksheetNamedRangeList*>(m_pNamedRanges)->Detach();
  return 0;
}

LONG KWorksheetDataTable::GetRowCount() {
  GRIDDATA ws = m_access.m_hWorksheet;
  LONG r = GridGetLastRow(ws);
  // A last row of 9 gives 10 rows. At 0 the index alone does not tell one used row from none, so a
  // further column or a filled first column has to prove that the row exists.
  if (r > 0) return r + 1;
  if (GridGetLastColumn(ws) > 0 || GridGetColumnLength(ws, 0) > 0) return 1;
  return r;
}

LONG KWorksheetDataTable::GetColumnCount() {
  GRIDDATA ws = m_access.m_hWorksheet;
  LONG c = GridGetLastColumn(ws);
  // The same doubt holds for column 0: it counts as one column only when it has cells.
  if (c > 0 || GridGetColumnLength(ws, 0) > 0) return c + 1;
  return c;
}

KDataTable* KWorksheetDataTable::CopyFrom(KDataTable* source) {
  if (!source) {
    m_bOk = FALSE;
    return this;
  }
  // Copying a table onto itself (or onto its own worksheet) would clear the
  // cells it is about to read.
  auto* sheet = dynamic_cast<KWorksheetDataTable*>(source);
  // Detached tables all have a zero handle, so the handle is tested first; otherwise two of them
  // would pass for the same worksheet.
  if (sheet && m_access.m_hWorksheet && sheet->m_access.m_hWorksheet == m_access.m_hWorksheet) return this;
  // A source larger than a worksheet is refused before anything here changes.
  if (source->GetRowCount() > KWDT_MAX_ROWS || source->GetColumnCount() > KWDT_MAX_COLUMNS) {
    m_bOk = FALSE;
    return this;
  }
  // So is a source whose named ranges clash with this worksheet's titles:
  // the walk would fail only after the columns were cleared.
  if (!CanTakeNamedRangesOf(source)) {
    m_bOk = FALSE;
    return this;
  }
  LONG usedColumns = GetColumnCount();
  // The result is not needed here: a failed clear sets the access flag, which is tested before
  // each block is written.
  if (usedColumns > 0) m_access.ClearColumns(0, usedColumns, 0, GridGetLastRow(m_access.m_hWorksheet) + 1);
  KDataTable::CopyFrom(source);
  if (!m_bOk) return this;
  // The loops run on the counts left by the base copy, not on those tested above, so the limits
  // are checked once more.
  if (m_nRows > KWDT_MAX_ROWS || m_nColumns > KWDT_MAX_COLUMNS) {
    m_bOk = FALSE;
    return this;
  }
  KCellValue block[KWDT_BLOCK_CELLS];
  for (LONG c = 0; c < m_nColumns; ++c) {
    for (LONG row = 0; row < m_nRows; row += KWDT_BLOCK_CELLS) {
      // A column of one full block plus 5 rows takes two rounds, the second with a chunk of 5.
      LONG chunk = std::min(m_nRows - row, KWDT_BLOCK_CELLS);
      if (source->GetCells(row, c, block, chunk) != S_OK) {
        m_bOk = FALSE;
        return this;
      }
      if (m_access.m_bFailed ||
          GridWriteCells(m_access.m_hWorksheet, AsGridCells(block), c, row, chunk, GRID_WRITE_COPY) != 0) {
        // A failed write marks the worksheet access as failed too, whereas a failed read from the
        // source above clears only this table's ok flag.
        m_access.SetFailed();
        m_bOk = FALSE;
        return this;
      }
    }
  }
  return this;
}
