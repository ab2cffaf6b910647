// A dialog bar that docks at the left or right of the main frame or floats,
// whose docked width the user drags with a splitter strip on its inner edge,
// and a progress bar shown in the first pane of the main frame's status bar.
//
// KDynaBar keeps separate docked and floating sizes and tells derived bars
// when it docks or floats (posted messages 1262 and 1263, so that the class
// library has finished the change) and when its inner layout should be
// redone. The mouse capture has no counterpart here: a drag ends without
// change when the bar gets WM_CAPTURECHANGED (or WM_CANCELMODE).
#pragma once

#include "platform/afx/afxbar.h"
#include "platform/afx/afxcmn.h"

constexpr UINT WM_DYNABAR_DOCKSTATE = 1261;
constexpr UINT WM_DYNABAR_DOCKED = 1262;
constexpr UINT WM_DYNABAR_FLOATED = 1263;
// The window messages that tell a window it lost the mouse.
constexpr UINT kMsgCaptureChanged = 0x0215;
constexpr UINT kMsgCancelMode = 0x001F;

class KDynaBar : public CDialogBar {
  DECLARE_DYNAMIC(KDynaBar)
  DECLARE_MESSAGE_MAP()
 public:
  KDynaBar();
  ~KDynaBar() override;

  virtual void OnLayoutChanged() {}
  virtual void OnDocked() { OnDockStateChanged(0); }
  virtual void OnFloated() { OnDockStateChanged(1); }
  virtual void OnDockStateChanged(int floating) {}
  virtual int ExtraQuery() { return 0; }

  CSize CalcDynamicLayout(int length, DWORD mode) override;
  void OnBarStyleChange(DWORD oldStyle, DWORD newStyle) override;

  void SetFloatingTitle(LPCSTR text);
  void SetCursorKind(int kind);
  BOOL IsOnSplitter(CPoint clientPoint) const;
  // What the other bars leave of the top-level frame's client area.
  BOOL ComputeFreeArea(RECT& free);
  void StartSplitterDrag();
  void EndSplitterDrag(BOOL commit);
  void InvertTracker(const RECT& r);

  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  // The sizes and free area after the bar took a size of cx by cy.
  void TakeSize(int cx, int cy);
  void OnPaint();
  void OnMouseMove(UINT flags, CPoint pt);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  LRESULT OnCaptureLost(WPARAM, LPARAM);
  LRESULT OnDockStateMessage(WPARAM wParam, LPARAM);
  LRESULT OnDockedMessage(WPARAM, LPARAM);
  LRESULT OnFloatedMessage(WPARAM, LPARAM);

  static int s_cxMargin;
  static int s_cyMargin;

  int m_nMinWidth = 0;
  int m_nMinHeight = 0;
  int m_nDockedWidth = 0;
  int m_nDockedHeight = 0;
  int m_nFloatWidth = 0;
  int m_nFloatHeight = 0;
  CRect m_rcFrameClient;
  CRect m_rcFree;
  BOOL m_bDragging = FALSE;
  CRect m_rcTracker;
};

// A progress bar in the status bar's first pane, after a text put there; in
// the middle of the main window when there is no visible status bar.
class KStatusBarProgressCtrl : public CProgressCtrl {
 public:
  ~KStatusBarProgressCtrl() override;
  BOOL Create(LPCSTR text);
};
