// The drawing of the basic controls (platform/controls/controls.h).
#pragma once

#include <string>
#include <vector>

#include "platform/core/winuser.h"

namespace platform::controls {

void PaintStatic(HWND hwnd);
void PaintButton(HWND hwnd, UINT check, bool pushed);
void PaintEdit(HWND hwnd, const std::string& text, bool password);
// A list box's items, or a combo box's field (combo with its text).
void PaintList(HWND hwnd, const std::vector<std::string>& items, int current, const std::vector<bool>& selected,
               bool combo, const std::string& comboText);

}  // namespace platform::controls
