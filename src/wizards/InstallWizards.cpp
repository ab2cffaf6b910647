#include "wizards/InstallWizards.h"

#include "equations/ploteq/KFunctionEntry.h"
#include "mainframe/KMainFrame.h"
#include "worksheet/KDataView.h"
#include "wizards/columns/InstallColumnOperations.h"
#include "wizards/graphwizard/RQWzdGraphFinish.h"
#include "wizards/gurus/KColWizGraphGuru.h"
#include "wizards/smooth/SmoothInstall.h"
#include "worksheet/KColWizGuru.h"

// Each operation registers here the guru its command starts, the wizard window
// it runs in and, for kinds other than 0, what finishing it does. A command
// left out starts nothing and stays disabled in the worksheet's menus.
void InstallColumnWizards() {
  InstallGraphGurus();
  ColumnWizardHooks().launchGraphWizard = LaunchGraphWizard;
  InstallSmoothing();
  InstallColumnOperations();
  // A worksheet selection goes into the open function dialog's edit, unless
  // the button came up over that dialog (a click into its own controls) or
  // over the function bar.
  ColumnWizardHooks().pickForPicker = [](KDataView* view) {
    POINT point{};
    if (!view || !::GetCursorPos(&point)) return;
    if (HWND edit = function_entry::GetActiveEdit())
      if (HWND dialog = ::GetAncestor(edit, GA_ROOT)) {
        POINT local = point;
        ::ScreenToClient(dialog, &local);
        RECT client{};
        ::GetClientRect(dialog, &client);
        if (::PtInRect(&client, local)) return;
      }
    if (KMainFrame* frame = FindMainFrame(); frame && frame->IsOverFunctionBar(point.x, point.y)) return;
    RECT selection{};
    if (view->GetSelection(&selection)) function_entry::InsertWorksheetReference(view->GetDataTable(), selection);
  };
}
