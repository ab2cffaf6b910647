// The property sheet's tabs: a click or Ctrl+Tab / Ctrl+Page Down turns the
// page unless the active page refuses to go.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/afx/afxdlgs.h"
#include "platform/afx/afxwin.h"
#include "platform/controls/commctrl.h"
#include "platform/core/mapwindow.h"
#include "platform/core/resources.h"

namespace {

constexpr UINT kNamesPage = 401;  // an edit field
constexpr UINT kScalePage = 402;  // two radio buttons

// A page's template: a child dialog of the given size and controls.
platform::DialogTemplate PageTemplate(const char* caption, short cx, short cy,
                                      std::vector<platform::DialogTemplate::Item> items) {
  platform::DialogTemplate page;
  page.caption = caption;
  page.style = WS_CHILD;
  page.cx = cx;
  page.cy = cy;
  page.items = std::move(items);
  return page;
}

// A resource module holding two pages under kNamesPage and kScalePage.
HINSTANCE TwoPageModule(const char* name, platform::DialogTemplate first, platform::DialogTemplate second) {
  HINSTANCE m = platform::CreateResourceModule(name);
  platform::AddDialog(m, MAKEINTRESOURCEA(kNamesPage), std::move(first));
  platform::AddDialog(m, MAKEINTRESOURCEA(kScalePage), std::move(second));
  return m;
}

HINSTANCE PageModule() {
  static HINSTANCE mod = TwoPageModule(
      "sheet-pages.test",
      PageTemplate("Names", 180, 80, {{"Edit", "", 2001, WS_TABSTOP | WS_VISIBLE | WS_BORDER, 0, 7, 7, 80, 12}}),
      PageTemplate("Scale", 180, 80,
                   {{"Button", "&Linear", 2101, WS_TABSTOP | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 0, 7, 7, 60, 10},
                    {"Button", "&Log", 2102, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 7, 20, 60, 10}}));
  return mod;
}

class Page : public CPropertyPage {
 public:
  explicit Page(UINT id) : CPropertyPage(id) {}
  bool refuse = false;
  int shown = 0;
  int check = 0;  // a radio button of the Scale page to check as it is made
  BOOL OnInitDialog() override {
    BOOL result = CPropertyPage::OnInitDialog();
    if (check) ::CheckRadioButton(m_hWnd, 2101, 2102, check);
    return result;
  }
  BOOL OnKillActive() override { return refuse ? FALSE : CPropertyPage::OnKillActive(); }
  BOOL OnSetActive() override {
    ++shown;
    return CPropertyPage::OnSetActive();
  }
};

class PropertySheetTabs : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxWinInit();
    oldResources_ = AfxGetResourceHandle();
    AfxSetResourceHandle(PageModule());
    sheet_.AddPage(&names_);
    sheet_.AddPage(&scale_);
    ASSERT_TRUE(sheet_.Create());
    tabs_ = sheet_.GetTabControl();
    ASSERT_TRUE(tabs_);
    ASSERT_EQ(::SendMessageA(tabs_, TCM_GETITEMCOUNT, 0, 0), 2);
  }
  void TearDown() override {
    platform::SetKeyState(VK_CONTROL, false);
    platform::SetKeyState(VK_SHIFT, false);
    sheet_.DestroyWindow();
    AfxSetResourceHandle(oldResources_);
  }
  void ClickTab(int i) {
    RECT r{};
    ASSERT_TRUE(::SendMessageA(tabs_, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
    ::SendMessageA(tabs_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    ::SendMessageA(tabs_, WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // The sheet shows page i alone, its tab selected and the focus in it.
  void ExpectOn(int i) {
    Page* on = i == 0 ? &names_ : &scale_;
    Page* off = i == 0 ? &scale_ : &names_;
    EXPECT_EQ(sheet_.GetActiveIndex(), i);
    EXPECT_EQ(::SendMessageA(tabs_, TCM_GETCURSEL, 0, 0), i);
    EXPECT_TRUE(on->IsWindowVisible());
    EXPECT_TRUE(!off->m_hWnd || !off->IsWindowVisible());
    EXPECT_TRUE(::IsChild(on->m_hWnd, ::GetFocus()));
  }

  Page names_{kNamesPage}, scale_{kScalePage};
  CPropertySheet sheet_{"Plot Options"};
  HWND tabs_ = nullptr;
  HINSTANCE oldResources_ = nullptr;
};

// A sheet is centred as a dialog is (on the screen, without an owner), its
// caption within reach; its pages sit in the tab control's display area.
TEST_F(PropertySheetTabs, TheSheetIsCentredWithItsPagesInTheTabControl) {
  RECT r{};
  ASSERT_TRUE(::GetWindowRect(sheet_.m_hWnd, &r));
  EXPECT_GT(r.top, 0);
  EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  ClickTab(1);  // a page made after the sheet moved
  for (Page* page : {&names_, &scale_}) {
    RECT display{}, placed{};
    ::GetWindowRect(tabs_, &display);
    ::SendMessageA(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    ::GetWindowRect(page->m_hWnd, &placed);
    EXPECT_EQ(placed.left, display.left);
    EXPECT_EQ(placed.top, display.top);
  }
}

// The sheet opens with the focus on the active page's first tab stop, so that
// typing goes to the page and not to the tab strip.
TEST_F(PropertySheetTabs, TheSheetOpensWithTheFocusInTheActivePage) {
  HWND edit = ::GetDlgItem(names_.m_hWnd, 2001);
  ASSERT_TRUE(edit);
  EXPECT_EQ(::GetFocus(), edit);
  sheet_.DestroyWindow();
  CPropertySheet second{"Plot Options", nullptr, 1};
  Page names{kNamesPage}, scale{kScalePage};
  second.AddPage(&names);
  second.AddPage(&scale);
  ASSERT_TRUE(second.Create());
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(scale.m_hWnd, 2101));
  second.DestroyWindow();
  // A group of radio buttons takes the keyboard at its checked button.
  CPropertySheet third{"Plot Options", nullptr, 1};
  Page names3{kNamesPage}, scale3{kScalePage};
  scale3.check = 2102;
  third.AddPage(&names3);
  third.AddPage(&scale3);
  ASSERT_TRUE(third.Create());
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(scale3.m_hWnd, 2102));
  third.DestroyWindow();
}

TEST_F(PropertySheetTabs, AClickOnATabTurnsThePageUnlessTheActiveOneRefuses) {
  ClickTab(1);
  ExpectOn(1);
  EXPECT_EQ(scale_.shown, 1);
  ClickTab(0);
  ExpectOn(0);

  names_.refuse = true;  // its data do not check
  ClickTab(1);
  EXPECT_EQ(sheet_.GetActiveIndex(), 0);
  EXPECT_EQ(::SendMessageA(tabs_, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(names_.IsWindowVisible());
  EXPECT_FALSE(scale_.IsWindowVisible());
}

// With the keyboard on the tabs, the arrows turn the pages and the keyboard
// stays on the tabs, so that the next arrow turns the next page.
TEST_F(PropertySheetTabs, ArrowsOnTheTabsTurnPagesAndKeepTheKeyboard) {
  ::SetFocus(tabs_);
  ASSERT_EQ(::GetFocus(), tabs_);
  for (auto [key, page] : {std::pair{VK_RIGHT, 1}, std::pair{VK_LEFT, 0}, std::pair{VK_END, 1}}) {
    MSG m{tabs_, WM_KEYDOWN, static_cast<WPARAM>(key), 0, 0, {0, 0}};
    EXPECT_TRUE(::IsDialogMessageA(sheet_.m_hWnd, &m));
    EXPECT_EQ(sheet_.GetActiveIndex(), page);
    EXPECT_TRUE((page ? scale_ : names_).IsWindowVisible());
    EXPECT_EQ(::GetFocus(), tabs_);
  }
  // A click on a tab while the tabs have the keyboard keeps it there too.
  ClickTab(0);
  EXPECT_EQ(sheet_.GetActiveIndex(), 0);
  EXPECT_EQ(::GetFocus(), tabs_);
}

TEST_F(PropertySheetTabs, CtrlTabAndCtrlPageKeysTurnPagesFromAnywhereInTheSheet) {
  platform::SetKeyState(VK_CONTROL, true);
  struct Case {
    int key;
    bool shift;
    int page;
  } cases[] = {{VK_TAB, false, 1}, {VK_TAB, false, 0},  {VK_NEXT, false, 1},
               {VK_PRIOR, false, 0}, {VK_TAB, true, 1}, {VK_PRIOR, false, 0}};
  HWND from = sheet_.GetDlgItem(IDOK)->m_hWnd;  // first from a sheet button, then from inside the page
  for (const Case& c : cases) {
    platform::SetKeyState(VK_SHIFT, c.shift);
    MSG m{from, WM_KEYDOWN, static_cast<WPARAM>(c.key), 0, 0, {0, 0}};
    EXPECT_TRUE(::IsDialogMessageA(sheet_.m_hWnd, &m));
    ExpectOn(c.page);
    from = ::GetFocus();
  }

  // The Tab character that comes with Ctrl+Tab is not typed into the edit
  // the key left (it changed the page's text).
  ASSERT_EQ(sheet_.GetActiveIndex(), 0);
  HWND edit = names_.GetDlgItem(2001)->m_hWnd;
  ::SetWindowTextA(edit, "Ada");
  ::SetFocus(edit);
  constexpr LPARAM kTabScan = 1 | (23L << 16);
  ::PostMessageA(edit, WM_CHAR, '\t', kTabScan);
  MSG ctrlTab{edit, WM_KEYDOWN, VK_TAB, kTabScan, 0, {0, 0}};
  EXPECT_TRUE(::IsDialogMessageA(sheet_.m_hWnd, &ctrlTab));
  for (MSG q; ::PeekMessageA(&q, nullptr, 0, 0, PM_REMOVE);) ::DispatchMessageA(&q);
  char text[16] = {};
  ::GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "Ada");
  ExpectOn(1);
  MSG back{::GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_TRUE(::IsDialogMessageA(sheet_.m_hWnd, &back));
  ExpectOn(0);

  // A page that refuses to go keeps the sheet on it; the key is still taken.
  platform::SetKeyState(VK_SHIFT, false);
  names_.refuse = true;
  MSG m{::GetFocus(), WM_KEYDOWN, VK_NEXT, 0, 0, {0, 0}};
  EXPECT_TRUE(::IsDialogMessageA(sheet_.m_hWnd, &m));
  EXPECT_EQ(sheet_.GetActiveIndex(), 0);

  // Without Ctrl, Tab is the dialog's own: the page stays.
  platform::SetKeyState(VK_CONTROL, false);
  names_.refuse = false;
  MSG tab{::GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  ::IsDialogMessageA(sheet_.m_hWnd, &tab);
  EXPECT_EQ(sheet_.GetActiveIndex(), 0);
}

// A page as large as the program's largest: the tab control grows to hold
// it, whatever the tab row's height and the frame's margins come to in the
// dialog font, and the buttons move below it. Every page and each of its
// controls lies inside the tab's display area, the buttons inside the sheet,
// and the grown sheet is centred.
TEST(PropertySheetSize, TheTabControlHoldsTheLargestPage) {
  AfxWinInit();
  HINSTANCE oldResources = AfxGetResourceHandle();
  static HINSTANCE module = TwoPageModule(
      "sheet-large-page.test",
      PageTemplate("System", 305, 190,
                   {{"Button", "&Novice prompting", 2201, WS_TABSTOP | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 7, 7, 110, 10},
                    {"Button", "Bro&wse...", 2202, WS_TABSTOP | WS_VISIBLE, 0, 255, 176, 50, 14}}),  // to the corner
      PageTemplate("Page", 290, 190, {{"Edit", "", 2301, WS_TABSTOP | WS_VISIBLE | WS_BORDER, 0, 7, 176, 283, 14}}));
  AfxSetResourceHandle(module);
  Page large{kNamesPage}, small{kScalePage};
  CPropertySheet sheet{"Options"};
  sheet.m_dwFlags |= PSH_HASHELP;
  sheet.AddPage(&large);
  sheet.AddPage(&small);
  ASSERT_TRUE(sheet.Create());
  HWND tab = sheet.GetTabControl();
  ASSERT_TRUE(tab);
  RECT area{};  // on the screen, as every window's rectangle
  ::GetWindowRect(tab, &area);
  const RECT frame = area;
  ::SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  auto inside = [](const RECT& r, const RECT& in) {
    return r.left >= in.left && r.top >= in.top && r.right <= in.right && r.bottom <= in.bottom;
  };
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(sheet.SetActivePage(index));
    CPropertyPage* page = sheet.GetPage(index);
    RECT placed{};
    ::GetWindowRect(page->m_hWnd, &placed);
    EXPECT_TRUE(inside(placed, area)) << placed.right << "," << placed.bottom << " beyond " << area.right << ","
                                      << area.bottom;
    for (HWND child = ::GetWindow(page->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      RECT r{};
      ::GetWindowRect(child, &r);
      EXPECT_TRUE(inside(r, area)) << ::GetDlgCtrlID(child) << " at " << r.right << "," << r.bottom << " beyond "
                                   << area.right << "," << area.bottom;
    }
  }
  RECT client{};
  ::GetClientRect(sheet.m_hWnd, &client);
  ::MapWindowPoints(sheet.m_hWnd, nullptr, reinterpret_cast<LPPOINT>(&client), 2);
  for (int id : {IDOK, IDCANCEL, static_cast<int>(ID_APPLY_NOW), IDHELP}) {
    SCOPED_TRACE(id);
    HWND button = ::GetDlgItem(sheet.m_hWnd, id);
    ASSERT_TRUE(button);
    RECT r{};
    ::GetWindowRect(button, &r);
    EXPECT_TRUE(inside(r, client));
    EXPECT_GT(r.top, frame.bottom);
  }
  RECT outer{};
  ::GetWindowRect(sheet.m_hWnd, &outer);
  EXPECT_NEAR((outer.left + outer.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((outer.top + outer.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  sheet.DestroyWindow();
  AfxSetResourceHandle(oldResources);
}

}  // namespace
