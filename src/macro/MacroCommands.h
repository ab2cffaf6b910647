// The application's side of macros, for its commands to call: the Macros
// dialog and what its result asks for, creating a macro in a notebook named
// by path, and running a macro in its editor window (hidden while it runs).
#pragma once

#include <functional>
#include <string>

class KNBDirectoryEntry;
class KNotebookDoc;

struct MacroCommandHooks {
  // Results 11 and 12: start recording into the macro `name` of `notebook`,
  // over that macro (11) or as a new one (12).
  std::function<void(const std::string& name, bool overMacro, KNotebookDoc* notebook)> startRecording;
  // Result 15: run the entry once the dialog's command has finished (the
  // application posts its run message); default: run it at once.
  std::function<void(KNBDirectoryEntry* entry)> postRun;
  // Makes a notebook the active one.
  std::function<void(KNotebookDoc* notebook)> activate;
};
MacroCommandHooks& MacroCommandsHooks();

// Runs the Macros dialog (for the owner entry, or null) and carries out its
// result. TRUE as the application's Macros command answers it.
bool DoMacrosDialog(KNBDirectoryEntry* owner);

// A new macro in the open notebook whose path (or title) is notebookPath,
// with its description and menu binding; false when there is no such
// notebook or the macro cannot be made.
bool CreateMacroInNotebook(const std::string& name, const std::string& notebookPath, const std::string& binding,
                           const std::string& description);

// Runs the entry's macro through its editor window (opened hidden when it
// is not open; closed again after a run without error). Without a macro
// template (no windows) the macro runs without a window (RunMacroEntry).
bool RunMacroInWindow(KNBDirectoryEntry* entry, KNotebookDoc* notebook);
