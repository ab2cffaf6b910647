// Toolbars that name their holder: every live KToolBar is registered, and
// whenever one is moved or resized each registered bar's holder (the dock
// bar it sits in, inside the mini frame when it floats) gets as its text the
// texts of all registered bars it holds, joined by " & ". A floating mini
// frame shows its dock bar's text as its caption, so bars floating together
// are all named there. KCToolBar is a plain toolbar class of its own.
#pragma once

#include <vector>

#include "platform/afx/afxbar.h"

class KToolBar : public CToolBar {
  DECLARE_DYNAMIC(KToolBar)
  DECLARE_MESSAGE_MAP()
 public:
  KToolBar();
  ~KToolBar() override;

  // Sets bar's holder's text from the registered bars it holds.
  static void UpdateFloatingTitle(KToolBar* bar);
  // The live bars, in the order they were made.
  static const std::vector<KToolBar*>& Registry();

  LRESULT OnWindowPosChanged(WPARAM, LPARAM);
};

class KCToolBar : public CToolBar {
  DECLARE_DYNAMIC(KCToolBar)
  DECLARE_MESSAGE_MAP()
};
