// The registry-script interpreter.
#include "foundation/RegistryScript.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/winbase.h"

namespace {

int Count(const char* const* list) {
  int n = 0;
  // Stops one past kMaxRegistryScriptLines, enough for the caller to see that the list is too
  // long. A null list counts as empty.
  if (list)
    while (list[n] && n <= kMaxRegistryScriptLines) ++n;
  return n;
}

// Deletes a key and everything below it.
void DeleteTree(HKEY root, const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  for (;;) {
    char name[256];
    DWORD size = sizeof name;
    // Index 0 on each round: a deleted child moves the next one to the front, where counting up
    // would skip it.
    if (RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    DeleteTree(root, path + "\\" + name);
  }
  RegCloseKey(key);
  RegDeleteKeyA(root, path.c_str());
}

// One pass after another while a pass both deleted something and met a key
// that still had subkeys (children listed after their parents). The lines
// are substituted already and all name the script's root.
int RunPasses(HKEY root, HKEY backup, const std::vector<std::string>& lines, int mode) {
  for (;;) {
    bool progress = false, blocked = false;
    for (const auto& line : lines) {
      int r = ApplyRegistryLine(root, backup, line.c_str(), mode);
      if (r == kRegLineFailed) return 0;
      progress |= r == kRegLineDone;
      blocked |= r == kRegLineHasSubkeys;
    }
    // With a parent listed before its child, pass 1 deletes the child and pass 2 the parent. A
    // pass without progress ends the loop too, so a parent held by a subkey that no line names
    // stays, and the result is still 1.
    if (!(progress && blocked)) return 1;
  }
}

}  // namespace

// The prefixes end in a backslash and match by case, so a bare "HKEY_USERS" is no root. Without a
// match rest is left untouched.
HKEY ParseRootKeyName(const char* text, const char** rest) {
  static const struct {
    const char* prefix;
    HKEY key;
  } kRoots[] = {{"HKEY_CLASSES_ROOT\\", HKEY_CLASSES_ROOT},
                {"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER},
                {"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
                {"HKEY_USERS\\", HKEY_USERS}};
  if (!text) return nullptr;
  while (*text == ' ' || *text == '\t') ++text;
  for (const auto& r : kRoots) {
    size_t n = std::strlen(r.prefix);
    if (std::strncmp(text, r.prefix, n) == 0) {
      if (rest) *rest = text + n;
      return r.key;
    }
  }
  return nullptr;
}

// %0 to %9 take the arguments, a missing one gives nothing, and "%" before another character gives
// that character. With the one argument "App", "%0\%1x%%" becomes "App\x%". Inserted text is not
// scanned again.
int SubstituteArguments(char* line, int size, const char* const* args) {
  if (!line) return 0;
  int argc = 0;
  if (args)
    while (args[argc] && argc < 10) ++argc;
  std::string out;
  for (const char* p = line; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    char next = p[1];
    if (next >= '0' && next <= '9') {
      int i = next - '0';
      if (i < argc) out += args[i];
      ++p;
    } else if (next) {
      out += next;
      ++p;
    }
  }
  // The size counts the terminator. A text that does not fit leaves the line as it was.
  if (static_cast<int>(out.size()) >= size) return 0;
  std::memcpy(line, out.c_str(), out.size() + 1);
  return 1;
}

int SetRegistryDefaultValue(HKEY root, const char* key, const char* text) {
  HKEY k;
  if (RegCreateKeyExA(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return 1;
  LSTATUS st = ERROR_SUCCESS;
  // An empty text creates the key but writes no value, so an existing default value stays.
  if (text && *text)
    st = RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
  RegCloseKey(k);
  return st == ERROR_SUCCESS ? 0 : 1;
}

int CopyRegistryDefaultValue(HKEY destinationRoot, HKEY sourceRoot, const char* key) {
  HKEY k;
  if (RegOpenKeyExA(sourceRoot, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;  // nothing to copy
  RegCloseKey(k);
  char text[1024];
  LONG size = sizeof text;
  // A default value longer than the 1,024 bytes fails here and is not copied in part.
  if (RegQueryValueA(sourceRoot, key, text, &size) != ERROR_SUCCESS) return 1;
  return SetRegistryDefaultValue(destinationRoot, key, text);
}

int CompareRegistryDefaultValue(HKEY root, const char* key, const char* text) {
  char value[1024];
  LONG size = sizeof value;
  if (RegQueryValueA(root, key, value, &size) != ERROR_SUCCESS) return 1;
  return _stricmp(value, text ? text : "") == 0 ? 0 : 1;
}

// Only subkeys keep the key from being deleted; its values go with it.
int DeleteRegistryKeyIfEmpty(HKEY root, const char* key) {
  HKEY k;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return kRegLineNotFound;
  DWORD subKeys = 0;
  LSTATUS st = RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
  RegCloseKey(k);
  if (st != ERROR_SUCCESS) return kRegLineFailed;
  if (subKeys) return kRegLineHasSubkeys;
  return RegDeleteKeyA(root, key) == ERROR_SUCCESS ? kRegLineDone : kRegLineFailed;
}

// The root named in the line is only stripped; the key is looked up below the root passed in.
// ApplyRegistryScript relies on this to run the same lines on the backup key.
int ApplyRegistryLine(HKEY root, HKEY backup, const char* line, int mode) {
  const char* rest = line;
  if (!ParseRootKeyName(line, &rest)) rest = line;
  std::string text = rest;
  // The first "=" splits, so "a\b = c=d" gives the key "a\b" and the value "c=d"; a key name
  // cannot hold one.
  size_t eq = text.find('=');
  std::string key = platform::TrimBlanks(text.substr(0, eq));
  std::string value = eq == std::string::npos ? "" : platform::TrimBlanks(text.substr(eq + 1));
  switch (mode) {
    case kRegSet:
      // This 0 or 1 goes back unmapped, as do those of the two copies below, so kRegLineDone and
      // kRegLineFailed must agree with them.
      return SetRegistryDefaultValue(root, key.c_str(), value.c_str());
    case kRegBackUp:
      return CopyRegistryDefaultValue(backup, root, key.c_str());
    case kRegRestore:
      return CopyRegistryDefaultValue(root, backup, key.c_str());
    case kRegCompare:
      return CompareRegistryDefaultValue(root, key.c_str(), value.c_str()) ? kRegLineFailed : kRegLineDone;
    case kRegDelete:
      return DeleteRegistryKeyIfEmpty(root, key.c_str());
    default:
      return kRegLineFailed;
  }
}

int ApplyRegistryScript(HKEY root, const char* const* lines, const char* const* args, int mode,
                        const char* backupKey) {
  if ((mode == kRegBackUp || mode == kRegRestore) && !backupKey) return 0;
  int lineCount = Count(lines), argCount = Count(args);
  if (lineCount > kMaxRegistryScriptLines || argCount > kMaxRegistryScriptLines) return 0;
  // Every line is substituted and checked before anything changes: a line
  // that does not fit in kMaxRegistryLine characters, or one that names
  // another root than the script's, refuses the whole script. Lines without
  // a root are skipped.
  std::vector<std::string> script;
  for (int i = 0; i < lineCount; ++i) {
    char line[kMaxRegistryLine + 1];
    if (std::strlen(lines[i]) > static_cast<size_t>(kMaxRegistryLine)) return 0;
    std::strcpy(line, lines[i]);
    if (!SubstituteArguments(line, sizeof line, args)) return 0;
    HKEY lineRoot = ParseRootKeyName(line, nullptr);
    if (!lineRoot) continue;
    if (lineRoot != root) return 0;
    script.emplace_back(line);
  }
  HKEY backup = nullptr;
  if (backupKey) {
    if (mode == kRegBackUp) {
      if (RegOpenKeyExA(root, backupKey, 0, KEY_ALL_ACCESS, &backup) == ERROR_SUCCESS) {
        RegCloseKey(backup);
        return 1;  // an earlier backup stays
      }
      if (RegCreateKeyExA(root, backupKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &backup, nullptr) !=
          ERROR_SUCCESS)
        return 0;
    } else if (RegOpenKeyExA(root, backupKey, 0, KEY_ALL_ACCESS, &backup) != ERROR_SUCCESS) {
      // In the other modes, not just when restoring, a backup key that is given must exist, else
      // nothing runs.
      return 0;
    }
  }
  int result = RunPasses(root, backup, script, mode);
  if (result && mode == kRegRestore) {
    // With the backup as root this deletes the named keys there, the passes taking children before
    // parents. After a failed restore it does not run, and the backup stays for another try.
    RunPasses(backup, nullptr, script, kRegDelete);
    RegCloseKey(backup);
    backup = nullptr;
    // The backup key goes with whatever was left below it (the parents of
    // the backed-up keys, which no line names).
    DeleteTree(root, backupKey);
  }
  if (backup) RegCloseKey(backup);
  return result;
}

int ApplyRegistryFile(const char* path, const char* const* args, int mode, const char* backupKey) {
  if (!path) return 0;
  // Binary mode keeps the "\r\n" pairs, by which the lines are split below.
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return 0;
  std::string data = ss.str();
  if (data.empty() || data.find("\r\n") == std::string::npos) return 0;
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find("\r\n", pos);
    lines.push_back(data.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  HKEY root = nullptr;
  // The first line that names a root sets it for the script. It is read before substitution, so a
  // root that comes from an argument is not found here.
  for (const auto& l : lines)
    if ((root = ParseRootKeyName(l.c_str(), nullptr))) break;
  // A file in which no line names a root changes nothing and counts as success.
  if (!root) return 1;
  std::vector<const char*> ptrs;
  // The pointers lead into lines, which must stay unchanged until the script has run. An empty
  // line is "" rather than null and so does not end the list.
  for (const auto& l : lines) ptrs.push_back(l.c_str());
  ptrs.push_back(nullptr);
  return ApplyRegistryScript(root, ptrs.data(), args, mode, backupKey);
}
