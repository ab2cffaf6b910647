// The toolbar and status-bar controls: "ToolbarWindow32" and
// "msctls_statusbar32".
//
// A toolbar holds a row (or rows) of buttons, each an image from the
// toolbar's bitmap strip, a command id, a state (TBSTATE_) and a style
// (TBSTYLE_); separators are gaps as wide as their image index (8 pixels
// when 0). A click on an enabled button sends WM_COMMAND (id, BN_CLICKED,
// the toolbar) to the parent; a check button toggles first. Buttons are laid
// out left to right from the top-left corner; a button with TBSTATE_WRAP
// ends its row. The bitmap's light grey (192, 192, 192) shows as the button
// face; a disabled button draws its image embossed.
//
// A status bar holds parts, each ending at a right edge given by SB_SETPARTS
// (-1 reaches the right side); SB_SETTEXT sets a part's text with its border
// (SBT_NOBORDERS, SBT_POPOUT); a tab in the text centres what follows, two
// tabs put it on the right. SB_SIMPLE shows one part across the bar (index
// SB_SIMPLEID) keeping the parts for later.
//
// Both paint flat through the device context.
#pragma once

#include "platform/core/winuser.h"

constexpr const char* TOOLBARCLASSNAMEA = "ToolbarWindow32";
constexpr const char* STATUSCLASSNAMEA = "msctls_statusbar32";

// Common styles of bars.
constexpr DWORD CCS_TOP = 0x0001;
constexpr DWORD CCS_NOMOVEY = 0x0002;
constexpr DWORD CCS_BOTTOM = 0x0003;
constexpr DWORD CCS_NORESIZE = 0x0004;
constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
constexpr DWORD CCS_ADJUSTABLE = 0x0020;
constexpr DWORD CCS_NODIVIDER = 0x0040;
constexpr DWORD CCS_VERT = 0x0080;

// Toolbar window styles.
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
constexpr DWORD TBSTYLE_ALTDRAG = 0x0400;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;

// Button styles.
constexpr BYTE TBSTYLE_BUTTON = 0x00;
constexpr BYTE TBSTYLE_SEP = 0x01;
constexpr BYTE TBSTYLE_CHECK = 0x02;
constexpr BYTE TBSTYLE_GROUP = 0x04;
constexpr BYTE TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
constexpr BYTE TBSTYLE_DROPDOWN = 0x08;
constexpr BYTE TBSTYLE_AUTOSIZE = 0x10;

// Button states.
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTATE_WRAP = 0x20;

// A button. On 64 bits the reserved bytes pad dwData to its alignment.
struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];
  DWORD_PTR dwData;
  INT_PTR iString;
};

// TB_ADDBITMAP's lParam: hInst null and nID the bitmap's handle, which stays
// the caller's and must live as long as the toolbar shows it (resource
// bitmaps are loaded by the caller, as CToolBar does).
struct TBADDBITMAP {
  HINSTANCE hInst;
  UINT_PTR nID;
};

// TB_REPLACEBITMAP's lParam: the strip of bitmap nIDOld shows bitmap nIDNew
// (handles, both instances null) with nButtons images.
struct TBREPLACEBITMAP {
  HINSTANCE hInstOld;
  UINT_PTR nIDOld;
  HINSTANCE hInstNew;
  UINT_PTR nIDNew;
  int nButtons;
};

struct TBBUTTONINFOA {
  UINT cbSize;
  DWORD dwMask;
  int idCommand;
  int iImage;
  BYTE fsState;
  BYTE fsStyle;
  WORD cx;
  DWORD_PTR lParam;
  LPSTR pszText;
  int cchText;
};
constexpr DWORD TBIF_IMAGE = 0x00000001;
constexpr DWORD TBIF_TEXT = 0x00000002;
constexpr DWORD TBIF_STATE = 0x00000004;
constexpr DWORD TBIF_STYLE = 0x00000008;
constexpr DWORD TBIF_LPARAM = 0x00000010;
constexpr DWORD TBIF_COMMAND = 0x00000020;
constexpr DWORD TBIF_SIZE = 0x00000040;
constexpr DWORD TBIF_BYINDEX = 0x80000000;

// Toolbar messages. Buttons are named by command id (wParam) unless said.
constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;      // (id, MAKELONG(enable, 0))
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;       // (id, MAKELONG(check, 0))
constexpr UINT TB_PRESSBUTTON = WM_USER + 3;       // (id, MAKELONG(press, 0))
constexpr UINT TB_HIDEBUTTON = WM_USER + 4;        // (id, MAKELONG(hide, 0))
constexpr UINT TB_INDETERMINATE = WM_USER + 5;     // (id, MAKELONG(on, 0))
constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;   // (id) non-zero when enabled
constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;  // (id)
constexpr UINT TB_ISBUTTONPRESSED = WM_USER + 11;  // (id)
constexpr UINT TB_ISBUTTONHIDDEN = WM_USER + 12;   // (id)
constexpr UINT TB_ISBUTTONINDETERMINATE = WM_USER + 13;
constexpr UINT TB_SETSTATE = WM_USER + 17;         // (id, MAKELONG(state, 0))
constexpr UINT TB_GETSTATE = WM_USER + 18;         // (id) the state, or -1
constexpr UINT TB_ADDBITMAP = WM_USER + 19;        // (image count, TBADDBITMAP*) index of its first image
constexpr UINT TB_ADDBUTTONSA = WM_USER + 20;      // (count, TBBUTTON*)
constexpr UINT TB_INSERTBUTTONA = WM_USER + 21;    // (index, TBBUTTON*)
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;     // (index)
constexpr UINT TB_GETBUTTON = WM_USER + 23;        // (index, TBBUTTON*)
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;   // (id) index or -1
constexpr UINT TB_GETITEMRECT = WM_USER + 29;      // (index, RECT*)
constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30; // (sizeof(TBBUTTON))
constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;    // (0, MAKELONG(cx, cy))
constexpr UINT TB_SETBITMAPSIZE = WM_USER + 32;    // (0, MAKELONG(cx, cy))
constexpr UINT TB_AUTOSIZE = WM_USER + 33;
constexpr UINT TB_GETTOOLTIPS = WM_USER + 35;
constexpr UINT TB_SETTOOLTIPS = WM_USER + 36;      // (tooltip window)
constexpr UINT TB_SETROWS = WM_USER + 39;          // (MAKEWPARAM(rows, larger), RECT* out)
constexpr UINT TB_GETROWS = WM_USER + 40;
constexpr UINT TB_SETCMDID = WM_USER + 42;         // (index, id)
constexpr UINT TB_GETBITMAP = WM_USER + 44;        // (id) image index
constexpr UINT TB_REPLACEBITMAP = WM_USER + 46;    // (0, TBREPLACEBITMAP*)
constexpr UINT TB_SETINDENT = WM_USER + 47;
constexpr UINT TB_GETRECT = WM_USER + 51;          // (id, RECT*)
constexpr UINT TB_SETSTYLE = WM_USER + 56;
constexpr UINT TB_GETSTYLE = WM_USER + 57;
constexpr UINT TB_GETBUTTONSIZE = WM_USER + 58;    // MAKELONG(cx, cy)
constexpr UINT TB_GETBUTTONINFOA = WM_USER + 65;   // (id or index with TBIF_BYINDEX, TBBUTTONINFOA*)
constexpr UINT TB_SETBUTTONINFOA = WM_USER + 66;
constexpr UINT TB_HITTEST = WM_USER + 69;          // (0, POINT*) index, or negative (below)
constexpr UINT TB_GETMAXSIZE = WM_USER + 83;       // (0, SIZE*) the size of all buttons

constexpr UINT TB_ADDSTRINGA = WM_USER + 28;       // (0, "one\0two\0\0") or (instance, string id): first index
constexpr UINT TB_GETBUTTONTEXTA = WM_USER + 45;   // (id, buffer or null) the length, or -1
constexpr UINT TB_GETHOTITEM = WM_USER + 71;       // the hot button's index, or -1
constexpr UINT TB_SETHOTITEM = WM_USER + 72;       // (index or -1) the one before

// Text labels: a button's iString is the index of a string added by
// TB_ADDSTRINGA (a pointer to text is copied in as one). Labelled buttons
// show their text below the image, or at its right with TBSTYLE_LIST, and
// all grow to the widest label.
//
// Hot tracking (TBSTYLE_FLAT): the enabled button under the pointer is
// raised; each change is told first by TBN_HOTITEMCHANGE, which the parent
// may refuse by answering non-zero; leaving the toolbar clears it.
//
// Tooltips (TBSTYLE_TOOLTIPS): the toolbar makes a tooltip control with a
// tool for each button (uId its command id), relays the mouse to it, and
// passes TTN_NEEDTEXT on to its owner.
constexpr UINT TBN_FIRST = 0U - 700U;
constexpr UINT TBN_HOTITEMCHANGE = TBN_FIRST - 13;
constexpr DWORD HICF_MOUSE = 0x00000001;
constexpr DWORD HICF_ARROWKEYS = 0x00000002;
constexpr DWORD HICF_LEAVING = 0x00000020;
struct NMTBHOTITEM {
  NMHDR hdr;
  int idOld;
  int idNew;
  DWORD dwFlags;
};

// TB_HITTEST: a point on a button (not a separator) gives its index; a point
// on a separator or beside every button gives -1 - the index of that
// separator or of the nearest button (so -1 with no buttons).

// Status-bar messages.
constexpr UINT SB_SETTEXTA = WM_USER + 1;       // (part | SBT_ flags, text)
constexpr UINT SB_GETTEXTA = WM_USER + 2;       // (part, buffer) MAKELONG(length, SBT_ flags)
constexpr UINT SB_GETTEXTLENGTHA = WM_USER + 3; // (part) MAKELONG(length, SBT_ flags)
constexpr UINT SB_SETPARTS = WM_USER + 4;       // (count, int* right edges) at most 256 parts
constexpr UINT SB_GETPARTS = WM_USER + 6;       // (count, int* out) the number of parts
constexpr UINT SB_GETBORDERS = WM_USER + 7;     // (0, int[3] out)
constexpr UINT SB_SETMINHEIGHT = WM_USER + 8;
constexpr UINT SB_SIMPLE = WM_USER + 9;         // (simple)
constexpr UINT SB_GETRECT = WM_USER + 10;       // (part, RECT*)
constexpr UINT SB_ISSIMPLE = WM_USER + 14;
constexpr UINT SB_SIMPLEID = 0xFF;
constexpr WORD SBT_NOBORDERS = 0x0100;
constexpr WORD SBT_POPOUT = 0x0200;
constexpr DWORD SBARS_SIZEGRIP = 0x0100;

namespace platform {

// Registers "ToolbarWindow32" and "msctls_statusbar32" once.
void RegisterBarControlClasses();

}  // namespace platform
