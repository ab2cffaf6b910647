// The header control ("SysHeader32"): column titles whose widths the user
// drags at their dividers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/control_util.h"

namespace platform::controls {

namespace {

// Keeps a row of titled columns and turns mouse presses on it into notifications for the parent: a
// drag at a divider ends in a width change, a press and release on one title in a click. Handle
// receives the messages, HitTest tells divider from title, ItemRect gives Paint and callers the
// geometry, and Tell carries the news to the parent, whose answer can refuse some changes. Columns
// store no position, so the x of one is the sum of the widths before it. tracking_ and pressed_
// hold the gesture from button down until button up or loss of the capture.
struct Column {
  std::string text;
  int width = 0;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM param = 0;
  int image = -1;
};

class Header {
 public:
  Header(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  // WPARAM is unsigned, so an index of -1 arrives as a huge number and this one comparison turns
  // it away too.
  bool Valid(WPARAM i) const { return i < cols_.size(); }
  RECT ItemRect(size_t i) const;
  int HitTest(POINT pt, UINT* flags) const;
  LRESULT Tell(UINT code, int item, HDITEMA* with = nullptr, int button = 0);
  bool ChangeWidth(size_t i, int width);
  void Paint();

  HWND hwnd_;
  std::vector<Column> cols_;
  HIMAGELIST images_ = nullptr;
  int tracking_ = -1;  // the column whose divider is dragged
  // The pointer's x and the column's width when the drag began. Each new width is worked out from
  // these two and not from the previous move, so clamping on the way does not add up.
  int trackStart_ = 0, trackWidth_ = 0;
  // The column whose title is held down, or -1. It is set in the HDS_BUTTONS style alone; without
  // that style titles neither darken nor send clicks.
  int pressed_ = -1;
};

// Widths 100, 50 and 80 put column 1 at 100 to 150. An index past the end gives an empty rectangle
// at the right edge of the last column, here 230 to 230.
RECT Header::ItemRect(size_t i) const {
  RECT client;
  GetClientRect(hwnd_, &client);
  int x = 0;
  for (size_t k = 0; k < i && k < cols_.size(); ++k) x += cols_[k].width;
  return RECT{x, 0, x + (i < cols_.size() ? cols_[i].width : 0), client.bottom};
}

// Each column is tried for its right divider first and for its body second, so near an edge the
// divider wins over the titles on both sides. With widths 100, 0 and 80, a point at x 100 meets
// the divider of column 0 and the inner loop moves on to column 1: a column dragged down to
// nothing can be pulled open again there.
int Header::HitTest(POINT pt, UINT* flags) const {
  RECT client;
  GetClientRect(hwnd_, &client);
  int x = 0;
  int grip = Pt(3);
  for (size_t k = 0; k < cols_.size(); ++k) {
    int right = x + cols_[k].width;
    if (pt.y >= 0 && pt.y < client.bottom && std::abs(pt.x - right) <= grip) {
      // The divider belongs to the column on its left (the last of equal ones).
      size_t last = k;
      while (last + 1 < cols_.size() && cols_[last + 1].width == 0) ++last;
      *flags = HHT_ONDIVIDER;
      return static_cast<int>(last);
    }
    if (pt.y >= 0 && pt.y < client.bottom && pt.x >= x && pt.x < right) {
      *flags = HHT_ONHEADER;
      return static_cast<int>(k);
    }
    x = right;
  }
  *flags = HHT_NOWHERE;
  return -1;
}

// Returns the parent's answer; for HDN_ITEMCHANGING and HDN_BEGINTRACK nonzero means refused. The
// HDITEMA goes out by pointer, so a handler can write into the caller's copy.
LRESULT Header::Tell(UINT code, int item, HDITEMA* with, int button) {
  NMHEADERA nm{};
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = with;
  return NotifyParent(hwnd_, code, &nm.hdr);
}

// Asks, stores, then reports. The width is read back from item after the question, so a value the
// handler wrote there is the one the column gets.
bool Header::ChangeWidth(size_t i, int width) {
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  item.cxy = std::max(0, width);
  if (Tell(HDN_ITEMCHANGINGA, static_cast<int>(i), &item)) return false;
  // The handler may have deleted columns while it was asked.
  if (!Valid(i)) return false;
  cols_[i].width = item.cxy;
  Tell(HDN_ITEMCHANGEDA, static_cast<int>(i), &item);
  InvalidateRect(hwnd_, nullptr, TRUE);
  return true;
}

void Header::Paint() {
  PaintWith(hwnd_, [&](HDC dc, RECT client) {
    FillBox(dc, client, COLOR_BTNFACE);
    RECT line{client.left, client.bottom - 1, client.right, client.bottom};
    FillBox(dc, line, COLOR_BTNSHADOW);
    int icx = 0, icy = 0;
    // A handle whose list is gone makes ImageList_GetIconSize fail, and the titles are then drawn
    // without icons.
    bool haveImages = images_ && ImageList_GetIconSize(images_, &icx, &icy);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (size_t i = 0; i < cols_.size(); ++i) {
      RECT r = ItemRect(i);
      // Columns run from left to right, so once one starts beyond the client area the rest do as
      // well.
      if (r.left >= client.right) break;
      if (static_cast<int>(i) == pressed_) FillBox(dc, r, COLOR_BTNSHADOW);
      RECT divider{r.right - 1, r.top + Pt(3), r.right, r.bottom - Pt(3)};
      FillBox(dc, divider, COLOR_BTNSHADOW);
      RECT text{r.left + Pt(5), r.top, r.right - Pt(5), r.bottom - 1};
      if (haveImages && (cols_[i].fmt & HDF_IMAGE) && cols_[i].image >= 0) {
        ImageList_Draw(images_, cols_[i].image, dc, text.left, (r.top + r.bottom - icy) / 2, ILD_TRANSPARENT);
        text.left += icx + Pt(3);
      }
      int just = cols_[i].fmt & HDF_JUSTIFYMASK;
      UINT align = just == HDF_RIGHT ? DT_RIGHT : just == HDF_CENTER ? DT_CENTER : DT_LEFT;
      // A clip rectangle can only be narrowed by IntersectClipRect. Without the restore after the
      // text, the next column would be cut to this one's box and vanish.
      int saved = SaveDC(dc);
      IntersectClipRect(dc, text.left, text.top, text.right, text.bottom);
      DrawLabel(dc, cols_[i].text, text, align | DT_VCENTER | DT_SINGLELINE);
      RestoreDC(dc, saved);
    }
  });
}

LRESULT Header::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case HDM_GETITEMCOUNT:
      return static_cast<LRESULT>(cols_.size());
    case HDM_INSERTITEMA: {
      auto* item = reinterpret_cast<const HDITEMA*>(lParam);
      if (!item) return -1;
      Column c;
      if ((item->mask & HDI_TEXT) && item->pszText) c.text = item->pszText;
      if (item->mask & HDI_WIDTH) c.width = std::max(0, item->cxy);
      if (item->mask & HDI_FORMAT) c.fmt = item->fmt;
      if (item->mask & HDI_LPARAM) c.param = item->lParam;
      if (item->mask & HDI_IMAGE) c.image = item->iImage;
      // An index past the end appends: with 3 columns, 10 becomes 3, and the caller learns the
      // real place from the result.
      size_t at = std::min<size_t>(wParam, cols_.size());
      cols_.insert(cols_.begin() + static_cast<std::ptrdiff_t>(at), c);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case HDM_DELETEITEM:
      if (!Valid(wParam)) return FALSE;
      cols_.erase(cols_.begin() + static_cast<std::ptrdiff_t>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case HDM_GETITEMA: {
      auto* item = reinterpret_cast<HDITEMA*>(lParam);
      if (!item || !Valid(wParam)) return FALSE;
      const Column& c = cols_[wParam];
      if ((item->mask & HDI_TEXT) && item->pszText && item->cchTextMax > 0) {
        // One place is kept for the closing zero: a buffer of 5 takes "File" from "Filename".
        size_t n = std::min(c.text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, c.text.data(), n);
        item->pszText[n] = 0;
      }
      if (item->mask & HDI_WIDTH) item->cxy = c.width;
      if (item->mask & HDI_FORMAT) item->fmt = c.fmt;
      if (item->mask & HDI_LPARAM) item->lParam = c.param;
      if (item->mask & HDI_IMAGE) item->iImage = c.image;
      if (item->mask & HDI_ORDER) item->iOrder = static_cast<int>(wParam);
      return TRUE;
    }
    case HDM_SETITEMA: {
      auto* in = reinterpret_cast<const HDITEMA*>(lParam);
      if (!in || !Valid(wParam)) return FALSE;
      // The parent is shown a copy, so its handler cannot write into the sender's structure; the
      // values stored below come from the sender's.
      HDITEMA item = *in;
      if (Tell(HDN_ITEMCHANGINGA, static_cast<int>(wParam), &item)) return FALSE;
      if (!Valid(wParam)) return FALSE;
      Column& c = cols_[wParam];
      if (in->mask & HDI_TEXT) c.text = in->pszText ? in->pszText : "";
      if (in->mask & HDI_WIDTH) c.width = std::max(0, in->cxy);
      if (in->mask & HDI_FORMAT) c.fmt = in->fmt;
      if (in->mask & HDI_LPARAM) c.param = in->lParam;
      if (in->mask & HDI_IMAGE) c.image = in->iImage;
      Tell(HDN_ITEMCHANGEDA, static_cast<int>(wParam), &item);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEMRECT:
      if (!Valid(wParam) || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(wParam);
      return TRUE;
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (!info) return -1;
      info->iItem = HitTest(info->pt, &info->flags);
      return info->iItem;
    }
    case HDM_SETIMAGELIST: {
      HIMAGELIST old = images_;
      // The header borrows the list and does not destroy it; the previous one goes back to the
      // caller.
      images_ = reinterpret_cast<HIMAGELIST>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(images_);
    case WM_LBUTTONDOWN: {
      POINT pt = PointOf(lParam);
      UINT flags = 0;
      int i = HitTest(pt, &flags);
      if (i < 0) return 0;
      if (flags == HHT_ONDIVIDER) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        item.cxy = cols_[static_cast<size_t>(i)].width;
        // A refusal returns before tracking_ and the capture are set, so the later moves and the
        // release do nothing.
        if (Tell(HDN_BEGINTRACKA, i, &item)) return 0;
        tracking_ = i;
        trackStart_ = pt.x;
        trackWidth_ = cols_[static_cast<size_t>(i)].width;
        // With the capture, moves and the release still arrive when the pointer leaves the narrow
        // strip of the header.
        SetCapture(hwnd);
      } else if (StyleOf(hwnd) & HDS_BUTTONS) {
        pressed_ = i;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the mouse mid-press: the column keeps its width, no click.
      if (reinterpret_cast<HWND>(lParam) != hwnd && (tracking_ >= 0 || pressed_ >= 0)) {
        tracking_ = pressed_ = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (tracking_ >= 0 && (wParam & MK_LBUTTON) && Valid(static_cast<WPARAM>(tracking_))) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        // A press at x 150 on a column 100 wide gives 120 at x 170, and 0 at x 20, where the sum
        // would be -30. This is a notice only; the column changes when the button is released.
        item.cxy = std::max(0, trackWidth_ + PointOf(lParam).x - trackStart_);
        Tell(HDN_TRACKA, tracking_, &item);
      }
      return 0;
    case WM_LBUTTONUP: {
      POINT pt = PointOf(lParam);
      // The press ends before the capture goes, so its loss cancels nothing.
      int track = tracking_, press = pressed_;
      tracking_ = pressed_ = -1;
      if (GetCapture() == hwnd) ReleaseCapture();
      if (track >= 0) {
        int i = track;
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        item.cxy = std::max(0, trackWidth_ + pt.x - trackStart_);
        Tell(HDN_ENDTRACKA, i, &item);
        // HDN_ENDTRACK may have changed item.cxy or removed the column, so the width is taken from
        // item and the index tested again.
        if (Valid(static_cast<WPARAM>(i))) ChangeWidth(static_cast<size_t>(i), item.cxy);
        return 0;
      }
      if (press >= 0) {
        int i = press;
        InvalidateRect(hwnd, nullptr, TRUE);
        UINT flags = 0;
        // A click needs the release on the same column and off its divider; sliding away before
        // letting go calls it off.
        if (HitTest(pt, &flags) == i && flags == HHT_ONHEADER) Tell(HDN_ITEMCLICKA, i);
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      UINT flags = 0;
      int i = HitTest(PointOf(lParam), &flags);
      if (i >= 0) Tell(flags == HHT_ONDIVIDER ? HDN_DIVIDERDBLCLICKA : HDN_ITEMDBLCLICKA, i);
      return 0;
    }
    case WM_PAINT:
      Paint();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

// The list view creates its header by this class name, so the class has to be registered before a
// report list is made.
void RegisterHeader() { RegisterControlClass(WC_HEADERA, StateProc<Header>, COLOR_BTNFACE); }

}  // namespace platform::controls
