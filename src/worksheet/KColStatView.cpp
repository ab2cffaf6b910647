/*
 * Hosts a statistics sheet in a notebook frame and ties it to the worksheet view it was opened
 * from through a pair of pointers, m_pOwner here and m_pColStatView there. A close may start at
 * the sheet, whose notification makes the callback close the frame, or at OnFileClose, which takes
 * the frame down itself. The file-wide flag gClosing tells the callback which of the two is
 * running.
 */
#include "worksheet/KColStatView.h"

#include <algorithm>

#include "engines/colstats/colstats.h"
#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "recorder/CRecorder.h"
#include "worksheet/WorksheetStrings.h"

namespace {
CDocTemplate* gColStatTemplate = nullptr;
BOOL gClosing = FALSE;  // while a statistics window closes itself
}  // namespace

IMPLEMENT_DYNCREATE(KColStatView, KDWItemView)
BEGIN_MESSAGE_MAP(KColStatView, KDWItemView)
ON_COMMAND(57602, &KColStatView::OnFileClose)
ON_MESSAGE(WM_CLOSE, &KColStatView::OnClose)
ON_COMMAND(ID_WKS_FILE_EXPORT, &KDWItemView::ExportData)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(KRQVColStatView, KColStatView)
BEGIN_MESSAGE_MAP(KRQVColStatView, KColStatView)
ON_COMMAND(ID_WKS_EDIT_COPY, &KColStatView::OnEditCopy)
ON_COMMAND(35017, &KItemView::OnPrintWithDialog)
END_MESSAGE_MAP()

CDocTemplate* KColStatView::GetDocTemplate() { return gColStatTemplate; }
void KColStatView::SetDocTemplate(CDocTemplate* docTemplate) { gColStatTemplate = docTemplate; }

KColStatView::~KColStatView() {
  // The owner may point at another statistics window by now, so its pointer is cleared only when
  // it still names this view. After OnFileClose there is no owner and nothing is done.
  if (m_pOwner && m_pOwner->m_pColStatView == this) m_pOwner->m_pColStatView = nullptr;
}

LRESULT OnStatisticsSheetNotify(HWND, HWND frame, UINT code, LPARAM, void*) {
  if (code == GRIDN_STATSCLOSE) {
    if (!gClosing && frame) SendMessageA(frame, WM_CLOSE, 0, 0);
    gClosing = FALSE;
  }
  return 0;
}

int KColStatView::CreateStatisticsWindow() {
  if (!m_hWnd) return 0;
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  // Each side is at least 100, so a client area of 60 by 400 gives a sheet of 100 by 400.
  int width = rc.right - rc.left <= 100 ? 100 : rc.right - rc.left;
  int height = rc.bottom - rc.top <= 100 ? 100 : rc.bottom - rc.top;
  HWND sheet = StatsCreateWindow(nullptr, rc.left, rc.top, width, height, m_pOwner ? m_pOwner->GetGridWindow() : nullptr,
                                 m_hWnd, 0x200);
  if (!sheet) {
    MessageBoxA(m_hWnd, WorksheetString(IDS_WKS_STATS_OPEN), WorksheetString(IDS_WKS_ERROR), MB_OK);
    return -1;
  }
  m_hGridWnd = sheet;
  if (m_pOwner) m_pOwner->m_pColStatView = this;
  ApplyWorksheetPreferences(sheet);
  CFrameWnd* frame = GetParentFrame();
  GridNotifyBlock block{frame ? frame->m_hWnd : nullptr, 0, &OnStatisticsSheetNotify, this, 0};
  SendMessageA(sheet, GRID_MESSAGE, GRIDC_SETNOTIFY, reinterpret_cast<LPARAM>(&block));
  gClosing = FALSE;
  return 0;
}

void KColStatView::OnFileClose() {
  // Set before the frame is destroyed: a close notification from the sheet during that time must
  // not send the frame another WM_CLOSE. The callback resets the flag, and so does the next sheet
  // made.
  gClosing = TRUE;
  if (m_pOwner) m_pOwner->m_pColStatView = nullptr;
  m_pOwner = nullptr;
  // Document and frame are fetched before RemoveView, which cuts the view's link to its document.
  CDocument* doc = GetDocument();
  CFrameWnd* frame = GetParentFrame();
  if (doc) doc->RemoveView(this);
  if (frame) {
    if (doc) doc->PreCloseFrame(frame);
    frame->DestroyWindow();
  }
}

LRESULT KColStatView::OnClose(WPARAM wParam, LPARAM lParam) {
  CFrameWnd* frame = GetParentFrame();
  SendGridMessage(GRID_MESSAGE, GRIDC_STATSFRAME, reinterpret_cast<LPARAM>(frame ? frame->m_hWnd : nullptr));
  return SendGridMessage(WM_CLOSE, wParam, lParam);
}

void KColStatView::OnEditCopy() { SendGridMessage(GRID_MESSAGE, GRIDC_COPY, 0); }

void KColStatView::PrintItem(BOOL withDialog) {
  if (CRecorder* r = GetActiveRecorder()) r->RecordMember("ActiveDocument.CurrentDataItem", "PrintStatsWorksheet");
  std::unique_ptr<CPrintInfo> info = PreparePrinter(withDialog);
  if (!info) return;
  HDC dc = info->m_pPD->GetPrinterDC();
  std::string title = WorksheetString(IDS_WKS_STATISTICS_TITLE);
  auto* doc = dynamic_cast<KNotebookDoc*>(GetDocument());
  if (KItem* item = doc ? doc->GetCurrentWorksheetItem() : nullptr) title += item->GetName();
  GridCommandBlock block;
  if (m_pOwner) m_pOwner->ReadPrintSettings(&block);
  else ReadPrintSettings(&block);
  // The block gets a pointer to the title's characters, so `title` must stay unchanged and alive
  // until PrintWithBlock returns.
  block.words[5] = GridSetBlockPointer(title.c_str());
  block.words[4] = GridSetBlockPointer(dc);
  block.words[0] = 52;
  block.words[3] = static_cast<LONG>(0x0D0000C9);
  PrintWithBlock(block, withDialog, dc);
}
