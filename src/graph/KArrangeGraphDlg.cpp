/*
 * Lets the user pick a page of the layout notebook, see its graph rectangles drawn to scale, and
 * arrange the current page after it. Choosing a line leads from ShowPreview through LoadLayout and
 * LoadPage to the rectangles that OnPaint draws; an empty rectangle list means there is nothing to
 * show. The second dialog lists a page's graphs or plots through an engine callback that shares
 * two file-level variables with it, and hands back the chosen index.
 */
#include "graph/KArrangeGraphDlg.h"

#include <cstring>

#include "foundation/Settings.h"
#include "graph/KGraphLayout.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "graph/KPageTemplateHooks.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "recorder/CRecorder.h"

void RegisterPageDialogResources(HINSTANCE instance);

namespace {

constexpr UINT kLayoutList = 1404, kBrowse = 1400, kHelp = 1401, kPreviewSlot = 1417;
constexpr UINT kMoreList = 1304;
constexpr UINT kStringClose = 12033, kStringArranging = 31073, kStringMorePlots = 40245, kStringMoreGraphs = 40113;
constexpr const char* kPageW = "pagew";
constexpr const char* kSetting = "ArrangeGraph Setting";

std::string LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s.GetString();
}

// The graph pages of a notebook in directory order.
std::vector<std::string> GraphPageNames(KNotebookDoc* doc) {
  std::vector<std::string> names;
  // Passing null asks for the first descendant, and each entry then leads to the next; a null
  // notebook or root gives an empty list.
  KNBDirectoryEntry* root = doc ? doc->GetRootEntry() : nullptr;
  for (KNBDirectoryEntry* e = root ? root->GetNextDescendant(nullptr) : nullptr; e; e = root->GetNextDescendant(e))
    if (e->m_nType == NBE_GRAPH_PAGE) names.push_back(e->m_strName);
  return names;
}

}  // namespace

void EnsurePageDialogResources() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPageDialogResources(GetModuleHandleA(nullptr));
}

// --- KModelPage --------------------------------------------------------------

BEGIN_MESSAGE_MAP(KModelPage, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void KModelPage::SetScale(LONG extent, double aspect) {
  m_nExtent = extent;
  m_dAspect = aspect;
  if (m_hWnd) Invalidate();
}

void KModelPage::LoadPage(PAGEHANDLE page) {
  m_graphRects.clear();
  m_rcPage = RECT{0, 0, 0, 0};
  if (!page) return;
  PageGetPageAttribute(page, 11, reinterpret_cast<PAGEVALUE>(&m_rcPage));
  // The count is not known beforehand: indexes run from 0 until the engine returns no handle or a
  // status other than PAGE_OK.
  for (LONG n = 0;; ++n) {
    PAGEHANDLE graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 283, n));
    if (!graph || PageGetLastStatus() != PAGE_OK) break;
    RECT r{0, 0, 0, 0};
    PageGetObjectAttribute(graph, 11, reinterpret_cast<PAGEVALUE>(&r));
    m_graphRects.push_back(r);
  }
}

int KModelPage::LoadLayout(KNotebookDoc* layoutDoc, const std::string& name) {
  // Cleared first, so that each failing return below leaves an empty list and OnPaint shows its
  // text instead of the previous layout.
  m_graphRects.clear();
  KNBDirectoryEntry* entry = layoutDoc ? layoutDoc->FindEntry(name) : nullptr;
  if (!entry || entry->m_nType != NBE_GRAPH_PAGE) {
    if (m_hWnd) Invalidate();
    return 0;
  }
  CRecorder* recorder = GetActiveRecorder();
  BYTE recording = recorder ? recorder->m_bRecording : 0;
  // Recording is off while the entry opens and gets its earlier value back straight after, whether
  // or not the opening worked.
  if (recorder) recorder->m_bRecording = 0;
  // A layout page the user has open stays open, with its changes.
  const BOOL wasOpen = entry->IsOpen();
  KItem* item = nullptr;
  int opened = layoutDoc->OpenEntry(entry, &item, FALSE);
  if (recorder) recorder->m_bRecording = recording;
  auto* page = opened == 1 ? dynamic_cast<KPageClientItem*>(item) : nullptr;
  if (!page) {
    if (item && !wasOpen) item->Close(FALSE);
    if (m_hWnd) Invalidate();
    return 0;
  }
  LoadPage(page->GetPage());
  if (!wasOpen) page->Close(FALSE);
  if (m_hWnd) Invalidate();
  return 1;
}

void KModelPage::OnPaint() {
  CPaintDC paint(this);
  HDC dc = paint.GetSafeHdc();
  RECT client{0, 0, 0, 0};
  GetClientRect(&client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
  if (m_graphRects.empty()) {
    // Eight points in pixels, rounded by adding half of 72: at 96 dots per inch (768 + 36) / 72
    // gives 11. The minus sign asks for character height rather than cell height.
    LONG height = -static_cast<LONG>((8 * ::GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72);
    HFONT font = ::CreateFontA(height, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ old = ::SelectObject(dc, font);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextA(dc, "Not Available", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    return;
  }
  // The width divides the vertical extent below. With extent 11000, aspect 1 and a client area of
  // 200 by 100, that extent is -5500, so a pixel is 55 units both ways; the minus sign makes y
  // grow upwards, and the viewport origin puts point (0, 0) in the middle.
  if (w == 0) return;
  ::SetMapMode(dc, MM_ANISOTROPIC);
  ::SetWindowExtEx(dc, m_nExtent, -static_cast<int>(static_cast<double>(m_nExtent) * h * m_dAspect / w), nullptr);
  ::SetViewportExtEx(dc, w, h, nullptr);
  ::SetViewportOrgEx(dc, w / 2, h / 2, nullptr);
  HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  ::FillRect(dc, &m_rcPage, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::Rectangle(dc, m_rcPage.left, m_rcPage.top, m_rcPage.right, m_rcPage.bottom);
  for (const RECT& r : m_graphRects) ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
  ::SelectObject(dc, oldPen);
}

// --- KArrangeGraphDlg --------------------------------------------------------------

BEGIN_MESSAGE_MAP(KArrangeGraphDlg, CDialog)
ON_LBN_SELCHANGE(kLayoutList, &KArrangeGraphDlg::OnSelChange)
ON_LBN_DBLCLK(kLayoutList, &KArrangeGraphDlg::OnDoubleClick)
ON_BN_CLICKED(kBrowse, &KArrangeGraphDlg::OnBrowse)
ON_BN_CLICKED(kHelp, &KArrangeGraphDlg::OnHelpButton)
END_MESSAGE_MAP()

KArrangeGraphDlg::KArrangeGraphDlg(KPageClientItemView* view) : CDialog(IDD, view), m_pView(view) {
  EnsurePageDialogResources();
  m_nIDHelp = IDD;
}

KArrangeGraphDlg::~KArrangeGraphDlg() { delete m_pPreview; }

BOOL KArrangeGraphDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* browse = GetDlgItem(kBrowse)) browse->ShowWindow(SW_HIDE);
  m_bApplied = FALSE;
  m_pLayoutDoc = m_pLayoutDocBefore = LayoutNotebook();
  if (!m_pLayoutDoc) {
    // The notebook may just not be open yet: the hook, when set, is called to open it and the
    // lookup is repeated.
    auto& hooks = GetPageDialogHooks();
    if (hooks.openLayoutDoc) hooks.openLayoutDoc();
    m_pLayoutDoc = LayoutNotebook();
  }
  if (!m_pLayoutDoc) {
    AfxMessageBox(
        "Unable to find layout file. Please make sure the file selected in Tools/Options/System/Layout File exists.",
        MB_ICONERROR);
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_list.SubclassDlgItem(kLayoutList, this);
  // List and preview must both be attached before FillLayoutList, which selects a line and shows
  // its preview at once.
  m_pPreview = new KModelPage;
  m_pPreview->SubclassDlgItem(kPreviewSlot, this);
  m_pPreview->SetScale(11000, 1.0);
  FillLayoutList();
  return TRUE;
}

void KArrangeGraphDlg::FillLayoutList() {
  m_list.ResetContent();
  if (!m_pLayoutDoc) {
    m_list.AddString("<none>");
  } else {
    for (const std::string& name : GraphPageNames(m_pLayoutDoc)) m_list.AddString(name.c_str());
  }
  char setting[261] = "";
  GetIniString(kPageW, kSetting, "", setting, sizeof setting);
  int select = 0;
  if (*setting) {
    for (int i = 0; i < m_list.GetCount(); ++i) {
      CString line;
      m_list.GetText(i, line);
      if (line == setting) {
        select = i;
        break;
      }
    }
  }
  m_list.SetCurSel(select);
  ShowPreview();
}

void KArrangeGraphDlg::ShowPreview() {
  int at = m_list.GetCurSel();
  if (at < 0) return;
  CString line;
  m_list.GetText(at, line);
  m_strChosen = line.GetString();
  if (m_pPreview && !m_pPreview->LoadLayout(m_pLayoutDoc, m_strChosen)) AfxMessageBox("No preview available.");
}

void KArrangeGraphDlg::OnSelChange() { ShowPreview(); }

void KArrangeGraphDlg::OnDoubleClick() {
  ShowPreview();
  OnOK();
}

void KArrangeGraphDlg::OnOK() {
  int at = m_list.GetCurSel();
  if (at >= 0) {
    CString line;
    m_list.GetText(at, line);
    m_strChosen = line.GetString();
  }
  // ApplyArrangeSetting receives only the view, so the chosen name goes into the settings before
  // it is called.
  WriteIniString(kPageW, kSetting, m_strChosen.c_str());
  // Only the first Apply saves an undo state, so trying several layouts in a row does not add one
  // for each.
  if (!m_bApplied && m_pView) m_pView->SaveUndoState(LoadText(kStringArranging).c_str());
  if (m_pView) ApplyArrangeSetting(m_pView);
  if (!m_bApplied) {
    m_bApplied = TRUE;
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->SetWindowText(LoadText(kStringClose).c_str());
  }
}

void KArrangeGraphDlg::OnCancel() {
  delete m_pPreview;
  // The destructor deletes the preview too; null makes that a no-op.
  m_pPreview = nullptr;
  CDialog::OnCancel();
}

void KArrangeGraphDlg::OnHelpButton() { ShowPageDialogHelp(kHelpTopic); }

// --- KMoreDialog ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(KMoreDialog, CDialog)
END_MESSAGE_MAP()

namespace {

// The engine's enumeration names only the object: the list and the name
// attribute wait here while the chooser fills its list.
CListBox* g_moreList = nullptr;
LONG g_moreNameAttribute = 0;

// Called by the engine for each object. g_moreNameAttribute says which text to read, 768 for plots
// or 512 for graphs, as both kinds share this callback.
LONG AddObjectName(PAGEHANDLE object, LONG, PAGEVALUE) {
  char name[512] = "";
  PageGetTextAttribute(object, g_moreNameAttribute, name, sizeof name);
  if (g_moreList) g_moreList->AddString(name);
  return 0;
}

}  // namespace

KMoreDialog::KMoreDialog(CWnd* parent, int* index, HWND pageWindow, int kind)
    : CDialog(IDD, parent), m_pResult(index), m_hPageWindow(pageWindow), m_nKind(kind) {
  EnsurePageDialogResources();
}

BOOL KMoreDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.SubclassDlgItem(kMoreList, this);
  m_strCaption = LoadText(m_nKind == kPlots ? kStringMorePlots : kStringMoreGraphs);
  SetWindowText(m_strCaption.c_str());
  PAGEHANDLE page = m_hPageWindow ? static_cast<PAGEHANDLE>(::SendMessageA(m_hPageWindow, PM_GETPAGE, 0, 0)) : 0;
  g_moreList = &m_list;
  if (page && m_nKind == kPlots) {
    g_moreNameAttribute = 768;
    if (PAGEHANDLE graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH)))
      PageSetGraphAttribute(graph, 524, reinterpret_cast<PAGEVALUE>(&AddObjectName));
  } else if (page) {
    g_moreNameAttribute = 512;
    PageSetPageAttribute(page, 278, reinterpret_cast<PAGEVALUE>(&AddObjectName));
  }
  // The engine calls back only during the attribute calls above, so the pointer is dropped before
  // it could outlive the dialog's list.
  g_moreList = nullptr;
  m_list.SetCurSel(9);
  return TRUE;
}

void KMoreDialog::OnOK() {
  int at = m_list.GetCurSel();
  // With no line selected the caller's index keeps its value, although the dialog still ends with
  // IDOK.
  if (at >= 0 && m_pResult) *m_pResult = at;
  EndDialog(IDOK);
}
