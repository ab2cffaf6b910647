// The windows the display's UI driver shows for message boxes and common
// dialogs: a box with a text, controls of its own and a row of buttons, and
// the common dialogs built on it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <cairo.h>

#include "platform/core/uidriver.h"
#include "platform/core/wingdi.h"

namespace platform::display {

struct ButtonSpec {
  int id;
  const char* text;
};

inline constexpr int kButtonWidth = 80, kButtonHeight = 26, kMargin = 12, kGap = 8;
// The width a box gives its own controls.
inline constexpr int kBoxWidth = 400;

HFONT GuiFont();
void RegisterOnce(const char* name, WNDPROC proc, int background);

// A window with a caption, a text, optional extra controls made by `extra`
// (given the window and the top of their band, extraHeight high) and a row
// of buttons; works it modally over its owner until a button (IDOK..IDNO)
// answers, and returns that button. beforeEnd sees the window and the answer
// before it goes.
// `icon` (the MB_ICONMASK bits of a message box's style) puts that kind's
// picture left of the text.
int RunBox(HWND owner, const std::string& caption, const std::string& text, const std::vector<ButtonSpec>& buttons,
           int defaultId, int cancelId, int extraHeight, const std::function<void(HWND, int)>& extra,
           const std::function<void(HWND, int)>& beforeEnd = nullptr, UINT icon = 0);
// The side of a message box's icon in window units (24 points), and where it
// stands in the box's client area; the text begins kMargin right of it.
int BoxIconSize();
RECT BoxIconRect();
// Draws the flat picture of a message box's icon kind (MB_ICONERROR,
// MB_ICONWARNING, MB_ICONQUESTION or MB_ICONINFORMATION) filling the square
// of side `size` at (x, y); nothing for any other value.
void DrawBoxIcon(cairo_t* cr, UINT icon, double x, double y, double size);
// The text of a list's line (a drop-down list's with `combo`), empty when
// there is no such line.
std::string ListLineText(HWND list, LRESULT index, bool combo = false);
// The notices from a running box's own controls (other than its buttons) go here.
void SetBoxCommand(HWND box, std::function<void(WPARAM, LPARAM)> command);

// The common dialogs other than the file dialogs: each changes the record's
// fields as the headless driver's answers do and returns whether it ended
// with OK.
bool RunInputBox(CommonDialogRecord& dialog);
bool RunPrintDialog(CommonDialogRecord& dialog);
bool RunFontDialog(CommonDialogRecord& dialog);
bool RunColorDialog(CommonDialogRecord& dialog);
bool RunNewTypeDialog(CommonDialogRecord& dialog);

}  // namespace platform::display
