// What the function dialogs insert into the edit the user types an
// expression in: the reference text of a worksheet selection ("col(3)",
// "cell(2,5)", "col(2,1,10)", "block(1,1,2,10)"), the smallest and largest
// number of a clicked column, and the template of a Functions palette
// button with the part the user fills in next selected. Commas become the
// locale's list separator when that is set and differs from the decimal
// separator.
#pragma once

#include <functional>
#include <string>

#include "platform/core/windef.h"

class KDataTable;

namespace function_entry {

// The rows of a whole column.
constexpr LONG kWholeColumnRows = 32000000;

// The reference text of a selection (zero-based left column, top row,
// right column, bottom row; from the top to the last of the sheet's rows,
// kWholeColumnRows in a native worksheet, reads as the whole column).
std::string ReferenceText(const RECT& selection, LONG sheetRows = kWholeColumnRows);

// The smallest and largest finite number of a column as "%f" texts (both
// the text of 0 when the column holds none).
void ColumnMinMax(KDataTable* table, LONG column, std::string& minimum, std::string& maximum);

// A palette button's insertion: the text and the selection in it (start,
// end) that the edit shows afterwards. False when no template holds the
// caption.
struct Insertion {
  std::string text;
  int selectionStart = 0;
  int selectionEnd = 0;
};
bool PaletteInsertion(const std::string& caption, Insertion& out);

// The edit the function dialogs insert into: the one that last had the
// focus in the open function dialog, with its selection as it was when the
// focus left it. Flags: 1 takes a clicked column's minimum, 2 its maximum,
// 4 takes no worksheet references, 8 no palette functions; a replace-all
// edit's text is replaced whole by an insertion.
void SetActiveEdit(HWND edit, int flags, bool replaceAll = false, HWND partner = nullptr);
// The dialog goes: its edits no longer take insertions.
void ForgetActiveEdits(HWND dialog);
HWND GetActiveEdit();
// The column list of the Plot Equation sheet's Options page takes the
// worksheet's clicks in place of an edit: a clicked column is assigned to
// its selected row (no palette functions).
void SetActiveListBox(HWND list);
// Gives the list's selected row ("role: column") the column (zero-based):
// the row reads its text up to ": " and "Column %d", carries the column as
// item data, and the selection moves to the next row.
void AssignColumn(HWND list, LONG column);
// Inserts a palette button's template into the active edit; false when no
// edit takes it.
bool InsertPaletteFunction(const char* caption);
// A selection the user made in a worksheet while a function dialog is open
// (zero-based left column, top row, right column, bottom row): its
// reference text (whole columns by the table's largest row count) goes into
// the active edit, or, for a minimum or maximum
// edit, the first column's minimum and maximum go into it and its partner.
// False when no edit takes it.
bool InsertWorksheetReference(KDataTable* table, const RECT& selection);
// Inserts a text over the active edit's selection (all of it for a
// replace-all edit) and selects from start to end within the text.
void InsertText(HWND edit, const std::string& text, int start, int end);

// What the function dialogs ask of the program: the main window's
// Functions bar (shown floating at a screen point, hidden, its palette
// mode: 0 every button, 1 only "col", "cell" and "block", 2 every button but
// "block") and the help of a topic. The program fills them at start-up;
// without them the dialogs grey their palette and Help buttons.
struct Hooks {
  std::function<void(POINT screen)> showFunctionBar;
  std::function<void()> hideFunctionBar;
  std::function<bool()> isFunctionBarVisible;
  std::function<void(int mode)> setFunctionBarMode;
  std::function<void(int topic)> showHelp;
};
Hooks& GetHooks();
bool HasFunctionBar();
bool HasHelp();
// Shows the Functions bar at the window's lower-left corner in a mode (-1
// keeps the mode it has).
void ShowFunctionBar(HWND window, int mode);
void HideFunctionBar();
// The palette button: hides a visible bar, else shows it as above.
void ToggleFunctionBar(HWND window, int mode);
void SetFunctionBarMode(int mode);
void ShowHelp(int topic);

// The text of a list box row, or of a combo box entry.
std::string RowText(HWND control, int row, bool comboBox = false);
// A list box row takes a new text and item data.
void SetListRow(HWND list, int row, const std::string& text, LPARAM data);

// Commas of a generated text as the locale wants them.
std::string LocalCommas(std::string text);

}  // namespace function_entry
