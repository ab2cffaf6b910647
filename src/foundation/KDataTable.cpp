/*
 * Keeps a table's named ranges in a linked list and supplies the table operations that do not
 * depend on how cells are stored. Cells are reached through PutCells and GetCells of a derived
 * class; titles and ranges go through m_pNamedRanges, which may be null and is deleted with the
 * table. A column title is the name of the range covering that whole column, so titles and other
 * ranges share one set of names. The list's Add lets a name and a rectangle occur only once, and
 * the base CopyFrom merges lists under that rule.
 */
#include "foundation/KDataTable.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Copies `text` cut to the buffer (size - 1 characters and a terminator).
void CopyCut(LPCSTR text, LPSTR buffer, INT size) {
  // A size of zero must stop here, since size - 1 would become a huge size_t. With size 4, "Sales"
  // is stored as "Sal".
  if (!buffer || size <= 0) return;
  size_t n = std::min<size_t>(std::strlen(text), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
}

void ClearBuffer(LPSTR buffer, INT size) {
  if (buffer && size > 0) buffer[0] = 0;
}

HRESULT Masked(HRESULT r) { return r & KDT_LIST_RESULT_MASK; }

}  // namespace

// --- KNamedRangeList ------------------------------------------------------------

KNamedRangeList::~KNamedRangeList() {
  while (m_pHead) {
    KNamedRange* next = m_pHead->next;
    std::free(m_pHead);
    m_pHead = next;
  }
}

KNamedRange* KNamedRangeList::NewEntry(LPCSTR name, const RECT& rect) {
  // calloc leaves next null; the caller links the entry in.
  auto* entry = static_cast<KNamedRange*>(std::calloc(1, sizeof(KNamedRange)));
  if (!entry) return nullptr;
  CopyRangeName(entry->name, name);
  entry->left = rect.left;
  entry->top = rect.top;
  entry->right = rect.right;
  entry->bottom = rect.bottom;
  return entry;
}

// Stored names end within 254 characters, so a longer name never matches uncut; Add and Find cut
// theirs first.
KNamedRange* KNamedRangeList::FindByName(LPCSTR name) const {
  if (!name) return nullptr;
  for (KNamedRange* e = m_pHead; e; e = e->next)
    if (strncasecmp(e->name, name, KNAMEDRANGE_NAME_CHARS) == 0) return e;
  return nullptr;
}

KNamedRange* KNamedRangeList::FindByRect(const RECT& rect) const {
  for (KNamedRange* e = m_pHead; e; e = e->next)
    if (SameRect(e->Rect(), rect)) return e;
  return nullptr;
}

// The name is checked before the rectangle, so giving a range the name it already has, even in
// other case, returns KDT_E_NAMEUSED. A new name for a known rectangle renames that entry in
// place, which keeps its position in the list.
HRESULT KNamedRangeList::Add(LPCSTR name, const RECT& rect) {
  if (!name || !*name) return KDT_E_EMPTYNAME;
  // Names are kept to 254 characters; a longer name is known by its first 254.
  char cut[KNAMEDRANGE_NAME_CHARS] = {};
  CopyRangeName(cut, name);
  if (FindByName(cut)) return KDT_E_NAMEUSED;
  if (KNamedRange* same = FindByRect(rect)) {
    std::memcpy(same->name, cut, sizeof cut);
    return S_OK;
  }
  KNamedRange* entry = NewEntry(cut, rect);
  if (!entry) return KDT_E_NOMEMORY;
  entry->next = m_pHead;
  m_pHead = entry;
  return S_OK;
}

HRESULT KNamedRangeList::Remove(const RECT& rect) {
  // link is the address of the pointer leading to the entry, so the head is unlinked like any
  // other entry.
  for (KNamedRange** link = &m_pHead; *link; link = &(*link)->next) {
    if (SameRect((*link)->Rect(), rect)) {
      KNamedRange* gone = *link;
      *link = gone->next;
      std::free(gone);
      return S_OK;
    }
  }
  return KDT_E_NOTFOUND;
}

KNamedRange* KNamedRangeList::GetFirst() { return m_pHead; }

KNamedRange* KNamedRangeList::GetNext(KNamedRange* entry) { return entry ? entry->next : nullptr; }

// Returns the room the full name needs with its terminator, even if the buffer got less: "Sales"
// gives 6 for any size. Zero means no such range or an empty name.
INT KNamedRangeList::GetName(const RECT& rect, LPSTR buffer, INT size) {
  KNamedRange* e = FindByRect(rect);
  if (!e) {
    ClearBuffer(buffer, size);
    return 0;
  }
  CopyCut(e->name, buffer, size);
  size_t n = std::strlen(e->name);
  return n ? static_cast<INT>(n + 1) : 0;
}

// An unknown, null or empty name gives KDT_E_NOTFOUND and leaves *rect as it was.
HRESULT KNamedRangeList::Find(LPCSTR name, RECT* rect) {
  char cut[KNAMEDRANGE_NAME_CHARS] = {};
  if (name) CopyRangeName(cut, name);
  KNamedRange* e = name && *name ? FindByName(cut) : nullptr;
  if (!e) return KDT_E_NOTFOUND;
  if (rect) *rect = e->Rect();
  return S_OK;
}

// --- KDataTable -----------------------------------------------------------------

KDataTable::~KDataTable() { delete m_pNamedRanges; }

// Takes the counts and merges the named ranges, but copies no cells. source must not be null.
KDataTable* KDataTable::CopyFrom(KDataTable* source) {
  m_nRows = source->GetRowCount();
  m_nColumns = source->GetColumnCount();
  KNamedRangeList* theirs = source->m_pNamedRanges;
  if (theirs && m_pNamedRanges) {
    for (KNamedRange* e = theirs->GetFirst(); e; e = theirs->GetNext(e)) {
      // A range this table already has under that name is no clash: copying
      // the same table in again must not fail on the titles it brought.
      RECT have;
      if (m_pNamedRanges->Find(e->name, &have) == S_OK && SameRect(have, e->Rect())) continue;
      if (m_pNamedRanges->Add(e->name, e->Rect()) != S_OK) {
        // Ranges added before the clash stay. The return value is the same either way, so the
        // caller has to ask IsOk().
        m_bOk = FALSE;
        break;
      }
    }
  }
  return this;
}

// The order of the walk matters. Say this table has "A" on column 0, and the source lists "B" on
// column 0, then "A" on column 1: "B" renames column 0 and frees "A", so both fit. With "A" listed
// first, the name is still taken and the answer is false.
bool KDataTable::CanTakeNamedRangesOf(KDataTable* source) {
  KNamedRangeList* theirs = source ? source->m_pNamedRanges : nullptr;
  if (!theirs || !m_pNamedRanges) return true;
  // The walk is replayed on two overlays of this list: where each name now is
  // (none once its rectangle went to another name) and which name each
  // rectangle now carries. Names compare without regard to case, cut as the
  // list keeps them.
  auto key = [](LPCSTR name) {
    char cut[KNAMEDRANGE_NAME_CHARS] = {};
    CopyRangeName(cut, name);
    std::string k = cut;
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
  };
  auto rectKey = [](const RECT& r) { return std::make_tuple(r.left, r.top, r.right, r.bottom); };
  std::map<std::string, std::optional<RECT>> nameAt;
  std::map<std::tuple<LONG, LONG, LONG, LONG>, std::string> rectName;
  for (KNamedRange* e = theirs->GetFirst(); e; e = theirs->GetNext(e)) {
    const std::string k = key(e->name);
    const RECT want = e->Rect();
    std::optional<RECT> have;
    // A name found here without a rectangle was freed by an earlier step; the real list still
    // shows it and must not be asked.
    if (auto it = nameAt.find(k); it != nameAt.end()) {
      have = it->second;
    } else {
      RECT r;
      if (m_pNamedRanges->Find(e->name, &r) == S_OK) have = r;
    }
    if (have && SameRect(*have, want)) continue;
    if (have) return false;  // the list frees what a walk left behind
    std::string previous;
    // An earlier step may have renamed this rectangle, so the overlay is asked before the list.
    if (auto it = rectName.find(rectKey(want)); it != rectName.end()) {
      previous = it->second;
    } else {
      char name[KNAMEDRANGE_NAME_CHARS] = "";
      if (m_pNamedRanges->GetName(want, name, sizeof name) > 0) previous = key(name);
    }
    if (!previous.empty()) nameAt[previous] = std::nullopt;
    nameAt[k] = want;
    rectName[rectKey(want)] = k;
  }
  return true;
}

LONG KDataTable::GetColumnLength(LONG column) {
  if (column == -2 || column >= m_nColumns) return 0;
  return m_nRows;
}

// The source is started even for a count of zero, so a failed start is reported before an empty
// request succeeds.
HRESULT KDataTable::PutCellsFromSource(LONG row, LONG column, KCellSource* source, LONG start, LONG count) {
  if (!source || source->Start(start) != 0) return KDT_E_OUTOFRANGE;
  if (count <= 0) return S_OK;
  // All cells are taken from the source before any is written, so a source
  // that fails part-way leaves the table as it was.
  std::vector<KCellValue> cells;
  try {
    cells.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return KDT_E_NOMEMORY;
  } catch (const std::length_error&) {
    return KDT_E_NOMEMORY;
  }
  for (KCellValue& cell : cells)
    if (source->Next(&cell) != 0) return KDT_E_SOURCEFAILED;
  return PutCells(row, column, cells.data(), count);
}

// Cells go one at a time down the column, so the sink keeps those it took before a failure.
HRESULT KDataTable::GetCellsToSink(LONG row, LONG column, KCellSink* sink, LONG count) {
  if (!sink) return KDT_E_NOMEMORY;
  KCellValue cell;
  for (LONG i = 0; i < count; ++i, ++row) {
    HRESULT r = GetCells(row, column, &cell, 1);
    if (r != S_OK) return r;
    if (sink->Put(cell) != 0) return KDT_E_NOMEMORY;
  }
  return S_OK;
}

void KDataTable::GetSize(LONG* rows, LONG* columns) {
  if (rows) *rows = m_nRows;
  if (columns) *columns = m_nColumns;
}

// Returns the earlier flag, so a caller can put it back afterwards.
BOOL KDataTable::SetReadOnly(BOOL readOnly) {
  BOOL previous = m_bReadOnly;
  m_bReadOnly = readOnly;
  return previous;
}

BOOL KDataTable::IsReadOnly() { return m_bReadOnly; }

INT KDataTable::GetColumnTitle(LONG column, LPSTR buffer, INT size) {
  ClearBuffer(buffer, size);
  if (!m_pNamedRanges) return 0;
  return m_pNamedRanges->GetName(WholeColumn(column), buffer, size);
}

// A null or empty title removes the title, and having none to remove counts as success;
// RemoveColumnTitle returns KDT_E_NOTFOUND for that.
HRESULT KDataTable::SetColumnTitle(LONG column, LPCSTR title) {
  if (!m_pNamedRanges) return KDT_E_NOWORKSHEET;
  if (title && *title) return m_pNamedRanges->Add(title, WholeColumn(column));
  HRESULT r = m_pNamedRanges->Remove(WholeColumn(column));
  return r == KDT_E_NOTFOUND ? S_OK : r;
}

HRESULT KDataTable::RemoveColumnTitle(LONG column) {
  if (!m_pNamedRanges) return KDT_E_NOWORKSHEET;
  return m_pNamedRanges->Remove(WholeColumn(column));
}

HRESULT KDataTable::AddNamedRange(LPCSTR name, const RECT& rect) {
  if (!name || !*name || !m_pNamedRanges) return KDT_E_EMPTYNAME;
  return Masked(m_pNamedRanges->Add(name, rect));
}

HRESULT KDataTable::RemoveNamedRange(const RECT& rect) {
  if (!m_pNamedRanges) return KDT_E_NOTFOUND;
  return Masked(m_pNamedRanges->Remove(rect));
}

// The list removes by rectangle, so the name is first turned into its rectangle.
HRESULT KDataTable::RemoveNamedRangeByName(LPCSTR name) {
  if (!m_pNamedRanges) return KDT_E_NOTFOUND;
  RECT rect;
  HRESULT r = m_pNamedRanges->Find(name, &rect);
  if (r != S_OK) return Masked(r);
  return Masked(m_pNamedRanges->Remove(rect));
}

HRESULT KDataTable::FindNamedRange(LPCSTR name, RECT* rect) {
  if (!m_pNamedRanges) return KDT_E_NOTFOUND;
  return Masked(m_pNamedRanges->Find(name, rect));
}

INT KDataTable::GetNamedRangeName(const RECT& rect, LPSTR buffer, INT size) {
  ClearBuffer(buffer, size);
  if (!m_pNamedRanges) return 0;
  return m_pNamedRanges->GetName(rect, buffer, size);
}

// nameSize receives the room needed for the first name, so the caller can size the buffer for the
// first GetNextNamedRange call.
KNamedRange* KDataTable::GetFirstNamedRange(INT* nameSize) {
  KNamedRange* first = m_pNamedRanges ? m_pNamedRanges->GetFirst() : nullptr;
  if (nameSize) *nameSize = first && first->name[0] ? static_cast<INT>(std::strlen(first->name) + 1) : 0;
  return first;
}

INT KDataTable::GetNamedRangeInfo(KNamedRange* position, LPSTR buffer, INT size, RECT* rect) {
  if (!position) {
    ClearBuffer(buffer, size);
    return 0;
  }
  CopyCut(position->name, buffer, size);
  if (rect) *rect = position->Rect();
  return static_cast<INT>(std::strlen(position->name) + 1);
}

// Delivers the entry at *position, then moves on and returns the room the following name needs.
// For "Tax" then "Total", the first call copies "Tax" and returns 6; the second copies "Total",
// returns 0 and leaves *position null. The entry at *position must still be in the list, since
// removing a range frees it.
INT KDataTable::GetNextNamedRange(KNamedRange** position, LPSTR buffer, INT size, RECT* rect) {
  if (!position) return 0;
  GetNamedRangeInfo(*position, buffer, size, rect);
  if (!*position || !m_pNamedRanges) {
    *position = nullptr;
    return 0;
  }
  *position = m_pNamedRanges->GetNext(*position);
  return *position && (*position)->name[0] ? static_cast<INT>(std::strlen((*position)->name) + 1) : 0;
}
