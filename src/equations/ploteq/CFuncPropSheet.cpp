/*
 * Runs the modeless Plot Equation sheet, whose four pages edit one shared KFunctionPlotObj while
 * the sheet's buttons plot or save it. OnSetActive fills a page from the model; ReadControls
 * writes the controls back when a page is left or a button is about to use the model. Recently
 * used equations are kept in the settings, and the first usable one is loaded at the start. Open
 * registers the sheet in gSheet and gModelessPicker, through which closing views and notebooks
 * reach it. The sheet lives on the heap and deletes itself once its window is gone, so nothing may
 * touch it after Close.
 */
#include "equations/ploteq/CFuncPropSheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "equations/KFitDocItem.h"
#include "equations/KFitGuru.h"
#include "equations/KRootFinder.h"
#include "equations/ploteq/CQuickTransforms.h"
#include "equations/ploteq/KFunctionEntry.h"
#include "equations/ploteq/PlotText.h"
#include "equations/ploteq/KFunctionPlotObj.h"
#include "foundation/CDIB.h"
#include "foundation/Settings.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KItemView.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/winbase.h"
#include "platform/gdi/gdi.h"

using namespace plot_text;

namespace {

// Null while no sheet is open; set in Open and cleared by the destructor.
CFuncPropSheet* gSheet = nullptr;

constexpr const char* kNoLibrary =
    "The Regression Library was not found. You must open the Regression Wizard\n and browse for a library before "
    "using this dialog.";
// Command id of the button made in OnInitDialog. OnCommand switches on it, so it must differ from
// IDOK, IDCANCEL and kHelpButton.
constexpr int kAddAs = 3;

// A decimal number that is the whole text.
bool Number(const std::string& text, double& value) {
  // strtod stops at the first character it cannot use: for "12abc" end points at the a, so the
  // answer is false, though value already holds 12. Leading blanks pass; trailing ones do not.
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0';
}

}  // namespace

// --- Pages -----------------------------------------------------------------

std::string KFunctionPlotPage::Text(int id) const {
  // The extra byte is for the terminator GetWindowTextA writes, and the resize cuts it off again.
  // A control that does not exist gives an empty text.
  HWND control = ::GetDlgItem(m_hWnd, id);
  const int n = control ? ::GetWindowTextLengthA(control) : 0;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  if (control) ::GetWindowTextA(control, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

// FALSE keeps the page in front, so a refused entry must be corrected before the user can change
// pages.
BOOL KFunctionPlotPage::OnKillActive() {
  if (!ReadControls()) return FALSE;
  return CPropertyPage::OnKillActive();
}

// The single equation edit 1383 is mapped as a range too, because only the range form passes the
// control's id, which OnEditFocus needs to tell the edits apart.
BEGIN_MESSAGE_MAP(KFunctionPlotDlg, CPropertyPage)
  ON_CONTROL_RANGE(BN_CLICKED, 1317, 1318, &KFunctionPlotDlg::OnDimension)
  ON_CBN_SELCHANGE(1396, &KFunctionPlotDlg::OnNameChosen)
  ON_CONTROL_RANGE(EN_SETFOCUS, 1216, 1217, &KFunctionPlotDlg::OnEditFocus)
  ON_CONTROL_RANGE(EN_SETFOCUS, 1383, 1383, &KFunctionPlotDlg::OnEditFocus)
  ON_CONTROL_RANGE(EN_SETFOCUS, 1406, 1407, &KFunctionPlotDlg::OnEditFocus)
  ON_BN_CLICKED(1415, &KFunctionPlotDlg::OnPalette)
END_MESSAGE_MAP()

namespace {
constexpr const char* kRecentSection = "PlotEquations";
constexpr int kRecentCount = 10;

// Takes one quote off each end, each tested for itself. A text of a single quote becomes empty
// after the first step, which is why the second tests for empty again.
std::string Unquoted(std::string text) {
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  if (!text.empty() && text.back() == '"') text.pop_back();
  return text;
}

// Entry n runs from 1 to 10; part 1 is the name, 2 the section and 3 the library, so the library
// of the second entry is under "FP_2.3". A key that is not there reads as an empty text.
std::string RecentSetting(int n, int part) {
  char key[32], value[1024] = {};
  std::snprintf(key, sizeof key, "FP_%d.%d", n, part);
  GetIniString(kRecentSection, key, "", value, sizeof value);
  return Unquoted(value);
}
}  // namespace

BOOL KFunctionPlotDlg::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Loads an equation into the model, so it runs before the graph's values are taken; the other
  // way round the equation could replace them.
  ReadRecentEquations();
  // Over a graph page the selected graph's kind and ranges come first.
  KFunctionPlotObj& m = *m_pModel;
  if (m.HasGraph()) {
    // Dimension counts the independent variables: a 3D graph (3) means a surface over two, a 2D
    // graph (2) a curve over one. Another answer leaves the dimension alone, but the range is
    // still taken from the graph.
    const int type = m.CheckGraphType();
    if (type == 3) {
      m.Dimension = 2;
      if (m.YVarName.empty()) m.YVarName = "y";
      m.SetXIntervals(15);
      m.SetYIntervals(15);
    } else if (type == 2) {
      m.Dimension = 1;
    }
    m.TakeRangeFromGraph();
  }
  return TRUE;
}

// Collects the stored entries that still open and loads the first. If its library or equation
// fails, the standard library is opened and no entry is selected. Without entries the standard
// library's "Untitled" is loaded, or a new equation made, and that becomes the only entry.
void KFunctionPlotDlg::ReadRecentEquations() {
  KFunctionPlotObj& m = *m_pModel;
  const std::string standard = m.GetStandardLibraryPath();
  for (int n = 1; n <= kRecentCount; ++n) {
    Recent r{RecentSetting(n, 1), RecentSetting(n, 2), RecentSetting(n, 3)};
    // An entry that does not open is left out here, and so vanishes from the settings at the next
    // WriteRecentEquations.
    if (!r.name.empty() && m.OpenEquation(r.library.c_str(), r.name.c_str())) m_recent.push_back(r);
  }
  m_nSelected = -1;
  if (!m_recent.empty()) {
    const Recent& first = m_recent.front();
    if (!m.ChangeLibrary(first.library.c_str())) {
      Tell("Unable to open notebook.");
      m.ChangeLibrary(standard.c_str());
    } else if (!m.SelectEquation(first.name.c_str(), first.section.c_str()) || !m.LoadFromEquation()) {
      Tell("The equation data is invalid");
      m.ChangeLibrary(standard.c_str());
    } else {
      m_nSelected = 0;
    }
  } else {
    m.ChangeLibrary(standard.c_str());
    if (m.SelectEquation("Untitled", nullptr)) {
      if (!m.LoadFromEquation()) Tell("The equation data is invalid");
    } else {
      m.CreateEquation();
    }
    if (!m.GetEquationName().empty()) {
      m_recent.push_back({m.GetEquationName(), m.GetSectionName(), m.GetLibraryPath()});
      m_nSelected = 0;
      WriteRecentEquations();
    }
  }
  // The counts go back through the setters after a load here, in OnNameChosen and in
  // KFitEquationsDlg::OnSelect; keep the pair together wherever another load is added.
  m.SetXIntervals(m.XIntervals);
  m.SetYIntervals(m.YIntervals);
  ShowRecent();
}

// Adds the names in the order of m_recent, because OnNameChosen uses the combo box's row as an
// index into it; a sorting combo box would break that. An m_nSelected of -1 shows no selection.
void KFunctionPlotDlg::ShowRecent() {
  HWND combo = ::GetDlgItem(m_hWnd, 1396);
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const Recent& r : m_recent) ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.name.c_str()));
  ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(m_nSelected), 0);
}

void KFunctionPlotDlg::WriteRecentEquations() {
  // The selected entry is written first, since the next start loads the first one; m_recent itself
  // keeps its order. With A, B and C and C selected, the settings get C, A, B, and entries 4 to 10
  // are written as null.
  std::vector<const Recent*> order;
  if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_recent.size())) order.push_back(&m_recent[static_cast<size_t>(m_nSelected)]);
  for (size_t i = 0; i < m_recent.size() && order.size() < kRecentCount; ++i)
    if (static_cast<int>(i) != m_nSelected) order.push_back(&m_recent[i]);
  char key[32];
  for (int n = 1; n <= kRecentCount; ++n) {
    const Recent* r = n <= static_cast<int>(order.size()) ? order[static_cast<size_t>(n - 1)] : nullptr;
    // Name and section are stored in quotes, which Unquoted takes off again on reading; the
    // library is stored bare.
    const std::string values[3] = {r ? "\"" + r->name + "\"" : "", r ? "\"" + r->section + "\"" : "",
                                   r ? r->library : ""};
    for (int part = 1; part <= 3; ++part) {
      std::snprintf(key, sizeof key, "FP_%d.%d", n, part);
      WriteIniString(kRecentSection, key, r ? values[part - 1].c_str() : nullptr);
    }
  }
}

// An equation already listed, with the same name, section and library, is only selected and keeps
// its place. A new one goes to the front, and with ten entries present the last is dropped first,
// so the list never grows past kRecentCount here.
void KFunctionPlotDlg::RememberEquation() {
  KFunctionPlotObj& m = *m_pModel;
  if (m.GetEquationName().empty()) return;
  const Recent now{m.GetEquationName(), m.GetSectionName(), m.GetLibraryPath()};
  m_nSelected = -1;
  for (size_t i = 0; i < m_recent.size(); ++i)
    if (m_recent[i].name == now.name && m_recent[i].section == now.section && m_recent[i].library == now.library)
      m_nSelected = static_cast<int>(i);
  if (m_nSelected < 0) {
    if (m_recent.size() >= kRecentCount) m_recent.pop_back();
    m_recent.insert(m_recent.begin(), now);
    m_nSelected = 0;
  }
  // Without a window there is no combo box to refill, but the settings are still written.
  if (m_hWnd) ShowRecent();
  WriteRecentEquations();
}

void KFunctionPlotDlg::OnNameChosen() {
  const LRESULT at = ::SendDlgItemMessageA(m_hWnd, 1396, CB_GETCURSEL, 0, 0);
  if (at < 0 || at >= static_cast<LRESULT>(m_recent.size())) return;
  KFunctionPlotObj& m = *m_pModel;
  const Recent r = m_recent[static_cast<size_t>(at)];
  const std::string standard = m.GetStandardLibraryPath();
  bool ok = true;
  // The library is opened only when it differs from the present one; otherwise the test falls
  // straight through to selecting the equation.
  if (r.library != m.GetLibraryPath() && !m.ChangeLibrary(r.library.c_str())) {
    Tell("Unable to open notebook.");
    ok = false;
  } else if (!m.SelectEquation(r.name.c_str(), r.section.c_str()) || !m.LoadFromEquation()) {
    Tell("The equation data is invalid");
    ok = false;
  }
  if (!ok) {
    // After a failure the standard library is opened and no entry stays selected, in m_nSelected
    // as well as in the combo box.
    m.ChangeLibrary(standard.c_str());
    m_nSelected = -1;
    ::SendDlgItemMessageA(m_hWnd, 1396, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return;
  }
  m.SetXIntervals(m.XIntervals);
  m.SetYIntervals(m.YIntervals);
  // Must be set before the settings are written, as the write puts this entry first.
  m_nSelected = static_cast<int>(at);
  WriteRecentEquations();
  FillControls();
  m_pSheet->UpdateTitle();
}

BOOL KFunctionPlotDlg::OnSetActive() {
  // Another page may have chosen a different equation meanwhile, so it joins the list before the
  // controls are filled.
  RememberEquation();
  FillControls();
  return CPropertyPage::OnSetActive();
}

void KFunctionPlotDlg::FillControls() {
  KFunctionPlotObj& m = *m_pModel;
  const bool surface = m.Dimension == 2;
  CheckRadioButton(1317, 1318, surface ? 1318 : 1317);
  // These four belong to the second variable: its name, minimum, maximum and interval count. A
  // curve shows them but does not let them be edited.
  for (int id : {1386, 1216, 1217, 1218}) ::SendDlgItemMessageA(m_hWnd, id, EM_SETREADONLY, !surface, 0);
  SetDlgItemText(1385, m.XVarName.c_str());
  SetDlgItemText(1386, m.YVarName.c_str());
  SetDlgItemText(1406, Fixed(m.GetXMin()).c_str());
  SetDlgItemText(1407, Fixed(m.GetXMax()).c_str());
  SetDlgItemText(1216, Fixed(m.GetYMin()).c_str());
  SetDlgItemText(1217, Fixed(m.GetYMax()).c_str());
  SetDlgItemText(1215, std::to_string(m.XIntervals).c_str());
  SetDlgItemText(1218, std::to_string(m.YIntervals).c_str());
  SetDlgItemText(1383, m.EquationRHS.c_str());
  const bool locked = m.IsProtectedEquation() != 0;
  // A protected equation locks its text and the variable names, while ranges and counts stay open.
  // This loop sets 1386 a second time, so it must repeat the surface test; without it an unlocked
  // curve would get an editable second name.
  for (int id : {1383, 1385, 1386}) ::SendDlgItemMessageA(m_hWnd, id, EM_SETREADONLY, locked || (id == 1386 && !surface), 0);
  for (int id : {1317, 1318}) ::EnableWindow(::GetDlgItem(m_hWnd, id), !locked);
  ::EnableWindow(::GetDlgItem(m_hWnd, 1415), !locked && function_entry::HasFunctionBar());
}

// Shows the Functions bar (every function but "block") at the sheet's
// lower-left corner, or hides it; the page keeps the focus.
void KFunctionPlotDlg::OnPalette() {
  function_entry::ToggleFunctionBar(m_pSheet->m_hWnd, 2);
  ::SetFocus(m_hWnd);
}

bool KFunctionPlotDlg::ReadControls() {
  // A page that has no window has no entries to read, so the model stands as it is.
  if (!m_hWnd) return true;
  KFunctionPlotObj& m = *m_pModel;
  // A range or interval count that is not a number is refused rather than
  // read up to its first stray character ("2,5" is not 2, "100,5" not 100);
  // an empty one is 0. A count must be whole.
  const bool surface = m.Dimension == 2;
  // x minimum, maximum and intervals, then y's.
  const int ids[6] = {1406, 1407, 1215, 1216, 1217, 1218};
  double values[6] = {};
  // The order of ids makes every third value an interval count (i % 3 == 2). A curve stops after
  // three, and the y values left at 0 are not used below.
  for (int i = 0; i < (surface ? 6 : 3); ++i) {
    std::string text = Text(ids[i]);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    const char* fault = nullptr;
    // A blank field skips the conversion and keeps its 0. With surrounding blanks trimmed, " 2.5 "
    // passes as a minimum, but as a count it is refused because its whole part, 2, differs from
    // it.
    if (start < text.size() && !Number(text.substr(start), values[i]))
      fault = "Enter a number.";
    else if (i % 3 == 2 && values[i] != std::trunc(values[i]))
      fault = kBadIntervals;
    if (fault) {
      Tell(fault);
      ::SetFocus(::GetDlgItem(m_hWnd, ids[i]));
      return false;
    }
  }
  // A count beyond a LONG is held at its end, not wrapped round.
  auto count = [](double v) {
    // Converting a double that does not fit the integer type is undefined, so the clamp comes
    // before the cast: with a 32-bit LONG, 3000000000 becomes 2147483647.
    return static_cast<LONG>(std::clamp<double>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
  };
  // The model is written only from here on, after all fields have passed, so a refused entry
  // leaves it unchanged.
  m.EquationRHS = Text(1383);
  m.XVarName = Text(1385);
  // For a curve the model keeps its second name and range, ready for when a surface is chosen
  // again.
  if (surface) m.YVarName = Text(1386);
  m.SetXRange(values[0], values[1]);
  m.SetXIntervals(count(values[2]));
  if (surface) {
    m.SetYRange(values[3], values[4]);
    m.SetYIntervals(count(values[5]));
  }
  return true;
}

// The edit with the focus takes insertions: the range edits a clicked
// column's minimum or maximum in place of their text, the equation the
// palette's functions.
void KFunctionPlotDlg::OnEditFocus(UINT id) {
  const bool minimum = id == 1406 || id == 1216, maximum = id == 1407 || id == 1217;
  const int flags = minimum ? 1 | 8 : maximum ? 2 | 8 : 4;
  // Each range edit is paired with the other end of its own range, 1406 with 1407 and 1216 with
  // 1217; the equation edit has no partner.
  const int partner = id == 1406 ? 1407 : id == 1407 ? 1406 : id == 1216 ? 1217 : id == 1217 ? 1216 : 0;
  function_entry::SetActiveEdit(::GetDlgItem(m_hWnd, static_cast<int>(id)), flags, minimum || maximum,
                                partner ? ::GetDlgItem(m_hWnd, partner) : nullptr);
}

void KFunctionPlotDlg::OnDimension(UINT id) {
  const bool surface = id == 1318;
  for (int edit : {1386, 1216, 1217, 1218}) ::SendDlgItemMessageA(m_hWnd, edit, EM_SETREADONLY, !surface, 0);
  // Written at once rather than in ReadControls, which itself looks at Dimension to decide whether
  // the second variable's fields count.
  m_pModel->Dimension = surface ? 2 : 1;
  // Earlier column choices are dropped, because a curve has two output columns and a surface
  // three, with the function's column in a different row.
  m_pModel->XColumn = m_pModel->YColumn = m_pModel->ZColumn = KFunctionPlotObj::kFirstEmpty;
}

namespace {
// The position is the model's TrigUnit (0 Radians, 1 Degrees, 2 Grads) and the row in the combo
// box, so the order must stay.
constexpr const char* kUnitNames[3] = {"Radians", "Degrees", "Grads"};
}

// The output columns' rows: "x column", then "y column" for a surface, then
// the function's row, named by the next of the three.
namespace {
constexpr const char* kRoleNames[3] = {"x column", "y column", "z column"};
constexpr const char* kFirstEmptyText = "First Empty";
// The value of LBN_SETFOCUS, which a list box sends its parent when it gets the focus.
constexpr WORD kListSetFocus = 4;

// Codes count from 0 and the text from 1, so code 0 reads "Column 1". The first-empty code is
// tested before that, as it is no column number.
std::string ColumnText(uint32_t code) {
  if (code == KFunctionPlotObj::kFirstEmpty) return kFirstEmptyText;
  char text[32];
  std::snprintf(text, sizeof text, "Column %u", code + 1);
  return text;
}

// Cuts the role off a row: in "x column: Column 3" the separator is at 8 and the text from 10 on
// is "Column 3". A row without a separator gives an empty text.
std::string AfterRole(const std::string& row) {
  const size_t at = row.find(": ");
  return at == std::string::npos ? std::string() : row.substr(at + 2);
}
}  // namespace

BEGIN_MESSAGE_MAP(KFuncOptionsPage, CPropertyPage)
  ON_CBN_DROPDOWN(KFuncOptionsPage::kColumns, &KFuncOptionsPage::OnColumnsDropDown)
  ON_CBN_SELCHANGE(KFuncOptionsPage::kColumns, &KFuncOptionsPage::OnColumnChosen)
  ON_CONTROL(kListSetFocus, KFuncOptionsPage::kColumnList, &KFuncOptionsPage::OnColumnListFocus)
END_MESSAGE_MAP()

void KFuncOptionsPage::FillColumnList() {
  KFunctionPlotObj& m = *m_pModel;
  HWND list = ::GetDlgItem(m_hWnd, kColumnList);
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  std::vector<uint32_t> codes{m.XColumn};
  if (m.Dimension == 2) codes.push_back(m.YColumn);
  // The function's code comes last, and names go by position: a curve's ZColumn is the second row
  // and reads "y column", a surface's is the third and reads "z column".
  codes.push_back(m.ZColumn);
  for (size_t i = 0; i < codes.size(); ++i) {
    const std::string row = std::string(kRoleNames[i]) + ": " + ColumnText(codes[i]);
    // The row's item data carries the column code; ReadControls takes the columns from there, and
    // the text is only for show.
    const LRESULT at = ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(codes[i]));
  }
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  ::SendDlgItemMessageA(m_hWnd, kColumns, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Refills the choices at each opening with "First Empty" and every different column now in the
// list. With rows "x column: Column 1" and "y column: First Empty" it offers First Empty and
// Column 1, so a column assigned to one row can be reused for another.
void KFuncOptionsPage::OnColumnsDropDown() {
  HWND combo = ::GetDlgItem(m_hWnd, kColumns), list = ::GetDlgItem(m_hWnd, kColumnList);
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  std::vector<std::string> seen{kFirstEmptyText};
  LRESULT at = ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFirstEmptyText));
  ::SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(KFunctionPlotObj::kFirstEmpty));
  const int rows = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    const std::string text = AfterRole(function_entry::RowText(list, row));
    if (text.empty() || std::find(seen.begin(), seen.end(), text) != seen.end()) continue;
    seen.push_back(text);
    at = ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at),
                   ::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  }
}

void KFuncOptionsPage::OnColumnChosen() {
  HWND combo = ::GetDlgItem(m_hWnd, kColumns), list = ::GetDlgItem(m_hWnd, kColumnList);
  const LRESULT choice = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  const LRESULT row = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  // Needs a choice and a row to give it to; either index is negative when nothing is selected.
  if (choice < 0 || row < 0) return;
  char chosen[64] = {};
  ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(choice), reinterpret_cast<LPARAM>(chosen));
  const LPARAM code = ::SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(choice), 0);
  std::string text = function_entry::RowText(list, static_cast<int>(row));
  const size_t at = text.find(": ");
  // Keeps the role and replaces what follows it: "x column: First Empty" with the choice Column 3
  // becomes "x column: Column 3".
  text = (at == std::string::npos ? text : text.substr(0, at)) + ": " + chosen;
  // Text and code change together, or the model would later get another column than the row shows.
  // Selecting the row again and focusing the list lets the next worksheet click change this same
  // row.
  function_entry::SetListRow(list, static_cast<int>(row), text, code);
  ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  ::SetFocus(list);
}

// While the list has the focus a worksheet click assigns the clicked
// column to its selected row.
void KFuncOptionsPage::OnColumnListFocus() { function_entry::SetActiveListBox(::GetDlgItem(m_hWnd, kColumnList)); }

BOOL KFuncOptionsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Filled once when the page is created; OnSetActive runs at every visit and only moves the
  // selection.
  for (const char* name : kUnitNames) SendDlgItemMessageA(m_hWnd, 1393, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  return TRUE;
}

void KFuncOptionsPage::EnableAddToGraph() {
  KFunctionPlotObj& m = *m_pModel;
  // Needs a graph to add to, either the model's own or one on a page already made, and one whose
  // dimension fits the equation.
  bool enable = m.HasGraph() || (m.GetMadePage() && m.GetGraphToAddTo());
  if (enable && !m.IsGraphDimensionCompatible()) enable = false;
  ::EnableWindow(::GetDlgItem(m_hWnd, 1394), enable);
}

BOOL KFuncOptionsPage::OnSetActive() {
  KFunctionPlotObj& m = *m_pModel;
  SetDlgItemText(1397, m.m_strParameters.c_str());
  SendDlgItemMessageA(m_hWnd, 1393, CB_SETCURSEL, static_cast<WPARAM>(m.TrigUnit), 0);
  CheckDlgButton(1394, m.AddToGraph ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(1395, m.CreateGraph ? BST_CHECKED : BST_UNCHECKED);
  EnableAddToGraph();
  FillColumnList();
  return CPropertyPage::OnSetActive();
}

bool KFuncOptionsPage::ReadControls() {
  if (!m_hWnd) return true;
  KFunctionPlotObj& m = *m_pModel;
  std::string parameters = Text(1397);
  // A last line typed without its line end still counts.
  if (!parameters.empty() && parameters.back() != '\n') parameters += "\r\n";
  m.m_strParameters = parameters;
  const LRESULT units = SendDlgItemMessageA(m_hWnd, 1393, CB_GETCURSEL, 0, 0);
  // With no selection the combo box answers a negative number, and the model keeps its unit.
  if (units >= 0 && units <= 2) m.TrigUnit = static_cast<LONG>(units);
  m.AddToGraph = IsDlgButtonChecked(1394) ? 1 : 0;
  m.CreateGraph = IsDlgButtonChecked(1395) ? 1 : 0;
  // Row 0 the first variable, row 1 the second of a surface, the last row
  // the function.
  HWND list = ::GetDlgItem(m_hWnd, kColumnList);
  const int rows = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  auto code = [&](int row) { return static_cast<uint32_t>(::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0)); };
  // A list not yet filled has fewer rows and leaves the columns alone. Two rows give XColumn and
  // ZColumn; three give XColumn, YColumn and ZColumn.
  if (rows >= 2) {
    m.XColumn = code(0);
    if (rows >= 3) m.YColumn = code(1);
    m.ZColumn = code(rows - 1);
  }
  return true;
}

void KFuncOptionsPage::OnPlotted() {
  // The plot may have made a page with a graph to add to, so the check box is judged again.
  if (m_hWnd && !m_pModel->HasGraph()) EnableAddToGraph();
}

BEGIN_MESSAGE_MAP(KFitEquationsDlg, CPropertyPage)
  ON_WM_PAINT()
  ON_LBN_SELCHANGE(1411, &KFitEquationsDlg::OnName)
  ON_CBN_SELCHANGE(1412, &KFitEquationsDlg::OnCategory)
  ON_BN_CLICKED(1414, &KFitEquationsDlg::OnSelect)
  ON_LBN_DBLCLK(1411, &KFitEquationsDlg::OnSelect)
END_MESSAGE_MAP()

BOOL KFitEquationsDlg::OnSetActive() {
  KFunctionPlotObj& m = *m_pModel;
  m_strName = m.GetEquationName();
  // Name and section remember the model's equation, to which OnSelect returns when a choice fails.
  // The category starts out equal to the section but then follows what the user browses.
  m_strSection = m_strCategory = m.GetSectionName();
  KFitEquationLibrary* library = m.GetLibrary();
  ::EnableWindow(::GetDlgItem(m_hWnd, 1412), library != nullptr);
  ::EnableWindow(::GetDlgItem(m_hWnd, 1411), library != nullptr);
  HWND categories = ::GetDlgItem(m_hWnd, 1412);
  ::SendMessageA(categories, CB_RESETCONTENT, 0, 0);
  if (library) {
    // Sections in directory order; a name that follows itself shows once.
    std::string last;
    // Tells "nothing shown yet" from a last name that is empty; without it a first section with an
    // empty name would match the empty last and be skipped.
    bool first = true;
    KNotebookDoc* doc = m.GetLibraryDocument();
    if (doc)
      for (const auto& e : doc->m_directory) {
        // Sections are found through their equations, so one that holds no curve fit is not
        // offered.
        if (e->m_nType != NBE_CURVE_FIT || !e->m_pParent || !e->m_pParent->IsSection()) continue;
        const std::string& section = e->m_pParent->m_strName;
        // Compares only with the name shown last: sections A, A, B, A are listed as A, B, A.
        if (!first && section == last) continue;
        ::SendMessageA(categories, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(section.c_str()));
        last = section, first = false;
      }
    ::SendMessageA(categories, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_strCategory.c_str()));
    SetDlgItemText(1416, m.GetLibraryPath().c_str());
  }
  // Lists the equations of m_strCategory, so that must be set before.
  FillNames();
  ::SendDlgItemMessageA(m_hWnd, 1411, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_strName.c_str()));
  ShowPreview(m_strName);
  return CPropertyPage::OnSetActive();
}

KFitEquationsDlg::~KFitEquationsDlg() = default;

// The preview is looked up without making the equation the model's: only
// its picture is wanted.
void KFitEquationsDlg::ShowPreview(const std::string& name) {
  // The old pictures go first, so a name that is not found leaves no stale preview behind.
  m_pPreview.reset();
  m_pSharpPreview.reset();
  KFitEquationLibrary* library = m_pModel->GetLibrary();
  KFitDocItem* item = library && !name.empty() ? library->FindEquationItem(name, m_strCategory) : nullptr;
  if (item) {
    auto picture = std::make_unique<CDIB>();
    if (item->GetPicture(0, *picture)) m_pPreview = std::move(picture);
    // On a display of more pixels a unit, drawn again with them.
    auto sharp = std::make_unique<CDIB>();
    // Rounds up to a whole scale, 1.5 giving 2. The small subtraction keeps a scale of 2.0000001,
    // off only by rounding, from becoming 3.
    const int scale = static_cast<int>(std::ceil(platform::DisplayScale() - 1e-6));
    if (m_pPreview && item->GetSharpPicture(scale, *sharp)) m_pSharpPreview = std::move(sharp);
  }
  // The pictures are kept even without a window; only the refresh needs one.
  if (!m_hWnd) return;
  ::ShowWindow(::GetDlgItem(m_hWnd, 1413), m_pPreview ? SW_HIDE : SW_SHOW);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// The picture stands where "Preview not available" would.
void KFitEquationsDlg::OnPaint() {
  // Made before the early return, because the paint context marks the window as painted; without
  // it Windows would go on sending WM_PAINT.
  CPaintDC dc(this);
  HWND place = ::GetDlgItem(m_hWnd, 1413);
  if (!m_pPreview || !place) return;
  RECT r{};
  ::GetWindowRect(place, &r);
  POINT at{r.left, r.top};
  ::ScreenToClient(m_hWnd, &at);
  const BITMAPINFOHEADER& size = m_pPreview->GetInfo()->bmiHeader;
  // The sharp picture has more pixels but is drawn at the plain one's size, so both fill the same
  // place.
  if (m_pSharpPreview) m_pSharpPreview->Draw(dc.m_hDC, at.x, at.y, size.biWidth, size.biHeight);
  else m_pPreview->Draw(dc.m_hDC, at.x, at.y);
}

void KFitEquationsDlg::OnName() {
  HWND names = ::GetDlgItem(m_hWnd, 1411);
  const LRESULT at = ::SendMessageA(names, LB_GETCURSEL, 0, 0);
  char name[512] = {};
  if (at >= 0) ::SendMessageA(names, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
  // With no row selected the name is empty, which ShowPreview takes as no preview.
  ShowPreview(name);
}

void KFitEquationsDlg::FillNames() {
  HWND names = ::GetDlgItem(m_hWnd, 1411);
  ::SendMessageA(names, LB_RESETCONTENT, 0, 0);
  KFitEquationLibrary* library = m_pModel->GetLibrary();
  if (!library) return;
  const std::vector<std::string> equations = library->GetEquations(m_strCategory);
  for (const std::string& name : equations) ::SendMessageA(names, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // This row is a message and not an equation; OnSelect guards against it by asking the library
  // again whether the section has equations.
  if (equations.empty())
    ::SendMessageA(names, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("No usable equations were found"));
}

void KFitEquationsDlg::OnCategory() {
  HWND categories = ::GetDlgItem(m_hWnd, 1412);
  const LRESULT at = ::SendMessageA(categories, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  char text[512] = {};
  ::SendMessageA(categories, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  m_strCategory = text;
  FillNames();
  ::SendDlgItemMessageA(m_hWnd, 1411, LB_SETCURSEL, 0, 0);
  // Setting the selection from code sends no LBN_SELCHANGE, so the preview must be updated by
  // hand.
  OnName();
}

void KFitEquationsDlg::OnSelect() {
  HWND names = ::GetDlgItem(m_hWnd, 1411);
  const LRESULT at = ::SendMessageA(names, LB_GETCURSEL, 0, 0);
  // Stops when nothing is selected, the library is gone or the list holds only its message row.
  if (at < 0 || !m_pModel->GetLibrary() || m_pModel->GetLibrary()->GetEquations(m_strCategory).empty()) return;
  char name[512] = {};
  ::SendMessageA(names, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
  KFunctionPlotObj& m = *m_pModel;
  if (!m.SelectEquation(name, m_strCategory.c_str()) || !m.LoadFromEquation()) {
    // Goes back to the equation the page last knew as the model's, with a null name when there was
    // none.
    m.SelectEquation(m_strName.empty() ? nullptr : m_strName.c_str(), m_strSection.c_str());
    Tell("The data for the equation is invalid");
    return;
  }
  m.SetXIntervals(m.XIntervals);
  m.SetYIntervals(m.YIntervals);
  // The new equation becomes the one to return to should a later choice fail.
  m_strName = m.GetEquationName();
  m_strSection = m.GetSectionName();
  m_pSheet->UpdateTitle();
  m_pSheet->SetDlgItemText(IDCANCEL, "Close");
  // An equation with a hint about its parameters leads to the options page, where they are
  // entered, and the hint appears over it; others lead to the equation page.
  if (!m.GetParameterHint().empty()) {
    m_pSheet->ShowOptions();
    Tell(m.GetParameterHint().c_str());
  } else {
    m_pSheet->ShowEquation();
  }
}

void KFitEquationsDlg::OnLibraryClosed() {
  // Only greys the two lists; the next OnSetActive enables them again when the model has a
  // library.
  if (!m_hWnd) return;
  ::EnableWindow(::GetDlgItem(m_hWnd, 1412), FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, 1411), FALSE);
}

BEGIN_MESSAGE_MAP(KFuncSolverPage, CPropertyPage)
  ON_BN_CLICKED(1317, &KFuncSolverPage::OnEvaluateMode)
  ON_BN_CLICKED(1318, &KFuncSolverPage::OnSolveMode)
  ON_BN_CLICKED(1418, &KFuncSolverPage::OnSolve)
  ON_BN_CLICKED(1419, &KFuncSolverPage::OnCopy)
END_MESSAGE_MAP()

BOOL KFuncSolverPage::OnSetActive() {
  KFunctionPlotObj& m = *m_pModel;
  // Texts are reset only at the first visit or when the equation's text has changed, so a range
  // typed here survives a look at another page.
  if (!m_bSeen || m.EquationRHS != m_strSeenRHS) {
    m_bSeen = true;
    m_strSeenRHS = m.EquationRHS;
    m_strSolveMin = Fixed(m.GetXMin());
    m_strSolveMax = Fixed(m.GetXMax());
    m_strValue = "0";
    m_strResults.clear();
  }
  SetDlgItemText(1215, m.EquationRHS.c_str());
  const bool surface = m.Dimension == 2;
  // Solving works on one variable, so a surface can only be evaluated.
  if (surface) m_nMode = 0;
  ::SetDlgItemTextA(m_hWnd, 1318, ("&Solve equation for " + m.XVarName + " within range:").c_str());
  ::EnableWindow(::GetDlgItem(m_hWnd, 1318), !surface);
  // The controls are rebuilt for the mode; the texts were kept when the
  // page was left.
  const int mode = m_nMode;
  // -1 matches neither mode, so the handler called below does not return early and sets the
  // controls up anew. The guard of 0 keeps it from calling SaveTexts meanwhile.
  m_nMode = -1;
  m_nGuard = 0;
  mode == 1 ? OnSolveMode() : OnEvaluateMode();
  m_nGuard = 1;
  CheckRadioButton(1317, 1318, m_nMode == 1 ? 1318 : 1317);
  SetDlgItemText(1218, m_strResults.c_str());
  // FALSE tells the sheet that the page could not be made active, since without a prepared solver
  // it has nothing to work with.
  if (!m.PrepareSolver(1)) return FALSE;
  return CPropertyPage::OnSetActive();
}

// Edits 1356 and 1358 serve both modes, as minimum and maximum when solving and as the two
// variables when evaluating. The texts must therefore be saved while m_nMode still names the mode
// they were typed in; at -1 nothing is saved.
void KFuncSolverPage::SaveTexts() {
  if (m_nMode == 1) {
    m_strValue = Text(1420), m_strSolveMin = Text(1356), m_strSolveMax = Text(1358);
  } else if (m_nMode == 0) {
    m_strEvalX = Text(1356), m_strEvalY = Text(1358);
  }
}

// Keeps the texts in members for the next OnSetActive and goes straight to CPropertyPage, so
// ReadControls is not run here and nothing typed on this page can hold the user back.
BOOL KFuncSolverPage::OnKillActive() {
  m_strResults = Text(1218);
  SaveTexts();
  return CPropertyPage::OnKillActive();
}

void KFuncSolverPage::OnPlotted() {
  if (m_hWnd) m_pModel->PrepareSolver(1);
}

void KFuncSolverPage::OnEvaluateMode() {
  if (m_nMode == 0) return;
  // At 1 the change comes from a click on the mode button, and the texts must be saved before the
  // shared edits are overwritten below.
  if (m_nGuard == 1) SaveTexts();
  KFunctionPlotObj& m = *m_pModel;
  ::ShowWindow(::GetDlgItem(m_hWnd, 1420), SW_HIDE);
  SetDlgItemText(1423, "&f =");
  SetDlgItemText(1421, m.XVarName.c_str());
  SetDlgItemText(1422, m.YVarName.c_str());
  SetDlgItemText(1418, "Evaluate");
  SetDlgItemText(1356, m_strEvalX.c_str());
  const bool surface = m.Dimension == 2;
  SetDlgItemText(1358, surface ? m_strEvalY.c_str() : "");
  ::EnableWindow(::GetDlgItem(m_hWnd, 1358), surface);
  // Set last, because SaveTexts above still needs the mode being left.
  m_nMode = 0;
}

// The counterpart of OnEvaluateMode. It must enable the second edit again, as evaluating a curve
// leaves it disabled.
void KFuncSolverPage::OnSolveMode() {
  if (m_nMode == 1) return;
  if (m_nGuard == 1) SaveTexts();
  ::ShowWindow(::GetDlgItem(m_hWnd, 1420), SW_SHOW);
  SetDlgItemText(1420, m_strValue.c_str());
  ::EnableWindow(::GetDlgItem(m_hWnd, 1358), TRUE);
  SetDlgItemText(1423, "=");
  SetDlgItemText(1421, "Minimum");
  SetDlgItemText(1422, "Maximum");
  SetDlgItemText(1356, m_strSolveMin.c_str());
  SetDlgItemText(1358, m_strSolveMax.c_str());
  SetDlgItemText(1418, "Solve");
  m_nMode = 1;
}

void KFuncSolverPage::OnSolve() {
  KFunctionPlotObj& m = *m_pModel;
  KRootFinder* finder = m.GetRootFinder();
  if (!finder) return;
  // Starts from what the box shows now, so new results are added after the old ones and after
  // anything typed there.
  std::string results = Text(1218);
  if (m_nMode == 1) {
    double lo = 0, hi = 0, c = 0;
    // Checked in this order, and the first bad text gets the message and the focus. Number does
    // not trim here, so an empty field or a trailing blank is refused, unlike in
    // KFunctionPlotDlg::ReadControls.
    const struct {
      int id;
      double* value;
      const char* text;
    } fields[] = {{1356, &lo, "Invalid character in left text box."},
                  {1358, &hi, "Invalid character in right text box."},
                  {1420, &c, "Invalid character in left side of equation."}};
    for (const auto& f : fields)
      if (!Number(Text(f.id), *f.value)) {
        Tell(f.text);
        ::SetFocus(::GetDlgItem(m_hWnd, f.id));
        return;
      }
    // Written as a negation so that equal ends are refused as well as a NaN, which strtod can read
    // and for which every comparison is false.
    if (!(lo < hi)) {
      Tell("The range maximum must be greater than the range minimum.");
      ::SetFocus(::GetDlgItem(m_hWnd, 1356));
      return;
    }
    finder->m_target = c;
    // A step of 0 lets the finder choose a 500th of the range: from 0 to 10 it scans in steps of
    // 0.02.
    finder->SetRange(lo, hi, 0);
    finder->FindRoots();
    if (finder->GetSolutions().empty())
      results += "No Solutions.\r\n";
    else
      results += "Solutions:\r\n" + finder->GetSolutions();
    if (!finder->GetSingularities().empty()) results += "Singularites:\r\n" + finder->GetSingularities();
  } else {
    double x = 0, y = 0;
    const bool surface = m.Dimension == 2;
    // A text that is not a number ends the request here, with the results as they were. The second
    // field counts only for a surface.
    if (!Number(Text(1356), x) || (surface && !Number(Text(1358), y))) return;
    const double f = surface ? finder->Evaluate2(x, y) : finder->Evaluate(x);
    results += "Evaluation:\r\n";
    results += m.XVarName + " = " + ValueText(x) + "\r\n";
    if (surface) results += m.YVarName + " = " + ValueText(y) + "\r\n";
    results += "f = " + ValueText(f) + "\r\n";
  }
  m_strResults = results;
  SetDlgItemText(1218, results.c_str());
  // The caret at the start, the view on the newest results at the end.
  ::SendDlgItemMessageA(m_hWnd, 1218, EM_SETSEL, 0, 0);
  // The total number of lines is more than enough to scroll by; an edit control stops at its last
  // line.
  const LRESULT lines = ::SendDlgItemMessageA(m_hWnd, 1218, EM_GETLINECOUNT, 0, 0);
  ::SendDlgItemMessageA(m_hWnd, 1218, EM_LINESCROLL, 0, lines);
}

void KFuncSolverPage::OnCopy() {
  ::SendDlgItemMessageA(m_hWnd, 1218, EM_SETSEL, 0, -1);
  ::SendDlgItemMessageA(m_hWnd, 1218, WM_COPY, 0, 0);
  // WM_COPY takes only the selection, hence the selecting of everything first; this end position
  // then leaves the caret there with nothing selected.
  const LRESULT end = ::GetWindowTextLengthA(::GetDlgItem(m_hWnd, 1218));
  ::SendDlgItemMessageA(m_hWnd, 1218, EM_SETSEL, static_cast<WPARAM>(end), end);
}

// --- The sheet -----------------------------------------------------------------

class CFuncPropSheet::Picker : public KModelessPicker {
 public:
  explicit Picker(CFuncPropSheet* sheet) : m_pSheet(sheet) {}
  // Told of each closing view. The model hears of it first, and then only the sheet's own view or
  // the model's data view takes the sheet down; for others the answer is FALSE and the sheet
  // stays.
  BOOL PicksFrom(CView* view) override {
    KFunctionPlotObj& m = m_pSheet->Model();
    if (view && view == static_cast<CView*>(m.GetGraphView()) && !m.HasGraph()) m.ForgetGraphView();
    m.OnViewClosing(view);
    if (view != static_cast<CView*>(m_pSheet->m_pView) && view != static_cast<CView*>(m.GetDataView())) return FALSE;
    // The worksheet's pages close with it.
    m.ForgetMadePage();
    // The pointers to the closing view and its pages are dropped before Close, so that the
    // teardown cannot reach through them.
    m.ForgetDataView();
    m_pSheet->m_pView = nullptr;
    // Ends in the deletion of the sheet and, with it, of this picker, so no member may be used
    // after it.
    m_pSheet->Close();
    return TRUE;
  }
  void OnNotebookClosing(KNotebookDoc* doc) override {
    // The null test comes first, as a model without a library document would otherwise match a
    // null doc.
    if (!doc || doc != m_pSheet->Model().GetLibraryDocument()) return;
    // The model lets go of the library before the library page greys its lists.
    m_pSheet->Model().ReleaseLibrary();
    m_pSheet->m_library.OnLibraryClosed();
  }

 private:
  CFuncPropSheet* m_pSheet;
};

CFuncPropSheet* CFuncPropSheet::Current() { return gSheet; }

// The pages get the model's bare pointer while members are being initialised, so m_pModel must
// stay declared ahead of the pages. The pages are members too and go with the sheet.
CFuncPropSheet::CFuncPropSheet(KPickeeView* view)
    : CPropertySheet("Function Plotter"),
      m_pModel(std::make_unique<KFunctionPlotObj>(view)),
      m_equation(m_pModel.get(), this),
      m_options(m_pModel.get()),
      m_library(m_pModel.get(), this),
      m_solve(m_pModel.get()),
      m_pView(view) {
  m_dwFlags |= PSH_NOAPPLYNOW;
  // The order in which pages are added gives their index, which OnHelp adds to the first help
  // topic.
  AddPage(&m_equation);
  AddPage(&m_options);
  AddPage(&m_library);
  AddPage(&m_solve);
  m_pPicker = std::make_unique<Picker>(this);
}

CFuncPropSheet::~CFuncPropSheet() {
  // Both globals are cleared only if they still name this sheet, so another one's registration is
  // left alone.
  if (gModelessPicker == m_pPicker.get()) gModelessPicker = nullptr;
  if (gSheet == this) gSheet = nullptr;
}

// Answers null when there is no view, IsNoWizardOpen refuses, no standard library is known or the
// window cannot be created. A sheet that is returned owns itself, and the caller must not delete
// it.
CFuncPropSheet* CFuncPropSheet::Open(KPickeeView* view) {
  if (!view || !IsNoWizardOpen()) return nullptr;
  EnsurePlotEquationResources();
  auto* sheet = new CFuncPropSheet(view);
  KFunctionPlotObj& m = sheet->Model();
  m.Init();
  if (m.GetStandardLibraryPath().empty()) {
    Tell(kNoLibrary);
    delete sheet;
    return nullptr;
  }
  // Registered before Create, so Current and the picker already answer for the sheet while its
  // window is being set up.
  gModelessPicker = sheet->m_pPicker.get();
  gSheet = sheet;
  if (!sheet->Create(AfxGetMainWnd())) {
    delete sheet;
    return nullptr;
  }
  return sheet;
}

BOOL CFuncPropSheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  SetDlgItemText(IDOK, "&Plot");
  // One row at the bottom: Help at the left; Add As, Plot and Cancel at the
  // right.
  if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) {
    RECT r = {}, client = {};
    ::GetWindowRect(ok, &r);
    ::GetClientRect(m_hWnd, &client);
    POINT p{r.left, r.top};
    ::ScreenToClient(m_hWnd, &p);
    const int width = r.right - r.left, height = r.bottom - r.top;
    constexpr int kMargin = 9, kGap = 16;
    // Places the buttons from the right edge inwards. With a client width of 400 and buttons 75
    // wide, Cancel is at 316, Plot at 225 and Add As at 134.
    const int cancelX = client.right - kMargin - width, plotX = cancelX - kGap - width, addAsX = plotX - kGap - width;
    constexpr UINT kPlace = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(ok, nullptr, plotX, p.y, 0, 0, kPlace);
    ::SetWindowPos(::GetDlgItem(m_hWnd, IDCANCEL), nullptr, cancelX, p.y, 0, 0, kPlace);
    // A button made with CreateWindowExA starts with the system font, so it is given the Plot
    // button's font to match the row.
    const LPARAM font = ::SendMessageA(ok, WM_GETFONT, 0, 0);
    auto button = [&](const char* text, int id, int x) {
      HWND made = ::CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, x, p.y, width,
                                    height, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    AfxGetInstanceHandle(), nullptr);
      if (made) ::SendMessageA(made, WM_SETFONT, static_cast<WPARAM>(font), 0);
      return made;
    };
    button("&Add As", kAddAs, addAsX);
    if (HWND help = button("Help", kHelpButton, client.left + kMargin)) ::EnableWindow(help, function_entry::HasHelp());
  }
  UpdateTitle();
  return TRUE;
}

void CFuncPropSheet::UpdateTitle() {
  SetTitle(("Plot Equation - " + m_pModel->GetEquationName()).c_str());
}

// Only the page in front needs reading, as the others were read when they were left. A page of
// another kind has nothing to read and counts as passed.
bool CFuncPropSheet::ReadActivePage() {
  auto* page = dynamic_cast<KFunctionPlotPage*>(GetActivePage());
  return !page || page->ReadControls();
}

// TRUE ends the handling here, so the base class does not apply its own meaning of OK and Cancel.
BOOL CFuncPropSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDOK:
        OnPlot();
        return TRUE;
      case IDCANCEL:
        Close();
        return TRUE;
      case kAddAs:
        OnAddAs();
        return TRUE;
      case kHelpButton:
        OnHelp();
        return TRUE;
      default:
        break;
    }
  }
  return CPropertySheet::OnCommand(wParam, lParam);
}

void CFuncPropSheet::OnPlot() {
  if (!ReadActivePage()) return;
  KFunctionPlotObj& m = *m_pModel;
  // 0 means plotted, 1 the wrong worksheet and 2 no output data. Any other result stays silent
  // unless the model refused the dimension.
  switch (m.Plot()) {
    case 0:
      SetDlgItemText(IDCANCEL, "Close");
      m_options.OnPlotted();
      m_solve.OnPlotted();
      // The equation is saved only after a successful plot, and just the result 1 is reported.
      if (m.SaveEquation(0) == 1) Tell("Could not save equation data.\nCheck settings and syntax.");
      break;
    case 1:
      Tell("The active worksheet must be the\nworksheet for the selected graph.");
      break;
    case 2:
      Tell("Could not generate output data.\nCheck settings and syntax.");
      break;
    default:
      if (m.WasDimensionRefused())
        Tell(m.Dimension == 2 ? "Cannot add a 3D plot to the graph. Incompatible plot type."
                              : "Cannot add a 2D plot to the graph. Incompatible plot type.");
      break;
  }
}

void CFuncPropSheet::OnAddAs() {
  if (!ReadActivePage()) return;
  const int result = m_pModel->SaveEquation(1);
  if (result == 1) Tell("Could not save equation data.\nCheck settings and syntax.");
  // A result that is neither 0 nor 1 ends here without a message, and the title and the recent
  // list stay unchanged.
  if (result != 0) return;
  SetDlgItemText(IDCANCEL, "Close");
  UpdateTitle();
  // The saved equation may carry a new name, so it joins the recent list. The equation page is
  // refilled now only when it is in front; otherwise its OnSetActive does so later.
  m_equation.RememberEquation();
  if (GetActivePage() == &m_equation) m_equation.FillControls();
}

LRESULT CFuncPropSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The help key thus does the same as the Help button, whichever control has the focus.
  if (message == WM_HELP) {
    OnHelp();
    return TRUE;
  }
  return CPropertySheet::WindowProc(message, wParam, lParam);
}

// Each page has its own topic, counted from the first: the page with index 2 shows kFirstHelpTopic
// + 2. Without an active page the negative index is held at 0.
void CFuncPropSheet::OnHelp() { function_entry::ShowHelp(kFirstHelpTopic + std::max(0, GetActiveIndex())); }

// Unregisters the picker first, so views or notebooks that close during the following steps are
// not reported to it.
void CFuncPropSheet::Close() {
  if (m_pPicker && gModelessPicker == m_pPicker.get()) gModelessPicker = nullptr;
  m_pModel->OpenLibrary(nullptr, 0);
  function_entry::HideFunctionBar();
  // Needs the window handle, so it comes before the window is destroyed.
  function_entry::ForgetActiveEdits(m_hWnd);
  // Must stay the last statement, because it leads to PostNcDestroy and the deletion of this
  // object.
  DestroyWindow();
}

void CFuncPropSheet::PostNcDestroy() {
  // The pages' windows went with the sheet's. Clearing the handles keeps the page destructors, run
  // by the delete below, from acting on windows that no longer exist.
  for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->m_hWnd = nullptr;
  delete this;
}
