// Scroll views: sizes in logical units, window scroll bars, scrolling the
// window's pixels, the wheel, and the context set up for the position.
#include <algorithm>

#include "platform/afx/afxwin.h"

// Keeps a view's scroll position in device pixels, while SetScrollSizes, ScrollToPosition and
// GetScrollPosition take and return logical units of the mapping mode. Bar messages and wheel
// turns become a pixel offset for OnScrollBy, which clamps it and has ScrollToDevicePosition store
// it, move the thumbs and shift the window's pixels. New scroll sizes or a resized window go
// through UpdateBars, which decides which bars are needed and pulls the position back into range.
// OnPrepareDC then turns the stored position into a viewport origin, so drawing code can go on
// using logical coordinates.
BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

namespace {

// Points from logical to device units of a mapping mode, or back.
void Convert(int mapMode, POINT* pts, int count, bool toDevice) {
  if (mapMode == MM_TEXT) return;
  // The screen's context does the conversion, so sizes can be set before the view has a window.
  HDC dc = ::GetDC(nullptr);
  int saved = ::SaveDC(dc);
  ::SetMapMode(dc, mapMode);
  if (toDevice)
    ::LPtoDP(dc, pts, count);
  else
    ::DPtoLP(dc, pts, count);
  ::RestoreDC(dc, saved);
  ::ReleaseDC(nullptr, dc);
}

// A logical size in device units of the mapping mode (both parts positive).
CSize ToDevice(int mapMode, SIZE size) {
  POINT pts[2] = {{0, 0}, {size.cx, size.cy}};
  Convert(mapMode, pts, 2, true);
  // In the metric modes y grows upwards, so a positive logical height comes out negative in
  // pixels; the absolute value makes it a size again.
  return CSize(std::abs(pts[1].x - pts[0].x), std::abs(pts[1].y - pts[0].y));
}

}  // namespace

void CScrollView::SetScrollSizes(int mapMode, SIZE total, SIZE page, SIZE line) {
  m_nMapMode = mapMode;
  m_totalLog = CSize(total.cx, total.cy);
  m_totalDev = ToDevice(mapMode, total);
  m_pageDev = ToDevice(mapMode, page);
  m_lineDev = ToDevice(mapMode, line);
  // A page or line of zero gets a tenth of the next larger size: a total of 2000 pixels gives a
  // page of 200 and a line of 20. A total of 50 gives a page of 5 and a line of 1, as a line of 0
  // would not move at all.
  if (!m_pageDev.cx) m_pageDev.cx = m_totalDev.cx / 10;
  if (!m_pageDev.cy) m_pageDev.cy = m_totalDev.cy / 10;
  if (!m_lineDev.cx) m_lineDev.cx = std::max<LONG>(1, m_pageDev.cx / 10);
  if (!m_lineDev.cy) m_lineDev.cy = std::max<LONG>(1, m_pageDev.cy / 10);
  if (!m_hWnd) return;
  UpdateBars();
  Invalidate(TRUE);
}

void CScrollView::GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const {
  mapMode = m_nMapMode;
  total = m_totalDev;
  page = m_pageDev;
  line = m_lineDev;
}

CPoint CScrollView::GetScrollPosition() const {
  POINT pt = m_devPos;
  Convert(m_nMapMode, &pt, 1, false);
  return CPoint(pt.x, pt.y);
}

void CScrollView::ScrollToPosition(POINT pt) {
  Convert(m_nMapMode, &pt, 1, true);
  ScrollToDevicePosition(pt);
}

void CScrollView::UpdateBars() {
  // Showing or hiding a bar resizes the client area, and the WM_SIZE that follows leads from
  // OnSize back here; the flag stops that recursion.
  if (m_updating || !m_hWnd) return;
  m_updating = true;
  // The client area with no bars, then with the bars the total needs.
  RECT client;
  GetClientRect(&client);
  DWORD style = GetStyle();
  int bar = ::GetSystemMetrics(SM_CXVSCROLL);
  LONG width = client.right + ((style & WS_VSCROLL) ? bar : 0);
  LONG height = client.bottom + ((style & WS_HSCROLL) ? bar : 0);
  bool needV = m_totalDev.cy > height, needH = m_totalDev.cx > width;
  // One bar takes room from the other direction. With a bar of 17, an area of 300 by 200 and a
  // total of 290 by 500, the vertical bar leaves a width of 283, so a horizontal one is needed
  // too.
  if (needV && !needH) needH = m_totalDev.cx > width - bar;
  if (needH && !needV) needV = m_totalDev.cy > height - bar;
  if (needV) width -= bar;
  if (needH) height -= bar;
  CPoint pos(needH ? std::clamp<LONG>(m_devPos.x, 0, std::max<LONG>(0, m_totalDev.cx - width)) : 0,
             needV ? std::clamp<LONG>(m_devPos.y, 0, std::max<LONG>(0, m_totalDev.cy - height)) : 0);
  // With the client size as page, the thumb stops at nMax - nPage + 1: a total of 1000 in a width
  // of 300 gives 999 - 300 + 1 = 700, the same limit as the clamp above.
  SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max<LONG>(0, m_totalDev.cx - 1),
               static_cast<UINT>(std::max<LONG>(0, width)), pos.x, 0};
  SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max<LONG>(0, m_totalDev.cy - 1),
               static_cast<UINT>(std::max<LONG>(0, height)), pos.y, 0};
  // An empty range makes Windows hide the bar.
  if (!needH) h.nMax = 0;
  if (!needV) v.nMax = 0;
  ::SetScrollInfo(m_hWnd, SB_HORZ, &h, TRUE);
  ::SetScrollInfo(m_hWnd, SB_VERT, &v, TRUE);
  m_updating = false;
  if (pos.x != m_devPos.x || pos.y != m_devPos.y) {
    // The window grew past the end: the view moves back with it.
    int dx = m_devPos.x - pos.x, dy = m_devPos.y - pos.y;
    m_devPos = pos;
    ::ScrollWindow(m_hWnd, dx, dy, nullptr, nullptr);
  }
}

void CScrollView::ScrollToDevicePosition(POINT pt) {
  RECT client{};
  if (m_hWnd) GetClientRect(&client);
  LONG maxX = std::max<LONG>(0, m_totalDev.cx - client.right), maxY = std::max<LONG>(0, m_totalDev.cy - client.bottom);
  CPoint to(std::clamp<LONG>(pt.x, 0, maxX), std::clamp<LONG>(pt.y, 0, maxY));
  // Old minus new: going from 100 to 130 gives -30, which moves the pixels up or left, and
  // ScrollWindow invalidates the strip it uncovers.
  int dx = m_devPos.x - to.x, dy = m_devPos.y - to.y;
  m_devPos = to;
  if (!m_hWnd) return;
  if (GetStyle() & WS_HSCROLL) ::SetScrollPos(m_hWnd, SB_HORZ, to.x, TRUE);
  if (GetStyle() & WS_VSCROLL) ::SetScrollPos(m_hWnd, SB_VERT, to.y, TRUE);
  if (dx || dy) ::ScrollWindow(m_hWnd, dx, dy, nullptr, nullptr);
}

// Returns whether the position can change at all; with doScroll false it only tests. A direction
// without a bar is ignored.
BOOL CScrollView::OnScrollBy(CSize size, BOOL doScroll) {
  DWORD style = GetStyle();
  if (!(style & WS_HSCROLL)) size.cx = 0;
  if (!(style & WS_VSCROLL)) size.cy = 0;
  RECT client;
  GetClientRect(&client);
  LONG maxX = std::max<LONG>(0, m_totalDev.cx - client.right), maxY = std::max<LONG>(0, m_totalDev.cy - client.bottom);
  CPoint to(std::clamp<LONG>(m_devPos.x + size.cx, 0, maxX), std::clamp<LONG>(m_devPos.y + size.cy, 0, maxY));
  if (to.x == m_devPos.x && to.y == m_devPos.y) return FALSE;
  if (doScroll) {
    ScrollToDevicePosition(to);
    UpdateWindow();
  }
  return TRUE;
}

void CScrollView::OnScrollCode(int bar, UINT code) {
  bool horz = bar == SB_HORZ;
  LONG line = horz ? m_lineDev.cx : m_lineDev.cy, page = horz ? m_pageDev.cx : m_pageDev.cy;
  LONG at = horz ? m_devPos.x : m_devPos.y, to = at;
  switch (code) {
    case SB_LINEUP: to = at - line; break;
    case SB_LINEDOWN: to = at + line; break;
    case SB_PAGEUP: to = at - page; break;
    case SB_PAGEDOWN: to = at + page; break;
    case SB_TOP: to = 0; break;
    // Deliberately past the last position; OnScrollBy clamps it to the total less the client size.
    case SB_BOTTOM: to = horz ? m_totalDev.cx : m_totalDev.cy; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The 32-bit track position, not the 16 bits of the message.
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (::GetScrollInfo(m_hWnd, bar, &si)) to = si.nTrackPos;
      break;
    }
    default: return;
  }
  OnScrollBy(horz ? CSize(to - at, 0) : CSize(0, to - at));
}

void CScrollView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  UpdateBars();
}

void CScrollView::OnHScroll(UINT code, UINT, CWnd* bar) {
  if (bar) return;  // a scroll bar control's, not the view's
  OnScrollCode(SB_HORZ, code);
}

void CScrollView::OnVScroll(UINT code, UINT, CWnd* bar) {
  if (bar) return;
  OnScrollCode(SB_VERT, code);
}

BOOL CScrollView::OnMouseWheel(UINT flags, short delta, CPoint) {
  // Three lines a notch, on the vertical bar when there is one.
  DWORD style = GetStyle();
  if (!(style & (WS_VSCROLL | WS_HSCROLL)) || (flags & (MK_CONTROL | MK_SHIFT))) return FALSE;
  bool vertical = style & WS_VSCROLL;
  // A positive delta means towards the top, hence the minus. Multiplying before dividing keeps
  // part notches: with a line of 20, a delta of 120 gives -60 and one of 40 gives -20.
  LONG step = -static_cast<LONG>(delta) * 3 * (vertical ? m_lineDev.cy : m_lineDev.cx) / static_cast<LONG>(WHEEL_DELTA);
  return OnScrollBy(vertical ? CSize(0, step) : CSize(step, 0));
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  dc->SetMapMode(m_nMapMode);
  // At position 200 the document's origin lies 200 pixels above the client area. A printer's page
  // does not follow the window's scrolling.
  if (!dc->IsPrinting()) dc->SetViewportOrg(-m_devPos.x, -m_devPos.y);
  CView::OnPrepareDC(dc, info);
}
