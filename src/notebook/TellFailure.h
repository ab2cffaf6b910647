// A step whose failure (a full disk, a storage that takes nothing more) is
// told to the user in a message box; the program goes on.
#pragma once

#include "platform/core/afxexcept.h"
#include "platform/core/winuser.h"

// Runs `step`; an exception of the class library it raises is shown in a
// message box. Returns whether the step ran through.
template <typename Step>
bool RunTellingFailure(Step&& step) {
  try {
    step();
    return true;
  } catch (const CException& e) {
    AfxMessageBox(e.what(), MB_OK | MB_ICONSTOP);
    return false;
  }
}
