/*
 * Wraps one graph of a page: creates it, points one plot and one axis wrapper at parts of it, and
 * adds plots and axes or removes an axis. Getters and setters re-point m_plot and m_axis, so a
 * reference got from them changes its target with a later call. The dimension selected on a plot
 * decides which axis attribute 777 refers to, so methods select it first, and AddPlot and AddAxis
 * put it back. KCommonGraph adds a starting rectangle and the axis titles.
 */
#include <new>

#include "foundation/KError.h"
#include "graph/GraphStrings.h"
#include "graph/KGraphObject.h"

KGraphGraph::KGraphGraph(KGraphPage& page, LONG codeA, LONG codeB, LONG style) {
  // Masking keeps a negative code from spilling into the other half; codes 2 and 3 pack to
  // 0x00030002.
  LONG code = static_cast<LONG>(((static_cast<DWORD>(codeB) & 0xFFFF) << 16) | (static_cast<DWORD>(codeA) & 0xFFFF));
  if (page.SetAttribute(277, code) != PAGE_OK) return;
  PAGEHANDLE graph = static_cast<PAGEHANDLE>(page.GetAttribute(274, PAGE_KIND_GRAPH));
  if (!graph) return;
  KGraphObject::Attach(graph, page.GetPageHandle());
  page.SetAttribute(296, static_cast<LONG>(graph));
  // The base Attach leaves ownership as it was, so it is set here; from then on Release deletes
  // the graph.
  m_bOwnsHandle = TRUE;
  SetAttribute(832, style);
  AttachMembers();
  m_plot.Refresh();
}

KGraphGraph::~KGraphGraph() {
  m_plot.Release();
  m_axis.Release();
}

void KGraphGraph::AttachMembers() {
  // Both wrappers start on the graph's own handle; the getters and setters below move them to a
  // particular plot or axis.
  m_plot.Attach(m_hObject, m_hPage);
  m_axis.Attach(m_hObject, m_hPage);
}

void KGraphGraph::FromHandle(KGraphPage& page, PAGEHANDLE graph) {
  KGraphObject::Attach(graph, page.GetPageHandle());
  AttachMembers();
}

KGraphPlot& KGraphGraph::GetCurrentPlot() {
  m_plot.Attach(static_cast<PAGEHANDLE>(GetAttribute(587)), m_hPage);
  return m_plot;
}

KGraphAxis& KGraphGraph::GetCurrentAxis() {
  GetCurrentPlot();
  m_axis.Attach(static_cast<PAGEHANDLE>(m_plot.GetAttribute(777)), m_hPage);
  return m_axis;
}

LONG KGraphGraph::SetCurrentPlot(PAGEHANDLE plot) {
  LONG st = SetAttribute(587, static_cast<LONG>(plot));
  if (st == PAGE_OK) m_plot.Attach(static_cast<PAGEHANDLE>(GetAttribute(587)), m_hPage);
  return st;
}

LONG KGraphGraph::SetCurrentAxis(PAGEHANDLE axis) {
  LONG st = SetAttribute(588, static_cast<LONG>(axis));
  if (st == PAGE_OK) {
    m_axis.Attach(axis, m_hPage);
    m_plot.Attach(static_cast<PAGEHANDLE>(GetAttribute(587)), m_hPage);
  }
  return st;
}

LONG KGraphGraph::SetCurrentAxisForPlotDimension(LONG d) {
  m_plot.SetDimension(d);
  return SetCurrentAxis(static_cast<PAGEHANDLE>(m_plot.GetAttribute(777)));
}

LONG KGraphGraph::AddPlot(KGraphPlot* plot) {
  LONG type = static_cast<LONG>(GetAttribute(513));
  int dims = type == 1 ? 2 : type == 2 ? 3 : 0;
  if (!dims || !plot) {
    if (!dims) KError(kErrorInternal, __FILE__, __LINE__);
    delete plot;
    return dims ? PAGE_E_BADARG : PAGE_E_GRAPHTYPE;
  }
  LONG remembered = 0;
  for (int d = 1; d <= dims; ++d) {
    LONG previous = m_plot.SetDimension(d);
    // Later passes answer the dimension this loop set itself, so only the first answer is the one
    // to restore.
    if (d == 1) remembered = previous;
    plot->SetDimension(d);
    plot->SetAttribute(777, m_plot.GetAttribute(777));
  }
  if (remembered > 0) m_plot.SetDimension(remembered);
  LONG st = SetAttribute(514, static_cast<LONG>(plot->GetHandle()));
  // The graph has taken the plot over; if the wrapper still owned it, the delete below would
  // remove it from the engine.
  if (st == PAGE_OK) plot->SetOwnsHandle(FALSE);
  delete plot;
  return st;
}

LONG KGraphGraph::AddAxis(KGraphAxis* axis) {
  if (!axis) return PAGE_E_BADARG;
  LONG d = static_cast<LONG>(axis->GetAttribute(1026));
  LONG previous = m_plot.SetDimension(d);
  LONG st = SetAttribute(526, static_cast<LONG>(axis->GetHandle()));
  if (st == PAGE_OK) {
    m_plot.SetAttribute(777, static_cast<LONG>(axis->GetHandle()));
    axis->SetOwnsHandle(FALSE);
  }
  if (previous > 0) m_plot.SetDimension(previous);
  delete axis;
  return st;
}

LONG KGraphGraph::ResetPlotSelection() {
  PAGEVALUE current = GetAttribute(587);
  LONG count = 0;
  while (GetAttribute(583, count) != 0) ++count;
  // Written back after the walk over 583, so that the write to 515 meets the same current plot as
  // before.
  SetAttribute(587, current);
  if (count == 0) return PAGE_E_BADARG;
  return SetAttribute(515, 0);
}

LONG KGraphGraph::RemoveCurrentAxis() {
  LONG d = static_cast<LONG>(m_axis.GetAttribute(1026));
  PAGEVALUE current = GetAttribute(588);
  if (!current || !GetAttribute(584, 0)) return PAGE_E_BADARG;
  PAGEVALUE found = 0;
  for (LONG i = 0;; ++i) {
    PAGEVALUE axis = GetAttribute(584, i);
    if (!axis) break;
    // Another axis of the same dimension has to take over the plots that use the current one;
    // without such an axis nothing is removed.
    if (axis != current && PageGetObjectAttribute(static_cast<PAGEHANDLE>(axis), 1026, 0) == d) {
      found = axis;
      break;
    }
  }
  if (!found) return PAGE_E_BADARG;
  PAGEVALUE keep = GetAttribute(587);
  for (LONG i = 0;; ++i) {
    PAGEHANDLE plot = static_cast<PAGEHANDLE>(GetAttribute(583, i));
    if (!plot) break;
    // This wrapper only borrows the plot, so its destruction at the end of each pass leaves the
    // plot in place.
    KGraphPlot member;
    member.Attach(plot, m_hPage);
    member.SetDimension(d);
    if (member.GetAttribute(777) == current) member.SetAttribute(777, found);
  }
  SetAttribute(587, keep);
  return SetAttribute(527, 0);
}

KCommonGraph::KCommonGraph(KGraphPage& page, LONG codeA, LONG codeB, LONG style)
    : KGraphGraph(page, codeA, codeB, style) {
  if (!IsValid()) return;
  SetAttribute519(0);
  // Top is the larger number because y grows upwards here: a square of 5000 centred on 0, 0.
  SetRect(RECT{-2500, 2500, 2500, -2500});
  LONG n = static_cast<LONG>(GetAttribute(580));
  if (n != 2 && n != 3) return;
  static const UINT titles[] = {kStrXData, kStrYData, kStrZData};
  for (LONG i = 1; i <= n; ++i) {
    if (SetCurrentAxisForPlotDimension(i) != PAGE_OK) {
      KError(kErrorInternal, __FILE__, __LINE__);
      // Deletes the new graph, so a caller finds IsValid false after a failure.
      Release();
      return;
    }
    try {
      m_axis.SetTitle(GraphString(titles[i - 1]));
    } catch (const std::bad_alloc&) {
      KError(kErrorMemory, __FILE__, __LINE__);
      Release();
      return;
    } catch (...) {
      KError(kErrorInternal, __FILE__, __LINE__);
      Release();
      return;
    }
  }
}
