// The views of notebook items. KItemView is the view of the notebook
// document that shows one item (KItem): it closes its item's window and
// marks the entry closed, makes its item current when it gets the focus,
// updates the directory's modified marks when it is deactivated, closes
// the item with saving on File/Close and prepares printing. KPickeeView is
// the base of the views the column wizards can pick from (worksheets,
// Excel worksheets, graph pages).
//
// An item view lives in an MDI child frame made by the item's document
// template (KItem::OpenFrame); WM_SETFOCUS reaches KItemView::OnSetFocus.
#pragma once

#include "platform/afx/afxprint.h"
#include "platform/afx/afxwin.h"

class KItem;
class KDataTable;

// Message of the application to the current worksheet or page view: the
// left button was released; lParam holds the point in screen coordinates.
constexpr UINT WM_KR_LBUTTONRELEASED = 0x417;
// Posted by the notebook to its current worksheet's view when an equation
// item is opened; lParam: the curve-fit item.
constexpr UINT WM_KR_START_REGRESSION = 1230;
// The same, to its current graph page's view.
constexpr UINT WM_KR_PAGE_START_REGRESSION = 1229;
// Command of the File/Print entry of the Excel container and report menus.
constexpr UINT ID_KR_PRINT_NO_DIALOG = 35017;

class KItemView : public CView {
  DECLARE_DYNCREATE(KItemView)
  DECLARE_MESSAGE_MAP()
 public:
  KItemView() = default;
  ~KItemView() override;

  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
  void OnDraw(CDC*) override {}
  // Prepares a print: with the show-print-dialog flag the print dialog is
  // shown and must end with OK; without, the default printer's settings are
  // taken. FALSE: nothing is printed.
  BOOL OnPreparePrinting(CPrintInfo* info) override;

  // Marks the item's entry closed and destroys the frame (without a frame,
  // forgets the item).
  virtual void CloseItemWindow();
  virtual BOOL GetShowPrintDialog() const { return m_bShowPrintDialog; }
  virtual void SetShowPrintDialog(BOOL show) { m_bShowPrintDialog = show; }
  // Prints the item; the worksheet, Excel and page views do.
  virtual void PrintItem(BOOL withDialog) {}
  // Makes the view's notebook the active one and its item current.
  virtual void OnSetFocus(HWND previous);
  // True when the active notebook's current item is shown by this view.
  virtual BOOL IsCurrentItemView();
  // File/Close of the item window: the item is closed with saving; a failure
  // is reported with message 123 and the window stays.
  virtual void OnFileClose();
  virtual void OnPrintNoDialog() { PrintItem(FALSE); }
  virtual void OnPrintWithDialog() { PrintItem(TRUE); }

  KItem* GetItem() const { return m_pItem; }

  KItem* m_pItem = nullptr;  // not owned
  BOOL m_bShowPrintDialog = FALSE;
  BOOL m_bActive = FALSE;
};

class KPickeeView : public KItemView {
  DECLARE_DYNCREATE(KPickeeView)
  DECLARE_MESSAGE_MAP()
 public:
  KPickeeView() = default;
  // Lets go of the wizards that pick from this view and closes the Graph
  // Wizard sheet.
  ~KPickeeView() override;

  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
  virtual BOOL IsPageView() { return FALSE; }
  virtual CView* GetDataView() { return nullptr; }
  virtual KDataTable* GetDataTable() { return nullptr; }
  // A click released outside the column wizard gives the wizard the focus
  // and the current selection; 1.
  LRESULT OnReturnFocusToWizard(WPARAM wParam, LPARAM lParam);
  // Brings the view's frame to the top and runs the curve-fit engine for
  // this view through the application; its answer.
  BOOL RunRegressionWizard(KItem* fitItem);
  // WM_KR_START_REGRESSION and WM_KR_PAGE_START_REGRESSION: the Regression
  // Wizard on the item posted (none: 0), while the notebook still has that
  // item open; 1.
  LRESULT OnRegressionMessage(WPARAM wParam, LPARAM lParam);
};
