// The standard toolbar's zoom box: it shows the active page view's zoom and
// sets it from its list or from a typed percentage.
#include <gtest/gtest.h>

#include <string>

#include "graph/KRQVPageClientItemView.h"
#include "mainframe/CRQVToolBar.h"
#include "platform/afx/afxbar.h"
#include "platform/core/uidriver.h"

namespace {

class TestBox : public KZoomComboBox {
 public:
  KRQVPageClientItemView* CurrentPageView() const override { return view; }
  KRQVPageClientItemView* view = nullptr;
};

class TestBar : public CRQVToolBar {
 public:
  TestBox* box = nullptr;

 protected:
  KZoomComboBox* NewZoomCombo() override { return box = new TestBox; }
};

class ZoomBox : public ::testing::Test {
 protected:
  void SetUp() override {
    PageViewHooks() = KPageViewHooks{};
    frame_ = new CFrameWnd;  // deletes itself and its view with its window
    ASSERT_TRUE(frame_->Create(nullptr, "Graph Page 1"));
    ASSERT_TRUE(bar_.CreateEx(frame_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0)));
    const UINT buttons[] = {ID_FILE_NEW, ID_FILE_OPEN};
    ASSERT_TRUE(bar_.SetButtons(buttons, 2));
    ASSERT_TRUE(bar_.CreateZoomCombo());
    box_ = bar_.box;
    ASSERT_NE(box_, nullptr);
    frame_->RecalcLayout();
    frame_->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    if (frame_ && frame_->m_hWnd) frame_->DestroyWindow();
    PageViewHooks() = KPageViewHooks{};
  }
  // A page view in the frame, the box's current view; a new page stands at
  // the default custom zoom of 100%.
  KRQVPageClientItemView* OpenView() {
    auto* view = new KRQVPageClientItemView;
    if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 40, 600, 500}, frame_, AFX_IDW_PANE_FIRST, nullptr) ||
        view->CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr) != 0)
      return nullptr;
    box_->view = view;
    return view;
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (int i = 0; i < box_->GetCount(); ++i) {
      char text[32] = {};
      ::SendMessageA(box_->GetInnerCombo(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  std::string Shown() {
    const int at = box_->GetCurSel();
    return at < 0 ? std::string() : Entries()[static_cast<size_t>(at)];
  }
  // The selection moves to the entry (as the pointer passes over the
  // dropped list), then the choice is taken.
  void Choose(int entry, bool taken = true) {
    box_->SetCurSel(entry);
    Notify(CBN_SELCHANGE);
    if (taken) Notify(CBN_SELENDOK);
  }
  void Notify(WORD code) {
    bar_.SendMessage(WM_COMMAND, MAKEWPARAM(KZoomComboBox::kId, code), reinterpret_cast<LPARAM>(box_->m_hWnd));
  }
  // Types into the box's field (nothing for null) and presses Enter there.
  void Type(const char* text) {
    HWND field = ::GetWindow(box_->GetInnerCombo(), GW_CHILD);
    ASSERT_NE(field, nullptr);
    if (text) ::SetWindowTextA(field, text);
    MSG enter{field, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(box_->PreTranslateMessage(&enter)) << "Enter is the box's";
  }

  CFrameWnd* frame_ = nullptr;
  TestBar bar_;
  TestBox* box_ = nullptr;
};

TEST_F(ZoomBox, StartsDisabledOnFiftyAndFollowsTheActiveView) {
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Fit", "50%", "100%", "200%", "400%"}));
  EXPECT_EQ(Shown(), "50%");
  EXPECT_FALSE(box_->IsWindowEnabled());
  KRQVPageClientItemView* view = OpenView();
  ASSERT_NE(view, nullptr);
  view->OnActivateView(TRUE, view, nullptr);
  EXPECT_TRUE(box_->IsWindowEnabled());
  EXPECT_EQ(Shown(), "100%");
  EXPECT_EQ(box_->GetCount(), 5) << "the new page's custom 100% is the standard entry";
  view->SetZoomIndex(2);
  EXPECT_EQ(Shown(), "200%");
  EXPECT_EQ(box_->GetCount(), 5);
  view->OnActivateView(FALSE, nullptr, view);
  EXPECT_FALSE(box_->IsWindowEnabled());
}

// The last page view closing without a deactivation leaves the box with
// nothing to zoom: the bar's next update greys it.
TEST_F(ZoomBox, GreyOnceNoPageViewIsLeft) {
  KRQVPageClientItemView* view = OpenView();
  ASSERT_NE(view, nullptr);
  view->OnActivateView(TRUE, view, nullptr);
  bar_.OnUpdateCmdUI(frame_, FALSE);
  EXPECT_TRUE(box_->IsWindowEnabled());
  view->DestroyWindow();
  box_->view = nullptr;
  bar_.OnUpdateCmdUI(frame_, FALSE);
  EXPECT_FALSE(box_->IsWindowEnabled());
}

TEST_F(ZoomBox, ListChoicesZoomTheView) {
  KRQVPageClientItemView* view = OpenView();
  ASSERT_NE(view, nullptr);
  const struct {
    int entry, index;
  } cases[] = {{1, 0}, {3, 2}, {4, 3}, {0, KPageClientItemView::kZoomFit}, {2, 1}};
  for (const auto& c : cases) {
    Choose(c.entry);
    EXPECT_EQ(view->GetZoomIndex(), c.index) << c.entry;
    EXPECT_EQ(view->GetCustomZoom(), -1);
  }
  Choose(3, false);
  EXPECT_EQ(view->GetZoomIndex(), 1) << "passing over an entry zooms nothing";
}

// Typed numbers from 10 to 2500 become the view's custom zoom, shown as a
// sixth entry; others are not applied and the box shows the view's zoom.
TEST_F(ZoomBox, TypedPercentagesAreCheckedAndApplied) {
  KRQVPageClientItemView* view = OpenView();
  ASSERT_NE(view, nullptr);
  const struct {
    const char* typed;
    int custom;
    const char* shown;
  } cases[] = {{"75", 75, "75%"},   {"150%", 150, "150%"}, {"2501", 150, "150%"}, {"9", 150, "150%"},
               {"abc", 150, "150%"}, {"2500", 2500, "2500%"}, {"10", 10, "10%"}};
  for (const auto& c : cases) {
    Type(c.typed);
    EXPECT_EQ(view->GetCustomZoom(), c.custom) << c.typed;
    EXPECT_EQ(view->GetZoomIndex(), 6) << c.typed;
    EXPECT_EQ(Shown(), c.shown) << c.typed;
    EXPECT_EQ(box_->GetCount(), 6) << c.typed;
  }
  // Enter on the entry chosen changes nothing.
  Choose(3);
  ASSERT_EQ(view->GetZoomIndex(), 2);
  Type(nullptr);
  EXPECT_EQ(view->GetZoomIndex(), 2);
  EXPECT_EQ(view->GetCustomZoom(), -1);
}

// Leaving the box applies what was typed, not the text the field still
// shows while the list closes on a choice.
TEST_F(ZoomBox, LeavingTheBoxAppliesOnlyTypedText) {
  KRQVPageClientItemView* view = OpenView();
  ASSERT_NE(view, nullptr);
  HWND field = ::GetWindow(box_->GetInnerCombo(), GW_CHILD);
  ASSERT_NE(field, nullptr);
  auto leave = [&] { Notify(CBN_KILLFOCUS); };
  ::SetWindowTextA(field, "100%");
  Choose(1);
  leave();
  EXPECT_EQ(view->GetZoomIndex(), 0) << "the 50% chosen";
  ::SetWindowTextA(field, "80");
  Notify(CBN_EDITCHANGE);
  leave();
  EXPECT_EQ(view->GetZoomIndex(), 6);
  EXPECT_EQ(view->GetCustomZoom(), 80);
}

TEST_F(ZoomBox, HiddenWhileTheBarStandsUpright) {
  bar_.SetWindowPos(nullptr, 0, 0, 30, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_FALSE(box_->IsWindowVisible());
  bar_.SetWindowPos(nullptr, 0, 0, 400, 26, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(box_->IsWindowVisible());
  RECT slot{}, box{};
  bar_.GetItemRect(bar_.CommandToIndex(KZoomComboBox::kId), &slot);
  box_->GetWindowRect(&box);
  POINT corner{box.left, box.top};
  ::ScreenToClient(bar_.m_hWnd, &corner);
  box = RECT{corner.x, corner.y, corner.x + box.right - box.left, corner.y + box.bottom - box.top};
  EXPECT_EQ(box.left, slot.left);
  EXPECT_EQ(box.right - box.left, 60);
}

}  // namespace
