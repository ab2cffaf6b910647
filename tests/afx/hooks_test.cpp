// Window subclassing hooks and the context-help dialog bases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CCSDialog.h"
#include "foundation/CSubclassWnd.h"
#include "platform/core/resources.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"

namespace {

// Runs subclassed windows and modal dialogs and checks what reached whom. For the hooks, the
// window procedure and every attached hook append to one shared log, so the order of its entries
// is the order in which a message travelled. For context help, a recording hook collects the
// requests that dialogs raise while a scripted driver runs them, and the checks follow once the
// modal call has returned. The last test asks for help with no recorder of its own and looks at
// the message box the user gets.
std::vector<std::string> g_log;

LRESULT OwnProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) g_log.push_back("own");
  if (m == WM_NCDESTROY) g_log.push_back("own-ncdestroy");
  return DefWindowProcA(h, m, w, l);
}

HWND MakeWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnProc;
  wc.lpszClassName = "HookTestWindow";
  // Runs for every window made; once the class exists a further registration fails, which is
  // harmless because the first one serves.
  RegisterClassA(&wc);
  return CreateWindowExA(0, "HookTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

class NamedHook : public CSubclassWnd {
 public:
  explicit NamedHook(std::string n, bool useDefault = false) : name(std::move(n)), viaDefault(useDefault) {}
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_USER) g_log.push_back(name);
    // Both branches must carry the same message to the next older hook. DefaultHandling takes no
    // arguments, so it depends on the message being dispatched at that moment.
    return viaDefault ? DefaultHandling() : CSubclassWnd::HandleMessage(msg, w, l);
  }
  std::string name;
  bool viaDefault;
};

TEST(SubclassHooks, ChainsDetachAndWindowDestruction) {
  HWND h = MakeWindow();
  NamedHook a("a"), b("b"), c("c", true);
  a.AttachWindow(h);
  b.AttachWindow(h);
  // Two hooks are attached, yet the window holds one shared procedure; the order among hooks is
  // kept outside the window.
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SubclassWndProc));
  g_log.clear();
  SendMessageA(h, WM_USER, 0, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"b", "a", "own"}));
  b.AttachWindow(nullptr);  // the older one stays
  EXPECT_EQ(CSubclassWndMap::Instance().FindHook(h), &a);
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SubclassWndProc));
  a.AttachWindow(nullptr);  // the last one: the procedure comes back
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(OwnProc));

  // Three, the middle one leaves; the newest passes on by DefaultHandling.
  a.AttachWindow(h);
  b.AttachWindow(h);
  c.AttachWindow(h);
  // With b gone from between them, c has to lead straight to a; a link still pointing at b would
  // show up in the log.
  b.AttachWindow(nullptr);
  g_log.clear();
  SendMessageA(h, WM_USER, 0, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"c", "a", "own"}));

  // Destroying the window detaches every hook before its own procedure ends.
  g_log.clear();
  DestroyWindow(h);
  // Hooks log WM_USER alone, so this single entry shows that WM_NCDESTROY still reached the
  // window's own procedure, exactly once.
  EXPECT_EQ(g_log, std::vector<std::string>{"own-ncdestroy"});
  EXPECT_EQ(a.m_hWnd, nullptr);
  EXPECT_EQ(c.m_hWnd, nullptr);
  EXPECT_EQ(c.m_pOldWndProc, nullptr);
  EXPECT_EQ(CSubclassWndMap::Instance().FindHook(h), nullptr);
  {
    NamedHook late("late");
    HWND h2 = MakeWindow();
    late.AttachWindow(h2);
    DestroyWindow(h2);
  }  // destroyed after its window: nothing to undo
  {
    HWND h3 = MakeWindow();
    { NamedHook shortLived("s"); shortLived.AttachWindow(h3); }  // destroyed while attached
    // The inner scope has ended while h3 still exists, so the hook's destructor has to have put
    // the procedure back.
    EXPECT_EQ(GetWindowLongPtrA(h3, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(OwnProc));
    DestroyWindow(h3);
  }
}

std::vector<platform::HelpRequest> g_help;
BOOL RecordHelp(const platform::HelpRequest& r) {
  g_help.push_back(r);
  return TRUE;
}

// Pairs of control id and help id, closed by a pair of zeros: control 3001 maps to topic 55001.
const DWORD kPageIds[] = {3001, 55001, 0, 0};
const DWORD kDialogIds[] = {3101, 55101, 0, 0};

class HelpPage : public CCSPropertyPage {
 public:
  HelpPage() : CCSPropertyPage(3000) {}
  const DWORD* GetHelpIDs() override { return kPageIds; }
};

class HelpDialog : public CCSDialog {
 public:
  HelpDialog() : CCSDialog(3100) {}
  const DWORD* GetHelpIDs() override { return kDialogIds; }
};

TEST(ContextHelp, SheetPageAndDialog) {
  HINSTANCE m = GetModuleHandleA(nullptr);
  platform::DialogTemplate page;
  page.style = WS_CHILD;
  page.cx = 100;
  page.cy = 50;
  page.items = {{"Edit", "", 3001, WS_TABSTOP, 0, 5, 5, 50, 12}};
  platform::AddDialog(m, MAKEINTRESOURCEA(3000), page);
  // Copies the page's size of 100 by 50; style and items are replaced below.
  platform::DialogTemplate dlg = page;
  dlg.style = WS_POPUP | WS_CAPTION;
  dlg.items = {{"Edit", "", 3101, WS_TABSTOP, 0, 5, 5, 50, 12}, {"Button", "OK", IDOK, BS_DEFPUSHBUTTON, 0, 5, 30, 40, 14}};
  platform::AddDialog(m, MAKEINTRESOURCEA(3100), dlg);
  platform::HelpHook old = platform::SetHelpHook(RecordHelp);
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  g_help.clear();

  HelpPage p;
  CCSPropertySheet sheet("Report Options");
  sheet.AddPage(&p);
  HWND edit = nullptr;
  // Queued before DoModal, which blocks until the sheet closes; the lambda runs while the windows
  // exist and keeps the edit's handle for the comparison afterwards.
  driver.Dialog().Call([&](HWND d) {
    EXPECT_TRUE(GetWindowLongA(d, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, ID_APPLY_NOW)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDOK)));
    edit = GetDlgItem(p.m_hWnd, 3001);
    // Sent to the sheet, but naming a control on the page, so the page's table has to be the one
    // used.
    SendMessageA(d, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), MAKELPARAM(10, 10));
    SendMessageA(edit, WM_RBUTTONUP, 0, MAKELPARAM(2, 2));  // a right-click on the control asks the same
  });
  sheet.DoModal();
  ASSERT_EQ(g_help.size(), 2u);
  EXPECT_EQ(g_help[0].hwnd, edit);
  EXPECT_EQ(g_help[1].hwnd, edit);
  EXPECT_EQ(g_help[0].command, HELP_CONTEXTMENU);
  EXPECT_EQ(g_help[0].data, reinterpret_cast<ULONG_PTR>(kPageIds));

  HelpDialog d;
  driver.Dialog().Call([&](HWND h) {
    EXPECT_TRUE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
    HELPINFO info{sizeof info, HELPINFO_WINDOW, 3101, GetDlgItem(h, 3101), 0, {0, 0}};
    SendMessageA(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    MSG f1{GetDlgItem(h, 3101), WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};  // F1 on the control asks the same
    EXPECT_TRUE(IsDialogMessageA(h, &f1));
  });
  d.DoModal();
  // The list was not cleared after the sheet: its two requests plus two from this dialog make
  // four.
  ASSERT_EQ(g_help.size(), 4u);
  EXPECT_EQ(g_help[3].hwnd, g_help[2].hwnd);
  EXPECT_EQ(g_help[2].command, HELP_WM_HELP);
  EXPECT_EQ(g_help[2].data, reinterpret_cast<ULONG_PTR>(kDialogIds));
  platform::SetHelpHook(old);
}

}  // namespace

// Without a help viewer a request shows nothing: it fails (closing the
// viewer aside), and the application's help tells the user so.
TEST(ContextHelp, WithoutAViewerTheUserIsTold) {
  EXPECT_FALSE(WinHelpA(nullptr, "guide.hlp", HELP_CONTEXT, 5));
  EXPECT_FALSE(WinHelpA(nullptr, "guide.hlp", HELP_FINDER, 0));
  EXPECT_TRUE(WinHelpA(nullptr, "guide.hlp", HELP_QUIT, 0));
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  CWinApp app("Help Demo");
  // Data comes first and the command second here, the reverse of WinHelpA above.
  app.WinHelp(5, HELP_CONTEXT);
  ASSERT_EQ(driver.boxes().size(), 1u);
  EXPECT_EQ(driver.boxes()[0].text, "Failed to launch help.");
  EXPECT_EQ(driver.boxes()[0].caption, "Help Demo");
  app.WinHelp(0, HELP_QUIT);
  // The count is cumulative, so still one means that quitting raised no second box.
  EXPECT_EQ(driver.boxes().size(), 1u);
}
