/*
 * Gives a page the size, margins, graph places and look of a layout page. ArrangeGraphsByLayout
 * opens the layout and shields the recorder and the current items; ArrangePageByLayout walks the
 * layout's graphs through an engine callback, which matches each to the nearest free page graph
 * and copies it down through texts, lines, plots and axes. Many attributes depend on a selector
 * held in the engine object, so the copiers save it, step it alike on both objects and put it
 * back. Lists are read by index until a handle of 0 comes back.
 */
#include "graph/KGraphLayout.h"

#include <limits>

#include "foundation/Settings.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "graph/KPageTemplateHooks.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/afx/afxwin.h"
#include "recorder/CRecorder.h"

namespace {

// A handle an attribute answers, 0 when the object has none (or the id is
// not one of the object's).
PAGEHANDLE HandleOf(PAGEHANDLE object, LONG id, PAGEVALUE in = 0) {
  if (!object) return 0;
  PAGEVALUE v = PageGetObjectAttribute(object, id, in);
  // The status belongs to the latest engine call, so it is read before another call is made.
  if (PageGetLastStatus() != PAGE_OK) return 0;
  return static_cast<PAGEHANDLE>(v);
}

// A failed read is not told apart here; where that matters the caller asks PageGetLastStatus
// straight after, as SetFlag does.
LONG IntOf(PAGEHANDLE object, LONG id, PAGEVALUE in = 0) {
  return static_cast<LONG>(PageGetObjectAttribute(object, id, in));
}

void CopyInt(PAGEHANDLE from, PAGEHANDLE to, LONG id) {
  PAGEVALUE v = PageGetObjectAttribute(from, id, 0);
  if (PageGetLastStatus() == PAGE_OK) PageSetObjectAttribute(to, id, static_cast<LONG>(v));
}

// Sets or clears bits of a flag word: as an option word where the engine
// keeps the attribute as one, else by reading and writing the whole word.
void SetFlag(PAGEHANDLE object, LONG id, LONG mask, bool on) {
  if (PageGetAttributeType(id) == PAGE_TYPE_OPTIONS) {
    // The low bits say what happens to the mask: 0x2000 goes out as 0x2001 to set and as 0x2002 to
    // clear. A mask must therefore not contain bits 1 or 2 itself.
    PageSetObjectAttribute(object, id, mask | (on ? 1 : 2));
    return;
  }
  LONG word = IntOf(object, id);
  if (PageGetLastStatus() != PAGE_OK) return;
  PageSetObjectAttribute(object, id, on ? (word | mask) : (word & ~mask));
}

void CopyLineLayout(PAGEHANDLE from, PAGEHANDLE to) { CopyInt(from, to, 1537); }
void CopyFillLayout(PAGEHANDLE from, PAGEHANDLE to) { CopyInt(from, to, 2062); }
void CopySymbolLayout(PAGEHANDLE from, PAGEHANDLE to) {
  CopyInt(from, to, 1801);
  CopyInt(from, to, 1793);
}

void CopyTextLayout(PAGEHANDLE from, PAGEHANDLE to) {
  if (!from || !to) return;
  // Flag 0x2000 decides which values are copied, two doubles in 1300 and 1301 or a LONG pair in
  // 1299; the target's flag is switched to match before they are written.
  if (IntOf(from, 1285) & 0x2000) {
    SetFlag(to, 1285, 0x2000, true);
    for (LONG id : {1300, 1301}) {
      double v = 0;
      if (PageGetObjectAttribute(from, id, reinterpret_cast<PAGEVALUE>(&v)) == PAGE_OK)
        PageSetObjectAttribute(to, id, reinterpret_cast<PAGEVALUE>(&v));
    }
  } else {
    SetFlag(to, 1285, 0x2000, false);
    LONG pair[2] = {0, 0};
    if (PageGetObjectAttribute(from, 1299, reinterpret_cast<PAGEVALUE>(pair)) == PAGE_OK)
      PageSetObjectAttribute(to, 1299, reinterpret_cast<PAGEVALUE>(pair));
  }
  LONG sourceSize = IntOf(from, 1283), targetSize = IntOf(to, 1283);
  // The size goes over as a ratio in thousandths: source 120 and target 160 give 750. The cast to
  // double keeps the fraction, and a target size of 0 is passed over because it would be the
  // divisor.
  if (targetSize != 0)
    PageSetObjectAttribute(to, 1336, static_cast<LONG>(static_cast<double>(sourceSize) / targetSize * 1000.0));
}

// Sets a selector (an index the following reads and writes refer to) on
// both objects.
void SelectBoth(PAGEHANDLE a, PAGEHANDLE b, LONG id, LONG value) {
  PageSetObjectAttribute(a, id, value);
  PageSetObjectAttribute(b, id, value);
}

// For each value first..last of a selector on both objects, the line the
// selector picks (lineId) is copied; both selectors get their values back.
void CopySelectedLines(PAGEHANDLE a, PAGEHANDLE b, LONG selector, LONG lineId, LONG first, LONG last) {
  // The two objects can stand on different values, so each one's selector is remembered
  // separately.
  LONG keepA = IntOf(a, selector), keepB = IntOf(b, selector);
  for (LONG v = first; v <= last; ++v) {
    SelectBoth(a, b, selector, v);
    PAGEHANDLE la = HandleOf(a, lineId), lb = HandleOf(b, lineId);
    if (la && lb) CopyLineLayout(la, lb);
  }
  PageSetObjectAttribute(a, selector, keepA);
  PageSetObjectAttribute(b, selector, keepB);
}

void CopyAxisLayout(PAGEHANDLE a, PAGEHANDLE b) {
  for (LONG id : {1107, 1124, 1136, 1137}) {
    PAGEHANDLE ta = HandleOf(a, id), tb = HandleOf(b, id);
    if (ta && tb) CopyTextLayout(ta, tb);
  }
  CopySelectedLines(a, b, 1034, 1035, 1, 8);
  LONG setA = IntOf(a, 1108), setB = IntOf(b, 1108);
  for (LONG set = 1; set <= 2; ++set) {
    // 1063, 1070 and the text of 1057 are copied once for each value of 1108, so the selection has
    // to come before the reads.
    SelectBoth(a, b, 1108, set);
    CopyInt(a, b, 1063);
    CopyInt(a, b, 1070);
    PAGEHANDLE ta = HandleOf(a, 1057), tb = HandleOf(b, 1057);
    if (ta && tb) CopyTextLayout(ta, tb);
  }
  PageSetObjectAttribute(a, 1108, setA);
  PageSetObjectAttribute(b, 1108, setB);
  CopyInt(a, b, 1083);
  CopyInt(a, b, 1084);
}

// The regression-line texts of a plot (2580 and 2581 of the line object
// 787 answers): the target's, and the target's tuples' texts that differ
// from them, take the source's look.
void CopyRegressionTexts(PAGEHANDLE s, PAGEHANDLE t) {
  PAGEHANDLE rs = HandleOf(s, 787), rt = HandleOf(t, 787);
  if (!rs || !rt) return;
  for (LONG id : {2580, 2581}) {
    PAGEHANDLE ts = HandleOf(rs, id), tt = HandleOf(rt, id);
    if (ts && tt) CopyTextLayout(ts, tt);
    LONG tuples = IntOf(t, 844);
    for (LONG n = 0; n < tuples; ++n) {
      PAGEHANDLE tuple = HandleOf(t, 843, n);
      PAGEHANDLE text = HandleOf(tuple, id);
      if (text && text != tt && ts) CopyTextLayout(ts, text);
    }
  }
}

void CopyPlotLayout(PAGEHANDLE s, PAGEHANDLE t, std::vector<PAGEHANDLE>& handledAxes) {
  CopyFillLayout(s, t);
  CopySymbolLayout(s, t);
  // 786 and 814 pick the plot's drop and regression lines; where the engine
  // keeps them as the plot's own settings they get their values back.
  LONG keep786[2] = {IntOf(s, 786), IntOf(t, 786)};
  LONG keep814[2] = {IntOf(s, 814), IntOf(t, 814)};
  // Where these are option words, writing 1, 2, 3 would change settings instead of moving a
  // selection, so the loops below are skipped.
  const bool selectors = PageGetAttributeType(786) != PAGE_TYPE_OPTIONS;
  if (selectors) {
    SelectBoth(s, t, 786, 0);
    SelectBoth(s, t, 814, 0);
  }
  CopyLineLayout(s, t);
  if (selectors) {
    for (LONG h = 1; h <= 10; ++h) {
      SelectBoth(s, t, 786, h);
      CopyLineLayout(s, t);
      CopyRegressionTexts(s, t);
    }
    for (LONG i = 1; i <= 3; ++i) {
      SelectBoth(s, t, 814, i);
      CopyLineLayout(s, t);
    }
    PageSetObjectAttribute(s, 786, keep786[0]);
    PageSetObjectAttribute(t, 786, keep786[1]);
    PageSetObjectAttribute(s, 814, keep814[0]);
    PageSetObjectAttribute(t, 814, keep814[1]);
  } else {
    CopyRegressionTexts(s, t);
  }
  LONG dimS = IntOf(s, 776), dimT = IntOf(t, 776);
  PAGEHANDLE lastSource = 0;
  for (LONG d = 1; d <= 3; ++d) {
    SelectBoth(s, t, 776, d);
    PAGEHANDLE target = HandleOf(t, 777);
    // A plot with no axis for dimension 3 ends the loop there; the selected dimensions are still
    // put back below.
    if (!target) break;
    // A dimension the source lacks takes the last axis found: a layout plot with axes for 1 and 2
    // lends the second to dimension 3 of the target.
    if (PAGEHANDLE source = HandleOf(s, 777)) lastSource = source;
    if (!lastSource) continue;
    bool handled = false;
    // Plots of one graph can share axes, as KGraphGraph::AddPlot arranges, so an axis keeps the
    // look given by the first plot that reached it.
    for (PAGEHANDLE a : handledAxes) handled = handled || a == target;
    if (handled) continue;
    CopyAxisLayout(lastSource, target);
    handledAxes.push_back(target);
  }
  PageSetObjectAttribute(s, 776, dimS);
  PageSetObjectAttribute(t, 776, dimT);
}

// Handed to VisitLayoutGraph as client data; it carries the pairings from one call to the next and
// has to outlive the walk.
struct WalkContext {
  int visits = 0;
  PAGEHANDLE layoutPage = 0;
  PAGEHANDLE page = 0;
  std::vector<PAGEHANDLE> used;
};

LONG VisitLayoutGraph(PAGEHANDLE graph, LONG, PAGEVALUE clientData) {
  auto* ctx = reinterpret_cast<WalkContext*>(clientData);
  // Counted before the match, so a layout graph that finds no partner is included.
  ++ctx->visits;
  PAGEHANDLE partner = MatchLayoutGraphs(ctx->page, graph, ctx->used);
  if (!partner) return 1;
  CopyGraphLayout(graph, partner);
  // The copy has moved the partner, and its new centre could win again for the next layout graph
  // if it were not listed as used.
  ctx->used.push_back(partner);
  return 0;
}

}  // namespace

int CountPageGraphs(PAGEHANDLE page) {
  int n = 0;
  while (page && HandleOf(page, 283, n)) ++n;
  return n;
}

PAGEHANDLE MatchLayoutGraphs(PAGEHANDLE page, PAGEHANDLE layoutGraph, const std::vector<PAGEHANDLE>& used) {
  auto centre = [](PAGEHANDLE g, double* x, double* y) {
    RECT r{0, 0, 0, 0};
    // A failed read leaves the rectangle at zero, which puts the centre at the origin.
    PageGetObjectAttribute(g, 11, reinterpret_cast<PAGEVALUE>(&r));
    *x = static_cast<LONG>((static_cast<long long>(r.left) + r.right) / 2);
    *y = static_cast<LONG>((static_cast<long long>(r.top) + r.bottom) / 2);
  };
  double lx = 0, ly = 0;
  centre(layoutGraph, &lx, &ly);
  double best = std::numeric_limits<double>::infinity();
  PAGEHANDLE winner = 0;
  for (LONG i = 0;; ++i) {
    PAGEHANDLE g = HandleOf(page, 283, i);
    if (!g) break;
    bool taken = false;
    for (PAGEHANDLE u : used) taken = taken || u == g;
    if (taken) continue;
    double x = 0, y = 0;
    centre(g, &x, &y);
    // The squared distance is enough to compare: from 0, 0 a centre at 300, 400 scores 250000 and
    // loses to one at 100, 0 with 10000.
    double d = (x - lx) * (x - lx) + (y - ly) * (y - ly);
    if (d < best) {
      best = d;
      winner = g;
    }
  }
  return winner;
}

void CopyGraphLayout(PAGEHANDLE l, PAGEHANDLE p) {
  RECT r{0, 0, 0, 0};
  if (PageGetObjectAttribute(l, 11, reinterpret_cast<PAGEVALUE>(&r)) == PAGE_OK)
    PageSetObjectAttribute(p, 11, reinterpret_cast<PAGEVALUE>(&r));
  PageSetObjectAttribute(p, 158, 0);
  PAGEHANDLE lt = HandleOf(l, 594), pt = HandleOf(p, 594);
  if (lt && pt) CopyTextLayout(lt, pt);
  LONG flags = IntOf(l, 597);
  SetFlag(p, 597, 0x10000, (flags & 0x10000) != 0);
  SetFlag(p, 597, 4, (flags & 4) != 0);
  if (flags & 4) {
    PAGEHANDLE last = 0;
    for (LONG i = 0;; ++i) {
      PAGEHANDLE target = HandleOf(p, 596, i);
      if (!target) break;
      // Further texts on the page reuse the last one found: with one in the layout and three on
      // the page, all three take its look.
      if (PAGEHANDLE source = HandleOf(l, 596, i)) last = source;
      if (last) CopyTextLayout(last, target);
    }
  }
  CopySelectedLines(l, p, 522, 523, 1, 5);
  // Kept for the whole graph and not per plot, so that a shared axis is recognised when a later
  // plot reaches it.
  std::vector<PAGEHANDLE> handledAxes;
  PAGEHANDLE lastPlot = 0;
  for (LONG i = 0;; ++i) {
    PAGEHANDLE target = HandleOf(p, 583, i);
    if (!target) break;
    // With two plots in the layout graph and four in the page graph, those at index 2 and 3 both
    // take after the layout's index 1.
    if (PAGEHANDLE source = HandleOf(l, 583, i)) lastPlot = source;
    if (lastPlot) CopyPlotLayout(lastPlot, target, handledAxes);
  }
  PageSetObjectAttribute(p, 159, 0);
}

int ArrangePageByLayout(PAGEHANDLE layoutPage, PAGEHANDLE page) {
  if (!layoutPage || !page) return 0;
  // Checked before anything is written, so an answer of -1 means the page is unchanged.
  if (CountPageGraphs(layoutPage) < CountPageGraphs(page)) return -1;
  RECT r{0, 0, 0, 0};
  if (PageGetPageAttribute(layoutPage, 11, reinterpret_cast<PAGEVALUE>(&r)) == PAGE_OK)
    PageSetPageAttribute(page, 11, reinterpret_cast<PAGEVALUE>(&r));
  for (LONG id : {259, 260, 261, 262}) PageSetPageAttribute(page, id, PageGetPageAttribute(layoutPage, id, 0));
  WalkContext ctx;
  ctx.layoutPage = layoutPage;
  ctx.page = page;
  PAGEVALUE before = PageGetPageAttribute(layoutPage, 29, 0);
  PageSetPageAttribute(layoutPage, 29, reinterpret_cast<PAGEVALUE>(&ctx));
  PageSetPageAttribute(layoutPage, 278, reinterpret_cast<PAGEVALUE>(&VisitLayoutGraph));
  // ctx lives in this stack frame, so its address must not stay in the layout page once the walk
  // is over.
  PageSetPageAttribute(layoutPage, 29, before);
  return ctx.visits;
}

int ArrangeGraphsByLayout(KPageClientItemView* view, KNotebookDoc* layoutDoc, const std::string& name, BOOL record) {
  KNBDirectoryEntry* entry = layoutDoc ? layoutDoc->FindEntry(name) : nullptr;
  if (!entry || entry->m_strName != name) return 0;
  CRecorder* recorder = record ? GetActiveRecorder() : nullptr;
  BYTE recording = recorder ? recorder->m_bRecording : 0;
  if (recorder) recorder->m_bRecording = 0;

  // Opening the layout changes the notebooks' current items.
  KNotebookHost* host = GetNotebookHost();
  KNotebookDoc* active = host->GetActiveDocument();
  KItem* current = active ? active->GetCurrentItem() : nullptr;
  // Called on both ways out after the layout was tried. The document comes before its item, and
  // each is set only if it has changed.
  auto restore = [&] {
    if (host->GetActiveDocument() != active) host->SetActiveDocument(active);
    if (active && current && active->GetCurrentItem() != current) active->SetCurrentItem(current, TRUE);
    if (recorder) recorder->m_bRecording = recording;
  };

  // A layout page the user has open stays open, with its changes.
  const BOOL wasOpen = entry->IsOpen();
  KItem* item = nullptr;
  // The entry's type is tested before opening, so an entry of another type is not opened and item
  // stays null.
  auto* layout = entry->m_nType == NBE_GRAPH_PAGE && layoutDoc->OpenEntry(entry, &item, FALSE) == 1
                     ? dynamic_cast<KPageClientItem*>(item)
                     : nullptr;
  if (!layout) {
    // The entry opened but gave no page item; it is closed only if this call opened it.
    if (item && !wasOpen) item->Close(FALSE);
    restore();
    return 0;
  }
  PAGEHANDLE page = view ? view->GetPage() : 0;
  int visited = ArrangePageByLayout(layout->GetPage(), page);
  if (visited == -1) {
    AfxMessageBox(
        "Number of graphs on the page exceeds the graphs on this layout.  Select a layout that has at least the "
        "same number of graphs.");
  }
  if (!wasOpen) layout->Close(FALSE);
  // Comes after the close, so that closing cannot leave another item current, and before the
  // recording below, which needs the recorder's flag back.
  restore();
  if (visited > 0 && view && view->GetPageWindow()) ::InvalidateRect(view->GetPageWindow(), nullptr, TRUE);
  if (visited > 0 && view) {
    if (KPageClientItem* own = view->GetPageItem()) own->SetModified(TRUE);
  }
  if (visited != -1 && recorder && recorder->IsRecordingActive())
    recorder->RecordMethodWithTwoArgs(kwActivePageItem, kwApplyLayoutTemplate, name, true,
                                      layoutDoc->GetPathName().GetString(), true);
  return visited;
}

int ApplyArrangeSetting(KPageClientItemView* view) {
  char name[260] = "";
  GetIniString("pagew", "ArrangeGraph Setting", "", name, sizeof name);
  return ArrangeGraphsByLayout(view, LayoutNotebook(), name, TRUE);
}
