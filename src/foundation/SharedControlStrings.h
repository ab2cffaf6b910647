// The strings of the shared controls (colour box, colour palette, line
// thickness combo, measurement slider). The program adds them to its own
// module at start-up.
#pragma once

#include "platform/core/windef.h"

constexpr UINT kStrColorBlack = 32890;  // ... to 32906, the colour names
constexpr UINT kStrColorNone = 32897;
constexpr UINT kStrColorCustom = 32907;
constexpr UINT kStrCustomColorCommand = 32908;
constexpr UINT kStrWhatsThis = 32909;
constexpr UINT kStrThicknessNone = 35045;
constexpr UINT kStrThin = 35046;
constexpr UINT kStrMedium = 35047;
constexpr UINT kStrThick = 35048;
constexpr UINT kStrChangeSystemColor = 35105;
constexpr UINT kStrChangePantoneColor = 35106;
constexpr UINT kStrRgbTip = 35107;

void RegisterSharedControlStrings(HINSTANCE module);
