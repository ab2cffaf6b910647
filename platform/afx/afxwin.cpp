// Command targets, message maps, CCmdUI, CMenu and CWnd.
#include "platform/afx/afxwin.h"
#include "platform/core/mapwindow.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/afx/afxbar.h"
#include "platform/controls/controls.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"

// Ties window handles to C++ objects and routes messages to them. Messages enter at AfxWndProc,
// which looks the handle up in the permanent map and calls WindowProc; OnWndMsg searches the
// message maps from the derived class to its bases, and what no entry takes goes on to
// DefWindowProc. Commands branch off through OnCommand and OnCmdMsg, first as an update query and
// then as the command itself. CreateEx notes the object being created so that the new window's
// first message can bind the two. The handle maps and the last sent message are shared by all
// windows, and temporary wrappers live only until AfxDeleteTempMaps.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CMenu, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

AFX_THREAD_STATE* AfxGetThreadState() {
  static AFX_THREAD_STATE state;
  return &state;
}

// Message maps.

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // An entry with neither a message nor a registered pointer ends a table, and the null base link
  // ends the walk through the maps; this is the root where both stop.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr, false}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches a single map; the callers follow the links to the base classes.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(const AFX_MSGMAP* map, UINT message, int code, UINT id) {
  for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage || e->pRegistered; ++e) {
    // Registered messages get their number at run time, so the entry holds a pointer that is read
    // at each search.
    UINT m = e->pRegistered ? *e->pRegistered : e->nMessage;
    // A registered message whose number is still zero must not match WM_NULL.
    if (m != message || m == 0) continue;
    // Commands and notifications must also match the code and fall within the entry's id range;
    // for other messages the number alone decides.
    if (message == WM_COMMAND || message == WM_NOTIFY) {
      if (e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
    } else {
      return e;
    }
  }
  return nullptr;
}

// Tries the entries of the object's own class before those of its bases, so a derived handler
// wins. With info given, it only reports that a handler exists and runs nothing.
BOOL CCmdTarget::DispatchCmd(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage || e->pRegistered; ++e) {
      if (e->nMessage != WM_COMMAND || e->nCode != code || id < e->nID || id > e->nLastID) continue;
      if (info) {
        info->pTarget = this;
        return TRUE;
      }
      LRESULT result = 0;
      AfxCall call{WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0, id, code, extra, &result};
      LRESULT r = e->pfn(this, call);
      if (code == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(extra);
        // An update handler can decline by setting m_bContinueRouting. The flag is cleared before
        // returning FALSE, so that the next target tried with the same CCmdUI starts afresh.
        if (ui && ui->m_bContinueRouting) {
          ui->m_bContinueRouting = FALSE;
          return FALSE;
        }
        return TRUE;
      }
      // An extended handler that returns zero has declined, and the search goes on with later
      // entries and base classes. A plain handler ends it whatever it returns.
      if (!e->isCommandEx || r) return TRUE;
    }
    if (map->pfnGetBaseMap == nullptr) break;
  }
  return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  return DispatchCmd(id, code, extra, info);
}

// These calls do not nest: a single EndWaitCursor brings back the arrow after any number of
// begins.
void CCmdTarget::BeginWaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }
void CCmdTarget::EndWaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }
void CCmdTarget::RestoreWaitCursor() { BeginWaitCursor(); }

// CCmdUI.

void CCmdUI::Enable(BOOL on) {
  if (m_pMenu) {
    if (m_pSubMenu) return;  // popups stay enabled
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  } else if (m_pOther) {
    // The focus moves on first, because a disabled window that still holds it would leave the
    // keyboard without a receiver.
    if (!on && ::GetFocus() == m_pOther->m_hWnd) {
      HWND parent = ::GetParent(m_pOther->m_hWnd);
      if (HWND next = GetNextDlgTabItem(parent, m_pOther->m_hWnd, FALSE); next && next != m_pOther->m_hWnd)
        ::SetFocus(next);
    }
    m_pOther->EnableWindow(on);
  }
  // Tells DoUpdate that the state is decided, so it does not apply its default.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
  if (m_pMenu) {
    if (!m_pSubMenu) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther) {
    char cls[16] = {};
    GetClassNameA(m_pOther->m_hWnd, cls, sizeof cls);
    // BM_SETCHECK has this meaning for buttons only. A class name too long for the buffer is cut
    // and simply fails the comparison.
    if (_stricmp(cls, "Button") == 0) m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
  }
}

void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

namespace {

// The letter after a label's single "&" (lower case), 0 when it has none.
char MnemonicOf(const std::string& text) {
  // The tab starts the shortcut text, so the search ends there. In "Save && E&xit" the doubled
  // ampersand is skipped as a pair and the result is 'x'.
  for (size_t i = 0; i + 1 < text.size() && text[i] != '\t'; ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

// A text an update handler gives a menu item keeps the item's mnemonic: the
// letter it had, where the new label holds it, else the first letter or
// digit no other item of the popup uses. A label that carries a mnemonic of
// its own is left as it is (a doubled "&" is a plain ampersand).
std::string WithMnemonic(HMENU menu, UINT index, const std::string& text) {
  const size_t tab = text.find('\t');
  // Without a tab, find gives npos and the label is the whole text. In "Undo\tCtrl+Z" only "Undo"
  // may receive the mnemonic.
  const std::string label = text.substr(0, tab);
  if (MnemonicOf(label)) return text;
  auto textAt = [menu](UINT i) {
    char buffer[512] = {};
    ::GetMenuStringA(menu, i, buffer, sizeof buffer, MF_BYPOSITION);
    return std::string(buffer);
  };
  std::string taken;
  for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i)
    if (static_cast<UINT>(i) != index)
      if (char c = MnemonicOf(textAt(static_cast<UINT>(i)))) taken += c;
  auto at = [&](char letter) {
    for (size_t i = 0; i < label.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(label[i])) == letter) return i;
    return std::string::npos;
  };
  size_t place = std::string::npos;
  // When "&Undo" is renamed "Undo Typing" it becomes "&Undo Typing". If another item already uses
  // 'u', the loop below passes over it and takes the next free letter, giving "U&ndo Typing".
  if (char own = MnemonicOf(textAt(index)); own && taken.find(own) == std::string::npos) place = at(own);
  for (size_t i = 0; place == std::string::npos && i < label.size(); ++i) {
    const auto c = static_cast<unsigned char>(label[i]);
    // Only ASCII letters and digits qualify, whatever isalnum says of higher bytes in the current
    // locale.
    if (std::isalnum(c) && c < 0x80 && taken.find(static_cast<char>(std::tolower(c))) == std::string::npos) place = i;
  }
  if (place == std::string::npos) return text;
  std::string out = text;
  // The label is the start of the text, so a position found in one is valid in the other.
  out.insert(place, 1, '&');
  return out;
}

}  // namespace

void CCmdUI::SetText(LPCSTR text) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    // ModifyMenu replaces the item's state along with its text, so the grayed and checked flags
    // are read first and passed back. Otherwise a handler that calls Enable and then SetText would
    // lose the first result.
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    const std::string shown = WithMnemonic(m_pMenu->m_hMenu, m_nIndex, text ? text : "");
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, shown.c_str());
  } else if (m_pOther) {
    m_pOther->SetWindowText(text);
  }
}

// Returns whether an update handler took the query; an id of 0 or a missing target counts as done.
BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  if (m_nID == 0 || !target) return TRUE;
  m_bEnableChanged = FALSE;
  BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  // When nothing has set the state, a second query asks whether a handler for the command exists,
  // and the item is enabled only if one does. Passing info keeps that query from running the
  // command.
  if (!handled && disableIfNoHandler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr};
    Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return handled;
}

// Handle maps: permanent objects (made or attached through the class
// library) and temporary ones (FromHandle of a foreign handle), which
// AfxDeleteTempMaps frees.

struct AfxWndMaps {
  // Does not own its objects: they enter through Attach and leave through Detach or the
  // destructor.
  std::unordered_map<HWND, CWnd*> permanent;
  // Owns its wrappers, so a pointer from FromHandle must not be kept beyond AfxDeleteTempMaps.
  std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
  std::unordered_map<HMENU, CMenu*> menus;
  std::unordered_map<HMENU, std::unique_ptr<CMenu>> tempMenus;
  // The object whose window CreateEx is making, until AfxWndProc binds it on the first message.
  CWnd* creating = nullptr;
};

namespace {
AfxWndMaps& Maps() {
  // Built on first use, so it does not depend on the order in which other globals are initialised.
  static AfxWndMaps maps;
  return maps;
}
}  // namespace

void AfxDeleteTempMaps() {
  auto& m = Maps();
  // The handle is cleared before the wrapper is freed, so that its destructor finds nothing to
  // destroy.
  for (auto& [h, w] : m.temporary) w->m_hWnd = nullptr;
  m.temporary.clear();
  for (auto& [h, menu] : m.tempMenus) menu->m_hMenu = nullptr;
  m.tempMenus.clear();
  AfxDeleteTempGdiMaps();
}

// CMenu.

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandle(HMENU menu) {
  if (!menu) return nullptr;
  auto& m = Maps();
  // The permanent object comes first, so callers get the real object with its derived class
  // instead of a plain wrapper.
  if (auto it = m.menus.find(menu); it != m.menus.end()) return it->second;
  auto& slot = m.tempMenus[menu];
  if (!slot) {
    slot = std::make_unique<CMenu>();
    slot->m_hMenu = menu;
  }
  return slot.get();
}

BOOL CMenu::Attach(HMENU menu) {
  // An object holds one menu at a time; taking a second would leave the first without an owner.
  if (!menu || m_hMenu) return FALSE;
  m_hMenu = menu;
  Maps().menus[menu] = this;
  return TRUE;
}

// Hands the menu to the caller undestroyed; afterwards the destructor has nothing left to do.
HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (h) Maps().menus.erase(h);
  m_hMenu = nullptr;
  return h;
}

// If the system cannot make or load the menu it returns null, which Attach turns into FALSE.
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id))); }
BOOL CMenu::LoadMenu(LPCSTR name) { return Attach(::LoadMenuA(AfxGetResourceHandle(), name)); }

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  auto& m = Maps();
  // A temporary wrapper never owns its menu.
  bool temporary = m.menus.find(m_hMenu) == m.menus.end();
  // Detach has to follow the look-up above, since it removes the very entry that marks the menu as
  // owned.
  HMENU h = Detach();
  return temporary ? FALSE : ::DestroyMenu(h);
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCSTR text) { return ::AppendMenuA(m_hMenu, flags, id, text); }
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return ::InsertMenuA(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return ::ModifyMenuA(m_hMenu, position, flags, id, text);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
UINT CMenu::CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_hMenu, id, check); }
UINT CMenu::EnableMenuItem(UINT id, UINT enable) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, id, enable)); }
UINT CMenu::GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
  char buf[512];
  // The buffer holds 511 characters and the terminator; longer text is cut, and the count returned
  // is that of the cut text.
  int n = ::GetMenuStringA(m_hMenu, id, buf, sizeof buf, flags);
  text = CString(buf, n);
  return n;
}
int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
// Unless the submenu was attached to an object, this is a temporary wrapper that goes with
// AfxDeleteTempMaps.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
// With TPM_RETURNCMD in the flags the result is the chosen command's id, or 0 for none.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

// CWnd.

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
  // Only the object registered for the window destroys it; a temporary wrapper is not in this map
  // and leaves the foreign window alone. The derived part of the object is already gone here, so
  // derived handlers no longer see the messages of this destruction.
  if (m_hWnd && Maps().permanent.count(m_hWnd) && Maps().permanent[m_hWnd] == this) {
    // The object goes first: the window goes with it.
    HWND h = m_hWnd;
    ::DestroyWindow(h);
    // AfxWndProc has normally dropped the entry at WM_NCDESTROY. This covers a window that was
    // attached but kept a procedure of its own.
    Maps().permanent.erase(h);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  auto& m = Maps();
  auto it = m.permanent.find(hwnd);
  return it == m.permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(hwnd)) return w;
  // The wrapper is a plain CWnd, so it must not be cast to a derived window class. Repeated calls
  // return the same one until the temporary maps are cleared.
  auto& slot = Maps().temporary[hwnd];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hwnd;
    slot->m_bTemporary = true;
  }
  return slot.get();
}

BOOL CWnd::Attach(HWND hwnd) {
  // Keeps the pairing one to one: an object has at most one window, and a window at most one
  // permanent object.
  if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  m_hWnd = hwnd;
  Maps().permanent[hwnd] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    auto& p = Maps().permanent;
    // The entry goes only if it points to this object, so a temporary wrapper letting go does not
    // unregister the permanent one.
    if (auto it = p.find(h); it != p.end() && it->second == this) p.erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  auto old = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  // A window of the framework's own class already uses AfxWndProc. Stored as the super procedure,
  // it would make DefWindowProc call back into AfxWndProc without end.
  if (old != AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND c = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return c ? SubclassWindow(c) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  // The old procedure goes back while m_hWnd is still set, so Detach comes last.
  if (m_pfnSuper) ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// Changes made to cs take effect, because CreateEx passes on its fields and not its own
// parameters. Returning FALSE cancels the creation.
BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(0);
  return TRUE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void*) {
  // The rectangle holds edges, not sizes: {10, 10, 110, 40} makes a window of 100 by 30. For a
  // child window the menu parameter carries the control id.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, LPVOID param) {
  AfxWinInit();
  CREATESTRUCTA cs{param, AfxGetInstanceHandle(), menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                   windowName, className, exStyle};
  if (!PreCreateWindow(cs)) {
    // No window means no WM_NCDESTROY, so the final call is made here for objects that delete
    // themselves in it. The object may be gone once FALSE is returned.
    PostNcDestroy();
    return FALSE;
  }
  auto& m = Maps();
  // A WM_CREATE handler may create further windows, so each nested call puts back the object it
  // found.
  CWnd* saved = m.creating;
  m.creating = this;
  HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                             cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  m.creating = saved;
  // The handle is tested before m_hWnd for a reason: after a failed creation the object may
  // already have deleted itself in PostNcDestroy.
  if (h && !m_hWnd) SubclassWindow(h);  // a class of another procedure: hooked after creation
  return h != nullptr;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  // WM_NCDESTROY arrives during this call, so an object that frees itself in PostNcDestroy no
  // longer exists when it returns.
  return ::DestroyWindow(m_hWnd);
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& m = Maps();
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  // The first message arrives before CreateWindowExA returns, when no map entry exists yet. Once
  // the object has its handle, this test fails and other unknown windows are not claimed for it.
  if (!wnd && m.creating && !m.creating->m_hWnd) {
    wnd = m.creating;
    wnd->Attach(hwnd);
    // The class's own procedure (other than ours) becomes the super procedure.
    WNDCLASSA wc{};
    char cls[128] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (GetClassInfoA(nullptr, cls, &wc) && wc.lpfnWndProc != AfxWndProc) wnd->m_pfnSuper = wc.lpfnWndProc;
  }
  if (!wnd) return ::DefWindowProcA(hwnd, message, wParam, lParam);
  AFX_THREAD_STATE* ts = AfxGetThreadState();
  // Handlers send messages that come back through here, so the previous record is kept and
  // restored. Without that, Default called after such a send would replay the inner message.
  MSG saved = ts->m_lastSentMsg;
  ts->m_lastSentMsg = MSG{hwnd, message, wParam, lParam, GetMessageTime(), {0, 0}};
  LRESULT r = wnd->WindowProc(message, wParam, lParam);
  // The handler may have detached or deleted the object, so the map is asked again and wnd is only
  // compared, not used, until it is confirmed.
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
    // The handle is gone: the object lets go and may delete itself.
    wnd->Detach();
    wnd->m_pfnSuper = nullptr;
    ts->m_lastSentMsg = saved;
    // The last use of wnd, since the object may delete itself here; everything that touches it
    // comes before.
    wnd->PostNcDestroy();
    return r;
  }
  ts->m_lastSentMsg = saved;
  return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed control keeps its normal behaviour because unhandled messages reach the procedure
  // it had before.
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Replays the message now being handled with its original parameters, so arguments changed by a
// handler have no effect. It makes sense only while a message is being dispatched.
LRESULT CWnd::Default() {
  const MSG& m = AfxGetThreadState()->m_lastSentMsg;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

namespace {

// The child control a notification to its parent comes from, or null.
HWND NotifyingChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Null for menu commands and for the window's own scroll bars, which therefore have no child
      // to ask.
      return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY:
      return lParam ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // For a menu item hwndItem holds a menu handle, not a window.
      return dis && dis->CtlType != ODT_MENU ? dis->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
      // The structure carries no window handle, so the control is found by the id in wParam.
      return mis && mis->CtlType != ODT_MENU ? ::GetDlgItem(parent, static_cast<int>(wParam)) : nullptr;
    }
    default:
      return nullptr;
  }
}

// A top-level frame disabled while a modal dialog runs over it takes the
// bars floating off it along, as its docked bars go with it: no toolbar of
// the frame answers a click until the dialog ends. Enabled again, they are
// too.
void EnableFloatingBars(HWND frame, BOOL enable) {
  // Owned windows are not children, so disabling the frame does not reach them by itself. The
  // callback captures nothing; the frame and the new state travel through its LPARAM.
  struct Walk {
    HWND frame;
    BOOL enable;
  } walk{frame, enable};
  ::EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        const auto* w = reinterpret_cast<const Walk*>(param);
        if (::GetWindow(window, GW_OWNER) == w->frame &&
            dynamic_cast<CMiniDockFrameWnd*>(CWnd::FromHandlePermanent(window)))
          ::EnableWindow(window, w->enable);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
}

}  // namespace

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectChildNotify(message, wParam, lParam, result);
}

// Lets a control handle its own notification through entries stored under WM_REFLECT_BASE plus the
// message. Only WM_COMMAND and WM_NOTIFY are reflected; FALSE sends the message on to the parent's
// handlers.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  int code = 0;
  void* extra = nullptr;
  if (message == WM_NOTIFY) {
    if (!lParam) return FALSE;
    extra = reinterpret_cast<NMHDR*>(lParam);
    code = static_cast<int>(static_cast<NMHDR*>(extra)->code);
  } else if (message == WM_COMMAND) {
    code = HIWORD(wParam);
  } else {
    return FALSE;
  }
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage || e->pRegistered; ++e) {
      // The code alone decides. The id is not compared, as the notification has already been
      // brought to the control it came from.
      if (e->pRegistered || e->nMessage != WM_REFLECT_BASE + message || e->nCode != code) continue;
      LRESULT r = 0;
      AfxCall call{message, wParam, lParam, LOWORD(wParam), code, extra, result ? result : &r};
      // The first match settles it: a handler returning zero lets the parent have the
      // notification, and no base class entry is tried.
      return e->pfn(this, call) ? TRUE : FALSE;
    }
    if (!map->pfnGetBaseMap) break;
  }
  return FALSE;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_ENABLE && !(::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) && dynamic_cast<CFrameWnd*>(this) &&
      !dynamic_cast<CMiniDockFrameWnd*>(this))
    EnableFloatingBars(m_hWnd, static_cast<BOOL>(wParam));
  // The child gets the first chance; if it takes the notification, the parent's own handlers do
  // not see it.
  if (HWND child = NotifyingChild(m_hWnd, message, wParam, lParam); child && child != m_hWnd) {
    CWnd* control = FromHandlePermanent(child);
    if (control && control->OnChildNotify(message, wParam, lParam, result)) return TRUE;
  }
  // Commands and notifications leave here in either case, so the map walk below deals only with
  // other messages.
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *result = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    LRESULT r = 0;
    if (OnNotify(wParam, lParam, &r)) {
      *result = r;
      return TRUE;
    }
    return FALSE;
  }
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    if (const AFX_MSGMAP_ENTRY* e = FindEntry(map, message, 0, 0)) {
      LRESULT r = 0;
      AfxCall call{message, wParam, lParam, 0, 0, nullptr, &r};
      *result = e->pfn(this, call);
      return TRUE;
    }
    if (!map->pfnGetBaseMap) break;
  }
  return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  // The high word is 0 for a menu choice and 1 for an accelerator; both become CN_COMMAND, so one
  // map entry serves the two.
  int code = control ? HIWORD(wParam) : CN_COMMAND;
  if (!control) {
    // Menus and accelerators: a command its update handler disables is not run.
    struct TestCmdUI : CCmdUI {
      // Starts as TRUE, so a command without an update handler still runs. The overrides only
      // record the answer, as there is no menu item or control to change.
      BOOL enabled = TRUE;
      void Enable(BOOL on) override {
        enabled = on;
        m_bEnableChanged = TRUE;
      }
      void SetCheck(int) override {}
      void SetText(LPCSTR) override {}
    } state;
    state.m_nID = id;
    OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
    // Reports the disabled command as handled, which ends its routing.
    if (!state.enabled) return TRUE;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

// The first matching entry ends the search whatever its handler returns; the handler's answer
// travels through result.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr) return FALSE;
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    if (const AFX_MSGMAP_ENTRY* e = FindEntry(map, WM_NOTIFY, static_cast<int>(hdr->code), static_cast<UINT>(hdr->idFrom))) {
      AfxCall call{WM_NOTIFY, hdr->idFrom, lParam, static_cast<UINT>(hdr->idFrom), static_cast<int>(hdr->code), hdr, result};
      e->pfn(this, call);
      return TRUE;
    }
    if (!map->pfnGetBaseMap) break;
  }
  return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::WinHelp(DWORD_PTR data, UINT command) {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(data, command);
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) const { return ::SendMessageA(m_hWnd, msg, wParam, lParam); }
BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) const { return ::PostMessageA(m_hWnd, msg, wParam, lParam); }

void CWnd::SendMessageToDescendants(UINT msg, WPARAM wParam, LPARAM lParam, BOOL deep) const {
  // Works on a list taken beforehand, because a handler may destroy windows. Each handle is
  // therefore checked before the send and again before going down to its children.
  const std::vector<HWND> kids = platform::ChildWindows(m_hWnd);
  for (HWND c : kids) {
    if (!::IsWindow(c)) continue;
    ::SendMessageA(c, msg, wParam, lParam);
    if (deep && ::IsWindow(c)) CWnd::FromHandle(c)->SendMessageToDescendants(msg, wParam, lParam, TRUE);
  }
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

// Climbs only while the window is a child, so a top-level window yields itself.
CWnd* CWnd::GetParentOwner() const {
  HWND h = m_hWnd;
  while (h && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
  return FromHandle(h);
}

// Starts above this window, so a frame does not find itself. For an owned popup ::GetParent gives
// the owner, which lets a dialog find the frame it belongs to.
CFrameWnd* CWnd::GetParentFrame() const {
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h))
    if (CWnd* w = FromHandlePermanent(h); w && w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  CFrameWnd* frame = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? const_cast<CFrameWnd*>(static_cast<const CFrameWnd*>(this))
                                                          : GetParentFrame();
  // Climbs from frame to frame until none lies above, so a frame nested in another gives the
  // outermost one.
  while (frame)
    if (CFrameWnd* up = frame->GetParentFrame()) frame = up; else break;
  return frame;
}

// Follows owners as well as parents: for a dialog owned by a frame this gives the frame, where
// GetParentOwner stops at the dialog.
CWnd* CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd;
  while (::GetParent(h)) h = ::GetParent(h);
  return FromHandle(h);
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
void CWnd::GetWindowText(CString& text) const {
  int n = ::GetWindowTextLengthA(m_hWnd);
  // One more than the length leaves room for the terminator. The second call's count sets the
  // final length, as the text may be shorter than first reported.
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  n = ::GetWindowTextA(m_hWnd, buf.data(), n + 1);
  text = CString(buf.data(), n);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
// FALSE means that nothing had to change. The last argument is ignored, so a caller that needs the
// frame redrawn must call SetWindowPos itself.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  DWORD old = GetStyle(), now = (old & ~remove) | add;
  if (old == now) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(now));
  return TRUE;
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  DWORD old = GetExStyle(), now = (old & ~remove) | add;
  if (old == now) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(now));
  return TRUE;
}
// Returns whether the window was visible before, not whether the call worked. EnableWindow
// likewise returns nonzero if the window was disabled before.
BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
// Returns the window that had the focus before, possibly as a temporary wrapper, or null if there
// was none.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
void CWnd::MoveWindow(LPCRECT r, BOOL repaint) { ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  // A null handle here is HWND_TOP, so without SWP_NOZORDER a call with no window given raises
  // this one to the top.
  return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ScreenToClient(LPPOINT pt) const { ::ScreenToClient(m_hWnd, pt); }
void CWnd::ClientToScreen(LPPOINT pt) const { ::ClientToScreen(m_hWnd, pt); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* wp) const { return ::GetWindowPlacement(m_hWnd, wp); }
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* wp) { return ::SetWindowPlacement(m_hWnd, wp); }
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
void CWnd::SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
int CWnd::GetDlgItemText(int id, CString& text) const {
  CWnd* c = GetDlgItem(id);
  if (!c) {
    // A missing control gives an empty text, so the caller does not go on with the string's
    // earlier contents.
    text.Empty();
    return 0;
  }
  c->GetWindowText(text);
  return text.GetLength();
}
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT msg, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessageA(m_hWnd, id, msg, wParam, lParam);
}
void CWnd::DragAcceptFiles(BOOL accept) { ModifyStyleEx(accept ? 0 : WS_EX_ACCEPTFILES, accept ? WS_EX_ACCEPTFILES : 0); }
int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;  // the check has told the user and set the focus
  }
  return TRUE;
}

void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler) {
  // One object serves all the buttons. Only m_pOther is set on it, so CCmdUI takes its control
  // branch.
  CCmdUI state;
  for (HWND c : platform::ChildWindows(m_hWnd)) {
    char cls[16] = {};
    GetClassNameA(c, cls, sizeof cls);
    if (_stricmp(cls, "Button") != 0) continue;
    DWORD type = static_cast<DWORD>(::GetWindowLongA(c, GWL_STYLE)) & BS_TYPEMASK;
    // Check boxes, radio buttons and group boxes share the Button class; they are passed over, and
    // only push buttons are updated.
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) continue;
    state.m_pOther = FromHandle(c);
    state.m_nID = static_cast<UINT>(::GetDlgCtrlID(c));
    // OK and Cancel are left alone, as they would be disabled whenever the target has no command
    // handler for them.
    if (state.m_nID == IDOK || state.m_nID == IDCANCEL || state.m_nID == 0) continue;
    state.DoUpdate(target, disableIfNoHandler);
  }
}

// Passes one layout record to each bar in the id range in turn, by pointer, so that each can cut
// its strip from the rectangle before the next is asked. The order of the child windows therefore
// affects the result.
void CWnd::RepositionBars(UINT first, UINT last, UINT idLeftOver, UINT, LPRECT, LPCRECT clientRect, BOOL stretch) {
  AFX_SIZEPARENTPARAMS layout;
  if (clientRect) {
    layout.rect = *clientRect;
  } else {
    ::GetClientRect(m_hWnd, &layout.rect);
  }
  layout.bStretch = stretch;
  HWND leftOver = nullptr;
  for (HWND c : platform::ChildWindows(m_hWnd)) {
    UINT id = static_cast<UINT>(::GetDlgCtrlID(c));
    if (id == idLeftOver) {
      leftOver = c;
    } else if (id >= first && id <= last && FromHandlePermanent(c)) {
      ::SendMessageA(c, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }
  }
  // Placed after the loop, because only then is the remaining rectangle final, wherever the window
  // stands among the children.
  if (leftOver) {
    const RECT& r = layout.rect;
    const RECT now = RectInParent(leftOver);
    // Skipping an unchanged rectangle avoids needless size messages and repainting. A maximised
    // window keeps the size it has.
    if (!::IsZoomed(leftOver) && (now.left != r.left || now.top != r.top || now.right != r.right || now.bottom != r.bottom))
      ::MoveWindow(leftOver, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  RECT me, around;
  ::GetWindowRect(m_hWnd, &me);
  HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
  if (owner) {
    ::GetWindowRect(owner, &around);
  } else {
    around = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  int w = me.right - me.left, h = me.bottom - me.top;
  // Centres by the sums of the edges: between 0 and 1000 a width of 400 starts at (0 + 1000 - 400)
  // / 2 = 300.
  int x = (around.left + around.right - w) / 2, y = (around.top + around.bottom - h) / 2;
  // A top-level window stays on the screen, its caption first.
  if (!(::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD)) {
    // The lower limit is applied last. A window 1200 wide on a screen of 1000 gives -200 from the
    // inner min and then 0, so its left edge stays in view.
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - w));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - h));
  }
  if (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) {
    // The rectangles are in screen coordinates, but a child is placed relative to its parent's
    // client area.
    POINT at{x, y};
    ::ScreenToClient(::GetParent(m_hWnd), &at);
    x = at.x;
    y = at.y;
  }
  ::MoveWindow(m_hWnd, x, y, w, h, TRUE);
}

// Default handlers.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// These handlers ignore their arguments and pass on the message being dispatched, so a derived
// handler that calls its base version gets the standard behaviour for the original message.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSetFocus(HWND) { Default(); }
void CWnd::OnKillFocus(HWND) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnDropFiles(HANDLE) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnEnterIdle(UINT, CWnd*) { Default(); }
void CWnd::OnGetMinMaxInfo(void*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMDIActivate(BOOL, CWnd*, CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnCancelMode() { Default(); }

// Classes, resources and message boxes.

namespace {
// Null until AfxSetResourceHandle is called; resources then come from the program's own module.
HINSTANCE g_resource = nullptr;
}

void AfxWinInit() {
  static bool done = false;
  // CreateEx calls this each time, so every call after the first must cost no more than this test.
  if (done) return;
  done = true;
  platform::RegisterControlClasses();
  platform::RegisterMdiClientClass();
  AfxRegisterWndClass(0);
}

namespace {
void RegisterAfxClass(const char* name, UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
  // A class that is already registered stays as it is, whatever the other arguments say.
  if (GetClassInfoA(nullptr, name, nullptr)) return;
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = AfxWndProc;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}
}  // namespace

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  // The plain class, asked with nothing, is the framework's own: views and
  // frames painted in the window colour.
  if (classStyle == 0 && !cursor && !background && !icon) {
    // Windows accepts a system colour index plus one in place of a brush; the one is added because
    // zero would mean no background.
    RegisterAfxClass(kAfxWndClass, 0, nullptr, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)), nullptr);
    return kAfxWndClass;
  }
  // Keeps the generated names for the life of the program. Map nodes do not move, so the pointers
  // returned stay valid as more classes are added.
  static std::map<std::string, std::string> names;
  char key[128];
  std::snprintf(key, sizeof key, "%s:%x:%p:%p:%p", kAfxWndClass, classStyle, static_cast<void*>(cursor),
                static_cast<void*>(background), static_cast<void*>(icon));
  auto [it, inserted] = names.emplace(key, key);
  // The same style, cursor, brush and icon give the same key, so a repeated request reuses the
  // class instead of registering it again.
  if (inserted) RegisterAfxClass(it->second.c_str(), classStyle, cursor, background, icon);
  return it->second.c_str();
}

HINSTANCE AfxGetResourceHandle() { return g_resource ? g_resource : GetModuleHandleA(nullptr); }
HINSTANCE AfxGetInstanceHandle() { return GetModuleHandleA(nullptr); }
void AfxSetResourceHandle(HINSTANCE instance) { g_resource = instance; }

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
  // With an application object the box goes through its DoMessageBox; the plain system box serves
  // when there is none.
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(text, type, helpId);
  return ::MessageBoxA(nullptr, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(stringId);
  // A help id of -1 means none was given, and the string's id then doubles as the help id.
  return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? stringId : helpId);
}
