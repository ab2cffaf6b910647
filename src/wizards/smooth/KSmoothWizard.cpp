/*
 * Drives the dialog side of the smoothing wizard. NewCurveGuru or NewSurfaceGuru creates the guru,
 * Open builds the dialog over it, and FinishGuru runs the Smooth Data dialog with the result. In
 * between, ChangePage reads the controls into the guru, moves on, and lays out and fills the next
 * page. Columns arrive from the worksheet selection, the column combo or the plot selected on a
 * graph page. The guru's vectors are what lasts, since the list controls are rebuilt from them, so
 * a change made in a control has to be read back before the next fill.
 */
#include "wizards/smooth/KSmoothWizard.h"

#include <algorithm>
#include <cstdlib>

#include "engines/catalog/catalog.h"
#include "engines/page/page.h"
#include "foundation/KDataTable.h"
#include "foundation/MessageBox.h"
#include "graph/KPageClientItemView.h"
#include "wizards/smooth/CSmoothDlg.h"
#include "wizards/smooth/KColWizSmoothGuru.h"
#include "worksheet/KDataView.h"

namespace {

// These numbers must equal the ones KColWizSmoothGuru::GetPageLayout returns. A layout without a
// case here would be neither filled nor read.
constexpr int kLayoutGraphColumns = 2;
constexpr int kLayoutSourceColumns = 7;
constexpr int kLayoutResults = 10;
constexpr LONG kTupleRole = 2307;
constexpr LONG kTupleColumn = 2312;
constexpr LONG kManyColumns = 16000;

}  // namespace

// Both check boxes report to OnResultsChanged, which acts on the results layout alone. On the
// graph page their state is picked up when ReadPage next runs.
BEGIN_MESSAGE_MAP(KSmoothWizard, KBaseWizardDialog)
ON_CBN_SELCHANGE(KBaseWizardDialog::kSecondCombo, &KSmoothWizard::OnFormatChange)
ON_CONTROL(CLBN_CHKCHANGE, KBaseWizardDialog::kCheckList, &KSmoothWizard::OnResultsChanged)
ON_BN_CLICKED(KBaseWizardDialog::kCheck1, &KSmoothWizard::OnResultsChanged)
ON_BN_CLICKED(KBaseWizardDialog::kCheck2, &KSmoothWizard::OnResultsChanged)
ON_LBN_SELCHANGE(KBaseWizardDialog::kCheckList, &KSmoothWizard::OnCheckListSelChange)
END_MESSAGE_MAP()

KSmoothWizard::KSmoothWizard(CView* sourceView, KColWizSmoothGuru* guru, KDataView* owningView)
    : KBaseWizardDialog(owningView, guru) {
  auto* page = dynamic_cast<KPageClientItemView*>(sourceView);
  // Has to be set before HasCurrentGraph is called below, because the guru finds the page view
  // through this member of its dialog.
  m_pSecondView = page && page->IsPageView() ? page : nullptr;
  if (!guru) return;
  // Graph check defaults: "Plot to current graph" when started from a page
  // that has a current graph.
  const bool current = guru->HasCurrentGraph();
  // The two checks start as opposites: either the result goes into the current graph or a new one
  // is created.
  guru->plotToCurrentGraph = current ? 1 : 0;
  guru->createNewGraph = current ? 0 : 1;
  if (page) {
    // Passing 0 accepts a plot of either dimension, and the plot then overrules the dimension the
    // guru was created with. A guru made for curves becomes a 3D one when a surface plot is
    // selected.
    int dimension = 0;
    PAGEHANDLE graph = 0, plot = 0, tuple = 0;
    if (SmoothablePlotOfPage(page->GetPage(), &dimension, &graph, &plot, &tuple)) {
      guru->dimension = dimension;
      guru->dataFormat = dimension == 3 ? kSmoothFormatXYZ : kSmoothFormatXY;
    }
  }
}

// Gives null for a missing guru as well as for one of another type, so callers test the result
// once for both.
KColWizSmoothGuru* KSmoothWizard::SmoothGuru() const { return dynamic_cast<KColWizSmoothGuru*>(m_pGuru); }

// Returns null if the guru is of another type or the window cannot be created.
KBaseWizard* KSmoothWizard::Open(KDataView* view, KColWizGuru* guru) {
  auto* smooth = dynamic_cast<KColWizSmoothGuru*>(guru);
  if (!smooth) return nullptr;
  // The guru's pageView carries the starting view from NewGuru to this constructor. It is cleared
  // right after, and Finish sets it anew from the dialog.
  auto* wizard = new KSmoothWizard(smooth->pageView, smooth, view);
  smooth->pageView = nullptr;
  if (!wizard->CreateWizard()) {
    // Detaches the guru before the delete, so the wizard's destructor cannot reach it through
    // m_pGuru and the caller's pointer stays usable.
    wizard->m_pGuru = nullptr;
    delete wizard;
    return nullptr;
  }
  return wizard;
}

namespace {

// Climbs from the starting window through its parents until one belongs to a page view.
// FromHandlePermanent gives null for a window without an MFC object, and the cast then gives null
// too, so the climb just goes on. Without a page window, or without a match, pageView stays null.
KColWizGuru* NewGuru(const KGuruStart& start, int dimension) {
  auto* guru = new KColWizSmoothGuru(dimension);
  // A start from a graph page names its window: the wizard takes the plot.
  // (the page engine's window, inside the page's view).
  for (HWND w = start.pageWindow; w && !guru->pageView; w = ::GetParent(w))
    guru->pageView = dynamic_cast<KPageClientItemView*>(CWnd::FromHandlePermanent(w));
  return guru;
}

}  // namespace

KColWizGuru* KSmoothWizard::NewCurveGuru(const KGuruStart& start) { return NewGuru(start, 2); }
KColWizGuru* KSmoothWizard::NewSurfaceGuru(const KGuruStart& start) { return NewGuru(start, 3); }

// Builds the dialog from the guru's Request, so the guru must have been through Finish by now. The
// dialog is modal, and the guru has to live until DoModal returns.
void KSmoothWizard::FinishGuru(KColWizGuru* guru, KDataView* view) {
  auto* smooth = dynamic_cast<KColWizSmoothGuru*>(guru);
  if (!smooth || !view) return;
  CSmoothDlg dialog(smooth, view);
  dialog.DoModal();
}

BOOL KSmoothWizard::CreateWizard() {
  EnsureSmoothingResources();
  return KBaseWizardDialog::CreateWizard();
}

// Takes the edges of the control in dialog units, not its width and height, and shows it as well.
// An id the dialog does not have is passed over.
void KSmoothWizard::Place(int id, int left, int top, int right, int bottom) {
  HWND control = ::GetDlgItem(m_hWnd, id);
  if (!control) return;
  // MapDialogRect turns dialog units into pixels for the dialog's font. The size is taken after
  // that step: the title's 9 to 142 is 133 units wide, and its pixel width depends on the font.
  RECT r{left, top, right, bottom};
  ::MapDialogRect(m_hWnd, &r);
  ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  ::ShowWindow(control, SW_SHOW);
}

// The right edge of the controls on the right: that of the wizard's
// combos (template 10042), wide enough for the rows at the desktop font.
constexpr int kRight = 290;

void KSmoothWizard::LayoutPage() {
  // The base lays out first, so the positions set below replace its own. Controls that are merely
  // shown keep the place they have.
  KBaseWizardDialog::LayoutPage();
  if (!m_pGuru || !m_hWnd) return;
  Place(kPageTitle, 9, 10, 142, 20);
  ShowControl(kPictureFrame, TRUE);
  switch (GetLayout()) {
    case kLayoutGraphColumns:
      Place(kInstruction, 95, 20, 145, 90);
      ShowControl(kPrompt2, TRUE);
      ShowControl(kColumnCombo, TRUE);
      Place(kColumnList, 166, 39, kRight, 65);
      Place(kCheck1, 166, 71, kRight, 80);
      Place(kCheck2, 166, 84, kRight, 93);
      m_columnList.SetFocus();
      break;
    case kLayoutSourceColumns:
      Place(kInstruction, 95, 20, 145, 90);
      ShowControl(kPrompt2, TRUE);
      Place(kPrompt3, 166, 83, 200, 91);
      ShowControl(kColumnCombo, TRUE);
      Place(kColumnList, 166, 39, kRight, 77);
      // For a drop-down combo Windows counts the opened list in the height, so most of the 73
      // units from 81 to 154 are room for the list and do not cover the dialog while it is closed.
      Place(kSecondCombo, 200, 81, kRight, 154);
      m_columnCombo.SetFocus();
      break;
    case kLayoutResults:
      ShowControl(kPrompt2, TRUE);
      ShowControl(kColumnCombo, TRUE);
      Place(kCheckList, 166, 39, kRight, 72);
      Place(kCheck1, 166, 73, kRight, 87);
      m_columnCombo.SetFocus();
      break;
    default:
      break;
  }
}

// Fills the controls from the guru for the current layout. It overwrites what they show, so
// anything changed in them must have gone through ReadPage or ReadColumnList before.
void KSmoothWizard::FillPage() {
  KColWizSmoothGuru* guru = SmoothGuru();
  if (!guru) return;
  switch (GetLayout()) {
    case kLayoutResults:
      guru->FillColumnCombo(&m_columnCombo);
      guru->FillFirstCheck(&m_check1);
      guru->FillCheckList(&m_checkList);
      m_checkList.SetCurSel(0);
      break;
    case kLayoutSourceColumns:
      guru->FillSecondCombo(&m_secondCombo);
      guru->FillColumnCombo(&m_columnCombo);
      guru->FillColumnList(&m_columnList);
      // Comes after FillColumnList, which resets the list and would remove the empty slot again.
      AppendEmptyRole();
      break;
    case kLayoutGraphColumns:
      // The default rows must exist first, because the combo and the list below are both filled
      // from them.
      guru->MakeDefaultGraphRows();
      guru->FillColumnCombo(&m_columnCombo);
      guru->FillColumnList(&m_columnList);
      guru->FillFirstCheck(&m_check1);
      guru->FillSecondCheck(&m_check2);
      AppendEmptyRole();
      break;
    default:
      break;
  }
  m_nHelpContext = guru->GetHelpContext();
}

// Counterpart of FillPage. The guru's readers choose their target by the current page, so this has
// to run while the page shown is still the current one.
void KSmoothWizard::ReadPage() {
  KColWizSmoothGuru* guru = SmoothGuru();
  if (!guru) return;
  switch (GetLayout()) {
    case kLayoutGraphColumns:
      guru->ReadColumnList(&m_columnList);
      guru->ReadFirstCheck(&m_check1);
      guru->ReadSecondCheck(&m_check2);
      break;
    case kLayoutSourceColumns:
      guru->ReadSecondCombo(&m_secondCombo);
      guru->ReadColumnList(&m_columnList);
      break;
    case kLayoutResults:
      guru->ReadCheckList(&m_checkList);
      guru->ReadFirstCheck(&m_check1);
      break;
    default:
      break;
  }
}

void KSmoothWizard::RefreshPage() {
  KBaseWizardDialog::RefreshPage();
  // The source page's prompt names the selected role.
  if (!m_pGuru || !m_hWnd || GetLayout() != kLayoutSourceColumns) return;
  // With no row selected GetCurSel gives -1, which is raised to 0 so that the prompt names the
  // first role.
  m_pGuru->GetPrompts(m_strPrompt1, m_strPrompt2, m_strPrompt3, std::max(m_columnList.GetCurSel(), 0));
  ShowTexts();
}

void KSmoothWizard::ChangePage(int step) {
  if (!m_pGuru) return;
  // Reading comes before MovePage, or the old page's controls would be stored under the new page.
  // Step 0 shows the current page without reading the controls.
  if (step != 0) ReadPage();
  m_pGuru->MovePage(step);
  LayoutPage();
  FillPage();
  RefreshPage();
  platform::KeepDialogFocusUsable(m_hWnd);
  // Runs whenever the source page is shown, also when the user comes back to it.
  if (m_pGuru->GetPage() == kGuruPageSmooth3) TakeInitialSelection();
}

// Writes one role row, with position counted from 0. A position at or past the end appends, so
// rows should be set in ascending order.
void KSmoothWizard::SetRow(int position, LONG code) {
  CString title;
  GetColumnTitle(title, code);
  CString name;
  m_pGuru->GetRoleName(name, position + 1);
  const CString text = name + title;
  if (position >= m_columnList.GetCount()) {
    const int row = m_columnList.AddString(text);
    m_columnList.SetItemData(row, static_cast<DWORD_PTR>(code));
    return;
  }
  // A list box cannot change the text of an item, so the row is deleted and inserted again. Its
  // item data goes with the old row and has to be set once more.
  m_columnList.DeleteString(static_cast<UINT>(position));
  m_columnList.InsertString(position, text);
  m_columnList.SetItemData(position, static_cast<DWORD_PTR>(code));
}

bool KSmoothWizard::TakePlotColumns() {
  KColWizSmoothGuru* guru = SmoothGuru();
  auto* page = dynamic_cast<KPageClientItemView*>(m_pSecondView);
  if (!guru || !page) return false;
  // A copy is passed, as the function takes a pointer it may write to. Being 2 or 3 here, it asks
  // for a plot that fits the guru's dimension.
  int dimension = guru->dimension;
  PAGEHANDLE graph = 0, plot = 0, tuple = 0;
  if (!SmoothablePlotOfPage(page->GetPage(), &dimension, &graph, &plot, &tuple) || !tuple) return false;
  const LONG format = CatalogGetPlotFormat(plot);
  // Pairs each list row with the tuple role it comes from. In the Y format row 0 takes role 2,
  // since there is no X; in XYZ rows 0, 1 and 2 take roles 1, 2 and 3.
  std::vector<std::pair<int, LONG>> roles;  // position, tuple role
  if (format == kSmoothFormatXY)
    roles = {{0, 1}, {1, 2}};
  else if (format == kSmoothFormatY)
    roles = {{0, 2}};
  else if (format == kSmoothFormatXYZ)
    roles = {{0, 1}, {1, 2}, {2, 3}};
  // A plot in another format cannot supply the columns, so the result is directed to a new graph
  // and the caller falls back to the worksheet.
  if (roles.empty()) {
    guru->plotToCurrentGraph = 0;
    guru->createNewGraph = 1;
    return false;
  }
  // The column attribute is read for whichever role is set on the tuple, so the loop changes the
  // role before each read. The former role is saved here and put back afterwards, which leaves the
  // plot as it was.
  const PAGEVALUE previous = PageGetObjectAttribute(tuple, kTupleRole, 0);
  guru->dataFormat = static_cast<int>(format);
  m_columnList.ResetContent();
  for (const auto& [position, role] : roles) {
    PageSetObjectAttribute(tuple, kTupleRole, role);
    SetRow(position, static_cast<LONG>(PageGetObjectAttribute(tuple, kTupleColumn, 0)));
  }
  PageSetObjectAttribute(tuple, kTupleRole, previous);
  guru->ReadColumnList(&m_columnList);
  return true;
}

void KSmoothWizard::PickSheetSelection() {
  KColWizSmoothGuru* guru = SmoothGuru();
  if (!guru || !m_pView || !m_pView->IsActiveDocumentView()) return;
  const int layout = GetLayout();
  if (layout == kLayoutResults) {
    RECT r{};
    if (!m_pView->GetSelection(&r)) return;
    int row = m_checkList.GetCurSel();
    if (row < 0 || row > 1) return;
    int last = row;
    // Walks from the left to the right edge of the selection, backwards if right is smaller, and
    // stops at the second result row. With the first row selected, columns 4 to 9 give 4 and 5,
    // while a selection from 4 down to 3 gives 4 and then 3.
    for (LONG c = r.left; row <= 1; ++row) {
      // The title for the row is read from the combo's selected entry, so a column the combo lacks
      // is added and selected first.
      if (CatalogSelectComboItem(m_columnCombo.GetSafeHwnd(), c) < 0) {
        AddColumnToCombo(&m_columnCombo, c);
        CatalogSelectComboItem(m_columnCombo.GetSafeHwnd(), c);
      }
      if (static_cast<LONG>(m_checkList.GetItemData(row)) != c) {
        CString name, title;
        guru->GetRoleName(name, row + 1);
        m_columnCombo.GetLBText(m_columnCombo.GetCurSel(), title);
        m_checkList.DeleteString(static_cast<UINT>(row));
        m_checkList.InsertString(row, name + title);
        m_checkList.SetItemData(row, static_cast<DWORD_PTR>(c));
      }
      m_checkList.SetCheck(row, BST_CHECKED);
      last = row;
      if (c == r.right) break;
      c += r.right >= r.left ? 1 : -1;
    }
    // Moves on to the row after the last one filled but stays on row 1 at the end. The combo then
    // follows that row, or shows nothing if its code is not a real column.
    const int next = std::min(last + 1, 1);
    m_checkList.SetCurSel(next);
    const LONG code = static_cast<LONG>(m_checkList.GetItemData(next));
    if (code >= 0 && code <= 0x07FFFFFF)
      CatalogSelectComboItem(m_columnCombo.GetSafeHwnd(), code);
    else
      m_columnCombo.SetCurSel(-1);
    ReadPage();
    RefreshPage();
    return;
  }
  if (layout != kLayoutGraphColumns && layout != kLayoutSourceColumns) return;
  auto* page = dynamic_cast<KPageClientItemView*>(m_pSecondView);
  // While the page view is current and this dialog is active, the columns come from the selected
  // plot. If that fails, m_pSecondView is dropped, and later picks use the worksheet selection.
  if (page && page->IsCurrentItemView() && ::GetActiveWindow() == m_hWnd) {
    ReadPage();
    if (TakePlotColumns()) {
      FillPage();
    } else {
      m_pSecondView = nullptr;
    }
    RefreshPage();
    return;
  }
  ReadPage();
  RECT r{};
  m_pView->GetSelection(&r);
  // A single cell is no deliberate choice while the initial pick is pending, so no column is taken
  // from it.
  const bool single = r.left == r.right && r.top == r.bottom;
  if (m_bInitialPickPending && single) {
    RefreshPage();
    return;
  }
  const LONG lo = std::min(r.left, r.right), hi = std::max(r.left, r.right);
  // Asks from a difference of 16000, that is 16001 columns, such as 0 to 16000. Any answer other
  // than No ends the pick without taking columns.
  if (hi - lo >= kManyColumns &&
      ShowMessageBox(m_hWnd, nullptr, kPromptAlways, MB_YESNO, kHelpTopicNone2,
                     static_cast<const char*>(SmoothString(kTooManyColumnsText))) != IDNO) {
    RefreshPage();
    return;
  }
  int position = std::max(m_columnList.GetCurSel(), 0);
  // The empty role slot is not a row of the guru's.
  if (position < m_columnList.GetCount() &&
      static_cast<LONG>(m_columnList.GetItemData(position)) == kColumnUnassigned)
    m_columnList.DeleteString(static_cast<UINT>(position));
  // Fills roles from the selected one onwards until the columns or the roles run out. With three
  // roles and the second selected, columns 5 to 9 put 5 in the second and 6 in the third.
  for (LONG c = lo; c <= hi && position < m_pGuru->GetMaxColumns(); ++c, ++position) SetRow(position, c);
  // Stores the new rows before FillPage rebuilds the list from the guru; otherwise they would be
  // lost.
  m_pGuru->ReadColumnList(&m_columnList);
  FillPage();
  RefreshPage();
}

bool KSmoothWizard::ComboGivesRolesColumns() {
  const int layout = GetLayout();
  return layout == kLayoutGraphColumns || layout == kLayoutSourceColumns || layout == kLayoutResults;
}

void KSmoothWizard::TakeColumnComboChoice(bool moveFocus) {
  // Selecting entries below can bring the dialog back here, so the flag blocks a nested call.
  // Every way out after this point has to clear it.
  if (m_bInComboChange || !m_pGuru) return;
  m_bInComboChange = TRUE;
  // With nothing selected the first entry is shown, but it is not assigned to a role.
  if (m_columnCombo.GetCurSel() < 0) {
    m_columnCombo.SetCurSel(0);
    m_bInComboChange = FALSE;
    return;
  }
  switch (GetLayout()) {
    case kLayoutGraphColumns:
    case kLayoutSourceColumns:
      if (!GiveComboColumnToSelectedRole(moveFocus)) {
        m_bInComboChange = FALSE;
        return;
      }
      break;
    case kLayoutResults: {
      const int row = std::max(m_checkList.GetCurSel(), 0);
      const int sel = m_columnCombo.GetCurSel();
      CString name, title;
      m_pGuru->GetRoleName(name, row + 1);
      m_columnCombo.GetLBText(sel, title);
      // The check mark is lost when the row is deleted, so it is saved here and restored on the
      // new row.
      const int check = m_checkList.GetCheck(row);
      m_checkList.DeleteString(static_cast<UINT>(row));
      m_checkList.InsertString(row, name + title);
      m_checkList.SetItemData(row, m_columnCombo.GetItemData(sel));
      m_checkList.SetCheck(row, check);
      // Selects the second row whichever was changed, so after the first row is set the next
      // choice goes to the second.
      m_checkList.SetCurSel(1);
      if (moveFocus) m_checkList.SetFocus();
      ReadPage();
      break;
    }
    default:
      break;
  }
  RefreshPage();
  m_bInComboChange = FALSE;
}

// The format is read first because it decides how many rows FillColumnList shows. The empty slot
// is added last, as filling resets the list.
void KSmoothWizard::OnFormatChange() {
  KColWizSmoothGuru* guru = SmoothGuru();
  if (!guru) return;
  guru->ReadSecondCombo(&m_secondCombo);
  guru->FillColumnList(&m_columnList);
  AppendEmptyRole();
  RefreshPage();
}

void KSmoothWizard::OnResultsChanged() {
  // The second check and the graph page's use of the first one end here and wait for ReadPage.
  if (GetLayout() != kLayoutResults) return;
  ReadPage();
  RefreshPage();
}

void KSmoothWizard::OnCheckListSelChange() {
  const int row = m_checkList.GetCurSel();
  if (row < 0) return;
  m_heldColumn.Drop();
  // Lets the combo follow the selected row by its column code, so it shows the column that row
  // holds.
  CatalogSelectComboItem(m_columnCombo.GetSafeHwnd(), static_cast<LONG>(m_checkList.GetItemData(row)));
}
