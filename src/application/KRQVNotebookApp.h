// The product's application object: the start-up sequence, the special
// notebooks' places, the running-copy answer, registration, macros, help
// and web commands, the add-on tool kit and the headless batch run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "application/ApplicationHost.h"
#include "application/KNotebookApp.h"
#include "application/SingleInstance.h"

class KRQVNotebookDoc;
class KSplashWnd;
class CPropertyPage;

// The command line: the class library's switches ("Embedding",
// "Automation", "nologo", printing) and the program's own: "REGSERVER",
// "UNREGSERVER" and "RunMacro:<name>" after a slash or a dash, without
// regard to case, and at most one file. On Linux a path may begin with a
// slash, so an argument after a slash is a switch only when it names one;
// an argument after a dash always is, and an unknown one is an error.
class RQVCommandLineInfo : public CCommandLineInfo {
 public:
  void ParseParam(const char* param, BOOL flag, BOOL last) override;
  // Parses the arguments after the program's name.
  void Parse(const std::vector<std::string>& arguments);

  BOOL m_bRegister = FALSE;
  BOOL m_bUnregister = FALSE;
  BOOL m_bHelp = FALSE;
  CString m_strMacroName;
  // The first argument that was not understood, with why (empty: none).
  std::string m_strError;
};

// The usage line of the program.
extern const char* const kVennoraUsage;

// Bits of m_nStartedModules.
constexpr UINT kPropertyModuleStarted = 1;
constexpr UINT kTextOptionsRead = 2;

class KRQVNotebookApp : public KNotebookApp {
  DECLARE_MESSAGE_MAP()
 public:
  KRQVNotebookApp();
  ~KRQVNotebookApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  CDocument* OpenDocumentFile(LPCSTR path) override;
  int DoMessageBox(LPCSTR text, UINT type, UINT helpId) override;
  void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT) override;

  // --- Product overrides ----------------------------------------------------
  int GetHelpContextId(int topic) override;
  std::string GetTypeLibraryPath() override;
  // Shows or hides the main window's Recording bar.
  void ShowRecordingToolbar(BOOL show) override;
  void OpenPageTemplateNotebook() override;
  void OpenArrangeLayoutNotebook() override;
  void OpenGalleryNotebook() override;
  int OpenMacroLibrary(BOOL useBase) override;
  void RunMacroItem(KNBDirectoryEntry* entry, KNotebookDoc* notebook) override;
  void SaveRecordedMacro(const std::string& text, bool overMacro, KNotebookDoc* notebook,
                         const std::string& name) override;
  int OpenModuleNotebook() override;
  BOOL IsAddOnRunning() override;

  // --- Special notebooks ------------------------------------------------------
  // 0, or -1 on failure; the field keeps its notebook when nothing opened.
  int OpenSpecialNotebook(KNotebookDoc** field, const char* section, const char* key, const char* defaultFile,
                          BOOL create);
  void CloseOldSpecialNotebook(KNotebookDoc* notebook);
  // 1 or 0 (after its message).
  int OpenEquationLibrary(const char* path, BOOL ordinary);
  // The program's folder, without a final separator.
  std::string ProgramDirectory() const;

  // --- The running copy ----------------------------------------------------------
  LRESULT OnActivateRunningInstance(WPARAM, LPARAM);
  LRESULT OnSimulateNewSession(WPARAM, LPARAM);
  // Does what another copy handed over; FALSE when something failed.
  BOOL HandleRequests(const std::vector<instance::Request>& requests);
  // Takes the hand-overs waiting now (a timer polls while the program runs).
  void PollRunningCopies();
  // Stops listening, taking every hand-over that got in first.
  void StopListening();
  // Another program asks for a graph page: the text is "<path> -N <page
  // name>" (at most 255 characters); the active notebook (File New when
  // there is none) gets a new page copied from the named page of the
  // notebook at the path, which is opened without a window when it is not
  // open and then serves as the page-template notebook. Says nothing of its
  // own when it cannot; FALSE then.
  BOOL NewPageForOtherProgram(const std::string& text);

  // The property-dialog module's page for the Options sheet (after the
  // Macro page); null after message 32013 when the module gives none.
  CPropertyPage* CreateExtraOptionsPage();

  // --- The splash window ----------------------------------------------------------------
  // Shows the logo over the main frame; it goes after about four seconds, at
  // a click, or before the first message box (whoever asks for it).
  void ShowSplash(CWnd* frame);
  void CloseSplash();
  // Brings the splash above the main window shown after it.
  void RaiseSplash();
  // The splash window on screen, null when none.
  KSplashWnd* GetSplashWnd() const;
  // Closes the splash and stops watching message boxes for it.
  void ReleaseSplash();

  // --- Help, web and add-on commands -------------------------------------------------
  void OnHelpContents();
  void OnHelpTutorial();
  void OnHelpAutomation();
  void OnHelpEmbedded();
  void OnHelpPublication();
  void OnWebPage(UINT id);
  void OnLocalPage(UINT id);
  void OnTechnicalSupport();
  // Help/Tip of the Day: the tips dialog, whatever its start-up setting.
  void OnTipOfTheDay();
  // At start-up: the tips dialog when its setting asks for it and the
  // command line allows the logo.
  void ShowTipOfTheDay();
  // View/Column Statistics (32789), View/Page (32790) and View/Data (32791)
  // of the active notebook, for the windows whose document map leaves them
  // out (the keys F6, F7 and F4 reach them from every item window).
  void OnNotebookViewCommand(UINT id);
  void OnUpdateNotebookViewCommand(CCmdUI* ui);
  KNotebookDoc* NotebookForViewCommands();
  // The add-on program's path from the registry store, or empty.
  std::string GetAddOnDirectory(const char* product, const char* version);
  // The add-on's menu is the popup of the menu bar's first "&Brevane" item.
  static BOOL IsAddOnMenu(HMENU menuBar, HMENU popup);
  // In that menu, "&Open Report..." opens an add-on report; any other item
  // is refused while the active notebook's current entry is an Excel
  // worksheet, else its macro runs (FALSE).
  BOOL OnAddOnMenuCommand(HMENU menuBar, HMENU popup, const std::string& text) override;
  // The add-on's "&Open Report...": an RTF file chosen with File Open's
  // options, opened in a report editor window (null when none was chosen
  // or it could not be opened).
  HWND OpenAddOnReport();
  // Starts the add-on tool kit's program; FALSE after the message when it
  // is not installed or does not start.
  BOOL StartAddOnProgram();

  // --- The headless run ---------------------------------------------------------------
  // The command line as given (InitInstance parses it again).
  RQVCommandLineInfo m_cmdInfo;
  // What the start-up decided: the program ends at once with this code
  // (a second copy, a registration run, a bad switch, --help), or -1.
  int m_nEarlyExit = -1;
  // The end of the batch: after the command line's work, File/Exit.
  void OnBatchDone();
  // The windows are on a display (application/KDisplayRun.h): the program
  // runs until File/Exit or its main window is closed.
  bool m_bOnDisplay = false;

  // Fields of the product layer.
  CDocTemplate* m_pEmbeddedPageTemplate = nullptr;
  CDocTemplate* m_pServedPageTemplate = nullptr;
  // kPropertyModuleStarted, kTextOptionsRead: undone at exit.
  UINT m_nStartedModules = 0;
  bool m_bPageDialogOpen = false;
  HINSTANCE m_hResourceHandle = nullptr;
  bool m_bKeepMainWindowHidden = false;
  bool m_bFirstHelpShown = false;
  // Set by the program when outside clients can reach its automation objects
  // (the session bus); started with /Automation it then runs until a client
  // quits it instead of ending after its command line's work.
  bool m_bServesClients = false;

 private:
  ApplicationNotebookHost m_host;
  std::unique_ptr<instance::Server> m_instanceServer;
  UINT_PTR m_nInstanceTimer = 0;
  static void InstanceTimerProc(HWND, UINT, UINT_PTR, DWORD);
  // Asks again for the end of the batch once the macro it waited for ended.
  UINT_PTR m_nBatchDoneTimer = 0;
  static void BatchDoneTimerProc(HWND, UINT, UINT_PTR, DWORD);
};

KRQVNotebookApp* GetRQVApp();

// Makes the main window: a plain MDI frame from menu 128 until the main
// frame class exists. Null when it cannot be made.
CFrameWnd* CreateMainFrame();

// The program's entry: parses the command line, hands it to a running copy
// or runs the application (on the display when there is one, else headless),
// and answers the exit code (0 success,
// 1 a file or macro failed, 2 a bad switch).
int RunVennora(int argc, const char* const* argv);

// Registers the application's strings and resources with the program's
// module (menus, document strings, messages).
void RegisterApplicationStrings(HINSTANCE module);
