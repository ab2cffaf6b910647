// vennora: the program. Without a display it runs headless: it does what its
// command line asks, answers questions with their defaults (printed on
// standard error) and ends as File/Exit does. Started with /Automation on a
// session bus, it stays for its clients until one calls Quit.
#include "application/KRQVNotebookApp.h"
#include "automation/Automation.h"
#include "automation/AutomationBus.h"

// The one application object.
static KRQVNotebookApp theApp;

int main(int argc, char** argv) {
  // Macros reach the program through the Application object, and other
  // programs through the session bus when there is one.
  InstallMacroGlobalObjects();
  theApp.m_bServesClients = AutomationBusStart();
  int code = RunVennora(argc, argv);
  AutomationBusStop();
  AutomationShutdown();
  return code;
}
