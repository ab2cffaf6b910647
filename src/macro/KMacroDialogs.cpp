/*
 * Runs the macro dialogs: choosing a macro to run, edit, delete or record, setting its name,
 * description, menu command and notebook, and naming a new procedure. The macro list keeps a
 * borrowed pointer to a directory entry as the item data of each macro row, and the handlers turn
 * the selected row back into that entry. Choices that close the list are not carried out here: the
 * dialog ends with a code and leaves the chosen entry, notebook and texts in its members for the
 * caller. Options and deletion are applied at once, while the list stays open. The hooks object
 * supplies the notebooks and menu updates and remembers the last used macro between dialogs.
 */
#include "macro/KMacroDialogs.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "macro/KMacroDocItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KRQVNotebookDoc.h"
#include "notebook/TellFailure.h"
#include "platform/afx/afxdlgs.h"
#include "platform/core/winbase.h"
#include "platform/storage/objidl.h"
#include "recorder/CRecorder.h"

namespace {

// KMacrosDlg::OnInitDialog walks the ids from kRunButton to kName, 1313 to 1316, so Run, Edit,
// Options and the name box must keep consecutive numbers.
constexpr int kName = 1316, kSource = 1324, kDescription = 1323, kRunButton = 1313, kEditButton = 1314,
              kOptionsButton = 1315, kDeleteButton = 1321, kHelpButton = 1336, kBrowseButton = 2204;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 can have.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The buffer has one byte more than the text, for the terminator GetWindowTextA writes, and the
// last resize drops it: "abc" is read into 4 bytes and returned as 3. A null control gives an
// empty string, so callers can pass GetDlgItem's result unchecked.
std::string TextOf(HWND control) {
  if (!control) return {};
  const int n = ::GetWindowTextLengthA(control);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowTextA(control, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

// A null entry and an entry without summary info both give an empty description, so the result of
// EntryAt can be passed in as it is.
std::string CurrentDescription(KNBDirectoryEntry* entry) {
  if (!entry) return {};
  KNBSummaryInfo* summary = entry->GetSummaryInfo();
  return summary ? summary->m_strDescription : std::string();
}

// Stands in for the notebooks hook when none is set. GetNextDocTemplate and GetNextDoc move the
// positions on themselves, which is why neither loop has a step of its own.
std::vector<KNotebookDoc*> DefaultNotebooks() {
  std::vector<KNotebookDoc*> out;
  CWinApp* app = AfxGetApp();
  if (!app) return out;
  for (POSITION t = app->GetFirstDocTemplatePosition(); t;) {
    CDocTemplate* tmpl = app->GetNextDocTemplate(t);
    for (POSITION d = tmpl->GetFirstDocPosition(); d;)
      if (auto* doc = dynamic_cast<KNotebookDoc*>(tmpl->GetNextDoc(d)))
        if (std::find(out.begin(), out.end(), doc) == out.end()) out.push_back(doc);
  }
  return out;
}

// The open notebooks other than the add-on module's.
std::vector<KNotebookDoc*> ListedNotebooks() {
  MacroUi& ui = MacroUiHooks();
  std::vector<KNotebookDoc*> all = ui.notebooks ? ui.notebooks() : DefaultNotebooks();
  const std::string addOn = ui.addOnNotebookPath ? ui.addOnNotebookPath() : std::string();
  std::vector<KNotebookDoc*> out;
  for (KNotebookDoc* doc : all) {
    // The setting may name the file through a link or a relative path.
    if (KNotebookDoc::IsSameFile(doc->GetPathName(), addOn.c_str())) continue;
    out.push_back(doc);
  }
  return out;
}

// Compares exactly, case included, with the text NotebookPathOrTitle gives, so a text taken from
// one of the lists finds its notebook again. The add-on's notebook is not found, since the search
// goes through ListedNotebooks; no match gives null.
KNotebookDoc* NotebookNamed(const std::string& pathOrTitle) {
  for (KNotebookDoc* doc : ListedNotebooks())
    if (NotebookPathOrTitle(doc) == pathOrTitle) return doc;
  return nullptr;
}

// Gives an empty string when the setting is absent, as the default passed is empty. Nothing here
// checks that the named notebook exists or is open; KMacroOptions::OnOK does that.
std::string DefaultLibrary() {
  char path[1024] = "";
  GetIniString("Macro Preferences", "MacroDefaultNotebook", "", path, sizeof path);
  return path;
}

void HelpTopic(int topic) {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(static_cast<DWORD_PTR>(topic));
}

}  // namespace

// One object for the whole program, made at the first call. Its function hooks may be empty, so
// each is tested before it is called.
MacroUi& MacroUiHooks() {
  static MacroUi hooks;
  return hooks;
}

// Must run while the entry still exists, because it reads the binding from it; OnDelete therefore
// calls it before RemoveEntry. Clearing lastUsedMacro keeps the next Macros dialog from starting
// with a pointer to a removed entry.
void ForgetDeletedMacro(KNBDirectoryEntry* entry) {
  MacroUi& ui = MacroUiHooks();
  // Only a macro bound to a menu has a command there.
  const std::string& binding = entry->m_strMacroMenuText;
  const size_t on = binding.find(KMacroDocItem::kBindingOn);
  // A binding is the command, a marker and the menu name, in that order. The length of the marker
  // is needed to see whether a menu name follows it: when the marker ends the text, on + marker
  // equals the size and there is nothing to take off a menu.
  const size_t marker = std::string_view(KMacroDocItem::kBindingOn).size();
  if (on != std::string::npos && on + marker < binding.size() && ui.removeFromMenus) ui.removeFromMenus(entry);
  if (ui.lastUsedMacro == entry) ui.lastUsedMacro = nullptr;
}

// CB_ERR, the answer for an index that is not in the list, becomes an empty string. CB_GETLBTEXT
// writes a terminator too, hence the extra byte that is cut off again.
std::string ComboItemText(HWND dialog, int id, int index) {
  const LRESULT n = ::SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == CB_ERR || n < 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  ::SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

// A notebook that was never saved has no path and goes by its title. This text is what the
// notebook lists show and what NotebookNamed looks up, so the two have to keep using the same
// form.
std::string NotebookPathOrTitle(KNotebookDoc* notebook) {
  if (!notebook) return {};
  const std::string path = notebook->GetPathName().GetString();
  return path.empty() ? std::string(notebook->GetTitle().GetString()) : path;
}

// The dialog constructors call this, so the resources are registered before DoModal needs the
// dialog's template. Calls after the first do nothing.
void EnsureMacroResources() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterMacroResources(GetModuleHandleA(nullptr));
}

BEGIN_MESSAGE_MAP(KDialog, CDialog)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Macros

BEGIN_MESSAGE_MAP(KMacrosDlg, KDialog)
ON_BN_CLICKED(kRunButton, &KMacrosDlg::OnRun)
ON_BN_CLICKED(kEditButton, &KMacrosDlg::OnEdit)
ON_BN_CLICKED(kOptionsButton, &KMacrosDlg::OnOptions)
ON_BN_CLICKED(kDeleteButton, &KMacrosDlg::OnDelete)
ON_BN_CLICKED(kBrowseButton, &KMacrosDlg::OnBrowse)
ON_BN_CLICKED(kHelpButton, &KMacrosDlg::OnHelpButton)
ON_CBN_EDITCHANGE(kName, &KMacrosDlg::OnNameEdited)
ON_CBN_KILLFOCUS(kName, &KMacrosDlg::OnNameKillFocus)
ON_CBN_SELCHANGE(kName, &KMacrosDlg::OnNameSelChange)
ON_CONTROL(CBN_DBLCLK, kName, &KMacrosDlg::OnRun)
ON_CBN_SELCHANGE(kSource, &KMacrosDlg::OnSourceSelChange)
ON_EN_CHANGE(kDescription, &KMacrosDlg::OnDescriptionChanged)
END_MESSAGE_MAP()

KMacrosDlg::KMacrosDlg(KNBDirectoryEntry* preselected, CWnd* parent)
    : KDialog(IDD_MACROS, parent), m_pPreselected(preselected), m_strDefaultLibrary(DefaultLibrary()) {
  EnsureMacroResources();
}

std::string KMacrosDlg::ControlText(int id) const { return TextOf(::GetDlgItem(m_hWnd, id)); }
void KMacrosDlg::SetButtonText(int id, const char* text) { ::SetDlgItemTextA(m_hWnd, id, text); }
void KMacrosDlg::Enable(int id, BOOL on) {
  if (HWND c = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(c, on);
}
// The member is set along with the box because other methods test it without reading the control:
// OnNameEdited compares it with kDefaultDescription.
void KMacrosDlg::SetDescription(const std::string& text) {
  m_strDescription = text;
  ::SetDlgItemTextA(m_hWnd, kDescription, text.c_str());
}

// With no row selected this is CB_ERR, which is -1, so callers test for a negative index.
int KMacrosDlg::SelectedIndex() const {
  return static_cast<int>(::SendDlgItemMessageA(m_hWnd, kName, CB_GETCURSEL, 0, 0));
}

// Gives null for a negative or unknown index, and also for the kNone row, which is added without
// item data and so holds 0. The pointer belongs to the notebook's directory and is valid only
// while the entry stays there.
KNBDirectoryEntry* KMacrosDlg::EntryAt(int index) const {
  if (index < 0) return nullptr;
  const LRESULT data = ::SendDlgItemMessageA(m_hWnd, kName, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return data == CB_ERR ? nullptr : reinterpret_cast<KNBDirectoryEntry*>(data);
}

std::string KMacrosDlg::ItemText(int index) const { return ComboItemText(m_hWnd, kName, index); }

// Tells whether the macro's contents can be reached: either its item is open or its storage opens
// on trial. A failed trial also clears the entry's m_bStorageValid, so this is more than a query.
bool KMacrosDlg::HasMacroStorage(KNBDirectoryEntry* entry, KNotebookDoc* notebook) {
  if (!entry || !notebook) return false;
  // This comes before the trial because the trial asks for exclusive access, which is refused
  // while an open item holds the same storage.
  if (notebook->FindOpenItem(entry->m_strName)) return true;
  IStorage* root = notebook->GetRootStorage();
  IStorage* sub = nullptr;
  const std::u16string name = vennora::storage::Widen(entry->m_strStorageName);
  if (root && SUCCEEDED(root->OpenStorage(name.c_str(), nullptr,
                                          STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0,
                                          &sub)) &&
      sub) {
    // Only the success of opening matters. The storage is released at once, as keeping it would
    // block the next exclusive opening.
    sub->Release();
    return true;
  }
  entry->m_bStorageValid = false;
  return false;
}

// Adds to the rows already there, so callers empty the name list first when they want this
// notebook alone. The result tells whether at least one macro was added, and the selection is
// cleared in either case.
BOOL KMacrosDlg::ListNotebookMacros(KNotebookDoc* notebook) {
  BOOL added = FALSE;
  for (const auto& e : notebook->m_directory) {
    KNBDirectoryEntry* entry = e.get();
    if (entry->m_nType != NBE_MACRO || !HasMacroStorage(entry, notebook)) continue;
    std::string text = entry->m_strName;
    // CB_FINDSTRINGEXACT ignores case, so the text found is compared again: with "fit" listed,
    // "Fit" finds that row but differs from it, and both keep their plain names.
    const LRESULT same = ::SendDlgItemMessageA(m_hWnd, kName, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(text.c_str()));
    if (same != CB_ERR && ItemText(static_cast<int>(same)) == text) {
      // Two macros of one name: each is told apart by its notebook.
      KNBDirectoryEntry* older = EntryAt(static_cast<int>(same));
      ::SendDlgItemMessageA(m_hWnd, kName, CB_DELETESTRING, static_cast<WPARAM>(same), 0);
      // With "Fit" listed from notebook A and another "Fit" coming from B, the first row is put
      // back as "Fit  (A)" and the new one becomes "Fit  (B)". The older entry's pointer was
      // fetched before its row was deleted, since the item data goes with the row.
      const std::string olderText =
          text + "  (" + (older && older->m_pDocument ? older->m_pDocument->GetNotebookName() : std::string()) + ")";
      // A sorted list may put the row anywhere, so the entry is attached at the index CB_ADDSTRING
      // returns, not at the old one.
      const LRESULT at = ::SendDlgItemMessageA(m_hWnd, kName, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(olderText.c_str()));
      ::SendDlgItemMessageA(m_hWnd, kName, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(older));
      text += "  (" + std::string(notebook->GetTitle().GetString()) + ")";
    }
    const LRESULT at = ::SendDlgItemMessageA(m_hWnd, kName, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendDlgItemMessageA(m_hWnd, kName, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
    added = TRUE;
  }
  ::SendDlgItemMessageA(m_hWnd, kName, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  return added;
}

// Call this after the listing is done: it puts in kNone only when the list is still empty. That
// row has no entry behind it, and UpdateButtons and OnOK treat its text as no name.
void KMacrosDlg::FinishNameList() {
  if (::SendDlgItemMessageA(m_hWnd, kName, CB_GETCOUNT, 0, 0) == 0)
    ::SendDlgItemMessageA(m_hWnd, kName, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNone));
}

// Fills both lists in one pass, because listing a notebook's macros is also what tells whether the
// notebook has any and belongs among the sources.
void KMacrosDlg::FillSourceList() {
  ::SendDlgItemMessageA(m_hWnd, kSource, CB_RESETCONTENT, 0, 0);
  ::SendDlgItemMessageA(m_hWnd, kName, CB_RESETCONTENT, 0, 0);
  for (KNotebookDoc* doc : ListedNotebooks())
    if (ListNotebookMacros(doc))
      ::SendDlgItemMessageA(m_hWnd, kSource, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NotebookPathOrTitle(doc).c_str()));
  FinishNameList();
  // The index returned is the one selected, so the choice is right wherever the list places this
  // row. It matches the name list, which at this point holds the macros of all the listed
  // notebooks.
  const LRESULT all = ::SendDlgItemMessageA(m_hWnd, kSource, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kAllNotebooks));
  ::SendDlgItemMessageA(m_hWnd, kSource, CB_SETCURSEL, static_cast<WPARAM>(all), 0);
}

// A null notebook means all the listed ones.
void KMacrosDlg::FillNamesFrom(KNotebookDoc* only) {
  ::SendDlgItemMessageA(m_hWnd, kName, CB_RESETCONTENT, 0, 0);
  if (only)
    ListNotebookMacros(only);
  else
    for (KNotebookDoc* doc : ListedNotebooks()) ListNotebookMacros(doc);
  FinishNameList();
}

BOOL KMacrosDlg::OnInitDialog() {
  KDialog::OnInitDialog();
  SetWindowText("Macros");
  FillSourceList();
  // The macro the caller passed goes before the one last used.
  KNBDirectoryEntry* start = m_pPreselected ? m_pPreselected : MacroUiHooks().lastUsedMacro;
  int index = -1;
  const int count = static_cast<int>(::SendDlgItemMessageA(m_hWnd, kName, CB_GETCOUNT, 0, 0));
  // Only the pointers are compared here. start is not dereferenced until it has been found among
  // the listed entries, so one that is not listed merely leaves the index at -1.
  for (int i = 0; start && i < count; ++i)
    if (EntryAt(i) == start) index = i;
  if (index < 0) {
    SetDescription(kDefaultDescription);
    m_strName.clear();
  } else {
    // A listed macro is chosen, so the dialog opens ready to run it and not to create a new one.
    m_bCreateMode = 0;
    ::SendDlgItemMessageA(m_hWnd, kName, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    m_strName = ItemText(index);
    m_pSelectedEntry = start;
    SetDescription(CurrentDescription(start));
  }
  CRecorder* recorder = GetActiveRecorder();
  // Another recording cannot be started while one is running or paused.
  if (recorder && (recorder->m_bRecording || recorder->m_bPaused)) Enable(IDOK, FALSE);
  SetButtonText(kEditButton, "&Edit");
  SetButtonText(IDOK, "&Record...");
  for (int id = kRunButton; id <= kName; ++id)
    if (HWND c = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(c, SW_SHOW);
  // Setting the buttons for an empty name empties the description box: with
  // no macro chosen it still shows the default description.
  const std::string description = m_strDescription;
  UpdateButtons(m_strName);
  SetDescription(description);
  SetDefaultButton();
  if (HWND name = ::GetDlgItem(m_hWnd, kName)) ::SetFocus(name);
  // FALSE tells Windows to leave the focus where it was just set, in the name box.
  return FALSE;
}

// Three cases: no name, or the kNone row, turns the four macro buttons off and empties the
// description; a new name leaves only Edit on, which then reads Create; a listed macro turns them
// all on, apart from the case below. m_bCreateMode and m_pSelectedEntry must be up to date before
// the call.
void KMacrosDlg::UpdateButtons(const std::string& name) {
  if (!name.empty() && name != kNone) {
    Enable(kEditButton, TRUE);
    if (m_bCreateMode) {
      Enable(kOptionsButton, FALSE);
      Enable(kRunButton, FALSE);
      Enable(kDeleteButton, FALSE);
    } else {
      Enable(kRunButton, TRUE);
      Enable(kOptionsButton, TRUE);
      // The macro the dialog was opened with cannot be deleted from here.
      Enable(kDeleteButton, !(m_pSelectedEntry && m_pSelectedEntry == m_pPreselected));
      SetButtonText(kEditButton, "&Edit");
    }
    return;
  }
  for (int id : {kRunButton, kEditButton, kOptionsButton, kDeleteButton}) Enable(id, FALSE);
  SetDescription("");
}

// Enter starts recording under a new name but runs a macro that exists.
void KMacrosDlg::SetDefaultButton() { SetDefID(static_cast<UINT>(m_bCreateMode ? IDOK : kRunButton)); }

// Decides with each keystroke whether the text names a listed macro or a new one. With "Fit"
// listed, typing "Fit" selects it and offers Edit; one more letter, "Fits", drops the selection
// and offers Create. The mode and entry are set first, as UpdateButtons and SetDefaultButton read
// them.
void KMacrosDlg::OnNameEdited() {
  m_strName = ControlText(kName);
  const LRESULT at = m_strName.empty() ? CB_ERR
                                       : ::SendDlgItemMessageA(m_hWnd, kName, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                               reinterpret_cast<LPARAM>(m_strName.c_str()));
  // The search ignores case and this comparison does not: "fit" is taken as a new name although
  // "Fit" is listed.
  if (at != CB_ERR && ItemText(static_cast<int>(at)) == m_strName) {
    ::SendDlgItemMessageA(m_hWnd, kName, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    m_pSelectedEntry = EntryAt(static_cast<int>(at));
    SetDescription(CurrentDescription(m_pSelectedEntry));
    SetButtonText(kEditButton, "&Edit");
    m_bCreateMode = 0;
  } else {
    // A description shown for the macro typed before, or the one shown while
    // nothing was chosen, is not the new name's.
    if (m_pSelectedEntry || m_strDescription == kDefaultDescription) SetDescription("");
    SetButtonText(kEditButton, "&Create");
    m_bCreateMode = 1;
    m_pSelectedEntry = nullptr;
  }
  UpdateButtons(m_strName);
  SetDefaultButton();
}

// Catches a text that m_strName does not hold yet. An unchanged one is not worked through again,
// so merely leaving the field does not alter the choice. A name longer than kMaxName is reported
// and not taken further here.
void KMacrosDlg::OnNameKillFocus() {
  const std::string text = ControlText(kName);
  if (text.size() > kMaxName) {
    AfxMessageBox("The name you entered is too long. The maximum length is 100.", MB_OK);
    return;
  }
  if (text != m_strName) OnNameEdited();
}

void KMacrosDlg::OnNameSelChange() {
  m_pSelectedEntry = nullptr;
  SetDescription(" ");
  const int index = SelectedIndex();
  if (index >= 0) {
    // The name comes from the list row, because at CBN_SELCHANGE the combo's edit field still
    // shows the previous text.
    m_strName = ItemText(index);
    m_pSelectedEntry = EntryAt(index);
    SetDescription(CurrentDescription(m_pSelectedEntry));
    m_bCreateMode = 0;
  }
  UpdateButtons(m_strName);
  SetDefaultButton();
}

// Refills the name list for the chosen source. A source whose notebook can no longer be found
// leaves only the kNone row.
void KMacrosDlg::OnSourceSelChange() {
  const LRESULT sel = ::SendDlgItemMessageA(m_hWnd, kSource, CB_GETCURSEL, 0, 0);
  if (sel == CB_ERR) return;
  const std::string text = ComboItemText(m_hWnd, kSource, static_cast<int>(sel));
  m_strSource = text;
  if (text == kAllNotebooks) {
    FillNamesFrom(nullptr);
  } else {
    KNotebookDoc* doc = NotebookNamed(text);
    ::SendDlgItemMessageA(m_hWnd, kName, CB_RESETCONTENT, 0, 0);
    if (doc) ListNotebookMacros(doc);
    FinishNameList();
  }
}

void KMacrosDlg::OnDescriptionChanged() { m_strDescription = ControlText(kDescription); }

// Also handles a double click in the name list. Nothing is run here: the dialog ends with kRun,
// and the caller finds the macro in m_pSelectedEntry and its notebook in m_pNotebook.
void KMacrosDlg::OnRun() {
  m_strName = ControlText(kName);
  const int index = SelectedIndex();
  // A typed name that is not selected in the list cannot be run and is refused; with an empty
  // field the button does nothing.
  if (index < 0) {
    if (!m_strName.empty())
      AfxMessageBox("This is an invalid macro name.  Please make another selection.", MB_OK | MB_ICONSTOP);
    return;
  }
  KNBDirectoryEntry* entry = EntryAt(index);
  // The kNone row can be selected but has no entry, so it ends here without a message.
  if (!entry) return;
  m_pSelectedEntry = entry;
  m_pNotebook = entry->m_pDocument;
  MacroUiHooks().lastUsedMacro = entry;
  EndDialog(kRun);
}

// The button serves two purposes. For a listed macro the dialog ends with kEdit; for a new name it
// first asks for the options and ends with kCreate, and cancelling the options returns to the
// list.
void KMacrosDlg::OnEdit() {
  m_strName = ControlText(kName);
  m_pSelectedEntry = nullptr;
  if (!m_bCreateMode) {
    const int index = SelectedIndex();
    if (index < 0) return;
    KNBDirectoryEntry* entry = EntryAt(index);
    if (!entry) {
      AfxMessageBox("Unable to find macro for editing.", MB_OK);
      return;
    }
    MacroUiHooks().lastUsedMacro = entry;
    m_pSelectedEntry = entry;
    m_pNotebook = entry->m_pDocument;
    EndDialog(kEdit);
    return;
  }
  KMacroOptions options(KMacroOptions::kCreate, this);
  options.m_strName = m_strName;
  options.m_strSavedIn = m_strDefaultLibrary;
  options.m_strDescription = kDefaultDescription;
  // A binding without a marker is read by ParseMenuBinding as the command alone, so the macro's
  // name is proposed as its menu command.
  options.m_strBinding = m_strName;
  options.m_strMenuName = KMacroDocItem::kDefaultMenu;
  if (options.DoModal() != IDOK) return;
  m_strDescription = options.m_strDescription;
  m_strSource = options.m_strSavedIn;
  m_strName = options.m_strName;
  // After OK the options' m_strCommand holds the whole binding, with marker and menu name, and not
  // just the command text.
  m_strBinding = options.m_strCommand;
  m_pSelectedEntry = nullptr;
  EndDialog(kCreate);
}

// The dialog stays open afterwards, so accepted changes to a listed macro are written to its
// entry, its summary and the list row right here. For a new name only the members of this dialog
// change.
void KMacrosDlg::OnOptions() {
  m_strName = ControlText(kName);
  m_strDescription = ControlText(kDescription);
  m_pSelectedEntry = nullptr;
  KNBDirectoryEntry* entry = nullptr;
  KNotebookDoc* notebook = nullptr;
  std::string description;
  if (!m_bCreateMode) {
    const int index = SelectedIndex();
    entry = EntryAt(index);
    if (entry) {
      notebook = entry->m_pDocument;
      description = CurrentDescription(entry);
      MacroUiHooks().lastUsedMacro = entry;
    }
  }
  const std::string listedName = m_bCreateMode || SelectedIndex() < 0 ? m_strName : ItemText(SelectedIndex());
  KMacroOptions options(m_bCreateMode ? KMacroOptions::kNewName : KMacroOptions::kExisting, this);
  // The entry's own name is used, since the row may show it with the notebook's name behind it, as
  // in "Fit  (A)".
  options.m_strName = entry ? entry->m_strName : m_strName;
  if (m_bCreateMode) {
    options.m_strSavedIn = m_strDefaultLibrary;
    options.m_strDescription = kDefaultDescription;
  } else {
    options.m_strSavedIn = NotebookPathOrTitle(notebook);
    options.m_strDescription = description;
    if (entry && !entry->m_strMacroMenuText.empty()) options.m_strBinding = entry->m_strMacroMenuText;
  }
  if (options.DoModal() != IDOK) return;
  // What was accepted in the options stays in force, so leaving the dialog no longer cancels
  // anything and the button says Close.
  SetButtonText(IDCANCEL, "&Close");
  bool changed = false;
  bool bindingChanged = false;
  KNBSummaryInfo* summary = entry ? entry->GetSummaryInfo() : nullptr;
  if (options.m_strDescription != (m_bCreateMode ? std::string(kDefaultDescription) : description)) {
    changed = true;
    m_strDescription = options.m_strDescription;
    // This flag is what makes WriteSummary run further down, after the new description and name
    // have been put into the summary.
    if (entry) entry->m_bSummaryChanged = TRUE;
  }
  if (m_bCreateMode) {
    m_strName = options.m_strName;
    m_strSource = options.m_strSavedIn;
    m_pSelectedEntry = nullptr;
  } else if (entry) {
    // Both sides are whole bindings, so a change of the command, of its being shown or of the menu
    // name is noticed here.
    if (options.m_strCommand != entry->m_strMacroMenuText) {
      bindingChanged = changed = true;
      entry->m_strMacroMenuText = options.m_strCommand;
    }
    if (summary) summary->m_strDescription = m_strDescription;
    // RenameEntry comes last so that it is tried only for a changed name that no row of the list
    // bears. The row, the summary and m_strName follow only when it succeeds.
    if (options.m_strName != entry->m_strName &&
        ::SendDlgItemMessageA(m_hWnd, kName, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(options.m_strName.c_str())) == CB_ERR &&
        notebook && notebook->RenameEntry(entry, options.m_strName)) {
      // A row's text cannot be changed in place, so the row is deleted and a new one inserted at
      // the same index. Deleting it also loses its item data and the selection, and both are set
      // again.
      const int index = SelectedIndex();
      ::SendDlgItemMessageA(m_hWnd, kName, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
      const LRESULT at = ::SendDlgItemMessageA(m_hWnd, kName, CB_INSERTSTRING, static_cast<WPARAM>(index),
                                               reinterpret_cast<LPARAM>(options.m_strName.c_str()));
      ::SendDlgItemMessageA(m_hWnd, kName, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
      ::SendDlgItemMessageA(m_hWnd, kName, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
      m_strName = options.m_strName;
      if (summary) summary->m_strName = options.m_strName;
      changed = true;
      entry->m_bSummaryChanged = TRUE;
    }
    // A storage that takes nothing more (a full disk) is told; the summary
    // goes into the file with the notebook's next save.
    if (entry->m_bSummaryChanged) RunTellingFailure([&] { entry->WriteSummary(); });
    m_pSelectedEntry = entry;
  }
  (void)listedName;
  // Done once at the end, for a change of description, binding or name alike.
  if (changed && entry && notebook) notebook->SetEntryModified(entry, TRUE);
  // m_strStartMenuName is the menu the options dialog began with, so a changed menu name rebuilds
  // the menus even when the binding counts as unchanged.
  if ((bindingChanged || options.m_strMenuName != options.m_strStartMenuName) && MacroUiHooks().updateDynamicMenus)
    MacroUiHooks().updateDynamicMenus();
  ::SetDlgItemTextA(m_hWnd, kDescription, m_strDescription.c_str());
}

// The order matters: ask, close the item, check that it did close, take the macro off the menus,
// and only then remove the entry and its row.
void KMacrosDlg::OnDelete() {
  const int index = SelectedIndex();
  if (index < 0) return;
  KNBDirectoryEntry* entry = EntryAt(index);
  if (!entry || entry->m_nType == NBE_NOTEBOOK) return;
  if (ShowMessageBox(m_hWnd, "Notebook", kPromptOk100, MB_OKCANCEL, kHelpTopicKeep, "%s",
                     "Are you certain you want to delete this entry?") != IDOK)
    return;
  KNotebookDoc* notebook = entry->m_pDocument;
  entry->CloseItem();
  // An item that would not close (the running macro, which said why) keeps
  // its entry and its place on the menus: removing the entry would take the
  // storage from under the run.
  if (notebook && notebook->FindItem(entry->m_strName)) return;
  ForgetDeletedMacro(entry);
  if (notebook) notebook->RemoveEntry(entry, TRUE);
  ::SendDlgItemMessageA(m_hWnd, kName, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SetDescription("");
  // Both pointers are cleared because the entry they led to is gone from the notebook.
  m_pSelectedEntry = nullptr;
  m_pNotebook = nullptr;
  ::SendDlgItemMessageA(m_hWnd, kName, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ClearNameChoice();
  // The deletion stands however the dialog is left, so there is nothing more to cancel.
  SetButtonText(IDCANCEL, "&Close");
}

// OK is the Record button. A selected macro is recorded over after a confirmation and ends the
// dialog with kRecordOver; any other name ends it with kRecordNew, with no entry, notebook or
// source set.
void KMacrosDlg::OnOK() {
  m_strName = ControlText(kName);
  const int index = SelectedIndex();
  if (index >= 0 && m_strName != kNone) {
    const std::string question = "This action will overwrite the content of the '" + ItemText(index) +
                                 "' macro.  Are you certain you want to overwrite this macro?";
    if (AfxMessageBox(question.c_str(), MB_OKCANCEL) != IDOK) return;
    m_pSelectedEntry = EntryAt(index);
    m_pNotebook = m_pSelectedEntry ? m_pSelectedEntry->m_pDocument : nullptr;
    m_strSource = NotebookPathOrTitle(m_pNotebook);
  } else {
    m_pSelectedEntry = nullptr;
    m_pNotebook = nullptr;
    m_strSource.clear();
  }
  EndDialog(m_pSelectedEntry ? kRecordOver : kRecordNew);
}

void KMacrosDlg::OnBrowse() {
  OnBrowseHook();
  CFileDialog open(TRUE, "*.knb", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                   "Vennora Notebook|*.knb||", this);
  if (open.DoModal() != IDOK) return;
  const std::string path = open.GetPathName().GetString();
  KNotebookDoc* doc = nullptr;
  // A notebook that is already open is used as it is and not opened a second time. The search
  // covers all the open notebooks, the add-on's included, so that this one is found and then
  // refused below.
  for (KNotebookDoc* d : MacroUiHooks().notebooks ? MacroUiHooks().notebooks() : DefaultNotebooks())
    if (std::string(d->GetPathName().GetString()) == path) doc = d;
  if (!doc) {
    // The hook takes the place of the application's own opening. In the other branch a file that
    // opens as a different kind of document gives null from the cast and is reported like a failed
    // opening.
    if (MacroUiHooks().openNotebook)
      doc = MacroUiHooks().openNotebook(path);
    else if (CWinApp* app = AfxGetApp())
      doc = dynamic_cast<KNotebookDoc*>(app->OpenDocumentFile(path.c_str()));
  }
  if (!doc) {
    AfxMessageBox("\"Unable to open file.\nEither the file is of an incompatible type,\nor there are too many files open.\"",
                  MB_OK);
    return;
  }
  const std::string addOn = MacroUiHooks().addOnNotebookPath ? MacroUiHooks().addOnNotebookPath() : std::string();
  if (KNotebookDoc::IsSameFile(doc->GetPathName(), addOn.c_str())) {
    AfxMessageBox((addOn + " is inaccessible.").c_str(), MB_OK);
    return;
  }
  LRESULT at = ::SendDlgItemMessageA(m_hWnd, kSource, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(path.c_str()));
  // Browsing to the same path again selects its row and does not add a second one.
  if (at == CB_ERR) at = ::SendDlgItemMessageA(m_hWnd, kSource, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
  ::SendDlgItemMessageA(m_hWnd, kSource, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  m_strSource = path;
  ::SendDlgItemMessageA(m_hWnd, kName, CB_RESETCONTENT, 0, 0);
  // From here the name list shows this notebook's macros alone, in keeping with the source just
  // selected.
  ListNotebookMacros(doc);
  ClearNameChoice();
}

// The common ending of OnDelete and OnBrowse: nothing is chosen and the user is back in the name
// box. The rows must already be final, because FinishNameList adds kNone when none are left. The
// empty name then turns the buttons off and empties the description.
void KMacrosDlg::ClearNameChoice() {
  FinishNameList();
  m_strName.clear();
  ::SetDlgItemTextA(m_hWnd, kName, "");
  UpdateButtons(m_strName);
  SetDefaultButton();
  if (HWND name = ::GetDlgItem(m_hWnd, kName)) ::SetFocus(name);
}

void KMacrosDlg::OnHelpButton() { HelpTopic(26); }

// ---------------------------------------------------------------------------
// Macro Options

namespace {
constexpr int kOptName = 1328, kOptDescription = 1323, kOptCommand = 1214, kOptShown = 1330, kOptMenu = 1341,
              kOptSavedInLabel = 1340, kOptSavedIn = 1332, kOptHelp = 1326;
}

// Name and command each run one handler both on a change and on leaving the field, so those
// handlers must stand being run twice on the same text.
BEGIN_MESSAGE_MAP(KMacroOptions, CDialog)
ON_EN_CHANGE(kOptName, &KMacroOptions::OnNameChanged)
ON_EN_KILLFOCUS(kOptName, &KMacroOptions::OnNameChanged)
ON_EN_CHANGE(kOptCommand, &KMacroOptions::OnCommandChanged)
ON_EN_KILLFOCUS(kOptCommand, &KMacroOptions::OnCommandChanged)
ON_BN_CLICKED(kOptShown, &KMacroOptions::OnShownClicked)
ON_EN_KILLFOCUS(kOptMenu, &KMacroOptions::OnMenuNameKillFocus)
ON_BN_CLICKED(kOptHelp, &KMacroOptions::OnHelpButton)
END_MESSAGE_MAP()

KMacroOptions::KMacroOptions(int mode, CWnd* parent) : CDialog(IDD_MACRO_OPTIONS, parent), m_nMode(mode) {
  EnsureMacroResources();
}

// Splits a binding into command, shown flag and menu name, the reverse of what OnOK puts together.
// "Fit", the "on" marker and "Tools" give the command "Fit", shown, in the menu "Tools". The menu
// name is taken from behind the last '}', so the split relies on the markers ending with that
// character.
void KMacroOptions::ParseMenuBinding() {
  const std::string& b = m_strBinding;
  const size_t on = b.find(KMacroDocItem::kBindingOn);
  const size_t off = b.find(KMacroDocItem::kBindingOff);
  if (!b.empty() && on != std::string::npos) {
    m_bShown = 1;
    m_strCommand = b.substr(0, on);
  } else if (!b.empty() && off != std::string::npos) {
    m_bShown = 0;
    m_strCommand = b.substr(0, off);
  } else {
    // Without a marker the whole text is the command. It counts as shown for a macro that exists
    // and as not shown for a new or recorded one.
    m_bShown = m_nMode == kExisting ? 1 : 0;
    m_strCommand = b;
  }
  // The menu named by the binding: the macro's own, or (recording over it)
  // the one the recording keeps unless the caller names another.
  const size_t brace = b.find_last_of('}');
  const std::string boundMenu = brace == std::string::npos ? std::string() : b.substr(brace + 1);
  if (m_nMode == kExisting) {
    m_strMenuName = boundMenu;
    // The starting menu is kept apart so that OnOptions can tell afterwards whether the user named
    // another one.
    m_strStartMenuName = m_strMenuName.empty() ? std::string(KMacroDocItem::kDefaultMenu) : m_strMenuName;
  } else {
    if (m_nMode == kRecordOver && m_strMenuName.empty()) m_strMenuName = boundMenu;
    m_strStartMenuName = m_strMenuName;
  }
  // Without a command there is nothing to show on a menu, so the flag is cleared whatever the
  // marker said. The check box is touched only when the window exists.
  if (m_strCommand.empty()) {
    m_bShown = 0;
    if (m_nMode == kRecordNew) {
      m_strMenuName = KMacroDocItem::kDefaultMenu;
      m_strStartMenuName = KMacroDocItem::kDefaultMenu;
    } else if (m_hWnd) {
      if (HWND c = ::GetDlgItem(m_hWnd, kOptShown)) ::EnableWindow(c, FALSE);
    }
  }
}

// Offers the notebooks that can take a macro and selects the wanted one, or the default library
// when the caller named none.
void KMacroOptions::FillNotebookList() {
  ::SendDlgItemMessageA(m_hWnd, kOptSavedIn, CB_RESETCONTENT, 0, 0);
  for (KNotebookDoc* doc : ListedNotebooks()) {
    const std::string text = NotebookPathOrTitle(doc);
    // The last four characters are compared in lower case, so "FITS.KNB" counts as ".knb"; a
    // shorter text has no extension.
    const std::string ext = text.size() >= 4 ? Lower(text.substr(text.size() - 4)) : std::string();
    // The program's own hidden notebooks of other kinds (the graph gallery,
    // page templates, the equation library) are no place for a recording.
    if (ext == ".kgg" || ext == ".knt" || ext == ".kfl") continue;
    // A notebook that has no path yet is listed by its title, which need not end in ".knb", so its
    // document type can admit it too.
    if (ext == ".knb" || dynamic_cast<KRQVNotebookDoc*>(doc))
      ::SendDlgItemMessageA(m_hWnd, kOptSavedIn, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (m_strSavedIn.empty()) m_strSavedIn = DefaultLibrary();
  // With neither a wanted notebook nor a default library the first row is selected, and its text
  // becomes m_strSavedIn below. A name that is not in the list is shown as text all the same, and
  // OnOK refuses it if no such notebook is open.
  LRESULT at = m_strSavedIn.empty() ? 0
                                    : ::SendDlgItemMessageA(m_hWnd, kOptSavedIn, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                            reinterpret_cast<LPARAM>(m_strSavedIn.c_str()));
  if (at != CB_ERR)
    ::SendDlgItemMessageA(m_hWnd, kOptSavedIn, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  else
    ::SetDlgItemTextA(m_hWnd, kOptSavedIn, m_strSavedIn.c_str());
  if (m_strSavedIn.empty()) m_strSavedIn = ComboItemText(m_hWnd, kOptSavedIn, 0);
}

BOOL KMacroOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  // This comes before the controls are filled, as it makes the command, menu name and shown flag
  // they are filled from.
  ParseMenuBinding();
  ::CheckDlgButton(m_hWnd, kOptShown, m_bShown ? BST_CHECKED : BST_UNCHECKED);
  if (m_nMode == kCreate) SetWindowText("Create Macro");
  // The notebook cannot be changed for a macro that exists, nor for a recording whose place is
  // already decided. The list then holds that one name and is disabled.
  const bool fixed = m_nMode == kExisting || ((m_nMode == kRecordOver || m_nMode == kRecordNew) && !m_strSavedIn.empty());
  if (fixed) {
    ::SendDlgItemMessageA(m_hWnd, kOptSavedIn, CB_RESETCONTENT, 0, 0);
    ::SendDlgItemMessageA(m_hWnd, kOptSavedIn, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_strSavedIn.c_str()));
    ::SendDlgItemMessageA(m_hWnd, kOptSavedIn, CB_SETCURSEL, 0, 0);
    for (int id : {kOptSavedIn, kOptSavedInLabel})
      if (HWND c = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(c, FALSE);
  } else {
    FillNotebookList();
  }
  ::SetDlgItemTextA(m_hWnd, kOptName, m_strName.c_str());
  ::SetDlgItemTextA(m_hWnd, kOptDescription, m_strDescription.c_str());
  ::SetDlgItemTextA(m_hWnd, kOptCommand, m_strCommand.c_str());
  ::SetDlgItemTextA(m_hWnd, kOptMenu, m_strMenuName.c_str());
  // Setting the texts ran the change handlers: the parsed state stands.
  ::CheckDlgButton(m_hWnd, kOptShown, m_bShown ? BST_CHECKED : BST_UNCHECKED);
  if (HWND c = ::GetDlgItem(m_hWnd, kOptShown)) ::EnableWindow(c, !m_strCommand.empty());
  if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::EnableWindow(ok, !m_strName.empty());
  return TRUE;
}

// Reads the text fields afresh, so OnOK does not depend on which change handlers have run.
// m_bShown is not read here: OnShownClicked and OnCommandChanged keep it.
void KMacroOptions::TakeData() {
  m_strName = TextOf(::GetDlgItem(m_hWnd, kOptName));
  m_strDescription = TextOf(::GetDlgItem(m_hWnd, kOptDescription));
  m_strCommand = TextOf(::GetDlgItem(m_hWnd, kOptCommand));
  m_strMenuName = TextOf(::GetDlgItem(m_hWnd, kOptMenu));
  m_strSavedIn = TextOf(::GetDlgItem(m_hWnd, kOptSavedIn));
}

// OK needs a name. This is also what turns OK on again after OnOK has disabled it because the user
// chose not to replace a macro.
void KMacroOptions::OnNameChanged() {
  m_strName = TextOf(::GetDlgItem(m_hWnd, kOptName));
  if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::EnableWindow(ok, !m_strName.empty());
}

// Emptying the command clears the check box and disables it. Typing a command again only enables
// it: the tick does not come back by itself.
void KMacroOptions::OnCommandChanged() {
  m_strCommand = TextOf(::GetDlgItem(m_hWnd, kOptCommand));
  HWND check = ::GetDlgItem(m_hWnd, kOptShown);
  if (m_strCommand.empty()) {
    m_bShown = 0;
    ::CheckDlgButton(m_hWnd, kOptShown, BST_UNCHECKED);
    if (check) ::EnableWindow(check, FALSE);
  } else if (check) {
    ::EnableWindow(check, TRUE);
  }
}

void KMacroOptions::OnShownClicked() { m_bShown = ::IsDlgButtonChecked(m_hWnd, kOptShown) == BST_CHECKED ? 1 : 0; }

// The focus is set after the message box has closed, since the box takes the focus while it is
// open.
void KMacroOptions::Refuse(const char* text, int focus) {
  AfxMessageBox(text, MB_OK | MB_ICONSTOP);
  if (HWND c = ::GetDlgItem(m_hWnd, focus)) ::SetFocus(c);
}

// Returns TRUE when the name may be used. The comparison is exact: "&Window" is refused with its
// ampersand and in this spelling only.
BOOL KMacroOptions::CheckMenuName() {
  m_strMenuName = TextOf(::GetDlgItem(m_hWnd, kOptMenu));
  const char* refusal = nullptr;
  if (m_strMenuName == "&Window") refusal = "This menu is a system menu.  Please select another menu for your macro.";
  for (const char* internal : {"PlotStatistics", "PlotStatStatistics", "PlotHelp", "PlotStatHelp"})
    if (m_strMenuName == internal)
      refusal = "This menu name is used internally.  Please select another menu for your macro.";
  if (!refusal) return TRUE;
  // The box takes the focus from the field, and the focus comes back to it
  // afterwards: neither is a leaving of the field to check again.
  m_bCheckingMenu = true;
  Refuse(refusal, kOptMenu);
  m_bCheckingMenu = false;
  return FALSE;
}

// The menu name is checked once each time the user leaves the field for
// another control of this dialog; not for Cancel, nor when the focus goes
// out of the dialog (its own message box, another window, the dialog
// closing). OK checks it again.
void KMacroOptions::OnMenuNameKillFocus() {
  if (m_bCheckingMenu) return;
  HWND to = ::GetFocus();
  if (!to || !::IsChild(m_hWnd, to) || ::GetDlgCtrlID(to) == IDCANCEL) return;
  CheckMenuName();
}

void KMacroOptions::OnHelpButton() { HelpTopic(25); }

// Null when the text names no open notebook, or names the add-on's.
KNotebookDoc* KMacroOptions::SavedInNotebook() const { return NotebookNamed(m_strSavedIn); }

// Each check that fails returns with the dialog still open. Once all have passed, the dialog is
// closed and m_strCommand changes its meaning, from the command typed to the whole binding the
// caller stores.
void KMacroOptions::OnOK() {
  TakeData();
  if (m_strName.find('!') != std::string::npos) {
    Refuse("Macro name cannot contain an exclamation mark (!).", kOptName);
    return;
  }
  // Enter in the menu name field reaches OK without leaving the field.
  if (!CheckMenuName()) return;
  if (m_nMode == kRecordOver || m_nMode == kRecordNew || m_nMode == kCreate) {
    // A notebook that is not open (the default library when its file is
    // missing, a typed name) could not take the macro: it would be lost.
    if (m_strSavedIn.empty() || !SavedInNotebook()) {
      Refuse("The 'Saved In' notebook is invalid.  Please select another notebook or visit Tools/Options/Macros to "
             "select a default macro library.",
             kOptSavedIn);
      return;
    }
    // Cleared first so that an entry found at an earlier press of OK, under another name or
    // notebook, is not handed to the caller.
    m_pExistingEntry = nullptr;
    if (KNotebookDoc* doc = SavedInNotebook())
      for (const auto& e : doc->m_directory)
        if (e->m_nType == NBE_MACRO && Lower(e->m_strName) == Lower(m_strName)) {
          m_pExistingEntry = e.get();
          break;
        }
    if (m_pExistingEntry &&
        AfxMessageBox("A macro with this name already exists in this notebook.  If you wish to replace the existing "
                      "macro with the one you just recorded press Yes.  Press No to change the name and create a new "
                      "macro.",
                      MB_YESNO) != IDYES) {
      m_pExistingEntry = nullptr;
      // OK stays disabled until the name field is changed or left, which runs OnNameChanged.
      if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::EnableWindow(ok, FALSE);
      if (HWND c = ::GetDlgItem(m_hWnd, kOptName)) ::SetFocus(c);
      return;
    }
  }
  CDialog::OnOK();
  // The command "Fit", shown, with the menu "Tools" becomes "Fit", the "on" marker and "Tools".
  // ParseMenuBinding takes it apart again when the options are next opened.
  if (!m_strCommand.empty()) {
    m_strCommand += m_bShown ? KMacroDocItem::kBindingOn : KMacroDocItem::kBindingOff;
    m_strCommand += m_strMenuName;
  } else if (m_strMenuName.empty()) {
    return;
  } else {
    // A menu name without a command is still kept, behind the "off" marker; when read back, it
    // gives an empty command and the same menu.
    m_strCommand = std::string(KMacroDocItem::kBindingOff) + m_strMenuName;
  }
  // Only tells the user, and the binding is handed on either way: a minor2 of 9 brings the
  // message, 10 does not.
  if (KNotebookDoc* doc = SavedInNotebook(); doc && doc->m_version.minor2 < 10) {
    const std::string text =
        "You must save notebook " + m_strSavedIn + " to the new file format in order to retain the Menu Command.";
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONINFORMATION);
  }
}

// ---------------------------------------------------------------------------
// Add Procedure

namespace {
constexpr int kProcName = 2208, kProcType = 2209, kProcScope = 2210;

// With nothing selected this gives an empty string.
std::string ComboSelection(HWND dialog, int id) {
  const LRESULT sel = ::SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  return sel == CB_ERR ? std::string() : ComboItemText(dialog, id, static_cast<int>(sel));
}
}  // namespace

BEGIN_MESSAGE_MAP(KMacroNewProc, CDialog)
END_MESSAGE_MAP()

KMacroNewProc::KMacroNewProc(CWnd* parent) : CDialog(IDD_ADD_PROCEDURE, parent) { EnsureMacroResources(); }

BOOL KMacroNewProc::OnInitDialog() {
  CDialog::OnInitDialog();
  // OnOK takes these words from the list as they stand, and NewProcedureText treats "Property"
  // apart by exact comparison, so a change of spelling has to be made in both places.
  for (const char* t : {"Sub", "Function", "Property"})
    ::SendDlgItemMessageA(m_hWnd, kProcType, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  for (const char* s : {"Public", "Private", "Friend"})
    ::SendDlgItemMessageA(m_hWnd, kProcScope, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  ::SendDlgItemMessageA(m_hWnd, kProcType, CB_SETCURSEL, 0, 0);
  ::SendDlgItemMessageA(m_hWnd, kProcScope, CB_SETCURSEL, 0, 0);
  return TRUE;
}

// The first failing test decides the message, and the dialog stays open with the focus in the name
// field. "Fit()" fails for its brackets and "1st" for its first character. The test for an empty
// name has to come first, since the last one reads m_strName[0].
void KMacroNewProc::OnOK() {
  m_strType = ComboSelection(m_hWnd, kProcType);
  m_strScope = ComboSelection(m_hWnd, kProcScope);
  m_strName = TextOf(::GetDlgItem(m_hWnd, kProcName));
  const char* refusal = nullptr;
  if (m_strName.empty())
    refusal = "You must enter a procedure name.";
  else if (m_strName.find_first_of(" ()") != std::string::npos)
    refusal = "Invalid procedure name.";
  else if (!std::isalpha(static_cast<unsigned char>(m_strName[0])))
    refusal = "Procedure names must begin with a letter.";
  if (refusal) {
    AfxMessageBox(refusal, MB_OK | MB_ICONSTOP);
    if (HWND c = ::GetDlgItem(m_hWnd, kProcName)) ::SetFocus(c);
    return;
  }
  CDialog::OnOK();
}

// "Sub", "Public" and "Fit" give "Public Sub Fit()", an empty line for the body and "End Sub",
// without a line break at the end. A property gets two procedures, a Get that returns a Variant
// and a Let that takes one, with the second starting on the line right after the first one's End.
std::string NewProcedureText(const std::string& type, const std::string& scope, const std::string& name) {
  if (type != "Property") return scope + " " + type + " " + name + "()" + "\r\n\r\nEnd " + type;
  return scope + " " + type + " " + "Get " + name + "()" + " " + "As Variant" + "\r\n\r\nEnd " + type + "\r\n" + scope +
         " " + type + " " + "Let " + name + "(ByVal vNewValue As Variant)" + "\r\n\r\nEnd " + type;
}
