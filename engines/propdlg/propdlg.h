// The property dialogs of graph page objects: the Graph Properties sheet
// (plots, axes, the graph), the Object Properties sheet (lines, boxes,
// ellipses, groups), the text dialogs, and the answers whether a page of
// them can open.
//
// The program calls the module by ordinal; each ordinal is answered by one
// named function:
//
//   module      ordinal  function                    arguments -> result
//   graph       6        PropGraphProperties         view, page window, tab, 0, recorder -> 0, or 100 to 105 for the Graph Wizard
//   graph       7        PropShowGraphProperties     page window, view, page window, tab, 0 -> nonzero when it can open
//   graph       -        PropHasGraphPropertyPage    view, page window, tab, 0 -> nonzero when that page can open
//   object      1        PropObjectProperties        page, view, page window, tab, recorder
//   object      -        PropHasObjectPropertyPage   page, tab, recorder -> nonzero when that page can open
//   text        5        PropTextProperties          view, page window, mode, block {12, text, graph}, recorder
//   text        8        PropEditText                page window, text, mode, recorder
//   text        10       PropTextOptions             page window, recorder
//   graph       5        PropAlignObjects            view, page window, 0, recorder
//   graph       8        PropFunctionProperties      view, page window, mode, recorder
//
// Not built: PropInsertGraphicCells, PropSheet and the data density meter
// (PropDensity...); the program treats them as absent.
//
// Graph tab codes (the page the sheet opens on; any other code opens Plots):
//
//   0, 0x8000                          Graph (title, legend, background)
//   0x8002 .. 0x8011, 0x800A, 0x8003   Plots (the plot the selection names, else the current plot)
//     0x8005 symbols, 0x8006 and 0x8002 lines, 0x8007 and 0x8003 fills,
//     0x8004 error bars: the keyboard starts in that group
//   0x8100 .. 0x81FF, 0x800E           Axes (the selected axis, else the current axis)
//     0x8101 the scale, 0x8103 tick labels, 0x8104 ticks, 0x800E grid lines
//
// Object tab codes: 1 Fill, 2 Line, 8 Size and Position, 0 the first page
// the selection has.
//
// Text modes: 2 a text of a graph, 3 a text on the page, 16 a legend; the
// block names the text (second field) and its graph (third).
//
// Every dialog works on the page through the page engine and changes
// nothing until OK or Apply; Cancel before Apply leaves the page as it was.
// The caller saves the undo state before it calls, so what one dialog
// changes is one undo step. While a recorder records, each change is
// written as the statements that make it again through the automation
// objects.
#pragma once

#include <string>

#include "engines/page/page.h"
#include "platform/core/windef.h"

class CView;

// The recorder the program hands in: statements are written only while it
// records.
class PropRecorder {
 public:
  virtual ~PropRecorder() = default;
  virtual bool IsRecording() = 0;
  // One statement (no line end).
  virtual void Statement(const std::string& statement) = 0;
  // "Dim <name> As Object", only the first time in a recording; the name
  // to use (another when the name is taken by another kind of variable).
  virtual std::string DeclareObject(const std::string& name) = 0;
  // "Dim <name>()" the first time, then "Redim <name>(<upper>)"; the name to use.
  virtual std::string DeclareArray(const std::string& name, LONG upper) = 0;
};

// Answers of PropGraphProperties: the user asked for the Graph Wizard on the
// current plot.
constexpr int kPropAskGraphWizard = 100;

int PropGraphProperties(CView* view, HWND pageWindow, int tab, int reserved, PropRecorder* recorder);
BOOL PropHasGraphPropertyPage(CView* view, HWND pageWindow, int tab, int reserved);
BOOL PropShowGraphProperties(HWND pageWindow, CView* view, HWND pageWindow2, int tab, int reserved);

void PropObjectProperties(PAGEHANDLE page, CView* view, HWND pageWindow, int tab, PropRecorder* recorder);
BOOL PropHasObjectPropertyPage(PAGEHANDLE page, int tab, PropRecorder* recorder);

void PropTextProperties(CView* view, HWND pageWindow, int mode, const LONG block[3], PropRecorder* recorder);
void PropEditText(HWND pageWindow, PAGEHANDLE text, int mode, PropRecorder* recorder);
// The format of the selected texts, or with nothing selected that of new
// texts (the first text of the page engine's defaults document).
void PropTextOptions(HWND pageWindow, PropRecorder* recorder);

// The Align dialog over the selected objects that stand on the page: each
// direction lined up by edges or centres, or spread with even gaps, against
// the selection's bounds or the paper.
void PropAlignObjects(CView* view, HWND pageWindow, int reserved, PropRecorder* recorder);

// The Linear Regression dialog over the plots of the current graph (mode
// 0), or of the graph whose regression line was double-clicked (modes 1
// and 2, that line's plot first): the straight lines fitted to each plot's
// points that it draws (its regression word 794, as the graph styles set
// it): the line, its 95% confidence and prediction bands, one through each
// curve or one through all the points, and the range of x they are drawn
// over. 3-D and polar graphs take none.
void PropFunctionProperties(CView* view, HWND pageWindow, int mode, PropRecorder* recorder);

// The dialog templates and texts, registered with the program's module once.
void PropEnsureResources();
