// The common dialogs on the display other than Open and Save As: the input
// box, Print and Print Setup, Font, Color and the choice of a new
// document's type. Each is a box (RunBox) with controls of its own; OK
// writes the record's fields back as the headless driver's answers do.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/fontlist.h"
#include "platform/core/winuser.h"
#include "platform/display/display_dialogs.h"

namespace platform::display {

namespace {

// kRow is the step from one row of controls to the next, so a dialog's height is given to RunBox
// in whole rows: one for Print Setup, four for Print.
constexpr int kLabelHeight = 18, kLabelWidth = 90, kRow = kButtonHeight + kGap;
constexpr std::initializer_list<ButtonSpec> kOkCancel = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};

// The id travels in the menu argument of CreateWindowExA, which for a child window is its control
// id; that is how GetDlgItem finds the control later. Edits and list boxes get a sunken edge,
// other classes none.
HWND Child(HWND box, const char* cls, const std::string& text, DWORD style, int x, int y, int w, int h, int id) {
  const bool framed = std::string(cls) == "EDIT" || std::string(cls) == "LISTBOX";
  return CreateWindowExA(framed ? WS_EX_CLIENTEDGE : 0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                         box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// A label beside a control of the same row (its text's top lined up with the control's).
void Label(HWND box, const char* text, int x, int y, int w) {
  // The id -1 marks a control that is not looked up again. An ampersand in the text marks an
  // access key for the control that follows, so a label has to be created just before the control
  // it names.
  Child(box, "STATIC", text, SS_LEFT, x, y + 4, w, kLabelHeight, -1);
}

HWND Edit(HWND box, const std::string& text, int x, int y, int w, int id, DWORD style = 0) {
  return Child(box, "EDIT", text, WS_TABSTOP | ES_AUTOHSCROLL | style, x, y, w, kButtonHeight, id);
}

HWND List(HWND box, int x, int y, int w, int h, int id) {
  return Child(box, "LISTBOX", "", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, x, y, w, h, id);
}

// Reads a control's text into a zero-filled buffer one byte longer than the reported length, then
// cuts it at the first terminator. A length of 0 or less still leaves one byte, so the result is
// an empty string and not an access outside the buffer.
std::string TextOf(HWND box, int id) {
  HWND c = GetDlgItem(box, id);
  std::string text(static_cast<size_t>(std::max(0, GetWindowTextLengthA(c))) + 1, '\0');
  GetWindowTextA(c, text.data(), static_cast<int>(text.size()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

std::string ListLineText(HWND list, LRESULT index, bool combo) {
  // Asks for the length first and then for the text. "Bold" gives 4, so the buffer has 5 bytes,
  // the last for the terminator. The length message answers with a negative number for an index
  // that is not in the list, and that must be caught before the cast to size_t.
  LRESULT n = SendMessageA(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n < 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

namespace {

// The text of the line chosen in a list (or a drop-down list), empty for none.
std::string ChosenText(HWND list, bool combo) {
  // With no line chosen the list answers -1, which becomes an empty string here. Callers therefore
  // cannot tell an empty line from no choice, and they treat both as nothing chosen.
  LRESULT at = SendMessageA(list, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  return at < 0 ? std::string() : ListLineText(list, at, combo);
}

// Fills a list with the lines and chooses the one `chosen` (else the first).
void FillList(HWND list, const std::vector<std::string>& lines, const std::string& chosen, bool combo) {
  for (const auto& l : lines) SendMessageA(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
  // The position in the vector is used as the index in the list, which holds only while the list
  // keeps the order of insertion. A sorting style on one of these lists would make the wrong line
  // chosen.
  auto it = std::find(lines.begin(), lines.end(), chosen);
  LRESULT at = it == lines.end() ? 0 : it - lines.begin();
  SendMessageA(list, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// "a\nb\n" as {"a", "b"}: the one-a-line lists the records carry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    // The last line needs no newline: in "a\nb" the first pass finds end 1 and takes "a", the
    // second starts at 2, finds none, sets end to 3 and takes "b", and at 4 the loop stops. Empty
    // lines are dropped, since end is then equal to at.
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

std::string Caption(const CommonDialogRecord& d, const char* fallback) { return d.title.empty() ? fallback : d.title; }

}  // namespace

// --- Input box -------------------------------------------------------------------------

// The prompt, and an edit holding the default text, selected, for typing over.
bool RunInputBox(CommonDialogRecord& dialog) {
  static constexpr int kEditId = 1000;
  // Works on a copy, so that the record keeps its old text unless the box ends with OK. Reading
  // with [] adds an empty entry for a field the record lacks.
  std::string text = dialog.fields["text"];
  int answer = RunBox(
      GetActiveWindow(), Caption(dialog, "Input"), dialog.fields["prompt"], kOkCancel, IDOK, IDCANCEL,
      kButtonHeight + kMargin,
      [&](HWND box, int top) {
        // The range 0 to -1 means the whole text in EM_SETSEL.
        SendMessageA(Edit(box, text, kMargin, top, kBoxWidth, kEditId), EM_SETSEL, 0, -1);
      },
      [&](HWND box, int) { text = TextOf(box, kEditId); });
  if (answer != IDOK) return false;
  dialog.fields["text"] = text;
  return true;
}

// --- Print and Print Setup --------------------------------------------------------------

// The printer; for Print also the copies, the pages (the last left empty
// for "to the end") and a file to print to instead.
bool RunPrintDialog(CommonDialogRecord& dialog) {
  static constexpr int kPrinterId = 1001, kCopiesId = 1002, kFromId = 1003, kToId = 1004, kToFileId = 1005, kFileId = 1006;
  // The last page the record uses for "to the end". It is shown as an empty edit, and an empty
  // edit is turned back into it after OK.
  constexpr const char* kToEnd = "65535";
  const bool setup = dialog.kind == "printsetup";
  std::vector<std::string> printers = Lines(dialog.fields["printers"]);
  // Without a list of printers the record's own printer becomes the only line. If that is empty
  // too, the drop-down stays empty and the printer field is left as it was.
  if (printers.empty() && !dialog.fields["printer"].empty()) printers.push_back(dialog.fields["printer"]);
  // What the controls held is gathered here first and merged into the record only after OK, so
  // Cancel changes none of the printed values.
  std::map<std::string, std::string> read;
  bool toFile = !dialog.fields["file"].empty();
  int answer = RunBox(
      GetActiveWindow(), Caption(dialog, setup ? "Print Setup" : "Print"), "", kOkCancel, IDOK, IDCANCEL,
      setup ? kRow : 4 * kRow,
      [&](HWND box, int y) {
        Label(box, "&Printer:", kMargin, y, kLabelWidth);
        // The height given to a drop-down list includes the opened list: one button height for the
        // closed control and eight lines below it.
        HWND combo = Child(box, "COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kMargin + kLabelWidth, y,
                           kBoxWidth - kLabelWidth, kButtonHeight + 8 * kLabelHeight, kPrinterId);
        FillList(combo, printers, dialog.fields["printer"], true);
        if (setup) return;
        y += kRow;
        Label(box, "&Copies:", kMargin, y, kLabelWidth);
        Edit(box, dialog.fields["copies"], kMargin + kLabelWidth, y, 60, kCopiesId, ES_NUMBER);
        y += kRow;
        Label(box, "Pages &from:", kMargin, y, kLabelWidth);
        Edit(box, dialog.fields["from"], kMargin + kLabelWidth, y, 60, kFromId, ES_NUMBER);
        Label(box, "&to:", kMargin + kLabelWidth + 60 + kGap, y, 24);
        Edit(box, dialog.fields["to"] == kToEnd ? "" : dialog.fields["to"], kMargin + kLabelWidth + 60 + kGap + 24, y,
             60, kToId, ES_NUMBER);
        y += kRow;
        HWND check = Child(box, "BUTTON", "Print to fi&le:", WS_TABSTOP | BS_AUTOCHECKBOX, kMargin, y, kLabelWidth,
                           kButtonHeight, kToFileId);
        SendMessageA(check, BM_SETCHECK, toFile ? BST_CHECKED : BST_UNCHECKED, 0);
        EnableWindow(Edit(box, dialog.fields["file"], kMargin + kLabelWidth, y, kBoxWidth - kLabelWidth, kFileId),
                     toFile);
        // The handler runs after this callback has returned, so it captures the box by value. It
        // only keeps the file name's edit enabled in step with the check box; the name typed stays
        // in the edit while it is disabled.
        SetBoxCommand(box, [box](WPARAM w, LPARAM l) {
          if (LOWORD(w) != kToFileId || HIWORD(w) != BN_CLICKED) return;
          bool on = SendMessageA(reinterpret_cast<HWND>(l), BM_GETCHECK, 0, 0) == BST_CHECKED;
          EnableWindow(GetDlgItem(box, kFileId), on);
        });
      },
      [&](HWND box, int) {
        read["printer"] = ChosenText(GetDlgItem(box, kPrinterId), true);
        if (setup) return;
        read["copies"] = TextOf(box, kCopiesId);
        read["from"] = TextOf(box, kFromId);
        read["to"] = TextOf(box, kToId);
        const bool on = SendMessageA(GetDlgItem(box, kToFileId), BM_GETCHECK, 0, 0) == BST_CHECKED;
        // Clearing the check box yields an empty file name even if the disabled edit still holds
        // one, because the record has no separate flag: a file name that is not empty is what
        // means printing to a file.
        read["file"] = on ? TextOf(box, kFileId) : "";
      });
  if (answer != IDOK) return false;
  if (read["to"].empty()) read["to"] = kToEnd;
  if (read["from"].empty()) read["from"] = "1";
  if (!setup && read["copies"].empty()) read["copies"] = "1";
  // An empty value leaves the record's field alone, except for the file: there empty is a real
  // answer, and skipping it would keep printing to the old file after the box was unchecked.
  for (auto& [k, v] : read)
    if (!v.empty() || k == "file") dialog.fields[k] = v;
  return true;
}

// --- Font -------------------------------------------------------------------------------

namespace {

// A sample of a font: the window draws a few letters in the font it was given.
std::map<HWND, HFONT>& Samples() {
  // Maps each sample window to the font it draws with. The map owns the font: ShowSample deletes
  // the one it replaces, and WM_NCDESTROY deletes the last one and removes the entry.
  static std::map<HWND, HFONT> samples;
  return samples;
}

LRESULT SampleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCDESTROY) {
    auto it = Samples().find(hwnd);
    if (it != Samples().end()) {
      DeleteObject(it->second);
      Samples().erase(it);
    }
  }
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r{};
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &r, GetSysColorBrush(COLOR_GRAYTEXT));
  auto it = Samples().find(hwnd);
  // The GUI font stands in until ShowSample has given the window a font. The previous object is
  // selected back before EndPaint, so that the sample's font is not still in use by a device
  // context when it is deleted later.
  HGDIOBJ old = SelectObject(dc, it != Samples().end() ? it->second : GuiFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  DrawTextA(dc, "AaBbYyZz", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
  return 0;
}

void ShowSample(HWND sample, const std::string& face, int points, bool bold, bool italic) {
  HDC dc = GetDC(sample);
  // A point is 1/72 inch, so 12 points at 96 dots per inch give 12 * 96 / 72 = 16 pixels. The
  // clamp keeps a half-typed size usable: an empty edit reads as 0 and is drawn at 1 point, and
  // 999 is drawn at 200.
  int pixels = std::clamp(points, 1, 200) * GetDeviceCaps(dc, LOGPIXELSY) / 72;
  ReleaseDC(sample, dc);
  // A negative height asks for the height of the characters rather than of the whole cell, which
  // is how point sizes are measured.
  HFONT font = CreateFontA(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                           0, face.c_str());
  // For a new window the map adds a null entry, so there is nothing to delete the first time.
  // Being a reference, held stores the new font straight into the map, which then owns it.
  HFONT& held = Samples()[sample];
  if (held) DeleteObject(held);
  held = font;
  InvalidateRect(sample, nullptr, TRUE);
}

}  // namespace

// The face (typed, or chosen from the desktop's families), the style, the
// size in points, and a sample of them. The weight and slant are given back
// only when the style was changed, so a light or semi-bold face stays so.
bool RunFontDialog(CommonDialogRecord& dialog) {
  static constexpr int kFaceId = 1010, kFacesId = 1011, kStylesId = 1012, kSizeId = 1013, kSizesId = 1014, kSampleId = 1015;
  static constexpr int kFaceW = 200, kStyleW = 110, kListH = 140, kSampleH = 60;
  static constexpr int kSizeW = kBoxWidth - kFaceW - kStyleW - 2 * kGap;
  static const std::vector<std::string> kStyles = {"Regular", "Italic", "Bold", "Bold Italic"};
  static const std::vector<std::string> kSizes = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                                  "20", "22", "24", "26", "28", "36", "48", "72"};
  // The window class has to exist before the box is filled, since the sample is created by this
  // class name.
  RegisterOnce("VennoraFontSample", SampleProc, COLOR_WINDOW);
  const int weight = std::atoi(dialog.fields["weight"].c_str());
  // The index into kStyles is built from two parts, 2 for bold and 1 for italic, so weight 700
  // with italic gives 3, "Bold Italic". The order of kStyles must keep to this, as the tests for
  // >= 2 and for an odd index below take it apart again.
  const int style = (weight >= 600 ? 2 : 0) + (dialog.fields["italic"] == "1" ? 1 : 0);
  std::string face = dialog.fields["face"], size = dialog.fields["size"];
  int chosenStyle = style;
  int answer = RunBox(
      GetActiveWindow(), Caption(dialog, "Font"), "", kOkCancel, IDOK, IDCANCEL,
      kLabelHeight + kButtonHeight + kListH + kMargin + kSampleH,
      [&](HWND box, int y) {
        const int x1 = kMargin, x2 = x1 + kFaceW + kGap, x3 = x2 + kStyleW + kGap;
        Child(box, "STATIC", "&Font:", SS_LEFT, x1, y, kFaceW, kLabelHeight, -1);
        Edit(box, face, x1, y + kLabelHeight, kFaceW, kFaceId);
        FillList(List(box, x1, y + kLabelHeight + kButtonHeight, kFaceW, kListH, kFacesId), platform::FontFamilies(), face,
                 false);
        Child(box, "STATIC", "Font st&yle:", SS_LEFT, x2, y, kStyleW, kLabelHeight, -1);
        FillList(List(box, x2, y + kLabelHeight + kButtonHeight, kStyleW, kListH, kStylesId), kStyles,
                 kStyles[static_cast<size_t>(style)], false);
        Child(box, "STATIC", "&Size:", SS_LEFT, x3, y, kSizeW, kLabelHeight, -1);
        Edit(box, size, x3, y + kLabelHeight, kSizeW, kSizeId, ES_NUMBER);
        FillList(List(box, x3, y + kLabelHeight + kButtonHeight, kSizeW, kListH, kSizesId), kSizes, size, false);
        HWND sample = CreateWindowExA(0, "VennoraFontSample", "", WS_CHILD | WS_VISIBLE, x1,
                                      y + kLabelHeight + kButtonHeight + kListH + kMargin, kBoxWidth, kSampleH, box,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSampleId)), nullptr, nullptr);
        // A face not among the families keeps its name in the edit, with no line chosen.
        if (ChosenText(GetDlgItem(box, kFacesId), false) != face) SendMessageA(GetDlgItem(box, kFacesId), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        // FillList falls back to the first line, so a size of 13 would show "8" as chosen; this
        // clears that choice and leaves 13 in the edit alone.
        if (ChosenText(GetDlgItem(box, kSizesId), false) != size) SendMessageA(GetDlgItem(box, kSizesId), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        // Rereads all the controls and redraws the sample. chosenStyle is captured by reference
        // because it belongs to RunFontDialog and is read after the box has closed; box and sample
        // are copied, since they are local to this callback. A list with no choice answers -1,
        // which counts as Regular.
        auto update = [box, sample, &chosenStyle] {
          chosenStyle = static_cast<int>(std::max<LRESULT>(0, SendMessageA(GetDlgItem(box, kStylesId), LB_GETCURSEL, 0, 0)));
          ShowSample(sample, TextOf(box, kFaceId), std::atoi(TextOf(box, kSizeId).c_str()), chosenStyle >= 2,
                     chosenStyle % 2 == 1);
        };
        update();
        SetBoxCommand(box, [box, update](WPARAM w, LPARAM l) {
          const int id = LOWORD(w), code = HIWORD(w);
          // Choosing a face or size only copies the line into its edit. Setting that text raises
          // EN_CHANGE, which reaches the test below and updates the sample, so typing and choosing
          // take the same path.
          if ((id == kFacesId || id == kSizesId) && code == LBN_SELCHANGE) {
            std::string chosen = ChosenText(reinterpret_cast<HWND>(l), false);
            if (!chosen.empty()) SetDlgItemTextA(box, id == kFacesId ? kFaceId : kSizeId, chosen.c_str());
          }
          if ((code == LBN_SELCHANGE && id == kStylesId) || (code == EN_CHANGE && (id == kFaceId || id == kSizeId)))
            update();
        });
      },
      [&](HWND box, int) {
        face = TextOf(box, kFaceId);
        size = TextOf(box, kSizeId);
      });
  if (answer != IDOK) return false;
  if (!face.empty()) dialog.fields["face"] = face;
  // A size that is empty or zero keeps the record's old one.
  if (std::atoi(size.c_str()) > 0) dialog.fields["size"] = size;
  // A face of weight 300 without italic is shown as Regular and keeps its 300 if the style stays
  // there. Choosing Italic instead writes weight 400 and italic 1.
  if (chosenStyle != style) {
    dialog.fields["weight"] = chosenStyle >= 2 ? "700" : "400";
    dialog.fields["italic"] = chosenStyle % 2 == 1 ? "1" : "0";
  }
  return true;
}

// --- Color ------------------------------------------------------------------------------

namespace {

// The state of one colour square; the chosen one is drawn with a double frame.
struct Swatch {
  COLORREF color = 0;
  bool chosen = false;
};

std::map<HWND, Swatch>& Swatches() {
  // Shared by the window procedure and the Color dialog, keyed by window. An entry is made by
  // MakeSwatch and removed at WM_NCDESTROY.
  static std::map<HWND, Swatch> swatches;
  return swatches;
}

// Ids run on without gaps inside a grid, 1100 to 1147 and 1200 to 1215, and an id less the grid's
// first is the square's position. The two ranges must not meet each other or the ids of the
// dialog's other controls.
constexpr int kBasicId = 1100, kBasicCount = 48, kCustomId = 1200, kCustomCount = 16, kSwatchColumns = 8;

// The first id and the count of the grid of squares the id is in (a count
// of 0 for a square in no grid).
std::pair<int, int> GridOf(int id) {
  if (id >= kBasicId && id < kBasicId + kBasicCount) return {kBasicId, kBasicCount};
  if (id >= kCustomId && id < kCustomId + kCustomCount) return {kCustomId, kCustomCount};
  return {id, 0};
}

// The square of a grid the keyboard reaches by Tab: the one last focused.
void MakeTabStop(HWND swatch) {
  // Takes WS_TABSTOP from the other squares of the grid, so that Tab stops once per grid and the
  // arrows do the rest. For a square in no grid the count is 0 and nothing changes.
  const auto [first, count] = GridOf(GetDlgCtrlID(swatch));
  HWND box = GetParent(swatch);
  for (int i = 0; i < count; ++i)
    if (HWND s = GetDlgItem(box, first + i)) {
      const auto style = static_cast<DWORD>(GetWindowLongA(s, GWL_STYLE));
      SetWindowLongA(s, GWL_STYLE, static_cast<LONG>(s == swatch ? style | WS_TABSTOP : style & ~WS_TABSTOP));
    }
}

void PickSwatch(HWND hwnd) {
  // Sent, not posted: the dialog has taken the colour by the time this returns. Enter relies on
  // that, as it ends the dialog right afterwards.
  SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

// A square of one colour; a click on it, or Space or Enter while it has the
// keyboard, tells its parent (BN_CLICKED). In a grid, the arrows move among
// the squares and the one with the keyboard shows a focus ring.
LRESULT SwatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  constexpr LRESULT kWantArrows = 0x0001, kWantMessage = 0x0004;  // DLGC_WANTARROWS, DLGC_WANTMESSAGE
  switch (msg) {
    case WM_NCDESTROY: Swatches().erase(hwnd); break;
    // Claims the arrows for a square in a grid, or the dialog would use them to move between
    // controls. Enter is claimed only when it is the key being asked about, so Tab and Escape
    // still go to the dialog.
    case WM_GETDLGCODE: return GridOf(GetDlgCtrlID(hwnd)).second ? kWantArrows | (wParam == VK_RETURN ? kWantMessage : 0) : 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
      // The preview patch is in no grid, so a click does not give it the keyboard. It still
      // reports the click, which the dialog's handler ignores for the same reason.
      if (GridOf(GetDlgCtrlID(hwnd)).second) {
        MakeTabStop(hwnd);
        SetFocus(hwnd);
      }
      PickSwatch(hwnd);
      return 0;
    case WM_KEYDOWN: {
      const auto [first, count] = GridOf(GetDlgCtrlID(hwnd));
      if (!count) break;
      const int at = GetDlgCtrlID(hwnd) - first;
      int to = at;
      // Moves stop at the edges and do not wrap. With 48 squares in rows of 8, Right from 7 stays
      // since 7 % 8 is the last column, Down from 5 goes to 13, and Down from 40 stays since 48 is
      // past the end.
      if (wParam == VK_LEFT && at % kSwatchColumns > 0) to = at - 1;
      if (wParam == VK_RIGHT && at % kSwatchColumns < kSwatchColumns - 1 && at + 1 < count) to = at + 1;
      if (wParam == VK_UP && at >= kSwatchColumns) to = at - kSwatchColumns;
      if (wParam == VK_DOWN && at + kSwatchColumns < count) to = at + kSwatchColumns;
      if (to != at)
        if (HWND next = GetDlgItem(GetParent(hwnd), first + to)) {
          MakeTabStop(next);
          SetFocus(next);
        }
      if (wParam == VK_SPACE || wParam == VK_RETURN) PickSwatch(hwnd);
      // Enter also ends the dialog with the colour picked, as it does from the other controls.
      if (wParam == VK_RETURN)
        SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(GetParent(hwnd), IDOK)));
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r{};
      GetClientRect(hwnd, &r);
      const Swatch& s = Swatches()[hwnd];
      HBRUSH fill = CreateSolidBrush(s.color);
      FillRect(dc, &r, fill);
      DeleteObject(fill);
      FrameRect(dc, &r, GetSysColorBrush(COLOR_GRAYTEXT));
      // A dark frame with a light one inside it, so that the mark stands out against both light
      // and dark colours.
      if (s.chosen) {
        RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWTEXT));
        FrameRect(dc, &in, GetSysColorBrush(COLOR_WINDOW));
      }
      // The focus is shown inside the frame.
      if (GetFocus() == hwnd) {
        RECT ring{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        DrawFocusRect(dc, &ring);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The first square of a grid is its tab stop until another one is focused.
HWND MakeSwatch(HWND box, COLORREF color, int x, int y, int w, int h, int id) {
  const DWORD stop = id == kBasicId || id == kCustomId ? WS_TABSTOP | WS_GROUP : 0;
  HWND s = CreateWindowExA(0, "VennoraColorSwatch", "", WS_CHILD | WS_VISIBLE | stop, x, y, w, h, box,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  Swatches()[s].color = color;
  return s;
}

void SetSwatch(HWND swatch, COLORREF color, bool chosen) {
  Swatch& s = Swatches()[swatch];
  s.color = color;
  s.chosen = chosen;
  InvalidateRect(swatch, nullptr, TRUE);
}

// The basic colours, eight to a row.
constexpr std::array<COLORREF, 48> kBasicColors = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 64, 64),    RGB(255, 255, 255)};

}  // namespace

// The basic colours and the sixteen custom ones to click, the colour as
// red, green and blue (0-255) to type, a patch of it, and a button that
// puts it among the custom colours.
bool RunColorDialog(CommonDialogRecord& dialog) {
  static constexpr int kPreviewId = 1300, kRedId = 1301, kGreenId = 1302, kBlueId = 1303, kAddId = 1304;
  static constexpr int kCell = 22, kStep = kCell + 4, kGridW = 8 * kStep;
  RegisterOnce("VennoraColorSwatch", SwatchProc, COLOR_BTNFACE);
  // The field holds the colour as a decimal number with red in the lowest byte, so 255 is pure
  // red. The mask drops what lies above the three colour bytes, and an empty field reads as 0,
  // black.
  COLORREF color = static_cast<COLORREF>(std::strtoul(dialog.fields["color"].c_str(), nullptr, 10)) & 0xFFFFFF;
  std::array<COLORREF, 16> custom{};
  for (int i = 0; i < 16; ++i)
    custom[static_cast<size_t>(i)] =
        static_cast<COLORREF>(std::strtoul(dialog.fields["custom" + std::to_string(i)].c_str(), nullptr, 10)) & 0xFFFFFF;
  // The custom square the Add button fills next. It starts at the first square each time the
  // dialog runs and goes round after the sixteenth, overwriting the oldest addition.
  int nextCustom = 0;
  // The colour typed as its three parts, each kept to 0-255.
  auto typed = [](HWND box) {
    // An empty part counts as 0 and 300 as 255, so the colour can be computed at every keystroke.
    auto part = [box](int id) { return std::clamp(std::atoi(TextOf(box, id).c_str()), 0, 255); };
    return RGB(part(kRedId), part(kGreenId), part(kBlueId));
  };
  int answer = RunBox(
      GetActiveWindow(), Caption(dialog, "Color"), "", kOkCancel, IDOK, IDCANCEL, 2 * kLabelHeight + 8 * kStep,
      [&](HWND box, int y) {
        // The colour's parts come first: the keyboard starts in Red, then goes to the squares.
        const int x = kMargin + kGridW + 2 * kMargin, w = kBoxWidth - kGridW - 2 * kMargin;
        HWND preview = MakeSwatch(box, color, x, y + kLabelHeight, w, 60, kPreviewId);
        int row = y + kLabelHeight + 60 + kMargin;
        const std::array<std::pair<const char*, int>, 3> parts = {
            {{"&Red:", kRedId}, {"&Green:", kGreenId}, {"&Blue:", kBlueId}}};
        const std::array<int, 3> values = {GetRValue(color), GetGValue(color), GetBValue(color)};
        for (size_t i = 0; i < parts.size(); ++i, row += kRow) {
          Label(box, parts[i].first, x, row, 60);
          Edit(box, std::to_string(values[i]), x + 60, row, 60, parts[i].second, ES_NUMBER);
        }
        Child(box, "BUTTON", "&Add to Custom Colors", WS_TABSTOP | BS_PUSHBUTTON, x, row, w, kButtonHeight, kAddId);
        Child(box, "STATIC", "Basic colors:", SS_LEFT, kMargin, y, kGridW, kLabelHeight, -1);
        // Position i is placed at column i % 8 and row i / 8, so square 10 is in column 2 of row
        // 1. The arrow keys count on this same layout through kSwatchColumns.
        for (int i = 0; i < kBasicCount; ++i)
          MakeSwatch(box, kBasicColors[static_cast<size_t>(i)], kMargin + (i % 8) * kStep,
                     y + kLabelHeight + (i / 8) * kStep, kCell, kCell, kBasicId + i);
        // Below the basic colours' label and their six rows comes the custom label, then two more
        // rows; together they fill the height of two labels and eight steps asked for above.
        const int customTop = y + 2 * kLabelHeight + 6 * kStep;
        Child(box, "STATIC", "Custom colors:", SS_LEFT, kMargin, customTop - kLabelHeight, kGridW, kLabelHeight, -1);
        for (int i = 0; i < kCustomCount; ++i)
          MakeSwatch(box, custom[static_cast<size_t>(i)], kMargin + (i % 8) * kStep, customTop + (i / 8) * kStep, kCell,
                     kCell, kCustomId + i);
        // The colour, the custom colours and the counter are reached by reference, as they live in
        // RunColorDialog until the box has ended. The box and the preview are copied because they
        // end with this callback.
        SetBoxCommand(box, [&, box, preview](WPARAM w, LPARAM) {
          const int id = LOWORD(w), code = HIWORD(w);
          if (code == EN_CHANGE && (id == kRedId || id == kGreenId || id == kBlueId)) {
            color = typed(box);
            SetSwatch(preview, color, false);
          } else if (code == BN_CLICKED && GridOf(id).second) {
            // Removes the mark from the square chosen before, in either grid. SetSwatch only
            // touches entries that exist here, so the map does not grow while it is being walked.
            for (auto& [hwnd, s] : Swatches())
              if (GetParent(hwnd) == box && s.chosen) SetSwatch(hwnd, s.color, false);
            HWND clicked = GetDlgItem(box, id);
            COLORREF c = Swatches()[clicked].color;
            SetSwatch(clicked, c, true);
            // Each of the three edits raises EN_CHANGE as it is set, and the branch above
            // recomputes the colour. Going from black to (255, 128, 64) it passes through (255, 0,
            // 0) and (255, 128, 0) before it ends at the colour clicked.
            SetDlgItemInt(box, kRedId, GetRValue(c), FALSE);
            SetDlgItemInt(box, kGreenId, GetGValue(c), FALSE);
            SetDlgItemInt(box, kBlueId, GetBValue(c), FALSE);
          } else if (code == BN_CLICKED && id == kAddId) {
            const int slot = nextCustom++ % 16;
            custom[static_cast<size_t>(slot)] = color;
            SetSwatch(GetDlgItem(box, kCustomId + slot), color, false);
          }
        });
      },
      [&](HWND box, int) { color = typed(box); });
  if (answer != IDOK) return false;
  dialog.fields["color"] = std::to_string(color);
  // The custom colours are written back only after OK, so Cancel also drops the ones added in this
  // run.
  for (int i = 0; i < 16; ++i) dialog.fields["custom" + std::to_string(i)] = std::to_string(custom[static_cast<size_t>(i)]);
  return true;
}

// --- New: the type of document ------------------------------------------------------------

// The document types offered, the one given chosen; a double click chooses and ends.
bool RunNewTypeDialog(CommonDialogRecord& dialog) {
  static constexpr int kTypesId = 1400;
  const std::vector<std::string> types = Lines(dialog.fields["types"]);
  std::string chosen;
  int answer = RunBox(
      GetActiveWindow(), Caption(dialog, "New"), "Document type:", kOkCancel, IDOK, IDCANCEL, 140 + kMargin,
      [&](HWND box, int y) {
        FillList(List(box, kMargin, y, kBoxWidth, 140, kTypesId), types, dialog.fields["type"], false);
        SetBoxCommand(box, [box](WPARAM w, LPARAM) {
          // Posted rather than sent, so that the list finishes handling the double click before
          // the box acts on OK.
          if (LOWORD(w) == kTypesId && HIWORD(w) == LBN_DBLCLK) PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
      },
      [&](HWND box, int) { chosen = ChosenText(GetDlgItem(box, kTypesId), false); });
  // OK with no line chosen, as with an empty list of types, counts as a cancel and leaves the
  // record's type unchanged.
  if (answer != IDOK || chosen.empty()) return false;
  dialog.fields["type"] = chosen;
  return true;
}

}  // namespace platform::display
