// Window subclassing hooks: objects that see and handle the messages of a
// window that belongs to somebody else.
//
// Any number of hooks can sit on one window, newest first; while at least one
// is attached the window's procedure is SubclassWndProc, which hands each
// message to the newest hook. A hook passes what it does not handle to the
// base HandleMessage: the next (older) hook, and after the oldest the
// procedure the window had before its first hook. WM_NCDESTROY detaches
// every hook of the window before that procedure sees it.
#pragma once

#include "platform/afx/afxcoll.h"
#include "platform/afx/afxwin.h"

class CSubclassWnd : public CObject {
  DECLARE_DYNAMIC(CSubclassWnd)
 public:
  CSubclassWnd() = default;
  // Detaches the hook if it is still attached, so that no chain keeps a
  // hook that no longer exists.
  ~CSubclassWnd() override;
  CSubclassWnd(const CSubclassWnd&) = delete;
  CSubclassWnd& operator=(const CSubclassWnd&) = delete;

  // A window attaches the hook to it (newest of its chain); null detaches.
  // Always TRUE. Detach a hook before attaching it elsewhere.
  BOOL AttachWindow(HWND hwnd);
  // Passes the message on: to the next hook, else to the previous procedure.
  virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // Passes the message being handled to this class's HandleMessage without
  // calling an override again.
  LRESULT DefaultHandling();

  HWND m_hWnd = nullptr;              // the hooked window
  WNDPROC m_pOldWndProc = nullptr;    // the window's procedure before its first hook
  CSubclassWnd* m_pNext = nullptr;    // the older hook of the same window
};

// The process's map from a window to its newest hook.
class CSubclassWndMap : public CMapPtrToPtr {
 public:
  static CSubclassWndMap& Instance();
  void AddHook(HWND hwnd, CSubclassWnd* hook);
  // The hook must be in the chain of its window.
  void RemoveHook(CSubclassWnd* hook);
  void RemoveAllHooks(HWND hwnd);
  CSubclassWnd* FindHook(HWND hwnd);
};

LRESULT SubclassWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
