// The engine version check of the start-up.
#include "application/EngineModules.h"

#include <cstdio>

#include "foundation/MessageBox.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {

// Checks that each engine module in a fixed table is present and recent enough, telling the user
// about each one that is not. The start-up check walks the version table, looks each name up among
// the linked modules or a test table, calls the version query found there and compares the result.
// The names in the two tables must match apart from case, or the row fails as a missing module.
const std::vector<EngineModule>& LinkedModules() {
  static const std::vector<EngineModule> modules = {
      {"RQ~DW__F", &GridIdentifyVersion},
      {"RQ~PAGWF", &PageIdentifyVersion},
      {"RQ~CS__F", &StatsIdentifyVersion},
      {"RQ~GOF5F", &CatalogIdentifyVersion},
  };
  return modules;
}

std::vector<EngineModule>& TestModules() {
  static std::vector<EngineModule> modules;
  return modules;
}

constexpr const char* kVersionCaption = "DLL Version Verification";

}  // namespace

const std::vector<EngineVersionRow>& EngineVersionTable() {
  static const std::vector<EngineVersionRow> table = {
      {"RQ~DW__F", 7, 101},
      {"RQ~PAGWF", 7, 101},
      {"RQ~CS__F", 7, 101},
      {"RQ~GOF5F", 7, 101},
  };
  return table;
}

void SetEngineModulesForTesting(const std::vector<EngineModule>& modules) { TestModules() = modules; }

const EngineModule* FindEngineModule(const char* name) {
  // A test table that is not empty replaces the linked one entirely; the two are not merged. The
  // returned pointer points into the chosen table, so one into the test table must not be kept
  // across SetEngineModulesForTesting.
  const auto& modules = TestModules().empty() ? LinkedModules() : TestModules();
  if (!name) return nullptr;
  for (const EngineModule& m : modules)
    if (_stricmp(m.name, name) == 0) return &m;
  return nullptr;
}

int VerifyDllVersion(const char* module, WORD expectedMajor, WORD expectedMinor) {
  char text[1024];
  const EngineModule* m = FindEngineModule(module);
  if (!m) {
    std::snprintf(text, sizeof text, "Unable to obtain DLL version for %s: LoadLibrary failed, error #%u", module, 0u);
    MessageBoxA(nullptr, text, kVersionCaption, MB_OK | MB_ICONERROR);
    return 0;
  }
  if (!m->identify) {
    std::snprintf(text, sizeof text, "Unable to obtain DLL version for %s: GetProcAddress failed", module);
    MessageBoxA(nullptr, text, kVersionCaption, MB_OK | MB_ICONERROR);
    return 0;
  }
  char versionText[256] = "";
  DWORD version = m->identify(versionText, sizeof versionText);
  // Ends the text even if the query filled the whole buffer, so the %s below stops inside it.
  versionText[sizeof versionText - 1] = 0;
  WORD major = HIWORD(version), minor = LOWORD(version);
  const char* caption = nullptr;
  // The minor version counts only when the majors are equal. Against 7.101, 6.200 gets the first
  // caption and 7.100 the second, while 7.101 and 8.0 leave the caption null and pass.
  if (major < expectedMajor)
    caption = "Product Development Warning";
  else if (major == expectedMajor && minor < expectedMinor)
    caption = "DLL Version Incorrect";
  if (!caption) return 1;
  // Stays empty if string 2100 cannot be loaded; the message then starts with a blank line.
  char lead[256] = "";
  LoadStringA(GetModuleHandleA(nullptr), 2100, lead, sizeof lead);
  std::snprintf(text, sizeof text, "%s\nExpecting %s version %d.%02d\nFound %s\nContact Tech Support\n", lead, module,
                static_cast<int>(expectedMajor), static_cast<int>(expectedMinor), versionText);
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

int CountBadDllVersions() {
  int bad = 0;
  for (const EngineVersionRow& row : EngineVersionTable())
    if (!VerifyDllVersion(row.module, row.major, row.minor)) ++bad;
  return bad;
}

// Turns the count round: 0 failures give 1, and 2 failures give 0.
int VerifyEngineDllVersions() { return CountBadDllVersions() == 0 ? 1 : 0; }
