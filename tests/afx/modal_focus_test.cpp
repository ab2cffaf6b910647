// The keyboard focus comes back to where it was when a modal dialog, a
// message box or a file dialog ends, after the owner is enabled again.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/afx/afxdlgs.h"
#include "platform/controls/controls.h"
#include "platform/core/resources.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {

constexpr int kDialog = 300, kEdit = 301;

// The window that had the focus; it notes, each time it gets the focus back,
// whether its top-level window was enabled by then.
std::vector<bool> g_enabledOnFocus;

LRESULT ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETFOCUS) g_enabledOnFocus.push_back(IsWindowEnabled(GetAncestor(hwnd, GA_ROOT)) != FALSE);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

INT_PTR DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) EndDialog(dialog, IDOK);
  return msg == WM_INITDIALOG || msg == WM_COMMAND;
}

// Answers as the display does: its box or file browser is a window of its
// own that takes the keyboard and is gone when the answer is given.
class WindowedDriver : public platform::ScriptedUiDriver {
 public:
  int ShowMessageBox(const platform::MessageBoxRecord& box) override {
    TakeTheKeyboard(box.owner);
    return ScriptedUiDriver::ShowMessageBox(box);
  }
  void RunCommonDialog(platform::CommonDialogRecord& dialog) override {
    TakeTheKeyboard(nullptr);
    ScriptedUiDriver::RunCommonDialog(dialog);
  }

 private:
  static void TakeTheKeyboard(HWND owner) {
    HWND box = CreateWindowExA(0, "FocusBox", "box", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner, nullptr, nullptr,
                               nullptr);
    SetFocus(box);
    DestroyWindow(box);
  }
};

TEST(ModalFocus, TheFocusComesBackWhenAModalRunEnds) {
  AfxWinInit();
  platform::RegisterControlClasses();
  WNDCLASSA wc{};
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = "FocusProbe";
  RegisterClassA(&wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "FocusBox";
  RegisterClassA(&wc);
  HINSTANCE module = platform::CreateResourceModule("focus.dll");
  platform::DialogTemplate t;
  t.caption = "Ask";
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 120;
  t.cy = 60;
  t.items = {{"Edit", "", kEdit, WS_TABSTOP | WS_VISIBLE, 0, 10, 10, 80, 12},
             {"Button", "OK", IDOK, WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 10, 30, 40, 14}};
  platform::AddDialog(module, MAKEINTRESOURCEA(kDialog), t);

  HWND frame = CreateWindowExA(0, "FocusProbe", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
  HWND field = CreateWindowExA(0, "FocusProbe", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, frame, nullptr, nullptr,
                               nullptr);
  WindowedDriver driver;
  platform::ScopedUiDriver scope(driver);
  struct {
    const char* what;
    std::function<void()> run;
  } runs[] = {
      {"dialog",
       [&] {
         driver.Dialog().Set(kEdit, "typed").Press(IDOK);
         EXPECT_EQ(DialogBoxParamA(module, MAKEINTRESOURCEA(kDialog), field, DialogProc, 0), IDOK);
       }},
      {"message box", [&] { EXPECT_EQ(MessageBoxA(frame, "Sure?", "Ask", MB_YESNO), IDYES); }},
      {"file dialog",
       [&] {
         driver.CommonDialog("open", {{"file", "/tmp/any.txt"}}, false);
         CFileDialog open(TRUE, nullptr, nullptr, 0, "All|*.*||", nullptr);
         EXPECT_EQ(open.DoModal(), IDCANCEL);
       }},
  };
  for (const auto& r : runs) {
    SetFocus(field);
    g_enabledOnFocus.clear();
    r.run();
    EXPECT_EQ(GetFocus(), field) << r.what;
    EXPECT_EQ(g_enabledOnFocus, std::vector<bool>{true}) << r.what;
  }

  // A run that hands the keyboard to another shown window leaves it there.
  HWND other = CreateWindowExA(0, "FocusProbe", "", WS_CHILD | WS_VISIBLE, 10, 40, 100, 20, frame, nullptr, nullptr,
                               nullptr);
  SetFocus(field);
  driver.Dialog().Call([&](HWND) { SetFocus(other); }).Press(IDOK);
  DialogBoxParamA(module, MAKEINTRESOURCEA(kDialog), frame, DialogProc, 0);
  EXPECT_EQ(GetFocus(), other);

  DestroyWindow(frame);
  platform::DestroyResourceModule(module);
}

}  // namespace
