// Pictures of graph pages: every format of the Export Graph dialog written
// from a page of the page engine, and thumbnails drawn from pages.
#pragma once

#include <cairo.h>

#include <string>

#include "engines/export/picture_export.h"
#include "engines/page/page.h"

namespace picture_export {

// Writes the page (or its selected objects) in a format at the options'
// resolution and depth: raster formats and EPS are drawn straight from the
// page with cairo, WMF from the page's recorded drawing. False with a reason.
bool ExportGraphPage(PAGEHANDLE page, Format format, const Options& options, bool selectedOnly,
                     const std::string& path, std::string* error);

// The PNG bytes ExportGraphPage writes of the page (or its selected
// objects), made in memory (the picture put on the clipboard).
bool GraphPagePng(PAGEHANDLE page, const Options& options, bool selectedOnly, std::string* out, std::string* error);

// The width and height in pixels of the raster ExportGraphPage writes of
// the page (or its selected objects) at dpi; false for no page.
bool GraphPageRasterSize(PAGEHANDLE page, int dpi, bool selectedOnly, int* width, int* height);

// The page drawn into a white ARGB32 raster whose longer side is maxSide
// pixels (the paper's proportions kept); null for no page or a bad size.
cairo_surface_t* PageThumbnail(PAGEHANDLE page, int maxSide);

// The page drawn at ppi pixels per inch into a new white ARGB32 raster of
// width by height pixels, stretched upwards by yScale; null when the raster
// cannot be had or the drawing runs out of memory.
cairo_surface_t* DrawPageRaster(PAGEHANDLE page, int width, int height, double ppi, double yScale = 1.0);

}  // namespace picture_export
