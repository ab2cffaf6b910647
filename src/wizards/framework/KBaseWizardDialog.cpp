/*
 * Runs the modeless wizard window of a KColWizGuru: the guru decides pages, texts and choices, and
 * the dialog carries them between the controls and the guru. ChangePage reads the controls into
 * the guru, moves the page, then fills and refreshes the controls. On the column page each row of
 * the role list holds a column code as item data. A column from the combo or the sheet's selection
 * goes through AssignComboColumnToRole, which writes the row and reads the list back into the
 * guru. RefreshPage has to follow, since it sets the buttons from the guru.
 */
#include "wizards/framework/KBaseWizardDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "foundation/Bitmaps.h"
#include "foundation/KDataTable.h"
#include "foundation/MessageBox.h"
#include "engines/catalog/catalog.h"
#include "platform/core/resources.h"
#include "worksheet/KDataView.h"

void RegisterWizardResources(HINSTANCE module);

// Created and filled once, on the first call; later calls return the same module.
HINSTANCE WizardsResourceModule() {
  static HINSTANCE module = [] {
    HINSTANCE m = platform::CreateResourceModule("RQWIZ32.DLL");
    RegisterWizardResources(m);
    return m;
  }();
  return module;
}

CString LoadWizardString(UINT id) {
  const char* text = platform::FindString(WizardsResourceModule(), id);
  return CString(text ? text : "");
}

// ---------------------------------------------------------------------------

namespace {

// Grows the vector only when a row is set: row 3 in an empty vector makes four entries, with 0 in
// the first three. A row outside the list is refused.
bool SetValue(std::vector<LONG>& values, int row, int rows, LONG value) {
  if (row < 0 || row >= rows) return false;
  if (values.size() <= static_cast<size_t>(row)) values.resize(static_cast<size_t>(row) + 1, 0);
  values[static_cast<size_t>(row)] = value;
  return true;
}

// Rows never set read as 0, as do rows outside the list.
LONG GetValue(const std::vector<LONG>& values, int row, int rows) {
  if (row < 0 || row >= rows || static_cast<size_t>(row) >= values.size()) return 0;
  return values[static_cast<size_t>(row)];
}

// A registered message gets its number only at run time, so the message map takes it from a
// variable.
UINT gDialogKey = platform::DialogKeyMessage();

}  // namespace

int KExtendedListBox::SetRowValue1(int row, LONG value) { return SetValue(m_values1, row, GetCount(), value) ? 0 : -1; }
int KExtendedListBox::SetRowValue2(int row, LONG value) { return SetValue(m_values2, row, GetCount(), value) ? 0 : -1; }
LONG KExtendedListBox::GetRowValue1(int row) const { return GetValue(m_values1, row, GetCount()); }
LONG KExtendedListBox::GetRowValue2(int row) const { return GetValue(m_values2, row, GetCount()); }
int KExtendedListBox::AddResourceString(UINT id) { return AddString(LoadWizardString(id)); }

// ---------------------------------------------------------------------------

BOOL KModelessPickerDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceOverOwner();
  return TRUE;
}

void KModelessPickerDialog::PlaceOverOwner() {
  if (!m_hWnd) return;
  HWND reference = ::GetParent(m_hWnd);
  if (!reference) reference = ::GetWindow(m_hWnd, GW_OWNER);
  RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  RECT ref = work;
  if (reference) ::GetWindowRect(reference, &ref);
  RECT own{};
  ::GetWindowRect(m_hWnd, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // Centred across the reference and level with its bottom: for one spanning x 100 to 900 with
  // bottom 700, a 400 by 300 dialog goes to x 300, y 400.
  int x = (ref.left + ref.right) / 2 - width / 2;
  int y = ref.bottom - height;
  if (x < 0)
    x = 0;
  else if (x + width > work.right)
    x = work.right - width;
  if (y < 0)
    y = 0;
  else if (y + height > work.bottom)
    y = work.bottom - height;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(KBaseWizardDialog, CDialog)
ON_BN_CLICKED(KBaseWizardDialog::kNext, &KBaseWizardDialog::OnNext)
ON_BN_CLICKED(KBaseWizardDialog::kBack, &KBaseWizardDialog::OnBack)
ON_BN_CLICKED(KBaseWizardDialog::kHelpButton, &KBaseWizardDialog::OnHelpButton)
ON_BN_CLICKED(KBaseWizardDialog::kButton1, &KBaseWizardDialog::OnButton1)
ON_BN_CLICKED(KBaseWizardDialog::kButton2, &KBaseWizardDialog::OnButton2)
ON_BN_CLICKED(KBaseWizardDialog::kButton3, &KBaseWizardDialog::OnButton3)
ON_BN_CLICKED(KBaseWizardDialog::kButton4, &KBaseWizardDialog::OnButton4)
ON_LBN_SELCHANGE(KBaseWizardDialog::kColumnList, &KBaseWizardDialog::OnColumnListSelChange)
ON_LBN_DBLCLK(KBaseWizardDialog::kColumnList, &KBaseWizardDialog::RemoveSelectedColumn)
ON_CBN_SELENDOK(KBaseWizardDialog::kColumnCombo, &KBaseWizardDialog::OnColumnComboSelEndOk)
ON_CBN_KILLFOCUS(KBaseWizardDialog::kColumnCombo, &KBaseWizardDialog::OnColumnComboKillFocus)
ON_REGISTERED_MESSAGE(gDialogKey, &KBaseWizardDialog::OnDialogKey)
ON_MESSAGE(WM_KR_GURU_REMOVE_COLUMN, &KBaseWizardDialog::OnRemoveColumnMessage)
ON_MESSAGE(WM_COMMANDHELP, &KBaseWizardDialog::OnCommandHelp)
ON_MESSAGE(WM_DRAWITEM, &KBaseWizardDialog::OnDrawItemMessage)
END_MESSAGE_MAP()

KBaseWizardDialog::KBaseWizardDialog(KDataView* owningView, KColWizGuru* guru)
    : KModelessPickerDialog(kTemplateId, owningView), m_pGuru(guru), m_pView(owningView) {
  // The guru calls back through this pointer, for instance for ListWorksheetColumns.
  if (m_pGuru) m_pGuru->m_pWizard = this;
}

KBaseWizardDialog::~KBaseWizardDialog() {
  if (gColumnWizard == this) gColumnWizard = nullptr;
  // The guru lives on in the global until the view ends it; a wizard with no
  // view to do that ends it itself.
  if (m_pGuru && gColumnGuru == m_pGuru) {
    // The guru is followed only while the global still names it. Clearing the back pointer keeps
    // it from calling a destroyed wizard.
    if (m_pGuru->m_pWizard == this) m_pGuru->m_pWizard = nullptr;
    if (!m_pView) {
      delete m_pGuru;
      gColumnGuru = nullptr;
    }
  }
  SetPicture(nullptr);
}

BOOL KBaseWizardDialog::CreateWizard() {
  if (!m_pGuru) return FALSE;
  // Sent, not posted, so the view handles it before the window is created.
  if (m_pView && m_pView->GetSafeHwnd()) m_pView->SendMessage(WM_KR_WIZARD_CREATED, 0, 0);
  HINSTANCE saved = AfxGetResourceHandle();
  // The dialog template is in the wizard module, so that module is current while Create runs; the
  // saved handle is put back on failure too.
  AfxSetResourceHandle(WizardsResourceModule());
  const BOOL made = Create(kTemplateId, nullptr);
  AfxSetResourceHandle(saved);
  if (!made) return FALSE;
  m_pGuru->Start();
  // Step 0 skips ReadPage, so the still empty controls do not overwrite the guru's starting
  // values.
  ChangePage(0);
  // ChangePage may end by resetting the role list, and PickSheetSelection can return without a
  // refresh, so the page is refreshed once more.
  RefreshPage();
  KDataTable* table = m_pView ? m_pView->GetDataTable() : nullptr;
  if (!table || (table->GetRowCount() <= 0 && table->GetColumnCount() <= 0))
    ShowMessageBox(AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr, "No Data", kPromptNo100, MB_OK,
                   kHelpTopicNone2, "There is no data in your worksheet.");
  return TRUE;
}

BOOL KBaseWizardDialog::OnInitDialog() {
  KModelessPickerDialog::OnInitDialog();
  m_columnCombo.SubclassDlgItem(kColumnCombo, this);
  m_secondCombo.SubclassDlgItem(kSecondCombo, this);
  m_thirdCombo.SubclassDlgItem(kThirdCombo, this);
  m_columnList.SubclassDlgItem(kColumnList, this);
  m_firstEdit.SubclassDlgItem(kFirstEdit, this);
  m_secondEdit.SubclassDlgItem(kSecondEdit, this);
  m_thirdEdit.SubclassDlgItem(kThirdEdit, this);
  m_check1.SubclassDlgItem(kCheck1, this);
  m_check2.SubclassDlgItem(kCheck2, this);
  m_check3.SubclassDlgItem(kCheck3, this);
  m_checkList.SubclassDlgItem(kCheckList, this);
  if (m_pGuru) {
    CString title;
    m_pGuru->GetTitle(title);
    SetWindowText(title);
  }
  return TRUE;
}

int KBaseWizardDialog::GetLayout() const {
  return m_pGuru ? m_pGuru->GetPageLayout(m_pGuru->GetPage()) : -1;
}

void KBaseWizardDialog::OnOK() {
  if (!m_pGuru) return;
  // Comes before ReadPage so that the guru reads whatever this changes on the page.
  m_heldColumn.TakeHeld(false);
  ReadPage();
  if (FinishWaitsForGuru() && !m_pGuru->CanFinish()) return;
  if (!m_pGuru->Finish()) return;
  // Posted, so the view acts on it only after DestroyWindow below has run.
  if (m_pView && m_pView->GetSafeHwnd()) m_pView->PostMessage(WM_KR_GURU_FINISHED, 0, 0);
  DestroyWindow();
}

BOOL KBaseWizardDialog::DestroyWindow() {
  m_heldColumn.Drop();
  return KModelessPickerDialog::DestroyWindow();
}

void KBaseWizardDialog::OnCancel() {
  if (m_pGuru && !m_pGuru->CanCancel()) return;
  if (m_pView && m_pView->GetSafeHwnd()) m_pView->PostMessage(WM_KR_GURU_CANCELLED, 0, 0);
  DestroyWindow();
}

// TRUE tells the caller that the wizard closed itself; the closing of the second view only clears
// the pointer to it.
BOOL KBaseWizardDialog::OnPickeeViewClosing(CView* view) {
  if (view && view == m_pView) {
    m_pSecondView = nullptr;
    DestroyWindow();  // nothing is posted: the closing view ends the guru
    return TRUE;
  }
  if (view && view == m_pSecondView) m_pSecondView = nullptr;
  return FALSE;
}

LRESULT KBaseWizardDialog::OnCommandHelp(WPARAM, LPARAM) {
  // FillPage sets m_nHelpContext from the guru, so help follows the page.
  if (CWinApp* app = AfxGetApp()) app->WinHelp(static_cast<DWORD_PTR>(m_nHelpContext), HELP_CONTEXT);
  return 1;
}

void KBaseWizardDialog::ShowControl(int id, BOOL show) {
  if (HWND control = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  // The picture goes with its frame.
  if (id == kPictureFrame) ShowControl(kPicture, show);
}

void KBaseWizardDialog::ShowTexts() {
  SetDlgItemText(kPageTitle, m_strPageTitle);
  SetDlgItemText(kInstruction, m_strInstruction);
  SetDlgItemText(kPrompt1, m_strPrompt1);
  SetDlgItemText(kPrompt2, m_strPrompt2);
  SetDlgItemText(kPrompt3, m_strPrompt3);
}

// Takes ownership: the bitmap it replaces is deleted, so a guru has to hand over one that nobody
// else uses. The same handle given again is kept.
void KBaseWizardDialog::SetPicture(HBITMAP picture) {
  if (m_hPagePicture && m_hPagePicture != picture) ::DeleteObject(m_hPagePicture);
  m_hPagePicture = picture;
}

// ---------------------------------------------------------------------------
// Pages

void KBaseWizardDialog::ChangePage(int step) {
  if (!m_pGuru) return;
  const int oldPage = m_pGuru->GetPage();
  // Must run before MovePage: GetLayout follows the guru's page, so after the move the old
  // controls would be read as the new page's.
  if (step != 0) ReadPage();
  m_pGuru->MovePage(step);
  LayoutPage();
  FillPage();
  RefreshPage();
  ShowTexts();
  // The keyboard does not stay on a control the new page hid or greyed.
  platform::KeepDialogFocusUsable(m_hWnd);
  const int page = m_pGuru->GetPage();
  if (page == kGuruPageColumns &&
      (m_bInitialPickPending || (m_pGuru->TakesInitialSelection() && page != oldPage)))
    TakeInitialSelection();
}

void KBaseWizardDialog::LayoutPage() {
  m_heldColumn.Drop();
  m_strPrompt1.Empty();
  m_strPrompt2.Empty();
  m_strPrompt3.Empty();
  for (int id : {static_cast<int>(kColumnCombo), static_cast<int>(kSecondCombo), static_cast<int>(kThirdCombo),
                 static_cast<int>(kColumnList), static_cast<int>(kFirstEdit), static_cast<int>(kSecondEdit),
                 static_cast<int>(kThirdEdit), static_cast<int>(kCheckList), static_cast<int>(kPrompt2),
                 static_cast<int>(kPrompt3), static_cast<int>(kPictureFrame), static_cast<int>(kCheck1),
                 static_cast<int>(kCheck2), static_cast<int>(kCheck3), static_cast<int>(kButton1),
                 static_cast<int>(kButton2), static_cast<int>(kButton3), static_cast<int>(kButton4)})
    ShowControl(id, FALSE);
}

void KBaseWizardDialog::FillPage() {
  if (!m_pGuru) return;
  switch (GetLayout()) {
    case kLayoutList:
      m_pGuru->FillColumnList(&m_columnList);
      break;
    case kLayoutCombo:
      m_pGuru->FillColumnCombo(&m_columnCombo);
      break;
    case kLayoutColumns:
      // The combo is filled before the list because AppendEmptyRole looks up the selected role's
      // column in it.
      m_pGuru->FillColumnCombo(&m_columnCombo);
      m_pGuru->FillColumnList(&m_columnList);
      AppendEmptyRole();
      break;
    case kLayoutTwoCombos:
      m_pGuru->FillColumnCombo(&m_columnCombo);
      m_pGuru->FillSecondCombo(&m_secondCombo);
      break;
    case kLayoutEdit:
      // The page's one value, selected so that typing replaces it.
      m_pGuru->FillFirstEdit(&m_firstEdit);
      m_firstEdit.SetSel(0, -1);
      break;
    case kLayoutComboTwoEdits:
      m_pGuru->FillColumnCombo(&m_columnCombo);
      m_pGuru->FillFirstEdit(&m_firstEdit);
      m_pGuru->FillSecondEdit(&m_secondEdit);
      break;
    case kLayoutThreeCombos:
      m_pGuru->FillColumnCombo(&m_columnCombo);
      m_pGuru->FillSecondCombo(&m_secondCombo);
      m_pGuru->FillThirdCombo(&m_thirdCombo);
      break;
    default:
      break;
  }
  m_nHelpContext = m_pGuru->GetHelpContext();
}

// Mirrors FillPage: each layout reads back the same controls that were filled for it.
void KBaseWizardDialog::ReadPage() {
  if (!m_pGuru) return;
  switch (GetLayout()) {
    case kLayoutList:
      m_pGuru->ReadColumnList(&m_columnList);
      break;
    case kLayoutCombo:
      m_pGuru->ReadColumnCombo(&m_columnCombo);
      break;
    case kLayoutColumns:
      m_pGuru->ReadColumnCombo(&m_columnCombo);
      m_pGuru->ReadColumnList(&m_columnList);
      break;
    case kLayoutTwoCombos:
      m_pGuru->ReadColumnCombo(&m_columnCombo);
      m_pGuru->ReadSecondCombo(&m_secondCombo);
      break;
    case kLayoutEdit:
      m_pGuru->ReadFirstEdit(&m_firstEdit);
      break;
    case kLayoutComboTwoEdits:
      m_pGuru->ReadColumnCombo(&m_columnCombo);
      m_pGuru->ReadFirstEdit(&m_firstEdit);
      m_pGuru->ReadSecondEdit(&m_secondEdit);
      break;
    case kLayoutThreeCombos:
      m_pGuru->ReadColumnCombo(&m_columnCombo);
      m_pGuru->ReadSecondCombo(&m_secondCombo);
      m_pGuru->ReadThirdCombo(&m_thirdCombo);
      break;
    default:
      break;
  }
}

void KBaseWizardDialog::RefreshPage() {
  if (!m_pGuru || !m_hWnd) return;
  // What item means depends on the layout: the selected row's item data on list and combo pages, 0
  // with no selection, and the current role number on the column page, with the filled count in
  // extra.
  LONG item = m_nCurrentRole;
  LONG extra = 0;
  int row = 0;
  switch (GetLayout()) {
    case kLayoutList:
      row = m_columnList.GetCurSel();
      item = row >= 0 ? static_cast<LONG>(m_columnList.GetItemData(row)) : 0;
      break;
    case kLayoutCombo:
    case kLayoutTwoCombos:
    case kLayoutComboTwoEdits:
    case kLayoutThreeCombos:
      row = m_columnCombo.GetCurSel();
      item = row >= 0 ? static_cast<LONG>(m_columnCombo.GetItemData(row)) : 0;
      break;
    case kLayoutColumns:
      item = m_nCurrentRole;
      extra = m_nFilledRoles;
      row = m_columnList.GetCurSel();
      break;
    default:
      break;
  }
  // Starts null, so when the guru gives no bitmap SetPicture still frees the previous one.
  HBITMAP picture = nullptr;
  m_pGuru->FillPageDisplay(m_strPageTitle, m_strInstruction, &picture, item, extra);
  SetPicture(picture);
  m_pGuru->GetPrompts(m_strPrompt1, m_strPrompt2, m_strPrompt3, row);
  ShowTexts();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  if (HWND picture = ::GetDlgItem(m_hWnd, kPicture)) ::InvalidateRect(picture, nullptr, TRUE);
  auto enable = [this](int id, BOOL on) {
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, on);
  };
  // NextPage and PreviousPage serve as queries here: 0 means no page that way and greys the
  // button.
  enable(kNext, m_pGuru->NextPage() != 0);
  enable(kBack, m_pGuru->PreviousPage() != 0);
  enable(IDOK, m_pGuru->CanFinish());
  // Return goes on to the next page while the wizard cannot finish yet.
  ::SendMessageA(m_hWnd, DM_SETDEFID, m_pGuru->CanFinish() || m_pGuru->NextPage() == 0 ? IDOK : kNext, 0);
  // The second and third combos depend on the first one's choice; -1 stands for none.
  const int sel = m_columnCombo.GetCurSel();
  const LONG code = sel >= 0 ? static_cast<LONG>(m_columnCombo.GetItemData(sel)) : static_cast<LONG>(-1);
  enable(kSecondCombo, m_pGuru->IsSecondComboEnabled(code));
  enable(kThirdCombo, m_pGuru->IsThirdComboEnabled(code));
}

// ---------------------------------------------------------------------------
// Roles

void KBaseWizardDialog::TakeInitialSelection() {
  // Done at most once. The flag is cleared last, because PickSheetSelection reads it to ignore a
  // single selected cell.
  if (!m_bInitialPickPending) return;
  if (m_pGuru && m_pGuru->TakesInitialSelection()) {
    ResetColumnList();
    PickSheetSelection();
  }
  m_bInitialPickPending = FALSE;
}

void KBaseWizardDialog::ResetColumnList() {
  if (!m_pGuru) return;
  m_columnList.ResetContent();
  // The unassigned row holds no pick, so reading the list empties the guru's columns before the
  // list is rebuilt from them.
  const int row = m_columnList.AddResourceString(kLastRoleText);
  m_columnList.SetItemData(row, static_cast<DWORD_PTR>(kColumnUnassigned));
  m_pGuru->ReadColumnList(&m_columnList);
  m_pGuru->FillColumnList(&m_columnList);
  AppendEmptyRole();
}

// Renames the rows after the given one by their position and keeps title, code and row range.
// After the first row is removed, "Source Y: Dose", now in row 0, becomes "Source X: Dose". With
// -1 every row is renamed.
void KBaseWizardDialog::ReplaceRolesFrom(int row) {
  if (!m_pGuru) return;
  const int count = m_columnList.GetCount();
  for (int i = row + 1; i < count; ++i) {
    CString text;
    m_columnList.GetText(i, text);
    const DWORD_PTR data = m_columnList.GetItemData(i);
    const LONG first = m_columnList.GetRowValue1(i);
    const LONG last = m_columnList.GetRowValue2(i);
    std::string s = static_cast<const char*>(text);
    std::string title;
    // The first colon ends the role name, so a title with its own colon stays whole.
    const size_t colon = s.size() > 1 ? s.find(':', 1) : std::string::npos;
    if (colon != std::string::npos) {
      title = s.substr(colon + 1);
      if (!title.empty() && title[0] == ' ') title.erase(0, 1);
    }
    CString name;
    m_pGuru->GetRoleName(name, i + 1);
    const std::string newText = std::string(static_cast<const char*>(name)) + title;
    // The new text goes in above the old row, which moves to i + 1 and is deleted there, so the
    // count stays the same.
    m_columnList.InsertString(i, newText.c_str());
    m_columnList.SetItemData(i, data);
    m_columnList.DeleteString(static_cast<UINT>(i + 1));
    m_columnList.SetRowValue1(i, first);
    m_columnList.SetRowValue2(i, last);
  }
}

void KBaseWizardDialog::AppendEmptyRole() {
  if (!m_pGuru) return;
  // At this point every row is a filled role. With 2 of 6 filled, both counters become 2, then
  // m_nCurrentRole moves to 3 for the new empty row; with 6 of 6 no row is added.
  m_nFilledRoles = m_nCurrentRole = m_columnList.GetCount();
  ReplaceRolesFrom(-1);
  if (m_nCurrentRole < m_pGuru->GetMaxColumns()) {
    ++m_nCurrentRole;
    CString name;
    m_pGuru->GetRoleName(name, m_nCurrentRole);
    const int row = m_columnList.AddString(name);
    m_columnList.SetItemData(row, static_cast<DWORD_PTR>(kColumnUnassigned));
  }
  m_columnList.SetCurSel(m_columnList.GetCount() - 1);
  // The combo shows the selected role's column, as a click on the row does.
  SelectRoleColumnInCombo(m_columnList.GetCurSel());
}

void KBaseWizardDialog::SelectNextRole(int direction) {
  if (!m_pGuru) return;
  int row = m_columnList.GetCurSel();
  // Forward stops at the last possible role and at the last row; backward stops at the first.
  if (direction < 0) {
    if (row > 0) --row;
  } else if (m_pGuru->GetMaxColumns() != row + 1 && row + 1 < m_columnList.GetCount()) {
    ++row;
  }
  if (row < 0) return;
  m_columnList.SetCurSel(row);
  SelectRoleColumnInCombo(row);
  m_nCurrentRole = row + 1;
}

void KBaseWizardDialog::SelectRoleColumnInCombo(int row) {
  m_heldColumn.Drop();
  // An empty role, or none, shows no column.
  const LONG code = row >= 0 ? static_cast<LONG>(m_columnList.GetItemData(row)) : kColumnUnassigned;
  if (code == kColumnUnassigned || CatalogSelectComboItem(m_columnCombo.GetSafeHwnd(), code) < 0)
    m_columnCombo.SetCurSel(-1);
}

BOOL KBaseWizardDialog::ComboMatchesSelectedRole() {
  const int row = m_columnList.GetCurSel();
  const int sel = m_columnCombo.GetCurSel();
  if (row < 0 || sel < 0) return FALSE;
  return m_columnList.GetItemData(row) == m_columnCombo.GetItemData(sel);
}

// Returns FALSE with no guru, or with no selection in the combo or the list. On TRUE the guru has
// the new column and the selection has moved on where it can, but the page still needs a refresh.
BOOL KBaseWizardDialog::AssignComboColumnToRole(LONG firstRow, LONG lastRow) {
  m_heldColumn.Drop();
  if (!m_pGuru) return FALSE;
  const int sel = m_columnCombo.GetCurSel();
  CString title;
  if (sel >= 0) m_columnCombo.GetLBText(sel, title);
  int row = m_columnList.GetCurSel();
  int count = m_columnList.GetCount();
  const int maxColumns = m_pGuru->GetMaxColumns();
  if (row >= 0 && maxColumns == row + 1 &&
      static_cast<LONG>(m_columnList.GetItemData(row)) == kColumnUnassigned) {
    // The empty last role makes way first. With six roles and row 5 selected, count falls to 5, so
    // row 5 counts as an empty slot and the insertion below brings the list back to six.
    m_columnList.DeleteString(static_cast<UINT>(row));
    --count;
  }
  if (sel < 0 || row < 0) return FALSE;
  const LONG code = static_cast<LONG>(m_columnCombo.GetItemData(sel));
  CString name;
  // m_nCurrentRole has to be the selected row plus one, or the row gets another role's name.
  m_pGuru->GetRoleName(name, m_nCurrentRole);
  const CString text = name + title;
  const bool emptySlot =
      row >= count || static_cast<LONG>(m_columnList.GetItemData(row)) == kColumnUnassigned;
  if (count < maxColumns && emptySlot) {
    // Inserting pushes the empty row down, and ReplaceRolesFrom renames it: filling row 2 turns
    // the waiting "Source Z: " into "Destination X: " in row 3.
    m_columnList.InsertString(row, text);
    m_columnList.SetItemData(row, static_cast<DWORD_PTR>(code));
    m_columnList.SetRowValue1(row, firstRow);
    m_columnList.SetRowValue2(row, lastRow);
    ReplaceRolesFrom(row);
  } else {
    // A filled role is replaced in place, so the rows after it keep their names.
    if (row < m_columnList.GetCount()) m_columnList.DeleteString(static_cast<UINT>(row));
    m_columnList.InsertString(row, text);
    m_columnList.SetItemData(row, static_cast<DWORD_PTR>(code));
    m_columnList.SetRowValue1(row, firstRow);
    m_columnList.SetRowValue2(row, lastRow);
  }
  m_columnList.SetCurSel(row);
  if (static_cast<LONG>(m_columnList.GetItemData(row)) == kColumnUnassigned) m_columnCombo.SetCurSel(-1);
  // The larger value is kept, since replacing role 2 of 5 leaves 5 filled.
  m_nFilledRoles = std::max(m_nFilledRoles, m_nCurrentRole);
  SelectNextRole(+1);
  // Gives the list to the guru, whose CanFinish and NextPage go by its own copy.
  ReadPage();
  return TRUE;
}

void KBaseWizardDialog::AssignColumnToRole(LONG code, LONG firstRow, LONG lastRow) {
  if (CatalogSelectComboItem(m_columnCombo.GetSafeHwnd(), code) < 0) {
    // ListWorksheetColumns offers only the table's columns. A code outside them is added when
    // m_bAllowAdd permits it, and then has to be selected, because adding selects nothing.
    if (!m_bAllowAdd || !AddColumnToCombo(&m_columnCombo, code)) return;
    if (CatalogSelectComboItem(m_columnCombo.GetSafeHwnd(), code) < 0) return;
  }
  // A role that already holds this column is left alone, and the selection does not move on.
  if (ComboMatchesSelectedRole()) return;
  if (!AssignComboColumnToRole(firstRow, lastRow)) RefreshPage();
}

void KBaseWizardDialog::OnColumnComboSelEndOk() {
  if (!m_bInComboChange && m_pGuru) m_heldColumn.OnSelEndOk(m_columnCombo.GetSafeHwnd());
}

void KBaseWizardDialog::OnColumnComboKillFocus() {
  if (!m_bInComboChange) m_heldColumn.TakeHeld(false);
}

LRESULT KBaseWizardDialog::OnDialogKey(WPARAM, LPARAM lParam) {
  return m_heldColumn.OnDialogKey(m_columnCombo.GetSafeHwnd(), lParam);
}

void KBaseWizardDialog::TakeColumnComboChoice(bool moveFocus) {
  if (m_bInComboChange || !m_pGuru) return;
  // The flag keeps the combo's own notifications from starting another choice while this one runs,
  // and has to be cleared on each way out.
  m_bInComboChange = TRUE;
  if (m_columnCombo.GetCurSel() < 0) {
    m_columnCombo.SetCurSel(0);
  } else {
    switch (GetLayout()) {
      case kLayoutColumns:
        if (!GiveComboColumnToSelectedRole(moveFocus)) {
          m_bInComboChange = FALSE;
          return;
        }
        break;
      case kLayoutComboTwoEdits:
        // The guru takes the new choice first, because it then fills both edits again.
        m_pGuru->ReadColumnCombo(&m_columnCombo);
        m_pGuru->FillFirstEdit(&m_firstEdit);
        m_pGuru->FillSecondEdit(&m_secondEdit);
        break;
      default:
        break;
    }
  }
  RefreshPage();
  m_bInComboChange = FALSE;
}

BOOL KBaseWizardDialog::GiveComboColumnToSelectedRole(bool moveFocus) {
  if (ComboMatchesSelectedRole()) return TRUE;
  if (!AssignComboColumnToRole(0, kPickWholeColumnLastRow)) {
    RefreshPage();
    return FALSE;
  }
  if (moveFocus) m_columnList.SetFocus();
  return TRUE;
}

void KBaseWizardDialog::OnColumnListSelChange() {
  const int row = m_columnList.GetCurSel();
  if (row < 0) return;
  SelectRoleColumnInCombo(row);
  m_nCurrentRole = row + 1;
  RefreshPage();
}

LRESULT KBaseWizardDialog::OnRemoveColumnMessage(WPARAM, LPARAM) {
  RemoveSelectedColumn();
  return 1;
}

void KBaseWizardDialog::RemoveSelectedColumn() {
  if (!m_pGuru) return;
  const int layout = GetLayout();
  if (layout == kLayoutColumns || layout == 7) {
    const int row = m_columnList.GetCurSel();
    if (row >= 0 && static_cast<LONG>(m_columnList.GetItemData(row)) != kColumnUnassigned) {
      m_columnList.DeleteString(static_cast<UINT>(row));
      // With all roles filled the list had no empty row, so one is added after the deletion.
      if (m_nFilledRoles == m_pGuru->GetMaxColumns()) {
        const int last = m_columnList.AddResourceString(kLastRoleText);
        m_columnList.SetItemData(last, static_cast<DWORD_PTR>(kColumnUnassigned));
      }
    }
    // Going through the guru closes the gap: deleting row 1 of six leaves five picks, which come
    // back as rows 0 to 4 with their roles renamed by AppendEmptyRole, followed by an empty sixth.
    m_pGuru->ReadColumnList(&m_columnList);
    m_columnList.ResetContent();
    m_pGuru->FillColumnList(&m_columnList);
    AppendEmptyRole();
    m_columnList.SetFocus();
    RefreshPage();
  }
  // On a list page a double click goes on to the next page.
  if (layout == kLayoutList) ChangePage(+1);
}

// ---------------------------------------------------------------------------
// Columns of the worksheet

void KBaseWizardDialog::ListWorksheetColumns() {
  KDataTable* table = m_pView ? m_pView->GetDataTable() : nullptr;
  if (!table) return;
  const LONG columns = table->GetColumnCount();
  if (columns < 1) return;
  m_columnCombo.ResetContent();
  // The item data is the zero-based column, the code used in the role list.
  for (LONG c = 0; c < columns; ++c) AddColumnToCombo(&m_columnCombo, c);
}

BOOL KBaseWizardDialog::AddColumnToCombo(CComboBox* combo, LONG code) {
  if (!combo) return FALSE;
  CString title;
  GetColumnTitle(title, code);
  const int index = combo->AddString(title);
  if (index < 0) return FALSE;
  combo->SetItemData(index, static_cast<DWORD_PTR>(code));
  return TRUE;
}

void KBaseWizardDialog::GetColumnTitle(CString& title, LONG code) {
  char buffer[256] = "";
  KDataTable* table = m_pView ? m_pView->GetDataTable() : nullptr;
  if (table) table->GetColumnTitle(code, buffer, static_cast<INT>(sizeof buffer));
  // An untitled column is named by its number counted from 1: code 2 becomes "Column 3" when the
  // resource text is absent.
  if (buffer[0]) {
    title = buffer;
    return;
  }
  char text[64];
  const CString format = LoadWizardString(kColumnNumberText);
  std::snprintf(text, sizeof text, format.IsEmpty() ? "Column %d" : static_cast<const char*>(format),
                static_cast<int>(code + 1));
  title = text;
}

void KBaseWizardDialog::PickSheetSelection() {
  if (!m_pGuru || !m_pView || GetLayout() != kLayoutColumns) return;
  if (!m_pView->IsCurrentItemView()) return;
  RECT r{};
  if (!m_pView->GetSelection(&r)) return;
  LONG firstColumn = r.left, lastColumn = r.right;
  LONG firstRow = std::min(r.top, r.bottom), lastRow = std::max(r.top, r.bottom);
  if (std::labs(lastColumn - firstColumn) > 16000) {
    if (ShowMessageBox(m_hWnd, nullptr, kPromptAlways, MB_YESNO, kHelpTopicNone2,
                       static_cast<const char*>(LoadWizardString(kTooManyColumnsText))) != IDNO)
      return;
  }
  if (firstColumn == lastColumn && firstRow == lastRow) {
    // While the initial pick is pending a single cell picks nothing; later it stands for its whole
    // column.
    if (m_bInitialPickPending) return;
    firstRow = 0;
    lastRow = kPickWholeColumnLastRow;
  }
  const LONG lo = std::min(firstColumn, lastColumn), hi = std::max(firstColumn, lastColumn);
  // When left is greater than right the columns are taken from the higher to the lower.
  const int direction = lastColumn >= firstColumn ? +1 : -1;
  std::vector<LONG> order;
  int pattern = m_pGuru->GetSelectionPattern();
  // A pattern needs enough columns, or it falls back to plain order: pattern 1 needs two, pattern
  // 3 three and pattern 2 four.
  if ((pattern == 1 && lo == hi) || (pattern == 2 && hi < lo + 3) || (pattern == 3 && hi < lo + 2)) pattern = 0;
  switch (pattern) {
    case 0:
      for (LONG c = firstColumn;; c += direction) {
        order.push_back(c);
        // Tested after the push, so the last column is included and a single column gives one
        // entry.
        if (c == lastColumn) break;
      }
      break;
    case 1:
      order = {lo, hi};
      break;
    case 2:
      // Columns 2 to 7 give 2, 3, 4, 7 forward and 7, 6, 2, 5 in reverse.
      order = direction > 0 ? std::vector<LONG>{lo, lo + 1, lo + 2, hi} : std::vector<LONG>{hi, hi - 1, lo, hi - 2};
      break;
    case 3:
      // Columns 2 to 7 give 2, 3, 7 forward and 7, 2, 6 in reverse.
      order = direction > 0 ? std::vector<LONG>{lo, lo + 1, hi} : std::vector<LONG>{hi, lo, hi - 1};
      break;
    default:
      break;
  }
  bool first = true;
  for (LONG c : order) {
    // The first column is tried even when all roles are filled, and then replaces the selected
    // one. After that the loop stops at the last role: with two empty roles, only the first two of
    // five columns are taken.
    if (!first && m_nFilledRoles >= m_pGuru->GetMaxColumns()) break;
    AssignColumnToRole(c, firstRow, lastRow);
    first = false;
  }
  RefreshPage();
  if (CWnd* finish = GetDlgItem(IDOK)) finish->SetFocus();
}

// ---------------------------------------------------------------------------

LRESULT KBaseWizardDialog::OnDrawItemMessage(WPARAM id, LPARAM lParam) {
  auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  // Only the picture is drawn here; other controls get the default handling.
  if (id != kPicture || !item) return Default();
  RECT area = item->rcItem;
  ::FillRect(item->hDC, &area, ::GetSysColorBrush(COLOR_BTNFACE));
  // The catalogue's pictures are made at the display's scale; resource
  // bitmaps have a magenta background.
  if (CatalogIsPictureBitmap(m_hPagePicture))
    CatalogDrawPicture(item->hDC, &area, m_hPagePicture);
  else if (m_hPagePicture)
    DrawTransparentBitmapCentered(item->hDC, &area, m_hPagePicture, RGB(255, 0, 255));
  return TRUE;
}
