// vennora: the program. Without a display it runs headless: it does what its
// command line asks, answers questions with their defaults (printed on
// standard error) and ends as File/Exit does.
#include "application/KRQVNotebookApp.h"
#include "automation/Automation.h"

// The one application object.
static KRQVNotebookApp theApp;

int main(int argc, char** argv) {
  // Macros reach the program through the Application object.
  InstallMacroGlobalObjects();
  int code = RunVennora(argc, argv);
  AutomationShutdown();
  return code;
}
