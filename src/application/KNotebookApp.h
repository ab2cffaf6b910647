// The application object: the framework layer KNotebookApp and the product
// layer KRQVNotebookApp (KRQVNotebookApp.h). Exactly one exists; every part
// of the program reaches it through GetNotebookApp or GetRQVApp.
//
// The framework layer owns the engines' start and stop, the document
// templates by kind, the active notebook, the recorder and the running
// macro, the hidden special notebooks, the idle timer and the files opened
// through File/Open; the product layer adds the concrete start-up, the
// special notebooks' places, macros, help and the add-on tool kit.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/afx/afxwin.h"

class CRecorder;
class KNotebookDoc;
class KNBDirectoryEntry;
class KNonLinearFit;
class KItem;
class CView;
class KMultiNotebookDocTemplate;

// Registered messages of the application (registered by static initialisers).
extern const UINT g_nActivateRunningMessage;  // "ActivateRunningVennora"
extern const UINT g_nSimulateNewSessionMessage;  // "SimulateNewRQVSession"
extern const UINT g_nRunMacroMessage;  // "RunThatMacroPlease"

// The answer of a running copy to the probe.
constexpr LRESULT kRunningCopyAnswer = 0x87654321;

// Document template kinds (GetDocTemplate).
enum NotebookTemplateKind {
  kNotebookKind = 0,
  kWorksheetKind = 1,
  kPageKind = 2,
  kSpareKind = 3,
  kReportKind = 4,
  kExcelKind = 5,
  kColStatsKind = 6,
  kMacroKind = 7,
};

// Bits of m_nStartedEngines.
constexpr UINT kPageEngineStarted = 1;
constexpr UINT kGridEngineStarted = 2;
constexpr UINT kStatsEngineStarted = 4;

class KNotebookApp : public CWinApp {
  DECLARE_MESSAGE_MAP()
 public:
  explicit KNotebookApp(LPCSTR appName = nullptr);
  ~KNotebookApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL OnIdle(LONG count) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  CDocument* OpenDocumentFile(LPCSTR path) override;

  // --- Virtual operations of the framework -------------------------------
  virtual int GetHelpContextId(int topic) { return -2; }
  virtual void OnTimerTick(HWND window, UINT message, UINT_PTR id, DWORD time);
  virtual KNotebookDoc* NewNotebook();
  virtual void ShowMainWindow(BOOL show);
  virtual std::string GetWorkingDirectory();
  virtual int SetWorkingDirectory(const char* path);
  virtual std::string GetTypeLibraryPath() { return std::string(); }
  virtual void ShowRecordingToolbar(BOOL show) {}
  virtual void OpenPageTemplateNotebook() {}
  virtual void OpenArrangeLayoutNotebook() {}
  virtual void OpenGalleryNotebook() {}
  virtual int OpenMacroLibrary(BOOL useBase) { return 1; }
  virtual void RunMacroItem(KNBDirectoryEntry* entry, KNotebookDoc* notebook) {}
  // Offers to store a finished recording: over the macro `name` of
  // `notebook` when it was started over one (the macro is found again by
  // that name), else as a new macro.
  virtual void SaveRecordedMacro(const std::string& text, bool overMacro, KNotebookDoc* notebook,
                                 const std::string& name) {}
  virtual BOOL IsPrintingActive() { return FALSE; }
  virtual UINT GetCloseVetoMessage() { return 0; }
  virtual int OpenModuleNotebook() { return 1; }
  virtual BOOL IsAddOnRunning() { return FALSE; }
  virtual void StartNewSession() { NewNotebook(); }
  // A macro command chosen in a popup of the menu bar: TRUE when the
  // application handled it (the add-on tool kit's menu), FALSE when the
  // item's macro is to run.
  virtual BOOL OnAddOnMenuCommand(HMENU menuBar, HMENU popup, const std::string& text) { return FALSE; }
  virtual int GetFileKind(const char* path);
  virtual CDocument* OpenFileOrWarn(const char* path);
  // Tells the user that the file at path is not there.
  static void ShowFileNotFound(const char* path);

  // --- Documents ---------------------------------------------------------
  // The template of a kind: kind 3 has none (null), and a kind without a
  // template of its own gets the notebook template.
  CDocTemplate* GetDocTemplate(int kind) const;
  BOOL ActivateDocument(KNotebookDoc* notebook);
  void SetActiveDocument(KNotebookDoc* notebook) { m_pActiveNotebook = notebook; }
  KNotebookDoc* GetActiveDocument() const { return m_pActiveNotebook; }
  void OnDocumentClosed(KNotebookDoc* notebook);
  // A document of any template goes away (called as it is destroyed, so the
  // pointer is only compared): every field that holds it forgets it.
  void ForgetDocument(CDocument* document);
  // Every notebook of the notebook template, in list order.
  std::vector<KNotebookDoc*> GetNotebooks() const;
  // The open notebook of a path (full form, without regard to case), or null.
  KNotebookDoc* FindOpenNotebook(const std::string& path) const;
  // A notebook opened again while it is open: its window is shown and
  // brought to the front, as a document template does for an open document.
  void BringNotebookToFront(KNotebookDoc* notebook);
  BOOL IsSpecialDocument(CDocument* document) const;
  BOOL IsEquationLibrary(const KNotebookDoc* notebook) const { return notebook && notebook == m_pEquationLibraryDoc; }
  // Whether a notebook holds the file of the macro library or of the add-on
  // module's notebook, however either path is spelled (a link, "./", a
  // relative name).
  BOOL IsMacroLibrary(const KNotebookDoc* notebook) const;
  BOOL IsAddOnNotebook(const KNotebookDoc* notebook) const;
  void CloseSpecialDocuments();
  // Asks to save each modified notebook, except the equation library while
  // it is held hidden (by the Regression Wizard or Plot Equation): that one
  // is saved without a question, as its holders save it when they let go.
  BOOL SaveAllModified() override;
  // Closes a notebook as File/Close does, without asking.
  void CloseNotebook(KNotebookDoc* notebook);
  void SetOpenFileType(const char* pattern);

  // --- Commands -----------------------------------------------------------
  void OnFileNew();
  void OnUpdateFileNew(CCmdUI* cmdUI);
  void OnFileOpen();
  BOOL OnOpenRecentFile(UINT id);
  void OnSaveAll();
  void OnCloseAll();
  void OnRecordMacro();
  // Tools/Macros: the Macros dialog, then what its result asks for.
  void OnMacros();
  void OnUpdateRecordMacro(CCmdUI* cmdUI);
  void OnPauseRecording();
  void OnUpdatePauseRecording(CCmdUI* cmdUI);
  void OnStopRecording();
  void OnUpdateStopRecording(CCmdUI* cmdUI);
  // The Macro bar's Stop for a macro run from outside its window (which is
  // hidden, so the command does not reach it on its own).
  void OnRunningMacroCommand(UINT id);
  void OnUpdateRunningMacroCommand(CCmdUI* cmdUI);
  // Starts a recording meant for the macro `name` of `notebook` (over that
  // macro when overMacro is set); no name and notebook from the Record
  // command.
  void StartRecording(const char* name, bool overMacro, KNotebookDoc* notebook);
  // File/Exit: the close checks, the save questions, the documents closed,
  // the auto-saved files deleted, then the main window goes.
  void OnAppExit();

  // --- The Regression Wizard ------------------------------------------------
  // Opens the one wizard for a view (or none) and hands it an equation item
  // (or none); the curve-fit holder is made on first use. FALSE when its
  // engine cannot be made (the next request tries again) or no wizard opens.
  BOOL RunCurveFitEngine(CView* view, KItem* fitItem);

  // The window the program's message boxes belong to, so that a box comes
  // above it and takes the keyboard until answered: a dialog of ours up over
  // the main window (the Regression Wizard), else the main window while it
  // shows; none for a hidden or batch run.
  HWND MessageBoxOwner() const;

  // --- Shut-down checks ---------------------------------------------------
  // TRUE (after its message) while a recording exists or a macro runs.
  BOOL CheckMacroBeforeClose();
  // Whether the main window may close now: no macro running or recorded, no
  // printing, no automation client, no busy item. Shows why not.
  BOOL CanCloseMainFrame();

  // --- Macros -------------------------------------------------------------
  void ReadMacroPreferences();
  void WriteMacroPreferences();
  // Posts "RunThatMacroPlease" for the first macro entry of the name in each
  // open notebook; the last entry posted, or null after message 10042.
  KNBDirectoryEntry* RunMacroByName(const char* name);
  LRESULT OnRunMacroMessage(WPARAM wParam, LPARAM lParam);

  // --- Auto-saved files ----------------------------------------------------
  static void ReadAutoSavedFiles(std::vector<std::string>& lines);
  static void SplitProfileLine(const std::string& line, std::string& name, std::string& path);
  // Opens the listed files as recovered copies; a normal close then deletes
  // those files and lines (DeleteAutoSavedFiles), and only those: files
  // listed that this run did not take stay for the next.
  void RecoverAutoSavedFiles();
  void DeleteAutoSavedFiles();
  // Writes the auto-save copy of every modified notebook the user works in.
  void AutoSaveNotebooks();

  // --- Idle and timer -------------------------------------------------------
  static void AppTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
  void CloseIfUnattended();
  // Whether the user controls the application (not started for automation
  // or embedding, or given to the user since).
  BOOL IsUserControl() const { return m_bUserControl; }
  void SetUserControl(BOOL user) { m_bUserControl = user; }

  // --- Fields (as the framework has them) ----------------------------------
  HMENU m_hAppMenu = nullptr;
  WORD m_nAppMenuId = 0;
  DWORD m_dwLastHelpData = 0;
  BOOL m_bCombinedEdition = FALSE;
  int m_nMacroFontSize = 10;
  std::string m_strMacroFontName;
  int m_bRequireDefinitions = 1;
  std::array<COLORREF, 7> m_clrHighlight{8421376, 32768, 255, 8388608, 16711680, 128, 65535};
  CObject* m_pRunningMacro = nullptr;  // the macro item being run (borrowed)
  KItem* m_pRunningMacroItem = nullptr;  // the same macro item, as an item
  int m_bMacroToolbar = 1;
  CRecorder* m_pRecorder = nullptr;
  int m_bMenuMacroRunning = 0;
  int m_bOfferEquations = 0, m_bOfferReports = 0, m_bOfferMacros = 0;
  CDocTemplate* m_pMacroTemplate = nullptr;
  CDocTemplate* m_pNotebookTemplate = nullptr;
  CDocTemplate* m_pWorksheetTemplate = nullptr;
  CDocTemplate* m_pPageTemplate = nullptr;
  CDocTemplate* m_pSpareTemplate = nullptr;
  CDocTemplate* m_pReportTemplate = nullptr;
  CDocTemplate* m_pExcelTemplate = nullptr;
  // The Excel template's in-place container menu (177) and key table, and
  // the merged menu of the Excel workbook active in place (null when none).
  HMENU m_hExcelContainerMenu = nullptr;
  HACCEL m_hExcelContainerAccel = nullptr;
  HMENU m_hInPlaceMenu = nullptr;
  CDocTemplate* m_pColStatsTemplate = nullptr;
  KNotebookDoc* m_pActiveNotebook = nullptr;
  KNonLinearFit* m_pNonLinearFit = nullptr;
  std::array<std::string, 25> m_strFilterModules;
  int m_nOpenFilterCount = 0;
  // Whether the next path given to a notebook goes into the recent-file
  // list: yes unless an open says otherwise (a foreign file, a notebook
  // opened hidden for automation, an auto-saved copy).
  int m_bAddToRecentFiles = 1;
  int m_bCtl3d = 1;
  UINT m_nStartedEngines = 0;
  UINT m_nRunningEngines = 0;  // the engines whose start succeeded
  std::string m_strMacroLibPath;
  std::string m_strAddOnNotebookPath;
  int m_nAutomationClients = 0;
  int m_bSuspendIdle = 0;
  KNotebookDoc* m_pPageTemplateDoc = nullptr;
  KNotebookDoc* m_pEquationLibraryDoc = nullptr;
  KNotebookDoc* m_pLayoutDoc = nullptr;
  KNotebookDoc* m_pGalleryDoc = nullptr;
  std::string m_strOpenExt;
  std::string m_strOpenModule;
  KNotebookDoc* m_pMacroLibraryDoc = nullptr;
  KNotebookDoc* m_pAddOnDoc = nullptr;
  int m_bNotebookClosed = 0;
  std::string m_strOpenFileType;
  int m_nAutoSaveSeconds = 60;
  UINT_PTR m_nIdleTimer = 0;
  UINT m_nExternalMessage = 0;

  // The recorded macro's target, kept while the recording runs: its name,
  // whether the recording was started over that macro (it is found again by
  // name when the recording is saved, as it may have been deleted meanwhile)
  // and its notebook.
  std::string m_strRecordingName;
  bool m_bRecordingOverMacro = false;
  KNotebookDoc* m_pRecordingNotebook = nullptr;

  // The last time the periodic work ran (tick count), 0 at start.
  DWORD m_dwLastPeriodicRun = 0;
  // The last auto-save (tick count); the first comes one period after start.
  DWORD m_dwLastAutoSave = 0;
  int m_nRecoveredNotebooks = 0;
  // The "AutoSavedFiles" keys this run took for recovery.
  std::vector<std::string> m_recoveredAutoSaveKeys;

  // Runs a stored macro in place of the macro item's view until the macro
  // items come: FALSE when the run failed (its message has been shown).
  std::function<BOOL(KNBDirectoryEntry* entry, KNotebookDoc* notebook)> m_macroRunner;
  // Failures a batch run reports through its exit code: files that did not
  // open and macros that did not run.
  int m_nBatchFailures = 0;

 protected:
  // The first other notebook that may become active (or none).
  void PickActiveNotebook(CDocument* closing);
  BOOL m_bUserControl = TRUE;
};

// The one application object (null before it is made and after it is gone).
KNotebookApp* GetNotebookApp();
