// The class library's window classes: command targets with message maps,
// CCmdUI, CWnd, CMenu, the application, document templates, documents and
// views, frame windows (single and MDI) and dialogs with data exchange.
//
// Message maps. A class declares DECLARE_MESSAGE_MAP() and lists its
// handlers between BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP():
//   ON_WM_SIZE()                        -> void OnSize(UINT type, int cx, int cy)
//   ON_MESSAGE(msg, &Class::Fn)         -> LRESULT Fn(WPARAM, LPARAM)
//   ON_COMMAND(id, &Class::Fn)          -> void Fn()
//   ON_COMMAND_RANGE(first, last, &Class::Fn) -> void Fn(UINT id)
//   ON_UPDATE_COMMAND_UI(id, &Class::Fn) -> void Fn(CCmdUI*)
//   ON_CONTROL(code, id, &Class::Fn), ON_BN_CLICKED(id, &Class::Fn), ...
//   ON_NOTIFY(code, id, &Class::Fn)     -> void Fn(NMHDR*, LRESULT*)
// A class's map is searched first, then its base's. The ON_WM_ entries call
// the handler of the fixed name (OnSize ...); CWnd gives each a default that
// passes the message on to the window's previous procedure (Default()).
//
// Commands (WM_COMMAND from menus, accelerators and buttons) are routed:
// a view, then its document (then the document's template); an MDI frame
// first hands them to its active child frame; a frame tries its active view,
// itself, then the application. A menu or accelerator command whose update
// handler disables it is not run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/afx.h"
#include "platform/afx/afxcoll.h"
#include "platform/core/winuser.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;
class CDocument;
class CView;
class CFrameWnd;
class CControlBar;
class CMDIFrameWnd;
class CMDIChildWnd;
class CDocTemplate;
class CWinApp;
class CDataExchange;
class CDC;
struct CPrintInfo;

// The framework's own messages.
constexpr UINT WM_SIZEPARENT = 0x0361;
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
constexpr UINT WM_INITIALUPDATE = 0x0364;
constexpr UINT WM_COMMANDHELP = 0x0365;
constexpr UINT WM_HELPHITTEST = 0x0366;
constexpr UINT WM_EXITHELPMODE = 0x0367;
constexpr UINT WM_RECALCPARENT = 0x0368;
constexpr UINT WM_KICKIDLE = 0x036A;
constexpr UINT WM_QUERYCENTERWND = 0x036B;
constexpr UINT WM_ACTIVATETOPLEVEL = 0x036E;

// WM_SIZEPARENT's lParam: each control bar takes its strip of rect.
struct AFX_SIZEPARENTPARAMS {
  RECT rect{};
  SIZE sizeTotal{};
  BOOL bStretch = TRUE;
};

// Command codes of OnCmdMsg.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr int CN_NOTIFY_CODE = 0x10000;  // ORed into a WM_NOTIFY entry's code

// Frame styles.
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD FWS_PREFIXTITLE = 0x00004000;
constexpr DWORD FWS_SNAPTOBARS = 0x00002000;

// Standard command ids.
constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_CLOSE = 0xE102;
constexpr UINT ID_FILE_SAVE = 0xE103;
constexpr UINT ID_FILE_SAVE_AS = 0xE104;
constexpr UINT ID_FILE_PAGE_SETUP = 0xE105;
constexpr UINT ID_FILE_PRINT_SETUP = 0xE106;
constexpr UINT ID_FILE_PRINT = 0xE107;
constexpr UINT ID_FILE_PRINT_DIRECT = 0xE108;
constexpr UINT ID_FILE_PRINT_PREVIEW = 0xE109;
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
constexpr UINT ID_FILE_MRU_FIRST = 0xE110;
constexpr UINT ID_FILE_MRU_LAST = 0xE11F;
constexpr UINT ID_EDIT_CLEAR = 0xE120;
constexpr UINT ID_EDIT_COPY = 0xE122;
constexpr UINT ID_EDIT_CUT = 0xE123;
constexpr UINT ID_EDIT_PASTE = 0xE125;
constexpr UINT ID_EDIT_SELECT_ALL = 0xE12A;
constexpr UINT ID_EDIT_UNDO = 0xE12B;
constexpr UINT ID_WINDOW_NEW = 0xE130;
constexpr UINT ID_WINDOW_ARRANGE = 0xE131;
constexpr UINT ID_WINDOW_CASCADE = 0xE132;
constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133;
constexpr UINT ID_WINDOW_TILE_VERT = 0xE134;
constexpr UINT ID_APP_ABOUT = 0xE140;
constexpr UINT ID_APP_EXIT = 0xE141;
constexpr UINT ID_HELP_INDEX = 0xE142;
constexpr UINT ID_HELP_FINDER = 0xE143;
constexpr UINT ID_HELP_USING = 0xE144;
constexpr UINT ID_CONTEXT_HELP = 0xE145;
constexpr UINT ID_HELP = 0xE146;
constexpr UINT ID_DEFAULT_HELP = 0xE147;
constexpr UINT ID_VIEW_TOOLBAR = 0xE800;
constexpr UINT ID_VIEW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;
constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;
constexpr UINT ID_APPLY_NOW = 0x3021;
constexpr UINT ID_WIZBACK = 0x3023;
constexpr UINT ID_WIZNEXT = 0x3024;
constexpr UINT ID_WIZFINISH = 0x3025;

// Message maps.
struct AfxCall {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT id;
  int code;
  void* extra;  // CCmdUI* for updates, NMHDR* for notifications
  LRESULT* result;
};
using AfxThunk = LRESULT (*)(CCmdTarget* target, AfxCall& call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // 0 ends the map
  int nCode;      // the command or notification code
  UINT nID;
  UINT nLastID;
  AfxThunk pfn;
  const UINT* pRegistered;  // a registered message's variable, or null
  bool isCommandEx;         // returns whether it handled the command
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};

#define DECLARE_MESSAGE_MAP()                         \
 protected:                                           \
  static const AFX_MSGMAP* GetThisMessageMap();       \
  const AFX_MSGMAP* GetMessageMap() const override;   \
                                                      \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                           \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }      \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                      \
    using ThisClass [[maybe_unused]] = theClass;                                         \
    using TheBaseClass = baseClass;                                                      \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                  \
  {0, 0, 0, 0, nullptr, nullptr, false}                                    \
  }                                                                        \
  ;                                                                        \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                      \
  }

#define AFX_THUNK(body) [](CCmdTarget* afxT, AfxCall& afxC) -> LRESULT { auto* self = static_cast<ThisClass*>(afxT); (void)self; (void)afxC; body }
#define AFX_WM(msg, body) {msg, 0, 0, 0, AFX_THUNK(body), nullptr, false},

#define ON_MESSAGE(msg, fn) AFX_WM(msg, return (self->*(fn))(afxC.wParam, afxC.lParam);)
#define ON_REGISTERED_MESSAGE(var, fn) \
  {0xC000, 0, 0, 0, AFX_THUNK(return (self->*(fn))(afxC.wParam, afxC.lParam);), &(var), false},
#define ON_COMMAND(id, fn) {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK((self->*(fn))(); return 0;), nullptr, false},
#define ON_COMMAND_EX(id, fn) {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK(return (self->*(fn))(afxC.id);), nullptr, true},
#define ON_COMMAND_RANGE(first, last, fn) {WM_COMMAND, CN_COMMAND, static_cast<UINT>(first), static_cast<UINT>(last), AFX_THUNK((self->*(fn))(afxC.id); return 0;), nullptr, false},
#define ON_COMMAND_EX_RANGE(first, last, fn) {WM_COMMAND, CN_COMMAND, static_cast<UINT>(first), static_cast<UINT>(last), AFX_THUNK(return (self->*(fn))(afxC.id);), nullptr, true},
#define ON_UPDATE_COMMAND_UI(id, fn) {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK((self->*(fn))(static_cast<CCmdUI*>(afxC.extra)); return 0;), nullptr, false},
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn) {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(first), static_cast<UINT>(last), AFX_THUNK((self->*(fn))(static_cast<CCmdUI*>(afxC.extra)); return 0;), nullptr, false},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, static_cast<int>(code), static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK((self->*(fn))(); return 0;), nullptr, false},
#define ON_CONTROL_RANGE(code, first, last, fn) {WM_COMMAND, static_cast<int>(code), static_cast<UINT>(first), static_cast<UINT>(last), AFX_THUNK((self->*(fn))(afxC.id); return 0;), nullptr, false},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_NOTIFY(code, id, fn) {WM_NOTIFY, static_cast<int>(code), static_cast<UINT>(id), static_cast<UINT>(id), AFX_THUNK((self->*(fn))(static_cast<NMHDR*>(afxC.extra), afxC.result); return 0;), nullptr, false},

// Reflected notifications: a control's own object handles what it sent its
// parent. ON_NOTIFY_REFLECT and ON_CONTROL_REFLECT keep it from the parent;
// the _EX forms return whether they did (FALSE: the parent gets it too).
constexpr UINT WM_REFLECT_BASE = 0xBC00;
#define ON_NOTIFY_REFLECT(code, fn) {WM_REFLECT_BASE + WM_NOTIFY, static_cast<int>(code), 0, 0, AFX_THUNK((self->*(fn))(static_cast<NMHDR*>(afxC.extra), afxC.result); return TRUE;), nullptr, false},
#define ON_NOTIFY_REFLECT_EX(code, fn) {WM_REFLECT_BASE + WM_NOTIFY, static_cast<int>(code), 0, 0, AFX_THUNK(return (self->*(fn))(static_cast<NMHDR*>(afxC.extra), afxC.result);), nullptr, true},
#define ON_CONTROL_REFLECT(code, fn) {WM_REFLECT_BASE + WM_COMMAND, static_cast<int>(code), 0, 0, AFX_THUNK((self->*(fn))(); return TRUE;), nullptr, false},
#define ON_CONTROL_REFLECT_EX(code, fn) {WM_REFLECT_BASE + WM_COMMAND, static_cast<int>(code), 0, 0, AFX_THUNK(return (self->*(fn))();), nullptr, true},
#define ON_WM_CAPTURECHANGED() AFX_WM(WM_CAPTURECHANGED, self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(afxC.lParam))); return 0;)
#define ON_WM_MOUSELEAVE() AFX_WM(WM_MOUSELEAVE, self->OnMouseLeave(); return 0;)
#define ON_WM_CANCELMODE() AFX_WM(WM_CANCELMODE, self->OnCancelMode(); return 0;)
#define ON_WM_CREATE() AFX_WM(WM_CREATE, return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(afxC.lParam));)
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, self->OnDestroy(); return 0;)
#define ON_WM_NCDESTROY() AFX_WM(WM_NCDESTROY, self->OnNcDestroy(); return 0;)
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, self->OnClose(); return 0;)
#define ON_WM_SIZE() AFX_WM(WM_SIZE, self->OnSize(static_cast<UINT>(afxC.wParam), LOWORD(afxC.lParam), HIWORD(afxC.lParam)); return 0;)
#define ON_WM_MOVE() AFX_WM(WM_MOVE, self->OnMove(static_cast<SHORT>(LOWORD(afxC.lParam)), static_cast<SHORT>(HIWORD(afxC.lParam))); return 0;)
#define ON_WM_PAINT() AFX_WM(WM_PAINT, self->OnPaint(); return 0;)
#define ON_WM_ERASEBKGND() AFX_WM(WM_ERASEBKGND, return self->OnEraseBkgnd(reinterpret_cast<HDC>(afxC.wParam));)
#define ON_WM_TIMER() AFX_WM(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(afxC.wParam)); return 0;)
#define ON_WM_SETFOCUS() AFX_WM(WM_SETFOCUS, self->OnSetFocus(reinterpret_cast<HWND>(afxC.wParam)); return 0;)
#define ON_WM_KILLFOCUS() AFX_WM(WM_KILLFOCUS, self->OnKillFocus(reinterpret_cast<HWND>(afxC.wParam)); return 0;)
#define ON_WM_SHOWWINDOW() AFX_WM(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(afxC.wParam), static_cast<UINT>(afxC.lParam)); return 0;)
#define AFX_MOUSE(msg, fn) AFX_WM(msg, self->fn(static_cast<UINT>(afxC.wParam), CPoint(static_cast<SHORT>(LOWORD(afxC.lParam)), static_cast<SHORT>(HIWORD(afxC.lParam)))); return 0;)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_KEYDOWN() AFX_WM(WM_KEYDOWN, self->OnKeyDown(static_cast<UINT>(afxC.wParam), LOWORD(afxC.lParam), HIWORD(afxC.lParam)); return 0;)
#define ON_WM_CHAR() AFX_WM(WM_CHAR, self->OnChar(static_cast<UINT>(afxC.wParam), LOWORD(afxC.lParam), HIWORD(afxC.lParam)); return 0;)
#define ON_WM_CONTEXTMENU() AFX_WM(WM_CONTEXTMENU, self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(afxC.wParam)), CPoint(static_cast<SHORT>(LOWORD(afxC.lParam)), static_cast<SHORT>(HIWORD(afxC.lParam)))); return 0;)
#define ON_WM_HELPINFO() AFX_WM(WM_HELP, return self->OnHelpInfo(reinterpret_cast<HELPINFO*>(afxC.lParam));)
#define ON_WM_DROPFILES() AFX_WM(WM_DROPFILES, self->OnDropFiles(reinterpret_cast<HANDLE>(afxC.wParam)); return 0;)
#define ON_WM_INITMENUPOPUP() AFX_WM(WM_INITMENUPOPUP, self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(afxC.wParam)), LOWORD(afxC.lParam), HIWORD(afxC.lParam)); return 0;)
#define ON_WM_SYSCOMMAND() AFX_WM(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(afxC.wParam), afxC.lParam); return 0;)
#define ON_WM_MENUSELECT() AFX_WM(WM_MENUSELECT, self->OnMenuSelect(LOWORD(afxC.wParam), HIWORD(afxC.wParam), reinterpret_cast<HMENU>(afxC.lParam)); return 0;)
#define ON_WM_ENTERIDLE() AFX_WM(WM_ENTERIDLE, self->OnEnterIdle(static_cast<UINT>(afxC.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(afxC.lParam))); return 0;)
#define ON_WM_GETMINMAXINFO() AFX_WM(WM_GETMINMAXINFO, self->OnGetMinMaxInfo(reinterpret_cast<void*>(afxC.lParam)); return 0;)
#define ON_WM_HSCROLL() AFX_WM(WM_HSCROLL, self->OnHScroll(LOWORD(afxC.wParam), static_cast<SHORT>(HIWORD(afxC.wParam)), CWnd::FromHandle(reinterpret_cast<HWND>(afxC.lParam))); return 0;)
#define ON_WM_MOUSEWHEEL() AFX_WM(WM_MOUSEWHEEL, return self->OnMouseWheel(LOWORD(afxC.wParam), static_cast<short>(HIWORD(afxC.wParam)), CPoint(static_cast<SHORT>(LOWORD(afxC.lParam)), static_cast<SHORT>(HIWORD(afxC.lParam))));)
#define ON_WM_VSCROLL() AFX_WM(WM_VSCROLL, self->OnVScroll(LOWORD(afxC.wParam), static_cast<SHORT>(HIWORD(afxC.wParam)), CWnd::FromHandle(reinterpret_cast<HWND>(afxC.lParam))); return 0;)
// A child frame gets WM_MDIACTIVATE with the deactivated child in wParam and the activated one in lParam.
#define ON_WM_MDIACTIVATE() AFX_WM(WM_MDIACTIVATE, self->OnMDIActivate(reinterpret_cast<HWND>(afxC.lParam) == self->m_hWnd, CWnd::FromHandle(reinterpret_cast<HWND>(afxC.lParam)), CWnd::FromHandle(reinterpret_cast<HWND>(afxC.wParam))); return 0;)

struct CPoint : POINT {
  CPoint() : POINT{0, 0} {}
  CPoint(LONG x, LONG y) : POINT{x, y} {}
  bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
  CPoint operator-() const { return CPoint(-x, -y); }
};
struct CSize : SIZE {
  CSize() : SIZE{0, 0} {}
  CSize(LONG cx, LONG cy) : SIZE{cx, cy} {}
  bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
};
struct CRect : RECT {
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
  BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
  operator LPRECT() { return this; }               // NOLINT
  operator LPCRECT() const { return this; }        // NOLINT
};

using LPCREATESTRUCT = CREATESTRUCTA*;

// Per-thread state: the message being handled.
struct AFX_THREAD_STATE {
  MSG m_lastSentMsg{};
  MSG m_msgCur{};
};
AFX_THREAD_STATE* AfxGetThreadState();

class CCmdTarget;

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  // Handles a command (CN_COMMAND), an update (CN_UPDATE_COMMAND_UI, extra a
  // CCmdUI*) or a control notification through the message maps. With
  // handlerInfo set and CN_COMMAND, only says whether a handler exists.
  virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();
  void EnableAutomation() {}

  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

 protected:
  // Finds an entry for a message (and for WM_COMMAND/WM_NOTIFY a code and id).
  static const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT message, int code, UINT id);
  BOOL DispatchCmd(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info);
};

// Shows the wait cursor while it lives.
class CWaitCursor {
 public:
  CWaitCursor() { old_ = SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }
  ~CWaitCursor() { SetCursor(old_); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore() { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }

 private:
  HCURSOR old_;
};

// The state of a command's user interface: a menu item, a button or a pane.
class CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(LPCSTR text);
  // Asks the target; with disableIfNoHandler an item nobody handles is
  // disabled. Returns whether a handler answered.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;
  CMenu* m_pSubMenu = nullptr;
  CWnd* m_pOther = nullptr;
  UINT m_nIndexMax = 0;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
  CMenu* m_pParentMenu = nullptr;
};

class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)
 public:
  CMenu() = default;
  ~CMenu() override;
  // A temporary wrapper for a handle, kept until the handle is detached or
  // destroyed through the class library.
  static CMenu* FromHandle(HMENU menu);
  operator HMENU() const { return m_hMenu; }  // NOLINT
  HMENU GetSafeHmenu() const { return m_hMenu; }
  BOOL Attach(HMENU menu);
  HMENU Detach();
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL LoadMenu(UINT id);
  BOOL LoadMenu(LPCSTR name);
  BOOL DestroyMenu();
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
  BOOL RemoveMenu(UINT position, UINT flags);
  BOOL DeleteMenu(UINT position, UINT flags);
  UINT CheckMenuItem(UINT id, UINT check);
  UINT EnableMenuItem(UINT id, UINT enable);
  UINT GetMenuState(UINT id, UINT flags) const;
  int GetMenuString(UINT id, CString& text, UINT flags) const;
  int GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  CMenu* GetSubMenu(int position) const;
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

  HMENU m_hMenu = nullptr;
};

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
  DECLARE_MESSAGE_MAP()
 public:
  CWnd() = default;
  ~CWnd() override;

  // The object of a window made or attached through the class library, or
  // a temporary one kept for the handle until the window goes.
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // Replaces the window's procedure by the class library's, keeping the old
  // one for Default() and DefWindowProc.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  operator HWND() const { return m_hWnd; }  // NOLINT
  HWND GetSafeHwnd() const { return m_hWnd; }

  virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                HWND parent, HMENU menuOrId, LPVOID param = nullptr);
  virtual BOOL DestroyWindow();
  virtual void PostNcDestroy() {}
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A notification a child control sent its parent (WM_COMMAND, WM_NOTIFY,
  // WM_DRAWITEM, WM_MEASUREITEM, WM_HSCROLL, WM_VSCROLL) is offered to the
  // control's own object first; TRUE (with the result) means it handled it.
  // By default the control's reflected-notification handlers see it
  // (ReflectChildNotify).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual void OnFinalRelease() {}
  virtual void CalcWindowRect(LPRECT rect, UINT adjust = 0) {}
  virtual BOOL ContinueModal() { return TRUE; }
  virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);
  LRESULT Default();

  // Window calls.
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SendMessageToDescendants(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE) const;
  CWnd* GetParent() const;
  CWnd* GetParentOwner() const;
  CFrameWnd* GetParentFrame() const;
  CFrameWnd* GetTopLevelFrame() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  void SetWindowText(LPCSTR text);
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  void ScreenToClient(LPPOINT pt) const;
  void ClientToScreen(LPPOINT pt) const;
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void UpdateWindow();
  BOOL GetWindowPlacement(WINDOWPLACEMENT* wp) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* wp);
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* menu);
  void DrawMenuBar();
  CMenu* GetSystemMenu(BOOL revert) const;
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int first, int last, int check);
  void SetDlgItemText(int id, LPCSTR text);
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void DragAcceptFiles(BOOL accept = TRUE);
  int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* dx) {}
  // Updates the command UI of this window's child controls (buttons).
  void UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler);
  // Control-bar layout: sends WM_SIZEPARENT to the children and gives the
  // window with id idLeftOver what is left.
  void RepositionBars(UINT first, UINT last, UINT idLeftOver, UINT flags = 0, LPRECT param = nullptr,
                      LPCRECT clientRect = nullptr, BOOL stretch = TRUE);
  void CenterWindow(CWnd* alternateOwner = nullptr);

  // Message handlers with their defaults (Default()).
  int OnCreate(LPCREATESTRUCT cs);
  void OnDestroy();
  void OnNcDestroy();
  void OnClose();
  void OnSize(UINT type, int cx, int cy);
  void OnMove(int x, int y);
  void OnPaint();
  BOOL OnEraseBkgnd(HDC dc);
  void OnTimer(UINT_PTR id);
  void OnSetFocus(HWND old);
  void OnKillFocus(HWND next);
  void OnShowWindow(BOOL show, UINT status);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void OnLButtonDblClk(UINT flags, CPoint pt);
  void OnRButtonDown(UINT flags, CPoint pt);
  void OnRButtonUp(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  void OnChar(UINT ch, UINT repeat, UINT flags);
  void OnContextMenu(CWnd* wnd, CPoint pt);
  BOOL OnHelpInfo(HELPINFO* info);
  void OnDropFiles(HANDLE drop);
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnEnterIdle(UINT why, CWnd* who);
  void OnGetMinMaxInfo(void* info);
  void OnHScroll(UINT code, UINT pos, CWnd* bar);
  void OnVScroll(UINT code, UINT pos, CWnd* bar);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
  void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
  void OnCaptureChanged(CWnd* wnd);
  void OnMouseLeave();
  void OnCancelMode();

  HWND m_hWnd = nullptr;
  WNDPROC m_pfnSuper = nullptr;  // the procedure before the class library's

 protected:
  // Deletes a temporary object made by FromHandle when its window goes.
  bool m_bTemporary = false;
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend struct AfxWndMaps;
};

// The class library's window procedure and class (registered on first use).
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr, HICON icon = nullptr);
constexpr const char* kAfxWndClass = "AfxWnd";
// Registers the controls' classes and the framework window class.
void AfxWinInit();
// Frees the temporary window and menu objects FromHandle made (at idle).
void AfxDeleteTempMaps();
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
HINSTANCE AfxGetResourceHandle();
HINSTANCE AfxGetInstanceHandle();
void AfxSetResourceHandle(HINSTANCE instance);

// Documents and views.

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
  DECLARE_MESSAGE_MAP()
 public:
  CDocument() = default;
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCSTR title);
  const CString& GetPathName() const { return m_strPathName; }
  // Sets the path and the title (the file's name); with addToMRU the
  // application's recent-file list gets the path.
  virtual void SetPathName(LPCSTR path, BOOL addToMRU = TRUE);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

  virtual void AddView(CView* view);
  virtual void RemoveView(CView* view);
  POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
  CView* GetNextView(POSITION& pos) const { return static_cast<CView*>(m_viewList.GetNext(pos)); }
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

  virtual void DeleteContents() {}
  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCSTR path);
  virtual BOOL OnSaveDocument(LPCSTR path);
  virtual void OnCloseDocument();
  virtual void ReportSaveLoadException(LPCSTR path, const CException* e, BOOL saving, UINT defaultId);
  virtual BOOL CanCloseFrame(CFrameWnd* frame);
  virtual void PreCloseFrame(CFrameWnd* frame) {}
  // Asks whether to save a modified document: Yes saves (DoFileSave), No
  // keeps going, Cancel stops (FALSE).
  virtual BOOL SaveModified();
  // Saves to path; a null path asks for one (the Save As dialog). With
  // replace the document takes the new path.
  virtual BOOL DoSave(LPCSTR path, BOOL replace = TRUE);
  virtual BOOL DoFileSave();
  virtual void OnChangedViewList();
  virtual void OnIdle() {}
  void Serialize(CArchive& ar) override {}

  void OnFileClose();
  void OnFileSave();
  void OnFileSaveAs();

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  CPtrList m_viewList;
  BOOL m_bModified = FALSE;
  BOOL m_bAutoDelete = TRUE;
  BOOL m_bEmbedded = FALSE;
};

// An item of a container document.
class CDocItem : public CCmdTarget {
  DECLARE_DYNAMIC(CDocItem)
 public:
  CDocItem() = default;
  ~CDocItem() override;
  class COleDocument* GetDocument() const { return m_pDocument; }
  virtual BOOL IsBlank() const { return FALSE; }
  class COleDocument* m_pDocument = nullptr;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
  DECLARE_MESSAGE_MAP()
 public:
  CView() = default;
  ~CView() override;
  CDocument* GetDocument() const { return m_pDocument; }
  BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context = nullptr) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
  void PostNcDestroy() override;
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) { Invalidate(TRUE); }
  virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);
  virtual void OnActivateFrame(UINT state, CFrameWnd* frame) {}
  virtual void OnDraw(CDC* dc) {}
  // Sets up a context before OnDraw or OnPrint draws on it (a scroll view
  // sets its mapping mode and scroll position). While printing a document
  // whose page count is not known, the base prints one page.
  virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);

  // Printing (platform/afx/afxprint.h). OnFilePrint runs the loop:
  // OnPreparePrinting (which calls DoPreparePrinting for the print dialog
  // and the printer's context), OnBeginPrinting, then for each page
  // OnPrepareDC and OnPrint between StartPage and EndPage, and
  // OnEndPrinting. OnFilePrintPreview shows the pages in a preview window
  // in the view's place until it is closed (OnEndPrintPreview).
  virtual BOOL OnPreparePrinting(CPrintInfo* info) { return TRUE; }
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info) {}
  virtual void OnPrint(CDC* dc, CPrintInfo* info);
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info) {}
  virtual void OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT point, CView* preview);
  BOOL DoPreparePrinting(CPrintInfo* info);
  void OnFilePrint();
  void OnFilePrintPreview();
  int OnCreate(LPCREATESTRUCT cs);
  void OnDestroy();
  void OnPaint();
  LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);

  CDocument* m_pDocument = nullptr;
};

// A view larger than its window: the window scroll bars show the part in
// view. Sizes are given in the logical units of the mapping mode; the bars,
// the page and line steps and the position are kept in device units (for
// modes whose y axis points up the logical position's y is negative).
// Without a page or line size, a page is a tenth of the total and a line a
// tenth of a page.
class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)
  DECLARE_MESSAGE_MAP()
 public:
  void SetScrollSizes(int mapMode, SIZE total, SIZE page = {0, 0}, SIZE line = {0, 0});
  void GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const;
  CPoint GetScrollPosition() const;
  CPoint GetDeviceScrollPosition() const { return m_devPos; }
  void ScrollToPosition(POINT pt);
  CSize GetTotalSize() const { return m_totalLog; }
  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
  // Scrolls by a device offset, kept within the total; false when nothing
  // moves. With doScroll false it only answers whether it could.
  virtual BOOL OnScrollBy(CSize size, BOOL doScroll = TRUE);
  void OnSize(UINT type, int cx, int cy);
  void OnHScroll(UINT code, UINT pos, CWnd* bar);
  void OnVScroll(UINT code, UINT pos, CWnd* bar);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
  int m_nMapMode = 1;  // MM_TEXT
  CSize m_totalLog, m_totalDev, m_pageDev, m_lineDev;

 protected:
  // Shows the bars the client area needs and sets their ranges, pages and
  // positions.
  void UpdateBars();
  void ScrollToDevicePosition(POINT pt);
  void OnScrollCode(int bar, UINT code);
  CPoint m_devPos;
  bool m_updating = false;
};

class CFormView : public CScrollView {
  DECLARE_DYNAMIC(CFormView)
 public:
  explicit CFormView(UINT templateId) : m_lpszTemplateName(MAKEINTRESOURCEA(templateId)) {}
  explicit CFormView(LPCSTR templateName) : m_lpszTemplateName(templateName) {}
  BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context = nullptr) override;
  void OnInitialUpdate() override;
  // Keys for the form's controls: the frames' keys first, then Tab, Return,
  // Esc, arrows and mnemonics as in a dialog.
  BOOL PreTranslateMessage(MSG* msg) override;
  LPCSTR m_lpszTemplateName;
  CSize m_sizeForm;  // the form's size as its resource gives it
};

// What a frame is made with: the view class, the document and the template.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen };
  ~CDocTemplate() override = default;

  virtual void AddDocument(CDocument* doc);
  virtual void RemoveDocument(CDocument* doc);
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& pos) const = 0;
  // The resource strings of the template: "window\ndoc\nfile new\nfilter\n.ext\nid\nname".
  virtual BOOL GetDocString(CString& out, DocStringIndex index) const;
  virtual CDocument* CreateNewDocument();
  virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL endSession);
  virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) = 0;
  virtual void SetDefaultTitle(CDocument* doc) = 0;
  virtual Confidence MatchDocType(LPCSTR path, CDocument*& match);
  virtual void LoadTemplate();
  void OnIdle();

  UINT m_nIDResource = 0;
  CRuntimeClass* m_pDocClass = nullptr;
  CRuntimeClass* m_pFrameClass = nullptr;
  CRuntimeClass* m_pViewClass = nullptr;
  CString m_strDocStrings;
  BOOL m_bAutoDelete = TRUE;

 protected:
  CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
};

class CMultiDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CMultiDocTemplate)
 public:
  CMultiDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  ~CMultiDocTemplate() override;
  void LoadTemplate() override;
  void AddDocument(CDocument* doc) override;
  void RemoveDocument(CDocument* doc) override;
  POSITION GetFirstDocPosition() const override { return m_docList.GetHeadPosition(); }
  CDocument* GetNextDoc(POSITION& pos) const override { return static_cast<CDocument*>(m_docList.GetNext(pos)); }
  CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;
  void SetDefaultTitle(CDocument* doc) override;

  HMENU m_hMenuShared = nullptr;
  HACCEL m_hAccelTable = nullptr;
  CPtrList m_docList;
  UINT m_nUntitledCount = 0;
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  ~CSingleDocTemplate() override;
  void AddDocument(CDocument* doc) override;
  void RemoveDocument(CDocument* doc) override;
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& pos) const override;
  CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;
  void SetDefaultTitle(CDocument* doc) override;
  CDocument* m_pOnlyDoc = nullptr;
};

// Frames.

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
  DECLARE_MESSAGE_MAP()
 public:
  CFrameWnd() = default;
  ~CFrameWnd() override;
  BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
              const RECT& rect = RECT{static_cast<LONG>(0x80000000), 0, 0, 0}, CWnd* parent = nullptr,
              LPCSTR menuName = nullptr, DWORD exStyle = 0, CCreateContext* context = nullptr);
  // Makes the window from resource id: menu, accelerators, title (string).
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void PostNcDestroy() override;
  virtual CView* GetActiveView() const { return m_pViewActive; }
  virtual void SetActiveView(CView* view, BOOL notify = TRUE);
  virtual CDocument* GetActiveDocument();
  virtual CFrameWnd* GetActiveFrame() { return this; }
  virtual void RecalcLayout(BOOL notify = TRUE);
  virtual void OnUpdateFrameTitle(BOOL addToTitle);
  virtual void OnUpdateFrameMenu(HMENU alternate);
  virtual void ActivateFrame(int cmdShow = -1);
  virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
  virtual HACCEL GetDefaultAccelerator();
  virtual void GetMessageString(UINT id, CString& message) const;
  BOOL IsFrameWnd() const { return TRUE; }
  void SetTitle(LPCSTR title) { m_strTitle = title; }
  CString GetTitle() const { return m_strTitle; }
  void UpdateFrameTitleForDocument(LPCSTR docName);
  void OnSetMessageString(UINT id);
  int OnCreate(LPCREATESTRUCT cs);
  void OnClose();
  void OnDestroy();
  void OnSize(UINT type, int cx, int cy);
  void OnSetFocus(HWND old);
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  // The status line shows the highlighted menu item's prompt, and the idle
  // message again when the menu closes.
  void OnMenuSelect(UINT itemID, UINT flags, HMENU menu);
  void OnDropFiles(HANDLE drop);
  LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
  LRESULT OnCommandHelp(WPARAM, LPARAM);
  LRESULT OnSetMessageStringMsg(WPARAM, LPARAM);
  void OnContextHelp();
  void OnHelp();
  // The status line's CAP, NUM and SCRL panes show while their lock is on.
  void OnUpdateKeyIndicator(CCmdUI* ui);

  CView* m_pViewActive = nullptr;
  HMENU m_hMenuDefault = nullptr;
  HACCEL m_hAccelTable = nullptr;
  UINT m_nIDHelp = 0;
  CString m_strTitle;
  BOOL m_bAutoMenuEnable = TRUE;
  UINT m_nIdleFlags = 0;
  CString m_strMessage;  // the status text last set (WM_SETMESSAGESTRING)
  std::vector<CWnd*> m_controlBars;

  // Control bars (afxbar.h, where these are defined): dock bars on the
  // sides docking allows, bars docked or floating in mini frames, and their
  // state kept in the settings file.
  void EnableDocking(DWORD dockStyle);
  void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT rect = nullptr);
  void FloatControlBar(CControlBar* bar, CPoint point, DWORD style = 0x2000 /* CBRS_ALIGN_TOP */);
  void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
  CControlBar* GetControlBar(UINT id) const;
  CWnd* GetMessageBar() const;
  void SaveBarState(LPCSTR profileName) const;
  void LoadBarState(LPCSTR profileName);
  DWORD m_dwDockStyle = 0;
};

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)
  DECLARE_MESSAGE_MAP()
 public:
  CMDIFrameWnd() = default;
  BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                 CCreateContext* context = nullptr) override;
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
  virtual BOOL CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu);
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  CFrameWnd* GetActiveFrame() override;
  CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
  void MDIActivate(CWnd* child);
  void MDIMaximize(CWnd* child);
  void MDIRestore(CWnd* child);
  void MDINext();
  void MDICascade();
  void MDITile();
  // Replaces the frame's menu (null keeps it) and the window menu; returns
  // the menu that was on the frame.
  CMenu* MDISetMenu(CMenu* frameMenu, CMenu* windowMenu);
  void OnUpdateFrameMenu(HMENU alternate) override;
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  void RecalcLayout(BOOL notify = TRUE) override;
  HMENU GetWindowMenuPopup(HMENU menuBar);
  HACCEL GetDefaultAccelerator() override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnWindowNew();
  void OnWindowArrange();
  void OnWindowCascade();
  void OnWindowTile();
  // Arrange, Cascade and Tile: enabled while a child is open.
  void OnUpdateMDIWindowCmd(CCmdUI* ui);

  HWND m_hWndMDIClient = nullptr;
  HMENU m_hWindowMenu = nullptr;
};

class CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
  DECLARE_MESSAGE_MAP()
 public:
  CMDIChildWnd() = default;
  BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
              const RECT& rect = RECT{static_cast<LONG>(0x80000000), 0, 0, 0}, CMDIFrameWnd* parent = nullptr,
              CCreateContext* context = nullptr);
  BOOL LoadFrame(UINT resourceId, DWORD style = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  BOOL DestroyWindow() override;
  CMDIFrameWnd* GetMDIFrame() const;
  void MDIDestroy();
  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();
  void ActivateFrame(int cmdShow = -1) override;
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  void OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, HMENU alternate);
  void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
  void OnSize(UINT type, int cx, int cy);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  HMENU m_hMenuShared = nullptr;
};

// Command lines.
class CCommandLineInfo : public CObject {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 } m_nShellCommand = FileNew;
  ~CCommandLineInfo() override = default;
  // Called for each argument: a flag without its "/" or "-", or a parameter.
  virtual void ParseParam(const char* param, BOOL flag, BOOL last);
  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;
};

// The recent-file list: up to size paths, newest first, shown on the menu
// as commands first, first + 1, ...
class CRecentFileList {
 public:
  CRecentFileList(UINT start, LPCSTR section, LPCSTR entryFormat, int size, int maxDisplayLength = 30);
  virtual ~CRecentFileList() = default;
  int GetSize() const { return static_cast<int>(m_arrNames.size()); }
  int GetMaxSize() const { return m_nSize; }
  const CString& operator[](int index) const { return m_arrNames.at(static_cast<size_t>(index)); }
  virtual void Add(LPCSTR path);
  virtual void Remove(int index);
  virtual void ReadList();
  virtual void WriteList();
  virtual void UpdateMenu(CCmdUI* cmdUI);
  // The text shown for entry index: "&n name", the name cut in the middle
  // to the display length.
  BOOL GetDisplayName(CString& out, int index, LPCSTR currentDir, int currentDirLength, BOOL atLeastName = TRUE) const;

  UINT m_nStart;
  CString m_strSectionName;
  CString m_strEntryFormat;
  int m_nSize;
  int m_nMaxDisplayLength;
  std::vector<CString> m_arrNames;
  // The list as this copy last read or wrote it: what another copy added to
  // the settings since then is kept when this one writes.
  std::vector<CString> m_arrOnFile;
};

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
  DECLARE_MESSAGE_MAP()
 public:
  explicit CWinApp(LPCSTR appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance();
  // The message loop: PreTranslateMessage, dispatch, and OnIdle(0, 1, ...)
  // while it asks for more whenever the queue is empty. Returns ExitInstance's
  // value when WM_QUIT arrives.
  virtual int Run();
  virtual BOOL OnIdle(LONG count);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL PumpMessage();
  virtual BOOL IsIdleMessage(MSG* msg);
  virtual CDocument* OpenDocumentFile(LPCSTR path);
  virtual void AddToRecentFileList(LPCSTR path);
  virtual int DoMessageBox(LPCSTR text, UINT type, UINT helpId);
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL endSession);
  virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);
  virtual BOOL OnDDECommand(LPSTR command) { return FALSE; }
  virtual BOOL DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFile, CDocTemplate* tmpl);
  void ParseCommandLine(CCommandLineInfo& info);
  void SetCommandLine(int argc, const char* const* argv);
  BOOL ProcessShellCommand(CCommandLineInfo& info);
  void AddDocTemplate(CDocTemplate* tmpl);
  POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const { return static_cast<CDocTemplate*>(m_templateList.GetNext(pos)); }
  int GetOpenDocumentCount();

  // Profile settings of the application (afxprofile.h).
  UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
  BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
  CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
  BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
  void LoadStdProfileSettings(UINT maxMRU = 4);
  void SaveStdProfileSettings();
  void SetRegistryKey(LPCSTR key) { m_pszRegistryKey = key ? key : ""; }

  void OnFileNew();
  void OnFileOpen();
  void OnAppExit();
  void OnHelp();
  void OnHelpIndex();
  void OnHelpFinder();
  void OnHelpUsing();
  void OnContextHelp();
  BOOL OnOpenRecentFile(UINT id);
  void OnUpdateRecentFileMenu(CCmdUI* cmdUI);

  CWnd* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;
  CString m_pszAppName;
  CString m_pszExeName;
  CString m_pszHelpFilePath;
  CString m_pszProfileName;
  CString m_pszRegistryKey;
  int m_nCmdShow = SW_SHOWNORMAL;
  CRecentFileList* m_pRecentFileList = nullptr;
  CPtrList m_templateList;
  MSG m_msgCur{};
  std::vector<std::string> m_argv;
  int m_nExitCode = 0;
};

// Files dropped on a window (WM_DROPFILES's wParam).
HANDLE AfxMakeDropFiles(const std::vector<std::string>& paths);
UINT DragQueryFileA(HANDLE drop, UINT index, LPSTR file, UINT size);
void DragFinish(HANDLE drop);

CWinApp* AfxGetApp();
// A message posted to the thread itself (no window) that a message loop of
// its own took from the queue goes to the application's PreTranslateMessage,
// as the main loop would give it; TRUE when the application took it. Loops
// that run inside a command (a macro's run, a wait, a modal sheet) call it
// so that such requests are not lost.
BOOL AfxTakeThreadMessage(MSG* msg);
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();
// Runs the application: InitInstance, then Run (or ExitInstance when
// InitInstance fails). Returns the exit code.
int AfxWinMain(int argc, const char* const* argv);

// Dialogs.

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
  DECLARE_MESSAGE_MAP()
 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;
  // Modal: runs the dialog through the UI driver; IDOK, IDCANCEL or what
  // EndDialog was given; -1 when the dialog cannot be made.
  virtual INT_PTR DoModal();
  // Modeless.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  virtual BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);
  void SetDefID(UINT id);
  DWORD GetDefID() const;
  LRESULT OnInitDialogMessage(WPARAM, LPARAM);
  LRESULT OnCommandHelp(WPARAM, LPARAM);
  void OnHelp();

  LPCSTR m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;
  HWND m_hWndTop = nullptr;
  BOOL m_bModal = FALSE;
};

// Dialog data exchange: DoDataExchange moves values between members and
// controls; with m_bSaveAndValidate from the controls, and a value a DDV
// refuses shows its message, puts the focus on the control and throws
// CUserException (UpdateData answers FALSE).
class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  [[noreturn]] void Fail();
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
};

// Messages of the range checks (the program's module may replace them).
constexpr UINT AFX_IDP_PARSE_INT = 0xF110;
constexpr UINT AFX_IDP_PARSE_REAL = 0xF111;
constexpr UINT AFX_IDP_PARSE_INT_RANGE = 0xF112;
constexpr UINT AFX_IDP_PARSE_REAL_RANGE = 0xF113;
constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 0xF114;

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// value is the index of the checked button of the group that starts at id
// (-1 none).
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, CString& value);
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minValue, double maxValue);
void DDV_MinMaxFloat(CDataExchange* dx, const float& value, float minValue, float maxValue);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count);
// Formats with the program's string id (%1, %2 replaced); empty when missing.
CString AfxFormatString2(UINT id, LPCSTR s1, LPCSTR s2);
CString AfxFormatString1(UINT id, LPCSTR s1);

// The basic controls as class-library windows (platform/controls).
class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
  UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
  void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(pushed)); }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetSel(int start, int end, BOOL noScroll = FALSE) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
  void GetSel(int& start, int& end) const;
  void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
  void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max)); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified)); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly))); }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  int LineIndex(int line = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line))); }
  int LineLength(int charIndex = -1) const { return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(charIndex))); }
  int GetLine(int line, LPSTR buffer, int max) const;
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
  void Clear() { SendMessage(WM_CLEAR); }
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCSTR text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int InsertString(int index, LPCSTR text) {
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  int DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
  int SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
  int GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
  int SetSel(int index, BOOL select = TRUE) { return static_cast<int>(SendMessage(LB_SETSEL, select, index)); }
  int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
  int GetText(int index, CString& text) const;
  int GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
  DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index))); }
  int SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
  }
  int FindString(int startAfter, LPCSTR text) const {
    return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
  }
  int FindStringExact(int startAfter, LPCSTR text) const {
    return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
  }
  int SelectString(int startAfter, LPCSTR text) {
    return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
  }
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int InsertString(int index, LPCSTR text) {
    return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
  int GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index))); }
  DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
  int SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
  }
  int FindString(int startAfter, LPCSTR text) const {
    return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
  }
  int FindStringExact(int startAfter, LPCSTR text) const {
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
  }
  int SelectString(int startAfter, LPCSTR text) {
    return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
  }
  BOOL LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max))); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
};

// The drawing classes (CDC, CPen, CBrush ...) come with the window classes.
#include "platform/afx/afxgdi.h"
