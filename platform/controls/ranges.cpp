// The controls that hold a position in a range: spin ("msctls_updown32"),
// trackbar ("msctls_trackbar32"), progress bar ("msctls_progress32") and the
// scroll bar control ("ScrollBar").
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/controls/control_util.h"
#include "platform/core/mapwindow.h"
#include "platform/core/winbase.h"

namespace platform::controls {

namespace {

// Sends WM_HSCROLL or WM_VSCROLL for a control to its parent.
void Scroll(HWND hwnd, bool vertical, WORD code, int pos) {
  // The position travels in the high word of wParam, so just its low 16 bits arrive: 70000 is
  // received as 4464. A parent that needs the whole value asks the control. The send is
  // synchronous, so the parent's handler has run, and may have changed or destroyed the control,
  // by the time this returns.
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageA(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
               reinterpret_cast<LPARAM>(hwnd));
}

void Invalidate(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The scroll code a key asks a trackbar or scroll bar for: the arrows a
// line, Page Up and Page Down a page, Home and End the ends. False for other
// keys. (Trackbar codes are the scroll codes.)
bool ScrollCodeOfKey(WPARAM key, WORD* code) {
  // The orientation plays no part: Up and Left mean the same code on a horizontal and a vertical
  // control. On false, *code is left unset, so callers test the result first.
  switch (key) {
    case VK_UP: case VK_LEFT: *code = SB_LINEUP; return true;
    case VK_DOWN: case VK_RIGHT: *code = SB_LINEDOWN; return true;
    case VK_PRIOR: *code = SB_PAGEUP; return true;
    case VK_NEXT: *code = SB_PAGEDOWN; return true;
    case VK_HOME: *code = SB_TOP; return true;
    case VK_END: *code = SB_BOTTOM; return true;
    default: return false;
  }
}

// A button release or a capture change of a control that drags its thumb.
// False for a capture change that ends no drag (the control's own, or one
// without a drag): nothing to do. Else a drag ends, the capture going with
// it, and `dragged` says whether there was one.
bool EndThumbDrag(HWND hwnd, UINT msg, LPARAM lParam, bool& dragging, bool* dragged) {
  // For WM_CAPTURECHANGED, lParam is the window gaining the capture. A button release passes this
  // test even without a drag, so the caller can still send its end-of-scroll code after a click on
  // an arrow or the channel.
  if (msg == WM_CAPTURECHANGED && (!dragging || reinterpret_cast<HWND>(lParam) == hwnd)) return false;
  *dragged = dragging;
  if (dragging) {
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into the same handler. The
    // nested call finds no drag and returns false above, so the end of the drag is reported once.
    dragging = false;
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  return true;
}

// Spin.

const char kBuddyProcProp[] = "VennoraSpinBuddyProc";
// Window properties kept on the buddy while it is subclassed: this one holds the spin's handle,
// the one above the buddy's previous window procedure. Both are set and removed together.
const char kBuddySpinProp[] = "VennoraSpinOfBuddy";

// The state of one spin window. A step can come from the mouse, the repeat timer, the spin's own
// keys or the buddy's keys; they all go through Step, which asks the parent, moves pos_, rewrites
// the buddy's text and then reports the scroll.
class Spin {
 public:
  Spin(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // One step toward the upper end (up) or the lower one, as the user asks:
  // by the increment of the acceleration table for how long the arrow has
  // been held (the first entry's when it is not held).
  void Step(bool up);

 private:
  bool Vertical() const { return !(StyleOf(hwnd_) & UDS_HORZ); }
  // The range may run either way, so the bounds are sorted first. With the starting lower_ 100 and
  // upper_ 0, Clamp(150) gives 100 and Clamp(-5) gives 0.
  int Clamp(int v) const { return std::max(std::min(lower_, upper_), std::min(std::max(lower_, upper_), v)); }
  // Makes buddy the new buddy, null for none, and returns the former one.
  HWND SetBuddy(HWND buddy);
  void ShowInBuddy();
  // The buddy's number, when it holds one (UDS_SETBUDDYINT).
  bool ReadBuddy(int* value);
  static LRESULT BuddyProc(HWND buddy, UINT msg, WPARAM wParam, LPARAM lParam);
  void Paint();

  HWND hwnd_;
  int lower_ = 100, upper_ = 0;  // as the desktop control starts
  int pos_ = 0;
  int base_ = 10;
  HWND buddy_ = nullptr;
  // Holding an arrow repeats its step (the capture held, a timer ticking),
  // faster as the acceleration table says.
  void EndPress();
  int pressed_ = 0;  // 1 up, -1 down
  // Tick count at the press; Step works out from it how long the arrow has been held.
  DWORD pressedAt_ = 0;
  std::vector<UDACCEL> accel_{{0, 1}};
};

constexpr UINT_PTR kRepeatTimer = 1;
// The first repeat waits longer, so that a plain click makes one step. The timer is set again
// under the same id after a tick, which replaces this interval with the shorter one.
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;

// On false *value is untouched, so a caller can preset it with a fallback.
bool Spin::ReadBuddy(int* value) {
  if (!buddy_ || !IsWindow(buddy_) || !(StyleOf(hwnd_) & UDS_SETBUDDYINT)) return false;
  std::string t = WindowText(buddy_);
  // Takes out the thousands separators that ShowInBuddy puts in: "1,234" reads back as 1234.
  t.erase(std::remove(t.begin(), t.end(), ','), t.end());
  if (t.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, base_ == 16 ? 16 : 10);
  // The whole text must be a number: "12a" stops at the "a" and is refused. In base 16 strtol also
  // takes the "0x" prefix that ShowInBuddy writes.
  if (!end || *end) return false;
  *value = static_cast<int>(std::max<long>(-2147483647L, std::min<long>(2147483647L, v)));
  return true;
}

void Spin::ShowInBuddy() {
  if (!buddy_ || !IsWindow(buddy_) || !(StyleOf(hwnd_) & UDS_SETBUDDYINT)) return;
  char buf[32];
  if (base_ == 16) {
    // At least four hex digits: 255 shows as 0x00FF.
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(pos_));
  } else {
    // Widened before std::abs because the lowest int has no positive counterpart in int.
    std::string digits = std::to_string(std::abs(static_cast<long long>(pos_)));
    // Separators go in from the right, so the places still to come keep their index: "1234567"
    // becomes "1234,567" and then "1,234,567".
    if (!(StyleOf(hwnd_) & UDS_NOTHOUSANDS))
      for (int k = static_cast<int>(digits.size()) - 3; k > 0; k -= 3) digits.insert(static_cast<size_t>(k), ",");
    // The sign is added after the grouping, otherwise it would count as a digit and -123 would
    // come out as "-,123".
    std::snprintf(buf, sizeof buf, "%s%s", pos_ < 0 ? "-" : "", digits.c_str());
  }
  SetWindowTextA(buddy_, buf);
}

HWND Spin::SetBuddy(HWND buddy) {
  HWND old = buddy_;
  // Just a buddy that was subclassed for the arrow keys carries the property. It gets its own
  // procedure back before the properties go, since BuddyProc needs them to forward messages.
  if (old && IsWindow(old) && GetPropA(old, kBuddyProcProp)) {
    SetWindowLongPtrA(old, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropA(old, kBuddyProcProp)));
    RemovePropA(old, kBuddyProcProp);
    RemovePropA(old, kBuddySpinProp);
  }
  buddy_ = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (!buddy_) return old;
  DWORD style = StyleOf(hwnd_);
  // The buddy gives up a strip as wide as the spin, and the spin takes that strip at the buddy's
  // height. With the buddy from 10 to 110 and a spin 16 wide, right alignment leaves the buddy 10
  // to 94 and puts the spin at 94 to 110. MoveWindow works in each window's parent's coordinates,
  // so this relies on both having the same parent.
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    const RECT b = RectInParent(buddy_);
    RECT me;
    GetWindowRect(hwnd_, &me);
    int w = me.right - me.left;
    if (style & UDS_ALIGNRIGHT) {
      MoveWindow(buddy_, b.left, b.top, std::max<int>(0, b.right - b.left - w), b.bottom - b.top, TRUE);
      MoveWindow(hwnd_, b.right - w, b.top, w, b.bottom - b.top, TRUE);
    } else {
      MoveWindow(buddy_, b.left + w, b.top, std::max<int>(0, b.right - b.left - w), b.bottom - b.top, TRUE);
      MoveWindow(hwnd_, b.left, b.top, w, b.bottom - b.top, TRUE);
    }
  }
  // SetWindowLongPtrA returns the procedure it replaces, and that is what gets stored for
  // BuddyProc to call and for a later SetBuddy to restore.
  if (style & UDS_ARROWKEYS) {
    SetPropA(buddy_, kBuddySpinProp, reinterpret_cast<HANDLE>(hwnd_));
    SetPropA(buddy_, kBuddyProcProp,
             reinterpret_cast<HANDLE>(SetWindowLongPtrA(buddy_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Spin::BuddyProc))));
  }
  ShowInBuddy();
  return old;
}

LRESULT Spin::BuddyProc(HWND buddy, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Read before anything else because WM_NCDESTROY removes the properties below and must still be
  // passed on to the old procedure.
  auto old = reinterpret_cast<WNDPROC>(GetPropA(buddy, kBuddyProcProp));
  auto spin = reinterpret_cast<HWND>(GetPropA(buddy, kBuddySpinProp));
  // Up and Down step the spin and are kept from the buddy. Left and Right go through, so an edit
  // can still move its caret with them.
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(spin)) {
    if (Spin* s = StateOf<Spin>(spin)) {
      s->Step(wParam == VK_UP);
      return 0;
    }
  }
  // The last message a window gets. The spin forgets the buddy here, so that it does not keep the
  // handle of a destroyed window.
  if (msg == WM_NCDESTROY) {
    RemovePropA(buddy, kBuddyProcProp);
    RemovePropA(buddy, kBuddySpinProp);
    if (IsWindow(spin))
      if (Spin* s = StateOf<Spin>(spin)) s->buddy_ = nullptr;
  }
  return old ? CallWindowProcA(old, buddy, msg, wParam, lParam) : DefWindowProcA(buddy, msg, wParam, lParam);
}

void Spin::Step(bool up) {
  int value = pos_;
  // A number typed into the buddy becomes the starting point, limited to the range, so the step
  // goes on from what the user sees.
  if (ReadBuddy(&value)) pos_ = Clamp(value);
  int inc = accel_.empty() ? 1 : static_cast<int>(accel_.front().nInc);
  // The last entry whose time has been reached wins, so the table is expected in ascending nSec.
  // With {0,1}, {2,5}, {5,20} and the arrow held for 3 seconds the step is 5. The unsigned
  // subtraction stays right when the tick count wraps round.
  if (pressed_) {
    DWORD held = (GetTickCount() - pressedAt_) / 1000;
    for (const UDACCEL& a : accel_)
      if (a.nSec <= held) inc = static_cast<int>(a.nInc);
  }
  int toward = upper_ >= lower_ ? 1 : -1;  // the up arrow moves toward the upper end
  int delta = (up ? 1 : -1) * toward * inc;
  int next = pos_ + delta;
  int lo = std::min(lower_, upper_), hi = std::max(lower_, upper_);
  // Wrapping jumps to the opposite end and drops the excess: in 0 to 10, a step of 5 up from 9
  // gives 0 with UDS_WRAP and 10 without it.
  if (next < lo || next > hi) {
    if (!(StyleOf(hwnd_) & UDS_WRAP)) next = Clamp(next);
    else next = next < lo ? hi : lo;
  }
  // Already at the end of the range: neither a notification nor a scroll message is sent.
  if (next == pos_) return;
  NMUPDOWN nm{};
  nm.iPos = pos_;
  // The distance really to be moved, after limiting or wrapping, not the raw increment. A nonzero
  // answer from the parent refuses the step.
  nm.iDelta = next - pos_;
  if (NotifyParent(hwnd_, UDN_DELTAPOS, &nm.hdr)) return;
  pos_ = next;
  // The buddy is updated before the parent hears of the move, so a handler that reads the buddy's
  // text finds the new number.
  ShowInBuddy();
  Scroll(hwnd_, Vertical(), SB_THUMBPOSITION, pos_);
}

void Spin::EndPress() {
  if (!pressed_) return;
  // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED calls EndPress again; the nested call
  // returns at once and SB_ENDSCROLL is sent a single time.
  pressed_ = 0;
  KillTimer(hwnd_, kRepeatTimer);
  if (GetCapture() == hwnd_) ReleaseCapture();
  Scroll(hwnd_, Vertical(), SB_ENDSCROLL, pos_);
  Invalidate(hwnd_);
}

void Spin::Paint() {
  PaintWith(hwnd_, [&](HDC dc, RECT r) {
    FillBox(dc, r, COLOR_BTNFACE);
    bool vertical = Vertical();
    RECT first = r, second = r;
    if (vertical) first.bottom = second.top = (r.top + r.bottom) / 2;
    else first.right = second.left = (r.left + r.right) / 2;
    bool enabled = IsWindowEnabled(hwnd_) != 0;
    // Up is the top half of a vertical spin but the right half of a horizontal one, so the half to
    // darken changes sides with the orientation.
    if (pressed_ == 1) FillBox(dc, vertical ? first : second, COLOR_BTNSHADOW);
    if (pressed_ == -1) FillBox(dc, vertical ? second : first, COLOR_BTNSHADOW);
    FrameBox(dc, first, COLOR_BTNSHADOW);
    FrameBox(dc, second, COLOR_BTNSHADOW);
    DrawArrow(dc, first, vertical ? 'u' : 'l', enabled);
    DrawArrow(dc, second, vertical ? 'd' : 'r', enabled);
  });
}

LRESULT Spin::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // Takes the window just before the spin in the sibling order as its buddy, so that window
      // has to exist when the spin is created.
      if (StyleOf(hwnd) & UDS_AUTOBUDDY) SetBuddy(GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    case UDM_SETRANGE:
      // The upper end is in the low word, the lower end in the high word. Going through short
      // keeps negative ends: 0xFFFB is -5. UDM_SETRANGE32 below passes lower first.
      upper_ = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
      lower_ = static_cast<short>(HIWORD(static_cast<DWORD>(lParam)));
      pos_ = Clamp(pos_);
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(upper_), static_cast<WORD>(lower_));
    case UDM_SETRANGE32:
      lower_ = static_cast<int>(wParam);
      upper_ = static_cast<int>(lParam);
      pos_ = Clamp(pos_);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = lower_;
      if (lParam) *reinterpret_cast<int*>(lParam) = upper_;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = pos_;
      // UDM_SETPOS carries a signed 16-bit position in the low word, UDM_SETPOS32 a whole int.
      // Setting the position this way updates the buddy but sends the parent nothing.
      pos_ = Clamp(msg == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<DWORD>(lParam))) : static_cast<int>(lParam));
      ShowInBuddy();
      Invalidate(hwnd);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      int value = pos_;
      bool error = false;
      if (buddy_ && (StyleOf(hwnd) & UDS_SETBUDDYINT)) {
        // Text that is no number, or one outside the range, is an error and leaves pos_ as it was:
        // with a range of 0 to 100, "150" reports an error and the last good position. UDM_GETPOS
        // puts the error in the high word, UDM_GETPOS32 in the BOOL that lParam may point to.
        error = !ReadBuddy(&value) || value != Clamp(value);
        if (!error) pos_ = value;
      }
      if (msg == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = error;
        return pos_;
      }
      return MAKELONG(static_cast<WORD>(pos_), error ? 1 : 0);
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(SetBuddy(reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
      if (buddy_ && !IsWindow(buddy_)) buddy_ = nullptr;
      return reinterpret_cast<LRESULT>(buddy_);
    case UDM_SETBASE: {
      // Other bases are refused. The answer 0 is unmistakable, as a successful call returns the
      // former base, 10 or 16.
      if (wParam != 10 && wParam != 16) return 0;
      int old = base_;
      base_ = static_cast<int>(wParam);
      ShowInBuddy();
      return old;
    }
    case UDM_GETBASE:
      return base_;
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<const UDACCEL*>(lParam);
      if (!a || wParam == 0) return FALSE;
      accel_.assign(a, a + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lParam);
      // Copies no more entries than the caller has room for but returns the full count, so a call
      // with a null pointer tells how much room is needed.
      size_t n = std::min<size_t>(wParam, accel_.size());
      for (size_t k = 0; a && k < n; ++k) a[k] = accel_[k];
      return static_cast<LRESULT>(accel_.size());
    }
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      POINT pt = PointOf(lParam);
      RECT r;
      GetClientRect(hwnd, &r);
      // The same halves as Paint draws: the top one is up when vertical, the right one when
      // horizontal.
      bool up = Vertical() ? pt.y < (r.top + r.bottom) / 2 : pt.x >= (r.left + r.right) / 2;
      pressed_ = up ? 1 : -1;
      pressedAt_ = GetTickCount();
      SetCapture(hwnd);
      Step(up);
      // Step calls into the parent, which may have destroyed the spin or taken the capture away.
      // IsWindow comes first so that pressed_ is not read after the window is gone.
      if (IsWindow(hwnd) && pressed_) SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
      Invalidate(hwnd);
      return 0;
    }
    case WM_TIMER:
      if (wParam != kRepeatTimer) break;
      // The repeat lasts as long as the spin holds the capture; a tick that arrives after that
      // just stops the timer.
      if (!pressed_ || GetCapture() != hwnd) {
        KillTimer(hwnd, kRepeatTimer);
        return 0;
      }
      Step(pressed_ == 1);
      if (IsWindow(hwnd) && pressed_) SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
      return 0;
    case WM_LBUTTONUP:
      EndPress();
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != hwnd) EndPress();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT)
        Step(wParam == VK_UP || wParam == VK_RIGHT);
      return 0;
    case WM_ENABLE:
      Invalidate(hwnd);
      break;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_DESTROY:
      // Gives a subclassed buddy its own procedure back while the spin's handle is still valid.
      SetBuddy(nullptr);
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Trackbar.

class Trackbar {
 public:
  Trackbar(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  bool Vertical() const { return (StyleOf(hwnd_) & TBS_VERT) != 0; }
  // Relies on min_ <= max_, which the three range messages keep.
  int Clamp(int v) const { return std::max(min_, std::min(max_, v)); }
  RECT Channel();
  RECT Thumb();
  int Coord(int pos);      // along the channel
  // The inverse of Coord: the position nearest a client point.
  int PosAt(POINT pt);
  void Move(int pos, WORD code);
  void Paint();
  void Buddies();

  HWND hwnd_;
  int min_ = 0, max_ = 100, pos_ = 0;
  int line_ = 1, page_ = 20, freq_ = 1;
  int selStart_ = -1, selEnd_ = -1;
  // Ticks added one at a time with TBM_SETTIC, kept in the order they came. The end ticks and the
  // automatic ones are worked out when painting.
  std::vector<int> tics_;
  HWND buddyLeft_ = nullptr, buddyRight_ = nullptr;
  bool dragging_ = false;
};

RECT Trackbar::Channel() {
  RECT r;
  GetClientRect(hwnd_, &r);
  // The inset is larger than the half width Thumb uses (Pt(5)), so the thumb stays inside the
  // client area at both ends.
  int t = Pt(6);  // half the thumb's width
  if (Vertical()) return RECT{(r.left + r.right) / 2 - 2, r.top + t + 2, (r.left + r.right) / 2 + 2, r.bottom - t - 2};
  // With ticks, a horizontal channel sits near the top to leave room for them underneath; without,
  // it is centred.
  int mid = (StyleOf(hwnd_) & TBS_NOTICKS) ? (r.top + r.bottom) / 2 : r.top + Pt(10);
  return RECT{r.left + t + 2, mid - 2, r.right - t - 2, mid + 2};
}

int Trackbar::Coord(int pos) {
  RECT c = Channel();
  int a = Vertical() ? c.top : c.left, b = Vertical() ? c.bottom : c.right;
  if (max_ <= min_) return a;
  // Widened so that a large range times the channel length does not overflow. With the channel
  // from 10 to 210 and a range of 0 to 100, position 25 lies at 10 + 25 * 200 / 100 = 60.
  return a + static_cast<int>(static_cast<long long>(pos - min_) * (b - a) / (max_ - min_));
}

RECT Trackbar::Thumb() {
  RECT c = Channel();
  int at = Coord(pos_), t = Pt(5);
  if (Vertical()) return RECT{c.left - Pt(7), at - t, c.right + Pt(7), at + t};
  return RECT{at - t, c.top - Pt(7), at + t, c.bottom + Pt(7)};
}

int Trackbar::PosAt(POINT pt) {
  RECT c = Channel();
  int a = Vertical() ? c.top : c.left, b = Vertical() ? c.bottom : c.right;
  int v = Vertical() ? pt.y : pt.x;
  if (b <= a || max_ <= min_) return min_;
  long long span = max_ - min_;
  // Half the channel length is added to round to the nearest position. With the channel from 10 to
  // 210 and a range of 0 to 100, a click at 61 gives (5100 + 100) / 200 = 26, where plain division
  // would give 25. Points beyond the ends are limited by Clamp.
  return Clamp(min_ + static_cast<int>((static_cast<long long>(v - a) * span + (b - a) / 2) / (b - a)));
}

void Trackbar::Buddies() {
  RECT mine;
  GetWindowRect(hwnd_, &mine);
  auto place = [&](HWND b, bool before) {
    if (!b || !IsWindow(b)) return;
    RECT r;
    GetWindowRect(b, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    RECT me = mine;
    // From screen coordinates to those of the buddy's parent, which MoveWindow expects. It works
    // on a copy, because the two buddies may have different parents.
    MapWindowPoints(nullptr, GetParent(b), reinterpret_cast<LPPOINT>(&me), 2);
    if (Vertical()) MoveWindow(b, (me.left + me.right - w) / 2, before ? me.top - h : me.bottom, w, h, TRUE);
    else MoveWindow(b, before ? me.left - w : me.right, (me.top + me.bottom - h) / 2, w, h, TRUE);
  };
  place(buddyLeft_, true);
  place(buddyRight_, false);
}

void Trackbar::Move(int pos, WORD code) {
  // Callers may pass a position past the ends, such as pos_ + page_.
  pos = Clamp(pos);
  bool changed = pos != pos_;
  pos_ = pos;
  if (changed) Invalidate(hwnd_);
  // Sent even when the position did not change, so End pressed at the maximum still reports its
  // code.
  Scroll(hwnd_, Vertical(), code, pos_);
}

void Trackbar::Paint() {
  PaintWith(hwnd_, [&](HDC dc, RECT r) {
    FillBox(dc, r, COLOR_BTNFACE);
    RECT c = Channel();
    FillBox(dc, c, COLOR_WINDOW);
    FrameBox(dc, c, COLOR_BTNSHADOW);
    // The default -1, -1 draws nothing even when min_ is negative, because the end must lie after
    // the start.
    if ((StyleOf(hwnd_) & TBS_ENABLESELRANGE) && selStart_ >= min_ && selEnd_ > selStart_) {
      RECT s = c;
      if (Vertical()) s.top = Coord(selStart_), s.bottom = Coord(selEnd_);
      else s.left = Coord(selStart_), s.right = Coord(selEnd_);
      InflateRect(&s, Vertical() ? -1 : 0, Vertical() ? 0 : -1);
      FillBox(dc, s, COLOR_HIGHLIGHT);
    }
    if (!(StyleOf(hwnd_) & TBS_NOTICKS)) {
      std::vector<int> at{min_, max_};
      // Automatic ticks are left out when there would be 1000 steps or more, which bounds the
      // drawing for a huge range. A range of 0 to 100 with frequency 20 adds 20, 40, 60 and 80;
      // the ends are in the list already.
      if ((StyleOf(hwnd_) & TBS_AUTOTICKS) && freq_ > 0 && max_ > min_ && (max_ - min_) / freq_ < 1000)
        for (int v = min_ + freq_; v < max_; v += freq_) at.push_back(v);
      at.insert(at.end(), tics_.begin(), tics_.end());
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      HGDIOBJ old = SelectObject(dc, pen);
      for (int v : at) {
        int x = Coord(v);
        if (Vertical()) {
          MoveToEx(dc, c.right + Pt(8), x, nullptr);
          LineTo(dc, c.right + Pt(11), x);
        } else {
          MoveToEx(dc, x, c.bottom + Pt(8), nullptr);
          LineTo(dc, x, c.bottom + Pt(11));
        }
      }
      // The pen must be out of the device context before it can be deleted.
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    if (!(StyleOf(hwnd_) & TBS_NOTHUMB)) {
      RECT t = Thumb();
      FillBox(dc, t, IsWindowEnabled(hwnd_) ? (dragging_ ? COLOR_BTNSHADOW : COLOR_HIGHLIGHT) : COLOR_GRAYTEXT);
    }
    if (GetFocus() == hwnd_) DrawFocusRect(dc, &r);
  });
}

LRESULT Trackbar::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto lo = [&] { return static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD>(lParam)))); };
  auto hi = [&] { return static_cast<int>(static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))); };
  switch (msg) {
    case TBM_GETPOS:
      return pos_;
    case TBM_SETPOS:
      pos_ = Clamp(static_cast<int>(lParam));
      Invalidate(hwnd);
      return 0;
    case TBM_GETRANGEMIN:
      return min_;
    case TBM_GETRANGEMAX:
      return max_;
    case TBM_SETRANGE:
      min_ = lo();
      max_ = std::max(min_, hi());
      pos_ = Clamp(pos_);
      Invalidate(hwnd);
      return 0;
    case TBM_SETRANGEMIN:
      // An end cannot pass the other one, so the order of the two messages matters. Going from
      // 0..100 to 200..300 with the minimum first stops it at 100 and ends with 100..300; with the
      // maximum first both take effect. Moving downward, the minimum goes first.
      min_ = std::min(static_cast<int>(lParam), max_);
      pos_ = Clamp(pos_);
      Invalidate(hwnd);
      return 0;
    case TBM_SETRANGEMAX:
      max_ = std::max(static_cast<int>(lParam), min_);
      pos_ = Clamp(pos_);
      Invalidate(hwnd);
      return 0;
    case TBM_SETTIC:
      // The ends are refused because they get a tick in any case.
      if (lParam <= min_ || lParam >= max_) return FALSE;
      tics_.push_back(static_cast<int>(lParam));
      Invalidate(hwnd);
      return TRUE;
    case TBM_GETTIC:
      return wParam < tics_.size() ? tics_[wParam] : -1;
    case TBM_CLEARTICS:
      tics_.clear();
      Invalidate(hwnd);
      return 0;
    case TBM_SETTICFREQ:
      // At least 1, since TBM_GETNUMTICS divides by it.
      freq_ = std::max(1, static_cast<int>(wParam));
      Invalidate(hwnd);
      return 0;
    case TBM_GETNUMTICS:
      if (StyleOf(hwnd) & TBS_NOTICKS) return 0;
      if (StyleOf(hwnd) & TBS_AUTOTICKS) return (max_ - min_) / freq_ + 1 + static_cast<int>(tics_.size());
      return static_cast<LRESULT>(tics_.size()) + 2;
    case TBM_SETSEL:
      selStart_ = lo();
      selEnd_ = hi();
      Invalidate(hwnd);
      return 0;
    case TBM_SETSELSTART:
      selStart_ = static_cast<int>(lParam);
      Invalidate(hwnd);
      return 0;
    case TBM_SETSELEND:
      selEnd_ = static_cast<int>(lParam);
      Invalidate(hwnd);
      return 0;
    case TBM_GETSELSTART:
      return selStart_;
    case TBM_GETSELEND:
      return selEnd_;
    case TBM_CLEARSEL:
      selStart_ = selEnd_ = -1;
      Invalidate(hwnd);
      return 0;
    case TBM_SETPAGESIZE: {
      int old = page_;
      page_ = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE:
      return page_;
    case TBM_SETLINESIZE: {
      int old = line_;
      line_ = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE:
      return line_;
    case TBM_GETTHUMBRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Thumb();
      return 0;
    case TBM_GETCHANNELRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Channel();
      return 0;
    case TBM_SETBUDDY: {
      // A nonzero wParam means the buddy to the left of or above the trackbar, zero the one to the
      // right or below.
      HWND& slot = wParam ? buddyLeft_ : buddyRight_;
      HWND old = slot;
      slot = reinterpret_cast<HWND>(lParam);
      Buddies();
      return reinterpret_cast<LRESULT>(old);
    }
    case TBM_GETBUDDY:
      return reinterpret_cast<LRESULT>(wParam ? buddyLeft_ : buddyRight_);
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      POINT pt = PointOf(lParam);
      RECT t = Thumb();
      if (PtInRect(&t, pt)) {
        dragging_ = true;
        SetCapture(hwnd);
        Invalidate(hwnd);
        return 0;
      }
      int at = PosAt(pt);
      // A click beside the thumb moves one page toward it rather than jumping there: from 50 with
      // a page of 20, a click at 90 gives 70. A click that maps to the current position does
      // nothing.
      if (at < pos_) Move(pos_ - page_, TB_PAGEUP);
      else if (at > pos_) Move(pos_ + page_, TB_PAGEDOWN);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (dragging_ && (wParam & MK_LBUTTON)) {
        int at = PosAt(PointOf(lParam));
        // Mouse moves too small to reach another position send nothing.
        if (at != pos_) Move(at, TB_THUMBTRACK);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      // Losing the capture mid-drag ends the drag where the thumb is.
      bool dragged = false;
      if (!EndThumbDrag(hwnd, msg, lParam, dragging_, &dragged)) return 0;
      // The final position is reported before the end of tracking. A click in the channel had no
      // drag, so its release sends just TB_ENDTRACK.
      if (dragged) Move(pos_, TB_THUMBPOSITION);
      Scroll(hwnd, Vertical(), TB_ENDTRACK, pos_);
      Invalidate(hwnd);
      return 0;
    }
    case WM_KEYDOWN: {
      WORD code;
      if (!ScrollCodeOfKey(wParam, &code)) return 0;
      // Where each code takes the thumb (the thumb codes 4 and 5 are no key's).
      const int to[] = {pos_ - line_, pos_ + line_, pos_ - page_, pos_ + page_, 0, 0, min_, max_};
      // The scroll codes serve as indexes into the table: with line_ 1 at position 50, the Right
      // key gives code 1 and so position 51.
      Move(to[code], code);
      return 0;
    }
    case WM_KEYUP: {
      WORD code;
      // The end is reported on release, so a key held down sends its code repeatedly but one
      // TB_ENDTRACK.
      if (ScrollCodeOfKey(wParam, &code)) Scroll(hwnd, Vertical(), TB_ENDTRACK, pos_);
      return 0;
    }
    case WM_GETDLGCODE:
      // Tells the dialog manager to leave the arrow keys to the control instead of moving the
      // focus with them.
      return 0x0001;  // DLGC_WANTARROWS
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
      Invalidate(hwnd);
      break;
    case WM_PAINT:
      Paint();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Progress bar.

class Progress {
 public:
  Progress(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  int Clamp(int v) const { return std::max(lo_, std::min(hi_, v)); }
  // Limits and stores the position, repaints if it changed, and returns the former one, which is
  // what the position messages answer.
  int Set(int v) {
    int old = pos_;
    pos_ = Clamp(v);
    if (pos_ != old) Invalidate(hwnd_);
    return old;
  }
  void Paint();

  HWND hwnd_;
  int lo_ = 0, hi_ = 100, pos_ = 0, step_ = 10;
  // CLR_DEFAULT stands for the system colours that Paint falls back to.
  COLORREF bar_ = CLR_DEFAULT, bk_ = CLR_DEFAULT;
};

void Progress::Paint() {
  PaintWith(hwnd_, [&](HDC dc, RECT r) {
    // A brush is created for a custom colour alone, and just that one is deleted; the brushes from
    // GetSysColorBrush belong to the system.
    HBRUSH back = bk_ == CLR_DEFAULT ? nullptr : CreateSolidBrush(bk_);
    FillRect(dc, &r, back ? back : GetSysColorBrush(COLOR_BTNFACE));
    if (back) DeleteObject(back);
    FrameBox(dc, r, COLOR_BTNSHADOW);
    // An empty range shows an empty bar rather than dividing by zero.
    if (hi_ <= lo_) return;
    RECT fill = r;
    InflateRect(&fill, -2, -2);
    long long span = hi_ - lo_, done = pos_ - lo_;
    // A vertical bar grows from the bottom, a horizontal one from the left. Half of the range in a
    // fill area 196 wide gives 98. The product is taken in 64 bits.
    if (StyleOf(hwnd_) & PBS_VERTICAL) fill.top = fill.bottom - static_cast<LONG>((fill.bottom - fill.top) * done / span);
    else fill.right = fill.left + static_cast<LONG>((fill.right - fill.left) * done / span);
    if (fill.right <= fill.left || fill.bottom <= fill.top) return;
    HBRUSH brush = bar_ == CLR_DEFAULT ? nullptr : CreateSolidBrush(bar_);
    FillRect(dc, &fill, brush ? brush : GetSysColorBrush(COLOR_HIGHLIGHT));
    if (brush) DeleteObject(brush);
  });
}

LRESULT Progress::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // Taken before the range is overwritten. The answer has room for 16 bits of each end.
      LRESULT old = MAKELONG(static_cast<WORD>(lo_), static_cast<WORD>(hi_));
      if (msg == PBM_SETRANGE) {
        // These words are unsigned here, unlike in the trackbar's range; negative ends need
        // PBM_SETRANGE32.
        lo_ = LOWORD(static_cast<DWORD>(lParam));
        hi_ = HIWORD(static_cast<DWORD>(lParam));
      } else {
        lo_ = static_cast<int>(wParam);
        hi_ = static_cast<int>(lParam);
      }
      if (hi_ < lo_) hi_ = lo_;
      pos_ = Clamp(pos_);
      Invalidate(hwnd);
      return old;
    }
    case PBM_GETRANGE:
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{lo_, hi_};
      return wParam ? lo_ : hi_;
    case PBM_SETPOS:
      return Set(static_cast<int>(wParam));
    case PBM_DELTAPOS:
      return Set(pos_ + static_cast<int>(wParam));
    case PBM_GETPOS:
      return pos_;
    case PBM_SETSTEP: {
      int old = step_;
      step_ = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      // Past the end the bar starts over from the beginning.
      int next = pos_ + step_;
      // In 0 to 100 with step 10, 95 goes to 105 and comes out as 5. Reaching 100 exactly stays
      // there, and the next step gives 10. An empty range skips the division. A negative step that
      // falls below the start goes to the end.
      if (next > hi_) next = lo_ + (hi_ > lo_ ? (next - lo_) % (hi_ - lo_) : 0);
      if (next < lo_) next = hi_;
      return Set(next);
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
      COLORREF& slot = msg == PBM_SETBARCOLOR ? bar_ : bk_;
      COLORREF old = slot;
      slot = static_cast<COLORREF>(lParam);
      Invalidate(hwnd);
      return old;
    }
    case WM_PAINT:
      Paint();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Scroll bar control.

class ScrollBarCtl {
 public:
  ScrollBarCtl(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  bool Vertical() const { return (StyleOf(hwnd_) & SBS_VERT) != 0; }
  // The last position is the one where the page ends at max_: 0 to 99 with a page of 10 stops at
  // 90. A page of 0 or 1 allows max_ itself, and a page larger than the range gives min_.
  int MaxPos() const { return std::max(min_, max_ - std::max<int>(static_cast<int>(page_) - 1, 0)); }
  int Clamp(int v) const { return std::max(min_, std::min(MaxPos(), v)); }
  struct Parts {
    RECT up, down, track, thumb;
  };
  // Works out the rectangles from the current size, range, page and position. Painting, clicks and
  // dragging all use it, so they agree on where the parts are.
  Parts Layout();
  void Paint();

  HWND hwnd_;
  int min_ = 0, max_ = 100, pos_ = 0;
  UINT page_ = 0;
  // The position a drag has reached. It is kept apart from pos_, which user input does not change:
  // the parent answers the scroll messages by setting the position.
  int track_ = 0;
  bool dragging_ = false;
};

ScrollBarCtl::Parts ScrollBarCtl::Layout() {
  RECT r;
  GetClientRect(hwnd_, &r);
  Parts p{r, r, r, r};
  bool v = Vertical();
  int len = v ? r.bottom - r.top : r.right - r.left;
  // Arrow buttons are square but share the length when it is short: 16 wide and 20 long gives two
  // buttons of 10 and no track.
  int button = std::min(v ? static_cast<int>(r.right - r.left) : static_cast<int>(r.bottom - r.top), len / 2);
  if (v) {
    p.up.bottom = r.top + button;
    p.down.top = r.bottom - button;
    p.track.top = p.up.bottom;
    p.track.bottom = p.down.top;
  } else {
    p.up.right = r.left + button;
    p.down.left = r.right - button;
    p.track.left = p.up.right;
    p.track.right = p.down.left;
  }
  int trackLen = v ? p.track.bottom - p.track.top : p.track.right - p.track.left;
  // Counts both ends: 0 to 99 holds 100 values.
  long long range = static_cast<long long>(max_) - min_ + 1;
  p.thumb = p.track;
  // With no track, or a page covering the whole range, there is nothing to scroll, and the thumb
  // is left empty so that Paint skips it.
  if (range <= 0 || trackLen <= 0 || (page_ > 0 && page_ >= range)) {
    if (v) p.thumb.bottom = p.thumb.top;
    else p.thumb.right = p.thumb.left;
    return p;
  }
  // The thumb's share of the track is the page's share of the range: a track of 200, page 10 and
  // 100 values give 20. Without a page it is as long as a button. The next line keeps it big
  // enough to grab but within the track.
  int thumbLen = page_ ? static_cast<int>(trackLen * static_cast<long long>(page_) / range) : button;
  thumbLen = std::max(std::min(Pt(10), trackLen), std::min(thumbLen, trackLen));
  int span = MaxPos() - min_;
  // Spread over the room the thumb leaves, so that the last position puts it flush with the end:
  // with 200 of track, a thumb of 20 and positions 0 to 90, position 45 lies at 90 and position 90
  // at 180.
  int at = span > 0 ? static_cast<int>(static_cast<long long>(pos_ - min_) * (trackLen - thumbLen) / span) : 0;
  if (v) p.thumb.top = p.track.top + at, p.thumb.bottom = p.thumb.top + thumbLen;
  else p.thumb.left = p.track.left + at, p.thumb.right = p.thumb.left + thumbLen;
  return p;
}

void ScrollBarCtl::Paint() {
  PaintWith(hwnd_, [&](HDC dc, RECT r) {
    FillBox(dc, r, COLOR_SCROLLBAR);
    Parts p = Layout();
    bool enabled = IsWindowEnabled(hwnd_) != 0;
    FillBox(dc, p.up, COLOR_BTNFACE);
    FillBox(dc, p.down, COLOR_BTNFACE);
    DrawArrow(dc, p.up, Vertical() ? 'u' : 'l', enabled);
    DrawArrow(dc, p.down, Vertical() ? 'd' : 'r', enabled);
    if (!IsRectEmpty(&p.thumb)) {
      RECT t = p.thumb;
      InflateRect(&t, Vertical() ? -2 : 0, Vertical() ? 0 : -2);
      FillBox(dc, t, dragging_ ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
    }
  });
}

LRESULT ScrollBarCtl::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case SBM_SETPOS: {
      int old = pos_;
      pos_ = Clamp(static_cast<int>(wParam));
      if (lParam) Invalidate(hwnd);
      return old;
    }
    case SBM_GETPOS:
      return pos_;
    case SBM_SETRANGE: {
      int old = pos_;
      min_ = static_cast<int>(wParam);
      max_ = std::max(min_, static_cast<int>(lParam));
      pos_ = Clamp(pos_);
      Invalidate(hwnd);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = min_;
      if (lParam) *reinterpret_cast<int*>(lParam) = max_;
      return 0;
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!si) return pos_;
      if (si->fMask & SIF_RANGE) {
        min_ = si->nMin;
        max_ = std::max(si->nMin, si->nMax);
      }
      // The order matters: the page is limited by the new range, and the position by both. Parts
      // not named in fMask keep their values. For 0 to 99, a page of 500 becomes 100.
      if (si->fMask & SIF_PAGE) page_ = std::min<UINT>(si->nPage, static_cast<UINT>(max_ - min_ + 1));
      if (si->fMask & SIF_POS) pos_ = si->nPos;
      pos_ = Clamp(pos_);
      if (wParam) Invalidate(hwnd);
      return pos_;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!si) return FALSE;
      if (si->fMask & SIF_RANGE) si->nMin = min_, si->nMax = max_;
      if (si->fMask & SIF_PAGE) si->nPage = page_;
      if (si->fMask & SIF_POS) si->nPos = pos_;
      // The full-width drag position, for a parent whose SB_THUMBTRACK message carried just 16
      // bits of it.
      if (si->fMask & SIF_TRACKPOS) si->nTrackPos = dragging_ ? track_ : pos_;
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      POINT pt = PointOf(lParam);
      Parts p = Layout();
      // Arrow, page and key codes are requests and carry no position; the thumb stays put until
      // the parent sets a new one.
      if (PtInRect(&p.up, pt)) Scroll(hwnd, Vertical(), SB_LINEUP, 0);
      else if (PtInRect(&p.down, pt)) Scroll(hwnd, Vertical(), SB_LINEDOWN, 0);
      else if (PtInRect(&p.thumb, pt)) {
        dragging_ = true;
        // Starts at the current position, so a release without any movement reports it unchanged.
        track_ = pos_;
        SetCapture(hwnd);
        Invalidate(hwnd);
      } else if (Vertical() ? pt.y < p.thumb.top : pt.x < p.thumb.left) {
        Scroll(hwnd, Vertical(), SB_PAGEUP, 0);
      } else {
        Scroll(hwnd, Vertical(), SB_PAGEDOWN, 0);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (dragging_ && (wParam & MK_LBUTTON)) {
        Parts p = Layout();
        POINT pt = PointOf(lParam);
        int trackLen = Vertical() ? p.track.bottom - p.track.top : p.track.right - p.track.left;
        int thumbLen = Vertical() ? p.thumb.bottom - p.thumb.top : p.thumb.right - p.thumb.left;
        // Puts the middle of the thumb under the pointer.
        int at = (Vertical() ? pt.y - p.track.top : pt.x - p.track.left) - thumbLen / 2;
        int room = std::max(1, trackLen - thumbLen);
        // The reverse of Layout: with 180 of room and positions 0 to 90, an offset of 90 gives 45.
        // Room is at least 1 to avoid dividing by zero, and Clamp takes care of a pointer dragged
        // past the track.
        track_ = Clamp(min_ + static_cast<int>(static_cast<long long>(at) * (MaxPos() - min_) / room));
        Scroll(hwnd, Vertical(), SB_THUMBTRACK, track_);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      bool dragged = false;
      if (!EndThumbDrag(hwnd, msg, lParam, dragging_, &dragged)) return 0;
      if (dragged) {
        Scroll(hwnd, Vertical(), SB_THUMBPOSITION, track_);
        Invalidate(hwnd);
      }
      // Also sent when an arrow or the track was clicked, closing the request made at the button
      // press.
      Scroll(hwnd, Vertical(), SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_KEYDOWN: {
      WORD code;
      if (!ScrollCodeOfKey(wParam, &code)) return 0;
      Scroll(hwnd, Vertical(), code, 0);
      // The end follows at once for a key, whereas the trackbar waits for the key's release.
      Scroll(hwnd, Vertical(), SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_GETDLGCODE:
      return 0x0001;  // DLGC_WANTARROWS
    case WM_ENABLE:
    case WM_SIZE:
      Invalidate(hwnd);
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

// Ties each window class name to the type that holds the state of its windows. The colour given is
// the one that type's Paint fills the background with by default.
void RegisterRangeControls() {
  RegisterControlClass(UPDOWN_CLASSA, StateProc<Spin>, COLOR_BTNFACE);
  RegisterControlClass(TRACKBAR_CLASSA, StateProc<Trackbar>, COLOR_BTNFACE);
  RegisterControlClass(PROGRESS_CLASSA, StateProc<Progress>, COLOR_BTNFACE);
  RegisterControlClass(WC_SCROLLBARA, StateProc<ScrollBarCtl>, COLOR_SCROLLBAR);
}

}  // namespace platform::controls
