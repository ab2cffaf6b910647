/*
 * Turns the choices made in a Graph Wizard sheet into page objects: a new graph, added plots, a
 * rebuilt plot, a copied gallery style or histogram bars. LaunchGraphWizard makes the data source,
 * the finish object and the sheet, each passing into the care of the next. PrepareWizard loads the
 * sheet, in modify mode with what ReadExistingPlot finds in the plot. Finish reads the choices
 * back through ReadChoices and ApplyChoices into members that the build steps and RecordMacro
 * share. The page, graph and plot wrappers mostly borrow their handles, so ownership is given up
 * before they are destroyed.
 */
#include "wizards/graphwizard/RQWzdGraphFinish.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "engines/catalog/catalog.h"
#include "engines/graphwzd/GraphWzdWizard.h"
#include "foundation/MessageBox.h"
#include "graph/KGallery.h"
#include "graph/KGalleryBar.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageTemplateHooks.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"
#include "wizards/builder/KRWkwDataSource.h"
#include "wizards/builder/KRWzdBuilderCommon.h"
#include "wizards/builder/WzdStrings.h"
#include "worksheet/KDataView.h"

using wzd_builder::ErrorBarCalcOfCode;

namespace {

constexpr const char* kWizardDefinitionFile = "RQV7Wzds.wzp";
// Passed on as a bare name, while the definition file gets the program's directory put in front.
constexpr const char* kWizardFile = "GraphWzd.wzd";
constexpr UINT kCreateGraphCaption = 59565;

// A text as a decimal number; empty or not wholly a number gives 0.
double AngleOf(const std::string& text) {
  if (text.empty()) return 0.0;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // reject a good number.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text must be used up: "90" gives 90, while "90x" stops at the x and gives 0.
  if (end == text.c_str() || *end != 0 || errno == ERANGE) return 0.0;
  return v;
}

// Reads one attribute of the plot's tuple 0 for the given dimension. The tuple's current dimension
// is switched for the read and then put back, with 1 standing in when the earlier value was not
// positive. Tuple 0 stays selected afterwards.
LONG TupleValue(KGraphPlot& plot, LONG dimension, LONG id) {
  plot.SelectTuple(0);
  KGraphTuple& tuple = plot.GetTuple();
  const LONG previous = tuple.SetDimension(dimension);
  const auto value = static_cast<LONG>(tuple.GetAttribute(id));
  tuple.SetDimension(previous > 0 ? previous : 1);
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// RQWzdGraphFinish

RQWzdGraphFinish::RQWzdGraphFinish(WzdBaseDataSource* source, int mode, PAGEHANDLE plot, HWND pageWindow,
                                   BYTE launchValue)
    : KRWzdGraphFinish(source, mode == 1), m_bModify(mode == 2), m_nMode(mode), m_nLaunchValue(launchValue) {
  // Only modify mode has wrappers. In modes 0 and 1 the three pointers stay null, which is why
  // later code tests m_pPlot.
  if (!m_bModify) return;
  m_pPage = std::make_unique<KGraphPage>(pageWindow);
  m_pGraph = std::make_unique<KGraphGraph>();
  // Attribute 41 of a plot leads to the graph that holds it; ReadExistingPlot uses the same step.
  m_pGraph->FromHandle(*m_pPage, static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 41, 0)));
  m_pGraph->SetCurrentPlot(plot);
  m_pPlot = std::make_unique<KGraphPlot>();
  m_pPlot->Attach(m_pGraph->GetCurrentPlot().GetHandle(), m_pGraph->GetPageHandle());
}

RQWzdGraphFinish::~RQWzdGraphFinish() {
  // Ends the update begun in PrepareWizard. The hook is asked again because the bar may have gone
  // or been replaced since then, and the stored pointer must not be used in that case.
  if (m_pGallery && GetPageDialogHooks().getGalleryBar && GetPageDialogHooks().getGalleryBar() == m_pGallery)
    m_pGallery->EndUpdate();
  // The plot, graph and page belong to the document. The flags are cleared here, before the
  // unique_ptr members destroy the wrappers, so that the objects themselves stay.
  for (KGraphObject* o : {static_cast<KGraphObject*>(m_pPlot.get()), static_cast<KGraphObject*>(m_pGraph.get()),
                          static_cast<KGraphObject*>(m_pPage.get())})
    if (o) o->SetOwnsHandle(FALSE);
}

void RQWzdGraphFinish::SetWizard(WzdBaseWizardSheet* sheet) {
  KRWzdGraphFinish::SetWizard(sheet);
  // Null when the sheet is of another class; the code here works through m_pSheet and does not
  // need this pointer.
  m_pWizard = dynamic_cast<GraphWzdWizard*>(sheet);
}

// Not ready until there is a sheet as well as a source, so SetWizard has to come before Init.
BOOL RQWzdGraphFinish::IsReady() { return m_pSource && KRWzdColPickFin::Init() && m_pSheet; }

BOOL RQWzdGraphFinish::PrepareWizard() {
  if (!m_pSheet) return 0;
  if (m_bModify) HandPlotToWizard();
  // The sheet's gallery page lists the styles of the gallery bar.
  m_pGallery = GetPageDialogHooks().getGalleryBar ? GetPageDialogHooks().getGalleryBar() : nullptr;
  // BeginUpdate lends the bar's list control to the sheet; the destructor gives it back. Without a
  // bar the sheet gets a null list and no entries.
  CListCtrl* list = m_pGallery ? m_pGallery->BeginUpdate() : nullptr;
  m_pSheet->m_hGalleryList = list ? list->GetSafeHwnd() : nullptr;
  m_pSheet->m_bGalleryHasEntries = list && list->GetItemCount() > 0;
  return 1;
}

// Loads the plot's current style, format, columns and row range as the picks of plot 0, so the
// wizard opens on what the plot shows now.
void RQWzdGraphFinish::HandPlotToWizard() {
  if (!m_pPlot || !m_pPlot->IsValid() || !m_pSheet) return;
  m_nStyle = m_pSheet->m_nOpeningStyle;
  m_nDataFormat = CatalogGetPlotFormat(m_pPlot->GetHandle());
  WzdChoices record;
  ReadExistingPlot(record, m_nStyle, m_nDataFormat, *m_pPlot);
  LONG columns[256] = {};
  const int count = CatalogGetPlotColumns(m_pPlot->GetHandle(), m_nDataFormat, m_nStyle, columns, 256);
  // Starts as the whole column. The plot has one row range, so each of its columns is picked with
  // the same first and last row.
  LONG first = 0, last = kWzdWholeColumnLast;
  PlotRowLimit(m_pPlot->GetHandle(), &first, &last);
  SelectPlot(0);
  RemoveColumn(-1);
  for (int i = 0; i < count; ++i) SetColumn(i, columns[i], first, last);
  // If the sheet does not take the record, modify mode is dropped and Finish no longer goes to
  // RebuildPlot.
  if (!WzdSetExistingPlot(m_pSheet, &record)) m_bModify = FALSE;
}

// Works backwards from the plot's attributes to the wizard's calculation codes. The style and
// format come from the caller, because a gallery entry keeps its own.
void RQWzdGraphFinish::ReadExistingPlot(WzdChoices& record, LONG style, LONG format, KGraphPlot& plot) {
  record.dataFormat = format;
  const auto engineStyle = static_cast<LONG>(plot.GetAttribute(832));
  const bool xVariant = engineStyle == 15 || engineStyle == 16;
  const bool flag88 = CatalogFormatFlag88(format) != 0;
  LONG calc;
  if (CatalogIsErrorColumnFormat(format) || !CatalogIsErrorBarStyle(style)) {
    // A row end (-2: none) says the second error value is in the next column.
    calc = (TupleValue(plot, 2, 2328) != -2 || TupleValue(plot, 1, 2328) != -2) ? 2 : 1;
  } else {
    // The error settings sit on dimension 1 for engine styles 4, 11 and 15, and on dimension 2 for
    // the others.
    const LONG dimension = (engineStyle == 11 || engineStyle == 15 || engineStyle == 4) ? 1 : 2;
    const LONG kind = TupleValue(plot, dimension, 2331);
    // The same kind maps to a different code in each family: kind 250 becomes 9 with the format
    // flag, 11 for engine styles 15 and 16, and 6 otherwise. The flag is tested first, so it wins
    // over the engine style.
    if (flag88)
      calc = kind == 250 ? 9 : kind == 300 ? 7 : kind == 301 ? 8 : 3;
    else if (xVariant)
      calc = kind == 250 ? 11 : 10;
    else
      calc = kind == 250 ? 6 : kind == 300 ? 4 : kind == 301 ? 5 : 0;
  }
  // A launch value from 101 to 105 overrides what was read from the plot, within the same family:
  // 103 gives 7 with the format flag and 4 without it. Any other value keeps the result above.
  switch (m_nLaunchValue) {
    case 101: calc = flag88 ? 3 : xVariant ? 10 : 0; break;
    case 102: calc = flag88 ? 9 : xVariant ? 11 : 6; break;
    case 103: calc = flag88 ? 7 : 4; break;
    case 104: calc = flag88 ? 8 : 5; break;
    case 105: calc = 1; break;
    default: break;
  }
  record.symbolCalc = calc;
  record.errorBarCalc1 = record.errorBarCalc2 = 0;
  // Codes 1 and 2 take their errors from columns, so both error calculations stay 0 for them. This
  // test follows the launch value because that may have changed the code.
  if (calc == 0 || (calc >= 3 && calc <= 11)) {
    const LONG dimension = (engineStyle == 11 || engineStyle == 15 || engineStyle == 4) ? 1 : 2;
    record.errorBarCalc1 = ErrorBarCalcOfCode(TupleValue(plot, dimension, 2329));
    record.errorBarCalc2 = ErrorBarCalcOfCode(TupleValue(plot, dimension, 2330));
  }
  // Finds the angular units from the axis of dimension 2. These graph and page wrappers are only
  // for the lookup and let go of their handles at the end.
  if (CatalogIsPolarStyle(style)) {
    KGraphGraph graph;
    KGraphPage page;
    page.FromHandle(plot.GetPageHandle());
    graph.FromHandle(page, static_cast<PAGEHANDLE>(plot.GetAttribute(41)));
    graph.SetCurrentPlot(plot);
    if (graph.SetCurrentAxisForPlotDimension(2) == PAGE_OK) {
      KGraphAxis& axis = graph.GetCurrentAxis();
      const auto units = static_cast<LONG>(axis.GetAttribute(1135));
      double lo = 0, hi = 0;
      axis.GetMin(&lo);
      axis.GetMax(&hi);
      if (units == 2) {
        record.angularUnits = 1;
      } else if (units == 3) {
        record.angularUnits = 2;
      } else if (lo == 0 && hi == 360) {
        // Units other than 2 and 3 are told apart by range: exactly 0 to 360 is choice 0, and
        // anything else, say 0 to 180, is the custom choice 3 with both ends kept as text for
        // AngleOf to read back.
        record.angularUnits = 0;
      } else {
        record.angularUnits = 3;
        char text[64];
        std::snprintf(text, sizeof text, "%.14g", lo);
        record.startAngle = text;
        std::snprintf(text, sizeof text, "%.14g", hi);
        record.endAngle = text;
      }
    }
    graph.SetOwnsHandle(FALSE);
    page.SetOwnsHandle(FALSE);
  }
}

void RQWzdGraphFinish::ReadChoices() {
  m_nGraphType = WzdGetGraphType(m_pSheet);
  m_nStyle = WzdGetGraphStyle(m_pSheet);
  WzdChoices record;
  record.dataFormat = WzdGetDataFormat(m_pSheet);
  record.symbolCalc = WzdGetSymbolCalc(m_pSheet);
  record.errorBarCalc2 = WzdGetErrorBarCalc2(m_pSheet);
  record.errorBarCalc1 = WzdGetErrorBarCalc1(m_pSheet);
  record.angularUnits = WzdGetAngularUnits(m_pSheet);
  WzdGetCustomStartAngle(m_pSheet, record.startAngle);
  WzdGetCustomEndAngle(m_pSheet, record.endAngle);
  ApplyChoices(record);
}

// Copies a record into the members used for building. A value of -1 means not given: the symbol
// and both error calculations then keep their old values together, and so do the units with their
// angles.
void RQWzdGraphFinish::ApplyChoices(const WzdChoices& c) {
  m_nDataFormat = c.dataFormat;
  if (c.symbolCalc != -1) {
    m_nSymbolCalc = c.symbolCalc;
    m_nErrorCalc1 = c.errorBarCalc1;
    m_nErrorCalc2 = c.errorBarCalc2;
  }
  if (c.angularUnits == -1) return;
  m_nAngularUnits = c.angularUnits;
  switch (c.angularUnits) {
    case 0: m_dStartAngle = 0, m_dEndAngle = 360; break;
    case 1: m_dStartAngle = 0, m_dEndAngle = 2.0; break;
    case 2: m_dStartAngle = 0, m_dEndAngle = 400; break;
    default:
      m_dStartAngle = AngleOf(c.startAngle);
      m_dEndAngle = AngleOf(c.endAngle);
      break;
  }
}

BOOL RQWzdGraphFinish::Finish() {
  if (!m_pSheet) return FALSE;
  // A gallery style brings its own choices, read from each copied plot in BuildFromGallery, so the
  // sheet's choices are not read for it.
  const bool gallery = WzdGetGraphType(m_pSheet) == WZD_GALLERY_GRAPH_TYPE;
  if (!gallery) ReadChoices();
  KPageClientItem* pageItem = FindTargetPage();
  if (!pageItem) return FALSE;
  KGraphPage page;
  page.FromHandle(pageItem->GetPage());
  if (!page.IsValid()) return FALSE;
  auto* pageView = dynamic_cast<KPageClientItemView*>(pageItem->GetView());
  if (m_bModify && m_pPlot) {
    // An unchanged style passes 1, the value the gallery path uses to keep a plot's look; a newly
    // chosen style passes 0.
    const LONG keep = m_nStyle == m_pSheet->m_nOpeningStyle ? 1 : 0;
    RebuildPlot(page, *m_pPlot, keep, 0);
    RecordMacro("ModifyWizardPlot");
  } else if (gallery) {
    if (!BuildFromGallery(page)) return FALSE;
  } else {
    const bool adding = m_bAddToGraph != 0;
    // The undo state must be saved before the page changes; a nonzero result stops the build.
    if (pageView && pageView->SaveUndoState(adding ? wzd_text::kAddingPlot : wzd_text::kCreatingGraph) != 0)
      return FALSE;
    if (!IsComplete()) return FALSE;
    m_nPlotCounter = 0;
    SelectPlot(0);
    std::unique_ptr<KGraphGraph> graph(BuildGraph(page));
    // The plot counter passed the last plot built.
    SelectPlot(std::max(0, m_nPlotCounter - 1));
    // Nothing built (the data failed a check, which said why): the sheet
    // stays open with the picks, and nothing is recorded.
    if (!graph) return FALSE;
    if (m_bAreaDowngraded)
      ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_OK | MB_ICONERROR, kHelpTopicKeep, "%s",
                     wzd_text::kTooManyAreaCurves);
    RecordMacro(m_nMode == 1 ? "AddWizardPlot" : "CreateWizardGraph");
    // Only a graph that is new to the page is attached through attribute 267. Added plots and a
    // given target graph are on the page already.
    if (!m_bAddToGraph && !m_hTargetGraph &&
        (!graph->IsValid() || page.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle())) != PAGE_OK))
      return FALSE;
    // The page holds the graph from here on, so the wrapper gives it up before the unique_ptr
    // deletes the wrapper.
    graph->SetOwnsHandle(FALSE);
    page.SelectGraph(graph->GetHandle());
  }
  pageItem->BringToTop();
  return TRUE;
}

// Copies the chosen style's graph to the page and puts the picked data into its plots. A page item
// that was found is released on the failing and on the normal way out.
BOOL RQWzdGraphFinish::BuildFromGallery(KGraphPage& page) {
  const LONG entry = WzdGetGalleryEntry(m_pSheet);
  if (!m_pGallery) return 1;
  KPageClientItem* item = m_pGallery->FindPageItem(static_cast<int>(entry));
  KGraphGraph graph;
  if (item) graph.FromHandle(page, m_pGallery->CopyGraphToPage(item, page.GetHandle()));
  KGalleryEntry* style = m_pGallery->EntryAt(static_cast<int>(entry));
  if (!graph.IsValid() || !style) {
    if (item) m_pGallery->ReleasePageItem(item);
    return 0;
  }
  // Each plot of the style's graph takes the columns picked for it, keeping
  // its look; the gallery keeps each plot's style and format.
  for (size_t i = 0; i < style->m_plots.size(); ++i) {
    const auto plotHandle = static_cast<PAGEHANDLE>(graph.GetAttribute(583, static_cast<PAGEVALUE>(i)));
    // Ends the loop early if the copied graph has fewer plots than the entry lists.
    if (!plotHandle) break;
    graph.SetCurrentPlot(plotHandle);
    KGraphPlot plot;
    plot.Attach(plotHandle, page.GetHandle());
    WzdChoices record;
    ReadExistingPlot(record, style->m_plots[i].style, style->m_plots[i].format, plot);
    // The type and style are set here because ApplyChoices does not touch them, and they must fit
    // this plot before RebuildPlot runs.
    m_nGraphType = m_nStyle = style->m_plots[i].style;
    ApplyChoices(record);
    RebuildPlot(page, plot, 1, static_cast<int>(i));
    plot.SetOwnsHandle(FALSE);
  }
  graph.SetOwnsHandle(FALSE);
  m_pGallery->ReleasePageItem(item);
  return 1;
}

// Writes two arrays and one call. The column array has three rows (column code, first row, last
// row), and the second array tells how many of its entries belong to each plot. It relies on
// Finish having left the last built plot selected.
void RQWzdGraphFinish::RecordMacro(const char* statement) {
  CRecorder* recorder = GetActiveRecorder();
  if (!recorder || !recorder->IsRecordingActive()) return;
  const int plots = GetCurrentPlot() + 1;
  std::vector<int> counts;
  LONG total = 0;
  for (int i = 0; i < plots; ++i) {
    const int n = static_cast<int>(PlotPicks(i) ? PlotPicks(i)->codes.size() : 0);
    // Stops at the first plot without picks; the count array below gives 0 for that plot and those
    // after it.
    if (n == 0) break;
    counts.push_back(n);
    total += n;
  }
  std::string columns = "ColumnsPerPlot";
  recorder->DeclareArray(columns, 3, total);
  LONG running = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    const Picks& p = *PlotPicks(static_cast<int>(i));
    if (counts[i] == 1) {
      recorder->RecordArrayElementInt(columns, 0, p.codes[0]);
      recorder->RecordArrayElementInt(columns, 1, p.firstRows[0]);
      recorder->RecordArrayElementInt(columns, 2, p.lastRows[0]);
      continue;
    }
    // The array index runs on across plots: with 2 and 3 picks, the first plot fills entries 0 and
    // 1 and the second fills 2 to 4.
    for (size_t k = 0; k < p.codes.size(); ++k, ++running) {
      recorder->RecordArrayElement2Int(columns, 0, running, p.codes[k]);
      recorder->RecordArrayElement2Int(columns, 1, running, p.firstRows[k]);
      recorder->RecordArrayElement2Int(columns, 2, running, p.lastRows[k]);
    }
  }
  std::string perPlot = "PlotColumnCountArray";
  recorder->DeclareArray(perPlot, plots, 1);
  for (int i = 0; i < plots; ++i)
    recorder->RecordArrayElementInt(perPlot, i, static_cast<size_t>(i) < counts.size() ? counts[static_cast<size_t>(i)] : 0);
  std::string type, style, format, symbol, error1, error2, units;
  // The statement carries names, not numbers, so each code is turned into its name through the
  // sheet.
  WzdGetGraphTypeName(m_pSheet, m_nGraphType, type);
  WzdGetGraphTypeName(m_pSheet, m_nStyle, style);
  WzdGetDataFormatName(m_pSheet, m_nDataFormat, format);
  WzdGetSymbolCalcName(m_pSheet, m_nSymbolCalc, symbol);
  WzdGetErrorBarCalcName(m_pSheet, m_nErrorCalc1, error1);
  WzdGetErrorBarCalcName(m_pSheet, m_nErrorCalc2, error2);
  WzdGetAngularUnitsName(m_pSheet, m_nAngularUnits, units);
  recorder->RecordGraphWizardCall("ActiveDocument.CurrentPageItem", statement, type, style, format, columns, perPlot,
                                  symbol, error1, units, m_dStartAngle, m_dEndAngle, "", false, error2, true);
}

// ---------------------------------------------------------------------------
// RQWzdHistogramFinish

BOOL RQWzdHistogramFinish::Finish() {
  // Marks the build as a histogram; BuildPlot tests for this style.
  m_nStyle = 2201;
  return KRWzdGraphFinish::Finish();
}

// Draws the histogram with an ordinary plot style: m_nStyle is changed for the inherited call and
// set back to 2201 afterwards, so that a further call takes this branch again. Kinds 3 to 5 also
// switch the data format to 13.
KGraphGraph* RQWzdHistogramFinish::BuildPlot(KGraphPage& page, KGraphGraph* graph) {
  if (m_nStyle != 2201) return KRWzdGraphFinish::BuildPlot(page, graph);
  const bool made = graph == nullptr;
  PrepareHistogram();
  KGraphGraph* built = graph;
  // Stays -1 for the stepped lines, so attribute 824 is left alone; bars get 1000 for kinds 0 and
  // 3 and 0 for kinds 1 and 4.
  LONG width = -1;
  switch (m_nKind) {
    case 0: case 1:
      m_nStyle = 601;
      built = KRWzdGraphFinish::BuildPlot(page, graph);
      width = m_nKind == 0 ? 1000 : 0;
      break;
    case 2:
      m_nStyle = 209;
      built = KRWzdGraphFinish::BuildPlot(page, graph);
      break;
    case 3: case 4:
      m_nStyle = 801;
      m_nDataFormat = 13;
      built = KRWzdGraphFinish::BuildPlot(page, graph);
      width = m_nKind == 3 ? 1000 : 0;
      break;
    case 5:
      m_nStyle = 211;
      m_nDataFormat = 13;
      built = KRWzdGraphFinish::BuildPlot(page, graph);
      break;
    default:
      return graph;
  }
  m_nStyle = 2201;
  KGraphPlot* plot = NewPlotOf(built);
  if (plot && width >= 0) plot->SetAttribute(824, width);
  // The name, fills and axis titles are given only to a graph made here; a graph passed in keeps
  // its own.
  if (!plot || !made) return built;
  built->SetName(wzd_text::kHistogram);
  if (m_nKind == 1 || m_nKind == 4) {
    plot->SetAttribute(2051, 0x808080);
    plot->SetAttribute(2053, 0x808080);
  }
  const bool horizontal = m_nKind >= 3;
  // Horizontal kinds swap the axes: kind 4 has its bins on dimension 2 and the frequency on
  // dimension 1, kind 0 the other way round.
  const LONG bin = horizontal ? 2 : 1;
  SetAxisTitle(*built, bin, wzd_text::kBin);
  SetAxisTitle(*built, horizontal ? 1 : 2, wzd_text::kFrequency);
  if (built->SetCurrentAxisForPlotDimension(bin) == PAGE_OK) {
    built->GetCurrentAxis().SetScaleType(1);
    built->GetCurrentAxis().SetAutoRange(TRUE);
  }
  return built;
}

// ---------------------------------------------------------------------------
// Launch

WzdLaunchBlock MakeGraphWizardLaunchBlock(WzdFinish* finish, CView* view) {
  WzdLaunchBlock block;
  char module[WZD_PATH_CHARS * 2] = {};
  ::GetModuleFileNameA(nullptr, module, sizeof module);
  std::string directory = module;
  // Either slash ends the directory, so C:\App\prog.exe gives C:\App as the place of the
  // definition file.
  const size_t slash = directory.find_last_of("/\\");
  directory = slash == std::string::npos ? std::string() : directory.substr(0, slash);
  // A longer path is cut: the sheet reads no definition file.
  std::snprintf(block.definitionPath, sizeof block.definitionPath, "%s/%s", directory.c_str(), kWizardDefinitionFile);
  std::snprintf(block.wizardFile, sizeof block.wizardFile, "%s", kWizardFile);
  block.finish = finish;
  block.captionId = kCreateGraphCaption;
  block.view = view;
  block.application = AfxGetApp();
  return block;
}

// Keeps to one sheet at a time. Each failure path must free just what has no owner yet, so the
// order of the steps matters.
void LaunchGraphWizard(KDataView* view, int mode, LONG style, PAGEHANDLE plot, HWND pageWindow, WPARAM option) {
  if (gGraphWizardSheet) {
    if (gGraphWizardSheet->GetSafeHwnd()) gGraphWizardSheet->ShowWindow(SW_SHOWNORMAL);
    return;
  }
  if (!view) return;
  auto* source = new (std::nothrow) KRWkwDataSource(view, view->GetDataTable(), view->GetGridWindow());
  if (!source) return;
  // Only the low byte of the option is kept: 357 arrives as 101.
  auto* finish = new (std::nothrow) RQWzdGraphFinish(source, mode, plot, pageWindow, static_cast<BYTE>(option));
  if (!finish) {
    // No finish object exists to own the source yet, so it is deleted by hand.
    delete source;
    return;
  }
  // The sheet deletes the finish object, which deletes its data source.
  finish->m_bOwnsDataSource = 1;
  WzdLaunchBlock block = MakeGraphWizardLaunchBlock(finish, view);
  // The sheet is made in storage supplied here. If creation gives null, the raw memory and the
  // finish object are both still ours to free.
  void* memory = ::operator new(WzdSheetObjectSize(), std::nothrow);
  if (!memory) {
    delete finish;
    return;
  }
  WzdBaseWizardSheet* sheet = WzdCreateGraphWizard(memory, &block, style, mode);
  if (!sheet) {
    ::operator delete(memory);
    delete finish;
    return;
  }
  if (!sheet->GetSafeHwnd()) {
    delete sheet;  // with it the finish object and the data source
    // A pointer left to the deleted sheet would be used by the next launch.
    gGraphWizardSheet = nullptr;
    return;
  }
  gGraphWizardSheet = sheet;
  // The sheet gets the address of the global pointer together with the flag to clear it.
  sheet->m_ppOpenSheet = &gGraphWizardSheet;
  sheet->m_bClearsOpenSheet = 1;
  sheet->m_bPageSetReady = 1;
}
