#include "foundation/KMemoryDataTable.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

namespace {

constexpr LONG kMaxSize = 2147483647;

void SetEmpty(KCellValue* cells, LONG count) {
  for (LONG i = 0; i < count; ++i) cells[i].Clear();
}

// Deep copies of `count` cells. The two runs may both be the table's own (a
// run moved within a column): the copy then goes from the end when the target
// lies further on, so that each cell is read before it is overwritten.
void CopyRun(KCellValue* to, const KCellValue* from, LONG count) {
  std::less<const KCellValue*> before;
  if (before(from, to) && before(to, from + count)) {
    for (LONG i = count; i-- > 0;) to[i].Assign(from[i], 0);
  } else {
    for (LONG i = 0; i < count; ++i) to[i].Assign(from[i], 0);
  }
}

}  // namespace

KCellValue* KMemoryDataTable::Allocate(LONG rows, LONG columns, bool& failed) {
  failed = false;
  if (rows < 0 || columns < 0) {
    failed = true;
    return nullptr;
  }
  uint64_t n = static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
  if (n == 0) return nullptr;
  if (n > SIZE_MAX / sizeof(KCellValue) / 2) {
    failed = true;
    return nullptr;
  }
  KCellValue* cells = new (std::nothrow) KCellValue[static_cast<size_t>(n)];
  failed = cells == nullptr;
  return cells;
}

KMemoryDataTable::KMemoryDataTable(LONG rows, LONG columns) {
  bool failed;
  m_pCells = Allocate(rows, columns, failed);
  m_pNamedRanges = failed ? nullptr : new (std::nothrow) KNamedRangeList;
  if (failed || !m_pNamedRanges) {
    delete[] m_pCells;
    m_pCells = nullptr;
    m_bOk = FALSE;
    return;
  }
  m_nRows = rows;
  m_nColumns = columns;
  m_bOwnsData = TRUE;
}

KMemoryDataTable::KMemoryDataTable(LONG rows, LONG columns, KCellValue* cells, KNamedRangeList* list, BOOL owns)
    : m_pCells(cells) {
  m_nRows = rows;
  m_nColumns = columns;
  m_bOwnsData = owns;
  m_pNamedRanges = list ? list : new (std::nothrow) KNamedRangeList;
  if (!m_pNamedRanges) m_bOk = FALSE;
}

KMemoryDataTable::KMemoryDataTable(KDataTable* source) : KMemoryDataTable(0, 0) {
  if (m_bOk) CopyFrom(source);
}

KMemoryDataTable::~KMemoryDataTable() { ReleaseData(); }

KDataTable* KMemoryDataTable::CopyFrom(KDataTable* source) {
  if (!source) {
    m_bOk = FALSE;
    return this;
  }
  if (source == this) return this;  // already a copy of itself
  // A source whose named ranges clash with this table's is refused before
  // the cells are replaced: the walk would fail only afterwards.
  if (!CanTakeNamedRangesOf(source)) {
    m_bOk = FALSE;
    return this;
  }
  LONG rows = std::max<LONG>(source->GetRowCount(), 0);
  LONG columns = std::max<LONG>(source->GetColumnCount(), 0);
  if (m_bOwnsData) {
    // The new cells are had before the old ones go, so a copy that cannot
    // get them leaves the table as it was.
    bool failed;
    KCellValue* cells = Allocate(rows, columns, failed);
    if (failed) {
      m_bOk = FALSE;
      return this;
    }
    ReleaseData();
    m_pCells = cells;
  } else if (rows != m_nRows || columns != m_nColumns) {
    m_bOk = FALSE;
    return this;
  }
  KDataTable::CopyFrom(source);
  // The extent in use was read once above; keep it, whatever the source's
  // counts say now.
  m_nRows = rows;
  m_nColumns = columns;
  if (!m_bOk) return this;
  for (LONG c = 0; c < columns; ++c) {
    if (source->GetCells(0, c, m_pCells + static_cast<size_t>(c) * rows, rows) != S_OK) {
      m_bOk = FALSE;
      break;
    }
  }
  return this;
}

HRESULT KMemoryDataTable::PutCells(LONG row, LONG column, const KCellValue* cells, LONG count) {
  if (m_bReadOnly) {
    m_bOk = FALSE;
    return KDT_E_READONLY;
  }
  if (row < 0 || row >= m_nRows || column < 0 || column >= m_nColumns || count < 0 ||
      static_cast<int64_t>(row) + count > m_nRows || !m_pCells || (count && !cells)) {
    m_bOk = FALSE;
    return KDT_E_OUTOFRANGE;
  }
  CopyRun(m_pCells + static_cast<size_t>(column) * m_nRows + row, cells, count);
  return S_OK;
}

HRESULT KMemoryDataTable::GetCells(LONG row, LONG column, KCellValue* cells, LONG count) {
  if (static_cast<int64_t>(row) + count < 0 || row < 0 || column < 0 || count < 0) return KDT_E_OUTOFRANGE;
  if (count == 0) return S_OK;
  if (!cells) return KDT_E_OUTOFRANGE;
  if (row >= m_nRows || column >= m_nColumns || !m_pCells) {
    SetEmpty(cells, count);
    return S_OK;
  }
  LONG have = static_cast<LONG>(std::min<int64_t>(m_nRows, static_cast<int64_t>(row) + count) - row);
  CopyRun(cells, m_pCells + static_cast<size_t>(column) * m_nRows + row, have);
  SetEmpty(cells + have, count - have);
  return S_OK;
}

void KMemoryDataTable::GetMaxSize(LONG* rows, LONG* columns) {
  if (rows) *rows = kMaxSize;
  if (columns) *columns = kMaxSize;
}

LONG KMemoryDataTable::ReleaseData() {
  if (!m_bOwnsData) return 0;
  delete[] m_pCells;
  m_pCells = nullptr;
  return 1;
}

LONG KMemoryDataTable::DetachData() {
  m_pCells = nullptr;
  return 0;
}

HRESULT KMemoryDataTable::Resize(LONG rows, LONG columns) {
  if (rows == m_nRows && columns == m_nColumns) return S_OK;
  if (rows < 0 || columns < 0) return KDT_E_OUTOFRANGE;
  bool failed;
  KCellValue* cells = Allocate(rows, columns, failed);
  if (failed) return KDT_E_NOMEMORY;
  // Cells move over where old and new overlap; the read-only flag does not
  // hold a resize back. The table owns its new cells.
  if (m_pCells) {
    LONG keepRows = std::min(rows, m_nRows);
    LONG keepColumns = std::min(columns, m_nColumns);
    for (LONG c = 0; c < keepColumns; ++c) {
      for (LONG r = 0; r < keepRows; ++r) {
        KCellValue& from = m_pCells[static_cast<size_t>(c) * m_nRows + r];
        KCellValue& to = cells[static_cast<size_t>(c) * rows + r];
        if (m_bOwnsData)
          to = std::move(from);
        else
          to.Assign(from, 0);  // wrapped cells stay as their owner left them
      }
    }
  }
  if (m_bOwnsData) delete[] m_pCells;
  m_pCells = cells;
  m_bOwnsData = TRUE;
  m_nRows = rows;
  m_nColumns = columns;
  return S_OK;
}
