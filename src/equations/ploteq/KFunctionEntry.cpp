/*
 * Turns worksheet selections and palette captions into expression text and puts it into the edit
 * that was registered last. One shared record, gActive, holds that target and its flags; dialogs
 * set it as the focus moves and clear it through ForgetActiveEdits before their window goes.
 * Insertions consult the record, build the text with local separators and end in InsertText, or in
 * AssignColumn when the target is a list box. The Functions bar and help are reached through
 * callbacks, and the calls do nothing where these are not set.
 */
#include "equations/ploteq/KFunctionEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "equations/ploteq/PlotText.h"
#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "foundation/NumberFormat.h"
#include "platform/core/winuser.h"

using namespace plot_text;

namespace function_entry {

namespace {

// The palette's templates in the order they are searched.
const char* const kTemplates[] = {
    "col(?)",      "cell(?,?)",  "row(?)",      "+",         "-",        "/",
    "*",           "^",          "( )(?)",      "abs(?)",    "exp(?)",   "ln(?)",
    "log(?)",      "sqrt(?)",    "min(?)",      "max(?)",    "stddev(?)", "stderr(?)",
    "int(?)",      "prec(?,?,0)", "round(?,?,0)", "data(?,?,1)", "gaussian(?,0/0,0,1)", "random(?,0/0,0,1)",
    "cos(?)",      "sin(?)",     "tan(?)",      "arccos(?)", "arcsin(?)", "arctan(?)",
    "mean(?)",     "inv(?)",     "block(?,?,?,?)", "factorial(?)", "total(?)", "sum(?)",
    "diff(?)",
};

}  // namespace

std::string LocalCommas(std::string text) {
  char list[8] = {}, decimal[8] = {};
  GetListSeparator(list, sizeof list);
  GetDecimalSeparator(decimal, sizeof decimal);
  // An unset list separator, or one equal to the decimal separator, leaves the text unchanged.
  // With ";" as list separator "cell(2,5)" becomes "cell(2;5)".
  if (!*list || std::string(list) == decimal) return text;
  std::string out;
  for (char c : text) c == ',' ? out += list : out += c;
  return out;
}

std::string ReferenceText(const RECT& s, LONG sheetRows) {
  const LONG left = std::min(s.left, s.right), right = std::max(s.left, s.right);
  const LONG top = std::min(s.top, s.bottom), bottom = std::max(s.top, s.bottom);
  // With 32000000 rows, a selection from row 0 to 31999999 counts as whole. This is tested before
  // the single cell, so the one cell of a one-row sheet reads as a column. Several whole columns
  // reach the last branch, which names the leftmost.
  const bool whole = top == 0 && bottom >= sheetRows - 1;
  char text[128];
  if (left == right && whole)
    std::snprintf(text, sizeof text, "col(%ld)", static_cast<long>(left + 1));
  else if (left == right && top == bottom)
    std::snprintf(text, sizeof text, "cell(%ld,%ld)", static_cast<long>(left + 1), static_cast<long>(top + 1));
  else if (left == right)
    std::snprintf(text, sizeof text, "col(%ld,%ld,%ld)", static_cast<long>(left + 1), static_cast<long>(top + 1),
                  static_cast<long>(bottom + 1));
  else if (!whole)
    std::snprintf(text, sizeof text, "block(%ld,%ld,%ld,%ld)", static_cast<long>(left + 1),
                  static_cast<long>(top + 1), static_cast<long>(right + 1), static_cast<long>(bottom + 1));
  else
    std::snprintf(text, sizeof text, "col(%ld)", static_cast<long>(left + 1));
  return LocalCommas(text);
}

void ColumnMinMax(KDataTable* table, LONG column, std::string& minimum, std::string& maximum) {
  double lo = INFINITY, hi = -INFINITY;
  const LONG length = table ? table->GetColumnLength(column) : 0;
  constexpr LONG kBlock = 4096;
  // Blocks bound the buffer: 10000 rows are read as 4096, 4096 and 1808. A failed read ends the
  // loop, and the result then covers the rows read before it.
  for (LONG row = 0; row < length; row += kBlock) {
    const LONG n = std::min(kBlock, length - row);
    std::vector<KCellValue> cells(static_cast<size_t>(n));
    if (FAILED(table->GetCells(row, column, cells.data(), n))) break;
    for (const KCellValue& cell : cells) {
      const double v = cell.GetNumber();
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // lo is still above hi only if no finite number was met, as with a null table or an empty
  // column.
  if (lo > hi) lo = hi = 0.0;
  minimum = Fixed(lo);
  maximum = Fixed(hi);
}

bool PaletteInsertion(const std::string& caption, Insertion& out) {
  if (caption.empty()) return false;
  for (const char* candidate : kTemplates) {
    const std::string t = candidate;
    // The first template that contains the caption wins, so the order of kTemplates matters: "cos"
    // has to meet "cos(?)" before "arccos(?)", and "/" its own entry before "gaussian(?,0/0,0,1)".
    if (t.find(caption) == std::string::npos) continue;
    if (t[0] == '(') {
      // "( )(?)": the parentheses with the question mark selected.
      out.text = LocalCommas(t.substr(3));
      out.selectionStart = 1, out.selectionEnd = 2;
    } else if (t.find('(') == std::string::npos) {
      out.text = t;
      // An operator has nothing to fill in, so the caret goes behind it.
      out.selectionStart = out.selectionEnd = static_cast<int>(t.size());
    } else {
      out.text = LocalCommas(t);
      const size_t open = out.text.find('(');
      // The text already has local separators, so the search uses the local comma too. For
      // "cell(?,?)" open is 4 and stop is 6, which selects 5 to 6, the first question mark.
      const size_t stop = out.text.find_first_of(LocalCommas(",") + ")", open + 1);
      out.selectionStart = static_cast<int>(open + 1);
      out.selectionEnd = static_cast<int>(stop);
    }
    return true;
  }
  return false;
}

namespace {
// The single insertion target. When list is set, edit holds a list box; partner is the edit that
// receives the other extreme of a minimum and maximum pair. The handles are borrowed and can
// outlive their windows, hence the IsWindow tests before use.
struct ActiveEdit {
  HWND edit = nullptr;
  int flags = 0;
  bool replaceAll = false;
  HWND partner = nullptr;
  bool list = false;
} gActive;
}  // namespace

void SetActiveEdit(HWND edit, int flags, bool replaceAll, HWND partner) {
  gActive = {edit, flags, replaceAll, partner, false};
}

std::string RowText(HWND control, int row, bool comboBox) {
  const LRESULT n = ::SendMessageA(control, comboBox ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  // A negative length is the control's error result for a row it does not have.
  if (n < 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  ::SendMessageA(control, comboBox ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

// A list box has no message to change a row's text, so the row is deleted and inserted again. That
// loses its item data and its selection: the data is set anew here, the selection is left to the
// caller.
void SetListRow(HWND list, int row, const std::string& text, LPARAM data) {
  ::SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
  ::SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.c_str()));
  ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(row), data);
}

void SetActiveListBox(HWND list) { gActive = {list, 8, false, nullptr, true}; }

void AssignColumn(HWND list, LONG column) {
  ::SetFocus(list);
  const LRESULT row = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (row < 0) return;
  // The role stays and the old column goes: "Y: Column 2" is cut to "Y: ", and zero-based column 4
  // makes it "Y: Column 5". A row without a colon gains one.
  std::string text = RowText(list, static_cast<int>(row));
  const size_t colon = text.find(':');
  // The role, its colon and the character after it.
  text = colon == std::string::npos ? text + ": " : text.substr(0, std::min(colon + 2, text.size()));
  char name[32];
  std::snprintf(name, sizeof name, "Column %ld", static_cast<long>(column) + 1);
  text += name;
  SetListRow(list, static_cast<int>(row), text, static_cast<LPARAM>(column));
  // The last row has no successor, so the selection returns to it.
  const LRESULT count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
  ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(std::min<LRESULT>(row + 1, count - 1)), 0);
}

void ForgetActiveEdits(HWND dialog) {
  // Clears the record only if its target is the given window or lies inside it, so a target
  // registered by another dialog survives.
  if (gActive.edit && (gActive.edit == dialog || ::IsChild(dialog, gActive.edit))) gActive = {};
}

HWND GetActiveEdit() { return gActive.edit && ::IsWindow(gActive.edit) ? gActive.edit : nullptr; }

void InsertText(HWND edit, const std::string& text, int start, int end) {
  ::SetFocus(edit);
  // The zeros serve the replace-all case, where the text has just been emptied. Otherwise
  // EM_GETSEL fills them in, and start and end count from there: with the caret at 4, inserting
  // "sin(?)" with 4 and 5 selects 8 to 9.
  DWORD from = 0, to = 0;
  if (gActive.edit == edit && gActive.replaceAll) {
    ::SetWindowTextA(edit, "");
  } else {
    ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  }
  ::SendMessageA(edit, EM_SETSEL, from, to);
  ::SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  ::SendMessageA(edit, EM_SETSEL, from + static_cast<DWORD>(start), from + static_cast<DWORD>(end));
  ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

bool InsertPaletteFunction(const char* caption) {
  HWND edit = GetActiveEdit();
  if (gActive.list) return false;
  Insertion in;
  if (!edit || (gActive.flags & 8) || !caption || !PaletteInsertion(caption, in)) return false;
  InsertText(edit, in.text, in.selectionStart, in.selectionEnd);
  return true;
}

bool InsertWorksheetReference(KDataTable* table, const RECT& selection) {
  HWND edit = GetActiveEdit();
  if (!edit || (gActive.flags & 4)) return false;
  if (gActive.list) {
    AssignColumn(edit, std::min(selection.left, selection.right));
    return true;
  }
  if (gActive.flags & 3) {
    std::string lo, hi;
    ColumnMinMax(table, std::min(selection.left, selection.right), lo, hi);
    // Flag 1 decides if both flags are set. For a column running from 2 to 7 it puts 2 into this
    // edit and 7 into the partner; flag 2 alone does the reverse.
    const bool minimumFirst = gActive.flags & 1;
    const std::string& mine = minimumFirst ? lo : hi;
    const std::string& other = minimumFirst ? hi : lo;
    if (gActive.partner && ::IsWindow(gActive.partner)) ::SetWindowTextA(gActive.partner, other.c_str());
    InsertText(edit, mine, static_cast<int>(mine.size()), static_cast<int>(mine.size()));
    return true;
  }
  // A workbook's columns end sooner than a native worksheet's.
  LONG rows = kWholeColumnRows, columns = 0;
  if (table) table->GetMaxSize(&rows, &columns);
  const std::string text = ReferenceText(selection, rows > 0 ? rows : kWholeColumnRows);
  InsertText(edit, text, static_cast<int>(text.size()), static_cast<int>(text.size()));
  return true;
}

Hooks& GetHooks() {
  static Hooks hooks;
  return hooks;
}

bool HasFunctionBar() {
  // Toggling asks for the visibility and then shows or hides, so it needs these three together.
  // The mode callback is optional and is tested where it is called.
  const Hooks& h = GetHooks();
  return h.showFunctionBar && h.hideFunctionBar && h.isFunctionBarVisible;
}

bool HasHelp() { return static_cast<bool>(GetHooks().showHelp); }

void SetFunctionBarMode(int mode) {
  if (GetHooks().setFunctionBarMode) GetHooks().setFunctionBarMode(mode);
}

void ShowFunctionBar(HWND window, int mode) {
  if (!HasFunctionBar()) return;
  if (mode >= 0) SetFunctionBarMode(mode);
  RECT r{};
  if (window) ::GetWindowRect(window, &r);
  GetHooks().showFunctionBar(POINT{r.left, r.bottom});
}

void HideFunctionBar() {
  if (HasFunctionBar()) GetHooks().hideFunctionBar();
}

void ToggleFunctionBar(HWND window, int mode) {
  if (!HasFunctionBar()) return;
  if (GetHooks().isFunctionBarVisible())
    HideFunctionBar();
  else
    ShowFunctionBar(window, mode);
}

void ShowHelp(int topic) {
  if (HasHelp()) GetHooks().showHelp(topic);
}

}  // namespace function_entry
