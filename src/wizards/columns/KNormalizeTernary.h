// Ternary normalisation: three columns A, B and C become A/(A+B+C),
// B/(A+B+C) and C/(A+B+C), scaled to 1 or to 100, so that they can be plotted
// on a ternary graph.
#pragma once

#include "platform/core/windef.h"

class CProgressCtrl;
class KDataTable;
class KDataView;

// Results of NormalizeTernaryData.
constexpr int kTernaryDone = 0;
constexpr int kTernaryNotWritten = 2;  // the output table refused the cells, or has no such output column
constexpr int kTernaryNoMemory = 3;
constexpr int kTernaryNoTable = -1;

// Reads every row up to the longest of the three input columns (all of them
// before anything is written, so the outputs may be the inputs), writes the
// three output columns from row 0 and records the statement when the macro
// recorder runs. A row with an empty, text or missing cell, or whose three
// values sum to 0, gives missing cells in all three outputs. The output
// table is the input table when null; the view names the undo step.
int NormalizeTernaryData(LONG columnA, LONG columnB, LONG columnC, LONG outA, LONG outB, LONG outC, double scale,
                         KDataTable* input, KDataTable* output, CProgressCtrl* progress, KDataView* view);
