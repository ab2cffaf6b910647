/*
 * Keeps one entry per column and owns the cell arrays: SetColumn and Clear free what they replace,
 * while GetColumn lends its pointer out until then.
 */
#include "worksheet/excel/KExcelColumnInfo.h"

namespace {
bool Valid(int index) { return index >= 0 && index < KExcelColumnInfo::kColumns; }
}  // namespace

double KExcelColumnInfo::GetChecksum(int index) const { return Valid(index) ? m_entries[index].checksum : 0; }

BOOL KExcelColumnInfo::SetChecksum(int index, double value) {
  if (!Valid(index)) return FALSE;
  m_entries[index].checksum = value;
  return TRUE;
}

BOOL KExcelColumnInfo::GetColumn(int index, KCellValue** cells, LONG* count) const {
  if (!Valid(index)) return FALSE;
  if (cells) *cells = m_entries[index].cells;
  if (count) *count = m_entries[index].count;
  return TRUE;
}

BOOL KExcelColumnInfo::SetColumn(int index, KCellValue* cells, LONG count) {
  if (!Valid(index)) return FALSE;
  Entry& entry = m_entries[index];
  // Setting the array already held, for example with a new count, must not free it.
  if (entry.cells != cells) delete[] entry.cells;
  entry.cells = cells;
  entry.count = count;
  return TRUE;
}

BOOL KExcelColumnInfo::Clear(int first) {
  // A negative start counts as 0. Resetting the entry also clears the freed pointer.
  for (int i = first < 0 ? 0 : first; i < kColumns; ++i) {
    delete[] m_entries[i].cells;
    m_entries[i] = Entry{};
  }
  return TRUE;
}
