// Tooltips ("tooltips_class32"): a pop-up window that shows a tool's text
// after the pointer has rested on the tool for a moment.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/control_util.h"

namespace platform::controls {

namespace {

// Keeps a list of tools, each a rectangle in a window or a whole window, and shows the text of the
// one under the pointer in one pop-up. Mouse messages reach Relay through TTM_RELAYEVENT, which
// the procedure installed by Subclass also sends. Relay picks the tool and starts the show timer;
// the timer calls Show, which fetches and measures the text, places the window and starts the pop
// timer; Hide stops both timers and hides the window. These steps share current_, an index into
// the list, so removing a tool has to adjust it.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
// Properties set on a subclassed window: the first holds the tooltip's handle, the second the
// window procedure it had before. SubclassProc is static and finds both by these names.
const char kTipProp[] = "VennoraToolTip";
const char kTipProcProp[] = "VennoraToolTipProc";

// A tool is known by the pair hwnd and id. Its text has one of three sources, which TextOf tries
// in this order: the string resource, the owner (callback), the stored text.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  std::string text;
  bool callback = false;
  UINT resource = 0;
  LPARAM param = 0;
};

class ToolTip {
 public:
  ToolTip(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  int Find(HWND hwnd, UINT_PTR id) const;
  int Find(const TOOLINFOA* ti) const { return ti ? Find(ti->hwnd, ti->uId) : -1; }
  // The tool under a point of a window's client area, or -1.
  int ToolAt(HWND over, POINT pt) const;
  std::string TextOf(int i);
  void FillInfo(int i, TOOLINFOA* ti);
  void Relay(const MSG* m);
  void Show();
  void Hide();
  void Subclass(HWND target);
  static LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Paint();

  HWND hwnd_;
  std::vector<Tool> tools_;
  int current_ = -1;  // the tool under the pointer
  bool shown_ = false;
  bool active_ = true;
  POINT at_{};  // where the pointer rests, in screen coordinates
  std::string shownText_;
  int initial_ = 500, autoPop_ = 5000, reshow_ = 100;
  // Zero or less keeps the text on one line; above zero, the text wraps at this many pixels.
  int maxWidth_ = -1;
  // CLR_DEFAULT means the system's tooltip colour, looked up at each paint.
  COLORREF bk_ = CLR_DEFAULT, fg_ = CLR_DEFAULT;
};

// At most one tool can match, since TTM_ADDTOOLA refuses a pair that is already listed.
int ToolTip::Find(HWND hwnd, UINT_PTR id) const {
  for (size_t k = 0; k < tools_.size(); ++k)
    if (tools_[k].hwnd == hwnd && tools_[k].id == id) return static_cast<int>(k);
  return -1;
}

int ToolTip::ToolAt(HWND over, POINT pt) const {
  for (size_t k = 0; k < tools_.size(); ++k) {
    const Tool& t = tools_[k];
    // With TTF_IDISHWND the id is itself a window handle and the tool covers that whole window, so
    // its rectangle is not looked at. Other rectangles are in the client coordinates of hwnd.
    // Where tools overlap, the one added first wins.
    if (t.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(t.id) == over) return static_cast<int>(k);
    } else if (t.hwnd == over && PtInRect(&t.rect, pt)) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

std::string ToolTip::TextOf(int i) {
  if (i < 0 || static_cast<size_t>(i) >= tools_.size()) return {};
  Tool& t = tools_[static_cast<size_t>(i)];
  if (t.resource) {
    char buf[512] = {};
    LoadStringA(t.hinst, t.resource, buf, sizeof buf);
    return buf;
  }
  if (!t.callback) return t.text;
  // The owner can answer with a resource id in lpszText, with a pointer to its own text, or by
  // writing into szText, which is read when lpszText is left null.
  NMTTDISPINFOA di{};
  di.hdr.hwndFrom = hwnd_;
  di.hdr.idFrom = t.id;
  di.hdr.code = TTN_NEEDTEXTA;
  di.uFlags = t.flags;
  di.lParam = t.param;
  HWND owner = t.hwnd;
  if (owner && IsWindow(owner)) SendMessageA(owner, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
  std::string text;
  if (di.lpszText && IS_INTRESOURCE(di.lpszText)) {
    char buf[512] = {};
    if (reinterpret_cast<uintptr_t>(di.lpszText) != 0)
      LoadStringA(di.hinst, static_cast<UINT>(reinterpret_cast<uintptr_t>(di.lpszText)), buf, sizeof buf);
    text = buf;
  } else if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACKA) {
    text = di.lpszText;
  } else {
    // An owner that fills szText to its last byte leaves no terminator, so the length is bounded
    // by the array.
    text.assign(di.szText, strnlen(di.szText, sizeof di.szText));
  }
  // TTF_DI_SETITEM (0x8000): keep the text from now on.
  if ((di.uFlags & 0x8000) && static_cast<size_t>(i) < tools_.size()) {
    tools_[static_cast<size_t>(i)].callback = false;
    tools_[static_cast<size_t>(i)].text = text;
  }
  return text;
}

// The caller must have checked i. The hwnd and id are written too, which matters to TTM_ENUMTOOLSA
// and TTM_HITTESTA, whose callers do not know the tool yet.
void ToolTip::FillInfo(int i, TOOLINFOA* ti) {
  const Tool& t = tools_[static_cast<size_t>(i)];
  ti->uFlags = t.flags;
  ti->hwnd = t.hwnd;
  ti->uId = t.id;
  ti->rect = t.rect;
  ti->hinst = t.hinst;
  ti->lParam = t.param;
  if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKA && !IS_INTRESOURCE(ti->lpszText)) {
    std::string text = t.callback ? std::string() : t.text;
    // At most 79 characters and a terminator are written, so a caller that passes a text buffer
    // must give it 80 bytes. A callback tool yields an empty string here; its owner is not asked.
    size_t n = std::min<size_t>(text.size(), 79);
    std::memcpy(ti->lpszText, text.data(), n);
    ti->lpszText[n] = 0;
  }
}

void ToolTip::Show() {
  // Windows timers repeat until killed; this makes the show timer fire once for each start.
  KillTimer(hwnd_, kShowTimer);
  if (current_ < 0 || !active_) return;
  shownText_ = TextOf(current_);
  // A tool without text gets no window and no TTN_SHOW.
  if (shownText_.empty()) return;
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, DialogFont());
  RECT r{0, 0, maxWidth_ > 0 ? maxWidth_ : 4000, 0};
  DrawTextA(dc, shownText_.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | (maxWidth_ > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  // The added Pt(8) and Pt(4) are the margins that Paint takes off again, Pt(4) at the left and
  // right and Pt(2) at the top and bottom. Change both places together, or the text will be cut.
  int w = r.right - r.left + Pt(8), h = r.bottom - r.top + Pt(4);
  SetWindowPos(hwnd_, nullptr, at_.x, at_.y + Pt(14), w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  NMHDR hdr{};
  hdr.hwndFrom = hwnd_;
  hdr.idFrom = tools_[static_cast<size_t>(current_)].id;
  hdr.code = TTN_SHOW;
  HWND owner = tools_[static_cast<size_t>(current_)].hwnd;
  // The owner hears TTN_SHOW when the window has its size and place but is not yet visible.
  if (owner && IsWindow(owner)) SendMessageA(owner, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  InvalidateRect(hwnd_, nullptr, TRUE);
  shown_ = true;
  SetTimer(hwnd_, kPopTimer, static_cast<UINT>(autoPop_), nullptr);
}

// Also cancels a tip that is still waiting for its timer. The current tool is left as it is, so
// after a click or a timeout the same tool does not show again until the pointer has left it and
// come back.
void ToolTip::Hide() {
  KillTimer(hwnd_, kShowTimer);
  KillTimer(hwnd_, kPopTimer);
  if (!shown_) return;
  // Cleared before the owner is told, so a call to Hide from its TTN_POP handler returns early.
  shown_ = false;
  ShowWindow(hwnd_, SW_HIDE);
  if (current_ >= 0 && static_cast<size_t>(current_) < tools_.size()) {
    NMHDR hdr{};
    hdr.hwndFrom = hwnd_;
    hdr.idFrom = tools_[static_cast<size_t>(current_)].id;
    hdr.code = TTN_POP;
    HWND owner = tools_[static_cast<size_t>(current_)].hwnd;
    if (owner && IsWindow(owner)) SendMessageA(owner, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  }
}

void ToolTip::Relay(const MSG* m) {
  if (!m || !m->hwnd) return;
  switch (m->message) {
    case WM_MOUSEMOVE: {
      POINT pt = PointOf(m->lParam);
      int tool = ToolAt(m->hwnd, pt);
      // Only a change of tool matters: moves within one tool neither restart the timer nor hide
      // the tip.
      if (tool != current_) {
        // Must come before current_ changes, because Hide sends TTN_POP for the tool in current_.
        Hide();
        current_ = tool;
        if (tool >= 0 && active_) {
          // The tip is placed from the point where the pointer entered the tool; later moves
          // inside it do not update this.
          at_ = pt;
          ClientToScreen(m->hwnd, &at_);
          SetTimer(hwnd_, kShowTimer, static_cast<UINT>(initial_), nullptr);
        }
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      Hide();
      KillTimer(hwnd_, kShowTimer);
      break;
    default:
      break;
  }
}

void ToolTip::Subclass(HWND target) {
  // The stored procedure also marks the window as subclassed. Without this test a second tool on
  // the same window would store SubclassProc as its own predecessor, and calls would recurse
  // without end.
  if (!target || !IsWindow(target) || GetPropA(target, kTipProcProp)) return;
  SetPropA(target, kTipProp, reinterpret_cast<HANDLE>(hwnd_));
  SetPropA(target, kTipProcProp,
           reinterpret_cast<HANDLE>(SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ToolTip::SubclassProc))));
}

LRESULT ToolTip::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kTipProcProp));
  auto tip = reinterpret_cast<HWND>(GetPropA(hwnd, kTipProp));
  // The tooltip sees the mouse message before the window handles it. The send is synchronous, so a
  // pointer to the local MSG is enough.
  if ((msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) && tip && IsWindow(tip)) {
    MSG m{hwnd, msg, wParam, lParam, 0, {}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  // The last message a window gets; its properties have to be removed by then. The old procedure
  // was read above, so the message still reaches it.
  if (msg == WM_NCDESTROY) {
    RemovePropA(hwnd, kTipProp);
    RemovePropA(hwnd, kTipProcProp);
  }
  return old ? CallWindowProcA(old, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

void ToolTip::Paint() {
  PaintWith(hwnd_, [&](HDC dc, RECT r) {
    // Only a brush made here is deleted; the system colour brush belongs to the system.
    HBRUSH b = bk_ == CLR_DEFAULT ? nullptr : CreateSolidBrush(bk_);
    FillRect(dc, &r, b ? b : GetSysColorBrush(COLOR_INFOBK));
    if (b) DeleteObject(b);
    FrameBox(dc, r, COLOR_BTNSHADOW);
    SetTextColor(dc, fg_ == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : fg_);
    RECT text{r.left + Pt(4), r.top + Pt(2), r.right - Pt(4), r.bottom - Pt(2)};
    DrawLabel(dc, shownText_, text, DT_LEFT | (maxWidth_ > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  });
}

LRESULT ToolTip::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case TTM_ADDTOOLA: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!ti || Find(ti) >= 0) return FALSE;
      Tool t;
      t.flags = ti->uFlags;
      t.hwnd = ti->hwnd;
      t.id = ti->uId;
      t.rect = ti->rect;
      t.hinst = ti->hinst;
      t.param = ti->lParam;
      // The callback value is a marker, not a pointer, and a small value is a resource id; only
      // what remains is read as a string. Null has to be excluded before IS_INTRESOURCE, which
      // accepts it too.
      if (ti->lpszText == LPSTR_TEXTCALLBACKA) t.callback = true;
      else if (ti->lpszText && IS_INTRESOURCE(ti->lpszText)) t.resource = static_cast<UINT>(reinterpret_cast<uintptr_t>(ti->lpszText));
      else if (ti->lpszText) t.text = ti->lpszText;
      tools_.push_back(t);
      if (t.flags & TTF_SUBCLASS) Subclass((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd);
      return TRUE;
    }
    case TTM_DELTOOLA: {
      int i = Find(reinterpret_cast<const TOOLINFOA*>(lParam));
      if (i < 0) return 0;
      if (i == current_) {
        // The tool has to be in the list still while Hide tells its owner. For a tool before the
        // current one the index moves down with the erase: with current_ 3, removing tool 1 makes
        // it 2.
        Hide();
        current_ = -1;
      } else if (i < current_) {
        --current_;
      }
      tools_.erase(tools_.begin() + i);
      return 0;
    }
    case TTM_NEWTOOLRECTA: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      int i = Find(ti);
      // Find gives -1 for a null pointer, so a found index also means ti can be read.
      if (i >= 0) tools_[static_cast<size_t>(i)].rect = ti->rect;
      return 0;
    }
    case TTM_GETTOOLINFOA: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
      int i = Find(ti);
      if (i < 0) return FALSE;
      FillInfo(i, ti);
      return TRUE;
    }
    case TTM_SETTOOLINFOA: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      int i = Find(ti);
      if (i < 0) return 0;
      Tool& t = tools_[static_cast<size_t>(i)];
      // The hwnd and id are the key the tool was found by and stay as they are.
      t.flags = ti->uFlags;
      t.rect = ti->rect;
      t.hinst = ti->hinst;
      t.param = ti->lParam;
      t.callback = ti->lpszText == LPSTR_TEXTCALLBACKA;
      t.resource = !t.callback && ti->lpszText && IS_INTRESOURCE(ti->lpszText)
                       ? static_cast<UINT>(reinterpret_cast<uintptr_t>(ti->lpszText))
                       : 0;
      t.text = !t.callback && !t.resource && ti->lpszText ? ti->lpszText : "";
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lParam);
      int i = Find(ti);
      if (i < 0) return 0;
      Tool& t = tools_[static_cast<size_t>(i)];
      t.callback = ti->lpszText == LPSTR_TEXTCALLBACKA;
      t.resource = !t.callback && ti->lpszText && IS_INTRESOURCE(ti->lpszText)
                       ? static_cast<UINT>(reinterpret_cast<uintptr_t>(ti->lpszText))
                       : 0;
      t.hinst = ti->hinst;
      t.text = !t.callback && !t.resource && ti->lpszText ? ti->lpszText : "";
      if (shown_ && i == current_) {
        // Paint draws the copy in shownText_, so new text does not show until the copy is fetched
        // again.
        shownText_ = TextOf(i);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case TTM_GETTEXTA: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
      int i = Find(ti);
      if (!ti || !ti->lpszText) return 0;
      std::string text = i >= 0 ? TextOf(i) : std::string();
      // wParam is the buffer size with its terminator: 10 allows 9 characters. Zero is taken as a
      // buffer of 80.
      size_t n = std::min<size_t>(text.size(), wParam ? wParam - 1 : 79);
      std::memcpy(ti->lpszText, text.data(), n);
      ti->lpszText[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(tools_.size());
    case TTM_ENUMTOOLSA: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
      if (!ti || wParam >= tools_.size()) return FALSE;
      FillInfo(static_cast<int>(wParam), ti);
      return TRUE;
    }
    case TTM_GETCURRENTTOOLA: {
      // A tool counts as current only while its tip is showing; a null lParam just asks whether
      // there is one.
      if (!shown_ || current_ < 0) return FALSE;
      if (auto* ti = reinterpret_cast<TOOLINFOA*>(lParam)) FillInfo(current_, ti);
      return TRUE;
    }
    case TTM_HITTESTA: {
      auto* info = reinterpret_cast<TTHITTESTINFOA*>(lParam);
      if (!info) return FALSE;
      int i = ToolAt(info->hwnd, info->pt);
      if (i < 0) return FALSE;
      FillInfo(i, &info->ti);
      return TRUE;
    }
    case TTM_ACTIVATE:
      active_ = wParam != 0;
      if (!active_) Hide();
      return 0;
    case TTM_RELAYEVENT:
      Relay(reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_POP:
      Hide();
      return 0;
    case TTM_UPDATE:
      if (shown_ && current_ >= 0) {
        shownText_ = TextOf(current_);
        if (shownText_.empty()) Hide();
        else InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case TTM_SETDELAYTIME: {
      // The time is the signed low word, and a negative one restores the default.
      int ms = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
      if (wParam == TTDT_AUTOMATIC) {
        // The other two follow from the initial delay: 800 gives 8000 for the pop time and 160 for
        // the reshow time.
        initial_ = ms < 0 ? 500 : ms;
        autoPop_ = initial_ * 10;
        reshow_ = initial_ / 5;
      } else if (wParam == TTDT_INITIAL) {
        initial_ = ms < 0 ? 500 : ms;
      } else if (wParam == TTDT_AUTOPOP) {
        autoPop_ = ms < 0 ? 5000 : ms;
      } else if (wParam == TTDT_RESHOW) {
        reshow_ = ms < 0 ? 100 : ms;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return wParam == TTDT_AUTOPOP ? autoPop_ : wParam == TTDT_RESHOW ? reshow_ : initial_;
    case TTM_SETMAXTIPWIDTH: {
      int old = maxWidth_;
      maxWidth_ = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return maxWidth_;
    case TTM_SETTIPBKCOLOR:
      bk_ = static_cast<COLORREF>(wParam);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      fg_ = static_cast<COLORREF>(wParam);
      return 0;
    case TTM_TRACKPOSITION:
      // The words are read as signed, since a screen left of or above the primary one has negative
      // coordinates.
      at_ = POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))), static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
      if (shown_) SetWindowPos(hwnd, nullptr, at_.x, at_.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case TTM_TRACKACTIVATE: {
      int i = Find(reinterpret_cast<const TOOLINFOA*>(lParam));
      // Shows the tool at once, without the pointer or the show timer taking part.
      if (wParam && i >= 0) {
        current_ = i;
        Show();
      } else {
        Hide();
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam == kShowTimer) Show();
      else if (wParam == kPopTimer) Hide();
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
      Hide();
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kShowTimer);
      KillTimer(hwnd, kPopTimer);
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterToolTips() { RegisterControlClass(TOOLTIPS_CLASSA, StateProc<ToolTip>, COLOR_INFOBK); }

}  // namespace platform::controls
