// The framework layer of the application: engines, templates, the active
// notebook, special notebooks, opening files, recording, idle work and
// shut-down.
#include "application/KNotebookApp.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "application/AppPaths.h"
#include "application/EngineModules.h"
#include "application/KFrameHooks.h"
#include "application/KMultiNotebookDocTemplate.h"
#include "engines/basic/basic.h"
#include "engines/colstats/colstats.h"
#include "engines/grid/grid.h"
#include "engines/page/page.h"
#include "equations/KFitWizard.h"
#include "equations/KNonLinearFit.h"
#include "foundation/DateSerial.h"
#include "foundation/FoundationStrings.h"
#include "foundation/KError.h"
#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "foundation/Utilities.h"
#include "macro/KMacroDocItem.h"
#include "macro/KMacroDocItemView.h"
#include "macro/MacroCommands.h"
#include "macro/MacroRun.h"
#include "mainframe/KMainFrame.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookHost.h"
#include "notebook/KRQVNotebookDoc.h"
#include "notebook/OpenFailure.h"
#include "platform/afx/afxdlgs.h"
#include "platform/core/afxprofile.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"
#include "recorder/RecorderKeywords.h"

// Windows gives the same message number to every program that registers the same text, so these
// strings must not change if programs are to understand each other.
const UINT g_nActivateRunningMessage = RegisterWindowMessageA("ActivateRunningVennora");
const UINT g_nSimulateNewSessionMessage = RegisterWindowMessageA("SimulateNewRQVSession");
const UINT g_nRunMacroMessage = RegisterWindowMessageA("RunThatMacroPlease");

namespace {

constexpr const char* kApplicationSection = "Application";
constexpr const char* kMacroSection = "Macro Preferences";
// OnFileOpen compares this with the module of the chosen filter line: files opened through it, or
// through no module, may go on the recent list.
constexpr const char* kNativeModule = "RQ~IJXFF";
constexpr int kFilterBufferSize = 6500;
// The macro editor's seven highlight colours, in the order they are stored.
constexpr std::array<const char*, 7> kHighlightKeys = {"HighlightBuiltin",  "HighlightComment", "HighlightError",
                                                       "HighlightExtension", "HighlightReserved", "HighlightBreak",
                                                       "HighlightExec"};
// Matched to kHighlightKeys by index, so both arrays must keep the same order. A COLORREF holds
// red in its lowest byte: 255 is pure red, 16711680 pure blue and 65535 yellow.
constexpr std::array<COLORREF, 7> kHighlightDefaults = {8421376, 32768, 255, 8388608, 16711680, 128, 65535};

// Pauses a recording for the length of a scope and puts the paused flag back.
class RecorderPause {
 public:
  // Takes the recorder that is active now and keeps the pointer, so that recorder must outlive the
  // scope. Without one the methods do nothing and Saved gives 0.
  RecorderPause() : m_recorder(GetActiveRecorder()) {
    if (m_recorder) {
      m_saved = m_recorder->m_bPaused;
      m_recorder->m_bPaused = 1;
    }
  }
  ~RecorderPause() { Restore(); }
  // May be called early to record something in mid-scope; the destructor then writes the same
  // saved value again, which does no harm.
  void Restore() {
    if (m_recorder) m_recorder->m_bPaused = m_saved;
  }
  void Pause() {
    if (m_recorder) m_recorder->m_bPaused = 1;
  }
  BYTE Saved() const { return m_saved; }

 private:
  CRecorder* m_recorder;
  BYTE m_saved = 0;
};

}  // namespace

KNotebookApp* GetNotebookApp() { return dynamic_cast<KNotebookApp*>(AfxGetApp()); }

BEGIN_MESSAGE_MAP(KNotebookApp, CWinApp)
  ON_COMMAND(32944, &KNotebookApp::OnRecordMacro)
  ON_COMMAND(32958, &KNotebookApp::OnMacros)
  ON_UPDATE_COMMAND_UI(32944, &KNotebookApp::OnUpdateRecordMacro)
  ON_COMMAND(32996, &KNotebookApp::OnPauseRecording)
  ON_UPDATE_COMMAND_UI(32996, &KNotebookApp::OnUpdatePauseRecording)
  ON_COMMAND(32993, &KNotebookApp::OnStopRecording)
  ON_UPDATE_COMMAND_UI(32993, &KNotebookApp::OnUpdateStopRecording)
  ON_COMMAND_RANGE(macro_cmd::kStart, macro_cmd::kStop, &KNotebookApp::OnRunningMacroCommand)
  ON_UPDATE_COMMAND_UI_RANGE(macro_cmd::kStart, macro_cmd::kStop, &KNotebookApp::OnUpdateRunningMacroCommand)
  ON_COMMAND(ID_FILE_NEW, &KNotebookApp::OnFileNew)
  ON_UPDATE_COMMAND_UI(ID_FILE_NEW, &KNotebookApp::OnUpdateFileNew)
  ON_COMMAND(ID_FILE_OPEN, &KNotebookApp::OnFileOpen)
  ON_COMMAND_EX_RANGE(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, &KNotebookApp::OnOpenRecentFile)
  ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu)
  ON_COMMAND(ID_APP_EXIT, &KNotebookApp::OnAppExit)
  ON_REGISTERED_MESSAGE(g_nRunMacroMessage, &KNotebookApp::OnRunMacroMessage)
END_MESSAGE_MAP()

KNotebookApp::KNotebookApp(LPCSTR appName) : CWinApp(appName) {}

KNotebookApp::~KNotebookApp() {
  RemoveFrameHooks(this);
  // A recording still running ends as the Record command ends it.
  if (m_pRecorder && m_pRecorder->m_bRecording && !m_pRecorder->m_bPaused) OnStopRecording();
  // OnStopRecording deletes the recorder and clears the field itself. What is left here is a
  // paused or idle recorder, whose text is dropped without the question about saving.
  if (m_pRecorder) {
    SetActiveRecorder(nullptr);
    delete m_pRecorder;
    m_pRecorder = nullptr;
  }
}

// --- Start-up ----------------------------------------------------------------

BOOL KNotebookApp::InitInstance() {
  // The product type.
  char type[64] = "";
  GetIniString(kApplicationSection, "PelmType", "Vennora", type, sizeof type);
  m_bCombinedEdition = std::strcmp(type, "PelmCombo") == 0;

  // The engines, each bit set before its start so exit stops it.
  m_nStartedEngines |= kGridEngineStarted;
  // The two masks differ for an engine that failed: m_nStartedEngines records the attempt,
  // m_nRunningEngines the success. ExitInstance reads both.
  if (GridStart(m_hInstance)) m_nRunningEngines |= kGridEngineStarted;
  m_nStartedEngines |= kStatsEngineStarted;
  if (StatsStart(m_hInstance)) m_nRunningEngines |= kStatsEngineStarted;
  m_nStartedEngines |= kPageEngineStarted;
  if (PageStart(m_hInstance)) m_nRunningEngines |= kPageEngineStarted;
  // Tested only after the three starts, so one failure does not keep the others from being tried.
  // Returning FALSE makes the framework go to ExitInstance, which stops what was started.
  if (m_nRunningEngines != (kGridEngineStarted | kStatsEngineStarted | kPageEngineStarted)) {
    KError error(1);
    return FALSE;
  }
  if (!VerifyEngineDllVersions()) return FALSE;

  // Floating-point: no traps (inexact results and the like give their IEEE
  // values); numbers written to files use the C locale.
  setlocale(LC_ALL, "C");

  SetDefaultResources(m_hInstance);
  char directory[MAX_PATH] = "";
  GetModuleDirectory(m_hInstance, directory, sizeof directory, 0);
  SetCurrentDirectoryCache(directory);
  SetIniFilePath(m_pszProfileName.IsEmpty() ? nullptr : m_pszProfileName.GetString());
  CreateDialogFont();
  m_bCtl3d = GetIniInt(kApplicationSection, "Ctl3d", 1);
  SetPromptLevel(static_cast<UINT>(GetIniInt(kApplicationSection, "PromptLevel", 100)));
  if (!LoadMonthAndDayNames(m_hInstance, kStrMonthNames, kStrDayNames)) return FALSE;

  // The Basic engine is linked in: it must compile a macro.
  {
    basic::BasicEngine engine;
    engine.PutText(0, "Sub Main\r\nEnd Sub\r\n");
    if (!engine.Check()) {
      ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_ICONERROR, kHelpTopicKeep, "%s",
                     "Vennora cannot find Sax Basic Control.  You need to reinstall.");
      return FALSE;
    }
  }

  // Must come before InstallFrameHooks, which registers a menu manager for this menu. ExitInstance
  // undoes the two in the opposite order.
  m_hAppMenu = ::LoadMenuA(m_hInstance, MAKEINTRESOURCEA(m_nAppMenuId));
  InstallFrameHooks(this);

  int enabled = GetIniInt(kApplicationSection, "AutoSaveEnabled", 0);
  // The interval is in minutes and the result in seconds: 10 gives 600. The product is taken as
  // long long, so 40000000 gives 2400000000 and is cut to INT_MAX instead of overflowing.
  // Auto-save switched off, or an interval below 1, gives 0, which OnTimerTick takes as none.
  int interval = GetIniInt(kApplicationSection, "AutoSaveInterval", 10);
  // An interval too long to count in seconds is the longest period there is.
  m_nAutoSaveSeconds =
      enabled && interval >= 1 ? static_cast<int>(std::min<long long>(interval * 60LL, INT_MAX)) : 0;
  return TRUE;
}

// --- Shut-down -------------------------------------------------------------------

int KNotebookApp::ExitInstance() {
  // Killed before the rest is taken down, so that no tick dispatched during the steps below saves
  // or closes notebooks.
  if (m_nIdleTimer) {
    ::KillTimer(nullptr, m_nIdleTimer);
    m_nIdleTimer = 0;
  }
  DeleteDialogFont();
  // A wizard still open goes first: its guru works on the holder's engine.
  if (auto* wizard = static_cast<KFitWizard*>(GetCurrentColumnWizard()); wizard && wizard->m_hWnd)
    wizard->DestroyWindow();
  delete m_pNonLinearFit;
  m_pNonLinearFit = nullptr;
  // The page engine is stopped only after a start that worked; the others
  // for every start that was tried.
  if ((m_nStartedEngines & kPageEngineStarted) && (m_nRunningEngines & kPageEngineStarted)) PageStop();
  if (m_nStartedEngines & kStatsEngineStarted) StatsStop(m_hInstance);
  FreeMonthAndDayNames();
  if (m_nStartedEngines & kGridEngineStarted) GridStop();
  // Must precede RemoveFrameHooks, which frees the menu managers; the menus themselves are
  // destroyed after both.
  UpdateDynamicMenus();
  RemoveFrameHooks(this);
  if (m_hAppMenu) {
    ::DestroyMenu(m_hAppMenu);
    m_hAppMenu = nullptr;
  }
  if (m_hExcelContainerMenu) {
    ::DestroyMenu(m_hExcelContainerMenu);
    m_hExcelContainerMenu = nullptr;
  }
  m_hExcelContainerAccel = nullptr;
  m_hInPlaceMenu = nullptr;
  // With both masks empty, a second call would stop no engine again.
  m_nStartedEngines = m_nRunningEngines = 0;
  if (GetIniInt("Applications", "ZVIsRunning", 0) == 1) WriteIniInt("Applications", "ZVIsRunning", 0, 1);
  int code = CWinApp::ExitInstance();
  // Macros that RunMacroByName could not find turn a successful exit code into 1; a code the
  // framework already set is kept.
  if (code == 0 && m_nBatchFailures) code = 1;
  return code;
}

HWND KNotebookApp::MessageBoxOwner() const {
  HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  // A missing, destroyed or hidden main window gives no owner, so the message box stands alone.
  if (!main || !::IsWindow(main) || !::IsWindowVisible(main)) return nullptr;
  // Not a floating bar's frame: a dialog the user is in.
  HWND active = ::GetActiveWindow();
  // The active window is preferred when it is owned by the main window, visible and enabled. A
  // window without a permanent CWnd counts as a dialog; one that is a CFrameWnd does not, and the
  // main window is used instead.
  if (active && active != main && ::GetWindow(active, GW_OWNER) == main && ::IsWindowVisible(active) &&
      ::IsWindowEnabled(active))
    if (CWnd* w = CWnd::FromHandlePermanent(active); !w || !w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return active;
  return main;
}

// --- Idle work and the timer -----------------------------------------------------

BOOL KNotebookApp::OnIdle(LONG count) {
  BOOL more = CWinApp::OnIdle(count);
  if (m_bSuspendIdle) return more;
  // TRUE asks for another idle call with a higher count, even if the framework has nothing left to
  // do. So the work below waits for the fiftieth call and runs once in each idle stretch that gets
  // that far; later calls give the framework's own answer.
  if (count < 50) return TRUE;
  if (count == 50) {
    // Made once, at the first long idle stretch, and ticks every second. With no window the system
    // calls AppTimerProc, which has no object and looks the application up.
    if (!m_nIdleTimer) m_nIdleTimer = ::SetTimer(nullptr, 0, 1000, &KNotebookApp::AppTimerProc);
    // The item being worked on marks its entry and caption once it has
    // unsaved changes (a worksheet also the pages its changes reached).
    if (KItem* item = m_pActiveNotebook ? m_pActiveNotebook->GetCurrentItem() : nullptr) item->UpdateDirectoryModified();
    if (m_nRunningEngines & kPageEngineStarted) PageIdleWork();
  }
  return more;
}

void KNotebookApp::AppTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time) {
  if (KNotebookApp* app = GetNotebookApp()) app->OnTimerTick(window, message, id, time);
}

void KNotebookApp::OnTimerTick(HWND, UINT, UINT_PTR, DWORD time) {
  // The auto-save period of the settings (0: none).
  if (m_nAutoSaveSeconds > 0) {
    // The first tick only starts the count, so the first save comes a full period later. A time
    // below the last one means the tick count wrapped, and the period starts anew.
    if (!m_dwLastAutoSave || time < m_dwLastAutoSave) {
      m_dwLastAutoSave = time;
    } else if (time - m_dwLastAutoSave >= static_cast<unsigned long long>(m_nAutoSaveSeconds) * 1000u) {
      // Noted before saving, so a tick that arrives during the save does not start a second one. A
      // period of 600 seconds is compared as 600000 milliseconds, in 64 bits so that a long period
      // cannot wrap.
      m_dwLastAutoSave = time;
      AutoSaveNotebooks();
    }
  }
  if (time < m_dwLastPeriodicRun) {
    // The tick count wrapped: start counting again from here.
    m_dwLastPeriodicRun = time;
    return;
  }
  if (time - m_dwLastPeriodicRun < 10000) return;
  CloseIfUnattended();
  m_dwLastPeriodicRun = time;
}

// Closes the special notebooks once nobody can be using the program: a notebook has gone away, the
// user has no control, the main window is not visible and the documents still open are all hidden
// special ones. A single ordinary document stops it.
void KNotebookApp::CloseIfUnattended() {
  if (!m_bNotebookClosed || m_bUserControl) return;
  if (m_pMainWnd && m_pMainWnd->m_hWnd && m_pMainWnd->IsWindowVisible()) return;
  for (POSITION p = GetFirstDocTemplatePosition(); p;) {
    CDocTemplate* t = GetNextDocTemplate(p);
    for (POSITION d = t->GetFirstDocPosition(); d;)
      if (!IsSpecialDocument(t->GetNextDoc(d))) return;
  }
  CloseSpecialDocuments();
}

BOOL KNotebookApp::PreTranslateMessage(MSG* msg) {
  // Messages posted to the thread itself.
  if (!msg->hwnd && msg->message == g_nRunMacroMessage) {
    // A message posted with a null window belongs to no window, so dispatching it would reach no
    // handler. It is handled here, and TRUE keeps it from going further.
    OnRunMacroMessage(msg->wParam, msg->lParam);
    return TRUE;
  }
  return CWinApp::PreTranslateMessage(msg);
}

// --- Documents -----------------------------------------------------------------

CDocTemplate* KNotebookApp::GetDocTemplate(int kind) const {
  switch (kind) {
    case kWorksheetKind: return m_pWorksheetTemplate;
    case kPageKind: return m_pPageTemplate;
    case kSpareKind: return m_pSpareTemplate;
    case kReportKind: return m_pReportTemplate;
    case kExcelKind: return m_pExcelTemplate;
    case kColStatsKind: return m_pColStatsTemplate;
    case kMacroKind: return m_pMacroTemplate;
    // A kind not listed gives the notebook template, not null, so a caller cannot tell an unknown
    // kind by the result.
    default: return m_pNotebookTemplate;
  }
}

// Returns a copy of the template's list, so a caller may close notebooks while it walks the
// result, as OnCloseAll does. The pointers are not owned and go stale when their notebook closes.
std::vector<KNotebookDoc*> KNotebookApp::GetNotebooks() const {
  std::vector<KNotebookDoc*> out;
  if (!m_pNotebookTemplate) return out;
  for (POSITION p = m_pNotebookTemplate->GetFirstDocPosition(); p;)
    if (auto* doc = dynamic_cast<KNotebookDoc*>(m_pNotebookTemplate->GetNextDoc(p))) out.push_back(doc);
  return out;
}

KNotebookDoc* KNotebookApp::FindOpenNotebook(const std::string& path) const {
  // Notebooks never saved have an empty path too; an empty request must not be compared with them.
  if (path.empty()) return nullptr;
  // By the file, not its spelling: a notebook's name may keep a link the
  // asked one does not, or the other way round.
  for (KNotebookDoc* doc : GetNotebooks())
    if (KNotebookDoc::IsSameFile(path.c_str(), doc->GetPathName())) return doc;
  return nullptr;
}

void KNotebookApp::BringNotebookToFront(KNotebookDoc* notebook) {
  notebook->ShowNotebookWindow(TRUE);
  CView* view = notebook->GetBrowserView();
  // The value -1 leaves the frame's show state alone; only a minimised frame is restored. Nothing
  // is activated without a view that has a window.
  if (CFrameWnd* frame = view && view->GetSafeHwnd() ? view->GetParentFrame() : nullptr)
    frame->ActivateFrame(frame->IsIconic() ? SW_RESTORE : -1);
}

// Null closes the item windows of the active notebook but leaves it the active one; opening and
// creating a notebook begin that way. As written the result is TRUE on each path.
BOOL KNotebookApp::ActivateDocument(KNotebookDoc* notebook) {
  if (CRecorder* r = GetActiveRecorder(); r && notebook && notebook != m_pActiveNotebook)
    // A notebook never saved by its title, which Notebooks finds it by.
    r->RecordIndexedMember(kwNotebooks, kwActivate, notebook->GetPathOrTitle());
  if (m_pActiveNotebook && notebook != m_pActiveNotebook) {
    m_pActiveNotebook->CloseItems(FALSE, FALSE, TRUE);
    if (notebook) {
      m_pActiveNotebook = notebook;
      notebook->ShowItemWindows();
    }
    return TRUE;
  }
  if (notebook) notebook->ShowItemWindows();
  return TRUE;
}

// Clears the application's pointers to a document that is going away. MFC can call this from the
// document's base destructor, when the derived object is already gone, so the pointer is only
// compared and never cast to a notebook or read. The flag set first lets CloseIfUnattended act
// later.
void KNotebookApp::ForgetDocument(CDocument* document) {
  m_bNotebookClosed = 1;
  for (KNotebookDoc** field : {&m_pPageTemplateDoc, &m_pEquationLibraryDoc, &m_pLayoutDoc, &m_pGalleryDoc,
                               &m_pMacroLibraryDoc, &m_pAddOnDoc, &m_pRecordingNotebook})
    if (*field && static_cast<CDocument*>(*field) == document) *field = nullptr;
  // The recording goes on without its notebook; it then no longer replaces an existing macro.
  if (m_pRecorder && m_pRecorder->m_pMacroNotebook && static_cast<CDocument*>(m_pRecorder->m_pMacroNotebook) == document) {
    m_pRecorder->m_pMacroNotebook = nullptr;
    m_pRecorder->m_bOverMacro = 0;
    m_bRecordingOverMacro = false;
  }
  if (m_pActiveNotebook && static_cast<CDocument*>(m_pActiveNotebook) == document) PickActiveNotebook(document);
}

void KNotebookApp::OnDocumentClosed(KNotebookDoc* notebook) {
  if (notebook == m_pActiveNotebook) PickActiveNotebook(notebook);
  UpdateDynamicMenus();
}

// Takes the first suitable notebook in the template's order, or leaves none active. Libraries and
// resident notebooks without a browser window are passed over, as are a hidden macro library and a
// hidden add-on notebook, so the user never lands in one he cannot see.
void KNotebookApp::PickActiveNotebook(CDocument* closing) {
  m_pActiveNotebook = nullptr;
  for (KNotebookDoc* doc : GetNotebooks()) {
    // The closing notebook can still be on the list when the call comes from OnDocumentClosed.
    if (static_cast<CDocument*>(doc) == closing) continue;
    auto* product = dynamic_cast<KRQVNotebookDoc*>(doc);
    bool browserOpen = doc->GetBrowserView() != nullptr;
    bool resident = product && product->IsResidentNotebook();
    if (!browserOpen && (IsEquationLibrary(doc) || resident)) continue;
    if (doc->m_bHidden && (IsMacroLibrary(doc) || IsAddOnNotebook(doc))) continue;
    m_pActiveNotebook = doc;
    doc->ShowItemWindows();
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) frame->OnUpdateFrameTitle(TRUE);
    break;
  }
}

// Decided by the file on disk, so a notebook opened in the ordinary way counts too if it is the
// library's file. An empty setting means there is no library.
BOOL KNotebookApp::IsMacroLibrary(const KNotebookDoc* notebook) const {
  return notebook && !m_strMacroLibPath.empty() &&
         KNotebookDoc::IsSameFile(notebook->GetPathName(), m_strMacroLibPath.c_str());
}

BOOL KNotebookApp::IsAddOnNotebook(const KNotebookDoc* notebook) const {
  return notebook && !m_strAddOnNotebookPath.empty() &&
         KNotebookDoc::IsSameFile(notebook->GetPathName(), m_strAddOnNotebookPath.c_str());
}

BOOL KNotebookApp::IsSpecialDocument(CDocument* document) const {
  auto* doc = dynamic_cast<KNotebookDoc*>(document);
  if (!doc) return FALSE;
  bool special = doc == m_pEquationLibraryDoc || doc == m_pPageTemplateDoc || doc == m_pLayoutDoc ||
                 doc == m_pMacroLibraryDoc || doc == m_pAddOnDoc || doc == m_pGalleryDoc;
  // A special notebook counts as one only while the user cannot see it; opened in a window, it is
  // treated as an ordinary document.
  return special && (doc->GetBrowserView() == nullptr || doc->m_bHidden);
}

void KNotebookApp::CloseNotebook(KNotebookDoc* notebook) {
  // Closing normally destroys the document, so the pointer must not be used afterwards. A caller
  // that has to ask about changes calls SaveModified first, as OnCloseAll does.
  if (notebook) notebook->OnCloseDocument();
}

BOOL KNotebookApp::SaveAllModified() {
  // An equation library without a window is saved without a question, provided it has a file and
  // needs no new name. It is then no longer modified when the framework asks about the rest.
  KNotebookDoc* library = m_pEquationLibraryDoc;
  if (library && !library->GetBrowserView() && library->HasFile() && !library->IsSaveAsRequired() &&
      library->IsModified())
    library->OnFileSave();
  return CWinApp::SaveAllModified();
}

void KNotebookApp::CloseSpecialDocuments() {
  if (KMainFrame* frame = FindMainFrame(); frame && m_pGalleryDoc) frame->UnloadGalleryBar();
  for (KNotebookDoc** field :
       {&m_pEquationLibraryDoc, &m_pPageTemplateDoc, &m_pLayoutDoc, &m_pMacroLibraryDoc, &m_pAddOnDoc, &m_pGalleryDoc})
    if (KNotebookDoc* doc = *field) {
      *field = nullptr;
      // The field is already null here, so code that runs during the close no longer takes this
      // notebook for a special one.
      CloseNotebook(doc);
    }
}

// --- Opening files -----------------------------------------------------------------

int KNotebookApp::GetFileKind(const char* path) {
  // A null path gives the same kind as a KNB file. The comparisons ignore case, so "knt" and "KNT"
  // both give 5; a name without a dot, or with an extension not listed, gives 1.
  if (!path) return 2;
  const char* dot = std::strchr(path, '.');
  if (!dot) return 1;
  const char* ext = dot + 1;
  if (_stricmp(ext, "RQV") == 0) return 4;
  if (_stricmp(ext, "KNB") == 0) return 2;
  if (_stricmp(ext, "KNT") == 0) return 5;
  if (_stricmp(ext, "RQ5") == 0 || _stricmp(ext, "RQG") == 0) return 3;
  return 1;
}

void KNotebookApp::ShowFileNotFound(const char* path) {
  CString text;
  text.Format("%s\nFile not found.\nPlease verify the correct file name was given.", path);
  AfxMessageBox(text, MB_ICONEXCLAMATION);
}

CDocument* KNotebookApp::OpenFileOrWarn(const char* path) {
  // The first call drops a note left by an earlier open; the call after the open then tells only
  // whether this one has already informed the user.
  notebook_open::TakeFailureTold();
  CDocument* doc = OpenDocumentFile(path);
  const bool told = notebook_open::TakeFailureTold();
  if (!doc) {
    // A missing file has been named as such, and a notebook that could not
    // be read has said why (or its password prompt was left): the general
    // text would mislead.
    if (told) return nullptr;
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep,
                   MAKEINTRESOURCEA(119));
    return nullptr;
  }
  return doc;
}

CDocument* KNotebookApp::OpenDocumentFile(LPCSTR path) {
  CRecorder* recorder = GetActiveRecorder();
  // Closing the old notebook's windows and showing the new one must not be recorded as actions of
  // their own. The destructor puts the user's paused flag back on each return.
  RecorderPause pause;
  if (!ActivateDocument(nullptr)) return nullptr;
  // Back to the user's own state for the one line that stands for the whole open; if he had paused
  // the recording, it stays paused.
  pause.Restore();
  if (recorder && recorder->IsRecordingActive() && path)
    recorder->RecordMethodWithTwoArgs(kwNotebooks, kwOpen, path, true, m_strOpenFileType, true);
  pause.Pause();
  // Only regular files open as notebooks; anything else gives the open's
  // message and changes nothing. A file that is not there (a recent file
  // since removed, a mistyped name) is named to the user.
  CDocument* doc = nullptr;
  if (path) {
    if (!app_paths::IsPlainFile(path)) {
      struct stat st{};
      if (stat(path, &st) != 0) {
        ShowFileNotFound(path);
        // Only a missing file is noted as told. A folder, for one, returns null without the note,
        // and OpenFileOrWarn then shows its general message.
        notebook_open::NoteFailureTold();
      }
      return nullptr;
    }
    std::string full = app_paths::Full(path);
    // A file that is already open is shown again, not loaded twice, and the recent list is left as
    // it is.
    if (KNotebookDoc* open = FindOpenNotebook(full)) {
      doc = open;
    } else if (m_pNotebookTemplate) {
      doc = m_pNotebookTemplate->OpenDocumentFile(full.c_str());
      if (doc && m_bAddToRecentFiles) AddToRecentFileList(full.c_str());
    }
  } else if (m_pNotebookTemplate) {
    doc = m_pNotebookTemplate->OpenDocumentFile(nullptr);
  }
  if (auto* notebook = dynamic_cast<KNotebookDoc*>(doc)) {
    m_pActiveNotebook = notebook;
    // Shown: the items that were open when it was saved open again. Its
    // backup copy was made when it was opened.
    notebook->OnShowDocument(FALSE);
    UpdateDynamicMenus();
  }
  return doc;
}

KNotebookDoc* KNotebookApp::NewNotebook() {
  CRecorder* recorder = GetActiveRecorder();
  bool paused = false;
  if (recorder && recorder->IsRecordingActive()) {
    recorder->m_bPaused = 1;
    paused = true;
  }
  KNotebookDoc* doc = nullptr;
  if (ActivateDocument(nullptr) && m_pNotebookTemplate) {
    doc = dynamic_cast<KNotebookDoc*>(m_pNotebookTemplate->OpenDocumentFile(nullptr));
    m_pActiveNotebook = doc;
    // Its first item: a worksheet.
    if (doc) doc->CreateDefaultContent();
  }
  // The new notebook is recorded as a single Add, after the pause has kept its windows and first
  // worksheet out of the macro.
  if (paused) {
    recorder->m_bPaused = 0;
    recorder->RecordMember(kwNotebooks, kwAdd);
  }
  return doc;
}

// Keeps the first pattern without its asterisks, four characters at most: "*.knb;*.knt" gives
// ".knb", "*.*" gives "." and null gives an empty text.
void KNotebookApp::SetOpenFileType(const char* pattern) {
  m_strOpenFileType.clear();
  for (const char* p = pattern; p && *p && *p != ';' && m_strOpenFileType.size() < 4; ++p)
    if (*p != '*') m_strOpenFileType += *p;
}

void KNotebookApp::OnFileNew() {
  KNotebookDoc* active = m_pActiveNotebook;
  // A new session starts when there is no notebook the user can see to add to: none is active, it
  // has no browser window, or it is the hidden macro library or the add-on notebook.
  if (!active || !active->GetBrowserView() ||
      (IsMacroLibrary(active) && active->m_bHidden) || IsAddOnNotebook(active)) {
    StartNewSession();
    return;
  }
  // The active notebook's own New makes a new item in it.
  active->OnNewItem();
}

void KNotebookApp::OnUpdateFileNew(CCmdUI* cmdUI) {
  if (!m_pActiveNotebook) {
    CString text;
    text.LoadString(447);
    if (!text.IsEmpty()) cmdUI->SetText(text);
  }
}

void KNotebookApp::OnFileOpen() {
  const char* section = GetIniInt(kApplicationSection, "UseExcelWorksheet", 0) ? "Open Excel Filters" : "Open Filters";
  std::string filter;
  std::vector<std::string> patterns;
  // The section's lines: "label=module,pattern".
  std::vector<std::string> lines;
  {
    char keys[kFilterBufferSize] = "";
    // Without a key the call gives the section's key names, each ended by a zero and the list by
    // an empty name, which is what stops the loop.
    GetIniString(section, nullptr, "", keys, sizeof keys);
    for (const char* k = keys; *k; k += std::strlen(k) + 1) {
      char value[1024] = "";
      GetIniString(section, k, "", value, sizeof value);
      lines.push_back(std::string(k) + "=" + value);
    }
  }
  int count = 0;
  for (const std::string& line : lines) {
    if (count == static_cast<int>(m_strFilterModules.size())) break;
    // The comma is sought after the equals sign, so a label may hold commas. "Korrin
    // Notebook=MOD,*.knb" gives that label, module "MOD" and pattern "*.knb", and adds "Korrin
    // Notebook|*.knb|" to the filter. A line without either sign is skipped.
    size_t eq = line.find('='), comma = line.find(',', eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || comma == std::string::npos) continue;
    std::string label = line.substr(line.find_first_not_of(' '), eq - line.find_first_not_of(' '));
    m_strFilterModules[static_cast<size_t>(count)] = line.substr(eq + 1, comma - eq - 1);
    std::string pattern = line.substr(comma + 1);
    filter += label + "|" + pattern + "|";
    patterns.push_back(pattern);
    ++count;
  }
  // Without usable lines two built-in filters are offered; their modules are emptied, since an
  // earlier call may have filled them.
  if (count == 0) {
    filter = "Korrin Notebook|*.knb|Template Notebook|*.knt|";
    patterns = {"*.knb", "*.knt"};
    for (auto& m : m_strFilterModules) m.clear();
    count = 2;
  }
  // The dialog's filter text must end with two bars: the last pattern brings one and this adds the
  // other.
  filter += "|";
  m_nOpenFilterCount = count;
  CFileDialog dialog(TRUE, "KNB", "*.KNB", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT, filter.c_str(),
                     m_pMainWnd);
  dialog.m_ofn.nFilterIndex = static_cast<DWORD>(GetIniInt(kApplicationSection, "Last Open Filter", 0));
  if (dialog.DoModal() != IDOK) {
    if (m_pActiveNotebook) m_pActiveNotebook->ShowItemWindows();
    return;
  }
  int position = static_cast<int>(dialog.m_ofn.nFilterIndex);
  WriteIniInt(kApplicationSection, "Last Open Filter", position, 1);
  CString path = dialog.GetPathName();
  m_strOpenExt = dialog.GetFileExt().GetString();
  // The dialog counts filters from 1 and the arrays from 0. The clamp keeps the index inside them:
  // with two filters, position 0 gives index 0 and position 7 gives index 1.
  int index = std::clamp(position, 1, count) - 1;
  m_strOpenModule = m_strFilterModules[static_cast<size_t>(index)];
  SetOpenFileType(patterns[static_cast<size_t>(index)].c_str());
  // A workbook file opens as an Excel worksheet while a workbook server is
  // there, whatever its filter line names.
  if (strcasecmp(m_strOpenExt.c_str(), "xls") == 0 && GetNotebookHost()->IsExcelAvailable()) m_strOpenModule = "EXCEL";
  const int addToRecent = m_bAddToRecentFiles;
  // Set for this one open, because OpenDocumentFile reads the member, and put back afterwards.
  m_bAddToRecentFiles = m_strOpenModule.empty() || m_strOpenModule == kNativeModule;
  OpenFileOrWarn(path);
  m_bAddToRecentFiles = addToRecent;
  m_strOpenExt.clear();
  m_strOpenModule.clear();
}

BOOL KNotebookApp::OnOpenRecentFile(UINT id) {
  // With the flag set, a file that is opened again moves to the top of the recent list.
  m_bAddToRecentFiles = 1;
  return CWinApp::OnOpenRecentFile(id);
}

void KNotebookApp::OnSaveAll() {
  if (CRecorder* r = GetActiveRecorder(); r && r->IsRecordingActive()) {
    // Records a loop, not a line for each notebook open now, so the macro saves whatever is open
    // when it runs.
    std::string name = "RQDocExprCountID";
    r->DeclareObject(name);
    r->AddLine("For Each " + name + " In Notebooks");
    r->AddLine("    " + name + ".Save");
    r->AddLine("Next " + name);
  }
  for (KNotebookDoc* doc : GetNotebooks()) doc->DoFileSave();
}

void KNotebookApp::OnCloseAll() {
  if (m_pRunningMacro) {
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONERROR, kHelpTopicKeep, "%s",
                   "Please stop the running macro before closing windows.");
    return;
  }
  RecorderPause pause;
  if (CRecorder* r = GetActiveRecorder(); r && !pause.Saved() && r->m_bRecording) {
    // Unpaused for just this line: one Close stands for the whole command, and the closes below
    // stay out of the macro.
    r->m_bPaused = 0;
    r->RecordMethod(kwNotebooks, kwClose, "True", false);
    r->m_bPaused = 1;
  }
  for (KNotebookDoc* doc : GetNotebooks()) {
    const bool macroLibrary = IsMacroLibrary(doc);
    // A refusal ends the whole command; notebooks closed before it stay closed. The macro library
    // is not asked about, since it is only hidden.
    if (!macroLibrary && !doc->SaveModified()) return;
    auto* product = dynamic_cast<KRQVNotebookDoc*>(doc);
    if (product && product->IsResidentNotebook()) continue;  // stays open, hidden
    if (IsEquationLibrary(doc)) {
      if (doc->GetBrowserView()) CloseNotebook(doc);
      continue;
    }
    if (macroLibrary) {
      doc->CloseItems(FALSE, TRUE, TRUE);
      doc->m_bHidden = TRUE;
      continue;
    }
    if (IsAddOnNotebook(doc)) continue;
    CloseNotebook(doc);
  }
  // The macro library has just been hidden, so it cannot stay the active notebook; another is
  // picked and the menus are rebuilt.
  if (m_pActiveNotebook && m_pActiveNotebook == m_pMacroLibraryDoc) OnDocumentClosed(m_pActiveNotebook);
}

// --- Recording -----------------------------------------------------------------------

void KNotebookApp::StartRecording(const char* name, bool overMacro, KNotebookDoc* notebook) {
  // The caller must see to it that no recorder exists, as OnRecordMacro does, because the field is
  // overwritten without freeing the old one.
  m_pRecorder = new CRecorder;
  m_pRecorder->m_strTypeLibPath = GetTypeLibraryPath();
  m_pRecorder->m_bRecording = 1;
  m_pRecorder->m_bPaused = 0;
  ShowRecordingToolbar(TRUE);
  if (name) m_pRecorder->m_strMacroName = name;
  m_pRecorder->m_bOverMacro = overMacro ? 1 : 0;
  m_pRecorder->m_pMacroNotebook = notebook;
  // Name, flag and notebook are kept here as well as in the recorder: OnStopRecording saves the
  // macro by these copies, and ForgetDocument has to clear both.
  m_strRecordingName = name ? name : "";
  m_bRecordingOverMacro = overMacro;
  m_pRecordingNotebook = notebook;
  SetActiveRecorder(m_pRecorder);
  m_pRecorder->Begin();
}

void KNotebookApp::OnMacros() { DoMacrosDialog(nullptr); }

void KNotebookApp::OnRecordMacro() {
  // With a macro running and no recorder, the other branch only hides the toolbar; the update
  // handler disables the command in that state.
  if (!m_pRunningMacro && !m_pRecorder) {
    StartRecording(nullptr, false, nullptr);
  } else {
    OnStopRecording();
  }
}

void KNotebookApp::OnUpdateRecordMacro(CCmdUI* cmdUI) {
  if (m_pRecorder && (m_pRecorder->m_bRecording || m_pRecorder->m_bPaused)) {
    cmdUI->SetText("Stop Recording");
    cmdUI->Enable(TRUE);
  } else {
    cmdUI->SetText("Record New Macro");
    cmdUI->Enable(m_pRunningMacro == nullptr);
  }
}

void KNotebookApp::OnPauseRecording() {
  if (!m_pRecorder) return;
  // Pausing swaps the two flags, 1 and 0 becoming 0 and 1. That is why the update handlers test
  // for either flag to learn whether a recording exists.
  if (m_pRecorder->m_bRecording && !m_pRecorder->m_bPaused) {
    m_pRecorder->m_bRecording = 0;
    m_pRecorder->m_bPaused = 1;
  } else if (m_pRecorder->m_bPaused) {
    m_pRecorder->m_bRecording = 1;
    m_pRecorder->m_bPaused = 0;
  }
}

void KNotebookApp::OnUpdatePauseRecording(CCmdUI* cmdUI) {
  // Nothing to pause or resume without a recording.
  cmdUI->SetCheck(m_pRecorder && m_pRecorder->m_bPaused);
  cmdUI->Enable(m_pRecorder != nullptr);
}

void KNotebookApp::OnStopRecording() {
  // A text still being typed on a graph page is part of the recording: it
  // ends (and is recorded) before the recording does, not once the
  // keyboard goes elsewhere.
  if (m_pRecorder && m_pRecorder->IsRecordingActive()) PageEndTyping(::GetFocus());
  ShowRecordingToolbar(FALSE);
  if (!m_pRecorder) return;
  m_pRecorder->m_bRecording = 0;
  m_pRecorder->m_bPaused = 0;
  std::string text;
  m_pRecorder->TakeText(text);
  // A question, under the program's own caption (no caption would read "Error").
  if (!text.empty() && ShowMessageBox(MessageBoxOwner(), AfxGetAppName(), kPromptAlways, MB_YESNO | MB_ICONQUESTION,
                                      kHelpTopicKeep, "%s", "Do you wish to save the macro?") == IDYES)
    SaveRecordedMacro(text, m_bRecordingOverMacro, m_pRecordingNotebook, m_strRecordingName);
  // The global pointer goes before the object, so GetActiveRecorder cannot give a deleted
  // recorder.
  SetActiveRecorder(nullptr);
  delete m_pRecorder;
  m_pRecorder = nullptr;
  m_bRecordingOverMacro = false;
  m_pRecordingNotebook = nullptr;
  m_strRecordingName.clear();
}

void KNotebookApp::OnUpdateStopRecording(CCmdUI* cmdUI) {
  cmdUI->Enable(!m_pRunningMacro && m_pRecorder && (m_pRecorder->m_bRecording || m_pRecorder->m_bPaused));
}

namespace {
CView* RunningMacroView() {
  KMacroDocItem* item = GetRunningMacro();
  return item ? item->GetView() : nullptr;
}
}  // namespace

// The Macro bar's Start, Pause and Stop reach the running macro's view when
// no active view takes them (a macro run from the Macros dialog keeps its
// window hidden), and are enabled as that view enables them.
void KNotebookApp::OnRunningMacroCommand(UINT id) {
  if (CView* view = RunningMacroView()) view->SendMessage(WM_COMMAND, id, 0);
}

void KNotebookApp::OnUpdateRunningMacroCommand(CCmdUI* cmdUI) {
  CView* view = RunningMacroView();
  // A view that has no handler for the command returns FALSE, and the button is then disabled, as
  // it is when no macro runs.
  if (!view || !view->OnCmdMsg(cmdUI->m_nID, CN_UPDATE_COMMAND_UI, cmdUI, nullptr)) cmdUI->Enable(FALSE);
}

// --- Shut-down checks and File/Exit ------------------------------------------------------

BOOL KNotebookApp::CheckMacroBeforeClose() {
  // TRUE means that closing is blocked and the user has been told why, the reverse of
  // CanCloseMainFrame. A recording is named before a running macro.
  const char* text = nullptr;
  if (m_pRecorder)
    text = "Please stop macro recording before closing the application.";
  else if (m_pRunningMacro)
    text = "Please stop the running macro before closing the application.";
  if (!text) return FALSE;
  ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONERROR, kHelpTopicKeep, "%s", text);
  return TRUE;
}

BOOL KNotebookApp::CanCloseMainFrame() {
  if (CheckMacroBeforeClose()) return FALSE;
  // Printing and connected automation clients refuse the close without a message; the other
  // refusals explain themselves.
  if (IsPrintingActive()) return FALSE;
  if (m_nAutomationClients > 0) return FALSE;
  if (UINT veto = GetCloseVetoMessage()) {
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep,
                   MAKEINTRESOURCEA(veto));
    return FALSE;
  }
  return TRUE;
}

void KNotebookApp::OnAppExit() {
  if (!CanCloseMainFrame()) return;
  if (!SaveAllModified()) return;
  if (m_pMainWnd && m_pMainWnd->m_hWnd && !OwnedWindowsMayClose(m_pMainWnd->m_hWnd)) return;
  // Reached only after the checks, the saving and the owned windows have agreed, because documents
  // closed here cannot be brought back by a later refusal. The auto-saved copies are deleted last,
  // when they are no longer needed.
  CloseAllDocuments(FALSE);
  DeleteAutoSavedFiles();
  if (m_pMainWnd && m_pMainWnd->m_hWnd) {
    m_pMainWnd->SendMessage(WM_CLOSE);
  } else {
    ::PostQuitMessage(0);
  }
}

// --- Main window, working directory ------------------------------------------------------

void KNotebookApp::ShowMainWindow(BOOL show) {
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

std::string KNotebookApp::GetWorkingDirectory() {
  char buffer[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof buffer, buffer);
  return buffer;
}

// Gives 0 for success and -1 for failure, not the Windows convention of nonzero for success.
int KNotebookApp::SetWorkingDirectory(const char* path) { return SetCurrentDirectoryA(path) ? 0 : -1; }

// --- Macros ------------------------------------------------------------------------------------

void KNotebookApp::ReadMacroPreferences() {
  char text[1024] = "";
  GetIniString(kMacroSection, "FontName", "", text, sizeof text);
  m_strMacroFontName = text;
  GetIniString(kMacroSection, "MacroDefaultNotebook", "", text, sizeof text);
  m_strMacroLibPath = text;
  m_nMacroFontSize = GetIniInt(kMacroSection, "FontSize", 10);
  for (size_t i = 0; i < kHighlightKeys.size(); ++i)
    m_clrHighlight[i] =
        static_cast<COLORREF>(GetIniInt(kMacroSection, kHighlightKeys[i], static_cast<int>(kHighlightDefaults[i])));
  m_bMacroToolbar = GetIniInt(kMacroSection, "Toolbar", 1);
  m_bRequireDefinitions = GetIniInt(kMacroSection, "RequireDefinitions", 1);
}

void KNotebookApp::WriteMacroPreferences() {
  SetIniFilePath(nullptr);
  WriteIniString(kMacroSection, "FontName", m_strMacroFontName.c_str());
  WriteIniString(kMacroSection, "MacroDefaultNotebook", m_strMacroLibPath.c_str());
  WriteIniInt(kMacroSection, "FontSize", m_nMacroFontSize, 1);
  for (size_t i = 0; i < kHighlightKeys.size(); ++i)
    WriteIniInt(kMacroSection, kHighlightKeys[i], static_cast<int32_t>(m_clrHighlight[i]), 1);
  WriteIniInt(kMacroSection, "Toolbar", m_bMacroToolbar, 1);
  WriteIniInt(kMacroSection, "RequireDefinitions", m_bRequireDefinitions, 1);
}

KNBDirectoryEntry* KNotebookApp::RunMacroByName(const char* name) {
  // The macros are posted, not run, so this returns before they start. The break leaves only the
  // inner loop: each open notebook with a macro of that name posts its first one, and the last of
  // them is returned. A null name matches nothing.
  KNBDirectoryEntry* last = nullptr;
  for (KNotebookDoc* doc : GetNotebooks())
    for (const auto& entry : doc->m_directory)
      if (entry->m_nType == NBE_MACRO && name && entry->m_strName == name) {
        ::PostMessageA(nullptr, g_nRunMacroMessage, 0, reinterpret_cast<LPARAM>(entry.get()));
        last = entry.get();
        break;
      }
  if (!last) {
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep,
                   MAKEINTRESOURCEA(10042), name ? name : "");
    ++m_nBatchFailures;
  }
  return last;
}

LRESULT KNotebookApp::OnRunMacroMessage(WPARAM, LPARAM lParam) {
  auto* entry = reinterpret_cast<KNBDirectoryEntry*>(lParam);
  if (!entry) return -1;
  // The entry must still be in an open notebook.
  KNotebookDoc* owner = nullptr;
  // The message waited in the queue, and its notebook may have closed meanwhile. The pointer is
  // therefore only compared with live entries and not read until one matches; otherwise the
  // request is dropped with -1.
  for (KNotebookDoc* doc : GetNotebooks())
    for (const auto& e : doc->m_directory)
      if (e.get() == entry) owner = doc;
  if (!owner) return -1;
  // Set around the run because the dynamic menus must not be rebuilt while a macro started from
  // one of them is running.
  m_bMenuMacroRunning = 1;
  RunMacroItem(entry, owner);
  m_bMenuMacroRunning = 0;
  return 0;
}
