// Memory blocks and the clipboard with delayed rendering.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/winuser.h"

namespace {

// A memory block; its handle is the address of its bytes, so the vector must not be resized after
// GlobalAlloc.
struct Block {
  std::vector<BYTE> bytes;
  int locks = 0;
};

std::map<HGLOBAL, std::unique_ptr<Block>>& Blocks() {
  static std::map<HGLOBAL, std::unique_ptr<Block>> blocks;
  return blocks;
}

Block* FindBlock(HGLOBAL h) {
  auto it = Blocks().find(h);
  return it == Blocks().end() ? nullptr : it->second.get();
}

struct Clipboard {
  bool open = false;
  HWND opener = nullptr;
  HWND owner = nullptr;
  std::vector<std::pair<UINT, HGLOBAL>> data;  // null: promised, rendered on demand
  UINT rendering = 0;                          // the format being rendered
  bool changed = false;                        // given new contents since it was opened
  std::string text;                            // GetClipboardText's copy
};

Clipboard& C() {
  static Clipboard c;
  return c;
}

// The pointer goes into the data vector and is invalid once entries are added or removed.
std::pair<UINT, HGLOBAL>* Entry(UINT format) {
  for (auto& e : C().data)
    if (e.first == format) return &e;
  return nullptr;
}

void FreeAll() {
  for (auto& [f, h] : C().data)
    if (h) GlobalFree(h);
  C().data.clear();
}

// The display (when there is one) shares the clipboard with other programs.
void ClipboardWanted() {
  // The display is asked only while the clipboard is closed, so it is not called in the middle of
  // an open session.
  if (platform::g_displayHooks && platform::g_displayHooks->clipboardWanted && !C().open)
    platform::g_displayHooks->clipboardWanted();
}

void ClipboardChanged() {
  if (platform::g_displayHooks && platform::g_displayHooks->clipboardChanged) platform::g_displayHooks->clipboardChanged();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  auto block = std::make_unique<Block>();
  // At least one byte is kept so that data() gives a real, distinct address to serve as the
  // handle; a request for 0 bytes therefore reports a size of 1.
  block->bytes.assign(std::max<SIZE_T>(bytes, 1), 0);  // always zeroed
  (void)flags;
  auto h = reinterpret_cast<HGLOBAL>(block->bytes.data());
  // Moving the unique_ptr leaves the heap block where it is, so the address in h stays valid.
  Blocks()[h] = std::move(block);
  return h;
}

// Null means success and the handle itself means it was unknown. The lock count is not consulted.
HGLOBAL GlobalFree(HGLOBAL mem) { return Blocks().erase(mem) ? nullptr : mem; }

LPVOID GlobalLock(HGLOBAL mem) {
  Block* b = FindBlock(mem);
  if (!b) return nullptr;
  ++b->locks;
  return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem) {
  Block* b = FindBlock(mem);
  if (!b || b->locks == 0) return FALSE;
  // FALSE also comes back when the last lock is released: with two locks the first call gives TRUE
  // and the second FALSE.
  return --b->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  Block* b = FindBlock(mem);
  return b ? b->bytes.size() : 0;
}

BOOL OpenClipboard(HWND owner) {
  ClipboardWanted();
  auto& c = C();
  if (c.open) return FALSE;
  c.open = true;
  c.opener = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  bool was = C().open;
  C().open = false;
  C().opener = nullptr;
  if (was && C().changed) {
    // The flag and the open state are reset before the display is told, so a hook that opens the
    // clipboard finds it closed.
    C().changed = false;
    ClipboardChanged();
  }
  return was;
}

BOOL EmptyClipboard() {
  auto& c = C();
  if (!c.open) return FALSE;
  HWND previous = c.owner;
  // The old owner hears of the loss while its data still exists; the blocks are freed afterwards.
  if (previous && IsWindow(previous)) SendMessageA(previous, WM_DESTROYCLIPBOARD, 0, 0);
  FreeAll();
  // Ownership goes to the window named in OpenClipboard, so opening with null leaves no owner to
  // render promised formats.
  c.owner = c.opener;
  c.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  auto& c = C();
  auto h = static_cast<HGLOBAL>(data);
  // With the clipboard closed, only the format now being rendered is accepted. A non-null handle
  // must be a live block from GlobalAlloc; null records a promise.
  if ((!c.open && c.rendering != format) || format == 0 || (h && !FindBlock(h))) return nullptr;
  // Delivering a promised format is not new content, so it does not set the flag that notifies the
  // display.
  if (c.open && c.rendering != format) c.changed = true;
  if (auto* e = Entry(format)) {
    // Setting the same handle again must not free the block that is about to be stored.
    if (e->second && e->second != h) GlobalFree(e->second);
    e->second = h;
  } else {
    c.data.emplace_back(format, h);
  }
  return data;
}

HANDLE GetClipboardData(UINT format) {
  auto& c = C();
  if (!c.open) return nullptr;
  auto* e = Entry(format);
  if (!e) return nullptr;
  // A promise is fulfilled on first request by the owner. The rendering check stops a handler that
  // itself reads the clipboard from starting a second render.
  if (!e->second && c.owner && IsWindow(c.owner) && c.rendering == 0) {
    c.rendering = format;
    SendMessageA(c.owner, WM_RENDERFORMAT, format, 0);
    c.rendering = 0;
    // The handler may have grown or emptied the vector, so the entry is looked up afresh.
    e = Entry(format);
  }
  return e ? e->second : nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardWanted();
  // A promised format counts as available before it is rendered.
  return Entry(format) != nullptr;
}
int CountClipboardFormats() { return static_cast<int>(C().data.size()); }

UINT EnumClipboardFormats(UINT format) {
  auto& d = C().data;
  if (format == 0) return d.empty() ? 0 : d.front().first;
  // With formats 1, 13 and 8 stored, 0 gives 1, 1 gives 13, 13 gives 8, and 8 gives 0; an unknown
  // format also ends the enumeration.
  for (size_t i = 0; i + 1 < d.size(); ++i)
    if (d[i].first == format) return d[i + 1].first;
  return 0;
}

HWND GetClipboardOwner() { return C().owner; }
HWND GetOpenClipboardWindow() { return C().open ? C().opener : nullptr; }

namespace platform {

// Replaces the contents without needing the clipboard to be open. There is no owner afterwards, as
// the text is stored at once and nothing is left to render.
void SetClipboardText(const char* text) {
  auto& c = C();
  std::string t = text ? text : "";
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, t.size() + 1);
  std::memcpy(GlobalLock(h), t.c_str(), t.size() + 1);
  GlobalUnlock(h);
  if (c.owner && IsWindow(c.owner)) SendMessageA(c.owner, WM_DESTROYCLIPBOARD, 0, 0);
  FreeAll();
  c.owner = nullptr;
  c.data.emplace_back(CF_TEXT, h);
  ClipboardChanged();
}

const char* GetClipboardText() {
  ClipboardWanted();
  auto& c = C();
  bool wasOpen = c.open;
  // Marked open for the moment because GetClipboardData refuses a closed clipboard; the previous
  // state is put back right after.
  c.open = true;
  HGLOBAL h = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  c.open = wasOpen;
  c.text.clear();
  if (h) {
    const auto* p = static_cast<const char*>(GlobalLock(h));
    // The scan stops at the block's size, so text lacking a terminator is not read past its end.
    c.text.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  // The pointer is into the shared copy and holds only until the next call.
  return c.text.c_str();
}

void ClipboardWindowGone(HWND hwnd) {
  auto& c = C();
  if (hwnd != c.owner) return;
  bool promised = std::any_of(c.data.begin(), c.data.end(), [](const auto& e) { return e.second == nullptr; });
  if (promised) {
    // The owner renders what it promised before it goes; what it does not
    // render is dropped.
    bool wasOpen = c.open;
    HWND opener = c.opener;
    // Opened in the departing window's name so that its SetClipboardData calls are accepted while
    // it handles the message.
    c.open = true;
    c.opener = hwnd;
    SendMessageA(hwnd, WM_RENDERALLFORMATS, 0, 0);
    c.open = wasOpen;
    c.opener = opener;
    std::erase_if(c.data, [](const auto& e) { return e.second == nullptr; });
  }
  c.owner = nullptr;
  if (c.opener == hwnd) c.opener = nullptr;
}

}  // namespace platform
