// The settings file: where the one private INI file of the program lies, and
// the functions through which everything reads and writes it.
//
// The file is named after the executable (its base name and ".INI") and lies
// in the user's configuration directory ($XDG_CONFIG_HOME/vennora, else
// ~/.config/vennora), unless the registry value "LOCALINI" under
// HKEY_LOCAL_MACHINE\Software\Halvex\Vennora\7.1 names another directory.
// Sections and keys match without regard to case.
#pragma once

#include "platform/core/windef.h"

// The registry key and value that may move the settings file.
inline constexpr const char* kLocalIniKey = "Software\\Halvex\\Vennora\\7.1";
inline constexpr const char* kLocalIniValue = "LOCALINI";
// The longest settings path kept (without the terminator).
constexpr int kMaxIniPath = 515;

// The "LOCALINI" directory joined with the file name; 1 when a path was put
// in the buffer, 0 when there is no such value, the value is empty or the
// path does not fit in the buffer (at most 260 characters).
//
// A default location longer than kMaxIniPath is never cut: there is then no
// settings file (reads give their defaults, writes fail with 0 and the path
// reads as empty) until SetIniFilePath sets one that fits.
int GetLocalIniPathFromRegistry(char* buffer, int size);
// Sets the path. Null, or any call while no path is set yet, applies the
// default location and ignores the argument (result 1); a given path of 516
// characters or more is refused (result 0, the old path stays).
int SetIniFilePath(const char* path);
// Copies the path, cut to the buffer; the number of characters copied (0
// without a buffer).
int GetIniFilePath(char* buffer, int size);

int GetIniInt(const char* section, const char* key, int defaultValue);
// A null default means the empty text; a null key gives the key names of the
// section, each terminated, the list closed by an empty name.
int GetIniString(const char* section, const char* key, const char* defaultValue, char* buffer, int size);
// Writes the value as signed decimal text when isSigned is nonzero, else as
// unsigned (so -1 becomes 4294967295). Nonzero on success.
int WriteIniInt(const char* section, const char* key, int32_t value, int isSigned);
// A null text deletes the key, a null key the section. Nonzero on success.
int WriteIniString(const char* section, const char* key, const char* text);

// Forgets the path, as at process start (tests).
void ResetIniFilePathForTesting();

using IniKeyCallback = int (*)(const char* key, LPARAM user);
// Calls the callback for each key of the section in file order; the first
// nonzero result ends the walk and is returned; 0 otherwise.
int EnumIniSectionKeys(const char* section, IniKeyCallback callback, LPARAM user);
