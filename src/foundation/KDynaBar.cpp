/*
 * Runs a dialog bar whose docked width is dragged with a splitter, and a progress bar placed in
 * the status bar. Size changes pass through TakeSize, which records the docked size and the area
 * other bars leave free; CalcDynamicLayout answers the frame's layout requests from those fields.
 * A drag runs from StartSplitterDrag through OnMouseMove to EndSplitterDrag, with m_bDragging and
 * m_rcTracker as its state, and changes the width only at a committed end. Docking and floating
 * are reported by posted messages that end in the virtual hooks.
 */
#include "foundation/KDynaBar.h"

#include <algorithm>
#include <cstring>

#include "platform/core/mapwindow.h"
#include "platform/core/wingdi.h"

IMPLEMENT_DYNAMIC(KDynaBar, CDialogBar)

int KDynaBar::s_cxMargin = 10;
int KDynaBar::s_cyMargin = 10;

namespace {

constexpr int kSplitter = 6;      // the splitter zone's width
constexpr int kMinDocked = 12;    // the narrowest docked width

// Counts the live bars, which share the two cursors: the first bar loads them. LoadCursor returns
// shared cursors, so none is destroyed.
int g_instances = 0;
HCURSOR g_arrow = nullptr;
HCURSOR g_splitter = nullptr;

// A window's rectangle in the client coordinates of another window.
CRect RectIn(HWND of, HWND in) {
  RECT r{};
  ::GetWindowRect(of, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ::ScreenToClient(in, &a);
  ::ScreenToClient(in, &b);
  return CRect(a.x, a.y, b.x, b.y);
}

}  // namespace

BEGIN_MESSAGE_MAP(KDynaBar, CDialogBar)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(kMsgCaptureChanged, &KDynaBar::OnCaptureLost)
ON_MESSAGE(kMsgCancelMode, &KDynaBar::OnCaptureLost)
ON_MESSAGE(WM_DYNABAR_DOCKSTATE, &KDynaBar::OnDockStateMessage)
ON_MESSAGE(WM_DYNABAR_DOCKED, &KDynaBar::OnDockedMessage)
ON_MESSAGE(WM_DYNABAR_FLOATED, &KDynaBar::OnFloatedMessage)
END_MESSAGE_MAP()

KDynaBar::KDynaBar() {
  if (g_instances++ == 0) {
    g_arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    // No cursor resources here: the splitter is the system's arrow cursor
    // too unless the module has one.
    g_splitter = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(30980));
    if (!g_splitter) g_splitter = g_arrow;
    if (!g_splitter) ::MessageBoxA(nullptr, "m_hSplitterCursor load fail", "Startup error", MB_OK);
  }
}

KDynaBar::~KDynaBar() {
  if (--g_instances == 0) g_splitter = nullptr;
}

int KDynaBar::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  CRect r;
  GetWindowRect(&r);
  // The creation size becomes both the smallest size and the first floating size.
  m_nMinWidth = m_nFloatWidth = r.Width();
  m_nMinHeight = m_nFloatHeight = r.Height();
  // Our windows get no WM_SIZE as they are made: the creation size counts as one.
  TakeSize(r.Width(), r.Height());
  // Posted, so the hook runs only after creation has returned to the message loop.
  PostMessage(WM_DYNABAR_DOCKSTATE, 0, 0);
  return 0;
}

void KDynaBar::OnSize(UINT type, int cx, int cy) {
  Default();
  TakeSize(cx, cy);
}

void KDynaBar::TakeSize(int cx, int cy) {
  // An empty size is ignored, so the last usable docked size survives it.
  if (cx <= 0 || cy <= 0) return;
  m_nDockedWidth = cx;
  m_nDockedHeight = cy;
  if (CFrameWnd* frame = GetTopLevelFrame()) frame->GetClientRect(&m_rcFrameClient);
  // Worked on as a copy, so m_rcFree keeps its value when there is no frame to measure.
  RECT free = m_rcFree;
  if (ComputeFreeArea(free)) m_rcFree = free;
  OnLayoutChanged();
}

// Sends WM_SIZEPARENT to the frame's children, and each control bar cuts its own strip off
// layout.rect. An 800 by 600 client area with a 30 pixel toolbar on top and a 20 pixel status bar
// below leaves 0, 30, 800, 580. While docked, this bar and its dock bar are passed over, so the
// space they occupy counts as free.
BOOL KDynaBar::ComputeFreeArea(RECT& free) {
  CFrameWnd* frame = GetTopLevelFrame();
  if (!frame || !frame->m_hWnd) return FALSE;
  AFX_SIZEPARENTPARAMS layout;
  frame->GetClientRect(&layout.rect);
  layout.bStretch = FALSE;
  bool docked = m_pDockBar && !IsFloating();
  for (HWND c = ::GetWindow(frame->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (!CWnd::FromHandlePermanent(c)) continue;
    if (docked && (c == m_hWnd || c == m_pDockBar->m_hWnd)) continue;
    ::SendMessageA(c, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }
  free = layout.rect;
  return TRUE;
}

// Stretching is left to the base class. When docked, the bar fills the free area along the dock
// side and keeps its docked size across it; when floating, length is a width, or a height with
// LM_LENGTHY. Without LM_COMMIT the call is mostly a question, though some fields are still
// adjusted below.
CSize KDynaBar::CalcDynamicLayout(int length, DWORD mode) {
  if (mode & LM_STRETCH) return CControlBar::CalcDynamicLayout(length, mode);
  if (mode & (LM_HORZDOCK | LM_VERTDOCK)) {
    CRect site;
    if (m_pDockSite && m_pDockSite->m_hWnd) {
      m_pDockSite->GetClientRect(&site);
    } else {
      GetClientRect(&site);
    }
    // Taken before the adjustment below, so a changed m_rcFree or docked height shows only in the
    // next call's answer.
    CSize size = (mode & LM_HORZDOCK) ? CSize(m_rcFree.Width(), m_nDockedHeight) : CSize(m_nDockedWidth, m_rcFree.Height());
    if (m_rcFrameClient.bottom != site.bottom) {
      int d = m_rcFrameClient.bottom - site.bottom;
      if (m_rcFree.bottom + d > 100 && m_rcFree.bottom + d > m_rcFree.top) m_rcFree.bottom += d;
      if (m_nDockedHeight + d > 100) m_nDockedHeight += d;
      OnLayoutChanged();
    }
    if (mode & LM_COMMIT) {
      // The new width comes from length, not from size: a length of 8 is stored as 12. The
      // returned size still holds the old width.
      m_nDockedWidth = std::max(length, kMinDocked);
      m_nDockedHeight = std::max<int>(m_nMinHeight, size.cy);
    }
    return size;
  }
  if (mode & LM_MRUWIDTH) return CSize(m_nFloatWidth, m_nFloatHeight);
  CSize size;
  if (mode & LM_LENGTHY) {
    size = CSize(m_nFloatWidth, std::max(length, m_nMinHeight));
    m_nFloatHeight = size.cy;
  } else {
    // Without LM_HORZ the height is 0 here, and a commit then raises it to m_nMinHeight.
    size = CSize(std::max(length, m_nMinWidth), (mode & LM_HORZ) ? m_nFloatHeight : 0);
  }
  if (mode & LM_COMMIT) {
    m_nFloatWidth = std::max<int>(size.cx, m_nMinWidth);
    m_nFloatHeight = std::max<int>(size.cy, m_nMinHeight);
  }
  return size;
}

// Docking and floating are posted so that the class library can finish the change first. A move
// straight from one side to the other swaps the splitter's edge, so the inner layout is redone at
// once.
void KDynaBar::OnBarStyleChange(DWORD oldStyle, DWORD newStyle) {
  if ((oldStyle & CBRS_FLOATING) && !(newStyle & CBRS_FLOATING)) PostMessage(WM_DYNABAR_DOCKED, 0, 0);
  if (!(oldStyle & CBRS_FLOATING) && (newStyle & CBRS_FLOATING)) PostMessage(WM_DYNABAR_FLOATED, 0, 0);
  DWORD was = oldStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT), now = newStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
  if (was && now && was != now) OnLayoutChanged();
}

// Does nothing unless the bar floats in a mini frame, whose caption shows the text.
void KDynaBar::SetFloatingTitle(LPCSTR text) {
  if (!(m_dwStyle & CBRS_FLOATING)) return;
  CFrameWnd* frame = GetDockingFrame();
  if (!frame || !frame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd))) return;
  frame->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  frame->RecalcLayout();
}

void KDynaBar::SetCursorKind(int kind) {
  if (kind == 0) {
    ::SetCursor(g_arrow);
  } else if (kind == 1) {
    ::SetCursor(g_splitter);
  } else {
    ::MessageBoxA(nullptr, "Bad mouse cursor type given", nullptr, MB_OK);
  }
}

// The splitter lies on the edge facing the frame's middle. With a docked width of 200, a left bar
// answers for x from 194 to 199 and a right bar for 0 to 5.
BOOL KDynaBar::IsOnSplitter(CPoint p) const {
  if (m_dwStyle & CBRS_FLOATING) return FALSE;
  if (m_dwStyle & CBRS_ALIGN_LEFT) return m_nDockedWidth - kSplitter <= p.x && p.x < m_nDockedWidth;
  if (m_dwStyle & CBRS_ALIGN_RIGHT) return 0 <= p.x && p.x < kSplitter;
  return FALSE;
}

void KDynaBar::OnLButtonDown(UINT flags, CPoint pt) {
  if (m_bDragging) return;
  if (IsOnSplitter(pt)) {
    StartSplitterDrag();
    return;
  }
  CDialogBar::OnLButtonDown(flags, pt);
}

void KDynaBar::StartSplitterDrag() {
  SetCapture();
  SetFocus();
  // Pending painting is finished before the tracker is drawn, because a repaint over an inverted
  // strip would upset the next inversion.
  Invalidate();
  UpdateWindow();
  m_bDragging = TRUE;
  CFrameWnd* frame = GetTopLevelFrame();
  if (!frame) return;
  CRect w = RectIn(m_hWnd, frame->m_hWnd);
  CRect c;
  GetClientRect(&c);
  // The tracker is 4 pixels wide, in the frame's client coordinates: a left bar ending at 200
  // gives 195 to 199.
  if (m_dwStyle & CBRS_ALIGN_LEFT) {
    m_rcTracker.left = w.right - 5;
    m_rcTracker.right = w.right - 1;
  } else {
    m_rcTracker.left = w.left + 1;
    m_rcTracker.right = w.left + 5;
  }
  m_rcTracker.top = m_rcFree.top + c.top;
  m_rcTracker.bottom = m_rcFree.top + c.bottom;
  InvertTracker(m_rcTracker);
  SetCursorKind(1);
}

void KDynaBar::OnMouseMove(UINT flags, CPoint pt) {
  // Capture may have gone elsewhere without a message, so a drag without it ends here unchanged.
  if (m_bDragging && CWnd::GetCapture() != this) EndSplitterDrag(FALSE);
  if (m_bDragging) {
    // Inverting the old place again erases it; only then may the rectangle move.
    InvertTracker(m_rcTracker);
    if (CFrameWnd* frame = GetTopLevelFrame()) {
      CPoint p = pt;
      ClientToScreen(&p);
      frame->ScreenToClient(&p);
      int width = m_rcTracker.Width();
      m_rcTracker.left = p.x;
      m_rcTracker.right = p.x + width;
    }
    InvertTracker(m_rcTracker);
    return;
  }
  SetCursorKind(IsOnSplitter(pt) ? 1 : 0);
  CDialogBar::OnMouseMove(flags, pt);
}

void KDynaBar::OnLButtonUp(UINT flags, CPoint pt) {
  // Returns at once when no drag is under way, so ordinary clicks pass through.
  EndSplitterDrag(TRUE);
  CDialogBar::OnLButtonUp(flags, pt);
}

LRESULT KDynaBar::OnCaptureLost(WPARAM, LPARAM) {
  EndSplitterDrag(FALSE);
  return 0;
}

// Ends a drag and erases the tracker; only with commit does the bar take the new width. For a left
// bar starting at 0 and a last mouse position of 250, the tracker is 250 to 254, shifts to 253 on
// the right, and the width becomes 253.
void KDynaBar::EndSplitterDrag(BOOL commit) {
  if (!m_bDragging) return;
  // Not dragging any more before the capture goes: its loss is this end.
  m_bDragging = FALSE;
  if (CWnd::GetCapture() == this) ::ReleaseCapture();
  InvertTracker(m_rcTracker);
  m_rcTracker.left -= 1;
  m_rcTracker.right -= 1;
  m_rcTracker.top -= 1;
  m_rcTracker.bottom -= 1;
  if (!commit) return;
  CFrameWnd* frame = GetTopLevelFrame();
  if (!frame) return;
  // The new outline in the frame's client coordinates.
  CRect w = RectIn(m_hWnd, frame->m_hWnd);
  if (m_dwStyle & CBRS_ALIGN_LEFT) {
    w.right = m_rcTracker.right;
  } else {
    w.left = m_rcTracker.left;
  }
  // Called for its side effect of storing the docked width; the returned size is not needed.
  CalcDynamicLayout(w.Width(), LM_VERTDOCK | LM_COMMIT);
  if (CWnd* dock = GetParent()) {
    // The dock bar keeps its edge away from the splitter, in its parent's
    // client area.
    CRect d(RectInParent(dock->m_hWnd));
    if (m_dwStyle & CBRS_ALIGN_LEFT) {
      // Only the edge beside the splitter moves; the dock bar's outer edge stays against the
      // frame.
      d.right = d.left + std::max(w.Width(), kMinDocked);
    } else {
      d.left = d.right - std::max(w.Width(), kMinDocked);
    }
    dock->SetWindowPos(nullptr, d.left, d.top, d.Width(), d.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
  }
  // Comes last, so the frame lays out its bars and view with the committed width.
  if (CFrameWnd* parentFrame = GetParentFrame()) parentFrame->RecalcLayout();
}

// PATINVERT combines the brush with the screen by exclusive or, so a second call with the same
// rectangle restores the picture. Calls must therefore come in pairs, one to draw and one to
// erase.
void KDynaBar::InvertTracker(const RECT& r) {
  CWnd* main = AfxGetMainWnd();
  HWND target = main ? main->m_hWnd : (GetTopLevelFrame() ? GetTopLevelFrame()->m_hWnd : nullptr);
  if (!target) return;
  HDC dc = ::GetDC(target);
  if (!dc) return;
  HBRUSH brush = ::CreateHalftoneBrush();
  HGDIOBJ old = ::SelectObject(dc, brush);
  ::PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
  ::SelectObject(dc, old);
  ::DeleteObject(brush);
  ::ReleaseDC(target, dc);
}

void KDynaBar::OnPaint() {
  CPaintDC dc(this);
  // The bar's normal painting comes first, so the splitter strip lies on top.
  DoPaint(&dc);
  if (m_dwStyle & CBRS_FLOATING) return;
  CRect c;
  GetClientRect(&c);
  if (m_dwStyle & CBRS_ALIGN_LEFT) {
    dc.FillSolidRect(c.right - 5, c.top, 5, c.Height(), ::GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(c.right - 6, c.top, 1, c.Height(), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  } else if (m_dwStyle & CBRS_ALIGN_RIGHT) {
    dc.FillSolidRect(c.left, c.top, 5, c.Height(), ::GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(c.left + 6, c.top, 1, c.Height(), RGB(0, 0, 0));
    dc.FillSolidRect(c.left + 5, c.top, 1, c.Height(), ::GetSysColor(COLOR_BTNSHADOW));
  }
}

LRESULT KDynaBar::OnDockStateMessage(WPARAM wParam, LPARAM) {
  OnDockStateChanged(static_cast<int>(wParam));
  return 0;
}
LRESULT KDynaBar::OnDockedMessage(WPARAM, LPARAM) {
  OnDocked();
  return 1;
}
LRESULT KDynaBar::OnFloatedMessage(WPARAM, LPARAM) {
  OnFloated();
  return 1;
}

// KStatusBarProgressCtrl.

namespace {

// Returns null unless the main window is a frame with a visible status bar; Create then falls back
// to the window's middle.
CStatusBar* VisibleStatusBar() {
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return nullptr;
  CWnd* bar = static_cast<CFrameWnd*>(main)->GetMessageBar();
  if (!bar || !bar->m_hWnd || !bar->IsKindOf(RUNTIME_CLASS(CStatusBar)) || !(bar->GetStyle() & WS_VISIBLE)) return nullptr;
  return static_cast<CStatusBar*>(bar);
}

int ScreenPixelsPerInch() {
  HDC screen = ::GetDC(nullptr);
  int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

// Both branches scale by the screen's pixels per inch. Returns FALSE if there is no main window or
// the control cannot be created.
BOOL KStatusBarProgressCtrl::Create(LPCSTR text) {
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->m_hWnd) return FALSE;
  int dpi = ScreenPixelsPerInch();
  if (CStatusBar* bar = VisibleStatusBar()) {
    CRect r;
    bar->GetItemRect(0, &r);
    SIZE size{0, 0};
    HDC screen = ::GetDC(nullptr);
    HFONT font = reinterpret_cast<HFONT>(bar->SendMessage(WM_GETFONT));
    // Measured in the status bar's own font, so the progress bar starts where the text really
    // ends.
    HGDIOBJ old = ::SelectObject(screen, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    ::GetTextExtentPoint32A(screen, text ? text : "", text ? static_cast<int>(std::strlen(text)) : 0, &size);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    bar->SetPaneText(0, text ? text : "", TRUE);
    r.top += 1;
    // At 96 pixels per inch and a text 120 wide, the bar starts at 9 + 120 = 129 and ends at 273,
    // or earlier at the pane's edge.
    r.left = dpi / 10 + size.cx;
    r.right = std::min<LONG>(r.right, r.left + 3 * dpi / 2);
    // The text leaves no room, so the bar covers the pane's end: a right edge of 100 gives 81 to
    // 100.
    if (r.right <= r.left) r.left = std::max<LONG>(0, r.right - dpi / 5);
    return CProgressCtrl::Create(WS_CHILD | WS_VISIBLE, r, bar, 0xFFFF);
  }
  CRect client;
  main->GetClientRect(&client);
  int t = 3 * dpi, c = ::GetSystemMetrics(SM_CYCAPTION);
  // Centred, three inches wide and two caption heights high: at 96 pixels per inch, a client width
  // of 1000 gives 356 to 644.
  CRect r(client.Width() / 2 - t / 2, client.Height() / 2 - c, client.Width() / 2 - t / 2 + t, client.Height() / 2 + c);
  if (!CProgressCtrl::Create(WS_CHILD | WS_VISIBLE | WS_CAPTION, r, main, 0xFFFF)) return FALSE;
  SetWindowText(text ? text : "");
  UpdateWindow();
  return TRUE;
}

KStatusBarProgressCtrl::~KStatusBarProgressCtrl() {
  // Clears the first pane, which removes the text Create put there.
  if (CStatusBar* bar = VisibleStatusBar()) bar->SetPaneText(0, "", TRUE);
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}
