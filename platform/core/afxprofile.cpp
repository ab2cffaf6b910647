/*
 * Reads and writes application settings as entries of a single INI file through the
 * private-profile calls. Every access asks ProfilePath for the file, which builds and stores a
 * default path when no name has been set.
 */
#include "platform/core/afxprofile.h"

#include <cstdio>
#include <vector>

#include "platform/core/winbase.h"

namespace {
std::string g_profileName;

const char* ProfilePath() {
  if (g_profileName.empty()) {
    g_profileName = std::string(platform::UserConfigDirectory()) + "/" + platform::ProgramBaseName() + ".INI";
  }
  return g_profileName.c_str();
}
}  // namespace

// A null path clears the name, so the next access builds the default again.
void AfxSetProfileName(const char* path) { g_profileName = path ? path : ""; }
const char* AfxGetProfileName() { return ProfilePath(); }

UINT AfxGetProfileInt(const char* section, const char* entry, int defaultValue) {
  return GetPrivateProfileIntA(section, entry, defaultValue, ProfilePath());
}

std::string AfxGetProfileString(const char* section, const char* entry, const char* defaultValue) {
  std::vector<char> buf(4096);
  DWORD n = GetPrivateProfileStringA(section, entry, defaultValue ? defaultValue : "", buf.data(),
                                     static_cast<DWORD>(buf.size()), ProfilePath());
  // The returned count sets the length; a value too long for the buffer arrives cut short.
  return std::string(buf.data(), n);
}

BOOL AfxWriteProfileInt(const char* section, const char* entry, int value) {
  // The longest int, "-2147483648", needs 12 bytes with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WritePrivateProfileStringA(section, entry, text, ProfilePath());
}

BOOL AfxWriteProfileString(const char* section, const char* entry, const char* value) {
  return WritePrivateProfileStringA(section, entry, value, ProfilePath());
}
