// Graph pages to pictures: the page engine's drawing handed to the encoders.
#include "engines/export/page_export.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engines/page/page_draw.h"

namespace picture_export {

namespace {

// The paper, or what the selected objects draw, in thousandths of an inch.
bool ShownRect(PAGEHANDLE page, bool selectedOnly, bool raster, int dpi, RECT* shown) {
  if (PageGetPictureRect(page, selectedOnly, shown) != PAGE_OK) return false;
  // What the selection draws reaches to its picture's edge; in a raster two
  // pixels more on every side keep the smoothed edge of a label or symbol
  // there, which the pixels (the size rounded to whole ones) would cut.
  if (selectedOnly && raster && dpi > 0) {
    const LONG pixel = static_cast<LONG>(std::ceil(2000.0 / dpi));
    shown->left -= pixel, shown->right += pixel, shown->top += pixel, shown->bottom -= pixel;
  }
  return true;
}

// The page (or its selected objects) as the writers take it, measured for
// a raster (at dpi) or a vector picture (the part shown: `shown`); false
// with a reason for no page.
bool PageSource(PAGEHANDLE page, bool selectedOnly, bool raster, int dpi, Page* source, RECT& shown,
                std::string* error) {
  if (!ShownRect(page, selectedOnly, raster, dpi, &shown)) {
    if (error) *error = "No page to export";
    return false;
  }
  source->widthPt = (shown.right - shown.left) * 72.0 / 1000.0;
  source->heightPt = (shown.top - shown.bottom) * 72.0 / 1000.0;
  // The painter and the recording reuse the measured picture rather than
  // draw the selection again to measure it.
  source->painter = [page, selectedOnly, shown](cairo_t* cr) { PageDrawToCairo(page, cr, 72.0, selectedOnly, &shown); };
  return true;
}

bool ExportGraphPageUnguarded(PAGEHANDLE page, Format format, const Options& options, bool selectedOnly,
                              const std::string& path, std::string* error) {
  const bool vector = format == Format::Wmf || format == Format::EpsVector || format == Format::EpsVectorNoPreview;
  Page source;
  RECT shown{};
  if (!PageSource(page, selectedOnly, !vector, options.dpi, &source, shown, error)) return false;
  if (format == Format::Wmf) {
    source.recording = PageRecordDrawing(page, selectedOnly ? TRUE : FALSE, nullptr, &shown);
    if (!source.recording) {
      if (error) *error = "The page could not be recorded";
      return false;
    }
  }
  bool ok = ExportPage(source, format, options, path, error);
  if (source.recording) DeleteEnhMetaFile(source.recording);
  return ok;
}

}  // namespace

bool GraphPagePng(PAGEHANDLE page, const Options& options, bool selectedOnly, std::string* out, std::string* error) {
  Page source;
  RECT shown{};
  return PageSource(page, selectedOnly, true, options.dpi, &source, shown, error) &&
         PagePng(source, options, out, error);
}

bool GraphPageRasterSize(PAGEHANDLE page, int dpi, bool selectedOnly, int* width, int* height) {
  RECT shown{};
  if (!ShownRect(page, selectedOnly, true, dpi, &shown)) return false;
  RasterSize((shown.right - shown.left) * 72.0 / 1000.0, (shown.top - shown.bottom) * 72.0 / 1000.0, dpi, width,
             height);
  return true;
}

bool ExportGraphPage(PAGEHANDLE page, Format format, const Options& options, bool selectedOnly,
                     const std::string& path, std::string* error) {
  try {
    return ExportGraphPageUnguarded(page, format, options, selectedOnly, path, error);
  } catch (const std::bad_alloc&) {
    // Recording a large page for WMF (the writers catch their own).
    if (error) *error = "Not enough memory for the picture";
    return false;
  }
}

cairo_surface_t* PageThumbnail(PAGEHANDLE page, int maxSide) {
  LONG w = 0, h = 0;
  if (maxSide < 1 || maxSide > kMaxSide || PageGetPaperSize(page, &w, &h) != PAGE_OK) return nullptr;
  double ppi = maxSide * 1000.0 / std::max(w, h);
  int pw = std::max(1, static_cast<int>(std::lround(w * ppi / 1000))), ph = std::max(1, static_cast<int>(std::lround(h * ppi / 1000)));
  return DrawPageRaster(page, pw, ph, ppi);
}

cairo_surface_t* DrawPageRaster(PAGEHANDLE page, int width, int height, double ppi, double yScale) {
  std::string error;
  cairo_surface_t* s = NewRaster(width, height, &error);
  if (!s) return nullptr;
  cairo_t* cr = cairo_create(s);
  if (yScale != 1.0) cairo_scale(cr, 1.0, yScale);
  try {
    PageDrawToCairo(page, cr, ppi);
  } catch (const std::bad_alloc&) {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

}  // namespace picture_export
