/*
 * Runs a colour grid as a modal pop-up with a message loop of its own. Popup asks the main window
 * for a description, has Configure or BuildDefaultLayout place the cells, shows the window and
 * pumps messages until a handler clears m_bRunning. The result travels in m_nSelected: a cell
 * index for a pick, -1 for a cancel. Cells hold pointers to colours, so painting reads the
 * supplier's current values, and changes are requested by message rather than written here.
 * SelectCell and HoverCell just move indices and invalidate; OnPaint derives the look of a cell
 * from those indices.
 */
#include "foundation/CColorPalette.h"
#include "platform/core/mapwindow.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "foundation/Frame3d.h"
#include "foundation/SharedControlStrings.h"
#include "platform/afx/afxdlgs.h"
#include "platform/core/dragloop.h"
#include "platform/core/wingdi.h"

namespace {

constexpr int kVkCancel = 0x03;
constexpr int kVkSelect = 0x29;
// The two menu commands travel from the menu built in OnRButtonDown to OnCommand, which passes
// other ids on to CWnd.
constexpr UINT kCmdSystemColor = 2343;
constexpr UINT kCmdPantoneColor = 2344;
// Cells from this index on have the right-button menu, and the first kCustomColors of them double
// as the colour dialog's custom colours.
constexpr int kFirstChangeable = 90;
constexpr int kCustomColors = 16;

// The built-in layout's colours, shared by every palette.
COLORREF g_defaultColors[80];

// A mouse button as the message being handled (the press that opens the
// palette) found it, not as it is now: the release of a quick click may
// already have been read.
bool IsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

void Fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void Outline(HDC dc, const RECT& r) {
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

RECT Shrunk(RECT r, int by) {
  InflateRect(&r, -by, -by);
  return r;
}

}  // namespace

HPALETTE CreateColorPaletteFromArray(const COLORREF* colors, int count) {
  HDC screen = GetDC(nullptr);
  int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) : 32;
  if (screen) ReleaseDC(nullptr, screen);
  // Logical palettes matter on 8-bit screens alone, so other depths get null, as do fewer than 3
  // or more than 234 colours. Callers must therefore accept null as a normal result.
  if (bits != 8 || !colors || count <= 2 || count > 234) return nullptr;
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 234 * sizeof(PALETTEENTRY));
  auto* pal = reinterpret_cast<LOGPALETTE*>(buffer.data());
  pal->palVersion = 0x300;
  pal->palNumEntries = 234;
  for (int i = 0; i < 234; ++i) {
    // The palette has 234 entries whatever the count; those past the given colours are black. With
    // 80 colours, entries 80 to 233 are black.
    COLORREF c = i < count ? colors[i] : 0;
    pal->palPalEntry[i] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0};
  }
  return CreatePalette(pal);
}

BEGIN_MESSAGE_MAP(CColorPalette, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_KEYDOWN()
ON_MESSAGE(WM_MOUSEACTIVATE, &CColorPalette::OnMouseActivate)
END_MESSAGE_MAP()

CColorPalette::CColorPalette() {
  // The selected cell's mark: a halftone pattern (no bitmap resources here).
  m_hPattern = CreateHalftoneBrush();
  LOGFONTA lf{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  // A negative lfHeight asks for a character height, here 10 units, without the internal leading.
  // The face and the other fields stay those of the GUI font.
  lf.lfHeight = -10;
  lf.lfOutPrecision = 7;  // TrueType only
  m_hFont = CreateFontIndirectA(&lf);
}

CColorPalette::~CColorPalette() {
  if (m_hPalette) DeleteObject(m_hPalette);
  if (m_hPattern) DeleteObject(m_hPattern);
  if (m_hFont) DeleteObject(m_hFont);
  // Popup hides its window when it ends and reuses it the next time, so the window can still exist
  // here.
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

// The checks come before anything is changed, so a refused description leaves the former layout
// whole. A null result does not mean refusal: an accepted description also gives null when no
// logical palette is made.
HPALETTE CColorPalette::Configure(const PaletteDescription& d) {
  // Mended: a description whose cells cannot fill the rows (no columns, more
  // first-row cells than cells, a grid that is not whole rows) is ignored
  // like one of a bad count, and no first row means a grid only.
  if (d.count < 2 || d.count > 256 || !d.colors || d.columns < 1 || d.firstRowCells < 0 ||
      d.firstRowCells > d.count || (d.count - d.firstRowCells) % d.columns != 0)
    return nullptr;
  m_sectionRows = d.sectionRows ? *d.sectionRows : std::vector<UINT>();
  m_sectionTitles = d.sectionTitles ? *d.sectionTitles : std::vector<CString>();
  m_cells.assign(static_cast<size_t>(d.count), Cell{});
  m_nColumns = d.columns;
  m_nFirstRow = d.firstRowCells;
  // Cells are p (14) pixels wide but step by s (13), so neighbours in the grid share a one-pixel
  // border.
  const int p = m_nPitch, s = p - 1, f = m_nFirstRow;
  int rows = (f > 0 ? 1 : 0) + (d.count - f) / d.columns;
  if (f > 0) {
    // The first row's cells share the grid's width in whole pixels. With 8 columns and 3 cells, 8
    // * 13 / 3 gives 34 each, so the row is 102 pixels wide and the remaining 2 stay empty.
    int w = d.columns * s / f;
    for (int i = 0; i < f; ++i) m_cells[static_cast<size_t>(i)].rect = RECT{4 + w * i, 4, 4 + w * (i + 1), 4 + p};
  }
  int extra = 0;
  size_t nextSection = 0;
  int firstGridRow = f > 0 ? 1 : 0;
  for (int k = firstGridRow; k < rows; ++k) {
    int g = k - firstGridRow;
    // Section rows count grid rows, without the first row of wide cells. They must be in ascending
    // order without repeats, because the next entry is looked at only after the current one has
    // matched: with {5, 3} row 3 gets no gap.
    if (nextSection < m_sectionRows.size() && static_cast<int>(m_sectionRows[nextSection]) == g) {
      // A section adds 12 pixels above its row and all rows after it; OnPaint draws the title or
      // line in that gap.
      extra += 3 * m_nTopMargin;
      ++nextSection;
    }
    for (int l = 0; l < d.columns; ++l) {
      // Without a first row or sections, row 0 spans 4 to 18 and row 1 spans 17 to 31.
      int top = 4 + s * k + extra;
      m_cells[static_cast<size_t>(f + g * d.columns + l)].rect = RECT{4 + s * l, top, 4 + s * l + p, top + p};
    }
  }
  // At this point only the size counts; Popup later moves the rectangle to its place on the
  // screen.
  m_rcWindow = CRect(0, 0, d.columns * s + 4 * m_nLeftMargin,
                     rows * s + GetSystemMetrics(SM_CYCAPTION) + extra + 4 * m_nTopMargin);
  // The colours are not copied. The supplier's array must stay in place while the cells point at
  // it, since hit results, painting and the dialog read through these pointers.
  for (int c = 0; c < d.count; ++c) m_cells[static_cast<size_t>(c)].color = d.colors + c;
  if (m_hPalette) DeleteObject(m_hPalette);
  std::vector<COLORREF> colors;
  for (const Cell& cell : m_cells) colors.push_back(*cell.color);
  m_hPalette = CreateColorPaletteFromArray(colors.data(), static_cast<int>(colors.size()));
  // Keeps the selection inside the new layout: 99 becomes 49 when 50 cells are left, and -1 stays
  // -1.
  m_nSelected = m_nPressed = m_nHover = std::min(m_nSelected, GetCount() - 1);
  return m_hPalette;
}

void CColorPalette::Refresh() {
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->m_hWnd) return;
  PaletteDescription d;
  if (main->SendMessage(WM_PALETTE_DESCRIBE, 0, reinterpret_cast<LPARAM>(&d))) Configure(d);
}

void CColorPalette::BuildDefaultLayout() {
  // Any layout that already has 80 cells is left alone, whichever way it was made.
  if (GetCount() == 80) return;
  m_cells.assign(80, Cell{});
  m_nColumns = 8;
  m_nFirstRow = 0;
  // Grid row 8 starts at cell 64, the first of the sixteen colours below the 8 by 8 block.
  m_sectionRows = {8};
  m_sectionTitles = {"Custom Colors", "Scheme Colors", ""};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      int c = 8 * i + j;
      // The products wrap at 256 to stay within a byte. Cell 0 gives RGB(4, 0, 0), as its blue is
      // 4 * 8 * 8 = 256, and cell 63 gives RGB(0, 28, 4).
      g_defaultColors[c] = RGB((4 * (i + 1) * (j + 1)) % 256, (4 * i * (8 - j)) % 256, (4 * (8 - i) * (8 - j)) % 256);
      m_cells[static_cast<size_t>(c)].rect = RECT{4 + 14 * j, 4 + 14 * i, 18 + 14 * j, 18 + 14 * i};
    }
  for (int d = 0; d < 16; ++d) {
    int k = (d + 1) / 2;
    // d = 1 gives k = 1 and RGB(32, 224, 0). The outer remainder turns a green of 256 into 0, as
    // at d = 0 and d = 15.
    g_defaultColors[64 + d] = RGB((32 * k) % 256, (256 - (32 * k) % 256) % 256, (32 * (d / 2)) % 256);
    // The block above ends at 116, so starting at 124 leaves 8 pixels for the section mark.
    int top = d < 8 ? 124 : 138, left = 4 + 14 * (d % 8);
    m_cells[static_cast<size_t>(64 + d)].rect = RECT{left, top, left + 14, top + 14};
  }
  for (int c = 0; c < 80; ++c) m_cells[static_cast<size_t>(c)].color = &g_defaultColors[c];
  if (m_hPalette) DeleteObject(m_hPalette);
  m_hPalette = CreateColorPaletteFromArray(g_defaultColors, 80);
}

// The first match wins, which settles the shared borders: with cells at 4 to 18 and 17 to 31, x =
// 17 belongs to the left one. Right and bottom edges lie outside a cell.
int CColorPalette::HitTest(CPoint p) const {
  for (size_t i = 0; i < m_cells.size(); ++i)
    if (PtInRect(&m_cells[i].rect, p)) return static_cast<int>(i);
  return -1;
}

// Compares the whole COLORREF, high byte included, and returns the lowest index when a colour
// occurs more than once.
int CColorPalette::FindColor(COLORREF color) const {
  for (size_t i = 0; i < m_cells.size(); ++i)
    if (*m_cells[i].color == color) return static_cast<int>(i);
  return -1;
}

COLORREF CColorPalette::GetColor(int index) const {
  // White stands in for an index outside the cells; ChangeBySystemColor relies on this when the
  // palette ends before its custom colours do.
  return index >= 0 && index < GetCount() ? *m_cells[static_cast<size_t>(index)].color : RGB(255, 255, 255);
}

// Moves the selection without ending the popup; the caller clears m_bRunning when the pick is
// final. An index of -1 clears the selection, and Redraw ignores a -1 passed as the old or new
// cell.
void CColorPalette::SelectCell(int index) {
  if (index < -1 || index >= GetCount() || index == m_nSelected) return;
  m_nPressed = index;
  int old = m_nSelected;
  m_nSelected = index;
  Redraw(old, DrawState::Normal);
  Redraw(index, DrawState::Select);
}

// Mouse and keys share this one highlight, so the arrow keys continue from the cell last under the
// mouse. The selection is not touched.
void CColorPalette::HoverCell(int index) {
  if (index < -1 || index >= GetCount() || index == m_nHover) return;
  int old = m_nHover;
  m_nHover = index;
  Redraw(old, old == m_nSelected ? DrawState::Selected : DrawState::Normal);
  Redraw(index, DrawState::Hover);
}

BOOL CColorPalette::GetTipText(int index, CString& text) const {
  if (index < 0 || index >= GetCount()) return FALSE;
  CString format;
  if (!format.LoadString(kStrRgbTip)) return FALSE;
  COLORREF c = GetColor(index);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "RGB: (%d, %d, %d)", GetRValue(c), GetGValue(c), GetBValue(c));
  text = buffer;
  return TRUE;
}

CRect CColorPalette::LayoutRect() const { return m_rcWindow; }

int CColorPalette::Popup(CWnd* owner, CPoint at, int current, COLORREF* color) {
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) {
    PaletteDescription d;
    // A stamp equal to the last one seen means nothing has changed, and the description is
    // skipped. m_stamp starts at 0, so a first description stamped 0 is skipped too.
    if (main->SendMessage(WM_PALETTE_DESCRIBE, 0, reinterpret_cast<LPARAM>(&d)) && d.stamp != m_stamp) {
      if (d.count != GetCount()) {
        Configure(d);
      } else if (d.colors) {
        // With the same number of cells just the colour pointers are renewed; rectangles, columns
        // and sections stay as they were.
        for (int c = 0; c < d.count; ++c) m_cells[static_cast<size_t>(c)].color = d.colors + c;
      }
      m_stamp = d.stamp;
    }
  }
  CRect r;
  if (!m_cells.empty()) {
    r = CRect(at.x, at.y, at.x + m_rcWindow.Width(), at.y + m_rcWindow.Height());
  } else {
    BuildDefaultLayout();
    // This size is kept in m_rcWindow, where later popups find it once the built-in cells exist.
    r = CRect(at.x, at.y, at.x + 148, at.y + 196);
  }
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // Opens to the other side of the point rather than sliding along the edge. At x = 1900 on a
  // 1920-pixel screen, a 148-pixel window spans 1752 to 1900. The bottom edge works the same way.
  if (r.right > screenW) OffsetRect(&r, -r.Width(), 0);
  if (r.bottom > screenH) OffsetRect(&r, 0, -r.Height());
  m_rcWindow = r;
  // A button held now means press, drag and release: letting go over a cell picks it and closes
  // the palette.
  m_bCloseOnRelease = IsDown(VK_LBUTTON) || IsDown(VK_RBUTTON);
  m_nSelected = m_nPressed = m_nHover = std::clamp(current, -1, GetCount() - 1);
  m_nContext = -1;
  m_bDialogOpen = FALSE;
  if (m_hWnd) {
    SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE, AfxRegisterWndClass(0), "", WS_POPUP | WS_CAPTION, r.left,
                       r.top, r.Width(), r.Height(), owner ? owner->m_hWnd : nullptr, nullptr)) {
    throw std::bad_alloc();  // the memory exception of the class library
  }
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), 0);
  m_pOwner = owner;
  // Shown without activation, so keyboard focus stays where it was.
  ShowWindow(SW_SHOWNA);
  Invalidate();
  m_bRunning = TRUE;
  // The palette holds the mouse while it is open, so a press anywhere else
  // reaches it (and closes it); a menu or dialog of its own takes the
  // capture for a while and it is taken back after.
  const HWND self = m_hWnd;
  ::SetCapture(self);
  while (m_bRunning) {
    MSG msg;
    // A dispatched message may have destroyed the window, which counts as a cancel.
    if (!m_hWnd || !::IsWindow(m_hWnd)) {
      m_bRunning = FALSE;
      m_nSelected = -1;
      break;
    }
    if (::GetCapture() != m_hWnd) ::SetCapture(m_hWnd);
    // On a display this waits for the user; without one an empty queue
    // means nothing more will come: the user has gone. A quit message is
    // left in the queue for the application's loop.
    if (platform::NextLoopMessage(m_hWnd, &msg) != platform::LoopMessage::kGot) {
      m_bRunning = FALSE;
      m_nSelected = -1;
      break;
    }
    // Keys are taken here whatever window they were meant for, because the palette does not have
    // the focus. Key releases are dropped, so the focused window sees neither half of the stroke.
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
      if (msg.message == WM_KEYDOWN) OnKeyDown(static_cast<UINT>(msg.wParam), LOWORD(msg.lParam), HIWORD(msg.lParam));
      continue;
    }
    if (msg.message == WM_ACTIVATE && msg.hwnd == m_hWnd && LOWORD(msg.wParam) == 0) {
      m_bRunning = FALSE;
      m_nSelected = -1;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The handle saved before the loop is compared, as m_hWnd may be gone by now, and a capture that
  // has passed to another window is left alone.
  if (::GetCapture() == self) ::ReleaseCapture();
  // On a cancel the caller's colour keeps its value.
  if (color && m_nSelected >= 0) *color = GetColor(m_nSelected);
  if (m_hWnd) ShowWindow(SW_HIDE);
  return m_nSelected;
}

void CColorPalette::OnKeyDown(UINT key, UINT, UINT) {
  const int n = GetCount(), c = std::max(m_nColumns, 1), f = m_nFirstRow;
  if (n == 0) return;
  // Without a highlighted cell, keys act as if cell 0 had the highlight.
  int h = m_nHover < 0 ? 0 : m_nHover;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool firstRow = h < f;
  switch (static_cast<int>(key)) {
    case VK_ESCAPE:
    // Cancelling needs both steps: stopping the loop alone would return the cell selected so far.
    case kVkCancel:
      m_bRunning = FALSE;
      m_nSelected = -1;
      break;
    case VK_RETURN:
    case kVkSelect:
      SelectCell(h);
      m_bRunning = FALSE;
      break;
    case VK_SPACE:
      SelectCell(h);
      break;
    case VK_TAB:
    case VK_NEXT:
    case VK_PRIOR:
      if ((key == VK_TAB && shift) || key == VK_PRIOR) {
        // Tab and the page keys run through the cells in index order and wrap at both ends.
        HoverCell(h == 0 ? n - 1 : h - 1);
      } else {
        HoverCell(h + 1 >= n ? 0 : h + 1);
      }
      break;
    case VK_HOME:
      HoverCell(0);
      break;
    case VK_END:
      HoverCell(n - 1);
      break;
    case VK_LEFT:
      if (firstRow) {
        HoverCell(h == 0 ? n - 1 : h - 1);
      } else if ((h - f) % c != 0) {
        HoverCell(h - 1);
      }
      break;
    case VK_RIGHT:
      if (firstRow) {
        // Moving right from the last wide cell enters the grid, since its first cell is the next
        // index.
        HoverCell(h + 1 < n ? h + 1 : h);
      } else if ((h - f + 1) % c != 0 && h + 1 < n) {
        HoverCell(h + 1);
      }
      break;
    case VK_UP:
      if (firstRow) {
        HoverCell(n - 1);
      } else if (f > 0 && h - f < c) {
        HoverCell(0);
      } else if (h >= c) {
        HoverCell(h - c);
      }
      break;
    case VK_DOWN:
      if (firstRow) {
        if (f < n) HoverCell(f);
      } else if (h + c < n) {
        HoverCell(h + c);
      }
      break;
    default:
      break;
  }
}

void CColorPalette::OnLButtonDown(UINT, CPoint pt) {
  CRect client;
  GetClientRect(&client);
  // With the mouse captured, presses on the caption arrive here as client coordinates with a
  // negative y, so the palette does the dragging itself.
  if (pt.y < 0 && pt.y >= -GetSystemMetrics(SM_CYCAPTION) && pt.x >= 0 && pt.x < client.right) {
    m_bDragging = TRUE;  // on the caption strip
    m_ptDrag = pt;
    ClientToScreen(&m_ptDrag);
    return;
  }
  if (PtInRect(&client, pt)) {
    int cell = HitTest(pt);
    if (cell >= 0) SelectCell(cell);
    return;
  }
  // A press outside both caption and client area cancels, as with a menu.
  m_bRunning = FALSE;
  m_nSelected = -1;
}

void CColorPalette::OnMouseMove(UINT, CPoint pt) {
  if (m_bDragging) {
    CPoint now = pt;
    ClientToScreen(&now);
    // Moves by the distance since the last message, in screen coordinates. Client coordinates
    // would not do, as they shift with the window.
    const CRect r(RectInParent(m_hWnd));
    SetWindowPos(nullptr, r.left + now.x - m_ptDrag.x, r.top + now.y - m_ptDrag.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_ptDrag = now;
    return;
  }
  HoverCell(HitTest(pt));
  Default();
}

void CColorPalette::OnLButtonUp(UINT, CPoint pt) {
  if (m_bDragging) {
    m_bDragging = FALSE;
    return;
  }
  CRect client;
  GetClientRect(&client);
  bool overOwner = false;
  // The release of the click that opened the palette often lands on the owner, and must not count
  // as a click outside.
  if (m_pOwner && m_pOwner->m_hWnd) {
    CPoint s = pt;
    ClientToScreen(&s);
    m_pOwner->ScreenToClient(&s);
    CRect o;
    m_pOwner->GetClientRect(&o);
    overOwner = PtInRect(&o, s) != 0;
  }
  if (PtInRect(&client, pt) || overOwner) {
    int cell = PtInRect(&client, pt) ? HitTest(pt) : -1;
    if (cell >= 0) {
      SelectCell(cell);
      // Without m_bCloseOnRelease a click just moves the selection, and Enter confirms it.
      if (m_bCloseOnRelease) m_bRunning = FALSE;
    } else if (!overOwner) {
      // Letting go on a gap between cells turns the palette into click mode. A release over the
      // owner keeps the flag, so the next click on a cell still picks and closes.
      m_bCloseOnRelease = FALSE;
    }
    return;
  }
  m_bRunning = FALSE;
  m_nSelected = -1;
}

void CColorPalette::OnRButtonDown(UINT, CPoint pt) {
  int cell = HitTest(pt);
  // HitTest gives -1 off the cells, so this one comparison also covers a press outside them.
  if (m_bDialogOpen || cell < kFirstChangeable) return;
  CString system, pantone;
  if (!system.LoadString(kStrChangeSystemColor) || !pantone.LoadString(kStrChangePantoneColor)) return;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, kCmdSystemColor, system);
  menu.AppendMenu(MF_STRING, kCmdPantoneColor, pantone);
  // Set before the menu opens, because OnCommand needs the cell when the choice arrives, and
  // OnRButtonUp does not cancel while it is set.
  m_nContext = cell;
  CPoint corner(m_cells[static_cast<size_t>(cell)].rect.right, m_cells[static_cast<size_t>(cell)].rect.top);
  ClientToScreen(&corner);
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, corner.x, corner.y, this);
}

void CColorPalette::OnRButtonUp(UINT, CPoint pt) {
  CRect client;
  GetClientRect(&client);
  if (!PtInRect(&client, pt) && m_nContext < 0) {
    m_bRunning = FALSE;
    m_nSelected = -1;
  } else if (!m_bDialogOpen && HitTest(pt) < 0) {
    m_bCloseOnRelease = FALSE;
  }
}

BOOL CColorPalette::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  if (id != kCmdSystemColor && id != kCmdPantoneColor) return CWnd::OnCommand(wParam, lParam);
  // The index is checked again because ChangeBySupplier uses it on m_cells directly. The flag
  // keeps the right button from opening another menu while the change is under way.
  if (!m_bDialogOpen && m_nContext >= 0 && m_nContext < GetCount()) {
    m_bDialogOpen = TRUE;
    if (id == kCmdSystemColor) {
      ChangeBySystemColor();
    } else {
      ChangeBySupplier();
    }
    m_bDialogOpen = FALSE;
  }
  m_nContext = -1;
  return TRUE;
}

// The colour dialog with the context cell's colour and cells 90 to 105 as
// its custom colours. Mended: on a palette that ends before cell 105 the
// missing cells show as white and nothing is written for them.
void CColorPalette::ChangeBySystemColor() {
  CColorDialog dialog(GetColor(m_nContext), 0, this);
  // The class library keeps these 16 entries for all its colour dialogs, so they are filled before
  // the dialog opens and hold the user's edits afterwards.
  COLORREF* custom = CColorDialog::GetSavedCustomColors();
  for (int k = 0; k < kCustomColors; ++k) custom[k] = GetColor(kFirstChangeable + k);
  CWnd* main = AfxGetMainWnd();
  if (dialog.DoModal() == IDOK && main && main->m_hWnd) {
    for (int k = 0; k < kCustomColors && kFirstChangeable + k < GetCount(); ++k) {
      // Unchanged colours are not sent. Once the supplier has stored a change, the cell's pointer
      // shows it at the next paint.
      if (custom[k] == GetColor(kFirstChangeable + k)) continue;
      main->SendMessage(WM_PALETTE_CHANGECOLOR, static_cast<WPARAM>(kFirstChangeable + k), static_cast<LPARAM>(custom[k]));
      Redraw(kFirstChangeable + k, DrawState::Normal);
    }
    // Sent after the custom colours, so the dialog's chosen colour has the last word when the
    // context cell is one of them.
    if (dialog.GetColor() != GetColor(m_nContext)) {
      main->SendMessage(WM_PALETTE_CHANGECOLOR, static_cast<WPARAM>(m_nContext), static_cast<LPARAM>(dialog.GetColor()));
      Redraw(m_nContext, DrawState::Normal);
    }
  }
  if (m_pOwner && m_pOwner->m_hWnd) {
    m_pOwner->Invalidate();
    m_pOwner->UpdateWindow();
    m_pOwner->SetFocus();
  }
}

// Leaves the choice of colour to the main window. Here lParam is the address of the cell's colour,
// not a colour value, and a nonzero answer gets the cell repainted.
void CColorPalette::ChangeBySupplier() {
  CWnd* main = AfxGetMainWnd();
  if (main && main->m_hWnd &&
      main->SendMessage(WM_PALETTE_CHANGECOLOR, static_cast<WPARAM>(m_nContext),
                        reinterpret_cast<LPARAM>(m_cells[static_cast<size_t>(m_nContext)].color)))
    Redraw(m_nContext, DrawState::Normal);
}

void CColorPalette::Redraw(int index, DrawState state) {
  // Callers may pass -1 or call before the window exists; both do nothing.
  if (index < 0 || index >= GetCount() || !m_hWnd) return;
  InvalidateRect(&m_cells[static_cast<size_t>(index)].rect, FALSE);
  (void)state;  // every cell is drawn from the palette's state when painted
}

// Works inwards from the cell's edge. A normal 14-pixel cell gets its outline at 12 pixels and its
// colour at 10; a selected one has a sunken frame at 14, the outline at 10 and the colour at 8.
void CColorPalette::DrawCell(HDC dc, int index, DrawState state) {
  RECT r = m_cells[static_cast<size_t>(index)].rect;
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  Fill(dc, r, GetSysColor(COLOR_MENU));
  bool pressed = index == m_nPressed;
  if (state == DrawState::Hover && !pressed) {
    DrawFrame3d(dc, r, light, dark);
  } else if (state == DrawState::Select) {
    DrawFrame3d(dc, r, dark, light);
    r = Shrunk(r, 1);
  } else if (state == DrawState::Selected || (state == DrawState::Hover && pressed)) {
    DrawFrame3d(dc, r, dark, light);
    r = Shrunk(r, 1);
    if (!pressed) {
      r = Shrunk(r, 1);
      FillRect(dc, &r, m_hPattern);
    }
  }
  r = Shrunk(r, 1);
  Outline(dc, r);
  if (state == DrawState::Hover && pressed) {
    r = Shrunk(r, 1);
    DrawFrame3d(dc, r, light, dark);
  }
  r = Shrunk(r, 1);
  // Masks the high byte, which in a COLORREF can select palette handling, so the brush gets a
  // plain RGB value.
  Fill(dc, r, GetColor(index) & 0xFFFFFF);
}

void CColorPalette::OnPaint() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (!dc) return;
  CRect client;
  GetClientRect(&client);
  // OnEraseBkgnd leaves the background alone, so the gaps between cells are filled here.
  Fill(dc, client, GetSysColor(COLOR_MENU));
  HPALETTE oldPalette = m_hPalette ? SelectPalette(dc, m_hPalette, FALSE) : nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    // Selection goes before hover, so the selected cell keeps its look under the mouse.
    DrawState state = i == m_nSelected ? DrawState::Selected : i == m_nHover ? DrawState::Hover : DrawState::Normal;
    DrawCell(dc, i, state);
  }
  // Sections come after the cells because a title's rectangle reaches 2 pixels into them and would
  // otherwise be painted over.
  for (size_t j = 0; j < m_sectionRows.size(); ++j) {
    // The index of the section row's first cell: row 3 with 8 columns and 2 first-row cells gives
    // 26. A section whose row is not wholly present is skipped.
    int a = m_nColumns * static_cast<int>(m_sectionRows[j]) + m_nFirstRow;
    if (a + m_nColumns - 1 >= GetCount() || a < 0) continue;
    const RECT& first = m_cells[static_cast<size_t>(a)].rect;
    const RECT& last = m_cells[static_cast<size_t>(a + m_nColumns - 1)].rect;
    RECT line{first.left + 2, first.top - m_nTopMargin - 1, last.right - 2, first.top - m_nTopMargin};
    const CString title = j < m_sectionTitles.size() ? m_sectionTitles[j] : CString();
    if (!title.IsEmpty() && m_hFont) {
      HGDIOBJ oldFont = SelectObject(dc, m_hFont);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
      RECT text{line.left, line.top - 12, line.right, first.top + 2};
      DrawTextA(dc, title, -1, &text, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, oldFont);
    } else {
      // Sections without a title, or without a font to draw it, get an etched line across the
      // columns.
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    }
  }
  if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
  EndPaint(m_hWnd, &ps);
}
