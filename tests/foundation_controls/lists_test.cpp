// The owner-drawn lists (colour box, line-thickness combo), the measurement
// slider and the toolbar registry, driven through their windows.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/CColorBox.h"
#include "foundation/CMeasurementSlider.h"
#include "foundation/KThicknC.h"
#include "foundation/KToolBar.h"
#include "foundation/SharedControlStrings.h"
#include "harness.h"
#include "platform/controls/commctrl.h"
#include "platform/core/uidriver.h"
#include "platform/core/wingdi.h"

using fc_test::At;
using fc_test::Parent;

namespace {

constexpr UINT kBox = 100;
constexpr UINT kThick = 101;
constexpr DWORD kOwnerList = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED;

// An item drawn on a white memory context of the given size.
struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

DRAWITEMSTRUCT ItemOn(HDC dc, HWND hwnd, int index, RECT r) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_COMBOBOX;
  dis.itemID = static_cast<UINT>(index);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  dis.rcItem = r;
  dis.itemData = static_cast<ULONG_PTR>(SendMessageA(hwnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
  return dis;
}

class Lists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent_.Make(320, 120));
    ASSERT_TRUE(box_.Create(kOwnerList, RECT{10, 10, 150, 200}, &parent_, kBox));
    ASSERT_TRUE(thick_.Create(kOwnerList, RECT{160, 10, 300, 200}, &parent_, kThick));
  }
  void TearDown() override { parent_.DestroyWindow(); }
  Parent parent_;
  CColorBox box_;
  KThicknC thick_;
};

TEST_F(Lists, ColorBoxStandardColorsAndSelection) {
  EXPECT_EQ(box_.GetSelectedColor(), kColorNone);  // nothing selected yet
  int index = -1;
  EXPECT_FALSE(box_.GetSelectedIndex(index));
  ASSERT_TRUE(box_.AddStandardColors());
  ASSERT_TRUE(box_.AddStandardColors());  // once only
  EXPECT_EQ(box_.GetCount(), 18);
  EXPECT_EQ(box_.GetCustomIndex(), 17);
  CString name;
  box_.SetSelection(0);
  ASSERT_TRUE(box_.GetSelectedName(name));
  EXPECT_STREQ(name, "\"(None)\"");

  // A named colour selects its item and leaves "(Custom)" alone.
  box_.SetChanged(FALSE);
  box_.SelectColor(RGB(255, 0, 0));
  EXPECT_EQ(box_.GetCurSel(), 3);
  EXPECT_TRUE(box_.IsChanged());
  EXPECT_EQ(box_.ItemAt(17)->colors[0], kColorNone);
  // Any other colour goes into "(Custom)".
  box_.SelectColor(RGB(1, 2, 3));
  EXPECT_EQ(box_.GetCurSel(), 17);
  EXPECT_EQ(box_.GetSelectedColor(), RGB(1, 2, 3));
  // None selects "(None)", never "(Custom)".
  box_.SelectColor(kColorNone);
  EXPECT_EQ(box_.GetCurSel(), 0);
  EXPECT_TRUE(box_.SelectName("Dk. Gray"));
  EXPECT_EQ(box_.GetSelectedColor(), RGB(128, 128, 128));
  EXPECT_FALSE(box_.SelectName("dk. gray"));  // names match with case
  EXPECT_EQ(box_.GetSelectedColor(7), kColorNone);

  // Emptied, it takes the standard set again; long names keep 23 characters.
  box_.ResetContent();
  EXPECT_EQ(box_.GetCount(), 0);
  box_.AddStandardColors();
  EXPECT_EQ(box_.GetCount(), 18);
  int added = box_.AddColor(RGB(9, 9, 9), "abcdefghijklmnopqrstuvwxyz1234");
  EXPECT_STREQ(box_.ItemAt(added)->name, "abcdefghijklmnopqrstuvw");
  COLORREF four[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 0, 0)};
  int bars = box_.AddFourColorItem(four, "Scheme", 7);
  EXPECT_TRUE(box_.IsFourColorItem(bars));
  EXPECT_EQ(box_.GetItemValue(bars), 7u);
  EXPECT_TRUE(box_.FindColor(RGB(9, 9, 9), index));
  EXPECT_EQ(index, added);
  EXPECT_FALSE(box_.FindColor(RGB(0, 0, 255), index) && index == bars);  // four-colour items are not found
  // Bad indexes read as nothing.
  EXPECT_EQ(box_.GetItemFlags(99), 0u);
  box_.SetItemValue(-1, 5);
  EXPECT_EQ(box_.ItemAt(-1), nullptr);
}

TEST_F(Lists, ColorBoxCustomFromTheListAsksOnceForAColour) {
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  box_.AddStandardColors();
  // The user picks "(Custom)" with the keyboard and cancels the dialog.
  driver.CommonDialog("color", {{"color", "255"}}, false);
  box_.SendMessage(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(box_.GetCurSel(), 17);
  ASSERT_EQ(driver.commonDialogs().size(), 1u);
  EXPECT_EQ(box_.GetSelectedColor(), kColorNone);
  EXPECT_TRUE(box_.IsChanged());
  // Up and back down: asked again, OK with a colour of its own.
  driver.CommonDialog("color", {{"color", std::to_string(RGB(10, 20, 30))}});
  box_.SendMessage(WM_KEYDOWN, VK_UP, 0);
  box_.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_EQ(driver.commonDialogs().size(), 2u);
  EXPECT_EQ(box_.GetSelectedColor(), RGB(10, 20, 30));
  // "(Custom)" with a colour: chosen again without the dialog.
  box_.SendMessage(WM_KEYDOWN, VK_UP, 0);
  box_.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(driver.commonDialogs().size(), 2u);
  // The parent heard every change.
  size_t changes = 0;
  for (auto& [id, code] : parent_.commands) changes += id == kBox && code == CBN_SELCHANGE;
  EXPECT_GE(changes, 5u);
  // The right-button menu's "Custom Color..." asks too; a colour equal to a
  // named one selects that item.
  driver.ChooseMenuCommand(1032);
  driver.CommonDialog("color", {{"color", std::to_string(RGB(0, 0, 255))}});
  box_.SendMessage(WM_RBUTTONUP, 0, At(5, 5));
  for (MSG msg; PeekMessageA(&msg, box_.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE);) DispatchMessageA(&msg);
  ASSERT_EQ(driver.popupMenus().size(), 1u);
  EXPECT_EQ(GetMenuItemCount(driver.popupMenus()[0].menu), -1);  // gone after tracking
  EXPECT_EQ(box_.GetCurSel(), 6);
}

// In the dropped list, moving onto "(Custom)" does not ask; leaving the list
// with Esc does not either; taking it asks once, also when cancelled.
TEST_F(Lists, ColorBoxDroppedListAsksOnceAsCustomIsTaken) {
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  box_.AddStandardColors();
  box_.SetSelection(3);
  for (int vk : {0x73 /* F4 */, VK_END, VK_ESCAPE}) box_.SendMessage(WM_KEYDOWN, vk, 0);
  EXPECT_EQ(box_.GetCurSel(), 3);
  EXPECT_TRUE(driver.commonDialogs().empty());
  driver.CommonDialog("color", {{"color", "255"}}, false);
  for (int vk : {0x73, VK_END, VK_RETURN}) box_.SendMessage(WM_KEYDOWN, vk, 0);
  EXPECT_EQ(box_.GetCurSel(), 17);
  EXPECT_EQ(driver.commonDialogs().size(), 1u);
  EXPECT_EQ(box_.GetSelectedColor(), kColorNone);
}

TEST_F(Lists, ThicknessComboItemsAndDrawing) {
  ASSERT_TRUE(thick_.AddStandardItems());
  EXPECT_EQ(thick_.GetSelectedThickness(), -1);
  EXPECT_EQ(thick_.SelectThickness(2), 1);
  EXPECT_EQ(thick_.GetSelectedThickness(), 2);
  EXPECT_EQ(thick_.SelectThickness(4), -1);  // none: selection unchanged
  EXPECT_EQ(thick_.GetCurSel(), 1);
  int none = thick_.AddItemById(5, kStrThicknessNone);

  // 104 pixels wide (100 inside): the name starts 30 pixels in, the line is 28 long.
  Canvas canvas(104, 20);
  RECT r{0, 0, 104, 20};
  DRAWITEMSTRUCT dis = ItemOn(canvas.dc, thick_.m_hWnd, 2, r);
  thick_.DrawItem(&dis);
  COLORREF line = GetSysColor(COLOR_3DDKSHADOW);
  for (int x = 4; x < 2 + 27; ++x) EXPECT_EQ(GetPixel(canvas.dc, x, 10), line) << x;
  EXPECT_EQ(GetPixel(canvas.dc, 2 + 30, 10), RGB(255, 255, 255));
  // "(none)" shows its name and no line.
  Canvas blank(104, 20);
  dis = ItemOn(blank.dc, thick_.m_hWnd, none, r);
  thick_.DrawItem(&dis);
  for (int x = 2; x < 30; ++x) EXPECT_NE(GetPixel(blank.dc, x, 10), line) << x;
  // Nothing selected: only the colours are set, nothing is drawn.
  Canvas empty(104, 20);
  dis = ItemOn(empty.dc, thick_.m_hWnd, -1, r);
  dis.itemData = static_cast<ULONG_PTR>(-1);
  thick_.DrawItem(&dis);
  EXPECT_EQ(GetPixel(empty.dc, 50, 10), RGB(255, 255, 255));
}

TEST_F(Lists, PictureOfBothLists) {
  box_.AddStandardColors();
  box_.SelectColor(RGB(255, 0, 0));
  thick_.AddStandardItems();
  thick_.SelectThickness(3);
  fc_test::CheckPicture(parent_.m_hWnd, "color_and_thickness");
}

// The measurement slider.

class Slider : public ::testing::Test {
 protected:
  // Passes the edit's changes back to the slider, as its owners do.
  class Owner : public Parent {
   public:
    CMeasurementSlider* slider = nullptr;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
      if (slider && HIWORD(wParam) == EN_CHANGE) slider->UpdatePositionFromEdit();
      return Parent::OnCommand(wParam, lParam);
    }
  };
  void SetUp() override {
    ASSERT_TRUE(owner_.Make(300, 100));
    ASSERT_TRUE(slider_.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, RECT{10, 10, 200, 40}, &owner_, 200));
    ASSERT_TRUE(edit_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{210, 10, 290, 32}, &owner_, 201));
    slider_.SetRange(10, 2500);
    slider_.SetLineSize(5);
    slider_.SetPageSize(25);
    slider_.SetFormat("%.0f%s");
    slider_.SetUnitText("%");
    owner_.slider = &slider_;
  }
  void TearDown() override { owner_.DestroyWindow(); }
  int Type(const char* text) {
    edit_.SetWindowText(text);  // EN_CHANGE: the owner updates the slider
    return slider_.GetPos();
  }
  Owner owner_;
  CMeasurementSlider slider_;
  CEdit edit_;
};

TEST_F(Slider, ShowsTheValueAndTakesTypedValues) {
  slider_.SetPos(150);
  slider_.SetEdit(&edit_);
  CString text;
  edit_.GetWindowText(text);
  EXPECT_STREQ(text, "150%");
  slider_.m_nSpecialPosition = 150;
  slider_.m_strSpecial = "Fit";
  slider_.UpdateEditFromPosition();
  edit_.GetWindowText(text);
  EXPECT_STREQ(text, "Fit");
  slider_.m_nSpecialPosition = -32767;

  struct Case {
    const char* typed;
    int position;
    int maximum;
  };
  const Case kCases[] = {{"3000", 3000, 3000}, {"3001", 3001, 3250}, {"  40  ", 40, 3250}, {"12.9", 12, 3250}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Type(c.typed), c.position);
    EXPECT_EQ(slider_.GetRangeMax(), c.maximum);
  }
  slider_.SetRangeMin(-100);
  EXPECT_EQ(Type("-3.7"), -3);
  EXPECT_EQ(Type("many"), 0);  // not a number
  EXPECT_TRUE(slider_.IsChanged());
  // A step of 0 never grows the range.
  slider_.SetStep(0);
  EXPECT_EQ(Type("9000"), 3250);
}

TEST_F(Slider, UpdatingOneSideDoesNotMoveTheOther) {
  // 3 steps of 1.5 show as "4" (4.5 rounded); were the edit read back, the
  // slider would move to 2.
  slider_.SetScale(1.5);
  slider_.SetFormat("%.0f");
  slider_.SetRange(0, 100);
  slider_.SetPos(3);
  slider_.SetEdit(&edit_);
  CString text;
  edit_.GetWindowText(text);
  EXPECT_STREQ(text, "4");
  EXPECT_EQ(slider_.GetPos(), 3);
  // A format of another shape prints the default way; a zero scale gives 0.
  slider_.SetFormat("%s%d");
  slider_.UpdateEditFromPosition();
  edit_.GetWindowText(text);
  EXPECT_STREQ(text, "4.500000%");
  slider_.SetScale(0);
  EXPECT_EQ(Type("50"), 0);
  // Scrolling marks it changed.
  slider_.SetChanged(FALSE);
  slider_.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_TRUE(slider_.IsChanged());
}

// The toolbar registry.

TEST(ToolbarRegistry, HoldersAreNamedAfterTheirBars) {
  fc_test::Init();
  CFrameWnd* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 500, 300}));
  frame->EnableDocking(CBRS_ALIGN_ANY);
  static const UINT kIds[] = {1, 2, 3};
  auto make = [&](CToolBar& bar, const char* text, UINT id) {
    ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0), id));
    bar.SetButtons(kIds, 3);
    bar.SetWindowText(text);
    bar.EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(&bar);
  };
  auto* macro = new KToolBar;
  KToolBar empty;
  KToolBar other;
  KCToolBar recording;
  make(*macro, "Macro", 0xE810);
  make(empty, "", 0xE811);
  make(other, "Other", 0xE812);
  make(recording, "Recording", 0xE813);
  ASSERT_EQ(KToolBar::Registry().size(), 3u);

  frame->FloatControlBar(macro, CPoint(100, 100));
  CString title;
  macro->GetDockingFrame()->GetWindowText(title);
  EXPECT_STREQ(title, "Macro");
  // A second bar in the same floating frame: both named, in registry order.
  auto* mini = static_cast<CMiniDockFrameWnd*>(macro->GetDockingFrame());
  frame->FloatControlBar(&other, CPoint(300, 300));
  mini->m_wndDockBar.DockControlBar(&empty);
  mini->RecalcLayout();
  mini->GetWindowText(title);
  EXPECT_STREQ(title, "Macro & ");  // the empty text still adds the separator
  // Bars in other holders stay apart; a plain toolbar is not registered.
  other.GetDockingFrame()->GetWindowText(title);
  EXPECT_STREQ(title, "Other");
  // Destroyed bars leave the registry and the next move names without them.
  delete macro;
  EXPECT_EQ(KToolBar::Registry().size(), 2u);
  empty.MoveWindow(1, 0, 30, 22);
  mini->GetWindowText(title);
  EXPECT_STREQ(title, "");
  frame->DestroyWindow();
}

}  // namespace
