/*
 * Runs the property sheet that formats the cells selected in a worksheet grid. Init finds the
 * view, its selection and its grid window, and gives the grid handle to both pages, which fill
 * their controls from the grid when they open. The controls' handlers note what the user touched,
 * and OnApply writes those attributes back over the sheet's m_range. OnCommand puts an undo step
 * around OK and Apply, so what both pages write is undone together.
 */
#include "worksheet/KFormatCells.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/DateSerial.h"
#include "foundation/MessageBox.h"
#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/locale.h"
#include "platform/core/winbase.h"
#include "worksheet/KDataView.h"
#include "worksheet/WorksheetStrings.h"

void RegisterWorksheetResources(HINSTANCE module);

namespace {

// The dialog templates of the two pages; the control numbers that follow must match the controls
// in them.
constexpr UINT kDataPage = 337, kRowsColumnsPage = 339;
constexpr int kTypeList = 1340, kDisplayAs = 1343, kDecimals = 1345, kEngineering = 1346, kMultiLine = 1348,
              kWrap = 1349, kSample = 1352, kDate = 1354, kTime = 1356, kRegional = 1357;
constexpr int kWidth = 1373, kHeight = 1374, kAutoFitWidth = 1375, kAutoFitHeight = 1376, kRegion = 1377,
              kEntireRegion = 1378;
// Controls that ShowGroup shows and enables together for one entry of the type list.
constexpr int kNumericGroup[] = {1342, 1343, 1344, 1345, 1346};
constexpr int kTextGroup[] = {1348};
constexpr int kDateGroup[] = {1351, 1352, 1353, 1354, 1355, 1356, 1357};
// "D&isplay as:" entries and their notations.
const struct {
  // The combo's index is used as the index into this table when applying, so the combo must keep
  // the entries in this order.
  const char* text;
  // The notation takes the low three bits; engineering is the separate bit 8. "E Notation Always"
  // with engineering is 2 + 8 = 10.
  LONG notation;
} kDisplayAsEntries[] = {{"E Notation When Needed", 4}, {"E Notation Always", 2}, {"Fixed Decimal", 3}, {"General", 1}};
constexpr char kNone[] = "(none)";

// Answers 0 without a live grid window, which callers asking for the data handle take as having no
// data.
LRESULT Grid(HWND grid, UINT code, LPARAM value) {
  return grid && IsWindow(grid) ? SendMessageA(grid, GRID_MESSAGE, code, value) : 0;
}

// Null when the page sits in some other kind of sheet, so callers test the result.
KFormatCells* SheetOf(CPropertyPage* page) { return dynamic_cast<KFormatCells*>(page->GetSheet()); }

// Puts a number into a combo box of numbers: selects it, inserting it in
// ascending order when it is not listed.
void SelectNumber(CWnd* dialog, int id, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  int count = static_cast<int>(dialog->SendDlgItemMessage(id, CB_GETCOUNT));
  // Without a larger entry the number goes to the end of the list.
  int at = count;
  for (int i = 0; i < count; ++i) {
    char item[16] = {};
    dialog->SendDlgItemMessage(id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    int v = std::atoi(item);
    if (v == value) {
      dialog->SendDlgItemMessage(id, CB_SETCURSEL, i);
      return;
    }
    // The first larger entry marks the place, which relies on the list being in ascending order.
    // For 15 in 10, 12, 14, 18 the loop stops at 18, so 15 is inserted at index 3.
    if (v > value) {
      at = i;
      break;
    }
  }
  dialog->SendDlgItemMessage(id, CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text));
  dialog->SendDlgItemMessage(id, CB_SETCURSEL, at);
}

void FillNumbers(CWnd* dialog, int id, std::initializer_list<const char*> entries) {
  for (const char* e : entries) dialog->SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e));
}

// The entry of a picture combo that is the picture itself. Case counts (MM
// months, mm minutes), so the combo's own search, which ignores case, is not
// used.
LRESULT FindPicture(CWnd* dialog, int id, const char* picture) {
  const LRESULT count = dialog->SendDlgItemMessage(id, CB_GETCOUNT);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = dialog->SendDlgItemMessage(id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
    if (length < 0) continue;
    // The length reported by the combo leaves out the terminating null, which CB_GETLBTEXT writes
    // as well, hence one character more.
    std::string item(static_cast<size_t>(length) + 1, '\0');
    dialog->SendDlgItemMessage(id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
    if (std::strcmp(item.c_str(), picture) == 0) return i;
  }
  return CB_ERR;
}

// Shows a picture in its combo: its own entry selected, else its text.
void ShowPicture(CWnd* dialog, int id, const CString& picture) {
  // An empty picture stands for no picture and is looked up as "(none)".
  const LRESULT at = FindPicture(dialog, id, picture.IsEmpty() ? kNone : picture.GetString());
  if (at != CB_ERR) dialog->SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(at));
  else dialog->SetDlgItemText(id, picture);
}

// A picture combo: "(none)" and the locale's formats; the picture selected
// (inserted second when it is not listed).
void FillPictures(CWnd* dialog, int id, const std::vector<std::string>& formats, const char* picture) {
  dialog->SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNone));
  for (const std::string& f : formats) dialog->SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  // A null picture means the cells have none in common, so no entry is selected, not even
  // "(none)".
  if (!picture) return;
  LRESULT at = FindPicture(dialog, id, picture);
  if (at == CB_ERR) {
    // Index 1 keeps "(none)" at the head of the list.
    dialog->SendDlgItemMessage(id, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(picture));
    at = 1;
  }
  dialog->SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(at));
}

std::string ComboText(CWnd* dialog, int id) {
  CString text;
  dialog->GetDlgItemText(id, text);
  return text.GetString();
}

// Reads the chosen list entry instead of the edit field, because during a selection-change
// notification the edit field still holds the old text.
std::string SelectedText(CWnd* dialog, int id) {
  LRESULT at = dialog->SendDlgItemMessage(id, CB_GETCURSEL);
  if (at == CB_ERR) return ComboText(dialog, id);
  char text[128] = {};
  dialog->SendDlgItemMessage(id, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return text;
}

}  // namespace

void EnsureWorksheetResources() {
  // One registration serves the whole process, however many sheets are opened.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterWorksheetResources(GetModuleHandleA(nullptr));
}

// --- the sheet -----------------------------------------------------------------------

KFormatCells::KFormatCells(LPCSTR caption, CWnd* parent, UINT firstPage, KDataView* view)
    : CPropertySheet(caption, parent, firstPage) {
  EnsureWorksheetResources();
  // The order of adding gives the page numbers that firstPage refers to: Data is 0, Rows and
  // Columns is 1.
  AddPage(&m_data);
  AddPage(&m_rowsColumns);
  Init(view);
}

void KFormatCells::Init(KDataView* view) {
  // Without a view from the caller, the current worksheet of the active notebook is used; the cast
  // leaves null when that item's view is not a data view.
  if (!view)
    if (KNotebookDoc* doc = GetNotebookHost()->GetActiveDocument())
      if (KItem* item = doc->GetCurrentWorksheetItem()) view = dynamic_cast<KDataView*>(item->GetView());
  m_pView = view;
  HWND grid = view ? view->GetGridWindow() : nullptr;
  // A handle whose window is gone is treated as no grid, so that the pages can test for null.
  if (grid && !IsWindow(grid)) grid = nullptr;
  if (view) {
    view->GetSelection(&m_range);
    GridPositionBlock b{};
    Grid(grid, GRIDC_GETSELCELL, reinterpret_cast<LPARAM>(&b));
    // A -2 in word 7 turns both column bounds into -1, and in word 8 both row bounds. The Data
    // page reads no range style for such a selection, since it asks for left and top of at least
    // 0.
    if (b.words[7] == -2) m_range.left = m_range.right = -1;
    if (b.words[8] == -2) m_range.top = m_range.bottom = -1;
  } else {
    // With no view the bounds are -2, which keeps this case apart from the -1 set above.
    m_range = RECT{-2, -2, -2, -2};
  }
  // Each page works on its own copy of the handle, so both must be set before the pages are
  // initialized.
  m_data.m_hGrid = grid;
  m_rowsColumns.m_hGrid = grid;
}

BOOL KFormatCells::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const HWND grid = m_data.m_hGrid;
  // Other commands, and sheets without a live grid, go straight to the base class with no undo
  // step.
  if ((id != IDOK && id != ID_APPLY_NOW) || !grid || !IsWindow(grid)) return CPropertySheet::OnCommand(wParam, lParam);
  // The cell kind, the style, the widths and the heights go back together
  // on one Undo (a step left empty is dropped).
  m_bInUndoStep = GridBeginUndoStep(grid, WorksheetString(IDS_WKS_FORMATTING)) == GRID_OK;
  const BOOL done = CPropertySheet::OnCommand(wParam, lParam);
  // The window is checked again because the command has run in between, and a step is closed only
  // if this method opened one.
  if (m_bInUndoStep && IsWindow(grid)) GridEndUndoStep(grid);
  m_bInUndoStep = FALSE;
  return done;
}

void KFormatCells::SetUndoTextOnce() {
  // A second Apply from the same sheet finds the flag set and leaves the undo text alone.
  if (m_bUndoTextSet || !m_pView) return;
  m_bUndoTextSet = TRUE;
  m_pView->SetUndoText(IDS_WKS_FORMATTING);
}

// --- the Data page ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(KFormatCellData, CPropertyPage)
ON_LBN_SELCHANGE(kTypeList, &KFormatCellData::OnTypeChange)
ON_CBN_SELCHANGE(kDisplayAs, &KFormatCellData::OnNotationChange)
ON_BN_CLICKED(kEngineering, &KFormatCellData::OnNotationChange)
ON_CBN_SELCHANGE(kDecimals, &KFormatCellData::OnDecimalsChange)
ON_CBN_EDITCHANGE(kDecimals, &KFormatCellData::OnDecimalsChange)
ON_BN_CLICKED(kMultiLine, &KFormatCellData::OnMultiLineChange)
ON_CBN_SELCHANGE(kDate, &KFormatCellData::OnDateSelect)
ON_CBN_EDITCHANGE(kDate, &KFormatCellData::OnDateEdit)
ON_CBN_SELCHANGE(kTime, &KFormatCellData::OnTimeSelect)
ON_CBN_EDITCHANGE(kTime, &KFormatCellData::OnTimeEdit)
ON_BN_CLICKED(kRegional, &KFormatCellData::OnRegionalSettings)
END_MESSAGE_MAP()

KFormatCellData::KFormatCellData() : CPropertyPage(kDataPage) {}

void KFormatCellData::DoDataExchange(CDataExchange* dx) {
  // A picture is shown by its own entry only: the combo's search would take
  // a listed picture that starts alike or differs in case.
  if (dx->m_bSaveAndValidate) {
    DDX_CBString(dx, kDate, m_strDate);
    DDX_CBString(dx, kTime, m_strTime);
  } else {
    ShowPicture(this, kDate, m_strDate);
    ShowPicture(this, kTime, m_strTime);
  }
  DDX_Text(dx, kSample, m_strSample);
  DDX_Check(dx, kEngineering, m_bEngineering);
  // Decimals the cells already have (20, or none of their own) are not the
  // user's to correct: only a number chosen or typed here is checked.
  if (!dx->m_bSaveAndValidate || (m_changed & GRIDSTYLE_DECIMALS)) {
    DDX_Text(dx, kDecimals, m_nDecimals);
    DDV_MinMaxInt(dx, m_nDecimals, 0, 19);
  }
}

// Collects one GRIDSTYLE bit for each attribute the user touches. OnApply writes just these, so
// cells that differ in an untouched attribute keep their own values.
void KFormatCellData::Changed(unsigned long long field) {
  m_changed |= field;
  SetModified(TRUE);
}

// The type is an index in the type list. A value that matches no entry, such as -1, hides all
// three groups.
void KFormatCellData::ShowGroup(int type) {
  auto show = [&](const int* ids, size_t n, bool on) {
    for (size_t i = 0; i < n; ++i)
      if (CWnd* c = GetDlgItem(ids[i])) {
        c->ShowWindow(on ? SW_SHOW : SW_HIDE);
        // Hidden controls are disabled too, so that the keyboard cannot reach them.
        c->EnableWindow(on);
      }
  };
  show(kNumericGroup, std::size(kNumericGroup), type == m_nNumeric);
  show(kTextGroup, std::size(kTextGroup), type == m_nText);
  show(kDateGroup, std::size(kDateGroup), type == m_nDateTime);
}

BOOL KFormatCellData::OnInitDialog() {
  // The base call already moves the members into the controls, so values read from the cells
  // further down are put into their controls directly.
  CPropertyPage::OnInitDialog();
  KFormatCells* sheet = SheetOf(this);
  GridStyle style;
  // If this fails the page still opens: the mask below stays 0, no attribute is taken from the
  // cells, and the style is not freed at the end.
  bool haveStyle = GridCreateStyle(&style, -1, -1) != GRID_E_NOMEMORY;
  if (!haveStyle)
    ShowMessageBox(m_hWnd, WorksheetString(IDS_WKS_FORMAT_CELLS), kPromptAlways, MB_OK, -3,
                   "Not enough memory to initialize format cells dialog.  Leaving controls uninitialized");
  GRIDDATA data = static_cast<GRIDDATA>(Grid(m_hGrid, GRIDC_GETDATA, 0));
  if (haveStyle && sheet && data && sheet->m_range.left >= 0 && sheet->m_range.top >= 0)
    GridGetRangeStyle(data, &style, &sheet->m_range);
  // A style field may be read only where its bit is set in this mask; each use below tests its bit
  // first.
  const DWORD mask = haveStyle ? GridStyleMask(style) : 0;
  // The returned indices become the type codes compared in ShowGroup, OnTypeChange and OnApply, so
  // the list must keep the order of adding.
  m_nNumeric = static_cast<int>(SendDlgItemMessage(kTypeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Numeric")));
  m_nText = static_cast<int>(SendDlgItemMessage(kTypeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Text")));
  m_nDateTime = static_cast<int>(SendDlgItemMessage(kTypeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Date and Time")));
  for (const auto& e : kDisplayAsEntries) SendDlgItemMessage(kDisplayAs, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text));
  // Cells without a notation of their own show the worksheet's default one;
  // cells of differing notations show none.
  LONG notation = -1;
  // The default format packs two numbers: the high word is the notation, the low word the
  // decimals. 0x00030002 means notation 3, "Fixed Decimal", with 2 decimals. The casts to short
  // keep negative values negative.
  if (mask & GRIDSTYLE_NOTATION) notation = style.notation;
  else if (m_hGrid && haveStyle && !(GridStyleVaryMask(style) & GRIDSTYLE_NOTATION))
    notation = static_cast<short>(HIWORD(Grid(m_hGrid, GRIDC_GETDEFFORMAT, 0)));
  if (notation >= 0) {
    // A notation of 10 gives 10 & 7 = 2, the entry "E Notation Always" at index 1, and 10 & 8
    // checks the engineering box.
    int entry = 0;  // any other notation: E notation when needed
    for (int i = 0; i < 4; ++i)
      if (kDisplayAsEntries[i].notation == (notation & 7)) entry = i;
    SendDlgItemMessage(kDisplayAs, CB_SETCURSEL, static_cast<WPARAM>(entry));
    m_bEngineering = (notation & 8) ? 1 : 0;
  }
  CheckDlgButton(kEngineering, m_bEngineering);
  FillNumbers(this, kDecimals, {"0", "1", "2", "3", "4", "5", "6"});
  if (mask & GRIDSTYLE_DECIMALS) {
    // Cells of the "General" format have none of their own: they show six.
    m_nDecimals = style.decimals < 0 ? 6 : static_cast<int>(style.decimals);
    SelectNumber(this, kDecimals, m_nDecimals);
  } else if (m_hGrid) {
    // Cells without decimals of their own show the worksheet's default
    // number; the page shows that, so that choosing only a notation gives
    // the decimals the page showed.
    const int shown = static_cast<short>(LOWORD(Grid(m_hGrid, GRIDC_GETDEFFORMAT, 0)));
    // These are the limits DoDataExchange enforces; a default outside them leaves the combo
    // without a number.
    if (shown >= 0 && shown <= 19) {
      m_nDecimals = shown;
      SelectNumber(this, kDecimals, m_nDecimals);
    }
  }
  // The box is checked only when the cells share the attribute and it is on; cells that differ
  // show it cleared.
  CheckDlgButton(kMultiLine, (mask & GRIDSTYLE_MULTILINE) && style.multiline ? 1 : 0);
  const platform::LocaleInfo& locale = platform::CurrentLocale();
  FillPictures(this, kDate, locale.shortDateFormats, (mask & GRIDSTYLE_DATEPICTURE) ? style.datePicture : nullptr);
  FillPictures(this, kTime, locale.timeFormats, (mask & GRIDSTYLE_TIMEPICTURE) ? style.timePicture : nullptr);
  // The pictures must be in the members before UpdateSample, which builds the sample from them. A
  // picture the cells do not share leaves its member as it was.
  if (mask & GRIDSTYLE_DATEPICTURE) m_strDate = style.datePicture;
  if (mask & GRIDSTYLE_TIMEPICTURE) m_strTime = style.timePicture;
  UpdateSample();
  // The active cell decides the type shown first.
  GridPositionBlock b{};
  Grid(m_hGrid, GRIDC_GETCORNER1, reinterpret_cast<LPARAM>(&b));
  GridCell cell{};
  // Marked empty beforehand, so that without a data handle the page opens on Numeric.
  cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  if (data) GridReadCells(data, &cell, b.words[7], b.words[8], 1, 0);
  // The conversion may change the cell's type, so the type is read after it; the date test below
  // looks for a number marked as a date.
  if (GridCellType(cell) == GRIDCELL_DATETIME) GridDateCellToNumber(&cell);
  const BYTE type = GridCellType(cell);
  // Type values from 1 to GRIDCELL_MAXINLINE are texts as well, not just the heap text type.
  if ((type >= 1 && type <= GRIDCELL_MAXINLINE) || type == GRIDCELL_HEAPTEXT) m_nType = m_nText;
  else if (type == GRIDCELL_DOUBLE && cell.bytes[GRIDCELL_OFS_MARK] == GRIDMARK_DATE) m_nType = m_nDateTime;
  else m_nType = m_nNumeric;
  // The cell may own heap text, so it is released once its type is known.
  GridCellFreeText(cell);
  ShowGroup(-1);
  ShowGroup(m_nType);
  // Selecting by message sends no LBN_SELCHANGE, so OnTypeChange does not run and the page is not
  // marked as modified.
  SendDlgItemMessage(kTypeList, LB_SETCURSEL, static_cast<WPARAM>(m_nType));
  // The style is freed last, since its pictures are read up to here.
  if (haveStyle) GridFreeStyle(&style);
  return TRUE;
}

void KFormatCellData::OnTypeChange() {
  // Kept to put the list back: when validation refuses a decimals value the user chose or typed,
  // the type stays the same and its controls remain visible for correction.
  const int previous = m_nType;
  if (!UpdateData(TRUE)) {
    SendDlgItemMessage(kTypeList, LB_SETCURSEL, static_cast<WPARAM>(previous));
    return;
  }
  int chosen = static_cast<int>(SendDlgItemMessage(kTypeList, LB_GETCURSEL));
  // With nothing selected the list answers -1, which falls back to Numeric.
  if (chosen != m_nNumeric && chosen != m_nText && chosen != m_nDateTime) chosen = m_nNumeric;
  ShowGroup(chosen);
  m_nType = chosen;
  // No field bit is recorded for a change of type. OnApply converts the cells according to m_nType
  // even when m_changed is 0.
  SetModified(TRUE);
}

void KFormatCellData::OnPicture(int combo, CString& picture, unsigned long long field, bool selected) {
  std::string text = selected ? SelectedText(this, combo) : ComboText(this, combo);
  // Choosing "(none)" from the list stores an empty picture. The same words typed by hand stay in
  // the member, and UpdateSample and OnApply deal with them there.
  picture = selected && text == kNone ? "" : text.c_str();
  UpdateSample();
  Changed(field);
}

// The desktop's regional settings panel does not exist here; the user is
// told so rather than a program being started.
void KFormatCellData::OnRegionalSettings() {
  MessageBoxA(m_hWnd, "Error trying to open the Regional Settings control panel.", nullptr, MB_OK);
}

void KFormatCellData::UpdateSample() {
  double serial = 0;
  DateToSerial(4, 1, 1996, &serial);
  // The fraction gives the sample a time of day: 0.654321 of a day is 15:42:13, past noon, so
  // 12-hour and 24-hour pictures look different.
  serial += 0.654321;
  std::string date = m_strDate.GetString(), time = m_strTime.GetString();
  // Typed "(none)" counts as no picture here, and an empty picture is passed on as null.
  if (date == kNone) date.clear();
  if (time == kNone) time.clear();
  char buffer[80] = {};
  FormatDateTime(serial, date.empty() ? nullptr : date.c_str(), time.empty() ? nullptr : time.c_str(), buffer,
                 sizeof buffer);
  // The member follows the control, so that a later UpdateData(FALSE) does not bring back an older
  // sample.
  m_strSample = buffer;
  SetDlgItemText(kSample, buffer);
}

BOOL KFormatCellData::OnApply() {
  KFormatCells* sheet = SheetOf(this);
  GRIDDATA data = static_cast<GRIDDATA>(Grid(m_hGrid, GRIDC_GETDATA, 0));
  // Without the sheet there is no range, and without data there are no cells to change, so just
  // the base class runs.
  if (!sheet || !data) return CPropertyPage::OnApply();
  const RECT& range = sheet->m_range;
  const LONG lastColumn = GridGetLastColumn(data);
  // A selection wholly to the right of the last column has nothing to format. With last column 4,
  // columns 6 to 8 are skipped, while columns 3 to 8 go on.
  if (lastColumn < range.left && lastColumn < range.right) return CPropertyPage::OnApply();
  // Starts without attributes of its own and receives just the fields marked in m_changed; the
  // range's present style is not read here.
  GridStyle style;
  if (GridCreateStyle(&style, -1, -1) == GRID_E_NOMEMORY) {
    ShowMessageBox(m_hWnd, WorksheetString(IDS_WKS_FORMAT_CELLS), kPromptAlways, MB_OK, -3,
                   "Not enough memory to apply the cell styles.  Free up some memory and try again");
    return CPropertyPage::OnApply();
  }
  UpdateData(TRUE);
  // Comes before the first grid message that alters cells.
  sheet->SetUndoTextOnce();
  if (m_nType == m_nText) {
    if (m_changed & GRIDSTYLE_MULTILINE) {
      LONG on = IsDlgButtonChecked(kMultiLine) ? 1 : 0;
      GridSetStyleField(&style, GRIDSTYLE_MULTILINE, 0, &on);
    }
    // The conversion message carries no range, unlike the style, which is applied to the sheet's
    // range further down.
    Grid(m_hGrid, GRIDC_MAKETEXT, 0);
  } else if (m_nType == m_nDateTime) {
    bool date = false, time = false;
    // "(none)" and empty text set no field, so the flag stays false and the choice between date
    // and time below does not count them.
    if ((m_changed & GRIDSTYLE_DATEPICTURE) && ComboText(this, kDate) != kNone) {
      std::string text = ComboText(this, kDate).substr(0, 80);
      // The flag records that the grid accepted the picture, not merely that the user entered one.
      if (!text.empty()) date = GridSetStyleField(&style, GRIDSTYLE_DATEPICTURE, 0, text.c_str()) == GRID_OK;
    }
    if ((m_changed & GRIDSTYLE_TIMEPICTURE) && ComboText(this, kTime) != kNone) {
      std::string text = ComboText(this, kTime).substr(0, 80);
      if (!text.empty()) time = GridSetStyleField(&style, GRIDSTYLE_TIMEPICTURE, 0, text.c_str()) == GRID_OK;
    }
    // 1 stands for a date picture alone, 2 for a time picture alone, and 3 for both or neither. If
    // the user picks just a time format, date is false and time is true, so 2 is sent.
    Grid(m_hGrid, GRIDC_MAKEDATE, date && !time ? 1 : time && !date ? 2 : 3);
  } else {
    if (m_changed & GRIDSTYLE_NOTATION) {
      LRESULT at = SendDlgItemMessage(kDisplayAs, CB_GETCURSEL);
      // With no entry selected the notation is 0.
      LONG notation = at >= 0 && at < 4 ? kDisplayAsEntries[at].notation : 0;
      // The table's values are below 8, so adding 8 sets the engineering bit without disturbing
      // them: "Fixed Decimal" becomes 3 + 8 = 11, which OnInitDialog splits again into 3 and 8.
      if (IsDlgButtonChecked(kEngineering)) notation += 8;
      GridSetStyleField(&style, GRIDSTYLE_NOTATION, 0, &notation);
    }
    if (m_changed & GRIDSTYLE_DECIMALS) {
      // Read from the combo's text, since the number may be typed and not listed.
      LONG d = static_cast<LONG>(std::strtoul(ComboText(this, kDecimals).c_str(), nullptr, 10));
      GridSetStyleField(&style, GRIDSTYLE_DECIMALS, 0, &d);
    }
    Grid(m_hGrid, GRIDC_MAKENUMERIC, 0);
  }
  // Both tests are needed: a change such as picking "(none)" sets a bit in m_changed but leaves
  // the style empty, and then there is nothing to apply.
  if (m_changed && GridStyleMask(style)) GridApplyStyle(data, &style, &range);
  GridFreeStyle(&style);
  Grid(m_hGrid, GRIDC_APPLYDISPLAY, 0);
  SetModified(FALSE);
  // The cells are already changed, so the sheet's Cancel button becomes Close.
  CancelToClose();
  return CPropertyPage::OnApply();
}

// --- the Rows and Columns page ----------------------------------------------------

BEGIN_MESSAGE_MAP(KFormatCellRowsColumns, CPropertyPage)
ON_CBN_SELCHANGE(kWidth, &KFormatCellRowsColumns::OnWidthChange)
ON_CBN_EDITCHANGE(kWidth, &KFormatCellRowsColumns::OnWidthChange)
ON_CBN_SELCHANGE(kHeight, &KFormatCellRowsColumns::OnHeightChange)
ON_CBN_EDITCHANGE(kHeight, &KFormatCellRowsColumns::OnHeightChange)
ON_BN_CLICKED(kAutoFitWidth, &KFormatCellRowsColumns::OnOtherChange)
ON_BN_CLICKED(kAutoFitHeight, &KFormatCellRowsColumns::OnOtherChange)
ON_BN_CLICKED(kEntireRegion, &KFormatCellRowsColumns::OnOtherChange)
ON_EN_CHANGE(kRegion, &KFormatCellRowsColumns::OnOtherChange)
END_MESSAGE_MAP()

KFormatCellRowsColumns::KFormatCellRowsColumns() : CPropertyPage(kRowsColumnsPage) {}

// Loading asks whether the selection has a common value, saving asks whether the user entered one.
// An untouched empty box is therefore not parsed as a number, which would fail and block the page.
void KFormatCellRowsColumns::DoDataExchange(CDataExchange* dx) {
  DDX_Check(dx, kEntireRegion, m_bEntireRegion);
  DDX_Check(dx, kAutoFitWidth, m_bAutoFitWidth);
  DDX_Check(dx, kAutoFitHeight, m_bAutoFitHeight);
  // A width (height) the selected columns (rows) do not share shows empty.
  if (dx->m_bSaveAndValidate ? m_bWidthChanged : m_bWidthKnown) {
    DDX_Text(dx, kWidth, m_nWidth);
    DDV_MinMaxInt(dx, m_nWidth, 1, 68);
  }
  if (dx->m_bSaveAndValidate ? m_bHeightChanged : m_bHeightKnown) {
    DDX_Text(dx, kHeight, m_nHeight);
    DDV_MinMaxInt(dx, m_nHeight, 8, 83);
  }
}

void KFormatCellRowsColumns::OnWidthChange() {
  // Set for both picked and typed widths; OnApply leaves the column widths alone without it.
  m_bWidthChanged = TRUE;
  SetModified(TRUE);
}

void KFormatCellRowsColumns::OnHeightChange() {
  m_bHeightChanged = TRUE;
  SetModified(TRUE);
}

BOOL KFormatCellRowsColumns::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  KFormatCells* sheet = SheetOf(this);
  // Without a sheet the bounds are the same -2 that Init uses when there is no view.
  const RECT r = sheet ? sheet->m_range : RECT{-2, -2, -2, -2};
  FillNumbers(this, kWidth, {"10", "12", "14", "18", "24", "30"});
  FillNumbers(this, kHeight, {"8", "10", "12", "18", "24", "36", "48"});
  // An answer of -1 means the columns have no common width; the box is then left empty and
  // DoDataExchange skips it when loading.
  LONG width = m_hGrid ? GridGetColumnWidth(m_hGrid, r.left, r.right) : -1;
  m_bWidthKnown = width != -1;
  if (width != -1) {
    // The width is in the low word of the answer; the row height below is taken the same way.
    m_nWidth = static_cast<int>(width & 0xFFFF);
    SelectNumber(this, kWidth, m_nWidth);
  } else {
    SetDlgItemText(kWidth, "");
  }
  LONG height = m_hGrid ? GridGetRowHeight(m_hGrid, r.top, r.bottom) : -1;
  m_bHeightKnown = height != -1;
  if (height != -1) {
    m_nHeight = static_cast<int>(height & 0xFFFF);
    SelectNumber(this, kHeight, m_nHeight);
  } else {
    SetDlgItemText(kHeight, "");
  }
  char region[128];
  // Bounds count from 0 but are shown from 1: columns 0 to 2 and rows 0 to 9 appear as "col(1)
  // row(1);col(3) row(10)".
  std::snprintf(region, sizeof region, "col(%ld) row(%ld);col(%ld) row(%ld)", static_cast<long>(r.left + 1),
                static_cast<long>(r.top + 1), static_cast<long>(r.right + 1), static_cast<long>(r.bottom + 1));
  SetDlgItemText(kRegion, region);
  // Done last because writing the region text raises EN_CHANGE, which is routed to OnOtherChange.
  SetModified(FALSE);
  return TRUE;
}

BOOL KFormatCellRowsColumns::OnApply() {
  KFormatCells* sheet = SheetOf(this);
  if (!sheet || !m_hGrid) return CPropertyPage::OnApply();
  // A copy, so that widening it to the entire region leaves the sheet's selection unchanged for
  // the Data page.
  RECT r = sheet->m_range;
  if (IsDlgButtonChecked(kEntireRegion)) {
    GridPositionBlock saved{}, zero{}, used{}, to{};
    // The present selection is saved first, because the messages that follow move the corners.
    Grid(m_hGrid, GRIDC_GETSELCELL, reinterpret_cast<LPARAM>(&saved));
    Grid(m_hGrid, GRIDC_SETCORNER2, reinterpret_cast<LPARAM>(&zero));
    Grid(m_hGrid, GRIDC_GETUSED, reinterpret_cast<LPARAM>(&used));
    // Blocks filled by the grid hold the column in word 7 and the row in word 8, while blocks sent
    // to it hold them in words 1 and 2, so positions are copied across.
    to.words[1] = used.words[7], to.words[2] = used.words[8];
    Grid(m_hGrid, GRIDC_SETCORNER1, reinterpret_cast<LPARAM>(&zero));
    Grid(m_hGrid, GRIDC_SETCORNER2, reinterpret_cast<LPARAM>(&to));
    GridPositionBlock back{};
    back.words[1] = saved.words[7], back.words[2] = saved.words[8];
    Grid(m_hGrid, GRIDC_RESTORESELCELL, reinterpret_cast<LPARAM>(&back));
    // From the first cell to the last used one: a used column of 4 and row of 19 give columns 0 to
    // 4 and rows 0 to 19.
    r = RECT{0, 0, used.words[7], used.words[8]};
  }
  // The bounds are the selection's, or those of the entire region when that box is checked.
  if (m_bWidthChanged)
    GridSetColumnWidth(m_hGrid, static_cast<UINT>(std::strtoul(ComboText(this, kWidth).c_str(), nullptr, 10)), r.left,
                       r.right);
  // Whole columns reach the worksheet's last row: their heights go to the
  // rows in use, set in blocks the grid takes at once, all one undo step.
  if (r.bottom - r.top > GRID_MAX_SIZE_SPAN)
    if (auto data = static_cast<GRIDDATA>(Grid(m_hGrid, GRIDC_GETDATA, 0)))
      r.bottom = std::max(r.top, std::min(r.bottom, GridGetLastRow(data)));
  // The clamp above keeps at least the top row: if rows 50 to the sheet's end are selected and the
  // last used row is 20, r.bottom becomes 50 and just that row is sized.
  if (m_bHeightChanged) {
    const auto height = static_cast<UINT>(std::strtoul(ComboText(this, kHeight).c_str(), nullptr, 10));
    if (r.bottom - r.top <= GRID_MAX_SIZE_SPAN) {
      GridSetRowHeight(m_hGrid, height, r.top, r.bottom);
    } else {
      // Within the sheet's undo step the blocks join it.
      const bool ownStep = !sheet->m_bInUndoStep;
      if (ownStep) GridBeginUndoStep(m_hGrid, "Formatting Cells");
      // Blocks are GRID_MAX_SIZE_SPAN rows long and do not overlap. If that were 1000, rows 0 to
      // 2499 would go as 0 to 999, 1000 to 1999 and 2000 to 2499. The first block refused ends the
      // loop.
      for (LONG top = r.top; top <= r.bottom; top += GRID_MAX_SIZE_SPAN)
        if (GridSetRowHeight(m_hGrid, height, top, std::min(r.bottom, top + GRID_MAX_SIZE_SPAN - 1)) != GRID_OK) break;
      // Reached after a refused block too, so a step opened here is closed in either case.
      if (ownStep) GridEndUndoStep(m_hGrid);
    }
  }
  return CPropertyPage::OnApply();
}
