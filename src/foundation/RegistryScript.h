// Registry scripts: text files of lines "ROOT\key\path = value" (CR LF line
// ends) that register the program, applied in one of five modes. %0 to %9 in
// a line stand for the caller's arguments; "%" before any other character is
// dropped (so "%%" gives "%"). The value is the key's default value (REG_SZ).
#pragma once

#include "platform/core/winreg.h"

enum RegistryScriptMode {
  kRegSet = 0,      // create the key and set a non-empty value
  kRegBackUp = 1,   // copy the current value to the backup key
  kRegRestore = 2,  // copy the backed-up value back, then drop the backup key
  kRegCompare = 3,  // does the key hold exactly the value (without regard to case)?
  kRegDelete = 4,   // delete the key when it has no subkeys
};

// Line results.
constexpr int kRegLineDone = 0;
constexpr int kRegLineFailed = 1;
constexpr int kRegLineNotFound = 2;
constexpr int kRegLineHasSubkeys = 3;

constexpr int kMaxRegistryScriptLines = 499;
constexpr int kMaxRegistryLine = 512;

// Arrays of lines and of arguments end with a null pointer.
int ApplyRegistryFile(const char* path, const char* const* args, int mode, const char* backupKey);
int ApplyRegistryScript(HKEY root, const char* const* lines, const char* const* args, int mode,
                        const char* backupKey);
// The line without its root prefix is split at "=" and the mode applied under
// root (the backup key is used by modes 1 and 2).
int ApplyRegistryLine(HKEY root, HKEY backup, const char* line, int mode);
// Replaces %0 to %9 in place; 0 when the result would not fit in size
// characters with its terminator (the line is then left as it was).
int SubstituteArguments(char* line, int size, const char* const* args);
// One of the four root names, each followed by a backslash, at the start
// (after white space, matched with case); rest points behind the backslash.
HKEY ParseRootKeyName(const char* text, const char** rest);
int SetRegistryDefaultValue(HKEY root, const char* key, const char* text);
int CopyRegistryDefaultValue(HKEY destinationRoot, HKEY sourceRoot, const char* key);
int CompareRegistryDefaultValue(HKEY root, const char* key, const char* text);
int DeleteRegistryKeyIfEmpty(HKEY root, const char* key);
