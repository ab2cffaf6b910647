// The settings file.
#include "foundation/Settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/winbase.h"
#include "platform/core/winreg.h"

namespace {

// The settings path; empty until first set. UI thread only.
char g_iniPath[kMaxIniPath + 1] = "";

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
  std::snprintf(g_iniPath, sizeof g_iniPath, "%s", path.c_str());
}

const char* IniPath() {
  if (!g_iniPath[0]) ApplyDefaultLocation();
  return g_iniPath;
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
  if (path && g_iniPath[0]) {
    if (std::strlen(path) > static_cast<size_t>(kMaxIniPath)) return 0;
    std::memmove(g_iniPath, path, std::strlen(path) + 1);
    return 1;
  }
  ApplyDefaultLocation();
  return 1;
}

void ResetIniFilePathForTesting() { g_iniPath[0] = 0; }

int GetIniFilePath(char* buffer, int size) {
  const char* path = IniPath();
  if (!buffer || size <= 0) return 0;
  int n = static_cast<int>(std::strlen(path));
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, path, static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

int GetIniInt(const char* section, const char* key, int defaultValue) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, IniPath()));
}

int GetIniString(const char* section, const char* key, const char* defaultValue, char* buffer, int size) {
  if (size < 0) size = 0;
  return static_cast<int>(GetPrivateProfileStringA(section, key, defaultValue ? defaultValue : "", buffer,
                                                   static_cast<DWORD>(size), IniPath()));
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
  return WritePrivateProfileStringA(section, key, text, IniPath());
}

int EnumIniSectionKeys(const char* section, IniKeyCallback callback, LPARAM user) {
  char names[2048];
  GetIniString(section, nullptr, nullptr, names, sizeof names);
  for (const char* p = names; *p; p += std::strlen(p) + 1)
    if (int r = callback(p, user)) return r;
  return 0;
}
