// Reads the input as a page's contents and draws whatever loads, onto a
// small picture and into a recording: no drawing may crash or hang,
// whatever the page's values, ranges and scales.
#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "engines/page/page.h"
#include "engines/page/page_draw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PAGEHANDLE page = PageCreatePage();
  if (!page) return 0;
  if (PageLoadFromBytes(page, data, size) == PAGE_OK) {
    LONG w = 0, h = 0;
    PageGetPaperSize(page, &w, &h);
    // About 120 pixels across, whatever the paper.
    double dpi = 120.0 * 1000.0 / (w > 0 ? w : 1);
    if (dpi > 0 && dpi < 1000 && h * dpi / 1000 < 2000) {
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 121, static_cast<int>(h * dpi / 1000) + 1);
      cairo_t* cr = cairo_create(s);
      PageDrawToCairo(page, cr, dpi);
      cairo_destroy(cr);
      cairo_surface_destroy(s);
    }
    if (HENHMETAFILE mf = PageRecordDrawing(page, FALSE, nullptr)) DeleteEnhMetaFile(mf);
    PageHitTest(page, 0, 0);
  }
  PageDestroyPage(page);
  return 0;
}
