// The geometry of a window's non-client area, worked out in one place for
// WM_NCCALCSIZE, WM_NCHITTEST, the mouse and keyboard on the frame and the
// drawing of the frame (platform/gdi).
//
// The look is a flat one: a light caption bar with the title at the left and
// flat minimise, maximise and close buttons at the right, a one-unit border
// (three for a sizable frame), a menu bar of text items, and thin scroll bars
// with arrow buttons at both ends. Every size is in window units.
#pragma once

#include <string>
#include <vector>

#include "platform/core/winuser.h"

namespace platform {

struct NonClientMetrics {
  int caption = 30;        // a caption bar's height
  int smallCaption = 24;   // a child frame's or tool window's
  int border = 1;          // WS_BORDER, WS_DLGFRAME
  int sizingBorder = 3;    // WS_THICKFRAME
  int clientEdge = 1;      // WS_EX_CLIENTEDGE
  int menuBar = 24;
  int menuItemPadding = 8;  // on each side of a menu bar item's text
  int scrollBar = 14;
  int minThumb = 14;
};
const NonClientMetrics& Metrics();

struct MenuBarItem {
  RECT rect;      // window coordinates
  int position;   // in the menu bar
};

// The parts of a scroll bar: the arrow buttons at its ends, the track
// between them and the thumb on it (empty when the bar cannot scroll).
struct ScrollBarParts {
  RECT bar, lineUp, lineDown, track, thumb;
};
ScrollBarParts LayoutScrollBar(const RECT& bar, bool vertical, const SCROLLINFO& info);
// The position a point on the track stands for (the thumb's leading edge
// dragged to it).
int ScrollPosAt(const ScrollBarParts& parts, bool vertical, const SCROLLINFO& info, POINT pt);

struct NonClientLayout {
  SIZE size{};        // the window's
  RECT client{};      // the client area, window coordinates
  int frame = 0;      // the border's thickness
  bool sizing = false;
  RECT caption{};     // empty without WS_CAPTION
  bool smallCaption = false;
  RECT minButton{}, maxButton{}, closeButton{};  // empty when absent
  RECT menuBar{};
  std::vector<MenuBarItem> menuItems;  // an open item is MF_HILITE in the menu
  RECT vscroll{}, hscroll{}, corner{};  // corner: where both bars meet
  int edge = 0;       // the client edge's thickness, just outside client
  bool active = false;
  bool maximized = false;
};

// What the window's styles, menu bar and scroll bars take from a window of
// the given size (DefWindowProc's WM_NCCALCSIZE): the client rectangle in
// window coordinates.
RECT DefaultClientRect(HWND hwnd, SIZE size);
// The whole layout of the window as it is now.
bool GetNonClientLayout(HWND hwnd, NonClientLayout* layout);

// Whether the window's frame is drawn as active: a top-level window that is
// the active window (or owns it), or the active child of an MDI client in
// an active frame.
bool IsFrameActive(HWND hwnd);
// The width of a menu bar text as drawn (the drawing library measures it
// with the menu font; without it, an estimate).
int MenuTextWidth(const std::string& text);
// The same for a window title in the caption's font.
int CaptionTextWidth(const std::string& text);
// Where the caption shows the window's title: centred on the caption, or as
// near as the caption's buttons allow.
RECT CaptionTitleRect(const NonClientLayout& layout);
// The width a window of these styles needs for its caption to show the
// title whole (0 without a caption).
int WindowWidthForTitle(DWORD style, DWORD exStyle, const std::string& title);
// A window's scroll bar state for the drawing of its frame: visible and
// enabled, and the values.
struct WindowScrollBar {
  bool visible = false;
  bool enabled = true;
  UINT disabledArrows = 0;  // ESB_DISABLE_LTUP / ESB_DISABLE_RTDN
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
};
WindowScrollBar GetWindowScrollBar(HWND hwnd, int bar);

// Marks the window's frame for drawing again (WM_NCPAINT comes before its
// next WM_PAINT, or from the message loop).
void InvalidateFrame(HWND hwnd);

// Works the window's frame out again (WM_NCCALCSIZE); WM_SIZE follows when
// the client size changes.
void RecalcFrame(HWND hwnd);
// While a menu has the keyboard no caret blinks in the window that had it;
// the caret comes back as the menu closes, unless it went meanwhile.
class CaretHiddenForMenu {
 public:
  CaretHiddenForMenu() : owner_(CaretOwner()), hidden_(owner_ && HideCaret(owner_)) {}
  ~CaretHiddenForMenu() {
    if (hidden_ && CaretOwner() == owner_) ShowCaret(owner_);
  }
  CaretHiddenForMenu(const CaretHiddenForMenu&) = delete;
  CaretHiddenForMenu& operator=(const CaretHiddenForMenu&) = delete;

 private:
  HWND owner_;
  bool hidden_;
};

// A pop-up menu answered by the UI driver, the caret hidden while it is
// open: WM_INITMENUPOPUP (with initParam, when notify) and WM_ENTERIDLE to
// the owner, then the command chosen (0 for none, or one that is not an
// enabled command of the menu).
// For a drop-down of a menu bar, `across` receives the driver's request to
// open the bar's item before (-1) or after (+1) instead. fromKeyboard: the
// menu is opened from the keyboard.
UINT ChoosePopupCommand(HMENU menu, HWND owner, int x, int y, LPARAM initParam, bool notify, int* across = nullptr,
                        bool fromKeyboard = false);
// The highlight of an open menu moved to the item at `position` of `menu`
// (-1: none): WM_MENUSELECT tells the owner (the item's id, or its position
// for a sub-menu, with its state flags; lParam the menu).
void MenuItemHighlighted(HWND owner, HMENU menu, int position);
// DefWindowProc's handling of the frame's messages; true when handled.
bool DefNonClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Called by the window manager.
void NonClientWindowGone(HWND hwnd);

}  // namespace platform
