// The class library's application profile: the settings the application
// object reads and writes with GetProfileInt/GetProfileString/WriteProfileInt/
// WriteProfileString. They go to one private INI file, the profile name,
// which start-up makes the program's settings file so that both ways reach
// the same file. Until it is set, the profile is the executable's base name
// with ".INI" in the user's configuration directory.
#pragma once

#include <string>

#include "platform/core/windef.h"

void AfxSetProfileName(const char* path);
const char* AfxGetProfileName();

UINT AfxGetProfileInt(const char* section, const char* entry, int defaultValue);
std::string AfxGetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
// Written as signed decimal text.
BOOL AfxWriteProfileInt(const char* section, const char* entry, int value);
// A null value deletes the entry, a null entry the section.
BOOL AfxWriteProfileString(const char* section, const char* entry, const char* value);
