// The Graph Wizard sheet: a modeless property sheet in which the user picks a
// graph type and style, the data format, the worksheet columns of each plot,
// the symbol-value and error-bar calculations and the angular units. Its
// choice lists come from the graph-type catalogue (engines/catalog).
//
// The sheet never touches a worksheet: it reads columns through a data
// source (WzdBaseDataSource) and keeps the user's picks in a finish object
// (WzdFinish), both handed to it by the program, which builds the graph
// when the sheet calls the finish object back.
//
// The program calls the sheet by ordinal; each ordinal is answered by one
// named function:
//
//   ordinal  function                  arguments -> result
//   2        WzdCreateGraphWizard      memory, launch block, style, mode -> sheet or null
//   3        WzdGetDataFormat          sheet -> data format id
//   4        WzdGetCustomEndAngle      sheet, text out -> end-angle text
//   5        WzdGetCustomStartAngle    sheet, text out -> start-angle text
//   6        WzdGetAngularUnits        sheet -> angular units id
//   7        WzdGetErrorBarCalc2       sheet -> error-bar calculation 2
//   8        WzdGetErrorBarCalc1       sheet -> error-bar calculation 1
//   9        WzdGetSymbolCalc          sheet -> symbol-value calculation
//   10       WzdGetGraphStyle          sheet -> graph style id
//   11       WzdGetGraphType           sheet -> graph type id (3000: a gallery graph)
//   12       WzdGetErrorBarCalcName    sheet, id, text out
//   13       WzdGetSymbolCalcName      sheet, id, text out
//   14       WzdGetAngularUnitsName    sheet, id, text out
//   15       WzdGetDataFormatName      sheet, id, text out
//   16       WzdGetGraphTypeName       sheet, id, text out
//   19       WzdSetExistingPlot        sheet, choices record -> nonzero when taken
//   24       WzdGetGalleryEntry        sheet -> gallery entry picked
//   25       WzdGetGalleryPlotCount    sheet, entry -> plots of that graph
//   26       WzdGetGalleryPlot         sheet, entry, plot, style out, format out, value out
#pragma once

#include <string>

#include "platform/core/windef.h"

class CView;
class CObject;

// The data source: the columns of the worksheet the wizard was started from.
// The order of the operations is the interface's.
class WzdBaseDataSource {
 public:
  virtual ~WzdBaseDataSource() = default;
  virtual HWND GetGridWindow() = 0;
  virtual void EndViewGuru() = 0;
  // The column's title, with the rows when they are not the whole column;
  // 1, or 0 when the source has no columns to name.
  virtual int GetColumnTitle(LONG column, std::string& title, LONG firstRow, LONG lastRow) = 0;
  virtual CView* GetView() = 0;
  virtual int GetSelectionExtent(LONG* firstRow, LONG* lastRow, LONG* firstColumn, LONG* lastColumn) = 0;
  virtual int GetLastCell(LONG* lastRow, LONG* lastColumn) = 0;
  virtual void FillColumnCombo(HWND combo) = 0;
  virtual int AllowsPair(LONG a, LONG b) = 0;
  virtual BOOL IsEmpty() = 0;
};

class WzdBaseWizardSheet;

// The finish object: the picked columns, plot by plot, and the building of
// the graph. The order of the operations is the interface's.
class WzdFinish {
 public:
  virtual ~WzdFinish() = default;
  virtual BOOL Init() = 0;
  virtual BOOL Finish() = 0;
  virtual WzdBaseDataSource* GetDataSource() = 0;
  virtual BOOL PrepareWizard() { return 1; }
  virtual int Reserved5(LONG, LONG) { return 0; }
  virtual void SetWizard(WzdBaseWizardSheet* sheet) { m_pSheet = sheet; }
  virtual int GetPlotCount() { return 0; }
  virtual BOOL SetColumn(int, LONG, LONG, LONG) { return 0; }
  virtual BOOL GetColumn(int, LONG*, LONG*, LONG*) { return 0; }
  virtual void RemoveColumn(int) {}
  virtual int GetColumnCount() { return -1; }
  virtual void SelectPlot(int) {}
  virtual int GetCurrentPlot() { return -1; }
  virtual int Reserved14(LONG, LONG) { return 0; }
  virtual LONG GetColumnCode(int) { return -1; }

  BOOL m_bOwnsDataSource = 0;
  WzdBaseWizardSheet* m_pSheet = nullptr;
};

// ---------------------------------------------------------------------------
// The sheet

constexpr int WZD_PATH_CHARS = 260;
constexpr LONG WZD_GALLERY_GRAPH_TYPE = 3000;  // the graph type of a gallery pick

// What the program hands the sheet at its creation.
struct WzdLaunchBlock {
  char definitionPath[WZD_PATH_CHARS] = {};
  char wizardFile[WZD_PATH_CHARS] = {};
  WzdFinish* finish = nullptr;
  UINT captionId = 0;
  CView* view = nullptr;
  CObject* application = nullptr;
  LONG reserved[2] = {0, 0};
};

// A plot's choices in the wizard's terms (-1: not given).
struct WzdChoices {
  std::string endAngle;
  std::string startAngle;
  LONG angularUnits = -1;
  LONG errorBarCalc2 = -1;
  LONG errorBarCalc1 = -1;
  LONG symbolCalc = -1;
  LONG dataFormat = -1;
};

class WzdBaseWizardSheet;
class GraphWzdWizard;

// Bytes the program allocates for a sheet object.
size_t WzdSheetObjectSize();

// Ordinals 2 to 26.
WzdBaseWizardSheet* WzdCreateGraphWizard(void* memory, const WzdLaunchBlock* block, LONG style, LONG mode);
LONG WzdGetDataFormat(WzdBaseWizardSheet* sheet);
void WzdGetCustomEndAngle(WzdBaseWizardSheet* sheet, std::string& text);
void WzdGetCustomStartAngle(WzdBaseWizardSheet* sheet, std::string& text);
LONG WzdGetAngularUnits(WzdBaseWizardSheet* sheet);
LONG WzdGetErrorBarCalc2(WzdBaseWizardSheet* sheet);
LONG WzdGetErrorBarCalc1(WzdBaseWizardSheet* sheet);
LONG WzdGetSymbolCalc(WzdBaseWizardSheet* sheet);
LONG WzdGetGraphStyle(WzdBaseWizardSheet* sheet);
LONG WzdGetGraphType(WzdBaseWizardSheet* sheet);
void WzdGetErrorBarCalcName(WzdBaseWizardSheet* sheet, LONG id, std::string& text);
void WzdGetSymbolCalcName(WzdBaseWizardSheet* sheet, LONG id, std::string& text);
void WzdGetAngularUnitsName(WzdBaseWizardSheet* sheet, LONG id, std::string& text);
void WzdGetDataFormatName(WzdBaseWizardSheet* sheet, LONG id, std::string& text);
void WzdGetGraphTypeName(WzdBaseWizardSheet* sheet, LONG id, std::string& text);
LONG WzdSetExistingPlot(WzdBaseWizardSheet* sheet, const WzdChoices* choices);
LONG WzdGetGalleryEntry(WzdBaseWizardSheet* sheet);
LONG WzdGetGalleryPlotCount(WzdBaseWizardSheet* sheet, LONG entry);
void WzdGetGalleryPlot(WzdBaseWizardSheet* sheet, LONG entry, LONG plot, LONG* style, LONG* format, LONG* value);
