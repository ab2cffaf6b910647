// The About box, the credits window, the diagnostics report and the splash
// window.
#include "fixture.h"
#include "mainframe/KAboutDlg.h"

using namespace frametest;

namespace {

RECT RectOf(HWND w) {
  RECT r{};
  ::GetWindowRect(w, &r);
  return r;
}

// The centre of a rectangle, to a pixel.
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

TEST_F(FrameTest, AboutBoxShowsTheVersionLine) {
  std::string line;
  // The script is queued before the command is sent, because the About box is modal and
  // SendMessage returns only once it has closed. The callback copies the text into line while the
  // box still exists.
  driver_.Dialog("About Vennora")
      .Call([&](HWND about) {
        char text[128] = "";
        ::GetDlgItemTextA(about, 1312, text, sizeof text);
        line = text;
      })
      .Press(IDOK);
  frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
  EXPECT_EQ(line, "Vennora 2001 for Windows Version 7.101");
}

TEST_F(FrameTest, CreditsScrollAndCloseOnAClick) {
  ::MoveWindow(frame()->m_hWnd, 0, 0, 800, 600, TRUE);
  auto* credits = new KCreditsWnd;
  ASSERT_TRUE(credits->Create(frame()));
  // Kept because closing frees the object: after the last step the credits pointer dangles, and
  // the handle alone can tell whether the window is gone.
  HWND window = credits->m_hWnd;
  RECT r = RectOf(window);
  EXPECT_EQ(r.right - r.left, 391);
  EXPECT_EQ(r.bottom - r.top, 350);
  // Whole-number centres may differ by one: the frame's is 400 across, while a window 391 wide
  // placed at 204 ends at 595 and has its centre at (204 + 595) / 2 = 399.
  POINT c = Centre(r), f = Centre(RectOf(frame()->m_hWnd));
  EXPECT_LE(std::abs(c.x - f.x), 1);
  EXPECT_LE(std::abs(c.y - f.y), 1);
  EXPECT_EQ(credits->m_nHeight, 897);
  // Timer messages raise the offset by one at a time, so the test sets the offset to the full
  // height below instead of sending hundreds of them.
  credits->SendMessage(WM_TIMER, kCreditsTimer, 0);
  credits->SendMessage(WM_TIMER, kCreditsTimer, 0);
  EXPECT_EQ(credits->m_nOffset, 2);
  // The last step closes the window (and frees it).
  credits->m_nOffset = credits->m_nHeight;
  ::SendMessageA(window, WM_TIMER, kCreditsTimer, 0);
  EXPECT_FALSE(::IsWindow(window));
  // A click closes a new one at once.
  credits = new KCreditsWnd;
  ASSERT_TRUE(credits->Create(frame()));
  window = credits->m_hWnd;
  ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_FALSE(::IsWindow(window));
}

TEST_F(FrameTest, DiagnosticsReportNamesEachModule) {
  // Answers for one module name and returns false for others, which is why "nothere.so" is still
  // reported as not found.
  DiagnosticsModuleHook() = [](const std::string& name, KModuleInfo& info) {
    if (name != "RQ~DW__F.DLL") return false;
    info = {"7.101.0.0", "/opt/vennora"};
    return true;
  };
  // The values differ in shape. "RQ~DW__F|The grid" is cut at the bar and gains ".DLL",
  // "nothere.so,1" is cut at the comma, and ",x" has nothing before its comma, so its line ends
  // after the tab. Keys lose their "&" and are cut to 18 characters, which turns "A very long
  // service label" into "A very long servic".
  WriteIniString("Libraries", "&Excel", "EXCEL");
  WriteIniString("Libraries", "Worksheet grid", "RQ~DW__F|The grid");
  WriteIniString("Libraries", "Missing", "nothere.so,1");
  WriteIniString("Libraries", "A very long service label", ",x");
  WriteIniString("Libraries", "Empty", "");
  struct Case {
    const char* key;
    const char* line;
  } const cases[] = {
      {"&Excel", "Excel:\tThis filter has no associated dll.\r\n"},
      {"Worksheet grid", "Worksheet grid:\tRQ~DW__F.DLL\t7.101.0.0\t/opt/vennora\r\n"},
      {"Missing", "Missing:\tnothere.so\tLibrary not found.\r\n"},
      {"A very long service label", "A very long servic:\t\r\n"},
      {"Empty", "Empty:\tBadly formed line.\r\n"},
  };
  for (const Case& c : cases) {
    std::string text;
    CDiagnosticsDialog::ReportEntry(c.key, "Libraries", text);
    EXPECT_EQ(text, c.line) << c.key;
  }
  // The whole report, filled after the dialog shows.
  std::string report;
  driver_.Dialog("Vennora Diagnostics")
      .Call([&](HWND dialog) {
        ::SendMessageA(dialog, WM_COMMAND, 20000, 0);
        char text[4096] = "";
        ::GetDlgItemTextA(dialog, 1304, text, sizeof text);
        report = text;
      })
      .Press(IDOK);
  CDiagnosticsDialog(frame()).DoModal();
  // The hook is global and would otherwise go on answering in later tests.
  DiagnosticsModuleHook() = nullptr;
  // Searching backwards from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(report.rfind("Startup Directory:\t", 0), 0u) << report;
  EXPECT_NE(report.find("\r\nLibraries:\r\nService\tLibrary\tVersion\tLocation\r\nExcel:\t"), std::string::npos);
  EXPECT_NE(report.find("\r\nExport Page LEAD:\r\nService\tLibrary\tVersion\tLocation\r\n"), std::string::npos);
}

TEST_F(FrameTest, SplashClosesAtTheFourthTickOrAClick) {
  ::MoveWindow(frame()->m_hWnd, 0, 0, 800, 600, TRUE);
  // The tick count is static and outlives a splash window, so it is zeroed to make the fourth tick
  // below really the fourth.
  KSplashWnd::s_nTicks = 0;
  auto* splash = new KSplashWnd;
  ASSERT_TRUE(splash->Create(frame()));
  HWND window = splash->m_hWnd;
  RECT r = RectOf(window);
  EXPECT_EQ(r.right - r.left, 359);
  EXPECT_EQ(r.bottom - r.top, 246);
  EXPECT_EQ(splash->m_nBitmapId, IDB_SPLASH);
  EXPECT_EQ(KSplashWnd::Current(), splash);
  for (int tick = 0; tick < 3; ++tick) ::SendMessageA(window, WM_TIMER, kSplashTimer, 0);
  EXPECT_TRUE(::IsWindow(window));
  ::SendMessageA(window, WM_TIMER, kSplashTimer, 0);
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(KSplashWnd::Current(), nullptr);
  // A click, or a message box about to show, closes it at once.
  for (int way = 0; way < 2; ++way) {
    splash = new KSplashWnd;
    ASSERT_TRUE(splash->Create(frame()));
    window = splash->m_hWnd;
    if (way == 0) ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    else KSplashWnd::CloseCurrent();
    EXPECT_FALSE(::IsWindow(window)) << way;
    EXPECT_EQ(KSplashWnd::Current(), nullptr);
  }
}
