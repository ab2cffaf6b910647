// Menus, pop-up menus, accelerators, the keyboard state and menu resources.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/keystate.h"
#include "platform/core/nonclient.h"
#include "platform/core/resources.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {

// Keeps menus, accelerator tables and two keyboard snapshots in one process-wide store, behind
// handles that are plain numbers looked up again on every use. Calls that address an item by
// position or command go through Locate, which answers the holding menu and an index. Submenus
// belong to the item they hang from, so destroying a menu takes its whole tree along. A pop-up is
// run by the UI driver, and its choice is checked against the menu before it is returned or posted
// as WM_COMMAND. Accelerators compare key messages with the snapshot of the message last taken and
// send WM_COMMAND straight away.
struct MenuItem {
  UINT flags = 0;  // MF_ state and kind bits, without MF_BYPOSITION
  // The command for a plain item, 0 for a separator, and all bits set for an item with a submenu.
  UINT id = 0;
  HMENU sub = nullptr;
  std::string text;
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

struct Menus {
  std::map<uintptr_t, std::unique_ptr<Menu>> table;
  // Handles go up in steps of 4 and are not given out again, so a destroyed menu's handle fails
  // its lookup instead of finding a newer menu. After 16384 menus the numbers reach those of the
  // accelerator tables, which does no harm because each kind has its own map.
  uintptr_t next = 0x20000;
  std::map<uintptr_t, std::vector<ACCEL>> accels;
  uintptr_t nextAccel = 0x30000;
  platform::KeyboardState now;    // the keyboard as it is
  platform::KeyboardState taken;  // as of the message last taken from the queue
};

// Never destroyed: menus and accelerator tables are let go by objects that
// outlive it (an application object of static storage and its templates).
Menus& M() {
  static Menus* m = new Menus;
  return *m;
}

// Null, unknown and already destroyed handles all answer nullptr, so callers need no separate null
// test.
Menu* FindMenu(HMENU h) {
  auto it = M().table.find(reinterpret_cast<uintptr_t>(h));
  return it == M().table.end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup) {
  auto& m = M();
  auto h = reinterpret_cast<HMENU>(m.next);
  m.next += 4;
  auto menu = std::make_unique<Menu>();
  menu->popup = popup;
  m.table[reinterpret_cast<uintptr_t>(h)] = std::move(menu);
  return h;
}

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE;
// How the caller addressed an item says nothing about the item, so MakeItem strips this from the
// stored flags.
constexpr UINT kLookupBits = MF_BYPOSITION;

// The item at a position, or the first with the command id (depth first).
struct Found {
  // Null means nothing was found. The pair is good only until the menu is destroyed or its items
  // shift, so it must be used at once.
  Menu* menu = nullptr;
  size_t index = 0;
};

Found Locate(HMENU h, UINT item, UINT flags) {
  Menu* menu = FindMenu(h);
  if (!menu) return {};
  // A position counts in this menu alone and is not searched for in submenus.
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return {};
    return {menu, item};
  }
  // Submenus are searched where they stand, so an item inside an earlier submenu wins over a later
  // one of this menu with the same id. Separators are passed over because their id is 0 and a
  // search for command 0 would stop at them.
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& it = menu->items[i];
    if (it.sub) {
      Found f = Locate(it.sub, item, flags);
      if (f.menu) return f;
    } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      return {menu, i};
    }
  }
  // A popup can be addressed by its submenu handle as the "command".
  for (size_t i = 0; i < menu->items.size(); ++i)
    if (menu->items[i].sub && reinterpret_cast<UINT_PTR>(menu->items[i].sub) == item) return {menu, i};
  // The null menu tells a calling Locate one level up to go on with its next item.
  return {};
}

MenuItem MakeItem(UINT flags, UINT_PTR newItem, LPCSTR text) {
  MenuItem it;
  it.flags = flags & ~(kLookupBits | MF_CHANGE | MF_APPEND | MF_DELETE | MF_REMOVE);
  if (flags & MF_POPUP) {
    it.sub = reinterpret_cast<HMENU>(newItem);
    it.id = static_cast<UINT>(-1);
    // A menu made by CreateMenu becomes a popup once it is hung under another.
    if (Menu* sub = FindMenu(it.sub)) sub->popup = true;
  } else if (!(flags & MF_SEPARATOR)) {
    it.id = static_cast<UINT>(newItem);
  }
  // For separators, bitmaps and owner-drawn items the text argument need not point to a string, so
  // it is not read.
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) it.text = text;
  return it;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }
BOOL IsMenu(HMENU menu) { return FindMenu(menu) != nullptr; }

BOOL DestroyMenu(HMENU h) {
  auto& t = M().table;
  auto it = t.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.end()) return FALSE;
  // The menu leaves the table before its submenus are destroyed but stays alive here while its
  // items are walked. Should a submenu lead back to it, the lookup fails and the recursion ends.
  std::unique_ptr<Menu> menu = std::move(it->second);
  t.erase(it);
  for (auto& item : menu->items)
    if (item.sub) DestroyMenu(item.sub);
  return TRUE;
}

BOOL AppendMenuA(HMENU h, UINT flags, UINT_PTR newItem, LPCSTR text) {
  Menu* menu = FindMenu(h);
  // When this fails nothing is attached, and a submenu passed in still belongs to the caller.
  if (!menu || ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(newItem)))) return FALSE;
  menu->items.push_back(MakeItem(flags, newItem, text));
  return TRUE;
}

BOOL InsertMenuA(HMENU h, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  if ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(newItem))) return FALSE;
  Menu* target = FindMenu(h);
  if (!target) return FALSE;
  size_t index = target->items.size();  // a position past the end appends
  if (flags & MF_BYPOSITION) {
    if (position != static_cast<UINT>(-1)) index = std::min<size_t>(position, index);
  } else {
    Found f = Locate(h, position, flags);
    if (!f.menu) return FALSE;
    // By command, the new item goes in front of the one found, in the menu that holds it, which
    // may be a submenu of h.
    target = f.menu;
    index = f.index;
  }
  target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), MakeItem(flags, newItem, text));
  return TRUE;
}

BOOL ModifyMenuA(HMENU h, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  Found f = Locate(h, position, flags);
  if (!f.menu) return FALSE;
  if ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(newItem))) return FALSE;
  MenuItem& item = f.menu->items[f.index];
  // A submenu that is replaced by something else is destroyed with the item.
  if (item.sub && item.sub != reinterpret_cast<HMENU>(newItem)) DestroyMenu(item.sub);
  // The whole item is replaced: a check mark or grayed state that is not in the new flags is gone.
  item = MakeItem(flags, newItem, text);
  return TRUE;
}

// Unlike DeleteMenu, this only detaches a submenu: its handle stays valid and the caller must
// destroy it or hang it elsewhere. The MDI code relies on this to take a child's system menu out
// of the frame's bar.
BOOL RemoveMenu(HMENU h, UINT position, UINT flags) {
  Found f = Locate(h, position, flags);
  if (!f.menu) return FALSE;
  f.menu->items.erase(f.menu->items.begin() + static_cast<std::ptrdiff_t>(f.index));
  return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT position, UINT flags) {
  Found f = Locate(h, position, flags);
  if (!f.menu) return FALSE;
  // Read before the erase, after which the index belongs to the next item or to none.
  HMENU sub = f.menu->items[f.index].sub;
  f.menu->items.erase(f.menu->items.begin() + static_cast<std::ptrdiff_t>(f.index));
  if (sub) DestroyMenu(sub);
  return TRUE;
}

DWORD CheckMenuItem(HMENU h, UINT item, UINT flags) {
  // The same flags carry both the way to look the item up and its new state; Locate looks at
  // MF_BYPOSITION only.
  Found f = Locate(h, item, flags);
  // All bits set means no such item, which differs from 0, the answer for an item that was
  // unchecked.
  if (!f.menu) return static_cast<DWORD>(-1);
  MenuItem& it = f.menu->items[f.index];
  DWORD old = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

// Checks one item and unchecks the rest of the range, both ends included: with first 10, last 13
// and check 12, items 10, 11 and 13 are cleared and 12 is set. Gaps in the range are skipped, and
// the answer is TRUE if at least one item was there.
BOOL CheckMenuRadioItem(HMENU h, UINT first, UINT last, UINT check, UINT flags) {
  bool any = false;
  if (flags & MF_BYPOSITION) {
    for (UINT p = first; p <= last; ++p)
      if (CheckMenuItem(h, p, MF_BYPOSITION | (p == check ? MF_CHECKED : MF_UNCHECKED)) != static_cast<DWORD>(-1))
        any = true;
  } else {
    for (UINT id = first; id <= last; ++id)
      if (CheckMenuItem(h, id, id == check ? MF_CHECKED : MF_UNCHECKED) != static_cast<DWORD>(-1)) any = true;
  }
  return any;
}

BOOL EnableMenuItem(HMENU h, UINT item, UINT flags) {
  Found f = Locate(h, item, flags);
  if (!f.menu) return -1;
  MenuItem& it = f.menu->items[f.index];
  BOOL old = static_cast<BOOL>(it.flags & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together, so flags with neither of them enable the item.
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT GetMenuState(HMENU h, UINT item, UINT flags) {
  Found f = Locate(h, item, flags);
  // This has every state bit set, so a caller must compare with it before it takes a single bit as
  // true.
  if (!f.menu) return static_cast<UINT>(-1);
  const MenuItem& it = f.menu->items[f.index];
  if (it.sub) {
    Menu* sub = FindMenu(it.sub);
    UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // A submenu with 3 items gives 0x300 plus its low flag byte and MF_POPUP, so callers must mask
    // with 0xFF before they read the state.
    return (count << 8) | (it.flags & 0xFF) | MF_POPUP;
  }
  return it.flags & (kStateBits | MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP);
}

int GetMenuStringA(HMENU h, UINT item, LPSTR buffer, int size, UINT flags) {
  Found f = Locate(h, item, flags);
  if (!f.menu) return 0;
  const std::string& text = f.menu->items[f.index].text;
  // Without a buffer the answer is the length needed, not counting the terminator.
  if (!buffer || size <= 0) return static_cast<int>(text.size());
  // One place is kept for the terminator: "Select" into a buffer of 5 gives "Sele" and the answer
  // 4.
  int n = std::min<int>(static_cast<int>(text.size()), size - 1);
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

int GetMenuItemCount(HMENU h) {
  Menu* menu = FindMenu(h);
  // An empty menu answers 0 and a bad handle -1; a loop from the count minus one down to 0 does
  // nothing in either case.
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU h, int position) {
  Menu* menu = FindMenu(h);
  if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return static_cast<UINT>(-1);
  const MenuItem& it = menu->items[static_cast<size_t>(position)];
  if (it.sub) return static_cast<UINT>(-1);
  // The MDI window list finds the separator above its entries by this 0.
  return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

HMENU GetSubMenu(HMENU h, int position) {
  Menu* menu = FindMenu(h);
  if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return nullptr;
  return menu->items[static_cast<size_t>(position)].sub;
}

BOOL SetMenuDefaultItem(HMENU h, UINT item, UINT byPosition) {
  Menu* menu = FindMenu(h);
  if (!menu) return FALSE;
  // The old default is cleared before the lookup, so the menu's own items are left without one
  // even when the new item is not found.
  for (auto& it : menu->items) it.flags &= ~MF_DEFAULT;
  if (item == static_cast<UINT>(-1)) return TRUE;
  Found f = Locate(h, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!f.menu) return FALSE;
  f.menu->items[f.index].flags |= MF_DEFAULT;
  return TRUE;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU h, UINT item, UINT flags) {
  Found f = Locate(h, item, flags);
  if (!f.menu) return FALSE;
  MenuItem& it = f.menu->items[f.index];
  it.flags = (it.flags & ~MF_HILITE) | (flags & MF_HILITE);
  // Only the window's own bar is part of its frame, so a highlight in a popup needs no repaint
  // here.
  if (hwnd && GetMenu(hwnd) == h) platform::InvalidateFrame(hwnd);
  return TRUE;
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  const platform::MenuTemplate* t = platform::FindMenu(instance, name);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HMENU bar = CreateMenu();
  // The menus open at this point of the template: the entry at index d takes the items of depth d,
  // and the bar is at 0.
  std::vector<HMENU> stack{bar};
  for (const auto& item : t->items) {
    if (item.depth < 0 || static_cast<size_t>(item.depth) >= stack.size()) {
      DestroyMenu(bar);  // a damaged template: an item deeper than any open popup
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Closes the popups deeper than this item. After a popup at depth 0 and its items at depth 1
    // the stack holds two menus; the next item of depth 0 cuts it back to the bar.
    stack.resize(static_cast<size_t>(item.depth) + 1);
    if (item.flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      // Attached before it is filled, so destroying the bar for a damaged template frees the
      // half-built popups too.
      AppendMenuA(stack.back(), item.flags, reinterpret_cast<UINT_PTR>(sub), item.text.c_str());
      stack.push_back(sub);
    } else {
      AppendMenuA(stack.back(), item.flags, item.id, item.text.c_str());
    }
  }
  return bar;
}

namespace platform {
void MenuItemHighlighted(HWND owner, HMENU menu, int position) {
  // The leading :: picks the handle lookup above; inside this namespace the plain name would find
  // the resource lookup used by LoadMenuA.
  if (!owner || !IsWindow(owner) || !::FindMenu(menu) || position < 0) return;
  UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
  if (state == static_cast<UINT>(-1)) return;
  HMENU sub = GetSubMenu(menu, position);
  // A sub-menu's state carries its item count in the high byte.
  UINT flags = (sub ? (state & 0xFF) | MF_POPUP : state) | MF_HILITE;
  // WM_MENUSELECT names a submenu by its position, since it has no command id, and a plain item by
  // its command.
  UINT item = sub ? static_cast<UINT>(position) : GetMenuItemID(menu, position);
  SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(item), static_cast<WORD>(flags)),
               reinterpret_cast<LPARAM>(menu));
}

// Runs a pop-up menu until it closes and answers the command chosen, or 0. It sends no WM_COMMAND
// itself; that is left to the caller.
UINT ChoosePopupCommand(HMENU h, HWND owner, int x, int y, LPARAM initParam, bool notify, int* across,
                        bool fromKeyboard) {
  if (across) *across = 0;
  if (!::FindMenu(h)) return 0;
  const CaretHiddenForMenu caret;
  // Turning notify off holds back only this message; the idle and menu-select messages still go to
  // the owner.
  if (owner && notify) SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(h), initParam);
  if (owner) SendMessageA(owner, WM_ENTERIDLE, 2 /* MSGF_MENU */, 0);
  // The owner's handlers have just run and may have destroyed the menu, so the handle is looked up
  // again.
  if (!::FindMenu(h)) return 0;
  PopupMenuRecord rec;
  rec.menu = h;
  rec.owner = owner;
  rec.x = x;
  rec.y = y;
  // Only a caller that can move to a neighbouring menu passes across, so its presence marks a menu
  // opened from a bar.
  rec.fromBar = across != nullptr;
  rec.fromKeyboard = fromKeyboard;
  UINT chosen = CurrentUiDriver().TrackPopupMenu(rec);
  // The menu closed: no item is highlighted any more.
  if (owner && IsWindow(owner)) SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  // The driver's value is cut down to its sign, so the caller gets -1, 0 or 1.
  if (across) *across = rec.across < 0 ? -1 : rec.across > 0 ? 1 : 0;
  // Only an enabled command of the menu can be chosen.
  if (chosen) {
    // Asked after tracking, so the item's latest state counts, and a menu destroyed meanwhile
    // gives no command. The popup test matters because Locate also accepts a submenu's handle as a
    // command.
    UINT state = GetMenuState(h, chosen, MF_BYCOMMAND);
    if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR))) chosen = 0;
  }
  return chosen;
}
}  // namespace platform

BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!FindMenu(h)) return FALSE;
  UINT chosen = platform::ChoosePopupCommand(h, owner, x, y, 0, !(flags & TPM_NONOTIFY));
  // With TPM_RETURNCMD the id is only returned and the owner gets no WM_COMMAND.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  // Posted rather than sent, so the command runs after this call has returned. The high word 0
  // marks a menu; an accelerator sends 1.
  if (chosen && owner) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
  return chosen != 0;
}

// Accelerators.

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  auto& m = M();
  auto h = m.nextAccel;
  m.nextAccel += 4;
  // The entries are copied, so the caller's array may go away afterwards.
  m.accels[h].assign(entries, entries + count);
  return reinterpret_cast<HACCEL>(h);
}

BOOL DestroyAcceleratorTable(HACCEL table) { return M().accels.erase(reinterpret_cast<uintptr_t>(table)) ? TRUE : FALSE; }

int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count) {
  auto it = M().accels.find(reinterpret_cast<uintptr_t>(table));
  if (it == M().accels.end()) return 0;
  int n = static_cast<int>(it->second.size());
  if (!entries) return n;
  // With 8 entries stored and room for 5, 5 are copied and 5 is the answer.
  n = std::min(n, count);
  std::copy_n(it->second.begin(), std::max(n, 0), entries);
  return n;
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  const platform::AcceleratorTemplate* t = platform::FindAccelerators(instance, name);
  // A template without entries fails just like a missing one.
  if (!t || t->entries.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::vector<ACCEL> a;
  for (const auto& e : t->entries) a.push_back(ACCEL{e.virt, e.key, e.cmd});
  // Each call makes a new table, which the caller lets go with DestroyAcceleratorTable.
  return CreateAcceleratorTableA(a.data(), static_cast<int>(a.size()));
}

namespace {

SHORT StateOf(const platform::KeyboardState& k, int key) {
  if (key < 0 || key >= static_cast<int>(k.down.size())) return 0;
  // The top bit makes the SHORT negative, which is why callers test for a key held down with "<
  // 0"; bit 0 is the toggle. A key both down and toggled gives 0x8001.
  return static_cast<SHORT>((k.down[key] ? 0x8000 : 0) | (k.toggled[key] ? 1 : 0));
}

void Set(std::bitset<256>& keys, int key, bool on) {
  // The bitset's index operator checks no range, so keys outside 0 to 255 are dropped here.
  if (key >= 0 && key < static_cast<int>(keys.size())) keys[key] = on;
}

}  // namespace

// Answers for the moment of the message being handled: Shift still counts as held for a key typed
// with it, even if it has been released since.
SHORT GetKeyState(int key) { return StateOf(M().taken, key); }

SHORT GetAsyncKeyState(int key) { return StateOf(M().now, key); }

namespace platform {
// Changes both snapshots, so GetKeyState sees it at once. The Async setters below change only the
// present state, and GetKeyState follows when TookKeyboardState is called.
void SetKeyState(int key, bool down) {
  Set(M().now.down, key, down);
  Set(M().taken.down, key, down);
}
void SetKeyToggled(int key, bool on) {
  Set(M().now.toggled, key, on);
  Set(M().taken.toggled, key, on);
}
void SetAsyncKeyState(int key, bool down) { Set(M().now.down, key, down); }
void SetAsyncKeyToggled(int key, bool on) { Set(M().now.toggled, key, on); }
const KeyboardState& AsyncKeyboardState() { return M().now; }
void TookKeyboardState(const KeyboardState& state) { M().taken = state; }
}  // namespace platform


void platform::DropCharactersOfKey(const MSG& key) {
  // Bits 16 to 23 hold the scan code: an lParam of 0x001E0001 gives 0x1E.
  const LPARAM scan = (key.lParam >> 16) & 0xFF;
  // Each kind is looked at first and removed only if its scan code matches, so the loop stops at
  // the first character of another key and leaves it queued.
  for (UINT kind : {static_cast<UINT>(WM_CHAR), static_cast<UINT>(WM_SYSCHAR)}) {
    MSG next;
    // The key's characters were queued with it; taking input here would turn
    // the keys after it into messages (and their state) before the key is done.
    while (PeekQueuedMessage(&next, key.hwnd, kind, kind, false) && ((next.lParam >> 16) & 0xFF) == scan)
      PeekQueuedMessage(&next, key.hwnd, kind, kind, true);
  }
}

namespace {
// A system key message with Alt held (its context bit, 29); F10 alone is a
// system key too, without Alt.
bool AltInKeyMessage(const MSG& msg) {
  return (msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR) && (msg.lParam & (LPARAM{1} << 29));
}
}  // namespace

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!msg || !hwnd) return 0;
  auto it = M().accels.find(reinterpret_cast<uintptr_t>(table));
  if (it == M().accels.end()) return 0;
  bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!keyDown && !chr) return 0;
  // Alt counts if either the key state or the message itself says so.
  BYTE shifts = static_cast<BYTE>((GetKeyState(VK_SHIFT) < 0 ? FSHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? FCONTROL : 0) |
                                  (GetKeyState(VK_MENU) < 0 || AltInKeyMessage(*msg) ? FALT : 0));
  for (const ACCEL& a : it->second) {
    if (a.fVirt & FVIRTKEY) {
      if (!keyDown || a.key != msg->wParam) continue;
      // The modifiers must match exactly: an entry for Ctrl+S does not answer Ctrl+Shift+S.
      if ((a.fVirt & (FSHIFT | FCONTROL | FALT)) != shifts) continue;
    } else {
      if (!chr || a.key != msg->wParam) continue;
      // Shift and Ctrl are already reflected in the character, so only Alt is compared.
      if ((a.fVirt & FALT) != (shifts & FALT)) continue;
    }
    // Done before the command is sent, because its handler may run a message loop of its own,
    // where the key's character would turn up as typed text.
    if (keyDown && msg->hwnd) platform::DropCharactersOfKey(*msg);
    // The handler may destroy the table, so neither the entry nor the iterator may be used after
    // this call.
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  // For these numbers the handle is the number itself and no resource is looked up, so the
  // instance plays no part.
  if (IS_INTRESOURCE(name) && reinterpret_cast<uintptr_t>(name) >= 32512) return reinterpret_cast<HICON>(const_cast<char*>(name));
  // The handle will be the address of this vector, so it is good only while the vector stays in
  // place.
  const std::vector<BYTE>* icon = platform::FindIcon(instance, name);
  if (!icon) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // An icon resource's handle is its bytes; icons are never freed.
  return reinterpret_cast<HICON>(const_cast<std::vector<BYTE>*>(icon));
}
