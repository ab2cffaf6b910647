// Frame windows: single frames, MDI frames and MDI child frames.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/afx/afxbar.h"
#include "platform/afx/afxwin.h"
#include "platform/core/winbase.h"

// Runs the windows that hold documents. A frame builds its view, or the MDI client, while its own
// window is being created, fits it between the bars, and from then on passes focus and commands to
// the active view before trying itself and the application. An MDI main frame puts its active
// child at the head of that route and borrows the child's accelerators, menu and document title.
// Menu handles may be shared with a document template, so they are swapped in and out rather than
// owned by the child. Frames delete themselves once their window is gone, so they must be made on
// the heap. The drop functions at the end implement the handle that a frame reads dropped paths
// from and then frees.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

namespace {

// The first line of a frame's resource string (its title).
CString ResourceTitle(UINT id) {
  // For "Calc\nSheet" the break is at 4 and Left(4) gives "Calc"; a string without a break is
  // returned whole.
  CString s;
  s.LoadString(id);
  int nl = s.Find('\n');
  return nl < 0 ? s : s.Left(nl);
}

// Keys an edit box uses itself (deleting, inserting, selecting all, the
// clipboard and undo) stay with the edit box that has them, whatever a
// frame's table binds to them: Delete in a cell being typed deletes a
// character, not the cells, and Ctrl+A in a box of a bar selects its text.
bool EditBoxKeepsKey(const MSG* msg) {
  // A false result only means that the frame may try its accelerators. With Alt down the key is
  // never reserved for the edit box.
  if (msg->message != WM_KEYDOWN || !msg->hwnd || ::GetKeyState(VK_MENU) < 0) return false;
  // The buffer starts empty, so a failed call matches nothing, and a longer class name is cut to
  // 15 characters, which still cannot equal "Edit".
  char cls[16] = "";
  ::GetClassNameA(msg->hwnd, cls, sizeof cls);
  if (strcasecmp(cls, "Edit") != 0) return false;
  switch (msg->wParam) {
    case VK_DELETE:
    case VK_INSERT:
    case VK_BACK:
      return true;
    case 'A':
    case 'C':
    case 'X':
    case 'V':
    case 'Z':
      // GetKeyState is negative while the key is held. A plain letter gives false here and is
      // still offered to the accelerator table.
      return ::GetKeyState(VK_CONTROL) < 0;
    default:
      return false;
  }
}

}  // namespace

// CFrameWnd.

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_INITMENUPOPUP()
ON_WM_MENUSELECT()
ON_WM_DROPFILES()
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUI)
ON_MESSAGE(WM_COMMANDHELP, &CFrameWnd::OnCommandHelp)
ON_MESSAGE(WM_SETMESSAGESTRING, &CFrameWnd::OnSetMessageStringMsg)
ON_COMMAND(ID_CONTEXT_HELP, &CFrameWnd::OnContextHelp)
ON_COMMAND(ID_HELP, &CFrameWnd::OnHelp)
ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, &CFrameWnd::OnUpdateKeyIndicator)
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() {
  // Only a handle that no longer names a menu is dropped here; a live menu is not destroyed.
  if (m_hMenuDefault && !::IsMenu(m_hMenuDefault)) m_hMenuDefault = nullptr;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  // LoadFrame passes no class name and relies on this default.
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(0);
  if ((cs.style & FWS_ADDTOTITLE) && cs.lpszName == nullptr) cs.lpszName = m_strTitle;
  return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCSTR menuName,
                       DWORD exStyle, CCreateContext* context) {
  // Set before CreateEx, because PreCreateWindow reads the title while the window is being made.
  m_strTitle = title;
  HMENU menu = menuName ? ::LoadMenuA(AfxGetResourceHandle(), menuName) : nullptr;
  int x = rect.left, y = rect.top, cx = rect.right - rect.left, cy = rect.bottom - rect.top;
  // The left edge alone marks a default rectangle. All four values are then replaced, since a
  // width worked out from such a rectangle means nothing.
  if (rect.left == static_cast<LONG>(0x80000000)) x = y = cx = cy = CW_USEDEFAULT;
  if (!CreateEx(exStyle, className, title, style, x, y, cx, cy, parent ? parent->m_hWnd : nullptr, menu, context)) {
    if (menu) ::DestroyMenu(menu);
    return FALSE;
  }
  return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  // One resource id serves the title, the menu, the accelerators and, through OnCommandHelp, the
  // help topic.
  m_nIDHelp = resourceId;
  m_strTitle = ResourceTitle(resourceId);
  HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
  // A table set before the call is kept.
  if (!m_hAccelTable) m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
  if (!CreateEx(0, nullptr, m_strTitle, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                parent ? parent->m_hWnd : nullptr, menu, context)) {
    // If creation failed after the window existed, the menu may already have been destroyed with
    // it, so the handle is tested first.
    if (menu && ::IsMenu(menu)) ::DestroyMenu(menu);
    return FALSE;
  }
  // Known only after creation has finished: code that runs inside CreateEx, such as
  // OnCreateClient, must take the menu from the create structure instead.
  m_hMenuDefault = ::GetMenu(m_hWnd);
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  // Returning -1 from WM_CREATE makes the whole creation fail. The client has to exist before
  // RecalcLayout, which gives it its place.
  if (!OnCreateClient(cs, context)) return -1;
  RecalcLayout();
  return 0;
}

// A frame without a context or a view class is still valid; it simply starts with no view.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  if (context && context->m_pNewViewClass) return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
  return TRUE;
}

// Makes the view from its runtime class. An object that is not a window is deleted and counts as
// failure. The empty rectangle is enough because OnCreate lays the frame out straight afterwards.
CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  CObject* obj = context->m_pNewViewClass->CreateObject();
  auto* view = obj && obj->IsKindOf(RUNTIME_CLASS(CWnd)) ? static_cast<CWnd*>(obj) : nullptr;
  if (!view) {
    delete obj;
    return nullptr;
  }
  // A view that fails deletes itself (PostNcDestroy) when its window was made.
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 0, 0}, this, id, context))
    return nullptr;
  return view;
}

void CFrameWnd::PostNcDestroy() {
  CWinApp* app = AfxGetApp();
  // The application's pointer is cleared before the object goes, so it is not left dangling, and
  // losing the main window ends the message loop.
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
  }
  delete this;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  CView* old = m_pViewActive;
  if (view == old) return;
  // Stored before either view is told, so a handler that asks the frame for its active view gets
  // the new one. The old view is told first. With notify false the change is silent, as
  // InitialUpdateFrame needs.
  m_pViewActive = view;
  if (notify && old && old->m_hWnd) old->OnActivateView(FALSE, view, old);
  if (notify && view && view->m_hWnd) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() {
  CView* v = GetActiveView();
  return v ? v->GetDocument() : nullptr;
}

// Bars with ids in the range take their edges, and the pane with AFX_IDW_PANE_FIRST gets the space
// that remains. That pane is the view in a plain frame and the MDI client in a main frame.
void CFrameWnd::RecalcLayout(BOOL) { RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST); }

void CFrameWnd::OnSize(UINT type, int, int) {
  // A minimized frame has no useful client area, and laying out in it would squash the panes.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

// The keyboard goes on to the active view (a frame given the focus, as an
// MDI child is when it is activated or a dialog gives the focus back, does
// not keep it).
void CFrameWnd::OnSetFocus(HWND) {
  // The view's window is checked because the pointer can be set while no window exists; without
  // one the default handling applies.
  if (m_pViewActive && ::IsWindow(m_pViewActive->m_hWnd)) ::SetFocus(m_pViewActive->m_hWnd);
  else Default();
}

// With the frame title "Calc" and the document "Book1", FWS_PREFIXTITLE gives "Book1 - Calc" and
// its absence "Calc - Book1". A null or empty name leaves just "Calc".
void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR docName) {
  CString title;
  if (docName && *docName) {
    if (GetStyle() & FWS_PREFIXTITLE) {
      title.Format("%s - %s", docName, m_strTitle.GetString());
    } else {
      title.Format("%s - %s", m_strTitle.GetString(), docName);
    }
  } else {
    title = m_strTitle;
  }
  CString now;
  GetWindowText(now);
  // The title is worked out again on idle updates, so the text is set only when it differs, which
  // avoids needless caption redraws.
  if (now != title) SetWindowText(title);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  // Without this style the caption is left exactly as it is.
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = GetActiveDocument();
  UpdateFrameTitleForDocument(addToTitle && doc ? doc->GetTitle().GetString() : nullptr);
}

void CFrameWnd::OnUpdateFrameMenu(HMENU alternate) {
  HMENU menu = alternate ? alternate : m_hMenuDefault;
  // SetMenu redraws the menu bar, so it is skipped when the menu is already in place.
  if (menu && ::GetMenu(m_hWnd) != menu) ::SetMenu(m_hWnd, menu);
}

void CFrameWnd::ActivateFrame(int cmdShow) {
  // -1 lets the frame choose: an icon is restored, anything else is shown as it is.
  if (cmdShow == -1) cmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
  ShowWindow(cmdShow);
  if (!(GetStyle() & WS_CHILD)) ::SetForegroundWindow(m_hWnd);
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
  CView* view = GetActiveView();
  // Creating a view does not by itself make it active here, so the first pane is taken when no
  // view has been recorded.
  if (!view)
    if (CWnd* pane = GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST)); pane && pane->IsKindOf(RUNTIME_CLASS(CView)))
      view = static_cast<CView*>(pane);
  if (view) SetActiveView(view, FALSE);
  // Views get their initial update before the frame is shown, so they first appear with their
  // content. The activation notice held back above follows once the frame is visible.
  SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
  if (makeVisible) {
    ActivateFrame(-1);
    if (view && view->m_hWnd) view->OnActivateView(TRUE, view, view);
  }
  if (doc) doc->OnChangedViewList();
  OnUpdateFrameTitle(TRUE);
}

HACCEL CFrameWnd::GetDefaultAccelerator() { return m_hAccelTable; }

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  // TRUE tells the message loop that the key is used up. GetDefaultAccelerator is asked for every
  // key, so an MDI frame can answer with the table of the child active at that moment.
  if (msg->message >= WM_KEYDOWN && msg->message <= WM_SYSCHAR && !EditBoxKeepsKey(msg))
    if (HACCEL accel = GetDefaultAccelerator(); accel && ::TranslateAcceleratorA(m_hWnd, accel, msg)) return TRUE;
  return FALSE;
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  // The first taker wins: active view, then this frame, then the application.
  if (CView* view = GetActiveView(); view && view->OnCmdMsg(id, code, extra, info)) return TRUE;
  if (CWnd::OnCmdMsg(id, code, extra, info)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id, code, extra, info);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) { return CWnd::OnCommand(wParam, lParam); }

void CFrameWnd::OnClose() {
  CWinApp* app = AfxGetApp();
  CDocument* doc = GetActiveDocument();
  // The document may refuse, for example when the user cancels saving; the frame then stays open.
  if (doc && !doc->CanCloseFrame(this)) return;
  if (app && app->m_pMainWnd == this) {
    // Closing the main window ends the program, so all documents are asked before any is closed,
    // and one refusal leaves everything open.
    if (!app->SaveAllModified()) return;
    app->CloseAllDocuments(FALSE);
    if (::IsWindow(m_hWnd)) DestroyWindow();
    return;
  }
  if (doc) {
    // The document's last frame closes the document (and with it the frame).
    bool other = false;
    // Looks for a view of the document in a frame other than this one. Two panes of the same frame
    // both give this frame, so it still counts as the last.
    for (POSITION p = doc->GetFirstViewPosition(); p;)
      if (CFrameWnd* f = doc->GetNextView(p)->GetParentFrame(); f && f != this) other = true;
    if (!other) {
      doc->PreCloseFrame(this);
      doc->OnCloseDocument();
      // Return at once: closing the document takes this frame with it, and PostNcDestroy deletes
      // the object.
      return;
    }
    doc->PreCloseFrame(this);
  }
  DestroyWindow();
}

void CFrameWnd::OnDestroy() {
  // WM_DESTROY reaches the frame before its child windows are destroyed, so clearing the pointer
  // here stops commands and focus from being sent to a view on its way out.
  if (m_pViewActive) m_pViewActive = nullptr;
  // A frame keeps the menu it was made with; a shared menu stays with its template.
  HMENU current = ::GetMenu(m_hWnd);
  // Windows destroys the menu attached to a window along with it. Putting the default menu back
  // first keeps a shared menu alive for its other users.
  if (current && current != m_hMenuDefault) ::SetMenu(m_hWnd, m_hMenuDefault);
  CWnd::OnDestroy();
}

// Brings the items up to date just before the popup is shown, by sending each command id along the
// OnCmdMsg route. The system menu is left alone.
void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
  if (sysMenu || !popup) return;
  CCmdUI state;
  state.m_pMenu = popup;
  state.m_nIndexMax = static_cast<UINT>(popup->GetMenuItemCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0) continue;  // separators
    state.m_pSubMenu = nullptr;
    if (state.m_nID == static_cast<UINT>(-1)) continue;  // popups keep their state
    // Ids from 0xF000 up are system commands, which usually have no handler in the route, so they
    // must not be greyed for lack of one.
    state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    // An update may add or remove items (the recent-file list does).
    UINT count = static_cast<UINT>(popup->GetMenuItemCount());
    if (count < state.m_nIndexMax) {
      // The index moves back by the number of items removed: if 10 items became 8 at index 5, it
      // goes to 3. The loop then steps over items that still carry the id just updated.
      state.m_nIndex -= (state.m_nIndexMax - count);
      while (state.m_nIndex < count && popup->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
        ++state.m_nIndex;
    }
    // Taken over after growth as well, so items added behind the current one are visited too.
    state.m_nIndexMax = count;
  }
}

void CFrameWnd::OnDropFiles(HANDLE drop) {
  ::SetActiveWindow(m_hWnd);
  CWinApp* app = AfxGetApp();
  // This index asks for the number of files instead of a path.
  UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < n && app; ++i) {
    char path[MAX_PATH];
    DragQueryFileA(drop, i, path, sizeof path);
    app->OpenDocumentFile(path);
  }
  // The handle is freed even when there is no application to open the files.
  DragFinish(drop);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  OnUpdateFrameTitle(TRUE);
  return 0;
}

LRESULT CFrameWnd::OnCommandHelp(WPARAM, LPARAM lParam) {
  // A help request without a context of its own gets the frame's: resource id 128 becomes 0x20080.
  if (lParam == 0 && m_nIDHelp) lParam = 0x20000 + m_nIDHelp;  // the frame's resource help id
  if (!lParam) return FALSE;
  if (CWinApp* app = AfxGetApp()) app->WinHelp(static_cast<DWORD_PTR>(lParam), HELP_CONTEXT);
  return TRUE;
}

LRESULT CFrameWnd::OnSetMessageStringMsg(WPARAM wParam, LPARAM lParam) {
  // Ready text in lParam wins; otherwise wParam is the id of the string to load.
  if (lParam) {
    m_strMessage = reinterpret_cast<LPCSTR>(lParam);
  } else {
    GetMessageString(static_cast<UINT>(wParam), m_strMessage);
  }
  // The status bar's message pane shows it.
  if (HWND bar = ::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_STATUS_BAR))) ::SetWindowTextA(bar, m_strMessage);
  return 0;
}

void CFrameWnd::OnMenuSelect(UINT itemID, UINT flags, HMENU menu) {
  UINT id = 0;  // a sub-menu, a separator or no item: an empty line
  // These flags with no menu mean that the menu has closed, so the idle text comes back.
  if (flags == 0xFFFF && !menu)
    id = AFX_IDS_IDLEMESSAGE;
  else if (itemID && !(flags & (MF_POPUP | MF_SEPARATOR)))
    id = itemID;
  // The prompt goes to the status line of the main window, also for the
  // system menu of a document window.
  GetTopLevelFrame()->SendMessage(WM_SETMESSAGESTRING, id, 0);
}

// Only stores the text; the status bar is written by OnSetMessageStringMsg.
void CFrameWnd::OnSetMessageString(UINT id) { GetMessageString(id, m_strMessage); }

namespace {
// The built-in texts: the idle message, the prompts of the system menu's
// commands and of the Window menu's list of windows, unless the resources
// give their own.
const char* StandardPrompt(UINT id) {
  if (id == AFX_IDS_IDLEMESSAGE) return "Ready";
  // Tested before the mask below, which would otherwise mix window list ids with system commands.
  if (id >= AFX_IDM_FIRST_MDICHILD) return "Activates this window";
  // Windows uses the low four bits of a system command itself: 0xF012 is still SC_MOVE, 0xF010.
  switch (id & 0xFFF0) {
    case SC_SIZE: return "Changes the size of the window";
    case SC_MOVE: return "Changes the position of the window";
    case SC_MINIMIZE: return "Reduces the window to an icon";
    case SC_MAXIMIZE: return "Enlarges the window to full size";
    case SC_NEXTWINDOW: return "Switches to the next document window";
    case SC_CLOSE: return "Closes the window";
    case SC_RESTORE: return "Restores the window to its normal size";
    default: return "";
  }
}
}  // namespace

void CFrameWnd::GetMessageString(UINT id, CString& message) const {
  message.LoadString(id);
  if (message.IsEmpty()) message = StandardPrompt(id);
  // Only the first line is the prompt: "Opens a file\nOpen" gives "Opens a file".
  int nl = message.Find('\n');
  if (nl >= 0) message = message.Left(nl);
}

void CFrameWnd::OnContextHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_CONTENTS);
}

// The zero lParam makes OnCommandHelp fill in this frame's own help id.
void CFrameWnd::OnHelp() { SendMessage(WM_COMMANDHELP, 0, 0); }

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* ui) {
  // The message map limits the ids to the indicator range; whatever is neither CAPS nor NUM is
  // read as Scroll Lock.
  const int key = ui->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : ui->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
  // The low bit is the toggle state, lit or not; the sign bit would only say whether the key is
  // held down.
  ui->Enable((::GetKeyState(key) & 1) != 0);
}

// CMDIFrameWnd.

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_COMMAND(ID_WINDOW_NEW, &CMDIFrameWnd::OnWindowNew)
ON_COMMAND(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnWindowArrange)
ON_COMMAND(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnWindowCascade)
ON_COMMAND(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnWindowTile)
ON_COMMAND(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnWindowTile)
ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

BOOL CMDIFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  return CFrameWnd::LoadFrame(resourceId, style, parent, context);
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*) {
  // The menu comes from the create structure because m_hMenuDefault is not set until creation is
  // over. The context is ignored, since views live in the children.
  CMenu* windowMenu = CMenu::FromHandle(GetWindowMenuPopup(cs ? cs->hMenu : nullptr));
  return CreateClient(cs, windowMenu);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* windowMenu) {
  platform::RegisterMdiClientClass();
  // The client adds its list of open windows to this menu and numbers the children from
  // AFX_IDM_FIRST_MDICHILD, the ids that OnCommand hands back to DefFrameProc.
  CLIENTCREATESTRUCT ccs{windowMenu ? windowMenu->m_hMenu : nullptr, AFX_IDM_FIRST_MDICHILD};
  RECT r;
  ::GetClientRect(m_hWnd, &r);
  m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                      0, r.right, r.bottom, m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST)),
                                      AfxGetInstanceHandle(), &ccs);
  m_hWindowMenu = ccs.hWindowMenu;
  return m_hWndMDIClient != nullptr;
}

// Finds the Window menu by its commands, not its caption, so a translated menu works. It searches
// from the right and looks only at direct items of each popup; with no match the result is null.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU menuBar) {
  if (!menuBar) return nullptr;
  int n = ::GetMenuItemCount(menuBar);
  for (int i = n - 1; i >= 0; --i) {
    HMENU sub = ::GetSubMenu(menuBar, i);
    if (!sub) continue;
    for (int j = 0; j < ::GetMenuItemCount(sub); ++j) {
      UINT id = ::GetMenuItemID(sub, j);
      if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_TILE_VERT) return sub;
    }
  }
  return nullptr;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
  // Without a client, *maximized is not written, so callers must give it a starting value.
  if (!m_hWndMDIClient) return nullptr;
  BOOL max = FALSE;
  auto h = reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&max)));
  if (maximized) *maximized = max;
  // Only windows that already have a lasting object are found; no temporary wrapper is made for a
  // foreign handle.
  CWnd* w = FromHandlePermanent(h);
  return w && w->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? static_cast<CMDIChildWnd*>(w) : nullptr;
}

// Never null: with no active child the main frame is its own active frame.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? static_cast<CFrameWnd*>(child) : this;
}

void CMDIFrameWnd::MDIActivate(CWnd* child) {
  ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child ? child->m_hWnd : nullptr), 0);
}
// Unlike MDIActivate, this needs a child that is not null, and so does MDIRestore.
void CMDIFrameWnd::MDIMaximize(CWnd* child) {
  ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}
void CMDIFrameWnd::MDIRestore(CWnd* child) {
  ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}
void CMDIFrameWnd::MDINext() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
void CMDIFrameWnd::MDICascade() { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
void CMDIFrameWnd::MDITile() { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, 0, 0); }

CMenu* CMDIFrameWnd::MDISetMenu(CMenu* frameMenu, CMenu* windowMenu) {
  auto old = reinterpret_cast<HMENU>(::SendMessageA(m_hWndMDIClient, WM_MDISETMENU,
                                                    reinterpret_cast<WPARAM>(frameMenu ? frameMenu->m_hMenu : nullptr),
                                                    reinterpret_cast<LPARAM>(windowMenu ? windowMenu->m_hMenu : nullptr)));
  return CMenu::FromHandle(old);
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU alternate) {
  // An active child decides, because its template may bring a menu of its own.
  if (CMDIChildWnd* child = MDIGetActive()) {
    child->OnUpdateFrameMenu(TRUE, child, alternate);
    return;
  }
  HMENU menu = alternate ? alternate : m_hMenuDefault;
  // The swap goes through the client rather than SetMenu, so that the window list moves to the new
  // bar's Window popup.
  if (!menu) return;
  ::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                 reinterpret_cast<LPARAM>(GetWindowMenuPopup(menu)));
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CMDIChildWnd* child = MDIGetActive();
  // The document is found through the active child, whose view is the one on show.
  CDocument* doc = child ? child->GetActiveDocument() : nullptr;
  UpdateFrameTitleForDocument(addToTitle && doc ? doc->GetTitle().GetString() : nullptr);
}

void CMDIFrameWnd::RecalcLayout(BOOL) {
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
}

HACCEL CMDIFrameWnd::GetDefaultAccelerator() {
  if (CMDIChildWnd* child = MDIGetActive())
    if (HACCEL a = child->GetDefaultAccelerator()) return a;
  return m_hAccelTable;
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg) {
  // The MDI keys, such as Ctrl+F4 and Ctrl+F6, come before both accelerator tables.
  if (m_hWndMDIClient && ::TranslateMDISysAccel(m_hWndMDIClient, msg)) return TRUE;
  return CFrameWnd::PreTranslateMessage(msg);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  // The child's route ends at the application, so with a child active the application is asked
  // before this frame's own handlers.
  if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(id, code, extra, info)) return TRUE;
  return CFrameWnd::OnCmdMsg(id, code, extra, info);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Handlers in the route come first, so a program can take over one of these ids. What is left
  // goes to DefFrameProc only when lParam is 0, since a control's notification carries its window
  // there. SC_CLOSE, 0xF060, passes the mask test.
  if (CFrameWnd::OnCommand(wParam, lParam)) return TRUE;
  UINT id = LOWORD(wParam);
  // The window list and a maximised child's system items.
  if ((id >= AFX_IDM_FIRST_MDICHILD || (id & 0xF000) == 0xF000) && lParam == 0) {
    ::DefFrameProcA(m_hWnd, m_hWndMDIClient, WM_COMMAND, wParam, lParam);
    return TRUE;
  }
  return FALSE;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // DefFrameProc would stretch the client over the whole frame, bars included.
  if (message == WM_SIZE) return 0;  // RecalcLayout places the client
  return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

void CMDIFrameWnd::OnWindowNew() {
  CMDIChildWnd* active = MDIGetActive();
  CDocument* doc = active ? active->GetActiveDocument() : nullptr;
  // A second window needs a document and the template that knows how to make its frame; otherwise
  // the command does nothing.
  if (!doc || !doc->GetDocTemplate()) return;
  CDocTemplate* t = doc->GetDocTemplate();
  if (CFrameWnd* frame = t->CreateNewFrame(doc, active)) t->InitialUpdateFrame(frame, doc, TRUE);
}

void CMDIFrameWnd::OnWindowArrange() { ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }
void CMDIFrameWnd::OnWindowCascade() { MDICascade(); }
void CMDIFrameWnd::OnWindowTile() { MDITile(); }
void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); }

// CMDIChildWnd.

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_MDIACTIVATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  cs.style |= WS_CHILD;
  // With this style the parent must be an MDI client, which is why creation passes m_hWndMDIClient
  // and not the frame.
  cs.dwExStyle |= WS_EX_MDICHILD;
  return CFrameWnd::PreCreateWindow(cs);
}

namespace {
CMDIFrameWnd* MainMDIFrame(CWnd* parent) {
  // The main window stands in only for a null parent; a parent of another kind gives null.
  CWnd* w = parent ? parent : AfxGetMainWnd();
  return w && w->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(w) : nullptr;
}
}  // namespace

BOOL CMDIChildWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                          CCreateContext* context) {
  CMDIFrameWnd* frame = MainMDIFrame(parent);
  if (!frame || !frame->m_hWndMDIClient) return FALSE;
  m_strTitle = title;
  int x = rect.left, y = rect.top, cx = rect.right - rect.left, cy = rect.bottom - rect.top;
  if (rect.left == static_cast<LONG>(0x80000000)) x = y = cx = cy = CW_USEDEFAULT;
  // Made hidden, then shown by ActivateFrame, which can first see whether the active child is
  // maximized.
  if (!CreateEx(0, className, title, style & ~WS_VISIBLE, x, y, cx, cy, frame->m_hWndMDIClient, nullptr, context))
    return FALSE;
  if (style & WS_VISIBLE) ActivateFrame(-1);
  return TRUE;
}

// With no MDI frame the object deletes itself, so the caller must drop its pointer after that
// failure.
BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  CMDIFrameWnd* frame = MainMDIFrame(parent);
  if (!frame || !frame->m_hWndMDIClient) {
    delete this;  // no frame to live in
    return FALSE;
  }
  m_nIDHelp = resourceId;
  m_strTitle = ResourceTitle(resourceId);
  if (context && context->m_pNewDocTemplate && context->m_pNewDocTemplate->IsKindOf(RUNTIME_CLASS(CMultiDocTemplate))) {
    auto* t = static_cast<CMultiDocTemplate*>(context->m_pNewDocTemplate);
    // Borrowed from the template, which other children of the same type use too; OnUpdateFrameMenu
    // puts the menu up when this child is activated.
    m_hMenuShared = t->m_hMenuShared;
    m_hAccelTable = t->m_hAccelTable;
  }
  RECT client;
  ::GetClientRect(frame->m_hWndMDIClient, &client);
  // Counted before the new window exists, to stagger it: with 3 windows it starts at 72,72, and
  // with 8 it is back at 0,0. A client 800 wide gives a child 600 wide.
  const auto n = static_cast<int>(platform::ChildWindows(frame->m_hWndMDIClient).size());
  return CreateEx(0, nullptr, m_strTitle, (style | WS_CHILD) & ~WS_VISIBLE, 24 * (n % 8), 24 * (n % 8),
                  client.right * 3 / 4, client.bottom * 3 / 4, frame->m_hWndMDIClient, nullptr, context);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  // A child's parent is the client window, so the frame is two steps up.
  HWND client = ::GetParent(m_hWnd);
  CWnd* w = client ? FromHandlePermanent(::GetParent(client)) : nullptr;
  return w && w->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(w) : nullptr;
}

BOOL CMDIChildWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  // The client must do the destroying so that it can activate another child and update its window
  // list. The object may be deleted by then, so no member is used afterwards.
  MDIDestroy();
  return TRUE;
}

void CMDIChildWnd::MDIDestroy() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0); }
void CMDIChildWnd::MDIActivate() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0); }
void CMDIChildWnd::MDIMaximize() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0); }
void CMDIChildWnd::MDIRestore() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0); }

void CMDIChildWnd::ActivateFrame(int cmdShow) {
  BOOL maximized = FALSE;
  CMDIFrameWnd* frame = GetMDIFrame();
  CMDIChildWnd* active = frame ? frame->MDIGetActive(&maximized) : nullptr;
  // A new child opens maximized when another child is active and maximized, so the user stays in
  // that mode.
  if (cmdShow == -1) cmdShow = maximized && active != this ? SW_SHOWMAXIMIZED : SW_SHOW;
  // A visible window is shown again only for commands that change its size state.
  if (!IsWindowVisible()) ShowWindow(cmdShow);
  else if (cmdShow == SW_SHOWMAXIMIZED || cmdShow == SW_RESTORE || cmdShow == SW_SHOWMINIMIZED) ShowWindow(cmdShow);
  MDIActivate();
  if (frame) frame->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  CDocument* doc = GetActiveDocument();
  if ((GetStyle() & FWS_ADDTOTITLE) && addToTitle && doc) {
    // A document shown in several frames numbers them: "Doc:1", "Doc:2".
    int count = 0, index = 0;
    for (POSITION p = doc->GetFirstViewPosition(); p;) {
      CFrameWnd* f = doc->GetNextView(p)->GetParentFrame();
      if (!f) continue;
      ++count;
      // The number is this frame's place in the document's view order: of three views in three
      // frames, the second is titled "Book1:2". A single view gets no number.
      if (f == this) index = count;
    }
    CString title = doc->GetTitle();
    if (count > 1) {
      CString n;
      n.Format(":%d", index);
      title += n;
    }
    CString now;
    GetWindowText(now);
    if (now != title) SetWindowText(title);
  }
  // The main frame's caption follows, even when this child's own caption was left alone.
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(addToTitle);
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, HMENU alternate) {
  CMDIFrameWnd* frame = GetMDIFrame();
  if (!frame) return;
  HMENU menu = nullptr;
  if (activate) {
    // In order of preference: the caller's menu, the template's, the main frame's.
    menu = alternate ? alternate : (m_hMenuShared ? m_hMenuShared : frame->m_hMenuDefault);
  } else if (!activateWnd) {
    menu = alternate ? alternate : frame->m_hMenuDefault;  // the last child goes: the frame's own menu
  }
  // Still null when another child takes over, because that child sets its own menu on activation;
  // swapping here as well would only flicker.
  if (menu)
    ::SendMessageA(frame->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                   reinterpret_cast<LPARAM>(frame->GetWindowMenuPopup(menu)));
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activated, CWnd*) {
  CView* view = GetActiveView();
  if (activate) {
    OnUpdateFrameMenu(TRUE, this, nullptr);
    if (view) view->OnActivateView(TRUE, view, view);
  } else {
    // No window to be activated means that the last child is leaving.
    if (!activated) OnUpdateFrameMenu(FALSE, nullptr, nullptr);
    if (view) view->OnActivateView(FALSE, view, view);
  }
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::OnSize(UINT type, int cx, int cy) {
  CFrameWnd::OnSize(type, cx, cy);
  // DefMDIChildProc has to see WM_SIZE too, as it keeps the maximized state of the child in step
  // with the frame.
  Default();
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The default handling comes first because its result tells whether the press activates the
  // window at all.
  LRESULT r = ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
  // A press into the child brings it to the front even when it is the
  // active one already: another child may have been raised over it without
  // being activated (an item window shown for another).
  if (message == WM_MOUSEACTIVATE && (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) &&
      ::GetWindow(m_hWnd, GW_HWNDFIRST) != m_hWnd)
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return r;
}

// Dropped files.

namespace {
// What a drop handle points to: AfxMakeDropFiles allocates it, DragQueryFileA reads it and
// DragFinish deletes it.
struct DropFiles {
  std::vector<std::string> paths;
};
}  // namespace

// The paths are copied, so the caller's list may go at once; the handle must reach DragFinish
// exactly once.
HANDLE AfxMakeDropFiles(const std::vector<std::string>& paths) { return new DropFiles{paths}; }

// Answers three questions: the number of files, the length of one path when there is no buffer, or
// the path itself. Lengths leave out the closing null, and a null handle or an index past the end
// gives 0.
UINT DragQueryFileA(HANDLE drop, UINT index, LPSTR file, UINT size) {
  auto* d = static_cast<DropFiles*>(drop);
  if (!d) return 0;
  if (index == 0xFFFFFFFF) return static_cast<UINT>(d->paths.size());
  if (index >= d->paths.size()) return 0;
  const std::string& p = d->paths[index];
  if (!file || size == 0) return static_cast<UINT>(p.size());
  lstrcpynA(file, p.c_str(), static_cast<int>(size));
  // The number of characters copied: a path of 300 in a buffer of 260 gives 259, with the last
  // byte kept for the null.
  return static_cast<UINT>(std::min<size_t>(p.size(), size - 1));
}

void DragFinish(HANDLE drop) { delete static_cast<DropFiles*>(drop); }
