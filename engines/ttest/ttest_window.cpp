// The module's start and end, and the window that shows a test's results: a
// modal dialog with the report in a read-only text box, OK and Help.
#include <algorithm>
#include <string>
#include <vector>

#include "engines/ttest/ttest.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {

constexpr char kTemplateName[] = "TTESTRESULTS";
constexpr int kReportId = 1001;
constexpr int kHelpId = 9;  // IDHELP

// Starts not yet matched by an end; TTestRun and TTestEnd both return FALSE while this is zero.
int g_starts = 0;

// What TTestRun hands to ResultsProc through the dialog's LPARAM. It points at locals of TTestRun,
// which stay alive because the modal call returns only after the dialog has closed.
struct Shown {
  const std::string* report;
  DWORD helpContext;
};

platform::DialogTemplate MakeTemplate(const char* caption) {
  using Item = platform::DialogTemplate::Item;
  platform::DialogTemplate t;
  t.caption = caption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  // Positions are in dialog units and leave a margin of 7: the text box spans 7 to 333 of 340, OK
  // spans 226 to 276, and Help spans 283 to 333.
  t.cx = 340;
  t.cy = 250;
  t.items.push_back(Item{"Edit", "", kReportId,
                         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY |
                             ES_AUTOVSCROLL,
                         0, 7, 7, 326, 214});
  t.items.push_back(Item{"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0,
                         226, 228, 50, 14});
  t.items.push_back(Item{"Button", "Help", kHelpId, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 283, 228, 50, 14});
  return t;
}

// Over the owner's window (the screen without one), kept whole on the
// screen.
void CentreOverOwner(HWND dialog) {
  RECT me{}, around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetWindowRect(dialog, &me);
  if (HWND owner = GetParent(dialog); owner && IsWindow(owner)) GetWindowRect(owner, &around);
  const int w = me.right - me.left, h = me.bottom - me.top;
  // The inner min keeps the right edge on the screen, and the outer max wins when the dialog is
  // wider than the screen. With a 1920 wide screen, an owner from 1500 to 1900 and w = 600,
  // centring gives 1400, the limit is 1320, so x is 1320.
  const int x = std::max(0, std::min((around.left + around.right - w) / 2, GetSystemMetrics(SM_CXSCREEN) - w));
  const int y = std::max(0, std::min((around.top + around.bottom - h) / 2, GetSystemMetrics(SM_CYSCREEN) - h));
  MoveWindow(dialog, x, y, w, h, FALSE);
}

INT_PTR ResultsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CentreOverOwner(dialog);
      auto* shown = reinterpret_cast<Shown*>(lParam);
      // Kept for the Help command, whose message does not carry the pointer.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetDlgItemTextA(dialog, kReportId, shown->report->c_str());
      SetFocus(GetDlgItem(dialog, IDOK));
      // FALSE tells the dialog manager that the focus has already been set; TRUE would let it
      // choose the control itself.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        // Closing by Esc or the caption also ends with IDOK, a positive value, so TTestRun reports
        // TRUE however the user leaves.
        case IDCANCEL: EndDialog(dialog, IDOK); return TRUE;
        case kHelpId: {
          auto* shown = reinterpret_cast<Shown*>(GetWindowLongPtrA(dialog, DWLP_USER));
          if (shown) WinHelpA(dialog, "", HELP_CONTEXT, shown->helpContext);
          return TRUE;
        }
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

BOOL TTestStart(HINSTANCE) {
  ++g_starts;
  return TRUE;
}

BOOL TTestEnd(HINSTANCE) {
  if (g_starts <= 0) return FALSE;
  --g_starts;
  return TRUE;
}

BOOL TTestRun(HINSTANCE instance, HWND owner, HWND worksheetWindow, BOOL unpaired, LONG firstColumn,
              LONG secondColumn, DWORD helpContext) {
  if (g_starts <= 0) return FALSE;
  std::string names[2];
  std::vector<double> values[2];
  TTestResult result;
  // If the first column cannot be read, the second is not tried and its name stays empty in the
  // report.
  if (TTestReadColumn(worksheetWindow, firstColumn, &names[0], &values[0]) &&
      TTestReadColumn(worksheetWindow, secondColumn, &names[1], &values[1])) {
    result = TTestCompute(values[0].data(), values[0].size(), values[1].data(), values[1].size(), unpaired != 0);
  } else {
    result.paired = unpaired == 0;
    result.status = TTEST_NO_DATA;
  }
  const std::string report = TTestReport(result, names[0].c_str(), names[1].c_str());
  HINSTANCE module = instance ? instance : GetModuleHandleA(nullptr);
  // The template must be registered before DialogBoxParamA looks it up by name under the same
  // module.
  platform::AddDialog(module, kTemplateName, MakeTemplate(unpaired ? "t-test" : "Paired t-test"));
  Shown shown{&report, helpContext};
  return DialogBoxParamA(module, kTemplateName, owner, &ResultsProc, reinterpret_cast<LPARAM>(&shown)) > 0 ? TRUE
                                                                                                            : FALSE;
}
