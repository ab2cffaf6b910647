#include "report/KReportDialogs.h"

#include <algorithm>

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
Listing* g_listing = nullptr;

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
  m_formats.clear();
  m_kinds.clear();
  Listing listing;
  GetLocalTime(&listing.now);
  listing.dialog = this;
  listing.list = list;
  g_listing = &listing;
  listing.kind = 1;
  EnumDateFormatsA(&AddFormat, LOCALE_USER_DEFAULT, DATE_SHORTDATE);
  EnumDateFormatsA(&AddFormat, LOCALE_USER_DEFAULT, DATE_LONGDATE);
  listing.kind = 0;
  EnumTimeFormatsA(&AddFormat, LOCALE_USER_DEFAULT, 0);
  g_listing = nullptr;
  list->SetCurSel(0);
  CheckDlgButton(kUpdateId, BST_CHECKED);
  return TRUE;
}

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
  if (result == IDOK && m_pView) {
    m_pView->ShowRuler(m_viewPage.m_bRuler);
    m_pView->SetUnits(m_unitsPage.m_nUnits != 0 ? 1 : 0);
    m_pView->ShowToolBar(m_viewPage.m_bToolBar);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Page Setup

KReportPageSetupDialog::KReportPageSetupDialog(DWORD flags, CWnd* parent)
    : CPageSetupDialog(flags, parent), m_strPrinter(kDefaultPrinterName), m_nOrientation(DMORIENT_PORTRAIT) {}

INT_PTR KReportPageSetupDialog::DoModal() {
  platform::CommonDialogRecord rec;
  rec.kind = "pagesetup";
  rec.title = "Page Setup";
  const std::vector<std::string> names = platform::PrinterNames();
  std::string printers;
  for (const std::string& name : names) printers += name + "\n";
  char margins[64];
  std::snprintf(margins, sizeof margins, "%d,%d,%d,%d", m_rtMargin.left, m_rtMargin.top, m_rtMargin.right,
                m_rtMargin.bottom);
  rec.fields = {{"paper", m_strPaper.str()},
                {"margins", margins},
                {"printer", m_strPrinter.str()},
                {"printers", printers},
                {"orientation", m_nOrientation == DMORIENT_LANDSCAPE ? "landscape" : "portrait"}};
  platform::RunCommonDialog(rec);
  if (!rec.ok) return IDCANCEL;
  m_strPaper = rec.fields["paper"].c_str();
  RECT r{};
  if (std::sscanf(rec.fields["margins"].c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) == 4 &&
      r.left >= 0 && r.top >= 0 && r.right >= 0 && r.bottom >= 0)
    m_rtMargin = r;
  const std::string& printer = rec.fields["printer"];
  if (!printer.empty()) m_strPrinter = printer.c_str();
  m_bPrinterKnown = m_strPrinter == kDefaultPrinterName ||
                    std::find(names.begin(), names.end(), m_strPrinter.str()) != names.end();
  const std::string& orientation = rec.fields["orientation"];
  if (orientation == "landscape") m_nOrientation = DMORIENT_LANDSCAPE;
  else if (orientation == "portrait") m_nOrientation = DMORIENT_PORTRAIT;
  return IDOK;
}
