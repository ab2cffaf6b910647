// The window of an Excel worksheet item. The workbook runs in place in it,
// so the view mostly arranges the workbook's window, its own frame and the
// keyboard focus, and answers the data-view interface for the rest of the
// program by handing each operation to the item, which carries it out on
// the workbook's Range objects. It also runs the user-defined transform on
// the workbook's data (through a hidden worksheet grid), records the run,
// prints the worksheet (through the workbook, else through a hidden grid)
// and offers the workbook's own save-a-copy and page-setup commands.
#pragma once

#include "worksheet/KDataView.h"

class KExcelClientItem;
struct IOleCommandTarget;

// Commands of the Excel windows.
constexpr UINT ID_EXCEL_SAVE_COPY_AS = 770;
constexpr UINT ID_EXCEL_PAGE_SETUP = 771;
constexpr UINT ID_EXCEL_CANCEL_EDIT = 35003;
constexpr UINT ID_EXCEL_USER_TRANSFORM = 32820;
// Posted to the view itself: give the workbook's in-place window the focus.
constexpr UINT WM_KR_FOCUS_INPLACE = 0x41A;
// The class library's command-help message.
constexpr UINT WM_KR_COMMANDHELP = 0x365;

class KExcelClientItemView : public KDataView {
  DECLARE_DYNCREATE(KExcelClientItemView)
  DECLARE_MESSAGE_MAP()
 public:
  KExcelClientItemView();
  // Ends editing in place first.
  ~KExcelClientItemView() override;

  // The item this view shows as an Excel item (null when none).
  KExcelClientItem* GetExcelItem() const;

  // The class library's container convention: the item treated as selected.
  BOOL IsSelected(const CObject* object) const;
  // Selecting another item (or none) first closes this view's in-place item.
  void SelectItem(KExcelClientItem* item);
  void OnInitialUpdate() override;
  // Deactivated: the pages that plot the workbook are refreshed once.
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  void OnDraw(CDC* dc) override;
  // Records the print, prints through the workbook, else through a hidden grid.
  void PrintItem(BOOL withDialog) override;
  void OnSetFocus(HWND previous) override;
  KDataTable* GetDataTable() override;

  // The data view operations, carried out by the item.
  int GetSelection(RECT* rect) override;
  void SetSelection(const RECT* rect) override;
  HWND GetGridWindow() override;
  void SetActiveCell(LONG row, LONG column) override;
  int SetRangeFormat(const RECT* rect, const char* format) override;
  void DeleteCells(const RECT* rect, int mode) override;
  void InsertCells(const RECT* rect, int mode) override;
  int GetRangeFormat(const RECT* rect, char* buffer, int size) override;

  // The object's extent follows the view's client area (less the scroll
  // bars and a margin).
  void FitExtentToView();
  // Places the in-place window in the view and fits the frame around it.
  void FitFrameToInPlaceWindow();

  void OnSize(UINT type, int cx, int cy);
  BOOL OnEraseBkgnd(HDC dc);
  LRESULT OnCommandHelp(WPARAM, LPARAM) { return TRUE; }
  // Esc: the in-place item of this view is closed (saved when changed).
  void OnCancelEdit();
  // Export: the workbook's save-a-copy dialog, with its structure unprotected
  // meanwhile.
  void OnSaveCopyAs();
  void OnPageSetup();
  void OnUpdatePageSetup(CCmdUI* ui);
  LRESULT OnFocusInPlaceWindow(WPARAM, LPARAM);
  // Records a transform run from the transform dialog (wParam 2).
  LRESULT OnTransformNotification(WPARAM wParam, LPARAM lParam);
  // The user-defined transform on a hidden grid copy of the worksheet,
  // copied back when the dialog ends.
  virtual void OnUserDefinedTransform();

  // Prints through the workbook's own print command: 1, or 0 when it has none.
  int PrintThroughExcel(BOOL withDialog);
  // Prints a hidden grid copy of the worksheet: 1, or 0 after telling the user.
  int PrintThroughGrid(BOOL withDialog);

  // Whether the item is active in place with the user interface, and its
  // in-place window (null when none).
  BOOL IsUIActive() const;
  HWND GetInPlaceWindow() const;

 protected:
  // Runs a standard command of the workbook; FALSE when it has no command
  // target or refuses.
  BOOL ExecWorkbookCommand(DWORD command, DWORD option);

  // Set while the product view's column-picking observer is installed; 0
  // when none.
  LONG m_nHook = 0;
  // 1 while the view moves its own frame.
  int m_nResizeGuard = 0;
  KExcelClientItem* m_pSelection = nullptr;
};
