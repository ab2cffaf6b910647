// Feeds arbitrary bytes to the RTF reader, writes what it read, reads that
// back (which must give the same text and the same bytes again), and lays
// small documents out and draws their first page. Any crash, hang or sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <cairo.h>

#include "engines/richtext/layout.h"
#include "engines/richtext/rtf.h"

namespace {
// Fonts kept by Pango are let go at exit, so leak checking sees the reader's own.
const int kReleaseAtExit = std::atexit(richtext::ReleaseFonts);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace richtext;
  if (size > 65536) return 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  Document doc;
  ReadRtf(in, doc);
  std::string once = WriteRtf(doc);
  Document back;
  if (!ReadRtf(once, back)) std::abort();
  if (back.PlainText() != doc.PlainText()) std::abort();
  if (WriteRtf(back) != once) std::abort();
  if (size <= 4096) {
    // One font family: every new family name would grow fontconfig's caches,
    // which live as long as the process and look like leaks to libFuzzer.
    for (CharFormat& f : doc.formats) f.font = "Liberation Serif";
    Layout layout;
    layout.Update(doc);
    if (layout.PageCount() < 1) std::abort();
    // The first page, small: pictures are decoded and drawn.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 64.0 / 12240, 64.0 / 12240);
    layout.DrawPage(doc, cr, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  return 0;
}
