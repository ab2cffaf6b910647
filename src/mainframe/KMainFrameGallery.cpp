// The main frame's Graph Style Gallery bar: made with the other bars, docked
// at the left or right edge or floating, shown and hidden from the View menu
// while the gallery notebook is open, and its commands passed on to it.
#include "foundation/Settings.h"
#include "graph/KPageTemplateHooks.h"
#include "mainframe/KMainFrame.h"
#include "notebook/KNotebookDoc.h"

namespace {

constexpr const char* kPageW = "PageW";
constexpr int kMargin = 10;  // the bar's margin around its list and buttons

// The bar that the graph library's gallery operations (Add to Gallery, the
// Graph Wizard's styles) reach: the main frame's, while it has a window.
KGalleryBar* g_galleryBar = nullptr;

void InstallGalleryBarHooks() {
  PageDialogHooks& hooks = GetPageDialogHooks();
  if (!hooks.getGalleryBar) hooks.getGalleryBar = [] { return g_galleryBar; };
  if (!hooks.setGalleryBar) hooks.setGalleryBar = [](KGalleryBar* bar) { g_galleryBar = bar; };
}

int Width(const RECT& r) { return r.right - r.left; }

// The width of the bar's window less that of its client area.
int FrameWidth(CWnd& bar) {
  RECT w{0, 0, 0, 0}, c{0, 0, 0, 0};
  bar.GetWindowRect(&w);
  bar.GetClientRect(&c);
  return Width(w) - Width(c);
}

int ButtonWidth(CWnd& bar) {
  RECT r{0, 0, 0, 0};
  if (CWnd* create = bar.GetDlgItem(KGalleryBar::kCreateGraph)) create->GetWindowRect(&r);
  return Width(r);
}

}  // namespace

BOOL KMainFrame::CreateGalleryBar() {
  InstallGalleryBarHooks();
  KGalleryBar& bar = m_wndGalleryBar;
  if (!bar.CreateBar(this)) return FALSE;
  bar.SetBarStyle(bar.GetBarStyle() | CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT | CBRS_BORDER_ANY | CBRS_TOOLTIPS |
                  CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
  bar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
  if (KNotebookDoc* gallery = GalleryNotebook()) bar.LoadGallery(gallery);
  DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
  // Docked, the button column is hidden: the bar is as wide as its list.
  RECT client{0, 0, 0, 0};
  bar.GetClientRect(&client);
  bar.CalcDynamicLayout(Width(client) - ButtonWidth(bar) + FrameWidth(bar), LM_VERTDOCK | LM_COMMIT);
  // Shown the first time the program runs; afterwards the saved bar state
  // says whether it shows.
  ShowControlBar(&bar, GetIniInt(kPageW, "GalleryWidth", -1) == -1, FALSE);
  return TRUE;
}

void KMainFrame::RestoreGalleryLayout() {
  KGalleryBar& bar = m_wndGalleryBar;
  if (!bar.m_hWnd) return;
  bar.m_bShowButtonsFloating = GetIniInt(kPageW, "GalleryFloatingSidebar", 1) != 0;
  RestoreGalleryWidth();
  RECT r{0, 0, 0, 0};
  bar.GetWindowRect(&r);
  if (r.bottom == r.top || r.right == r.left) FloatControlBar(&bar, CPoint(r.left, r.top), CBRS_ALIGN_RIGHT);
  ApplyGalleryFloatingSetting();
  // Without its notebook the bar stays out of sight; it shows as it is now
  // once the notebook is loaded.
  if (!bar.GetGallery()) {
    m_bGalleryShownAtStart = (bar.GetStyle() & WS_VISIBLE) != 0;
    ShowControlBar(&bar, FALSE, FALSE);
  }
}

void KMainFrame::RestoreGalleryWidth() {
  KGalleryBar& bar = m_wndGalleryBar;
  if (m_bGalleryWidthRestored || !bar.m_hWnd) return;
  const bool visible = (bar.GetStyle() & WS_VISIBLE) != 0;
  if (!visible && bar.IsFloating()) return;
  m_bGalleryWidthRestored = TRUE;
  const int width = GetIniInt(kPageW, "GalleryWidth", 0);
  if (width <= 0) return;
  const int outer = width + FrameWidth(bar);
  if (!bar.IsFloating()) {
    bar.CalcDynamicLayout(outer, LM_VERTDOCK | LM_COMMIT);
    RecalcLayout();
  } else if (!bar.ButtonsShown()) {
    bar.m_nFloatWidth = outer;
    if (CFrameWnd* mini = bar.GetParentFrame()) mini->RecalcLayout();
  }
}

void KMainFrame::ApplyGalleryFloatingSetting() {
  KGalleryBar& bar = m_wndGalleryBar;
  if (!bar.m_hWnd || !bar.IsFloating() || !(bar.GetStyle() & WS_VISIBLE)) return;
  if (bar.ButtonsShown() != bar.m_bShowButtonsFloating) bar.ShowButtons(bar.m_bShowButtonsFloating);
}

void KMainFrame::RecalcGallerySize() {
  KGalleryBar& bar = m_wndGalleryBar;
  if (!bar.m_hWnd) return;
  // A docked bar is as tall as what the other bars leave of the frame.
  RECT free{0, 0, 0, 0};
  GetClientRect(&bar.m_rcFrameClient);
  if (bar.ComputeFreeArea(free)) bar.m_rcFree = free;
}

void KMainFrame::SaveGallerySettings() {
  KGalleryBar& bar = m_wndGalleryBar;
  if (!bar.m_hWnd) return;
  RECT r{0, 0, 0, 0};
  bar.GetClientRect(&r);
  WriteIniInt(kPageW, "GalleryWidth", Width(r), 1);
  WriteIniInt(kPageW, "GalleryFloatingSidebar", bar.m_bShowButtonsFloating ? 1 : 0, 1);
}

int KMainFrame::LoadGalleryBar(KNotebookDoc* gallery) {
  KGalleryBar& bar = m_wndGalleryBar;
  if (!bar.m_hWnd || !gallery) return 0;
  // The first load shows the bar as the saved bar state left it.
  if (!bar.GetGallery() && !m_bGalleryLoaded) bar.m_bVisibleAtUnload = m_bGalleryShownAtStart;
  m_bGalleryLoaded = TRUE;
  const int result = bar.LoadGallery(gallery);
  RecalcLayout();
  return result;
}

void KMainFrame::UnloadGalleryBar() {
  if (!m_wndGalleryBar.m_hWnd || !m_wndGalleryBar.GetGallery()) return;
  m_wndGalleryBar.UnloadGallery();
  RecalcLayout();
}

void KMainFrame::ShowGalleryBar(BOOL show) {
  KGalleryBar& bar = m_wndGalleryBar;
  if (!bar.m_hWnd || !GalleryNotebook()) return;
  ShowControlBar(&bar, show, FALSE);
  if (!show) return;
  RestoreGalleryWidth();
  RecalcGallerySize();
  ApplyGalleryFloatingSetting();
  RecalcLayout();
}

bool KMainFrame::IsGalleryBarVisible() const {
  return m_wndGalleryBar.m_hWnd && (m_wndGalleryBar.GetStyle() & WS_VISIBLE) != 0;
}

void KMainFrame::UpdateGalleryThumbnail(KNBDirectoryEntry* entry) {
  if (m_wndGalleryBar.m_hWnd) m_wndGalleryBar.UpdateThumbnail(entry);
}

void KMainFrame::ForgetGalleryEntry(KNBDirectoryEntry* entry) {
  if (m_wndGalleryBar.m_hWnd) m_wndGalleryBar.OnPageItemClosed(entry);
}

void KMainFrame::OnGraphStyleGallery() { ShowGalleryBar(!IsGalleryBarVisible()); }

void KMainFrame::OnUpdateGraphStyleGallery(CCmdUI* ui) {
  ui->SetCheck(IsGalleryBarVisible() ? 1 : 0);
  ui->Enable(m_wndGalleryBar.m_hWnd && GalleryNotebook());
}

void KMainFrame::OnGalleryCommand(UINT id) {
  KGalleryBar& bar = m_wndGalleryBar;
  if (!bar.m_hWnd) return;
  switch (id) {
    case KGalleryBar::kCreateGraph: bar.OnCreateGraph(); break;
    case KGalleryBar::kEdit: bar.OnEditPage(); break;
    case KGalleryBar::kAddGraph: bar.OnAddGraph(); break;
    case KGalleryBar::kSummary: bar.OnEditSummary(); break;
    case KGalleryBar::kDelete: bar.OnDeletePage(); break;
    case KGalleryBar::kHelp: bar.ShowHelp(); break;
    case KGalleryBar::kShowSidebar: bar.ToggleButtons(); break;
    case KGalleryBar::kHide: ShowGalleryBar(FALSE); break;
    default: break;
  }
}

void KMainFrame::OnUpdateGalleryCommand(CCmdUI* ui) {
  const KGalleryBar& bar = m_wndGalleryBar;
  if (!bar.m_hWnd) {
    ui->Enable(FALSE);
    return;
  }
  ui->Enable(bar.IsCommandEnabled(ui->m_nID));
  if (ui->m_nID == KGalleryBar::kShowSidebar) ui->SetCheck(bar.ButtonsShown() ? 1 : 0);
}

bool KMainFrame::IsInGalleryList(HWND window) const {
  const KGalleryBar& bar = m_wndGalleryBar;
  return window && bar.m_bListAttached && bar.m_list.m_hWnd == window;
}
