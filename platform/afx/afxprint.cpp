// Printing from views: the print loop, the print information and the print
// preview window.
#include "platform/afx/afxprint.h"
#include "platform/core/mapwindow.h"

#include "platform/afx/afxbar.h"

#include <algorithm>

#include "platform/core/winbase.h"

namespace {

// While the preview is up it holds AFX_IDW_PANE_FIRST, so the hidden view takes this id and the
// two never share one; OnEndPrintPreview gives the view its own id back.
constexpr UINT kSavedPaneId = AFX_IDW_PANE_FIRST + 0x121;  // the view's id while a preview stands in
constexpr int kPreviewMargin = 8;
constexpr UINT kUnknownLastPage = 0xFFFF;

// A context on a printer's handle that the print dialog keeps owning.
class BorrowedDC : public CDC {
 public:
  // The flag is set for any handle, including the memory context in RenderPage, so a view that
  // tests it draws the preview as it would draw for paper.
  explicit BorrowedDC(HDC hdc) {
    Attach(hdc);
    m_bPrinting = TRUE;
  }
  // CDC's destructor deletes a handle that is still attached, so it has to be let go here; the
  // handle's owner still needs it.
  ~BorrowedDC() override { Detach(); }
};

}  // namespace

// The print information.

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)) {
  SetMinPage(1);
  SetMaxPage(kUnknownLastPage);
}

CPrintInfo::~CPrintInfo() { delete m_pPD; }

// A chosen range is held inside the document's: with pages 1 to 10, a choice of 3 to 12 gives 3
// here and 10 from GetToPage. If the first page ends up past the last, the print loop makes no
// round.
UINT CPrintInfo::GetFromPage() const {
  if (m_pPD->m_dwFlags & PD_PAGENUMS) return std::max(GetMinPage(), static_cast<UINT>(m_pPD->m_nFromPage));
  return GetMinPage();
}

UINT CPrintInfo::GetToPage() const {
  if (m_pPD->m_dwFlags & PD_PAGENUMS) return std::min(GetMaxPage(), static_cast<UINT>(m_pPD->m_nToPage));
  return GetMaxPage();
}

// The view's share.

void CView::OnPrepareDC(CDC*, CPrintInfo* info) {
  // A document of unknown length prints its first page only, unless the
  // view's own preparation says otherwise.
  if (info && info->GetMaxPage() == kUnknownLastPage) info->m_bContinuePrinting = info->m_nCurPage == info->GetMinPage();
}

void CView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }

BOOL CView::DoPreparePrinting(CPrintInfo* info) {
  CPrintDialog* pd = info->m_pPD;
  if (!info->m_bPreview && !info->m_bDirect) {
    // The boxes start with the whole range so that an untouched choice can be recognised
    // afterwards. Clearing PD_PAGENUMS then lets GetToPage follow GetMaxPage, which a view may
    // still raise while printing; a kept range would hold it at the number entered.
    pd->m_nFromPage = static_cast<int>(info->GetMinPage());
    pd->m_nToPage = static_cast<int>(info->GetMaxPage());
    if (pd->DoModal() != IDOK) return FALSE;
    // The whole document chosen is no range.
    if (pd->m_nFromPage == static_cast<int>(info->GetMinPage()) && pd->m_nToPage == static_cast<int>(info->GetMaxPage()))
      pd->m_dwFlags &= ~PD_PAGENUMS;
  }
  // A dialog that already has a printer's context keeps it.
  if (!pd->GetPrinterDC() && !pd->CreatePrinterDC()) {
    AfxMessageBox("The printer could not be opened.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

// Runs a whole job on the calling thread. Once OnBeginPrinting has been called, a job that fails
// to start or breaks off still reaches OnEndPrinting, so a view can free there what it made at the
// beginning.
void CView::OnFilePrint() {
  CPrintInfo info;
  // Print Direct goes to the default printer without the dialog.
  const MSG& current = AfxGetThreadState()->m_lastSentMsg;
  // This must be settled before OnPreparePrinting, because DoPreparePrinting reads m_bDirect to
  // decide whether to show the dialog.
  if (current.message == WM_COMMAND && LOWORD(current.wParam) == ID_FILE_PRINT_DIRECT) info.m_bDirect = TRUE;
  if (!OnPreparePrinting(&info)) return;
  HDC hdc = info.m_pPD->GetPrinterDC();
  if (!hdc) return;
  BorrowedDC dc(hdc);
  OnBeginPrinting(&dc, &info);
  CString title = m_pDocument ? m_pDocument->GetTitle() : CString();
  DOCINFOA doc{sizeof(DOCINFOA), title, nullptr, nullptr, 0};
  bool ok = ::StartDocA(hdc, &doc) > 0;
  if (!ok) {
    AfxMessageBox("Failed to start print job.", MB_OK | MB_ICONEXCLAMATION);
  } else {
    // A printer makes its own copies (lp is told how many); a file gets the
    // pages as often as asked, each copy whole.
    int copies = info.m_pPD->PrintToFile() ? std::max(1, info.m_pPD->GetCopies()) : 1;
    // A failed page clears ok and ends all copies, while a view that stops by m_bContinuePrinting
    // ends just the current copy; the next one starts again at GetFromPage.
    for (int copy = 0; ok && copy < copies; ++copy) {
      // The last page is asked again after each page: a view may find more.
      for (info.m_nCurPage = info.GetFromPage(); info.m_nCurPage <= info.GetToPage(); ++info.m_nCurPage) {
        // Set again for each page, since the base OnPrepareDC leaves the flag alone when the last
        // page is known, and a FALSE from one copy would otherwise carry into the next. With an
        // unknown length, page 1 passes, page 2 gets FALSE, and the loop ends before StartPage, so
        // no blank sheet comes out.
        info.m_bContinuePrinting = TRUE;
        OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting) break;
        if (::StartPage(hdc) <= 0) {
          ok = false;
          break;
        }
        // The rectangle starts in device units and is converted with the mapping the view has just
        // chosen, so this has to follow OnPrepareDC.
        info.m_rectDraw = CRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        dc.DPtoLP(&info.m_rectDraw);
        OnPrint(&dc, &info);
        if (::EndPage(hdc) <= 0) {
          ok = false;
          break;
        }
      }
    }
    // EndDoc hands over a complete job and AbortDoc drops a broken one. A job that StartDocA
    // refused gets neither.
    if (ok) ok = ::EndDoc(hdc) > 0;
    else ::AbortDoc(hdc);
    if (!ok) AfxMessageBox("The document could not be printed.", MB_OK | MB_ICONEXCLAMATION);
  }
  OnEndPrinting(&dc, &info);
}

void CView::OnFilePrintPreview() {
  // On the heap because the preview outlives this call; CPreviewView owns it from its construction
  // on.
  auto* info = new CPrintInfo;
  info->m_bPreview = TRUE;
  if (!OnPreparePrinting(info)) {
    delete info;
    return;
  }
  auto* preview = new CPreviewView(this, info);
  // The pointer must not be used after this call, as Show deletes the preview when its window
  // cannot be made.
  preview->Show();
}

void CView::OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT, CView* preview) {
  // Comes first, while the information and the context are still alive; info is deleted along with
  // the preview below.
  OnEndPrinting(dc, info);
  // The view comes back in the preview's place.
  CFrameWnd* frame = GetParentFrame();
  ::SetWindowLongPtrA(preview->m_hWnd, GWLP_ID, 0);
  ::SetWindowLongPtrA(m_hWnd, GWLP_ID, AFX_IDW_PANE_FIRST);
  ShowWindow(SW_SHOW);
  // The frame has to let go of the preview before it is destroyed, or it would keep a pointer to a
  // deleted view as its active one.
  if (frame) frame->SetActiveView(this);
  preview->DestroyWindow();  // deletes the preview and its information
  // The layout waits until the preview's toolbar is gone too, so that the view gets that strip
  // back.
  if (frame) frame->RecalcLayout();
  SetFocus();
}

// The preview window.

IMPLEMENT_DYNAMIC(CPreviewView, CScrollView)
BEGIN_MESSAGE_MAP(CPreviewView, CScrollView)
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_COMMAND(AFX_ID_PREVIEW_NEXT, &CPreviewView::OnNext)
ON_COMMAND(AFX_ID_PREVIEW_PREV, &CPreviewView::OnPrev)
ON_COMMAND(AFX_ID_PREVIEW_ZOOMIN, &CPreviewView::OnZoomIn)
ON_COMMAND(AFX_ID_PREVIEW_ZOOMOUT, &CPreviewView::OnZoomOut)
ON_COMMAND(AFX_ID_PREVIEW_CLOSE, &CPreviewView::OnPreviewClose)
ON_COMMAND(AFX_ID_PREVIEW_PRINT, &CPreviewView::OnPreviewPrint)
ON_COMMAND(ID_FILE_PRINT, &CPreviewView::OnPreviewPrint)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NEXT, &CPreviewView::OnUpdateNext)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_PREV, &CPreviewView::OnUpdatePrev)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMIN, &CPreviewView::OnUpdateZoomIn)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMOUT, &CPreviewView::OnUpdateZoomOut)
END_MESSAGE_MAP()

CPreviewView::CPreviewView(CView* printView, CPrintInfo* info)
    : m_pPrintView(printView), m_pPreviewInfo(info), m_nCurrentPage(std::max(info->m_nCurPage, info->GetMinPage())) {}

CPreviewView::~CPreviewView() {
  // The bar is a child of the preview's parent, not of the preview, so destroying the preview's
  // window does not take it along.
  if (m_pToolBar) {
    if (m_pToolBar->m_hWnd) m_pToolBar->DestroyWindow();
    delete m_pToolBar;
  }
  if (m_page) ::DeleteObject(m_page);
  delete m_pPreviewInfo;
}

BOOL CPreviewView::Show() {
  CWnd* parent = m_pPrintView->GetParent();
  const RECT place = RectInParent(m_pPrintView->m_hWnd);
  if (!Create(nullptr, nullptr, WS_CHILD, place, parent, 0, nullptr)) {
    // The destructor frees the information as well. OnBeginPrinting has not run yet, so no
    // OnEndPrinting is owed.
    delete this;
    return FALSE;
  }
  // Runs before the first RenderPage, so a view can count its pages and set the last one here.
  if (HDC printer = m_pPreviewInfo->m_pPD->GetPrinterDC()) {
    BorrowedDC dc(printer);
    m_pPrintView->OnBeginPrinting(&dc, m_pPreviewInfo);
  }
  ::SetWindowLongPtrA(m_pPrintView->m_hWnd, GWLP_ID, kSavedPaneId);
  ::SetWindowLongPtrA(m_hWnd, GWLP_ID, AFX_IDW_PANE_FIRST);
  // The view is hidden rather than destroyed because it still draws every page.
  m_pPrintView->ShowWindow(SW_HIDE);
  ShowWindow(SW_SHOW);
  MakeToolBar(parent);
  if (CFrameWnd* frame = GetParentFrame()) {
    frame->SetActiveView(this);
    frame->RecalcLayout();
  } else if (m_pToolBar) {
    // Not in a frame: the bar takes the top of the view's place.
    CSize size = m_pToolBar->CalcFixedLayout(TRUE, TRUE);
    // The bar gets no more height than there is: in a place 20 high, a bar of 28 is cut to 20 and
    // the preview is left with height 0.
    LONG h = std::min<LONG>(size.cy, place.bottom - place.top);
    m_pToolBar->MoveWindow(place.left, place.top, place.right - place.left, h);
    MoveWindow(place.left, place.top + h, place.right - place.left, place.bottom - place.top - h);
  }
  SetFocus();
  // Must come before UpdateSizes, which works out the scroll range from the page size set here.
  RenderPage();
  UpdateSizes();
  return TRUE;
}

void CPreviewView::MakeToolBar(CWnd* parent) {
  static const struct {
    UINT id;
    const char* text;
  } kButtons[] = {{AFX_ID_PREVIEW_PRINT, "Print..."}, {AFX_ID_PREVIEW_NEXT, "Next Page"},
                  {AFX_ID_PREVIEW_PREV, "Prev Page"},  {AFX_ID_PREVIEW_ZOOMIN, "Zoom In"},
                  {AFX_ID_PREVIEW_ZOOMOUT, "Zoom Out"}, {AFX_ID_PREVIEW_CLOSE, "Close"}};
  auto* bar = new CToolBar;
  // Without a bar the preview still works by keys and commands; m_pToolBar stays null, which its
  // users check for.
  if (!parent || !bar->CreateEx(parent, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(4, 2, 4, 2), AFX_IDW_PREVIEW_BAR)) {
    delete bar;
    return;
  }
  UINT ids[std::size(kButtons)];
  for (size_t i = 0; i < std::size(kButtons); ++i) ids[i] = kButtons[i].id;
  bar->SetButtons(ids, static_cast<int>(std::size(kButtons)));
  // Words only: the buttons are as small as their labels let them be.
  bar->SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(8, 6));
  for (size_t i = 0; i < std::size(kButtons); ++i) bar->SetButtonText(static_cast<int>(i), kButtons[i].text);
  // Its commands come here.
  bar->SendMessage(WM_USER + 37, reinterpret_cast<WPARAM>(m_hWnd));  // TB_SETPARENT
  bar->SetOwner(this);
  m_pToolBar = bar;
  UpdateToolBar();
}

void CPreviewView::UpdateToolBar() {
  if (!m_pToolBar || !m_pToolBar->m_hWnd) return;
  // Enable just records the answer, so the update handlers that serve command routing also decide
  // the state of the buttons. Print and Close have no such handler and stay enabled.
  struct Probe : CCmdUI {
    BOOL enabled = TRUE;
    void Enable(BOOL on) override { enabled = on; }
  };
  using Update = void (CPreviewView::*)(CCmdUI*);
  static const std::pair<UINT, Update> kUpdates[] = {{AFX_ID_PREVIEW_NEXT, &CPreviewView::OnUpdateNext},
                                                     {AFX_ID_PREVIEW_PREV, &CPreviewView::OnUpdatePrev},
                                                     {AFX_ID_PREVIEW_ZOOMIN, &CPreviewView::OnUpdateZoomIn},
                                                     {AFX_ID_PREVIEW_ZOOMOUT, &CPreviewView::OnUpdateZoomOut}};
  for (const auto& [id, update] : kUpdates) {
    Probe probe;
    probe.m_nID = id;
    (this->*update)(&probe);
    m_pToolBar->SendMessage(TB_ENABLEBUTTON, id, MAKELONG(probe.enabled ? 1 : 0, 0));
  }
}

// Draws the current page into a new bitmap and finds out whether another page follows. For
// example, 4800 dots across at 600 dots an inch become 4800 * 96 / 600 = 768 pixels.
void CPreviewView::RenderPage() {
  HDC printer = m_pPreviewInfo->m_pPD->GetPrinterDC();
  int dpiX = printer ? ::GetDeviceCaps(printer, LOGPIXELSX) : 96, dpiY = printer ? ::GetDeviceCaps(printer, LOGPIXELSY) : 96;
  // The printable area at 96 dots an inch (Letter without a printer).
  int w = printer ? ::GetDeviceCaps(printer, HORZRES) * 96 / std::max(1, dpiX) : 816;
  int h = printer ? ::GetDeviceCaps(printer, VERTRES) * 96 / std::max(1, dpiY) : 1056;
  HDC screen = ::GetDC(nullptr);
  HDC mem = ::CreateCompatibleDC(screen);
  // Made to match the screen and not mem, because a new memory context holds a monochrome bitmap
  // and the page would lose its colours.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, std::max(1, w), std::max(1, h));
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(mem, bitmap);
  ::PatBlt(mem, 0, 0, w, h, WHITENESS);
  {
    BorrowedDC dc(mem);
    CPrintInfo& info = *m_pPreviewInfo;
    int saved = ::SaveDC(mem);
    info.m_nCurPage = m_nCurrentPage;
    info.m_bContinuePrinting = TRUE;
    m_pPrintView->OnPrepareDC(&dc, &info);
    if (info.m_bContinuePrinting) {
      info.m_rectDraw = CRect(0, 0, w, h);
      dc.DPtoLP(&info.m_rectDraw);
      m_pPrintView->OnPrint(&dc, &info);
    }
    ::RestoreDC(mem, saved);
    // Whether a page follows: the view's preparation of the next one says.
    saved = ::SaveDC(mem);
    // With a last page of 3, page 4 is past the end and the view is not asked. With an unknown
    // length the base OnPrepareDC refuses page 2, so page 1 counts as the last.
    info.m_nCurPage = m_nCurrentPage + 1;
    info.m_bContinuePrinting = TRUE;
    if (info.m_nCurPage <= info.GetMaxPage()) m_pPrintView->OnPrepareDC(&dc, &info);
    m_lastPage = info.m_nCurPage > info.GetMaxPage() || !info.m_bContinuePrinting;
    ::RestoreDC(mem, saved);
    info.m_nCurPage = m_nCurrentPage;
  }
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  if (m_page) ::DeleteObject(m_page);
  // The preview owns this bitmap until the next render, so a handle from GetPageBitmap must not be
  // kept across a page change.
  m_page = bitmap;
  m_pageSize = SIZE{w, h};
  Invalidate(TRUE);
  UpdateToolBar();
}

CRect CPreviewView::PageRect() const {
  RECT client{};
  GetClientRect(&client);
  int w = m_pageSize.cx, h = m_pageSize.cy;
  if (m_zoom == kWholePage) {
    int roomW = std::max<LONG>(1, client.right - 2 * kPreviewMargin), roomH = std::max<LONG>(1, client.bottom - 2 * kPreviewMargin);
    if (w <= 0 || h <= 0) return CRect();
    // The whole page, as large as fits.
    if (static_cast<long long>(w) * roomH > static_cast<long long>(h) * roomW) {
      h = static_cast<int>(static_cast<long long>(h) * roomW / w);
      w = roomW;
    } else {
      // The height is the tighter limit here. A page of 816 x 1056 in a client area of 616 x 416
      // has room for 600 x 400, so it becomes 309 x 400 and lands at x 153, y 8.
      w = static_cast<int>(static_cast<long long>(w) * roomH / h);
      h = roomH;
    }
  } else {
    // The zoom value is itself the factor, so the numbers in the Zoom enum matter.
    w *= m_zoom;
    h *= m_zoom;
  }
  // A page wider than the window would get a negative offset, so it starts at the margin and
  // scrolling reaches the rest.
  int x = std::max<int>(kPreviewMargin, (client.right - w) / 2);
  int y = m_zoom == kWholePage ? std::max<int>(kPreviewMargin, (client.bottom - h) / 2) : kPreviewMargin;
  return CRect(x, y, x + w, y + h);
}

void CPreviewView::UpdateSizes() {
  if (m_zoom == kWholePage) {
    SetScrollSizes(MM_TEXT, CSize(0, 0));
  } else {
    // At double size, 816 x 1056 needs 1648 x 2128, the margin being counted on both sides.
    SetScrollSizes(MM_TEXT, CSize(m_pageSize.cx * m_zoom + 2 * kPreviewMargin, m_pageSize.cy * m_zoom + 2 * kPreviewMargin));
  }
  Invalidate(TRUE);
}

void CPreviewView::OnDraw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  CPoint pos = GetDeviceScrollPosition();
  // The ground reaches past the client area by the scroll position, since drawing is in scrolled
  // coordinates.
  CRect ground(0, 0, std::max(client.right + pos.x, m_totalDev.cx), std::max(client.bottom + pos.y, m_totalDev.cy));
  CBrush grey(::GetSysColor(COLOR_APPWORKSPACE));
  dc->FillRect(&ground, &grey);
  if (!m_page) return;
  CRect page = PageRect();
  CRect shadow(page.left + 3, page.top + 3, page.right + 3, page.bottom + 3);
  CBrush dark(::GetSysColor(COLOR_3DDKSHADOW));
  dc->FillRect(&shadow, &dark);
  HDC mem = ::CreateCompatibleDC(dc->m_hDC);
  HGDIOBJ old = ::SelectObject(mem, m_page);
  ::SetStretchBltMode(dc->m_hDC, HALFTONE);
  ::StretchBlt(dc->m_hDC, page.left, page.top, page.Width(), page.Height(), mem, 0, 0, m_pageSize.cx, m_pageSize.cy,
               SRCCOPY);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
}

void CPreviewView::SetCurrentPage(UINT page) {
  // std::clamp needs the first page not to exceed the last, so a view must keep its range in that
  // order.
  page = std::clamp(page, m_pPreviewInfo->GetMinPage(), m_pPreviewInfo->GetMaxPage());
  if (page == m_nCurrentPage) return;
  m_nCurrentPage = page;
  RenderPage();
}

void CPreviewView::SetZoomState(int zoom) {
  zoom = std::clamp(zoom, static_cast<int>(kWholePage), static_cast<int>(kDoubleSize));
  if (zoom == m_zoom) return;
  m_zoom = zoom;
  // The bitmap is kept and merely stretched differently, so the view is not asked to draw again.
  UpdateSizes();
  UpdateToolBar();
}

void CPreviewView::OnNext() {
  if (!m_lastPage) SetCurrentPage(m_nCurrentPage + 1);
}

void CPreviewView::OnPrev() {
  if (m_nCurrentPage > m_pPreviewInfo->GetMinPage()) SetCurrentPage(m_nCurrentPage - 1);
}

void CPreviewView::OnZoomIn() { SetZoomState(m_zoom + 1); }
void CPreviewView::OnZoomOut() { SetZoomState(m_zoom - 1); }

void CPreviewView::OnPreviewClose() {
  // The call below deletes this object, so whatever is needed afterwards is held in locals and no
  // member may be touched after it.
  CView* view = m_pPrintView;
  HDC printer = m_pPreviewInfo->m_pPD->GetPrinterDC();
  HDC screen = printer ? nullptr : ::GetDC(nullptr);
  {
    BorrowedDC dc(printer ? printer : screen);
    view->OnEndPrintPreview(&dc, m_pPreviewInfo, POINT{0, 0}, this);  // this is deleted
  }
  if (screen) ::ReleaseDC(nullptr, screen);
}

void CPreviewView::OnPreviewPrint() {
  CView* view = m_pPrintView;
  OnPreviewClose();
  // Uses the saved pointer, since the preview no longer exists. The view starts a fresh job with
  // its own CPrintInfo.
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
}

void CPreviewView::OnUpdateNext(CCmdUI* ui) { ui->Enable(!m_lastPage); }
void CPreviewView::OnUpdatePrev(CCmdUI* ui) { ui->Enable(m_nCurrentPage > m_pPreviewInfo->GetMinPage()); }
void CPreviewView::OnUpdateZoomIn(CCmdUI* ui) { ui->Enable(m_zoom < kDoubleSize); }
void CPreviewView::OnUpdateZoomOut(CCmdUI* ui) { ui->Enable(m_zoom > kWholePage); }

void CPreviewView::OnKeyDown(UINT key, UINT, UINT) {
  switch (key) {
    case VK_NEXT: OnNext(); break;
    case VK_PRIOR: OnPrev(); break;
    // Nothing that uses a member may follow this call, as it deletes the preview.
    case VK_ESCAPE: OnPreviewClose(); break;
    default: break;
  }
}

void CPreviewView::OnSize(UINT type, int cx, int cy) {
  CScrollView::OnSize(type, cx, cy);
  // Everything is repainted because the page's fitted size and centring depend on the whole client
  // area.
  Invalidate(TRUE);
}
