/*
 * Collects a macro's smoothing choices in one dispatch object and turns them into a run of the
 * smoothing driver. The constructor's member table ties property names to fields, so setting a
 * property only stores a value, and the checks wait until Run. When there is a page view, the
 * source columns are first filled from its current plot. Run tests that the views still stand,
 * hands the columns to a CSmoother, loads the input, applies the settings and starts it. Columns
 * count from one on the macro's side and from zero in the driver.
 */
#include "automation/AutoSmoother.h"

#include <memory>

#include "automation/AutoObjects.h"
#include "engines/catalog/catalog.h"
#include "engines/page/page.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KItem.h"
#include "wizards/smooth/CSmoother.h"
#include "wizards/smooth/KColWizSmoothGuru.h"
#include "worksheet/KDataView.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

constexpr LONG kTupleRole = 2307;
constexpr LONG kTupleColumn = 2312;

// Wraps the put value as a one-argument call, so that it goes through the same conversion as a
// method argument.
double ValueDouble(const DispatchCall& c) {
  VARIANT* args[1] = {c.value};
  DispatchCall value;
  value.args = platform::DispatchArgs(args, 1);
  return value.Double(0);
}

// A one-based output column as the driver takes it.
LONG DriverOutput(LONG column) {
  // Column 3 becomes 2, 0 asks for the first empty column, and a negative number means no output.
  if (column > 0) return column - 1;
  return column == 0 ? kSmoothFirstEmpty : kSmoothNoColumn;
}

class KAutoSmoothers : public Object {
 public:
  KAutoSmoothers(KDataView* dataView, KPageClientItemView* pageView);
  void InitFromPage();

 private:
  // Private, so the object has to be made with new and cannot be deleted from outside the class.
  ~KAutoSmoothers() override = default;
  BOOL Run();

  // The views while their windows still stand (a closed worksheet or page
  // leaves this object behind).
  KDataView* LiveDataView() const;
  KPageClientItemView* LivePageView() const;

  // Made by Run and dropped after a successful one. When Run raises, it stays and the next Run
  // uses it again, as long as the data view still stands.
  std::unique_ptr<CSmoother> m_pSmoother;
  KDataView* m_pDataView;
  KPageClientItemView* m_pPageView;
  // Taken while the views are known to exist, so that their windows can be tested later without
  // touching the view pointers.
  HWND m_hDataView = nullptr;
  HWND m_hPageView = nullptr;
  PAGEHANDLE m_hPage = 0;
  // Stays 0 when the page has no smoothable plot; AddToGraph is then refused.
  PAGEHANDLE m_hCurrentGraph = 0;
  // Worked out afresh from the source columns by each Run: 2 or 3.
  LONG m_nDimension = 0;
  // One-based, with 0 for not set. Leaving Z at 0 is what selects two-dimensional smoothing.
  LONG m_nXSource = 0, m_nYSource = 0, m_nZSource = 0;
  BOOL m_bAddToGraph = FALSE;
  BOOL m_bCreateGraph = TRUE;
  // In the output columns 0 means the first empty column and -1 means none.
  LONG m_nResidual = -1, m_nPredicted = -1;
  // X and Y must be set to 0 or more before Run, and Z as well in three dimensions. In two
  // dimensions the Y grid column receives the smoothed values and Z is ignored.
  LONG m_nXGrid = -1, m_nYGrid = -1, m_nZGrid = -1;
  // A minimum and maximum that are both 0 count as not set.
  double m_dXGridMin = 0, m_dXGridMax = 0, m_dYGridMin = 0, m_dYGridMax = 0;
  SHORT m_nXIntervals = 15, m_nYIntervals = 15;
  SHORT m_nType = 2;
  double m_dProportion = 0.5;
  SHORT m_nDegree = 1;
  BOOL m_bOutlierRejection = FALSE;
  SHORT m_nBandwidth = 1;
  BOOL m_bPlotRawData = FALSE;
};

KAutoSmoothers::KAutoSmoothers(KDataView* dataView, KPageClientItemView* pageView)
    : m_pDataView(dataView),
      m_pPageView(pageView),
      m_hDataView(dataView ? dataView->GetSafeHwnd() : nullptr),
      m_hPageView(pageView ? pageView->GetSafeHwnd() : nullptr) {
  // Each of these helpers makes a handler bound to the field itself, not to a copy, so the table
  // reads and writes this object directly. A null c.value marks a read.
  auto longProperty = [](LONG& field) {
    return [&field](DispatchCall& c, VARIANT* r) {
      if (!c.value) return SetLong(r, field);
      field = ValueLong(c);
    };
  };
  auto shortProperty = [](SHORT& field) {
    return [&field](DispatchCall& c, VARIANT* r) {
      if (!c.value) return SetShort(r, field);
      field = static_cast<SHORT>(ValueLong(c));
    };
  };
  auto boolProperty = [](BOOL& field) {
    return [&field](DispatchCall& c, VARIANT* r) {
      if (!c.value) return SetBool(r, field != FALSE);
      field = ValueBool(c) ? TRUE : FALSE;
    };
  };
  auto doubleProperty = [](double& field) {
    return [&field](DispatchCall& c, VARIANT* r) {
      if (!c.value) {
        r->vt = VT_R8;
        r->dblVal = field;
        return;
      }
      field = ValueDouble(c);
    };
  };
  Members({
      {"XSourceColumn", 1, MemberKind::Property, {}, 0, longProperty(m_nXSource)},
      {"YSourceColumn", 2, MemberKind::Property, {}, 0, longProperty(m_nYSource)},
      {"ZSourceColumn", 3, MemberKind::Property, {}, 0, longProperty(m_nZSource)},
      {"ResidualColumn", 4, MemberKind::Property, {}, 0, longProperty(m_nResidual)},
      {"PredictedColumn", 5, MemberKind::Property, {}, 0, longProperty(m_nPredicted)},
      {"XGridColumn", 6, MemberKind::Property, {}, 0, longProperty(m_nXGrid)},
      {"YGridColumn", 7, MemberKind::Property, {}, 0, longProperty(m_nYGrid)},
      {"ZGridColumn", 8, MemberKind::Property, {}, 0, longProperty(m_nZGrid)},
      {"OutlierRejection", 9, MemberKind::Property, {}, 0, boolProperty(m_bOutlierRejection)},
      {"Degree", 10, MemberKind::Property, {}, 0, shortProperty(m_nDegree)},
      {"Type", 11, MemberKind::Property, {}, 0, shortProperty(m_nType)},
      {"Proportion", 12, MemberKind::Property, {}, 0, doubleProperty(m_dProportion)},
      {"XIntervals", 13, MemberKind::Property, {}, 0, shortProperty(m_nXIntervals)},
      {"YIntervals", 14, MemberKind::Property, {}, 0, shortProperty(m_nYIntervals)},
      {"AddToGraph", 15, MemberKind::Property, {}, 0, boolProperty(m_bAddToGraph)},
      {"CreateGraph", 16, MemberKind::Property, {}, 0, boolProperty(m_bCreateGraph)},
      {"XGridMin", 17, MemberKind::Property, {}, 0, doubleProperty(m_dXGridMin)},
      {"XGridMax", 18, MemberKind::Property, {}, 0, doubleProperty(m_dXGridMax)},
      {"YGridMin", 19, MemberKind::Property, {}, 0, doubleProperty(m_dYGridMin)},
      {"YGridMax", 20, MemberKind::Property, {}, 0, doubleProperty(m_dYGridMax)},
      {"Bandwidth", 21, MemberKind::Property, {}, 0, shortProperty(m_nBandwidth)},
      {"PlotRawData", 22, MemberKind::Property, {}, 0, boolProperty(m_bPlotRawData)},
      {"Run", 501, MemberKind::Method, {}, 0, [this](DispatchCall&, VARIANT* r) { SetBool(r, Run() != FALSE); }},
      {"SetSourceColumns", 502, MemberKind::Method, {"X", "Y", "Z"}, 3,
       [this](DispatchCall& c, VARIANT*) {
         m_nXSource = c.Long(0);
         m_nYSource = c.Long(1);
         m_nZSource = c.Long(2);
       }},
      {"SetOutputColumns", 503, MemberKind::Method, {"Residual", "Predicted", "XGrid", "YGrid", "ZGrid"}, 5,
       [this](DispatchCall& c, VARIANT*) {
         m_nResidual = c.Long(0);
         m_nPredicted = c.Long(1);
         m_nXGrid = c.Long(2);
         m_nYGrid = c.Long(3);
         m_nZGrid = c.Long(4);
       }},
  });
}

KDataView* KAutoSmoothers::LiveDataView() const {
  // The view may already be destroyed, so its pointer is only compared and never followed. Windows
  // can reuse a handle for a new window, which is why IsWindow alone is not enough: the handle
  // must still map to the same view object.
  if (!m_pDataView || !m_hDataView || !::IsWindow(m_hDataView)) return nullptr;
  return CWnd::FromHandlePermanent(m_hDataView) == m_pDataView ? m_pDataView : nullptr;
}

KPageClientItemView* KAutoSmoothers::LivePageView() const {
  // The same test as for the data view: a live window that still belongs to this very object.
  if (!m_pPageView || !m_hPageView || !::IsWindow(m_hPageView)) return nullptr;
  return CWnd::FromHandlePermanent(m_hPageView) == m_pPageView ? m_pPageView : nullptr;
}

void KAutoSmoothers::InitFromPage() {
  if (!m_pPageView) return;
  m_hPage = m_pPageView->GetPage();
  int dimension = 0;
  PAGEHANDLE graph = 0, plot = 0, tuple = 0;
  if (!SmoothablePlotOfPage(m_hPage, &dimension, &graph, &plot, &tuple)) return;
  // Kept even if the plot has no tuple, so a macro that names its own source columns can still add
  // to this graph.
  m_hCurrentGraph = graph;
  if (!tuple) return;
  std::vector<std::pair<LONG*, LONG>> roles;
  // The plot's format decides which roles hold a column. A Y-only plot leaves X at 0, which Run
  // accepts in two dimensions; other formats leave the source columns unset.
  switch (CatalogGetPlotFormat(plot)) {
    case kSmoothFormatXY:
      roles = {{&m_nXSource, 1}, {&m_nYSource, 2}};
      break;
    case kSmoothFormatY:
      roles = {{&m_nYSource, 2}};
      break;
    case kSmoothFormatXYZ:
      roles = {{&m_nXSource, 1}, {&m_nYSource, 2}, {&m_nZSource, 3}};
      break;
    default:
      return;
  }
  // The column attribute is read for whichever role is current on the tuple, so the role is
  // switched before each read. The previous role is put back at the end, or the page would be left
  // changed by a mere look.
  const PAGEVALUE previous = PageGetObjectAttribute(tuple, kTupleRole, 0);
  for (auto [field, role] : roles) {
    PageSetObjectAttribute(tuple, kTupleRole, role);
    *field = static_cast<LONG>(PageGetObjectAttribute(tuple, kTupleColumn, 0)) + 1;
  }
  PageSetObjectAttribute(tuple, kTupleRole, previous);
}

BOOL KAutoSmoothers::Run() {
  KDataView* dataView = LiveDataView();
  KPageClientItemView* pageView = LivePageView();
  // A kept smoother was built on the data view, so it must not outlive it.
  if (!dataView) m_pSmoother.reset();
  if (!m_pSmoother) m_pSmoother = std::make_unique<CSmoother>(dataView, nullptr);
  CSmoother& s = *m_pSmoother;
  // Columns 1, 2, 0 give two dimensions and 1, 2, 3 give three. 0, 2, 0 is also two-dimensional,
  // with the driver's X column at -1, but X cannot be left out once Z is given.
  if (m_nZSource == 0 && m_nYSource > 0 && m_nXSource >= 0)
    m_nDimension = 2;
  else if (m_nZSource > 0 && m_nYSource > 0 && m_nXSource > 0)
    m_nDimension = 3;
  else
    Raise("Invalid column selection for source data.");
  s.dimension = static_cast<int>(m_nDimension);
  s.xColumn = m_nXSource - 1;
  s.yColumn = m_nYSource - 1;
  s.zColumn = m_nZSource - 1;

  // 0 counts as wanted here, because it asks for the first empty column.
  s.wantResiduals = m_nResidual >= 0 || m_nPredicted >= 0 ? 1 : 0;
  s.predictedColumn = DriverOutput(m_nPredicted);
  s.residualColumn = DriverOutput(m_nResidual);
  // The residual and predicted columns are optional; the grid columns are not.
  if (m_nXGrid < 0 || m_nYGrid < 0 || (m_nDimension == 3 && m_nZGrid < 0))
    Raise("Invalid column selection for output data.");
  s.wantGrid = 1;
  s.xGridColumn = DriverOutput(m_nXGrid);
  if (m_nDimension == 3) {
    s.yGridColumn = DriverOutput(m_nYGrid);
    s.smoothedColumn = DriverOutput(m_nZGrid);
  } else {
    s.yGridColumn = kSmoothNoColumn;
    s.smoothedColumn = DriverOutput(m_nYGrid);
  }
  // A smoother kept from a Run that raised may still have these set.
  s.predictedWasFirstEmpty = s.residualWasFirstEmpty = s.xGridWasFirstEmpty = s.yGridWasFirstEmpty =
      s.smoothedWasFirstEmpty = 0;
  // Has to follow the dimension and source columns, and to precede the settings below.
  if (!s.LoadInput()) Raise("Invalid worksheet data.");

  SmootherSettings& settings = *s.settings;
  // With both limits 0 the settings keep the range they hold after LoadInput. A range of 0 to 10
  // replaces it, since one end differs from 0.
  if (m_dXGridMin != 0 || m_dXGridMax != 0) {
    settings.XGridMin = m_dXGridMin;
    settings.XGridMax = m_dXGridMax;
  }
  if (m_dYGridMin != 0 || m_dYGridMax != 0) {
    settings.YGridMin = m_dYGridMin;
    settings.YGridMax = m_dYGridMax;
  }
  if (m_nDegree <= 0) Raise("The degree must be a positive integer.");
  // Written as a negated range test so that a NaN, which fails every comparison, is refused too.
  if (!(m_dProportion >= 0 && m_dProportion <= 1)) Raise("The proportion must be a number between 0 and 1, inclusive.");
  if (m_nType < 0 || m_nType > SMOOTH_RUNNING_LINES || (m_nType == SMOOTH_INVERSE_DISTANCE && m_nDimension == 2))
    Raise("The method is not supported for this data.");
  if (m_nBandwidth != 1 && m_nBandwidth != 2) Raise("The bandwidth type is not supported.");
  settings.Degree = m_nDegree;
  settings.Proportion = m_dProportion;
  settings.Type = m_nType;
  settings.Bandwidth = m_nBandwidth;
  settings.OutlierRejection = m_bOutlierRejection ? 1 : 0;

  // Tests the limits that will really be used, whether given by the macro or already in the
  // settings. Equal limits fail, and Y matters only in three dimensions.
  bool grid = m_nXIntervals > 0 && settings.XGridMin < settings.XGridMax;
  if (m_nDimension == 3) grid = grid && m_nYIntervals > 0 && settings.YGridMin < settings.YGridMax;
  if (!grid) Raise("The grid settings are invalid");
  if (m_nDimension == 3) {
    settings.SurfaceXIntervals = m_nXIntervals;
    settings.SurfaceYIntervals = m_nYIntervals;
  } else {
    settings.XIntervals = m_nXIntervals;
  }

  // The page may have been closed since this object was made, so the live view is tested as well
  // as the graph.
  if (m_bAddToGraph && (!pageView || !m_hCurrentGraph)) Raise("The Add To Graph option does not apply.");
  s.currentGraph = pageView ? m_hCurrentGraph : 0;
  s.currentPageView = pageView;
  // The two options are independent bits. CreateGraph starts out TRUE, so a macro that only wants
  // to add to a graph has to turn it off.
  s.plotOptions = (m_bCreateGraph ? kSmoothCreateGraph : 0) | (m_bAddToGraph ? kSmoothAddToGraph : 0);
  s.plotRawData = m_bPlotRawData ? 1 : 0;
  s.finalRun = 1;
  if (!s.Run()) Raise("Error in smoothing data.");
  m_pSmoother.reset();
  return TRUE;
}

}  // namespace

IDispatch* NewAutoSmoothers(KDataView* dataView, KPageClientItemView* pageView) {
  auto* smoothers = new KAutoSmoothers(dataView, pageView);
  smoothers->InitFromPage();
  return smoothers;
}

IDispatch* NewPageAutoSmoothers(KPageClientItemView* pageView) {
  KPageClientItem* page = pageView ? pageView->GetPageItem() : nullptr;
  if (!page) return nullptr;
  KItem* worksheet = nullptr;
  KItem* excel = nullptr;
  // The native worksheet is preferred and the Excel one is used only in its absence. Data without
  // an open KDataView gives null.
  page->GetDataItem(worksheet, excel);
  KItem* data = worksheet ? worksheet : excel;
  auto* view = data ? dynamic_cast<KDataView*>(data->GetView()) : nullptr;
  return view ? NewAutoSmoothers(view, pageView) : nullptr;
}
