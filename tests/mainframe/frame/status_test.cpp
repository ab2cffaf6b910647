// The status line's X,Y and OVR/INS panes following the active item window,
// the percentile method reaching the plots of open graph pages, and the
// print dialog's fixed options.
#include "engines/grid/gridwnd.h"
#include "engines/page/page.h"
#include "fixture.h"
#include "graph/KPageClientItemView.h"
#include "mainframe/KMDIFrames.h"
#include "mainframe/KPreferencePages.h"
#include "mainframe/KToolbarDlg.h"
#include "worksheet/KDWItemView.h"

using namespace frametest;

namespace {

struct PaneProbe : CCmdUI {
  int enabled = -1;
  std::string text;
  void Enable(BOOL on) override { enabled = on ? 1 : 0; }
  void SetText(LPCSTR t) override { text = t ? t : ""; }
};

// A worksheet view whose grid answers the insert-mode question.
class InsertGrid : public CWnd {
 public:
  LRESULT answer = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == GRID_MESSAGE && wParam == GRIDC_GETINSERTMODE) return answer;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};
InsertGrid* g_grid = nullptr;

class SheetItemView : public KDWItemView {
  DECLARE_DYNCREATE(SheetItemView)
 public:
  HWND GetGridWindow() override { return g_grid ? g_grid->m_hWnd : nullptr; }
};
IMPLEMENT_DYNCREATE(SheetItemView, KDWItemView)

class StatusTest : public FrameTest {
 protected:
  CView* Open(CRuntimeClass* view) {
    auto* t = new CMultiDocTemplate(131, RUNTIME_CLASS(SheetDoc), RUNTIME_CLASS(KMDIFrameBrat), view);
    app_->AddDocTemplate(t);
    CDocument* doc = t->OpenDocumentFile(nullptr);
    return doc && frame()->MDIGetActive() ? frame()->MDIGetActive()->GetActiveView() : nullptr;
  }
  // A graph page view at 100% with the pointer an inch in and down from
  // the paper's corner; its page window, or null.
  HWND OpenPageWithPointerAtAnInch() {
    auto* page = dynamic_cast<KPageClientItemView*>(Open(RUNTIME_CLASS(KPageClientItemView)));
    if (!page || page->CreatePageWindow("Page", TRUE, nullptr) != 0) return nullptr;
    HWND window = page->GetPageWindow();
    POINT origin{0, 0};
    ::SendMessageA(window, PM_SETZOOM, 10, reinterpret_cast<LPARAM>(&origin));
    ::SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(96, 96));
    return window;
  }
  PaneProbe Update(UINT id) {
    PaneProbe probe;
    probe.m_nID = id;
    probe.DoUpdate(frame(), TRUE);
    return probe;
  }
};

}  // namespace

TEST(PositionPaneTest, CursorIsShownInThePagesUnit) {
  struct Case {
    POINT cursor;
    LRESULT unit;
    const char* text;
  } cases[] = {
      {{1000, 1000}, 3, "X:72.27, Y:72.27"},
      {{1000, 1000}, 2, "X:25.40, Y:25.40"},
      {{1000, 2500}, 1, "X:1.00, Y:2.50"},
      {{1000, 1000}, 7, "X:1.00, Y:1.00"},
      {{-1234, 5}, 2, "X:-31.34, Y:0.13"},  // truncated toward zero before scaling
      {{0, 0}, 3, "X:0.00, Y:0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(KMainFrame::PositionText(c.cursor, c.unit), c.text) << c.unit;
}

TEST_F(StatusTest, PanesFollowTheActiveView) {
  // Neither pane means anything over another kind of window.
  ASSERT_NE(NewChild(), nullptr);
  EXPECT_EQ(Update(ID_INDICATOR_POSITION).enabled, 0);
  EXPECT_EQ(Update(ID_INDICATOR_OVR).enabled, 0);

  // A graph page: the cursor's position; its frame gets rulers.
  auto* page = dynamic_cast<KPageClientItemView*>(Open(RUNTIME_CLASS(KPageClientItemView)));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->CreatePageWindow("Page", TRUE, nullptr), 0);
  auto* brat = dynamic_cast<KMDIFrameBrat*>(page->GetParentFrame());
  ASSERT_NE(brat, nullptr);
  EXPECT_TRUE(brat->HasRulers());
  EXPECT_EQ(Update(ID_INDICATOR_POSITION).enabled, 1);
  EXPECT_EQ(Update(ID_INDICATOR_OVR).enabled, 0);
  // The pane follows the pointer over the page, measured as the rulers do:
  // from the paper's top-left corner, down the page.
  HWND window = page->GetPageWindow();
  struct Move {
    POINT scroll, pixel;
    const char* text;
  } moves[] = {
      {{0, 0}, {96, 48}, "X:1.00, Y:0.50"},  // 100%: 96 pixels an inch
      {{48, 192}, {0, 24}, "X:0.50, Y:2.25"},
      {{0, 0}, {0, 0}, "X:0.00, Y:0.00"},
  };
  for (Move& m : moves) {
    ::SendMessageA(window, PM_SETZOOM, 10, reinterpret_cast<LPARAM>(&m.scroll));
    ::SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(m.pixel.x, m.pixel.y));
    EXPECT_EQ(Update(ID_INDICATOR_POSITION).text, m.text);
  }

  // A worksheet: "OVR" or "INS" as its grid types.
  InsertGrid grid;
  grid.CreateEx(0, "STATIC", "grid", WS_CHILD, 0, 0, 1, 1, frame()->m_hWnd, reinterpret_cast<HMENU>(9), nullptr);
  g_grid = &grid;
  ASSERT_NE(Open(RUNTIME_CLASS(SheetItemView)), nullptr);
  PaneProbe mode = Update(ID_INDICATOR_OVR);
  EXPECT_EQ(mode.enabled, 1);
  EXPECT_EQ(mode.text, "OVR");
  grid.answer = 0x10001;
  EXPECT_EQ(Update(ID_INDICATOR_OVR).text, "INS");
  grid.answer = 0x10000;  // only the low half counts
  EXPECT_EQ(Update(ID_INDICATOR_OVR).text, "OVR");
  EXPECT_EQ(Update(ID_INDICATOR_POSITION).enabled, 0);
  g_grid = nullptr;
}

// The start-up has had no idle moment yet (a notebook's password prompt can
// come first): each indicator already shows whether it is on.
TEST_F(StatusTest, IndicatorsAreTrueBeforeTheFirstIdleMoment) {
  auto* bar = dynamic_cast<CStatusBar*>(frame()->GetControlBar(AFX_IDW_STATUS_BAR));
  ASSERT_NE(bar, nullptr);
  struct {
    UINT id;
    bool on;
  } const panes[] = {{ID_INDICATOR_OVR, false},  // no worksheet, no page, no macro, no recording
                     {ID_INDICATOR_REC, false},
                     {ID_INDICATOR_RUN, false},
                     {ID_INDICATOR_POSITION, false},
                     {ID_INDICATOR_CAPS, (::GetKeyState(VK_CAPITAL) & 1) != 0},
                     {ID_INDICATOR_NUM, (::GetKeyState(VK_NUMLOCK) & 1) != 0},
                     {ID_INDICATOR_SCRL, (::GetKeyState(VK_SCROLL) & 1) != 0}};
  for (const auto& p : panes) {
    const int index = bar->CommandToIndex(p.id);
    ASSERT_GT(index, 0) << p.id;
    EXPECT_EQ((bar->GetPaneStyle(index) & SBPS_DISABLED) == 0, p.on) << p.id;
  }
}

// While a dialog or message box waits, the main loop has no idle moment:
// the indicators follow a lock key each time the dialog's loop idles
// (WM_ENTERIDLE for a dialog), as they do at idle time otherwise.
TEST_F(StatusTest, IndicatorsFollowTheLockKeysWhileADialogWaits) {
  auto* bar = dynamic_cast<CStatusBar*>(frame()->GetControlBar(AFX_IDW_STATUS_BAR));
  ASSERT_NE(bar, nullptr);
  const int caps = bar->CommandToIndex(ID_INDICATOR_CAPS), num = bar->CommandToIndex(ID_INDICATOR_NUM);
  auto shown = [&](int index) { return (bar->GetPaneStyle(index) & SBPS_DISABLED) == 0; };
  for (bool on : {true, false}) {
    platform::SetKeyToggled(VK_CAPITAL, on);
    platform::SetKeyToggled(VK_NUMLOCK, !on);
    frame()->SendMessage(WM_ENTERIDLE, 0 /* MSGF_DIALOGBOX */, 0);
    EXPECT_EQ(shown(caps), on);
    EXPECT_EQ(shown(num), !on);
  }
  platform::SetKeyToggled(VK_NUMLOCK, false);
}

// A running macro that waits on a box of its own (MsgBox) is still running:
// while the box waits every bar is brought up to date, the Macro bar too
// (here nothing takes its Start, which shows disabled once updated).
TEST_F(StatusTest, BarsFollowARunningMacroWhileABoxWaits) {
  KToolBar* bar = frame()->m_pMacroBar;
  ASSERT_NE(bar, nullptr);
  frame()->ShowBarByID(TRUE, IDB_MACRO_BAR);
  const int start = bar->CommandToIndex(32946);  // Start
  ASSERT_GE(start, 0);
  ASSERT_EQ(bar->GetButtonStyle(start) & TBBS_DISABLED, 0u);
  KMainFrameHooks& hooks = MainFrameHooks();
  const auto kept = hooks.isMacroRunning;
  hooks.isMacroRunning = [] { return true; };
  frame()->SendMessage(WM_ENTERIDLE, 0 /* MSGF_DIALOGBOX */, 0);
  hooks.isMacroRunning = kept;
  EXPECT_NE(bar->GetButtonStyle(start) & TBBS_DISABLED, 0u);
}

// The page engine's own names of the units are the codes the pane reads.
TEST_F(StatusTest, PaneShowsThePagesUnit) {
  HWND window = OpenPageWithPointerAtAnInch();
  ASSERT_NE(window, nullptr);
  struct Case {
    int unit;
    const char* text;
  } cases[] = {{PAGE_UNIT_MM, "X:25.40, Y:25.40"}, {PAGE_UNIT_POINT, "X:72.27, Y:72.27"}, {PAGE_UNIT_INCH, "X:1.00, Y:1.00"}};
  for (const Case& c : cases) {
    ::SendMessageA(window, PM_SETUNIT, 1, c.unit);
    EXPECT_EQ(Update(ID_INDICATOR_POSITION).text, c.text) << c.unit;
  }
}

// A page opened measures in the user's chosen unit at once, as its rulers
// do; a setting that names no unit leaves inches.
TEST_F(StatusTest, NewPageTakesTheChosenUnit) {
  struct Case {
    int stored;
    LRESULT unit;
    const char* text;
  } cases[] = {{2, PAGE_UNIT_MM, "X:25.40, Y:25.40"},
               {3, PAGE_UNIT_POINT, "X:72.27, Y:72.27"},
               {1, PAGE_UNIT_INCH, "X:1.00, Y:1.00"},
               {4, PAGE_UNIT_INCH, "X:1.00, Y:1.00"},
               {0, PAGE_UNIT_INCH, "X:1.00, Y:1.00"}};
  for (const Case& c : cases) {
    WriteIniInt("PageW", "DefaultMeasurementUnit", c.stored, 1);
    HWND window = OpenPageWithPointerAtAnInch();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Update(ID_INDICATOR_POSITION).text, c.text) << c.stored;
    EXPECT_EQ(::SendMessageA(window, PM_SETUNIT, 0, 0), c.unit) << c.stored;
  }
}

TEST_F(StatusTest, PercentileMethodReachesEveryPlotOfOpenPages) {
  std::vector<PAGEHANDLE> plots;
  for (int n = 0; n < 2; ++n) {
    auto* view = dynamic_cast<KPageClientItemView*>(Open(RUNTIME_CLASS(KPageClientItemView)));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->CreatePageWindow("Page", TRUE, nullptr), 0);
    for (int g = 0; g < 2; ++g) {
      PAGEHANDLE graph = PageCreateChildObject(view->GetPage(), PAGE_KIND_GRAPH);
      ASSERT_NE(graph, 0u);
      for (int p = 0; p < 2; ++p) plots.push_back(PageCreateChildObject(graph, PAGE_KIND_PLOT));
    }
  }
  for (int method : {1, 0}) {
    ApplyPercentileMethod(method);
    for (PAGEHANDLE plot : plots) EXPECT_EQ(PageGetPlotAttribute(plot, 864, 0), method);
  }
}

TEST(PrintDialogTest, OptionsAreFixed) {
  for (BOOL setupOnly : {FALSE, TRUE}) {
    KPrintDialog dialog(setupOnly);
    EXPECT_EQ(dialog.m_dwFlags, kPrintDialogFlags);
    EXPECT_EQ(dialog.m_bPrintSetupOnly, setupOnly);
  }
}
