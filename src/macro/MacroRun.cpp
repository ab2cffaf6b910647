/*
 * Runs a macro in an engine made for that one run, and stores finished recordings as macro items.
 * RunMacroEntry opens the item, hands its text and objects to the engine, and publishes the item
 * as the running macro until the run command returns. Meanwhile the engine's yield events reach
 * RunEvents, which dispatches waiting window messages and refreshes the control bars. The running
 * item, the stop request and the last message are shared through file-level variables. Both save
 * functions write the recorded text into an opened or newly created item and report success from
 * its closing result.
 */
#include "macro/MacroRun.h"

#include <algorithm>
#include <vector>

#include "engines/basic/basic.h"
#include "macro/KMacroDialogs.h"
#include "macro/KMacroDocItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxbar.h"
#include "platform/afx/afxwin.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"
#include "recorder/CRecorder.h"

namespace {

KMacroDocItem* g_pRunningMacro = nullptr;
std::string g_lastMessage;
MacroGlobalObjects g_globalObjects;
std::string g_typeLibraryFolder;
bool g_bStopRequested = false;

constexpr const char* kNested = "A Vennora macro cannot be run from another Vennora macro.";
constexpr int kMaxPumpedMessages = 100;
constexpr DWORD kBarUpdatePeriod = 50;
DWORD g_lastBarUpdate = 0;

// Lets windows work while the macro runs: at most 100 messages a yield.
struct RunEvents : basic::BasicEvents {
  void OnEvent(basic::BasicEvent& e) override {
    if (e.id != basic::event::kYield) return;
    MSG msg;
    for (int i = 0; i < kMaxPumpedMessages && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      // The peek has already taken the quit message off the queue, so it is posted again for the
      // outer message loop. Without the break this loop would fetch it straight back.
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (AfxTakeThreadMessage(&msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    UpdateBarsWhileMacroRuns();
  }
};

// Cuts the module's path at its last forward slash, so "/opt/app/prog" gives "/opt/app"; a path
// without a slash gives ".".
std::string ProgramFolder() {
  char program[4096] = {};
  const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  std::string path(program, n);
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The macro a recording was started over, looked up by its name (it may
// have been deleted or renamed while the recording ran). Null when the
// recording was not started over a macro or the notebook no longer has a
// macro of that name.
KNBDirectoryEntry* RecordedOver(bool overMacro, KNotebookDoc* notebook, const std::string& name) {
  if (!overMacro || !notebook || name.empty()) return nullptr;
  KNBDirectoryEntry* found = notebook->FindEntry(name);
  // An entry of that name but of another type counts as not found, so a recording cannot overwrite
  // it.
  return found && found->m_nType == NBE_MACRO ? found : nullptr;
}

// The bars below a window, their own buttons and panes only: the frames'
// titles and menus wait for the program's idle time.
void UpdateBarsBelow(HWND parent) {
  for (HWND child : platform::ChildWindows(parent)) {
    if (!::IsWindow(child)) continue;
    // The permanent lookup makes no temporary window objects, which would pile up while idle time
    // is held off.
    if (CWnd* w = CWnd::FromHandlePermanent(child); w && w->IsKindOf(RUNTIME_CLASS(CControlBar)))
      ::SendMessageA(child, WM_IDLEUPDATECMDUI, TRUE, 0);
    // Asked again because a handler of the update message may have destroyed the child.
    if (::IsWindow(child)) UpdateBarsBelow(child);
  }
}

// Keeps the text before the box opens, so LastMacroRunMessage already returns it while the user
// reads. The FALSE lets callers fail in one statement.
BOOL Fail(const std::string& text) {
  g_lastMessage = text;
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONSTOP);
  return FALSE;
}

}  // namespace

void SetMacroTypeLibraryFolder(const std::string& folder) { g_typeLibraryFolder = folder; }
// Worked out at each call, so setting an empty folder brings back the program's folder.
std::string MacroTypeLibraryFolder() { return g_typeLibraryFolder.empty() ? ProgramFolder() : g_typeLibraryFolder; }

void SetMacroGlobalObjects(MacroGlobalObjects provider) { g_globalObjects = std::move(provider); }
const MacroGlobalObjects& GetMacroGlobalObjects() { return g_globalObjects; }

KMacroDocItem* GetRunningMacro() { return g_pRunningMacro; }

void SetRunningMacro(KMacroDocItem* item) {
  // Set before the hook is called, so a hook that asks GetRunningMacro sees the new item, or null
  // at the end of a run.
  g_pRunningMacro = item;
  if (MacroUiHooks().runningMacroChanged) MacroUiHooks().runningMacroChanged(item);
}
const std::string& LastMacroRunMessage() { return g_lastMessage; }

void UpdateBarsWhileMacroRuns() {
  const DWORD now = ::GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms, still inside the period. Zero means that no update has happened yet.
  if (g_lastBarUpdate && now - g_lastBarUpdate < kBarUpdatePeriod) return;
  // A tick count of 0 is stored as 1 to keep it apart from "no update yet". Stamping before the
  // update also makes a nested call return early.
  g_lastBarUpdate = now ? now : 1;
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->m_hWnd || !main->IsWindowVisible()) return;
  // A dock bar passes the update on to the bars that float off it.
  UpdateBarsBelow(main->m_hWnd);
}

void SetMacroStopRequested(bool requested) { g_bStopRequested = requested; }
bool MacroStopRequested() { return g_bStopRequested; }

BOOL RunMacroEntry(KNBDirectoryEntry* entry, KNotebookDoc* notebook, const MacroRunOptions& options) {
  g_lastMessage.clear();
  if (g_pRunningMacro) return Fail(kNested);
  if (!entry || !notebook || entry->m_nType != NBE_MACRO) return Fail("The macro cannot be found.");
  // Asked before the item is opened, since afterwards it would be found either way. It decides
  // whether the run closes the item at the end.
  const BOOL wasOpen = notebook->FindItem(entry->m_strName) != nullptr;
  KMacroDocItem* item = OpenMacroItem(notebook, entry->m_strName);
  if (!item) return Fail("The macro '" + entry->m_strName + "' cannot be opened.");

  RunEvents events;
  // The engine holds a pointer to events, so events is declared first and thereby outlives it.
  basic::BasicEngine engine(&events);
  engine.PutText(0, item->GetText());
  engine.PutMacroName(entry->m_strName);
  engine.SetTypeLibraryFolder(options.typeLibraryFolder.empty() ? MacroTypeLibraryFolder() : options.typeLibraryFolder);
  if (options.application) engine.RegisterObject("", options.application);
  engine.SetGlobalObjects(g_globalObjects);

  // The running item and its flag are set together before the run and undone in reverse order
  // after it; while the pointer is set, another run is refused.
  SetRunningMacro(item);
  item->m_bRunning = TRUE;
  // Drops a request left over from earlier, which would otherwise count against this run.
  SetMacroStopRequested(false);
  engine.RunCommand(basic::command::kRun);
  SetMacroStopRequested(false);
  item->m_bRunning = FALSE;
  SetRunningMacro(nullptr);
  if (options.application) engine.UnregisterObject("");

  const basic::BasicFailure failure = engine.LastError();
  if (!wasOpen) item->Close(FALSE);
  // A compile error shows in the syntax flag, a run-time error in a number other than 0.
  if (failure.syntax || failure.number != 0) return Fail(entry->m_strName + ": " + failure.Message());
  return TRUE;
}

BOOL SaveRecordedMacroText(const std::string& statements, bool overMacro, KNotebookDoc* notebook,
                           const std::string& name) {
  if (!notebook) return FALSE;
  KNBDirectoryEntry* entry = RecordedOver(overMacro, notebook, name);
  CRecorder* recorder = GetActiveRecorder();
  // The recorder's flag is raised just around opening or creating the item, then put back to the
  // value it had, not simply to 0.
  const BYTE storing = recorder ? recorder->m_bStoringMacro : 0;
  if (recorder) recorder->m_bStoringMacro = 1;
  KMacroDocItem* item = nullptr;
  if (entry)
    item = OpenMacroItem(notebook, entry->m_strName);
  else
    item = CreateMacroItem(notebook, name.empty() ? nullptr : name.c_str());
  if (recorder) recorder->m_bStoringMacro = storing;
  if (!item) return FALSE;
  item->SetText(KMacroDocItem::RecordedMacroText(statements));
  item->m_bTextNewer = TRUE;
  item->SetModified(TRUE);
  // Result 6 alone counts as stored; with another one the caller gets FALSE.
  return item->Close(TRUE) == 6;
}

BOOL SaveRecordingAsMacro(const std::string& statements, bool overMacro, KNotebookDoc* notebook,
                          const std::string& name) {
  KNBDirectoryEntry* entry = RecordedOver(overMacro, notebook, name);
  KMacroOptions options(entry ? KMacroOptions::kRecordOver : KMacroOptions::kRecordNew);
  options.m_strDescription = KMacrosDlg::kDefaultDescription;
  options.m_strSavedIn = NotebookPathOrTitle(notebook);
  options.m_strName = notebook && entry ? entry->m_strName : name;
  if (entry) options.m_strBinding = entry->m_strMacroMenuText;
  // Nothing has been touched up to here, so cancelling leaves notebook and recorder as they were.
  if (options.DoModal() != IDOK) return FALSE;

  CRecorder* recorder = GetActiveRecorder();
  const BYTE storing = recorder ? recorder->m_bStoringMacro : 0;
  if (recorder) recorder->m_bStoringMacro = 1;
  KNotebookDoc* target = nullptr;
  std::vector<KNotebookDoc*> open = MacroUiHooks().notebooks ? MacroUiHooks().notebooks() : std::vector<KNotebookDoc*>{};
  // The recording's own notebook can be chosen even when the hook is unset or does not list it.
  if (notebook && std::find(open.begin(), open.end(), notebook) == open.end()) open.push_back(notebook);
  for (KNotebookDoc* doc : open)
    if (NotebookPathOrTitle(doc) == options.m_strSavedIn) target = doc;
  KMacroDocItem* item = nullptr;
  if (target) {
    if (options.m_pExistingEntry)
      item = OpenMacroItem(target, options.m_pExistingEntry->m_strName);
    else
      item = CreateMacroItem(target, options.m_strName.c_str());
  }
  if (recorder) recorder->m_bStoringMacro = storing;
  if (!item) return FALSE;
  // The description, menu binding and modified mark belong to the directory entry, not to the
  // item, so the entry is needed as well.
  KNBDirectoryEntry* stored = target->FindEntry(item->m_strName);
  if (!stored) {
    item->Close(FALSE);
    return FALSE;
  }
  // Item and summary take the new name only after the entry was renamed, so the three stay in step
  // when renaming fails.
  if (notebook && stored->m_strName != options.m_strName && target->RenameEntry(stored, options.m_strName)) {
    item->SetName(options.m_strName);
    if (KNBSummaryInfo* summary = stored->GetSummaryInfo()) summary->m_strName = options.m_strName;
    stored->m_bSummaryChanged = TRUE;
  }
  if (KNBSummaryInfo* summary = stored->GetSummaryInfo()) summary->m_strDescription = options.m_strDescription;
  stored->m_bSummaryChanged = TRUE;
  // Notebooks with a lower minor2 keep their entry's menu text unchanged.
  if (target->m_version.minor2 >= 12) stored->m_strMacroMenuText = options.m_strCommand;
  item->SetText(KMacroDocItem::RecordedMacroText(statements));
  item->m_bTextNewer = TRUE;
  item->SetModified(TRUE);
  target->SetEntryModified(stored, TRUE);
  return item->Close(TRUE) == 6;
}
