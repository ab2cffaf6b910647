// Drawing of the non-client area: border, caption with its buttons, menu
// bar, client edge and window scroll bars, in the flat light look of the
// system colours. The geometry comes from platform/core/nonclient.h.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/nonclient.h"
#include "platform/core/winbase.h"
#include "platform/gdi/gdi_internal.h"

namespace gdi {

namespace {

// The desktop's sans-serif at 9 points (12 window units), bold for titles.
HFONT FrameFont(bool bold) {
  // Both fonts are made on first use and kept until the process ends, so callers select them but
  // must not delete them. If creation fails, the slot stays null and the next call tries again.
  static HFONT normal = nullptr, heavy = nullptr;
  HFONT& f = bold ? heavy : normal;
  if (!f) {
    LOGFONTA lf{};
    lf.lfHeight = -12;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, "MS Shell Dlg", LF_FACESIZE);
    f = CreateFontIndirectA(&lf);
  }
  return f;
}

// Takes a COLOR_ index, whereas Line, Outline and Triangle take a finished COLORREF.
void Fill(HDC dc, const RECT& r, int colour) {
  HBRUSH b = CreateSolidBrush(GetSysColor(colour));
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// LineTo leaves out the end point: a line from x 10 to 20 covers 10 to 19. The callers'
// coordinates count on that.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int width = 1) {
  HPEN pen = CreatePen(PS_SOLID, width, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The null brush keeps the inside untouched. Right and bottom are exclusive, so the one-pixel line
// lies within r.
void Outline(HDC dc, const RECT& r, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void Triangle(HDC dc, const POINT (&pts)[3], COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, pen);
  Polygon(dc, pts, 3);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(pen);
}

enum class Glyph { Minimize, Maximize, Restore, Close };

// A caption or menu-bar button's glyph, ten units square at its centre.
void DrawGlyph(HDC dc, const RECT& r, Glyph g, COLORREF colour) {
  // With h = 5 the glyph runs from cx - 5 to cx + 4: a button from 20 to 40 has cx 30 and its
  // glyph covers 25 to 34.
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, h = 5;
  switch (g) {
    case Glyph::Minimize:
      Line(dc, cx - h, cy + h - 1, cx + h, cy + h - 1, colour);
      break;
    case Glyph::Maximize:
      Outline(dc, RECT{cx - h, cy - h, cx + h, cy + h}, colour);
      break;
    case Glyph::Restore:
      // The front window is 7 units square at the lower left (25 to 31 for cx 30). The three lines
      // add the visible edges of a second one, 3 units further right and up (28 to 34).
      Outline(dc, RECT{cx - h, cy - h + 3, cx + h - 3, cy + h}, colour);
      Line(dc, cx - h + 3, cy - h + 3, cx - h + 3, cy - h, colour);
      Line(dc, cx - h + 3, cy - h, cx + h, cy - h, colour);
      Line(dc, cx + h - 1, cy - h, cx + h - 1, cy + h - 3, colour);
      break;
    case Glyph::Close:
      Line(dc, cx - h, cy - h, cx + h, cy + h, colour);
      // Starts at cx + h - 1 because the first diagonal ends there, its end point being left out.
      // Both strokes then cover the same ten columns and mirror each other.
      Line(dc, cx + h - 1, cy - h, cx - h - 1, cy + h, colour);
      break;
  }
}

void DrawCaption(HWND hwnd, HDC dc, const platform::NonClientLayout& l) {
  Fill(dc, l.caption, l.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  Line(dc, l.caption.left, l.caption.bottom - 1, l.caption.right, l.caption.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
  COLORREF ink = GetSysColor(l.active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
  char title[512] = {};
  GetWindowTextA(hwnd, title, sizeof title);
  RECT text = platform::CaptionTitleRect(l);
  HGDIOBJ oldFont = SelectObject(dc, FrameFont(true));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ink);
  // DT_NOPREFIX shows an ampersand in a title as it is, and a title too wide for its rectangle
  // ends in an ellipsis.
  DrawTextA(dc, title, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, oldFont);
  // A button with an empty rectangle is not drawn; the same test guards the other two.
  if (l.closeButton.right > l.closeButton.left) DrawGlyph(dc, l.closeButton, Glyph::Close, ink);
  if (l.maxButton.right > l.maxButton.left) DrawGlyph(dc, l.maxButton, l.maximized ? Glyph::Restore : Glyph::Maximize, ink);
  if (l.minButton.right > l.minButton.left) DrawGlyph(dc, l.minButton, Glyph::Minimize, ink);
}

void DrawMenuBarItems(HWND hwnd, HDC dc, const platform::NonClientLayout& l) {
  Fill(dc, l.menuBar, COLOR_BTNFACE);
  Line(dc, l.menuBar.left, l.menuBar.bottom - 1, l.menuBar.right, l.menuBar.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
  HMENU bar = GetMenu(hwnd);
  if (!bar) return;
  HGDIOBJ oldFont = SelectObject(dc, FrameFont(false));
  SetBkMode(dc, TRANSPARENT);
  // The region stops one row above the bar's bottom, so that highlights and long texts cannot
  // cover the separator line drawn above.
  HRGN clip = CreateRectRgn(l.menuBar.left, l.menuBar.top, l.menuBar.right, l.menuBar.bottom - 1);
  SelectClipRgn(dc, clip);
  for (const platform::MenuBarItem& item : l.menuItems) {
    UINT pos = static_cast<UINT>(item.position);
    UINT state = GetMenuState(bar, pos, MF_BYPOSITION);
    RECT r = item.rect;
    r.bottom -= 1;
    bool open = state & MF_HILITE, grey = state & (MF_GRAYED | MF_DISABLED);
    if (open) Fill(dc, r, COLOR_HIGHLIGHT);
    // An open item takes the highlight colour even if it is grey as well.
    COLORREF ink = GetSysColor(open ? COLOR_HIGHLIGHTTEXT : grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
    if (state & MF_BITMAP) {
      // A maximised MDI child's system menu and buttons.
      switch (GetMenuItemID(bar, item.position)) {
        case SC_MINIMIZE: DrawGlyph(dc, r, Glyph::Minimize, ink); break;
        case SC_RESTORE: DrawGlyph(dc, r, Glyph::Restore, ink); break;
        case SC_CLOSE: DrawGlyph(dc, r, Glyph::Close, ink); break;
        // Any other bitmap item gets a small page, 10 by 12 units, with two lines of writing on
        // it.
        default: {
          int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
          Outline(dc, RECT{cx - 5, cy - 6, cx + 5, cy + 6}, ink);
          Line(dc, cx - 3, cy - 2, cx + 3, cy - 2, ink);
          Line(dc, cx - 3, cy + 1, cx + 3, cy + 1, ink);
          break;
        }
      }
      continue;
    }
    char text[256] = {};
    GetMenuStringA(bar, pos, text, sizeof text, MF_BYPOSITION);
    // Only the part before a tab is drawn; what follows it in a menu text is the shortcut.
    if (char* tab = std::strchr(text, '\t')) *tab = 0;
    SetTextColor(dc, ink);
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_HIDEPREFIX);
  }
  // This also ends the exclusion of the client area that DrawWindowFrame set up, so whatever is
  // drawn after the menu bar has to keep out of the client area by its own coordinates.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  SelectObject(dc, oldFont);
}

void DrawScrollBar(HWND hwnd, HDC dc, int bar, const RECT& r) {
  platform::WindowScrollBar sb = platform::GetWindowScrollBar(hwnd, bar);
  bool vertical = bar == SB_VERT;
  platform::ScrollBarParts p = platform::LayoutScrollBar(r, vertical, sb.info);
  Fill(dc, r, COLOR_SCROLLBAR);
  // `first` means the up or left arrow. The ink is grey when the whole bar is disabled or just
  // this arrow. For a centre of (8, 8) the up arrow has the corners (5, 9), (11, 9) and (8, 6),
  // the down arrow (5, 6), (11, 6) and (8, 9).
  auto arrow = [&](const RECT& a, bool first, bool disabled) {
    COLORREF ink = GetSysColor(!sb.enabled || disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2, h = 3;
    POINT pts[3];
    if (vertical)
      first ? (pts[0] = {cx - h, cy + 1}, pts[1] = {cx + h, cy + 1}, pts[2] = {cx, cy - h + 1})
            : (pts[0] = {cx - h, cy - 2}, pts[1] = {cx + h, cy - 2}, pts[2] = {cx, cy + h - 2});
    else
      first ? (pts[0] = {cx + 1, cy - h}, pts[1] = {cx + 1, cy + h}, pts[2] = {cx - h + 1, cy})
            : (pts[0] = {cx - 2, cy - h}, pts[1] = {cx - 2, cy + h}, pts[2] = {cx + h - 2, cy});
    Triangle(dc, pts, ink);
  };
  arrow(p.lineUp, true, sb.disabledArrows & ESB_DISABLE_LTUP);
  arrow(p.lineDown, false, sb.disabledArrows & ESB_DISABLE_RTDN);
  if (sb.enabled && p.thumb.right > p.thumb.left && p.thumb.bottom > p.thumb.top) {
    RECT t = p.thumb;
    // The thumb is narrower than its track by this much on either side, so one 17 units wide is
    // drawn 11 wide, and it is one unit shorter at each end.
    int inset = 3;
    if (vertical)
      t.left += inset, t.right -= inset, t.top += 1, t.bottom -= 1;
    else
      t.top += inset, t.bottom -= inset, t.left += 1, t.right -= 1;
    Fill(dc, t, COLOR_3DDKSHADOW);
  }
}

}  // namespace

// Works in window coordinates, with the origin at the window's corner. The face colour goes down
// first and the parts over it; a part with an empty rectangle is skipped.
void DrawWindowFrame(HWND hwnd, HDC dc) {
  platform::NonClientLayout l;
  if (!platform::GetNonClientLayout(hwnd, &l)) return;
  RECT all{0, 0, l.size.cx, l.size.cy};
  int saved = SaveDC(dc);
  // Without this the fill below would paint over what the client area already shows. RestoreDC
  // gives the caller its own clip back.
  ExcludeClipRect(dc, l.client.left, l.client.top, l.client.right, l.client.bottom);
  Fill(dc, all, COLOR_BTNFACE);
  if (l.frame) Outline(dc, all, GetSysColor(l.active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
  if (l.caption.right > l.caption.left) DrawCaption(hwnd, dc, l);
  if (l.menuBar.bottom > l.menuBar.top) DrawMenuBarItems(hwnd, dc, l);
  if (l.edge)
    Outline(dc, RECT{l.client.left - l.edge, l.client.top - l.edge, l.client.right + l.edge, l.client.bottom + l.edge},
            GetSysColor(COLOR_BTNSHADOW));
  if (l.vscroll.right > l.vscroll.left) DrawScrollBar(hwnd, dc, SB_VERT, l.vscroll);
  if (l.hscroll.bottom > l.hscroll.top) DrawScrollBar(hwnd, dc, SB_HORZ, l.hscroll);
  if (l.corner.right > l.corner.left) Fill(dc, l.corner, COLOR_BTNFACE);
  RestoreDC(dc, saved);
}

namespace {
// Measures with the very fonts the drawing selects, on a screen context, so no window is needed.
// Null counts as an empty text.
int MeasureFrameText(const char* text, bool bold) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FrameFont(bold));
  SIZE size{};
  std::string s = text ? text : "";
  GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}
}  // namespace

// The flag has to match the drawing: normal in DrawMenuBarItems, bold in DrawCaption. Otherwise
// the measured widths would not fit the text shown.
int MeasureMenuText(const char* text) { return MeasureFrameText(text, false); }
int MeasureCaptionText(const char* text) { return MeasureFrameText(text, true); }

}  // namespace gdi
