// Resource modules and their string tables.
//
// A module (HINSTANCE/HMODULE) has a file name and a string table. The
// program's own module (GetModuleHandleA(nullptr)) stands for the executable;
// each subsystem adds the strings it owns to it at start-up (a function
// Register...Strings(HINSTANCE) in the subsystem). Tests create modules of
// their own to check what happens with other or missing strings.
//
// LoadStringA (winuser.h) copies a string, cut to the buffer, and returns the
// number of characters copied without the terminator; 0 when the module or
// the string does not exist.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "platform/core/windef.h"

struct VStringEntry {
  UINT id;
  const char* text;
};

namespace platform {

// A new, empty module with the given file name.
HINSTANCE CreateResourceModule(const char* fileName);
// Frees a module made by CreateResourceModule (the program's own module stays).
void DestroyResourceModule(HINSTANCE module);
// Adds (or replaces) strings in a module's table.
void AddStrings(HINSTANCE module, const VStringEntry* entries, size_t count);
void AddStrings(HINSTANCE module, std::initializer_list<VStringEntry> entries);
// The stored text, or null when the module or string does not exist.
const char* FindString(HINSTANCE module, UINT id);
// Sets the file name GetModuleFileNameA reports for a module; tests use it to
// place the program elsewhere.
void SetModuleFileName(HINSTANCE module, const char* fileName);
bool IsResourceModule(HINSTANCE module);

}  // namespace platform
