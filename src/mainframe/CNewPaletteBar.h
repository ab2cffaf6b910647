// Tear-off palettes and the main window's tool bars.
//
// CNewPaletteBar is a palette of graph styles that opens in a small frame
// without a caption beside a button of a graph-type bar: a press on one of
// its buttons runs that style (the command goes to the main frame) and
// closes it, and so does any press outside it in this program's windows. It
// deletes itself when its window is gone.
//
// CNewToolBar is the class of the main window's tool bars: a press on an
// empty spot or a disabled button of a docked bar drags it out, a double
// click there floats it, and a bar floating alone in a frame made for
// several bars is dragged by that frame's caption and docked again by a
// double click on it.
//
// Presses are watched through the main window's message filter
// (KMainFrame::PreTranslateMessage calls FilterPaletteMouse and
// FilterCaptionMouse for every queued message), which stands in for a mouse
// hook of the user-interface thread.
#pragma once

#include <unordered_map>

#include "platform/afx/afxbar.h"

// Private messages and the notifications a tool bar posts its owner (wParam
// the bar, lParam its parent window).
constexpr UINT kArmPaletteHookMessage = 0x865B;
constexpr UINT kArmCaptionHookMessage = 0x85BB;
constexpr UINT kToolBarFloatedMessage = 0x81DD;
constexpr UINT kToolBarDockedMessage = 0x81DC;

// The frame palettes float in.
class RQVMiniFrame : public CMiniDockFrameWnd {
  DECLARE_DYNCREATE(RQVMiniFrame)
  DECLARE_MESSAGE_MAP()
};

class CNewPaletteBar : public CToolBar {
  DECLARE_DYNAMIC(CNewPaletteBar)
  DECLARE_MESSAGE_MAP()
 public:
  CNewPaletteBar();
  ~CNewPaletteBar() override;

  // Opens the palette of toolbar resource toolbarId (images from bitmapId)
  // under the button commandId of parentBar, floating in frame. Nonzero on
  // success; on failure the palette is gone (the object deleted itself).
  virtual BOOL CreatePalette(CFrameWnd* frame, CToolBar* parentBar, UINT commandId, UINT toolbarId, UINT bitmapId,
                             BOOL tooltips);
  // Floats bar at screen (x, y) in an RQVMiniFrame of frame.
  // FALSE when its frame cannot be made.
  static BOOL FloatPalette(CControlBar* bar, CFrameWnd* frame, int x, int y, DWORD floatStyle);
  // The rows of a palette of count buttons: two columns.
  static int PaletteRows(int count) { return count / 2 + count % 2; }

  // Closes the guarded palette on a press outside it; never takes the
  // message.
  static BOOL FilterPaletteMouse(const MSG* msg);
  // The palette the filter guards, null when none.
  static HWND GuardedPalette();

  void OnDestroy();
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnLButtonDblClk(UINT flags, CPoint pt);
  LRESULT OnArmHook(WPARAM, LPARAM);
  void PostNcDestroy() override;
  // Destroys the palette with the frame it floats in.
  void ClosePalette();

  int m_nImageSize = 33;

 private:
  BOOL OnButton(CPoint pt) const;
  static void RemoveHook();
};

class CNewToolBar : public CToolBar {
  DECLARE_DYNAMIC(CNewToolBar)
  DECLARE_MESSAGE_MAP()
 public:
  ~CNewToolBar() override;
  void OnBarStyleChange(DWORD oldStyle, DWORD newStyle) override;

  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonDblClk(UINT flags, CPoint pt);
  LRESULT OnNcLButtonUp(WPARAM hit, LPARAM);
  void OnDestroy();
  LRESULT OnArmCaptionHook(WPARAM, LPARAM);
  // Forgets the bar's floating frame; TRUE when it had one recorded.
  BOOL RemoveFromHookMap();

  // Caption presses on a floating frame holding a recorded bar: a press
  // drags the bar, a double click docks it. TRUE when the message was taken.
  static BOOL FilterCaptionMouse(const MSG* msg);
  // The floating frame recorded for a bar, null when none.
  static HWND RecordedFrame(HWND bar);
  static BOOL StartCaptionDrag(HWND frame, UINT hit, int x, int y);
  static BOOL ToggleDockingFromCaption(HWND frame, UINT hit);
  // Floats a docked bar where it floated last, docks a floating one.
  void ToggleDocking();

  BOOL m_bInDrag = FALSE;

 private:
  // A press on a button that is enabled.
  BOOL OnEnabledButton(CPoint pt) const;
  void AfterDrag(CFrameWnd* before);
  CWnd* NotifyTarget() const;
};
