#include "wizards/columns/KNormalizeTernary.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "foundation/KDataTable.h"
#include "platform/afx/afxcmn.h"
#include "recorder/CRecorder.h"
#include "wizards/columns/ColumnStrings.h"
#include "worksheet/KDataView.h"

namespace {

double NumberOf(const KCellValue& cell) { return cell.IsNumber() ? cell.GetDouble() : MissingValue(); }

// A result that is not a number (a missing input carries through as one) is
// stored as the missing value.
void Store(KCellValue& cell, double value) {
  cell.Clear();
  cell.SetNumber(std::isnan(value) ? MissingValue() : value);
}

}  // namespace

int NormalizeTernaryData(LONG columnA, LONG columnB, LONG columnC, LONG outA, LONG outB, LONG outC, double scale,
                         KDataTable* input, KDataTable* output, CProgressCtrl* progress, KDataView* view) {
  if (!input) return kTernaryNoTable;
  if (!output) output = input;
  // A destination the output table does not have is refused before anything
  // is written (a refused write would leave the table unusable).
  LONG maxRows = 0, maxColumns = 0;
  output->GetMaxSize(&maxRows, &maxColumns);
  for (LONG column : {outA, outB, outC})
    if (column < 0 || column >= maxColumns) return kTernaryNotWritten;
  const LONG n = std::max({input->GetColumnLength(columnA), input->GetColumnLength(columnB),
                           input->GetColumnLength(columnC), LONG{0}});
  const size_t size = static_cast<size_t>(n);
  std::unique_ptr<KCellValue[]> in[3], out[3];
  for (int k = 0; k < 3; ++k) {
    in[k].reset(new (std::nothrow) KCellValue[size + 1]);
    out[k].reset(new (std::nothrow) KCellValue[size + 1]);
    if (!in[k] || !out[k]) return kTernaryNoMemory;
  }
  KColumnUndoStep undo(view, IDS_TERNARY_UNDO);
  if (progress) progress->SetRange32(0, static_cast<int>(n));
  const LONG inputs[3] = {columnA, columnB, columnC};
  for (int k = 0; k < 3; ++k) {
    // Each column is read to its own end only (a column code the table does
    // not have is empty, and a read past it would spoil the table).
    const LONG length = std::min(std::max(input->GetColumnLength(inputs[k]), LONG{0}), n);
    if (length > 0 && input->GetCells(0, inputs[k], in[k].get(), length) != 0)
      for (LONG i = 0; i < length; ++i) in[k][i].Clear();  // an unreadable column counts as empty
  }

  for (size_t i = 0; i < size; ++i) {
    const double a = NumberOf(in[0][i]), b = NumberOf(in[1][i]), c = NumberOf(in[2][i]);
    const double s = c + b + a;
    const bool usable = !std::isnan(s) && s != 0;
    Store(out[0][i], usable ? a / s * scale : MissingValue());
    Store(out[1][i], usable ? b / s * scale : MissingValue());
    Store(out[2][i], usable ? c / s * scale : MissingValue());
    if (progress) progress->SetPos(static_cast<int>(i));
  }

  const LONG outputs[3] = {outA, outB, outC};
  bool written = true;
  for (int k = 0; k < 3; ++k)
    if (n > 0 && output->PutCells(0, outputs[k], out[k].get(), n) != 0) written = false;
  if (!written) return kTernaryNotWritten;
  if (CRecorder* recorder = GetActiveRecorder())
    recorder->RecordMethodSixIntsNumber(kwActiveDataItem, kwNormalizeTernaryData, columnA, columnB, columnC, outA,
                                        outB, outC, scale);
  return kTernaryDone;
}
