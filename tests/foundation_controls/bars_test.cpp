// The resizable side bar and the status-bar progress in a main frame.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/KDynaBar.h"
#include "harness.h"
#include "platform/core/mapwindow.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"

// Drives a dockable side bar and a status-bar progress control through window messages and direct
// calls, inside a frame that SetUp builds anew for each test. The side bar test sends presses,
// moves and releases, then reads the resulting width from the client rectangle. Dock-state notices
// are posted, so PumpPosted has to run before the recorded states are compared. The progress test
// creates the control with the status bar shown and then hidden, and checks where it lands and
// what deleting it leaves in the pane.
void RegisterSharedControlTestResources(HINSTANCE module);

using fc_test::At;

namespace {

constexpr UINT IDD_SIDEBAR = 400;
constexpr UINT kSideBar = 0xE820;

// Keeps the notices in order of arrival, 1 for floating and 0 for docked, so a missing or doubled
// one shows up in a comparison.
class SideBar : public KDynaBar {
 public:
  std::vector<int> states;
  int layouts = 0;
  void OnDockStateChanged(int floating) override { states.push_back(floating); }
  void OnLayoutChanged() override { ++layouts; }
};

void PumpPosted(HWND hwnd) {
  // The filter takes messages from WM_USER to 0x7FFF, so paint and input messages stay queued.
  // Looping until none is left also delivers what a handler posts meanwhile.
  for (MSG msg; PeekMessageA(&msg, hwnd, WM_USER, 0x7FFF, PM_REMOVE);) DispatchMessageA(&msg);
}

class MainFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    fc_test::Init();
    static bool done = false;
    if (!done) RegisterSharedControlTestResources(GetModuleHandleA(nullptr));
    done = true;
    // On the heap because destroying the window deletes the object; the status bar, a member,
    // outlives its window.
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 500, 360}));
    app_.m_pMainWnd = frame_;
    static const UINT kPanes[] = {ID_SEPARATOR};
    ASSERT_TRUE(status_.Create(frame_));
    status_.SetIndicators(kPanes, 1);
    frame_->EnableDocking(CBRS_ALIGN_ANY);
  }
  void TearDown() override {
    // Cleared first, or app_ would keep a pointer to a deleted frame.
    app_.m_pMainWnd = nullptr;
    frame_->DestroyWindow();  // deletes itself
  }
  int DockedWidth(CWnd& bar) {
    RECT r;
    bar.GetClientRect(&r);
    return r.right;
  }
  CWinApp app_{"controls"};
  CFrameWnd* frame_ = nullptr;
  CStatusBar status_;
};

TEST_F(MainFrame, SideBarSplitterZonesDragAndDockStates) {
  SideBar bar;
  ASSERT_TRUE(bar.Create(frame_, IDD_SIDEBAR, WS_CHILD | WS_VISIBLE | CBRS_LEFT | CBRS_SIZE_DYNAMIC, kSideBar));
  bar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
  frame_->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
  PumpPosted(bar.m_hWnd);
  ASSERT_EQ(bar.states, std::vector<int>({0}));  // told it starts docked
  int w = DockedWidth(bar);
  // 60 horizontal dialog units at a base width of 6 pixels, 4 units to the base: 90 pixels.
  EXPECT_EQ(w, 60 * 6 / 4);
  EXPECT_EQ(bar.m_nDockedWidth, w);
  EXPECT_GT(bar.m_rcFree.Height(), 200);  // what the status bar leaves
  // The splitter is the rightmost 6 pixels.
  EXPECT_TRUE(bar.IsOnSplitter(CPoint(w - 6, 10)));
  EXPECT_TRUE(bar.IsOnSplitter(CPoint(w - 1, 10)));
  EXPECT_FALSE(bar.IsOnSplitter(CPoint(w - 7, 10)));
  EXPECT_FALSE(bar.IsOnSplitter(CPoint(w, 10)));

  // Dragged wider, then far past the left: at least 12 pixels remain.
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(w - 3, 10));
  EXPECT_TRUE(bar.m_bDragging);
  bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(w + 37, 10));
  bar.SendMessage(WM_LBUTTONUP, 0, At(w + 37, 10));
  EXPECT_FALSE(bar.m_bDragging);
  // Press at w - 3 and release at w + 37 are 40 pixels apart, and the width grows by that
  // distance, from 90 to 130.
  EXPECT_EQ(DockedWidth(bar), w + 40);
  w = DockedWidth(bar);
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(w - 3, 10));
  bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(-300, 10));
  bar.SendMessage(WM_LBUTTONUP, 0, At(-300, 10));
  // From 130 the pointer travels 427 pixels left, which would give -297, so the lower limit
  // decides.
  EXPECT_EQ(DockedWidth(bar), 12);
  // Losing the mouse mid-drag ends it without a change.
  w = DockedWidth(bar);
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(w - 3, 10));
  bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(w + 100, 10));
  bar.SendMessage(kMsgCaptureChanged, 0, 0);
  EXPECT_FALSE(bar.m_bDragging);
  bar.SendMessage(WM_LBUTTONUP, 0, At(w + 100, 10));
  EXPECT_EQ(DockedWidth(bar), w);

  // On the right the splitter is the leftmost 6 pixels.
  frame_->DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT);
  EXPECT_TRUE(bar.IsOnSplitter(CPoint(0, 10)));
  EXPECT_TRUE(bar.IsOnSplitter(CPoint(5, 10)));
  EXPECT_FALSE(bar.IsOnSplitter(CPoint(6, 10)));
  // Dragged to the left it grows that way: its right edge stays.
  {
    w = DockedWidth(bar);
    CRect before;
    bar.GetWindowRect(&before);
    // The pointer goes 20 pixels left, from 3 to -17, which on this side means wider.
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(3, 10));
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(-17, 10));
    bar.SendMessage(WM_LBUTTONUP, 0, At(-17, 10));
    EXPECT_GT(DockedWidth(bar), w);
    CRect after;
    bar.GetWindowRect(&after);
    EXPECT_EQ(after.right, before.right);
  }

  // Floating and docking again are told after the change.
  bar.states.clear();
  frame_->FloatControlBar(&bar, CPoint(700, 100));
  EXPECT_TRUE(bar.states.empty());
  PumpPosted(bar.m_hWnd);
  EXPECT_EQ(bar.states, std::vector<int>({1}));
  EXPECT_FALSE(bar.IsOnSplitter(CPoint(0, 10)));
  bar.SetFloatingTitle("Gallery");
  CString title;
  bar.GetDockingFrame()->GetWindowText(title);
  EXPECT_STREQ(title, "Gallery");
  frame_->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
  PumpPosted(bar.m_hWnd);
  EXPECT_EQ(bar.states, std::vector<int>({1, 0}));

  // Floating sizes: no height without LM_HORZ, at least the creation size.
  EXPECT_EQ(bar.CalcDynamicLayout(50, 0).cy, 0);
  // The 50 asked for is below the creation width of 90, so 90 comes back.
  EXPECT_EQ(bar.CalcDynamicLayout(50, 0).cx, 60 * 6 / 4);
  CSize s = bar.CalcDynamicLayout(200, LM_HORZ | LM_COMMIT);
  EXPECT_EQ(s.cx, 200);
  // LM_COMMIT above stored 200, which LM_MRUWIDTH asks for here; the 0 passed does not count.
  EXPECT_EQ(bar.CalcDynamicLayout(0, LM_MRUWIDTH).cx, 200);
  bar.DestroyWindow();
}

TEST_F(MainFrame, ProgressInTheStatusBarAfterItsText) {
  const char* text = "Saving notebook";
  auto* progress = new KStatusBarProgressCtrl;
  ASSERT_TRUE(progress->Create(text));
  EXPECT_STREQ(status_.GetPaneText(0), text);
  EXPECT_EQ(progress->GetParent(), &status_);
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32A(screen, text, static_cast<int>(std::strlen(text)), &size);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  RECT r;
  GetWindowRect(progress->m_hWnd, &r);
  // GetWindowRect gives screen coordinates; the rectangle is moved as two points into those of the
  // parent, where the left edge is measured.
  MapWindowPoints(nullptr, ::GetParent(progress->m_hWnd), reinterpret_cast<LPPOINT>(&r), 2);
  // A tenth of an inch, then the text: at 96 dpi, 9 pixels plus its width. The control itself may
  // take an inch and a half, 144 pixels.
  EXPECT_EQ(r.left, dpi / 10 + size.cx);
  EXPECT_LE(r.right - r.left, 3 * dpi / 2);
  progress->SetRange(0, 10);
  progress->SetStep(1);
  for (int i = 0; i < 5; ++i) progress->StepIt();
  EXPECT_EQ(progress->GetPos(), 5);
  fc_test::CheckPicture(frame_->m_hWnd, "status_progress");
  delete progress;
  EXPECT_STREQ(status_.GetPaneText(0), "");

  // Without a visible status bar: a captioned window in the middle, and the
  // pane is left alone.
  status_.SetPaneText(0, "Ready");
  // The last FALSE asks for no delay, so the bar is already hidden when Create runs.
  frame_->ShowControlBar(&status_, FALSE, FALSE);
  progress = new KStatusBarProgressCtrl;
  ASSERT_TRUE(progress->Create(text));
  EXPECT_EQ(progress->GetParent(), frame_);
  CString title;
  progress->GetWindowText(title);
  EXPECT_STREQ(title, text);
  EXPECT_TRUE(progress->GetStyle() & WS_CAPTION);
  delete progress;
  EXPECT_STREQ(status_.GetPaneText(0), "Ready");
}

}  // namespace
