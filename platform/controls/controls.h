// The basic controls dialogs hold their values in: "Static", "Button" (push,
// default, check, three-state, radio, group box), "Edit" (single and multi
// line), "ListBox" and "ComboBox".
//
// Each is a real window class whose state is answered through its messages
// (winuser.h: BM_, EM_, LB_, CB_) and whose changes are told to the parent as
// WM_COMMAND with the control's id and the notification code (BN_CLICKED,
// EN_CHANGE, LBN_SELCHANGE, CBN_SELCHANGE ...). Changes made by messages
// notify as the desktop controls do: WM_SETTEXT to an edit sends EN_UPDATE
// and EN_CHANGE; selection messages send nothing; BM_CLICK and typed input
// notify.
//
// Multi-line edit text keeps "\r\n" line breaks. A multi-line edit keeps
// the caret's row in view, scrolling up or down as the caret moves, and
// scrolls by EM_LINESCROLL, its window scroll bar and the wheel (the last two
// tell the parent EN_VSCROLL).
#pragma once

#include "platform/core/winuser.h"

constexpr WORD EN_VSCROLL = 0x0602;

namespace platform {

// Registers the classes once; later calls do nothing.
void RegisterControlClasses();

}  // namespace platform
