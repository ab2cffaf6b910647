// Menus, accelerators, placement, the dialog manager with the basic controls,
// and the UI driver's dialog scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/core/resources.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"

namespace {

// Calls the menu, accelerator, placement, dialog, edit and clipboard functions directly and checks
// their results. Calls that would wait for a user are answered by a ScriptedUiDriver, which a
// ScopedUiDriver puts in place and which hands out its queued choices in order. Window and dialog
// procedures report back through statics, globals or a structure passed in lParam, which the tests
// then read. Steps within a test build on one another, so positions, handles and counts carry over
// from line to line.
std::string MenuText(HMENU m, UINT item, UINT flags) {
  char buf[64];
  GetMenuStringA(m, item, buf, sizeof buf, flags);
  return buf;
}

TEST(Menus, ByPositionAndByCommand) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 100, "&New");
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING | MF_GRAYED, 101, "&Save");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenuA(bar, MF_STRING, 200, "&Help");
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(GetSubMenu(bar, 0), file);
  // An item that opens a popup has no command ID and answers -1, while the separator below answers
  // 0.
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuItemID(file, 1), 0u);
  EXPECT_EQ(MenuText(bar, 101, MF_BYCOMMAND), "&Save");  // found in the submenu
  // For a popup the item count sits in the high byte: New, the separator and Save make 3, so the
  // state is 0x300 with MF_POPUP.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), (3u << 8) | MF_POPUP);
  EXPECT_EQ(GetMenuState(bar, 101, MF_BYCOMMAND), MF_GRAYED);
  // EnableMenuItem and CheckMenuItem return the state before the change, so the new state has to
  // be read separately; an unknown ID gives -1.
  EXPECT_EQ(EnableMenuItem(bar, 101, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(CheckMenuItem(bar, 100, MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(bar, 999, MF_CHECKED), static_cast<DWORD>(-1));
  EXPECT_TRUE(ModifyMenuA(bar, 1, MF_BYPOSITION | MF_STRING, 201, "&About"));
  EXPECT_EQ(GetMenuItemID(bar, 1), 201u);
  // By command, the new item goes in front of item 201, so it takes position 1 and "&About" moves
  // to 2.
  EXPECT_TRUE(InsertMenuA(bar, 201, MF_BYCOMMAND | MF_STRING, 300, "&Window"));
  EXPECT_EQ(MenuText(bar, 1, MF_BYPOSITION), "&Window");
  EXPECT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));  // the popup survives
  EXPECT_TRUE(IsMenu(file));
  // RemoveMenu only detached the popup, so its handle is still valid and can be put back;
  // DeleteMenu then destroys it.
  EXPECT_TRUE(InsertMenuA(bar, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File"));
  EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));  // the popup goes with it
  EXPECT_FALSE(IsMenu(file));
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(bar));
}

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Makes a hidden window at (10, 20) sized 300 by 200, so its normal rectangle ends at (310, 220).
// Each call registers the class again and ignores the result, so a class left by an earlier call
// serves as well.
HWND MakeTopWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "WindowsTestTop";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "WindowsTestTop", "Top", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                         nullptr, nullptr);
}

TEST(Menus, ResourcesPopupsAndAccelerators) {
  HINSTANCE mod = platform::CreateResourceModule("menus.test");
  platform::MenuTemplate t;
  // The first number is the nesting depth and the list is flat: "one" at depth 2 falls under
  // "&Recent", and "E&xit" at depth 1 returns to "&File", which thus has three items.
  t.items = {{0, MF_POPUP, 0, "&File"}, {1, 0, 100, "&Open"}, {1, MF_POPUP, 0, "&Recent"}, {2, 0, 110, "one"},
             {1, 0, 101, "E&xit"},      {0, 0, 200, "&Help"}};
  platform::AddMenu(mod, MAKEINTRESOURCEA(128), t);
  HMENU m = LoadMenuA(mod, MAKEINTRESOURCEA(128));
  ASSERT_TRUE(m);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(m, 0)), 3);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(GetSubMenu(m, 0), 1), 0), 110u);
  EXPECT_EQ(LoadMenuA(mod, MAKEINTRESOURCEA(129)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // Depth 1 without a popup before it has no menu to belong to, so loading this template gives
  // null.
  t.items = {{1, 0, 1, "orphan"}};
  platform::AddMenu(mod, "BAD", t);
  EXPECT_EQ(LoadMenuA(mod, "bad"), nullptr);

  HWND top = MakeTopWindow();
  ASSERT_TRUE(SetMenu(top, m));
  EXPECT_EQ(GetMenu(top), m);
  DrawMenuBar(top);
  EXPECT_EQ(platform::MenuBarDrawCount(top), 1);
  HMENU sys = GetSystemMenu(top, FALSE);
  EXPECT_EQ(GetMenuItemID(sys, GetMenuItemCount(sys) - 1), SC_CLOSE);

  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);
  // Each TrackPopupMenu call below uses up one queued choice. With TPM_RETURNCMD the command comes
  // back as the return value: 101 is in the popup, 999 is not and gives 0.
  driver.ChooseMenuCommand(101).ChooseMenuCommand(999);
  EXPECT_EQ(TrackPopupMenu(GetSubMenu(m, 0), TPM_RETURNCMD, 0, 0, 0, top, nullptr), 101);
  EXPECT_EQ(TrackPopupMenu(GetSubMenu(m, 0), TPM_RETURNCMD, 0, 0, 0, top, nullptr), 0);  // not in the menu

  ACCEL acc[] = {{FVIRTKEY | FCONTROL, 'O', 100}};
  HACCEL table = CreateAcceleratorTableA(acc, 1);
  MSG msg{top, WM_KEYDOWN, 'O', 0, 0, {}};
  EXPECT_EQ(TranslateAcceleratorA(top, table, &msg), 0);
  // The message carries only the key, so Ctrl is taken from the key state. It is released again
  // afterwards, or the F10 entries below, which have no FCONTROL, would not match.
  platform::SetKeyState(VK_CONTROL, true);
  EXPECT_EQ(TranslateAcceleratorA(top, table, &msg), 1);
  platform::SetKeyState(VK_CONTROL, false);
  DestroyAcceleratorTable(table);
  // F10 comes as a system key without Alt: it reaches F10's command, not
  // Alt+F10's; with Alt (context bit 29) the other way round.
  ACCEL keys[] = {{FVIRTKEY, VK_F10, 200}, {FVIRTKEY | FALT, VK_F10, 201}};
  table = CreateAcceleratorTableA(keys, 2);
  // Static, because a lambda used as a window procedure cannot capture a local variable.
  static std::vector<WORD> commands;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_COMMAND) commands.push_back(LOWORD(w));
    return DefWindowProcA(h, m, w, l);
  };
  wc.lpszClassName = "WindowsTestCommands";
  RegisterClassA(&wc);
  HWND target = CreateWindowExA(0, "WindowsTestCommands", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  for (LPARAM context : {LPARAM{0}, LPARAM{1} << 29}) {
    MSG f10{target, WM_SYSKEYDOWN, VK_F10, context, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(target, table, &f10), 1);
  }
  EXPECT_EQ(commands, (std::vector<WORD>{200, 201}));
  DestroyWindow(target);
  DestroyAcceleratorTable(table);

  DestroyWindow(top);
  EXPECT_FALSE(IsMenu(m));  // the window's menu bar goes with it
  platform::DestroyResourceModule(mod);
}

TEST(Placement, ShowCommandsKeepTheNormalRectangle) {
  HWND top = MakeTopWindow();
  // The two arrays pair up by index. The placement reports the resulting state and not the command
  // given: SW_RESTORE reads back as SW_SHOWNORMAL and SW_SHOWMINNOACTIVE as SW_SHOWMINIMIZED.
  const int cmds[] = {SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED, SW_RESTORE, SW_SHOWMINNOACTIVE, SW_SHOWNORMAL,
                      SW_SHOWNOACTIVATE};
  const UINT shown[] = {SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED, SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWNORMAL,
                        SW_SHOWNORMAL};
  for (size_t i = 0; i < std::size(cmds); ++i) {
    ShowWindow(top, cmds[i]);
    WINDOWPLACEMENT wp{};
    ASSERT_TRUE(GetWindowPlacement(top, &wp));
    EXPECT_EQ(wp.showCmd, shown[i]) << i;
    EXPECT_EQ(wp.rcNormalPosition.left, 10);
    // Top 20 plus height 200, even while the window is maximized or minimized.
    EXPECT_EQ(wp.rcNormalPosition.bottom, 220);
  }
  // The rectangle is stored as the normal one while the window is shown maximized; only SW_RESTORE
  // puts it to use, giving the right edge 105.
  WINDOWPLACEMENT wp{sizeof wp, 0, SW_SHOWMAXIMIZED, {}, {}, {5, 5, 105, 55}};
  ASSERT_TRUE(SetWindowPlacement(top, &wp));
  EXPECT_TRUE(IsZoomed(top));
  ShowWindow(top, SW_RESTORE);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.right, 105);
  DestroyWindow(top);
}

// A dialog with every basic control; its procedure copies values out on OK.
struct Values {
  std::string name;
  UINT check = 0;
  // Stays -1 if nothing is chosen, which is also what CB_GETCURSEL answers without a selection.
  LRESULT combo = -1;
  std::vector<WORD> comboCodes;  // what the combo box told, its focus aside
  int radio = 0;
};

// The lParam of WM_INITDIALOG is the caller's Values, kept in a static for the later messages.
// That allows one such dialog at a time, and the Values must outlive the run.
INT_PTR CALLBACK_Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  static Values* out;
  if (msg == WM_INITDIALOG) {
    out = reinterpret_cast<Values*>(lParam);
    // The order of adding fixes the indexes: "Linear" is 0 and "Log" is 1.
    SendDlgItemMessageA(dlg, 1003, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Linear"));
    SendDlgItemMessageA(dlg, 1003, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Log"));
    CheckRadioButton(dlg, 1004, 1005, 1004);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == 1003 && HIWORD(wParam) != CBN_SETFOCUS && HIWORD(wParam) != CBN_KILLFOCUS)
    out->comboCodes.push_back(HIWORD(wParam));
  // The values are copied here because the controls no longer exist once DialogBoxParamA returns.
  // Cancel copies nothing.
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    char buf[64];
    GetDlgItemTextA(dlg, 1001, buf, sizeof buf);
    out->name = buf;
    out->check = IsDlgButtonChecked(dlg, 1002);
    out->combo = SendDlgItemMessageA(dlg, 1003, CB_GETCURSEL, 0, 0);
    out->radio = IsDlgButtonChecked(dlg, 1005) ? 1005 : 1004;
    EndDialog(dlg, IDOK);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

// The order of the items is also the tab order. WS_GROUP on 1004 starts the radio group and
// WS_GROUP on OK ends it, so checking A or B clears just the other one.
platform::DialogTemplate TestDialog() {
  platform::DialogTemplate d;
  d.caption = "Options";
  d.style = WS_POPUP | WS_CAPTION;
  d.cx = 200;
  d.cy = 100;
  d.items = {{"Edit", "start", 1001, WS_TABSTOP | ES_AUTOHSCROLL, 0, 10, 10, 80, 12},
             {"Button", "Check", 1002, WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 30, 80, 10},
             {"ComboBox", "", 1003, WS_TABSTOP | CBS_DROPDOWNLIST, 0, 10, 45, 80, 50},
             {"Button", "A", 1004, WS_GROUP | BS_AUTORADIOBUTTON, 0, 100, 10, 40, 10},
             {"Button", "B", 1005, BS_AUTORADIOBUTTON, 0, 100, 22, 40, 10},
             {"Button", "OK", IDOK, WS_GROUP | BS_DEFPUSHBUTTON, 0, 100, 70, 40, 14},
             {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON, 0, 145, 70, 40, 14}};
  return d;
}

TEST(Dialogs, ScriptedAndDefaultRuns) {
  // The template names its controls by class, so the classes must exist before a dialog is
  // created.
  platform::RegisterControlClasses();
  HINSTANCE mod = platform::CreateResourceModule("dialogs.test");
  platform::AddDialog(mod, MAKEINTRESOURCEA(300), TestDialog());
  platform::ScriptedUiDriver driver;
  platform::ScopedUiDriver scope(driver);

  Values v;
  // The combo box is set by its text, which becomes index 1, and "1" checks radio button 1005.
  driver.Dialog("Options").Set(1001, "Curve 1").Check(1002, true).Set(1003, "Log").Set(1005, "1").Press(IDOK);
  EXPECT_EQ(DialogBoxParamA(mod, MAKEINTRESOURCEA(300), nullptr, CALLBACK_Proc, reinterpret_cast<LPARAM>(&v)), IDOK);
  EXPECT_EQ(v.name, "Curve 1");
  EXPECT_EQ(v.check, BST_CHECKED);
  EXPECT_EQ(v.combo, 1);
  EXPECT_EQ(v.comboCodes, (std::vector<WORD>{CBN_SELENDOK, CBN_SELCHANGE})) << "told as the combo box tells a choice";
  EXPECT_EQ(v.radio, 1005);
  ASSERT_EQ(driver.dialogs().size(), 1u);
  EXPECT_TRUE(driver.dialogs()[0].scripted);
  EXPECT_EQ(driver.dialogs()[0].templateId, 300u);

  // No script: the default button (OK) ends it with the initial values.
  Values d;
  EXPECT_EQ(DialogBoxParamA(mod, MAKEINTRESOURCEA(300), nullptr, CALLBACK_Proc, reinterpret_cast<LPARAM>(&d)), IDOK);
  EXPECT_EQ(d.name, "start");
  EXPECT_EQ(d.radio, 1004);
  EXPECT_FALSE(driver.dialogs()[1].scripted);

  // Cancel, and a template that does not exist.
  driver.Dialog().Press(IDCANCEL);
  EXPECT_EQ(DialogBoxParamA(mod, MAKEINTRESOURCEA(300), nullptr, CALLBACK_Proc, reinterpret_cast<LPARAM>(&d)), IDCANCEL);
  // Without a template no dialog is created, so the procedure never sees the null lParam.
  EXPECT_EQ(DialogBoxParamA(mod, MAKEINTRESOURCEA(301), nullptr, CALLBACK_Proc, 0), -1);
  platform::DestroyResourceModule(mod);
}

TEST(Controls, EditLimitSelectionAndLines) {
  platform::RegisterControlClasses();
  HWND e = CreateWindowExA(0, "Edit", "", ES_MULTILINE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowTextA(e, "ab\r\ncde");
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
  // The line break counts as two characters, so "cde" starts at 4. EM_LINELENGTH takes a character
  // index and not a line number: 5 lies in "cde", whose length is 3.
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 4);
  EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 5, 0), 3);
  // The text already has 7 characters, so with a limit of 9 only "XY" goes in at position 2, and
  // the caret ends at 4.
  SendMessageA(e, EM_LIMITTEXT, 9, 0);
  SendMessageA(e, EM_SETSEL, 2, 2);
  SendMessageA(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XYZ"));  // room for two
  char buf[32];
  GetWindowTextA(e, buf, sizeof buf);
  EXPECT_STREQ(buf, "abXY\r\ncde");
  DWORD a = 0, b = 0;
  SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 4u);
  EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
  DestroyWindow(e);
}

}  // namespace

namespace {

int g_renders = 0, g_renderAll = 0, g_destroyed = 0;
// Global because WM_RENDERALLFORMATS does not say which format is wanted.
UINT g_format = 0;

// Needs the clipboard open, by the caller or by whoever asked for the data. After SetClipboardData
// the memory belongs to the clipboard, so it is not freed here. The extra byte holds the
// terminating null.
void PutText(UINT format, const char* text) {
  HGLOBAL h = GlobalAlloc(GHND, std::strlen(text) + 1);
  std::strcpy(static_cast<char*>(GlobalLock(h)), text);
  GlobalUnlock(h);
  SetClipboardData(format, h);
}

// Keeps the promises made with a null handle: one format when a reader asks for it, or all that
// remain when the owner window is destroyed.
LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_RENDERFORMAT) {
    ++g_renders;
    PutText(static_cast<UINT>(w), "rendered");
  }
  if (m == WM_RENDERALLFORMATS) {
    ++g_renderAll;
    PutText(g_format, "at exit");
  }
  if (m == WM_DESTROYCLIPBOARD) ++g_destroyed;
  return DefWindowProcA(h, m, w, l);
}

TEST(Clipboard, RegisteredFormatsAndDelayedRendering) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "ClipOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "ClipOwner", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_format = RegisterClipboardFormatA("Vennora Test Data");
  ASSERT_TRUE(OpenClipboard(owner));
  EXPECT_FALSE(OpenClipboard(owner));  // already open
  // Emptying makes the window that opened the clipboard its owner, and the owner is the one asked
  // to render a promise.
  EmptyClipboard();
  SetClipboardData(g_format, nullptr);  // promised
  PutText(CF_TEXT, "now");
  CloseClipboard();
  EXPECT_EQ(GetClipboardOwner(), owner);
  // Formats are listed in the order they were set, the promised one included, although it has no
  // data yet.
  EXPECT_EQ(EnumClipboardFormats(0), g_format);
  EXPECT_EQ(EnumClipboardFormats(g_format), CF_TEXT);
  EXPECT_STREQ(platform::GetClipboardText(), "now");

  ASSERT_TRUE(OpenClipboard(nullptr));
  // This read makes the owner render the format. The handle stays the clipboard's, so it is locked
  // and unlocked but not freed.
  auto h = static_cast<HGLOBAL>(GetClipboardData(g_format));
  ASSERT_TRUE(h);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "rendered");
  GlobalUnlock(h);
  GetClipboardData(g_format);
  EXPECT_EQ(g_renders, 1);  // rendered once
  CloseClipboard();

  // A second promise, then the owner goes: it renders everything first.
  OpenClipboard(owner);
  // Drops the data rendered before, so the null handle below is a fresh promise.
  EmptyClipboard();
  SetClipboardData(g_format, nullptr);
  CloseClipboard();
  DestroyWindow(owner);
  EXPECT_EQ(g_renderAll, 1);
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  OpenClipboard(nullptr);
  // The owner window is gone, so this text can only be what it stored while being destroyed.
  h = static_cast<HGLOBAL>(GetClipboardData(g_format));
  ASSERT_TRUE(h);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "at exit");
  GlobalUnlock(h);
  CloseClipboard();
  // Setting plain text replaces the whole contents, so the registered format is gone too.
  platform::SetClipboardText("plain");
  EXPECT_FALSE(IsClipboardFormatAvailable(g_format));
  EXPECT_STREQ(platform::GetClipboardText(), "plain");
}

}  // namespace
