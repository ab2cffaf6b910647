// The engine modules the application starts, checks and stops.
//
// The engines are linked into the program, so "loading a module by name"
// finds it in the table of linked modules; each answers the version query
// with the major version in the high word and the minor in the low word.
// Start-up refuses a module older than the version the program was built
// for (7.101), naming each failing module in its own message box.
#pragma once

#include <string>
#include <vector>

#include "platform/core/windef.h"

// Each engine's version query (defined in the engine's folder).
DWORD GridIdentifyVersion(LPSTR text, int size);
DWORD PageIdentifyVersion(LPSTR text, int size);
DWORD StatsIdentifyVersion(LPSTR text, int size);
DWORD CatalogIdentifyVersion(LPSTR text, int size);

using IdentifyVersionFn = DWORD (*)(LPSTR text, int size);

struct EngineModule {
  const char* name;  // "RQ~DW__F"
  IdentifyVersionFn identify;
};

struct EngineVersionRow {
  const char* module;
  WORD major;
  WORD minor;
};

// The four rows the start-up checks, in order: the worksheet grid, the page
// engine, the column-statistics sheet and the graph-type catalogue, all 7.101.
const std::vector<EngineVersionRow>& EngineVersionTable();

// The linked module of the name (without regard to case), or null. Tests put
// their own table in place (an empty vector restores the program's).
const EngineModule* FindEngineModule(const char* name);
void SetEngineModulesForTesting(const std::vector<EngineModule>& modules);

// 1 when the module is there and not older than expected, else 0 after its
// message box.
int VerifyDllVersion(const char* module, WORD expectedMajor, WORD expectedMinor);
// Checks every row, also after a failure; the number of modules that failed.
int CountBadDllVersions();
// 1 when no module failed.
int VerifyEngineDllVersions();
