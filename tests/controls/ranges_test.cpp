// Spin, trackbar, progress, scroll bar and tab controls driven by clicks and keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/winbase.h"
#include "tests/controls/harness.h"

namespace {

using controls_test::Click;
using controls_test::Host;
using controls_test::Key;

// Drives the spin, trackbar, progress, scroll bar and tab controls, and the window scroll bars of
// lists and trees, through messages, clicks and keys. After each action a test reads the position
// back from the control and often compares the codes its parent host recorded, in order, so the
// host is cleared just before such an action. Many steps start from the position the step before
// left, so their order matters. Handlers set in the host refuse a change by returning nonzero, and
// drags are followed through the mouse capture, including its loss.
std::string TextOf(HWND hwnd) {
  char buf[64] = {};
  GetWindowTextA(hwnd, buf, sizeof buf);
  return buf;
}

TEST(Spin, ArrowsStepTheBuddyWithinTheRange) {
  Host host;
  HWND edit = host.Make("Edit", "", WS_BORDER, 10, 10, 80, 22, 10);
  // UDS_AUTOBUDDY takes the window made just before as the buddy, so the edit has to be created
  // first.
  HWND spin = host.Make(UPDOWN_CLASSA, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 16, 22, 11);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), edit);
  RECT er, sr;
  GetWindowRect(edit, &er);
  GetWindowRect(spin, &sr);
  EXPECT_EQ(sr.left, er.right);  // the spin sits at the buddy's right edge
  SendMessageA(spin, UDM_SETRANGE32, 0, 3);
  SendMessageA(spin, UDM_SETPOS32, 0, 2);
  EXPECT_EQ(TextOf(edit), "2");
  host.Clear();
  // The spin is 22 high, so y = 4 falls on the up arrow; y = 18, used further on, falls on the
  // down arrow.
  Click(spin, 8, 4);  // the upper half
  EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 3);
  EXPECT_EQ(TextOf(edit), "3");
  // The parent is asked first, then the buddy's text changes with its own two notifications, and
  // the scroll codes come last. A step refused at the first code therefore leaves the text alone.
  EXPECT_EQ(host.Codes(), (std::vector<UINT>{UDN_DELTAPOS, EN_UPDATE, EN_CHANGE, SB_THUMBPOSITION, SB_ENDSCROLL}));
  host.Clear();
  Click(spin, 8, 4);  // at the top nothing moves
  EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 3);
  EXPECT_EQ(host.Count(UDN_DELTAPOS), 0);
  // The buddy's arrow keys step it; the parent may refuse a step.
  Key(edit, VK_DOWN);
  EXPECT_EQ(TextOf(edit), "2");
  // Nonzero refuses the step, so the second Down leaves the buddy at 2.
  host.onNotify = [](NMHDR* h) -> LRESULT { return h->code == UDN_DELTAPOS; };
  Key(edit, VK_DOWN);
  EXPECT_EQ(TextOf(edit), "2");
  host.onNotify = nullptr;
  // A typed value is read back; one outside the range is an error.
  SetWindowTextA(edit, "1");
  // The position is read from the buddy's text, not only from what the spin last set. The low word
  // holds it, and the high word is nonzero on an error.
  EXPECT_EQ(LOWORD(SendMessageA(spin, UDM_GETPOS, 0, 0)), 1);
  SetWindowTextA(edit, "99");
  BOOL error = FALSE;
  // The 32-bit form has no room for an error in its result and reports it through the pointer. 99
  // is above the upper limit of 3.
  SendMessageA(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
  SetWindowTextA(edit, "abc");
  EXPECT_EQ(HIWORD(SendMessageA(spin, UDM_GETPOS, 0, 0)), 1);
  // Wrapping, thousands and the old 16-bit range (upper in the low word).
  HWND big = host.Make("Edit", "", 0, 10, 40, 80, 22, 12);
  HWND spin2 = host.Make(UPDOWN_CLASSA, "", UDS_SETBUDDYINT | UDS_WRAP, 100, 40, 16, 22, 13);
  // This spin has no UDS_AUTOBUDDY, so its buddy is named explicitly.
  SendMessageA(spin2, UDM_SETBUDDY, reinterpret_cast<WPARAM>(big), 0);
  // The upper limit goes in the low word, so this is the range from 1000 to 5000.
  SendMessageA(spin2, UDM_SETRANGE, 0, MAKELPARAM(5000, 1000));
  EXPECT_EQ(SendMessageA(spin2, UDM_GETRANGE, 0, 0), MAKELONG(5000, 1000));
  SendMessageA(spin2, UDM_SETPOS, 0, MAKELPARAM(5000, 0));
  EXPECT_EQ(TextOf(big), "5,000");
  // The spin stands at its upper limit, and with UDS_WRAP a step up goes on at the lower one.
  Click(spin2, 8, 4);
  EXPECT_EQ(TextOf(big), "1,000");
  DestroyWindow(big);  // a buddy that goes leaves the spin working
  Click(spin2, 8, 18);
  EXPECT_EQ(SendMessageA(spin2, UDM_GETBUDDY, 0, 0), 0);
}

TEST(Spin, HoldingAnArrowRepeatsFasterAsTheTableSays) {
  Host host;
  HWND spin = host.Make(UPDOWN_CLASSA, "", 0, 0, 0, 16, 22, 11);
  SendMessageA(spin, UDM_SETRANGE32, 0, 1000);
  // Each entry is the seconds held and the step from then on: 1 from the start, 10 after three
  // seconds.
  UDACCEL accel[] = {{0, 1}, {3, 10}};
  SendMessageA(spin, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(accel));
  // Moves the clock on and then dispatches what is waiting, timer messages included. Timer
  // messages do not pile up, so one call gives at most one step, even for 600 ms.
  auto tick = [](DWORD ms) {
    platform::AdvanceTickCount(ms);
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  };
  auto pos = [&] { return SendMessageA(spin, UDM_GETPOS32, 0, 0); };
  SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(8, 4));
  EXPECT_EQ(GetCapture(), spin);
  // The press itself makes the first step, before a timer has run.
  EXPECT_EQ(pos(), 1);
  tick(300);
  EXPECT_EQ(pos(), 1) << "a pause before the first repeat";
  tick(100);
  EXPECT_EQ(pos(), 2);
  for (int i = 0; i < 20; ++i) tick(100);  // 2.4 s held
  // One step in each of the 20 ticks: 2 + 20 = 22. The button has now been held for 300 + 100 +
  // 2000 ms.
  EXPECT_EQ(pos(), 22);
  tick(600);
  // This tick reaches 3000 ms, where the second entry takes over: 22 + 10 = 32.
  EXPECT_EQ(pos(), 32) << "after three seconds, steps of ten";
  SendMessageA(spin, WM_LBUTTONUP, 0, controls_test::At(8, 4));
  EXPECT_EQ(GetCapture(), nullptr);
  tick(500);
  EXPECT_EQ(pos(), 32) << "letting go stops it";
  // Losing the capture stops it too.
  SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(8, 18));
  // Down by 1, not 10: the holding time starts again with each press.
  EXPECT_EQ(pos(), 31);
  // The spin loses the capture without seeing a button up, and has to stop its repeats all the
  // same.
  SetCapture(host.hwnd());
  tick(1000);
  EXPECT_EQ(pos(), 31);
  ReleaseCapture();
}

TEST(Trackbar, KeysClicksAndDragsMoveTheThumb) {
  Host host;
  HWND tb = host.Make(TRACKBAR_CLASSA, "", TBS_AUTOTICKS, 10, 10, 210, 40, 20);
  SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  SendMessageA(tb, TBM_SETPAGESIZE, 0, 3);
  SendMessageA(tb, TBM_SETPOS, TRUE, 5);
  // One tick for each position from 0 to 10, both ends included.
  EXPECT_EQ(SendMessageA(tb, TBM_GETNUMTICS, 0, 0), 11);
  host.Clear();
  // A key, the position expected after it and the code the parent gets. The rows run in order from
  // position 5: two pages of 3 go to 8 and then to 10, held there instead of 11. Up at 0 does not
  // move the thumb but still sends its code.
  struct Step {
    int vk;
    int pos;
    WORD code;
  } steps[] = {{VK_RIGHT, 6, TB_LINEDOWN}, {VK_LEFT, 5, TB_LINEUP}, {VK_NEXT, 8, TB_PAGEDOWN},
               {VK_NEXT, 10, TB_PAGEDOWN}, {VK_HOME, 0, TB_TOP},    {VK_UP, 0, TB_LINEUP}, {VK_END, 10, TB_BOTTOM},
               {VK_PRIOR, 7, TB_PAGEUP},   {VK_DOWN, 8, TB_LINEDOWN}};
  for (const auto& s : steps) {
    host.Clear();
    Key(tb, s.vk);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), s.pos) << s.vk;
    // An assertion that stops the test, because the lines below index both events.
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].msg, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(host.events[0].code, s.code);
    EXPECT_EQ(host.events[1].code, TB_ENDTRACK);
  }
  // Other keys are not the trackbar's.
  host.Clear();
  Key(tb, VK_SPACE);
  EXPECT_TRUE(host.events.empty());
  // Space changed nothing, but the table left the thumb at 8; the click and the drag below start
  // from 10.
  SendMessageA(tb, TBM_SETPOS, TRUE, 10);
  // A click left of the thumb pages down toward the minimum.
  host.Clear();
  Click(tb, 20, 12);
  // One page of 3 down from 10. The code is the page up one, since up means toward the minimum.
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 7);
  EXPECT_EQ(host.Codes(), (std::vector<UINT>{TB_PAGEUP, TB_ENDTRACK}));
  // Dragging the thumb tracks and ends with its position.
  RECT thumb, channel;
  SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageA(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  host.Clear();
  int y = (thumb.top + thumb.bottom) / 2;
  // Pressing the middle of the thumb keeps the thumb's centre under the pointer, so the drag
  // target can be worked out from the channel alone.
  SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At((thumb.left + thumb.right) / 2, y));
  // Two tenths of the way along the channel, which is position 2 in a range of 0 to 10.
  SendMessageA(tb, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(channel.left + (channel.right - channel.left) * 2 / 10, y));
  // The release point lies at the minimum, yet the position stays 2: the last move decides, not
  // where the button goes up.
  SendMessageA(tb, WM_LBUTTONUP, 0, controls_test::At(channel.left, y));
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 2);
  ASSERT_GE(host.events.size(), 3u);
  EXPECT_EQ(host.events[0].code, TB_THUMBTRACK);
  // Tracking codes carry the position in the high word.
  EXPECT_EQ(HIWORD(static_cast<DWORD>(host.events[0].wParam)), 2);
  EXPECT_EQ(host.events[1].code, TB_THUMBPOSITION);
  // Out-of-range positions and an inverted range are held to the range.
  SendMessageA(tb, TBM_SETPOS, TRUE, 99);
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 10);
  SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELPARAM(8, 3));
  // The limits were passed as 8 and 3; whichever way the control settles them, its minimum must
  // not end up above its maximum.
  EXPECT_LE(SendMessageA(tb, TBM_GETRANGEMIN, 0, 0), SendMessageA(tb, TBM_GETRANGEMAX, 0, 0));
}

TEST(Progress, PositionStepsAndEmptyRange) {
  Host host;
  HWND pb = host.Make(PROGRESS_CLASSA, "", 0, 10, 10, 200, 16, 30);
  // The setters return what was there before: here the default range of 0 to 100, then position 0
  // and a step of 10.
  EXPECT_EQ(SendMessageA(pb, PBM_SETRANGE32, 0, 50), MAKELONG(0, 100));
  EXPECT_EQ(SendMessageA(pb, PBM_SETPOS, 20, 0), 0);
  EXPECT_EQ(SendMessageA(pb, PBM_SETSTEP, 20, 0), 10);
  // The step message also returns the old position, so 20 comes back while the bar moves to 40.
  EXPECT_EQ(SendMessageA(pb, PBM_STEPIT, 0, 0), 20);
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 40);
  SendMessageA(pb, PBM_STEPIT, 0, 0);  // past the end: starts over
  // 40 + 20 is 60, which is 10 past the end of 50, and the bar goes on from 10 rather than from 0.
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 10);
  SendMessageA(pb, PBM_DELTAPOS, 1000, 0);
  // A delta is held at the end instead of starting over.
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 50);
  PBRANGE range{};
  // With TRUE the result is the low limit; the structure receives both.
  EXPECT_EQ(SendMessageA(pb, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
  EXPECT_EQ(range.iHigh, 50);
  // An empty range paints an empty bar.
  SendMessageA(pb, PBM_SETRANGE32, 7, 7);
  SendMessageA(pb, PBM_STEPIT, 0, 0);
  // The range has no width to wrap around in, so the step leaves the position at its only value.
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 7);
  UpdateWindow(pb);
}

TEST(ScrollBarControl, ClicksAskTheParentToScroll) {
  Host host;
  HWND sb = host.Make(WC_SCROLLBARA, "", SBS_VERT, 10, 10, 16, 200, 40);
  // Range 0 to 99, page 10, position 50.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 10, 50, 0};
  SendMessageA(sb, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
  EXPECT_EQ(SendMessageA(sb, SBM_GETPOS, 0, 0), 50);
  // Points down the 200 pixel bar: 4 and 195 hit the arrows at its ends, 20 and 170 the track
  // above and below the thumb.
  struct Case {
    int y;
    WORD code;
  } cases[] = {{4, SB_LINEUP}, {195, SB_LINEDOWN}, {20, SB_PAGEUP}, {170, SB_PAGEDOWN}};
  for (const auto& c : cases) {
    host.Clear();
    Click(sb, 8, c.y);
    ASSERT_EQ(host.events.size(), 2u) << c.y;
    EXPECT_EQ(host.events[0].msg, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(host.events[0].code, c.code) << c.y;
    EXPECT_EQ(host.events[1].code, SB_ENDSCROLL);
  }
  EXPECT_EQ(SendMessageA(sb, SBM_GETPOS, 0, 0), 50);  // the parent moves it
  EXPECT_EQ(SendMessageA(sb, SBM_SETPOS, 500, TRUE), 50);
  // The highest position is the one where the last page starts: 99 - 10 + 1 = 90.
  EXPECT_EQ(SendMessageA(sb, SBM_GETPOS, 0, 0), 90);  // the last page
  // Left and right act as up and down, even on this vertical bar. The position is not checked,
  // because the keys too only ask the parent.
  struct Step {
    int vk;
    WORD code;
  } steps[] = {{VK_UP, SB_LINEUP},     {VK_LEFT, SB_LINEUP}, {VK_DOWN, SB_LINEDOWN}, {VK_RIGHT, SB_LINEDOWN},
               {VK_PRIOR, SB_PAGEUP},  {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},  {VK_END, SB_BOTTOM}};
  for (const auto& s : steps) {
    host.Clear();
    Key(sb, s.vk);
    EXPECT_EQ(host.Codes(), (std::vector<UINT>{s.code, SB_ENDSCROLL})) << s.vk;
  }
  host.Clear();
  Key(sb, VK_SPACE);
  EXPECT_TRUE(host.events.empty());
}

// A thumb drag ends where the thumb is when the button goes up or another
// window takes the capture; a capture change without a drag is nothing.
TEST(RangeControls, ThumbDragEndsOnReleaseOrLostCapture) {
  Host host;
  HWND tb = host.Make(TRACKBAR_CLASSA, "", 0, 10, 10, 210, 40, 20);
  SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  SendMessageA(tb, TBM_SETPOS, TRUE, 5);
  HWND sb = host.Make(WC_SCROLLBARA, "", SBS_VERT, 240, 10, 16, 200, 40);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 10, 50, 0};
  SendMessageA(sb, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
  // Presses on the thumb without moving it. The trackbar can tell where its thumb is; for the
  // scroll bar the point is given.
  auto pressThumb = [&](HWND control) {
    POINT at{};
    if (control == tb) {
      RECT thumb;
      SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
      at = {(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    } else {
      at = {8, 100};  // the thumb of 10 in 100 at 50
    }
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(at.x, at.y));
  };
  for (bool lose : {false, true}) {
    SCOPED_TRACE(lose ? "capture lost" : "button up");
    for (HWND control : {tb, sb}) {
      const bool track = control == tb;
      host.Clear();
      pressThumb(control);
      ASSERT_EQ(GetCapture(), control);
      // Both ways of ending the drag have to send the same two codes. No track code comes first,
      // as the thumb was never moved.
      if (lose)
        SetCapture(host.hwnd());
      else
        SendMessageA(control, WM_LBUTTONUP, 0, 0);
      EXPECT_EQ(host.Codes(), (std::vector<UINT>{track ? static_cast<UINT>(TB_THUMBPOSITION) : SB_THUMBPOSITION,
                                                 track ? static_cast<UINT>(TB_ENDTRACK) : SB_ENDSCROLL}));
      // After a lost drag the host window still holds the capture; it is given up here so that the
      // next press starts clean.
      ReleaseCapture();
      host.Clear();
      // Sent by hand with no drag under way, which must not produce a second ending.
      SendMessageA(control, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(host.hwnd()));
      EXPECT_TRUE(host.events.empty()) << "no drag";
    }
  }
}

TEST(TabControl, ClicksAndKeysChangeTheTab) {
  Host host;
  HWND tab = host.Make(WC_TABCONTROLA, "", 0, 10, 10, 300, 150, 50);
  for (const char* t : {"General", "Axes", "Fonts"}) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(t);
    // An index past the end appends, so the tabs keep the order of the list above.
    SendMessageA(tab, TCM_INSERTITEMA, 99, reinterpret_cast<LPARAM>(&item));
  }
  // The first tab inserted becomes the selected one without a click.
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
  RECT r;
  ASSERT_TRUE(SendMessageA(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)));
  host.Clear();
  Click(tab, r.left + 4, r.top + 4);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
  // The parent is asked before the change and told after it, and the click comes last.
  EXPECT_EQ(host.Codes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));
  Key(tab, VK_LEFT);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
  // Nonzero refuses to leave the current tab, so Home does not reach tab 0.
  host.onNotify = [](NMHDR* h) -> LRESULT { return h->code == TCN_SELCHANGING; };
  Key(tab, VK_HOME);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
  host.onNotify = nullptr;
  EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 7, 0), -1);
  EXPECT_FALSE(SendMessageA(tab, TCM_DELETEITEM, 9, 0));
  EXPECT_TRUE(SendMessageA(tab, TCM_DELETEITEM, 1, 0));
  // The deleted tab was the selected one. Fonts moves down from index 2 to 1, and the selection
  // stays at that index.
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
  SendMessageA(tab, TCM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), -1);
  // With no tabs left, neither the key nor the click has a target; both only have to be survived.
  Key(tab, VK_RIGHT);
  Click(tab, 10, 10);
}

}  // namespace

namespace {

// Long lists show a window scroll bar that follows them and moves them.
TEST(WindowScrollBars, ListsAndTreesFollowTheirBar) {
  controls_test::Host host;
  HWND list = host.Make("ListBox", "", WS_VSCROLL, 10, 10, 150, 100, 1);
  HWND tree = host.Make(WC_TREEVIEWA, "", WS_VSCROLL, 170, 10, 150, 100, 2);
  TVINSERTSTRUCTA in{};
  in.hParent = TVI_ROOT;
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT;
  for (int i = 0; i < 50; ++i) {
    // The tree item points into this string, which is new in each turn, so the pointer is set
    // again before each insert.
    std::string t = "Item " + std::to_string(i);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    in.item.pszText = t.data();
    SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in));
    if (i == 1) {
      // Two rows fit: the bars go, and come back when the rows no longer fit.
      for (HWND w : {list, tree}) {
        // Brings the window up to date before its style is read.
        UpdateWindow(w);
        EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
      }
    }
  }
  for (HWND w : {list, tree}) {
    UpdateWindow(w);
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &si));
    // Positions count rows from 0, so 50 rows end at 49.
    EXPECT_EQ(si.nMax, 49);
    EXPECT_GT(si.nPage, 0u);
    EXPECT_EQ(si.nPos, 0);
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20), 0);
    UpdateWindow(w);
    GetScrollInfo(w, SB_VERT, &si);
    EXPECT_EQ(si.nPos, 20);
  }
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 20);
  // The wheel: three rows a notch, no further than keeps the last page full.
  SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 23);
  // Two notches up from 23 are six rows.
  SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA * 2), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 17);
  // Sixty rows down from 17 would pass the end, so the top stops where the last page is full.
  SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA * 20)), 0);
  const LRESULT last = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
  RECT rowRect{};
  SendMessageA(list, LB_GETITEMRECT, 49, reinterpret_cast<LPARAM>(&rowRect));
  RECT listClient{};
  GetClientRect(list, &listClient);
  EXPECT_LE(rowRect.bottom, listClient.bottom) << "the last item shows";
  EXPECT_GT(last, 30);
  UpdateWindow(list);
  SCROLLINFO after{sizeof after, SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(list, SB_VERT, &after);
  EXPECT_EQ(after.nPos, last) << "the bar follows";
  SendMessageA(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20), 0);
  // The wheel messages went to the list alone, so the tree still stands where the loop above
  // scrolled it, with row 20 on top.
  auto top = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  char buf[32] = {};
  TVITEMA item{};
  item.mask = TVIF_TEXT;
  item.hItem = top;
  item.pszText = buf;
  item.cchTextMax = sizeof buf;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(buf, "Item 20");
}

}  // namespace
