// The toolbar control "ToolbarWindow32" (toolbarctl.h).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/toolbarctl.h"
#include "platform/core/wingdi.h"
#include "platform/gdi/gdi.h"

namespace platform::barctl {
// Implements the toolbar window class and registers it along with the status bar's. Each window
// owns one heap-allocated state, made in WM_NCCREATE and freed in WM_NCDESTROY, which the window
// procedure fetches for each message and hands to the helpers. Messages that change buttons,
// labels or sizes go through Layout, which rebuilds the rectangles that painting, hit testing and
// tooltips read, so it has to run before any of them after such a change. Mouse messages turn a
// press and release on the same enabled button into a WM_COMMAND to the owner, or to the parent if
// no owner is set. Tooltip tools are rebuilt lazily, when the next mouse message is relayed.
void RegisterStatusBarClass();
}

namespace {

constexpr COLORREF kImageBackground = RGB(192, 192, 192);  // shows as the button face

struct Strip {
  HBITMAP bitmap = nullptr;  // the caller's
  // Images are numbered through all strips in the order they were added, so this count also fixes
  // where the next strip's numbers begin.
  int count = 0;
};

struct Toolbar {
  HWND self = nullptr;
  // The position here is the button's index in messages and also its index in rects, so the two
  // vectors must keep the same length.
  std::vector<TBBUTTON> buttons;
  std::vector<RECT> rects;  // laid out with the buttons
  std::vector<Strip> strips;
  // The size of one image in a strip. The default button is 7 larger each way, 16 + 7 = 23 and 15
  // + 7 = 22, the same margin TB_SETBITMAPSIZE keeps.
  SIZE bitmap{16, 15};
  SIZE button{23, 22};
  // Where every row starts, not just the first one: Layout returns to it after each wrap.
  int indent = 0;
  HWND owner = nullptr;  // who gets WM_COMMAND; the parent unless TB_SETPARENT
  HWND tooltips = nullptr;
  bool ownTips = false;    // made by the toolbar (TBSTYLE_TOOLTIPS), destroyed with it
  bool tipsStale = true;   // the tools no longer match the buttons
  int pressed = -1;      // the button the mouse went down on
  // Whether the pointer is still over the pressed button; it lets WM_MOUSEMOVE repaint only when
  // the pointer crosses the button's edge.
  bool pressedInside = false;
  int hot = -1;          // the button under the pointer (flat toolbars)
  // Strings are only ever appended, so an index stored in a button's iString stays good for the
  // toolbar's life. Pointers into the vector do not survive an append.
  std::vector<std::string> strings;  // the labels (TB_ADDSTRINGA)
  int labelWidth = 0, labelHeight = 0;  // of the widest label; 0 without labels
};

// The state pointer sits at offset 0 of the window's extra bytes, which the class reserves with
// cbWndExtra. It is null until WM_NCCREATE and again after WM_NCDESTROY.
Toolbar* StateOf(HWND hwnd) { return reinterpret_cast<Toolbar*>(GetWindowLongPtrA(hwnd, 0)); }
DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
bool IsSep(const TBBUTTON& b) { return (b.fsStyle & TBSTYLE_SEP) != 0; }
// A separator has no image, so its iBitmap field holds its width instead; zero or less gives the
// default of 8.
int SepWidth(const TBBUTTON& b) { return b.iBitmap > 0 ? b.iBitmap : 8; }

// Null when the index is negative or past the strings added so far. The pointer is into t.strings,
// so it must be used before another string is added.
const std::string* LabelOf(const Toolbar& t, const TBBUTTON& b) {
  if (b.iString < 0 || static_cast<size_t>(b.iString) >= t.strings.size()) return nullptr;
  return &t.strings[static_cast<size_t>(b.iString)];
}

bool ListStyle(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & TBSTYLE_LIST) != 0; }

// The widest label and the height of a line of label text.
void MeasureLabels(Toolbar& t) {
  // Clearing both first means a toolbar whose last label went away falls back to the plain button
  // size, since ButtonSize takes a width of 0 as having no labels.
  t.labelWidth = t.labelHeight = 0;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  for (const TBBUTTON& b : t.buttons) {
    const std::string* label = IsSep(b) ? nullptr : LabelOf(t, b);
    if (!label || label->empty()) continue;
    // The screen's device context is fetched only once a label is found, so toolbars without text
    // never ask for one. The font must be the one DrawLabel selects, or the measured widths would
    // not fit the drawn text.
    if (!dc) {
      dc = GetDC(nullptr);
      old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      TEXTMETRICA tm{};
      GetTextMetricsA(dc, &tm);
      t.labelHeight = tm.tmHeight + 2;
    }
    SIZE size{};
    GetTextExtentPoint32A(dc, label->c_str(), static_cast<int>(label->size()), &size);
    t.labelWidth = std::max<int>(t.labelWidth, size.cx + 6);
  }
  if (dc) {
    // The old font goes back before the context is released, since a shared context must not be
    // left with another object selected.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
}

// A button's size: the button size, grown for labels below the image or at
// its right.
SIZE ButtonSize(const Toolbar& t, bool list) {
  // Relies on a fresh MeasureLabels. With a 23 by 22 button, a label width of 40 and a label
  // height of 15, the list style gives 63 by 22 and the other style 40 by 37.
  if (!t.labelWidth) return t.button;
  if (list) return SIZE{t.button.cx + t.labelWidth, std::max<LONG>(t.button.cy, t.labelHeight + 4)};
  return SIZE{std::max<LONG>(t.button.cx, t.labelWidth), t.button.cy + t.labelHeight};
}

// Places every button; hidden ones get an empty rectangle.
void Layout(Toolbar& t) {
  // The labels are measured first because ButtonSize reads the result.
  MeasureLabels(t);
  SIZE button = ButtonSize(t, t.self && ListStyle(t.self));
  t.tipsStale = true;
  // Starting from empty rectangles lets hidden buttons simply be skipped below; elsewhere right <=
  // left is the test for a button that takes no space.
  t.rects.assign(t.buttons.size(), RECT{0, 0, 0, 0});
  int x = t.indent, y = 0;
  for (size_t i = 0; i < t.buttons.size(); ++i) {
    const TBBUTTON& b = t.buttons[i];
    if (b.fsState & TBSTATE_HIDDEN) continue;
    // With buttons 22 high and a separator width of 8, a wrapping separator in the row at y = 0
    // gets the band from 22 to 30, and the next row starts at 30. Its width thus becomes a height.
    if (IsSep(b) && (b.fsState & TBSTATE_WRAP)) {
      // A separator ending a row is a gap below it.
      t.rects[i] = RECT{t.indent, y + button.cy, t.indent + button.cx, y + button.cy + SepWidth(b)};
      x = t.indent;
      y += button.cy + SepWidth(b);
      continue;
    }
    // Three items, a 23 wide button, a default separator and another button, with no indent, come
    // out at 0 to 23, 23 to 31 and 31 to 54.
    int w = IsSep(b) ? SepWidth(b) : button.cx;
    t.rects[i] = RECT{x, y, x + w, y + button.cy};
    x += w;
    if (b.fsState & TBSTATE_WRAP) {
      x = t.indent;
      y += button.cy;
    }
  }
}

// The right and bottom edges are measured from the client origin, so the indent is included. With
// no visible buttons the result is 0 by 0.
SIZE Extent(const Toolbar& t) {
  SIZE s{0, 0};
  for (const RECT& r : t.rects) {
    if (r.right <= r.left) continue;
    s.cx = std::max<LONG>(s.cx, r.right);
    s.cy = std::max<LONG>(s.cy, r.bottom);
  }
  return s;
}

int Rows(const Toolbar& t) {
  if (t.buttons.empty()) return 0;
  int rows = 1;
  // The last button is left out because a wrap on it starts no further row. Hidden buttons do not
  // count either, matching Layout, which ignores their wrap.
  for (size_t i = 0; i + 1 < t.buttons.size(); ++i)
    if ((t.buttons[i].fsState & TBSTATE_WRAP) && !(t.buttons[i].fsState & TBSTATE_HIDDEN)) ++rows;
  return rows;
}

// The first match wins when several buttons share a command id; -1 means none has it.
int IndexOf(const Toolbar& t, WPARAM id) {
  for (size_t i = 0; i < t.buttons.size(); ++i)
    if (t.buttons[i].idCommand == static_cast<int>(id)) return static_cast<int>(i);
  return -1;
}

bool Valid(const Toolbar& t, WPARAM index) { return index < t.buttons.size(); }

// Returns the index of the button under the point, or -1 minus an index for a separator or a miss,
// where a miss names the nearest item. Separator 2 gives -3, and a toolbar with nothing to hit
// gives -1. Callers therefore test for a negative result, not for -1.
int HitTest(const Toolbar& t, POINT p) {
  int nearest = -1;
  long best = 0;
  for (size_t i = 0; i < t.rects.size(); ++i) {
    const RECT& r = t.rects[i];
    if (r.right <= r.left) continue;
    if (PtInRect(&r, p)) return IsSep(t.buttons[i]) ? -1 - static_cast<int>(i) : static_cast<int>(i);
    // The right and bottom edges lie outside the rectangle, hence the + 1: for a button from 0 to
    // 23, a point at x = 23 is 1 away and one at x = 30 is 8 away. The squared distance is enough
    // for comparing.
    long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    long d = dx * dx + dy * dy;
    if (nearest < 0 || d < best) {
      nearest = static_cast<int>(i);
      best = d;
    }
  }
  return -1 - std::max(nearest, 0);
}

// Sets the wraps of rows no wider than width; returns the number of rows.
int WrapTo(Toolbar& t, int width) {
  // All old wraps go first, including those on hidden buttons, so none is left over from an
  // earlier width.
  for (TBBUTTON& b : t.buttons) b.fsState &= static_cast<BYTE>(~TBSTATE_WRAP);
  int rowWidth = 0, rows = 1, last = -1;
  for (size_t i = 0; i < t.buttons.size(); ++i) {
    TBBUTTON& b = t.buttons[i];
    if (b.fsState & TBSTATE_HIDDEN) continue;
    int w = IsSep(b) ? SepWidth(b) : ButtonSize(t, t.self && ListStyle(t.self)).cx;
    // The wrap goes on the last shown item, not on the one that did not fit. With 23 wide buttons
    // and a width of 50, a third would reach 69, so the second gets the wrap. An item wider than
    // the limit still gets a row to itself, because an empty row never wraps.
    if (rowWidth > 0 && rowWidth + w > width && last >= 0) {
      t.buttons[static_cast<size_t>(last)].fsState |= TBSTATE_WRAP;
      ++rows;
      rowWidth = 0;
    }
    rowWidth += w;
    last = static_cast<int>(i);
  }
  return rows;
}

// Wraps the buttons into the narrowest rows that make at most rows rows, or
// with larger into rows of an even share of the width, which may make more.
void SetRows(Toolbar& t, int rows, bool larger) {
  rows = std::max(rows, 1);
  int total = 0;
  MeasureLabels(t);
  LONG cx = ButtonSize(t, t.self && ListStyle(t.self)).cx;
  for (const TBBUTTON& b : t.buttons)
    if (!(b.fsState & TBSTATE_HIDDEN)) total += IsSep(b) ? SepWidth(b) : cx;
  // The search starts at the even share rounded up, but never below one button, and widens by one
  // until the rows fit. Five 23 wide buttons in 2 rows start at 58, which gives 2, 2 and 1, and
  // end at 69, which gives 3 and 2. It stops at the total width at the latest, where everything
  // fits in one row.
  int width = std::max<int>((total + rows - 1) / rows, cx);
  while (width < total && WrapTo(t, width) > rows) ++width;
  // With larger the rows may be more than asked when the buttons need them.
  if (larger) width = std::max<int>((total + rows - 1) / rows, cx);
  // Needed even after the search, since the loop may not have run at all or the width may have
  // been set back.
  WrapTo(t, width);
  Layout(t);
}

void AddButtons(Toolbar& t, size_t at, const TBBUTTON* buttons, size_t count) {
  if (!buttons) return;
  // An index past the end appends, so a caller may insert at any large position.
  at = std::min(at, t.buttons.size());
  t.buttons.insert(t.buttons.begin() + static_cast<std::ptrdiff_t>(at), buttons, buttons + count);
  // A label given as text is kept as a string of the toolbar's own.
  for (size_t k = at; k < at + count; ++k) {
    TBBUTTON& b = t.buttons[k];
    // Values up to 0xFFFF are indexes into the strings; anything larger is taken as the address of
    // a text. With 3 strings present, the text is copied in as number 3 and iString becomes 3, so
    // the caller's text need not outlive the call.
    if (b.iString > 0xFFFF) {
      t.strings.emplace_back(reinterpret_cast<const char*>(b.iString));
      b.iString = static_cast<INT_PTR>(t.strings.size() - 1);
    }
  }
  Layout(t);
}

// TB_ADDSTRINGA: texts one after another, each ending in a null and the list
// in a second one, or a string resource; the index of the first.
LRESULT AddStrings(Toolbar& t, WPARAM instance, LPARAM text) {
  LRESULT first = static_cast<LRESULT>(t.strings.size());
  if (instance) {
    char buf[512] = {};
    if (LoadStringA(reinterpret_cast<HINSTANCE>(instance), static_cast<UINT>(text), buf, sizeof buf) <= 0) return -1;
    t.strings.emplace_back(buf);
    return first;
  }
  if (!text) return -1;
  // Each step skips one text and its null; the empty text that the second null forms ends the
  // loop.
  for (const char* p = reinterpret_cast<const char*>(text); *p; p += std::strlen(p) + 1) t.strings.emplace_back(p);
  return first;
}

// Finds the strip and position of an image.
bool FindImage(const Toolbar& t, int image, HBITMAP* bitmap, int* x) {
  if (image < 0) return false;
  for (const Strip& s : t.strips) {
    if (image < s.count) {
      *bitmap = s.bitmap;
      *x = image * t.bitmap.cx;
      return true;
    }
    image -= s.count;
  }
  return false;
}

// The picture of a button, drawn through cairo at the window's scale: on a
// display of scale 2 a strip that carries a rendition twice as large (the
// toolbars' pictures are drawn so at build time) shows that one, pixel for
// pixel. The light grey of the strip shows the face; a disabled button's
// dark pixels are embossed, a highlight below right and the shadow on top.
void DrawImage(HDC dc, const Toolbar& t, int image, int x, int y, bool enabled) {
  HBITMAP bitmap = nullptr;
  int sx = 0;
  // A button whose number lies in no strip is drawn without a picture.
  if (!FindImage(t, image, &bitmap, &sx)) return;
  platform::PictureLook look;
  look.transparent = kImageBackground;
  if (!enabled) {
    look.embossed = true;
    look.light = GetSysColor(COLOR_BTNHIGHLIGHT);
    look.dark = GetSysColor(COLOR_BTNSHADOW);
  }
  RECT source{sx, 0, sx + t.bitmap.cx, t.bitmap.cy};
  RECT dest{x, y, x + t.bitmap.cx, y + t.bitmap.cy};
  platform::DrawPicture(dc, bitmap, source, dest, look);
}

void DrawLabel(HDC dc, const std::string& text, RECT r, UINT format, bool enabled) {
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  if (!enabled) {
    // The highlight copy is drawn first, one pixel down and right, so that the grey text lands on
    // top of it and looks engraved.
    RECT shade = r;
    OffsetRect(&shade, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &shade, format);
  }
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  SelectObject(dc, old);
}

void Paint(HWND hwnd, Toolbar& t) {
  // BeginPaint and EndPaint are called as a pair even if no device context comes back, because
  // they also clear the update region that would otherwise keep asking for paint.
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    // The whole client area is filled here, which is why WM_ERASEBKGND can report the erasing as
    // done.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    bool flat = (Style(hwnd) & TBSTYLE_FLAT) != 0;
    for (size_t i = 0; i < t.buttons.size(); ++i) {
      const TBBUTTON& b = t.buttons[i];
      RECT r = t.rects[i];
      if (r.right <= r.left) continue;
      if (IsSep(b)) {
        // Only a flat toolbar draws a line, and only for a separator within a row; a wrapping one
        // is just empty space between rows.
        if (flat && !(b.fsState & TBSTATE_WRAP)) {
          RECT line{(r.left + r.right) / 2 - 1, r.top + 2, (r.left + r.right) / 2 + 1, r.bottom - 2};
          DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
        }
        continue;
      }
      bool enabled = (b.fsState & TBSTATE_ENABLED) != 0;
      bool down = (b.fsState & TBSTATE_PRESSED) != 0;
      bool checked = (b.fsState & TBSTATE_CHECKED) != 0;
      if (down || checked) {
        // A checked or pressed button stands out from the bar: a darker
        // face within its line (the bar's own face is all but white).
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        FillRect(dc, &inner, GetSysColorBrush(COLOR_APPWORKSPACE));
      }
      // The edge comes after the face so that the fill cannot cover it. A flat button has no edge
      // at rest and gets a thin raised one only while hot and enabled.
      if (down || checked) {
        DrawEdge(dc, &r, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
      } else if (!flat) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
      } else if (static_cast<int>(i) == t.hot && enabled) {
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
      }
      // Image and label both move one pixel down and right while the button is down, which makes
      // it look pushed in.
      int shift = down || checked ? 1 : 0;
      const std::string* label = t.labelWidth ? LabelOf(t, b) : nullptr;
      bool list = ListStyle(hwnd);
      // With labels the image keeps the plain button's place: at the top, or
      // at the left with TBSTYLE_LIST.
      RECT imageBox = r;
      if (t.labelWidth && list) imageBox.right = imageBox.left + t.button.cx;
      if (t.labelWidth && !list) imageBox.bottom = imageBox.top + t.button.cy;
      int x = imageBox.left + (imageBox.right - imageBox.left - t.bitmap.cx) / 2 + shift;
      int y = imageBox.top + (imageBox.bottom - imageBox.top - t.bitmap.cy) / 2 + shift;
      DrawImage(dc, t, b.iBitmap, x, y, enabled);
      if (label && !label->empty()) {
        RECT text = list ? RECT{imageBox.right, r.top, r.right - 2, r.bottom}
                         : RECT{r.left + 2, imageBox.bottom - 3, r.right - 2, r.bottom - 1};
        // The label box is worked out from the unshifted rectangles, so the shift is added here
        // once.
        OffsetRect(&text, shift, shift);
        DrawLabel(dc, *label, text, (list ? DT_LEFT : DT_CENTER) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, enabled);
      }
    }
  }
  EndPaint(hwnd, &ps);
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The command id is the low word and the notification code in the high word is 0; the control's
// handle is in lParam. SendMessage returns only after the owner has handled it, so the toolbar may
// have changed or gone by then.
void Notify(HWND hwnd, const Toolbar& t, int id) {
  HWND to = t.owner ? t.owner : GetParent(hwnd);
  if (to) SendMessageA(to, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), reinterpret_cast<LPARAM>(hwnd));
}

// A click on button i: checks toggle (a group keeps one checked), then the
// command goes to the owner.
void Click(HWND hwnd, Toolbar& t, size_t i) {
  TBBUTTON& b = t.buttons[i];
  if (b.fsStyle & TBSTYLE_CHECK) {
    if ((b.fsStyle & TBSTYLE_GROUP) == TBSTYLE_GROUP) {
      // A group is the unbroken run of group buttons around the clicked one; a separator or a
      // plain button ends it. Clearing the run and then setting the clicked button means a second
      // click on it leaves it checked.
      size_t first = i, last = i;
      auto inGroup = [&](size_t k) { return !IsSep(t.buttons[k]) && (t.buttons[k].fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; };
      while (first > 0 && inGroup(first - 1)) --first;
      while (last + 1 < t.buttons.size() && inGroup(last + 1)) ++last;
      for (size_t k = first; k <= last; ++k) t.buttons[k].fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
      b.fsState |= TBSTATE_CHECKED;
    } else {
      b.fsState ^= TBSTATE_CHECKED;
    }
  }
  Redraw(hwnd);
  // Last on purpose: the owner's handler may delete buttons or destroy the toolbar, so b and t are
  // not touched afterwards.
  Notify(hwnd, t, b.idCommand);
}

// TB_ENABLEBUTTON and its kin: set or clear one state bit of a button.
LRESULT SetBit(HWND hwnd, Toolbar& t, WPARAM id, BYTE bit, bool on) {
  int i = IndexOf(t, id);
  if (i < 0) return FALSE;
  BYTE& s = t.buttons[static_cast<size_t>(i)].fsState;
  BYTE before = s;
  s = on ? static_cast<BYTE>(s | bit) : static_cast<BYTE>(s & ~bit);
  if (bit == TBSTATE_HIDDEN && s != before) Layout(t);
  if (s != before) Redraw(hwnd);
  return TRUE;
}

// An unknown id gives 0, the same as a clear bit.
LRESULT GetBit(const Toolbar& t, WPARAM id, BYTE bit) {
  int i = IndexOf(t, id);
  if (i < 0) return 0;
  return (t.buttons[static_cast<size_t>(i)].fsState & bit) ? TRUE : FALSE;
}

int AddBitmap(Toolbar& t, int count, const TBADDBITMAP* add) {
  if (!add || count <= 0) return -1;
  if (add->hInst) return -1;  // only bitmap handles
  Strip s;
  s.bitmap = reinterpret_cast<HBITMAP>(add->nID);
  if (!s.bitmap) return -1;
  int first = 0;
  // The sum of the earlier counts is the number of the new strip's first image: after strips of 10
  // and 5 images the next one starts at 15. That value is returned for the caller to add to its
  // own image numbers.
  for (const Strip& k : t.strips) first += k.count;
  s.count = count;
  t.strips.push_back(s);
  return first;
}

LRESULT ButtonInfo(HWND hwnd, Toolbar& t, WPARAM which, TBBUTTONINFOA* info, bool set) {
  if (!info) return -1;
  // The caller's number is an index with TBIF_BYINDEX and a command id otherwise; both are turned
  // into an index, or -1 if there is no such button.
  int i = (info->dwMask & TBIF_BYINDEX) ? (Valid(t, which) ? static_cast<int>(which) : -1) : IndexOf(t, which);
  if (i < 0) return -1;
  TBBUTTON& b = t.buttons[static_cast<size_t>(i)];
  if (!set) {
    if (info->dwMask & TBIF_COMMAND) info->idCommand = b.idCommand;
    if (info->dwMask & TBIF_IMAGE) info->iImage = b.iBitmap;
    if (info->dwMask & TBIF_STATE) info->fsState = b.fsState;
    if (info->dwMask & TBIF_STYLE) info->fsStyle = b.fsStyle;
    if (info->dwMask & TBIF_LPARAM) info->lParam = b.dwData;
    if (info->dwMask & TBIF_SIZE) info->cx = static_cast<WORD>(t.rects[static_cast<size_t>(i)].right - t.rects[static_cast<size_t>(i)].left);
    if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
      const std::string* label = LabelOf(t, b);
      // One place is kept for the null, so a buffer of 5 receives at most 4 characters. A button
      // without a label yields an empty text.
      size_t n = label ? std::min(label->size(), static_cast<size_t>(info->cchText - 1)) : 0;
      if (n) std::memcpy(info->pszText, label->data(), n);
      info->pszText[n] = 0;
    }
    return i;
  }
  if ((info->dwMask & TBIF_TEXT) && info->pszText) {
    // A string of its own: others may show the one it had.
    t.strings.emplace_back(info->pszText);
    b.iString = static_cast<INT_PTR>(t.strings.size() - 1);
  }
  if (info->dwMask & TBIF_COMMAND) b.idCommand = info->idCommand;
  if (info->dwMask & TBIF_IMAGE) b.iBitmap = info->iImage;
  if (info->dwMask & TBIF_STATE) b.fsState = info->fsState;
  if (info->dwMask & TBIF_STYLE) b.fsStyle = info->fsStyle;
  if (info->dwMask & TBIF_LPARAM) b.dwData = info->lParam;
  // Comes after the style and the image so that the new style decides whether this is a separator,
  // and so that a width given along with an image wins. The size of an ordinary button is not
  // changed.
  if ((info->dwMask & TBIF_SIZE) && IsSep(b)) b.iBitmap = info->cx;
  Layout(t);
  Redraw(hwnd);
  return TRUE;
}

void AutoSize(HWND hwnd, Toolbar& t) {
  DWORD style = Style(hwnd);
  if (style & CCS_NORESIZE) return;
  SIZE s = Extent(t);
  HWND parent = GetParent(hwnd);
  // The toolbar's own extent stands in when there is no parent or CCS_NOPARENTALIGN is set.
  // Otherwise the width is the parent's client width, but not less than the buttons need; the
  // height is always that of the rows.
  RECT pr{0, 0, s.cx, s.cy};
  if (parent && !(style & CCS_NOPARENTALIGN)) GetClientRect(parent, &pr);
  MoveWindow(hwnd, 0, 0, std::max<LONG>(pr.right - pr.left, s.cx), s.cy, TRUE);
}

// The tooltip's tools: one for each button that shows, its rectangle the
// button's.
void SyncTips(HWND hwnd, Toolbar& t) {
  // Cheap to call for each mouse message: it returns at once unless the layout or the tooltip
  // window has changed since the last time.
  if (!t.tooltips || !IsWindow(t.tooltips) || !t.tipsStale) return;
  t.tipsStale = false;
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = hwnd;
  // Only this toolbar's tools go: a tooltip may be shared.
  for (WPARAM k = 0; SendMessageA(t.tooltips, TTM_ENUMTOOLSA, k, reinterpret_cast<LPARAM>(&ti));) {
    if (ti.hwnd == hwnd)
      SendMessageA(t.tooltips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    else
      ++k;
  }
  for (size_t i = 0; i < t.buttons.size(); ++i) {
    const TBBUTTON& b = t.buttons[i];
    const RECT& r = t.rects[i];
    if (IsSep(b) || r.right <= r.left) continue;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd;
    tool.uId = static_cast<UINT_PTR>(b.idCommand);
    tool.rect = r;
    // No text is stored with the tool. The tooltip asks for it with WM_NOTIFY when it is needed,
    // and ToolbarProc passes the question on to the owner.
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(t.tooltips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void RelayToTips(HWND hwnd, Toolbar& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!t.tooltips || !IsWindow(t.tooltips)) return;
  // The tools must match the buttons before the event is relayed, since the tooltip finds the tool
  // by its rectangle.
  SyncTips(hwnd, t);
  MSG m{hwnd, msg, wParam, lParam, 0, {}};
  SendMessageA(t.tooltips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

// Makes button i (-1 none) the hot one, unless the owner refuses.
void SetHot(HWND hwnd, Toolbar& t, int i, DWORD why) {
  if (i == t.hot) return;
  NMTBHOTITEM nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  nm.hdr.code = TBN_HOTITEMCHANGE;
  nm.idOld = t.hot >= 0 ? t.buttons[static_cast<size_t>(t.hot)].idCommand : 0;
  nm.idNew = i >= 0 ? t.buttons[static_cast<size_t>(i)].idCommand : 0;
  nm.dwFlags = why | (i < 0 ? HICF_LEAVING : 0);
  HWND to = t.owner ? t.owner : GetParent(hwnd);
  // A nonzero answer refuses the new hot button, but is ignored when i is negative, so the owner
  // cannot keep a button hot after the pointer has left.
  if (to && SendMessageA(to, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) && i >= 0) return;
  // The owner may have destroyed the toolbar while handling the notification, and t is freed along
  // with the window.
  if (!IsWindow(hwnd)) return;
  t.hot = i;
  Redraw(hwnd);
}

// The button the pointer is over counts as hot when it is an enabled button.
void TrackHot(HWND hwnd, Toolbar& t, POINT p) {
  // Only flat toolbars show a hot button, and it stays as it is while a button is held down.
  if (!(GetWindowLongA(hwnd, GWL_STYLE) & TBSTYLE_FLAT) || t.pressed >= 0) return;
  int i = HitTest(t, p);
  if (i < 0 || !(t.buttons[static_cast<size_t>(i)].fsState & TBSTATE_ENABLED)) i = -1;
  if (i >= 0) {
    // A request for WM_MOUSELEAVE is used up when that message arrives, so it is made again on
    // each move over an enabled button. Without it the button would stay hot after the pointer
    // left the window.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&track);
  }
  SetHot(hwnd, t, i, HICF_MOUSE);
}

LRESULT ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The first switch handles creation and destruction, where the state may not exist; the messages
  // in the second one all need it.
  Toolbar* t = StateOf(hwnd);
  switch (msg) {
    case WM_NCCREATE: {
      auto* s = new Toolbar;
      s->self = hwnd;
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE:
      if (t && (GetWindowLongA(hwnd, GWL_STYLE) & TBSTYLE_TOOLTIPS)) {
        InitCommonControls();
        // The tooltip window is made now, but its tools are added only at the first relayed mouse
        // message.
        t->tooltips = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
        t->ownTips = t->tooltips != nullptr;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_DESTROY:
      // Checked with IsWindow because the tooltip is owned by this window and may already be gone.
      // A tooltip set by the caller is left alone.
      if (t && t->ownTips && IsWindow(t->tooltips)) DestroyWindow(t->tooltips);
      if (t) t->tooltips = nullptr;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      if (t) {
        delete t;
        SetWindowLongPtrA(hwnd, 0, 0);
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  // Messages outside the span from WM_NCCREATE to WM_NCDESTROY get the default handling.
  if (!t) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd, *t);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case TB_BUTTONSTRUCTSIZE:
      // The size is ignored, since buttons are read with the TBBUTTON layout this code is built
      // with.
      return 0;
    case TB_ADDBUTTONSA:
      AddButtons(*t, t->buttons.size(), reinterpret_cast<const TBBUTTON*>(lParam), wParam);
      Redraw(hwnd);
      return TRUE;
    case TB_INSERTBUTTONA:
      AddButtons(*t, wParam, reinterpret_cast<const TBBUTTON*>(lParam), 1);
      Redraw(hwnd);
      return TRUE;
    case TB_DELETEBUTTON:
      if (!Valid(*t, wParam)) return FALSE;
      t->buttons.erase(t->buttons.begin() + static_cast<std::ptrdiff_t>(wParam));
      // The indexes have shifted, so a press in progress is dropped rather than carried over to
      // another button.
      t->pressed = -1;
      Layout(*t);
      Redraw(hwnd);
      return TRUE;
    case TB_GETBUTTON:
      if (!Valid(*t, wParam) || !lParam) return FALSE;
      *reinterpret_cast<TBBUTTON*>(lParam) = t->buttons[wParam];
      return TRUE;
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(t->buttons.size());
    case TB_COMMANDTOINDEX:
      return IndexOf(*t, wParam);
    case TB_SETCMDID:
      if (!Valid(*t, wParam)) return FALSE;
      t->buttons[wParam].idCommand = static_cast<int>(lParam);
      return TRUE;
    case TB_ENABLEBUTTON:
      return SetBit(hwnd, *t, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON:
      return SetBit(hwnd, *t, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON:
      return SetBit(hwnd, *t, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON:
      return SetBit(hwnd, *t, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_INDETERMINATE:
      return SetBit(hwnd, *t, wParam, TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
      return GetBit(*t, wParam, TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED:
      return GetBit(*t, wParam, TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED:
      return GetBit(*t, wParam, TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN:
      return GetBit(*t, wParam, TBSTATE_HIDDEN);
    case TB_ISBUTTONINDETERMINATE:
      return GetBit(*t, wParam, TBSTATE_INDETERMINATE);
    case TB_SETSTATE: {
      int i = IndexOf(*t, wParam);
      if (i < 0) return FALSE;
      BYTE before = t->buttons[static_cast<size_t>(i)].fsState;
      t->buttons[static_cast<size_t>(i)].fsState = static_cast<BYTE>(LOWORD(lParam));
      // The exclusive or leaves just the bits that changed, and of those only hidden and wrap move
      // any buttons.
      if ((before ^ LOWORD(lParam)) & (TBSTATE_HIDDEN | TBSTATE_WRAP)) Layout(*t);
      Redraw(hwnd);
      return TRUE;
    }
    case TB_GETSTATE: {
      int i = IndexOf(*t, wParam);
      return i < 0 ? -1 : t->buttons[static_cast<size_t>(i)].fsState;
    }
    case TB_GETBITMAP: {
      int i = IndexOf(*t, wParam);
      return i < 0 ? -1 : t->buttons[static_cast<size_t>(i)].iBitmap;
    }
    case TB_ADDBITMAP:
      return AddBitmap(*t, static_cast<int>(wParam), reinterpret_cast<const TBADDBITMAP*>(lParam));
    case TB_REPLACEBITMAP: {
      auto* r = reinterpret_cast<const TBREPLACEBITMAP*>(lParam);
      // As with TB_ADDBITMAP, only bitmap handles are accepted, so an instance on either side is
      // refused.
      if (!r || r->hInstOld || r->hInstNew || !r->nIDNew || r->nButtons <= 0) return FALSE;
      for (Strip& strip : t->strips) {
        // The strip keeps its place in the list. A different count shifts the image numbers of the
        // strips after it.
        if (strip.bitmap != reinterpret_cast<HBITMAP>(r->nIDOld)) continue;
        strip.bitmap = reinterpret_cast<HBITMAP>(r->nIDNew);
        strip.count = r->nButtons;
        Redraw(hwnd);
        return TRUE;
      }
      return FALSE;
    }
    case TB_GETITEMRECT:
      if (!Valid(*t, wParam) || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = t->rects[wParam];
      return TRUE;
    case TB_GETRECT: {
      int i = IndexOf(*t, wParam);
      if (i < 0 || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = t->rects[static_cast<size_t>(i)];
      return TRUE;
    }
    case TB_SETBITMAPSIZE: {
      int cx = LOWORD(lParam), cy = HIWORD(lParam);
      if (cx <= 0 || cy <= 0) return FALSE;
      t->bitmap = SIZE{cx, cy};
      // The button only grows here. Images of 24 by 24 raise the default 23 by 22 to 31 by 31,
      // while smaller images leave it unchanged.
      t->button.cx = std::max<LONG>(t->button.cx, cx + 7);
      t->button.cy = std::max<LONG>(t->button.cy, cy + 7);
      Layout(*t);
      return TRUE;
    }
    case TB_SETBUTTONSIZE: {
      int cx = LOWORD(lParam), cy = HIWORD(lParam);
      if (cx <= 0 || cy <= 0) return FALSE;
      t->button = SIZE{cx, cy};
      Layout(*t);
      Redraw(hwnd);
      return TRUE;
    }
    case TB_GETBUTTONSIZE:
      return MAKELONG(static_cast<WORD>(t->button.cx), static_cast<WORD>(t->button.cy));
    case TB_SETINDENT:
      t->indent = static_cast<int>(wParam);
      Layout(*t);
      return TRUE;
    case TB_SETROWS: {
      SetRows(*t, LOWORD(wParam), HIWORD(wParam) != 0);
      if (lParam) {
        // SetRows has already laid the buttons out, so the extent is that of the new rows. The
        // rectangle starts at 0, 0 and not at the toolbar's position.
        SIZE s = Extent(*t);
        *reinterpret_cast<RECT*>(lParam) = RECT{0, 0, s.cx, s.cy};
      }
      Redraw(hwnd);
      return 0;
    }
    case TB_GETROWS:
      return Rows(*t);
    case TB_GETMAXSIZE:
      if (!lParam) return FALSE;
      *reinterpret_cast<SIZE*>(lParam) = Extent(*t);
      return TRUE;
    case TB_AUTOSIZE:
      AutoSize(hwnd, *t);
      return 0;
    case TB_SETTOOLTIPS:
      // A tooltip the toolbar made is destroyed when another one, or none, takes its place. From
      // here on the tooltip is the caller's, so WM_DESTROY will not destroy it.
      if (t->ownTips && IsWindow(t->tooltips) && t->tooltips != reinterpret_cast<HWND>(wParam)) DestroyWindow(t->tooltips);
      t->tooltips = reinterpret_cast<HWND>(wParam);
      t->ownTips = false;
      t->tipsStale = true;
      return 0;
    case TB_ADDSTRINGA: {
      LRESULT first = AddStrings(*t, wParam, lParam);
      // Buttons may already name strings that did not exist until now, and their labels can change
      // the button size.
      Layout(*t);
      Redraw(hwnd);
      return first;
    }
    case TB_GETBUTTONTEXTA: {
      int i = IndexOf(*t, wParam);
      const std::string* label = i >= 0 ? LabelOf(*t, t->buttons[static_cast<size_t>(i)]) : nullptr;
      if (!label) return -1;
      // Called with a null buffer this only returns the length, so a caller can ask first; the
      // buffer then needs that length plus 1 for the null.
      if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), label->c_str(), label->size() + 1);
      return static_cast<LRESULT>(label->size());
    }
    case TB_GETHOTITEM:
      return t->hot;
    case TB_SETHOTITEM: {
      int old = t->hot;
      int i = static_cast<int>(wParam);
      // An index past the end or a separator clears the hot button instead of failing.
      if (i >= 0 && (!Valid(*t, wParam) || IsSep(t->buttons[wParam]))) i = -1;
      SetHot(hwnd, *t, i, 0);
      return old;
    }
    case WM_MOUSELEAVE:
      SetHot(hwnd, *t, -1, HICF_MOUSE);
      return 0;
    case WM_NOTIFY: {
      // The tooltip asks for a button's text: the owner answers.
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      HWND to = t->owner ? t->owner : GetParent(hwnd);
      if (hdr && hdr->hwndFrom == t->tooltips && to) return SendMessageA(to, WM_NOTIFY, wParam, lParam);
      return 0;
    }
    case TB_GETTOOLTIPS:
      return reinterpret_cast<LRESULT>(t->tooltips);
    case WM_USER + 37:  // TB_SETPARENT
    {
      HWND old = t->owner ? t->owner : GetParent(hwnd);
      t->owner = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETSTYLE:
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(lParam));
      // TBSTYLE_LIST moves the labels from below the images to their right, which changes the
      // button size.
      Layout(*t);
      Redraw(hwnd);
      return 0;
    case TB_GETSTYLE:
      return Style(hwnd);
    case TB_GETBUTTONINFOA:
      return ButtonInfo(hwnd, *t, wParam, reinterpret_cast<TBBUTTONINFOA*>(lParam), false);
    case TB_SETBUTTONINFOA:
      return ButtonInfo(hwnd, *t, wParam, reinterpret_cast<TBBUTTONINFOA*>(lParam), true);
    case TB_HITTEST:
      if (!lParam) return -1;
      return HitTest(*t, *reinterpret_cast<const POINT*>(lParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      RelayToTips(hwnd, *t, msg, wParam, lParam);
      // The casts to SHORT keep the sign, so a point left of or above the client area stays
      // negative and does not become one near 65535.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int i = HitTest(*t, p);
      if (i < 0 || !(t->buttons[static_cast<size_t>(i)].fsState & TBSTATE_ENABLED)) return 0;
      t->pressed = i;
      t->pressedInside = true;
      t->buttons[static_cast<size_t>(i)].fsState |= TBSTATE_PRESSED;
      Redraw(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      RelayToTips(hwnd, *t, msg, wParam, lParam);
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      TrackHot(hwnd, *t, p);
      // Without a press there is nothing to follow. The index is checked as well, before it is
      // used to reach a button.
      if (t->pressed < 0 || !Valid(*t, static_cast<WPARAM>(t->pressed))) return 0;
      bool inside = HitTest(*t, p) == t->pressed;
      if (inside != t->pressedInside) {
        t->pressedInside = inside;
        BYTE& s = t->buttons[static_cast<size_t>(t->pressed)].fsState;
        s = inside ? static_cast<BYTE>(s | TBSTATE_PRESSED) : static_cast<BYTE>(s & ~TBSTATE_PRESSED);
        Redraw(hwnd);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      RelayToTips(hwnd, *t, msg, wParam, lParam);
      int i = t->pressed;
      // Cleared before the click is sent, because the owner's handler may run a dialog or message
      // loop, and further mouse messages must not find the old press.
      t->pressed = -1;
      if (i < 0 || !Valid(*t, static_cast<WPARAM>(i))) return 0;
      t->buttons[static_cast<size_t>(i)].fsState &= static_cast<BYTE>(~TBSTATE_PRESSED);
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      // The command goes out only if the button is released where it was pressed and is still
      // enabled; sliding off it cancels the click.
      if (HitTest(*t, p) == i && (t->buttons[static_cast<size_t>(i)].fsState & TBSTATE_ENABLED)) {
        Click(hwnd, *t, static_cast<size_t>(i));
      } else {
        Redraw(hwnd);
      }
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace platform {

void RegisterBarControlClasses() {
  // A class that is already registered is left as it is, so calling this again does no harm.
  if (!GetClassInfoA(nullptr, TOOLBARCLASSNAMEA, nullptr)) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ToolbarProc;
    // Room for the one pointer that StateOf reads; new windows start with it zeroed.
    wc.cbWndExtra = sizeof(void*);
    // A class brush may be given as a system color index plus 1, so that index 0 is not mistaken
    // for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = TOOLBARCLASSNAMEA;
    RegisterClassA(&wc);
  }
  barctl::RegisterStatusBarClass();
}

}  // namespace platform
