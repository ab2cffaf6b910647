/*
 * Hosts the rich-text editor's window as a view and ties it to menus, printing and files. Create
 * makes the window, joins the document and registers the callback, after which the editor's
 * requests reach OnEditorNotify through the view pointer kept in the window. Menu commands are
 * translated to editor commands and sent only while the editor allows them. Printing hands pages
 * to the editor one by one, or the whole job at once. Text leaves through TakeTextBuffer and then
 * WritePieces, in that order, and comes back through ReadPieces and SetText.
 */
#include "report/CTerView.h"

#include <algorithm>
#include <cstring>

#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxdlgs.h"
#include "platform/afx/afxprint.h"
#include "platform/core/afxexcept.h"
#include "platform/gdi/printers.h"

IMPLEMENT_DYNCREATE(CTerView, KItemView)

namespace {

// The menu commands that are an editor command (their id minus 53000).
constexpr UINT kRoutedCommands[] = {
    53610, 53611, 53612, 53613, 53615, 53616, 53617, 53618, 53619, 53620, 53621, 53623, 53624, 53625, 53628, 53629,
    53630, 53631, 53632, 53633, 53634, 53635, 53636, 53637, 53638, 53646, 53647, 53648, 53649, 53650, 53651, 53652,
    53653, 53654, 53655, 53656, 53657, 53658, 53659, 53660, 53661, 53662, 53663, 53666, 53667, 53670, 53671, 53672,
    53673, 53674, 53675, 53676, 53677, 53680, 53685, 53686, 53687, 53688, 53689, 53690, 53691, 53692, 53693, 53694,
    53695, 53696, 53697, 53698, 53699, 53700, 53701, 53702, 53710, 53711, 53718, 53723, 53724, 53726};

// The search is binary, so the table above has to stay in ascending order; an id added out of
// place could be missed.
bool IsRouted(UINT id) { return std::binary_search(std::begin(kRoutedCommands), std::end(kRoutedCommands), id); }

// The editor's message block: caption at 4, text at 306.
constexpr size_t kCaptionAt = 4;
constexpr size_t kTextAt = 306;

// Until RtSetView has run for the window there is no view to ask, and the request is answered with
// 0.
LRESULT TerViewCallback(HWND window, int request, LPARAM argument, void* block) {
  auto* view = static_cast<CTerView*>(RtGetView(window));
  return view ? view->OnEditorNotify(request, argument, block) : 0;
}

}  // namespace

// The range covers more ids than kRoutedCommands lists. Both range handlers test the table
// themselves, so an id such as 53614 arrives here but sends nothing.
BEGIN_MESSAGE_MAP(CTerView, KItemView)
ON_COMMAND_RANGE(53610, 53726, &CTerView::OnEditorCommand)
ON_UPDATE_COMMAND_UI_RANGE(53610, 53726, &CTerView::OnUpdateEditorCommand)
ON_COMMAND(57634, &CTerView::OnCopy)
ON_COMMAND(57635, &CTerView::OnCut)
ON_COMMAND(57637, &CTerView::OnPaste)
ON_UPDATE_COMMAND_UI(57634, &CTerView::OnUpdateCopy)
ON_UPDATE_COMMAND_UI(57635, &CTerView::OnUpdateCut)
ON_UPDATE_COMMAND_UI(57637, &CTerView::OnUpdatePaste)
ON_COMMAND(57607, &CTerView::OnPrintCommand)
ON_CONTROL(kRtChangeNotify, AFX_IDW_PANE_FIRST, &CTerView::OnEditChange)
END_MESSAGE_MAP()

CTerView::~CTerView() = default;

BOOL CTerView::PreCreateWindow(CREATESTRUCTA& cs) {
  RtRegisterClass();
  // The class has to be registered before its name is used to create the window, hence the call
  // above.
  cs.lpszClass = kRtWindowClass;
  // Scroll bars show and move the place in the pages: down them, and across
  // them while the window is narrower than a page.
  cs.style |= static_cast<LONG>(GetEditorStyle()) | WS_VSCROLL | WS_HSCROLL;
  return TRUE;
}

BOOL CTerView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context) {
  if (!KItemView::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
  // The editor's class kept the creation message to itself: join the
  // document here, as the view's creation would have.
  auto* create = static_cast<CCreateContext*>(context);
  // The m_pDocument test keeps the view from being added to the document twice if the base class
  // has joined it already.
  if (create && create->m_pCurrentDoc && !m_pDocument) create->m_pCurrentDoc->AddView(this);
  RtSetCallback(m_hWnd, &TerViewCallback);
  RtSetView(m_hWnd, this);
  // Runs last, so an override finds the window, the document, the callback and the view pointer in
  // place.
  OnCreateEditor();
  return TRUE;
}

void CTerView::OnCreateEditor() {}

LRESULT CTerView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The editor paints itself.
  if (message == WM_PAINT) return DefWindowProc(message, wParam, lParam);
  return KItemView::WindowProc(message, wParam, lParam);
}

LRESULT CTerView::OnEditorNotify(int request, LPARAM, void* block) {
  if (request != kRtMessageRequest || !block) return 0;
  const char* bytes = static_cast<const char*>(block);
  const char* caption = bytes + kCaptionAt;
  // A block without a caption shows nothing and gets the same 0 as an unknown request.
  if (!*caption) return 0;
  ::MessageBoxA(m_hWnd, bytes + kTextAt, caption, MB_OK);
  return 1;
}

void CTerView::OnEditChange() {
  // Set through IgnoreChanges while stored text is loaded, which would otherwise mark an untouched
  // item as modified.
  if (m_ignoreChanges) return;
  // The first change marks the item's entry, its window's caption and the
  // notebook's title at once ("*"), as the other item windows are marked;
  // the document's flag alone showed none of them.
  KItem* item = GetItem();
  auto* notebook = dynamic_cast<KNotebookDoc*>(GetDocument());
  KNBDirectoryEntry* entry = item && notebook ? notebook->FindEntry(item->GetName()) : nullptr;
  // Only the change that finds the entry unmarked does this work; later keystrokes skip it and go
  // on to the document's flag.
  if (entry && !(entry->m_wFlags & NBF_MODIFIED)) {
    item->UpdateDirectoryModified();
    // The flag is read again after the update, so the title is refreshed only if the entry really
    // became marked.
    if (CFrameWnd* frame = GetParentFrame(); frame && (entry->m_wFlags & NBF_MODIFIED)) frame->OnUpdateFrameTitle(TRUE);
  }
  if (CDocument* doc = GetDocument()) doc->SetModifiedFlag(TRUE);
}

// --- editor commands --------------------------------------------------------------

BOOL CTerView::IsEditorCommandEnabled(UINT command) const {
  // The editor answers whether a command is disabled, so 0 means it can be used. Without a window
  // nothing is enabled.
  return m_hWnd && RtCommandDisabled(m_hWnd, static_cast<int>(command)) == 0;
}

BOOL CTerView::IsEditorCommandChecked(UINT command) const {
  return m_hWnd && RtCommandChecked(m_hWnd, static_cast<int>(command)) == 8;
}

LRESULT CTerView::SendEditorCommand(UINT command) {
  // Asked again at sending time, because a command can arrive without its menu item having been
  // updated first.
  if (!IsEditorCommandEnabled(command)) return 0;
  return const_cast<CTerView*>(this)->DefWindowProc(WM_COMMAND, command, 0);
}

void CTerView::OnEditorCommand(UINT id) {
  // The editor knows the command without the base: 53629 - 53000 = 629, which is kTerCopy.
  if (IsRouted(id)) SendEditorCommand(id - kTerCommandBase);
}

void CTerView::OnUpdateEditorCommand(CCmdUI* ui) {
  if (!IsRouted(ui->m_nID)) {
    // Print and preview are not in the table, yet their menu items still follow the editor's
    // state. Other unlisted ids are left as they are.
    if (ui->m_nID == kTerCommandBase + kTerPrint) ui->Enable(IsEditorCommandEnabled(kTerPrint));
    else if (ui->m_nID == kTerCommandBase + kTerPreview) ui->Enable(IsEditorCommandEnabled(kTerPreview));
    return;
  }
  const UINT command = ui->m_nID - kTerCommandBase;
  ui->Enable(IsEditorCommandEnabled(command));
  ui->SetCheck(IsEditorCommandChecked(command) ? 1 : 0);
}

void CTerView::OnUpdateCopy(CCmdUI* ui) { ui->Enable(IsEditorCommandEnabled(kTerCopy)); }
void CTerView::OnUpdateCut(CCmdUI* ui) { ui->Enable(IsEditorCommandEnabled(kTerCut)); }
void CTerView::OnUpdatePaste(CCmdUI* ui) { ui->Enable(IsEditorCommandEnabled(kTerPaste)); }
void CTerView::OnUpdatePrint(CCmdUI* ui) { ui->Enable(IsEditorCommandEnabled(kTerPrint)); }

// --- printing -----------------------------------------------------------------------

ReportPrinter& TheReportPrinter() {
  // One instance for the whole program, built on first use with an empty device name and dmSize 0,
  // which the callers read as "nothing chosen yet".
  static ReportPrinter printer;
  return printer;
}

void CTerView::PrintItem(BOOL withDialog) {
  if (!m_hWnd) return;
  if (withDialog) {
    OnFilePrint();
    return;
  }
  const ReportPrinter& printer = TheReportPrinter();
  // With no printer chosen yet, the editor keeps the one it has.
  if (!printer.device.IsEmpty()) RtSelectPrinter(m_hWnd, printer.device, "", "", &printer.mode);
  // The printing state brackets the job here, as OnBeginPrinting and OnEndPrinting do for the
  // print loop.
  RtSetPrinting(m_hWnd, TRUE);
  RtPrint(m_hWnd, 0);
  RtSetPrinting(m_hWnd, FALSE);
}

BOOL CTerView::OnPreparePrinting(CPrintInfo* info) {
  if (!m_hWnd) return FALSE;
  RtInfo block;
  RtGetInfo(m_hWnd, &block);
  info->SetMinPage(1);
  // The range has to be known before DoPreparePrinting shows the dialog. An editor that reports 0
  // pages still gives the range 1 to 1.
  info->SetMaxPage(std::max<UINT>(1, block.pageCount));
  info->m_nCurPage = static_cast<UINT>(std::max(1, block.currentPage));
  CPrintDialog* pd = info->m_pPD;
  const ReportPrinter& printer = TheReportPrinter();
  if (!printer.device.IsEmpty()) pd->m_strPrinter = printer.device;
  // GetDevMode locks the memory handle, so each successful call is paired with a GlobalUnlock.
  if (DEVMODEA* mode = pd->GetDevMode()) {
    if (printer.mode.dmSize) *mode = printer.mode;
    // Comes after the copy of the kept settings, so what the editor fills in for this document
    // wins over them.
    RtFillDeviceMode(m_hWnd, mode);
    ::GlobalUnlock(pd->m_pd.hDevMode);
  }
  // A cancelled dialog ends here, and the remembered printer stays as it was.
  if (!DoPreparePrinting(info)) return FALSE;
  // The printer chosen is the one the next print starts from.
  if (!pd->PrintToFile()) {
    ReportPrinter& chosen = TheReportPrinter();
    chosen.device = pd->GetDeviceName();
    if (DEVMODEA* mode = pd->GetDevMode()) {
      chosen.mode = *mode;
      ::GlobalUnlock(pd->m_pd.hDevMode);
    }
  }
  return TRUE;
}

void CTerView::OnBeginPrinting(CDC*, CPrintInfo*) {
  if (m_hWnd) RtSetPrinting(m_hWnd, TRUE);
}

void CTerView::OnEndPrinting(CDC*, CPrintInfo*) {
  if (m_hWnd) RtSetPrinting(m_hWnd, FALSE);
}

void CTerView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  KItemView::OnPrepareDC(dc, info);
  // Only a real print job with device settings goes on; preview and screen drawing keep the
  // context the base class prepared.
  if (!info || info->m_bPreview || !dc || !dc->IsPrinting() || !m_hWnd || !info->m_pPD->m_pd.hDevMode) return;
  DEVMODEA* mode = info->m_pPD->GetDevMode();
  if (!mode) return;
  // The print loop counts pages from 1 and the editor from 0, so page 3 is asked for as 2.
  const short orientation =
      RtGetPageOrientation(m_hWnd, static_cast<int>(info->m_nCurPage) - 1) == 2 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // The context is reset only when the orientation differs from the previous page's. This has to
  // happen before the page starts, since GDI refuses ResetDC within a page.
  if (mode->dmOrientation != orientation) {
    mode->dmOrientation = orientation;
    mode->dmFields |= DM_ORIENTATION;
    ::ResetDCA(dc->m_hDC, mode);
  }
  ::GlobalUnlock(info->m_pPD->m_pd.hDevMode);
}

void CTerView::OnPrint(CDC* dc, CPrintInfo* info) {
  if (!m_hWnd || !dc || !info) return;
  cairo_t* cr = platform::PrinterCairo(dc->m_hDC);
  if (!cr) return;
  // The page fills the paper: the context's origin is the printable area's
  // corner.
  const int offX = dc->GetDeviceCaps(PHYSICALOFFSETX), offY = dc->GetDeviceCaps(PHYSICALOFFSETY);
  // With offsets of 100 and paper of 4960 by 7016 the rectangle is (-100, -100, 4860, 6916), so
  // its corner falls on the sheet's real corner.
  const RECT paper{-offX, -offY, dc->GetDeviceCaps(PHYSICALWIDTH) - offX, dc->GetDeviceCaps(PHYSICALHEIGHT) - offY};
  RtPrintPage(m_hWnd, cr, &paper, static_cast<int>(info->m_nCurPage) - 1, 0);
  // The editor may have paginated further.
  RtInfo block;
  RtGetInfo(m_hWnd, &block);
  info->SetMaxPage(std::max<UINT>(1, block.pageCount));
}

// --- the document buffer ------------------------------------------------------------

long CTerView::TakeTextBuffer() {
  m_textBuffer.clear();
  long length = 0;
  if (m_hWnd) m_textBuffer = RtGetBuffer(m_hWnd, &length);
  m_bufferTaken = true;
  // The length of what was really kept, not the count the editor reported, so the prefix Serialize
  // writes matches the bytes that follow it.
  return static_cast<long>(m_textBuffer.size());
}

void CTerView::ResetText() {
  if (m_hWnd) RtSetBuffer(m_hWnd, std::string(1, '\r'), 1, nullptr, TRUE);
}

void CTerView::SetText(std::string bytes) {
  if (!m_hWnd) return;
  // Read before the move below, which may leave the string empty.
  const long length = static_cast<long>(bytes.size());
  RtSetBuffer(m_hWnd, std::move(bytes), length, "", TRUE);
}

template <typename ReadFn>
void CTerView::ReadPieces(ReadFn read, ULONGLONG length) {
  std::string bytes;
  // The whole length is reserved once, so growing by pieces does not copy the text again.
  bytes.reserve(static_cast<size_t>(length));
  while (bytes.size() < length) {
    const size_t at = bytes.size();
    // A length of 40000 is read as 16384, 16384 and 7232 bytes.
    const size_t piece = std::min<size_t>(kPiece, static_cast<size_t>(length) - at);
    bytes.resize(at + piece);
    // A short read throws before SetText is reached, so the editor keeps the text it had.
    if (read(bytes.data() + at, static_cast<UINT>(piece)) != piece)
      AfxThrowArchiveException(CArchiveException::endOfFile);
  }
  SetText(std::move(bytes));
}

template <typename WriteFn>
void CTerView::WritePieces(WriteFn write) {
  // Writes what TakeTextBuffer kept, so that call has to come first; an empty buffer writes
  // nothing. If a write throws, the buffer and the editor's modified flag stay as they were.
  for (size_t at = 0; at < m_textBuffer.size(); at += kPiece)
    write(m_textBuffer.data() + at, static_cast<UINT>(std::min(kPiece, m_textBuffer.size() - at)));
  m_textBuffer.clear();
  m_textBuffer.shrink_to_fit();
  m_bufferTaken = false;
  if (m_hWnd) RtSetModified(m_hWnd, FALSE);
}

void CTerView::ReadText(CFile& file, ULONGLONG length) {
  ReadPieces([&file](void* at, UINT count) { return file.Read(at, count); }, length);
}

void CTerView::WriteText(CFile& file) {
  WritePieces([&file](const void* at, UINT count) { file.Write(at, count); });
}

void CTerView::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The length goes first because the reading side needs it to know where the text ends in the
    // archive.
    ar << static_cast<DWORD>(TakeTextBuffer());
    WritePieces([&ar](const void* at, UINT count) { ar.Write(at, count); });
  } else {
    DWORD length = 0;
    ar >> length;
    ReadPieces([&ar](void* at, UINT count) { return ar.Read(at, count); }, length);
  }
}

void CTerView::SerializeStream(CFile& file, BOOL storing) {
  if (storing) {
    TakeTextBuffer();
    WriteText(file);
  } else {
    // There is no length prefix in a stream: everything from the current position to the end is
    // text.
    ReadText(file, file.GetLength() - file.GetPosition());
  }
}
