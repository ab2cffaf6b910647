#include "equations/KFitWizard.h"

#include <algorithm>
#include <cmath>

#include "equations/KFitCurve.h"
#include "equations/KFitGuru.h"
#include "equations/KFitDocItem.h"
#include "equations/KNonLinearFit.h"
#include "foundation/Bitmaps.h"
#include "foundation/KDataTable.h"
#include "notebook/KItemView.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxdlgs.h"
#include "platform/controls/commctrl.h"
#include "platform/gdi/gdi.h"

namespace {

// The page controls, hidden before each layout shows its own.
constexpr int kPageControls[] = {
    KFitWizard::kTitle,      KFitWizard::kInstruction, KFitWizard::kPrompt1,    KFitWizard::kPrompt2,
    KFitWizard::kPrompt3,    KFitWizard::kFirstCombo,  KFitWizard::kSecondCombo, KFitWizard::kColumnList,
    KFitWizard::kCheckList,  KFitWizard::kResultsEdit, KFitWizard::kCheck1,      KFitWizard::kCheck2,
    KFitWizard::kCheck3,     KFitWizard::kButton1,     KFitWizard::kButton2,     KFitWizard::kButton3,
    KFitWizard::kButton4,    KFitWizard::kPicture};

// The four button places of the right-hand column.
constexpr int kButtonTop[] = {7, 24, 52, 69};

UINT gDialogKey = platform::DialogKeyMessage();

}  // namespace

BEGIN_MESSAGE_MAP(KFitWizard, CDialog)
  ON_BN_CLICKED(kNext, &KFitWizard::OnNext)
  ON_BN_CLICKED(kBack, &KFitWizard::OnBack)
  ON_BN_CLICKED(kButton1, &KFitWizard::OnButton1)
  ON_BN_CLICKED(kButton2, &KFitWizard::OnButton2)
  ON_BN_CLICKED(kButton3, &KFitWizard::OnButton3)
  ON_BN_CLICKED(kButton4, &KFitWizard::OnButton4)
  ON_BN_CLICKED(kCheck1, &KFitWizard::OnChecksChanged)
  ON_BN_CLICKED(kCheck2, &KFitWizard::OnChecksChanged)
  ON_BN_CLICKED(kCheck3, &KFitWizard::OnChecksChanged)
  ON_CBN_SELENDOK(kFirstCombo, &KFitWizard::OnFirstComboSelEndOk)
  ON_CBN_KILLFOCUS(kFirstCombo, &KFitWizard::OnFirstComboKillFocus)
  ON_REGISTERED_MESSAGE(gDialogKey, &KFitWizard::OnDialogKey)
  ON_LBN_SELCHANGE(kColumnList, &KFitWizard::OnColumnListSelChange)
  ON_LBN_SELCHANGE(kCheckList, &KFitWizard::OnResultListSelChange)
  ON_CONTROL(CLBN_CHKCHANGE, kCheckList, &KFitWizard::OnResultCheckChange)
  ON_WM_PAINT()
  ON_CBN_SELENDOK(kSecondCombo, &KFitWizard::OnDatasetTypeChange)
END_MESSAGE_MAP()

KFitWizard::KFitWizard(KFitGuru* guru) : m_pGuru(guru) {}

KFitWizard::~KFitWizard() {
  if (m_pGuru && m_pGuru->GetFitWizard() == this) m_pGuru->SetFitWizard(nullptr);
  if (m_hPageBitmap) ::DeleteObject(m_hPageBitmap);
}

void KFitWizard::LoadPageBitmap(UINT id) {
  if (id == m_nPageBitmapId) return;
  if (m_hPageBitmap) ::DeleteObject(m_hPageBitmap);
  m_hPageBitmap = nullptr;
  m_nPageBitmapId = id;
  if (!id) return;
  m_hPageBitmap = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
  if (!m_hPageBitmap || !RecolorToolbarBitmap(m_hPageBitmap)) {
    if (m_hPageBitmap) ::DeleteObject(m_hPageBitmap);
    m_hPageBitmap = nullptr;
    AfxMessageBox("Error loading bitmap.", MB_OK);
  }
}

BOOL KFitWizard::CreateWizard() { return m_pGuru && Create(kTemplateId, nullptr); }

BOOL KFitWizard::OnInitDialog() {
  CDialog::OnInitDialog();
  m_pGuru->SetFitWizard(this);
  SetWindowText(m_pGuru->GetTitle().c_str());
  // The window is wider than its template: the button column on the right.
  // The size is the client area's: the caption and frame come around it.
  RECT r{0, 0, 317, 120};
  MapDialogRect(m_hWnd, &r);
  ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
  ::MoveWindow(m_hWnd, 0, 0, r.right - r.left, r.bottom - r.top, FALSE);
  // At its full size the window stands over the middle of the main window,
  // as the other dialogs do (or of the screen when there is none).
  CWnd* main = AfxGetMainWnd();
  CenterWindow(main && main->GetSafeHwnd() && main != this ? main : nullptr);
  SendDlgItemMessageA(m_hWnd, kCheckList, LBCM_SETCHECKSTYLE, BS_AUTOCHECKBOX, 0);
  const int page = m_pGuru->GetPage();
  if (page && m_pGuru->PreparePage(page)) ShowPage(page);
  TakeInitialSelection();
  return TRUE;
}

bool KFitWizard::ViewsOf(CView* view, CView** data, CView** page) {
  auto* pickee = dynamic_cast<KPickeeView*>(view);
  if (!pickee) return false;
  if (pickee->IsPageView()) {
    *data = pickee->GetDataView();
    *page = view;
  } else if (pickee->GetDataTable()) {
    *data = view;
    *page = nullptr;
  } else {
    return false;
  }
  return true;
}

void KFitWizard::StartOn(CView* view) {
  CView* data = nullptr;
  CView* page = nullptr;
  if (ViewsOf(view, &data, &page)) UseViews(data, page);
}

void KFitWizard::TakeInitialSelection() {
  if (!m_bInitialPickPending || !m_hWnd || m_pGuru->GetPage() != KFitGuru::kPageVariables) return;
  m_bInitialPickPending = false;
  if (!m_pGuru->TakesInitialSelection()) return;
  SendDlgItemMessageA(m_hWnd, kColumnList, LB_SETCURSEL, 0, 0);
  PickSheetSelection();
}

void KFitWizard::ShowPage(int page) {
  m_pGuru->OnPageChanged(page);
  m_nLayout = m_pGuru->GetPageLayout(m_pGuru->GetPage());
  LayoutPage();
  FillPage();
  const LRESULT row = SendDlgItemMessageA(m_hWnd, kColumnList, LB_GETCURSEL, 0, 0);
  m_nPictureIndex = row < 0 ? 0 : static_cast<int>(row) + 1;
  RefreshPage();
  // The keyboard does not stay on a control the new page hid or greyed.
  platform::KeepDialogFocusUsable(m_hWnd);
}

void KFitWizard::GoToPage(int page) {
  if (m_bChanging) {
    m_nPending = page;
    return;
  }
  m_bChanging = true;
  while (page) {
    if (m_pGuru->PreparePage(page)) {
      ReadPage();
      ShowPage(page);
    }
    page = m_nPending;
    m_nPending = 0;
  }
  m_bChanging = false;
}

void KFitWizard::ChangePage(int direction) {
  if (direction == 1 || direction == -1) {
    ReadPage();
    direction = direction == 1 ? m_pGuru->NextPage() : m_pGuru->PreviousPage();
  }
  if (direction) GoToPage(direction);
  TakeInitialSelection();
}

void KFitWizard::Place(int id, int left, int top, int right, int bottom, const char* text) {
  HWND control = ::GetDlgItem(m_hWnd, id);
  if (!control) return;
  RECT r{left, top, right, bottom};
  MapDialogRect(m_hWnd, &r);
  ::MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  if (text) SetDlgItemText(id, text);
  ::ShowWindow(control, SW_SHOW);
}

void KFitWizard::LayoutPage() {
  // The picture control stays hidden: the window draws the page's bitmap
  // and the item's picture in its place, which the control would cover.
  for (int id : kPageControls)
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(control, SW_HIDE);
  Place(kTitle, 9, 10, 142, 20);
  // Tab goes as the page reads: on the graph page the combo follows "Add
  // curve to", whose graph it is; elsewhere it leads the page's controls.
  if (HWND combo = ::GetDlgItem(m_hWnd, kFirstCombo))
    ::SetWindowPos(combo, ::GetDlgItem(m_hWnd, m_nLayout == 15 ? kCheck1 : kPrompt3), 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The page's buttons are wide enough for "Edit Code..." and "Save As..."
  // with the margins of a desktop button, and Finish below them lines up.
  auto buttons = [&](const char* const (&texts)[4], int count) {
    for (int i = 0; i < count; ++i) Place(kButton1 + i, 262, kButtonTop[i], 312, kButtonTop[i] + 14, texts[i]);
  };
  switch (m_nLayout) {
    case 12: {
      static const char* const texts[4] = {"&Browse...", "&Open", "", ""};
      buttons(texts, 2);
      Place(kPrompt1, 166, 3, 256, 11);
      Place(kFirstCombo, 166, 13, 256, 86);
      break;
    }
    case 13:
    case 7: {
      static const char* const equation[4] = {"&Save", "Save &As...", "Ne&w...", "&Edit Code..."};
      static const char* const variables[4] = {"&Save", "Save &As...", "&Options...", "&Edit Code..."};
      buttons(m_nLayout == 13 ? equation : variables, 4);
      Place(kPrompt1, 166, 3, 256, 11);
      Place(kPrompt2, 166, 29, 256, 37);
      Place(kFirstCombo, 166, 13, 256, 86);
      if (m_nLayout == 13) {
        // The equation names are long: the list and its label reach left
        // to the picture and the list right to the buttons.
        Place(kPrompt2, 121, 29, 256, 37);
        Place(kColumnList, 121, 39, 258, 93);
      } else {
        Place(kColumnList, 165, 39, 256, 77);
        // "Data From" takes a little of the free room left of the list's edge.
        Place(kPrompt3, 158, 83, 200, 91);
        Place(kSecondCombo, 200, 81, 256, 154);
      }
      break;
    }
    case 9:
      // The fit's messages wrap left of the two buttons, never under them.
      Place(kTitle, 9, 5, 230, 30);
      Place(kInstruction, 9, 30, 230, 42);
      Place(kButton1, 236, 7, 312, 21, "&More Iterations");
      Place(kButton2, 236, 24, 312, 38, "&View Constraints...");
      Place(kResultsEdit, 5, 43, 312, 95);
      {
        // The parameter table's columns stand under their headings.
        static const int kStops[] = {58, 100, 140, 185};
        SendDlgItemMessageA(m_hWnd, kResultsEdit, EM_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(kStops));
      }
      break;
    case 10: {
      Place(kPrompt1, 166, 3, 256, 11);
      Place(kPrompt2, 166, 29, 256, 37);
      // The rows name their columns: the list takes the width of the two
      // page buttons this page does not use.
      Place(kCheckList, 166, 39, 312, 72);
      Place(kCheck1, 166, 73, 256, 87, "Report");
      Place(kCheck2, 166, 84, 300, 98, "Add Equation to Notebook");
      static const char* const texts[4] = {"&Save", "Save &As...", "", ""};
      buttons(texts, 2);
      Place(kFirstCombo, 166, 13, 256, 86);
      break;
    }
    case 15:
      // "Create a new results graph and worksheet" needs the room up to the
      // check boxes.
      Place(kTitle, 9, 10, 165, 20);
      Place(kCheck1, 166, 13, 226, 27, "Add curve to");
      Place(kFirstCombo, 226, 13, 312, 86);
      Place(kCheck2, 166, 27, 256, 41, "Create new graph");
      Place(kCheck3, 166, 41, 256, 55, "Extend fit to axes");
      break;
    case 8: break;
    default:
      // The instruction stands right of the page's picture, clear of its
      // right edge; the column choices take the room of the page buttons
      // this page does not use.
      Place(kInstruction, 120, 20, 192, 90);
      Place(kPrompt1, 196, 3, 312, 11);
      Place(kPrompt2, 196, 29, 312, 37);
      Place(kFirstCombo, 196, 13, 312, 86);
      Place(kColumnList, 196, 39, 312, 93);
      break;
  }
  // The fit page's texts reach under its buttons: the texts go under the
  // last button, which leaves the buttons on top and the keys' order as the
  // page reads, the buttons of the right-hand column before the results.
  HWND after = ::GetDlgItem(m_hWnd, kButton4);
  for (int id : {kTitle, kInstruction, kResultsEdit})
    if (HWND text = ::GetDlgItem(m_hWnd, id); text && after) {
      ::SetWindowPos(text, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = text;
    }
}

void KFitWizard::FillList(int id, UINT reset, UINT add, UINT select, const std::vector<std::string>& items,
                          int selected) {
  SendDlgItemMessageA(m_hWnd, id, reset, 0, 0);
  for (const std::string& item : items) SendDlgItemMessageA(m_hWnd, id, add, 0, reinterpret_cast<LPARAM>(item.c_str()));
  SendDlgItemMessageA(m_hWnd, id, select, static_cast<WPARAM>(selected), 0);
}

std::string KFitWizard::SelectedText(int id, UINT getSel, UINT getLength, UINT getText) {
  return ItemTextAt(id, SendDlgItemMessageA(m_hWnd, id, getSel, 0, 0), getLength, getText);
}

std::string KFitWizard::ItemTextAt(int id, LRESULT at, UINT getLength, UINT getText) {
  if (at < 0) return {};
  const LRESULT length = SendDlgItemMessageA(m_hWnd, id, getLength, static_cast<WPARAM>(at), 0);
  if (length < 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendDlgItemMessageA(m_hWnd, id, getText, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

namespace {

int IndexOf(const std::vector<std::string>& items, const std::string& item) {
  const auto at = std::find(items.begin(), items.end(), item);
  return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}

// The rows of a roles list: the page's roles up to the most its data takes,
// then the role to fill next while there is room for one.
std::vector<std::string> RoleRows(KFitGuru& g, std::vector<std::string> roles) {
  const int most = g.GetMaxColumns();
  if (most > 0 && roles.size() > static_cast<size_t>(most)) roles.resize(static_cast<size_t>(most));
  if (most <= 0 || roles.size() < static_cast<size_t>(most)) roles.push_back(g.GetRoleName(static_cast<int>(roles.size()) + 1));
  return roles;
}

constexpr const char* kNoEquationsNote = "Your current Library section contains no equations.";

// The text's words in lines that each fit the control's client width in its
// font (a word wider than that stands alone on its line).
std::vector<std::string> WrapToControl(HWND control, const std::string& text) {
  RECT client{};
  if (!control || !::GetClientRect(control, &client)) return {text};
  const int width = client.right - client.left - 4;
  HDC dc = ::GetDC(control);
  if (!dc) return {text};
  HGDIOBJ former = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)));
  auto fits = [&](const std::string& line) {
    SIZE size{};
    ::GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
    return size.cx <= width;
  };
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t blank = text.find(' ', at);
    const std::string word = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
    at = blank == std::string::npos ? text.size() : blank + 1;
    if (word.empty()) continue;
    const std::string longer = line.empty() ? word : line + " " + word;
    if (line.empty() || fits(longer)) {
      line = longer;
    } else {
      lines.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) lines.push_back(line);
  ::SelectObject(dc, former);
  ::ReleaseDC(control, dc);
  return lines;
}

}  // namespace

void KFitWizard::FillPage() {
  KFitGuru& g = *m_pGuru;
  switch (m_nLayout) {
    case 12: {
      const std::vector<std::string> names = g.FillLibraryCombo();
      FillList(kFirstCombo, CB_RESETCONTENT, CB_ADDSTRING, CB_SETCURSEL, names, g.GetLibrary() ? 0 : -1);
      break;
    }
    case 13: {
      const std::vector<std::string> categories = g.FillCategoryCombo();
      FillList(kFirstCombo, CB_RESETCONTENT, CB_ADDSTRING, CB_SETCURSEL, categories, IndexOf(categories, g.GetCategory()));
      const std::vector<std::string> equations = g.GetCategoryEquations();
      // The note of an empty section is broken into lines that fit the list.
      FillList(kColumnList, LB_RESETCONTENT, LB_ADDSTRING, LB_SETCURSEL,
               equations.empty() ? WrapToControl(::GetDlgItem(m_hWnd, kColumnList), kNoEquationsNote) : equations,
               IndexOf(equations, g.GetEquationName()));
      break;
    }
    case 7: {
      std::vector<std::string> types;
      for (int row : g.ListDatasetTypes()) types.push_back(kCurveFitDatasetTypes[row].name);
      std::vector<int> rows = g.ListDatasetTypes();
      const auto at = std::find(rows.begin(), rows.end(), g.GetDatasetTypeIndex());
      FillList(kSecondCombo, CB_RESETCONTENT, CB_ADDSTRING, CB_SETCURSEL, types,
               at == rows.end() ? -1 : static_cast<int>(at - rows.begin()));
      const std::vector<std::string> roles = RoleRows(g, g.Set(KFitGuru::kSetVariables).labels);
      FillList(kColumnList, LB_RESETCONTENT, LB_ADDSTRING, LB_SETCURSEL, roles, 0);
      SelectRole(static_cast<int>(roles.size()) - 1);
      FillColumnCombo();
      break;
    }
    case 9: SetDlgItemText(kResultsEdit, g.GetParameterTable().c_str()); break;
    case 10: {
      g.InitResultColumns();
      FillColumnCombo();
      const KFitGuru::ColumnSet& results = g.Set(KFitGuru::kSetResults);
      FillList(kCheckList, LB_RESETCONTENT, LB_ADDSTRING, LB_SETCURSEL, results.labels, -1);
      for (size_t i = 0; i < results.labels.size(); ++i) {
        if (i < results.codes.size())
          SendDlgItemMessageA(m_hWnd, kCheckList, LB_SETITEMDATA, i, static_cast<LPARAM>(results.codes[i]));
        SendDlgItemMessageA(m_hWnd, kCheckList, LBCM_SETCHECK, i,
                            g.IsCheckedInSet(KFitGuru::kSetResults, static_cast<int>(i)) ? BST_CHECKED : BST_UNCHECKED);
      }
      SelectResultRow(0);
      ::CheckDlgButton(m_hWnd, kCheck1, g.IsCheckedInSet(KFitGuru::kSetResults, KFitGuru::kCheckReport) ? BST_CHECKED : 0);
      ::CheckDlgButton(m_hWnd, kCheck2, g.IsCheckedInSet(KFitGuru::kSetResults, KFitGuru::kCheckAddEquation) ? BST_CHECKED : 0);
      break;
    }
    case 15: {
      g.InitGraphOptions();
      FillList(kFirstCombo, CB_RESETCONTENT, CB_ADDSTRING, CB_SETCURSEL, g.ListGraphs(), g.GetAddPlotGraphIndex());
      ::CheckDlgButton(m_hWnd, kCheck1, g.IsCheckedInSet(KFitGuru::kSetGraph, KFitGuru::kCheckAddPlot) ? BST_CHECKED : 0);
      ::CheckDlgButton(m_hWnd, kCheck2, g.IsCheckedInSet(KFitGuru::kSetGraph, KFitGuru::kCheckCreateGraph) ? BST_CHECKED : 0);
      ::CheckDlgButton(m_hWnd, kCheck3, g.IsCheckedInSet(KFitGuru::kSetGraph, KFitGuru::kCheckExtendToAxes) ? BST_CHECKED : 0);
      break;
    }
    case 2: {
      g.InitEquationPlotColumns(false);
      FillColumnCombo();
      const std::vector<std::string> roles = RoleRows(g, g.Set(KFitGuru::kSetCurveColumns).labels);
      FillList(kColumnList, LB_RESETCONTENT, LB_ADDSTRING, LB_SETCURSEL, roles, 0);
      SelectRole(static_cast<int>(roles.size()) - 1);
      break;
    }
    default: break;
  }
}

std::string KFitWizard::GetColumnTitle(uint32_t code) const {
  std::string text;
  if (m_nLayout == 7 && m_pDataView && m_pGuru->FormatCodeColumnReference(&text, m_pGuru->GetDataTable(), code))
    return text;
  return m_pGuru->GetPlainColumnTitle(code);
}

void KFitWizard::FillColumnCombo() {
  KFitGuru& g = *m_pGuru;
  m_heldChoice.Drop();
  SendDlgItemMessageA(m_hWnd, kFirstCombo, CB_RESETCONTENT, 0, 0);
  auto add = [&](const std::string& text, uint32_t code) {
    if (FindComboCode(code) >= 0) return;
    const LRESULT at = SendDlgItemMessageA(m_hWnd, kFirstCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0) SendDlgItemMessageA(m_hWnd, kFirstCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(code));
  };
  if (m_nLayout == 7) {
    KDataTable* table = g.GetDataTable();
    if (!table || g.GetDatasetTypeIndex() == kDatasetFromCode) return;
    for (LONG c = 0, n = table->GetColumnCount(); c < n; ++c)
      if (table->GetColumnLength(c) > 0) add(g.GetColumnTitle(static_cast<uint32_t>(c)), static_cast<uint32_t>(c));
    return;
  }
  add("First Empty", kFirstEmptyCode);
  const KFitGuru::ColumnSet& set = g.Set(m_nLayout == 10 ? KFitGuru::kSetResults : KFitGuru::kSetCurveColumns);
  for (size_t i = 0; i < set.codes.size() && i < set.labels.size(); ++i) {
    if (set.codes[i] >= kNewColumnCode) continue;
    const std::string& label = set.labels[i];
    const size_t colon = label.find(": ");
    add(colon == std::string::npos ? label : label.substr(colon + 2), set.codes[i]);
  }
}

int KFitWizard::FindComboCode(uint32_t code) const {
  const LRESULT n = SendDlgItemMessageA(m_hWnd, kFirstCombo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i)
    if (static_cast<uint32_t>(SendDlgItemMessageA(m_hWnd, kFirstCombo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == code)
      return static_cast<int>(i);
  return -1;
}

void KFitWizard::SelectResultRow(int row) {
  SendDlgItemMessageA(m_hWnd, kCheckList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  OnResultListSelChange();
}

void KFitWizard::OnResultListSelChange() {
  if (m_nLayout != 10) return;
  const LRESULT row = SendDlgItemMessageA(m_hWnd, kCheckList, LB_GETCURSEL, 0, 0);
  if (row < 0) return;
  const auto code = static_cast<uint32_t>(SendDlgItemMessageA(m_hWnd, kCheckList, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  m_heldChoice.Drop();
  SendDlgItemMessageA(m_hWnd, kFirstCombo, CB_SETCURSEL, static_cast<WPARAM>(FindComboCode(code)), 0);
}

void KFitWizard::OnDatasetTypeChange() {
  if (m_nLayout != 7) return;
  ReadPage();
  FillPage();
  RefreshPage();
}

void KFitWizard::OnResultCheckChange() {
  if (m_nLayout != 10) return;
  ReadPage();
  RefreshPage();
}

void KFitWizard::ReadResultList() {
  KFitGuru& g = *m_pGuru;
  const LRESULT rows = SendDlgItemMessageA(m_hWnd, kCheckList, LB_GETCOUNT, 0, 0);
  for (LRESULT r = 0; r < rows && r < 3; ++r) {
    const int row = static_cast<int>(r);
    const auto code = static_cast<uint32_t>(SendDlgItemMessageA(m_hWnd, kCheckList, LB_GETITEMDATA, static_cast<WPARAM>(r), 0));
    g.AssignColumn(row, code, ItemTextAt(kCheckList, r, LB_GETTEXTLEN, LB_GETTEXT));
    g.SetCheck(row, SendDlgItemMessageA(m_hWnd, kCheckList, LBCM_GETCHECK, static_cast<WPARAM>(r), 0) == BST_CHECKED);
  }
}

void KFitWizard::ReadPage() {
  KFitGuru& g = *m_pGuru;
  const int former = g.GetColumnSetNumber();
  if (m_nLayout == 7) {
    // The type is taken by its name: a list the guru gives shorter meanwhile
    // (an equation that does not parse offers only From Code) leaves the
    // type the combo box shows as it is.
    const std::string chosen = SelectedText(kSecondCombo, CB_GETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT);
    for (int type : g.ListDatasetTypes())
      if (!chosen.empty() && chosen == kCurveFitDatasetTypes[type].name) g.SetDatasetTypeIndex(type);
  } else if (m_nLayout == 10) {
    g.SelectColumnSet(KFitGuru::kSetResults);
    ReadResultList();
    g.SetCheck(KFitGuru::kCheckReport, ::IsDlgButtonChecked(m_hWnd, kCheck1) == BST_CHECKED);
    g.SetCheck(KFitGuru::kCheckAddEquation, ::IsDlgButtonChecked(m_hWnd, kCheck2) == BST_CHECKED);
  } else if (m_nLayout == 15) {
    g.SelectColumnSet(KFitGuru::kSetGraph);
    // An "Add curve to" that cannot act keeps the choice made before.
    if (CanAddCurve()) g.SetCheck(KFitGuru::kCheckAddPlot, ::IsDlgButtonChecked(m_hWnd, kCheck1) == BST_CHECKED);
    g.SetCheck(KFitGuru::kCheckCreateGraph, ::IsDlgButtonChecked(m_hWnd, kCheck2) == BST_CHECKED);
    g.SetCheck(KFitGuru::kCheckExtendToAxes, ::IsDlgButtonChecked(m_hWnd, kCheck3) == BST_CHECKED);
  }
  g.SelectColumnSet(former);
}

void KFitWizard::LoadPicture() {
  m_pPicture = std::make_unique<CDIB>();
  m_pSharpPicture.reset();
  if (!m_pGuru->SelectPicture(*m_pPicture, m_nPictureIndex)) m_pPicture.reset();
  // On a display of more pixels a unit, a standard equation's picture is
  // drawn again with them rather than enlarged.
  const int scale = static_cast<int>(std::ceil(platform::DisplayScale() - 1e-6));
  KFitDocItem* item = m_pGuru->GetEquationItem();
  if (m_pPicture && m_nLayout == 13 && scale > 1 && item) {
    auto sharp = std::make_unique<CDIB>();
    if (item->GetSharpPicture(scale, *sharp)) m_pSharpPicture = std::move(sharp);
  }
}

void KFitWizard::OnPaint() {
  CPaintDC dc(this);
  // The page's bitmap centred in (0, 0, w + 35, h + 60), the item's picture
  // over it.
  if (m_hPageBitmap) DrawTransparentBitmap(dc.m_hDC, m_hPageBitmap, 35 / 2, 60 / 2, RGB(255, 0, 255));
  if (m_pPicture && (m_nLayout == 7 || m_nLayout == 8 || m_nLayout == 13)) {
    // The picture has the window units' pixels: on a surface of more pixels
    // it is enlarged smoothly, not in blocks, unless it was drawn again for
    // them.
    const int mode = ::SetStretchBltMode(dc.m_hDC, HALFTONE);
    const BITMAPINFOHEADER& size = m_pPicture->GetInfo()->bmiHeader;
    if (m_pSharpPicture) m_pSharpPicture->Draw(dc.m_hDC, 21, 33, size.biWidth, size.biHeight);
    else m_pPicture->Draw(dc.m_hDC, 21, 33);
    if (mode) ::SetStretchBltMode(dc.m_hDC, mode);
  }
}

void KFitWizard::RefreshPage() {
  KFitGuru& g = *m_pGuru;
  if (m_nLayout == 7 || m_nLayout == 13) {
    LoadPicture();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  const bool newGraph = m_nLayout == 15 && ::IsDlgButtonChecked(m_hWnd, kCheck2) == BST_CHECKED;
  SetDlgItemText(kTitle, g.GetPageTitle(m_nLayout == 7 ? m_nPictureIndex : newGraph).c_str());
  const UINT bitmap = g.GetPageBitmap(newGraph);
  if (bitmap != m_nPageBitmapId) {
    LoadPageBitmap(bitmap);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  SetDlgItemText(kInstruction, g.GetInstruction().c_str());
  const std::vector<std::string> prompts = g.GetPrompts();
  for (int i = 0; i < 3; ++i)
    SetDlgItemText(kPrompt1 + i, static_cast<size_t>(i) < prompts.size() ? prompts[static_cast<size_t>(i)].c_str() : "");
  auto enable = [&](int id, bool on) {
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, on);
  };
  enable(kNext, g.NextPage() != 0);
  enable(kBack, g.PreviousPage() != 0);
  const bool canFinish = g.CanFinish();
  enable(IDOK, canFinish);
  // Return goes on to the next page while the wizard cannot finish yet.
  ::SendMessageA(m_hWnd, DM_SETDEFID, canFinish || g.NextPage() == 0 ? IDOK : kNext, 0);
  enable(kButton1, g.IsFirstButtonEnabled());
  enable(kButton2, g.IsSecondButtonEnabled());
  // The graph page's choices do nothing until a graph builder is installed;
  // with no graph to add to, "Add curve to" shows unticked and the graph
  // combo is off.
  const bool graphs = m_nLayout != 15 || GetFitGraphBuilder() != nullptr;
  const bool addCurve = m_nLayout != 15 || CanAddCurve();
  if (m_nLayout == 15) {
    const bool ticked = addCurve && g.IsCheckedInSet(KFitGuru::kSetGraph, KFitGuru::kCheckAddPlot);
    ::CheckDlgButton(m_hWnd, kCheck1, ticked ? BST_CHECKED : BST_UNCHECKED);
  }
  enable(kCheck1, g.IsThirdButtonEnabled() && addCurve);
  enable(kCheck2, graphs);
  enable(kFirstCombo, m_nLayout == 7 ? g.IsFourthButtonEnabled() : addCurve);
  enable(kSecondCombo, g.IsSecondComboEnabled());
  const bool list = g.IsColumnListEnabled();
  enable(kColumnList, list);
  if (!list) SendDlgItemMessageA(m_hWnd, kColumnList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // A focus lost to nothing or left on a control just disabled goes to Next
  // (or, when that is disabled, Finish or Back), so that the keyboard keeps
  // working; a focus in the worksheet stays there.
  HWND focus = ::GetFocus();
  HWND control = focus;
  while (control && ::GetParent(control) && ::GetParent(control) != m_hWnd) control = ::GetParent(control);
  const bool ours = focus == m_hWnd || (control && ::GetParent(control) == m_hWnd);
  if ((!focus && ::GetActiveWindow() == m_hWnd) || (ours && (focus == m_hWnd || !::IsWindowEnabled(control)))) {
    FocusForward();
  }
}

bool KFitWizard::CanAddCurve() const {
  return !m_pGuru->ListGraphs().empty();
}

void KFitWizard::FocusForward() {
  for (int id : {static_cast<int>(kNext), static_cast<int>(IDOK), static_cast<int>(kBack)}) {
    HWND button = ::GetDlgItem(m_hWnd, id);
    if (button && ::IsWindowEnabled(button)) {
      ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
      return;
    }
  }
}

void KFitWizard::OnButton1() {
  switch (m_pGuru->GetPage()) {
    case KFitGuru::kPageLibrary:
      if (m_pGuru->BrowseLibrary()) FillPage();
      break;
    case KFitGuru::kPageFit: {
      // The fit page prepared again runs the fit again.
      const int page = KFitGuru::kPageFit;
      if (m_pGuru->PreparePage(page)) ShowPage(page);
      break;
    }
    case KFitGuru::kPageVariables:
    case KFitGuru::kPageResults:
    case KFitGuru::kPageEquation: m_pGuru->SaveLibrary(); break;
    default: break;
  }
  RefreshPage();
  FocusForward();
}

void KFitWizard::Refresh() {
  if (!m_hWnd) return;
  FillPage();
  RefreshPage();
}

void KFitWizard::OnButton3() {
  const int page = m_pGuru->GetPage();
  if (page == KFitGuru::kPageVariables || page == KFitGuru::kPageEquation) m_pGuru->ShowOptions();
  if (m_hWnd) RefreshPage();
}

void KFitWizard::OnButton4() {
  const int page = m_pGuru->GetPage();
  if (page == KFitGuru::kPageVariables || page == KFitGuru::kPageEquation) m_pGuru->OnEditCode();
  if (m_hWnd) RefreshPage();
}

void KFitWizard::OnButton2() {
  const int page = m_pGuru->GetPage();
  if (page == KFitGuru::kPageVariables || page == KFitGuru::kPageResults || page == KFitGuru::kPageEquation) {
    CFileDialog dialog(FALSE, "kfl", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Equation Library (*.KFL)|*.kfl|Vennora Notebook (*.KNB)|*.knb||");
    if (dialog.DoModal() == IDOK) m_pGuru->SaveLibraryAs(dialog.GetPathName().GetString());
  } else if (page == KFitGuru::kPageFit) {
    m_pGuru->ShowConstraints();
  } else if (page == KFitGuru::kPageLibrary) {
    m_pGuru->ShowLibrary();
  }
  if (!m_hWnd) return;
  RefreshPage();
  FocusForward();
}

void KFitWizard::OnFirstComboSelEndOk() { m_heldChoice.OnSelEndOk(::GetDlgItem(m_hWnd, kFirstCombo)); }

void KFitWizard::OnFirstComboKillFocus() {
  if (!m_bChanging) m_heldChoice.TakeHeld(false);
}

LRESULT KFitWizard::OnDialogKey(WPARAM, LPARAM lParam) {
  return m_heldChoice.OnDialogKey(::GetDlgItem(m_hWnd, kFirstCombo), lParam);
}

BOOL KFitWizard::DestroyWindow() {
  m_heldChoice.Drop();
  return CDialog::DestroyWindow();
}

void KFitWizard::TakeFirstComboChoice(bool moveFocus) {
  KFitGuru& g = *m_pGuru;
  const std::string chosen = SelectedText(kFirstCombo, CB_GETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT);
  if (m_nLayout == 13 && !chosen.empty()) {
    g.OnCategorySelected(chosen);
    const std::vector<std::string> equations = g.GetCategoryEquations();
    if (!equations.empty()) g.SelectEquation(chosen, equations.front());
    FillPage();
  } else if ((m_nLayout == 2 || m_nLayout == 7 || m_nLayout == 10) && !chosen.empty()) {
    const LRESULT at = SendDlgItemMessageA(m_hWnd, kFirstCombo, CB_GETCURSEL, 0, 0);
    const auto code = static_cast<uint32_t>(SendDlgItemMessageA(m_hWnd, kFirstCombo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    if (m_nLayout == 10) {
      // The selected results row takes the column and keeps its check.
      const LRESULT row = std::max<LRESULT>(SendDlgItemMessageA(m_hWnd, kCheckList, LB_GETCURSEL, 0, 0), 0);
      const LRESULT check = SendDlgItemMessageA(m_hWnd, kCheckList, LBCM_GETCHECK, static_cast<WPARAM>(row), 0);
      const std::string text = g.GetRoleName(static_cast<int>(row) + 1) + chosen;
      SendDlgItemMessageA(m_hWnd, kCheckList, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
      SendDlgItemMessageA(m_hWnd, kCheckList, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.c_str()));
      SendDlgItemMessageA(m_hWnd, kCheckList, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(code));
      SendDlgItemMessageA(m_hWnd, kCheckList, LBCM_SETCHECK, static_cast<WPARAM>(row), check);
      SendDlgItemMessageA(m_hWnd, kCheckList, LB_SETCURSEL, static_cast<WPARAM>(row < 2 ? row + 1 : row), 0);
      ReadPage();
    } else {
      // The selected role takes the column.
      const int row = static_cast<int>(std::max<LRESULT>(SendDlgItemMessageA(m_hWnd, kColumnList, LB_GETCURSEL, 0, 0), 0));
      const KFitGuru::ColumnSet& set = g.CurrentSet();
      if (static_cast<size_t>(row) >= set.codes.size() || set.codes[static_cast<size_t>(row)] != code) {
        if (g.AssignColumn(row, code, g.GetRoleName(row + 1) + chosen)) {
          FillPage();
          SelectRole(row + 1);
          if (HWND list = ::GetDlgItem(m_hWnd, kColumnList); list && moveFocus) ::SetFocus(list);
        }
      }
    }
  } else if (m_nLayout == 15) {
    // "Add curve to": the chosen graph.
    const LRESULT at = SendDlgItemMessageA(m_hWnd, kFirstCombo, CB_GETCURSEL, 0, 0);
    if (at >= 0) g.SetAddPlotGraphIndex(static_cast<int>(at));
  } else if (m_nLayout == 12 && !chosen.empty()) {
    const std::string path = g.FindLibraryPath(chosen);
    if (g.OpenLibrary(path)) {
      g.AddLibraryToRecent(path);
    } else {
      g.RemoveLibraryFromRecent(path);
      g.CloseLibrary();
    }
    FillPage();
  }
  RefreshPage();
}

void KFitWizard::SelectRole(int row) {
  const LRESULT rows = SendDlgItemMessageA(m_hWnd, kColumnList, LB_GETCOUNT, 0, 0);
  row = static_cast<int>(std::min<LRESULT>(row, rows - 1));
  if (row < 0) return;
  SendDlgItemMessageA(m_hWnd, kColumnList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  m_nPictureIndex = row + 1;
}

void KFitWizard::OnColumnListSelChange() {
  const LRESULT row = SendDlgItemMessageA(m_hWnd, kColumnList, LB_GETCURSEL, 0, 0);
  m_nPictureIndex = row < 0 ? 0 : static_cast<int>(row) + 1;
  if (m_nLayout == 7) RefreshPage();
  if (m_nLayout != 13) return;
  const std::string name = SelectedText(kColumnList, LB_GETCURSEL, LB_GETTEXTLEN, LB_GETTEXT);
  // A line of an empty section's note is no equation.
  if (!name.empty() && !m_pGuru->GetCategoryEquations().empty()) m_pGuru->SelectEquation(m_pGuru->GetCategory(), name);
  RefreshPage();
}

void KFitWizard::OnChecksChanged() {
  ReadPage();
  RefreshPage();
}

void KFitWizard::SetHeldByHolder(bool held) {
  m_bHeld = held;
  if (held) gColumnWizard = this;
}

void KFitWizard::OnItemOpened(int entryType, KItem* item) {
  if (entryType != NBE_CURVE_FIT) return;
  if (!m_pGuru->OnItemOpened(dynamic_cast<KFitDocItem*>(item))) return;
  const int page = m_pGuru->GetPage();
  if (page == KFitGuru::kPageLibrary || page == KFitGuru::kPageEquation) {
    FillPage();
    RefreshPage();
  }
}

void KFitWizard::OnNotebookClosing(KNotebookDoc* doc) {
  if (m_pGuru->OnNotebookClosing(doc)) RefreshPage();
}

void KFitWizard::OnNotebookDestroyed(KNotebookDoc* doc) {
  if (m_pGuru->OnNotebookDestroyed(doc)) RefreshPage();
}

namespace {
KSheetSelectionReader gSelectionReader = nullptr;
}  // namespace

void SetSheetSelectionReader(KSheetSelectionReader reader) { gSelectionReader = reader; }

bool ReadWorksheetSelection(CView* view, long* anchorColumn, long* endColumn, long* firstRow, long* lastRow) {
  return view && gSelectionReader && gSelectionReader(view, anchorColumn, endColumn, firstRow, lastRow);
}

void KFitWizard::UseViews(CView* data, CView* page) {
  m_pDataView = data;
  m_pPageView = page;
  auto* pickee = dynamic_cast<KPickeeView*>(data);
  m_pGuru->SwitchDataView(pickee ? pickee->GetDataTable() : nullptr);
  m_pGuru->SetViews(data, page);
}

BOOL KFitWizard::FollowCurrentItem() {
  if (m_bFinishing) return FALSE;
  KNotebookDoc* doc = GetNotebookHost()->GetActiveDocument();
  KItem* item = doc ? doc->GetCurrentItem() : nullptr;
  CView* data = nullptr;
  CView* page = nullptr;
  if (!item || !ViewsOf(item->GetView(), &data, &page)) return FALSE;
  if (data == m_pDataView && page == m_pPageView) return FALSE;
  UseViews(data, page);
  return TRUE;
}

void KFitWizard::OnPickeeViewActivated(CView* view) {
  auto* pickee = dynamic_cast<KPickeeView*>(view);
  if (m_bFinishing || !pickee || view == m_pDataView || view == m_pPageView) return;
  if (pickee->IsPageView()) {
    // A graph page: its worksheet when the page is the current item.
    if (!FollowCurrentItem()) return;
  } else {
    if (!pickee->GetDataTable()) return;
    UseViews(view, nullptr);
  }
  if (m_hWnd) RefreshPage();
}

BOOL KFitWizard::OnPickeeViewClosing(CView* view) {
  if (!view) return FALSE;
  if (view == m_pDataView) {
    UseViews(nullptr, nullptr);
    if (m_hWnd) RefreshPage();
  } else if (view == m_pPageView) {
    UseViews(m_pDataView, nullptr);
    if (m_hWnd) RefreshPage();
  }
  return FALSE;
}

void KFitWizard::PickSheetSelection() {
  if (m_bChanging || m_bBusy || !m_hWnd) return;
  if (m_nLayout == 12 || m_nLayout == 13 ||
      (m_nLayout == 7 && !::IsWindowEnabled(::GetDlgItem(m_hWnd, kColumnList)))) {
    if (FollowCurrentItem() && m_nLayout != 12) Refresh();
    return;
  }
  if (m_nLayout == 7 && FollowCurrentItem()) FillPage();
  if (m_nLayout == 7 && m_pPageView) {
    // Started from a graph page: the roles are the aimed plot's columns, not
    // whatever the worksheet has selected.
    ReadPage();
    if (!m_pGuru->ReadPlotDataSource()) m_pGuru->ValidateDatasetType();
    FillPage();
    RefreshPage();
    return;
  }
  if (!m_pDataView || !gSelectionReader) return;
  if (m_nLayout != 7 && m_nLayout != 2 && m_nLayout != 10) return;
  long anchor = 0, end = 0, top = 0, bottom = 0;
  if (!ReadWorksheetSelection(m_pDataView, &anchor, &end, &top, &bottom)) return;
  if (m_nLayout == 10) {
    PickResultColumns(anchor, end);
    return;
  }
  const LRESULT row = SendDlgItemMessageA(m_hWnd, kColumnList, LB_GETCURSEL, 0, 0);
  ReadPage();
  const int first = row > 0 ? static_cast<int>(row) : 0;
  int next = first;
  if (!m_pGuru->TakeSheetSelection(first, anchor, end, &next)) return;
  FillPage();
  SelectRole(next);
  RefreshPage();
}

void KFitWizard::PostNcDestroy() {
  if (m_pGuru && m_pGuru->GetFitWizard() == this) m_pGuru->SetFitWizard(nullptr);
  if (!m_bHeld) return;
  if (gColumnWizard == this) gColumnWizard = nullptr;
  m_pGuru = nullptr;  // the holder deletes it
  KNonLinearFit::CloseWizard();
  delete this;
}

// While a page change runs (a fit's message may be up) the window stays:
// the change still works on it.
void KFitWizard::OnOK() {
  if (m_bChanging) return;
  m_heldChoice.TakeHeld(false);
  ReadPage();
  // The results are written before the window goes. The graph page, the
  // worksheet and the report they make current would otherwise become the
  // wizard's views halfway: the curve to add would lose its graph page.
  m_bFinishing = true;
  bool finished = false;
  try {
    finished = m_pGuru->Finish();
  } catch (...) {
    m_bFinishing = false;
    throw;
  }
  m_bFinishing = false;
  if (finished) DestroyWindow();
}

void KFitWizard::OnCancel() {
  if (m_bChanging) return;
  if (m_pGuru->CanCancel()) DestroyWindow();
}

void KFitWizard::PickResultColumns(long anchor, long end) {
  KFitGuru& g = *m_pGuru;
  LRESULT row = std::max<LRESULT>(SendDlgItemMessageA(m_hWnd, kCheckList, LB_GETCURSEL, 0, 0), 0);
  const LRESULT rows = std::min<LRESULT>(SendDlgItemMessageA(m_hWnd, kCheckList, LB_GETCOUNT, 0, 0), 3);
  const long step = end >= anchor ? 1 : -1;
  for (long c = anchor; row < rows; c += step) {
    const auto code = static_cast<uint32_t>(c);
    const std::string title = g.GetColumnTitle(code);
    if (FindComboCode(code) < 0) {
      const LRESULT at = SendDlgItemMessageA(m_hWnd, kFirstCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
      SendDlgItemMessageA(m_hWnd, kFirstCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(code));
    }
    const std::string text = g.GetRoleName(static_cast<int>(row) + 1) + title;
    SendDlgItemMessageA(m_hWnd, kCheckList, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    SendDlgItemMessageA(m_hWnd, kCheckList, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.c_str()));
    SendDlgItemMessageA(m_hWnd, kCheckList, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(code));
    SendDlgItemMessageA(m_hWnd, kCheckList, LBCM_SETCHECK, static_cast<WPARAM>(row), BST_CHECKED);
    ++row;
    if (c == end) break;
  }
  SelectResultRow(static_cast<int>(std::min(row, rows - 1)));
  ReadPage();
  RefreshPage();
}
