// Opening the program's windows on the X server and ending safely when the
// server goes away.
#include "application/KDisplayRun.h"

#include <cstdio>
#include <cstdlib>

#include "application/KRQVNotebookApp.h"
#include "notebook/KAutoSave.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "platform/display/display.h"

namespace display_run {

bool WantsDisplay(const RQVCommandLineInfo& command) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  if (command.m_bRunEmbedded || command.m_bRunAutomated) return false;
  return command.m_nShellCommand != CCommandLineInfo::FilePrint &&
         command.m_nShellCommand != CCommandLineInfo::FilePrintTo;
}

bool Open(const RQVCommandLineInfo& command) {
  if (!WantsDisplay(command)) return false;
  std::string why;
  if (platform::display::Connect(nullptr, &why)) {
    // Questions, menus and dialogs are answered by the user at the screen.
    platform::SetUiDriver(&platform::display::DisplayUiDriver());
    // Files dragged here from other programs open as File/Open would.
    platform::display::SetFileDropHandler([](HWND window, const std::vector<std::string>& paths) {
      ::PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(AfxMakeDropFiles(paths)), 0);
    });
    return true;
  }
  std::fprintf(stderr, "vennora: %s; running without windows\n", why.c_str());
  return false;
}

void EndIfDisplayLost(KRQVNotebookApp& app) {
  if (!platform::display::Lost()) return;
  std::fprintf(stderr, "vennora: the display went away\n");
  for (KNotebookDoc* doc : app.GetNotebooks()) {
    if (!doc->IsModified()) continue;
    const std::string name = doc->GetPathName().IsEmpty() ? doc->GetTitle().GetString() : doc->GetPathName().GetString();
    if (doc->OnAutoSave())
      std::fprintf(stderr, "vennora: the changes to %s are kept in %s\n", name.c_str(),
                   notebook_autosave::PathFor(doc->GetPathName().GetString(), doc->GetTitle().GetString()).c_str());
    else
      std::fprintf(stderr, "vennora: the changes to %s could not be kept\n", name.c_str());
  }
  // Nobody can answer a question any more, and closing a notebook drops its
  // auto-save copy: the program ends here, its notebooks' files as last
  // saved, and the next start offers the auto-saved copies.
  std::fflush(nullptr);
  std::_Exit(1);
}

void Close() {
  platform::display::SetFileDropHandler(nullptr);
  if (&platform::CurrentUiDriver() == &platform::display::DisplayUiDriver()) platform::SetUiDriver(nullptr);
  platform::display::Disconnect();
}

}  // namespace display_run
