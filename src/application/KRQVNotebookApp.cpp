// The product layer: start-up, the running copy, registration, special
// notebooks, macros, help, web and add-on commands, and the headless run.
#include "application/KRQVNotebookApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "application/AppPaths.h"
#include "application/ApplicationHost.h"
#include "application/HelpRouting.h"
#include "application/KFrameHooks.h"
#include "application/KItemKindHooks.h"
#include "application/PageViewHookInstall.h"
#include "application/KDisplayRun.h"
#include "application/KMultiNotebookDocTemplate.h"
#include "application/KRQVNotebookView.h"
#include "application/PropertyDialogs.h"
#include "application/Registration.h"
#include "application/TextOptions.h"
#include "application/ExcelWiring.h"
#include "foundation/FoundationStrings.h"
#include "notebook/KNotebookDialogs.h"
#include "notebook/NotebookStrings.h"
#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "foundation/SharedControlStrings.h"
#include "foundation/Utilities.h"
#include "engines/workbook/workbook.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitWizard.h"
#include "graph/GraphStrings.h"
#include "graph/KPageClientItem.h"
#include "report/KReportClientItem.h"
#include "report/KReportEditorWindow.h"
#include "worksheet/KColStatView.h"
#include "worksheet/KDWDocItem.h"
#include "macro/MacroCommands.h"
#include "macro/KMacroDocItem.h"
#include "macro/MacroRun.h"
#include "mainframe/CTipDlg.h"
#include "mainframe/KMainFrame.h"
#include "notebook/KItem.h"
#include "notebook/KItemView.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KRQVNotebookDoc.h"
#include "platform/afx/afxdlgs.h"
#include "platform/core/afxprofile.h"
#include "platform/core/winbase.h"
#include "platform/core/winreg.h"
#include "recorder/CRecorder.h"

void RegisterApplicationResources(HINSTANCE module);

const char* const kVennoraUsage =
    "usage: vennora [/REGSERVER | /UNREGSERVER] [/RunMacro:<name>] [/Embedding | /Automation] [/nologo] [file]\n";

namespace {

constexpr const char* kApplicationSection = "Application";
// Private thread messages of the start-up: recover the auto-saved files
// (what the main frame posts itself once it exists), and the end of a
// headless run.
constexpr UINT kRecoverAutoSavedMessage = WM_APP + 0x101;
constexpr UINT kBatchDoneMessage = WM_APP + 0x102;

// The Excel workbook's in-place container menu and its key table.
constexpr UINT kExcelContainerMenu = 177;

// Whether the window is the grid of a workbook shown in place.
bool IsWorkbookWindow(HWND window) {
  char name[64] = "";
  return window && ::GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, workbook::kGridWindowClass) == 0;
}

// "Normal or archive" attributes: a regular file the user may write.
bool IsUsableFile(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a == FILE_ATTRIBUTE_NORMAL || a == FILE_ATTRIBUTE_ARCHIVE;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// --- The command line ---------------------------------------------------------------

void RQVCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL last) {
  if (flag) {
    if (_stricmp(param, "REGSERVER") == 0) {
      m_bShowSplash = FALSE;
      m_bRegister = TRUE;
      return;
    }
    if (_stricmp(param, "UNREGSERVER") == 0) {
      m_bShowSplash = FALSE;
      m_bUnregister = TRUE;
      return;
    }
    if (_strnicmp(param, "RunMacro:", 9) == 0) {
      m_strMacroName = param + 9;
      if (m_strMacroName.IsEmpty() && m_strError.empty()) m_strError = "RunMacro: needs the name of a macro";
      return;
    }
    if (_stricmp(param, "help") == 0 || _stricmp(param, "-help") == 0 || _stricmp(param, "h") == 0 ||
        _stricmp(param, "?") == 0) {
      m_bHelp = TRUE;
      return;
    }
    static const char* const kLibrarySwitches[] = {"Embedding", "Automation", "nologo", "p", "pt", "dde"};
    for (const char* s : kLibrarySwitches)
      if (_stricmp(param, s) == 0) {
        CCommandLineInfo::ParseParam(param, flag, last);
        return;
      }
    if (m_strError.empty()) m_strError = std::string("unknown option '") + param + "'";
    return;
  }
  if (!m_strFileName.IsEmpty() && m_nShellCommand != FilePrintTo) {
    if (m_strError.empty()) m_strError = std::string("only one file may be named ('") + param + "')";
    return;
  }
  CCommandLineInfo::ParseParam(param, flag, last);
}

void RQVCommandLineInfo::Parse(const std::vector<std::string>& arguments) {
  static const char* const kSlashSwitches[] = {"REGSERVER", "UNREGSERVER", "Embedding", "Automation", "nologo",
                                               "p",         "pt",          "dde",       "?"};
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    bool last = i + 1 == arguments.size();
    bool flag = false;
    if (a.size() > 1 && a[0] == '-') {
      flag = true;
    } else if (a.size() > 1 && a[0] == '/') {
      // A slash starts a switch only when a switch of that name exists;
      // otherwise the argument is a path.
      const char* rest = a.c_str() + 1;
      if (_strnicmp(rest, "RunMacro:", 9) == 0) flag = true;
      for (const char* s : kSlashSwitches)
        if (_stricmp(rest, s) == 0) flag = true;
    }
    if (a.empty()) {
      if (m_strError.empty()) m_strError = "an empty argument";
      continue;
    }
    ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, last);
  }
}

// --- The object -------------------------------------------------------------------------

KRQVNotebookApp* GetRQVApp() { return dynamic_cast<KRQVNotebookApp*>(AfxGetApp()); }

BEGIN_MESSAGE_MAP(KRQVNotebookApp, KNotebookApp)
  ON_COMMAND(32828, &KRQVNotebookApp::OnHelpContents)
  ON_COMMAND(32940, &KRQVNotebookApp::OnHelpTutorial)
  ON_COMMAND(34026, &KRQVNotebookApp::OnHelpAutomation)
  ON_COMMAND(59603, &KRQVNotebookApp::OnHelpEmbedded)
  ON_COMMAND(59545, &KRQVNotebookApp::OnHelpPublication)
  ON_COMMAND(32832, &KRQVNotebookApp::OnTechnicalSupport)
  ON_COMMAND(174, &KRQVNotebookApp::OnTipOfTheDay)
  ON_COMMAND(32771, &KRQVNotebookApp::OnSaveAll)
  ON_COMMAND(32827, &KRQVNotebookApp::OnCloseAll)
  ON_COMMAND(32873, &KRQVNotebookApp::StartNewSession)
  ON_COMMAND_RANGE(59503, 59503, &KRQVNotebookApp::OnWebPage)
  ON_COMMAND_RANGE(59508, 59510, &KRQVNotebookApp::OnWebPage)
  ON_COMMAND_RANGE(59504, 59504, &KRQVNotebookApp::OnLocalPage)
  ON_COMMAND_RANGE(59507, 59507, &KRQVNotebookApp::OnLocalPage)
  ON_COMMAND_RANGE(32789, 32791, &KRQVNotebookApp::OnNotebookViewCommand)
  ON_UPDATE_COMMAND_UI_RANGE(32789, 32791, &KRQVNotebookApp::OnUpdateNotebookViewCommand)
  ON_REGISTERED_MESSAGE(g_nActivateRunningMessage, &KRQVNotebookApp::OnActivateRunningInstance)
  ON_REGISTERED_MESSAGE(g_nSimulateNewSessionMessage, &KRQVNotebookApp::OnSimulateNewSession)
END_MESSAGE_MAP()

KRQVNotebookApp::KRQVNotebookApp() : KNotebookApp("Vennora") {}

KRQVNotebookApp::~KRQVNotebookApp() {
  CloseSplash();
  if (GetNotebookHost() == &m_host) SetNotebookHost(nullptr);
}

std::string KRQVNotebookApp::ProgramDirectory() const {
  char directory[MAX_PATH] = "";
  GetModuleDirectory(m_hInstance, directory, sizeof directory, 0);
  return directory;
}

std::string KRQVNotebookApp::GetTypeLibraryPath() { return ProgramDirectory() + "/rqv32.tlb"; }

void RegisterApplicationStrings(HINSTANCE module) { RegisterApplicationResources(module); }

CFrameWnd* CreateMainFrame() {
  auto* frame = new KMainFrame;
  // LoadFrame deletes the object itself when the window cannot be made.
  if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return nullptr;
  if (frame->CreateBars() != 0) {
    frame->DestroyWindow();
    return nullptr;
  }
  return frame;
}

// --- Start-up ------------------------------------------------------------------------------

BOOL KRQVNotebookApp::InitInstance() {
  // Each subsystem's strings and resources.
  RegisterFoundationStrings(m_hInstance);
  RegisterNotebookStrings(m_hInstance);
  RegisterNotebookResources(m_hInstance);
  RegisterApplicationStrings(m_hInstance);
  RegisterMainFrameResources(m_hInstance);
  RegisterSharedControlStrings(m_hInstance);
  SetDefaultResources(m_hInstance);
  RegisterGraphStrings(m_hInstance);
  RegisterEquationResources(m_hInstance);
  // The item kinds a notebook opens.
  KDWDocItem::Register();
  RegisterExcelWorksheets();
  RegisterGraphPageItems();
  RegisterReportItems();
  RegisterEquationItems();
  RegisterMacroItems();
  if (!m_macroRunner) m_macroRunner = [](KNBDirectoryEntry* e, KNotebookDoc* d) { return RunMacroInWindow(e, d); };

  // The command line (parsed before the probe: the running copy is handed
  // what this one was asked to do).
  m_cmdInfo = RQVCommandLineInfo();
  if (m_argv.size() > 1) m_cmdInfo.Parse(std::vector<std::string>(m_argv.begin() + 1, m_argv.end()));
  if (!m_cmdInfo.m_strError.empty()) {
    std::fprintf(stderr, "vennora: %s\n%s", m_cmdInfo.m_strError.c_str(), kVennoraUsage);
    m_nEarlyExit = 2;
    return FALSE;
  }
  if (m_cmdInfo.m_bHelp) {
    std::printf("%s", kVennoraUsage);
    m_nEarlyExit = 0;
    return FALSE;
  }

  // Registration runs alone and ends the program.
  if (m_cmdInfo.m_bRegister || m_cmdInfo.m_bUnregister) {
    SetIniFilePath(nullptr);
    m_nEarlyExit = RegisterServers(m_cmdInfo.m_bUnregister) ? 0 : 1;
    return FALSE;
  }

  // A running copy of the same settings folder on the same display takes
  // the command line. A run without a display does its own work: it never
  // hands over nor takes others' work.
  std::vector<instance::Request> requests;
  if (!m_cmdInfo.m_strFileName.IsEmpty())
    requests.push_back({instance::Request::kOpen, app_paths::Absolute(m_cmdInfo.m_strFileName.GetString())});
  if (!m_cmdInfo.m_strMacroName.IsEmpty())
    requests.push_back({instance::Request::kRunMacro, m_cmdInfo.m_strMacroName.GetString()});
  if (requests.empty()) requests.push_back({instance::Request::kActivate, std::string()});
  instance::Server* server = nullptr;
  instance::ProbeResult probe = instance::ProbeResult::kAlone;
  if (display_run::WantsDisplay(m_cmdInfo))
    probe = instance::ProbeOrListen(instance::KeyFor(platform::UserConfigDirectory(), std::getenv("DISPLAY")),
                                    requests, server);
  if (probe == instance::ProbeResult::kHandedOver) {
    std::fprintf(stderr, "vennora: the running copy took the command line\n");
    m_nEarlyExit = 0;
    return FALSE;
  }
  if (probe == instance::ProbeResult::kNoAnswer) {
    std::fprintf(stderr, "vennora: the running copy does not answer; it may still carry out this command line\n");
    m_nEarlyExit = 1;
    return FALSE;
  }
  m_instanceServer.reset(server);

  // With a display the windows open on it before the first is made. A copy
  // whose display cannot be reached runs without windows and listens no
  // more: copies that asked meanwhile start on their own.
  m_bOnDisplay = display_run::Open(m_cmdInfo);
  if (!m_bOnDisplay) m_instanceServer.reset();

  // The resources, the menu and who controls the program.
  m_hResourceHandle = AfxGetResourceHandle();
  m_nAppMenuId = 226;
  BOOL userControl = !(m_cmdInfo.m_bRunEmbedded || m_cmdInfo.m_bRunAutomated);
  m_bUserControl = userControl;

  // The settings file: LOCALINI, else the user's configuration folder.
  char localIni[261] = "";
  if (GetLocalIniPathFromRegistry(localIni, sizeof localIni)) {
    SetIniFilePath(localIni);
  } else {
    SetIniFilePath(nullptr);
  }
  char iniPath[kMaxIniPath + 1] = "";
  GetIniFilePath(iniPath, sizeof iniPath);
  m_pszProfileName = iniPath;
  AfxSetProfileName(iniPath);
  if (iniPath[0] && access(iniPath, F_OK) == 0 && access(iniPath, R_OK) != 0)
    std::fprintf(stderr, "vennora: the settings file %s cannot be read; defaults are used and it is left as it is\n",
                 iniPath);

  // The framework's start-up; the notebooks reach the application
  // through their host from here on.
  SetNotebookHost(&m_host);
  if (!KNotebookApp::InitInstance()) return FALSE;
  // After the frame's hooks: installing those empties the Options hooks.
  InstallItemKindHooks(this);
  InstallPageViewHooks(this);

  // Equations, reports and macros are offered.
  m_bOfferEquations = m_bOfferReports = m_bOfferMacros = 1;

  // The default text attributes, then the property-dialog module.
  ReadTextOptions(m_hInstance);
  m_nStartedModules |= kTextOptionsRead;
  if (!PropStartModule(m_hInstance)) return FALSE;
  m_nStartedModules |= kPropertyModuleStarted;

  // Started for automation or embedding, the main window stays hidden.
  m_bKeepMainWindowHidden = m_cmdInfo.m_bRunEmbedded || m_cmdInfo.m_bRunAutomated;
  if (m_bKeepMainWindowHidden) m_nCmdShow = SW_HIDE;

  // The main window.
  CFrameWnd* frame = CreateMainFrame();
  if (!frame) return FALSE;
  m_pMainWnd = frame;

  // The logo while the program comes up, when asked for (not with
  // /nologo, /Embedding or /Automation) and there is a screen to show it on.
  if (m_cmdInfo.m_bShowSplash && m_bOnDisplay && !m_bKeepMainWindowHidden) ShowSplash(frame);

  // The recent-files list.
  LoadStdProfileSettings(4);

  // The nine templates, in order.
  auto add = [this](UINT id, const char* frameClass, const char* viewClass) {
    CDocTemplate* t = new KMultiNotebookDocTemplate(id, frameClass, viewClass);
    AddDocTemplate(t);
    return t;
  };
  m_pNotebookTemplate = add(129, "KMDIFrameBrowser", RUNTIME_CLASS(KRQVNotebookView)->m_lpszClassName);
  m_pWorksheetTemplate = add(130, "KMDIFrameDWView", "KRQVDWClientItemView");
  m_pPageTemplate = add(131, "KMDIFrameBrat", "KRQVPageClientItemView");
  m_pReportTemplate = add(136, "KReportFrame", "KRQVReportClientItemView");
  m_pExcelTemplate = add(176, "KMDIFrameBrat", "KRQVExcelClientItemView");
  m_pEmbeddedPageTemplate = add(133, "KMDIFrameBrat", "KRQVPageServerItemView");
  m_pServedPageTemplate = add(137, "KMDIFrameBrat", "KRQVPageServerItemView");
  m_pColStatsTemplate = add(135, "KMDIFrameBrat", "KRQVColStatView");
  m_pMacroTemplate = add(327, "KMacroFrame", "KMacroDocItemView");
  // Macros bound to a popup land in the item windows' menus as they do in
  // the main window's.
  for (CDocTemplate* t : {m_pNotebookTemplate, m_pWorksheetTemplate, m_pPageTemplate, m_pReportTemplate,
                          m_pColStatsTemplate, m_pMacroTemplate})
    if (auto* multi = dynamic_cast<CMultiDocTemplate*>(t); multi && multi->m_hMenuShared)
      AddMenuManager(multi->m_nIDResource, multi->m_hMenuShared);
  // The Excel workbook's in-place container menu and keys: the workbook
  // merges the menu's popups with its own while it is active in place.
  m_hExcelContainerMenu = ::LoadMenuA(m_hInstance, MAKEINTRESOURCEA(kExcelContainerMenu));
  m_hExcelContainerAccel = ::LoadAcceleratorsA(m_hInstance, MAKEINTRESOURCEA(kExcelContainerMenu));
  if (m_hExcelContainerMenu) AddMenuManager(kExcelContainerMenu, m_hExcelContainerMenu);
  KDWDocItem::SetWorksheetTemplate(m_pWorksheetTemplate);
  KColStatView::SetDocTemplate(m_pColStatsTemplate);
  KPageClientItem::SetDocTemplate(m_pPageTemplate);
  InstallExcelWindowHooks(this);

  // Files dropped on the main window are opened.
  frame->DragAcceptFiles(TRUE);

  // The special notebooks and the macro preferences.
  OpenGalleryNotebook();
  OpenPageTemplateNotebook();
  ReadMacroPreferences();
  if (!m_strMacroLibPath.empty() && !OpenMacroLibrary(FALSE))
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONERROR, kHelpTopicKeep, "%s",
                   "The specified macro default library can not be opened.  Please make sure it is a valid "
                   "notebook or select another from Tools/Options/Macro.");

  // The add-on tool kit.
  if (GetIniInt(kApplicationSection, "BrevToolkitEnable", 0) == 1) {
    char path[MAX_PATH] = "";
    GetIniString(kApplicationSection, "ZVAccessNotebook", "", path, sizeof path);
    m_strAddOnNotebookPath = path;
    if (OpenModuleNotebook())
      WriteIniInt("Applications", "ZVIsRunning", 0, 1);
    else
      ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep, "%s",
                     "Unable to open Brevane Tool Kit Access");
  }

  // Who controls the program; a hidden start ends here.
  m_bUserControl = userControl;
  if (m_bKeepMainWindowHidden) {
    // Started for automation clients, it stays for them when they can reach
    // it (until one calls Quit); otherwise it ends once started.
    if (!(m_cmdInfo.m_bRunAutomated && m_bServesClients)) ::PostMessageA(nullptr, kBatchDoneMessage, 0, 0);
    return TRUE;
  }

  // The main window where the user left it.
  static_cast<KMainFrame*>(frame)->RestoreWindowPlacement();
  frame->UpdateWindow();

  // The shell command.
  if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileNew) {
    StartNewSession();
  } else if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen) {
    HandleRequests({{instance::Request::kOpen, app_paths::Absolute(m_cmdInfo.m_strFileName.GetString())}});
  }

  // The message other programs send.
  m_nExternalMessage = RegisterWindowMessageA("KR_VENNORA_EXTERNAL_MESSAGE");

  // The first help topic on the first run.
  if (GetIniInt(kApplicationSection, "HaveIRunYet", 1) != 1) {
    WinHelp(static_cast<DWORD_PTR>(GetIniInt(kApplicationSection, "FirstHelpTopic", 13002)), HELP_CONTEXT);
    m_bFirstHelpShown = true;
  }
  WriteIniInt(kApplicationSection, "HaveIRunYet", 1, 1);

  // An interrupted gallery rendering leaves the user's values behind.
  int old = GetIniInt("PageW", "oldhmetares", -1);
  if (old != -1) {
    WriteIniInt("PageW", "hmetares", old, 1);
    WriteIniInt("PageW", "oldhmetares", -1, 1);
  }
  old = GetIniInt("PageW", "OldMetaBitmap", -1);
  if (old != -1) {
    WriteIniInt("PageW", "MetaBitmap", old, 1);
    WriteIniInt("PageW", "oldMetaBitmap", -1, 1);
  }

  // Hand-overs are looked for while the program runs (also while the tip
  // of the day waits for the user); without a display the program ends
  // once the command line's work is done.
  RaiseSplash();
  if (m_instanceServer) m_nInstanceTimer = ::SetTimer(nullptr, 0, 100, &KRQVNotebookApp::InstanceTimerProc);

  // The tip of the day, unless the first help was shown; a dialog
  // waits for a person, so only on a display.
  if (!m_bFirstHelpShown && m_bOnDisplay) ShowTipOfTheDay();

  // The macro named on the command line.
  if (!m_cmdInfo.m_strMacroName.IsEmpty()) RunMacroByName(m_cmdInfo.m_strMacroName);

  // The work an auto-save kept comes back where the user sees it: a run
  // without a display, or hidden for automation clients, leaves it listed
  // for the next run on a display (it could neither show it nor save it
  // where the user would find it). It is asked for once the tip of the day
  // and the command line's macro are done: a dialog's own message loop
  // would let a request for the program as a whole go by unheard.
  if (m_bOnDisplay && !m_bKeepMainWindowHidden) ::PostMessageA(nullptr, kRecoverAutoSavedMessage, 0, 0);
  if (!m_bOnDisplay) ::PostMessageA(nullptr, kBatchDoneMessage, 0, 0);
  return TRUE;
}

// --- Shut-down ---------------------------------------------------------------------------------

int KRQVNotebookApp::ExitInstance() {
  ReleaseSplash();
  if (m_bOnDisplay) display_run::EndIfDisplayLost(*this);
  if (m_nInstanceTimer) {
    ::KillTimer(nullptr, m_nInstanceTimer);
    m_nInstanceTimer = 0;
  }
  if (m_nBatchDoneTimer) {
    ::KillTimer(nullptr, m_nBatchDoneTimer);
    m_nBatchDoneTimer = 0;
  }
  // A copy that handed over after the last look starts again on its own.
  m_instanceServer.reset();
  if (m_nStartedModules & kPropertyModuleStarted) PropStopModule(m_hInstance);
  if (m_nStartedModules & kTextOptionsRead) WriteTextOptions(m_hInstance);
  m_nStartedModules = 0;
  ReapLaunchedPrograms();
  int code = KNotebookApp::ExitInstance();
  SetNotebookHost(nullptr);
  if (m_bOnDisplay) display_run::Close();
  m_bOnDisplay = false;
  return m_nEarlyExit >= 0 ? m_nEarlyExit : code;
}

void KRQVNotebookApp::OnBatchDone() {
  // The command line's macro is still running (a window or a wait inside
  // it took this message from the queue): the program ends once it has.
  if (m_bMenuMacroRunning || m_pRunningMacro) {
    if (!m_nBatchDoneTimer) m_nBatchDoneTimer = ::SetTimer(nullptr, 0, 100, &KRQVNotebookApp::BatchDoneTimerProc);
    return;
  }
  StopListening();
  OnAppExit();
  if (m_pMainWnd && m_pMainWnd->m_hWnd) {
    // Refused (a recording or a macro): without a user nobody can end it.
    std::fprintf(stderr, "vennora: the program could not close as asked; its notebooks are closed unsaved\n");
    ++m_nBatchFailures;
    if (m_pRecorder) OnStopRecording();
    CloseAllDocuments(TRUE);
    m_pMainWnd->DestroyWindow();
  }
}

BOOL KRQVNotebookApp::PreTranslateMessage(MSG* msg) {
  if (!msg->hwnd) {
    if (msg->message == kRecoverAutoSavedMessage) {
      RecoverAutoSavedFiles();
      return TRUE;
    }
    if (msg->message == kBatchDoneMessage) {
      OnBatchDone();
      return TRUE;
    }
    if (msg->message == g_nSimulateNewSessionMessage) {
      OnSimulateNewSession(0, 0);
      return TRUE;
    }
  }
  // A left-button or key release concerns the view of the active notebook's
  // current page or worksheet.
  // The workbook shown in place in an Excel window reports its own mouse to
  // the view that picks from it; its keys are its own.
  if ((msg->message == WM_LBUTTONUP || msg->message == WM_KEYUP) && !IsWorkbookWindow(msg->hwnd)) {
    KNotebookDoc* active = m_pActiveNotebook;
    KItem* current = active ? active->GetCurrentItem() : nullptr;
    CView* view = nullptr;
    if (current && (current == active->GetCurrentPageItem() || current == active->GetCurrentWorksheetItem()))
      view = current->GetView();
    if (view && view->m_hWnd && ::IsWindow(view->m_hWnd)) {
      if (msg->message == WM_LBUTTONUP) {
        RECT client{};
        ::GetClientRect(view->m_hWnd, &client);
        POINT origin{0, 0};
        ::ClientToScreen(view->m_hWnd, &origin);
        POINT pt = msg->pt;
        if (pt.x >= origin.x && pt.y >= origin.y && pt.x < origin.x + client.right && pt.y < origin.y + client.bottom) {
          view->SendMessage(0x417, 0, 0);
          return FALSE;
        }
      } else if (msg->wParam == VK_DELETE || msg->wParam == VK_BACK) {
        view->SendMessage(0x4CC, 0, 0);
      }
    }
  }
  return KNotebookApp::PreTranslateMessage(msg);
}

CPropertyPage* KRQVNotebookApp::CreateExtraOptionsPage() {
  CPropertyPage* page = PropCreateExtraOptionsPage();
  if (!page) AfxMessageBox(32013u);
  return page;
}

int KRQVNotebookApp::DoMessageBox(LPCSTR text, UINT type, UINT helpId) {
  // No question hides behind the logo.
  CloseSplash();
  // The class library's automatic-registration failure is answered OK.
  if (helpId == 61834) return IDOK;
  return KNotebookApp::DoMessageBox(text, type, helpId);
}

// --- The running copy -----------------------------------------------------------------------------

void KRQVNotebookApp::BatchDoneTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  KRQVNotebookApp* app = GetRQVApp();
  if (!app || !app->m_nBatchDoneTimer) return;
  ::KillTimer(nullptr, app->m_nBatchDoneTimer);
  app->m_nBatchDoneTimer = 0;
  ::PostMessageA(nullptr, kBatchDoneMessage, 0, 0);
}

void KRQVNotebookApp::InstanceTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (KRQVNotebookApp* app = GetRQVApp()) app->PollRunningCopies();
}

void KRQVNotebookApp::PollRunningCopies() {
  if (m_instanceServer) HandleRequests(m_instanceServer->Poll());
}

void KRQVNotebookApp::StopListening() {
  if (!m_instanceServer) return;
  std::vector<instance::Request> last = m_instanceServer->Close(true);
  m_instanceServer.reset();
  HandleRequests(last);
}

BOOL KRQVNotebookApp::HandleRequests(const std::vector<instance::Request>& requests) {
  BOOL ok = TRUE;
  for (const instance::Request& r : requests) {
    switch (r.kind) {
      case instance::Request::kActivate:
        OnActivateRunningInstance(0, 0);
        break;
      case instance::Request::kOpen:
        OnActivateRunningInstance(0, 0);
        if (OpenFileOrWarn(r.text.c_str())) {
          std::printf("vennora: opened %s\n", r.text.c_str());
          std::fflush(stdout);
        } else {
          std::fprintf(stderr, "vennora: cannot open %s\n", r.text.c_str());
          ++m_nBatchFailures;
          ok = FALSE;
        }
        break;
      case instance::Request::kRunMacro:
        if (!RunMacroByName(r.text.c_str())) ok = FALSE;
        break;
      case instance::Request::kExternal:
        NewPageForOtherProgram(r.text);
        break;
    }
  }
  return ok;
}

BOOL KRQVNotebookApp::NewPageForOtherProgram(const std::string& request) {
  const std::string text = request.substr(0, 255);
  auto pathBefore = [&text](size_t mark) {
    std::string path = text.substr(0, mark);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    return path;
  };
  // The path ends at the first "-N", unless the text before it names no
  // notebook while a later "-N" ends one: a folder such as "run-NMR" holds
  // the mark too.
  size_t mark = text.find("-N");
  if (mark == std::string::npos) return FALSE;
  for (size_t at = mark; at != std::string::npos; at = text.find("-N", at + 2)) {
    std::string candidate = pathBefore(at);
    struct stat st {};
    if (!candidate.empty() &&
        (FindOpenNotebook(candidate) || (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)))) {
      mark = at;
      break;
    }
  }
  std::string path = pathBefore(mark);
  size_t first = text.find_first_not_of(' ', mark + 2);
  const std::string page = first == std::string::npos ? std::string() : text.substr(first);
  if (path.empty()) return FALSE;
  KNotebookDoc* source = FindOpenNotebook(path);
  if (!source) {
    auto* doc = m_pNotebookTemplate ? dynamic_cast<KRQVNotebookDoc*>(m_pNotebookTemplate->CreateNewDocument()) : nullptr;
    if (!doc) return FALSE;
    doc->SetResidentNotebook(TRUE);
    if (!doc->OnOpenDocument(path.c_str())) {
      doc->OnCloseDocument();
      return FALSE;
    }
    doc->SetPathName(path.c_str(), FALSE);
    KNotebookDoc* previous = m_pPageTemplateDoc;
    m_pPageTemplateDoc = doc;
    if (previous != doc) CloseOldSpecialNotebook(previous);
    source = doc;
  }
  if (!m_pActiveNotebook) OnFileNew();
  if (!m_pActiveNotebook) return FALSE;
  return m_pActiveNotebook->NewGraphPage(page.c_str(), source) != nullptr;
}

LRESULT KRQVNotebookApp::OnActivateRunningInstance(WPARAM, LPARAM) {
  BOOL user = m_bUserControl;
  ShowMainWindow(TRUE);
  // Posted to the application's own thread: the plain main window does not
  // hand it on.
  if (!user) ::PostMessageA(nullptr, g_nSimulateNewSessionMessage, 0, 0);
  return kRunningCopyAnswer;
}

LRESULT KRQVNotebookApp::OnSimulateNewSession(WPARAM, LPARAM) {
  StartNewSession();
  return 0;
}

// --- Opening documents ----------------------------------------------------------------------------

CDocument* KRQVNotebookApp::OpenDocumentFile(LPCSTR path) {
  if (path && *path) {
    if (KNotebookDoc* doc = FindOpenNotebook(path)) {
      auto* product = dynamic_cast<KRQVNotebookDoc*>(doc);
      std::string docPath = doc->GetPathName().GetString();
      std::string addOnDefault;
      if (size_t slash = m_strAddOnNotebookPath.find_last_of("/\\"); slash != std::string::npos)
        addOnDefault = m_strAddOnNotebookPath.substr(0, slash + 1) + "Quelmar.knb";
      if (product && product->IsResidentNotebook()) {
        m_pActiveNotebook = doc;
      } else if (IsEquationLibrary(doc)) {
        // Its browser window comes with the browser view.
      } else if (IsMacroLibrary(doc)) {
        CRecorder* r = GetActiveRecorder();
        if (!(r && r->m_bStoringMacro) && ActivateDocument(nullptr)) {
          m_pActiveNotebook = doc;
          doc->m_bHidden = FALSE;
          if (m_pMainWnd && m_pMainWnd->m_hWnd) ::SetMenu(m_pMainWnd->m_hWnd, m_hAppMenu);
        }
      } else if (IsAddOnNotebook(doc)) {
        doc->m_bHidden = TRUE;
      } else if (!addOnDefault.empty() && KNotebookDoc::IsSameFile(docPath.c_str(), addOnDefault.c_str())) {
        if (!IsAddOnRunning()) return KNotebookApp::OpenDocumentFile(path);
      } else {
        BringNotebookToFront(doc);
      }
      return doc;
    }
  }
  CRecorder* r = GetActiveRecorder();
  CDocument* doc = KNotebookApp::OpenDocumentFile(path);
  if (r && r->m_bStoringMacro)
    if (auto* notebook = dynamic_cast<KNotebookDoc*>(doc)) notebook->m_bHidden = TRUE;
  return doc;
}

// --- Special notebooks ------------------------------------------------------------------------------

void KRQVNotebookApp::CloseOldSpecialNotebook(KNotebookDoc* notebook) {
  if (!notebook) return;
  // The gallery bar lets go of its styles first.
  if (KMainFrame* frame = FindMainFrame(); frame && frame->m_wndGalleryBar.GetGallery() == notebook)
    frame->UnloadGalleryBar();
  if (notebook->GetBrowserView()) {
    if (auto* product = dynamic_cast<KRQVNotebookDoc*>(notebook)) product->SetResidentNotebook(FALSE);
    return;
  }
  CloseNotebook(notebook);
}

int KRQVNotebookApp::OpenSpecialNotebook(KNotebookDoc** field, const char* section, const char* key,
                                         const char* defaultFile, BOOL create) {
  if (!field) return -1;
  std::string file = defaultFile ? defaultFile : "";
  if (!file.empty() && (file[0] == '\\' || file[0] == '/')) file.erase(0, 1);
  std::string defaultPath = ProgramDirectory() + "/" + file;
  char setting[MAX_PATH] = "";
  GetIniString(section, key, defaultPath.c_str(), setting, sizeof setting);
  std::string path = app_paths::Absolute(setting);
  if (path.empty()) return 0;
  if (*field && KNotebookDoc::IsSameFile((*field)->GetPathName(), path.c_str())) return 0;
  bool exists = app_paths::IsPlainFile(path);
  if (!exists && !create) return 0;
  if (KNotebookDoc* open = FindOpenNotebook(path)) {
    if (open != *field) CloseOldSpecialNotebook(*field);
    *field = open;
    return 0;
  }
  auto* doc = m_pNotebookTemplate ? dynamic_cast<KRQVNotebookDoc*>(m_pNotebookTemplate->CreateNewDocument()) : nullptr;
  if (!doc) {
    AfxMessageBox(61700u);
    return -1;
  }
  doc->SetResidentNotebook(TRUE);
  BOOL ok = FALSE;
  if (exists) {
    ok = doc->OnOpenDocument(path.c_str());
  } else {
    ok = doc->OnNewDocument() && doc->OnSaveDocument(path.c_str());
  }
  if (!ok) {
    doc->OnCloseDocument();
    return -1;
  }
  KNotebookDoc* previous = *field;
  doc->SetPathName(path.c_str(), FALSE);
  *field = doc;
  CloseOldSpecialNotebook(previous);
  return 0;
}

void KRQVNotebookApp::OpenPageTemplateNotebook() {
  OpenSpecialNotebook(&m_pPageTemplateDoc, kApplicationSection, "PageTemplateFile", "\\TEMPLATE.KNT", FALSE);
}

void KRQVNotebookApp::OpenArrangeLayoutNotebook() {
  OpenSpecialNotebook(&m_pLayoutDoc, "pagew", "ArrangeGraph File", "Layout.KNT", FALSE);
}

void KRQVNotebookApp::OpenGalleryNotebook() {
  KMainFrame* frame = FindMainFrame();
  if (frame) frame->UnloadGalleryBar();
  if (OpenSpecialNotebook(&m_pGalleryDoc, kApplicationSection, "Graph Gallery File", "\\GALLERY.KGG", TRUE) == -1) {
    std::string fallback = ProgramDirectory() + "/Gallery.KGG";
    WriteIniString(kApplicationSection, "Graph Gallery File", fallback.c_str());
    if (OpenSpecialNotebook(&m_pGalleryDoc, kApplicationSection, "Graph Gallery File", "\\Gallery.KGG", TRUE) == -1) {
      // The gallery open before, if any, stays on the bar.
      if (frame && m_pGalleryDoc) frame->LoadGalleryBar(m_pGalleryDoc);
      return;
    }
  }
  if (m_pGalleryDoc) {
    std::string save = m_pGalleryDoc->GetSavePath();
    if (save.empty()) save = m_pGalleryDoc->GetPathName().GetString();
    WriteIniString(kApplicationSection, "Graph Gallery File", save.c_str());
    if (frame) frame->LoadGalleryBar(m_pGalleryDoc);
  }
}

int KRQVNotebookApp::OpenEquationLibrary(const char* path, BOOL ordinary) {
  std::string name;
  if (path && *path) {
    name = path;
  } else {
    char setting[MAX_PATH] = "";
    GetIniString(kApplicationSection, "EquationLibraryTemplateFile", "", setting, sizeof setting);
    name = setting;
  }
  name = app_paths::Absolute(name);
  if (KNotebookDoc* open = FindOpenNotebook(name)) {
    m_pEquationLibraryDoc = open;
    return 1;
  }
  DWORD attributes = name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep, MAKEINTRESOURCEA(122),
                   name.c_str());
    return 0;
  }
  if (attributes != FILE_ATTRIBUTE_NORMAL && attributes != FILE_ATTRIBUTE_ARCHIVE) {
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep, MAKEINTRESOURCEA(378),
                   name.c_str());
    return 0;
  }
  std::string savedModule = m_strOpenModule;
  if (name.size() >= 3 && Upper(name.substr(name.size() - 3)) == "FIT") m_strOpenModule = "FIT";
  KNotebookDoc* doc = nullptr;
  if (ordinary) {
    doc = dynamic_cast<KNotebookDoc*>(OpenFileOrWarn(name.c_str()));
  } else {
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : Upper(name.substr(dot + 1));
    if (ext != "KFL" && ext != "KNB" && ext != "FIT") {
      ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONINFORMATION, kHelpTopicKeep,
                     MAKEINTRESOURCEA(35074), name.c_str());
      m_strOpenModule = savedModule;
      return 0;
    }
    doc = m_pNotebookTemplate ? dynamic_cast<KNotebookDoc*>(m_pNotebookTemplate->CreateNewDocument()) : nullptr;
    if (!doc) {
      AfxMessageBox(61700u);
      m_strOpenModule = savedModule;
      return 0;
    }
    if (!doc->OnOpenDocument(name.c_str())) {
      // The empty notebook made for it goes again.
      doc->OnCloseDocument();
      ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep,
                     MAKEINTRESOURCEA(377), name.c_str());
      m_strOpenModule = savedModule;
      return 0;
    }
    doc->SetPathName(name.c_str(), FALSE);
  }
  m_strOpenModule = savedModule;
  if (!doc) return 0;
  m_pEquationLibraryDoc = doc;
  return 1;
}

int KRQVNotebookApp::OpenMacroLibrary(BOOL useBase) {
  KNotebookDoc* previous = m_pActiveNotebook;
  if (m_strMacroLibPath.empty() || !IsUsableFile(m_strMacroLibPath)) return 0;
  CDocument* doc = useBase ? CWinApp::OpenDocumentFile(m_strMacroLibPath.c_str())
                           : OpenDocumentFile(m_strMacroLibPath.c_str());
  m_pMacroLibraryDoc = dynamic_cast<KNotebookDoc*>(doc);
  if (!m_pMacroLibraryDoc) {
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep,
                   MAKEINTRESOURCEA(119));
    return 0;
  }
  m_pMacroLibraryDoc->m_bHidden = TRUE;
  m_pMacroLibraryDoc->CloseItems(FALSE, FALSE, TRUE);
  m_pActiveNotebook = previous;
  return 1;
}

int KRQVNotebookApp::OpenModuleNotebook() {
  if (m_strAddOnNotebookPath.empty() || !IsUsableFile(m_strAddOnNotebookPath)) return 0;
  KNotebookDoc* previous = m_pActiveNotebook;
  m_pAddOnDoc = dynamic_cast<KNotebookDoc*>(OpenDocumentFile(m_strAddOnNotebookPath.c_str()));
  if (!m_pAddOnDoc) {
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep,
                   MAKEINTRESOURCEA(119));
    return 0;
  }
  m_pAddOnDoc->m_bHidden = TRUE;
  m_pAddOnDoc->CloseItems(FALSE, FALSE, TRUE);
  m_pAddOnDoc->SetPathName(m_strAddOnNotebookPath.c_str(), FALSE);
  m_pActiveNotebook = previous;
  return 1;
}

BOOL KRQVNotebookApp::IsAddOnRunning() { return GetIniInt("Applications", "ZVIsRunning", 0) == 1; }

// --- Macros -----------------------------------------------------------------------------------------

void KRQVNotebookApp::ShowRecordingToolbar(BOOL show) {
  if (KMainFrame* main = FindMainFrame()) main->ShowRecordingBar(show);
}

void KRQVNotebookApp::SaveRecordedMacro(const std::string& text, bool overMacro, KNotebookDoc* notebook,
                                        const std::string& name) {
  SaveRecordingAsMacro(text, overMacro, notebook, name);
}

void KRQVNotebookApp::RunMacroItem(KNBDirectoryEntry* entry, KNotebookDoc* notebook) {
  if (!entry || !notebook) return;
  if (m_macroRunner) {
    if (!m_macroRunner(entry, notebook)) ++m_nBatchFailures;
    return;
  }
  ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep,
                 "The macro '%s' cannot be run: macros stored in notebooks do not run in this version.",
                 entry->m_strName.c_str());
  ++m_nBatchFailures;
}

// --- Help, web and add-on commands --------------------------------------------------------------------

int KRQVNotebookApp::GetHelpContextId(int topic) {
  static const int kFirst[] = {1417, 1415, 1300, 1303, 1104, 1501, 1502, 1523, 100001, 100000, 100002};
  if (topic >= 0 && topic <= 10) return kFirst[topic];
  if (topic >= 11 && topic <= 17) return 50000 + (topic - 11);
  if (topic >= 18 && topic <= 23) return 50014 + (topic - 18);
  switch (topic) {
    case 24: return 100003;
    case 25: return 50010;
    case 26: return 50013;
    case 27: return 50011;
    case 28: return 50012;
    case 29: return 50035;
    case 30: return 50036;
    case 31: return 1308;
    case 32: return 50025;
    case 33: return 50026;
    case 34: return 50027;
    case 35: return 50029;
    case 36: return 50031;
    case 37: return 1523;
    case 38: return 50030;
    case 39: return 50020;
    case 40: return 50021;
    case 41: return 50022;
    default: break;
  }
  if (topic >= 42 && topic <= 46) return 50040 + (topic - 42);
  if (topic >= 47 && topic <= 50) return 60001 + (topic - 47);
  return -2;
}

void KRQVNotebookApp::WinHelp(DWORD_PTR data, UINT command) {
  HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  if (IsHtmlHelpEnabled()) {
    static const DWORD kFrameHelpIds[] = {0x20081, 0x20082, 0x20083, 0x20088, 0x201F5};
    for (DWORD id : kFrameHelpIds)
      if (m_dwLastHelpData == id) {
        m_dwLastHelpData = 0;
        return;
      }
    char path[261] = "";
    GetIniString(kApplicationSection, "HtmlHelpFilePath", "", path, sizeof path);
    RouteHelp(main, path, command, data);
    m_dwLastHelpData = static_cast<DWORD>(data);
    return;
  }
  if (data == 60300) command = HELP_FINDER;
  std::string file = m_pszHelpFilePath.GetString();
  if (file.size() >= 7 && _stricmp(file.c_str() + file.size() - 7, "rqv.hlp") == 0) {
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONINFORMATION, kHelpTopicKeep, "%s",
                   "You must have Microsoft Internet Explorer 4.01 or higher to view the RQV help file.");
    return;
  }
  if (data == static_cast<DWORD_PTR>(GetHelpContextId(2))) data = 0x20081;
  KNotebookApp::WinHelp(data, command);
}

namespace {

void OpenHelpFile(UINT nameId, UINT command, ULONG_PTR data) {
  char name[MAX_PATH] = "";
  LoadStringA(GetModuleHandleA(nullptr), nameId, name, sizeof name);
  std::string path = GetRQVApp()->ProgramDirectory() + "/" + name;
  if (!HtmlHelpA(nullptr, path.c_str(), command, data))
    ShowMessageBox(GetRQVApp()->MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep,
                   "Cannot find %s.\nPlease reinstall help file.", path.c_str());
}

}  // namespace

void KRQVNotebookApp::OnHelpContents() { WinHelp(60300, HELP_CONTEXT); }
void KRQVNotebookApp::OnHelpTutorial() { OpenHelpFile(59556, HH_DISPLAY_TOPIC, 0); }
void KRQVNotebookApp::OnHelpAutomation() {
  char name[MAX_PATH] = "";
  LoadStringA(m_hInstance, 59555, name, sizeof name);
  RouteHelp(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, (ProgramDirectory() + "/" + name).c_str(), HELP_FINDER, 0);
}
void KRQVNotebookApp::OnHelpEmbedded() { OpenHelpFile(32861, HH_DISPLAY_TOPIC, 0); }
void KRQVNotebookApp::OnHelpPublication() { OpenHelpFile(59564, HH_DISPLAY_TOPIC, 0); }

void KRQVNotebookApp::OnWebPage(UINT id) {
  static const std::pair<UINT, UINT> kAddresses[] = {{59503, 59558}, {59510, 59560}, {59508, 59562}, {59509, 59563}};
  for (const auto& [command, stringId] : kAddresses)
    if (command == id) {
      char address[512] = "";
      LoadStringA(m_hInstance, stringId, address, sizeof address);
      if (!OpenInBrowser(address))
        ShowMessageBox(MessageBoxOwner(), AfxGetAppName(), kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep, "%s",
                       "Unable to locate or launch web site.");
    }
}

void KRQVNotebookApp::OnLocalPage(UINT id) {
  char name[MAX_PATH] = "";
  LoadStringA(m_hInstance, id == 59504 ? 59557 : 59561, name, sizeof name);
  std::string base = ProgramDirectory() + "/" + name;
  if ((app_paths::IsPlainFile(base + ".htm") && OpenInBrowser(base + ".htm")) ||
      (app_paths::IsPlainFile(base + ".txt") && OpenInBrowser(base + ".txt")))
    return;
  ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep,
                 "Unable to find web browser to display %s.htm document or WordPad to display %s.txt document.", name,
                 name);
}

void KRQVNotebookApp::OnTechnicalSupport() {
  std::string page = ProgramDirectory() + "/support.htm";
  if (app_paths::IsPlainFile(page) && OpenInBrowser(page)) return;
  WinHelp(1106, HELP_CONTEXT);
}

void KRQVNotebookApp::ShowTipOfTheDay() {
  // Only a start that shows the logo shows the tip (not /nologo, not a
  // start for embedding or automation), as read at start-up.
  if (!m_cmdInfo.m_bShowSplash) return;
  CTipDlg tips(m_pMainWnd);
  if (!tips.m_bStartup) return;
  // The bars and the status line show the program's state, not their
  // resource texts, under the tip (no idle time comes before it).
  CWinApp::OnIdle(0);
  tips.DoModal();
}

void KRQVNotebookApp::OnTipOfTheDay() {
  CTipDlg tips(m_pMainWnd);
  tips.DoModal();
}

// The notebook the View commands are for: the one whose window (its own or
// one of its items') the user is in, else the active notebook. An item
// window brought to the front through the Window menu need not have had the
// keyboard, which is what makes its notebook the active one.
KNotebookDoc* KRQVNotebookApp::NotebookForViewCommands() {
  KMainFrame* main = FindMainFrame();
  CView* view = main ? main->ActiveChildView() : nullptr;
  if (auto* doc = view ? dynamic_cast<KNotebookDoc*>(view->GetDocument()) : nullptr) return doc;
  return GetActiveDocument();
}

void KRQVNotebookApp::OnNotebookViewCommand(UINT id) {
  KNotebookDoc* doc = NotebookForViewCommands();
  if (!doc) return;
  KMainFrame* main = FindMainFrame();
  auto* itemView = main ? dynamic_cast<KItemView*>(main->ActiveChildView()) : nullptr;
  KItem* item = itemView && itemView->GetDocument() == doc ? itemView->GetItem() : nullptr;
  // Another notebook's window: that notebook becomes the one worked in, and
  // its item windows come back.
  if (doc != GetActiveDocument() && !ActivateDocument(doc)) return;
  // The item whose window the user is in is the current one: a page brings
  // its own worksheet along.
  if (item) item->MakeCurrent();
  if (id == 32791) doc->OnViewData();
  else if (id == 32790) doc->OnViewPage();
  else doc->OnViewColumnStatistics();
}

void KRQVNotebookApp::OnUpdateNotebookViewCommand(CCmdUI* ui) {
  KNotebookDoc* doc = NotebookForViewCommands();
  if (!doc) ui->Enable(FALSE);
  else if (ui->m_nID == 32791) doc->OnUpdateViewData(ui);
  else if (ui->m_nID == 32790) doc->OnUpdateViewPage(ui);
  else doc->OnUpdateViewColumnStatistics(ui);
}

std::string KRQVNotebookApp::GetAddOnDirectory(const char* product, const char* version) {
  std::string key = std::string("SOFTWARE\\Halvex\\") + (product ? product : "");
  if (version && *version) key += std::string("\\") + version;
  key += "\\Settings\\Directory";
  char value[MAX_PATH] = "";
  LONG size = sizeof value;
  if (RegQueryValueA(HKEY_LOCAL_MACHINE, key.c_str(), value, &size) != ERROR_SUCCESS) return std::string();
  std::string result = value;
  if (product && std::strcmp(product, "Quelmar") == 0) result += "/ZVWizard";
  return access(result.c_str(), F_OK) == 0 ? result : std::string();
}

BOOL KRQVNotebookApp::IsAddOnMenu(HMENU menuBar, HMENU popup) {
  if (!menuBar || !popup) return FALSE;
  for (int i = 0, n = ::GetMenuItemCount(menuBar); i < n; ++i) {
    char caption[64] = "";
    ::GetMenuStringA(menuBar, static_cast<UINT>(i), caption, sizeof caption, MF_BYPOSITION);
    if (std::strcmp(caption, "&Brevane") == 0) return ::GetSubMenu(menuBar, i) == popup;
  }
  return FALSE;
}

BOOL KRQVNotebookApp::OnAddOnMenuCommand(HMENU menuBar, HMENU popup, const std::string& text) {
  if (!IsAddOnMenu(menuBar, popup)) return FALSE;
  if (text == "&Open Report...") {
    OpenAddOnReport();
    return TRUE;
  }
  KNBDirectoryEntry* current = m_pActiveNotebook ? m_pActiveNotebook->GetCurrentEntry() : nullptr;
  if (current && current->m_nType == NBE_EXCEL_WORKSHEET) {
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONERROR, kHelpTopicKeep, "%s",
                   "Your current worksheet is an Excel sheet.  Quelmar must be run with a Vennora worksheet.");
    return TRUE;
  }
  return FALSE;
}

HWND KRQVNotebookApp::OpenAddOnReport() {
  m_nOpenFilterCount = 1;
  return ::OpenAddOnReport();
}

BOOL KRQVNotebookApp::StartAddOnProgram() {
  std::string program = GetAddOnDirectory("Quelmar", nullptr);
  if (program.empty() || !LaunchProgram(program, {}, false)) {
    ShowMessageBox(MessageBoxOwner(), nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep, "%s",
                   "Unable to open Brevane Tool Kit Access");
    return FALSE;
  }
  return TRUE;
}

// --- The program's entry -------------------------------------------------------------------------------

int RunVennora(int argc, const char* const* argv) {
  KRQVNotebookApp* app = GetRQVApp();
  if (!app) return 1;
  return AfxWinMain(argc, argv);
}
