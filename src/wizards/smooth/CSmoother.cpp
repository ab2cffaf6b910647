/*
 * Turns worksheet columns into smoothed output. LoadInput reads the cells into plain vectors,
 * hands them to the engine and fixes the output columns; Run then passes the current settings to
 * the engine, evaluates it into buffers, writes those to the worksheet, records the pass and plots
 * it. LoadInput has to come first, because Run gives up unless the engine is ready. Run can be
 * repeated with changed settings without reading the cells again. The original contents of the
 * grid columns are kept from the first pass until UndoPreview puts them back.
 */
#include "wizards/smooth/CSmoother.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>

#include "engines/smooth/smooth.h"
#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "foundation/KWorksheetDataTable.h"
#include "platform/afx/afxwin.h"
#include "platform/controls/commctrl.h"
#include "recorder/CRecorder.h"
#include "worksheet/KDataView.h"

namespace {

// The first-empty marker lies above the upper bound, so neither it nor -1 counts as a real column.
// LoadInput relies on this when it looks for the highest output column.
bool IsRealColumn(LONG code) { return code >= 0 && code <= kSmoothLastRealColumn; }

// The value recorded for an output column: its one-based number, 0 when it
// was the first empty column, -1 for none.
LONG RecordedOutput(LONG code, int wasFirstEmpty) {
  // The flag is tested first because LoadInput has by then replaced the marker with a real code.
  // Code 4 is thus recorded as 5 when it was chosen by the caller, but as 0 when LoadInput picked
  // it.
  if (wasFirstEmpty) return 0;
  return code < 0 ? -1 : code + 1;
}

}  // namespace

// The view and the dialog are only borrowed, and the dialog may be null; the settings and the
// engine belong to this object.
CSmoother::CSmoother(KDataView* dataView, CWnd* progressDialog)
    : settings(std::make_unique<SmootherSettings>()),
      dialog(progressDialog),
      engine(CreateSmootherEngine()),
      view(dataView) {}

// FreeDataSource also deletes the preview page wrapper. The page item in the notebook stays; only
// DeletePreviewPage removes that.
CSmoother::~CSmoother() {
  FreeDataSource();
  if (engine) engine->Release();
}

// Only the negative exponential and loess methods look at OutlierRejection; the others have a
// fixed estimator. The argument is Degree where the method uses it and 1 elsewhere. For an unknown
// type the three outputs are left untouched, so the caller must test the result before using them.
bool CSmoother::MethodSetup(const SmootherSettings& s, int32_t* kernel, int32_t* estimator, int32_t* argument) {
  const int32_t polynomial = s.OutlierRejection ? SMOOTH_ESTIMATOR_ROBUST : SMOOTH_ESTIMATOR_POLYNOMIAL;
  switch (s.Type) {
    case SMOOTH_NEGATIVE_EXPONENTIAL:
      *kernel = SMOOTH_KERNEL_GAUSSIAN, *estimator = polynomial, *argument = s.Degree;
      return true;
    case SMOOTH_LOESS:
      *kernel = SMOOTH_KERNEL_TRICUBE, *estimator = polynomial, *argument = s.Degree;
      return true;
    case SMOOTH_RUNNING_AVERAGE:
      *kernel = SMOOTH_KERNEL_UNIFORM, *estimator = SMOOTH_ESTIMATOR_MEAN, *argument = 1;
      return true;
    case SMOOTH_RUNNING_MEDIAN:
      *kernel = SMOOTH_KERNEL_UNIFORM, *estimator = SMOOTH_ESTIMATOR_MEDIAN, *argument = 1;
      return true;
    case SMOOTH_BISQUARE:
      *kernel = SMOOTH_KERNEL_BISQUARE, *estimator = SMOOTH_ESTIMATOR_POLYNOMIAL, *argument = s.Degree;
      return true;
    case SMOOTH_INVERSE_SQUARE:
      *kernel = SMOOTH_KERNEL_CAUCHY, *estimator = SMOOTH_ESTIMATOR_MEAN, *argument = 1;
      return true;
    case SMOOTH_INVERSE_DISTANCE:
      *kernel = SMOOTH_KERNEL_INVERSE_DISTANCE, *estimator = SMOOTH_ESTIMATOR_MEAN, *argument = s.Degree;
      return true;
    case SMOOTH_RUNNING_LINES:
      *kernel = SMOOTH_KERNEL_UNIFORM, *estimator = SMOOTH_ESTIMATOR_POLYNOMIAL, *argument = s.Degree;
      return true;
    default:
      return false;
  }
}

// Resolves the output columns, reads the sources and loads the engine. The grid range in the
// settings is overwritten with the data's range, so a caller that wants its own range must set it
// after this call.
int CSmoother::LoadInput() {
  if (!view || !engine) return 0;
  table = view->GetDataTable();
  if (!table) return 0;

  // Output columns: those given as the first empty column come after every
  // column in use and every other output column.
  LONG next = table->GetColumnCount();
  LONG* outputs[] = {&predictedColumn, &residualColumn, &xGridColumn, &yGridColumn, &smoothedColumn};
  int* flags[] = {&predictedWasFirstEmpty, &residualWasFirstEmpty, &xGridWasFirstEmpty, &yGridWasFirstEmpty,
                  &smoothedWasFirstEmpty};
  // First moves past the output columns given by number, then hands out the free ones in array
  // order. With 5 columns in use and the predicted values going to code 7, next becomes 8; a
  // first-empty x grid then gets 8 and a first-empty smoothed column 9.
  for (LONG* code : outputs)
    if (IsRealColumn(*code) && *code >= next) next = *code + 1;
  for (size_t i = 0; i < std::size(outputs); ++i)
    if (*outputs[i] == kSmoothFirstEmpty) {
      *outputs[i] = next++;
      *flags[i] = 1;
    }

  // The longest source column decides the row count, and shorter ones are padded with missing
  // values, so that the vectors given to the engine all have the same length.
  rowCount = yColumn >= 0 ? table->GetColumnLength(yColumn) : 0;
  if (xColumn >= 0) rowCount = std::max(rowCount, table->GetColumnLength(xColumn));
  if (dimension == 3 && zColumn >= 0) rowCount = std::max(rowCount, table->GetColumnLength(zColumn));
  if (rowCount < 0) rowCount = 0;

  // A double with every bit set is a NaN, so the std::isfinite tests in Run skip such rows. The
  // bits are copied with memcpy because a numeric conversion would give an ordinary number.
  const double missing = [] {
    const uint64_t ones = ~uint64_t{0};
    double d;
    std::memcpy(&d, &ones, sizeof d);
    return d;
  }();
  // Cells that are not numbers stay missing. A column that was not given, or a row count of zero,
  // counts as success and leaves only missing values; false means that the worksheet could not
  // deliver the cells.
  auto read = [&](LONG column, std::vector<double>& values) -> bool {
    values.assign(static_cast<size_t>(rowCount), missing);
    if (column < 0 || rowCount == 0) return column < 0 || rowCount == 0;
    std::vector<KCellValue> cells(static_cast<size_t>(rowCount));
    if (table->GetCells(0, column, cells.data(), rowCount) != 0) return false;
    for (LONG i = 0; i < rowCount; ++i)
      if (cells[i].IsNumber()) values[i] = cells[i].GetDouble();
    return true;
  };
  try {
    if (!read(yColumn, yValues)) return 0;
    if (xColumn >= 0) {
      if (!read(xColumn, xValues)) return 0;
    } else {
      // Without an x column the zero-based row index serves as x: 0, 1, 2 and so on.
      xValues.resize(static_cast<size_t>(rowCount));
      for (LONG i = 0; i < rowCount; ++i) xValues[i] = i;
    }
    if (dimension == 3) {
      if (!read(zColumn, zValues)) return 0;
    } else {
      zValues.clear();
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }

  const int taken = engine->SetData(xValues.data(), yValues.data(), dimension == 3 ? zValues.data() : nullptr,
                                    static_cast<int32_t>(rowCount));
  engine->GetXRange(&settings->XGridMin, &settings->XGridMax);
  engine->GetYRange(&settings->YGridMin, &settings->YGridMax);
  // The plot columns and the data source exist only when a grid is wanted; without plotColumns,
  // PlotResult stops before it builds anything.
  if (taken && wantGrid) {
    const size_t n = dimension == 3 ? 3 : 2;
    plotColumns = std::make_unique<std::vector<LONG>>(n);
    plotFirstRows = std::make_unique<std::vector<LONG>>(n, 0);
    plotLastRows = std::make_unique<std::vector<LONG>>(n, kSmoothLastRow);
    SetSmoothedPlotColumns();
    CreateDataSource();
  }
  return taken;
}

// Fills the existing vector from the current grid column fields. PlotResult calls it again before
// each plot, so a change to those fields after LoadInput still takes effect.
void CSmoother::SetSmoothedPlotColumns() {
  if (!plotColumns) return;
  if (dimension == 3)
    *plotColumns = {xGridColumn, yGridColumn, smoothedColumn};
  else
    *plotColumns = {xGridColumn, smoothedColumn};
}

// Clears the titles and cells of the grid columns before new output goes in, since a shorter
// result would otherwise leave old rows below it. Columns without cells are skipped, title
// included.
void CSmoother::EmptyGridColumns() {
  if (!engine || !engine->IsReady() || !wantGrid || !table) return;
  std::vector<LONG> columns = {xGridColumn};
  if (dimension == 3) columns.push_back(yGridColumn);
  columns.push_back(smoothedColumn);
  auto* worksheet = dynamic_cast<KWorksheetDataTable*>(table);
  // Only the first call saves. On later calls the columns hold the smoother's own output, which
  // must not replace the user's data in savedGridColumns. RestoreGridColumns clears the flag
  // again.
  const bool save = !gridColumnsSaved;
  gridColumnsSaved = true;
  for (LONG column : columns) {
    if (column < 0) continue;
    const LONG length = table->GetColumnLength(column);
    if (length <= 0) continue;
    if (save) {
      // Kept so that undoing the previews gives the column back.
      try {
        SavedColumn saved{column, {}, std::vector<KCellValue>(static_cast<size_t>(length))};
        char title[256] = {};
        table->GetColumnTitle(column, title, sizeof title);
        saved.title = title;
        if (table->GetCells(0, column, saved.cells.data(), length) == 0)
          savedGridColumns.push_back(std::move(saved));
      } catch (const std::bad_alloc&) {
      }
    }
    table->SetColumnTitle(column, "");
    // A worksheet table can clear the whole column range directly; for any other table, empty
    // cells are written over the used length.
    if (worksheet) {
      worksheet->Access().ClearColumns(column, 1, 0, kSmoothLastRow);
    } else {
      std::vector<KCellValue> empty(static_cast<size_t>(length));
      table->PutCells(0, column, empty.data(), length);
    }
  }
}

bool CSmoother::ReportProgress(LONG done) {
  const int percent = static_cast<int>(static_cast<double>(done) * 100.0 / progressTotal + 0.5);
  if (percent <= progressPercent) return true;
  progressPercent = percent;
  if (!dialog) return true;
  if (HWND bar = ::GetDlgItem(dialog->GetSafeHwnd(), kSmoothProgressBarId)) ::SendMessageA(bar, PBM_STEPIT, 0, 0);
  // A long run keeps the windows painted: the bar shows its step, and what
  // was uncovered or changed is drawn again (the queue is looked at for the
  // stop button below, which brings what was drawn to the screen).
  MSG msg{};
  while (::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageA(&msg);
  HWND stop = ::GetDlgItem(dialog->GetSafeHwnd(), kSmoothStopButtonId);
  // Only a mouse press on the stop button is taken from the queue. Clicks on other controls stay
  // queued until the run is over, so they cannot start another run in the middle of this one.
  if (stop && ::PeekMessageA(&msg, stop, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) {
    ::SendMessageA(stop, msg.message, msg.wParam, msg.lParam);
    return false;
  }
  return true;
}

// Column titles must be unique: if "XSmooth" is taken, "XSmooth 1", "XSmooth 2" and so on are
// tried. Any result other than name-in-use ends the search. A negative column is ignored, so
// callers need not test for outputs that were not asked for.
void CSmoother::WriteColumn(LONG column, const char* title, const std::vector<KCellValue>& cells) {
  if (column < 0 || !table) return;
  if (table->SetColumnTitle(column, title) == KDT_E_NAMEUSED) {
    for (int n = 1;; ++n) {
      char numbered[300];
      std::snprintf(numbered, sizeof numbered, "%s %d", title, n);
      if (table->SetColumnTitle(column, numbered) != KDT_E_NAMEUSED) break;
    }
  }
  table->PutCells(0, column, cells.data(), static_cast<LONG>(cells.size()));
}

// Works in the order empty, configure, evaluate, write, record, plot. The grid columns are emptied
// before the range checks, so a return of 0 can leave them empty; UndoPreview brings the old
// contents back.
int CSmoother::Run() {
  if (!engine || !engine->IsReady() || !settings) return 0;
  SmootherSettings& s = *settings;
  EmptyGridColumns();
  engine->SetBandwidth(s.Bandwidth, s.Proportion, 0);
  int32_t kernel = 0, estimator = 0, argument = 0;
  if (MethodSetup(s, &kernel, &estimator, &argument)) {
    engine->SetKernel(kernel);
    engine->SetEstimator(estimator, argument, 0);
  }
  progressPercent = 0;

  size_t gridPoints = 0;
  if (wantGrid) {
    if (dimension == 3) {
      // Written as a negated "less than" so that a NaN limit is refused as well as an empty or
      // reversed range.
      if (!(s.XGridMin < s.XGridMax) || !(s.YGridMin < s.YGridMax)) return 0;
      // Intervals are counted between points, so each direction has one point more: 15 by 15
      // intervals give 16 * 16 = 256 points. With fewer than one interval gridPoints stays 0 and
      // nothing is evaluated on the grid.
      if (s.SurfaceXIntervals >= 1 && s.SurfaceYIntervals >= 1)
        gridPoints = static_cast<size_t>(s.SurfaceXIntervals + 1) * static_cast<size_t>(s.SurfaceYIntervals + 1);
    } else {
      if (!(s.XGridMin < s.XGridMax)) return 0;
      if (s.XIntervals >= 1) gridPoints = static_cast<size_t>(s.XIntervals) + 1;
    }
  }
  // Predicted values and residuals are computed in the final run only; previews evaluate just the
  // grid.
  const bool atPoints = wantResiduals && finalRun;
  std::vector<KCellValue> xCells, yCells, smoothedCells, predicted, residuals;
  // All buffers get their full size before the first evaluation, so running out of memory ends the
  // pass before any output is written.
  try {
    if (wantGrid) {
      xCells.resize(gridPoints);
      smoothedCells.resize(gridPoints);
      if (dimension == 3) yCells.resize(gridPoints);
    }
    if (atPoints) {
      predicted.resize(static_cast<size_t>(rowCount));
      residuals.resize(static_cast<size_t>(rowCount));
    }
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {  // more grid points than a vector holds
    return 0;
  }
  progressTotal = static_cast<LONG>(gridPoints) + (atPoints ? rowCount : 0);
  // ReportProgress divides by this total, so it must not be zero.
  if (progressTotal <= 0) progressTotal = 1;

  bool ok = true;
  LONG done = 0;
  // Returns false only when the engine fails, which ends the pass. A result that is not finite is
  // no failure: its cell stays empty and the run goes on.
  auto evaluate = [&](double x, double y, KCellValue& cell, double* value) {
    double result = 0;
    if (!engine->Evaluate(&result, x, y)) return false;
    *value = result;
    if (std::isfinite(result)) cell.SetNumber(result);
    return true;
  };
  if (wantGrid && dimension == 2 && s.XIntervals >= 1) {
    const double step = (s.XGridMax - s.XGridMin) / s.XIntervals;
    // Starts one step before the grid because the loop adds the step first. For a range of 0 to 10
    // with 100 intervals the step is 0.1, x starts at -0.1 and the first of the 101 points is 0.
    double x = s.XGridMin - step;
    for (size_t i = 0; ok && i < gridPoints; ++i) {
      x += step;
      double value = 0;
      if (!evaluate(x, 0, smoothedCells[i], &value)) {
        ok = false;
        break;
      }
      xCells[i].SetNumber(x);
      ok = ReportProgress(++done);
    }
  } else if (wantGrid && dimension == 3 && gridPoints > 0) {
    const double xStep = (s.XGridMax - s.XGridMin) / s.SurfaceXIntervals;
    const double yStep = (s.YGridMax - s.YGridMin) / s.SurfaceYIntervals;
    size_t i = 0;
    double y = s.YGridMin;
    // x runs fastest, and i counts through both loops. With 2 x intervals and 1 y interval the six
    // rows hold x0, x1, x2 at the first y, then x0, x1, x2 at the second. Clearing ok ends both
    // loops.
    for (int row = 0; ok && row <= s.SurfaceYIntervals; ++row, y += yStep) {
      double x = s.XGridMin;
      for (int column = 0; ok && column <= s.SurfaceXIntervals; ++column, x += xStep, ++i) {
        double value = 0;
        if (!evaluate(x, y, smoothedCells[i], &value)) {
          ok = false;
          break;
        }
        xCells[i].SetNumber(x);
        yCells[i].SetNumber(y);
        ok = ReportProgress(++done);
      }
    }
  }
  if (ok && atPoints) {
    // A surface is fitted to z over x and y, a curve to y over x; the engine gets 0 as the unused
    // y of a curve.
    const std::vector<double>& response = dimension == 3 ? zValues : yValues;
    for (LONG i = 0; ok && i < rowCount; ++i) {
      const double x = xValues[i];
      const double y = dimension == 3 ? yValues[i] : 0;
      // A row without usable coordinates keeps empty cells but still counts as progress. A row
      // that lacks only its response gets a predicted value and no residual. The residual is
      // observed minus predicted: 5.0 against 4.2 gives 0.8.
      if (std::isfinite(x) && (dimension == 2 || std::isfinite(y))) {
        double value = 0;
        if (!evaluate(x, y, predicted[i], &value)) {
          ok = false;
          break;
        }
        if (std::isfinite(value) && std::isfinite(response[i])) residuals[i].SetNumber(response[i] - value);
      }
      ok = ReportProgress(++done);
    }
  }

  // Writing waits until every point is done, so a stopped or failed pass never leaves half-filled
  // columns.
  if (ok) {
    if (atPoints) {
      WriteColumn(predictedColumn, "Predicted", predicted);
      WriteColumn(residualColumn, "Residuals", residuals);
    }
    if (wantGrid) {
      WriteColumn(xGridColumn, "XSmooth", xCells);
      if (dimension == 3) {
        WriteColumn(yGridColumn, "YSmooth", yCells);
        WriteColumn(smoothedColumn, "ZSmooth", smoothedCells);
      } else {
        WriteColumn(smoothedColumn, "YSmooth", smoothedCells);
      }
    }
  }
  Record();
  if (ok && wantGrid) Plot();
  return ok ? 1 : 0;
}

// Does nothing unless a macro is being recorded. The statements first create the object, then set
// its properties, and finish with the run, which needs the properties in place.
void CSmoother::Record() {
  CRecorder* recorder = GetActiveRecorder();
  if (!recorder || !recorder->IsRecordingActive()) return;
  const SmootherSettings& s = *settings;
  std::string name = "Smoother";
  recorder->DeclareObject(name);
  recorder->RecordSetObject(
      name, CRecorder::FormatMember(currentPageView && currentGraph ? kwActivePageItem : kwActiveDataItem,
                                    kwCreateSmoother));
  // Source columns are recorded one-based, so code 0 becomes 1 and a column not given, -1, becomes
  // 0. RecordedOutput differs: there -1 stays -1, and 0 means first empty.
  recorder->RecordMethodThreeInts(name, kwSmootherSetSourceColumns, xColumn + 1, yColumn + 1, zColumn + 1);
  recorder->RecordSetInt(name, kwSmootherPredictedColumn, RecordedOutput(predictedColumn, predictedWasFirstEmpty));
  recorder->RecordSetInt(name, kwSmootherResidualColumn, RecordedOutput(residualColumn, residualWasFirstEmpty));
  recorder->RecordSetInt(name, kwSmootherXGridColumn, RecordedOutput(xGridColumn, xGridWasFirstEmpty));
  if (dimension == 3) {
    recorder->RecordSetInt(name, kwSmootherYGridColumn, RecordedOutput(yGridColumn, yGridWasFirstEmpty));
    recorder->RecordSetInt(name, kwSmootherZGridColumn, RecordedOutput(smoothedColumn, smoothedWasFirstEmpty));
  } else {
    // For a curve the smoothed values are y values, so their column is recorded as the y grid
    // column; a surface uses the separate z grid column.
    recorder->RecordSetInt(name, kwSmootherYGridColumn, RecordedOutput(smoothedColumn, smoothedWasFirstEmpty));
  }
  recorder->RecordSetInt(name, kwSmootherType, s.Type);
  recorder->RecordSetInt(name, kwSmootherDegree, s.Degree);
  recorder->RecordSetInt(name, kwSmootherOutlierRejection, s.OutlierRejection);
  recorder->RecordSet(name, kwSmootherProportion, CRecorder::NumberToText(s.Proportion), false);
  recorder->RecordSet(name, kwSmootherXGridMin, CRecorder::NumberToText(s.XGridMin), false);
  recorder->RecordSet(name, kwSmootherXGridMax, CRecorder::NumberToText(s.XGridMax), false);
  if (dimension == 3) {
    recorder->RecordSet(name, kwSmootherYGridMin, CRecorder::NumberToText(s.YGridMin), false);
    recorder->RecordSet(name, kwSmootherYGridMax, CRecorder::NumberToText(s.YGridMax), false);
    recorder->RecordSetInt(name, kwSmootherXIntervals, s.SurfaceXIntervals);
    recorder->RecordSetInt(name, kwSmootherYIntervals, s.SurfaceYIntervals);
  } else {
    recorder->RecordSetInt(name, kwSmootherXIntervals, s.XIntervals);
  }
  recorder->RecordSetInt(name, kwSmootherBandwidth, s.Bandwidth);
  recorder->RecordSetInt(name, kwSmootherAddToGraph, (plotOptions & kSmoothAddToGraph) ? 1 : 0);
  recorder->RecordSetInt(name, kwSmootherCreateGraph, (plotOptions & kSmoothCreateGraph) ? 1 : 0);
  recorder->RecordSetInt(name, kwSmootherPlotRawData, plotRawData);
  recorder->RecordMember(name, kwRun);
}

// Emptying comes before restoring because a preview may be longer than the old data: 101 preview
// rows over 20 saved ones would otherwise leave 81 behind. If nothing has run yet, the same call
// saves the columns and the next one puts them straight back.
void CSmoother::UndoPreview() {
  EmptyGridColumns();
  RestoreGridColumns();
  DeletePreviewPage();
}

void CSmoother::RestoreGridColumns() {
  if (!table) return;
  for (const SavedColumn& saved : savedGridColumns) {
    table->SetColumnTitle(saved.column, saved.title.c_str());
    table->PutCells(0, saved.column, saved.cells.data(), static_cast<LONG>(saved.cells.size()));
  }
  // Forgetting the saved cells together with the flag makes the next run save the columns afresh,
  // including anything the user has changed in between.
  savedGridColumns.clear();
  gridColumnsSaved = false;
}
