// Printing from views: the print information a print job carries, and the
// print preview window.
#pragma once

#include "platform/afx/afxdlgs.h"

// What a print job carries from OnPreparePrinting to OnEndPrinting. The
// print dialog (m_pPD) holds the page range and the printer's context; the
// document's pages run from GetMinPage to GetMaxPage (0xFFFF while not known,
// when the view's OnPrepareDC says when to stop by m_bContinuePrinting).
struct CPrintInfo {
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  void SetMinPage(UINT page) { m_pPD->m_nMinPage = static_cast<int>(page); }
  void SetMaxPage(UINT page) { m_pPD->m_nMaxPage = static_cast<int>(page); }
  UINT GetMinPage() const { return static_cast<UINT>(m_pPD->m_nMinPage); }
  UINT GetMaxPage() const { return static_cast<UINT>(m_pPD->m_nMaxPage); }
  // The range chosen in the dialog, or the whole document.
  UINT GetFromPage() const;
  UINT GetToPage() const;

  CPrintDialog* m_pPD;            // owned; a replacement must come from new
  BOOL m_bDirect = FALSE;         // no dialog: the printer's defaults
  BOOL m_bPreview = FALSE;        // for the preview window, not the printer
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  CString m_strPageDesc = "Page %u";
  LPVOID m_lpUserData = nullptr;
  CRect m_rectDraw;               // the page's printable area, logical units
};

// Preview commands.
constexpr UINT AFX_ID_PREVIEW_CLOSE = 0xE300;
constexpr UINT AFX_ID_PREVIEW_NUMPAGE = 0xE301;
constexpr UINT AFX_ID_PREVIEW_NEXT = 0xE302;
constexpr UINT AFX_ID_PREVIEW_PREV = 0xE303;
constexpr UINT AFX_ID_PREVIEW_PRINT = 0xE304;
constexpr UINT AFX_ID_PREVIEW_ZOOMIN = 0xE305;
constexpr UINT AFX_ID_PREVIEW_ZOOMOUT = 0xE306;
// The preview's toolbar, along the top of the window it shows in.
constexpr UINT AFX_IDW_PREVIEW_BAR = 0xE805;

class CToolBar;

// The print preview: a window in the view's place that shows one page as it
// will print, on a grey ground. Pages are drawn through the view's
// OnPrepareDC and OnPrint into a picture of the printer's printable area at
// 96 dots an inch (the picture's context is a printing one); the zoom shows
// the whole page, or the picture at 100% or 200%, scrolling as needed.
// Next and Prev walk the pages, Print prints from the view, Close (or
// Escape) ends the preview and brings the view back. The keys Page Down and
// Page Up walk too. A toolbar above the preview holds the same commands
// ("Print...", "Next Page", "Prev Page", "Zoom In", "Zoom Out", "Close"),
// each enabled as its update handler says.
class CPreviewView : public CScrollView {
  DECLARE_DYNAMIC(CPreviewView)
  DECLARE_MESSAGE_MAP()
 public:
  enum Zoom { kWholePage = 0, kActualSize = 1, kDoubleSize = 2 };
  CPreviewView(CView* printView, CPrintInfo* info);  // takes the information
  ~CPreviewView() override;
  // Shows the preview in the print view's place; false (and the preview
  // deleted) when it cannot be made.
  BOOL Show();
  UINT GetCurrentPage() const { return m_nCurrentPage; }
  void SetCurrentPage(UINT page);
  int GetZoomState() const { return m_zoom; }
  void SetZoomState(int zoom);
  CView* GetPrintView() const { return m_pPrintView; }
  CPrintInfo* GetPrintInfo() const { return m_pPreviewInfo; }
  CToolBar* GetToolBar() const { return m_pToolBar; }
  // The page's picture as last drawn (null before the first), 96 dots an inch.
  HBITMAP GetPageBitmap() const { return m_page; }
  SIZE GetPageSize() const { return m_pageSize; }

  void OnDraw(CDC* dc) override;
  void OnNext();
  void OnPrev();
  void OnZoomIn();
  void OnZoomOut();
  void OnPreviewClose();
  void OnPreviewPrint();
  void OnUpdateNext(CCmdUI* ui);
  void OnUpdatePrev(CCmdUI* ui);
  void OnUpdateZoomIn(CCmdUI* ui);
  void OnUpdateZoomOut(CCmdUI* ui);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnSize(UINT type, int cx, int cy);

 private:
  void RenderPage();
  void UpdateSizes();
  void MakeToolBar(CWnd* parent);
  void UpdateToolBar();
  CToolBar* m_pToolBar = nullptr;
  CRect PageRect() const;
  CView* m_pPrintView;
  CPrintInfo* m_pPreviewInfo;
  UINT m_nCurrentPage = 1;
  int m_zoom = kWholePage;
  HBITMAP m_page = nullptr;
  SIZE m_pageSize{};
  bool m_lastPage = false;  // the view said no page follows this one
};
