// Tear-off palettes: opened beside their button in two columns, a press on
// a button runs its style and closes the palette, a press elsewhere closes it
// without running anything; tool bars floated out and docked again from the
// caption of the frame they float in.
#include "fixture.h"
#include "mainframe/CNewPaletteBar.h"

using namespace frametest;

namespace {

class PaletteTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ::MoveWindow(frame()->m_hWnd, 0, 0, 900, 600, TRUE);
    sheet_.CreateEx(0, "STATIC", "sheet", WS_CHILD, 0, 0, 1, 1, frame()->m_hWnd, reinterpret_cast<HMENU>(1), nullptr);
    KMainFrameHooks& hooks = MainFrameHooks();
    hooks.hasActiveNotebook = [] { return true; };
    hooks.currentWorksheetView = [this] { return sheet_.m_hWnd; };
  }
  void TearDown() override {
    MainFrameHooks() = KMainFrameHooks();
    FrameTest::TearDown();
  }
  static void Pump() {
    MSG m;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageA(&m);
    }
  }
  // Opens the palette of a graph-type button and answers it (armed).
  CNewPaletteBar* Open(UINT command) {
    frame()->SendMessage(WM_COMMAND, command, 0);
    Pump();
    return dynamic_cast<CNewPaletteBar*>(CWnd::FromHandlePermanent(CNewPaletteBar::GuardedPalette()));
  }
  std::vector<LPARAM> Styles() {
    MSG m{};
    std::vector<LPARAM> codes;
    while (::PeekMessageA(&m, sheet_.m_hWnd, kGraphStyleMessage, kGraphStyleMessage, PM_REMOVE)) codes.push_back(m.lParam);
    return codes;
  }
  static POINT CentreOf(CToolBar* bar, int index) {
    RECT r{};
    bar->GetItemRect(index, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A queued press as the message loop would see it.
  BOOL Filter(HWND to, UINT message, POINT client, WPARAM wParam = 0) {
    MSG m{to, message, wParam, MAKELPARAM(client.x, client.y), 0, {0, 0}};
    return AfxGetApp()->PreTranslateMessage(&m);
  }
  CWnd sheet_;
};

}  // namespace

TEST_F(PaletteTest, PaletteOpensBesideItsButtonInTwoColumns) {
  EXPECT_EQ(CNewPaletteBar::PaletteRows(10), 5);
  EXPECT_EQ(CNewPaletteBar::PaletteRows(5), 3);
  EXPECT_EQ(CNewPaletteBar::PaletteRows(16), 8);

  CNewPaletteBar* palette = Open(32836);  // Scatter: 16 styles
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->GetCount(), 16);
  EXPECT_EQ(palette->GetItemID(0), 59010u);
  EXPECT_TRUE(palette->IsFloating());
  RECT b0{}, b1{}, b2{};
  palette->GetItemRect(0, &b0);
  palette->GetItemRect(1, &b1);
  palette->GetItemRect(2, &b2);
  EXPECT_EQ(b0.right - b0.left, 40);
  EXPECT_EQ(b0.bottom - b0.top, 39);
  EXPECT_EQ(b1.top, b0.top);  // two in a row
  EXPECT_GT(b2.top, b0.top);  // then the next row
  EXPECT_EQ(b2.left, b0.left);
  // The floating frame's corner at the centre of the button that opened it.
  CFrameWnd* mini = palette->GetDockingFrame();
  ASSERT_NE(mini, nullptr);
  EXPECT_NE(mini->GetStyle() & WS_VISIBLE, 0u);
  EXPECT_EQ(mini->GetStyle() & WS_CAPTION, static_cast<DWORD>(WS_BORDER));  // a border, no caption
  CToolBar& bar = frame()->m_wndGraph2DBar;
  POINT centre = CentreOf(&bar, bar.CommandToIndex(32836));
  bar.ClientToScreen(&centre);
  RECT placed{};
  mini->GetWindowRect(&placed);
  EXPECT_EQ(placed.left, centre.x);
  EXPECT_EQ(placed.top, centre.y);

  // Opening another closes the first (a press on the bar) and a button near
  // the main window's right edge opens its palette to the left.
  HWND first = palette->m_hWnd;
  frame()->DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT);
  POINT onBar = CentreOf(&bar, bar.CommandToIndex(32839));
  EXPECT_FALSE(Filter(bar.m_hWnd, WM_LBUTTONDOWN, onBar));
  EXPECT_FALSE(::IsWindow(first));
  palette = Open(32839);  // Vertical bar: 5 styles, 3 rows
  ASSERT_NE(palette, nullptr);
  mini = palette->GetDockingFrame();
  centre = CentreOf(&bar, bar.CommandToIndex(32839));
  bar.ClientToScreen(&centre);
  mini->GetWindowRect(&placed);
  EXPECT_LT(placed.right, centre.x + 8);
  EXPECT_EQ(placed.top, centre.y);
}

TEST_F(PaletteTest, PaletteButtonRunsItsStyleAndAnyOtherPressClosesIt) {
  // A press and release on a button: the style goes to the worksheet view
  // and the palette with its frame is gone.
  CNewPaletteBar* palette = Open(32836);
  ASSERT_NE(palette, nullptr);
  HWND window = palette->m_hWnd, mini = palette->GetDockingFrame()->m_hWnd;
  POINT second = CentreOf(palette, 1);  // 59011 "Simple Scatter - Regression"
  EXPECT_FALSE(Filter(window, WM_LBUTTONDOWN, second));
  EXPECT_TRUE(::IsWindow(window));  // a press inside leaves it open
  palette->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.x, second.y));
  palette->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(second.x, second.y));
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_FALSE(::IsWindow(mini));
  EXPECT_EQ(CNewPaletteBar::GuardedPalette(), nullptr);
  EXPECT_EQ(Styles(), std::vector<LPARAM>{3});

  // A press between the buttons is ignored; a press in another of the
  // program's windows closes the palette and runs nothing.
  struct Case {
    const char* name;
    UINT message;
  } cases[] = {{"left press on the status line", WM_LBUTTONDOWN},
               {"right press on the status line", WM_RBUTTONDOWN},
               {"double click on the status line", WM_LBUTTONDBLCLK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    palette = Open(32848);  // Ternary: 3 styles
    ASSERT_NE(palette, nullptr);
    window = palette->m_hWnd;
    RECT client{};
    palette->GetClientRect(&client);
    palette->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 2, client.bottom - 2));
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_FALSE(Filter(frame()->m_wndStatusBar.m_hWnd, c.message, POINT{5, 5}));
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(CNewPaletteBar::GuardedPalette(), nullptr);
    EXPECT_TRUE(Styles().empty());
  }
}

TEST_F(PaletteTest, ToolBarFloatsAndDocksFromTheCaptionOfItsFrame) {
  CNewToolBar& bar = frame()->m_wndDrawingBar;
  ASSERT_FALSE(bar.IsFloating());
  MSG m{};
  while (::PeekMessageA(&m, frame()->m_hWnd, kToolBarFloatedMessage, kToolBarFloatedMessage, PM_REMOVE)) {
  }
  // A double click on an empty spot of the docked bar floats it; its frame
  // is recorded and the owner told.
  RECT client{};
  bar.GetClientRect(&client);
  bar.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, client.bottom / 2));  // the grip strip
  ASSERT_TRUE(bar.IsFloating());
  EXPECT_TRUE(::PeekMessageA(&m, frame()->m_hWnd, kToolBarFloatedMessage, kToolBarFloatedMessage, PM_NOREMOVE));
  Pump();
  HWND mini = bar.GetDockingFrame()->m_hWnd;
  EXPECT_EQ(CNewToolBar::RecordedFrame(bar.m_hWnd), mini);

  // A press on the caption of that frame moves the bar (the pointer goes
  // 150 pixels down and right).
  RECT before{};
  ::GetWindowRect(mini, &before);
  POINT grab{before.left + 20, before.top + 5};
  POINT to{grab.x + 150, grab.y + 150};
  ::ScreenToClient(mini, &to);
  ::PostMessageA(mini, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
  ::PostMessageA(mini, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  MSG press{mini, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(grab.x, grab.y), 0, {0, 0}};
  EXPECT_TRUE(AfxGetApp()->PreTranslateMessage(&press));
  ASSERT_TRUE(bar.IsFloating());
  Pump();
  mini = bar.GetDockingFrame()->m_hWnd;
  RECT after{};
  ::GetWindowRect(mini, &after);
  EXPECT_EQ(after.left - before.left, 150);
  EXPECT_EQ(after.top - before.top, 150);
  EXPECT_EQ(CNewToolBar::RecordedFrame(bar.m_hWnd), mini);

  // A double click on the caption docks it again.
  MSG twice{mini, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(after.left + 20, after.top + 5), 0, {0, 0}};
  EXPECT_TRUE(AfxGetApp()->PreTranslateMessage(&twice));
  EXPECT_FALSE(bar.IsFloating());
  EXPECT_EQ(CNewToolBar::RecordedFrame(bar.m_hWnd), nullptr);
  EXPECT_TRUE(::PeekMessageA(&m, frame()->m_hWnd, kToolBarDockedMessage, kToolBarDockedMessage, PM_REMOVE));
  EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(&bar));
  // The caption of a frame nobody recorded is left to the frame.
  MSG other{frame()->m_hWnd, WM_NCLBUTTONDBLCLK, HTCAPTION, 0, 0, {0, 0}};
  EXPECT_FALSE(AfxGetApp()->PreTranslateMessage(&other));
}
