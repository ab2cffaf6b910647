// Control bars, dock bars, mini frames and the frame's docking (afxbar.h).
#include "platform/afx/afxbar.h"
#include "platform/core/mapwindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/controls/commctrl.h"
#include "platform/core/afxprofile.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/dragloop.h"
#include "platform/core/nonclient.h"
#include "platform/core/wingdi.h"
#include "platform/gdi/outline.h"

// Builds the bars along a frame's edges and moves them between docked and floating places. On
// WM_SIZEPARENT a bar works out its size, cuts its strip from the shared free rectangle and moves
// there; a dock bar then places the bars inside it, row by row. Drags, double clicks and saved
// states move a bar from one dock bar to another, and a floating bar sits in the dock bar of a
// mini frame. A bar's m_pDockBar, its parent window and the dock bar's m_arrBars must change
// together, followed by a new frame layout. Idle messages run the buttons and panes through
// command updating.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CMiniFrameWnd)

namespace {

// A length that asks for the whole side; OnSizeParent cuts it down to the free room.
constexpr int kStretch = 32767;
constexpr int kDragMinimum = 4;   // pixels the mouse moves before a press moves the bar
constexpr int kDockZone = 16;     // thickness of the zone over an empty dock bar that docks
constexpr int kStatusHeight = 20;
constexpr int kToolBarGrip = 6;   // a toolbar's left border

struct DockSide {
  UINT id;
  DWORD align;
};
// The order matters: a drop point or an unnamed dock request takes the first side that fits, and
// the first dock bar found in this order passes idle updates to the floating frames.
constexpr DockSide kSides[] = {{AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP},
                               {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM},
                               {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT},
                               {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT}};

CDockBar* DockBarOf(const CFrameWnd* frame, UINT id) {
  if (!frame || !frame->m_hWnd) return nullptr;
  HWND h = ::GetDlgItem(frame->m_hWnd, static_cast<int>(id));
  // The permanent lookup yields a real C++ object or null, and the class test makes the cast valid
  // even if another window uses the id.
  CWnd* w = h ? CWnd::FromHandlePermanent(h) : nullptr;
  return w && w->IsKindOf(RUNTIME_CLASS(CDockBar)) ? static_cast<CDockBar*>(w) : nullptr;
}

bool IsSideId(UINT id) {
  return std::any_of(std::begin(kSides), std::end(kSides), [&](const DockSide& s) { return s.id == id; });
}

DWORD AlignOf(UINT dockBarId) {
  for (const DockSide& s : kSides)
    if (s.id == dockBarId) return s.align;
  // No alignment for an id that is not a side, so a test against a bar's allowed sides fails.
  return 0;
}

// A size stretched across its side when asked: the width along the top or
// bottom, the height along the left or right.
CSize Stretched(CSize size, BOOL stretch, BOOL horz) {
  if (stretch && horz) size.cx = kStretch;
  if (stretch && !horz) size.cy = kStretch;
  return size;
}

// Moves a child to r (its parent's client coordinates) unless it is there.
void MoveIfChanged(HWND h, const RECT& r) {
  const RECT now = RectInParent(h);
  // Layout runs often; leaving an unmoved window alone saves its repaint.
  if (!::EqualRect(&now, &r)) ::MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// A profile value through the application (its registry key or settings
// file), or the settings file without one.
int ReadInt(const CString& section, const char* key, int fallback) {
  if (CWinApp* app = AfxGetApp()) return static_cast<int>(app->GetProfileInt(section, key, fallback));
  return static_cast<int>(AfxGetProfileInt(section, key, fallback));
}

void WriteInt(const CString& section, const char* key, int value) {
  if (CWinApp* app = AfxGetApp()) {
    app->WriteProfileInt(section, key, value);
  } else {
    AfxWriteProfileInt(section, key, value);
  }
}

// The update state of a toolbar button.
class CToolCmdUI : public CCmdUI {
 public:
  // Records that a handler decided the state, then flips the disabled bit. Disabling also lifts a
  // pressed button. SetButtonStyle sends nothing when the style is unchanged, so repeated idle
  // passes cause no redraw.
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    auto* bar = static_cast<CToolBar*>(m_pOther);
    UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
    if (!on) style = (style | TBBS_DISABLED) & ~TBBS_PRESSED;
    bar->SetButtonStyle(static_cast<int>(m_nIndex), style);
  }
  void SetCheck(int check) override {
    auto* bar = static_cast<CToolBar*>(m_pOther);
    // Both marks are cleared first, so that going from indeterminate (2) to checked (1) does not
    // leave both set. The button becomes a check button whatever the value.
    UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (check == 1) style |= TBBS_CHECKED;
    if (check == 2) style |= TBBS_INDETERMINATE;
    bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
  }
  void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
  // A handler's text is dropped; button labels are set through SetButtonText.
  void SetText(LPCSTR) override {}
};

// The update state of a status-bar pane.
class CStatusCmdUI : public CCmdUI {
 public:
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    auto* bar = static_cast<CStatusBar*>(m_pOther);
    // A disabled pane keeps its text but shows none, see UpdateAllPanes; enabling it brings the
    // text back.
    UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
    bar->SetPaneStyle(static_cast<int>(m_nIndex), on ? style : style | SBPS_DISABLED);
  }
  void SetCheck(int check) override {
    auto* bar = static_cast<CStatusBar*>(m_pOther);
    // A pane has no check mark, so checked is drawn as a raised pane.
    UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
    bar->SetPaneStyle(static_cast<int>(m_nIndex), check ? style | SBPS_POPOUT : style);
  }
  void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
  void SetText(LPCSTR text) override { static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), text); }
};

}  // namespace

// CControlBar.

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_SIZEPARENT, &CControlBar::OnSizeParent)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CControlBar::~CControlBar() {
  // The window may already be gone with its parent, hence the test. Destroying it here runs
  // OnDestroy while the object's members still exist. Derived parts are gone by now, which is why
  // CToolBar does this in its own destructor.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CControlBar::CreateBar(LPCSTR className, DWORD windowStyle, DWORD barStyle, CWnd* parent, UINT id, const RECT& rect) {
  if (!parent || !parent->m_hWnd) return FALSE;
  // The style and the dock site are set before the window is made, because messages sent during
  // creation can already ask for them.
  m_dwStyle = barStyle & CBRS_ALL;
  if (parent->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    m_pDockSite = static_cast<CFrameWnd*>(parent);
  } else {
    m_pDockSite = parent->GetParentFrame();
  }
  DWORD style = windowStyle | WS_CHILD;
  if (!CreateEx(0, className ? className : AfxRegisterWndClass(0), nullptr, style, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, parent->m_hWnd,
                reinterpret_cast<HMENU>(static_cast<uintptr_t>(id))))
    return FALSE;
  // Dock bars stay out of this list, which serves lookup by id, saved states and idle updates of
  // floating frames. OnDestroy takes the bar out again.
  if (m_pDockSite && !IsDockBar()) m_pDockSite->m_controlBars.push_back(this);
  return TRUE;
}

// The object outlives its window: whoever made the bar frees it. CDockBar overrides this for those
// EnableDocking creates.
void CControlBar::PostNcDestroy() {}

void CControlBar::OnDestroy() {
  // Unhooks the bar from both lists that hold plain pointers to it; a pointer left behind would be
  // used by the next layout or idle pass.
  if (m_pDockBar) m_pDockBar->RemoveControlBar(this);
  if (m_pDockSite) {
    auto& bars = m_pDockSite->m_controlBars;
    bars.erase(std::remove(bars.begin(), bars.end(), static_cast<CWnd*>(this)), bars.end());
  }
  Default();
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // The bar's own map first, then its owner.
      LRESULT result = 0;
      // A message the bar's own map handles goes no further; otherwise the owner, normally the
      // frame, gets it as if its own child had sent it.
      if (OnWndMsg(message, wParam, lParam, &result)) return result;
      CWnd* owner = GetOwner();
      if (owner && owner != this && owner->m_hWnd) result = owner->SendMessage(message, wParam, lParam);
      // A tip nobody gave is the command's string after its newline.
      if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTA &&
          (m_dwStyle & CBRS_TOOLTIPS)) {
        auto* di = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        // Fills in only when neither a text pointer nor the buffer was set by the owner.
        if ((!di->lpszText || di->lpszText == LPSTR_TEXTCALLBACKA) && !di->szText[0]) {
          CString full;
          full.LoadString(static_cast<UINT>(di->hdr.idFrom));
          int nl = full.Find('\n');
          // "Open a file\nOpen" gives the tip "Open". The copy is cut to the buffer, end mark
          // included; a string without a newline gives an empty tip.
          if (nl >= 0) lstrcpynA(di->szText, full.Mid(nl + 1), sizeof di->szText);
          di->lpszText = di->szText;
        }
      }
      // Where there was an owner to ask, its answer stands. Only a bar without one falls through
      // to the window's own handling.
      if (owner && owner != this && owner->m_hWnd) return result;
      break;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CControlBar::SetBarStyle(DWORD style) {
  DWORD old = m_dwStyle;
  m_dwStyle = style & CBRS_ALL;
  // Derived bars hear of a change only when a bar bit really differs.
  if (old != m_dwStyle) OnBarStyleChange(old, m_dwStyle);
}

// Keeps only the sides and the multiple-float bit. A bar left with 0 here is refused by the
// frame's DockControlBar, and a press on it starts no drag unless it floats.
void CControlBar::EnableDocking(DWORD dockStyle) { m_dwDockStyle = dockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI); }

// Decided by the dock bar that holds the bar, not by the CBRS_FLOATING bit; a bar in no dock bar
// does not float.
BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }

BOOL CControlBar::IsVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE); }

// A bar with no side set counts as horizontal.
BOOL CControlBar::IsHorz() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || (m_dwStyle & CBRS_ORIENT_ANY) == 0; }

CFrameWnd* CControlBar::GetDockingFrame() const {
  if (m_pDockBar && m_pDockBar->m_bFloating) return m_pDockBar->GetParentFrame();
  return m_pDockSite ? m_pDockSite : GetParentFrame();
}

void CControlBar::SetBorders(int left, int top, int right, int bottom) {
  m_cxLeftBorder = left;
  m_cyTopBorder = top;
  m_cxRightBorder = right;
  m_cyBottomBorder = bottom;
}

// The plain bar is no larger than its borders; derived bars return their contents' size.
CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  return Stretched(CSize(m_cxLeftBorder + m_cxRightBorder, m_cyTopBorder + m_cyBottomBorder), stretch, horz);
}

CSize CControlBar::CalcDynamicLayout(int, DWORD mode) {
  // A bar with one fixed shape ignores the length and reads only the stretch and direction bits.
  return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  // Hidden and floating bars take no room. The style bit is tested too, because the dock bar of a
  // mini frame carries CBRS_FLOATING.
  if (!layout || !IsVisible() || IsFloating() || (m_dwStyle & CBRS_FLOATING)) return 0;
  DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  if (!align) return 0;
  BOOL horz = (align & CBRS_ORIENT_HORZ) != 0;
  DWORD mode = (layout->bStretch ? LM_STRETCH : 0) | (horz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK);
  CSize size = CalcDynamicLayout(-1, mode);
  // A reference: what is cut from it below is gone for the bars asked after this one.
  RECT& free = layout->rect;
  RECT r = free;
  // A stretched size of 32767 becomes the free width here, say 800, and a bar too large for the
  // frame gets what is left.
  size.cx = std::min<LONG>(size.cx, free.right - free.left);
  size.cy = std::min<LONG>(size.cy, free.bottom - free.top);
  // With 0,0 to 800,600 free, a bar 30 high at the top takes 0 to 30 and leaves the free area
  // starting at 30. The other three sides work the same way from their own edge.
  if (align & CBRS_ALIGN_TOP) {
    r.bottom = r.top + size.cy;
    if (!layout->bStretch) r.right = r.left + size.cx;
    free.top += size.cy;
  } else if (align & CBRS_ALIGN_BOTTOM) {
    r.top = r.bottom - size.cy;
    if (!layout->bStretch) r.right = r.left + size.cx;
    free.bottom -= size.cy;
  } else if (align & CBRS_ALIGN_LEFT) {
    r.right = r.left + size.cx;
    if (!layout->bStretch) r.bottom = r.top + size.cy;
    free.left += size.cx;
  } else {
    r.left = r.right - size.cx;
    if (!layout->bStretch) r.bottom = r.top + size.cy;
    free.right -= size.cx;
  }
  // A pass that does not stretch only measures what the bars leave free (a
  // bar working out its own room asks so): the bars stay where they are.
  if (layout->bStretch) MoveIfChanged(m_hWnd, r);
  return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  if (!IsVisible()) return 0;
  CWnd* owner = GetOwner();
  // Updates are routed through the owner when it is a frame, otherwise through the nearest frame
  // above. wParam says whether commands without a handler are disabled.
  CFrameWnd* target = owner && owner->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(owner) : GetParentFrame();
  if (target) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
  return 0;
}

void CControlBar::DoPaint(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
  UINT sides = 0;
  if (m_dwStyle & CBRS_BORDER_LEFT) sides |= BF_LEFT;
  if (m_dwStyle & CBRS_BORDER_TOP) sides |= BF_TOP;
  if (m_dwStyle & CBRS_BORDER_RIGHT) sides |= BF_RIGHT;
  if (m_dwStyle & CBRS_BORDER_BOTTOM) sides |= BF_BOTTOM;
  if (sides) ::DrawEdge(dc->m_hDC, &r, EDGE_ETCHED, sides);
  // Drawn last, or the fill and the edges would cover it.
  DrawGripper(dc->m_hDC, r);
}

// CBRS_GRIPPER: two raised ridges in the left border of a docked bar (the
// top border of one docked upright), where the mouse takes it.
void CControlBar::DrawGripper(HDC dc, const RECT& client) const {
  if (!(m_dwStyle & CBRS_GRIPPER) || IsFloating()) return;
  bool upright = (m_dwStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) && !(m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM));
  // Each ridge is 2 pixels thick and they start 3 apart, so they cover 1 to 3 and 4 to 6. That
  // fills the kToolBarGrip strip of 6.
  for (int k = 0; k < 2; ++k) {
    RECT ridge = upright ? RECT{client.left + 2, client.top + 1 + 3 * k, client.right - 2, client.top + 3 + 3 * k}
                         : RECT{client.left + 1 + 3 * k, client.top + 2, client.left + 3 + 3 * k, client.bottom - 2};
    ::DrawEdge(dc, &ridge, BDR_RAISEDINNER, BF_RECT);
  }
}

void CControlBar::OnPaint() {
  CPaintDC dc(this);
  DoPaint(&dc);
}

void CToolBar::OnPaint() {
  // The control paints itself and thereby uses up the paint region, so the gripper is drawn
  // afterwards on an ordinary window DC.
  Default();
  if (!(m_dwStyle & CBRS_GRIPPER)) return;
  HDC dc = ::GetDC(m_hWnd);
  CRect r;
  GetClientRect(&r);
  DrawGripper(dc, r);
  ::ReleaseDC(m_hWnd, dc);
}

// A press beside the bar's contents moves it: while the button is held an
// outline shows where it would go (thin where it docks, thick where it
// floats); the release docks it over a dock bar that takes it, in the row
// under the point, and floats it anywhere else. Esc leaves it where it was.
void CControlBar::OnLButtonDown(UINT, CPoint pt) {
  // A bar with no allowed side can still be moved if it floats already. Presses on the contents go
  // to the window as usual.
  if (!m_pDockSite || (!m_dwDockStyle && !IsFloating()) || !IsDragPoint(pt)) {
    Default();
    return;
  }
  CPoint at = pt;
  ClientToScreen(&at);
  TrackMove(m_hWnd, at, ScreenRectOf(m_hWnd));
}

// Runs a drag to its end before returning. The window given as by runs the loop, and moving is the
// screen rectangle of what is dragged, the bar or its mini frame. Needs m_pDockSite; both callers
// test it.
void CControlBar::TrackMove(HWND by, CPoint screenStart, RECT moving) {
  m_bTracking = TRUE;
  m_ptTrackStart = screenStart;
  // Where the pointer holds the rectangle, kept so that the outline does not jump to the pointer.
  CPoint grab(screenStart.x - moving.left, screenStart.y - moving.top);
  CSize floatSize(moving.right - moving.left, moving.bottom - moving.top);
  HWND top = ::GetAncestor(m_pDockSite->m_hWnd, GA_ROOT);
  HWND self = m_hWnd;
  CPoint last = screenStart;
  auto moved = [&](POINT at) {
    last = CPoint(at.x, at.y);
    // The outline stays hidden until the pointer has gone far enough, and disappears if the bar's
    // window is destroyed during the drag.
    if (!::IsWindow(self) || !Dragged(last)) {
      platform::SetDragOutline(top, nullptr, 0);
      return;
    }
    RECT outline{};
    bool docks = DropTarget(last, grab, floatSize, &outline) != 0;
    platform::SetDragOutline(top, &outline, docks ? 1 : 3);
  };
  platform::DragEnd end = platform::RunDragLoop(by, moved);
  // Cleared before any of the returns below, so no way out leaves an outline on the screen.
  platform::SetDragOutline(top, nullptr, 0);
  // The object may have gone with its window, so no member is touched before this test; self is a
  // local copy for that reason.
  if (!::IsWindow(self)) return;
  m_bTracking = FALSE;
  // A cancelled drag or a mere click changes nothing.
  if (end != platform::DragEnd::kReleased || !Dragged(last)) return;
  RECT outline{};
  // Worked out again from the last point with the same values, so the bar lands where the last
  // outline stood.
  if (UINT side = DropTarget(last, grab, floatSize, &outline)) {
    // The rectangle only carries the drop point; CDockBar::DockControlBar reads its left and top.
    RECT drop{last.x, last.y, last.x + 1, last.y + 1};
    m_pDockSite->DockControlBar(this, side, &drop);
  } else {
    // Floats at the outline's corner and keeps the bar's present side as its direction, or top if
    // it has none.
    m_pDockSite->FloatControlBar(this, CPoint(outline.left, outline.top),
                                 (m_dwStyle & CBRS_ALIGN_ANY) ? (m_dwStyle & CBRS_ALIGN_ANY) : CBRS_ALIGN_TOP);
  }
}

BOOL CControlBar::Dragged(CPoint screen) const {
  // Either direction is enough: 4 pixels across with none down starts the drag, 3 and 3 do not.
  return std::abs(screen.x - m_ptTrackStart.x) >= kDragMinimum || std::abs(screen.y - m_ptTrackStart.y) >= kDragMinimum;
}

// The dock bar a release at the screen point would dock the bar in (0: it
// would float), and the outline the bar would take there.
UINT CControlBar::DropTarget(CPoint at, CPoint grab, CSize floatSize, RECT* outline) {
  CFrameWnd* site = m_pDockSite;
  for (const DockSide& side : kSides) {
    CDockBar* dock = DockBarOf(site, side.id);
    // A side counts only if the frame has a dock bar there and the bar may dock on it.
    if (!dock || !(m_dwDockStyle & side.align)) continue;
    RECT zone = ScreenRectOf(dock->m_hWnd);
    // An empty dock bar has no thickness, so nothing could be dropped on it. One lying at y 100 to
    // 100 takes drops from 100 to 116; a thicker one keeps its own size.
    if (side.align == CBRS_ALIGN_TOP) zone.bottom = std::max<LONG>(zone.bottom, zone.top + kDockZone);
    if (side.align == CBRS_ALIGN_BOTTOM) zone.top = std::min<LONG>(zone.top, zone.bottom - kDockZone);
    if (side.align == CBRS_ALIGN_LEFT) zone.right = std::max<LONG>(zone.right, zone.left + kDockZone);
    if (side.align == CBRS_ALIGN_RIGHT) zone.left = std::min<LONG>(zone.left, zone.right - kDockZone);
    if (!::PtInRect(&zone, at)) continue;
    bool horz = side.align == CBRS_ALIGN_TOP || side.align == CBRS_ALIGN_BOTTOM;
    CSize size = CalcFixedLayout(FALSE, horz ? TRUE : FALSE);
    // The docked shape can be shorter than the one grabbed. Held at 300, a bar 120 long uses 119,
    // so the pointer stays on its last pixel.
    LONG x = horz ? at.x - std::min<LONG>(grab.x, size.cx - 1) : zone.left;
    LONG y = horz ? zone.top : at.y - std::min<LONG>(grab.y, size.cy - 1);
    *outline = RECT{x, y, x + size.cx, y + size.cy};
    return side.id;
  }
  // Floating: the shape of what is moved when it floats already (the bar, or
  // its mini frame), else the bar laid out along a row; the grab point kept
  // under the pointer.
  CSize size = IsFloating() ? floatSize : CalcFixedLayout(FALSE, TRUE);
  LONG x = at.x - std::min<LONG>(grab.x, size.cx - 1), y = at.y - std::min<LONG>(grab.y, size.cy - 1);
  *outline = RECT{x, y, x + size.cx, y + size.cy};
  return 0;
}

void CControlBar::OnMouseMove(UINT, CPoint) {
  // While a drag runs, the drag loop deals with the mouse, and the control must not react to the
  // same moves.
  if (!m_bTracking) Default();
}

void CControlBar::OnLButtonUp(UINT, CPoint) {
  if (!m_bTracking) Default();
}

CWnd* CControlBar::GetOwner() const {
  // An owner set explicitly comes first, then the frame the bar was created for, then whatever
  // frame is above it now.
  if (m_pOwner) return m_pOwner;
  if (m_pDockSite) return m_pDockSite;
  return GetParentFrame();
}

// CDockBar.

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
ON_MESSAGE(WM_SETTEXT, &CDockBar::OnSetText)
ON_MESSAGE(WM_SIZEPARENT, &CDockBar::OnSizeParentDock)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CDockBar::OnIdleUpdateDock)
END_MESSAGE_MAP()

BOOL CDockBar::Create(CWnd* parent, DWORD style, UINT id) {
  // The bar bits are split from the window bits, which could otherwise be read as something else.
  // The size starts at zero because the layout sets it, and the window stays visible even when
  // empty.
  return CreateBar(nullptr, (style & ~CBRS_ALL) | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, style & CBRS_ALL, parent, id,
                   RECT{0, 0, 0, 0});
}

// Null entries in m_arrBars mark the end of a row and are not counted.
int CDockBar::GetDockedCount() const {
  return static_cast<int>(std::count_if(m_arrBars.begin(), m_arrBars.end(), [](CControlBar* b) { return b != nullptr; }));
}

// In [A, B, null, C], C is found at row 1, index 0. The two results mean something only when TRUE
// is returned.
BOOL CDockBar::FindBar(const CControlBar* bar, int& row, int& index) const {
  row = 0;
  index = 0;
  for (CControlBar* b : m_arrBars) {
    if (!b) {
      ++row;
      index = 0;
      continue;
    }
    if (b == bar) return TRUE;
    ++index;
  }
  return FALSE;
}

BOOL CDockBar::RemoveControlBar(CControlBar* bar) {
  auto it = std::find(m_arrBars.begin(), m_arrBars.end(), bar);
  if (it == m_arrBars.end()) return FALSE;
  it = m_arrBars.erase(it);
  // An emptied row goes with its end mark.
  bool rowStart = it == m_arrBars.begin() || *(it - 1) == nullptr;
  // Removing A from [A, null, B] leaves [null, B], and the mark goes as well: [B]. Removing B
  // leaves [A, null]; DockControlBar allows for such a mark at the end.
  if (rowStart && it != m_arrBars.end() && *it == nullptr) m_arrBars.erase(it);
  // Cleared only if it still points here, so a bar that already belongs to another dock bar keeps
  // its link.
  if (bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
  return TRUE;
}

void CDockBar::DockControlBar(CControlBar* bar, LPCRECT rect) {
  if (!bar || !bar->m_hWnd || bar == this) return;
  // Taken out of its old place first, so that the positions worked out below fit an array without
  // the bar, also when it moves within the same dock bar.
  if (bar->m_pDockBar) bar->m_pDockBar->RemoveControlBar(bar);
  bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || m_bFloating;
  size_t at = m_arrBars.size();
  bool newRow = true;
  if (rect && !m_bFloating) {
    // The row whose bars span the point across the dock bar, at the place
    // along the row.
    POINT p{rect->left, rect->top};
    size_t rowStart = 0;
    // Runs one step past the end, because the last row usually has no end mark and must be closed
    // too.
    for (size_t i = 0; i <= m_arrBars.size(); ++i) {
      if (i < m_arrBars.size() && m_arrBars[i]) continue;
      bool hit = false;
      size_t place = i;
      for (size_t k = rowStart; k < i; ++k) {
        RECT r = ScreenRectOf(m_arrBars[k]->m_hWnd);
        if (horz ? (p.y >= r.top && p.y < r.bottom) : (p.x >= r.left && p.x < r.right)) hit = true;
        // The place is before the first bar that starts beyond the point. With A at 0 to 100 and B
        // at 100 to 200, a drop at 60 goes between them; a drop at 150 goes to the end of the row.
        if (place == i && (horz ? p.x < r.left : p.y < r.top)) place = k;
      }
      if (hit) {
        at = place;
        newRow = false;
        break;
      }
      rowStart = i + 1;
    }
  }
  if (newRow) {
    // Closes the last row unless it is closed already; a second mark would make an empty row.
    if (!m_arrBars.empty() && m_arrBars.back() != nullptr) m_arrBars.push_back(nullptr);
    m_arrBars.push_back(bar);
  } else {
    m_arrBars.insert(m_arrBars.begin() + static_cast<std::ptrdiff_t>(at), bar);
  }
  // Set before the style changes, since IsFloating reads it and the bar may react to its new
  // style.
  bar->m_pDockBar = this;
  if (::GetParent(bar->m_hWnd) != m_hWnd) ::SetParent(bar->m_hWnd, m_hWnd);
  // The bar takes on the side of its dock bar, which is what its own layout, gripper and IsHorz go
  // by.
  DWORD style = bar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_FLOATING);
  style |= m_bFloating ? (CBRS_FLOATING | (m_dwStyle & CBRS_ALIGN_ANY)) : (m_dwStyle & CBRS_ALIGN_ANY);
  bar->SetBarStyle(style);
  if (m_bFloating) {
    CString title;
    bar->GetWindowText(title);
    // Goes through OnSetText, which hands the text on as the mini frame's caption. With several
    // bars in one frame, the last one docked names it.
    SetWindowText(title);
  }
}

CSize CDockBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  // The caller's direction is ignored: the dock bar's own side decides, and a floating one lays
  // its bars out in horizontal rows.
  horz = m_bFloating ? TRUE : (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
  DWORD mode = m_bFloating ? (LM_HORZ | LM_MRUWIDTH) : horz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK;
  LONG along = 0, across = 0, rowAlong = 0, rowAcross = 0;
  bool any = false;
  // The length is that of the longest row, the thickness the sum of all rows. Rows of 100x30 plus
  // 80x30, and of 120x28, give 180 by 58.
  auto endRow = [&] {
    along = std::max(along, rowAlong);
    across += rowAcross;
    rowAlong = rowAcross = 0;
  };
  for (CControlBar* b : m_arrBars) {
    if (!b) {
      endRow();
      continue;
    }
    if (!b->IsVisible()) continue;
    any = true;
    CSize s = b->CalcDynamicLayout(m_bFloating ? b->m_nMRUWidth : -1, mode);
    rowAlong += horz ? s.cx : s.cy;
    rowAcross = std::max<LONG>(rowAcross, horz ? s.cy : s.cx);
  }
  endRow();
  // With no visible bar the strip shrinks to nothing, so the frame's view gets the room; without
  // this, a stretch would still claim the full length.
  if (!any) return CSize(0, 0);
  if (stretch && !m_bFloating) along = kStretch;
  return horz ? CSize(along, across) : CSize(across, along);
}

void CDockBar::LayoutBars(CSize size) {
  bool horz = m_bFloating || (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
  // Must ask for sizes with the same mode as CalcFixedLayout, or the bars would not fit the strip
  // measured for them.
  DWORD mode = m_bFloating ? (LM_HORZ | LM_MRUWIDTH) : horz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK;
  LONG offsetAcross = 0;
  size_t rowStart = 0;
  for (size_t i = 0; i <= m_arrBars.size(); ++i) {
    if (i < m_arrBars.size() && m_arrBars[i]) continue;
    LONG rowAcross = 0;
    // Sizes are collected first, because the thickness of the row, which all its bars get, is
    // known only at its end.
    std::vector<std::pair<CControlBar*, CSize>> row;
    for (size_t k = rowStart; k < i; ++k) {
      CControlBar* b = m_arrBars[k];
      if (!b->IsVisible()) continue;
      CSize s = b->CalcDynamicLayout(m_bFloating ? b->m_nMRUWidth : -1, mode);
      row.emplace_back(b, s);
      rowAcross = std::max<LONG>(rowAcross, horz ? s.cy : s.cx);
    }
    LONG along = 0;
    for (auto& [b, s] : row) {
      RECT r = horz ? RECT{along, offsetAcross, along + s.cx, offsetAcross + rowAcross}
                    : RECT{offsetAcross, along, offsetAcross + rowAcross, along + s.cy};
      // A bar running past the strip is cut: 250 to 400 in a width of 300 becomes 250 to 300. One
      // that starts beyond the edge gets width 0, not a negative one.
      if (horz) r.right = std::min<LONG>(r.right, std::max<LONG>(size.cx, r.left));
      MoveIfChanged(b->m_hWnd, r);
      along += horz ? s.cx : s.cy;
    }
    offsetAcross += rowAcross;
    rowStart = i + 1;
  }
}

LRESULT CDockBar::OnSetText(WPARAM wParam, LPARAM lParam) {
  // The window keeps the text itself as well.
  LRESULT r = Default();
  // A floating dock bar's text is its mini frame's caption.
  if (m_bFloating)
    if (CWnd* frame = GetParent()) ::SetWindowTextA(frame->m_hWnd, reinterpret_cast<LPCSTR>(lParam));
  return r;
}

// The dock bar's part of the frame's layout: its strip, then its bars in it.
LRESULT CDockBar::OnSizeParentDock(WPARAM wParam, LPARAM lParam) {
  // Places the strip before its size is read below, so that the bars are laid out in the new one.
  OnSizeParent(wParam, lParam);
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  // A measuring pass must not move the bars inside either.
  if (layout && !layout->bStretch) return 0;
  RECT r;
  ::GetClientRect(m_hWnd, &r);
  LayoutBars(CSize(r.right, r.bottom));
  return 0;
}

// Floating frames are not below the main window: the frame's first dock bar
// passes the idle update on to the frames its bars float in.
LRESULT CDockBar::OnIdleUpdateDock(WPARAM wParam, LPARAM) {
  if (m_bFloating || !m_pDockSite) return 0;
  for (const DockSide& side : kSides) {
    CDockBar* first = DockBarOf(m_pDockSite, side.id);
    if (!first) continue;
    // Another dock bar comes first and does the work, so each floating frame is updated once per
    // pass and not once per side.
    if (first != this) return 0;
    break;
  }
  // Collected before anything is sent, because an update handler may float, dock or close a bar
  // and so change the frame's list. A frame holding several bars is entered once.
  std::vector<CFrameWnd*> frames;
  for (CWnd* w : m_pDockSite->m_controlBars) {
    auto* bar = static_cast<CControlBar*>(w);
    if (!bar->m_hWnd || !bar->IsFloating()) continue;
    CFrameWnd* f = bar->m_pDockBar->GetParentFrame();
    if (f && std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
  }
  for (CFrameWnd* f : frames) f->SendMessageToDescendants(WM_IDLEUPDATECMDUI, wParam, 0, TRUE);
  return 0;
}

void CDockBar::PostNcDestroy() {
  // Set for dock bars that EnableDocking makes with new. The one inside a mini frame is a member
  // and must not be deleted here.
  if (m_bAutoDelete) delete this;
}

// CToolBar.

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_NOTIFY_REFLECT_EX(TBN_HOTITEMCHANGE, &CToolBar::OnHotItemChange)
END_MESSAGE_MAP()

BOOL CToolBar::OnHotItemChange(NMHDR* hdr, LRESULT*) {
  auto* hot = reinterpret_cast<NMTBHOTITEM*>(hdr);
  if (!(m_dwStyle & CBRS_FLYBY)) return FALSE;
  CWnd* owner = GetOwner();
  CFrameWnd* frame = owner ? owner->GetTopLevelFrame() : nullptr;
  if (!frame && owner && owner->IsKindOf(RUNTIME_CLASS(CFrameWnd))) frame = static_cast<CFrameWnd*>(owner);
  if (!frame) return FALSE;
  bool leaving = (hot->dwFlags & HICF_LEAVING) || hot->idNew == 0;
  frame->SendMessage(WM_SETMESSAGESTRING, leaving ? AFX_IDS_IDLEMESSAGE : static_cast<WPARAM>(hot->idNew), 0);
  return FALSE;  // the owner hears of it too
}

BOOL CToolBar::SetButtonText(int index, LPCSTR text) {
  if (index < 0 || index >= GetCount() || !text) return FALSE;
  TBBUTTONINFOA info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
  info.pszText = const_cast<LPSTR>(text);
  return SendMessage(TB_SETBUTTONINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info)) > 0;
}

CString CToolBar::GetButtonText(int index) const {
  char buf[256] = {};
  TBBUTTONINFOA info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
  info.pszText = buf;
  info.cchText = sizeof buf;
  // An index out of range gives an empty string; longer labels are limited to the buffer of 256
  // bytes.
  if (index < 0 || index >= GetCount()) return CString();
  SendMessage(TB_GETBUTTONINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
  return CString(buf);
}

CToolBar::~CToolBar() {
  // The window goes first, since the control still draws from the image bitmap deleted next.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  if (m_hbmImageWell) ::DeleteObject(m_hbmImageWell);
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateEx(parent, 0, style, CRect(0, 0, 0, 0), id); }

BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect borders, UINT id) {
  platform::RegisterBarControlClasses();
  // The strip before the first button is where the mouse takes the bar.
  SetBorders(borders.left > 0 ? borders.left : kToolBarGrip, borders.top, borders.right, borders.bottom);
  // These flags stop the control from placing and sizing itself, which would work against the
  // frame's layout.
  DWORD windowStyle = (style & ~CBRS_ALL) | ctrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
  if (style & CBRS_TOOLTIPS) windowStyle |= TBSTYLE_TOOLTIPS;
  if (!CreateBar(TOOLBARCLASSNAMEA, windowStyle, style, parent, id, RECT{0, 0, 100, 30})) return FALSE;
  // The control must know the size of a TBBUTTON before the first button is added.
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  // The indent keeps the first button clear of the gripper; Wrap takes the same border off the
  // room it has.
  SendMessage(TB_SETINDENT, static_cast<WPARAM>(m_cxLeftBorder));
  return TRUE;
}

// Belongs before the bitmap is added: the control cuts the strip by the image size, and SetBitmap
// counts images with m_sizeImage.
void CToolBar::SetSizes(SIZE button, SIZE image) {
  m_sizeButton = CSize(button.cx, button.cy);
  m_sizeImage = CSize(image.cx, image.cy);
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(static_cast<WORD>(image.cx), static_cast<WORD>(image.cy)));
  SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(static_cast<WORD>(button.cx), static_cast<WORD>(button.cy)));
}

// On TRUE the toolbar owns the bitmap and deletes it later; on FALSE it still belongs to the
// caller, as LoadBitmap relies on.
BOOL CToolBar::SetBitmap(HBITMAP bitmap) {
  if (!bitmap) return FALSE;
  BITMAP info{};
  if (!::GetObjectA(bitmap, sizeof info, &info) || m_sizeImage.cx <= 0) return FALSE;
  // The images lie side by side, so a strip 160 wide with images of 16 holds 10.
  int images = info.bmWidth / m_sizeImage.cx;
  if (m_hbmImageWell == bitmap) return TRUE;
  if (m_hbmImageWell) {
    TBREPLACEBITMAP swap{nullptr, reinterpret_cast<UINT_PTR>(m_hbmImageWell), nullptr, reinterpret_cast<UINT_PTR>(bitmap),
                         images};
    // The old bitmap is deleted only after the control has accepted the new one; if it refuses,
    // the old one stays in use.
    if (!SendMessage(TB_REPLACEBITMAP, 0, reinterpret_cast<LPARAM>(&swap))) return FALSE;
    ::DeleteObject(m_hbmImageWell);
    m_hbmImageWell = bitmap;
    return TRUE;
  }
  TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bitmap)};
  if (SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(images), reinterpret_cast<LPARAM>(&add)) < 0) return FALSE;
  m_hbmImageWell = bitmap;
  return TRUE;
}

BOOL CToolBar::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCEA(id)); }

BOOL CToolBar::LoadBitmap(LPCSTR name) {
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(name)) return FALSE;
  // Detached, or the CBitmap would delete the handle on return while the toolbar still draws from
  // it.
  HBITMAP h = static_cast<HBITMAP>(bitmap.Detach());
  if (!SetBitmap(h)) {
    ::DeleteObject(h);
    return FALSE;
  }
  return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT id) { return LoadToolBar(MAKEINTRESOURCEA(id)); }

BOOL CToolBar::LoadToolBar(LPCSTR name) {
  const platform::ToolBarTemplate* t = platform::FindToolBar(AfxGetResourceHandle(), name);
  if (!t || !m_hWnd) return FALSE;
  // Buttons are 7 pixels larger than their images each way: 16x15 gives 23x22. The sizes come
  // first because loading the bitmap needs them; the bitmap has the toolbar's own name.
  SetSizes(CSize(t->imageWidth + 7, t->imageHeight + 7), CSize(t->imageWidth, t->imageHeight));
  if (!SetButtons(t->ids.data(), static_cast<int>(t->ids.size()))) return FALSE;
  return LoadBitmap(name);
}

// Replaces all buttons. With no id array it makes count separators, to be filled in later by
// SetButtonInfo; a count of 0 just empties the bar.
BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  if (count < 0) return FALSE;
  while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
  std::vector<TBBUTTON> buttons(static_cast<size_t>(count));
  int image = 0;
  for (int i = 0; i < count; ++i) {
    TBBUTTON& b = buttons[static_cast<size_t>(i)];
    b = TBBUTTON{};
    b.iString = -1;  // no label
    if (!ids || ids[i] == ID_SEPARATOR) {
      b.fsStyle = TBSTYLE_SEP;
    } else {
      b.idCommand = static_cast<int>(ids[i]);
      // Separators use up no image: for {open, separator, save} the two commands get images 0 and
      // 1.
      b.iBitmap = image++;
      b.fsState = TBSTATE_ENABLED;
    }
  }
  if (count > 0) SendMessage(TB_ADDBUTTONSA, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons.data()));
  return TRUE;
}

int CToolBar::GetCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }

int CToolBar::CommandToIndex(UINT id) const { return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, id)); }

// An index out of range and a separator give the same answer, so a caller cannot tell them apart
// by this.
UINT CToolBar::GetItemID(int index) const {
  TBBUTTON b{};
  if (index < 0 || !SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) return ID_SEPARATOR;
  return (b.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : static_cast<UINT>(b.idCommand);
}

void CToolBar::GetItemRect(int index, LPRECT rect) const {
  *rect = RECT{0, 0, 0, 0};
  if (index >= 0) SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
}

UINT CToolBar::GetButtonStyle(int index) const {
  TBBUTTON b{};
  if (index < 0 || !SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) return 0;
  // The low byte is the button's style, the next one its state with the enabled bit turned round,
  // so that an ordinary enabled button reads as 0 and a set bit means disabled.
  return b.fsStyle | (static_cast<UINT>(b.fsState ^ TBSTATE_ENABLED) << 8);
}

// The reverse of GetButtonStyle: splits the two bytes and turns the enabled bit back. Reading a
// style and writing it again changes nothing.
void CToolBar::SetButtonStyle(int index, UINT style) {
  TBBUTTON b{};
  if (index < 0 || !SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) return;
  TBBUTTONINFOA info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_STYLE | TBIF_STATE;
  info.fsStyle = static_cast<BYTE>(style & 0xFF);
  // The wrap comes from the layout, not from the caller.
  info.fsState = static_cast<BYTE>((((style >> 8) & 0xFF) ^ TBSTATE_ENABLED) & ~TBSTATE_WRAP) | (b.fsState & TBSTATE_WRAP);
  // Idle updating comes through here for each command button, so an unchanged one sends nothing
  // and is not redrawn.
  if (info.fsStyle != b.fsStyle || info.fsState != b.fsState)
    SendMessage(TB_SETBUTTONINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const {
  TBBUTTON b{};
  if (index < 0 || !SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) {
    id = 0;
    style = 0;
    image = 0;
    return;
  }
  id = static_cast<UINT>(b.idCommand);
  style = GetButtonStyle(index);
  image = b.iBitmap;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image) {
  TBBUTTON b{};
  if (index < 0 || !SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) return;
  TBBUTTONINFOA info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_IMAGE;
  info.idCommand = static_cast<int>(id);
  info.iImage = image;
  SendMessage(TB_SETBUTTONINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
  SetButtonStyle(index, style);
  // A new style can turn a button into a separator or back and so change the bar's length.
  if (m_pDockSite && m_pDockSite->m_hWnd) m_pDockSite->RecalcLayout();
}

BOOL CToolBar::IsDragPoint(CPoint clientPoint) const {
  // The hit test answers with a negative number for separators and for points off the buttons, so
  // both can be used to drag the bar.
  return SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&clientPoint)) < 0;
}

void CToolBar::OnLButtonDown(UINT flags, CPoint pt) {
  if (!IsDragPoint(pt)) {
    Default();
    return;
  }
  CControlBar::OnLButtonDown(flags, pt);
}

// Sets the wrap flags for a bar of this total width, borders included, and returns the size that
// results. A width of -1 means one row, and vertical puts each item on its own row. Measuring
// changes the control: the flags stay as the last call left them, so a layout must finish with the
// shape it wants.
CSize CToolBar::Wrap(int width, BOOL vertical) {
  int count = GetCount();
  int room = width - m_cxLeftBorder - m_cxRightBorder;
  int rowWidth = 0, last = -1;
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    bool wrap = false;
    if (vertical) {
      wrap = true;
    } else if (width >= 0 && !(b.fsState & TBSTATE_HIDDEN)) {
      // A separator keeps its width in iBitmap; 0 stands for the usual 8.
      int w = (b.fsStyle & TBSTYLE_SEP) ? (b.iBitmap > 0 ? b.iBitmap : 8) : m_sizeButton.cx;
      // With room for 60 and buttons of 23, the first two reach 46; the third would make 69, so
      // the second gets the wrap flag and a new row starts. The first item of a row stays even if
      // it is too wide.
      if (rowWidth > 0 && rowWidth + w > room && last >= 0) {
        // The previous item ends its row.
        TBBUTTON p{};
        // Read again, because this loop may have cleared the item's old flag after it was fetched.
        SendMessage(TB_GETBUTTON, static_cast<WPARAM>(last), reinterpret_cast<LPARAM>(&p));
        SetButtonState(last, p.fsState | TBSTATE_WRAP);
        rowWidth = 0;
      }
      rowWidth += w;
      last = i;
    }
    // Drops the flag left by an earlier width; if the item turns out to end a row, the next
    // visible item sets it again.
    BYTE state = wrap ? (b.fsState | TBSTATE_WRAP) : static_cast<BYTE>(b.fsState & ~TBSTATE_WRAP);
    if (state != b.fsState) SetButtonState(i, state);
  }
  SIZE extent{0, 0};
  SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&extent));
  // An empty toolbar keeps the height of one button, so there is still something to see and take
  // hold of.
  if (count == 0) extent = SIZE{0, m_sizeButton.cy};
  // The left border is not added to the width as the others are, since the control has it as its
  // indent.
  return CSize(std::max<LONG>(extent.cx, m_cxLeftBorder) + m_cxRightBorder, extent.cy + m_cyTopBorder + m_cyBottomBorder);
}

void CToolBar::SetButtonState(int index, BYTE state) {
  TBBUTTONINFOA info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_STATE;
  info.fsState = state;
  SendMessage(TB_SETBUTTONINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
}

// Docked toolbars are a single row along the top or bottom, or a single column along the sides.
CSize CToolBar::CalcFixedLayout(BOOL stretch, BOOL horz) { return Stretched(Wrap(-1, !horz), stretch, horz); }

CSize CToolBar::CalcDynamicLayout(int length, DWORD mode) {
  // When docked, the length and the remembered width play no part.
  if (mode & (LM_HORZDOCK | LM_VERTDOCK)) return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZDOCK) != 0);
  int width = length;
  if (mode & LM_MRUWIDTH) width = m_nMRUWidth;
  if (mode & LM_LENGTHY) {
    // The narrowest shape no taller than length.
    width = 0;
    CSize s;
    // Widens the bar by one button at a time until it is low enough. It also stops once the result
    // is narrower than the width offered, since more room no longer changes the shape.
    do {
      width += m_sizeButton.cx;
      s = Wrap(width + m_cxLeftBorder + m_cxRightBorder, FALSE);
    } while (s.cy > length && width < kStretch && s.cx >= width);
  }
  // A negative width means no limit; anything else is raised to at least one button.
  CSize size = Wrap(width < 0 ? -1 : std::max(width, static_cast<int>(m_sizeButton.cx)), FALSE);
  // Only a commit changes the remembered width, so trying out shapes does not lose the user's own.
  if (mode & LM_COMMIT) m_nMRUWidth = size.cx;
  return size;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  CToolCmdUI state;
  state.m_pOther = this;
  int count = GetCount();
  state.m_nIndexMax = static_cast<UINT>(count);
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    if (b.fsStyle & TBSTYLE_SEP) continue;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nID = static_cast<UINT>(b.idCommand);
    // The bar's own handlers first, then the frame's routing.
    if (CWnd::OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr)) continue;
    state.DoUpdate(target, disableIfNoHandler);
  }
  // Controls placed in the bar, such as a combo box, are updated after the buttons.
  UpdateDialogControls(target, disableIfNoHandler);
}

// CStatusBar.

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_SETTEXT, &CStatusBar::OnSetText)
END_MESSAGE_MAP()

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateEx(parent, 0, style, id); }

BOOL CStatusBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, UINT id) {
  platform::RegisterBarControlClasses();
  SetBorders(0, 0, 0, 0);
  // As with the toolbar, the control is kept from placing itself; the frame's layout does it.
  DWORD windowStyle = (style & ~CBRS_ALL) | ctrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
  return CreateBar(STATUSCLASSNAMEA, windowStyle, style, parent, id, RECT{0, 0, 100, kStatusHeight});
}

// Makes one pane per id. A separator in first place becomes the stretching message pane; the
// others are as wide as their strings. A missing string makes the result FALSE, but the pane
// stays, with no text, and the rest are still set up.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  if (count < 0 || (count > 0 && !ids)) return FALSE;
  m_panes.assign(static_cast<size_t>(count), Pane{});
  BOOL ok = TRUE;
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = dc ? ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT)) : nullptr;
  for (int i = 0; i < count; ++i) {
    Pane& p = m_panes[static_cast<size_t>(i)];
    p.id = ids[i];
    if (p.id == ID_SEPARATOR) {
      if (i == 0) {
        p.style = SBPS_NOBORDERS | SBPS_STRETCH;
        // The message pane of a frame's status line starts with its idle
        // message.
        if (CFrameWnd* frame = GetParentFrame()) frame->GetMessageString(AFX_IDS_IDLEMESSAGE, p.text);
      }
      continue;
    }
    if (!p.text.LoadString(p.id)) {
      ok = FALSE;
      continue;
    }
    SIZE size{0, 0};
    // The width is measured once from the indicator's own string, so a pane does not change size
    // when its text does.
    if (dc) ::GetTextExtentPoint32A(dc, p.text, p.text.GetLength(), &size);
    p.width = size.cx;
  }
  if (dc) {
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
  }
  UpdateAllPanes(TRUE, TRUE);
  return ok;
}

void CStatusBar::UpdateAllPanes(BOOL updateRects, BOOL updateText) {
  if (!m_hWnd || m_panes.empty()) return;
  if (updateRects) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    constexpr int kPad = 8;  // text margins and borders of a pane
    // In a client 400 wide with a stretching pane and two of text width 30, the fixed ones take 38
    // each and the gaps 4, which leaves 320. The right edges are then 320, 360 and 400.
    int fixed = 0;
    int stretchers = 0;
    for (const Pane& p : m_panes) {
      if (p.style & SBPS_STRETCH) {
        ++stretchers;
      } else {
        fixed += p.width + kPad;
      }
    }
    // Panes are kPad wider than their text and 2 pixels apart.
    int extra = std::max(0, static_cast<int>(client.right) - fixed - 2 * (static_cast<int>(m_panes.size()) - 1));
    std::vector<int> edges;
    int right = 0;
    for (const Pane& p : m_panes) {
      // Several stretching panes share the rest equally; with too little room they shrink to 0 and
      // the fixed ones keep their width.
      int w = (p.style & SBPS_STRETCH) ? extra / std::max(stretchers, 1) : p.width + kPad;
      right += w;
      edges.push_back(right);
      right += 2;
    }
    // An edge of -1 runs to the end of the bar, which also takes up what the division left over.
    if (!edges.empty() && (m_panes.back().style & SBPS_STRETCH)) edges.back() = -1;
    SendMessage(SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  }
  if (updateText) {
    for (size_t i = 0; i < m_panes.size(); ++i) {
      const Pane& p = m_panes[i];
      // The border bits of a pane's style share the message's parameter with the pane number,
      // which is in the low byte.
      WPARAM type = p.style & (SBPS_NOBORDERS | SBPS_POPOUT);
      SendMessage(SB_SETTEXTA, i | type, reinterpret_cast<LPARAM>((p.style & SBPS_DISABLED) ? "" : p.text.GetString()));
    }
  }
}

int CStatusBar::CommandToIndex(UINT id) const {
  // Separators can occur more than once; the first match is returned.
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].id == id) return static_cast<int>(i);
  return -1;
}

UINT CStatusBar::GetItemID(int index) const {
  return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].id : 0;
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const {
  *rect = RECT{0, 0, 0, 0};
  if (index >= 0 && index < GetCount()) SendMessage(SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
  if (index < 0 || index >= GetCount()) {
    id = style = 0;
    width = 0;
    return;
  }
  const Pane& p = m_panes[static_cast<size_t>(index)];
  id = p.id;
  style = p.style;
  width = p.width;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  if (index < 0 || index >= GetCount()) return;
  Pane& p = m_panes[static_cast<size_t>(index)];
  p.id = id;
  p.style = style;
  p.width = std::max(width, 0);
  // The new width moves the edges of other panes too, so all are worked out again.
  UpdateAllPanes(TRUE, TRUE);
}

UINT CStatusBar::GetPaneStyle(int index) const {
  return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style) {
  if (index < 0 || index >= GetCount() || m_panes[static_cast<size_t>(index)].style == style) return;
  m_panes[static_cast<size_t>(index)].style = style;
  // Only the texts are sent again, with their border bits; the edges are left as they are.
  UpdateAllPanes(FALSE, TRUE);
}

CString CStatusBar::GetPaneText(int index) const {
  return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].text : CString();
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update) {
  if (index < 0 || index >= GetCount()) return FALSE;
  Pane& p = m_panes[static_cast<size_t>(index)];
  CString t = text ? text : "";
  // An unchanged text is not sent, which keeps the pane from flickering when handlers set it on
  // every idle pass.
  if (p.text == t) return TRUE;
  p.text = t;
  WPARAM type = p.style & (SBPS_NOBORDERS | SBPS_POPOUT);
  SendMessage(SB_SETTEXTA, static_cast<WPARAM>(index) | type,
              reinterpret_cast<LPARAM>((p.style & SBPS_DISABLED) ? "" : p.text.GetString()));
  // Paints at once, so that a message shows even if the program is then busy and handles no paint
  // messages.
  if (update) UpdateWindow();
  return TRUE;
}

CSize CStatusBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  int width = 0;
  // The 10 is the 8 of padding and the 2 between panes used in UpdateAllPanes. The height is fixed
  // whatever the direction.
  for (const Pane& p : m_panes) width += p.width + 10;
  return CSize(stretch ? kStretch : width, kStatusHeight);
}

void CStatusBar::OnSize(UINT, int, int) {
  Default();
  // Only the edges depend on the width, so the texts are not sent again.
  UpdateAllPanes(TRUE, FALSE);
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
  // The window text is the first pane's.
  if (m_panes.empty()) return Default();
  SetPaneText(0, reinterpret_cast<LPCSTR>(lParam), FALSE);
  return TRUE;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL) {
  CStatusCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(m_panes.size());
  for (size_t i = 0; i < m_panes.size(); ++i) {
    // Separators name no command, so the message pane is not offered to update handlers.
    if (m_panes[i].id == ID_SEPARATOR) continue;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nID = m_panes[i].id;
    if (CWnd::OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr)) continue;
    // Indicators nobody answers stay as they are.
    state.DoUpdate(target, FALSE);
  }
}

// CDialogBar.

BEGIN_MESSAGE_MAP(CDialogBar, CControlBar)
END_MESSAGE_MAP()

BOOL CDialogBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id) {
  return Create(parent, MAKEINTRESOURCEA(templateId), style, id);
}

BOOL CDialogBar::Create(CWnd* parent, LPCSTR templateName, UINT style, UINT id) {
  const platform::DialogTemplate* t = platform::FindDialog(AfxGetResourceHandle(), templateName);
  if (!t) return FALSE;
  // Dialog units follow the font: 6 by 13 pixels at 8 points, in proportion at other sizes. At 10
  // points that is 7 by 16, rounded down, and at least 1.
  int bx = std::max(1, 6 * t->pointSize / 8), by = std::max(1, 13 * t->pointSize / 8);
  // A dialog unit is a quarter of the base width and an eighth of the base height: 200 by 16 units
  // at 7 by 16 pixels are 350 by 32.
  m_sizeDefault = CSize(t->cx * bx / 4, t->cy * by / 8);
  SetBorders(0, 0, 0, 0);
  if (!CreateBar(nullptr, (style & ~CBRS_ALL) | WS_CHILD | WS_CLIPSIBLINGS, style, parent, id,
                 RECT{0, 0, m_sizeDefault.cx, m_sizeDefault.cy}))
    return FALSE;
  for (const auto& item : t->items) {
    HWND c = ::CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                               item.x * bx / 4, item.y * by / 8, item.cx * bx / 4, item.cy * by / 8, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), AfxGetInstanceHandle(), nullptr);
    if (!c) {
      // A bar missing one of its controls is not kept; the controls already made go with the
      // window.
      DestroyWindow();
      return FALSE;
    }
  }
  return TRUE;
}

// The size comes from the template and does not change with the side the bar is docked on.
CSize CDialogBar::CalcFixedLayout(BOOL stretch, BOOL horz) { return Stretched(m_sizeDefault, stretch, horz); }

void CDialogBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  UpdateDialogControls(target, disableIfNoHandler);
}

// Mini frames.

BOOL CMiniFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT) {
  // The tool-window style gives the small caption and keeps the frame out of the taskbar.
  return CFrameWnd::Create(className, title, style, rect, parent, nullptr, WS_EX_TOOLWINDOW);
}

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CMiniFrameWnd)
ON_WM_CLOSE()
ON_MESSAGE(WM_NCLBUTTONDOWN, &CMiniDockFrameWnd::OnNcLButtonDown)
ON_MESSAGE(WM_NCLBUTTONDBLCLK, &CMiniDockFrameWnd::OnNcLButtonDblClk)
END_MESSAGE_MAP()

// A press on the caption of a frame that floats one bar moves that bar: over
// a dock bar that takes it, it docks; elsewhere the frame moves there.
LRESULT CMiniDockFrameWnd::OnNcLButtonDown(WPARAM hit, LPARAM lParam) {
  CControlBar* only = nullptr;
  int bars = 0;
  for (CControlBar* b : m_wndDockBar.m_arrBars)
    if (b) only = b, ++bars;
  // With several bars in the frame, or a press elsewhere than on the caption, the usual window
  // handling moves or sizes the frame.
  if (hit != static_cast<WPARAM>(HTCAPTION) || bars != 1 || !only->m_pDockSite) return Default();
  // Screen coordinates are signed: on a monitor left of the main one, a low word of 0xFFF6 means
  // -10.
  CPoint at(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
  // The frame runs the drag and gives its own rectangle, so the outline has the shape of the whole
  // frame.
  only->TrackMove(m_hWnd, at, ScreenRectOf(m_hWnd));
  return 0;
}

// A double click on the caption docks the floating bars again (the frame
// goes with the last of them).
LRESULT CMiniDockFrameWnd::OnNcLButtonDblClk(WPARAM hit, LPARAM) {
  // Collected first, because docking takes the bars out of m_arrBars. Docking the last one
  // destroys this frame, so no member may be used after the loop.
  std::vector<CControlBar*> bars;
  for (CControlBar* b : m_wndDockBar.m_arrBars)
    if (b && b->m_pDockSite && (b->m_dwDockStyle & CBRS_ALIGN_ANY)) bars.push_back(b);
  if (hit != static_cast<WPARAM>(HTCAPTION) || bars.empty()) return Default();
  // Called without a side, so a bar goes to the first one it may dock on, not to the one it came
  // from.
  for (CControlBar* b : bars) b->m_pDockSite->DockControlBar(b);
  return 0;
}

BOOL CMiniDockFrameWnd::Create(CWnd* parent, DWORD barStyle) {
  if (!CMiniFrameWnd::Create(nullptr, "", WS_POPUP | WS_CAPTION | WS_SYSMENU, RECT{0, 0, 10, 10}, parent)) return FALSE;
  if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | (barStyle & CBRS_ALIGN_ANY), AFX_IDW_DOCKBAR_FLOAT)) {
    DestroyWindow();
    return FALSE;
  }
  m_wndDockBar.m_dwStyle |= CBRS_FLOATING;
  // The site is the main frame, not this one: bars docked from here go back to it, and OnClose
  // asks it to hide them.
  m_wndDockBar.m_pDockSite = parent && parent->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(parent)
                                                                                   : parent ? parent->GetParentFrame() : nullptr;
  return TRUE;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd || !m_wndDockBar.m_hWnd) return;
  // The bars decide the size of the frame; the rest works outwards from there.
  CSize size = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
  // The frame around a client of the bars' size, wide enough for its title
  // where the screen has room for it.
  RECT outer{0, 0, std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1)};
  ::AdjustWindowRectEx(&outer, GetStyle(), FALSE, GetExStyle());
  CString title;
  GetWindowText(title);
  const int titleWidth = std::min(platform::WindowWidthForTitle(GetStyle(), GetExStyle(), title.GetString()),
                                  ::GetSystemMetrics(SM_CXSCREEN));
  outer.right = std::max<LONG>(outer.right, outer.left + titleWidth);
  RECT now = ScreenRectOf(m_hWnd);
  // The corner stays where it is and only the size follows the bars. No move is made when the size
  // is right already.
  if (now.right - now.left != outer.right - outer.left || now.bottom - now.top != outer.bottom - outer.top)
    ::MoveWindow(m_hWnd, now.left, now.top, outer.right - outer.left, outer.bottom - outer.top, TRUE);
  // The dock bar fills the client, the part the title widened too, so that
  // all of it has the bars' face.
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  MoveIfChanged(m_wndDockBar.m_hWnd, RECT{0, 0, std::max<LONG>(size.cx, client.right), std::max<LONG>(size.cy, client.bottom)});
  // Uses the bars' own size, not the widened client, so that a long title does not stretch them.
  m_wndDockBar.LayoutBars(size);
}

// Closing a floating frame hides its bars.
void CMiniDockFrameWnd::OnClose() {
  // The window is not destroyed: ShowControlBar hides the frame once no bar in it is visible, and
  // showing a bar later brings it back.
  CFrameWnd* site = m_wndDockBar.m_pDockSite;
  for (CControlBar* b : m_wndDockBar.m_arrBars)
    if (b && site) site->ShowControlBar(b, FALSE, FALSE);
}

// The frame's docking.

void CFrameWnd::EnableDocking(DWORD dockStyle) {
  m_dwDockStyle |= dockStyle & CBRS_ALIGN_ANY;
  for (const DockSide& side : kSides) {
    // Sides that already have a dock bar are left alone, so the call can be repeated to add more.
    if (!(dockStyle & side.align) || DockBarOf(this, side.id)) continue;
    auto* dock = new CDockBar;
    if (!dock->Create(this, WS_CHILD | WS_VISIBLE | side.align, side.id)) {
      // Deleted by hand here, because the bar deletes itself only once m_bAutoDelete is set, after
      // it was created successfully.
      delete dock;
      continue;
    }
    dock->m_bAutoDelete = TRUE;
  }
  RecalcLayout();
}

// Without an id the first side that the bar allows and the frame has is taken. If none fits, the
// bar stays where it is.
void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT rect) {
  if (!bar || !bar->m_hWnd) return;
  CDockBar* dock = nullptr;
  if (dockBarId) {
    // Only a side the bar allows.
    if (IsSideId(dockBarId) && (bar->m_dwDockStyle & AlignOf(dockBarId))) dock = DockBarOf(this, dockBarId);
  } else {
    for (const DockSide& side : kSides)
      if ((bar->m_dwDockStyle & side.align) && (dock = DockBarOf(this, side.id)) != nullptr) break;
  }
  if (!dock) return;
  CMiniDockFrameWnd* oldFrame = nullptr;
  // Read before docking, which changes m_pDockBar. A floating dock bar lives in a
  // CMiniDockFrameWnd, so the cast holds.
  if (bar->IsFloating()) oldFrame = static_cast<CMiniDockFrameWnd*>(bar->m_pDockBar->GetParentFrame());
  dock->DockControlBar(bar, rect);
  // A mini frame goes with its last bar; otherwise an empty one would stay on the screen.
  if (oldFrame && oldFrame->m_wndDockBar.GetDockedCount() == 0) oldFrame->DestroyWindow();
  RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD style) {
  if (!bar || !bar->m_hWnd) return;
  CMiniDockFrameWnd* frame = nullptr;
  // A bar alone in its frame keeps that frame and is just moved. One that shares a frame gets a
  // new one and leaves the others behind.
  if (bar->IsFloating() && bar->m_pDockBar->GetDockedCount() == 1) {
    frame = static_cast<CMiniDockFrameWnd*>(bar->m_pDockBar->GetParentFrame());
  } else {
    CMiniDockFrameWnd* oldFrame = bar->IsFloating() ? static_cast<CMiniDockFrameWnd*>(bar->m_pDockBar->GetParentFrame()) : nullptr;
    frame = new CMiniDockFrameWnd;
    if (!frame->Create(this, style)) return;  // the frame deletes itself when its window goes
    frame->m_wndDockBar.DockControlBar(bar);
    if (oldFrame && oldFrame->m_wndDockBar.GetDockedCount() == 0) oldFrame->DestroyWindow();
  }
  bar->m_ptFloat = point;
  bar->SetBarStyle((bar->GetBarStyle() & ~CBRS_ALIGN_ANY) | CBRS_FLOATING | (style & CBRS_ALIGN_ANY));
  // Sized before it is moved, so that the move below carries the final size on.
  frame->RecalcLayout();
  RECT r = ScreenRectOf(frame->m_hWnd);
  ::MoveWindow(frame->m_hWnd, point.x, point.y, r.right - r.left, r.bottom - r.top, TRUE);
  // Shown without taking the focus from the main window. The frame of a hidden bar stays hidden
  // until ShowControlBar shows the bar.
  if (bar->IsVisible()) ::ShowWindow(frame->m_hWnd, SW_SHOWNA);
  RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL) {
  if (!bar || !bar->m_hWnd) return;
  bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
  if (bar->IsFloating()) {
    CFrameWnd* mini = bar->m_pDockBar->GetParentFrame();
    bool any = false;
    // The mini frame is visible as long as one of its bars is.
    for (CControlBar* b : bar->m_pDockBar->m_arrBars) any = any || (b && b->IsVisible());
    if (mini) {
      ::ShowWindow(mini->m_hWnd, any ? SW_SHOWNA : SW_HIDE);
      if (any) mini->RecalcLayout();
    }
  }
  RecalcLayout();
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const {
  for (CWnd* w : m_controlBars)
    if (w->m_hWnd && static_cast<UINT>(::GetDlgCtrlID(w->m_hWnd)) == id) return static_cast<CControlBar*>(w);
  // Dock bars are not in m_controlBars, so their ids are looked up among the child windows.
  return DockBarOf(this, id);
}

CWnd* CFrameWnd::GetMessageBar() const { return GetControlBar(AFX_IDW_STATUS_BAR); }

void CFrameWnd::SaveBarState(LPCSTR profileName) const {
  if (!profileName) return;
  CString base = profileName;
  int n = 0;
  for (CWnd* w : m_controlBars) {
    auto* bar = static_cast<CControlBar*>(w);
    if (!bar->m_hWnd) continue;
    CString section;
    // For the name "Main" the sections are Main-Bar0, Main-Bar1 and so on. Only bars with a window
    // use up a number, so there are no gaps, and the summary tells LoadBarState how many to read.
    section.Format("%s-Bar%d", base.GetString(), n++);
    WriteInt(section, "BarID", ::GetDlgCtrlID(bar->m_hWnd));
    WriteInt(section, "Visible", bar->IsVisible() ? 1 : 0);
    WriteInt(section, "Floating", bar->IsFloating() ? 1 : 0);
    WriteInt(section, "MRUWidth", bar->m_nMRUWidth);
    if (bar->IsFloating()) {
      RECT r = ScreenRectOf(bar->m_pDockBar->GetParentFrame()->m_hWnd);
      WriteInt(section, "XPos", r.left);
      WriteInt(section, "YPos", r.top);
    }
    int row = 0, index = 0;
    if (bar->m_pDockBar && !bar->IsFloating() && bar->m_pDockBar->FindBar(bar, row, index)) {
      WriteInt(section, "DockBarID", ::GetDlgCtrlID(bar->m_pDockBar->m_hWnd));
      WriteInt(section, "Row", row);
      WriteInt(section, "Index", index);
    } else {
      // 0 names no side, so on loading the bar is not moved into a dock bar.
      WriteInt(section, "DockBarID", 0);
    }
  }
  WriteInt(base + "-Summary", "Bars", n);
}

void CFrameWnd::LoadBarState(LPCSTR profileName) {
  if (!profileName) return;
  CString base = profileName;
  constexpr int kMaxBars = 256;
  constexpr int kMaxCoordinate = 32767;
  // The values come from a profile that may be damaged or edited, so the count is limited before
  // it drives the loop.
  int n = std::clamp(ReadInt(base + "-Summary", "Bars", 0), 0, kMaxBars);
  struct Docked {
    UINT dock;
    int row, index;
    CControlBar* bar;
  };
  std::vector<Docked> docked;
  std::vector<std::pair<CControlBar*, bool>> shown;
  for (int i = 0; i < n; ++i) {
    CString section;
    section.Format("%s-Bar%d", base.GetString(), i);
    auto id = static_cast<UINT>(ReadInt(section, "BarID", 0));
    CControlBar* bar = id ? GetControlBar(id) : nullptr;
    if (!bar || bar->IsDockBar()) continue;  // a bar this frame does not have
    // Noted before the position is checked: a bar whose saved place is refused still gets its
    // saved visibility.
    shown.emplace_back(bar, ReadInt(section, "Visible", 1) != 0);
    int mru = ReadInt(section, "MRUWidth", bar->m_nMRUWidth);
    // A width out of range leaves the bar with the one it has.
    if (mru > 0 && mru <= kMaxCoordinate) bar->m_nMRUWidth = mru;
    if (ReadInt(section, "Floating", 0) == 1) {
      int x = ReadInt(section, "XPos", 0), y = ReadInt(section, "YPos", 0);
      // Far-off positions are ignored and the bar stays where it is now.
      if (std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate) continue;
      if (!bar->m_dwDockStyle && !bar->IsFloating()) continue;
      FloatControlBar(bar, CPoint(x, y), (bar->GetBarStyle() & CBRS_ORIENT_HORZ) ? (bar->GetBarStyle() & CBRS_ALIGN_ANY) : CBRS_ALIGN_TOP);
      continue;
    }
    auto dock = static_cast<UINT>(ReadInt(section, "DockBarID", 0));
    int row = ReadInt(section, "Row", 0), index = ReadInt(section, "Index", 0);
    // A side is accepted only if the frame has it and the bar may dock there, since the loop below
    // uses the dock bar without another test.
    if (!IsSideId(dock) || !DockBarOf(this, dock) || !(bar->m_dwDockStyle & AlignOf(dock)) || row < 0 || index < 0 ||
        row > kMaxBars || index > kMaxBars)
      continue;
    docked.push_back(Docked{dock, row, index, bar});
  }
  // Sorted by dock bar, row and place, so that bars sharing a row follow each other and each can
  // go in after the one before it. Equal entries keep their saved order.
  std::stable_sort(docked.begin(), docked.end(), [](const Docked& a, const Docked& b) {
    return std::tie(a.dock, a.row, a.index) < std::tie(b.dock, b.row, b.index);
  });
  // Every bar named comes out first, then goes back in its saved order.
  for (const Docked& d : docked)
    if (d.bar->m_pDockBar && !d.bar->IsFloating()) d.bar->m_pDockBar->RemoveControlBar(d.bar);
  for (size_t i = 0; i < docked.size(); ++i) {
    const Docked& d = docked[i];
    CDockBar* dock = DockBarOf(this, d.dock);
    // Only equality of rows counts, so saved rows 0 and 3 simply become two rows, one after the
    // other.
    bool sameRow = i > 0 && docked[i - 1].dock == d.dock && docked[i - 1].row == d.row;
    CMiniDockFrameWnd* oldFrame = d.bar->IsFloating() ? static_cast<CMiniDockFrameWnd*>(d.bar->m_pDockBar->GetParentFrame()) : nullptr;
    if (sameRow) {
      // Into the row the previous bar went to, after it.
      auto it = std::find(dock->m_arrBars.begin(), dock->m_arrBars.end(), docked[i - 1].bar);
      if (d.bar->m_pDockBar) d.bar->m_pDockBar->RemoveControlBar(d.bar);
      // Looked up again, because a removal from the same dock bar shifts the array and spoils the
      // earlier position.
      it = std::find(dock->m_arrBars.begin(), dock->m_arrBars.end(), docked[i - 1].bar);
      // A and B in row 0 and C in row 1 give [A], then [A, B], then [A, B, null, C].
      dock->m_arrBars.insert(it + 1, d.bar);
      d.bar->m_pDockBar = dock;
      if (::GetParent(d.bar->m_hWnd) != dock->m_hWnd) ::SetParent(d.bar->m_hWnd, dock->m_hWnd);
      // Here the bar goes in without DockControlBar, so the parent and the side are set the same
      // way as there.
      d.bar->SetBarStyle((d.bar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (dock->m_dwStyle & CBRS_ALIGN_ANY));
    } else {
      // Without a rectangle the bar opens a new row at the end, after any bars the profile did not
      // mention.
      dock->DockControlBar(d.bar);
    }
    if (oldFrame && oldFrame->m_wndDockBar.GetDockedCount() == 0) oldFrame->DestroyWindow();
  }
  // Comes after all moves, so that each mini frame is shown or hidden by the bars that finally are
  // in it.
  for (auto& [bar, visible] : shown) ShowControlBar(bar, visible, FALSE);
  RecalcLayout();
}

