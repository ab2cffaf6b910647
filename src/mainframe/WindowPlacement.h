// The main window's placement as the settings file keeps it: section
// "Settings", key "WindowPos", ten numbers "flags,show,minX,minY,maxX,maxY,
// left,top,right,bottom".
#pragma once

#include <string>

#include "platform/core/winuser.h"

namespace mainframe {

inline constexpr const char* kPlacementSection = "Settings";
inline constexpr const char* kPlacementKey = "WindowPos";

// The text written for a placement.
std::string FormatWindowPlacement(const WINDOWPLACEMENT& placement);
// False unless the text holds exactly ten numbers; the placement is filled
// (its length set) only on success.
bool ParseWindowPlacement(const char* text, WINDOWPLACEMENT& placement);
// Makes a stored normal rectangle usable on a screen of the given size: a
// rectangle with a negative or empty extent, or one larger than the screen,
// is cut to the screen; one lying (even partly) off the screen is moved back
// onto it; minimised and maximised positions off the screen are reset to
// -1,-1. True when the normal rectangle was changed.
bool BringOnScreen(WINDOWPLACEMENT& placement, int screenWidth, int screenHeight);

}  // namespace mainframe
