// The registry store.
//
// File format, one line each:
//   [ROOT\path\of\key]          a key
//   "name"=sz:"text"            a REG_SZ / REG_EXPAND_SZ value (types 1, 2)
//   "name"=dword:0000000a       a REG_DWORD value
//   "name"=hex(T):0a,1b,...     any other value of type T
// The default value has the name "". Texts escape \ " and line breaks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/winbase.h"
#include "platform/core/winreg.h"

namespace {

// Map keys are folded byte by byte through this. The cast to unsigned char is needed because
// tolower is undefined for negative char values.
std::string Lower(const std::string& s) {
  std::string out = s;
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Keeps the name as the caller spelled it; the lower-case form is just the map key. For texts,
// data includes the terminating zero.
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// A parent owns its children, so erasing a map entry frees the whole subtree. The maps sort by
// lower-case name, which also fixes the order of enumeration and of the saved file.
struct Key {
  std::string name;
  std::map<std::string, std::unique_ptr<Key>> children;  // by lower-case name
  std::map<std::string, Value> values;                   // by lower-case name
};

// The order must match the predefined handles: RootIndex turns 0x80000002 into 2, which is
// HKEY_LOCAL_MACHINE here.
const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// Holds a path instead of a Key pointer, so a handle may outlive its key. After a deletion the
// next lookup finds nothing and the call returns ERROR_KEY_DELETED instead of following a dangling
// pointer.
struct OpenKey {
  int root;
  std::vector<std::string> path;
  REGSAM access;
};

struct Store {
  Key roots[4];
  bool loaded = false;
  std::string file;
  // Tells a file chosen by SetRegistryFile from the default one, even when the chosen path is
  // empty. An empty path keeps the store in memory, since Load and Persist then skip the file.
  bool fileSet = false;
  std::map<uintptr_t, OpenKey> handles;
  // Handles count up from here in steps of 4, well below the predefined roots at 0x80000000.
  uintptr_t nextHandle = 0x1000;
};

Store& R() {
  static Store s;
  return s;
}

std::string StorePath() {
  auto& s = R();
  if (s.fileSet) return s.file;
  return std::string(platform::UserConfigDirectory()) + "/registry.txt";
}

std::vector<std::string> SplitPath(const char* path) {
  std::vector<std::string> parts;
  if (!path) return parts;
  std::string cur;
  for (const char* p = path;; ++p) {
    // The terminator is handled like a separator, so the last part is stored before the loop ends.
    if (*p == '\\' || *p == 0) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  return parts;
}

// The inverse of Unquote. Load reads line by line, so a raw line break inside a text would split
// its entry in two.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"')
      out += '\\', out += c;
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Reads a quoted text at s[pos] (pos at the opening quote); pos ends behind it.
bool Unquote(const std::string& s, size_t& pos, std::string& out) {
  if (pos >= s.size() || s[pos] != '"') return false;
  out.clear();
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < s.size()) {
      char n = s[++pos];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += c;
    }
  }
  return false;
}

// Follows the path down from k without regard to case; an empty path returns k itself. With create
// set, missing levels are added on the way and keep the spelling of the part that first named
// them.
Key* Walk(Key* k, const std::vector<std::string>& path, bool create) {
  for (const auto& part : path) {
    auto it = k->children.find(Lower(part));
    if (it == k->children.end()) {
      if (!create) return nullptr;
      auto child = std::make_unique<Key>();
      child->name = part;
      it = k->children.emplace(Lower(part), std::move(child)).first;
    }
    k = it->second.get();
  }
  return k;
}

void Load() {
  auto& s = R();
  if (s.loaded) return;
  // Set before the file is opened, so a missing file counts as an empty store and is not tried
  // again on each call. SetRegistryFile resets it.
  s.loaded = true;
  std::string path = StorePath();
  if (path.empty()) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string line;
  Key* cur = nullptr;
  while (std::getline(in, line)) {
    // The stream is binary, so the carriage return of a CR LF line end has to be removed here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '[' && line.back() == ']') {
      auto parts = SplitPath(line.substr(1, line.size() - 2).c_str());
      // Cleared first, so that the values under an unknown root are skipped and do not land in the
      // previous key.
      cur = nullptr;
      if (parts.empty()) continue;
      for (int r = 0; r < 4; ++r)
        if (parts[0] == kRootNames[r]) cur = Walk(&s.roots[r], {parts.begin() + 1, parts.end()}, true);
      continue;
    }
    // Passes over values without a key and other lines, such as the heading Persist writes.
    if (!cur || line[0] != '"') continue;
    size_t pos = 0;
    Value v;
    if (!Unquote(line, pos, v.name) || pos >= line.size() || line[pos] != '=') continue;
    std::string rest = line.substr(pos + 1);
    // rfind with position 0 tests for a prefix without searching the rest of the line.
    const bool expand = rest.rfind("esz:", 0) == 0;
    if (expand || rest.rfind("sz:", 0) == 0) {
      size_t p = expand ? 4 : 3;
      std::string text;
      if (!Unquote(rest, p, text)) continue;
      v.type = expand ? REG_EXPAND_SZ : REG_SZ;
      v.data.assign(text.begin(), text.end());
      // The file leaves out the terminator, so it is put back to match what RegSetValueExA stores.
      v.data.push_back(0);
    } else if (rest.rfind("dword:", 0) == 0) {
      DWORD d = static_cast<DWORD>(std::strtoul(rest.c_str() + 6, nullptr, 16));
      v.type = REG_DWORD;
      v.data.resize(4);
      // The number is kept in the machine's own byte order, the same way WriteKey reads it back.
      std::memcpy(v.data.data(), &d, 4);
    } else if (rest.rfind("hex(", 0) == 0) {
      char* end = nullptr;
      // The type is decimal, as WriteKey prints it, while the bytes after the colon are
      // hexadecimal.
      v.type = static_cast<DWORD>(std::strtoul(rest.c_str() + 4, &end, 10));
      if (!end || end[0] != ')' || end[1] != ':') continue;
      for (const char* p = end + 2; *p;) {
        char* after = nullptr;
        unsigned long b = std::strtoul(p, &after, 16);
        // No progress means the text is not a hexadecimal number. Stopping here keeps the bytes
        // read so far and prevents an endless loop.
        if (after == p) break;
        v.data.push_back(static_cast<BYTE>(b));
        p = *after == ',' ? after + 1 : after;
      }
    } else {
      continue;
    }
    // A later line whose name differs just in case replaces the earlier value.
    cur->values[Lower(v.name)] = std::move(v);
  }
}

// Writes a key, its values and then its subkeys, depth first. The key line is written even when
// there are no values, so empty keys survive a reload.
void WriteKey(std::string& out, const Key& k, const std::string& path) {
  out += "[" + path + "]\n";
  for (const auto& [lower, v] : k.values) {
    out += "\"" + Escape(v.name) + "\"=";
    // The quoted form is used just for texts whose single zero byte is the last one. A text with
    // an inner zero or without a terminator goes to the hex form, which keeps its bytes and type
    // exactly.
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && !v.data.empty() && v.data.back() == 0 &&
        std::find(v.data.begin(), v.data.end() - 1, 0) == v.data.end() - 1) {
      out += v.type == REG_SZ ? "sz:\"" : "esz:\"";
      out += Escape(std::string(v.data.begin(), v.data.end() - 1)) + "\"\n";
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
      DWORD d;
      std::memcpy(&d, v.data.data(), 4);
      // The line fills the buffer exactly: 6 characters for the prefix, 8 digits, a line break and
      // the terminator make 16.
      char buf[16];
      std::snprintf(buf, sizeof buf, "dword:%08x\n", d);
      out += buf;
    } else {
      // Empty data leaves nothing after the colon, which Load reads back as a value without bytes.
      out += "hex(" + std::to_string(v.type) + "):";
      char buf[4];
      for (size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", v.data[i]);
        out += (i ? "," : "") + std::string(buf);
      }
      out += "\n";
    }
  }
  for (const auto& [lower, child] : k.children) WriteKey(out, *child, path + "\\" + child->name);
}

// Writes the whole store anew after each change, so the cost of a single value grows with the size
// of the store.
LSTATUS Persist() {
  std::string path = StorePath();
  if (path.empty()) return ERROR_SUCCESS;
  std::string out = "; Vennora registry store\n";
  for (int r = 0; r < 4; ++r) {
    const Key& root = R().roots[r];
    WriteKey(out, root, kRootNames[r]);
  }
  size_t slash = path.find_last_of('/');
  // A file directly below the root directory has its slash at 0 and needs no directory made.
  if (slash != std::string::npos && slash > 0) platform::MakeDirectories(path.substr(0, slash).c_str());
  // The store keeps its permissions; one marked read-only stays as it is.
  return platform::ReplaceFileContents(path.c_str(), out.data(), out.size()) == 0 ? ERROR_SUCCESS
                                                                                  : ERROR_ACCESS_DENIED;
}

int RootIndex(HKEY key) {
  uintptr_t v = reinterpret_cast<uintptr_t>(key);
  return v >= 0x80000000 && v <= 0x80000003 ? static_cast<int>(v - 0x80000000) : -1;
}

// The open key a handle stands for (a predefined root included).
bool Resolve(HKEY key, OpenKey& out) {
  int root = RootIndex(key);
  if (root >= 0) {
    // Predefined roots need no entry in the handle table and carry full access.
    out = OpenKey{root, {}, KEY_ALL_ACCESS};
    return true;
  }
  auto it = R().handles.find(reinterpret_cast<uintptr_t>(key));
  if (it == R().handles.end()) return false;
  out = it->second;
  return true;
}

// Walks from the root on each call. The pointer is good until that key or one above it is deleted,
// or the store is switched.
Key* Lookup(const OpenKey& k, bool create = false) { return Walk(&R().roots[k.root], k.path, create); }

// The counter just moves on and closed numbers are not handed out again, so a stale handle fails
// in Resolve instead of reaching another key.
HKEY NewHandle(const OpenKey& k) {
  auto& s = R();
  uintptr_t h = s.nextHandle;
  s.nextHandle += 4;
  s.handles[h] = k;
  return reinterpret_cast<HKEY>(h);
}

// Shared by the open and create functions. The requested access is stored with the new handle, and
// the value functions test it later.
LSTATUS OpenOrCreate(HKEY key, LPCSTR subKey, REGSAM access, PHKEY result, bool create, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Load();
  OpenKey base;
  if (!Resolve(key, base)) return ERROR_INVALID_HANDLE;
  // The base handle can still be open after its key was deleted; creating below it would bring the
  // deleted key back.
  if (!Lookup(base)) return ERROR_KEY_DELETED;
  OpenKey k = base;
  // The path continues that of the base key. With an empty subKey the caller gets a second,
  // independent handle to the same key.
  for (auto& p : SplitPath(subKey)) k.path.push_back(p);
  k.access = access;
  // Must be asked before the key is created, because the disposition depends on it. Opening an
  // existing key does not write the file.
  bool existed = Lookup(k) != nullptr;
  if (!existed) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    Lookup(k, true);
    LSTATUS st = Persist();
    if (st != ERROR_SUCCESS) return st;
  }
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = NewHandle(k);
  return ERROR_SUCCESS;
}

}  // namespace

namespace platform {
// Empties the tree and lets the next call that needs it load the new file. Open handles stay in
// the table and, as they hold paths, refer to the same paths in the new store.
void SetRegistryFile(const char* path) {
  auto& s = R();
  for (auto& root : s.roots) {
    root.children.clear();
    root.values.clear();
  }
  s.file = path ? path : "";
  s.fileSet = true;
  s.loaded = false;
}
}  // namespace platform

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  return OpenOrCreate(key, subKey, access, result, false, nullptr);
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  return OpenOrCreate(key, subKey, KEY_ALL_ACCESS, result, false, nullptr);
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, void*, PHKEY result,
                        LPDWORD disposition) {
  return OpenOrCreate(key, subKey, access, result, true, disposition);
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  return OpenOrCreate(key, subKey, KEY_ALL_ACCESS, result, true, nullptr);
}

LSTATUS RegCloseKey(HKEY key) {
  // Predefined roots are not in the table, so closing one succeeds and changes nothing. Closing an
  // ordinary handle twice gives ERROR_INVALID_HANDLE.
  if (RootIndex(key) >= 0) return ERROR_SUCCESS;
  return R().handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  Load();
  OpenKey base;
  if (!Resolve(key, base)) return ERROR_INVALID_HANDLE;
  auto parts = SplitPath(subKey);
  if (parts.empty()) return ERROR_ACCESS_DENIED;  // a key cannot delete itself this way
  OpenKey parentKey = base;
  // Collects all parts but the last: for A\B\C the parent is A\B and C is the child to erase.
  // Writing i + 1 avoids an unsigned underflow.
  for (size_t i = 0; i + 1 < parts.size(); ++i) parentKey.path.push_back(parts[i]);
  Key* parent = Lookup(parentKey);
  if (!parent) return ERROR_FILE_NOT_FOUND;
  auto it = parent->children.find(Lower(parts.back()));
  if (it == parent->children.end()) return ERROR_FILE_NOT_FOUND;
  // A key with subkeys is refused, so they have to be deleted from the bottom up. The key's own
  // values go with it.
  if (!it->second->children.empty()) return ERROR_ACCESS_DENIED;
  parent->children.erase(it);
  return Persist();
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
  Load();
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  if (!(k.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  Key* node = Lookup(k);
  if (!node) return ERROR_KEY_DELETED;
  // A null name means the default value, stored under the empty name.
  if (!node->values.erase(Lower(valueName ? valueName : ""))) return ERROR_FILE_NOT_FOUND;
  return Persist();
}

// Supports the usual two calls: with null data it reports type and size, then the caller passes a
// buffer of that size.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  Load();
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Key* node = Lookup(k);
  if (!node) return ERROR_KEY_DELETED;
  auto it = node->values.find(Lower(valueName ? valueName : ""));
  if (it == node->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& v = it->second;
  if (type) *type = v.type;
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  // The buffer size is saved before *size is overwritten with the needed size. With 4 bytes for a
  // 6-byte value, the caller gets 6 and ERROR_MORE_DATA, and nothing is copied.
  DWORD have = *size;
  *size = static_cast<DWORD>(v.data.size());
  if (!data) return ERROR_SUCCESS;
  if (have < v.data.size()) return ERROR_MORE_DATA;
  std::memcpy(data, v.data.data(), v.data.size());
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  Load();
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  if (!(k.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  Key* node = Lookup(k);
  if (!node) return ERROR_KEY_DELETED;
  // Null data is accepted with size 0 and stores an empty value; for the text types the terminator
  // is then added.
  if (size && !data) return ERROR_INVALID_PARAMETER;
  Value v;
  v.name = valueName ? valueName : "";
  v.type = type;
  v.data.assign(data, data + size);
  // Texts are stored with their terminator.
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && (v.data.empty() || v.data.back() != 0)) v.data.push_back(0);
  // Replaces type, data and the spelling of the name together when the value exists already.
  node->values[Lower(v.name)] = std::move(v);
  return Persist();
}

// Reads the default value of a subkey through a temporary handle, or of the key itself when subKey
// is null.
LSTATUS RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, LONG* size) {
  HKEY sub;
  LSTATUS st = RegOpenKeyExA(key, subKey, 0, KEY_QUERY_VALUE, &sub);
  if (st != ERROR_SUCCESS) return st;
  DWORD type = REG_SZ;
  DWORD cb = size ? static_cast<DWORD>(*size) : 0;
  st = RegQueryValueExA(sub, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data), size ? &cb : nullptr);
  // Closed before the result is examined, so none of the returns below leaks the handle.
  RegCloseKey(sub);
  if (st == ERROR_FILE_NOT_FOUND) {
    // A key without a default value reads as the empty text.
    if (size && data && *size > 0) data[0] = 0;
    // The size counts the terminator, so an empty text takes 1 byte.
    if (size) *size = 1;
    return ERROR_SUCCESS;
  }
  if (st == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_PARAMETER;
  // Also reached with ERROR_MORE_DATA, so the caller learns the size it needs.
  if (size) *size = static_cast<LONG>(cb);
  return st;
}

LSTATUS RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY sub;
  LSTATUS st = RegCreateKeyExA(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr);
  if (st != ERROR_SUCCESS) return st;
  // The length comes from the text itself, plus 1 for the terminator; the caller's length argument
  // is not used.
  st = RegSetValueExA(sub, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                      static_cast<DWORD>(std::strlen(data) + 1));
  RegCloseKey(sub);
  return st;
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR, LPDWORD, FILETIME*) {
  Load();
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  Key* node = Lookup(k);
  if (!node) return ERROR_KEY_DELETED;
  // The index counts in lower-case name order, so adding or deleting subkeys during an enumeration
  // shifts the later ones.
  if (index >= node->children.size()) return ERROR_NO_MORE_ITEMS;
  auto it = node->children.begin();
  std::advance(it, index);
  const std::string& n = it->second->name;
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  // The size passed in must have room for the terminator, but the size returned leaves it out: abc
  // needs 4 and reports 3.
  if (*nameSize <= n.size()) return ERROR_MORE_DATA;
  std::memcpy(name, n.c_str(), n.size() + 1);
  *nameSize = static_cast<DWORD>(n.size());
  return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR, LPDWORD, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLen, LPDWORD,
                         LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD, FILETIME*) {
  Load();
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  Key* node = Lookup(k);
  if (!node) return ERROR_KEY_DELETED;
  // Name lengths leave out the terminator, so a buffer for RegEnumKeyExA needs one more than
  // maxSubKeyLen. Data lengths are in bytes and include a text's terminator. A key without entries
  // reports 0.
  DWORD maxSub = 0, maxName = 0, maxData = 0;
  for (auto& [l, c] : node->children) maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(c->name.size()));
  for (auto& [l, v] : node->values) {
    maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
    maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
  }
  if (subKeys) *subKeys = static_cast<DWORD>(node->children.size());
  if (maxSubKeyLen) *maxSubKeyLen = maxSub;
  if (values) *values = static_cast<DWORD>(node->values.size());
  if (maxValueNameLen) *maxValueNameLen = maxName;
  if (maxValueLen) *maxValueLen = maxData;
  return ERROR_SUCCESS;
}
