// The column cache of an Excel workbook item: per column 0 to 259 the cells
// last read from the workbook and the checksum the workbook computed for
// them, so that graph pages that plot the workbook are fed without reading
// unchanged columns again.
#pragma once

#include "foundation/KCellValue.h"

class KExcelColumnInfo {
 public:
  static constexpr int kColumns = 260;

  KExcelColumnInfo() = default;
  KExcelColumnInfo(const KExcelColumnInfo&) = delete;
  KExcelColumnInfo& operator=(const KExcelColumnInfo&) = delete;
  virtual ~KExcelColumnInfo() { Clear(0); }

  // The per-column operations refuse an index outside 0 to 259 (0, nothing
  // changed).
  double GetChecksum(int index) const;
  BOOL SetChecksum(int index, double value);
  BOOL GetColumn(int index, KCellValue** cells, LONG* count) const;
  // Frees the cells held before and takes ownership of `cells` (an array
  // made with new[]).
  BOOL SetColumn(int index, KCellValue* cells, LONG count);
  // Empties the entries from `first` on (nothing for 260 or more).
  BOOL Clear(int first);

 private:
  struct Entry {
    KCellValue* cells = nullptr;
    LONG count = 0;
    double checksum = 0;
  };
  Entry m_entries[kColumns];
};
