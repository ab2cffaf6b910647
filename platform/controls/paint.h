// The drawing of the basic controls (platform/controls/controls.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/winuser.h"

namespace platform::controls {

void PaintStatic(HWND hwnd);
void PaintButton(HWND hwnd, UINT check, bool pushed);
// Where an edit's text lies: one row per line shown, each a range of the
// shown text (a multi-line edit breaks its lines between words to fit, unless
// it scrolls sideways), the first row at top, in client coordinates.
struct EditRow {
  size_t start, end;
};
struct EditLayout {
  RECT inner{};  // where the text goes
  int lineHeight = 0;
  int top = 0;   // the first row's top (above inner.top when scrolled down)
  int left = 0;  // where the rows start (left of inner.left when scrolled sideways)
  std::vector<EditRow> rows;
  // The whole rows that fit (at least one).
  size_t Page() const;
  // The row holding character at (a character at a break between wrapped
  // rows goes to the start of the next row).
  size_t RowOf(size_t at) const;
};
// Asked of an edit, answers its tab stops as EM_SETTABSTOPS set them (a
// const std::vector<int>*, in dialog units); other windows answer 0. A
// multi-line edit lays its text out with them.
UINT EditTabStopsMessage();
// The font a static, button or edit draws and measures its text in: the one
// it was given (WM_SETFONT), else the dialog font.
HFONT EditFont(HWND hwnd);
// shown: the text from the first character in view, as it is drawn (a
// password as stars); firstRow: the row of a multi-line edit at its top;
// scrollX: how far a multi-line edit that does not wrap is scrolled sideways.
EditLayout LayoutEdit(HWND hwnd, const std::string& shown, size_t firstRow = 0, int scrollX = 0);
// Where the caret stands before character at of the shown text (the top of
// its row).
POINT EditCaretPoint(HWND hwnd, const EditLayout& layout, const std::string& shown, size_t at);
// How far a row's characters from rowStart to at reach, measured in the font
// selected into dc, with the edit's tabs (for a control that draws an edit's
// text itself where the edit lays it out).
int EditRowWidth(HWND hwnd, HDC dc, const std::string& shown, size_t rowStart, size_t at);
// The width of text as an edit draws it.
int EditTextWidth(HWND hwnd, const std::string& text);
// The character of the shown text nearest the client point (where a click
// puts the caret).
size_t EditCharAt(HWND hwnd, const EditLayout& layout, const std::string& shown, POINT point);
// Draws the edit; the shown characters from selFrom to selTo are drawn
// selected (nothing when they are equal).
void PaintEdit(HWND hwnd, const std::string& shown, size_t selFrom, size_t selTo, size_t firstRow = 0,
               int scrollX = 0);
// A combo box's field with its text, or with what drawInner draws in the
// field when it is given (owner-drawn combo boxes).
void PaintComboField(HWND hwnd, const std::string& text, const std::function<void(HDC, RECT)>& drawInner);

}  // namespace platform::controls
