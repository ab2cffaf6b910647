// Running a notebook's macro without its editor window: the menu's bound
// commands, "RunMacro:" on the command line and MacroItem.Run come here.
#pragma once

#include <string>

#include "platform/oleaut/dispatch.h"

class KNotebookDoc;
class KNBDirectoryEntry;
class KMacroDocItem;

struct MacroRunOptions {
  // Registered under "" so the macro names its members unqualified (may be null).
  IDispatch* application = nullptr;
  // Where the reference comment's type library is looked for first; empty:
  // the program's folder.
  std::string typeLibraryFolder;
};

// Runs the entry's macro (Main, else the procedure named as the macro, else
// the first Sub without arguments). FALSE after a message when another macro
// is running, the macro does not load, does not compile or fails at run time.
// An item opened for the run is closed again without saving.
BOOL RunMacroEntry(KNBDirectoryEntry* entry, KNotebookDoc* notebook, const MacroRunOptions& options = {});

// The macro running now, or null.
KMacroDocItem* GetRunningMacro();

// The message of the last failed run ("" when it succeeded).
const std::string& LastMacroRunMessage();

// Stores a finished recording: into the named macro entry's item (replacing
// its text) when `entry` is a macro, else into a new macro item named `name`
// (the default name when empty) of `notebook`. The text is the recorded form:
// prologue, "Sub Main", the statements, "End Sub". The item is saved and
// closed. FALSE when no item could be made (after its message).
BOOL SaveRecordedMacroText(const std::string& statements, KNBDirectoryEntry* entry, KNotebookDoc* notebook,
                           const std::string& name);
