// The drawing of the basic controls (platform/controls/controls.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/winuser.h"

namespace platform::controls {

void PaintStatic(HWND hwnd);
void PaintButton(HWND hwnd, UINT check, bool pushed);
void PaintEdit(HWND hwnd, const std::string& text, bool password);
// A combo box's field with its text, or with what drawInner draws in the
// field when it is given (owner-drawn combo boxes).
void PaintComboField(HWND hwnd, const std::string& text, const std::function<void(HDC, RECT)>& drawInner);

}  // namespace platform::controls
