/*
 * Paints flat, raised or sunken edges over an extended combo box and follows the mouse through a
 * hook on its inner combo box. Create installs the hook, which lets the inner box handle a paint,
 * mouse move or button message first and then tells the owner. The owner keeps the state in
 * m_nDrawState and paints the edges into the inner box's window. A press stores the focus window
 * in s_hwndFocus, and OnCloseup notifies that window and forgets it; this handle is shared by
 * every flat combo.
 */
#include "foundation/CFlatCombo.h"

#include <algorithm>
#include <cstring>

#include "foundation/Frame3d.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"

HWND CFlatCombo::s_hwndFocus = nullptr;

namespace {

constexpr UINT kAlwaysTip = 0x40000000;
// Static because the tooltip structure still points here after OnGetTTText has returned.
char g_tipText[256];  // shared by every flat combo

// A frame in two system colours.
void Frame3d(HDC dc, const RECT& r, int a, int b) { DrawFrame3d(dc, r, GetSysColor(a), GetSysColor(b)); }

RECT Grown(RECT r, int by) {
  InflateRect(&r, by, by);
  return r;
}

// Case is ignored, as in window class names; a failed lookup leaves the buffer empty and so does
// not match.
bool ClassIs(HWND hwnd, const char* name) {
  char cls[256] = {};
  GetClassNameA(hwnd, cls, 255);
  return _stricmp(cls, name) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFlatCombo, CComboBoxEx)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CFlatCombo::~CFlatCombo() { m_hook.AttachWindow(nullptr); }

BOOL CFlatCombo::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CComboBoxEx::Create(style, rect, parent, id)) return FALSE;
  if (style & 0x2) {
    // Drop-down or drop-down list: the control's own combo box.
    HWND inner = reinterpret_cast<HWND>(SendMessage(CBEM_GETCOMBOCONTROL));
    if (inner && ClassIs(inner, "COMBOBOX")) {
      m_hwndCombo = inner;
      m_hook.Install(this, CWnd::FromHandle(inner));
    }
  } else if (style & 0x3) {
    // Bit 2 was tested above, so only a simple combo, with just the low bit set, gets here. The
    // first direct child that is a combo box is taken.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      if (!ClassIs(c, "COMBOBOX")) continue;
      m_hwndCombo = c;
      m_hook.Install(this, CWnd::FromHandle(c));
      break;
    }
  }
  TakeEdgeRect();
  return TRUE;
}

void CFlatComboFrameHook::Install(CFlatCombo* owner, CWnd* combo) {
  // Set before attaching: once the hook is on the window, HandleMessage uses the owner without a
  // null test.
  m_pOwner = owner;
  m_hwndCombo = combo ? combo->m_hWnd : nullptr;
  AttachWindow(m_hwndCombo);
}

LRESULT CFlatComboFrameHook::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      if (!::IsWindow(m_hwndCombo)) return CSubclassWnd::HandleMessage(msg, wParam, lParam);
      // The box paints first, since its own painting would cover edges drawn earlier.
      LRESULT r = CSubclassWnd::HandleMessage(msg, wParam, lParam);
      HDC dc = ::GetWindowDC(m_hwndCombo);
      if (dc) {
        m_pOwner->DrawComboEdges(CDC::FromHandle(dc));
        ::ReleaseDC(m_hwndCombo, dc);
      }
      return r;
    }
    case WM_NOTIFY:
      // Requests for item data go to the extended combo; the inner box and older hooks do not see
      // them.
      if (lParam && reinterpret_cast<NMHDR*>(lParam)->code == CBEN_GETDISPINFO)
        return m_pOwner->SendMessage(msg, wParam, lParam);
      return CSubclassWnd::HandleMessage(msg, wParam, lParam);
    case WM_MOUSEMOVE: {
      LRESULT r = CSubclassWnd::HandleMessage(msg, wParam, lParam);
      // The halves are sign-extended, so a point left of or above the box stays negative: 0xFFFF
      // becomes -1, not 65535.
      m_pOwner->OnMouseMove(static_cast<UINT>(wParam), CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
      return r;
    }
    case WM_LBUTTONDOWN:
      // Taken before the box handles the press, because the click can move the focus to the box
      // itself. A window already remembered is kept until the list closes.
      if (!CFlatCombo::s_hwndFocus) CFlatCombo::s_hwndFocus = ::GetFocus();
      [[fallthrough]];
    case WM_LBUTTONUP: {
      LRESULT r = CSubclassWnd::HandleMessage(msg, wParam, lParam);
      // Sent after the box has opened or closed its list, which OnLButtonUp relies on when it asks
      // for the dropped state.
      m_pOwner->SendMessage(msg, wParam, lParam);
      return r;
    }
    default:
      return CSubclassWnd::HandleMessage(msg, wParam, lParam);
  }
}

// Serves as the width of the drop button, both for painting it and for working out the room left
// for text.
int CFlatCombo::Offset() const { return ::GetSystemMetrics(SM_CXHTHUMB); }

// The remembered window may have been destroyed since the press; the result is then null.
CWnd* CFlatCombo::FocusWnd() { return s_hwndFocus && ::IsWindow(s_hwndFocus) ? CWnd::FromHandle(s_hwndFocus) : nullptr; }

int CFlatCombo::OnToolHitTest(CPoint, TOOLINFOA* info) const {
  int hit = GetDlgCtrlID();
  if (info) {
    // The whole control is one tool, identified by its window handle, so the point does not
    // matter.
    info->hwnd = ::GetParent(m_hWnd);
    info->uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    info->uFlags |= TTF_IDISHWND | kAlwaysTip;
  }
  return hit;
}

int CFlatCombo::AddString(LPCSTR text) { return InsertString(GetCount(), text); }

// The index is clamped: with three items, -1 inserts at the front and 9 at the end. Text is cut to
// 255 characters.
int CFlatCombo::InsertString(int index, LPCSTR text) {
  char buffer[256] = {};
  if (text) std::strncpy(buffer, text, 255);
  int count = GetCount();
  COMBOBOXEXITEMA item{};
  item.mask = CBEIF_TEXT | CBEIF_INDENT;
  item.iItem = index < 0 ? 0 : std::min(index, count);
  item.pszText = buffer;
  return InsertItem(&item);
}

// Unlike the combo box's own exact search, this one begins at start itself, does not wrap round
// and respects case. An item that cannot be fetched ends the search with -1.
int CFlatCombo::FindStringExact(int start, LPCSTR text) const {
  if (!text) return -1;
  for (int i = std::max(start, 0); i < GetCount(); ++i) {
    char buffer[256] = {};
    COMBOBOXEXITEMA item{};
    item.mask = CBEIF_TEXT;
    item.iItem = i;
    item.pszText = buffer;
    item.cchTextMax = 256;
    if (!GetItem(&item)) return -1;
    if (std::strcmp(buffer, text) == 0) return i;
  }
  return -1;
}

// Keeps the window rectangle in client coordinates, for the hit test in OnMouseMove and for
// DrawComboEdges. It must be taken again after a change of size.
void CFlatCombo::TakeEdgeRect() {
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(&a);
  ScreenToClient(&b);
  m_rcEdge = CRect(a.x, a.y, b.x, b.y);
}

void CFlatCombo::OnSize(UINT, int, int) {
  Default();
  TakeEdgeRect();
}

void CFlatCombo::SetDrawState(int state) {
  m_nDrawState = state;
  RedrawEdges();
}

void CFlatCombo::RedrawEdges() {
  // The edges go onto the inner box when there is one, otherwise onto the control itself.
  HWND target = m_hwndCombo && ::IsWindow(m_hwndCombo) ? m_hwndCombo : m_hWnd;
  HDC dc = ::GetWindowDC(target);
  if (!dc) return;
  DrawComboEdges(CDC::FromHandle(dc));
  ::ReleaseDC(target, dc);
}

// Presses reach the flat combo from its inner combo box, which has done the
// clicking: only the edges change here.
void CFlatCombo::OnLButtonDown(UINT, CPoint) { SetDrawState(kPressed); }

void CFlatCombo::OnLButtonUp(UINT, CPoint) {
  // With the list still open the edges stay pressed, and OnCloseup flattens them later.
  if (!SendMessage(CB_GETDROPPEDSTATE)) m_nDrawState = kFlat;
  RedrawEdges();
}

// Hover tracking without a leave notice: inside the edge rectangle raised,
// outside flat (our windows have no mouse capture to hold).
void CFlatCombo::OnMouseMove(UINT, CPoint pt) {
  if (SendMessage(CB_GETDROPPEDSTATE)) return;
  if (::PtInRect(&m_rcEdge, pt)) {
    if (m_nDrawState != kRaised) SetDrawState(kRaised);
  } else {
    SetDrawState(kFlat);
  }
}

void CFlatCombo::OnSetFocus(HWND old) {
  // Hands the focus straight back to the window that lost it; without such a window the combo
  // keeps it.
  if (old && ::IsWindow(old)) ::SetFocus(old);
}

void CFlatCombo::OnCloseup() {
  if (m_nDrawState != kFlat) SetDrawState(kFlat);
  if (s_hwndFocus && ::IsWindow(s_hwndFocus))
    ::PostMessageA(s_hwndFocus, WM_SETFOCUS, reinterpret_cast<WPARAM>(::GetFocus()), 0);
  // Cleared so that the next press records the focus window afresh.
  s_hwndFocus = nullptr;
}

BOOL CFlatCombo::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_CLOSEUP) {
    OnCloseup();
    *result = 0;
    // TRUE marks the notice as handled, so it does not go on to the parent.
    return TRUE;
  }
  if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == CBEN_GETDISPINFO) {
    *result = 0;
    return TRUE;
  }
  return CComboBoxEx::OnChildNotify(message, wParam, lParam, result);
}

BOOL CFlatCombo::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == TTN_NEEDTEXTA && header->idFrom == 0) return OnGetTTText(0, header, result);
  return CComboBoxEx::OnNotify(wParam, lParam, result);
}

BOOL CFlatCombo::OnGetTTText(UINT, NMHDR* header, LRESULT*) {
  auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
  if (!(tip->uFlags & TTF_IDISHWND)) return TRUE;
  int sel = GetCurSel();
  COMBOBOXEXITEMA item{};
  item.mask = CBEIF_TEXT | CBEIF_IMAGE;
  item.iItem = sel;
  item.pszText = g_tipText;
  item.cchTextMax = 256;
  // With no selection the text stays empty and measures 0 wide, so it counts as fitting and the
  // control's tip string is tried.
  g_tipText[0] = 0;
  if (sel >= 0) GetItem(&item);
  SIZE size{0, 0};
  if (HDC dc = ::GetDC(m_hWnd)) {
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // A fresh DC holds the system font, so the control's font must be selected or the width would
    // be wrong.
    HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    ::GetTextExtentPoint32A(dc, g_tipText, static_cast<int>(std::strlen(g_tipText)), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
  }
  CRect client;
  GetClientRect(&client);
  // With a client width of 120, a 17-pixel button and 1-pixel borders, 120 - (17 + 2 + 8) = 93
  // pixels remain; a 16-pixel image leaves 77. Text 80 wide then fits only without the image.
  int available = client.Width() - (Offset() + 2 * ::GetSystemMetrics(SM_CYBORDER) + 8);
  if (CImageList* images = GetImageList(); images && item.iImage >= 0 && item.iImage < images->GetImageCount()) {
    int cx = 0, cy = 0;
    if (ImageList_GetIconSize(images->GetSafeHandle(), &cx, &cy)) available -= cx;
  }
  if (size.cx < available) {
    CString tipString;
    if (!tipString.LoadString(static_cast<UINT>(GetDlgCtrlID()))) return TRUE;  // no tip
    // "Choose a font\nFont" shows "Font"; a string without a newline is shown whole.
    int nl = tipString.Find('\n');
    CString shown = nl >= 0 ? tipString.Mid(nl + 1) : tipString;
    std::strncpy(g_tipText, shown, sizeof g_tipText - 1);
    g_tipText[sizeof g_tipText - 1] = 0;
  }
  // A null instance makes the tooltip take lpszText as text and not as a resource.
  tip->hinst = nullptr;
  tip->lpszText = g_tipText;
  return TRUE;
}

void CFlatCombo::DrawComboEdges(CDC* cdc) {
  if (!cdc) return;
  HDC dc = cdc->m_hDC;
  RECT r = m_rcEdge;
  bool enabled = IsWindowEnabled() != 0;
  if (m_nDrawState == kFlat) {
    Frame3d(dc, r, COLOR_BTNFACE, COLOR_BTNFACE);
  } else {
    // Raised and pressed share this outer frame and differ only in the button's frame below.
    Frame3d(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  }
  InflateRect(&r, -1, -1);
  if (enabled) {
    Frame3d(dc, r, COLOR_BTNFACE, COLOR_BTNFACE);
  } else {
    Frame3d(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT);
  }
  InflateRect(&r, -1, -1);
  // From here only the button is framed: a right edge of 98 and an offset of 17 put its left edge
  // at 98 - 17 + 1 = 82.
  r.left = r.right - Offset() + 1;
  Frame3d(dc, r, COLOR_BTNFACE, COLOR_BTNFACE);
  InflateRect(&r, -1, -1);
  Frame3d(dc, r, COLOR_BTNFACE, COLOR_BTNFACE);
  if (!enabled) {
    ::SetPixel(dc, r.left - 2, r.bottom, ::GetSysColor(COLOR_BTNFACE));
    return;
  }
  // Steps back out to the ring just painted in the face colour, where the button's own frame goes.
  r = Grown(r, 1);
  switch (m_nDrawState) {
    case kFlat:
      Frame3d(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT);
      r.left -= 1;
      Frame3d(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT);
      break;
    case kRaised:
      Frame3d(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
      // Restores the ring outside the button to the face colour, which also removes the extra left
      // line of the flat state.
      Frame3d(dc, Grown(r, 1), COLOR_BTNFACE, COLOR_BTNFACE);
      break;
    case kPressed:
      Frame3d(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
      Frame3d(dc, Grown(r, 1), COLOR_BTNFACE, COLOR_BTNFACE);
      break;
    default:
      break;
  }
}
