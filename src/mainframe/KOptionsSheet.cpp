#include <algorithm>
#include <cstring>
#include <memory>

#include "mainframe/KPreferencePages.h"
#include "platform/controls/commctrl.h"
#include "platform/core/resources.h"

namespace {

// The Options sheet grows its tab control to hold its largest page: the
// pages are laid out to the edge of their dialog boxes, and the tab row's
// height and the frame's margins follow the dialog font, so a tab sized in
// dialog units alone leaves the largest page lying over the frame's right
// and bottom edges.
class KOptionsPropertySheet : public CPropertySheet {
 public:
  using CPropertySheet::CPropertySheet;

  BOOL OnInitDialog() override {
    const BOOL result = CPropertySheet::OnInitDialog();
    if (FitTabToPages()) CenterWindow();
    return result;
  }

 private:
  BOOL FitTabToPages() {
    HWND tab = GetTabControl();
    if (!tab) return FALSE;
    RECT need{0, 0, 0, 0};
    for (CPropertyPage* page : m_pages) {
      const platform::DialogTemplate* t = page ? platform::FindDialog(AfxGetResourceHandle(), page->m_lpszTemplateName) : nullptr;
      if (!t) continue;
      RECT r{0, 0, t->cx, t->cy};
      ::MapDialogRect(m_hWnd, &r);
      need.right = std::max(need.right, r.right);
      need.bottom = std::max(need.bottom, r.bottom);
    }
    ::SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&need));
    RECT tr{};
    ::GetWindowRect(tab, &tr);  // a child's: in the sheet's client coordinates
    const int dx = std::max(0, static_cast<int>((need.right - need.left) - (tr.right - tr.left)));
    const int dy = std::max(0, static_cast<int>((need.bottom - need.top) - (tr.bottom - tr.top)));
    if (dx == 0 && dy == 0) return FALSE;
    ::SetWindowPos(tab, nullptr, 0, 0, tr.right - tr.left + dx, tr.bottom - tr.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int id : {IDOK, IDCANCEL, static_cast<int>(ID_APPLY_NOW), IDHELP})
      if (HWND button = ::GetDlgItem(m_hWnd, id)) {
        RECT br{};
        ::GetWindowRect(button, &br);
        ::SetWindowPos(button, nullptr, br.left + dx, br.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    RECT sr{};
    ::GetWindowRect(m_hWnd, &sr);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, sr.right - sr.left + dx, sr.bottom - sr.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  }
};

}  // namespace

BOOL ShowOptionsHelp(int topic) {
  const KOptionsHooks& hooks = OptionsHooks();
  if (AfxGetApp() && hooks.helpContext)
    AfxGetApp()->WinHelp(static_cast<DWORD_PTR>(hooks.helpContext(topic)), HELP_CONTEXT);
  return TRUE;
}

INT_PTR DoOptionsSheet(CWnd* parent) {
  const KOptionsHooks& hooks = OptionsHooks();
  HWND grid = hooks.currentGrid ? hooks.currentGrid() : nullptr;
  if (grid && !::IsWindow(grid)) grid = nullptr;
  HWND page = hooks.currentPageWindow ? hooks.currentPageWindow() : nullptr;
  CFrameWnd* pageFrame = hooks.currentPageFrame ? hooks.currentPageFrame() : nullptr;

  char caption[64] = "";
  if (::LoadStringA(AfxGetResourceHandle(), IDS_OPTIONS, caption, sizeof caption) <= 0) std::strcpy(caption, "Options");
  KOptionsPropertySheet sheet(caption, parent);
  std::unique_ptr<KPreferenceWorksheetDlg> worksheet;
  if (grid) {
    worksheet = std::make_unique<KPreferenceWorksheetDlg>(grid);
    sheet.AddPage(worksheet.get());
  }
  KPreferencePageDlg pagePage(page, pageFrame);
  KPreferenceSystemDlg system;
  sheet.AddPage(&pagePage);
  sheet.AddPage(&system);
  std::vector<std::unique_ptr<CPropertyPage>> extra;
  if (hooks.extraPages) extra = hooks.extraPages();
  for (const auto& p : extra)
    if (p) sheet.AddPage(p.get());
  const INT_PTR result = sheet.DoModal();
  if (hooks.sheetClosed) hooks.sheetClosed(result);
  return result;
}
