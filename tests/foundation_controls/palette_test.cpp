// The colour palette popup: its layouts, keys, mouse and the change commands
// of its later cells, run through its window's messages.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/CColorPalette.h"
#include "harness.h"
#include "platform/core/uidriver.h"
#include "platform/core/wingdi.h"

using fc_test::At;

namespace {

// The main window: answers the palette's questions with a description and
// records colour changes.
class Supplier : public CWnd {
 public:
  PaletteDescription description;
  bool answers = true;
  std::map<int, COLORREF> changes;
  // A press opens this palette, as a toolbar's colour button does.
  CColorPalette* opens = nullptr;
  int picked = -2;
  // Who held the mouse when a WM_APP arrived.
  HWND captureSeen = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_APP) {
      captureSeen = ::GetCapture();
      return 0;
    }
    if (message == WM_LBUTTONDOWN && opens) {
      picked = opens->Popup(this, CPoint(100, 100), -1);
      return 0;
    }
    if (message == WM_PALETTE_DESCRIBE) {
      if (!answers) return 0;
      *reinterpret_cast<PaletteDescription*>(lParam) = description;
      return 1;
    }
    if (message == WM_PALETTE_CHANGECOLOR) {
      changes[static_cast<int>(wParam)] = static_cast<COLORREF>(lParam);
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class Palette : public ::testing::Test {
 protected:
  void SetUp() override {
    fc_test::Init();
    ASSERT_TRUE(main_.CreateEx(0, AfxRegisterWndClass(0), "main", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr));
    app_.m_pMainWnd = &main_;
    for (int i = 0; i < 90; ++i) colors_[i] = RGB(i * 2, 255 - i * 2, (i * 37) % 256);
    main_.description.count = 90;
    main_.description.colors = colors_;
    main_.description.columns = 8;
    main_.description.firstRowCells = 2;
    main_.description.stamp = 1;
  }
  void TearDown() override {
    app_.m_pMainWnd = nullptr;
    palette_.DestroyWindow();
    main_.DestroyWindow();
    platform::SetKeyState(VK_LBUTTON, false);
  }
  // Makes the window with a first popup that ends at once (nothing queued).
  void Open() { EXPECT_EQ(palette_.Popup(&main_, CPoint(100, 100), -1), -1); }
  void Post(UINT message, WPARAM wParam, LPARAM lParam = 0) { PostMessageA(palette_.m_hWnd, message, wParam, lParam); }
  POINT CellCentre(int i) {
    const RECT& r = palette_.GetCell(i).rect;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  CWinApp app_{"palette"};
  Supplier main_;
  COLORREF colors_[110];
  CColorPalette palette_;
};

TEST_F(Palette, BuiltInLayout) {
  main_.answers = false;
  Open();
  ASSERT_EQ(palette_.GetCount(), 80);
  EXPECT_EQ(palette_.GetColor(0), RGB(4, 0, 0));
  EXPECT_EQ(palette_.GetColor(63), RGB(0, 28, 4));
  EXPECT_EQ(palette_.GetColor(8 * 4 + 3), RGB(80, 80, 80));
  EXPECT_EQ(palette_.GetColor(64), RGB(0, 0, 0));
  EXPECT_EQ(palette_.GetColor(65), RGB(32, 224, 0));
  EXPECT_EQ(palette_.GetColor(78), RGB(224, 32, 224));
  EXPECT_EQ(palette_.GetColor(79), RGB(0, 0, 224));
  EXPECT_EQ(palette_.GetCell(72).rect.top, 138);
  EXPECT_EQ(palette_.GetPopupRect().Width(), 148);
  EXPECT_EQ(palette_.GetColor(80), RGB(255, 255, 255));  // outside: white
  EXPECT_EQ(palette_.GetColor(-1), RGB(255, 255, 255));
  EXPECT_EQ(palette_.FindColor(RGB(80, 80, 80)), 35);
  CString tip;
  ASSERT_TRUE(palette_.GetTipText(35, tip));
  EXPECT_STREQ(tip, "RGB: (80, 80, 80)");
  EXPECT_FALSE(palette_.GetTipText(80, tip));
}

TEST_F(Palette, ReportLayoutAndBadDescriptions) {
  Open();
  ASSERT_EQ(palette_.GetCount(), 90);
  EXPECT_EQ(palette_.GetCell(0).rect.right - palette_.GetCell(0).rect.left, 52);
  EXPECT_EQ(palette_.GetCell(1).rect.left, 4 + 52);
  CRect w = palette_.GetPopupRect();
  EXPECT_EQ(w.Width(), 120);
  EXPECT_EQ(w.Height(), 172 + GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(palette_.HitTest(CPoint(CellCentre(10).x, CellCentre(10).y)), 10);
  // Neighbouring grid cells overlap by a pixel: the lower index wins.
  const RECT& a = palette_.GetCell(2).rect;
  EXPECT_EQ(palette_.HitTest(CPoint(a.right - 1, a.top + 3)), 2);
  // Cells point at the supplier's colours.
  colors_[40] = RGB(1, 2, 3);
  EXPECT_EQ(palette_.GetColor(40), RGB(1, 2, 3));

  struct Case {
    int count, columns, firstRow;
  };
  // Each is ignored: the layout stays.
  const Case kBad[] = {{1, 8, 1}, {257, 8, 1}, {90, 0, 2}, {90, 8, 0}, {90, 8, 91}, {90, 8, -1}};
  for (const Case& c : kBad) {
    PaletteDescription d = main_.description;
    d.count = c.count;
    d.columns = c.columns;
    d.firstRowCells = c.firstRow;
    palette_.Configure(d);
    EXPECT_EQ(palette_.GetCount(), 90) << c.count << " " << c.columns << " " << c.firstRow;
  }
  // No first row at all: a grid only.
  PaletteDescription grid = main_.description;
  grid.count = 80;
  grid.firstRowCells = 0;
  palette_.Configure(grid);
  ASSERT_EQ(palette_.GetCount(), 80);
  EXPECT_EQ(palette_.GetCell(0).rect.top, 4);
  EXPECT_EQ(palette_.GetCell(79).rect.top, 4 + 9 * 13);
}

TEST_F(Palette, KeysWalkAndPick) {
  Open();
  struct Case {
    int from;
    std::vector<WPARAM> keys;
    int picked;
  };
  const Case kCases[] = {
      {0, {VK_DOWN, VK_RETURN}, 2},   {1, {VK_DOWN, VK_RETURN}, 2},   {5, {VK_UP, VK_RETURN}, 0},
      {9, {VK_UP, VK_RETURN}, 0},     {1, {VK_UP, VK_RETURN}, 89},    {10, {VK_UP, VK_RETURN}, 2},
      {2, {VK_LEFT, VK_RETURN}, 2},   {9, {VK_RIGHT, VK_RETURN}, 9},  {89, {VK_TAB, VK_RETURN}, 0},
      {0, {VK_PRIOR, VK_RETURN}, 89}, {30, {VK_HOME, VK_RETURN}, 0},  {30, {VK_END, VK_SPACE, VK_RETURN}, 89},
      {84, {VK_DOWN, VK_RETURN}, 84}, {3, {VK_ESCAPE}, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.from);
    for (WPARAM k : c.keys) Post(WM_KEYDOWN, k);
    COLORREF got = 0xABCDEF;
    EXPECT_EQ(palette_.Popup(&main_, CPoint(100, 100), c.from, &got), c.picked);
    EXPECT_EQ(got, c.picked >= 0 ? colors_[c.picked] : 0xABCDEF);
    EXPECT_FALSE(palette_.IsRunning());
  }
}

TEST_F(Palette, MouseReleaseAndClicks) {
  Open();
  // Opened with the button held: releasing on a cell picks it.
  platform::SetKeyState(VK_LBUTTON, true);
  POINT c = CellCentre(20);
  Post(WM_MOUSEMOVE, 0, At(c.x, c.y));
  Post(WM_LBUTTONUP, 0, At(c.x, c.y));
  EXPECT_EQ(palette_.Popup(&main_, CPoint(100, 100), -1), 20);
  // Released over empty space: later clicks only select, Enter closes.
  CRect client;
  palette_.GetClientRect(&client);
  Post(WM_LBUTTONUP, 0, At(client.right - 1, client.bottom - 1));
  POINT d = CellCentre(33);
  Post(WM_MOUSEMOVE, 0, At(d.x, d.y));
  Post(WM_LBUTTONDOWN, MK_LBUTTON, At(d.x, d.y));
  Post(WM_LBUTTONUP, 0, At(d.x, d.y));
  Post(WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(palette_.Popup(&main_, CPoint(100, 100), -1), 33);
  platform::SetKeyState(VK_LBUTTON, false);
  // A press outside closes with nothing.
  Post(WM_LBUTTONDOWN, MK_LBUTTON, At(client.right + 50, 10));
  EXPECT_EQ(palette_.Popup(&main_, CPoint(100, 100), 4), -1);
}

// The button is held as the press that opens the palette found it: by the
// time that press is handled, a quick click's release may have been read
// already. Released over the owner, the palette stays and a click on a
// cell picks it.
TEST_F(Palette, OpenedByAQuickClickIsOpenedWithTheButtonHeld) {
  Open();
  main_.opens = &palette_;
  platform::SetAsyncKeyState(VK_LBUTTON, true);
  PostMessageA(main_.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  platform::SetAsyncKeyState(VK_LBUTTON, false);
  POINT owner{5, 5};
  ::ClientToScreen(main_.m_hWnd, &owner);
  ::ScreenToClient(palette_.m_hWnd, &owner);
  Post(WM_LBUTTONUP, 0, At(owner.x, owner.y));
  POINT c = CellCentre(12);
  Post(WM_LBUTTONDOWN, MK_LBUTTON, At(c.x, c.y));
  Post(WM_LBUTTONUP, 0, At(c.x, c.y));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, main_.m_hWnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  DispatchMessageA(&msg);
  EXPECT_EQ(main_.picked, 12);
}

// While open the palette holds the mouse, so a press anywhere reaches it;
// it lets go when it closes.
TEST_F(Palette, HoldsTheMouseWhileOpen) {
  Open();
  PostMessageA(main_.m_hWnd, WM_APP, 0, 0);
  Post(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(palette_.Popup(&main_, CPoint(100, 100), -1), -1);
  EXPECT_EQ(main_.captureSeen, palette_.m_hWnd);
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(Palette, DraggedByItsCaption) {
  Open();
  CRect before;
  palette_.GetWindowRect(&before);
  palette_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, -5));
  palette_.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(30, 5));
  palette_.SendMessage(WM_LBUTTONUP, 0, At(30, 5));
  CRect after;
  palette_.GetWindowRect(&after);
  EXPECT_EQ(after.left, before.left + 20);
  EXPECT_EQ(after.top, before.top + 10);
  EXPECT_EQ(after.Width(), before.Width());
}

TEST_F(Palette, OpensInsideTheScreenAndFollowsTheStamp) {
  Open();
  palette_.Popup(&main_, CPoint(GetSystemMetrics(SM_CXSCREEN) - 10, 100), -1);
  EXPECT_EQ(palette_.GetPopupRect().left, GetSystemMetrics(SM_CXSCREEN) - 10 - 120);
  palette_.Popup(&main_, CPoint(50, GetSystemMetrics(SM_CYSCREEN) - 10), -1);
  EXPECT_EQ(palette_.GetPopupRect().bottom, GetSystemMetrics(SM_CYSCREEN) - 10);
  // The same stamp: the supplier's new array is not taken.
  COLORREF other[90];
  for (auto& c : other) c = RGB(9, 9, 9);
  main_.description.colors = other;
  palette_.Popup(&main_, CPoint(100, 100), -1);
  EXPECT_EQ(palette_.GetColor(5), colors_[5]);
  // A new stamp with the same count only points the cells at it.
  main_.description.stamp = 2;
  palette_.Popup(&main_, CPoint(100, 100), -1);
  EXPECT_EQ(palette_.GetColor(5), RGB(9, 9, 9));
  EXPECT_EQ(palette_.GetPopupRect().Width(), 120);
}

TEST_F(Palette, ChangingALaterCellOnAShortPalette) {
  // 96 cells: the colour dialog's custom colours past the last cell are
  // white and never written back.
  main_.description.count = 96;
  main_.description.columns = 2;
  main_.description.firstRowCells = 2;
  for (int i = 90; i < 96; ++i) colors_[i] = RGB(i, i, i);
  Open();
  ASSERT_EQ(palette_.GetCount(), 96);
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  driver.ChooseMenuCommand(2343);
  // The user changes custom colour 0 (cell 90) and 10 (no such cell) and
  // picks a colour for cell 92.
  driver.CommonDialog("color", {{"color", std::to_string(RGB(1, 1, 1))},
                                {"custom0", std::to_string(RGB(200, 0, 0))},
                                {"custom10", std::to_string(RGB(200, 0, 10))}});
  POINT c = CellCentre(92);
  Post(WM_RBUTTONDOWN, MK_RBUTTON, At(c.x, c.y));
  EXPECT_EQ(palette_.Popup(&main_, CPoint(100, 100), -1), -1);
  ASSERT_EQ(driver.commonDialogs().size(), 1u);
  const auto& asked = driver.commonDialogs()[0].fields;
  EXPECT_EQ(asked.at("custom5"), std::to_string(RGB(95, 95, 95)));
  EXPECT_EQ(asked.at("custom6"), std::to_string(RGB(255, 255, 255)));  // past the last cell
  EXPECT_EQ(main_.changes, (std::map<int, COLORREF>{{90, RGB(200, 0, 0)}, {92, RGB(1, 1, 1)}}));
  // A cell before 90 has no menu.
  Post(WM_RBUTTONDOWN, MK_RBUTTON, At(CellCentre(40).x, CellCentre(40).y));
  palette_.Popup(&main_, CPoint(100, 100), -1);
  EXPECT_EQ(driver.popupMenus().size(), 1u);
}

TEST_F(Palette, Picture) {
  Open();
  Post(WM_KEYDOWN, VK_DOWN);
  palette_.Popup(&main_, CPoint(0, 0), 12);
  palette_.ShowWindow(SW_SHOWNA);
  fc_test::CheckPicture(palette_.m_hWnd, "palette");
}

}  // namespace
