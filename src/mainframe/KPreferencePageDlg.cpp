/*
 * Lets the user edit the units, resizing, rulers, undo and grid settings of pages. OnInitDialog
 * fills the controls from the stored settings and the page engine, and OnCommand marks the sheet
 * changed and refreshes controls that depend on another. Nothing leaves the dialog until OnOK,
 * which sends units, resizing and snap to a live page window, or stores them as defaults when
 * there is none. Grid density is kept in thousandths of an inch; the same conversion serves
 * filling the list and saving, so a saved spacing finds its item again.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engines/page/page.h"
#include "foundation/NumberFormat.h"
#include "foundation/Settings.h"
#include "graph/KPageRuler.h"
#include "platform/core/winbase.h"
#include "mainframe/KPreferencePages.h"

namespace {

constexpr const char* kPageW = "PageW";

enum : UINT {
  IDC_UNITS = 1019, IDC_PAGE_UNDO = 1020, IDC_ASPECT = 1017, IDC_RESIZE = 1018, IDC_RULERS = 2229,
  IDC_GRID_SHOWN = 2228, IDC_GRID_DOTS = 2230, IDC_GRID_LINES = 2231, IDC_SNAP = 2232, IDC_DENSITY = 2233,
  IDC_GRID_COLOR = 2235,
};
constexpr int kPageHelpTopic = 9;
constexpr const char* kDotsColor = "0x00800000";
constexpr const char* kLinesColor = "0x00ffff00";
constexpr UINT kPageTakeSettings = 309;

struct Unit {
  const char* name;
  const char* densities;
  double factor;
};
// The factor is the length of one unit in inches. The stored unit number is the index here plus
// one, so reordering the rows would change the meaning of settings already saved. The density
// texts use '.', which FillGridDensity turns into the locale's separator.
constexpr Unit kUnits[] = {
    {"Inches ('')", ".125,.25,.5,.75,1", 1.0},
    {"Millimeters (mm)", "1 mm,5 mm,10 mm,15 mm,20 mm", 0.03937007874015748},
    {"Points (pt)", "6 pt,12 pt,24 pt,36 pt,48 pt", 0.013837000138370002},
};

std::vector<std::string> SplitCommas(const char* text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

char DecimalSeparator() {
  char buffer[4] = "";
  char sep = GetDecimalSeparator(buffer, sizeof buffer);
  return sep ? sep : '.';
}

// The stored colour of a grid style: a text equal to the other style's
// default counts as this style's default.
COLORREF StoredGridColor(BOOL dots) {
  // Both styles share one stored colour. With 0x00800000 stored, asking for lines gives 0x00ffff00
  // instead, while a colour that is neither default is kept for both styles.
  const char* mine = dots ? kDotsColor : kLinesColor;
  const char* other = dots ? kLinesColor : kDotsColor;
  char text[64] = "";
  GetIniString(kPageW, "GridColor", mine, text, sizeof text);
  if (_stricmp(text, other) == 0) std::strcpy(text, mine);
  // Base 0 makes strtoul honour the 0x prefix; text that is no number gives 0, which is black.
  return static_cast<COLORREF>(std::strtoul(text, nullptr, 0));
}

}  // namespace

IMPLEMENT_DYNCREATE(KPreferencePageDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(KPreferencePageDlg, CPropertyPage)
END_MESSAGE_MAP()

KPreferencePageDlg::KPreferencePageDlg() : CPropertyPage(IDD_PREF_PAGE) {}
KPreferencePageDlg::KPreferencePageDlg(HWND pageWnd, CFrameWnd* pageFrame)
    : CPropertyPage(IDD_PREF_PAGE), m_hPageWnd(pageWnd), m_pPageFrame(pageFrame) {}

// Reads digits and separators up to the first other character, so the unit name after the blank is
// ignored. Both '.' and the locale's separator are accepted, because the table and the list box
// may write the same item differently.
int KPreferencePageDlg::DensityToThousandths(const std::string& item, int unitIndex) {
  const char sep = DecimalSeparator();
  std::string number;
  for (char c : item) {
    if (c >= '0' && c <= '9') number += c;
    else if (c == sep || c == '.') number += '.';
    else break;
  }
  const double factor = unitIndex >= 0 && unitIndex < 3 ? kUnits[unitIndex].factor : 0.0;
  // The cast drops the fraction: "5 mm" is 5 * 1000 * 0.03937 = 196.85 and gives 196. A unit index
  // outside the table has factor 0 and gives 0.
  return static_cast<int>(std::strtod(number.c_str(), nullptr) * 1000.0 * factor);
}

BOOL KPreferencePageDlg::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_colorBox.SubclassDlgItem(IDC_GRID_COLOR, this);
  // 1. Units.
  for (const Unit& u : kUnits) SendDlgItemMessage(IDC_UNITS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u.name));
  // The unit the rulers use: inches when none (or none known) is stored.
  int unit = GetIniInt(kPageW, "DefaultMeasurementUnit", 1);
  // The setting counts from 1 and the combo from 0, hence the minus one below and the plus one in
  // OnOK.
  if (unit < 1 || unit > static_cast<int>(std::size(kUnits))) unit = 1;
  SendDlgItemMessage(IDC_UNITS, CB_SETCURSEL, static_cast<WPARAM>(unit - 1));
  // 2. Check boxes, the page engine's undo, the grid style.
  CheckDlgButton(IDC_RESIZE, GetIniInt(kPageW, "ResizeGraphicElements", 1) != 0);
  CheckDlgButton(IDC_ASPECT, GetIniInt(kPageW, "ResizeAspectRatio", 1) != 0);
  CheckDlgButton(IDC_RULERS, GetIniInt(kPageW, "RulersShown", 1) != 0);
  CheckDlgButton(IDC_GRID_SHOWN, GetIniInt(kPageW, "GridShown", 0) != 0);
  CheckDlgButton(IDC_SNAP, GetIniInt(kPageW, "GridSnap", 0) != 0);
  // Undo is an option of the page engine itself, so it is read from there and not from the
  // settings.
  CheckDlgButton(IDC_PAGE_UNDO, PageGetOption(0) != 0);
  const BOOL dots = GetIniInt(kPageW, "GridDots", 0) != 0;
  CheckRadioButton(IDC_GRID_DOTS, IDC_GRID_LINES, dots ? IDC_GRID_DOTS : IDC_GRID_LINES);
  // 3. The grid colour.
  m_colorBox.AddStandardColors();
  m_colorBox.SelectColor(StoredGridColor(dots));
  // 4.
  FillGridDensity();
  SetModified(FALSE);
  return TRUE;
}

// Reads the unit from the combo, not from the settings, so the unit must be selected before this
// is called. It runs again on each change of unit.
void KPreferencePageDlg::FillGridDensity() {
  SendDlgItemMessage(IDC_DENSITY, CB_RESETCONTENT);
  const int spacing = GetIniInt(kPageW, "GridSpacing", 0);
  const int unit = static_cast<int>(SendDlgItemMessage(IDC_UNITS, CB_GETCURSEL));
  const char* list = kUnits[unit >= 0 && unit < 3 ? unit : 0].densities;
  const char sep = DecimalSeparator();
  int selected = -1, index = 0;
  for (std::string item : SplitCommas(list)) {
    for (char& c : item)
      if (c == '.') c = sep;
    SendDlgItemMessage(IDC_DENSITY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    // An exact comparison is enough, since the saved number came from the same text through the
    // same truncation: ".25" in inches is 250 both times.
    if (DensityToThousandths(item, unit) == spacing) selected = index;
    ++index;
  }
  // A spacing that belongs to no item of this unit, such as 250 after changing to millimeters,
  // selects the second item.
  SendDlgItemMessage(IDC_DENSITY, CB_SETCURSEL, static_cast<WPARAM>(selected >= 0 ? selected : 1));
}

int KPreferencePageDlg::SelectedSpacing() {
  const int index = static_cast<int>(SendDlgItemMessage(IDC_DENSITY, CB_GETCURSEL));
  if (index < 0) return -1;
  char text[64] = "";
  const LRESULT length = SendDlgItemMessage(IDC_DENSITY, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  // The length leaves out the terminating null, so a text of 64 characters or more would not fit;
  // a negative length is the combo's error answer.
  if (length < 0 || length >= static_cast<LRESULT>(sizeof text)) return -1;
  SendDlgItemMessage(IDC_DENSITY, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return DensityToThousandths(text, static_cast<int>(SendDlgItemMessage(IDC_UNITS, CB_GETCURSEL)));
}

// The colour comes from the stored setting, so a colour picked but not yet applied is replaced
// when the style changes.
void KPreferencePageDlg::OnGridStyle(BOOL dots) {
  m_colorBox.SelectColor(StoredGridColor(dots));
  SetModified();
}

BOOL KPreferencePageDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case IDC_UNITS:
      if (code == CBN_SELCHANGE) {
        FillGridDensity();
        SetModified();
      }
      break;
    case IDC_GRID_DOTS:
    case IDC_GRID_LINES:
      if (code == BN_CLICKED) OnGridStyle(id == IDC_GRID_DOTS);
      break;
    case IDC_ASPECT: case IDC_RESIZE: case IDC_PAGE_UNDO: case IDC_RULERS: case IDC_GRID_SHOWN: case IDC_SNAP:
      if (code == BN_CLICKED) SetModified();
      break;
    case IDC_DENSITY: case IDC_GRID_COLOR:
      if (code == CBN_SELCHANGE) SetModified();
      break;
    default: break;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

void KPreferencePageDlg::OnOK() {
  // The page may have been closed since the handle was given. A dead handle counts as no page, and
  // the values then go to the settings.
  HWND page = m_hPageWnd && ::IsWindow(m_hPageWnd) ? m_hPageWnd : nullptr;
  auto checked = [this](UINT id) { return IsDlgButtonChecked(static_cast<int>(id)) ? 1 : 0; };
  // 1. Unit.
  const int unit = static_cast<int>(SendDlgItemMessage(IDC_UNITS, CB_GETCURSEL)) + 1;
  if (page) {
    ::SendMessageA(page, PM_SETUNIT, 1, unit);
    ::SendMessageA(page, PM_SETRULERUNIT, static_cast<WPARAM>(unit), 0);
  } else {
    WriteIniInt(kPageW, "DefaultMeasurementUnit", unit, 1);
  }
  // 2.-4. Resizing and the page engine's undo.
  if (page) ::SendMessageA(page, PM_SETRESIZEELEMENTS, 0, checked(IDC_RESIZE));
  else WriteIniInt(kPageW, "ResizeGraphicElements", checked(IDC_RESIZE), 1);
  PageSetOption(0, checked(IDC_PAGE_UNDO));
  if (page) ::SendMessageA(page, PM_SETKEEPASPECT, 0, checked(IDC_ASPECT));
  else WriteIniInt(kPageW, "ResizeAspectRatio", checked(IDC_ASPECT), 1);
  // 5. Rulers, also on the page's frame at once.
  WriteIniInt(kPageW, "RulersShown", checked(IDC_RULERS), 1);
  // The hook takes precedence over calling the frame directly. With no frame, the cast gives null
  // and only the stored setting changes.
  if (m_pPageFrame && OptionsHooks().showRulers) {
    OptionsHooks().showRulers(m_pPageFrame, checked(IDC_RULERS));
  } else if (auto* rulers = dynamic_cast<KPageRulerFrame*>(m_pPageFrame)) {
    rulers->ShowRulers(checked(IDC_RULERS));
  }
  // 6.-8. The grid.
  WriteIniInt(kPageW, "GridShown", checked(IDC_GRID_SHOWN), 1);
  WriteIniInt(kPageW, "GridDots", checked(IDC_GRID_DOTS), 1);
  char color[16];
  // Written in the same form as the two default texts, which StoredGridColor compares as text. Ten
  // characters and the null fit the buffer.
  std::snprintf(color, sizeof color, "0x%08x", static_cast<unsigned>(m_colorBox.GetSelectedColor()));
  WriteIniString(kPageW, "GridColor", color);
  // With no density selected the result is -1 and the stored spacing stays as it was.
  if (int spacing = SelectedSpacing(); spacing >= 0) WriteIniInt(kPageW, "GridSpacing", spacing, 1);
  // 9. Snap.
  if (page) ::SendMessageA(page, PM_SETSNAP, static_cast<WPARAM>(checked(IDC_SNAP)), 0);
  else WriteIniInt(kPageW, "GridSnap", checked(IDC_SNAP), 1);
  // 10. The page takes the new settings.
  if (page) ::SendMessageA(page, PM_SETPAGEATTR, kPageTakeSettings, 0);
  CPropertyPage::OnOK();
  SetModified(FALSE);
  // The changes are already made, so the sheet's Cancel can no longer take them back.
  CancelToClose();
}

LRESULT KPreferencePageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMANDHELP) return ShowOptionsHelp(kPageHelpTopic);
  return CPropertyPage::WindowProc(message, wParam, lParam);
}
