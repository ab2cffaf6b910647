// Resource modules: file names and string tables.
#include "platform/core/resources.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {

// Strings are found by number, the other tables by the text ResourceKey makes. Map entries do not
// move when others are added, so pointers from the Find functions outlast later additions.
struct Module {
  std::string fileName;
  std::unordered_map<UINT, std::string> strings;
  std::map<std::string, platform::MenuTemplate> menus;
  std::map<std::string, platform::DialogTemplate> dialogs;
  std::map<std::string, platform::AcceleratorTemplate> accelerators;
  std::map<std::string, std::vector<BYTE>> bitmaps;
  std::map<std::pair<std::string, int>, std::vector<BYTE>> scaledBitmaps;  // renditions by scale
  std::map<std::string, std::vector<BYTE>> icons;
  std::map<std::string, platform::ToolBarTemplate> toolbars;
};

// "#128" for a number, the upper-cased text for a name.
std::string ResourceKey(const char* name) {
  // Values up to 0xFFFF are numbers packed into a pointer, as MAKEINTRESOURCE makes them, and must
  // not be read as text.
  auto v = reinterpret_cast<uintptr_t>(name);
  if (v <= 0xFFFF) return "#" + std::to_string(v);
  std::string key = name;
  // A text such as #128 already has the form of a number's key, so it finds the same resource as
  // the number 128.
  if (key.size() > 1 && key[0] == '#') return key;
  for (auto& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

template <typename Map>
const typename Map::mapped_type* FindIn(Map Module::*table, HINSTANCE module, const char* name);

// Handles are just map keys, not addresses of modules. They step by 0x10000 and are not reused, so
// the handle of a destroyed module finds nothing.
struct Modules {
  std::map<uintptr_t, std::unique_ptr<Module>> byHandle;
  uintptr_t next = 0x400000;
  HINSTANCE main = nullptr;
};

Modules& M() {
  static Modules m;
  return m;
}

std::string ExecutablePath() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so the returned length marks the end of the path. If the link
  // cannot be read, a fixed name takes its place.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "vennora";
  return std::string(buf, static_cast<size_t>(n));
}

// Makes the program's own module on the first call and returns the same handle from then on.
HINSTANCE MainModule() {
  auto& m = M();
  if (!m.main) {
    auto mod = std::make_unique<Module>();
    mod->fileName = ExecutablePath();
    m.main = reinterpret_cast<HINSTANCE>(m.next);
    m.next += 0x10000;
    m.byHandle[reinterpret_cast<uintptr_t>(m.main)] = std::move(mod);
  }
  return m.main;
}

// Makes sure the program's own module exists before searching. A null handle is not replaced here
// and finds nothing; callers that want it to mean the program's module do so themselves.
Module* FindModule(HINSTANCE h) {
  MainModule();
  auto it = M().byHandle.find(reinterpret_cast<uintptr_t>(h));
  return it == M().byHandle.end() ? nullptr : it->second.get();
}

// The member pointer selects the table, so one function serves the different resource types. A
// null module means the program's own, and a null name finds nothing.
template <typename Map>
const typename Map::mapped_type* FindIn(Map Module::*table, HINSTANCE module, const char* name) {
  Module* mod = FindModule(module ? module : MainModule());
  if (!mod || !name) return nullptr;
  auto& m = mod->*table;
  auto it = m.find(ResourceKey(name));
  return it == m.end() ? nullptr : &it->second;
}

}  // namespace

namespace platform {

HINSTANCE CreateResourceModule(const char* fileName) {
  // Called first so that the program's own module gets the first handle.
  MainModule();
  auto& m = M();
  auto mod = std::make_unique<Module>();
  mod->fileName = fileName ? fileName : "";
  auto h = reinterpret_cast<HINSTANCE>(m.next);
  m.next += 0x10000;
  m.byHandle[reinterpret_cast<uintptr_t>(h)] = std::move(mod);
  return h;
}

// The program's own module is left alone and an unknown handle is ignored. Pointers that the Find
// functions returned for the module are invalid afterwards.
void DestroyResourceModule(HINSTANCE module) {
  if (module == MainModule()) return;
  M().byHandle.erase(reinterpret_cast<uintptr_t>(module));
}

void AddStrings(HINSTANCE module, const VStringEntry* entries, size_t count) {
  Module* mod = FindModule(module);
  if (!mod) return;
  // A null text is stored as an empty one, so FindString can still tell it from a missing string.
  for (size_t i = 0; i < count; ++i) mod->strings[entries[i].id] = entries[i].text ? entries[i].text : "";
}

void AddStrings(HINSTANCE module, std::initializer_list<VStringEntry> entries) {
  AddStrings(module, entries.begin(), entries.size());
}

// The pointer stays good until the string is replaced or its module destroyed. Unlike FindMenu and
// its siblings, this does not take a null module for the program's own.
const char* FindString(HINSTANCE module, UINT id) {
  Module* mod = FindModule(module);
  if (!mod) return nullptr;
  auto it = mod->strings.find(id);
  return it == mod->strings.end() ? nullptr : it->second.c_str();
}

void SetModuleFileName(HINSTANCE module, const char* fileName) {
  if (Module* mod = FindModule(module)) mod->fileName = fileName ? fileName : "";
}

bool IsResourceModule(HINSTANCE module) { return FindModule(module) != nullptr; }

void AddMenu(HINSTANCE module, const char* name, MenuTemplate menu) {
  if (Module* mod = FindModule(module)) mod->menus[ResourceKey(name)] = std::move(menu);
}
void AddDialog(HINSTANCE module, const char* name, DialogTemplate dialog) {
  if (Module* mod = FindModule(module)) mod->dialogs[ResourceKey(name)] = std::move(dialog);
}
void AddAccelerators(HINSTANCE module, const char* name, AcceleratorTemplate table) {
  if (Module* mod = FindModule(module)) mod->accelerators[ResourceKey(name)] = std::move(table);
}
void AddBitmap(HINSTANCE module, const char* name, std::vector<BYTE> packedDib, int scale) {
  Module* mod = FindModule(module);
  if (!mod) return;
  // Scales of 1 and below share the plain table, so a rendition in scaledBitmaps has a scale of at
  // least 2.
  if (scale <= 1) mod->bitmaps[ResourceKey(name)] = std::move(packedDib);
  else mod->scaledBitmaps[{ResourceKey(name), scale}] = std::move(packedDib);
}
void AddIcon(HINSTANCE module, const char* name, std::vector<BYTE> iconFile) {
  if (Module* mod = FindModule(module)) mod->icons[ResourceKey(name)] = std::move(iconFile);
}
void AddToolBar(HINSTANCE module, const char* name, ToolBarTemplate toolbar) {
  if (Module* mod = FindModule(module)) mod->toolbars[ResourceKey(name)] = std::move(toolbar);
}

const MenuTemplate* FindMenu(HINSTANCE module, const char* name) { return FindIn(&Module::menus, module, name); }
const DialogTemplate* FindDialog(HINSTANCE module, const char* name) { return FindIn(&Module::dialogs, module, name); }
const AcceleratorTemplate* FindAccelerators(HINSTANCE module, const char* name) {
  return FindIn(&Module::accelerators, module, name);
}
// Finds just the exact scale: when a bitmap has no rendition at scale 2, asking for 2 gives null,
// not the plain bitmap.
const std::vector<BYTE>* FindBitmap(HINSTANCE module, const char* name, int scale) {
  if (scale <= 1) return FindIn(&Module::bitmaps, module, name);
  const Module* mod = FindModule(module ? module : MainModule());
  if (!mod || !name) return nullptr;
  auto it = mod->scaledBitmaps.find({ResourceKey(name), scale});
  return it == mod->scaledBitmaps.end() ? nullptr : &it->second;
}
const std::vector<BYTE>* FindIcon(HINSTANCE module, const char* name) { return FindIn(&Module::icons, module, name); }
const ToolBarTemplate* FindToolBar(HINSTANCE module, const char* name) {
  return FindIn(&Module::toolbars, module, name);
}

}  // namespace platform

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return MainModule();
  for (auto& [h, mod] : M().byHandle) {
    const std::string& f = mod->fileName;
    size_t slash = f.find_last_of('/');
    std::string base = slash == std::string::npos ? f : f.substr(slash + 1);
    // Either the bare file name or the whole path may match, without regard to case: /opt/app/Tool
    // matches tool. With several matches the lowest handle wins.
    if (_stricmp(base.c_str(), name) == 0 || _stricmp(f.c_str(), name) == 0) return reinterpret_cast<HMODULE>(h);
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  Module* mod = FindModule(module ? module : MainModule());
  if (!mod || !buffer || size == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Cut to the buffer with a terminator; a cut name reports the buffer size.
  DWORD n = static_cast<DWORD>(std::min<size_t>(mod->fileName.size(), size - 1));
  std::memcpy(buffer, mod->fileName.data(), n);
  buffer[n] = 0;
  // Equal length counts as cut, because the terminator needs a place too. For /bin/app, a size of
  // 9 returns 8, while a size of 5 stores /bin and returns 5.
  if (mod->fileName.size() >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return n;
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied before the search, so a caller that ignores the result still finds a terminated text
  // when the string is missing.
  buffer[0] = 0;
  const char* s = platform::FindString(instance, id);
  if (!s) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // size includes the terminator: with size 4, the text Hello is cut to Hel and 3 is returned. A
  // stored empty string also returns 0, but sets no error.
  int n = std::min<int>(static_cast<int>(std::strlen(s)), size - 1);
  std::memcpy(buffer, s, n);
  buffer[n] = 0;
  return n;
}
