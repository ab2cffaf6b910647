// The smoothing driver: reads the source columns of a worksheet (x and y, or
// x, y and z), hands them to the smoothing engine, evaluates the engine on a
// regular grid and at every data point, writes the smoothed grid ("XSmooth",
// "YSmooth", "ZSmooth"), the predicted values and the residuals into
// worksheet columns, plots the smoothed curve or surface (and the raw data
// when asked) and records the whole operation as statements that drive the
// automation Smoother object. The smoothing dialog and the automation
// smoothers drive it alike: set the fields, LoadInput once, then Run as often
// as wanted (previews with finalRun 0, then one final run).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engines/page/page.h"
#include "platform/core/windef.h"

class CWnd;
class KDataTable;
class KDataView;
class KGraphGraph;
class KGraphPage;
class KItem;
class KPageClientItemView;
class KRWkwDataSource;
class KRWzdGraphFinish;
class SmootherEngine;

// Worksheet column codes the smoother uses.
constexpr LONG kSmoothNoColumn = -1;
constexpr LONG kSmoothFirstEmpty = 0x0FFFFFFD;
constexpr LONG kSmoothLastRealColumn = 0x07FFFFFF;
constexpr LONG kSmoothLastRow = 32000000;

// Smoothing methods (the settings' Type).
enum SmoothMethod : int32_t {
  SMOOTH_NEGATIVE_EXPONENTIAL = 0,
  SMOOTH_LOESS = 1,
  SMOOTH_RUNNING_AVERAGE = 2,
  SMOOTH_RUNNING_MEDIAN = 3,
  SMOOTH_BISQUARE = 4,
  SMOOTH_INVERSE_SQUARE = 5,
  SMOOTH_INVERSE_DISTANCE = 6,  // surfaces only; Degree is the exponent
  SMOOTH_RUNNING_LINES = 7,     // no dialog entry
};

// The settings' Bandwidth.
constexpr int32_t SMOOTH_BANDWIDTH_FIXED_WIDTH = 1;
constexpr int32_t SMOOTH_BANDWIDTH_NEAREST_NEIGHBOURS = 2;

// Bits of plotOptions.
constexpr int kSmoothCreateGraph = 1;
constexpr int kSmoothAddToGraph = 2;

// Ids of the smoothing dialog's controls the driver steps and polls.
constexpr int kSmoothProgressBarId = 1346;
constexpr int kSmoothStopButtonId = 1370;

struct SmootherSettings {
  int32_t Type = 0;
  double Proportion = 0.5;
  int32_t OutlierRejection = 0;
  int32_t XIntervals = 100;
  int32_t SurfaceXIntervals = 15;
  int32_t SurfaceYIntervals = 15;
  double XGridMin = 0, XGridMax = 0;
  double YGridMin = 0, YGridMax = 0;
  int32_t Degree = 1;
  int32_t Bandwidth = 1;  // 1 fixed, 2 nearest neighbours
};

class CSmoother {
 public:
  // `dialog` shows the progress (control kSmoothProgressBarId) and offers the
  // stop button (kSmoothStopButtonId); null when driven by automation.
  CSmoother(KDataView* view, CWnd* dialog);
  ~CSmoother();
  CSmoother(const CSmoother&) = delete;
  CSmoother& operator=(const CSmoother&) = delete;

  // Nonzero when the source columns were read and the engine took them.
  // Assigns the output columns given as kSmoothFirstEmpty and puts the data's
  // ranges into the settings' grid range.
  int LoadInput();
  // One smoothing pass with output, plotting and recording; nonzero on
  // success, 0 when it failed or was stopped (nothing is written then).
  int Run();
  // Empties the grid output columns, gives those that held data before the
  // first run their cells and titles back, and deletes the preview page.
  void UndoPreview();
  void DeletePreviewPage();

  // The engine's kernel and estimator for a method; false for an unknown one.
  static bool MethodSetup(const SmootherSettings& s, int32_t* kernel, int32_t* estimator, int32_t* argument);

  std::unique_ptr<SmootherSettings> settings;
  CWnd* dialog = nullptr;
  int finalRun = 0;
  int plotRawData = 0;
  SmootherEngine* engine = nullptr;
  KDataView* view = nullptr;
  KDataTable* table = nullptr;
  KItem* previewPageItem = nullptr;
  KPageClientItemView* currentPageView = nullptr;
  KGraphPage* previewPage = nullptr;
  std::unique_ptr<std::vector<LONG>> plotColumns, plotFirstRows, plotLastRows;
  KRWkwDataSource* dataSource = nullptr;  // owned
  KRWzdGraphFinish* builder = nullptr;
  PAGEHANDLE targetGraph = 0;
  PAGEHANDLE currentGraph = 0;
  PAGEHANDLE smoothedPlot = 0, rawPlot = 0;
  LONG progressTotal = 1;
  int progressPercent = 0;
  int needPreviewPage = 1;
  int plotOptions = 0;
  std::vector<double> xValues, yValues, zValues;
  LONG rowCount = 0;
  int dimension = 2;
  LONG xColumn = kSmoothNoColumn, yColumn = kSmoothNoColumn, zColumn = kSmoothNoColumn;
  LONG predictedColumn = kSmoothNoColumn, residualColumn = kSmoothNoColumn, smoothedColumn = kSmoothNoColumn;
  LONG xGridColumn = kSmoothNoColumn, yGridColumn = kSmoothNoColumn;
  int wantResiduals = 0, wantGrid = 0;
  int predictedWasFirstEmpty = 0, residualWasFirstEmpty = 0, xGridWasFirstEmpty = 0, yGridWasFirstEmpty = 0,
      smoothedWasFirstEmpty = 0;

 private:
  // A grid output column as it was before the smoother first emptied it.
  struct SavedColumn {
    LONG column;
    std::string title;
    std::vector<class KCellValue> cells;
  };
  void EmptyGridColumns();
  void RestoreGridColumns();
  std::vector<SavedColumn> savedGridColumns;
  bool gridColumnsSaved = false;
  // Counts one more point done; false when the user pressed stop.
  bool ReportProgress(LONG done);
  void WriteColumn(LONG column, const char* title, const std::vector<class KCellValue>& cells);
  void Record();
  void Plot();
  // Plots the result in new mode (the preview page) or add-to mode.
  void PlotResult(bool addTo);
  int CreatePreviewPage();
  KGraphGraph* BuildPlot(PAGEHANDLE target, KGraphPage* page, const std::vector<LONG>& columns, LONG format,
                         LONG style);
  void RemovePreviousPlots(KGraphGraph* graph);
  void SetSmoothedPlotColumns();
  void CreateDataSource();
  void FreeDataSource();
};
