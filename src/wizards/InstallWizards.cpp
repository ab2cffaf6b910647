#include "wizards/InstallWizards.h"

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
}
