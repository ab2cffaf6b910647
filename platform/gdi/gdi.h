// What the drawing library offers beyond the desktop's calls (those are in
// platform/core/wingdi.h): pictures of windows, the display scale, BMP files,
// placeable metafiles and printing to PDF.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace platform {

// Pixels per window unit of every window surface (1 by default; the
// environment variable VENNORA_DISPLAY_SCALE sets it at start-up, e.g. 2 on a
// high-resolution display). Surfaces made before a change keep their scale.
void SetDisplayScale(double scale);
double DisplayScale();

// Paints every window of the tree that needs it (WM_PAINT as the message loop
// would send it), then writes the window with its visible children on top, at
// their places, as a PNG file. False (and a reason in error) when the window
// does not exist or the file cannot be written.
bool CaptureWindowPng(HWND hwnd, const std::string& path, std::string* error = nullptr);
// Draws the window as it stands (frame, client area and visible children at
// their places, nothing painted anew) with its top-left corner at the origin
// of cr, in window units.
void CompositeWindow(cairo_t* cr, HWND hwnd);
// The pixels of a memory context's bitmap (or a window context's surface) as
// a PNG file.
bool WriteDcPng(HDC dc, const std::string& path, std::string* error = nullptr);

// The surface a window paints into (created at the window's size), or null
// for no window. Owned by the window.
cairo_surface_t* WindowSurface(HWND hwnd);

}  // namespace platform
