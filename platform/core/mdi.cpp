// The MDI client window, the frame's and the children's default handling,
// and the menu merging of a maximised child.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/core/nonclient.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace {

constexpr int kMaxListed = 9;
// With more children than the menu lists, the entry after the list (id
// idFirst + kMaxListed) opens a list of them all.
constexpr const char* kMoreWindows = "&More Windows...";
constexpr const char* kSelectWindowTemplate = "MDI_MOREWINDOWS";
constexpr int kSelectWindowList = 100;

struct Client {
  HMENU windowMenu = nullptr;
  UINT idFirst = 0;
  HWND active = nullptr;
  HMENU mergedInto = nullptr;  // the frame menu holding a maximised child's items
  HMENU mergedSys = nullptr;
};

std::map<HWND, Client>& Clients() {
  static std::map<HWND, Client> clients;
  return clients;
}

Client* ClientOf(HWND client) {
  auto it = Clients().find(client);
  return it == Clients().end() ? nullptr : &it->second;
}

// The children from the top of the stacking order down: the active one on
// top, then the others in the order they were last active.
std::vector<HWND> Stacked(HWND client) {
  std::vector<HWND> kids;
  for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) kids.push_back(h);
  return kids;
}

// The children in the order they were made (handles only grow), as the
// window menu lists them; a gone active child is forgotten.
std::vector<HWND> Children(HWND client, Client& c) {
  std::vector<HWND> kids = Stacked(client);
  std::sort(kids.begin(), kids.end(),
            [](HWND a, HWND b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); });
  if (c.active && std::find(kids.begin(), kids.end(), c.active) == kids.end()) c.active = nullptr;
  return kids;
}

void Raise(HWND child) { SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }

void Unmerge(Client& c) {
  if (!c.mergedInto) return;
  if (IsMenu(c.mergedInto)) {
    // Take out the system popup (not destroyed: the child owns it) and the buttons.
    if (GetSubMenu(c.mergedInto, 0) == c.mergedSys) RemoveMenu(c.mergedInto, 0, MF_BYPOSITION);
    for (UINT id : {SC_MINIMIZE, SC_RESTORE, SC_CLOSE})
      for (int i = GetMenuItemCount(c.mergedInto) - 1; i >= 0; --i)
        if (GetMenuItemID(c.mergedInto, i) == id && (GetMenuState(c.mergedInto, static_cast<UINT>(i), MF_BYPOSITION) & MF_HELP)) {
          RemoveMenu(c.mergedInto, static_cast<UINT>(i), MF_BYPOSITION);
          break;
        }
  }
  c.mergedInto = nullptr;
  c.mergedSys = nullptr;
}

// The visible children the window menu lists, in the order they were made:
// the first nine, the active one in the ninth place when it comes later.
std::vector<HWND> Listed(HWND client, Client& c) {
  std::vector<HWND> kids = Children(client, c);
  std::erase_if(kids, [](HWND h) { return !IsWindowVisible(h); });
  if (kids.size() > kMaxListed) {
    auto at = std::find(kids.begin(), kids.end(), c.active);
    if (at != kids.end() && at - kids.begin() >= kMaxListed) kids[kMaxListed - 1] = c.active;
  }
  return kids;
}

void RefreshWindowList(HWND client, Client& c) {
  std::vector<HWND> kids = Listed(client, c);
  HMENU m = c.windowMenu;
  if (!m || !IsMenu(m)) return;
  for (int i = GetMenuItemCount(m) - 1; i >= 0; --i) {
    UINT id = GetMenuItemID(m, i);
    if (id >= c.idFirst && id < c.idFirst + kMaxListed + 1) {
      DeleteMenu(m, static_cast<UINT>(i), MF_BYPOSITION);
      if (i > 0 && i - 1 == GetMenuItemCount(m) - 1 && GetMenuItemID(m, i - 1) == 0)
        DeleteMenu(m, static_cast<UINT>(i - 1), MF_BYPOSITION), --i;
    }
  }
  if (kids.empty()) return;
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  for (size_t i = 0; i < kids.size() && i < kMaxListed; ++i) {
    char title[256] = {};
    GetWindowTextA(kids[i], title, sizeof title);
    // A title's own "&" is shown as typed, not taken for a mnemonic.
    std::string text = "&" + std::to_string(i + 1) + " ";
    for (const char* t = title; *t; ++t) text += *t == '&' ? "&&" : std::string(1, *t);
    AppendMenuA(m, MF_STRING | (kids[i] == c.active ? MF_CHECKED : 0), c.idFirst + i, text.c_str());
  }
  if (kids.size() > kMaxListed) AppendMenuA(m, MF_STRING, c.idFirst + kMaxListed, kMoreWindows);
}

struct SelectWindowState {
  std::vector<HWND> kids;
  HWND active = nullptr;
  HWND chosen = nullptr;
};

INT_PTR SelectWindowProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* st = reinterpret_cast<SelectWindowState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  HWND list = GetDlgItem(dialog, kSelectWindowList);
  switch (msg) {
    case WM_INITDIALOG: {
      st = reinterpret_cast<SelectWindowState*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      for (size_t i = 0; i < st->kids.size(); ++i) {
        char title[256] = {};
        GetWindowTextA(st->kids[i], title, sizeof title);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
        if (st->kids[i] == st->active) SendMessageA(list, LB_SETCURSEL, i, 0);
      }
      if (SendMessageA(list, LB_GETCURSEL, 0, 0) < 0) SendMessageA(list, LB_SETCURSEL, 0, 0);
      // Over the middle of the frame it was asked from, on the screen.
      RECT me{}, around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      GetWindowRect(dialog, &me);
      if (HWND owner = GetParent(dialog)) GetWindowRect(owner, &around);
      const int w = me.right - me.left, h = me.bottom - me.top;
      const int x = std::clamp<int>((around.left + around.right - w) / 2, 0,
                                    std::max(0, GetSystemMetrics(SM_CXSCREEN) - w));
      const int y = std::clamp<int>((around.top + around.bottom - h) / 2, 0,
                                    std::max(0, GetSystemMetrics(SM_CYSCREEN) - h));
      SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    case WM_COMMAND:
      if (!st) break;
      if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == kSelectWindowList && HIWORD(wParam) == LBN_DBLCLK)) {
        LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (at >= 0 && static_cast<size_t>(at) < st->kids.size()) st->chosen = st->kids[static_cast<size_t>(at)];
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

HINSTANCE SelectWindowModule() {
  static HINSTANCE module = [] {
    HINSTANCE m = platform::CreateResourceModule("mdi-windows");
    platform::DialogTemplate d;
    d.caption = "Select Window";
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 166;
    d.cy = 150;
    d.items = {{"ListBox", "", kSelectWindowList,
                WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 7, 7, 152, 116},
               {"Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 53, 129, 50, 14},
               {"Button", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 109, 129, 50, 14}};
    platform::AddDialog(m, kSelectWindowTemplate, std::move(d));
    return m;
  }();
  return module;
}

void Refresh(HWND client) {
  Client* c = ClientOf(client);
  if (!c) return;
  HWND frame = GetParent(client);
  HMENU bar = frame ? GetMenu(frame) : nullptr;
  bool wantMerge = c->active && IsZoomed(c->active) && bar;
  if (c->mergedInto && (!wantMerge || c->mergedInto != bar || c->mergedSys != GetSystemMenu(c->active, FALSE)))
    Unmerge(*c);
  if (wantMerge && !c->mergedInto) {
    HMENU sys = GetSystemMenu(c->active, FALSE);
    InsertMenuA(bar, 0, MF_BYPOSITION | MF_POPUP | MF_BITMAP, reinterpret_cast<UINT_PTR>(sys), nullptr);
    AppendMenuA(bar, MF_HELP | MF_BITMAP, SC_MINIMIZE, nullptr);
    AppendMenuA(bar, MF_HELP | MF_BITMAP, SC_RESTORE, nullptr);
    AppendMenuA(bar, MF_HELP | MF_BITMAP, SC_CLOSE, nullptr);
    c->mergedInto = bar;
    c->mergedSys = sys;
  }
  RefreshWindowList(client, *c);
  if (frame) DrawMenuBar(frame);
}

void Activate(HWND client, HWND child) {
  Client* c = ClientOf(client);
  if (!c) return;
  Children(client, *c);
  HWND old = c->active;
  if (child) Raise(child);
  if (child == old) {
    Refresh(client);
    return;
  }
  bool wasMax = old && IsZoomed(old);
  c->active = child;
  platform::InvalidateFrame(old);
  platform::InvalidateFrame(child);
  if (old && IsWindow(old)) {
    if (wasMax && child) ShowWindow(old, SW_SHOWNOACTIVATE);
    SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  if (child && IsWindow(child)) {
    if (wasMax) ShowWindow(child, SW_SHOWMAXIMIZED);
    SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    // The keyboard comes into the child, unless its activation already put
    // it on a window inside it.
    HWND focus = GetFocus();
    if (IsWindow(child) && focus != child && !IsChild(child, focus)) SetFocus(child);
  }
  Refresh(client);
}

// The child's going: the one under it (the one active before it) becomes
// active.
void ChildGone(HWND client, HWND child) {
  Client* c = ClientOf(client);
  if (!c) return;
  if (c->mergedInto && c->active == child) Unmerge(*c);
  if (c->active == child) {
    // A maximised child hands its state on: the next one fills the client.
    const bool wasMax = IsZoomed(child);
    c->active = nullptr;
    HWND next = nullptr;
    for (HWND h : Stacked(client))
      if (IsWindowVisible(h)) {
        next = h;
        break;
      }
    if (next) {
      if (wasMax && !IsIconic(next)) ShowWindow(next, SW_SHOWMAXIMIZED);
      Activate(client, next);
    } else if (IsWindow(child)) {
      // The last child goes: it hears that nothing follows it.
      SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    }
  }
  Refresh(client);
}

LRESULT ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      Client& c = Clients()[hwnd];
      if (auto* ccs = cs ? static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr) {
        c.windowMenu = ccs->hWindowMenu;
        c.idFirst = ccs->idFirstChild;
      }
      return 0;
    }
    case WM_NCDESTROY:
      Clients().erase(hwnd);
      break;
    case WM_MDIACTIVATE:
      Activate(hwnd, reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_SETFOCUS: {
      // Given the keyboard (the frame was, or a dialog gave it back), the
      // client hands it to the active child.
      Client* c = ClientOf(hwnd);
      if (c) Children(hwnd, *c);
      if (c && c->active && IsWindowVisible(c->active) && !IsIconic(c->active)) SetFocus(c->active);
      return 0;
    }
    case WM_PARENTNOTIFY: {
      // A press somewhere inside a child that is not the active one
      // activates it and brings it to the front.
      if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY) break;
      Client* c = ClientOf(hwnd);
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      HWND child = ChildWindowFromPointEx(hwnd, p, CWP_SKIPINVISIBLE);
      if (c && child && child != hwnd && child != c->active)
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      return 0;
    }
    case WM_MDIGETACTIVE: {
      Client* c = ClientOf(hwnd);
      if (c) Children(hwnd, *c);
      HWND a = c ? c->active : nullptr;
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = a && IsZoomed(a);
      return reinterpret_cast<LRESULT>(a);
    }
    case WM_MDIDESTROY:
      DestroyWindow(reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_MDIMAXIMIZE:
      ShowWindow(reinterpret_cast<HWND>(wParam), SW_SHOWMAXIMIZED);
      Refresh(hwnd);
      return 0;
    case WM_MDIRESTORE:
      ShowWindow(reinterpret_cast<HWND>(wParam), SW_RESTORE);
      Refresh(hwnd);
      return 0;
    case WM_MDINEXT: {
      // Forward, the child under the active one comes up and the active one
      // goes to the bottom; backward, the bottom one comes up: either way
      // every child gets its turn.
      Client* c = ClientOf(hwnd);
      if (!c) return 0;
      std::vector<HWND> shown = Stacked(hwnd);
      std::erase_if(shown, [](HWND h) { return !IsWindowVisible(h); });
      if (shown.size() < 2) return 0;
      HWND from = wParam && IsWindow(reinterpret_cast<HWND>(wParam)) ? reinterpret_cast<HWND>(wParam) : c->active;
      auto at = std::find(shown.begin(), shown.end(), from);
      if (at == shown.end()) at = shown.begin();
      if (lParam) {
        HWND up = shown.back() != *at ? shown.back() : shown[shown.size() - 2];
        Activate(hwnd, up);
      } else {
        HWND down = at + 1 != shown.end() ? *(at + 1) : shown.front();
        HWND old = *at;
        Activate(hwnd, down);
        if (IsWindow(old) && old != down) SetWindowPos(old, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_MDISETMENU: {
      Client* c = ClientOf(hwnd);
      HWND frame = GetParent(hwnd);
      HMENU old = GetMenu(frame);
      if (c) Unmerge(*c);
      if (wParam) SetMenu(frame, reinterpret_cast<HMENU>(wParam));
      if (c && lParam) c->windowMenu = reinterpret_cast<HMENU>(lParam);
      Refresh(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU:
      Refresh(hwnd);
      return reinterpret_cast<LRESULT>(GetMenu(GetParent(hwnd)));
    case WM_MDICASCADE:
    case WM_MDITILE:
    case WM_MDIICONARRANGE: {
      Client* c = ClientOf(hwnd);
      if (!c) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      auto kids = Children(hwnd, *c);
      int n = static_cast<int>(kids.size()), i = 0;
      for (HWND h : kids) {
        if (IsZoomed(h) || IsIconic(h)) ShowWindow(h, SW_RESTORE);
        if (msg == WM_MDICASCADE)
          MoveWindow(h, 24 * i, 24 * i, r.right * 3 / 4, r.bottom * 3 / 4, TRUE);
        else if (msg == WM_MDITILE)
          MoveWindow(h, 0, r.bottom * i / std::max(n, 1), r.right, r.bottom / std::max(n, 1), TRUE);
        ++i;
      }
      Refresh(hwnd);
      return 0;
    }
    case WM_SIZE: {
      // A maximised child keeps filling the client with its client area,
      // its caption and borders outside (the frame's menu bar has its
      // buttons); placed at the client's size, its caption showed inside.
      Client* c = ClientOf(hwnd);
      if (c && c->active && IsZoomed(c->active)) {
        RECT r{0, 0, LOWORD(lParam), HIWORD(lParam)};
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(c->active, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(c->active, GWL_EXSTYLE)));
        MoveWindow(c->active, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND ClientOfChild(HWND child) {
  HWND parent = GetParent(child);
  return parent && ClientOf(parent) ? parent : nullptr;
}

}  // namespace

namespace platform {
void RegisterMdiClientClass() {
  if (GetClassInfoA(nullptr, "MDICLIENT", nullptr)) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = ClientProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_APPWORKSPACE + 1));  // a system colour
  wc.lpszClassName = "MDICLIENT";
  RegisterClassA(&wc);
}
}  // namespace platform

LRESULT DefFrameProcA(HWND frame, HWND client, UINT msg, WPARAM wParam, LPARAM lParam) {
  Client* c = client ? ClientOf(client) : nullptr;
  switch (msg) {
    case WM_COMMAND:
      if (c) {
        UINT id = LOWORD(wParam);
        if (id >= c->idFirst && id <= c->idFirst + kMaxListed) {
          HWND kid = nullptr;
          if (id < c->idFirst + kMaxListed) {
            auto kids = Listed(client, *c);
            if (id - c->idFirst < kids.size()) kid = kids[id - c->idFirst];
          } else {
            SelectWindowState st;
            st.kids = Children(client, *c);
            std::erase_if(st.kids, [](HWND h) { return !IsWindowVisible(h); });
            st.active = c->active;
            if (DialogBoxParamA(SelectWindowModule(), kSelectWindowTemplate, frame, SelectWindowProc,
                                reinterpret_cast<LPARAM>(&st)) == IDOK &&
                IsWindow(st.chosen) && ClientOf(client))
              kid = st.chosen;
          }
          if (kid) {
            // A minimised child chosen in the list comes back to its size.
            if (IsIconic(kid)) ShowWindow(kid, SW_RESTORE);
            Activate(client, kid);
          }
          return 0;
        }
        // The merged system items act on the maximised child.
        if ((id & 0xF000) == 0xF000 && c->active && IsZoomed(c->active)) {
          SendMessageA(c->active, WM_SYSCOMMAND, id, lParam);
          return 0;
        }
      }
      break;
    case WM_SIZE:
      if (client) MoveWindow(client, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (client) SetFocus(client);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(frame, msg, wParam, lParam);
}

LRESULT DefMDIChildProcA(HWND child, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND client = ClientOfChild(child);
  switch (msg) {
    case WM_SYSCOMMAND:
      if (client) {
        switch (wParam & 0xFFF0) {
          case SC_MAXIMIZE:
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
            return 0;
          case SC_RESTORE:
            SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
            return 0;
          case SC_NEXTWINDOW:
            SendMessageA(client, WM_MDINEXT, 0, 0);
            return 0;
          default:
            break;
        }
      }
      break;
    case WM_CHILDACTIVATE:
      if (client) Activate(client, child);
      return 0;
    case WM_SIZE:
      if (client) Refresh(client);
      break;
    case WM_DESTROY:
      if (client) ChildGone(client, child);
      break;
    case WM_SETTEXT: {
      // The window list and the frame follow a new title; the same one again
      // changes nothing.
      std::string before(static_cast<size_t>(std::max(0, GetWindowTextLengthA(child))) + 1, '\0');
      before.resize(static_cast<size_t>(GetWindowTextA(child, before.data(), static_cast<int>(before.size()))));
      bool same = before == (lParam ? reinterpret_cast<const char*>(lParam) : "");
      LRESULT r = DefWindowProcA(child, msg, wParam, lParam);
      if (client && !same) Refresh(client);
      return r;
    }
    default:
      break;
  }
  return DefWindowProcA(child, msg, wParam, lParam);
}

BOOL TranslateMDISysAccel(HWND client, LPMSG msg) {
  if (!msg || msg->message != WM_KEYDOWN || GetKeyState(VK_CONTROL) >= 0 || !ClientOf(client)) return FALSE;
  HWND active = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
  if (!active) return FALSE;
  if (msg->wParam == 0x73) {  // Ctrl+F4
    SendMessageA(active, WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
  }
  if (msg->wParam == 0x75 || msg->wParam == VK_TAB) {  // Ctrl+F6, Ctrl+Tab
    SendMessageA(client, WM_MDINEXT, 0, GetKeyState(VK_SHIFT) < 0);
    return TRUE;
  }
  // The child's window menu from the keyboard: Ctrl+F5 restores, Ctrl+F7
  // moves, Ctrl+F8 sizes, Ctrl+F9 minimises, Ctrl+F10 maximises, where the
  // menu offers it.
  UINT command = 0;
  switch (msg->wParam) {
    case 0x74: command = SC_RESTORE; break;
    case 0x76: command = SC_MOVE; break;
    case 0x77: command = SC_SIZE; break;
    case 0x78: command = SC_MINIMIZE; break;
    case 0x79: command = SC_MAXIMIZE; break;
    default: return FALSE;
  }
  HMENU sys = GetSystemMenu(active, FALSE);
  if (!sys || (GetMenuState(sys, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))) return FALSE;
  SendMessageA(active, WM_SYSCOMMAND, command, 0);
  return TRUE;
}
