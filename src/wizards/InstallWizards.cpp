#include "wizards/InstallWizards.h"

#include "equations/ploteq/KFunctionEntry.h"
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
  // A worksheet selection goes into the open function dialog's edit.
  ColumnWizardHooks().pickForPicker = [](KDataView* view) {
    RECT selection{};
    if (view && view->GetSelection(&selection)) function_entry::InsertWorksheetReference(view->GetDataTable(), selection);
  };
}
