/*
 * Sorts combo choices into held and immediate ones with a single flag, which every take clears
 * before the owner's callback runs.
 */
#include "foundation/KHeldComboChoice.h"

void KHeldComboChoice::OnSelEndOk(HWND combo) {
  m_bHeld = false;
  if (m_holds() && SendMessageA(combo, CB_GETCURSEL, 0, 0) >= 0 && !SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) {
    m_bHeld = true;
    return;
  }
  m_take(true);
}

bool KHeldComboChoice::TakeHeld(bool moveFocus) {
  if (!m_bHeld) return false;
  // Cleared first, so a callback that comes back here finds nothing to take twice.
  m_bHeld = false;
  if (m_holds()) m_take(moveFocus);
  return true;
}

LRESULT KHeldComboChoice::OnDialogKey(HWND combo, LPARAM lParam) {
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  if (!msg || msg->message != WM_KEYDOWN || msg->wParam != VK_RETURN || !combo || GetFocus() != combo) return 0;
  return TakeHeld(true) ? 1 : 0;
}
