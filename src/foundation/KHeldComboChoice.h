// A closed drop-down list whose choice, made with the keys, is only shown
// until the user takes it: the arrows may go on through the list without
// acting on every entry they pass. Return in the list, the focus leaving it,
// or the owner's own moves (Next, Back, Finish) take the shown entry; a pick
// in the dropped list is taken at once. The wizards' column lists and the
// Regression Wizard's library list hold their choices so.
#pragma once

#include <functional>
#include <utility>

#include "platform/core/winuser.h"

class KHeldComboChoice {
 public:
  // holds: whether the list holds keyed choices now (on the page shown);
  // take: the owner acts on the list's choice (moveFocus: as after a pick
  // with Return, the focus may go on).
  KHeldComboChoice(std::function<bool()> holds, std::function<void(bool moveFocus)> take)
      : m_holds(std::move(holds)), m_take(std::move(take)) {}

  // CBN_SELENDOK from the combo: a choice made with the list closed is held
  // where the list holds choices; any other is taken at once.
  void OnSelEndOk(HWND combo);
  // Takes the entry held; false when none is.
  bool TakeHeld(bool moveFocus);
  // IsDialogMessage's question (platform::DialogKeyMessage, lParam the MSG):
  // Return in the combo holding an entry takes it (1); any other key is the
  // dialog's (0).
  LRESULT OnDialogKey(HWND combo, LPARAM lParam);
  // The entry shown is no choice any more (the list refilled or set from
  // elsewhere, the window going).
  void Drop() { m_bHeld = false; }
  bool IsHeld() const { return m_bHeld; }

 private:
  std::function<bool()> m_holds;
  std::function<void(bool)> m_take;
  bool m_bHeld = false;
};
