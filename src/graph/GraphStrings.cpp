/*
 * Keeps the captions and variable names of graph data in one table that serves both as the
 * module's registered strings and as the fallback when a lookup there finds nothing.
 */
#include "graph/GraphStrings.h"

#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {
const VStringEntry kStrings[] = {
    {kStrAngularData, "Angular Data"}, {kStrRadialData, "Radial Data"}, {kStrXData, "X Data"},
    {kStrYData, "Y Data"},             {kStrZData, "Z Data"},
    {kStrPointsVariable, "Points"},    {kStrLineObjectVariable, "LineObject"},
};
}  // namespace

void RegisterGraphStrings(HINSTANCE module) {
  platform::AddStrings(module, kStrings, sizeof kStrings / sizeof kStrings[0]);
}

const char* GraphString(UINT id) {
  // Each loaded string overwrites the last, so copy it before the next call.
  static char buffer[256];
  if (LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof buffer) > 0) return buffer;
  for (const VStringEntry& e : kStrings)
    if (e.id == id) return e.text;
  return "";
}
