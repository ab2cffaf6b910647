// What the control windows share: their state objects, notifying the parent,
// painting with the dialog font and sizes in points.
#pragma once

#include <string>

#include "platform/controls/commctrl.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace platform::controls {

// Each control keeps its state object behind its first extra bytes.
template <typename T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}

// A window procedure over a state class T made at WM_NCCREATE (T(hwnd,
// CREATESTRUCTA*)) and deleted after WM_NCDESTROY; T::Handle answers every
// message, calling DefWindowProcA for what it leaves.
template <typename T>
LRESULT StateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* s = new T(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  T* s = StateOf<T>(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, 0, 0);
    delete s;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  return s->Handle(hwnd, msg, wParam, lParam);
}

// Registers a control class with room for the state pointer (once).
void RegisterControlClass(const char* name, WNDPROC proc, int background = COLOR_WINDOW);

DWORD StyleOf(HWND hwnd);
// A text passed as lParam (null reads as empty).
inline std::string TextArgOf(LPARAM lParam) { return lParam ? reinterpret_cast<const char*>(lParam) : ""; }
std::string WindowText(HWND hwnd);
// WM_COMMAND with the control's id and the code.
void NotifyCommand(HWND hwnd, WORD code);
// WM_NOTIFY to the parent with hdr filled in (from the control, its id and
// the code); the parent's answer.
LRESULT NotifyParent(HWND hwnd, UINT code, NMHDR* hdr);
LRESULT NotifyParent(HWND hwnd, UINT code);

// Pixels for a length in points at the window's 96 units per inch.
inline int Pt(double points) { return static_cast<int>(points * 96.0 / 72.0 + 0.5); }
// The height of a line of the dialog font, in pixels.
int LineHeight();
HFONT DialogFont();
int TextWidth(HDC dc, const std::string& text);
inline bool CtrlDown() { return GetKeyState(VK_CONTROL) < 0; }
inline bool ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }
inline POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))), static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
}

// Runs draw(dc, client) between BeginPaint and EndPaint with the dialog font,
// transparent text and the window-text colour.
template <typename F>
void PaintWith(HWND hwnd, F draw) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) {
    HGDIOBJ oldFont = SelectObject(dc, DialogFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT r;
    GetClientRect(hwnd, &r);
    draw(dc, r);
    SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
}

void FillBox(HDC dc, RECT r, int sysColor);
// The fill of a selection shown while its control lacks the focus: a grey
// plainly visible on the window colour under window-coloured text, yet never
// taken for the focused selection's highlight.
constexpr int kInactiveSelection = COLOR_BTNSHADOW;
// A flat frame of one pixel in a system colour.
void FrameBox(HDC dc, RECT r, int sysColor);
void DrawLabel(HDC dc, const std::string& text, RECT r, UINT format);
// A check box square at (x, y) of the given size in a BST_ state.
void DrawCheckBox(HDC dc, int x, int y, int size, UINT state, bool enabled);
// A small filled triangle pointing up, down, left or right ('u','d','l','r').
void DrawArrow(HDC dc, RECT r, char direction, bool enabled);
// An in-place edit control over rect for a label edit; the edit's parent is
// the control, its id 1, its text selected. Enter, Escape and the loss of
// the focus send the control LabelEditEndMessage() with wParam TRUE for a
// cancel (Escape); the control then ends the edit.
HWND MakeLabelEdit(HWND control, const std::string& text, RECT rect);
UINT LabelEditEndMessage();

// Shows a control's vertical window scroll bar (WS_VSCROLL) for rows 0 ..
// total - 1 with page rows showing from pos; nothing for a control made
// without the style or when nothing changed since the last call for the
// window. The bar hides while everything fits and comes back when it no
// longer does; with keepShown it stays, disabled, instead.
void SyncVScroll(HWND hwnd, int total, int page, int pos, bool keepShown = false);
// The same for either window scroll bar (SB_VERT with WS_VSCROLL, SB_HORZ
// with WS_HSCROLL).
void SyncScrollBar(HWND hwnd, int bar, int total, int page, int pos, bool keepShown);
// Whether the window was made with that bar (and SyncScrollBar keeps it).
bool WantsScrollBar(HWND hwnd, int bar);
// Lets SyncScrollBar show that bar on a control made without its style
// (a control that has its bars by itself).
void AllowScrollBar(HWND hwnd, int bar);
// The place a WM_VSCROLL (bar SB_VERT) or WM_HSCROLL (SB_HORZ) thumb message
// (SB_THUMBTRACK, SB_THUMBPOSITION) asks for: the window scroll bar's track
// position (32 bits) while its thumb is dragged, otherwise the message's.
int ThumbPos(HWND hwnd, WPARAM wParam, int bar = SB_VERT);
// The first row a WM_VSCROLL (or a list's WM_HSCROLL) leaves in view of rows
// 0 .. total - 1, page rows at a time, from top: a row (step rows) or a page
// up or down, the top, the bottom or the thumb's (of the window scroll bar
// `bar`); always within 0 .. total - page. Codes that move nothing
// (SB_ENDSCROLL) leave top. Sideways scrolling in pixels passes its left
// edge as top, the width as total and a character's width as step.
long long ScrolledTop(HWND hwnd, WPARAM wParam, long long top, long long page, long long total, int bar = SB_VERT,
                      long long step = 1);
// The rows a WM_MOUSEWHEEL scrolls by: three a notch, down for a turn
// toward the user, at least one for any turn.
inline long long WheelRows(WPARAM wParam) {
  const int delta = static_cast<short>(HIWORD(static_cast<DWORD>(wParam)));
  const long long rows = -static_cast<long long>(delta) * 3 / static_cast<int>(WHEEL_DELTA);
  return rows == 0 && delta ? (delta > 0 ? -1 : 1) : rows;
}

// The id of a simple or drop-down combo box's edit field, within the combo box.
constexpr int kComboFieldId = 1001;

// Registering functions of the control files.
void RegisterTreeView();
void RegisterListView();
void RegisterHeader();
void RegisterRangeControls();  // spin, trackbar, progress, scroll bar
void RegisterTab();
void RegisterToolTips();
void RegisterComboBoxEx();

}  // namespace platform::controls
