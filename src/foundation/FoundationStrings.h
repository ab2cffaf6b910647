// The strings of the foundation services: the error texts of KError and the
// month and weekday names. The program adds them to its own module at
// start-up.
#pragma once

#include "platform/core/windef.h"

constexpr UINT kStrMonthNames = 10026;
constexpr UINT kStrDayNames = 10027;

void RegisterFoundationStrings(HINSTANCE module);
