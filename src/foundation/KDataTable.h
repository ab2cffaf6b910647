// KDataTable: the table of cell values addressed by row and column through
// which the program reads and writes worksheet data, with its named ranges.
#pragma once

#include "foundation/KCellValue.h"
#include "platform/core/windef.h"

// Results of the data-table operations (0 is success).
constexpr HRESULT KDT_E_NOMEMORY = static_cast<HRESULT>(0x80000002);     // or a sink refused a cell
constexpr HRESULT KDT_E_READONLY = static_cast<HRESULT>(0x80000003);
constexpr HRESULT KDT_E_NAMEUSED = static_cast<HRESULT>(0x80000004);
constexpr HRESULT KDT_E_NOWORKSHEET = static_cast<HRESULT>(0x80000005);  // or the engine failed
constexpr HRESULT KDT_E_NOTFOUND = static_cast<HRESULT>(0x80000006);     // or no named-range list
constexpr HRESULT KDT_E_OUTOFRANGE = static_cast<HRESULT>(0x80000007);   // or the source failed to start
constexpr HRESULT KDT_E_SOURCEFAILED = static_cast<HRESULT>(0x80000009);
constexpr HRESULT KDT_E_EMPTYNAME = static_cast<HRESULT>(0x8000000A);    // or no list to add to
// Results passed on from a named-range list keep the sign bit and the low 16 bits.
constexpr HRESULT KDT_LIST_RESULT_MASK = static_cast<HRESULT>(0x8000FFFF);

// Kinds of table (KDataTable::GetKind).
constexpr INT KDT_KIND_WORKSHEET = 0;
constexpr INT KDT_KIND_EXCEL = 1;
constexpr INT KDT_KIND_MEMORY = 2;

constexpr int KNAMEDRANGE_NAME_CHARS = 256;  // 254 characters are kept, then a terminator

// One named range: a rectangle of cells with a name. {c, 0, c, -1} is the whole
// column c; {0, r, -1, r} the whole row r (-1: to the last column or row).
// Entries are allocated from the C run-time heap.
struct KNamedRange {
  KNamedRange* next;  // the next (older) entry, null at the end
  char name[KNAMEDRANGE_NAME_CHARS];
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;

  RECT Rect() const { return RECT{left, top, right, bottom}; }
};

// Copies a name cut to the 254 characters an entry keeps, with a terminator.
inline void CopyRangeName(char (&to)[KNAMEDRANGE_NAME_CHARS], LPCSTR from) {
  size_t n = from ? strnlen(from, KNAMEDRANGE_NAME_CHARS - 2) : 0;
  if (n) std::memcpy(to, from, n);
  std::memset(to + n, 0, KNAMEDRANGE_NAME_CHARS - n);
}

inline RECT WholeColumn(LONG column) { return RECT{column, 0, column, -1}; }
inline RECT WholeRow(LONG row) { return RECT{0, row, -1, row}; }
inline bool IsWholeColumn(const RECT& r) { return r.top == 0 && r.bottom == -1 && r.left == r.right && r.left >= 0; }
inline bool IsWholeRow(const RECT& r) { return r.left == 0 && r.right == -1 && r.top == r.bottom && r.top >= 0; }
// A worksheet keeps a whole column's or row's name as its title.
inline bool IsTitleRect(const RECT& r) { return IsWholeColumn(r) || IsWholeRow(r); }
inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The named ranges of a table: a singly linked list, newest first. Names are
// compared without regard to case over at most 256 characters.
class KNamedRangeList {
 public:
  KNamedRangeList() = default;
  KNamedRangeList(const KNamedRangeList&) = delete;
  KNamedRangeList& operator=(const KNamedRangeList&) = delete;
  // Frees every entry. Virtual, so that a table can delete a derived list.
  virtual ~KNamedRangeList();

  virtual HRESULT Add(LPCSTR name, const RECT& rect);
  virtual HRESULT Remove(const RECT& rect);
  virtual KNamedRange* GetFirst();
  virtual KNamedRange* GetNext(KNamedRange* entry);
  virtual INT GetName(const RECT& rect, LPSTR buffer, INT size);
  virtual HRESULT Find(LPCSTR name, RECT* rect);

 protected:
  KNamedRange* FindByName(LPCSTR name) const;
  KNamedRange* FindByRect(const RECT& rect) const;
  static KNamedRange* NewEntry(LPCSTR name, const RECT& rect);

  KNamedRange* m_pHead = nullptr;
};

// A source of cells for KDataTable::PutCellsFromSource.
class KCellSource {
 public:
  virtual ~KCellSource() = default;
  virtual INT Start(LONG index) = 0;         // 0 when ready
  virtual INT Next(KCellValue* cell) = 0;    // 0 when a cell was delivered
};

// A sink for KDataTable::GetCellsToSink.
class KCellSink {
 public:
  virtual ~KCellSink() = default;
  virtual INT Put(const KCellValue& cell) = 0;  // 0 when taken
};

class KDataTable {
 public:
  KDataTable() = default;
  KDataTable(const KDataTable&) = delete;
  KDataTable& operator=(const KDataTable&) = delete;
  virtual ~KDataTable();

  virtual KDataTable* CopyFrom(KDataTable* source);
  virtual HRESULT PutCells(LONG row, LONG column, const KCellValue* cells, LONG count) = 0;
  virtual HRESULT GetCells(LONG row, LONG column, KCellValue* cells, LONG count) = 0;
  virtual LONG GetColumnLength(LONG column);
  virtual HRESULT PutCellsFromSource(LONG row, LONG column, KCellSource* source, LONG start, LONG count);
  virtual HRESULT GetCellsToSink(LONG row, LONG column, KCellSink* sink, LONG count);
  virtual void GetSize(LONG* rows, LONG* columns);
  virtual void GetMaxSize(LONG* rows, LONG* columns) = 0;
  virtual BOOL SetReadOnly(BOOL readOnly);
  virtual BOOL IsReadOnly();
  virtual LONG Reserved1() = 0;
  virtual LONG Reserved2() = 0;
  virtual LONG Reserved3(LONG value) = 0;
  virtual LONG ReleaseData() = 0;
  virtual LONG DetachData() = 0;
  virtual LONG GetRowCount() = 0;
  virtual LONG GetColumnCount() = 0;
  virtual INT GetColumnTitle(LONG column, LPSTR buffer, INT size);
  virtual HRESULT SetColumnTitle(LONG column, LPCSTR title);
  virtual HRESULT RemoveColumnTitle(LONG column);
  virtual INT GetKind() = 0;

  // Named ranges, through the list's operations.
  HRESULT AddNamedRange(LPCSTR name, const RECT& rect);
  HRESULT RemoveNamedRange(const RECT& rect);
  HRESULT RemoveNamedRangeByName(LPCSTR name);
  HRESULT FindNamedRange(LPCSTR name, RECT* rect);
  INT GetNamedRangeName(const RECT& rect, LPSTR buffer, INT size);
  KNamedRange* GetFirstNamedRange(INT* nameSize);
  INT GetNamedRangeInfo(KNamedRange* position, LPSTR buffer, INT size, RECT* rect);
  INT GetNextNamedRange(KNamedRange** position, LPSTR buffer, INT size, RECT* rect);

  BOOL IsOk() const { return m_bOk; }
  BOOL OwnsData() const { return m_bOwnsData; }
  KNamedRangeList* GetNamedRangeList() const { return m_pNamedRanges; }

 protected:
  // Whether the base CopyFrom would add every named range of the source
  // without a clash (a name used here for another rectangle that no earlier
  // range of the walk takes over). Changes nothing; lets a table refuse a
  // copy before it clears anything.
  bool CanTakeNamedRangesOf(KDataTable* source);

  LONG m_nRows = 0;
  LONG m_nColumns = 0;
  BOOL m_bReadOnly = FALSE;
  BOOL m_bOk = TRUE;
  BOOL m_bOwnsData = FALSE;
  KNamedRangeList* m_pNamedRanges = nullptr;
};
