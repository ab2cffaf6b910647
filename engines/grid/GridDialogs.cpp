// The grid window's own dialogs (Go To, Sort, Insert and Delete Cells,
// Column and Row Titles, Print): dialog windows made from templates built
// here, run modally through the dialog manager. Each dialog edits named
// fields as texts: edit boxes hold a field's text, a check box "1" or "0",
// and the checked one of a group of radio buttons gives its field its value.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engines/grid/GridWindowState.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"

namespace gridwnd {
namespace {

// Runs the grid's small modal dialogs from a table of layouts. RunGridDialog finds the layout for
// the record's kind, has MakeTemplate turn it into a dialog template, registers that and starts
// the dialog. DialogProc fills the controls from the record's fields when the window opens and
// writes them back on OK. The two share a Running record on RunGridDialog's stack, which stays
// valid because the modal call returns after the dialog has ended.
enum class Kind { kEdit, kCheck, kRadio };

// Radio buttons that share a field name form one choice, each with its own value; the other kinds
// leave the value null, since just the radio branches read it.
struct Control {
  const char* field;
  int id;
  Kind kind;
  const char* label;
  const char* value;  // a radio button's value
};

struct GridDialogLayout {
  const char* kind;      // the record kind the window stands for
  const char* resource;  // the template's name
  // Table order is both the order from top to bottom and the tab order.
  std::vector<Control> controls;
};

// Built on the first call and kept, so references and pointers to a layout stay valid. Insert and
// delete use the same ids and the same field, and differ in labels and values.
const std::vector<GridDialogLayout>& Layouts() {
  static const std::vector<GridDialogLayout> layouts = {
      {"gridgoto",
       "GRIDGOTO",
       {{"column", GRIDDLG_GOTO_COLUMN, Kind::kEdit, "&Column:", nullptr},
        {"row", GRIDDLG_GOTO_ROW, Kind::kEdit, "&Row:", nullptr}}},
      {"gridsort",
       "GRIDSORT",
       {{"key", GRIDDLG_SORT_KEY, Kind::kEdit, "Sort by &column:", nullptr},
        {"descending", GRIDDLG_SORT_DESCENDING, Kind::kCheck, "&Descending", nullptr}}},
      {"gridinsert",
       "GRIDINSERT",
       {{"shift", GRIDDLG_SHIFT_VERTICAL, Kind::kRadio, "Shift cells &down", "down"},
        {"shift", GRIDDLG_SHIFT_HORIZONTAL, Kind::kRadio, "Shift cells &right", "right"},
        {"shift", GRIDDLG_SHIFT_ROWS, Kind::kRadio, "Entire ro&w", "rows"},
        {"shift", GRIDDLG_SHIFT_COLUMNS, Kind::kRadio, "Entire &column", "columns"}}},
      {"griddelete",
       "GRIDDELETE",
       {{"shift", GRIDDLG_SHIFT_VERTICAL, Kind::kRadio, "Shift cells &up", "up"},
        {"shift", GRIDDLG_SHIFT_HORIZONTAL, Kind::kRadio, "Shift cells &left", "left"},
        {"shift", GRIDDLG_SHIFT_ROWS, Kind::kRadio, "Entire &row", "rows"},
        {"shift", GRIDDLG_SHIFT_COLUMNS, Kind::kRadio, "Entire &column", "columns"}}},
      {"gridtitles",
       "GRIDTITLES",
       {{"column title", GRIDDLG_TITLE_COLUMN, Kind::kEdit, "&Column title:", nullptr},
        {"row title", GRIDDLG_TITLE_ROW, Kind::kEdit, "&Row title:", nullptr}}},
      {"gridprint",
       "GRIDPRINT",
       {{"selection", GRIDDLG_PRINT_ALL, Kind::kRadio, "&All of the worksheet", "0"},
        {"selection", GRIDDLG_PRINT_SELECTION, Kind::kRadio, "The &selection", "1"}}},
  };
  return layouts;
}

// The template of a dialog: its controls one under the other, OK and Cancel
// on the right.
platform::DialogTemplate MakeTemplate(const GridDialogLayout& layout, const std::string& caption) {
  platform::DialogTemplate t;
  t.caption = caption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.cx = 210;
  short y = 7;
  // One flag for the whole template: it suits layouts with at most one radio group, as a second
  // group would be joined to the first.
  bool firstRadio = true;
  for (const Control& c : layout.controls) {
    using Item = platform::DialogTemplate::Item;
    switch (c.kind) {
      case Kind::kEdit:
        // The label comes just before its edit box so that its & key leads there.
        t.items.push_back(Item{"Static", c.label, -1, WS_CHILD | WS_VISIBLE, 0, 7, static_cast<short>(y + 2), 70, 8});
        t.items.push_back(Item{"Edit", "", c.id, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 80,
                               y, 60, 12});
        y += 18;
        break;
      case Kind::kCheck:
        t.items.push_back(
            Item{"Button", c.label, c.id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, y, 130, 10});
        y += 14;
        break;
      case Kind::kRadio:
        // WS_GROUP on the first button opens the group within which checking one button clears the
        // others.
        t.items.push_back(Item{"Button", c.label, c.id,
                               WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (firstRadio ? WS_GROUP | WS_TABSTOP : 0u),
                               0, 7, y, 130, 10});
        firstRadio = false;
        y += 14;
        break;
    }
  }
  // WS_GROUP here also ends a radio group placed above, which otherwise would run on into the
  // buttons.
  t.items.push_back(platform::DialogTemplate::Item{
      "Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 150, 7, 50, 14});
  t.items.push_back(platform::DialogTemplate::Item{"Button", "Cancel", IDCANCEL,
                                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 150, 25, 50, 14});
  // At least 46 units, as Cancel ends at 39. Two edit boxes bring y to 43 and the height to 47;
  // two radio buttons bring it to 35, so 46 applies.
  t.cy = static_cast<short>(std::max<int>(y + 4, 46));
  return t;
}

struct Running {
  const GridDialogLayout* layout;
  std::map<std::string, std::string>* fields;
};

// Over the owner's top-level window (the screen without one), kept on the
// screen, as the program's other dialogs are placed.
void CentreOverOwner(HWND dialog) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  RECT over{0, 0, screenW, screenH};
  if (HWND owner = GetWindow(dialog, GW_OWNER)) GetWindowRect(GetAncestor(owner, GA_ROOT), &over);
  RECT box{};
  GetWindowRect(dialog, &box);
  const int w = box.right - box.left, h = box.bottom - box.top;
  // With a 1024-wide screen, an owner from 900 to 1100 and a dialog 300 wide, the centred 850 is
  // pulled back to 724. The inner max keeps the upper limit from falling below 0, which std::clamp
  // does not allow; a dialog wider than the screen starts at 0.
  const int x = std::clamp<int>(over.left + (over.right - over.left - w) / 2, 0, std::max(0, screenW - w));
  const int y = std::clamp<int>(over.top + (over.bottom - over.top - h) / 2, 0, std::max(0, screenH - h));
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* run = reinterpret_cast<Running*>(lParam);
      // Kept with the window because lParam means something else in later messages, and the OK
      // branch needs the record again.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      for (const Control& c : run->layout->controls) {
        // Indexing the map adds an empty text for a missing field, which shows as an empty edit
        // box, a cleared check box or a group with no button checked.
        const std::string& value = (*run->fields)[c.field];
        if (c.kind == Kind::kEdit) SetDlgItemTextA(dialog, c.id, value.c_str());
        else if (c.kind == Kind::kCheck) CheckDlgButton(dialog, c.id, value == "1" ? BST_CHECKED : BST_UNCHECKED);
        else CheckDlgButton(dialog, c.id, value == c.value ? BST_CHECKED : BST_UNCHECKED);
      }
      CentreOverOwner(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // A field taking the focus has its text selected, so that typing
      // replaces the number shown rather than adding to it.
      if (HIWORD(wParam) == EN_SETFOCUS && lParam) {
        SendMessageA(reinterpret_cast<HWND>(lParam), EM_SETSEL, 0, -1);
        return TRUE;
      }
      if (id == IDOK) {
        auto* run = reinterpret_cast<Running*>(GetWindowLongPtrA(dialog, DWLP_USER));
        // A radio button writes its value just when checked, so with none checked the field keeps
        // its earlier text.
        for (const Control& c : run->layout->controls) {
          if (c.kind == Kind::kEdit) {
            // Longer input is cut to this size, terminator included.
            char text[GRID_TITLE_CHARS] = {};
            GetDlgItemTextA(dialog, c.id, text, sizeof text);
            (*run->fields)[c.field] = text;
          } else if (c.kind == Kind::kCheck) {
            (*run->fields)[c.field] = IsDlgButtonChecked(dialog, c.id) == BST_CHECKED ? "1" : "0";
          } else if (IsDlgButtonChecked(dialog, c.id) == BST_CHECKED) {
            (*run->fields)[c.field] = c.value;
          }
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Esc and the window's close button arrive here too; the edits are dropped.
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

bool RunGridDialog(HWND owner, platform::CommonDialogRecord& box) {
  for (const GridDialogLayout& layout : Layouts()) {
    if (box.kind != layout.kind) continue;
    HINSTANCE module = GetModuleHandleA(nullptr);
    // Made anew at each run because the caption comes from the record, and registered before
    // DialogBoxParamA looks it up by the same module and name.
    platform::AddDialog(module, layout.resource, MakeTemplate(layout, box.title));
    Running run{&layout, &box.fields};
    // Anything but IDOK counts as not accepted, including the -1 returned when the dialog could
    // not be created.
    box.ok = DialogBoxParamA(module, layout.resource, owner, &DialogProc, reinterpret_cast<LPARAM>(&run)) == IDOK;
    return box.ok;
  }
  // A kind without a layout opens no window and leaves the fields untouched.
  box.ok = false;
  return false;
}

}  // namespace gridwnd
