// The tab control ("SysTabControl32"): one row of tabs over a display area.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/control_util.h"

namespace platform::controls {

namespace {

// Keeps one row of tabs, draws it above a framed body and tells the parent when the user picks
// another. TabCtl::Handle turns messages into changes to the tab list and selection, then
// invalidates, and WM_PAINT redraws it all. ItemRect is the one source of tab geometry, shared by
// painting, hit testing and TCM_GETITEMRECT. Clicks, keys and TCM_SETCURFOCUS select through
// UserSelect, which notifies the parent; TCM_SETCURSEL, inserting and deleting change the
// selection silently.
struct Tab {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

class TabCtl {
 public:
  TabCtl(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  bool Valid(WPARAM i) const { return i < tabs_.size(); }
  int RowHeight() const { return fixedH_ > 0 ? fixedH_ : LineHeight() + Pt(7); }
  RECT ItemRect(size_t i);
  int HitTest(POINT pt, UINT* flags);
  void UserSelect(int i);
  void Paint();

  HWND hwnd_;
  std::vector<Tab> tabs_;
  int cur_ = -1, focus_ = -1;
  HIMAGELIST images_ = nullptr;
  // Zero means unset: the width is then measured from each tab's contents and the height from the
  // font.
  int fixedW_ = 0, fixedH_ = 0;
};

// Tabs have no stored position: each call adds up the widths from the left. With fixedW_ at 80,
// tab 2 runs from Pt(2) + 160 to Pt(2) + 240. An index past the end yields the last tab's
// rectangle, or an empty one when there are no tabs.
RECT TabCtl::ItemRect(size_t i) {
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, DialogFont());
  int icx = 0, icy = 0;
  bool haveImages = images_ && ImageList_GetIconSize(images_, &icx, &icy);
  int x = Pt(2);
  RECT r{};
  for (size_t k = 0; k <= i && k < tabs_.size(); ++k) {
    // The icon allowance, icx + Pt(3), matches the step Paint takes before the label; change both
    // together or labels lose room or gain a gap.
    int w = fixedW_ > 0 ? fixedW_
                        : TextWidth(dc, tabs_[k].text) + Pt(12) + (haveImages && tabs_[k].image >= 0 ? icx + Pt(3) : 0);
    r = RECT{x, Pt(2), x + w, Pt(2) + RowHeight()};
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  return r;
}

int TabCtl::HitTest(POINT pt, UINT* flags) {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    RECT r = ItemRect(i);
    if (PtInRect(&r, pt)) {
      if (flags) *flags = TCHT_ONITEMLABEL;
      return static_cast<int>(i);
    }
  }
  if (flags) *flags = TCHT_NOWHERE;
  return -1;
}

// Picking the current tab does nothing, so the parent hears only of real changes. TCN_SELCHANGING
// goes out while cur_ still holds the old tab, and a nonzero answer cancels. TCN_SELCHANGE follows
// once cur_ is updated, so a handler that sends TCM_GETCURSEL gets the new tab.
void TabCtl::UserSelect(int i) {
  if (i < 0 || !Valid(static_cast<WPARAM>(i)) || i == cur_) return;
  if (NotifyParent(hwnd_, TCN_SELCHANGING)) return;
  cur_ = focus_ = i;
  InvalidateRect(hwnd_, nullptr, TRUE);
  NotifyParent(hwnd_, TCN_SELCHANGE);
}

void TabCtl::Paint() {
  PaintWith(hwnd_, [&](HDC dc, RECT client) {
    FillBox(dc, client, COLOR_BTNFACE);
    int bottom = Pt(2) + RowHeight();
    RECT body{client.left, bottom, client.right, client.bottom};
    FrameBox(dc, body, COLOR_BTNSHADOW);
    int icx = 0, icy = 0;
    bool haveImages = images_ && ImageList_GetIconSize(images_, &icx, &icy);
    for (size_t i = 0; i < tabs_.size(); ++i) {
      RECT r = ItemRect(i);
      bool sel = static_cast<int>(i) == cur_;
      if (sel) {
        // The selected tab is drawn over the body's frame. If r.bottom is 24, the body starts at
        // row 24 and gap clears rows 23 and 24, wiping the line between them so tab and body look
        // joined.
        RECT face{r.left, r.top - Pt(1), r.right, r.bottom + 1};
        FillBox(dc, face, COLOR_BTNFACE);
        RECT edge{face.left, face.top, face.right, face.bottom - 1};
        FrameBox(dc, edge, COLOR_BTNSHADOW);
        RECT gap{face.left + 1, face.bottom - 2, face.right - 1, face.bottom};
        FillBox(dc, gap, COLOR_BTNFACE);
        RECT accent{face.left, face.top, face.right, face.top + Pt(2)};
        FillBox(dc, accent, COLOR_HIGHLIGHT);
      }
      int x = r.left + Pt(6);
      if (haveImages && tabs_[i].image >= 0) {
        ImageList_Draw(images_, tabs_[i].image, dc, x, (r.top + r.bottom - icy) / 2, ILD_TRANSPARENT);
        x += icx + Pt(3);
      }
      SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      RECT label{x, r.top, r.right - Pt(4), r.bottom};
      DrawLabel(dc, tabs_[i].text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      if (sel && GetFocus() == hwnd_) {
        RECT f = r;
        InflateRect(&f, -2, -2);
        DrawFocusRect(dc, &f);
      }
    }
  });
}

LRESULT TabCtl::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case TCM_INSERTITEMA: {
      auto* item = reinterpret_cast<const TCITEMA*>(lParam);
      if (!item) return -1;
      Tab t;
      if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
      if (item->mask & TCIF_IMAGE) t.image = item->iImage;
      if (item->mask & TCIF_PARAM) t.param = item->lParam;
      size_t at = std::min<size_t>(wParam, tabs_.size());
      tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(at), t);
      // Keeps the same tab selected when one goes in at or before it: with cur_ at 1, inserting at
      // 0 makes it 2. The first tab put into an empty control becomes current.
      if (cur_ >= static_cast<int>(at)) ++cur_;
      if (cur_ < 0) cur_ = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case TCM_DELETEITEM:
      if (!Valid(wParam)) return FALSE;
      tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(wParam));
      // Deleting the current tab selects the one that slides into its place, or the new last one:
      // of three tabs with cur_ at 2, deleting 2 gives min(2, 1) = 1. Deleting an earlier tab only
      // shifts the index.
      if (cur_ == static_cast<int>(wParam)) cur_ = tabs_.empty() ? -1 : std::min(cur_, static_cast<int>(tabs_.size()) - 1);
      else if (cur_ > static_cast<int>(wParam)) --cur_;
      focus_ = cur_;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      tabs_.clear();
      cur_ = focus_ = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMA: {
      auto* item = reinterpret_cast<TCITEMA*>(lParam);
      if (!item || !Valid(wParam)) return FALSE;
      const Tab& t = tabs_[wParam];
      // The size check matters because cchTextMax - 1 is cast to size_t, where a negative value
      // would turn huge. A buffer of 5 receives "General" as "Gene" plus the terminator.
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        size_t n = std::min(t.text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, t.text.data(), n);
        item->pszText[n] = 0;
      }
      if (item->mask & TCIF_IMAGE) item->iImage = t.image;
      if (item->mask & TCIF_PARAM) item->lParam = t.param;
      if (item->mask & TCIF_STATE) item->dwState = t.state & item->dwStateMask;
      return TRUE;
    }
    case TCM_SETITEMA: {
      auto* item = reinterpret_cast<const TCITEMA*>(lParam);
      if (!item || !Valid(wParam)) return FALSE;
      Tab& t = tabs_[wParam];
      if (item->mask & TCIF_TEXT) t.text = item->pszText ? item->pszText : "";
      if (item->mask & TCIF_IMAGE) t.image = item->iImage;
      if (item->mask & TCIF_PARAM) t.param = item->lParam;
      if (item->mask & TCIF_STATE) t.state = (t.state & ~item->dwStateMask) | (item->dwState & item->dwStateMask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(tabs_.size());
    case TCM_GETCURSEL:
      return cur_;
    case TCM_SETCURSEL: {
      if (!Valid(wParam)) return -1;
      int old = cur_;
      cur_ = focus_ = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS:
      return focus_;
    case TCM_SETCURFOCUS:
      if (Valid(wParam)) UserSelect(static_cast<int>(wParam));
      return 0;
    case TCM_GETITEMRECT:
      if (!Valid(wParam) || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(wParam);
      return TRUE;
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      return info ? HitTest(info->pt, &info->flags) : -1;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      int top = Pt(2) + RowHeight();
      // The two directions undo each other. If the header is 24 and Pt(3) is 3, a window top of 0
      // becomes a display top of 27, and 27 - 24 - 3 gives 0 again.
      if (wParam) {  // display rectangle to window rectangle
        r->top -= top;
        InflateRect(r, Pt(3), Pt(3));
      } else {
        r->top += top;
        InflateRect(r, -Pt(3), -Pt(3));
      }
      return 0;
    }
    case TCM_SETITEMSIZE: {
      LRESULT old = MAKELONG(static_cast<WORD>(fixedW_), static_cast<WORD>(RowHeight()));
      fixedW_ = LOWORD(static_cast<DWORD>(lParam));
      fixedH_ = HIWORD(static_cast<DWORD>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETROWCOUNT:
      return 1;
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(images_);
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = images_;
      images_ = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_LBUTTONDOWN: {
      // The click gives the tabs the keyboard, unless the parent gave it
      // elsewhere as the tab turned (a property sheet to its new page).
      HWND before = GetFocus();
      int i = HitTest(PointOf(lParam), nullptr);
      if (i >= 0) UserSelect(i);
      // The parent's handlers run inside UserSelect and may destroy this window, so it is checked
      // before further use.
      if (!IsWindow(hwnd)) return 0;
      if (before != hwnd && GetFocus() == before) SetFocus(hwnd);
      NotifyParent(hwnd, NM_CLICK);
      return 0;
    }
    case WM_RBUTTONDOWN:
      NotifyParent(hwnd, NM_RCLICK);
      return 0;
    case WM_KEYDOWN: {
      struct {
        NMHDR hdr;
        WORD wVKey;
        UINT flags;
      } kd{};
      kd.wVKey = static_cast<WORD>(wParam);
      NotifyParent(hwnd, TCN_KEYDOWN, &kd.hdr);
      int n = static_cast<int>(tabs_.size());
      if (n == 0) return 0;
      // The clamps stop at the ends rather than wrap; there UserSelect gets the current index and
      // returns.
      if (wParam == VK_LEFT) UserSelect(std::max(0, cur_ - 1));
      else if (wParam == VK_RIGHT) UserSelect(std::min(n - 1, cur_ + 1));
      else if (wParam == VK_HOME) UserSelect(0);
      else if (wParam == VK_END) UserSelect(n - 1);
      return 0;
    }
    case WM_GETDLGCODE:
      // Has a dialog pass arrow keys here instead of using them to move between controls.
      return 0x0001;  // DLGC_WANTARROWS
    // The focus rectangle and the grey text are worked out while painting, so a repaint is all
    // these need.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_PAINT:
      Paint();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterTab() { RegisterControlClass(WC_TABCONTROLA, StateProc<TabCtl>, COLOR_BTNFACE); }

}  // namespace platform::controls
