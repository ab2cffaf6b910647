/*
 * Connects a view window to a workbook that runs in place in it. Operations fetch the item through
 * GetExcelItem and hand it the work, or fall back to a neutral result when there is none. Sizing
 * goes in two steps, the object's extent and then the in-place rectangle with the frame around it,
 * and m_nResizeGuard keeps the frame's own move from starting the cycle again. Printing tries the
 * workbook's command target and then a hidden grid copy; the user-defined transform edits the same
 * kind of copy and writes it back. Two file-level flags, shared by the views, bar nested page
 * refreshes and remember whether the transform object was made here.
 */
#include "worksheet/excel/KExcelClientItemView.h"

#include <algorithm>
#include <memory>
#include <string>

#include "equations/KUserDefinedTransform.h"
#include "foundation/KError.h"
#include "foundation/MessageBox.h"
#include "platform/afx/afxprint.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "platform/ole/ole2.h"
#include "recorder/CRecorder.h"
#include "worksheet/KDWItemView.h"
#include "worksheet/excel/KExcelClientItem.h"
#include "worksheet/excel/KExcelDataTable.h"

IMPLEMENT_DYNCREATE(KExcelClientItemView, KDataView)

BEGIN_MESSAGE_MAP(KExcelClientItemView, KDataView)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_KR_COMMANDHELP, &KExcelClientItemView::OnCommandHelp)
ON_COMMAND(ID_EXCEL_CANCEL_EDIT, &KExcelClientItemView::OnCancelEdit)
ON_COMMAND(ID_EXCEL_SAVE_COPY_AS, &KExcelClientItemView::OnSaveCopyAs)
ON_COMMAND(ID_EXCEL_PAGE_SETUP, &KExcelClientItemView::OnPageSetup)
ON_UPDATE_COMMAND_UI(ID_EXCEL_PAGE_SETUP, &KExcelClientItemView::OnUpdatePageSetup)
ON_MESSAGE(WM_KR_FOCUS_INPLACE, &KExcelClientItemView::OnFocusInPlaceWindow)
ON_REGISTERED_MESSAGE(KDWItemView::s_nTransformNotification, &KExcelClientItemView::OnTransformNotification)
END_MESSAGE_MAP()

namespace {

constexpr const char* kPrintFailed = "Unable to print Excel worksheet.";
constexpr const char* kCurrentItem = "ActiveDocument.CurrentItem";
constexpr LONG kTransformHelp = 22240;

// Set while a deactivated view refreshes the pages of its workbook.
bool gRefreshingPages = false;
// Whether an Excel view made the application's transform in this run.
bool gTransformMade = false;

// The margins the workbook's row and column headers take left of and above
// the object.
constexpr int kHeaderWidth = 25;
constexpr int kHeaderHeight = 16;

// A hidden grid copy of an item's worksheet, destroyed with the holder.
class HiddenGridCopy {
 public:
  explicit HiddenGridCopy(KExcelClientItem* item) : m_item(item) {
    // A null item gives a null grid, so users test Grid() before sending it messages.
    m_grid = item ? item->CreateHiddenGrid() : nullptr;
  }
  ~HiddenGridCopy() {
    if (m_item && m_grid) m_item->DestroyHiddenGrid(m_grid);
  }
  // Copying is barred because two holders of one grid would both destroy it.
  HiddenGridCopy(const HiddenGridCopy&) = delete;
  HiddenGridCopy& operator=(const HiddenGridCopy&) = delete;
  HWND Grid() const { return m_grid; }
  // Fills the grid from the workbook; FALSE when there is no grid or the
  // copy failed.
  BOOL Fill() { return m_grid && m_item->CopyExcelToGrid(m_grid) ? TRUE : FALSE; }

 private:
  KExcelClientItem* m_item;
  HWND m_grid = nullptr;
};

}  // namespace

KExcelClientItemView::KExcelClientItemView() {
  // The message map finds this notification through a variable, so its number has to be registered
  // before a message can match it.
  KDWItemView::RegisterTransformNotification();
  // The steps of the item's activation that are its view's.
  KExcelViewHooks& hooks = ExcelViewHooks();
  // The hooks hold no view: they act on the one passed in, and do nothing when it is of another
  // class. Installing them again with the next view changes nothing, and they stay valid after
  // this view is gone.
  hooks.fitExtentToView = [](CView* view, KExcelClientItem*) {
    if (auto* excel = dynamic_cast<KExcelClientItemView*>(view)) excel->FitExtentToView();
  };
  hooks.fitFrameToInPlaceWindow = [](CView* view, KExcelClientItem*) {
    if (auto* excel = dynamic_cast<KExcelClientItemView*>(view)) excel->FitFrameToInPlaceWindow();
  };
  hooks.selectItem = [](CView* view, KExcelClientItem* item) {
    if (auto* excel = dynamic_cast<KExcelClientItemView*>(view)) excel->SelectItem(item);
  };
}

// The base class's members still exist at this point, so OnCancelEdit can reach the item and close
// it while the view is still there.
KExcelClientItemView::~KExcelClientItemView() { OnCancelEdit(); }

// Null both when the view has no item and when the item is of another kind, so callers check the
// result before using it.
KExcelClientItem* KExcelClientItemView::GetExcelItem() const { return dynamic_cast<KExcelClientItem*>(m_pItem); }

BOOL KExcelClientItemView::IsSelected(const CObject* object) const {
  // Compares addresses. A null object is not selected, even while m_pSelection is null too.
  return object && m_pSelection && static_cast<const CObject*>(m_pSelection) == object;
}

void KExcelClientItemView::SelectItem(KExcelClientItem* item) {
  KExcelClientItem* own = GetExcelItem();
  // Selecting the view's own item leaves it active; another item or null closes it, and this
  // happens before the selection changes.
  if (item != own && own && own->IsInPlaceActive()) own->CloseObject(OLECLOSE_SAVEIFDIRTY);
  m_pSelection = item;
}

void KExcelClientItemView::OnInitialUpdate() {
  KDataView::OnInitialUpdate();
  m_pSelection = nullptr;
}

BOOL KExcelClientItemView::IsUIActive() const {
  KExcelClientItem* item = GetExcelItem();
  // Tests for one exact state. OnCancelEdit and SelectItem ask IsInPlaceActive instead, as they
  // have to close the item without regard to its user interface.
  return item && item->GetItemState() == kExcelActiveUIState;
}

HWND KExcelClientItemView::GetInPlaceWindow() const {
  KExcelClientItem* item = GetExcelItem();
  return item ? item->GetInPlaceWindow() : nullptr;
}

// --- the data view --------------------------------------------------------------

KDataTable* KExcelClientItemView::GetDataTable() {
  KExcelClientItem* item = GetExcelItem();
  return item ? item->GetDataTable() : nullptr;
}

int KExcelClientItemView::GetSelection(RECT* rect) {
  KExcelClientItem* item = GetExcelItem();
  if (!item) return KDataView::GetSelection(rect);
  RECT r{};
  const int got = item->GetSelection(&r);
  // When the item reports no selection the caller gets a zeroed rectangle, not whatever the item
  // left in r. A null rect just asks whether there is a selection.
  if (rect) *rect = got ? r : RECT{0, 0, 0, 0};
  return got;
}

void KExcelClientItemView::SetSelection(const RECT* rect) {
  if (KExcelClientItem* item = GetExcelItem(); item && rect) item->SetSelection(*rect);
}

HWND KExcelClientItemView::GetGridWindow() { return GetInPlaceWindow(); }

void KExcelClientItemView::SetActiveCell(LONG row, LONG column) {
  if (KExcelClientItem* item = GetExcelItem()) item->SetActiveCell(row, column);
}

int KExcelClientItemView::GetRangeFormat(const RECT* rect, char* buffer, int size) {
  KExcelClientItem* item = GetExcelItem();
  if (!item || !rect) return KDataView::GetRangeFormat(rect, buffer, size);
  return item->GetRangeFormat(*rect, buffer, size);
}

int KExcelClientItemView::SetRangeFormat(const RECT* rect, const char* format) {
  KExcelClientItem* item = GetExcelItem();
  if (!item || !rect) return 0;
  item->SetRangeFormat(*rect, format ? format : "");
  // The 1 says that the request reached an item, not that the workbook accepted the format.
  return 1;
}

void KExcelClientItemView::DeleteCells(const RECT* rect, int mode) {
  if (KExcelClientItem* item = GetExcelItem(); item && rect) item->DeleteCells(*rect, mode);
}

void KExcelClientItemView::InsertCells(const RECT* rect, int mode) {
  if (KExcelClientItem* item = GetExcelItem(); item && rect) item->InsertCells(*rect, mode);
}

// --- placing the workbook's window -------------------------------------------------

void KExcelClientItemView::FitExtentToView() {
  KExcelClientItem* item = GetExcelItem();
  if (!item || !m_hWnd) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // With a client area of 800 by 600 and scroll bars of 17 pixels this gives 800 - 17 - 25 = 758
  // wide and 600 - 17 - 16 = 567 high.
  const LONG width = client.right - client.left - ::GetSystemMetrics(SM_CXVSCROLL) - kHeaderWidth;
  const LONG height = client.bottom - client.top - ::GetSystemMetrics(SM_CYHSCROLL) - kHeaderHeight;
  // OLE extents are in HIMETRIC units, hence the conversion. A view narrower than its margins
  // would give a negative size (30 - 17 - 25 = -12), which is raised to 0.
  SIZE extent{platform::ole::PixelsToHimetric(std::max<LONG>(width, 0)),
              platform::ole::PixelsToHimetric(std::max<LONG>(height, 0))};
  item->SetExtent(extent);
}

void KExcelClientItemView::FitFrameToInPlaceWindow() {
  KExcelClientItem* item = GetExcelItem();
  if (!item || !m_hWnd) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // In the view's client coordinates. For the 800 by 600 example it runs from 25, 16 to 783, 583,
  // which is the 758 by 567 that FitExtentToView asks for; change the margins in both places
  // together.
  RECT position{client.left + kHeaderWidth, client.top + kHeaderHeight,
                client.right - ::GetSystemMetrics(SM_CXVSCROLL), client.bottom - ::GetSystemMetrics(SM_CYHSCROLL)};
  item->OnChangeItemPosition(position);

  HWND inPlace = item->GetInPlaceWindow();
  CFrameWnd* frame = GetParentFrame();
  HWND mdiClient = frame && frame->m_hWnd ? ::GetParent(frame->m_hWnd) : nullptr;
  // A minimized or maximized frame keeps its size. The item has its new position by now, so just
  // the frame's move is skipped.
  if (!inPlace || !mdiClient || ::IsIconic(frame->m_hWnd) || ::IsZoomed(frame->m_hWnd)) return;
  RECT r{};
  ::GetWindowRect(inPlace, &r);
  // A window that fills the view already has the frame around it: moving
  // the frame again would only shift it by the border's half each time.
  RECT viewRect = client;
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&viewRect.left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&viewRect.right));
  if (::EqualRect(&r, &viewRect)) return;
  ::AdjustWindowRect(&r, static_cast<DWORD>(::GetWindowLongA(frame->m_hWnd, GWL_STYLE)), FALSE);
  // The frame is a child of the MDI client window and MoveWindow takes parent coordinates for a
  // child, so the screen rectangle is converted corner by corner.
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ::ScreenToClient(mdiClient, &corners[0]);
  ::ScreenToClient(mdiClient, &corners[1]);
  // The extra width is split between the two sides: with a border of 4 the frame starts 2 pixels
  // further left and is 4 wider.
  const int border = ::GetSystemMetrics(SM_CXFRAME);
  const int borderY = ::GetSystemMetrics(SM_CYFRAME);
  // MoveWindow sends the size messages before it returns, so OnSize of this view runs inside the
  // call. Without the guard it would fit the frame again from within its own move.
  m_nResizeGuard = 1;
  ::MoveWindow(frame->m_hWnd, corners[0].x - border / 2, corners[0].y - border / 2,
               corners[1].x - corners[0].x + border, corners[1].y - corners[0].y + borderY, TRUE);
  m_nResizeGuard = 0;
}

void KExcelClientItemView::OnSize(UINT type, int cx, int cy) {
  if (m_nResizeGuard) return;
  // Default passes on the message being handled with its original parameters, which is why the
  // arguments are not used.
  Default();
  if (IsUIActive()) {
    // Extent first, then placement: the object learns its size before its window is put into the
    // matching rectangle.
    FitExtentToView();
    FitFrameToInPlaceWindow();
  }
  (void)type, (void)cx, (void)cy;
}

BOOL KExcelClientItemView::OnEraseBkgnd(HDC dc) {
  // Fills just the part that needs painting. The brush belongs to the system and must not be
  // deleted.
  RECT box{};
  ::GetClipBox(dc, &box);
  ::FillRect(dc, &box, ::GetSysColorBrush(COLOR_ACTIVEBORDER));
  // TRUE tells Windows that the background is done, so it does not erase it again with the class
  // brush.
  return TRUE;
}

// --- focus and activation ----------------------------------------------------------

void KExcelClientItemView::OnSetFocus(HWND previous) {
  KDataView::OnSetFocus(previous);
  // Posted instead of setting the focus here, so that the focus change in progress ends before the
  // focus moves on to the workbook's window.
  if (IsUIActive() && GetInPlaceWindow()) PostMessage(WM_KR_FOCUS_INPLACE, 0, 0);
}

LRESULT KExcelClientItemView::OnFocusInPlaceWindow(WPARAM, LPARAM) {
  // Checked again because the item may have been closed between the posting and the arrival of the
  // message.
  if (IsUIActive())
    if (HWND inPlace = GetInPlaceWindow()) ::SetFocus(inPlace);
  return 0;
}

void KExcelClientItemView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  KExcelClientItem* item = GetExcelItem();
  // Only one thread calls here, so no call comes from a message another
  // thread sent.
  if (!activate && item && item->GetOleObject() && deactivated == this && !gRefreshingPages) {
    // Refreshing pages can lead to further activation changes; the flag makes a nested
    // deactivation skip the refresh and go straight to the base class.
    gRefreshingPages = true;
    try {
      item->UpdateDirectoryModified();
      item->RefreshLinkedPages();
    } catch (...) {
      // Without this reset, one failed refresh would stop the refreshing for the rest of the run,
      // in the other Excel views too.
      gRefreshingPages = false;
      throw;
    }
    gRefreshingPages = false;
  }
  KDataView::OnActivateView(activate, activated, deactivated);
}

// --- drawing ---------------------------------------------------------------------

void KExcelClientItemView::OnUpdate(CView*, LPARAM hint, CObject*) {
  // Updates with a non-zero hint are ignored; a general update repaints the whole window.
  if (hint == 0 && m_hWnd) Invalidate(TRUE);
}

void KExcelClientItemView::OnDraw(CDC* dc) {
  KExcelClientItem* item = GetExcelItem();
  if (item && dc) item->Draw(dc, *item->GetPositionRect());
}

// --- commands through the workbook ----------------------------------------------------

void KExcelClientItemView::OnCancelEdit() {
  KExcelClientItem* item = GetExcelItem();
  // The item may be active in another view. Without the GetView test, destroying this view would
  // end the editing there.
  if (item && item->IsInPlaceActive() && item->GetView() == this) item->CloseObject(OLECLOSE_SAVEIFDIRTY);
}

BOOL KExcelClientItemView::ExecWorkbookCommand(DWORD command, DWORD option) {
  KExcelClientItem* item = GetExcelItem();
  IOleObject* object = item ? item->GetOleObject() : nullptr;
  IOleCommandTarget* target = nullptr;
  // One FALSE covers a missing item, an item without an OLE object and an object without a command
  // target.
  if (!object || FAILED(object->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target))) ||
      !target)
    return FALSE;
  // The null command group selects the standard OLECMDID commands. No argument goes in and no
  // result is asked for; just the HRESULT tells whether the command was taken.
  const HRESULT hr = target->Exec(nullptr, command, option, nullptr, nullptr);
  // QueryInterface added a reference, which is given back whether or not the command succeeded.
  target->Release();
  return SUCCEEDED(hr);
}

void KExcelClientItemView::OnSaveCopyAs() {
  KExcelClientItem* item = GetExcelItem();
  if (!item) return;
  item->ProtectWorkbookStructure(FALSE);
  ExecWorkbookCommand(OLECMDID_SAVECOPYAS, OLECMDEXECOPT_PROMPTUSER);
  // The protection returns whether the command ran or was refused, since its result is not looked
  // at.
  item->ProtectWorkbookStructure(TRUE);
}

void KExcelClientItemView::OnPageSetup() { ExecWorkbookCommand(OLECMDID_PAGESETUP, OLECMDEXECOPT_PROMPTUSER); }

// The workbook server has no page setup of its own (its command target
// refuses it), and the grid copy the workbook prints through keeps no page
// settings between prints: the command stays grey rather than do nothing.
void KExcelClientItemView::OnUpdatePageSetup(CCmdUI* ui) {
  if (ui) ui->Enable(FALSE);
}

int KExcelClientItemView::PrintThroughExcel(BOOL withDialog) {
  return ExecWorkbookCommand(OLECMDID_PRINT, withDialog ? OLECMDEXECOPT_PROMPTUSER : OLECMDEXECOPT_DONTPROMPTUSER)
             ? 1
             : 0;
}

void KExcelClientItemView::PrintItem(BOOL withDialog) {
  // Recorded once, ahead of both ways of printing, so falling back to the grid adds no second
  // entry.
  if (CRecorder* r = GetActiveRecorder()) r->RecordMember(kCurrentItem, "Print");
  if (!PrintThroughExcel(withDialog)) PrintThroughGrid(withDialog);
}

int KExcelClientItemView::PrintThroughGrid(BOOL withDialog) {
  // Shows the message and yields 0, so that a failing step can simply return fail().
  auto fail = [this] {
    ShowMessageBox(m_hWnd, nullptr, kPromptAlways, MB_OK, kHelpTopicNone2, "%s", kPrintFailed);
    return 0;
  };
  // The holder destroys the grid on every way out of this method, the early returns included.
  HiddenGridCopy copy(GetExcelItem());
  if (!copy.Grid()) return fail();
  copy.Fill();
  GetExcelItem()->CopyShownTextsToGrid(copy.Grid());
  // The grid's print dialog offers "The selection": the copy selects what
  // the workbook has selected, else it would print its own first cell.
  RECT selection{};
  if (withDialog && GetExcelItem()->GetSelection(&selection)) {
    // Word 1 takes the column and word 2 the row. The cursor goes to the top left corner first,
    // since the second message extends the selection from it: columns 1 to 3 and rows 2 to 9 give
    // (1, 2) and then (3, 9).
    GridPositionBlock corner{};
    corner.words[1] = selection.left;
    corner.words[2] = selection.top;
    ::SendMessageA(copy.Grid(), GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&corner));
    corner.words[1] = selection.right;
    corner.words[2] = selection.bottom;
    ::SendMessageA(copy.Grid(), GRID_MESSAGE, GRIDC_EXTENDTO, reinterpret_cast<LPARAM>(&corner));
  }
  // Set before the print is prepared; it is read back below to choose between the grid's dialog
  // and the direct print.
  SetShowPrintDialog(withDialog);
  CPrintInfo info;
  // Ends without the failure message, unlike the missing device context below.
  if (!OnPreparePrinting(&info)) return 0;
  HDC dc = info.m_pPD ? info.m_pPD->GetPrinterDC() : nullptr;
  if (!dc) return fail();
  // Kept in a local because the command block holds a pointer to its characters until the print
  // has ended.
  const std::string name = m_pItem ? m_pItem->GetName() : std::string();
  GridCommandBlock block{};
  block.words[0] = 52;
  block.words[1] = 0x7F0;
  block.words[2] = static_cast<LONG>(reinterpret_cast<uintptr_t>(copy.Grid()));
  block.words[3] = -2;
  block.words[4] = GridSetBlockPointer(dc);
  block.words[5] = GridSetBlockPointer(name.c_str());
  CFrameWnd* frame = GetParentFrame();
  // The grid may handle messages while it prints. The disabled frame keeps the user from changing
  // or closing the document meanwhile, and SendMessage returns after the grid is done with the
  // block.
  if (frame) frame->EnableWindow(FALSE);
  LRESULT status;
  if (GetShowPrintDialog()) {
    status = ::SendMessageA(copy.Grid(), GRID_MESSAGE, GRIDC_PRINTDIALOG, reinterpret_cast<LPARAM>(&block));
  } else {
    // Nobody can choose a range without the dialog, so the area flag replaces the selection flag
    // and the used cells are printed.
    block.words[1] = static_cast<LONG>((static_cast<DWORD>(block.words[1]) | GRIDPRINT_AREA) & ~GRIDPRINT_SELECTION);
    // One block serves three messages in turn. It goes out zeroed for the first corner, comes back
    // with the used extent in words 7 and 8, and these move to words 1 and 2, where a position is
    // passed, for the last corner.
    GridPositionBlock area{};
    ::SendMessageA(copy.Grid(), GRID_MESSAGE, GRIDC_PRINTFIRST, reinterpret_cast<LPARAM>(&area));
    ::SendMessageA(copy.Grid(), GRID_MESSAGE, GRIDC_GETUSED, reinterpret_cast<LPARAM>(&area));
    area.words[1] = area.words[7];
    area.words[2] = area.words[8];
    ::SendMessageA(copy.Grid(), GRID_MESSAGE, GRIDC_PRINTLAST, reinterpret_cast<LPARAM>(&area));
    status = ::SendMessageA(copy.Grid(), GRID_MESSAGE, GRIDC_PRINT, reinterpret_cast<LPARAM>(&block));
  }
  // Enabled before the status is tested, so the frame is usable again when the failure message
  // appears.
  if (frame) frame->EnableWindow(TRUE);
  // A print that could not start says so rather than ending as if it had.
  if (static_cast<LONG>(status) != GRID_OK) return fail();
  return 1;
}

// --- the user-defined transform -----------------------------------------------------

void KExcelClientItemView::OnUserDefinedTransform() {
  KDWItemView::RegisterTransformNotification();
  KExcelClientItem* item = GetExcelItem();
  if (!item) return;
  HiddenGridCopy copy(item);
  if (!copy.Grid()) {
    KError(kErrorMemory, __FILE__, __LINE__);
    return;
  }
  try {
    // An exception while the copy is filled ends the command quietly: the editor does not open and
    // nothing is written back to the workbook.
    copy.Fill();
  } catch (...) {
    return;
  }
  // The object is kept between runs. The first run from an Excel view makes a new one even if
  // another is already set; later runs make one again when none is set.
  if (!gTransformMade || !KDWItemView::GetUserTransform()) {
    auto made = std::make_unique<KUserDefinedTransform>(GetModuleHandleA(nullptr), nullptr);
    // An object without a context is unusable. It is still owned by the local pointer here and
    // goes away with it; ownership passes on at the release below.
    if (!made->GetContext()) {
      KError(kErrorMemory, __FILE__, __LINE__);
      return;
    }
    KDWItemView::SetUserTransform(made.release());
    gTransformMade = true;
  }
  KUserDefinedTransform* transform = KDWItemView::GetUserTransform();
  if (!transform) return;
  // The dialog is modal: nothing else reaches the notebook while it runs.
  transform->RunEditor(m_hWnd, copy.Grid(), kTransformHelp);
  // Copied back however the editor ended, as nothing here asks it for an outcome.
  if (!item->CopyGridToExcel(copy.Grid())) KError(kErrorMemory, __FILE__, __LINE__);
}

LRESULT KExcelClientItemView::OnTransformNotification(WPARAM wParam, LPARAM) {
  KDWItemView::RecordTransformRun(wParam);
  return 0;
}
