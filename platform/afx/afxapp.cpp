// The application: start, message loop and idle time, documents, the
// recent-file list, profile settings and command lines.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/afx/afxdlgs.h"
#include "platform/afx/afxwin.h"
#include "platform/core/afxprofile.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"

// Carries one application object from start to end: its constructor puts it in a file-wide
// pointer, AfxWinMain gives it the command line, calls InitInstance and enters Run, and Run trades
// idle passes for messages until the quit message leads to ExitInstance. Work on documents walks
// the template list and leaves the matching, opening, saving and closing to the templates. The
// recent-file list exists only after LoadStdProfileSettings; it lives in the profile between runs
// and is merged with what another running copy wrote. The object must be constructed before
// AfxWinMain is called.
IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {
// Set by the CWinApp constructor and cleared by the destructor of the same object. It is null
// before and after that, so the free functions below test it first.
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

BOOL AfxTakeThreadMessage(MSG* msg) {
  // Takes only messages posted to the thread, which have no window, and leaves timer ticks alone.
  // In the base PreTranslateMessage such a message skips the walk up the parents and goes straight
  // to the main window.
  if (!msg || msg->hwnd || msg->message == WM_TIMER || !g_app) return FALSE;
  return g_app->PreTranslateMessage(msg);
}
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
LPCSTR AfxGetAppName() { return g_app ? g_app->m_pszAppName.GetString() : "Vennora"; }

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR appName) : m_pszAppName(appName ? appName : "") {
  // The object constructed last is the one AfxGetApp returns.
  g_app = this;
  m_hInstance = GetModuleHandleA(nullptr);
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  CString exe(path);
  // Without a slash ReverseFind gives -1, so Mid(0) keeps the whole name. "/opt/app/tool.exe"
  // becomes "tool.exe" here and "tool" after the next step.
  int slash = exe.ReverseFind('/');
  exe = exe.Mid(slash + 1);
  // The dot must come after the first character, or a name such as ".tool" would be cut to
  // nothing.
  if (int dot = exe.ReverseFind('.'); dot > 0) exe = exe.Left(dot);
  m_pszExeName = exe;
  if (m_pszAppName.IsEmpty()) m_pszAppName = exe;
}

CWinApp::~CWinApp() {
  // The application owns its templates. GetNext moves p on before the delete, so the walk does not
  // depend on the template just freed.
  for (POSITION p = m_templateList.GetHeadPosition(); p;) delete static_cast<CDocTemplate*>(m_templateList.GetNext(p));
  m_templateList.RemoveAll();
  delete m_pRecentFileList;
  // A later application object may have taken the pointer over; it must not lose it here.
  if (g_app == this) g_app = nullptr;
}

int CWinApp::ExitInstance() {
  // Nothing is written unless LoadStdProfileSettings made a list. The exit code is the one Run
  // took from the quit message.
  if (m_pRecentFileList) SaveStdProfileSettings();
  return m_nExitCode;
}

// After TRUE, Run sets its idle count back to 0 and goes through the idle passes again once the
// queue is empty. If paint messages counted, the drawing an idle pass causes could start the next
// round.
BOOL CWinApp::IsIdleMessage(MSG* msg) {
  // Timer ticks and repeated mouse moves do not restart idle work.
  return msg->message != WM_TIMER && msg->message != WM_PAINT && msg->message != WM_KICKIDLE;
}

BOOL CWinApp::PumpMessage() {
  // GetMessageA returns 0 for WM_QUIT. The message stays in m_msgCur, where Run reads the exit
  // code from it.
  if (!::GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  // Copied before the message is handled, so that code reading the thread's current message during
  // the dispatch finds this one.
  AfxGetThreadState()->m_msgCur = m_msgCur;
  // WM_KICKIDLE is for the loop alone: it is neither translated nor dispatched.
  if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

int CWinApp::Run() {
  LONG idleCount = 0;
  bool idle = true;
  for (;;) {
    MSG peek;
    // PM_NOREMOVE leaves a waiting message for PumpMessage. With the base OnIdle a quiet queue
    // gets three calls, counts 0, 1 and 2; the third returns FALSE and ends the round. A message
    // that arrives earlier cuts the round short.
    while (idle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE))
      if (!OnIdle(idleCount++)) idle = false;
    // The queue is empty. A timer tick starts no idle pass, yet its work may
    // have closed a notebook (an automation client's calls come on a
    // timer): the memory it freed goes back now, not at the next key press.
    if (!idle) platform::ReleaseFreedMemory();
    // The pump runs before the queue is tested, so with no idle work left the thread sleeps inside
    // GetMessageA and does not spin.
    do {
      if (!PumpMessage()) {
        m_nExitCode = static_cast<int>(m_msgCur.wParam);
        return ExitInstance();
      }
      if (IsIdleMessage(&m_msgCur)) {
        idle = true;
        idleCount = 0;
      }
    } while (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

// Idle work comes in steps by count: 0 refreshes the state of commands on screen, 1 goes to the
// templates, 2 and above frees memory. TRUE asks for another call, FALSE ends the round.
BOOL CWinApp::OnIdle(LONG count) {
  if (count <= 0) {
    if (CWnd* main = m_pMainWnd; main && main->m_hWnd && main->IsWindowVisible()) {
      // The TRUE in wParam tells the bars to disable commands that have no handler. The message is
      // sent to the main window first, since the next call reaches only the windows below it.
      main->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
      main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
    return TRUE;
  }
  if (count == 1) {
    for (POSITION p = GetFirstDocTemplatePosition(); p;) GetNextDocTemplate(p)->OnIdle();
    return TRUE;
  }
  platform::ReleaseFreedMemory();
  // Temporary wrapper objects for window handles end here, so a pointer to one must not be kept
  // past the handling of a message.
  AfxDeleteTempMaps();
  return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
  // From the message's window up to the main window, each may take it.
  HWND stop = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = CWnd::FromHandlePermanent(h); w && w->PreTranslateMessage(msg)) return TRUE;
    // The main window was asked just above, so the walk ends here and the last line does not ask
    // it a second time.
    if (h == stop) return FALSE;
  }
  // Reached when the chain of parents did not pass the main window, as for a thread message whose
  // window is null. The main window still gets its turn.
  return m_pMainWnd && m_pMainWnd->m_hWnd && msg->hwnd != stop && m_pMainWnd->PreTranslateMessage(msg);
}

// Hands the template over: the destructor deletes it, so it must come from new and be added once.
void CWinApp::AddDocTemplate(CDocTemplate* tmpl) { m_templateList.AddTail(tmpl); }

int CWinApp::GetOpenDocumentCount() {
  int n = 0;
  for (POSITION p = GetFirstDocTemplatePosition(); p;) {
    CDocTemplate* t = GetNextDocTemplate(p);
    for (POSITION d = t->GetFirstDocPosition(); d; t->GetNextDoc(d)) ++n;
  }
  return n;
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR path) {
  CDocTemplate* best = nullptr;
  CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
  CDocument* open = nullptr;
  for (POSITION p = GetFirstDocTemplatePosition(); p;) {
    CDocTemplate* t = GetNextDocTemplate(p);
    CDocument* doc = nullptr;
    CDocTemplate::Confidence c = t->MatchDocType(path, doc);
    // The comparison is strict, so of two templates equally sure the one added first wins. A
    // template that answers noAttempt is never chosen.
    if (c > bestMatch) {
      bestMatch = c;
      best = t;
      open = doc;
    }
    // No other template can do better than the one that holds the document open.
    if (c == CDocTemplate::yesAlreadyOpen) break;
  }
  if (!best) {
    AfxMessageBox("Failed to open document.", MB_ICONEXCLAMATION);
    return nullptr;
  }
  if (open) {
    // Already open: its first frame comes forward.
    POSITION v = open->GetFirstViewPosition();
    if (v)
      if (CFrameWnd* f = open->GetNextView(v)->GetParentFrame()) f->ActivateFrame(-1);
    return open;
  }
  return best->OpenDocumentFile(path);
}

void CWinApp::AddToRecentFileList(LPCSTR path) {
  if (m_pRecentFileList) m_pRecentFileList->Add(path);
}

int CWinApp::DoMessageBox(LPCSTR text, UINT type, UINT) {
  // A caller that names no icon gets one from the buttons: an exclamation mark for OK boxes, a
  // question mark for yes/no boxes. An icon already given stays.
  if ((type & MB_ICONMASK) == 0) {
    switch (type & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
        type |= MB_ICONEXCLAMATION;
        break;
      case MB_YESNO:
      case MB_YESNOCANCEL:
        type |= MB_ICONQUESTION;
        break;
      default:
        break;
    }
  }
  // The box belongs to the main window, or to the dialog of ours that is
  // active above it: the keyboard goes back there when the box is answered
  // (the main window waits disabled under a modal dialog).
  HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  // An active window that is not owned by the main window, directly or through other owners,
  // leaves the main window as the owner. With no main window the box has none.
  if (HWND active = ::GetActiveWindow(); owner && active != owner && ::IsWindowVisible(active) &&
                                         ::IsWindowEnabled(active))
    for (HWND up = ::GetWindow(active, GW_OWNER); up; up = ::GetWindow(up, GW_OWNER))
      if (up == owner) {
        owner = active;
        break;
      }
  return ::MessageBoxA(owner, text, m_pszAppName, type);
}

BOOL CWinApp::SaveAllModified() {
  for (POSITION p = GetFirstDocTemplatePosition(); p;)
    if (!GetNextDocTemplate(p)->SaveAllModified()) return FALSE;
  return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
  for (POSITION p = GetFirstDocTemplatePosition(); p;) GetNextDocTemplate(p)->CloseAllDocuments(endSession);
}

void CWinApp::WinHelp(DWORD_PTR data, UINT command) {
  // A request the help viewer could not answer is not passed over in silence.
  if (!::WinHelpA(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, m_pszHelpFilePath, command, data) && command != HELP_QUIT)
    AfxMessageBox("Failed to launch help.", MB_OK | MB_ICONEXCLAMATION);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFile, CDocTemplate* tmpl) {
  CString filter, defExt;
  auto addTemplate = [&](CDocTemplate* t) {
    CString name, ext;
    if (t->GetDocString(name, CDocTemplate::filterName) && t->GetDocString(ext, CDocTemplate::filterExt)) {
      // A template named "Text Files (*.txt)" with extension ".txt" adds "Text Files
      // (*.txt)|*.txt|". The last entry below closes the list with a double bar.
      filter += name + "|*" + ext + "|";
      // The first template with an extension supplies the default, without its dot: ".txt" gives
      // "txt".
      if (defExt.IsEmpty()) defExt = ext.Mid(ext.GetLength() > 0 && ext[0] == '.' ? 1 : 0);
    }
  };
  if (tmpl) {
    addTemplate(tmpl);
  } else {
    for (POSITION p = GetFirstDocTemplatePosition(); p;) addTemplate(GetNextDocTemplate(p));
  }
  filter += "All Files (*.*)|*.*||";
  CFileDialog dlg(openFile, defExt.IsEmpty() ? nullptr : defExt.GetString(), fileName, flags | OFN_HIDEREADONLY, filter,
                  m_pMainWnd);
  CString title;
  if (titleId) title.LoadString(titleId);
  // The dialog keeps a pointer into title, so title must live until DoModal returns.
  if (!title.IsEmpty()) dlg.m_ofn.lpstrTitle = title;
  if (dlg.DoModal() != IDOK) return FALSE;
  // The caller's name changes only on OK; after a cancel it is as it was passed in.
  fileName = dlg.GetPathName();
  return TRUE;
}

void CWinApp::SetCommandLine(int argc, const char* const* argv) {
  m_argv.clear();
  for (int i = 0; i < argc; ++i) m_argv.emplace_back(argv[i] ? argv[i] : "");
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  // Argument 0 is the program's name. A flag is passed on without its first character, so "-pt"
  // arrives as "pt".
  for (size_t i = 1; i < m_argv.size(); ++i) {
    const std::string& a = m_argv[i];
    bool flag = !a.empty() && (a[0] == '-' || a[0] == '/');
    info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == m_argv.size());
  }
}

void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL) {
  if (flag) {
    if (_stricmp(param, "pt") == 0) {
      m_nShellCommand = FilePrintTo;
    } else if (_stricmp(param, "p") == 0) {
      m_nShellCommand = FilePrint;
    } else if (_stricmp(param, "dde") == 0) {
      m_nShellCommand = FileDDE;
    } else if (_stricmp(param, "Embedding") == 0) {
      m_bRunEmbedded = TRUE;
      m_bShowSplash = FALSE;
      m_nShellCommand = FileNothing;
    } else if (_stricmp(param, "Automation") == 0) {
      m_bRunAutomated = TRUE;
      m_bShowSplash = FALSE;
      m_nShellCommand = FileNothing;
    } else if (_stricmp(param, "Register") == 0 || _stricmp(param, "Regserver") == 0) {
      m_nShellCommand = AppRegister;
    } else if (_stricmp(param, "Unregister") == 0 || _stricmp(param, "Unregserver") == 0) {
      m_nShellCommand = AppUnregister;
    } else if (_stricmp(param, "nologo") == 0) {
      m_bShowSplash = FALSE;
    }
    return;
  }
  // Bare words fill the file name first and, after "pt", the printer, driver and port in that
  // order: "-pt a.txt Laser drv lpt" sets all four. Further words are ignored.
  if (m_strFileName.IsEmpty()) {
    m_strFileName = param;
    // Only the default command turns into an open; a print command given before the name stays.
    if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
  } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) {
    m_strPrinterName = param;
  } else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty()) {
    m_strDriverName = param;
  } else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty()) {
    m_strPortName = param;
  }
}

// TRUE means the program goes on to its message loop. FALSE means it should end, after a failed
// open as well as after a finished print or a registration switch.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      OnFileNew();
      return TRUE;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(info.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
      if (!OpenDocumentFile(info.m_strFileName)) return FALSE;
      // SendMessage returns after the command was handled, so the print request has run before the
      // program is told to end.
      if (m_pMainWnd) m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
      return FALSE;  // printed: the program ends
    case CCommandLineInfo::AppRegister:
    case CCommandLineInfo::AppUnregister:
      return FALSE;
    default:
      return TRUE;
  }
}

// Profile settings.

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) {
  return AfxGetProfileInt(section, entry, defaultValue);
}
BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) { return AfxWriteProfileInt(section, entry, value); }
CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue) {
  return CString(AfxGetProfileString(section, entry, defaultValue));
}
BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
  return AfxWriteProfileString(section, entry, value);
}

void CWinApp::LoadStdProfileSettings(UINT maxMRU) {
  // Without a list the recent-file commands are refused or greyed, and nothing is written at exit.
  if (maxMRU == 0) return;
  delete m_pRecentFileList;
  // At most 16 names are kept, under the entries File1 to File16.
  m_pRecentFileList = new CRecentFileList(ID_FILE_MRU_FILE1, "Recent File List", "File%d", static_cast<int>(std::min(maxMRU, 16u)));
  m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings() {
  if (m_pRecentFileList) m_pRecentFileList->WriteList();
}

// Commands.

// With several document types, the user picks one from the list of their
// names (the templates' fileNewName strings; a template without one is not
// offered). The UI driver answers the list as the common dialog "newtype":
// the field "types" holds the names one a line, and "type" the one chosen,
// by name or as "#n" (the n-th, from 0); the first is the default.
void CWinApp::OnFileNew() {
  std::vector<std::pair<CDocTemplate*, CString>> offered;
  for (POSITION p = GetFirstDocTemplatePosition(); p;) {
    CDocTemplate* t = GetNextDocTemplate(p);
    CString name;
    if (t->GetDocString(name, CDocTemplate::fileNewName) && !name.IsEmpty()) offered.emplace_back(t, name);
  }
  if (offered.empty()) {
    // Nothing named: the first template, as with one.
    POSITION p = GetFirstDocTemplatePosition();
    if (p) GetNextDocTemplate(p)->OpenDocumentFile(nullptr);
    return;
  }
  CDocTemplate* chosen = offered.front().first;
  if (offered.size() > 1) {
    platform::CommonDialogRecord rec;
    rec.kind = "newtype";
    rec.title = "New";
    std::string types;
    for (auto& [t, name] : offered) types += name.str() + "\n";
    rec.fields = {{"types", types}, {"type", offered.front().second.str()}};
    platform::RunCommonDialog(rec);
    if (!rec.ok) return;
    const std::string& pick = rec.fields["type"];
    // Cleared so that an answer matching no offered type is reported, and not quietly replaced by
    // the first type.
    chosen = nullptr;
    if (pick.size() > 1 && pick[0] == '#') {
      size_t n = std::strtoul(pick.c_str() + 1, nullptr, 10);
      if (n < offered.size()) chosen = offered[n].first;
    } else {
      for (auto& [t, name] : offered)
        if (name.str() == pick) chosen = t;
    }
    if (!chosen) {
      std::fprintf(stderr, "[New] no document type \"%s\"\n", pick.c_str());
      return;
    }
  }
  chosen->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  CString name;
  if (!DoPromptFileName(name, 0, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr)) return;
  OpenDocumentFile(name);
}

void CWinApp::OnAppExit() {
  // Leaving goes through the main window's own close handling, which may still refuse.
  if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnHelp() {
  if (m_pMainWnd) m_pMainWnd->SendMessage(WM_COMMANDHELP, 0, 0);
}
void CWinApp::OnHelpIndex() { WinHelp(0, HELP_INDEX); }
void CWinApp::OnHelpFinder() { WinHelp(0, HELP_FINDER); }
void CWinApp::OnHelpUsing() { WinHelp(0, HELP_HELPONHELP); }
void CWinApp::OnContextHelp() { WinHelp(0, HELP_CONTENTS); }

BOOL CWinApp::OnOpenRecentFile(UINT id) {
  if (!m_pRecentFileList) return FALSE;
  // The ids run on from ID_FILE_MRU_FILE1, so that id plus 2 is the third file. An id below the
  // start gives a negative index and is turned away.
  int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
  if (index < 0 || index >= m_pRecentFileList->GetSize()) return FALSE;
  // A copy, because an open that adds to the list would move its entries. A file that does not
  // open is dropped from the list, and the command still counts as handled.
  CString path = (*m_pRecentFileList)[index];
  if (!OpenDocumentFile(path)) m_pRecentFileList->Remove(index);
  return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* cmdUI) {
  if (m_pRecentFileList) {
    m_pRecentFileList->UpdateMenu(cmdUI);
  } else {
    cmdUI->Enable(FALSE);
  }
}

// The recent-file list.

CRecentFileList::CRecentFileList(UINT start, LPCSTR section, LPCSTR entryFormat, int size, int maxDisplayLength)
    : m_nStart(start), m_strSectionName(section), m_strEntryFormat(entryFormat), m_nSize(std::max(size, 1)),
      m_nMaxDisplayLength(maxDisplayLength) {}

void CRecentFileList::Add(LPCSTR path) {
  if (!path || !*path) return;
  // A path already listed in any case moves to the front: with [b, a], adding "A" gives [A, b].
  // The last names fall off when the list grows beyond m_nSize.
  std::erase_if(m_arrNames, [&](const CString& n) { return n.CompareNoCase(path) == 0; });
  m_arrNames.insert(m_arrNames.begin(), CString(path));
  if (static_cast<int>(m_arrNames.size()) > m_nSize) m_arrNames.resize(static_cast<size_t>(m_nSize));
}

void CRecentFileList::Remove(int index) {
  if (index >= 0 && index < GetSize()) m_arrNames.erase(m_arrNames.begin() + index);
}

namespace {
std::vector<CString> ReadRecentEntries(const CString& section, const CString& format, int size) {
  std::vector<CString> names;
  for (int i = 0; i < size; ++i) {
    CString entry;
    // Entries count from 1. Empty ones are skipped, so File1=a and File3=c read back as [a, c].
    entry.Format(format, i + 1);
    std::string v = AfxGetProfileString(section, entry, "");
    if (!v.empty()) names.emplace_back(v);
  }
  return names;
}

bool ContainsNoCase(const std::vector<CString>& names, const CString& path) {
  return std::any_of(names.begin(), names.end(), [&](const CString& n) { return n.CompareNoCase(path) == 0; });
}
}  // namespace

void CRecentFileList::ReadList() {
  m_arrNames = ReadRecentEntries(m_strSectionName, m_strEntryFormat, m_nSize);
  // Remembers what the profile held, so that WriteList can tell a name another copy added from one
  // this copy removed.
  m_arrOnFile = m_arrNames;
}

// Two copies of the program each write their list when they end: files the
// other copy opened since this one read the list follow this copy's own,
// so neither copy's files are lost. Files this copy dropped stay dropped.
void CRecentFileList::WriteList() {
  // Held from the reading to the last write, so another copy that takes the lock cannot write in
  // between.
  platform::ProfileFileLock lock(AfxGetProfileName());
  std::vector<CString> onFile = ReadRecentEntries(m_strSectionName, m_strEntryFormat, m_nSize);
  std::vector<CString> names = m_arrNames;
  // Say both copies read [a, b], this one now has [c, a] and the other wrote [d, a, b]. Then d is
  // new and is appended, while b was known at reading and stays out: [c, a, d].
  for (const CString& path : onFile)
    if (!ContainsNoCase(m_arrOnFile, path) && !ContainsNoCase(names, path)) names.push_back(path);
  if (static_cast<int>(names.size()) > m_nSize) names.resize(static_cast<size_t>(m_nSize));
  for (int i = 0; i < m_nSize; ++i) {
    CString entry;
    entry.Format(m_strEntryFormat, i + 1);
    // Slots past the end get a null value, so names of an earlier, longer list do not stay behind.
    AfxWriteProfileString(m_strSectionName, entry, i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)].GetString() : nullptr);
  }
  m_arrOnFile = names;
}

BOOL CRecentFileList::GetDisplayName(CString& out, int index, LPCSTR currentDir, int currentDirLength, BOOL) const {
  if (index < 0 || index >= GetSize()) return FALSE;
  CString path = m_arrNames[static_cast<size_t>(index)];
  // A file in the current folder shows its name alone.
  if (currentDir && currentDirLength > 0 && path.GetLength() > currentDirLength &&
      std::strncmp(path, currentDir, static_cast<size_t>(currentDirLength)) == 0 &&
      path.Mid(currentDirLength).FindOneOf("/\\") <= 0)
    path = path.Mid(currentDirLength).Mid(path.Mid(currentDirLength).FindOneOf("/\\") == 0 ? 1 : 0);
  if (path.GetLength() > m_nMaxDisplayLength) {
    int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    CString name = path.Mid(slash + 1);
    // The 4 is the length of ".../". With a limit of 30 and the name "report.txt", 16 characters
    // of the folder stay: 16 + 4 + 10 = 30. When no room is left for the folder, the name stands
    // alone.
    int keep = m_nMaxDisplayLength - name.GetLength() - 4;
    // The folder is cut before a character, never inside one.
    while (keep > 0 && (static_cast<unsigned char>(path[keep]) & 0xC0) == 0x80) --keep;
    path = keep > 0 ? path.Left(keep) + ".../" + name : name;
  }
  out = path;
  return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* cmdUI) {
  CMenu* menu = cmdUI->m_pMenu;
  if (!menu) {
    cmdUI->Enable(GetSize() > 0);
    return;
  }
  // The first time, the item's own text stays for when the list is empty.
  static std::string originalText;
  if (originalText.empty()) {
    CString t;
    menu->GetMenuString(cmdUI->m_nIndex, t, MF_BYPOSITION);
    originalText = t.IsEmpty() ? "Recent File" : t.GetString();
  }
  // Every id the list could use is removed, so entries of an earlier, longer list go too. Ids not
  // in the menu make the call fail without effect.
  for (int i = 0; i < m_nSize; ++i) menu->DeleteMenu(m_nStart + static_cast<UINT>(i), MF_BYCOMMAND);
  if (GetSize() == 0) {
    // The placeholder carries the first id, so the next update of that command still finds its
    // place in the menu.
    menu->InsertMenu(cmdUI->m_nIndex, MF_BYPOSITION | MF_STRING | MF_GRAYED, m_nStart, originalText.c_str());
    cmdUI->m_bEnableChanged = TRUE;
    return;
  }
  UINT at = cmdUI->m_nIndex;
  for (int i = 0; i < GetSize(); ++i) {
    CString name;
    GetDisplayName(name, i, nullptr, 0);
    // A single & in a menu text marks the shortcut letter; doubled, it shows as itself.
    name.Replace("&", "&&");
    CString text;
    text.Format("&%d %s", i + 1, name.GetString());
    menu->InsertMenu(at++, MF_BYPOSITION | MF_STRING, m_nStart + static_cast<UINT>(i), text);
  }
  // Leaves the caller's walk on the last item inserted. Four files put in at 3 leave the index at
  // 6, and the new item count keeps the rest of the menu in the walk.
  cmdUI->m_nIndex = at - 1;
  cmdUI->m_nIndexMax = static_cast<UINT>(menu->GetMenuItemCount());
  cmdUI->m_bEnableChanged = TRUE;
}

int AfxWinMain(int argc, const char* const* argv) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  // Set before InitInstance, where a program can call ParseCommandLine.
  app->SetCommandLine(argc, argv);
  AfxWinInit();
  if (!app->InitInstance()) {
    // A failed InitInstance may already have made the main window. ExitInstance runs on this path
    // as well; on the other, Run calls it.
    if (CWnd* main = app->m_pMainWnd; main && main->m_hWnd) main->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}
