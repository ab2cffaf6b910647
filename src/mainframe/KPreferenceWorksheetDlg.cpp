/*
 * Edits the number format, dates, statistics, sizes, colours and font of one grid window, or shows
 * the stored defaults when there is none. The constructor decides between a worksheet and a
 * statistics sheet first, because that chooses the settings section and the categories offered.
 * The Init methods fill the control groups from the grid and the values read by ReadSettings; the
 * groups share the same area, and ShowGroup switches them on and off. OnOK sends the values to the
 * grid and only then has the worksheet view write the preferences, working from the grid handle
 * alone.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engines/colstats/colstats.h"
#include "engines/grid/gridwnd.h"
#include "foundation/DateSerial.h"
#include "foundation/Settings.h"
#include "mainframe/KPreferencePages.h"
#include "platform/gdi/fontlist.h"
#include "platform/core/locale.h"
#include "worksheet/KDWItemView.h"

namespace {

enum : UINT {
  IDC_CATEGORY = 2139,
  // Numeric.
  IDC_NOTATION_LABEL = 2212, IDC_NOTATION = 1007, IDC_DECIMALS_LABEL = 2147, IDC_DECIMALS = 1009,
  IDC_ENGINEERING = 1010,
  // Date and Time.
  IDC_DATE_LABEL = 2149, IDC_DATE = 2141, IDC_TIME_LABEL = 2150, IDC_TIME = 2142, IDC_DAYZERO_LABEL = 2151,
  IDC_DAYZERO = 2143, IDC_SAMPLE_LABEL = 2148, IDC_SAMPLE = 2140, IDC_REGIONAL = 2145,
  // Statistics.
  IDC_SHOWN_LABEL = 1028, IDC_SHOWN = 1011, IDC_HIDDEN_LABEL = 1029, IDC_HIDDEN = 1015, IDC_SHOW = 1012,
  IDC_HIDE = 1014,
  // Appearance.
  IDC_WIDTH_LABEL = 2146, IDC_WIDTH = 1008, IDC_WIDTH_UNIT = 2214, IDC_HEIGHT_LABEL = 2213, IDC_HEIGHT = 2215,
  IDC_HEIGHT_UNIT = 2216, IDC_GRID_GROUP = 2217, IDC_GRID_COLOR_LABEL = 2218, IDC_GRID_COLOR = 2219,
  IDC_THICKNESS_LABEL = 2220, IDC_THICKNESS = 2221, IDC_FEEDBACK_GROUP = 2222, IDC_FEEDBACK_X_LABEL = 2223,
  IDC_FEEDBACK_X = 2224, IDC_FEEDBACK_Y_LABEL = 2225, IDC_FEEDBACK_Y = 2226, IDC_FONT_GROUP = 2278,
  IDC_FONT_LABEL = 2279, IDC_FONT = 2276, IDC_SIZE_LABEL = 2280, IDC_SIZE = 2277,
};
// Entry i names the category whose controls are in kGroups[i], so the two tables must keep the
// same order.
constexpr UINT kCategoryNames[4] = {35029, 35030, 35031, 35032};
constexpr UINT kNotationNames[4] = {35033, 35034, 35035, 35036};
// Same order as kNotationNames: the combo index of a name is the index of its code here, both when
// showing the format and when saving it.
constexpr LONG kNotationCodes[4] = {GRIDNOTE_EXPWHENNEEDED, GRIDNOTE_EXPONENT, GRIDNOTE_FIXED, GRIDNOTE_GENERAL};
constexpr int kWorksheetHelpTopic = 8;
constexpr int kStatisticCount = 32;

// Indexed by group number, which is not the same as the position in the category list, since a
// category may be left out there. A new control has to be added to its group or it stays visible
// in all of them.
const std::vector<UINT> kGroups[4] = {
    {IDC_NOTATION_LABEL, IDC_NOTATION, IDC_DECIMALS_LABEL, IDC_DECIMALS, IDC_ENGINEERING},
    {IDC_DATE_LABEL, IDC_DATE, IDC_TIME_LABEL, IDC_TIME, IDC_DAYZERO_LABEL, IDC_DAYZERO, IDC_SAMPLE_LABEL, IDC_SAMPLE,
     IDC_REGIONAL},
    {IDC_SHOWN_LABEL, IDC_SHOWN, IDC_HIDDEN_LABEL, IDC_HIDDEN, IDC_SHOW, IDC_HIDE},
    {IDC_WIDTH_LABEL, IDC_WIDTH, IDC_WIDTH_UNIT, IDC_HEIGHT_LABEL, IDC_HEIGHT, IDC_HEIGHT_UNIT, IDC_GRID_GROUP,
     IDC_GRID_COLOR_LABEL, IDC_GRID_COLOR, IDC_THICKNESS_LABEL, IDC_THICKNESS, IDC_FEEDBACK_GROUP,
     IDC_FEEDBACK_X_LABEL, IDC_FEEDBACK_X, IDC_FEEDBACK_Y_LABEL, IDC_FEEDBACK_Y, IDC_FONT_GROUP, IDC_FONT_LABEL,
     IDC_FONT, IDC_SIZE_LABEL, IDC_SIZE},
};

// The pictures the locale offers, gathered by the enumeration callbacks.
std::vector<std::string>& EnumeratedFormats() {
  // The enumeration callback receives only the text and no caller data, so the results have to be
  // gathered in a static. Users clear it before each enumeration.
  static std::vector<std::string> formats;
  return formats;
}
BOOL DateFormatEnumProc(LPSTR format) {
  // TRUE asks the system for the next format; FALSE would end the enumeration.
  EnumeratedFormats().emplace_back(format);
  return TRUE;
}

std::string LoadText(UINT id) {
  char text[256] = "";
  ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

std::string FormatSerial(double serial, const char* date, const char* time) {
  char text[80] = "";
  FormatDateTime(serial, date, time, text, sizeof text);
  return text;
}

// All grid requests go through one window message, with the request code in wParam and its value
// or buffer address in lParam.
LRESULT Grid(HWND grid, UINT code, LPARAM value = 0) { return ::SendMessageA(grid, GRID_MESSAGE, code, value); }

// A new grid's own format, sizes and font (for the page made without one).
constexpr int kGridDecimals = 6, kGridWidth = 10, kGridHeight = 14, kGridFontSize = 10;
constexpr char kGridFont[] = "Arial";

std::string GridText(HWND grid, UINT code) {
  char text[260] = "";
  // The first call passes no buffer and its answer is taken as the length. A text too long for the
  // buffer is not fetched, and the result is then empty.
  if (Grid(grid, code) < static_cast<LRESULT>(sizeof text)) Grid(grid, code, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string ComboText(CWnd* page, UINT id) {
  CString text;
  page->GetDlgItemText(static_cast<int>(id), text);
  return text.GetString();
}

// Selects value in a combo of numbers: its own item, else a new item
// inserted before the first larger one (or at the end).
void SelectNumber(CWnd* page, UINT id, int value) {
  // Used for combos whose items are plain numbers in rising order. The match is by text, so an
  // item written with a leading blank would not be found.
  const std::string text = std::to_string(value);
  const int count = static_cast<int>(page->SendDlgItemMessage(id, CB_GETCOUNT));
  int insertAt = -1;
  for (int i = 0; i < count; ++i) {
    char item[32] = "";
    // Items too long for the buffer are passed over, because CB_GETLBTEXT checks no size.
    if (page->SendDlgItemMessage(id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i)) >= 32) continue;
    page->SendDlgItemMessage(id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
    if (text == item) {
      page->SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(i));
      return;
    }
    // With 10, 12, 14, 18 in the list and 16 wanted, this stops at index 3, so 16 goes in before
    // 18.
    if (insertAt < 0 && std::atoi(item) >= value) insertAt = i;
  }
  // With no larger item the index is still -1, which makes CB_INSERTSTRING add at the end. The
  // message answers with the position used, and that is what gets selected.
  LRESULT at = page->SendDlgItemMessage(id, CB_INSERTSTRING, static_cast<WPARAM>(insertAt),
                                        reinterpret_cast<LPARAM>(text.c_str()));
  page->SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(at));
}

void AddStrings(CWnd* page, UINT id, std::initializer_list<const char*> items) {
  for (const char* item : items) page->SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

}  // namespace

IMPLEMENT_DYNCREATE(KPreferenceWorksheetDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(KPreferenceWorksheetDlg, CPropertyPage)
END_MESSAGE_MAP()

KPreferenceWorksheetDlg::KPreferenceWorksheetDlg() : CPropertyPage(IDD_PREF_WORKSHEET) {
  ReadSettings("DataWorksheet");
}

KPreferenceWorksheetDlg::KPreferenceWorksheetDlg(HWND grid) : CPropertyPage(IDD_PREF_WORKSHEET), m_hGrid(grid) {
  // Must be settled before ReadSettings, which is told the section by it, and before the category
  // list is filled.
  m_bStatistics = grid && StatsIsStatisticsSheet(grid);
  ReadSettings(m_bStatistics ? "ColumnStats" : "DataWorksheet");
}

void KPreferenceWorksheetDlg::ReadSettings(const char* section) {
  // What is not stored is what the worksheets use when nothing is: the
  // grid's own (a worksheet takes the stored settings over the grid's).
  int decimals = kGridDecimals, width = kGridWidth, height = kGridHeight, size = kGridFontSize;
  std::string face = kGridFont;
  if (m_hGrid) {
    // The low word of the default format is the number of decimals; the high word holds the
    // notation, which InitNumericGroup reads.
    decimals = static_cast<int>(Grid(m_hGrid, GRIDC_GETDEFFORMAT) & 0xFFFF);
    width = static_cast<int>(Grid(m_hGrid, GRIDC_GETDEFWIDTH) & 0xFFFF);
    height = static_cast<int>(Grid(m_hGrid, GRIDC_GETDEFHEIGHT));
    size = static_cast<int>(Grid(m_hGrid, GRIDC_GETFONTSIZE));
    char name[64] = "";
    Grid(m_hGrid, GRIDC_GETFONTNAME, reinterpret_cast<LPARAM>(name));
    // A grid that gives no font name leaves the built-in one in place.
    if (name[0]) face = name;
  }
  m_nDecimalPlaces = GetIniInt(section, "DecimalPlaces", decimals);
  m_nColumnWidth = GetIniInt(section, "ColumnWidth", width);
  m_nRowHeight = GetIniInt(section, "RowHeight", height);
  char font[64] = "";
  GetIniString(section, "FontName", face.c_str(), font, sizeof font);
  // An empty stored name also falls back, so the member always holds the grid's or the built-in
  // font at least.
  m_strFontName = font[0] ? font : face.c_str();
  m_nFontSize = GetIniInt(section, "FontSize", size);
}

// Runs both ways: it puts the members into the controls when the dialog starts, and reads and
// checks them when the page is left or applied. A value outside its range stops the second, so
// OnOK can rely on these limits.
void KPreferenceWorksheetDlg::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, IDC_DECIMALS, m_nDecimalPlaces);
  DDV_MinMaxInt(dx, m_nDecimalPlaces, 0, 19);
  DDX_Text(dx, IDC_WIDTH, m_nColumnWidth);
  DDV_MinMaxInt(dx, m_nColumnWidth, 1, 68);
  DDX_Text(dx, IDC_HEIGHT, m_nRowHeight);
  DDV_MinMaxInt(dx, m_nRowHeight, 8, 83);
  DDX_Text(dx, IDC_FONT, m_strFontName);
  DDX_Text(dx, IDC_SIZE, m_nFontSize);
  DDV_MinMaxInt(dx, m_nFontSize, 6, 20);
}

BOOL KPreferenceWorksheetDlg::OnInitDialog() {
  // The colour and thickness controls must be attached before InitAppearanceGroup adds items to
  // them and selects in them.
  m_gridColor.SubclassDlgItem(IDC_GRID_COLOR, this);
  m_feedbackX.SubclassDlgItem(IDC_FEEDBACK_X, this);
  m_feedbackY.SubclassDlgItem(IDC_FEEDBACK_Y, this);
  m_thickness.SubclassDlgItem(IDC_THICKNESS, this);
  CPropertyPage::OnInitDialog();
  // Comes first because it fills the category list and sets the category indexes that the code
  // below selects by.
  InitNumericGroup();
  if (m_bStatistics) InitStatisticsGroup();
  InitDateTimeGroup();
  InitAppearanceGroup();
  for (int g = 0; g < 4; ++g) ShowGroup(g, FALSE);
  if (m_bStatistics) {
    SendDlgItemMessage(IDC_CATEGORY, LB_SETCURSEL, static_cast<WPARAM>(m_nStatistics));
    ShowGroup(m_nStatistics, TRUE);
  } else {
    // A stored 0 opens the page on dates instead of numbers. The flag is set back to 1 further
    // down, so such a request holds for one opening only.
    const BOOL numerics = GetIniInt("DWWPREFINIT", "SHOWNUMERICS", 1) != 0;
    const int category = numerics ? m_nNumeric : m_nDateTime;
    SendDlgItemMessage(IDC_CATEGORY, LB_SETCURSEL, static_cast<WPARAM>(category));
    ShowGroup(category, TRUE);
  }
  WriteIniInt("DWWPREFINIT", "SHOWNUMERICS", 1, 1);
  SetModified(FALSE);
  return TRUE;
}

void KPreferenceWorksheetDlg::InitNumericGroup() {
  // Each member receives the list position of its category, so the loop works through pointers to
  // them. On a plain worksheet, if the list keeps the order of adding, Numeric is 0, Date and Time
  // 1, Appearance 2, and Statistics stays -1.
  int* indexes[4] = {&m_nNumeric, &m_nDateTime, &m_nStatistics, &m_nAppearance};
  for (int i = 0; i < 4; ++i) {
    // A plain worksheet has no statistics and a statistics sheet no dates:
    // the category with nothing to show is not offered (-1).
    if ((i == 1 && m_bStatistics) || (i == 2 && !m_bStatistics)) {
      *indexes[i] = -1;
      continue;
    }
    *indexes[i] = static_cast<int>(SendDlgItemMessage(IDC_CATEGORY, LB_ADDSTRING, 0,
                                                      reinterpret_cast<LPARAM>(LoadText(kCategoryNames[i]).c_str())));
  }
  for (UINT name : kNotationNames)
    SendDlgItemMessage(IDC_NOTATION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(name).c_str()));
  const LRESULT format = m_hGrid ? Grid(m_hGrid, GRIDC_GETDEFFORMAT) : 0;
  // The notation sits in the lowest three bits of the high word. A format of code * 65536 + 4
  // therefore means that code with four decimals.
  const LONG code = static_cast<LONG>((format >> 16) & 7);
  // The first notation serves as the fallback, so the loop starts at 1 and a code not in the table
  // shows as item 0.
  int shown = 0;
  for (int i = 1; i < 4; ++i)
    if (kNotationCodes[i] == code) shown = i;
  SendDlgItemMessage(IDC_NOTATION, CB_SETCURSEL, static_cast<WPARAM>(shown));
  AddStrings(this, IDC_DECIMALS, {"0", "1", "2", "3", "4", "5", "6"});
  SelectNumber(this, IDC_DECIMALS, m_nDecimalPlaces);
  CheckDlgButton(IDC_ENGINEERING, ((format >> 16) & GRIDNOTE_ENGINEERING) != 0);
}

// Fills the two lists in two passes. The first goes by position, so the shown names appear in the
// sheet's own order; the second goes by statistic number and picks those whose position is -2, the
// mark for not shown.
void KPreferenceWorksheetDlg::InitStatisticsGroup() {
  char name[64];
  for (LONG position = 0; position < kStatisticCount; ++position) {
    LONG statistic = StatsStatisticAt(m_hGrid, position);
    if (statistic == -2) continue;
    // Cleared before each call, so that a call that fills in nothing does not leave the previous
    // name to be added again.
    name[0] = 0;
    StatsGetRow(m_hGrid, statistic, nullptr, name, sizeof name);
    if (name[0]) SendDlgItemMessage(IDC_SHOWN, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  for (LONG statistic = 0; statistic < kStatisticCount; ++statistic) {
    LONG position = 0;
    name[0] = 0;
    if (StatsGetRow(m_hGrid, statistic, &position, name, sizeof name) != 0) continue;
    if (position == -2 && name[0]) SendDlgItemMessage(IDC_HIDDEN, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  RefreshMoveButtons();
}

// Fills the date and time picture combos in the same way, then day zero, and ends with the sample,
// which needs both pictures.
void KPreferenceWorksheetDlg::InitDateTimeGroup() {
  SendDlgItemMessage(IDC_DATE, CB_RESETCONTENT);
  SendDlgItemMessage(IDC_TIME, CB_RESETCONTENT);
  SendDlgItemMessage(IDC_DAYZERO, CB_RESETCONTENT);
  struct Pictures {
    UINT combo, code;
    std::string* field;
    BOOL time;
  } const pictures[] = {{IDC_DATE, GRIDC_GETDATEPICTURE, &m_strDateFormat, FALSE},
                        {IDC_TIME, GRIDC_GETTIMEPICTURE, &m_strTimeFormat, TRUE}};
  for (const Pictures& p : pictures) {
    // The static list still holds the results of the previous round; without this the time combo
    // would offer date pictures too.
    EnumeratedFormats().clear();
    if (p.time) EnumTimeFormatsA(DateFormatEnumProc, LOCALE_USER_DEFAULT, 0);
    else EnumDateFormatsA(DateFormatEnumProc, LOCALE_USER_DEFAULT, DATE_SHORTDATE);
    for (const std::string& f : EnumeratedFormats())
      SendDlgItemMessage(p.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    *p.field = m_hGrid ? GridText(m_hGrid, p.code) : std::string();
    // The -1 starts the search at the top of the list.
    LRESULT at = SendDlgItemMessage(p.combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(p.field->c_str()));
    // A picture the locale does not offer is put first in the list, so the grid's own picture can
    // be selected and is not lost on OK.
    if (at < 0)
      at = SendDlgItemMessage(p.combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(p.field->c_str()));
    SendDlgItemMessage(p.combo, CB_SETCURSEL, static_cast<WPARAM>(at));
  }
  EnumeratedFormats().clear();

  // Day zero: the grid's, then the three standard ones it is not.
  GridCell zero{};
  if (m_hGrid) Grid(m_hGrid, GRIDC_GETZERODATE, reinterpret_cast<LPARAM>(&zero));
  double serial = 0;
  // If the grid's date cannot be converted, the member keeps the value it had, which is 0 on a new
  // page.
  if (GridDateToSerial(&zero, &serial) == GRID_OK) m_dDayZero = serial;
  auto addDay = [this](double day) {
    std::string text = FormatSerial(day, GetDefaultDatePicture(), nullptr);
    LRESULT at = SendDlgItemMessage(IDC_DAYZERO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The item carries the serial as a whole number, so a selection can be read back without
    // parsing the text. The position comes from CB_ADDSTRING, so text and data stay together.
    SendDlgItemMessage(IDC_DAYZERO, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(static_cast<int32_t>(day)));
  };
  addDay(m_dDayZero);
  for (int year : {1900, 1904, -4713}) {
    double day = 0;
    DateToSerial(1, 1, year, &day);
    // The grid's day zero is already in the list, so a standard one equal to it is left out.
    if (day != m_dDayZero) addDay(day);
  }
  SendDlgItemMessage(IDC_DAYZERO, CB_SETCURSEL, 0);
  UpdateSample();
}

void KPreferenceWorksheetDlg::InitAppearanceGroup() {
  AddStrings(this, IDC_WIDTH, {"10", "12", "14", "18", "24", "30"});
  SelectNumber(this, IDC_WIDTH, m_nColumnWidth);
  AddStrings(this, IDC_HEIGHT, {"8", "10", "12", "18", "24", "36", "48"});
  SelectNumber(this, IDC_HEIGHT, m_nRowHeight);
  m_gridColor.AddStandardColors();
  m_gridColor.SelectColor(m_hGrid ? static_cast<COLORREF>(Grid(m_hGrid, GRIDC_GETLINECOLOR)) : 0);
  m_thickness.AddStandardItems();
  const LRESULT code = m_hGrid ? Grid(m_hGrid, GRIDC_GETLINETHICKNESS) : 0;
  // The grid counts line thickness 0, 1, 2 and the control 1, 2, 3. Code 1 selects 2, code 2
  // selects 3 and any other code selects 1; OnOK maps them back. If the control has no such item,
  // its first one is taken.
  if (m_thickness.SelectThickness(code == 1 ? 2 : code == 2 ? 3 : 1) < 0) m_thickness.SetCurSel(0);
  m_feedbackX.AddStandardColors();
  m_feedbackX.SelectColor(m_hGrid ? static_cast<COLORREF>(Grid(m_hGrid, GRIDC_GETFEEDBACKX)) : 0);
  m_feedbackY.AddStandardColors();
  m_feedbackY.SelectColor(m_hGrid ? static_cast<COLORREF>(Grid(m_hGrid, GRIDC_GETFEEDBACKY)) : 0);
  // The font families the system has.
  SendDlgItemMessage(IDC_FONT, CB_RESETCONTENT);
  for (const std::string& family : platform::FontFamilies())
    SendDlgItemMessage(IDC_FONT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(family.c_str()));
  LRESULT font = SendDlgItemMessage(IDC_FONT, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(m_strFontName.GetString()));
  // A font the system does not list is still the worksheets': it is kept.
  if (font < 0 && !m_strFontName.IsEmpty())
    font = SendDlgItemMessage(IDC_FONT, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(m_strFontName.GetString()));
  // With no font name at all, the first family in the list is selected.
  SendDlgItemMessage(IDC_FONT, CB_SETCURSEL, static_cast<WPARAM>(font >= 0 ? font : 0));
  AddStrings(this, IDC_SIZE, {" 6", " 8", " 9", "10", "11", "12", "14", "16", "18", "20"});
  // The size is written as text and not looked up in the list, so one without an item, such as 13,
  // is still shown.
  SetDlgItemInt(IDC_SIZE, static_cast<UINT>(m_nFontSize));
}

void KPreferenceWorksheetDlg::ShowGroup(int category, BOOL show) {
  // Ignores a number outside the table, among them the -1 of a category that is not offered.
  if (category < 0 || category > 3) return;
  for (UINT id : kGroups[category])
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void KPreferenceWorksheetDlg::OnCategoryChange() {
  // Hides all the groups first, so it need not know which one was visible. The chosen list
  // position is then turned into a group number: on a plain worksheet Appearance may stand third
  // in the list, yet its controls are group 3.
  for (int g = 0; g < 4; ++g) ShowGroup(g, FALSE);
  const int chosen = static_cast<int>(SendDlgItemMessage(IDC_CATEGORY, LB_GETCURSEL));
  // Numeric when nothing is chosen (a category not offered has index -1).
  const int group =
      chosen < 0 ? 0 : chosen == m_nDateTime ? 1 : chosen == m_nStatistics ? 2 : chosen == m_nAppearance ? 3 : 0;
  ShowGroup(group, TRUE);
}

void KPreferenceWorksheetDlg::UpdateSample() {
  double day = 0;
  DateToSerial(4, 1, 1996, &day);
  // A fixed sample moment: the fraction 0.654321 of a day is 15:42:13, an afternoon time, so
  // 12-hour and 24-hour pictures look different.
  SetDlgItemText(IDC_SAMPLE,
                 FormatSerial(day + 0.654321, m_strDateFormat.c_str(), m_strTimeFormat.c_str()).c_str());
}

void KPreferenceWorksheetDlg::RefreshMoveButtons() {
  // Each button is usable only while the list it takes names from has a selection. A count of 0
  // and the list's error answer -1 both disable it.
  if (CWnd* hide = GetDlgItem(IDC_HIDE)) hide->EnableWindow(SendDlgItemMessage(IDC_SHOWN, LB_GETSELCOUNT) > 0);
  if (CWnd* show = GetDlgItem(IDC_SHOW)) show->EnableWindow(SendDlgItemMessage(IDC_HIDDEN, LB_GETSELCOUNT) > 0);
}

void KPreferenceWorksheetDlg::MoveSelectedNames(UINT from, UINT to) {
  const int count = static_cast<int>(SendDlgItemMessage(from, LB_GETSELCOUNT));
  if (count <= 0) return;
  std::vector<int> selected(static_cast<size_t>(count));
  SendDlgItemMessage(from, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected.data()));
  // The names are copied before anything is deleted, because the indexes hold only while the
  // source list is unchanged.
  std::vector<std::string> names;
  for (int index : selected) {
    char name[64] = "";
    if (SendDlgItemMessage(from, LB_GETTEXTLEN, static_cast<WPARAM>(index)) >= 64) continue;
    SendDlgItemMessage(from, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name));
    names.emplace_back(name);
  }
  // Deletes from the highest index down. With 1 and 3 selected, removing 1 first would move the
  // other name to 2, and index 3 would then hit the wrong one.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    SendDlgItemMessage(from, LB_DELETESTRING, static_cast<WPARAM>(*it));
  // The names go in at the caret of the target list if something is selected there; otherwise -1
  // adds them at the end.
  int at = SendDlgItemMessage(to, LB_GETSELCOUNT) > 0 ? static_cast<int>(SendDlgItemMessage(to, LB_GETCARETINDEX)) : -1;
  for (const std::string& name : names) {
    LRESULT put = SendDlgItemMessage(to, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name.c_str()));
    // Moving on past each inserted name keeps their order: with the caret at 2, three names land
    // at 2, 3 and 4. At -1 nothing has to advance.
    if (at >= 0 && put >= 0) at = static_cast<int>(put) + 1;
  }
  // Deleting and inserting by message sends no LBN_SELCHANGE, so the buttons have to be refreshed
  // here.
  RefreshMoveButtons();
  SetModified();
}

void KPreferenceWorksheetDlg::OnRegionalSettings() {
  // The desktop has no regional settings panel to open from here.
  ::MessageBoxA(m_hWnd, "Error trying to open the Regional Settings control panel.", nullptr, MB_OK);
}

// Keeps the members and the sample in step with the controls and marks the page changed. The grid
// itself is not touched before OnOK.
BOOL KPreferenceWorksheetDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case IDC_CATEGORY:
      if (code == LBN_SELCHANGE) OnCategoryChange();
      break;
    case IDC_DATE:
    case IDC_TIME:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
        std::string text;
        // When CBN_SELCHANGE arrives, the edit part still holds the old text, so the new one is
        // taken from the list item. After typing, the edit part is already up to date.
        if (code == CBN_SELCHANGE) {
          const LRESULT at = SendDlgItemMessage(id, CB_GETCURSEL);
          char item[128] = "";
          if (at >= 0 && SendDlgItemMessage(id, CB_GETLBTEXTLEN, static_cast<WPARAM>(at)) < 128)
            SendDlgItemMessage(id, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
          text = item;
        } else {
          text = ComboText(this, id);
        }
        (id == IDC_DATE ? m_strDateFormat : m_strTimeFormat) = text;
        UpdateSample();
        SetModified();
      }
      break;
    case IDC_DAYZERO:
      if (code == CBN_SELCHANGE) {
        const LRESULT at = SendDlgItemMessage(IDC_DAYZERO, CB_GETCURSEL);
        if (at >= 0)
          m_dDayZero = static_cast<int32_t>(SendDlgItemMessage(IDC_DAYZERO, CB_GETITEMDATA, static_cast<WPARAM>(at)));
        SetModified();
      } else if (code == CBN_EDITCHANGE) {
        // A typed day is not parsed at each keystroke; ApplyDateSettings reads the finished text
        // on OK.
        SetModified();
      }
      break;
    case IDC_SIZE:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
        const LRESULT at = SendDlgItemMessage(IDC_SIZE, CB_GETCURSEL);
        char item[16] = "";
        if (at >= 0 && SendDlgItemMessage(IDC_SIZE, CB_GETLBTEXTLEN, static_cast<WPARAM>(at)) < 16) {
          SendDlgItemMessage(IDC_SIZE, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
          // atoi skips the leading blank of items such as " 8". A typed size reaches the member
          // through DoDataExchange.
          m_nFontSize = std::atoi(item);
        }
        SetModified();
      }
      break;
    case IDC_SHOWN:
    case IDC_HIDDEN:
      if (code == LBN_SELCHANGE) RefreshMoveButtons();
      else if (code == LBN_DBLCLK) MoveSelectedNames(id, id == IDC_SHOWN ? IDC_HIDDEN : IDC_SHOWN);
      break;
    case IDC_SHOW:
      if (code == BN_CLICKED) MoveSelectedNames(IDC_HIDDEN, IDC_SHOWN);
      break;
    case IDC_HIDE:
      if (code == BN_CLICKED) MoveSelectedNames(IDC_SHOWN, IDC_HIDDEN);
      break;
    case IDC_REGIONAL:
      if (code == BN_CLICKED) OnRegionalSettings();
      break;
    case IDC_WIDTH: case IDC_HEIGHT: case IDC_DECIMALS:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) SetModified();
      break;
    case IDC_NOTATION: case IDC_GRID_COLOR: case IDC_THICKNESS: case IDC_FEEDBACK_X: case IDC_FEEDBACK_Y: case IDC_FONT:
      if (code == CBN_SELCHANGE) SetModified();
      break;
    case IDC_ENGINEERING:
      if (code == BN_CLICKED) SetModified();
      break;
    default: break;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

void KPreferenceWorksheetDlg::ApplyDateSettings() {
  double day = 0;
  // The text in the combo decides, whether it was typed or selected. Text that does not parse
  // leaves the day zero from the grid or from the last selection in force.
  const std::string typed = ComboText(this, IDC_DAYZERO);
  if (ParseDateTime(typed.c_str(), &day)) {
    m_dDayZero = day;
    // Shows the day as it was understood, written in the default date picture.
    SetDlgItemText(IDC_DAYZERO, FormatSerial(day, GetDefaultDatePicture(), nullptr).c_str());
  }
  GridCell zero{};
  // A serial that cannot become a grid date is not sent, and the grid then keeps its day zero.
  if (GridSerialToDate(&zero, &m_dDayZero) == GRID_OK) Grid(m_hGrid, GRIDC_SETZERODATE, reinterpret_cast<LPARAM>(&zero));
  // Both pictures are read from the combos again and held in named strings, since the grid is
  // handed pointers to their text.
  const std::string date = ComboText(this, IDC_DATE), time = ComboText(this, IDC_TIME);
  Grid(m_hGrid, GRIDC_SETDATEPICTURE, reinterpret_cast<LPARAM>(date.c_str()));
  Grid(m_hGrid, GRIDC_SETTIMEPICTURE, reinterpret_cast<LPARAM>(time.c_str()));
}

void KPreferenceWorksheetDlg::OnOK() {
  // Without a live grid this page has nothing to send to, and nothing is stored either: the
  // settings are written from the grid at the end.
  if (!m_hGrid || !::IsWindow(m_hGrid)) {
    CPropertyPage::OnOK();
    return;
  }
  // 1. The font.
  Grid(m_hGrid, GRIDC_SETFONTSIZE, m_nFontSize);
  m_strFontName = ComboText(this, IDC_FONT).c_str();
  Grid(m_hGrid, GRIDC_SETFONTNAME, reinterpret_cast<LPARAM>(m_strFontName.GetString()));
  Grid(m_hGrid, GRIDC_APPLYDISPLAY, 0);
  // 2.-3. Width, height, number format.
  const int width = std::atoi(ComboText(this, IDC_WIDTH).c_str());
  // atoi gives 0 for text that is no number; DoDataExchange has checked width, height and decimals
  // before this point.
  const int height = std::atoi(ComboText(this, IDC_HEIGHT).c_str());
  const int decimals = std::atoi(ComboText(this, IDC_DECIMALS).c_str());
  int notation = static_cast<int>(SendDlgItemMessage(IDC_NOTATION, CB_GETCURSEL));
  // With nothing selected the first notation is used, the same fallback that InitNumericGroup
  // shows.
  LONG code = kNotationCodes[notation >= 0 && notation < 4 ? notation : 0];
  if (IsDlgButtonChecked(IDC_ENGINEERING)) code |= GRIDNOTE_ENGINEERING;
  Grid(m_hGrid, GRIDC_SETDEFWIDTH, width & 0xFFFF);
  Grid(m_hGrid, GRIDC_SETDEFHEIGHT, height & 0xFFFF);
  // Packs the format the way InitNumericGroup unpacks it: notation and engineering flag in the
  // high word, decimals in the low word.
  Grid(m_hGrid, GRIDC_SETDEFFORMAT, static_cast<LPARAM>((static_cast<DWORD>(code) << 16) | (decimals & 0xFFFF)));
  // 4. Grid lines and feedback colours.
  const int thickness = m_thickness.GetSelectedThickness();
  // The reverse of the mapping in InitAppearanceGroup; any thickness other than 2 or 3 becomes
  // code 0.
  Grid(m_hGrid, GRIDC_SETLINETHICKNESS, thickness == 2 ? 1 : thickness == 3 ? 2 : 0);
  Grid(m_hGrid, GRIDC_SETLINECOLOR, static_cast<LPARAM>(m_gridColor.GetSelectedColor()));
  Grid(m_hGrid, GRIDC_SETFEEDBACKX, static_cast<LPARAM>(m_feedbackX.GetSelectedColor()));
  Grid(m_hGrid, GRIDC_SETFEEDBACKY, static_cast<LPARAM>(m_feedbackY.GetSelectedColor()));
  // 5. The statistics shown, in list order.
  if (m_bStatistics) {
    // Every statistic is first marked as not shown, and the loop below then gives those in the
    // shown list their places. Without this step, a name moved to the hidden list would keep its
    // old position.
    for (LONG statistic = 0; statistic < kStatisticCount; ++statistic) StatsSetRow(m_hGrid, statistic, -2, nullptr);
    const int shown = static_cast<int>(SendDlgItemMessage(IDC_SHOWN, LB_GETCOUNT));
    for (int i = 0; i < shown; ++i) {
      char name[64] = "";
      if (SendDlgItemMessage(IDC_SHOWN, LB_GETTEXTLEN, static_cast<WPARAM>(i)) >= 64) continue;
      SendDlgItemMessage(IDC_SHOWN, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
      // The list holds only names, so the statistic is looked up by name. One the sheet does not
      // know is passed over and leaves its position unused.
      const LONG statistic = StatsFindStatistic(m_hGrid, name);
      if (statistic >= 0) StatsSetRow(m_hGrid, statistic, i, nullptr);
    }
  }
  // 6.-7.
  if (!m_bStatistics) ApplyDateSettings();
  // Receives only the grid handle, so it has to come after all the values above have been sent. A
  // statistics sheet skips the date settings, as its page offers no such category.
  KDWItemView::WriteWorksheetPreferences(m_hGrid);
  // 8.
  SetModified(FALSE);
  CancelToClose();
  CPropertyPage::OnOK();
}

LRESULT KPreferenceWorksheetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Help is answered here for the whole page, whichever category is showing.
  if (message == WM_COMMANDHELP) return ShowOptionsHelp(kWorksheetHelpTopic);
  return CPropertyPage::WindowProc(message, wParam, lParam);
}
