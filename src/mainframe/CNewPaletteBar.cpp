/*
 * Opens floating palettes that vanish on a press elsewhere, and lets tool bars be pulled out,
 * floated and docked again with the mouse. Two pieces of file-wide state tie the windows to the
 * message filters: the one guarded palette, and a map from a recorded bar to its floating frame.
 * Both are filled through posted messages and cleared when the window goes, the map also when a
 * bar docks. The palette's filter only observes a press, while the caption's filter takes a
 * message it has turned into a drag or a docking.
 */
#include "mainframe/CNewPaletteBar.h"

#include <algorithm>
#include <vector>

#include "platform/core/dragloop.h"
#include "platform/core/mapwindow.h"

namespace {

// The palette the message filter guards (one at a time).
HWND g_guardedPalette = nullptr;

// Tool bars floating in frames made for several bars: bar -> frame.
std::unordered_map<HWND, HWND>& CaptionRecords() {
  static std::unordered_map<HWND, HWND> records;
  return records;
}

// In the client area presses and double clicks of three buttons count; outside it only single left
// and right presses do.
bool IsPress(UINT message) {
  switch (message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

// Null for a window without a permanent object as well as for an object of another class, so
// callers need just one test.
CMiniDockFrameWnd* FloatingFrameOf(HWND frame) {
  return dynamic_cast<CMiniDockFrameWnd*>(CWnd::FromHandlePermanent(frame));
}

// The dock bar's array can hold null entries, which are skipped so that the size is the true
// number of bars. The result is a copy, so docking a bar while walking it is harmless.
std::vector<CControlBar*> BarsOf(CMiniDockFrameWnd* frame) {
  std::vector<CControlBar*> bars;
  for (CControlBar* b : frame->m_wndDockBar.m_arrBars)
    if (b) bars.push_back(b);
  return bars;
}

// For a popup window GetParent gives its owner, and GA_ROOT then climbs from there to the
// top-level window.
void ActivateOwnerOf(HWND frame) {
  if (HWND top = ::GetParent(frame)) ::SetActiveWindow(::GetAncestor(top, GA_ROOT));
}

}  // namespace

// --- the palettes' frame ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(RQVMiniFrame, CMiniDockFrameWnd)

BEGIN_MESSAGE_MAP(RQVMiniFrame, CMiniDockFrameWnd)
END_MESSAGE_MAP()

// --- palettes --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CNewPaletteBar, CToolBar)

BEGIN_MESSAGE_MAP(CNewPaletteBar, CToolBar)
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(kArmPaletteHookMessage, &CNewPaletteBar::OnArmHook)
END_MESSAGE_MAP()

CNewPaletteBar::CNewPaletteBar() = default;

CNewPaletteBar::~CNewPaletteBar() {
  if (g_guardedPalette && g_guardedPalette == m_hWnd) RemoveHook();
}

HWND CNewPaletteBar::GuardedPalette() { return g_guardedPalette; }

void CNewPaletteBar::RemoveHook() { g_guardedPalette = nullptr; }

// The object must come from new, since it deletes itself. The buttons are sized before the layout
// is measured, and the measured size is needed to choose the corner, so these steps keep their
// order.
BOOL CNewPaletteBar::CreatePalette(CFrameWnd* frame, CToolBar* parentBar, UINT commandId, UINT toolbarId, UINT bitmapId,
                                   BOOL tooltips) {
  constexpr DWORD kStyle =
      WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_FIXED | CBRS_FLOATING;
  if (!frame || !frame->m_hWnd || !CreateEx(frame, TBSTYLE_FLAT | TBSTYLE_WRAPABLE, kStyle, CRect(1, 1, 1, 1), toolbarId)) {
    delete this;
    return FALSE;
  }
  // The toolbar control's window is made before the object takes its
  // messages: the filter is armed from here rather than at its creation.
  PostMessage(kArmPaletteHookMessage);
  if (!LoadToolBar(toolbarId)) {
    // Destroying the window ends in PostNcDestroy, which deletes this object; no member may be
    // touched afterwards.
    DestroyWindow();
    return FALSE;
  }
  SetOwner(frame);
  if (HBITMAP images = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(bitmapId))) {
    // The bitmap passes to the tool bar only when SetBitmap succeeds; otherwise it is still ours
    // to free.
    if (!SetBitmap(images)) ::DeleteObject(images);
  }
  // The margins of 7 and 6 are the least that SetSizes accepts around an image. The default image
  // size of 33 gives buttons of 40 by 39.
  const CSize button(m_nImageSize + 7, m_nImageSize + 6);
  SetSizes(button, CSize(m_nImageSize, m_nImageSize));
  // Two columns: half as many rows as buttons, rounded up.
  RECT laid{};
  // Seven buttons, for example, give 7 / 2 + 7 % 2 = 4 rows, the last holding one button.
  SendMessage(TB_SETROWS, MAKEWPARAM(PaletteRows(GetCount()), TRUE), reinterpret_cast<LPARAM>(&laid));
  // LM_MRUWIDTH makes the layout wrap at this width, so it is set before the call. With 40-pixel
  // buttons it is 80 plus the borders.
  m_nMRUWidth = 2 * button.cx + m_cxLeftBorder + m_cxRightBorder;
  CSize size = CalcDynamicLayout(m_nMRUWidth, LM_HORZ | LM_MRUWIDTH);
  size.cx += 8;
  size.cy += 8;

  // The palette's corner at the centre of the button that opened it, kept
  // inside the main window and then the screen.
  CPoint corner;
  if (parentBar && parentBar->m_hWnd) {
    RECT item{};
    parentBar->GetItemRect(parentBar->CommandToIndex(commandId), &item);
    parentBar->ClientToScreen(reinterpret_cast<POINT*>(&item.left));
    parentBar->ClientToScreen(reinterpret_cast<POINT*>(&item.right));
    corner = CPoint((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  }
  RECT main{};
  frame->GetWindowRect(&main);
  RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  // The corner moves by the palette's whole size, so the opposite edge lands on the button's
  // centre: at x 950, 100 wide and with a limit of 1000, it goes to 850. The second pass tests the
  // corner the first one left.
  for (const RECT& limit : {main, screen}) {
    if (corner.x + size.cx > limit.right) corner.x -= size.cx;
    if (corner.y + size.cy > limit.bottom) corner.y -= size.cy;
  }
  EnableDocking(CBRS_ALIGN_ANY);
  if (!FloatPalette(this, frame, corner.x, corner.y, CBRS_ALIGN_TOP)) {
    DestroyWindow();
    return FALSE;
  }
  if (!tooltips) SetBarStyle(GetBarStyle() & ~CBRS_TOOLTIPS);
  return TRUE;
}

// Either moves the frame the bar already has to itself, or builds a new one, docks the bar in it
// and shows it. The bar keeps its size in the first case.
BOOL CNewPaletteBar::FloatPalette(CControlBar* bar, CFrameWnd* frame, int x, int y, DWORD floatStyle) {
  if (!bar || !bar->m_hWnd || !frame) return FALSE;
  // Floating alone already in a frame of that alignment: the frame moves.
  if (bar->IsFloating() && bar->m_pDockBar->GetDockedCount() == 1 &&
      (bar->m_pDockBar->m_dwStyle & CBRS_ALIGN_ANY) == (floatStyle & CBRS_ALIGN_ANY)) {
    CFrameWnd* mini = bar->m_pDockBar->GetParentFrame();
    ::SetWindowPos(mini->m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    mini->RecalcLayout();
    mini->Invalidate();
    return TRUE;
  }
  if (bar->GetBarStyle() & CBRS_SIZE_DYNAMIC) {
    floatStyle |= CBRS_SIZE_DYNAMIC;
    if (floatStyle & CBRS_ORIENT_VERT) floatStyle = (floatStyle & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_TOP;
  }
  // A frame with a thin border and no caption.
  auto* mini = new RQVMiniFrame;
  // The qualified call passes over CMiniDockFrameWnd's own Create, which would make a captioned
  // frame and its dock bar; the dock bar is therefore made below. The 10 by 10 size only lasts
  // until RecalcLayout.
  if (!mini->CMiniFrameWnd::Create(nullptr, "", WS_POPUP | WS_BORDER, RECT{x, y, x + 10, y + 10}, frame)) {
    delete mini;
    return FALSE;
  }
  // Only the orientation matters here: left and right both become left, anything else becomes top.
  DWORD align = (floatStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
  if (!mini->m_wndDockBar.Create(mini, WS_CHILD | WS_VISIBLE | align, AFX_IDW_DOCKBAR_FLOAT)) {
    mini->DestroyWindow();  // deletes the frame
    return FALSE;
  }
  mini->m_wndDockBar.m_dwStyle |= CBRS_FLOATING | (floatStyle & CBRS_FLOAT_MULTI);
  mini->m_wndDockBar.m_pDockSite = frame;
  mini->m_wndDockBar.DockControlBar(bar);
  bar->SetBarStyle((bar->GetBarStyle() & ~CBRS_ALIGN_ANY) | CBRS_FLOATING | (floatStyle & CBRS_ALIGN_ANY));
  mini->RecalcLayout();
  ::SetWindowPos(mini->m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame has stayed hidden until it was laid out and placed; it is now shown without taking
  // the activation.
  if (bar->IsVisible()) {
    ::ShowWindow(mini->m_hWnd, SW_SHOWNA);
    mini->Invalidate();
  }
  return TRUE;
}

// The first palette to arrive keeps the guard; another one arriving meanwhile gets 0 and is not
// watched.
LRESULT CNewPaletteBar::OnArmHook(WPARAM, LPARAM) {
  if (g_guardedPalette || !m_hWnd) return 0;
  g_guardedPalette = m_hWnd;
  return 1;
}

// The guard is matched by handle, so it is dropped while m_hWnd is still set.
void CNewPaletteBar::OnDestroy() {
  if (g_guardedPalette == m_hWnd) RemoveHook();
  CToolBar::OnDestroy();
}

void CNewPaletteBar::PostNcDestroy() { delete this; }

// TB_HITTEST gives a negative value for gaps and separators. Disabled buttons count as hits here,
// unlike in CNewToolBar::OnEnabledButton.
BOOL CNewPaletteBar::OnButton(CPoint pt) const {
  return SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)) >= 0;
}

// The object is deleted by the time this returns, so callers must not use it afterwards.
void CNewPaletteBar::ClosePalette() {
  // A floating palette goes with its frame.
  if (IsFloating()) {
    if (CFrameWnd* mini = m_pDockBar->GetParentFrame(); mini && mini->m_hWnd) {
      mini->DestroyWindow();
      return;
    }
  }
  DestroyWindow();
}

void CNewPaletteBar::OnLButtonDown(UINT flags, CPoint pt) {
  // Only the buttons take presses: the palette is not dragged.
  if (OnButton(pt)) CToolBar::OnLButtonDown(flags, pt);
}

void CNewPaletteBar::OnLButtonUp(UINT, CPoint pt) {
  // The control must see the release before ClosePalette destroys its window, or the command would
  // not be sent.
  Default();  // the pressed button sends its command
  if (OnButton(pt)) ClosePalette();
}

void CNewPaletteBar::OnLButtonDblClk(UINT, CPoint pt) {
  if (OnButton(pt)) ClosePalette();
}

BOOL CNewPaletteBar::FilterPaletteMouse(const MSG* msg) {
  if (!g_guardedPalette || !msg || !IsPress(msg->message)) return FALSE;
  // A handle whose window has gone is forgotten here, which lets the next palette take the guard.
  if (!::IsWindow(g_guardedPalette)) {
    RemoveHook();
    return FALSE;
  }
  POINT at = platform::MouseMessageScreenPoint(*msg);
  // The rectangle is the palette's own, not its frame's, so a press on the frame's border also
  // closes it.
  RECT r = ScreenRectOf(g_guardedPalette);
  if (!::PtInRect(&r, at)) {
    if (auto* palette = dynamic_cast<CNewPaletteBar*>(CWnd::FromHandlePermanent(g_guardedPalette)))
      palette->ClosePalette();
  }
  return FALSE;
}

// --- tool bars -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CNewToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CNewToolBar, CToolBar)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(WM_NCLBUTTONUP, &CNewToolBar::OnNcLButtonUp)
ON_WM_DESTROY()
ON_MESSAGE(kArmCaptionHookMessage, &CNewToolBar::OnArmCaptionHook)
END_MESSAGE_MAP()

CNewToolBar::~CNewToolBar() { RemoveFromHookMap(); }

BOOL CNewToolBar::OnEnabledButton(CPoint pt) const {
  LRESULT index = SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt));
  if (index < 0) return FALSE;
  TBBUTTON b{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) return FALSE;
  // This message takes a command id, not an index, hence the button lookup above.
  return SendMessage(TB_ISBUTTONENABLED, static_cast<WPARAM>(b.idCommand)) != 0;
}

CWnd* CNewToolBar::NotifyTarget() const { return GetOwner(); }

// Only bars that may share a frame need this. A drag that ends in the same frame just lays it out
// again; one that ends in another floating frame has that frame recorded. A bar that ended up
// docked has already lost its record in OnBarStyleChange.
void CNewToolBar::AfterDrag(CFrameWnd* before) {
  if (!m_hWnd || !(m_dwDockStyle & CBRS_FLOAT_MULTI)) return;
  CFrameWnd* now = GetDockingFrame();
  if (now == before) {
    if (now && now->m_hWnd) now->RecalcLayout();
  } else if (IsFloating()) {
    PostMessage(kArmCaptionHookMessage);
  }
}

void CNewToolBar::OnLButtonDown(UINT flags, CPoint pt) {
  // StartCaptionDrag holds this flag for the length of its drag, and presses reaching the bar
  // meanwhile are dropped.
  if (m_bInDrag) return;
  // A docked bar comes out from any spot but an enabled button.
  if (!IsFloating() && m_pDockSite && m_dwDockStyle && !OnEnabledButton(pt)) {
    // Read before TrackMove, because the drag can leave the bar in a different frame.
    CFrameWnd* before = GetDockingFrame();
    CPoint at = pt;
    ClientToScreen(&at);
    TrackMove(m_hWnd, at, ScreenRectOf(m_hWnd));
    AfterDrag(before);
    return;
  }
  CToolBar::OnLButtonDown(flags, pt);
}

void CNewToolBar::ToggleDocking() {
  if (!m_pDockSite) return;
  if (IsFloating()) {
    m_pDockSite->DockControlBar(this);
    return;
  }
  CPoint at = m_ptFloat;
  // A stored point of (0, 0) is taken to mean the bar has no floating place yet, so it floats at
  // its present screen corner.
  if (at.x == 0 && at.y == 0) {
    RECT r = ScreenRectOf(m_hWnd);
    at = CPoint(r.left, r.top);
  }
  m_pDockSite->FloatControlBar(this, at, CBRS_ALIGN_TOP);
}

void CNewToolBar::OnLButtonDblClk(UINT, CPoint pt) {
  if (!IsFloating() && m_dwDockStyle && !OnEnabledButton(pt)) {
    ToggleDocking();
    return;
  }
  Default();
}

LRESULT CNewToolBar::OnNcLButtonUp(WPARAM hit, LPARAM) {
  if (hit == static_cast<WPARAM>(HTCLOSE)) {
    // The close box hides the bar through its dock site; the window is not destroyed.
    if (m_pDockSite) m_pDockSite->ShowControlBar(this, FALSE, FALSE);
    return 0;
  }
  return Default();
}

void CNewToolBar::OnDestroy() {
  RemoveFromHookMap();
  CToolBar::OnDestroy();
}

void CNewToolBar::OnBarStyleChange(DWORD oldStyle, DWORD newStyle) {
  CToolBar::OnBarStyleChange(oldStyle, newStyle);
  const bool was = (oldStyle & CBRS_FLOATING) != 0, is = (newStyle & CBRS_FLOATING) != 0;
  const bool multi = (m_dwDockStyle & CBRS_FLOAT_MULTI) != 0;
  CWnd* target = NotifyTarget();
  HWND parent = ::GetParent(m_hWnd);
  auto notify = [&](UINT message) {
    if (target && target->m_hWnd)
      target->PostMessage(message, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(parent));
  };
  if (was && !is) {
    if (multi) RemoveFromHookMap();
    notify(kToolBarDockedMessage);
  } else if (!was && is) {
    // Posting delays the lookup until the current docking call has returned, when OnArmCaptionHook
    // can find the frame the bar ended up in.
    if (multi) PostMessage(kArmCaptionHookMessage);
    notify(kToolBarFloatedMessage);
  } else if (was && is && multi) {
    // A style change while floating can come with a move to another frame, so the record is
    // renewed.
    PostMessage(kArmCaptionHookMessage);
  }
}

LRESULT CNewToolBar::OnArmCaptionHook(WPARAM, LPARAM) {
  // The bar may have docked again between the posting and the arrival of the message.
  if (!IsFloating()) return 0;
  CFrameWnd* frame = GetDockingFrame();
  if (!frame || !frame->m_hWnd || !dynamic_cast<CMiniDockFrameWnd*>(frame)) return 0;
  CaptionRecords()[m_hWnd] = frame->m_hWnd;
  return 1;
}

BOOL CNewToolBar::RemoveFromHookMap() {
  if (!m_hWnd) return FALSE;
  return CaptionRecords().erase(m_hWnd) ? TRUE : FALSE;
}

HWND CNewToolBar::RecordedFrame(HWND bar) {
  auto it = CaptionRecords().find(bar);
  return it == CaptionRecords().end() ? nullptr : it->second;
}

BOOL CNewToolBar::StartCaptionDrag(HWND frameWnd, UINT hit, int x, int y) {
  CMiniDockFrameWnd* frame = hit == HTCAPTION ? FloatingFrameOf(frameWnd) : nullptr;
  if (!frame) return FALSE;
  std::vector<CControlBar*> bars = BarsOf(frame);
  // A frame with several bars is left to its default handling, since dragging one bar by the
  // shared caption would pull it away from the others.
  if (bars.size() != 1) return FALSE;
  ActivateOwnerOf(frameWnd);
  CControlBar* bar = bars.front();
  auto* tool = dynamic_cast<CNewToolBar*>(bar);
  if (tool) tool->m_bInDrag = TRUE;
  bar->TrackMove(frameWnd, CPoint(x, y), ScreenRectOf(frameWnd));
  if (tool) {
    tool->m_bInDrag = FALSE;
    tool->AfterDrag(frame);  // the frame is compared, not used: it may be gone
  }
  return TRUE;
}

BOOL CNewToolBar::ToggleDockingFromCaption(HWND frameWnd, UINT hit) {
  CMiniDockFrameWnd* frame = hit == HTCAPTION ? FloatingFrameOf(frameWnd) : nullptr;
  if (!frame) return FALSE;
  ActivateOwnerOf(frameWnd);
  // Docking the last bar destroys the frame: the bars are taken first.
  std::vector<CControlBar*> bars = BarsOf(frame);
  // Every bar here is floating, so ToggleDocking takes its docking branch; bars of other classes
  // stay where they are.
  for (auto it = bars.rbegin(); it != bars.rend(); ++it)
    if (auto* tool = dynamic_cast<CNewToolBar*>(*it)) tool->ToggleDocking();
  return TRUE;
}

BOOL CNewToolBar::FilterCaptionMouse(const MSG* msg) {
  if (!msg || CaptionRecords().empty()) return FALSE;
  if ((msg->message != WM_NCLBUTTONDOWN && msg->message != WM_NCLBUTTONDBLCLK) || msg->wParam != HTCAPTION)
    return FALSE;
  // The bar found only proves that the frame holds a recorded bar that still floats. The two
  // handlers work from the frame's handle and gather its bars themselves.
  CNewToolBar* bar = nullptr;
  for (const auto& [barWnd, frameWnd] : CaptionRecords())
    if (frameWnd == msg->hwnd) bar = dynamic_cast<CNewToolBar*>(CWnd::FromHandlePermanent(barWnd));
  if (!bar || !bar->IsFloating()) return FALSE;
  if (msg->message == WM_NCLBUTTONDOWN) {
    POINT at = platform::MouseMessageScreenPoint(*msg);
    return StartCaptionDrag(msg->hwnd, HTCAPTION, at.x, at.y);
  }
  return ToggleDockingFromCaption(msg->hwnd, HTCAPTION);
}
