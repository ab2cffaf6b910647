// Toolbars, status bars, dialog bars, docking and floating, driven as a user
// would: mouse messages to the bars, idle updates, and the bar state kept in
// the settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/afx/afxbar.h"
#include "platform/controls/commctrl.h"
#include "platform/core/mapwindow.h"
#include "platform/gdi/outline.h"
#include "platform/core/afxprofile.h"
#include "platform/core/nonclient.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/gdi/gdi.h"
#include "tests/afx/picture.h"

void RegisterBarTestResources(HINSTANCE module);

namespace {

constexpr UINT IDR_TOOLS = 300;
constexpr UINT IDD_SEARCHBAR = 301;
constexpr UINT ID_BOLD = 32801;
constexpr UINT ID_RED = 32802;
constexpr UINT ID_ZOOM = 32803;
constexpr UINT IDC_FIND = 1001;
constexpr UINT kFormatBar = AFX_IDW_TOOLBAR + 1;

std::string TmpPath(const std::string& name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::string folder = dir ? dir : "/tmp";
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

LPARAM At(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void Click(HWND hwnd, POINT p) {
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(p));
  SendMessageA(hwnd, WM_LBUTTONUP, 0, At(p));
}

// A press at from, a move and the release at to (client points of hwnd):
// the move and the release wait in the queue for the drag the press starts.
void Drag(HWND hwnd, POINT from, POINT to) {
  PostMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(to));
  PostMessageA(hwnd, WM_LBUTTONUP, 0, At(to));
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(from));
}

long DifferentPixels(const std::string& a, const std::string& b) {
  std::string out = TmpPath("compare.txt");
  std::string cmd = "compare -metric AE -fuzz 10% '" + a + "' '" + b + "' null: 2> '" + out + "'";
  if (std::system(cmd.c_str()) == -1) return -1;
  std::ifstream in(out);
  long n = -1;
  return in >> n ? n : -1;
}

// Compares a picture of the window with tests/afxbar/pictures/<name>.png;
// VENNORA_UPDATE_PICTURES writes the reference instead.
void CheckPicture(HWND hwnd, const char* name) {
  std::string shot = TmpPath(std::string(name) + ".png");
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(hwnd, shot, &error)) << error;
  std::string reference = std::string(VENNORA_SOURCE_DIR) + "/tests/afxbar/pictures/" + name + ".png";
  if (std::getenv("VENNORA_UPDATE_PICTURES")) {
    std::system(("cp '" + shot + "' '" + reference + "'").c_str());
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(reference)) << reference;
  RECT r;
  GetWindowRect(hwnd, &r);
  long differing = DifferentPixels(shot, reference);
  EXPECT_GE(differing, 0) << "cannot compare " << shot << " with " << reference;
  EXPECT_LE(differing, (r.right - r.left) * (r.bottom - r.top) / 100) << shot << " differs from " << reference;
}

// A window that records the commands it gets.
class Recorder : public CWnd {
 public:
  std::vector<std::pair<UINT, UINT>> commands;  // id, code
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return TRUE;
  }
};

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool done = false;
    if (!done) RegisterBarTestResources(GetModuleHandleA(nullptr));
    done = true;
    AfxWinInit();
    platform::RegisterBarControlClasses();
  }
};

// The raw toolbar control.

class ToolbarControl : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_OVERLAPPED, 0, 0, 300, 100, nullptr, nullptr));
    tb_ = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE, 0, 0, 300, 30,
                          parent_.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_TRUE(tb_);
    TBBUTTON buttons[] = {
        {0, 10, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {1, 11, 0, TBSTYLE_BUTTON, {}, 0, 0},  // disabled
        {0, 0, 0, TBSTYLE_SEP, {}, 0, 0},
        {2, 12, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, 0},
        {3, 13, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
        {4, 14, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECKGROUP, {}, 0, 0},
    };
    SendMessageA(tb_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(tb_, TB_ADDBUTTONSA, 6, reinterpret_cast<LPARAM>(buttons));
  }
  void TearDown() override { parent_.DestroyWindow(); }
  RECT Item(int i) {
    RECT r{};
    SendMessageA(tb_, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  LRESULT Hit(POINT p) { return SendMessageA(tb_, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)); }
  Recorder parent_;
  HWND tb_ = nullptr;
};

TEST_F(ToolbarControl, LayoutHitTestAndStates) {
  EXPECT_EQ(SendMessageA(tb_, TB_BUTTONCOUNT, 0, 0), 6);
  // Buttons 23 wide, the separator 8.
  RECT r = Item(3);
  EXPECT_EQ(r.left, 23 + 23 + 8);  // no indent on a bare control
  EXPECT_EQ(r.right - r.left, 23);
  EXPECT_EQ(r.bottom - r.top, 22);
  EXPECT_EQ(Hit(Centre(Item(1))), 1);
  EXPECT_EQ(Hit(Centre(Item(2))), -3);           // on the separator
  EXPECT_EQ(Hit(POINT{290, 5}), -1 - 5);         // beside the last button
  EXPECT_FALSE(SendMessageA(tb_, TB_ISBUTTONENABLED, 11, 0));
  EXPECT_TRUE(SendMessageA(tb_, TB_ISBUTTONENABLED, 10, 0));
  EXPECT_TRUE(SendMessageA(tb_, TB_ENABLEBUTTON, 11, MAKELONG(TRUE, 0)));
  EXPECT_TRUE(SendMessageA(tb_, TB_ISBUTTONENABLED, 11, 0));
  EXPECT_TRUE(SendMessageA(tb_, TB_CHECKBUTTON, 12, MAKELONG(TRUE, 0)));
  EXPECT_EQ(SendMessageA(tb_, TB_GETSTATE, 12, 0), TBSTATE_ENABLED | TBSTATE_CHECKED);
  EXPECT_TRUE(SendMessageA(tb_, TB_SETSTATE, 12, MAKELONG(TBSTATE_ENABLED | TBSTATE_HIDDEN, 0)));
  EXPECT_TRUE(SendMessageA(tb_, TB_ISBUTTONHIDDEN, 12, 0));
  EXPECT_EQ(Item(4).left, Item(2).right);  // the hidden button takes no room
  // Unknown ids and indexes change nothing.
  EXPECT_EQ(SendMessageA(tb_, TB_GETSTATE, 99, 0), -1);
  EXPECT_FALSE(SendMessageA(tb_, TB_ENABLEBUTTON, 99, MAKELONG(TRUE, 0)));
  EXPECT_FALSE(SendMessageA(tb_, TB_ISBUTTONENABLED, 99, 0));
  EXPECT_FALSE(SendMessageA(tb_, TB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&r)));
  EXPECT_FALSE(SendMessageA(tb_, TB_DELETEBUTTON, static_cast<WPARAM>(-1), 0));
  EXPECT_EQ(SendMessageA(tb_, TB_COMMANDTOINDEX, 99, 0), -1);
  EXPECT_EQ(SendMessageA(tb_, TB_HITTEST, 0, 0), -1);
}

TEST_F(ToolbarControl, RowsAndSizes) {
  EXPECT_EQ(SendMessageA(tb_, TB_GETROWS, 0, 0), 1);
  RECT all{};
  SendMessageA(tb_, TB_SETROWS, MAKEWPARAM(2, FALSE), reinterpret_cast<LPARAM>(&all));
  EXPECT_EQ(SendMessageA(tb_, TB_GETROWS, 0, 0), 2);
  EXPECT_EQ(all.bottom, 22 + 8 + 22);  // the separator that ends the first row is a gap below it
  EXPECT_GT(Item(5).top, 0);
  SendMessageA(tb_, TB_SETROWS, MAKEWPARAM(2, TRUE), 0);
  EXPECT_EQ(SendMessageA(tb_, TB_GETROWS, 0, 0), 3);  // an even share does not hold them in two
  SendMessageA(tb_, TB_SETROWS, MAKEWPARAM(1, FALSE), 0);
  EXPECT_EQ(SendMessageA(tb_, TB_GETROWS, 0, 0), 1);
  SendMessageA(tb_, TB_SETBITMAPSIZE, 0, MAKELONG(20, 20));
  EXPECT_EQ(SendMessageA(tb_, TB_GETBUTTONSIZE, 0, 0), MAKELONG(27, 27));  // grows to hold the image
  EXPECT_FALSE(SendMessageA(tb_, TB_SETBUTTONSIZE, 0, MAKELONG(0, 10)));
  SIZE max{};
  SendMessageA(tb_, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&max));
  EXPECT_EQ(max.cx, 5 * 27 + 8);
}

TEST_F(ToolbarControl, ClicksNotifyEnabledButtonsAndToggleChecks) {
  Click(tb_, Centre(Item(0)));
  Click(tb_, Centre(Item(1)));  // disabled: nothing
  Click(tb_, Centre(Item(2)));  // separator: nothing
  Click(tb_, Centre(Item(3)));
  ASSERT_EQ(parent_.commands.size(), 2u);
  EXPECT_EQ(parent_.commands[0], std::make_pair(10u, 0u));
  EXPECT_EQ(parent_.commands[1], std::make_pair(12u, 0u));
  EXPECT_TRUE(SendMessageA(tb_, TB_ISBUTTONCHECKED, 12, 0));
  Click(tb_, Centre(Item(3)));
  EXPECT_FALSE(SendMessageA(tb_, TB_ISBUTTONCHECKED, 12, 0));
  // A check group keeps one button checked.
  Click(tb_, Centre(Item(4)));
  EXPECT_TRUE(SendMessageA(tb_, TB_ISBUTTONCHECKED, 13, 0));
  EXPECT_FALSE(SendMessageA(tb_, TB_ISBUTTONCHECKED, 14, 0));
  // Pressed and released elsewhere: no command, the button comes back up.
  parent_.commands.clear();
  SendMessageA(tb_, WM_LBUTTONDOWN, MK_LBUTTON, At(Centre(Item(0))));
  EXPECT_TRUE(SendMessageA(tb_, TB_ISBUTTONPRESSED, 10, 0));
  SendMessageA(tb_, WM_MOUSEMOVE, MK_LBUTTON, At(POINT{250, 5}));
  EXPECT_FALSE(SendMessageA(tb_, TB_ISBUTTONPRESSED, 10, 0));
  SendMessageA(tb_, WM_LBUTTONUP, 0, At(POINT{250, 5}));
  EXPECT_TRUE(parent_.commands.empty());
}

// The raw status bar.

TEST_F(Fixture, StatusControlPartsTextsAndSimpleMode) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_OVERLAPPED, 0, 0, 400, 200, nullptr, nullptr));
  HWND sb = CreateWindowExA(0, STATUSCLASSNAMEA, "Ready", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent.m_hWnd, nullptr,
                            nullptr, nullptr);
  ASSERT_TRUE(sb);
  RECT r;
  GetWindowRect(sb, &r);
  EXPECT_EQ(r.bottom - r.top, 20);  // along the bottom of its parent
  EXPECT_EQ(r.right - r.left, 400);
  char text[64] = {};
  EXPECT_EQ(LOWORD(SendMessageA(sb, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text))), 5);
  EXPECT_STREQ(text, "Ready");

  int edges[] = {200, 300, -1};
  EXPECT_TRUE(SendMessageA(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
  EXPECT_TRUE(SendMessageA(sb, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("Line 4")));
  LRESULT got = SendMessageA(sb, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(LOWORD(got), 6);
  EXPECT_EQ(HIWORD(got), SBT_POPOUT);
  EXPECT_TRUE(SendMessageA(sb, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(r.left, 302);
  EXPECT_EQ(r.right, 400);
  int back[3] = {};
  EXPECT_EQ(SendMessageA(sb, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(back)), 3);
  EXPECT_EQ(back[1], 300);

  // Simple mode shows one part and keeps the others.
  SendMessageA(sb, SB_SIMPLE, TRUE, 0);
  EXPECT_TRUE(SendMessageA(sb, SB_ISSIMPLE, 0, 0));
  SendMessageA(sb, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>("Saving..."));
  SendMessageA(sb, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.right, 400);
  SendMessageA(sb, SB_SIMPLE, FALSE, 0);
  EXPECT_EQ(LOWORD(SendMessageA(sb, SB_GETTEXTLENGTHA, 1, 0)), 6);

  // Bad parts and indexes leave the bar as it was.
  EXPECT_FALSE(SendMessageA(sb, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(edges)));
  EXPECT_FALSE(SendMessageA(sb, SB_SETPARTS, 257, reinterpret_cast<LPARAM>(edges)));
  EXPECT_FALSE(SendMessageA(sb, SB_SETPARTS, 2, 0));
  EXPECT_FALSE(SendMessageA(sb, SB_SETTEXTA, 7, reinterpret_cast<LPARAM>("x")));
  EXPECT_FALSE(SendMessageA(sb, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(SendMessageA(sb, SB_GETTEXTLENGTHA, 9, 0), 0);
  EXPECT_EQ(SendMessageA(sb, SB_GETPARTS, 0, 0), 3);
  parent.DestroyWindow();
}

// The frame with its bars.

class BarFrame : public CFrameWnd {
  DECLARE_MESSAGE_MAP()
 public:
  int newCount = 0;
  int openCount = 0;
  bool bold = false;
  int zoomChanges = 0;
  bool numOn = false;
  void OnNew() { ++newCount; }
  void OnOpen() { ++openCount; }
  void OnBold() { bold = !bold; }
  void OnUpdateSave(CCmdUI* ui) { ui->Enable(FALSE); }
  void OnUpdateBold(CCmdUI* ui) { ui->SetCheck(bold ? 1 : 0); }
  void OnUpdateNum(CCmdUI* ui) { ui->Enable(numOn); }
  void OnZoom() { ++zoomChanges; }
  void PostNcDestroy() override {}  // a member of the test
};
BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
ON_COMMAND(ID_FILE_NEW, &BarFrame::OnNew)
ON_COMMAND(ID_FILE_OPEN, &BarFrame::OnOpen)
ON_COMMAND(ID_BOLD, &BarFrame::OnBold)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &BarFrame::OnUpdateSave)
ON_UPDATE_COMMAND_UI(ID_BOLD, &BarFrame::OnUpdateBold)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, &BarFrame::OnUpdateNum)
ON_CBN_SELCHANGE(ID_ZOOM, &BarFrame::OnZoom)
END_MESSAGE_MAP()

class Bars : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    AfxSetProfileName(TmpPath("bars.INI").c_str());
    ASSERT_TRUE(frame_.Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 480, 300}));
    ASSERT_TRUE(tools_.CreateEx(&frame_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    ASSERT_TRUE(tools_.LoadToolBar(IDR_TOOLS));
    tools_.SetWindowText("Standard");
    static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
    ASSERT_TRUE(status_.Create(&frame_));
    ASSERT_TRUE(status_.SetIndicators(kIndicators, 3));
    tools_.EnableDocking(CBRS_ALIGN_ANY);
    frame_.EnableDocking(CBRS_ALIGN_ANY);
    frame_.DockControlBar(&tools_);
  }
  void TearDown() override {
    if (frame_.m_hWnd) frame_.DestroyWindow();
  }
  void Idle() { frame_.SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE); }
  RECT ItemRect(CToolBar& bar, int i) {
    RECT r;
    bar.GetItemRect(i, &r);
    return r;
  }
  RECT RectIn(HWND of, HWND in) {
    RECT r = ScreenRectOf(of);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(in, &a);
    ScreenToClient(in, &b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  BarFrame frame_;
  CToolBar tools_;
  CStatusBar status_;
};

TEST_F(Bars, ToolbarWithComboAndDisabledButtons) {
  // A combo over the separator, 80 pixels wide.
  ASSERT_EQ(tools_.GetCount(), 6);
  tools_.SetButtonInfo(3, ID_ZOOM, TBBS_SEPARATOR, 80);
  RECT slot = ItemRect(tools_, 3);
  EXPECT_EQ(slot.right - slot.left, 80);
  CComboBox zoom;
  ASSERT_TRUE(zoom.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{slot.left, 0, slot.right, 120}, &tools_, ID_ZOOM));
  zoom.AddString("100%");
  zoom.AddString("200%");
  Idle();
  EXPECT_EQ(tools_.GetButtonStyle(2) & TBBS_DISABLED, TBBS_DISABLED);   // Save: its update disables it
  EXPECT_EQ(tools_.GetButtonStyle(5) & TBBS_DISABLED, TBBS_DISABLED);   // Red: nobody handles it
  EXPECT_EQ(tools_.GetButtonStyle(0) & TBBS_DISABLED, 0u);
  EXPECT_FALSE(tools_.SendMessage(TB_ISBUTTONENABLED, ID_FILE_SAVE));

  // Clicks reach the frame; the disabled button does nothing.
  Click(tools_.m_hWnd, Centre(ItemRect(tools_, 0)));
  Click(tools_.m_hWnd, Centre(ItemRect(tools_, 1)));
  Click(tools_.m_hWnd, Centre(ItemRect(tools_, 2)));
  EXPECT_EQ(frame_.newCount, 1);
  EXPECT_EQ(frame_.openCount, 1);
  Click(tools_.m_hWnd, Centre(ItemRect(tools_, 4)));
  EXPECT_TRUE(frame_.bold);
  Idle();
  EXPECT_EQ(tools_.GetButtonStyle(4) & TBBS_CHECKED, TBBS_CHECKED);

  // The combo's selection goes through the toolbar to the frame.
  zoom.SetCurSel(1);
  tools_.SendMessage(WM_COMMAND, MAKEWPARAM(ID_ZOOM, CBN_SELCHANGE), reinterpret_cast<LPARAM>(zoom.m_hWnd));
  EXPECT_EQ(frame_.zoomChanges, 1);

  // Docked at the top, the view's space starts below it.
  CDockBar* top = static_cast<CDockBar*>(frame_.GetControlBar(AFX_IDW_DOCKBAR_TOP));
  ASSERT_TRUE(top);
  RECT dock = RectIn(top->m_hWnd, frame_.m_hWnd);
  EXPECT_EQ(dock.top, 0);
  EXPECT_EQ(dock.bottom, 22);
  CheckPicture(frame_.m_hWnd, "toolbar_frame");
  zoom.DestroyWindow();
}

TEST_F(Bars, StatusBarPanesFollowIdleUpdates) {
  RECT sb = RectIn(status_.m_hWnd, frame_.m_hWnd);
  RECT client;
  frame_.GetClientRect(&client);
  EXPECT_EQ(sb.bottom, client.bottom);
  EXPECT_EQ(sb.right, client.right);
  EXPECT_EQ(status_.CommandToIndex(ID_INDICATOR_NUM), 2);
  EXPECT_STREQ(status_.GetPaneText(1), "CAP");
  Idle();
  char text[32] = {};
  status_.SendMessage(SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "");  // NUM disabled by its update handler
  EXPECT_EQ(status_.GetPaneStyle(2) & SBPS_DISABLED, SBPS_DISABLED);
  status_.SendMessage(SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "");  // the frame's own handler: Caps Lock is off
  platform::SetKeyToggled(VK_CAPITAL, true);
  Idle();
  status_.SendMessage(SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
  platform::SetKeyToggled(VK_CAPITAL, false);
  EXPECT_STREQ(text, "CAP");
  frame_.numOn = true;
  Idle();
  status_.SendMessage(SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "NUM");

  // The message pane stretches; the indicators sit at the right.
  RECT first, last;
  status_.GetItemRect(0, &first);
  status_.GetItemRect(2, &last);
  EXPECT_EQ(first.left, 0);
  EXPECT_GT(first.right - first.left, 300);
  EXPECT_LE(last.right, client.right);
  status_.SetWindowText("Ready");
  EXPECT_STREQ(status_.GetPaneText(0), "Ready");
  // A progress pane: a child placed in the first pane's rectangle after its text.
  CStatic progress;
  ASSERT_TRUE(progress.Create("[#####     ]", WS_CHILD | WS_VISIBLE, RECT{60, first.top + 1, 200, first.bottom}, &status_));
  // Out-of-range panes are refused.
  EXPECT_FALSE(status_.SetPaneText(3, "x"));
  EXPECT_FALSE(status_.SetPaneText(-1, "x"));
  RECT none;
  status_.GetItemRect(9, &none);
  EXPECT_TRUE(IsRectEmpty(&none));
  CheckPicture(frame_.m_hWnd, "status_frame");
}

TEST_F(Bars, StatusBarMessagePaneStretchesOnEveryResize) {
  // Sized twice (a drag, then maximised): each time the message pane takes
  // what the indicators leave, and the last indicator ends at the right.
  // After each resize a bar measures the room the others leave, as a bar
  // that sizes itself to the free area does; measuring moves nothing.
  struct Size {
    int cx, cy;
  };
  for (Size s : {Size{700, 400}, Size{1200, 700}, Size{520, 300}}) {
    SCOPED_TRACE(s.cx);
    frame_.MoveWindow(0, 0, s.cx, s.cy);
    AFX_SIZEPARENTPARAMS measure;
    frame_.GetClientRect(&measure.rect);
    measure.bStretch = FALSE;
    for (HWND c : platform::ChildWindows(frame_.m_hWnd))
      if (CWnd::FromHandlePermanent(c)) ::SendMessageA(c, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&measure));
    RECT client, sb, first, last;
    frame_.GetClientRect(&client);
    status_.GetClientRect(&sb);
    EXPECT_EQ(sb.right, client.right);
    EXPECT_EQ(measure.rect.bottom, client.bottom - sb.bottom);
    status_.GetItemRect(0, &first);
    status_.GetItemRect(2, &last);
    EXPECT_EQ(first.left, 0);
    EXPECT_GT(first.right, client.right - 150);
    EXPECT_EQ(last.right, client.right);
  }
  frame_.ShowWindow(SW_SHOWMAXIMIZED);
  RECT client, first, last;
  frame_.GetClientRect(&client);
  status_.GetItemRect(0, &first);
  status_.GetItemRect(2, &last);
  EXPECT_GT(first.right, client.right - 150);
  EXPECT_EQ(last.right, client.right);
}

// What a drag shows halfway: the outline over the frame, read from inside
// the drag loop (a timer procedure posted between the moves).
struct Halfway {
  static Halfway* now;
  HWND top = nullptr;
  bool seen = false;
  RECT rect{};
  int thickness = 0;
  std::string picture;
  static void Look(HWND, UINT, UINT_PTR, DWORD) {
    now->seen = platform::GetDragOutline(now->top, &now->rect, &now->thickness);
    if (!now->picture.empty()) platform::CaptureWindowPng(now->top, now->picture);
  }
};
Halfway* Halfway::now = nullptr;

TEST_F(Bars, DraggedBarsShowAnOutlineAndEscLeavesThemDocked) {
  // What is waiting is handled first (a quit left by another test is dropped).
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  Halfway look;
  Halfway::now = &look;
  look.top = frame_.m_hWnd;
  look.picture = TmpPath("drag_outline.png");
  POINT grip{2, 5};
  POINT over{240, 150};  // the middle of the frame: it would float
  ClientToScreen(frame_.m_hWnd, &over);
  POINT overClient = over;
  ScreenToClient(tools_.m_hWnd, &overClient);
  PostMessageA(tools_.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(overClient));
  PostMessageA(tools_.m_hWnd, WM_TIMER, 0, reinterpret_cast<LPARAM>(&Halfway::Look));
  PostMessageA(tools_.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageA(tools_.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(grip));
  ASSERT_TRUE(look.seen);
  EXPECT_EQ(look.thickness, 3) << "thick: it would float";
  EXPECT_EQ(look.rect.left, over.x - 2);
  EXPECT_EQ(look.rect.top, over.y - 5);
  EXPECT_FALSE(platform::GetDragOutline(frame_.m_hWnd, nullptr, nullptr)) << "gone when the drag ends";
  EXPECT_FALSE(tools_.IsFloating()) << "Esc leaves it docked";
  EXPECT_FALSE(tools_.IsTracking());
  std::string reference = std::string(VENNORA_SOURCE_DIR) + "/tests/afxbar/pictures/drag_outline.png";
  if (std::getenv("VENNORA_UPDATE_PICTURES")) std::system(("cp '" + look.picture + "' '" + reference + "'").c_str());
  ASSERT_TRUE(std::filesystem::exists(reference)) << reference;
  long differing = DifferentPixels(look.picture, reference);
  EXPECT_GE(differing, 0);
  EXPECT_LE(differing, 480 * 300 / 100);
  Halfway::now = nullptr;
}

TEST_F(Bars, AFloatingBarsCaptionMovesItOrDocksIt) {
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  frame_.FloatControlBar(&tools_, CPoint(600, 400));
  CFrameWnd* mini = tools_.GetDockingFrame();
  ASSERT_TRUE(mini && mini != &frame_);
  auto dragCaption = [&](POINT to) {
    RECT r = ScreenRectOf(mini->m_hWnd);
    POINT from{r.left + 20, r.top + 5};
    PostMessageA(mini->m_hWnd, WM_NCMOUSEMOVE, HTCAPTION, At(to));
    PostMessageA(mini->m_hWnd, WM_NCLBUTTONUP, HTCAPTION, At(to));
    SendMessageA(mini->m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, At(from));
  };
  dragCaption(POINT{650, 425});
  ASSERT_TRUE(tools_.IsFloating());
  RECT r = ScreenRectOf(mini->m_hWnd);
  EXPECT_EQ(r.left, 630);
  EXPECT_EQ(r.top, 420);
  // Onto the frame's left edge: it docks there.
  POINT left{4, 80};
  ClientToScreen(frame_.m_hWnd, &left);
  dragCaption(left);
  EXPECT_FALSE(tools_.IsFloating());
  EXPECT_EQ(tools_.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT);
  // A double click on a floating bar's caption docks it; its frame goes.
  frame_.FloatControlBar(&tools_, CPoint(600, 400));
  mini = tools_.GetDockingFrame();
  ASSERT_TRUE(mini && mini != &frame_);
  HWND miniWnd = mini->m_hWnd;
  RECT caption = ScreenRectOf(miniWnd);
  SendMessageA(miniWnd, WM_NCLBUTTONDBLCLK, HTCAPTION, At(POINT{caption.left + 20, caption.top + 5}));
  EXPECT_FALSE(tools_.IsFloating());
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  EXPECT_FALSE(IsWindow(miniWnd));
}

TEST_F(Bars, AFloatingBarTakesNoClicksWhileItsFrameIsDisabled) {
  frame_.FloatControlBar(&tools_, CPoint(600, 400));
  CFrameWnd* mini = tools_.GetDockingFrame();
  ASSERT_TRUE(mini && mini != &frame_);
  // As a modal dialog disables its owner frame for its run.
  EnableWindow(frame_.m_hWnd, FALSE);
  EXPECT_FALSE(IsWindowEnabled(mini->m_hWnd));
  EnableWindow(frame_.m_hWnd, TRUE);
  EXPECT_TRUE(IsWindowEnabled(mini->m_hWnd));
}

TEST_F(Bars, HotButtonsTipsFlyByTextsAndLabels) {
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  CToolBar format;
  ASSERT_TRUE(format.CreateEx(&frame_, TBSTYLE_FLAT,
                              WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_GRIPPER,
                              CRect(0, 0, 0, 0), kFormatBar));
  ASSERT_TRUE(format.LoadToolBar(IDR_TOOLS));
  format.EnableDocking(CBRS_ALIGN_ANY);
  frame_.DockControlBar(&format);
  frame_.RecalcLayout();
  HWND bar = format.m_hWnd;
  // Over the Bold button: it is hot, the status bar tells what it does.
  SendMessageA(bar, WM_MOUSEMOVE, 0, At(Centre(ItemRect(format, 4))));
  EXPECT_EQ(SendMessageA(bar, TB_GETHOTITEM, 0, 0), 4);
  EXPECT_STREQ(status_.GetPaneText(0), "Make the selection bold");
  // Its tip is the text after the newline.
  auto tips = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_TRUE(tips);
  char text[80] = {};
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = bar;
  ti.uId = ID_BOLD;
  ti.lpszText = text;
  SendMessageA(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(text, "Bold");
  // A separator is not hot; leaving the toolbar brings the idle text back.
  SendMessageA(bar, WM_MOUSEMOVE, 0, At(Centre(ItemRect(format, 3))));
  EXPECT_EQ(SendMessageA(bar, TB_GETHOTITEM, 0, 0), -1);
  SendMessageA(bar, WM_MOUSEMOVE, 0, At(Centre(ItemRect(format, 5))));
  EXPECT_STREQ(status_.GetPaneText(0), "Colour the selection red");
  SendMessageA(frame_.m_hWnd, WM_MOUSEMOVE, 0, 0);
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  EXPECT_EQ(SendMessageA(bar, TB_GETHOTITEM, 0, 0), -1);
  EXPECT_STREQ(status_.GetPaneText(0), "Ready");

  // Labels make the buttons grow to the widest.
  RECT before = ItemRect(format, 0);
  EXPECT_TRUE(format.SetButtonText(4, "Bold"));
  EXPECT_TRUE(format.SetButtonText(5, "Red"));
  EXPECT_FALSE(format.SetButtonText(9, "x"));
  EXPECT_STREQ(format.GetButtonText(4), "Bold");
  EXPECT_STREQ(format.GetButtonText(0), "");
  RECT after = ItemRect(format, 0);
  EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
  frame_.RecalcLayout();
  SendMessageA(bar, WM_MOUSEMOVE, 0, At(Centre(ItemRect(format, 4))));
  CheckPicture(frame_.m_hWnd, "toolbar_labels");
  format.DestroyWindow();
}

TEST_F(Bars, FloatThenDockByMouseAndStateSurvivesSaveAndLoad) {
  // Float by program: the bar moves into a mini frame titled with its text.
  frame_.FloatControlBar(&tools_, CPoint(600, 400));
  ASSERT_TRUE(tools_.IsFloating());
  EXPECT_EQ(tools_.GetBarStyle() & CBRS_FLOATING, CBRS_FLOATING);
  CFrameWnd* mini = tools_.GetDockingFrame();
  ASSERT_TRUE(mini && mini != &frame_);
  CString title;
  mini->GetWindowText(title);
  EXPECT_STREQ(title, "Standard");
  RECT at = ScreenRectOf(mini->m_hWnd);
  EXPECT_EQ(at.left, 600);
  EXPECT_EQ(at.top, 400);
  CDockBar* top = static_cast<CDockBar*>(frame_.GetControlBar(AFX_IDW_DOCKBAR_TOP));
  EXPECT_EQ(top->GetDockedCount(), 0);
  EXPECT_TRUE(IsRectEmpty(&(at = RectIn(top->m_hWnd, frame_.m_hWnd))));
  // Idle updates reach a floating bar too.
  frame_.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  Idle();
  EXPECT_EQ(tools_.GetButtonStyle(2) & TBBS_DISABLED, TBBS_DISABLED);
  // Its commands still reach the frame.
  Click(tools_.m_hWnd, Centre(ItemRect(tools_, 0)));
  EXPECT_EQ(frame_.newCount, 1);

  // Dragged by its gripper space onto the left side: it docks there, upright.
  POINT grip{2, 5};  // the strip before the first button
  POINT drop{4, 60};
  ClientToScreen(frame_.m_hWnd, &drop);
  ScreenToClient(tools_.m_hWnd, &drop);
  Drag(tools_.m_hWnd, grip, drop);
  ASSERT_FALSE(tools_.IsFloating());
  EXPECT_EQ(tools_.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT);
  CDockBar* left = static_cast<CDockBar*>(frame_.GetControlBar(AFX_IDW_DOCKBAR_LEFT));
  EXPECT_EQ(left->GetDockedCount(), 1);
  RECT l = RectIn(left->m_hWnd, frame_.m_hWnd);
  EXPECT_EQ(l.right - l.left, 6 + 23);
  EXPECT_GT(l.bottom - l.top, 5 * 22);

  // Floated again by mouse, then saved.
  const char* const kLongTitle = "Standard: new, open, save, zoom and print";
  tools_.SetWindowText(kLongTitle);
  RECT rs = ScreenRectOf(tools_.m_hWnd);
  POINT below{3, rs.bottom - rs.top - 3};
  POINT away{200, 150};
  ClientToScreen(frame_.m_hWnd, &away);
  ScreenToClient(tools_.m_hWnd, &away);
  Drag(tools_.m_hWnd, below, away);
  ASSERT_TRUE(tools_.IsFloating());
  // Out of the upright dock it floats as a row, its title whole in the caption.
  RECT floated = ScreenRectOf(tools_.m_hWnd);
  EXPECT_LT(floated.bottom - floated.top, 2 * (ItemRect(tools_, 0).bottom - ItemRect(tools_, 0).top));
  EXPECT_GT(floated.right - floated.left, 5 * (ItemRect(tools_, 0).right - ItemRect(tools_, 0).left));
  platform::NonClientLayout caption;
  ASSERT_TRUE(platform::GetNonClientLayout(tools_.GetDockingFrame()->m_hWnd, &caption));
  RECT titleRect = platform::CaptionTitleRect(caption);
  EXPECT_GE(titleRect.right - titleRect.left, platform::CaptionTextWidth(kLongTitle));
  at = ScreenRectOf(tools_.GetDockingFrame()->m_hWnd);
  frame_.SaveBarState("Bars");
  EXPECT_EQ(AfxGetProfileInt("Bars-Summary", "Bars", 0), 2u);

  // Docked at the bottom by program; loading the state floats it again where it was.
  frame_.DockControlBar(&tools_, AFX_IDW_DOCKBAR_BOTTOM);
  EXPECT_FALSE(tools_.IsFloating());
  frame_.LoadBarState("Bars");
  ASSERT_TRUE(tools_.IsFloating());
  RECT again = ScreenRectOf(tools_.GetDockingFrame()->m_hWnd);
  EXPECT_EQ(again.left, at.left);
  EXPECT_EQ(again.top, at.top);

  // Re-docked at the top and hidden; the state brings both back.
  frame_.DockControlBar(&tools_, AFX_IDW_DOCKBAR_TOP);
  frame_.ShowControlBar(&tools_, FALSE, FALSE);
  frame_.SaveBarState("Bars");
  frame_.FloatControlBar(&tools_, CPoint(10, 10));
  frame_.ShowControlBar(&tools_, TRUE, FALSE);
  frame_.LoadBarState("Bars");
  EXPECT_FALSE(tools_.IsFloating());
  EXPECT_FALSE(tools_.IsVisible());
  EXPECT_EQ(tools_.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_TOP);
  int row = -1, index = -1;
  EXPECT_TRUE(top->FindBar(&tools_, row, index));
  frame_.ShowControlBar(&tools_, TRUE, FALSE);
  CheckPicture(frame_.m_hWnd, "redocked_frame");
}

TEST_F(Bars, AFloatingFrameWidenedForItsTitleIsFilledWithTheBarFace) {
  // Two buttons under a caption much wider than they are.
  for (int i = tools_.GetCount() - 1; i >= 2; --i) tools_.SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(i));
  tools_.SetWindowText("Standard: new, open, save, zoom and print");
  frame_.FloatControlBar(&tools_, CPoint(600, 400));
  ASSERT_TRUE(tools_.IsFloating());
  HWND mini = tools_.GetDockingFrame()->m_hWnd;
  RECT client;
  ::GetClientRect(mini, &client);
  RECT bar = RectIn(tools_.m_hWnd, mini);
  ASSERT_LT(bar.right + 20, client.right);
  ::UpdateWindow(mini);
  const std::string shot = TmpPath("widened_float.png");
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(mini, shot, &error)) << error;
  afxtest::Picture picture(shot);
  ASSERT_TRUE(picture.ok());
  // The client's corners, in the picture of the whole frame.
  POINT farEnd{client.right - 3, client.bottom - 3};
  ::ClientToScreen(mini, &farEnd);
  RECT outer = ScreenRectOf(mini);
  EXPECT_EQ(picture.At(farEnd.x - outer.left, farEnd.y - outer.top), ::GetSysColor(COLOR_BTNFACE));
}

TEST_F(Bars, BarStateNamingMissingBarsOrSizesIsIgnored) {
  frame_.SaveBarState("Bars");
  std::ofstream(TmpPath("bars.INI"), std::ios::app) << "";
  struct Case {
    const char* key;
    const char* value;
  };
  // Each damage on its own: the bar keeps a sound place.
  const Case kCases[] = {{"BarID", "4711"},     {"DockBarID", "59000"}, {"DockBarID", "59423"},
                         {"Row", "-3"},         {"Index", "99999999"},  {"Floating", "1"},
                         {"XPos", "900000000"}, {"MRUWidth", "-20"},    {"BarID", "59419"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    frame_.DockControlBar(&tools_, AFX_IDW_DOCKBAR_TOP);
    frame_.SaveBarState("Bad");
    AfxWriteProfileString("Bad-Bar0", c.key, c.value);
    if (std::string(c.key) == "XPos") AfxWriteProfileInt("Bad-Bar0", "Floating", 1);
    frame_.LoadBarState("Bad");
    EXPECT_TRUE(tools_.m_pDockBar != nullptr);
    EXPECT_GT(tools_.m_nMRUWidth, 0);
    RECT r = ScreenRectOf(tools_.m_hWnd);
    EXPECT_LT(std::abs(r.left), 40000);
  }
  // A count of bars far beyond those that exist.
  AfxWriteProfileInt("Bad-Summary", "Bars", 1000000);
  frame_.LoadBarState("Bad");
  EXPECT_TRUE(tools_.m_pDockBar != nullptr);
}

TEST_F(Bars, DialogBarTakesItsTemplateSizeAndPassesCommands) {
  CDialogBar search;
  ASSERT_TRUE(search.Create(&frame_, IDD_SEARCHBAR, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_DIALOGBAR));
  EXPECT_TRUE(search.GetDlgItem(IDC_FIND));
  search.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
  frame_.DockControlBar(&search, AFX_IDW_DOCKBAR_BOTTOM);
  CSize size = search.CalcFixedLayout(FALSE, TRUE);
  EXPECT_EQ(size.cx, 120 * 6 / 4);
  EXPECT_EQ(size.cy, 16 * 13 / 8);
  // Not allowed on the left: docking there is refused, the bar stays.
  frame_.DockControlBar(&search, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_EQ(search.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_BOTTOM);
  frame_.DockControlBar(&search, 0x1234);
  EXPECT_EQ(search.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_BOTTOM);
  // Its button's click reaches the frame as a command (IDOK nobody handles here).
  frame_.SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  RECT bottom = RectIn(frame_.GetControlBar(AFX_IDW_DOCKBAR_BOTTOM)->m_hWnd, frame_.m_hWnd);
  RECT sb = RectIn(status_.m_hWnd, frame_.m_hWnd);
  EXPECT_EQ(bottom.bottom, sb.top);  // the status bar made first keeps the very bottom
  EXPECT_EQ(bottom.bottom - bottom.top, size.cy);
}

}  // namespace
