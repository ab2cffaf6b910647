/*
 * Names the two roles of an unpaired or paired test for the column page, and runs the t-test
 * module on two given columns. m_nTestKind chooses the page title and the role names; RunTTest is
 * a free function that uses no state of the guru.
 */
#include "wizards/columns/KColWizTTestGuru.h"

#include "engines/ttest/ttest.h"
#include "platform/core/winbase.h"
#include "wizards/columns/ColumnStrings.h"

void KColWizTTestGuru::GetTitle(CString& title) { title = ColumnString(IDS_TTEST_TITLE); }

void KColWizTTestGuru::GetPageTitle(CString& text, LONG) {
  text = m_nTestKind == 0 ? ColumnString(IDS_TTEST_PAGE)
                          : m_nTestKind == 1 ? ColumnString(IDS_TTEST_PAIRED_PAGE) : CString();
}

void KColWizTTestGuru::GetInstruction(CString& text, LONG) {
  text = m_nPage == kGuruPageColumns ? ColumnString(IDS_TTEST_COLUMNS) : CString();
}

void KColWizTTestGuru::GetRoleName(CString& name, int position) {
  name.Empty();
  if (m_nTestKind == 0 && position == 1) name = "Group 1";
  if (m_nTestKind == 0 && position == 2) name = "Group 2";
  if (m_nTestKind == 1 && position == 1) name = "Treatment 1";
  if (m_nTestKind == 1 && position == 2) name = "Treatment 2";
  // The dialog's ReplaceRolesFrom cuts a list row at its first colon, so the role name has to end
  // with one.
  name += ": ";
}

void RunTTest(LONG firstColumn, LONG secondColumn, BOOL unpaired, HWND worksheetWindow) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // A failed start returns before TTestRun and TTestEnd.
  if (!TTestStart(instance)) {
    ::MessageBoxA(worksheetWindow, "Cant init ttest", "Cant init ttest", MB_OK);
    return;
  }
  TTestRun(instance, worksheetWindow, worksheetWindow, unpaired, firstColumn, secondColumn, 1427);
  if (!TTestEnd(instance)) ::MessageBoxA(worksheetWindow, "Cant shutdown ttest", "Cant init ttest", MB_OK);
}
