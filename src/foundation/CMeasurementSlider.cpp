/*
 * Keeps a slider and its buddy edit in step in both directions. UpdateEditFromPosition formats the
 * position into the edit, and UpdatePositionFromEdit parses the text, widens the range if needed
 * and moves the slider. Both hold m_bUpdating while they work, so a change notice raised by one
 * cannot start the other. Both also set m_bChanged, as scroll messages do, and it stays set until
 * SetChanged clears it.
 */
#include "foundation/CMeasurementSlider.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The format holds one floating conversion for the value and at most one %s
// for the unit after it (and %%); any other form of format prints as "%f%s".
bool CheckFormat(const std::string& f) {
  // The arguments are a double and then a string, so any other kind or order of conversion would
  // make snprintf misread them. "%.1f%s" passes; "%d", "%s%f" and "%*f" do not.
  int doubles = 0, strings = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (++i < f.size() && f[i] == '%') continue;
    while (i < f.size() && std::strchr("-+ #0", f[i])) ++i;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
    if (i < f.size() && f[i] == '.') {
      ++i;
      while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
    }
    if (i >= f.size()) return false;
    if (std::strchr("fFeEgG", f[i]) && doubles == 0 && strings == 0) {
      ++doubles;
    } else if (f[i] == 's' && doubles == 1 && strings == 0) {
      ++strings;
    } else {
      return false;
    }
  }
  return doubles == 1;
}

std::string FormatMeasurement(const char* format, double value, const char* unit) {
  std::string f = format ? format : "";
  if (!CheckFormat(f)) f = "%f%s";
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, f.c_str(), value, unit ? unit : "");
  return buffer;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMeasurementSlider, CSliderCtrl)
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

void CMeasurementSlider::SetSpecialText(int position, UINT stringId) {
  m_nSpecialPosition = position;
  m_strSpecial.LoadString(stringId);
}

void CMeasurementSlider::LoadUnitText(UINT stringId) { m_strUnit.LoadString(stringId); }

void CMeasurementSlider::FormatValue(int position, CString& text) const {
  if (position == m_nSpecialPosition) {
    text = m_strSpecial;
    return;
  }
  text = FormatMeasurement(m_strFormat, position * m_dScale, m_strUnit).c_str();
}

void CMeasurementSlider::SetEdit(CWnd* edit) {
  m_pEdit = edit;
  UpdateEditFromPosition();
}

BOOL CMeasurementSlider::AttachEdit(CWnd* dialog, UINT id) {
  CWnd* edit = dialog ? dialog->GetDlgItem(static_cast<int>(id)) : nullptr;
  if (!edit) return FALSE;
  SetEdit(edit);
  return TRUE;
}

void CMeasurementSlider::UpdateEditFromPosition() {
  if (!m_pEdit || !m_pEdit->m_hWnd || m_bUpdating) return;
  m_bUpdating = TRUE;
  CString text;
  FormatValue(GetPos(), text);
  m_pEdit->SetWindowText(text);
  m_bChanged = TRUE;
  m_bUpdating = FALSE;
}

void CMeasurementSlider::UpdatePositionFromEdit() {
  if (!m_pEdit || !m_pEdit->m_hWnd || m_bUpdating) return;
  m_bUpdating = TRUE;
  CString text;
  m_pEdit->GetWindowText(text);
  text.Trim();
  // Parsing stops at the first character that is not part of a number: "2.5 mm" gives 2.5, and
  // text without a leading number gives 0.
  double value = std::strtod(text, nullptr);
  // A zero scale would divide to infinity: such a slider stays at 0.
  double steps = m_dScale != 0 ? value / m_dScale : 0.0;
  int position = 0;
  // Fractions are dropped towards zero: 2.7 at a scale of 0.5 is 5.4 steps, position 5. The clamp
  // comes before the cast, which is undefined for values an int cannot hold.
  if (std::isfinite(steps)) position = static_cast<int>(std::clamp(std::trunc(steps), -2147483647.0, 2147483647.0));
  // The range must grow first, because the control limits a new position to its current range.
  EnsureRange(position);
  SendMessage(TBM_SETPOS, TRUE, position);
  m_bChanged = TRUE;
  m_bUpdating = FALSE;
}

void CMeasurementSlider::EnsureRange(int position) {
  if (m_nStep == 0 || position <= GetRangeMax()) return;
  // Rounds up to whole steps: 610 with a step of 250 gives 859 / 250 = 3 steps, a maximum of 750.
  // The sum is 64 bits wide so that it cannot overflow near the largest int.
  long long steps = (static_cast<long long>(position) + m_nStep - 1) / m_nStep;
  long long maximum = std::max<long long>(steps, 1) * m_nStep;
  SetRangeMax(static_cast<int>(std::min<long long>(maximum, 2147483647LL)), TRUE);
  SetTicFreq(GetPageSize());
}

BOOL CMeasurementSlider::SetChanged(BOOL changed) {
  BOOL old = m_bChanged;
  m_bChanged = changed;
  return old;
}

BOOL CMeasurementSlider::OnChildNotify(UINT message, WPARAM, LPARAM, LRESULT*) {
  // A slider's scroll messages go to its parent, which offers them back here first.
  if (message == WM_HSCROLL || message == WM_VSCROLL) m_bChanged = TRUE;
  return FALSE;  // and on to the parent
}

void CMeasurementSlider::OnRButtonUp(UINT, CPoint pt) {
  CMenu menu;
  if (!menu.CreatePopupMenu() || !BuildContextMenu(&menu)) return;
  int n = menu.GetMenuItemCount();
  // A menu built in groups may end in a separator, which would have nothing below it.
  if (n > 0 && (menu.GetMenuState(static_cast<UINT>(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
    menu.DeleteMenu(static_cast<UINT>(n - 1), MF_BYPOSITION);
  // The base BuildContextMenu adds no items, so a plain slider shows no menu.
  if (menu.GetMenuItemCount() == 0) return;
  ClientToScreen(&pt);
  // The slider owns the menu, so the chosen command arrives in OnCommand.
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, pt.x, pt.y, this);
}

BOOL CMeasurementSlider::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (OnContextCommand(LOWORD(wParam), lParam)) return TRUE;
  return CSliderCtrl::OnCommand(wParam, lParam);
}
