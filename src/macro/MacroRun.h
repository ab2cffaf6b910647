// Running a notebook's macro without its editor window: the menu's bound
// commands, "RunMacro:" on the command line and MacroItem.Run come here.
//
// SetMacroGlobalObjects: the layer above (automation, at start-up) gives
// every macro run, with or without its window, the objects a macro names
// globally: "Application", "ActiveDocument" and the like, and "" for the
// object whose members a macro names unqualified.
#pragma once

#include <functional>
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

// The provider of a macro's global objects: asked with the name as the macro
// wrote it (compare without regard to case) whenever a macro uses a name it
// does not declare, and with "" for the object whose members it names
// unqualified when the run has no `application`. Returns a new reference
// (the engine releases it) or null when the name is not an object of ours.
using MacroGlobalObjects = std::function<IDispatch*(const std::string& name)>;
void SetMacroGlobalObjects(MacroGlobalObjects provider);
const MacroGlobalObjects& GetMacroGlobalObjects();

// Where runs look for the reference comment's type library: the folder set
// here, else the program's folder.
void SetMacroTypeLibraryFolder(const std::string& folder);
std::string MacroTypeLibraryFolder();

// Runs the entry's macro (Main, else the procedure named as the macro, else
// the first Sub without arguments). FALSE after a message when another macro
// is running, the macro does not load, does not compile or fails at run time.
// An item opened for the run is closed again without saving.
BOOL RunMacroEntry(KNBDirectoryEntry* entry, KNotebookDoc* notebook, const MacroRunOptions& options = {});

// The macro running now, or null; the editor's runs set it (the
// application's running-macro field follows through MacroUiHooks).
KMacroDocItem* GetRunningMacro();
void SetRunningMacro(KMacroDocItem* item);

// The user's Stop of the running macro, until the run ends: a call the
// macro waits in (an automation member waiting for a window) ends at once.
void SetMacroStopRequested(bool requested);
bool MacroStopRequested();

// Brings the bars' buttons up to date, at most every 50 ms: a macro that
// runs, or waits in a call, lets messages through but keeps the program from
// its idle time, and the Macro bar's and the editor's Stop must be offered
// while it runs. Only the bars: nothing else of the idle time happens (no
// temporary objects freed, no titles or menus changed).
void UpdateBarsWhileMacroRuns();

// The message of the last failed run ("" when it succeeded).
const std::string& LastMacroRunMessage();

// Stores a finished recording: into the item of the macro named `name` in
// `notebook` (replacing its text) when the recording was started over a
// macro (`overMacro`) and the notebook still has that macro, else into a
// new macro item named `name` (the default name when empty) of `notebook`.
// The text is the recorded form: prologue, "Sub Main", the statements, "End
// Sub". The item is saved and closed. FALSE when no item could be made
// (after its message).
BOOL SaveRecordedMacroText(const std::string& statements, bool overMacro, KNotebookDoc* notebook,
                           const std::string& name);

// Stores a finished recording as the user chooses in Macro Options (mode 11
// over a macro still there, else 12): the name, description, notebook and
// menu binding. The chosen notebook must be open (its path or title); a
// macro of the name there is replaced when the user agreed, else a new one
// is made. A recording started over a macro (`overMacro`) names it by
// `name` in `notebook`; when the notebook no longer has a macro of that name
// the recording is stored as a new macro of that name. FALSE when the user
// cancelled or nothing could be stored.
BOOL SaveRecordingAsMacro(const std::string& statements, bool overMacro, KNotebookDoc* notebook,
                          const std::string& name);
