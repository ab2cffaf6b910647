/*
 * Drives a plot through numbered attributes and keeps five facet objects bound to the same handle
 * and page as the plot itself. Data comes in by SetDataColumns, which resets first, or by
 * AddDataColumns, which appends a tuple; both end in MapDataColumns, which writes the columns
 * through the tuple facet. The plot has a current tuple and a current dimension, so order matters:
 * a setter acts on whatever was selected last.
 */
#include <utility>

#include "graph/KGraphObject.h"

KGraphPlot::KGraphPlot(LONG plotType, LONG plotStyle, const KGraphObject& container)
    : KGraphObject(PAGE_KIND_PLOT, container) {
  // An invalid plot stops here with its facets unattached, so callers test IsValid() before using
  // it.
  if (!IsValid()) return;
  SetTypeAndStyle(plotType, plotStyle);
  AttachFacets();
  Refresh();
}

KGraphPlot::~KGraphPlot() {
  // Members go first, in reverse order; none of them owns the plot.
  m_function.Release();
  m_symbol.Release();
  m_tuple.Release();
  m_solid.Release();
  m_line.Release();
}

void KGraphPlot::AttachFacets() {
  m_tuple.Attach(m_hObject, m_hPage);
  m_symbol.Attach(m_hObject, m_hPage);
  m_solid.Attach(m_hObject, m_hPage);
  m_line.Attach(m_hObject, m_hPage);
  m_function.Attach(m_hObject, m_hPage);
}

// The facets are rebound after the base call, so they take the handles the plot holds by then.
int KGraphPlot::Attach(PAGEHANDLE handle, PAGEHANDLE page) {
  int kind = KGraphObject::Attach(handle, page);
  AttachFacets();
  return kind;
}

LONG KGraphPlot::SetTypeAndStyle(LONG type, LONG style) {
  LONG st = SetAttribute(769, type);
  if (st != PAGE_OK) return st;
  return SetAttribute(832, style);
}

LONG KGraphPlot::ResetData() {
  LONG st = SetAttribute(774, 0);
  m_tuple.Attach(m_hObject, m_hPage);
  return st;
}

// Returns the former dimension, not a status, so that a caller can put it back.
LONG KGraphPlot::SetDimension(LONG d) {
  LONG previous = static_cast<LONG>(GetAttribute(776));
  SetAttribute(776, d);
  return previous;
}

// The read probes the index first. A walk from 0 upwards therefore ends with PAGE_E_BADARG past
// the last tuple and leaves the current tuple as it was.
LONG KGraphPlot::SelectTuple(LONG index) {
  if (GetAttribute(843, index) == 0) return PAGE_E_BADARG;
  LONG st = SetAttribute(843, index);
  // The tuple facet answers through the plot, whose current tuple is 833.
  m_tuple.Attach(m_hObject, m_hPage);
  return st;
}

LONG KGraphPlot::SetAttributeForDimension(LONG v, LONG d) {
  LONG previous = 0;
  if (d != 0) previous = SetAttribute(776, d);
  LONG st = SetAttribute(782, v);
  if (d != 0 && previous > 0) SetAttribute(776, previous);
  return st;
}

LONG KGraphPlot::ClearDropLines() {
  LONG st = SetAttribute(814, 0);
  if (st != PAGE_OK) return st;
  return SetAttribute(786, 0);
}

// PAGE_NONE leaves 827 alone and sets 826 to 0. A real value must be accepted before 826 becomes
// 1.
LONG KGraphPlot::SetPlotAttribute827(LONG v) {
  LONG st = PAGE_OK;
  if (v != PAGE_NONE) st = SetAttribute(827, v);
  if (st != PAGE_OK) return st;
  return SetAttribute(826, v != PAGE_NONE ? 1 : 0);
}

namespace {

// x last -2 means a single column; otherwise the smaller end comes first.
void OrderRange(LONG& first, LONG& last) {
  if (last == PAGE_NONE)
    last = first;
  else if (last < first)
    std::swap(first, last);
}

}  // namespace

LONG KGraphPlot::SetDataColumns(LONG xFirst, LONG yFirst, LONG zFirst, LONG xLast, LONG yLast, LONG zLast) {
  LONG st = ResetData();
  if (st != PAGE_OK) return st;
  return MapDataColumns(xFirst, yFirst, zFirst, xLast, yLast, zLast);
}

LONG KGraphPlot::AddDataColumns(LONG xFirst, LONG yFirst, LONG zFirst, LONG xLast, LONG yLast, LONG zLast) {
  LONG st = AddTuple();
  if (st != PAGE_OK) return st;
  return MapDataColumns(xFirst, yFirst, zFirst, xLast, yLast, zLast);
}

LONG KGraphPlot::AddTuple() {
  // Writes 843 directly because SelectTuple refuses an index that does not exist yet.
  LONG st = SetAttribute(843, static_cast<LONG>(GetAttribute(844)));
  m_tuple.Attach(m_hObject, m_hPage);
  return st;
}

LONG KGraphPlot::MapDataColumns(LONG xFirst, LONG yFirst, LONG zFirst, LONG xLast, LONG yLast, LONG zLast) {
  LONG style = static_cast<LONG>(GetAttribute(832));
  OrderRange(xFirst, xLast);
  OrderRange(yFirst, yLast);
  KGraphTuple& t = m_tuple;
  LONG result = PAGE_OK;
  LONG remembered;
  if (zFirst == PAGE_NONE) {
    switch (style) {
      case 11:
      case 13: t.SetDataFormat(9); break;
      case 12:
      case 14: t.SetDataFormat(10); break;
      case 15: t.SetDataFormat(11); break;
      case 16: t.SetDataFormat(12); break;
      default: break;
    }
    remembered = t.SetDimension(1);
    t.SetColumn(xFirst);
    // Both ends are included: columns 5 and 3 were ordered to 3 and 5, which gives 5 - 3 + 1 = 3.
    t.SetColumnCount(xLast - xFirst + 1);
    t.SetDimension(2);
    t.SetColumn(yFirst);
    t.SetColumnCount(yLast - yFirst + 1);
  } else {
    remembered = t.SetDimension(1);
    // PAGE_NONE as zFirst already means "no z at all", so -3 is how a caller asks for the z layout
    // without a z column. It must be translated before OrderRange compares the ends.
    if (zFirst == -3) zFirst = PAGE_NONE;
    OrderRange(zFirst, zLast);
    LONG n = zLast - zFirst + 1;
    bool noX = xFirst == PAGE_NONE, noY = yFirst == PAGE_NONE;
    bool single = n == 1;
    auto dim = [&](LONG d, LONG source, LONG column) {
      t.SetDimension(d);
      t.SetSourceKind(source);
      t.SetColumn(column);
    };
    if (noX && noY && single) {
      t.SetDataFormat(3);
      dim(1, 2, PAGE_NONE);
      dim(2, 2, PAGE_NONE);
      dim(3, 8, zFirst);
      t.SetColumnCount(1);
    } else if (noX && noY) {
      t.SetDataFormat(4);
      dim(1, 2, PAGE_NONE);
      t.SetColumnCount(n);
      dim(2, 5, PAGE_NONE);
      t.SetColumnCount(n);
      dim(3, 8, zFirst);
      t.SetColumnCount(n);
    } else if (single) {
      t.SetDataFormat(3);
      dim(1, 8, xFirst);
      dim(2, 8, yFirst);
      dim(3, 8, zFirst);
    } else if (!noX && !noY) {
      t.SetDataFormat(4);
      dim(1, 8, xFirst);
      dim(2, 8, yFirst);
      dim(3, 8, zFirst);
      t.SetColumnCount(n);
    } else {
      // Several z columns need x and y both given or both absent; with just one of them no format
      // or column is written.
      result = PAGE_E_BADARG;
    }
  }
  t.SetDimension(remembered > 0 ? remembered : 1);
  return result;
}
