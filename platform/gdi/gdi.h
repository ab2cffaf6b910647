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

// How DrawPicture draws a picture's pixels.
struct PictureLook {
  COLORREF transparent = CLR_INVALID;  // pixels of this colour are left out
  // Only the dark pixels (their channels averaging below 160), as the
  // picture of a disabled button: in `light` one unit down and to the right,
  // then in `dark` in their place.
  bool embossed = false;
  COLORREF light = 0, dark = 0;
};
// Draws the part `source` of a bitmap (in its pixels) into the rectangle
// `dest` of a context (logical units) through cairo. Where the context has
// more pixels per unit than the bitmap gives (a window surface at a display
// scale of 2), the bitmap's rendition for that scale is drawn instead when
// it has one (LoadBitmapA keeps the renditions a resource has, see
// platform::AddBitmap) and still holds the pixels it was loaded with, so
// the picture stays sharp; else its pixels are enlarged. False for no such
// context or bitmap, or a recording context.
bool DrawPicture(HDC dc, HBITMAP bitmap, const RECT& source, const RECT& dest, const PictureLook& look = {});
// Whether a bitmap carries a rendition drawn `scale` times larger.
bool HasRendition(HBITMAP bitmap, int scale);
// A new bitmap with the pixels of that rendition (the caller deletes it), or
// null when the bitmap has none.
HBITMAP CopyRendition(HBITMAP bitmap, int scale);
// Pixels per device unit of a context's surface: the display scale for a
// window's context, 1 for a bitmap's; 0 for no context.
double PixelsPerUnit(HDC dc);

}  // namespace platform
