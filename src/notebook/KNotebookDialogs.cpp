/*
 * Runs the notebook's modal dialogs and turns their answers into calls on the document. The caller
 * fills a dialog's public members, runs DoModal and reads the results from other members
 * afterwards, so each OnOK copies what is needed out of the controls before it ends the dialog.
 * The summary dialog differs: it changes the entry itself, through the document for a new name.
 * The KNotebookDoc methods at the end open some of these dialogs and act on the outcome, the last
 * of them deciding during a save whether the older format is kept.
 */
#include "notebook/KNotebookDialogs.h"

#include <sodium.h>
#include <strings.h>

#include "notebook/KItem.h"
#include "notebook/KNBBrowserLink.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "notebook/NotebookStrings.h"
#include "notebook/TellFailure.h"
#include "platform/core/afxexcept.h"
#include "platform/core/unicode.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"
#include "recorder/CRecorder.h"

namespace {

// Overwrites the characters before the string is emptied, since clear() alone leaves them in
// memory. sodium_memzero is used because a plain memset before a clear may be optimised away.
void Wipe(std::string& text) {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

std::string DlgText(const CWnd* dialog, int id) {
  CString text;
  dialog->GetDlgItemText(id, text);
  return text.GetString();
}

}  // namespace

// Every constructor here that calls this does so before DoModal needs the dialog template. The
// flag makes later calls return at once, so the resources are added to the module a single time.
void EnsureNotebookResources() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNotebookResources(GetModuleHandleA(nullptr));
}

// ---------------------------------------------------------------------------
// Summary Information

BEGIN_MESSAGE_MAP(KSummary, CDialog)
END_MESSAGE_MAP()

KSummary::KSummary(CWnd* parent) : CDialog(IDD_KR_SUMMARY, parent) {
  EnsureNotebookResources();
  m_nIDHelp = IDD_KR_SUMMARY;
}

// Covers a dialog that goes without OK or Cancel having run. After either of them m_bTemporary is
// already false and this does nothing; otherwise m_pEntry must still be alive here.
KSummary::~KSummary() { ForgetTemporarySummary(); }

// Works on UTF-8: the limit counts characters, while substr needs byte offsets, so each cut
// position is converted first. With 40 characters the result is characters 0 to 14, three dots and
// characters 25 to 39, 33 in all.
std::string KSummary::ShortenText(const std::string& text) {
  // Counted in characters, so that no letter is cut in two.
  const size_t count = platform::Utf8CharacterCount(text);
  if (count <= 30) return text;
  return text.substr(0, platform::Utf8CharacterOffset(text, 15)) + "..." +
         text.substr(platform::Utf8CharacterOffset(text, count - 15));
}

// Takes back the summary that OnInitDialog lent to a section. The entry owns the object, so
// m_pSummary is cleared with it to leave no dangling pointer. Calling it twice is harmless,
// because the flag is dropped the first time.
void KSummary::ForgetTemporarySummary() {
  if (!m_bTemporary || !m_pEntry) return;
  m_pEntry->m_pSummary.reset();
  m_pSummary = nullptr;
  m_bTemporary = false;
}

// Needs m_pEntry set before DoModal; without it the dialog comes up with its fields unfilled. The
// summary shown is either the entry's own or, for a section, one made here and removed by
// ForgetTemporarySummary on every way out.
BOOL KSummary::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_pEntry) return TRUE;
  if (m_pEntry->IsSection()) {
    // A section has no summary: a temporary one carries its name while the
    // dialog is up.
    m_pEntry->m_pSummary = std::make_unique<KNBSummaryInfo>(NBE_SECTION, m_pEntry->m_strName, m_pEntry);
    m_bTemporary = true;
    m_pSummary = m_pEntry->m_pSummary.get();
  } else {
    // May be null; the fields then stay blank and OnOK applies nothing to the entry.
    m_pSummary = m_pEntry->GetSummaryInfo();
  }
  if (m_pSummary) {
    SetDlgItemText(IDC_KR_SUMMARY_TITLE, m_pSummary->m_strName.c_str());
    SetDlgItemText(IDC_KR_SUMMARY_AUTHOR, m_pSummary->m_strAuthor.c_str());
    SetDlgItemText(IDC_KR_SUMMARY_DESCRIPTION, m_pSummary->m_strDescription.c_str());
    SetDlgItemText(IDC_KR_SUMMARY_KIND, m_pSummary->m_strTypeName.c_str());
    SetDlgItemText(IDC_KR_SUMMARY_CREATED, m_pSummary->m_strCreated.c_str());
    SetDlgItemText(IDC_KR_SUMMARY_MODIFIED, m_pSummary->m_strModified.c_str());
  }
  if (KNotebookDoc* doc = m_pEntry->m_pDocument) {
    // A notebook that was never given a path is shown by its notebook name instead.
    std::string notebook = doc->GetPathName().IsEmpty() ? doc->GetNotebookName() : doc->GetPathName().GetString();
    SetDlgItemText(IDC_KR_SUMMARY_NOTEBOOK, ShortenText(notebook).c_str());
  }
  // Only the name of a section can be edited. OnOK matches this by skipping author and description
  // for sections.
  if (m_pEntry->IsSection()) {
    if (CWnd* author = GetDlgItem(IDC_KR_SUMMARY_AUTHOR)) author->EnableWindow(FALSE);
    if (CWnd* description = GetDlgItem(IDC_KR_SUMMARY_DESCRIPTION)) description->EnableWindow(FALSE);
  }
  return TRUE;
}

// Applies the edits in order of what can fail: the length check, then the rename, then the fields
// that cannot be refused. Either refusal returns before author or description is touched, so the
// entry is unchanged and the user can correct the name.
void KSummary::OnOK() {
  const std::string title = DlgText(this, IDC_KR_SUMMARY_TITLE);
  const std::string author = DlgText(this, IDC_KR_SUMMARY_AUTHOR);
  const std::string description = DlgText(this, IDC_KR_SUMMARY_DESCRIPTION);
  // The limit is in characters, not bytes, so accented letters count once.
  if (platform::Utf8CharacterCount(title) > kMaxEntryNameLength) {
    AfxMessageBox(NotebookString(IDS_NAME_TOO_LONG).c_str(), MB_OK);
    return;
  }
  if (m_pEntry && m_pSummary) {
    KNotebookDoc* doc = m_pEntry->m_pDocument;
    // Kept because m_strName is overwritten after the rename, and the comparison for the changed
    // flag further down still needs the old name.
    const std::string before = m_pSummary->m_strName;
    if (title != m_pSummary->m_strName) {
      // The document does the renaming and may refuse it. The summary takes the title only after
      // it agreed, so the two names do not drift apart.
      if (!doc || !doc->RenameEntry(m_pEntry, title)) {
        AfxMessageBox(NotebookString(IDS_NAME_IN_USE).c_str(), MB_OK);
        return;
      }
      m_pSummary->m_strName = title;
    }
    if (!m_pEntry->IsSection()) {
      // A new name is kept in the summary as much as a new author.
      bool changed = title != before;
      if (author != m_pSummary->m_strAuthor) {
        m_pSummary->m_strAuthor = author;
        changed = true;
      }
      if (description != m_pSummary->m_strDescription) {
        m_pSummary->m_strDescription = description;
        changed = true;
      }
      // An OK without edits writes nothing and does not mark the notebook as modified.
      if (changed) {
        // Set before the write is tried, so that the mark is already there if WriteSummary fails.
        m_pEntry->m_bSummaryChanged = TRUE;
        if (m_pEntry->IsNotebook()) {
          if (doc) doc->SetModifiedFlag(TRUE);  // written with the notebook
        } else {
          // A storage that takes nothing more (a full disk) is told; the
          // name stays, the summary goes into the file with the next save.
          RunTellingFailure([&] { m_pEntry->WriteSummary(); });
        }
      }
    }
  }
  // Records the values from the controls, whether or not they differ from before. Author and
  // comments go inside an If block on the item type, so that a replayed macro sets them only where
  // the type test allows it.
  if (CRecorder* recorder = GetActiveRecorder(); recorder && recorder->IsRecordingActive()) {
    recorder->RecordSet(kwActiveBrowserItem, "Name", title, true);
    recorder->AddLine(std::string(kwIf) + std::string(kwActiveBrowserItemType) + std::string(kwNotEqual) + "3 Then");
    recorder->RecordSet(kwActiveBrowserItem, "Comments", description, true);
    recorder->RecordSet(kwActiveBrowserItem, "Author", author, true);
    recorder->AddLine(kwEndIf);
  }
  // Must run before the dialog ends, so the caller does not find a section that still carries a
  // summary.
  ForgetTemporarySummary();
  CDialog::OnOK();
}

void KSummary::OnCancel() {
  ForgetTemporarySummary();
  CDialog::OnCancel();
}

// ---------------------------------------------------------------------------
// New

BEGIN_MESSAGE_MAP(KNewItem, CDialog)
ON_CBN_SELCHANGE(IDC_KR_NEW_CATEGORY, &KNewItem::OnCategoryChanged)
ON_LBN_SELCHANGE(IDC_KR_NEW_TYPE, &KNewItem::OnTypeChanged)
ON_BN_CLICKED(IDC_KR_NEW_HELP, &KNewItem::OnHelpButton)
END_MESSAGE_MAP()

KNewItem::KNewItem(CWnd* parent) : CDialog(IDD_KR_NEW_ITEM, parent) { EnsureNotebookResources(); }

// Fills the category list from m_categories, which the caller must have set. Selecting an item by
// message sends no change notification, so OnCategoryChanged is called by hand to fill the type
// list and the description.
BOOL KNewItem::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND combo = ::GetDlgItem(m_hWnd, IDC_KR_NEW_CATEGORY);
  if (!combo) return TRUE;
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& name : m_categories)
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
  OnCategoryChanged();
  return TRUE;
}

// Rebuilds the type list for the selected category. The position in the combo box indexes m_types
// directly, so both vectors must be in the same order.
void KNewItem::OnCategoryChanged() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_KR_NEW_TYPE);
  if (!list) return;
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  const int category = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_KR_NEW_CATEGORY, CB_GETCURSEL, 0, 0));
  // With no selection the position is -1, and a category may have an empty type list. The list box
  // then stays empty and the type reads as -1.
  if (category >= 0 && static_cast<size_t>(category) < m_types.size() && !m_types[category].empty()) {
    for (const std::string& type : m_types[category])
      ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type.c_str()));
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  }
  // Called even when the list is empty, so that the description of the previous category does not
  // remain on screen.
  OnTypeChanged();
}

// Chooses the description by category position and, for worksheets and pages, by type position.
// The text is kept in m_strDescription as well as shown.
void KNewItem::OnTypeChanged() {
  const int category = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_KR_NEW_CATEGORY, CB_GETCURSEL, 0, 0));
  const int type = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_KR_NEW_TYPE, LB_GETCURSEL, 0, 0));
  // Puts the program's name in place of the first %s; a text without one is returned as it is.
  auto withApp = [&](UINT id) {
    std::string text = NotebookString(id);
    if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, m_strAppName);
    return text;
  };
  std::string description = " ";
  switch (category) {
    case 0: description = withApp(IDS_NEW_NOTEBOOK_DESC); break;
    case 1: description = NotebookString(IDS_NEW_SECTION_DESC); break;
    case 2:
      // Type 0 is the program's own worksheet and type 1 the Excel one, the order in which
      // OnNewItem adds them. No selection gives an empty description.
      description = type == 0 ? withApp(IDS_NEW_WORKSHEET_DESC) : type == 1 ? NotebookString(IDS_NEW_EXCEL_DESC) : "";
      break;
    case 3: {
      description = NotebookString(IDS_NEW_PAGE_DESC);
      // The conditional yields a temporary vector, which the const reference keeps alive to the
      // end of this case.
      const auto& names = m_types.size() > 3 ? m_types[3] : std::vector<std::string>();
      // The general page text stays unless the template document has an entry of that name with a
      // summary; then the template's own description replaces it.
      if (type >= 0 && static_cast<size_t>(type) < names.size() && m_pPageTemplateDoc)
        if (KNBDirectoryEntry* entry = m_pPageTemplateDoc->FindEntry(names[type]))
          if (KNBSummaryInfo* summary = entry->GetSummaryInfo()) description = summary->m_strDescription;
      break;
    }
    case 4: description = NotebookString(IDS_NEW_REPORT_DESC); break;
    case 5: description = NotebookString(IDS_NEW_EQUATION_DESC); break;
    case 6: description = NotebookString(IDS_NEW_MACRO_DESC); break;
    default: description.clear(); break;
  }
  m_strDescription = description;
  SetDlgItemText(IDC_KR_NEW_DESCRIPTION, description.c_str());
}

void KNewItem::OnHelpButton() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(3);
}

// Reads the selections while the controls still exist. m_nType is -1 when the type list has no
// selection, and callers must check for that.
void KNewItem::OnOK() {
  m_nCategory = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_KR_NEW_CATEGORY, CB_GETCURSEL, 0, 0));
  m_nType = static_cast<int>(::SendDlgItemMessageA(m_hWnd, IDC_KR_NEW_TYPE, LB_GETCURSEL, 0, 0));
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------
// Passwords

CPasswordCheck::CPasswordCheck(const std::string& stored, CWnd* parent)
    : CDialog(IDD_KR_PASSWORD_CHECK, parent), m_strStored(stored) {
  EnsureNotebookResources();
}

// Both strings are overwritten on destruction, so a caller that needs the typed password has to
// take it from m_strTyped while the dialog object lives.
CPasswordCheck::~CPasswordCheck() {
  Wipe(m_strTyped);
  Wipe(m_strStored);
}

BOOL CPasswordCheck::OnInitDialog() {
  CDialog::OnInitDialog();
  SetForegroundWindow(m_hWnd);
  return TRUE;
}

// Closes only on a password that VerifyPassword accepts against the stored form. A wrong one
// leaves m_strTyped untouched and the dialog open for another try.
void CPasswordCheck::OnOK() {
  CString typed;
  GetDlgItemText(IDC_KR_PASSWORD, typed);
  std::string text = typed.GetString();
  if (!KNotebookDoc::VerifyPassword(m_strStored, text)) {
    // Wiped before the message box, which would otherwise hold the text in memory for as long as
    // it stays open.
    Wipe(text);
    AfxMessageBox(NotebookString(IDS_WRONG_PASSWORD).c_str(), MB_OK);
    return;
  }
  m_strTyped = std::move(text);
  CDialog::OnOK();
}

KPasswordDialog::KPasswordDialog(const std::string& stored, CWnd* parent)
    : CDialog(IDD_KR_SET_PASSWORD, parent), m_strStored(stored) {
  EnsureNotebookResources();
}

KPasswordDialog::~KPasswordDialog() { Wipe(m_strStored); }

BOOL KPasswordDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // With no password set there is no old one to ask for, so its label and field are disabled. OnOK
  // then expects that field to be empty.
  if (m_strStored.empty()) {
    if (CWnd* label = GetDlgItem(IDC_KR_OLD_PASSWORD_LABEL)) label->EnableWindow(FALSE);
    if (CWnd* edit = GetDlgItem(IDC_KR_OLD_PASSWORD)) edit->EnableWindow(FALSE);
  }
  return TRUE;
}

// Both checks are made first and reported later, so the three typed texts can be wiped at one
// place ahead of either message. When both fail, the wrong old password is the one reported.
void KPasswordDialog::OnOK() {
  std::string old = DlgText(this, IDC_KR_OLD_PASSWORD), fresh = DlgText(this, IDC_KR_NEW_PASSWORD),
              again = DlgText(this, IDC_KR_RECONFIRM);
  const bool oldMatches = m_strStored.empty() ? old.empty() : KNotebookDoc::VerifyPassword(m_strStored, old);
  const bool sameTwice = fresh == again;
  // The result is set only if both checks pass; after a refused attempt m_strResult still holds
  // what it had before.
  if (oldMatches && sameTwice) m_strResult = KNotebookDoc::HashPassword(fresh);
  Wipe(old);
  Wipe(fresh);
  Wipe(again);
  if (!oldMatches) {
    AfxMessageBox(NotebookString(IDS_OLD_PASSWORD_WRONG).c_str(), MB_OK);
    return;
  }
  if (!sameTwice) {
    AfxMessageBox(NotebookString(IDS_PASSWORD_MISMATCH).c_str(), MB_OK);
    return;
  }
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------
// Save as New Format, View Page Worksheet

BEGIN_MESSAGE_MAP(KPreviousVersionQuery, CDialog)
ON_BN_CLICKED(IDC_KR_NEW_FORMAT, &KPreviousVersionQuery::OnNewFormat)
ON_BN_CLICKED(IDC_KR_OLD_FORMAT, &KPreviousVersionQuery::OnOldFormat)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(KViewPageDataDlg, CDialog)
ON_BN_CLICKED(IDC_KR_VIEW_CURRENT_SECTION, &KViewPageDataDlg::OnChoice)
ON_BN_CLICKED(IDC_KR_VIEW_NEW_SECTION, &KViewPageDataDlg::OnChoice)
END_MESSAGE_MAP()

BOOL KViewPageDataDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Neither choice is preset, so OK stays disabled until OnChoice sees a click on one of the two
  // buttons.
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(FALSE);
  return TRUE;
}

void KViewPageDataDlg::OnChoice() {
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(TRUE);
}

// Result 0 stands for the current section and 1 for a new one. The test for no choice covers an OK
// that arrives although the button is disabled.
void KViewPageDataDlg::OnOK() {
  const bool current = IsDlgButtonChecked(IDC_KR_VIEW_CURRENT_SECTION) != 0;
  const bool fresh = IsDlgButtonChecked(IDC_KR_VIEW_NEW_SECTION) != 0;
  if (!current && !fresh) return;
  m_nResult = fresh ? 1 : 0;
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------
// The document's uses

BOOL KNotebookDoc::RunViewPageDataDialog(int& choice) {
  // choice is written only when the user confirms; on FALSE the caller's value is unchanged.
  KViewPageDataDlg dialog(AfxGetMainWnd());
  if (dialog.DoModal() != IDOK) return FALSE;
  choice = dialog.m_nResult;
  return TRUE;
}

// Shows the summary of the current entry, or of the notebook itself when nothing is selected but a
// browser view is open. An entry without valid storage is refused before the dialog is made.
void KNotebookDoc::OnSummaryInfo() {
  KNBDirectoryEntry* entry = m_pCurrentEntry;
  if (entry && !entry->m_bStorageValid) {
    AfxMessageBox("Unable to open invalid entry.", MB_OK);
    return;
  }
  if (!entry && m_pBrowserView) entry = GetRootEntry();
  if (!entry) return;
  KSummary dialog(AfxGetMainWnd());
  dialog.m_pEntry = entry;
  dialog.DoModal();
  // Refreshed after Cancel too, since the dialog's result is not looked at.
  if (KNBBrowserLink* browser = GetBrowser()) browser->RefreshSummary();
}

// Offers what the host supports and carries out the choice. The first four categories are added
// unconditionally, so their positions are fixed; reports, equations and macros follow only if the
// host offers them.
void KNotebookDoc::OnNewItem() {
  KNotebookHost* host = GetNotebookHost();
  KNotebookDoc* templates = host->GetPageTemplateDoc();
  const std::string app = host->GetAppName();
  KNewItem dialog(AfxGetMainWnd());
  dialog.m_strAppName = app;
  dialog.m_pPageTemplateDoc = templates;
  // Adds a name and its type list together, which keeps m_categories and m_types the same length,
  // as the dialog's indexing requires.
  auto add = [&](UINT name, std::vector<std::string> types) {
    dialog.m_categories.push_back(NotebookString(name));
    dialog.m_types.push_back(std::move(types));
  };
  add(IDS_KIND_NOTEBOOK, {app});
  add(IDS_KIND_SECTION, {NotebookString(IDS_TYPE_NOTEBOOK_SECTION)});
  // The order matters: the choice below reads type 0 as the program's worksheet and type 1 as the
  // Excel worksheet.
  std::vector<std::string> worksheets{app};
  if (host->IsExcelAvailable()) worksheets.push_back(NotebookString(IDS_TYPE_EXCEL));
  add(IDS_KIND_WORKSHEET, worksheets);
  std::vector<std::string> pages;
  if (templates)
    for (const auto& e : templates->m_directory)
      if (e->m_nType == NBE_GRAPH_PAGE) pages.push_back(e->m_strName);
  // Without a template document, or with one that has no pages, the normal template is still
  // offered, so the page list is not empty.
  if (pages.empty()) pages.push_back(NotebookString(IDS_NORMAL_TEMPLATE));
  add(IDS_KIND_GRAPH_PAGE, pages);
  if (host->OffersReports()) add(IDS_KIND_REPORT, {NotebookString(IDS_TYPE_STANDARD_REPORT)});
  if (host->OffersEquations()) add(IDS_KIND_EQUATION, {NotebookString(IDS_TYPE_EQUATION)});
  if (host->OffersMacros()) add(IDS_KIND_MACRO, {NotebookString(IDS_TYPE_STANDARD_MACRO)});
  if (dialog.DoModal() != IDOK || dialog.m_nCategory < 0) return;
  // The actions follow the positions in the list: with reports not offered
  // the fifth position is New Equation.
  switch (dialog.m_nCategory) {
    case 0: host->NewNotebook(); break;
    case 1: NewSection(nullptr); break;
    case 2:
      if (dialog.m_nType == 0) NewWorksheet();
      if (dialog.m_nType == 1) NewExcelWorksheet();
      break;
    case 3: {
      const auto& names = dialog.m_types[3];
      const int type = dialog.m_nType;
      // No selection gives -1, which would be out of range as an index; nothing is created then.
      if (type < 0 || static_cast<size_t>(type) >= names.size()) break;
      // The normal template's name, compared without regard to case, creates a plain new page; any
      // other name is passed on as the template to use.
      if (strcasecmp(names[type].c_str(), NotebookString(IDS_NORMAL_TEMPLATE).c_str()) == 0) {
        OnNewPage();
      } else {
        NewGraphPage(names[type].c_str());
      }
      break;
    }
    case 4:
      if (host->OffersReports()) {
        NewReport();
      } else {
        NewEquation();
      }
      break;
    case 5: NewEquation(); break;
    case 6: NewMacro(); break;
    default: break;
  }
}

// Returns TRUE when the save is to keep the older format and FALSE when it goes ahead in the
// current one. m_bFormatQuestionAsked carries the answer from item to item, and the answer itself
// can be read from m_version: it is current only if the new format was chosen.
BOOL KNotebookDoc::QuerySaveFormat(KItem* item) {
  if (m_nSaveMode == 1) {
    // In this save mode the older format is already settled, so the user gets one warning and no
    // question.
    if (!m_bFormatQuestionAsked) AfxMessageBox(NotebookString(IDS_OLD_FORMAT_WARNING).c_str(), MB_OK);
    m_bFormatQuestionAsked = TRUE;
    return TRUE;
  }
  // The question is about the notebook: the answer given in this save holds
  // for every item of it that holds newer features.
  const bool answered = m_bFormatQuestionAsked;
  const KNBVersionInfo current = KNBVersionInfo::Current();
  // Only minor1 and minor2 are compared. Reading a record replaces major and minor, so a notebook
  // stored as 9, 9, 12, 14 comes back as 12, 14, 12, 14 and would not match Current() as a whole.
  if (answered && (m_version.minor1 != current.minor1 || m_version.minor2 != current.minor2)) return TRUE;
  if (!answered) {
    KPreviousVersionQuery dialog(AfxGetMainWnd());
    const INT_PTR answer = dialog.DoModal();
    m_bFormatQuestionAsked = TRUE;
    if (answer == IDC_KR_OLD_FORMAT) return TRUE;
    // Closing the question without an answer cancels the save by exception, before the version is
    // changed.
    if (answer != IDC_KR_NEW_FORMAT) AfxThrowUserException();
    // Makes later calls in the same save see the current version and pass the test above.
    // ApplyCurrentFormat then brings the class id and clipboard format into line.
    m_version = KNBVersionInfo::Current();
    ApplyCurrentFormat();
  }
  if (item) {
    // The item's version is handed over as a copy. A null result from GetSaveVersion leaves the
    // item's version as it is.
    KNBVersionInfo version = item->GetVersion();
    if (const KNBVersionInfo* v = item->GetSaveVersion(&version)) item->SetVersion(*v);
  }
  return FALSE;
}
