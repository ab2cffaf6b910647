// A slider tied to a buddy edit that shows its value as a measurement: the
// position times a scale through a printf format with a unit text, or a
// special text at one special position. Typing a value moves the slider and
// grows its range by whole steps when the value lies past the maximum.
#pragma once

#include <string>

#include "platform/afx/afxcmn.h"

class CMeasurementSlider : public CSliderCtrl {
  DECLARE_MESSAGE_MAP()
 public:
  void SetSpecialText(int position, UINT stringId);
  void LoadUnitText(UINT stringId);
  void SetUnitText(LPCSTR text) { m_strUnit = text ? text : ""; }
  void SetScale(double scale) { m_dScale = scale; }
  void SetFormat(LPCSTR format) { m_strFormat = format ? format : ""; }
  void SetStep(int step) { m_nStep = step; }
  void FormatValue(int position, CString& text) const;
  void SetEdit(CWnd* edit);
  BOOL AttachEdit(CWnd* dialog, UINT id);
  void UpdateEditFromPosition();
  void UpdatePositionFromEdit();
  void EnsureRange(int position);
  BOOL IsChanged() const { return m_bChanged; }
  BOOL SetChanged(BOOL changed);

  virtual BOOL BuildContextMenu(CMenu* menu) { return TRUE; }
  virtual BOOL OnContextCommand(UINT id, LPARAM lParam) { return id == 1033; }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnRButtonUp(UINT flags, CPoint pt);

  int m_nSpecialPosition = -32767;
  CString m_strSpecial;
  CString m_strUnit;
  BOOL m_bUpdating = FALSE;
  BOOL m_bChanged = FALSE;
  double m_dScale = 1.0;
  CString m_strFormat = "%f%s";
  CWnd* m_pEdit = nullptr;
  int m_nStep = 250;
};
