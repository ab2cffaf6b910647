// Window subclassing hooks.
#include "foundation/CSubclassWnd.h"

// Routes a window's messages through a chain of hooks. The map holds the newest hook of each
// window, and m_pNext leads to the older ones. SubclassWndProc records each message in the thread
// state, finds the newest hook and calls its HandleMessage, whose base version passes the message
// down the chain.
IMPLEMENT_DYNAMIC(CSubclassWnd, CObject)

CSubclassWnd::~CSubclassWnd() {
  if (m_hWnd) AttachWindow(nullptr);
}

BOOL CSubclassWnd::AttachWindow(HWND hwnd) {
  if (hwnd) {
    CSubclassWndMap::Instance().AddHook(hwnd, this);
  } else if (m_hWnd) {
    CSubclassWndMap::Instance().RemoveHook(this);
    m_pOldWndProc = nullptr;
    m_pNext = nullptr;
  }
  // Changed last, because RemoveHook finds the chain through the old handle.
  m_hWnd = hwnd;
  return TRUE;
}

LRESULT CSubclassWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_pNext) return m_pNext->HandleMessage(msg, wParam, lParam);
  return CallWindowProcA(m_pOldWndProc, m_hWnd, msg, wParam, lParam);
}

LRESULT CSubclassWnd::DefaultHandling() {
  const MSG& m = AfxGetThreadState()->m_lastSentMsg;
  return CSubclassWnd::HandleMessage(m.message, m.wParam, m.lParam);
}

CSubclassWndMap& CSubclassWndMap::Instance() {
  static CSubclassWndMap map;
  return map;
}

CSubclassWnd* CSubclassWndMap::FindHook(HWND hwnd) {
  void* hook = nullptr;
  return Lookup(hwnd, hook) ? static_cast<CSubclassWnd*>(hook) : nullptr;
}

// The hook must not be in a chain already, because its m_pNext is overwritten here.
void CSubclassWndMap::AddHook(HWND hwnd, CSubclassWnd* hook) {
  CSubclassWnd* next = FindHook(hwnd);
  hook->m_pNext = next;
  SetAt(hwnd, hook);
  if (next) {
    // Each hook carries the original procedure, so whichever is left last can restore it.
    hook->m_pOldWndProc = next->m_pOldWndProc;
  } else {
    hook->m_pOldWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassWndProc)));
  }
}

void CSubclassWndMap::RemoveHook(CSubclassWnd* hook) {
  HWND hwnd = hook->m_hWnd;
  CSubclassWnd* newest = FindHook(hwnd);
  if (newest == hook) {
    if (hook->m_pNext) {
      SetAt(hwnd, hook->m_pNext);
    } else {
      RemoveKey(hwnd);
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook->m_pOldWndProc));
    }
    return;
  }
  for (CSubclassWnd* p = newest; p; p = p->m_pNext)
    if (p->m_pNext == hook) {
      p->m_pNext = hook->m_pNext;
      return;
    }
}

void CSubclassWndMap::RemoveAllHooks(HWND hwnd) {
  while (CSubclassWnd* hook = FindHook(hwnd)) hook->AttachWindow(nullptr);
}

LRESULT SubclassWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  AFX_THREAD_STATE* state = AfxGetThreadState();
  // A handler may send further messages and re-enter this procedure. Without the restore at the
  // end, DefaultHandling in the outer handler would pass on the inner message.
  MSG saved = state->m_lastSentMsg;
  state->m_lastSentMsg.hwnd = hwnd;
  state->m_lastSentMsg.message = msg;
  state->m_lastSentMsg.wParam = wParam;
  state->m_lastSentMsg.lParam = lParam;
  LRESULT result;
  CSubclassWndMap& map = CSubclassWndMap::Instance();
  CSubclassWnd* hook = map.FindHook(hwnd);
  if (!hook) {
    // Nothing hooked here any more: the default procedure answers.
    result = DefWindowProcA(hwnd, msg, wParam, lParam);
  } else if (msg == WM_NCDESTROY) {
    // Copied first, because detaching clears m_pOldWndProc in the hook.
    WNDPROC previous = hook->m_pOldWndProc;
    map.RemoveAllHooks(hwnd);
    result = CallWindowProcA(previous, hwnd, msg, wParam, lParam);
  } else {
    result = hook->HandleMessage(msg, wParam, lParam);
  }
  state->m_lastSentMsg = saved;
  return result;
}
