/*
 * Edits the application-wide settings: prompting, backups, auto-save, Excel format, percentile
 * method and the paths of three special notebooks. OnInitDialog loads the controls and remembers
 * the paths it showed, so that a path the user leaves alone is not refused even when its file is
 * missing. OnKillActive checks the paths before the page may be left, and OnOK stores the values
 * and passes on those that must take effect at once through the shared OptionsHooks object. A
 * percentile change without a hook is carried to the open plots by ApplyPercentileMethod.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "engines/page/page.h"
#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "foundation/Utilities.h"
#include "graph/KPageClientItemView.h"
#include "mainframe/KPreferencePages.h"

// Goes down from document templates through documents and views to each graph and plot. Only the
// plots are changed here; storing the method for later use is done by OnOK.
void ApplyPercentileMethod(int method) {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  constexpr LONG kGraphByIndex = 283, kPlotByIndex = 583, kPercentileMethod = 864;
  // GetNextDocTemplate, GetNextDoc and GetNextView each return the current element and move the
  // position on, so the loops have no step of their own and end when the position is null.
  for (POSITION t = app->GetFirstDocTemplatePosition(); t;) {
    CDocTemplate* tmpl = app->GetNextDocTemplate(t);
    for (POSITION d = tmpl->GetFirstDocPosition(); d;) {
      CDocument* doc = tmpl->GetNextDoc(d);
      for (POSITION v = doc->GetFirstViewPosition(); v;) {
        // Views of other kinds give null from the cast and are passed over, as are page views that
        // hold no page yet.
        auto* view = dynamic_cast<KPageClientItemView*>(doc->GetNextView(v));
        PAGEHANDLE page = view ? view->GetPage() : 0;
        if (!page) continue;
        // No count is asked for: graphs, and plots within each graph, are fetched by rising index
        // until the engine answers 0.
        for (PAGEVALUE g = 0;; ++g) {
          auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, kGraphByIndex, g));
          if (!graph) break;
          for (PAGEVALUE p = 0;; ++p) {
            auto plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, kPlotByIndex, p));
            if (!plot) break;
            PageSetPlotAttribute(plot, kPercentileMethod, method);
          }
        }
      }
    }
  }
}

namespace {

constexpr const char* kApplication = "Application";
constexpr const char* kBackup = "Backup Files";
constexpr const char* kPageW = "PageW";

enum : UINT {
  IDC_NOVICE = 1021, IDC_CTL3D = 1023, IDC_AUTOLEGENDS = 1022, IDC_BACKUP = 1024, IDC_EXTENSION = 1025,
  IDC_AUTOSAVE = 2271, IDC_MINUTES = 1027, IDC_EXCELWORKBOOK = 2152, IDC_FASTPAGE = 2154, IDC_RETAIN = 2155,
  IDC_EXCELFORMAT = 2193, IDC_PERCENTILE = 2267, IDC_TEMPLATE = 1026, IDC_LAYOUT = 1030, IDC_GALLERY = 1031,
  IDC_AUTHOR = 1211, IDC_BROWSE_TEMPLATE = 2246, IDC_BROWSE_LAYOUT = 2247, IDC_BROWSE_GALLERY = 2248,
};
constexpr UINT IDS_NO_TEMPLATE = 194, IDS_NO_LAYOUT = 217, IDS_NO_GALLERY = 227;
constexpr UINT IDS_CTL3D_NEXT_TIME = 184, IDS_EXCEL95_WARNING = 214, IDS_EXCEL_FORMAT_NOTICE = 216;
constexpr UINT IDS_DEFAULT_AUTHOR = 495;
constexpr int kSystemHelpTopic = 10;

// Joins the two texts without adding a separator, so the result is a full path only when the
// directory text ends in one.
std::string ProgramFile(const char* name) {
  char directory[MAX_PATH] = "";
  GetCurrentDirectoryCache(directory, sizeof directory, 1);
  return std::string(directory) + name;
}

// The size includes the terminating null, so the default of 261 leaves room for 260 characters.
std::string IniText(const char* section, const char* key, const std::string& fallback, int size = 261) {
  std::string text(static_cast<size_t>(size), '\0');
  GetIniString(section, key, fallback.c_str(), text.data(), size);
  // The string was made at full buffer size; it is cut at the first null so that later joins and
  // comparisons see only the text.
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The error_code form reports failure as false instead of throwing. An empty path and a directory
// are also false.
bool IsFile(const CString& path) {
  std::error_code ec;
  return !path.IsEmpty() && std::filesystem::is_regular_file(path.GetString(), ec);
}

// The buffer starts empty, so a missing resource gives an empty string, which OnInitDialog
// replaces with "User" for the author.
std::string LoadText(UINT id) {
  char text[256] = "";
  ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

}  // namespace

// One object for the whole program, made on the first call. Callers get a reference, so hooks set
// through it are seen by every page.
KOptionsHooks& OptionsHooks() {
  static KOptionsHooks hooks;
  return hooks;
}

IMPLEMENT_DYNCREATE(KPreferenceSystemDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(KPreferenceSystemDlg, CPropertyPage)
END_MESSAGE_MAP()

KPreferenceSystemDlg::KPreferenceSystemDlg() : CPropertyPage(IDD_PREF_SYSTEM) {}

BOOL KPreferenceSystemDlg::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Filling the controls tells of changes the user did not make.
  m_bFilling = true;
  const KOptionsHooks& hooks = OptionsHooks();
  CheckDlgButton(IDC_NOVICE, GetIniInt(kApplication, "PromptLevel", 100) == 100);
  // The box shows the setting the application is running with when the hook can tell, which may
  // differ from the stored one until a restart.
  int ctl3d = hooks.runningCtl3d ? hooks.runningCtl3d() : GetIniInt(kApplication, "Ctl3d", 1);
  CheckDlgButton(IDC_CTL3D, ctl3d != 0);
  CheckDlgButton(IDC_AUTOLEGENDS, GetIniInt(kApplication, "AutoLegends", 1) != 0);
  CheckDlgButton(IDC_BACKUP, GetIniInt(kBackup, "Save", 0) != 0);
  // Four characters are the dot and three letters, the same limit that OnOK applies to the text.
  SendDlgItemMessage(IDC_EXTENSION, EM_LIMITTEXT, 4);
  SetDlgItemText(IDC_EXTENSION, IniText(kBackup, "Extension", ".BAK").c_str());
  int interval = GetIniInt(kApplication, "AutoSaveInterval", 10);
  int enabled = GetIniInt(kApplication, "AutoSaveEnabled", 0);
  // Auto-save counts as on only with a positive interval. An interval of 0 or less shows as 10
  // minutes with the box unchecked and the edit disabled.
  CheckDlgButton(IDC_AUTOSAVE, enabled && interval > 0);
  SetDlgItemInt(IDC_MINUTES, static_cast<UINT>(interval > 0 ? interval : 10));
  if (CWnd* minutes = GetDlgItem(IDC_MINUTES)) minutes->EnableWindow(enabled && interval > 0);
  CheckDlgButton(IDC_EXCELWORKBOOK, GetIniInt(kApplication, "UseExcelWorksheet", 0) != 0);
  CheckDlgButton(IDC_FASTPAGE, GetIniInt(kPageW, "FastPageSave", 1) != 0);
  CheckDlgButton(IDC_RETAIN, GetIniInt(kApplication, "RetainNotebookAppearance", 1) != 0);

  static const char* const kFormats[] = {"Default", "Only Excel '95 (5.0-7.0)", "Both Excel '95 and '97 ",
                                         "Excel '97 and 2000"};
  for (const char* f : kFormats) SendDlgItemMessage(IDC_EXCELFORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
  // An empty hook counts as "not registered". The combo is then fixed on its second item, and OnOK
  // leaves the stored format alone.
  m_bExcel8Registered = hooks.excel8Registered && hooks.excel8Registered();
  if (!m_bExcel8Registered) {
    SendDlgItemMessage(IDC_EXCELFORMAT, CB_SETCURSEL, 1);
    if (CWnd* combo = GetDlgItem(IDC_EXCELFORMAT)) combo->EnableWindow(FALSE);
  } else {
    // Kept so that OnOK can tell whether the format differs from the one the page opened with.
    m_nInitialExcelFormat = GetIniInt(kApplication, "ExcelFormat", 0);
    SendDlgItemMessage(IDC_EXCELFORMAT, CB_SETCURSEL, static_cast<WPARAM>(m_nInitialExcelFormat));
  }
  for (const char* m : {"Cleveland", "Standard"})
    SendDlgItemMessage(IDC_PERCENTILE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m));
  SendDlgItemMessage(IDC_PERCENTILE, CB_SETCURSEL, static_cast<WPARAM>(GetIniInt(kPageW, "PercentileMethod", 0)));

  // These are the texts as loaded, before any edit by the user. PathChanged compares against them,
  // so they must be filled before the page can be left or applied.
  m_initialPaths[IDC_TEMPLATE] = IniText(kApplication, "PageTemplateFile", ProgramFile("TEMPLATE.KNT"));
  m_initialPaths[IDC_LAYOUT] = IniText("pagew", "ArrangeGraph File", ProgramFile("Layout.KNT"));
  m_initialPaths[IDC_GALLERY] = IniText(kApplication, "Graph Gallery File", ProgramFile("GALLERY.KGG"));
  for (const auto& [edit, path] : m_initialPaths) SetDlgItemText(static_cast<int>(edit), path.c_str());
  std::string author = LoadText(IDS_DEFAULT_AUTHOR);
  SetDlgItemText(IDC_AUTHOR, IniText(kApplication, "Author", author.empty() ? "User" : author, 512).c_str());
  m_bFilling = false;
  return TRUE;
}

// Reacts to clicks, edits and selections. Anything that gets past the switch marks the page
// changed, except OK, Cancel and the notifications sent while OnInitDialog fills the edits.
BOOL KPreferenceSystemDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED || code == EN_CHANGE || code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
    switch (id) {
      case IDC_AUTOSAVE: OnAutoSaveCheck(); break;
      case IDC_EXCELFORMAT: if (code == CBN_SELCHANGE) OnExcelFormatChange(); break;
      // Selecting an item by message sends no CBN_SELCHANGE, so the flag is set only by the user
      // and OnOK does not touch open plots needlessly.
      case IDC_PERCENTILE: if (code == CBN_SELCHANGE) m_bPercentileChanged = TRUE; break;
      // Returns at once because OnBrowse marks the page changed itself, and only when a file was
      // chosen.
      case IDC_BROWSE_TEMPLATE: case IDC_BROWSE_LAYOUT: case IDC_BROWSE_GALLERY: OnBrowse(id); return TRUE;
      default: break;
    }
    if (id != IDOK && id != IDCANCEL && !m_bFilling) SetModified();
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

void KPreferenceSystemDlg::OnAutoSaveCheck() {
  if (CWnd* minutes = GetDlgItem(IDC_MINUTES)) minutes->EnableWindow(IsDlgButtonChecked(IDC_AUTOSAVE) != 0);
}

void KPreferenceSystemDlg::OnExcelFormatChange() {
  // The warning appears at most once for each page object, and only for the second item, the one
  // limited to Excel '95.
  if (!m_bExcel8Registered || m_bExcel95Warned) return;
  if (SendDlgItemMessage(IDC_EXCELFORMAT, CB_GETCURSEL) != 1) return;
  m_bExcel95Warned = TRUE;
  ShowMessageBox(m_hWnd, nullptr, kPromptAlways, MB_OK | MB_ICONEXCLAMATION, kHelpTopicKeep,
                 MAKEINTRESOURCEA(IDS_EXCEL95_WARNING));
}

void KPreferenceSystemDlg::OnBrowse(UINT id) {
  const UINT edit = id == IDC_BROWSE_TEMPLATE ? IDC_TEMPLATE : id == IDC_BROWSE_LAYOUT ? IDC_LAYOUT : IDC_GALLERY;
  const bool gallery = id == IDC_BROWSE_GALLERY;
  CString current;
  GetDlgItemText(static_cast<int>(edit), current);
  std::string start = current.GetString();
  // The dialog's starting name is limited to 255 characters; the edit itself is not changed by
  // this cut.
  if (start.size() > 255) start.resize(255);
  CFileDialog dialog(TRUE, gallery ? "kgg" : "knt", start.c_str(),
                     OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     gallery ? "Gallery Notebook|*.kgg|" : "Template Notebook|*.knt|Vennora Notebook|*.knb||", this);
  if (dialog.DoModal() != IDOK) return;
  SetDlgItemText(static_cast<int>(edit), dialog.GetPathName());
  SetModified();
}

bool KPreferenceSystemDlg::PathChanged(UINT editId, const CString& path) const {
  auto it = m_initialPaths.find(editId);
  // The comparison is exact, so a difference in letter case alone counts as a change. An edit with
  // no remembered path also counts as changed.
  return it == m_initialPaths.end() || it->second != path.GetString();
}

BOOL KPreferenceSystemDlg::CheckFile(UINT editId, UINT messageId, LPCSTR caption) {
  CString path;
  GetDlgItemText(static_cast<int>(editId), path);
  // Only a changed path has to name an existing file. Clearing a path that was not empty is a
  // change too, and is refused here.
  if (!PathChanged(editId, path) || IsFile(path)) return TRUE;
  ShowMessageBox(m_hWnd, caption, kPromptAlways, MB_OK, kHelpTopicKeep, MAKEINTRESOURCEA(messageId));
  if (CWnd* edit = GetDlgItem(static_cast<int>(editId))) GotoDlgCtrl(edit);
  return FALSE;
}

BOOL KPreferenceSystemDlg::OnKillActive() {
  if (!CPropertyPage::OnKillActive()) return FALSE;
  const char* title = AfxGetApp() ? AfxGetApp()->m_pszAppName.GetString() : "Vennora";
  // The checks stop at the first failure, so the user gets one message at a time with the focus on
  // the edit concerned. FALSE keeps this page active.
  return CheckFile(IDC_TEMPLATE, IDS_NO_TEMPLATE, kApplication) && CheckFile(IDC_LAYOUT, IDS_NO_LAYOUT, "pagew") &&
         CheckFile(IDC_GALLERY, IDS_NO_GALLERY, title);
}

void KPreferenceSystemDlg::OnOK() {
  const KOptionsHooks& hooks = OptionsHooks();
  // 1.-3. The special notebooks, each only when its file is there.
  struct SpecialFile {
    UINT edit, message;
    const char *caption, *section, *key;
    // Points into the shared hooks object, which outlives this call, so the functions are not
    // copied.
    const std::function<void()>* reopen;
  } const files[] = {
      {IDC_TEMPLATE, IDS_NO_TEMPLATE, kApplication, kApplication, "PageTemplateFile", &hooks.openPageTemplate},
      {IDC_LAYOUT, IDS_NO_LAYOUT, "pagew", "pagew", "ArrangeGraph File", &hooks.openArrangeLayout},
      {IDC_GALLERY, IDS_NO_GALLERY, kApplication, kApplication, "Graph Gallery File", &hooks.openGallery},
  };
  for (const SpecialFile& f : files) {
    CString path;
    GetDlgItemText(static_cast<int>(f.edit), path);
    // A missing file skips only its own entry; the other paths and all the settings further down
    // are still saved.
    if (!path.IsEmpty() && !IsFile(path)) {
      // A path left as it was says nothing new: it stays as it is.
      if (!PathChanged(f.edit, path)) continue;
      ShowMessageBox(m_hWnd, f.caption, kPromptAlways, MB_OK, kHelpTopicKeep, MAKEINTRESOURCEA(f.message));
      continue;
    }
    // The hook is given no path, so the new one is stored first. This also runs for an unchanged
    // path whose file exists.
    WriteIniString(f.section, f.key, path.GetString());
    if (*f.reopen) (*f.reopen)();
  }
  // 4. Prompting and 3D dialogs.
  const int level = IsDlgButtonChecked(IDC_NOVICE) ? 100 : 200;
  WriteIniInt(kApplication, "PromptLevel", level, 1);
  // The level takes effect at once as well as being stored. Any stored level other than 100 shows
  // the box unchecked and is saved as 200.
  SetPromptLevel(static_cast<UINT>(level));
  const int ctl3d = IsDlgButtonChecked(IDC_CTL3D) ? 1 : 0;
  WriteIniInt(kApplication, "Ctl3d", ctl3d, 1);
  // Without the hook the running value is taken to equal the chosen one, so the notice about the
  // next start does not appear.
  const int running = hooks.runningCtl3d ? hooks.runningCtl3d() : ctl3d;
  if (ctl3d != (running ? 1 : 0))
    ShowMessageBox(m_hWnd, AfxGetAppName(), kPromptAlways, MB_OK | MB_ICONINFORMATION, kHelpTopicKeep,
                   MAKEINTRESOURCEA(IDS_CTL3D_NEXT_TIME));
  // 5.
  WriteIniInt(kApplication, "AutoLegends", IsDlgButtonChecked(IDC_AUTOLEGENDS) ? 1 : 0, 1);
  WriteIniInt(kBackup, "Save", IsDlgButtonChecked(IDC_BACKUP) ? 1 : 0, 1);
  CString extension;
  GetDlgItemText(IDC_EXTENSION, extension);
  std::string ext = extension.GetString();
  // The result begins with a dot and has at most four characters: "bak" becomes ".bak", "html"
  // becomes ".htm", and an empty edit becomes ".".
  if (ext.empty() || ext[0] != '.') ext.insert(0, ".");
  if (ext.size() > 4) ext.resize(4);
  WriteIniString(kBackup, "Extension", ext.c_str());
  CString author;
  GetDlgItemText(IDC_AUTHOR, author);
  std::string name = author.GetString();
  if (name.size() > 199) name.resize(199);
  WriteIniString(kApplication, "Author", name.c_str());
  WriteIniInt(kApplication, "UseExcelWorksheet", IsDlgButtonChecked(IDC_EXCELWORKBOOK) ? 1 : 0, 1);
  int method = static_cast<int>(SendDlgItemMessage(IDC_PERCENTILE, CB_GETCURSEL));
  if (method < 0) method = 0;
  WriteIniInt(kPageW, "PercentileMethod", method, 1);
  // 6.
  if (m_bPercentileChanged) {
    // The hook stands in for the direct walk, so only one of the two runs.
    if (hooks.setPercentileMethod) hooks.setPercentileMethod(method);
    else ApplyPercentileMethod(method);
  }
  // Cleared so that a second Apply without a new selection does not set every plot again.
  m_bPercentileChanged = FALSE;
  // 7.
  WriteIniInt(kPageW, "FastPageSave", IsDlgButtonChecked(IDC_FASTPAGE) ? 1 : 0, 1);
  WriteIniInt(kApplication, "RetainNotebookAppearance", IsDlgButtonChecked(IDC_RETAIN) ? 1 : 0, 1);
  // 8.
  if (m_bExcel8Registered) {
    int format = static_cast<int>(SendDlgItemMessage(IDC_EXCELFORMAT, CB_GETCURSEL));
    if (format < 0) format = 0;
    WriteIniInt(kApplication, "ExcelFormat", format, 1);
    // Compared with the format at opening, not with the last one applied. The flag keeps the
    // notice to one showing however often Apply is pressed.
    if (format != m_nInitialExcelFormat && !m_bFormatNoticeShown) {
      m_bFormatNoticeShown = TRUE;
      ShowMessageBox(m_hWnd, AfxGetAppName(), kPromptAlways, MB_OK | MB_ICONINFORMATION, kHelpTopicKeep,
                     MAKEINTRESOURCEA(IDS_EXCEL_FORMAT_NOTICE));
    }
  }
  // 9.
  BOOL translated = FALSE;
  int minutes = static_cast<int>(GetDlgItemInt(IDC_MINUTES, &translated, TRUE));
  // An empty edit or text that is no number counts as 0 minutes, which also turns auto-save off
  // below. The page shows 10 again when it is next opened.
  if (!translated) minutes = 0;
  WriteIniInt(kApplication, "AutoSaveInterval", minutes, 1);
  const bool autoSave = minutes > 0 && IsDlgButtonChecked(IDC_AUTOSAVE);
  WriteIniInt(kApplication, "AutoSaveEnabled", autoSave ? 1 : 0, 1);
  // An interval too long to count in seconds is the longest period there is.
  const int seconds = static_cast<int>(std::min<long long>(minutes * 60LL, INT_MAX));
  // The product is formed in 64 bits before it is capped: 10 minutes give 600 seconds, while
  // 35791395 minutes would give 2147483700 and become INT_MAX. Zero tells the receiver that
  // auto-save is off.
  if (hooks.setAutoSaveSeconds) hooks.setAutoSaveSeconds(autoSave ? seconds : 0);

  CPropertyPage::OnOK();
  SetModified(FALSE);
  CancelToClose();
}

LRESULT KPreferenceSystemDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The answer TRUE tells the framework that the help request is handled, so it looks no further.
  if (message == WM_COMMANDHELP) return ShowOptionsHelp(kSystemHelpTopic);
  return CPropertyPage::WindowProc(message, wParam, lParam);
}
