/*
 * Asks the user to confirm opening a workbook with both Excel 95 and 97 data, unless a profile
 * setting suppresses the question. The setting is read on construction, tested by Run and written
 * back by OnOK.
 */
#include "platform/core/winbase.h"
#include "worksheet/excel/ExcelStrings.h"
#include "worksheet/excel/KExcelClientItem.h"

void RegisterExcelItemResources(HINSTANCE module);

namespace {

constexpr UINT kDialogId = 10044;
constexpr int kSuppressBox = 2190;

void EnsureExcelItemResources() {
  static bool done = false;
  if (done) return;
  // Set before the call, so registration is attempted once per run.
  done = true;
  RegisterExcelItemResources(GetModuleHandleA(nullptr));
}

}  // namespace

KExcel97Warning::KExcel97Warning(const std::string& itemName, CWnd* parent)
    : CDialog(kDialogId, parent),
      m_strSection(ExcelString(IDS_EXCEL_SECTION)),
      m_strKey(ExcelString(IDS_EXCEL_SUPPRESS_KEY)),
      m_strItemName(itemName) {
  EnsureExcelItemResources();
  CWinApp* app = AfxGetApp();
  m_bSuppress = app && !m_strSection.empty() && !m_strKey.empty()
                    ? app->GetProfileInt(m_strSection.c_str(), m_strKey.c_str(), 0)
                    : 0;
}

BOOL KExcel97Warning::Run() {
  // A suppressed warning counts as consent, so the caller goes on as after OK.
  if (m_bSuppress) return TRUE;
  return DoModal() == IDOK;
}

BOOL KExcel97Warning::OnInitDialog() {
  CDialog::OnInitDialog();
  CString text;
  text.Format(ExcelString(IDS_EXCEL_WARNING_TEXT), m_strItemName.c_str());
  SetDlgItemText(IDS_EXCEL_WARNING_TEXT, text.GetString());
  return TRUE;
}

void KExcel97Warning::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDS_EXCEL_WARNING_TEXT, m_text);
  int suppress = m_bSuppress ? 1 : 0;
  DDX_Check(dx, kSuppressBox, suppress);
  m_bSuppress = suppress;
}

void KExcel97Warning::OnOK() {
  // The base call comes first: it runs DoDataExchange, which brings the check box into m_bSuppress
  // before it is stored.
  CDialog::OnOK();
  CWinApp* app = AfxGetApp();
  if (app && !m_strSection.empty() && !m_strKey.empty())
    app->WriteProfileInt(m_strSection.c_str(), m_strKey.c_str(), m_bSuppress ? 1 : 0);
}
