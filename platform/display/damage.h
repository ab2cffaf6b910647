// What of a top-level window must go to the X server again: the parts its
// windows drew, gathered until the next copy, and the pixel boxes that copy
// sends. Needs no server.
#pragma once

#include <cairo.h>

#include <vector>

#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace platform::display {

// Where drawing in a window shows within its top-level window `top`, in
// window units of top's whole rectangle: `rect` is in the window's client
// coordinates (its frame lies outside them), null for the whole window, frame
// and all. Cut to the window's own rectangle; empty when nothing of it shows.
RECT DrawnInTop(HWND hwnd, HWND top, const RECT* rect);

// The boxes of pixels that cover a damaged region (window units) on a window
// of width x height pixels at `scale` pixels per unit: each rectangle of the
// region grown to whole pixels and cut to the window, or the region's
// extents as one box when it has more than `most` rectangles.
std::vector<cairo_rectangle_int_t> PixelBoxes(const cairo_region_t* damage, double scale, int width, int height,
                                              int most = 16);

}  // namespace platform::display
