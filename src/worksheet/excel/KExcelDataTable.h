// The data table over the worksheet of an Excel workbook item. It keeps no
// cells: every call goes to the workbook through the item's worksheet
// driver, in column runs of at most 100 cells (one Range, one Value read or
// one Formula write per run). Cells written are handed on at once to the
// data of every graph page that plots the workbook.
//
// Failures (the workbook not running, the server refusing a call, an
// address it does not take, a page refusing the cells) give 0x80000005,
// the table's "no worksheet" code; nothing is shown.
#pragma once

#include <functional>
#include <string>

#include "foundation/KDataTable.h"
#include "platform/oleaut/oleauto.h"

class KExcelClientItem;
class KExcelRange;

class KExcelDataTable : public KDataTable {
 public:
  explicit KExcelDataTable(KExcelClientItem* item);
  ~KExcelDataTable() override;

  // Copies every column of the source (up to the workbook's limits) in
  // blocks of 100 rows; a block the source cannot give clears the ok flag
  // and ends the copy. Returns this table.
  KDataTable* CopyFrom(KDataTable* source) override;
  HRESULT PutCells(LONG row, LONG column, const KCellValue* cells, LONG count) override;
  HRESULT GetCells(LONG row, LONG column, KCellValue* cells, LONG count) override;
  LONG GetColumnLength(LONG column) override;
  void GetMaxSize(LONG* rows, LONG* columns) override;
  LONG Reserved1() override { return 0; }
  LONG Reserved2() override { return 0; }
  LONG Reserved3(LONG) override { return 0; }
  LONG ReleaseData() override { return 0; }
  LONG DetachData() override { return 0; }
  LONG GetRowCount() override;
  LONG GetColumnCount() override;
  // "Column " and the column's letters ("Column AB").
  INT GetColumnTitle(LONG column, LPSTR buffer, INT size) override;
  HRESULT SetColumnTitle(LONG, LPCSTR) override { return 0; }
  HRESULT RemoveColumnTitle(LONG) override { return 0; }
  INT GetKind() override { return 1; }

  KExcelClientItem* GetItem() const { return m_pItem; }

  // Cell conversions (dates through the base day number of the workbook's
  // date system, asked of the workbook only when a date is converted).
  void CellToVariant(VARIANT* out, const KCellValue& cell);
  void VariantToCell(const VARIANT& value, KCellValue* cell);
  // 2415021 (1 January 1900) or, for a workbook with Date1904, 2416481.
  double GetBaseDayNumber();

 private:
  // Runs work on each run of at most 100 of the count cells down a column
  // from a row (the run's Range, its offset from the row and its length);
  // 0x80000005 as soon as the workbook gives no range, the work answers
  // false or the server refuses a call.
  HRESULT ForEachRun(LONG row, LONG column, LONG count, const std::function<bool(KExcelRange&, LONG, LONG)>& work);

  KExcelClientItem* m_pItem;  // not owned
};

// The A1 address of a zero-based cell: the column's letters (A to Z, AA to
// IV) and row + 1; a row of -1 gives the letters alone; a column outside 0
// to 255 gives "Error".
std::string ExcelCellAddress(LONG row, LONG column);
void ExcelCellAddress(char* out, LONG row, LONG column);  // out: at least 16 bytes
