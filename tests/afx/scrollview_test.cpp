// Scroll views: bars by size, scroll messages and the wheel, the context's
// origin for the position, mapping modes, and a form that scrolls its controls.
#include <gtest/gtest.h>

#include "platform/afx/afxwin.h"
#include "platform/core/nonclient.h"

namespace {

class Bands : public CScrollView {
 public:
  CPoint origin{-1, -1};
  int mapMode = 0;
  int draws = 0;
  void OnDraw(CDC* dc) override {
    ++draws;
    origin = dc->GetViewportOrg();
    mapMode = dc->GetMapMode();
  }
};

class ScrollViews : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxWinInit();
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                                 nullptr));
    view_ = new Bands;  // views delete themselves with their window
    ASSERT_TRUE(view_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 150}, &parent_, 1));
  }
  void TearDown() override { parent_.DestroyWindow(); }
  SCROLLINFO Info(int bar) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(::GetScrollInfo(view_->m_hWnd, bar, &si));
    return si;
  }
  void Send(UINT msg, WORD code) { view_->SendMessage(msg, MAKEWPARAM(code, 0), 0); }
  CWnd parent_;
  Bands* view_ = nullptr;
};

TEST_F(ScrollViews, BarsFollowTheTotalAndMessagesMoveThePosition) {
  const int bar = platform::Metrics().scrollBar;
  view_->SetScrollSizes(MM_TEXT, CSize(180, 2000));
  // Only the height needs a bar; the width then still fits.
  EXPECT_TRUE(view_->GetStyle() & WS_VSCROLL);
  EXPECT_FALSE(view_->GetStyle() & WS_HSCROLL) << "180 fits beside the bar";
  RECT client;
  view_->GetClientRect(&client);
  EXPECT_EQ(client.right, 200 - bar);
  SCROLLINFO v = Info(SB_VERT);
  EXPECT_EQ(v.nMax, 1999);
  EXPECT_EQ(v.nPage, 150u);

  struct Step {
    UINT msg;
    WORD code;
    LONG y;
  } steps[] = {
      {WM_VSCROLL, SB_LINEDOWN, 20},  {WM_VSCROLL, SB_PAGEDOWN, 220}, {WM_VSCROLL, SB_LINEUP, 200},
      {WM_VSCROLL, SB_BOTTOM, 1850},  {WM_VSCROLL, SB_PAGEDOWN, 1850}, {WM_VSCROLL, SB_TOP, 0},
      {WM_VSCROLL, SB_PAGEUP, 0},
  };
  for (const Step& s : steps) {
    Send(s.msg, s.code);
    EXPECT_EQ(view_->GetScrollPosition().y, s.y) << s.code;
    EXPECT_EQ(::GetScrollPos(view_->m_hWnd, SB_VERT), s.y);
  }
  // The wheel: three lines a notch down.
  view_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(view_->GetScrollPosition().y, 60);
  // The thumb dragged to a 32-bit position.
  SCROLLINFO drag{sizeof drag, SIF_POS, 0, 0, 0, 700, 0};
  ::SetScrollInfo(view_->m_hWnd, SB_VERT, &drag, TRUE);
  Send(WM_VSCROLL, SB_THUMBPOSITION);
  EXPECT_EQ(view_->GetScrollPosition().y, 700);

  // Painting sees the origin moved up by the position.
  view_->Invalidate();
  view_->UpdateWindow();
  EXPECT_EQ(view_->origin, CPoint(0, -700));
  EXPECT_EQ(view_->mapMode, MM_TEXT);

  // A taller window: the position comes back so the end stays at the bottom.
  view_->MoveWindow(0, 0, 200, 1500);
  EXPECT_EQ(view_->GetScrollPosition().y, 500);
  // A window the total fits in: no bars, position 0.
  view_->MoveWindow(0, 0, 300, 2100);
  EXPECT_FALSE(view_->GetStyle() & (WS_VSCROLL | WS_HSCROLL));
  EXPECT_EQ(view_->GetScrollPosition(), CPoint(0, 0));
}

TEST_F(ScrollViews, MappingModesScrollInDeviceUnits) {
  // A hundredth of an inch a unit, y up: 5 by 10 inches at 96 dots an inch.
  view_->SetScrollSizes(MM_LOENGLISH, CSize(500, 1000));
  int mode;
  SIZE total, page, line;
  view_->GetDeviceScrollSizes(mode, total, page, line);
  EXPECT_EQ(mode, MM_LOENGLISH);
  EXPECT_EQ(total.cx, 480);
  EXPECT_EQ(total.cy, 960);
  EXPECT_EQ(page.cy, 96);
  view_->ScrollToPosition(CPoint(0, -100));
  EXPECT_EQ(view_->GetDeviceScrollPosition(), CPoint(0, 96));
  EXPECT_EQ(view_->GetScrollPosition(), CPoint(0, -100));
  EXPECT_TRUE(view_->GetStyle() & WS_HSCROLL);
  Send(WM_HSCROLL, SB_LINEDOWN);
  EXPECT_EQ(view_->GetDeviceScrollPosition().x, 4);
  view_->Invalidate();
  view_->UpdateWindow();
  EXPECT_EQ(view_->mapMode, MM_LOENGLISH);
  EXPECT_EQ(view_->origin, CPoint(-4, -96));
  // A scroll-bar control's messages are not the view's.
  view_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), reinterpret_cast<LPARAM>(parent_.m_hWnd));
  EXPECT_EQ(view_->GetDeviceScrollPosition().y, 96);
}

}  // namespace
