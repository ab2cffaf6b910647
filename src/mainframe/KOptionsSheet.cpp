/*
 * Builds the modal options property sheet from the grid and page the application's hooks report as
 * current, runs it and returns its result; a separate helper opens WinHelp for a topic.
 */
#include <cstring>
#include <memory>

#include "mainframe/KPreferencePages.h"

BOOL ShowOptionsHelp(int topic) {
  const KOptionsHooks& hooks = OptionsHooks();
  if (AfxGetApp() && hooks.helpContext)
    AfxGetApp()->WinHelp(static_cast<DWORD_PTR>(hooks.helpContext(topic)), HELP_CONTEXT);
  return TRUE;
}

INT_PTR DoOptionsSheet(CWnd* parent) {
  const KOptionsHooks& hooks = OptionsHooks();
  HWND grid = hooks.currentGrid ? hooks.currentGrid() : nullptr;
  // A handle whose window is gone counts as no grid, so the worksheet page is left out.
  if (grid && !::IsWindow(grid)) grid = nullptr;
  HWND page = hooks.currentPageWindow ? hooks.currentPageWindow() : nullptr;
  CFrameWnd* pageFrame = hooks.currentPageFrame ? hooks.currentPageFrame() : nullptr;

  char caption[64] = "";
  if (::LoadStringA(AfxGetResourceHandle(), IDS_OPTIONS, caption, sizeof caption) <= 0) std::strcpy(caption, "Options");
  CPropertySheet sheet(caption, parent);
  std::unique_ptr<KPreferenceWorksheetDlg> worksheet;
  if (grid) {
    worksheet = std::make_unique<KPreferenceWorksheetDlg>(grid);
    sheet.AddPage(worksheet.get());
  }
  KPreferencePageDlg pagePage(page, pageFrame);
  KPreferenceSystemDlg system;
  sheet.AddPage(&pagePage);
  sheet.AddPage(&system);
  // The sheet keeps only pointers to its pages, so these owners must outlive DoModal.
  std::vector<std::unique_ptr<CPropertyPage>> extra;
  if (hooks.extraPages) extra = hooks.extraPages();
  for (const auto& p : extra)
    if (p) sheet.AddPage(p.get());
  const INT_PTR result = sheet.DoModal();
  // Called whatever DoModal returned, while the page objects still exist.
  if (hooks.sheetClosed) hooks.sheetClosed(result);
  return result;
}
