// KMemoryDataTable: a data table that holds its cells in memory, column after
// column (the cell of row r and column c is element c * rows + r).
#pragma once

#include "foundation/KDataTable.h"

class KMemoryDataTable : public KDataTable {
 public:
  // rows x columns empty cells, owned; ok is cleared when they cannot be had.
  KMemoryDataTable(LONG rows, LONG columns);
  // Wraps cells that exist (rows x columns, allocated with new[] when owned);
  // a null list is replaced by an empty one. The table deletes the list and
  // frees the cells only when it owns them.
  KMemoryDataTable(LONG rows, LONG columns, KCellValue* cells, KNamedRangeList* list, BOOL owns);
  // An owning copy of another table.
  explicit KMemoryDataTable(KDataTable* source);
  ~KMemoryDataTable() override;

  KDataTable* CopyFrom(KDataTable* source) override;
  HRESULT PutCells(LONG row, LONG column, const KCellValue* cells, LONG count) override;
  HRESULT GetCells(LONG row, LONG column, KCellValue* cells, LONG count) override;
  void GetMaxSize(LONG* rows, LONG* columns) override;
  LONG Reserved1() override { return 0; }
  LONG Reserved2() override { return 0; }
  LONG Reserved3(LONG) override { return 0; }
  LONG ReleaseData() override;
  LONG DetachData() override;
  LONG GetRowCount() override { return m_nRows; }
  LONG GetColumnCount() override { return m_nColumns; }
  INT GetKind() override { return KDT_KIND_MEMORY; }

  // Changes the size, keeping the cells where old and new overlap: 0, or
  // 0x80000002 (the table is left as it was), or 0x80000007 for a negative size.
  HRESULT Resize(LONG rows, LONG columns);

  KCellValue* GetStorage() const { return m_pCells; }

 private:
  static KCellValue* Allocate(LONG rows, LONG columns, bool& failed);

  KCellValue* m_pCells = nullptr;
};
