// The settings file.
#include "foundation/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/winbase.h"
#include "platform/core/winreg.h"

namespace {

// The settings path; empty until first set. UI thread only.
char g_iniPath[kMaxIniPath + 1] = "";
// Set when the default location was longer than the path buffer: a cut path
// would name another file, so there is no settings file at all (reads give
// their defaults, writes fail) until a path that fits is set.
bool g_iniPathTooLong = false;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The executable's base name and ".INI".
std::string IniFileName() { return platform::ProgramBaseName() + ".INI"; }

void ApplyDefaultLocation() {
  char buf[260];
  std::string path;
  if (GetLocalIniPathFromRegistry(buf, sizeof buf))
    path = buf;
  else
    path = std::string(platform::UserConfigDirectory()) + "/" + IniFileName();
  g_iniPathTooLong = path.size() > static_cast<size_t>(kMaxIniPath);
  if (g_iniPathTooLong) {
    g_iniPath[0] = 0;
    return;
  }
  std::memcpy(g_iniPath, path.c_str(), path.size() + 1);
}

// The settings path, or null when there is none (see g_iniPathTooLong).
const char* IniPath() {
  if (!g_iniPath[0] && !g_iniPathTooLong) ApplyDefaultLocation();
  return g_iniPathTooLong ? nullptr : g_iniPath;
}

}  // namespace

int GetLocalIniPathFromRegistry(char* buffer, int size) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLocalIniKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  std::string name = IniFileName();
  char dir[260];
  DWORD cb = sizeof dir, type = 0;
  LSTATUS st = RegQueryValueExA(key, kLocalIniValue, nullptr, &type, reinterpret_cast<BYTE*>(dir), &cb);
  if (st != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || cb == 0) {
    RegCloseKey(key);
    return 0;
  }
  dir[cb - 1] = 0;
  size_t dirLen = std::strlen(dir);
  // An empty value names no directory: the file stays where it would be
  // without the value (not at the root of the file system).
  if (dirLen == 0) {
    RegCloseKey(key);
    return 0;
  }
  int limit = size < 260 ? size : 260;
  if (!buffer || limit <= 0 || static_cast<size_t>(limit) <= dirLen + 1 + name.size()) {
    RegCloseKey(key);
    return 0;
  }
  std::string path = dir;
  if (path.empty() || !IsSeparator(path.back())) path += '/';
  path += name;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  RegCloseKey(key);
  return 1;
}

int SetIniFilePath(const char* path) {
  if (path && (g_iniPath[0] || g_iniPathTooLong)) {
    if (std::strlen(path) > static_cast<size_t>(kMaxIniPath)) return 0;
    std::memmove(g_iniPath, path, std::strlen(path) + 1);
    g_iniPathTooLong = false;
    return 1;
  }
  ApplyDefaultLocation();
  return 1;
}

void ResetIniFilePathForTesting() {
  g_iniPath[0] = 0;
  g_iniPathTooLong = false;
}

int GetIniFilePath(char* buffer, int size) {
  const char* path = IniPath();
  if (!buffer || size <= 0) return 0;
  if (!path) path = "";
  int n = static_cast<int>(std::strlen(path));
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, path, static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

int GetIniInt(const char* section, const char* key, int defaultValue) {
  const char* path = IniPath();
  if (!path) return defaultValue;
  return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, path));
}

int GetIniString(const char* section, const char* key, const char* defaultValue, char* buffer, int size) {
  if (size < 0) size = 0;
  const char* path = IniPath();
  if (!path) {
    // What an absent file gives: an empty list of names, else the default.
    std::string text = key && section && defaultValue ? defaultValue : "";
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!buffer || size == 0) return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    if ((!key || !section) && size > 1) buffer[1] = 0;
    return static_cast<int>(n);
  }
  return static_cast<int>(GetPrivateProfileStringA(section, key, defaultValue ? defaultValue : "", buffer,
                                                   static_cast<DWORD>(size), path));
}

int WriteIniInt(const char* section, const char* key, int32_t value, int isSigned) {
  char text[16];
  if (isSigned)
    std::snprintf(text, sizeof text, "%d", value);
  else
    std::snprintf(text, sizeof text, "%u", static_cast<uint32_t>(value));
  return WriteIniString(section, key, text);
}

int WriteIniString(const char* section, const char* key, const char* text) {
  const char* path = IniPath();
  return path ? WritePrivateProfileStringA(section, key, text, path) : 0;
}

int EnumIniSectionKeys(const char* section, IniKeyCallback callback, LPARAM user) {
  // The names are read again into a larger buffer while they fill it: a
  // name cut at its end would be no key of the section.
  std::vector<char> names(2048);
  while (GetIniString(section, nullptr, nullptr, names.data(), static_cast<int>(names.size())) >=
             static_cast<int>(names.size()) - 2 &&
         names.size() < (1u << 28))
    names.resize(names.size() * 2);
  for (const char* p = names.data(); *p; p += std::strlen(p) + 1)
    if (int r = callback(p, user)) return r;
  return 0;
}
