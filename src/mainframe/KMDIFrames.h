// The frames of item windows: KMDIFrameBrat (graph pages, Excel workbooks,
// served pages, column statistics, and the base of the others) takes its
// menu from its template or the application, rebuilds the dynamic menus when
// it is made, sends its close box to File Close and leaves its caption to its
// item; KMDIFrameBrowser (the notebook window: at least 340 x 340, captioned
// with the notebook's title) and KMDIFrameDWView (worksheets: captioned with
// the item's name, the grid told its full name). KMDIClientWnd hides a child
// before the MDI client destroys it.
#pragma once

#include <functional>

#include "graph/KPageRuler.h"
#include "platform/afx/afxwin.h"

constexpr UINT ID_TOGGLE_CROSSHAIRS = 35043;
constexpr UINT kToggleCrosshairsMessage = 0x152B;
constexpr int kBrowserMinSize = 340;
constexpr UINT IDR_EXCEL_FRAME = 176;
constexpr UINT ID_VIEW_RULERS = 34020;

class CHVRulerBar;
class CButton;

// What the item frames ask of the application.
struct KItemFrameHooks {
  // The application's own menu, for a template without a shared menu.
  std::function<HMENU()> applicationMenu;
  // Whether the dynamic menus are current for this menu bar; else they are
  // rebuilt.
  std::function<bool(HMENU menu)> menusCurrent;
  std::function<void(HMENU menu)> updateDynamicMenus;
  // The worksheet frame's caption: the item's name and its full name for the
  // grid; false when the view has no item.
  std::function<bool(CView* view, CString& name, CString& qualifiedName)> worksheetNames;
  // The trailing "*" of a modified item.
  std::function<void(CView* view)> refreshCaptionMark;
};
KItemFrameHooks& ItemFrameHooks();

// The item frame; a graph page's frame carries the rulers (made by the page
// when it opens, fed by its view) with the crosshair button in their corner.
class KMDIFrameBrat : public CMDIChildWnd, public KPageRulerFrame {
  DECLARE_DYNCREATE(KMDIFrameBrat)
  DECLARE_MESSAGE_MAP()
 public:
  KMDIFrameBrat();
  ~KMDIFrameBrat() override;
  BOOL LoadFrame(UINT resourceId, DWORD style = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  void OnClose();
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  void OnToggleCrosshairs();
  void OnViewRulers();
  void OnUpdateViewRulers(CCmdUI* ui);

  // Rulers.
  int CreateRulers() override;
  void DestroyRulers() override;
  BOOL HasRulers() const override { return m_pHorzRuler && m_pVertRuler; }
  BOOL AreRulersShown() const override { return m_bRulersShown; }
  void ShowRulers(int show) override;
  void SetRulerScale(int horizontal, int vertical) override;
  void SetRulerOrigin(int horizontal, int vertical) override;
  void SetRulerPageSize(int width, int height, const RECT& margins) override;
  BOOL SetRulerUnits() override;
  // Both rulers painted again whole.
  void RepaintRulers();

  CHVRulerBar* m_pHorzRuler = nullptr;
  CHVRulerBar* m_pVertRuler = nullptr;
  BOOL m_bRulersShown = TRUE;
  int m_nUnit = 0;  // 0 inches, 1 millimetres, 2 points
  CButton* m_pCrosshairButton = nullptr;
};

class KMDIFrameBrowser : public KMDIFrameBrat {
  DECLARE_DYNCREATE(KMDIFrameBrowser)
  DECLARE_MESSAGE_MAP()
 public:
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  void OnGetMinMaxInfo(void* info);
};

class KMDIFrameDWView : public KMDIFrameBrat {
  DECLARE_DYNCREATE(KMDIFrameDWView)
  DECLARE_MESSAGE_MAP()
 public:
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  void OnGetMinMaxInfo(void* info);
};

class KMDIClientWnd : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  LRESULT OnMDIDestroy(WPARAM wParam, LPARAM lParam);
};
