// The Graph Wizard pages' dialog templates, registered with the program's
// module on first use.
#include <utility>

#include "platform/core/resources.h"
#include "platform/core/winuser.h"

namespace {

using Item = platform::DialogTemplate::Item;

// Builds five dialog templates in memory and registers each with the given module under an integer
// id, 7301 to 7305. RegisterGraphWizardResources lists the controls page by page, and AddPage
// wraps each list in a child-window template of one shared size. Control ids follow their page, so
// page 7302 holds 7321 to 7325, while labels with a fixed text carry -1.
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
constexpr DWORD kList = WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY;
// The height given to a drop-down list counts its opened list, so a combo box 100 high may overlap
// the controls below it in the template without covering them while closed.
constexpr DWORD kDropList = WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kPicture = WS_VISIBLE | 0x000D;  // a static its page draws
constexpr DWORD kEdit = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

void AddPage(HINSTANCE module, int id, const char* caption, std::vector<Item> items) {
  platform::DialogTemplate d;
  d.caption = caption;
  d.style = WS_CHILD;
  d.cx = 260;
  d.cy = 150;
  d.items = std::move(items);
  platform::AddDialog(module, MAKEINTRESOURCEA(id), std::move(d));
}

}  // namespace

// Item order matters as well as position: a label's & key moves the focus to the next control that
// can take it, so each such label stands directly before its list, combo box or edit box.
void RegisterGraphWizardResources(HINSTANCE module) {
  AddPage(module, 7301, "Graph Type",
          {{"Static", "&Graph type:", -1, kLabel, 0, 7, 7, 110, 8},
           {"ListBox", "", 7311, kList, 0, 7, 18, 110, 124},
           {"Static", "&Style:", -1, kLabel, 0, 124, 7, 128, 8},
           {"ListBox", "", 7312, kList, 0, 124, 18, 128, 54},
           {"Static", "", 7314, kPicture, 0, 124, 75, 128, 46},
           {"Static", "", 7313, kLabel, 0, 124, 124, 128, 20}});
  // The format list alone adds WS_HSCROLL; a list box shows that bar once its horizontal extent is
  // set wider than the box.
  AddPage(module, 7302, "Data Format",
          {{"Static", "&Data format:", -1, kLabel, 0, 7, 7, 120, 8},
           {"ListBox", "", 7321, kList | WS_HSCROLL, 0, 7, 18, 120, 124},
           {"Static", "S&ymbol values:", -1, kLabel, 0, 134, 7, 118, 8},
           {"ComboBox", "", 7322, kDropList, 0, 134, 18, 118, 100},
           {"Static", "Error bar &1:", -1, kLabel, 0, 134, 40, 118, 8},
           {"ComboBox", "", 7323, kDropList, 0, 134, 51, 118, 100},
           {"Static", "Error bar &2:", -1, kLabel, 0, 134, 73, 118, 8},
           {"ComboBox", "", 7324, kDropList, 0, 134, 84, 118, 100},
           {"Static", "", 7325, kPicture, 0, 134, 100, 118, 46}});
  AddPage(module, 7303, "Columns",
          {{"Static", "", 7331, kLabel, 0, 7, 7, 246, 8},
           {"ListBox", "", 7332, kList, 0, 7, 18, 150, 100},
           // The keys go as the page reads: the list and the buttons beside
           // it, then the column combo box and Add under them.
           {"Button", "&Remove", 7335, kButton, 0, 164, 18, 88, 14},
           {"Button", "Pick &Selection", 7336, kButton, 0, 164, 36, 88, 14},
           {"Button", "&New Plot", 7337, kButton, 0, 164, 54, 88, 14},
           {"Static", "", 7338, kLabel, 0, 7, 122, 150, 8},
           {"ComboBox", "", 7333, kDropList, 0, 7, 132, 150, 100},
           {"Button", "&Add", 7334, kButton, 0, 164, 132, 88, 14}});
  // Keys must stay distinct within a page, hence the t of Start.
  AddPage(module, 7304, "Angular Units",
          {{"Static", "&Units:", -1, kLabel, 0, 7, 7, 80, 8},
           {"ComboBox", "", 7341, kDropList, 0, 7, 18, 120, 100},
           {"Static", "S&tart:", -1, kLabel, 0, 7, 40, 40, 8},
           {"Edit", "", 7342, kEdit, 0, 50, 38, 77, 12},
           {"Static", "&End:", -1, kLabel, 0, 7, 58, 40, 8},
           {"Edit", "", 7343, kEdit, 0, 50, 56, 77, 12}});
  AddPage(module, 7305, "Gallery",
          {{"Static", "Graph st&yles of the gallery:", -1, kLabel, 0, 7, 7, 246, 8},
           {"ListBox", "", 7351, kList, 0, 7, 18, 246, 124}});
}
