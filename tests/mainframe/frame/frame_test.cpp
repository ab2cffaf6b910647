// The main frame: its stored placement (also when it is off every screen or
// absurd), the settings written at close, the bars floated and docked across
// a restart, bad bar state, the status line and the graph and function
// commands.
#include "fixture.h"
#include "foundation/MessageBox.h"
#include "mainframe/KFunctionDialog.h"
#include "mainframe/WindowPlacement.h"
#include "platform/core/mapwindow.h"

using namespace frametest;

namespace {

RECT WindowRectOf(CWnd* w) {
  RECT r{};
  ::GetWindowRect(w->m_hWnd, &r);
  return r;
}

// The ten numbers are the flags, the show command, the minimised position, the maximised position,
// and the normal rectangle as left, top, right and bottom. Accepted texts must also format back to
// exactly what was parsed, so the two functions stay each other's inverse.
TEST(WindowPlacementText, OnlyTenNumbersArePlacements) {
  struct Case {
    const char* text;
    bool ok;
  } const cases[] = {
      {"0,1,-1,-1,-1,-1,10,20,610,420", true},
      {"2,3,-1,-1,-8,-8,10,20,610,420", true},
      {"0,1,-1,-1,-1,-1,10,20,610", false},           // nine
      {"0,1,-1,-1,-1,-1,10,20,610,420,5", false},     // eleven
      {"", false},
      {"junk", false},
      {"0,1,-1,-1,-1,-1,10,20,610,99999999999", false},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    WINDOWPLACEMENT wp{};
    EXPECT_EQ(mainframe::ParseWindowPlacement(c.text, wp), c.ok) << c.text;
    if (c.ok) {
      // Windows placement calls expect the structure's length to be filled in, so the parser has
      // to set it along with the ten numbers.
      EXPECT_EQ(wp.length, sizeof(WINDOWPLACEMENT));
      EXPECT_EQ(mainframe::FormatWindowPlacement(wp), c.text);
    }
  }
}

// A rectangle that fits keeps its size and is shifted: 5000 to 5600 is 600 wide, so on a screen of
// 1024 it moves to 424. An inverted one gets two thirds of the screen, 682 by 512. From 300 it
// reaches 982 across, which fits, but 300 + 512 = 812 is beyond 768, so its top moves up to 256.
TEST(WindowPlacementText, RectanglesComeBackOnScreen) {
  struct Case {
    RECT stored;
    RECT expected;
  } const cases[] = {
      {{100, 100, 700, 500}, {100, 100, 700, 500}},          // already on screen
      {{5000, 4000, 5600, 4400}, {424, 368, 1024, 768}},     // off every screen
      {{-900, -700, -300, -300}, {0, 0, 600, 400}},          // negative
      {{0, 0, 90000, 80000}, {0, 0, 1024, 768}},             // huge
      {{300, 300, 100, 100}, {300, 256, 982, 768}},          // inverted: two thirds of the screen
  };
  for (const Case& c : cases) {
    WINDOWPLACEMENT wp{};
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = c.stored;
    mainframe::BringOnScreen(wp, 1024, 768);
    EXPECT_EQ(wp.rcNormalPosition.left, c.expected.left);
    EXPECT_EQ(wp.rcNormalPosition.top, c.expected.top);
    EXPECT_EQ(wp.rcNormalPosition.right, c.expected.right);
    EXPECT_EQ(wp.rcNormalPosition.bottom, c.expected.bottom);
  }
}

TEST_F(FrameTest, CloseWritesPlacementAndOptionsAndTheNextStartRestoresThem) {
  ::MoveWindow(frame()->m_hWnd, 40, 30, 640, 480, TRUE);
  // Closing writes the placement and the new start reads it back, so the checks below cover both
  // directions.
  Restart();
  RECT r = WindowRectOf(frame());
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right - r.left, 640);
  char text[128] = "";
  GetIniString("Settings", "WindowPos", "", text, sizeof text);
  // The rectangle is stored by its edges, not its size: 40 + 640 = 680 and 30 + 480 = 510.
  EXPECT_STREQ(text, "0,1,-1,-1,-1,-1,40,30,680,510");
  // The default of -1 differs from the expected values, so these checks fail if the close did not
  // write the keys.
  EXPECT_EQ(GetIniInt("General", "Color", -1), 1);
  EXPECT_EQ(GetIniInt("General", "ToolTips", -1), 1);
  EXPECT_EQ(GetIniInt("General", "BigButtons", -1), 0);

  // Maximised: flags 2 and show command 3.
  frame()->ShowWindow(SW_SHOWMAXIMIZED);
  Restart();
  GetIniString("Settings", "WindowPos", "", text, sizeof text);
  EXPECT_EQ(std::string(text).substr(0, 4), "2,3,");
  EXPECT_TRUE(::IsZoomed(frame()->m_hWnd));

  // Minimised: the placement is not written, the last normal one stays.
  frame()->ShowWindow(SW_SHOWMINIMIZED);
  // Plants a value that the close must replace: reading 1 afterwards shows that a minimised frame
  // still writes its options, though it leaves the placement alone.
  WriteIniInt("General", "Color", 7, 1);
  Close();
  GetIniString("Settings", "WindowPos", "", text, sizeof text);
  EXPECT_EQ(std::string(text).substr(0, 4), "2,3,");
  EXPECT_EQ(GetIniInt("General", "Color", -1), 1);
}

TEST_F(FrameTest, BadStoredPlacementsOpenOnScreenWithSaneSizes) {
  // In order: beyond the right and bottom edges, beyond the left and top, far too large, one
  // number short, and an inverted rectangle with wild minimised and maximised positions.
  const char* stored[] = {"0,1,-1,-1,-1,-1,9000,9000,9800,9600", "0,1,-1,-1,-1,-1,-5000,-4000,-4000,-3000",
                          "0,1,-1,-1,-1,-1,0,0,2000000000,2000000000", "0,1,-1,-1,-1,-1,10,20,610",
                          "0,1,-7777,-7777,99999,99999,500,400,100,100"};
  const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
  for (const char* text : stored) {
    // The frame has to be closed before the text is planted, because the close writes WindowPos
    // itself and would replace it.
    Close();
    WriteIniString("Settings", "WindowPos", text);
    Start();
    RECT r = WindowRectOf(frame());
    EXPECT_GE(r.left, 0) << text;
    EXPECT_GE(r.top, 0) << text;
    EXPECT_LE(r.right, sw) << text;
    EXPECT_LE(r.bottom, sh) << text;
    // Being on screen is not enough: a placement squeezed to a sliver would pass the edge checks,
    // so a usable size is required too.
    EXPECT_GT(r.right - r.left, 100) << text;
    EXPECT_GT(r.bottom - r.top, 100) << text;
    EXPECT_TRUE(::IsWindowVisible(frame()->m_hWnd)) << text;
  }
}

TEST_F(FrameTest, BarsFloatedAndHiddenComeBackAfterARestart) {
  KMainFrame* f = frame();
  EXPECT_EQ(f->CreateBars(), 0);  // a second call makes nothing
  ASSERT_FALSE(f->m_wndDrawingBar.IsFloating());
  f->FloatControlBar(&f->m_wndDrawingBar, CPoint(300, 260));
  f->ShowControlBar(&f->m_wndArrangingBar, FALSE, FALSE);
  f->DockControlBar(&f->m_wndGraph3DBar, AFX_IDW_DOCKBAR_BOTTOM);
  // The position is taken from the docking frame, the small window that holds the bar while it
  // floats, because that is what moves on the screen.
  RECT floated = WindowRectOf(f->m_wndDrawingBar.GetDockingFrame());
  Restart();
  // The restart destroyed the old frame and its bars, so the pointer must be fetched again before
  // it is used.
  f = frame();
  ASSERT_TRUE(f->m_wndDrawingBar.IsFloating());
  RECT again = WindowRectOf(f->m_wndDrawingBar.GetDockingFrame());
  EXPECT_EQ(again.left, floated.left);
  EXPECT_EQ(again.top, floated.top);
  EXPECT_FALSE(f->m_wndArrangingBar.IsVisible());
  EXPECT_TRUE(f->m_wndPropertiesBar.IsVisible());
  EXPECT_EQ(f->m_wndGraph3DBar.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_BOTTOM);
  // Docked again by the user, it stays docked after the next restart.
  f->DockControlBar(&f->m_wndDrawingBar, AFX_IDW_DOCKBAR_LEFT);
  Restart();
  EXPECT_FALSE(frame()->m_wndDrawingBar.IsFloating());
}

// The bars float over the band they left in the top dock: the item windows'
// area keeps its place, so neither bar covers a sheet filling it.
TEST_F(FrameTest, GraphBarsFloatApartOverTheBandTheyLeft) {
  KMainFrame* f = frame();
  ::SetWindowPos(f->m_hWnd, nullptr, 0, 0, 1200, 800, SWP_NOZORDER | SWP_NOACTIVATE);
  f->ShowControlBar(&f->m_wndGraph2DBar, TRUE, FALSE);
  f->ShowControlBar(&f->m_wndGraph3DBar, TRUE, FALSE);
  f->RecalcLayout();
  HWND item = ::CreateWindowA("static", "item", WS_CHILD | WS_VISIBLE, 10, 20, 200, 100, f->m_hWndMDIClient, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  // Taken after the bars are shown and laid out, since these two rectangles are what later
  // positions are compared with: neither floating nor redocking may move the area or the window in
  // it.
  const RECT before = ScreenRectOf(item), work = ScreenRectOf(f->m_hWndMDIClient);
  // The second round shows that redocking puts back enough for the bars to float and return once
  // more with the same result.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    f->FloatGraphBars();
    ASSERT_TRUE(f->m_wndGraph2DBar.IsFloating());
    ASSERT_TRUE(f->m_wndGraph3DBar.IsFloating());
    const RECT bar2D = WindowRectOf(f->m_wndGraph2DBar.GetDockingFrame());
    const RECT bar3D = WindowRectOf(f->m_wndGraph3DBar.GetDockingFrame());
    // IntersectRect needs somewhere to write the common part, but the test looks at its return
    // value alone.
    RECT overlap{};
    EXPECT_FALSE(::IntersectRect(&overlap, &bar2D, &bar3D));
    EXPECT_FALSE(::IntersectRect(&overlap, &bar2D, &work));
    EXPECT_FALSE(::IntersectRect(&overlap, &bar3D, &work));
    RECT now = ScreenRectOf(f->m_hWndMDIClient);
    EXPECT_TRUE(::EqualRect(&work, &now));
    now = ScreenRectOf(item);
    EXPECT_TRUE(::EqualRect(&before, &now));
    f->RecalcLayout();
    now = ScreenRectOf(f->m_hWndMDIClient);
    EXPECT_TRUE(::EqualRect(&work, &now)) << "a later layout keeps the band";
    f->RedockGraphBars();
    EXPECT_FALSE(f->m_wndGraph2DBar.IsFloating());
    EXPECT_FALSE(f->m_wndGraph3DBar.IsFloating());
    now = ScreenRectOf(f->m_hWndMDIClient);
    EXPECT_TRUE(::EqualRect(&work, &now));
    now = ScreenRectOf(item);
    EXPECT_TRUE(::EqualRect(&before, &now));
  }
  ::DestroyWindow(item);
}

TEST_F(FrameTest, BarStateNamingMissingBarsIsIgnored) {
  // Closed first, because the close writes settings of its own, Color among them, and would
  // replace the ones planted here.
  Close();
  WriteIniString("General-Summary", "Bars", "3");
  // No bar has this number, so the entry must be passed over without a bar being made for it. The
  // entries after it hold positions far off the screen and a number that is not one, and the frame
  // must still start.
  WriteIniString("General-Bar0", "BarID", "4242");
  WriteIniString("General-Bar0", "Floating", "1");
  WriteIniString("General-Bar1", "BarID", "364");
  WriteIniString("General-Bar1", "XPos", "-99999999");
  WriteIniString("General-Bar1", "YPos", "99999999");
  WriteIniString("General-Bar1", "Floating", "1");
  WriteIniString("General-Bar2", "BarID", "junk");
  WriteIniString("General", "Color", "banana");
  Start();
  EXPECT_TRUE(frame()->m_wndStandardBar.IsVisible());
  EXPECT_EQ(frame()->GetControlBar(4242), nullptr);
}

TEST_F(FrameTest, ToolbarsDialogAppliesItsChoices) {
  KMainFrame* f = frame();
  // Control 1274 stands for the Drawing bar, 1279 for large buttons and 1280 for tool tips, as the
  // checks after the command show. The answers are queued first because the dialog is modal.
  driver_.Dialog("Toolbars").Check(1274, false).Check(1279, true).Check(1280, false).Press(IDOK);
  f->SendMessage(WM_COMMAND, ID_VIEW_TOOLBARS, 0);
  EXPECT_FALSE(f->m_wndDrawingBar.IsVisible());
  EXPECT_TRUE(f->m_bLargeButtons);
  EXPECT_FALSE(f->m_bToolTips);
  EXPECT_EQ(f->m_wndPropertiesBar.m_sizeButton.cx, 32);
  EXPECT_EQ(f->m_wndGraph2DBar.m_sizeButton.cx, 38);  // graph bars keep theirs
  EXPECT_EQ(f->m_wndStandardBar.m_sizeButton.cx, 32);
  EXPECT_EQ(f->m_wndPropertiesBar.GetBarStyle() & CBRS_TOOLTIPS, 0u);
  // Cancel changes nothing.
  driver_.Dialog("Toolbars").Check(1279, false).Press(IDCANCEL);
  f->SendMessage(WM_COMMAND, ID_VIEW_TOOLBARS, 0);
  EXPECT_TRUE(f->m_bLargeButtons);
  // The cancelled dialog came last, so what is saved here must still be the choices confirmed with
  // OK before it.
  Restart();
  EXPECT_EQ(GetIniInt("General", "BigButtons", -1), 1);
  EXPECT_EQ(GetIniInt("General", "ToolTips", -1), 0);
  EXPECT_TRUE(frame()->m_bLargeButtons);
  EXPECT_FALSE(frame()->m_wndDrawingBar.IsVisible());
}

// The Standard bar lays its buttons along itself, the zoom box among them,
// while it is wider than high, and across (Zoom in the box's stead) docked at
// a side; the layout follows every move.
TEST_F(FrameTest, StandardBarLaysItsButtonsAlongOrAcross) {
  KMainFrame* f = frame();
  CRQVToolBar& bar = f->m_wndStandardBar;
  // Laid along, the bar has 30 buttons, with the zoom box at index 23 and command 32788 present.
  // Laid across, it has 28, the box is hidden and 32787 is there instead of 32788. CommandToIndex
  // gives a negative index for a command the bar lacks, so the signs tell the two layouts apart.
  auto laidAlong = [&] {
    return bar.IsLaidAlong() && bar.GetCount() == 30 && bar.CommandToIndex(KZoomComboBox::kId) == 23 &&
           bar.CommandToIndex(32788) >= 0 && bar.CommandToIndex(32787) < 0 && bar.GetZoomCombo()->IsWindowVisible();
  };
  EXPECT_TRUE(laidAlong());
  f->DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT);
  EXPECT_FALSE(bar.IsLaidAlong());
  EXPECT_EQ(bar.GetCount(), 28);
  EXPECT_GE(bar.CommandToIndex(32787), 0);
  EXPECT_LT(bar.CommandToIndex(32788), 0);
  EXPECT_FALSE(bar.GetZoomCombo()->IsWindowVisible());
  // Floating off the side dock must bring the zoom box back, not just the button order, which is
  // why the whole set of conditions is checked again.
  f->FloatControlBar(&bar, CPoint(300, 260));
  EXPECT_TRUE(laidAlong());
  f->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  EXPECT_TRUE(laidAlong());
  // Each button shows its own picture in either layout.
  int image = -1;
  UINT id = 0, style = 0;
  // Asked after the bar has been through both layouts, so a picture tied to a button's position
  // instead of its command would show up as a wrong number.
  bar.GetButtonInfo(bar.CommandToIndex(59526), id, style, image);
  EXPECT_EQ(image, 21);
}

TEST_F(FrameTest, StatusMessageFallsBackForMissingStrings) {
  CString text;
  frame()->SetStatusMessage(12185);
  frame()->GetStatusText(text);
  EXPECT_STREQ(text, "2D Graph");
  // An id with no string still gives a readable line, made from the number itself, instead of
  // leaving the previous message in place.
  frame()->SetStatusMessage(4321);
  frame()->GetStatusText(text);
  EXPECT_STREQ(text, "No string for 4321");
  frame()->SetStatusMessage("Ready to plot");
  frame()->GetStatusText(text);
  EXPECT_STREQ(text, "Ready to plot");
  EXPECT_EQ(frame()->m_wndStatusBar.GetCount(), 8);
  EXPECT_EQ(frame()->m_wndStatusBar.GetItemID(7), ID_INDICATOR_POSITION);
}

TEST_F(FrameTest, GraphCommandsGoToTheWorksheetViewOrTheBrowser) {
  KMainFrameHooks& hooks = MainFrameHooks();
  // Two plain static windows receive the messages, so the test can see which one the frame chose.
  // The hooks read the local variables by reference, so changing notebook or worksheet changes the
  // frame's answer at once.
  CWnd sheet, browser;
  sheet.CreateEx(0, "STATIC", "sheet", WS_CHILD, 0, 0, 1, 1, frame()->m_hWnd, reinterpret_cast<HMENU>(1), nullptr);
  browser.CreateEx(0, "STATIC", "browser", WS_CHILD, 0, 0, 1, 1, frame()->m_hWnd, reinterpret_cast<HMENU>(2), nullptr);
  bool notebook = false;
  HWND worksheet = nullptr;
  hooks.hasActiveNotebook = [&] { return notebook; };
  hooks.currentWorksheetView = [&] { return worksheet; };
  hooks.browserView = [&] { return browser.m_hWnd; };
  // Takes the graph style messages posted to one window off the queue and returns their codes in
  // order. Removing them means that a later call sees just what was posted since.
  auto posted = [](HWND to) {
    MSG m{};
    std::vector<LPARAM> codes;
    while (::PeekMessageA(&m, to, kGraphStyleMessage, kGraphStyleMessage, PM_REMOVE)) codes.push_back(m.lParam);
    return codes;
  };
  // No notebook: nothing happens.
  frame()->SendMessage(WM_COMMAND, 59011, 0);
  EXPECT_TRUE(posted(browser.m_hWnd).empty());
  notebook = true;
  frame()->SendMessage(WM_COMMAND, 59011, 0);
  // There is a notebook but no worksheet view yet, so the code goes to the browser.
  EXPECT_EQ(posted(browser.m_hWnd), std::vector<LPARAM>{3});
  worksheet = sheet.m_hWnd;
  // With a worksheet view present the same kind of command goes there instead. The codes come out
  // in the order of the commands: 32841 gives 1000, and 59060 gives 2805.
  for (UINT id : {32841u, 32842u, 32843u, 32845u, 59060u}) frame()->SendMessage(WM_COMMAND, id, 0);
  EXPECT_EQ(posted(sheet.m_hWnd), (std::vector<LPARAM>{1000, 1001, 1006, 1400, 2805}));
  // Palettes open under the 3D bar for contour and 3D line, else the 2D bar.
  std::vector<std::pair<UINT, CToolBar*>> opened;
  hooks.openGraphPalette = [&](UINT id, UINT, UINT, CToolBar* parent) { opened.push_back({id, parent}); };
  for (UINT id : {32844u, 32849u, 32836u, 59543u}) frame()->SendMessage(WM_COMMAND, id, 0);
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0].second, &frame()->m_wndGraph3DBar);
  EXPECT_EQ(opened[1].second, &frame()->m_wndGraph3DBar);
  EXPECT_EQ(opened[2].second, &frame()->m_wndGraph2DBar);
  EXPECT_EQ(opened[3].second, &frame()->m_wndGraph2DBar);
  // A palette command opens its palette and posts no style code to the worksheet.
  EXPECT_TRUE(posted(sheet.m_hWnd).empty());
  // The hooks are global and refer to this test's local variables, so they must be emptied before
  // those go out of scope.
  hooks = KMainFrameHooks();
}

TEST_F(FrameTest, FunctionButtonsFollowTheBarMode) {
  // Mode 0 enables both 58013 and 58032. Mode 1 drops 58013 but keeps 58032, and mode 2 turns
  // 58032 off while 58001 stays on, so no single rule for one button covers the three modes.
  struct Case {
    int mode;
    UINT id;
    bool enabled;
  } const cases[] = {{0, 58013, true}, {0, 58032, true}, {1, 58001, true}, {1, 58002, true}, {1, 58032, true},
                     {1, 58013, false}, {2, 58032, false}, {2, 58001, true}};
  for (const Case& c : cases) {
    frame()->m_nFunctionBarMode = c.mode;
    // Records what the handler passes to Enable without needing a real control. It starts as
    // false, so the cases expecting true also show that the handler answered.
    struct Probe : CCmdUI {
      bool enabled = false;
      void Enable(BOOL on) override { enabled = on; }
    } probe;
    probe.m_nID = c.id;
    frame()->OnUpdateFunctionButton(&probe);
    EXPECT_EQ(probe.enabled, c.enabled) << c.mode << " " << c.id;
  }
  std::string inserted;
  // Captions are appended to one string, so the comparison below checks both texts and the order
  // of the two commands.
  MainFrameHooks().insertFunction = [&](const char* caption) {
    inserted += caption;
    return true;
  };
  frame()->SendMessage(WM_COMMAND, 58018, 0);
  frame()->SendMessage(WM_COMMAND, 58029, 0);
  EXPECT_EQ(inserted, "gaussian( )");
  MainFrameHooks() = KMainFrameHooks();
}

TEST_F(FrameTest, FunctionBarFloatsWhereItWasHidden) {
  KMainFrame* f = frame();
  EXPECT_FALSE(f->IsFunctionBarVisible());
  // A hidden bar covers no point, whatever place it was given when it was made.
  EXPECT_FALSE(f->IsOverFunctionBar(0, 0));
  f->HideFunctionBar();  // never shown: nothing to remember
  CWnd* factorial = f->m_wndFunctionBar.GetDlgItem(58036);
  ASSERT_NE(factorial, nullptr);
  CString caption;
  factorial->GetWindowText(caption);
  EXPECT_STREQ(caption, "factorial");

  f->ShowFunctionBar(POINT{300, 200});
  EXPECT_TRUE(f->IsFunctionBarVisible());
  ASSERT_TRUE(f->m_wndFunctionBar.IsFloating());
  RECT first{};
  // The bar's parent is the dock bar and that one's parent is the floating frame, whose corner is
  // the point that was asked for.
  f->m_wndFunctionBar.GetParent()->GetParent()->GetWindowRect(&first);
  EXPECT_EQ(first.left, 300);
  EXPECT_EQ(first.top, 200);
  // The two points lie one pixel either side of the left edge at 300, so they also pin down where
  // the bar begins.
  EXPECT_TRUE(f->IsOverFunctionBar(301, 201));
  EXPECT_FALSE(f->IsOverFunctionBar(299, 201));

  // Moves the floating frame as a user's drag would, so that hiding has a new position to
  // remember.
  f->m_wndFunctionBar.GetParent()->GetParent()->MoveWindow(40, 50, first.right - first.left,
                                                           first.bottom - first.top);
  f->HideFunctionBar();
  EXPECT_FALSE(f->IsFunctionBarVisible());
  f->ShowFunctionBar(POINT{300, 200});  // reopens where the user left it
  RECT again{};
  f->m_wndFunctionBar.GetParent()->GetParent()->GetWindowRect(&again);
  // The point given to the second call is ignored in favour of the remembered one: 40, 50 and not
  // 300, 200.
  EXPECT_EQ(again.left, 40);
  EXPECT_EQ(again.top, 50);
  // The bar's buttons follow the mode when the bar updates its controls.
  f->m_nFunctionBarMode = 1;
  // Mode changes reach the buttons when the bar updates its controls, so the test asks for that
  // update instead of waiting for idle time.
  f->m_wndFunctionBar.OnUpdateCmdUI(f, TRUE);
  EXPECT_TRUE(f->m_wndFunctionBar.GetDlgItem(58032)->IsWindowEnabled());
  EXPECT_FALSE(f->m_wndFunctionBar.GetDlgItem(58013)->IsWindowEnabled());
  f->m_nFunctionBarMode = 0;
  f->m_wndFunctionBar.OnUpdateCmdUI(f, TRUE);
  EXPECT_TRUE(f->m_wndFunctionBar.GetDlgItem(58013)->IsWindowEnabled());
  Restart();  // closed while shown: the next session starts with it hidden
  EXPECT_FALSE(frame()->IsFunctionBarVisible());
}

TEST_F(FrameTest, FunctionButtonsTypeIntoTheActiveEdit) {
  frame()->SendMessage(WM_COMMAND, 58025, 0);  // no function dialog: nothing happens
  {
    KFunctionDialog dialog;
    ASSERT_TRUE(dialog.Create(900, frame()));
    EXPECT_EQ(KFunctionDialog::Current(), &dialog);
    CWnd* rhs = dialog.GetDlgItem(902);
    rhs->SetWindowText("2*");
    // Puts the caret behind the two characters already there, since the function's name goes in at
    // the caret.
    rhs->SendMessage(EM_SETSEL, 2, 2);
    rhs->SetFocus();
    EXPECT_EQ(dialog.GetActiveEdit(), rhs->GetSafeHwnd());
    frame()->SendMessage(WM_COMMAND, 58025, 0);
    frame()->SendMessage(WM_COMMAND, 58036, 0);
    CString text;
    rhs->GetWindowText(text);
    // The typed text is "2*", then "sin" from 58025, then "factorial" from 58036, so the second
    // name must follow the first and not replace it.
    EXPECT_STREQ(text, "2*sinfactorial");
    // The dialog's other edit did not have the focus and must stay empty.
    dialog.GetDlgItem(901)->GetWindowText(text);
    EXPECT_STREQ(text, "");
    // Destroyed by hand while the object is still in scope, to show that Current lets go of the
    // dialog with its window.
    dialog.DestroyWindow();
    EXPECT_EQ(KFunctionDialog::Current(), nullptr);
  }
  // With the dialog gone, the same command must again do nothing and not reach for the old edit.
  frame()->SendMessage(WM_COMMAND, 58025, 0);
}

TEST_F(FrameTest, CloseRefusalsLeaveTheFrameOpen) {
  KMainFrameHooks& hooks = MainFrameHooks();
  // The first refusal is for printing. This hook is cleared before the next one is set, so that
  // the second refusal can come from the automation objects alone.
  hooks.isPrintingActive = [] { return true; };
  frame()->SendMessage(WM_CLOSE);
  ASSERT_NE(app_->m_pMainWnd, nullptr);
  ASSERT_EQ(driver_.boxes().size(), 1u);
  EXPECT_EQ(driver_.boxes()[0].text, "Cannot perform operation until printing is completed.");
  hooks.isPrintingActive = nullptr;
  hooks.liveAutomationObjects = [] { return 1; };
  frame()->SendMessage(WM_CLOSE);
  ASSERT_NE(app_->m_pMainWnd, nullptr);
  // The driver keeps the earlier box in its list, so the newest is taken from the end.
  EXPECT_EQ(driver_.boxes().back().text, "Please, close all Vennora modules before closing Vennora.");
  // Besides clearing the global hooks, this lets the close in TearDown go through, which expects
  // the frame to be gone afterwards.
  hooks = KMainFrameHooks();
  char text[64] = "";
  // A refused close must stop before it saves: the placement key is still missing, so the empty
  // default comes back.
  GetIniString("Settings", "WindowPos", "", text, sizeof text);
  EXPECT_STREQ(text, "");
}

TEST_F(FrameTest, FindMainFrameFromAChildWindow) {
  // The search has to give the same frame from the child window, from the view inside it, and with
  // no starting window.
  CMDIChildWnd* child = NewChild();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(FindMainFrame(child), frame());
  EXPECT_EQ(FindMainFrame(child->GetActiveView()), frame());
  EXPECT_EQ(FindMainFrame(), frame());
}

}  // namespace

TEST_F(FrameTest, HelpGoesToTheGalleryTheTopicOrTheFrame) {
  HWND thumbnails = frame()->m_wndStatusBar.m_hWnd;  // stands in for the gallery's list
  // Claims the request when the focus is on the chosen window, and the application must then not
  // be asked for help, even with a topic set.
  MainFrameHooks().galleryHelp = [&](HWND focus) { return focus == thumbnails; };
  struct Case {
    const char* name;
    HWND focus;
    LONG topic;
    LPARAM id;
    std::vector<DWORD_PTR> helped;
  } cases[] = {
      {"gallery, whatever the topic", thumbnails, 77, 0, {}},
      {"no topic, no id: the frame's", frame()->m_hWnd, 0, 0, {kMainFrameHelpContext}},
      {"a topic", frame()->m_hWnd, 77, 0, {77}},
      {"a negative topic: none", frame()->m_hWnd, -1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_->helped.clear();
    ::SetFocus(c.focus);
    // SetHelpTopic returns the topic it replaces, which is put back after the message so that one
    // case does not affect the next.
    LONG before = SetHelpTopic(c.topic);
    frame()->SendMessage(WM_COMMANDHELP, 0, c.id);
    SetHelpTopic(before);
    EXPECT_EQ(app_->helped, c.helped);
  }
  // The hook holds a reference to a local variable, so it is removed before the test returns.
  MainFrameHooks() = KMainFrameHooks();
}

// The Macro bar, shown while a macro runs with its window hidden, holds what
// runs it: Start, Pause and Stop.
TEST_F(FrameTest, MacroBarStartsPausesAndStops) {
  KToolBar* bar = frame()->m_pMacroBar;
  ASSERT_TRUE(bar && bar->m_hWnd);
  std::vector<UINT> ids;
  for (int i = 0; i < bar->GetCount(); ++i) ids.push_back(bar->GetItemID(i));
  EXPECT_EQ(ids, (std::vector<UINT>{32946, 32947, 32948}));
  // Shown, it floats at the top right of the item windows' area, not over
  // the menu bar where it was made.
  frame()->ShowBarByID(TRUE, IDB_MACRO_BAR);
  // Floating is checked before the position, because the two steps up from the bar below lead to
  // its floating window only in that state.
  ASSERT_TRUE(bar->IsFloating() && bar->IsWindowVisible());
  RECT client{}, shown{};
  ::GetWindowRect(frame()->m_hWndMDIClient, &client);
  bar->GetParent()->GetParent()->GetWindowRect(&shown);
  EXPECT_GE(shown.top, client.top);
  EXPECT_LE(shown.right, client.right);
  // Together with the right edge check this places the bar in the right half of the area, without
  // fixing its exact width.
  EXPECT_GT(shown.left, (client.left + client.right) / 2);
  frame()->ShowBarByID(FALSE, IDB_MACRO_BAR);
}

// The Macro and Recording bars start hidden whatever the saved bar state
// says: closed while they showed, the next session has no macro to drive.
TEST_F(FrameTest, MacroAndRecordingBarsStartHiddenAfterARestart) {
  frame()->ShowBarByID(TRUE, IDB_MACRO_BAR);
  frame()->ShowRecordingBar(TRUE);
  ASSERT_TRUE(frame()->m_pMacroBar->IsWindowVisible());
  ASSERT_TRUE(frame()->m_pRecordingBar->IsWindowVisible());
  // The session ends with both bars showing, which is the state that could bring them back if the
  // saved bar state were followed.
  Restart();
  EXPECT_FALSE(frame()->m_pMacroBar->IsWindowVisible());
  EXPECT_FALSE(frame()->m_pRecordingBar->IsWindowVisible());
  // Starting hidden must not disable the bar: a macro in the new session still has to be able to
  // show it.
  frame()->ShowBarByID(TRUE, IDB_MACRO_BAR);  // and still shows when asked
  EXPECT_TRUE(frame()->m_pMacroBar->IsWindowVisible());
  frame()->ShowBarByID(FALSE, IDB_MACRO_BAR);
}

// A press on the floating Recording bar makes its window the active one;
// when Stop hides the bar, the main window is active again and has the
// keyboard, whether the bar's window or the main window had the focus.
TEST_F(FrameTest, HidingTheActiveRecordingBarGivesTheActivationBack) {
  auto* bar = frame()->m_pRecordingBar;
  ASSERT_TRUE(bar && bar->m_hWnd);
  frame()->ActivateFrame(SW_SHOW);
  // The two rounds differ in where the keyboard focus is when the bar is hidden, since activation
  // and focus have to come back in both cases.
  for (bool barHasFocus : {false, true}) {
    SCOPED_TRACE(barHasFocus ? "the bar had the focus" : "the main window had the focus");
    frame()->ShowRecordingBar(TRUE);
    ASSERT_TRUE(bar->IsFloating() && bar->IsWindowVisible());
    HWND floating = ::GetAncestor(bar->m_hWnd, GA_ROOT);
    // If the bar were not in a top-level window of its own, activating it would mean activating
    // the main frame, and the checks below would show nothing.
    ASSERT_NE(floating, frame()->m_hWnd);
    ::SetActiveWindow(floating);
    if (barHasFocus) ::SetFocus(bar->m_hWnd);
    ASSERT_EQ(::GetActiveWindow(), floating);
    frame()->ShowRecordingBar(FALSE);
    EXPECT_EQ(::GetActiveWindow(), frame()->m_hWnd);
    HWND focus = ::GetFocus();
    // The focus may rest on the frame or on a window inside it; what matters is that the keyboard
    // is no longer with the hidden bar.
    EXPECT_TRUE(focus == frame()->m_hWnd || ::IsChild(frame()->m_hWnd, focus));
  }
}

// The Drawing, Properties and Arranging bars carry the graph page's own
// commands, so their buttons reach the active page view.
TEST_F(FrameTest, DrawingPropertiesAndArrangingBarsCarryThePageCommands) {
  struct Case {
    CNewToolBar* bar;
    std::vector<UINT> ids;
  };
  // The lists are compared whole, so a missing, added or moved button fails the test. A change to
  // one of these bars has to be made here as well.
  const Case cases[] = {
      {&frame()->m_wndDrawingBar, {32821, 32825, 32826, 32823, 32824, 32822}},
      {&frame()->m_wndPropertiesBar, {32794, 32795, 32855, 32856, 32857}},
      {&frame()->m_wndArrangingBar, {32798, 32799, 32801, 32802, 32804}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.bar->m_hWnd);
    std::vector<UINT> ids;
    for (int i = 0; i < c.bar->GetCount(); ++i) ids.push_back(c.bar->GetItemID(i));
    EXPECT_EQ(ids, c.ids);
  }
}
