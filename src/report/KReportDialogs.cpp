/*
 * Fills and reads back the dialogs for date and time, options and page setup. The date dialog
 * collects the locale's formats through a callback that finds its target in a file-wide pointer,
 * then hands out the chosen row's picture, text and kind. The option sheet copies the view's state
 * into its pages when constructed and writes it back only after OK. Page setup converts margins
 * between thousandths and decimal text, and accepts the fields only once all four margins parse.
 */
#include "report/KReportDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engines/richtext/editor.h"
#include "platform/core/commdlg.h"
#include "platform/core/locale.h"
#include "platform/core/uidriver.h"
#include "platform/gdi/printers.h"
#include "platform/core/winbase.h"
#include "report/KReportClientItemView.h"

namespace {

constexpr DWORD kDateTimeHelpTopic = 60104;

// The enumeration callbacks have no context of their own: what they fill is
// handed to them here for the length of one enumeration.
struct Listing {
  SYSTEMTIME now{};
  KInsertDateTime* dialog = nullptr;
  CListBox* list = nullptr;
  short kind = 1;
};
// Set only while KInsertDateTime::OnInitDialog enumerates; it points at a local there, so it must
// be null again before that function returns.
Listing* g_listing = nullptr;

// Returning FALSE ends the enumeration, TRUE asks for the next picture. Two pictures that give the
// same text today are listed once, under the first. Text, picture and kind are added together
// because OnOK uses the row number as index into both vectors; the list must therefore keep its
// rows in the order of insertion.
BOOL AddFormat(LPSTR picture) {
  Listing* l = g_listing;
  if (!l || !picture) return FALSE;
  const std::string text = richtext::FormatDatePicture(picture, l->now);
  if (l->list->FindStringExact(-1, text.c_str()) >= 0) return TRUE;
  l->list->AddString(text.c_str());
  l->dialog->m_formats.emplace_back(picture);
  l->dialog->m_kinds.push_back(l->kind);
  return TRUE;
}

}  // namespace

BEGIN_MESSAGE_MAP(KInsertDateTime, CDialog)
ON_LBN_DBLCLK(KInsertDateTime::kListId, &KInsertDateTime::OnDoubleClick)
ON_COMMAND(57670, &KInsertDateTime::OnHelp)
END_MESSAGE_MAP()

KInsertDateTime::KInsertDateTime(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL KInsertDateTime::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_list.SubclassDlgItem(kListId, this)) return TRUE;
  CListBox* list = &m_list;
  // Emptied together with the new listing, so that index 0 of both vectors is the list's first
  // row.
  m_formats.clear();
  m_kinds.clear();
  Listing listing;
  // One time is taken for all formats, so every row shows the same moment.
  GetLocalTime(&listing.now);
  listing.dialog = this;
  listing.list = list;
  g_listing = &listing;
  listing.kind = 1;
  EnumDateFormatsA(&AddFormat, LOCALE_USER_DEFAULT, DATE_SHORTDATE);
  EnumDateFormatsA(&AddFormat, LOCALE_USER_DEFAULT, DATE_LONGDATE);
  // The callback reads the kind at each call, so it has to change between the date and the time
  // enumeration.
  listing.kind = 0;
  EnumTimeFormatsA(&AddFormat, LOCALE_USER_DEFAULT, 0);
  g_listing = nullptr;
  list->SetCurSel(0);
  CheckDlgButton(kUpdateId, BST_CHECKED);
  FitListToFormats();
  return TRUE;
}

// Long dates (the weekday and month written out) can be wider than the list
// the template gives; the list then grows to its widest entry and the buttons
// right of it move along, so every format is read whole.
void KInsertDateTime::FitListToFormats() {
  HWND list = m_list.m_hWnd;
  HDC dc = ::GetDC(list);
  if (!dc) return;
  // A fresh DC carries the system font; without the list's own font selected the widths measured
  // would not be those drawn.
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(list, WM_GETFONT, 0, 0)));
  LONG widest = 0;
  const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    CString text;
    m_list.GetText(i, text);
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text.GetString(), text.GetLength(), &size);
    widest = std::max(widest, size.cx);
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(list, dc);

  RECT box{}, client{};
  ::GetWindowRect(list, &box);
  ::GetClientRect(list, &client);
  // Borders, plus the scroll bar when one is already showing, since the client area leaves both
  // out.
  LONG frame = (box.right - box.left) - client.right;
  // Room for the bar even when it is not shown yet.
  if ((::GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) && frame < ::GetSystemMetrics(SM_CXVSCROLL))
    frame += ::GetSystemMetrics(SM_CXVSCROLL);
  constexpr LONG kTextMargins = 8;  // the list's inner border and the text's inset, both sides
  // With a list 200 wide, a client area of 196 and a widest text of 230, and no scroll bar, the
  // frame is 4 and the list grows by 4 + 230 + 8 - 200 = 42. Zero or less means everything fits
  // already.
  const LONG grow = frame + widest + kTextMargins - (box.right - box.left);
  if (grow <= 0) return;

  // Everything right of the list (OK, Cancel, Help) moves by as much.
  for (HWND child : platform::ChildWindows(m_hWnd)) {
    RECT r{};
    ::GetWindowRect(child, &r);
    // Both rectangles are in screen coordinates, and box still holds the list's old right edge.
    // Controls that start left of that edge stay where they are.
    if (child == list || r.left < box.right) continue;
    POINT at{r.left + grow, r.top};
    ::ScreenToClient(m_hWnd, &at);
    ::SetWindowPos(child, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::SetWindowPos(list, nullptr, 0, 0, box.right - box.left + grow, box.bottom - box.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The dialog widens by the same amount, which keeps the right margin beside the moved buttons.
  RECT dialog{};
  ::GetWindowRect(m_hWnd, &dialog);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, dialog.right - dialog.left + grow, dialog.bottom - dialog.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow();
}

// Without a selected row the format, text and kind keep their earlier values, while the check box
// is still read. The text is the one listed when the dialog opened, not the time of pressing OK.
void KInsertDateTime::OnOK() {
  CListBox* list = m_list.m_hWnd ? &m_list : nullptr;
  const int chosen = list ? list->GetCurSel() : -1;
  if (chosen >= 0 && static_cast<size_t>(chosen) < m_formats.size()) {
    m_strFormat = m_formats[static_cast<size_t>(chosen)];
    m_nKind = m_kinds[static_cast<size_t>(chosen)];
    CString text;
    list->GetText(chosen, text);
    m_strText = text.GetString();
  }
  m_bUpdateAutomatically = IsDlgButtonChecked(kUpdateId) == BST_CHECKED;
  CDialog::OnOK();
}

void KInsertDateTime::OnHelp() { WinHelp(kDateTimeHelpTopic); }

// ---------------------------------------------------------------------------
// The Options sheet

BEGIN_MESSAGE_MAP(CUnitsPage, CCSPropertyPage)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CDocOptPage, CCSPropertyPage)
END_MESSAGE_MAP()

const DWORD* CUnitsPage::GetHelpIDs() {
  static const DWORD ids[] = {6022, 481026, 6024, 481027, 6025, 481028, 6026, 481029, 6027, 481030, 6029, 481019, 0, 0};
  return ids;
}

// The radio group starts at control 6024 and m_nUnits is the zero-based position in it; -1 stands
// for no button checked.
void CUnitsPage::DoDataExchange(CDataExchange* dx) { DDX_Radio(dx, 6024, m_nUnits); }

const DWORD* CDocOptPage::GetHelpIDs() {
  static const DWORD ids[] = {6022, 481026, 6027, 481023, 6026, 481024, 6025, 481025, 6032, 481026,
                              6028, 481031, 6029, 481032, 6031, 481033, 6030, 481034, 0,    0};
  return ids;
}

void CDocOptPage::DoDataExchange(CDataExchange* dx) {
  DDX_Check(dx, 6029, m_bToolBar);
  DDX_Check(dx, 6030, m_bRuler);
}

// Without a view the pages keep their defaults, and DoModal later applies nothing.
COptionSheet::COptionSheet(UINT captionId, KReportClientItemView* view, CWnd* parent, UINT startPage)
    : CCSPropertySheet(captionId, parent, startPage), m_pView(view) {
  AddPage(&m_unitsPage);
  AddPage(&m_viewPage);
  if (view) {
    m_unitsPage.m_nUnits = view->GetUnits();
    m_viewPage.m_bToolBar = view->IsToolBarShown() ? 1 : 0;
    m_viewPage.m_bRuler = view->IsRulerShown() ? 1 : 0;
  }
}

INT_PTR COptionSheet::DoModal() {
  const INT_PTR result = CCSPropertySheet::DoModal();
  // Pages whose data exchange never ran still hold what the constructor read from the view, so
  // applying them changes nothing. Any unit choice other than 0 is passed on as 1.
  if (result == IDOK && m_pView) {
    m_pView->ShowRuler(m_viewPage.m_bRuler);
    m_pView->SetUnits(m_unitsPage.m_nUnits != 0 ? 1 : 0);
    m_pView->ShowToolBar(m_viewPage.m_bToolBar);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Page Setup

BEGIN_MESSAGE_MAP(KReportPageSetupDialog, CDialog)
END_MESSAGE_MAP()

KReportPageSetupDialog::KReportPageSetupDialog(DWORD flags, CWnd* parent)
    : CDialog(kTemplate, parent), m_dwFlags(flags), m_strPrinter(kDefaultPrinterName), m_nOrientation(DMORIENT_PORTRAIT) {}

// Three decimals are printed, then trailing zeros and a bare point are cut: 750 gives "0.750" and
// then "0.75", 1000 gives "1.000", "1." and then "1". The decimal point stops the loop, so a value
// of 0 still leaves "0".
std::string KReportPageSetupDialog::MarginText(LONG value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value / 1000.0);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// Accepts 0 to 100 in the unit shown, with blanks around the number: "0.75" gives 750. Empty text,
// trailing letters, infinities and NaN are refused, and *value is then left untouched. The product
// is rounded because a decimal fraction may come out slightly below its whole number of
// thousandths.
bool KReportPageSetupDialog::ParseMargin(const std::string& text, LONG* value) {
  const char* start = text.c_str();
  char* end = nullptr;
  const double number = std::strtod(start, &end);
  while (end && *end == ' ') ++end;
  if (end == start || !end || *end || !std::isfinite(number) || number < 0 || number > 100) return false;
  *value = static_cast<LONG>(std::lround(number * 1000));
  return true;
}

BOOL KReportPageSetupDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // One factor of 1000 serves both units: an inch has 1000 thousandths, and a centimetre has 1000
  // hundredths of a millimetre.
  const bool metric = (m_dwFlags & PSD_INHUNDREDTHSOFMILLIMETERS) != 0;
  SetDlgItemText(kPaperId, m_strPaper);
  SetDlgItemText(kMarginsBoxId, metric ? "Margins (centimeters)" : "Margins (inches)");
  std::vector<std::string> names = platform::PrinterNames();
  // A named printer that is no longer installed is added to the list, so that opening the dialog
  // and pressing OK does not silently switch to another one.
  if (std::find(names.begin(), names.end(), m_strPrinter.str()) == names.end() && !m_strPrinter.IsEmpty() &&
      m_strPrinter != kDefaultPrinterName)
    names.push_back(m_strPrinter.str());
  const HWND printers = ::GetDlgItem(m_hWnd, kPrinterId);
  for (const std::string& name : names) ::SendMessageA(printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // The position in names serves as the combo box index, which relies on the box keeping the order
  // in which the names were added.
  const auto chosen = std::find(names.begin(), names.end(), m_strPrinter.str());
  ::SendMessageA(printers, CB_SETCURSEL, chosen == names.end() ? 0 : static_cast<WPARAM>(chosen - names.begin()), 0);
  CheckRadioButton(kPortraitId, kLandscapeId, m_nOrientation == DMORIENT_LANDSCAPE ? kLandscapeId : kPortraitId);
  // The order must match the control ids that count up from kLeftId: left, top, right, bottom.
  const LONG margins[] = {m_rtMargin.left, m_rtMargin.top, m_rtMargin.right, m_rtMargin.bottom};
  for (int i = 0; i < 4; ++i) SetDlgItemText(kLeftId + i, MarginText(margins[i]).c_str());
  return TRUE;
}

void KReportPageSetupDialog::OnOK() {
  // Parsed into a local array first, so a bad third field leaves all of m_rtMargin as it was.
  LONG margins[4] = {};
  for (int i = 0; i < 4; ++i) {
    char text[64] = {};
    ::GetDlgItemTextA(m_hWnd, kLeftId + i, text, sizeof text);
    if (!ParseMargin(text, &margins[i])) {
      AfxMessageBox("Enter a margin of 0 or more.", MB_OK | MB_ICONEXCLAMATION);
      ::SetFocus(::GetDlgItem(m_hWnd, kLeftId + i));
      // Leaving without CDialog::OnOK keeps the dialog open, with the focus on the refused field.
      return;
    }
  }
  m_rtMargin = RECT{margins[0], margins[1], margins[2], margins[3]};
  const HWND printers = ::GetDlgItem(m_hWnd, kPrinterId);
  const LRESULT index = ::SendMessageA(printers, CB_GETCURSEL, 0, 0);
  if (index >= 0) {
    char name[256] = {};
    // CB_GETLBTEXT takes no buffer size, so the length is asked first. Up to 255 characters fit
    // with the terminator; for a longer name the buffer stays empty and the earlier printer is
    // kept.
    if (::SendMessageA(printers, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) < static_cast<LRESULT>(sizeof name))
      ::SendMessageA(printers, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name));
    if (*name) m_strPrinter = name;
  }
  // Asked anew, because the combo box may hold a printer that is gone: the one added at opening or
  // one removed since.
  const std::vector<std::string> names = platform::PrinterNames();
  m_bPrinterKnown = m_strPrinter == kDefaultPrinterName ||
                    std::find(names.begin(), names.end(), m_strPrinter.str()) != names.end();
  m_nOrientation = IsDlgButtonChecked(kLandscapeId) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  CDialog::OnOK();
}

void KReportPageSetupDialog::GetMargins(LPRECT margins, LPRECT minMargins) const {
  if (margins) *margins = m_rtMargin;
  if (minMargins) *minMargins = RECT{0, 0, 0, 0};
}
