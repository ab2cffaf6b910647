// The flat combo box: an extended combo box drawn in a flat toolbar style,
// its edges flat while the mouse is elsewhere, raised while the mouse is over
// it and sunken while it is pressed. When its list closes, the window that
// had the focus before the press gets it back (a posted WM_SETFOCUS), so a
// toolbar combo does not keep the focus from the document. Its tooltip is
// the selected item's text when that is cut off, else the control's tip
// string (the string resource of its id, after the newline).
//
// A class of our shared library: the decorated export names of the original
// executable do not exist here. The hook on the inner combo box is installed
// by Create (our control windows are hooked only after they are made).
#pragma once

#include "foundation/CSubclassWnd.h"
#include "platform/afx/afxcmn.h"

class CFlatCombo;

class CFlatComboFrameHook : public CSubclassWnd {
 public:
  ~CFlatComboFrameHook() override { AttachWindow(nullptr); }
  void Install(CFlatCombo* owner, CWnd* combo);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  CFlatCombo* m_pOwner = nullptr;
  HWND m_hwndCombo = nullptr;
};

class CFlatCombo : public CComboBoxEx {
  DECLARE_MESSAGE_MAP()
 public:
  static constexpr int kFlat = 1;
  static constexpr int kRaised = 2;
  static constexpr int kPressed = 4;

  CFlatCombo() = default;
  ~CFlatCombo() override;
  // Makes the control and hooks its inner combo box.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  virtual int FindStringExact(int start, LPCSTR text) const;
  virtual int AddString(LPCSTR text);
  virtual int InsertString(int index, LPCSTR text);
  static CWnd* FocusWnd();
  // The tool hit test's flags get "always show".
  virtual int OnToolHitTest(CPoint point, TOOLINFOA* info) const;

  int GetDrawState() const { return m_nDrawState; }
  HWND GetInnerCombo() const { return m_hwndCombo; }
  const CRect& GetEdgeRect() const { return m_rcEdge; }
  void DrawComboEdges(CDC* dc);
  int Offset() const;

  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnSize(UINT type, int cx, int cy);
  void OnSetFocus(HWND old);
  void OnCloseup();
  BOOL OnGetTTText(UINT id, NMHDR* header, LRESULT* result);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  static HWND s_hwndFocus;

 private:
  void SetDrawState(int state);
  void RedrawEdges();
  void TakeEdgeRect();

  CFlatComboFrameHook m_hook;
  HWND m_hwndCombo = nullptr;
  CRect m_rcEdge;
  int m_nDrawState = kFlat;
};
