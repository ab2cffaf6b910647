// The strings of the graph wrappers; the program adds them to its module at
// start-up.
#pragma once

#include "platform/core/windef.h"

constexpr UINT kStrAngularData = 32923;
constexpr UINT kStrRadialData = 32924;
constexpr UINT kStrXData = 32925;
constexpr UINT kStrYData = 32926;
constexpr UINT kStrZData = 32927;
// Variable names of recorded drawing steps.
constexpr UINT kStrPointsVariable = 12029;
constexpr UINT kStrLineObjectVariable = 12030;

void RegisterGraphStrings(HINSTANCE module);
// A graph string from the program's module, else its built-in text.
const char* GraphString(UINT id);
