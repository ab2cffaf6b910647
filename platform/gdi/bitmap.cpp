// Bitmaps: compatible and monochrome bitmaps, DIB sections with colour tables
// and bit-field masks, and the transfers between them (BitBlt, StretchBlt,
// StretchDIBits, GetDIBits, SetDIBits) with raster operations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/gdi/dib_format.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile_record.h"

namespace gdi {

// Sizes below 1 are raised to 1. Cairo reports a failed allocation through the surface's status
// and not with a null pointer, so a caller that must know asks cairo_surface_status, as NewBitmap
// does. The caller owns the surface.
cairo_surface_t* NewRgbSurface(int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, width), std::max(1, height));
  return s;
}

// Whatever its depth, a bitmap keeps its pixels in a 32-bit RGB24 surface; bpp and mono only say
// how it presents itself. A monochrome one is held to two colours by running Threshold after
// drawing. Sides outside 1 to 32767 give null.
HBITMAP NewBitmap(int width, int height, bool mono) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  auto* bm = new Bitmap;
  bm->width = width;
  bm->height = height;
  bm->mono = mono;
  bm->bpp = mono ? 1 : 32;
  bm->surface = NewRgbSurface(width, height);
  if (cairo_surface_status(bm->surface) != CAIRO_STATUS_SUCCESS) {
    delete bm;
    return nullptr;
  }
  // New bitmaps are black, as the desktop makes them.
  return static_cast<HBITMAP>(NewObject(Kind::Bitmap, bm));
}

// The program holds a pointer to a section's bits and may write there at any time without telling
// us, so the bits are decoded into the surface again before the surface is read or drawn on. Other
// bitmaps have no such bits and are left alone.
void PullDib(Bitmap& bm) {
  if (!bm.dib || !bm.bits) return;
  cairo_surface_flush(bm.surface);
  dib::Layout layout = dib::LayoutOf(bm.header);
  dib::DecodeRows(layout, bm.bits, bm.colors.data(), static_cast<int>(bm.colors.size()), bm.masks,
                  cairo_image_surface_get_data(bm.surface), cairo_image_surface_get_stride(bm.surface));
  // Cairo has to be told that its pixels were written behind its back, just as the flush above
  // lets it finish its own drawing before they are touched.
  cairo_surface_mark_dirty(bm.surface);
}

// The way back from PullDib: what was drawn on the surface is encoded into the program's bits. It
// has to follow the drawing, since the next PullDib would otherwise overwrite the drawing with the
// old bits. The surface is only read here, so it is not marked dirty.
void PushDib(Bitmap& bm) {
  if (!bm.dib || !bm.bits) return;
  cairo_surface_flush(bm.surface);
  dib::Layout layout = dib::LayoutOf(bm.header);
  dib::EncodeRows(layout, cairo_image_surface_get_data(bm.surface), cairo_image_surface_get_stride(bm.surface),
                  bm.colors.data(), static_cast<int>(bm.colors.size()), bm.masks, bm.bits);
}

// Black and white only: what is drawn on a monochrome bitmap keeps to the
// two colours, brighter colours becoming white.
void Threshold(cairo_surface_t* s) {
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  BYTE* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t v = row[x];
      // The weights add up to 100, so the result stays within 0 to 255. Pure green gives 255 * 59
      // / 100 = 150 and becomes white; pure red gives 76 and becomes black.
      int luma = (((v >> 16) & 0xFF) * 30 + ((v >> 8) & 0xFF) * 59 + (v & 0xFF) * 11) / 100;
      row[x] = luma >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
    }
  }
  cairo_surface_mark_dirty(s);
}

// Bits 16 to 23 of the code are a truth table: entry i holds the result for pattern bit i & 4,
// source bit i & 2 and destination bit i & 1. Each set entry adds the bit positions where the
// three inputs match it, so all 32 bits are worked out at once. SRCCOPY has the table 0xCC,
// entries 2, 3, 6 and 7, which are the ones with the source bit set: the result is s.
uint32_t Rop3(DWORD rop, uint32_t d, uint32_t s, uint32_t p) {
  uint32_t table = (rop >> 16) & 0xFF, out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(table & (1u << i))) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out;
}

// The source matters when some pair of table entries that differ only in the source bit disagree.
// Shifting by 2 lays the entries with the bit set over those without it, at the positions in 0x33.
// SRCCOPY (0xCC) compares 0x33 with 0 and needs a source; PATCOPY (0xF0) compares 0x30 with 0x30
// and does not.
bool RopUsesSource(DWORD rop) {
  uint32_t t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}

// The same comparison for the pattern bit, whose two halves of the table lie 4 apart. PATCOPY
// (0xF0) compares 0x0F with 0 and needs the brush; SRCCOPY (0xCC) compares 0x0C with 0x0C and does
// not.
bool RopUsesPattern(DWORD rop) {
  uint32_t t = (rop >> 16) & 0xFF;
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

}  // namespace gdi

using namespace gdi;

namespace {

// A COLORREF has red in its lowest byte, a surface pixel has blue there, so the bytes change
// places: RGB(255, 0, 0), which is 0x0000FF, becomes 0xFFFF0000.
uint32_t Pixel(COLORREF c) {
  c = ResolveColor(c);
  return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A copy of a surface with each pixel mapped.
template <typename F>
cairo_surface_t* MapPixels(cairo_surface_t* src, F map) {
  // The source is left as it was, and the caller destroys the copy. The mapping gets the raw
  // pixel, whose top byte means nothing in RGB24, so it has to mask that byte before comparing
  // colours.
  int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  cairo_surface_t* out = NewRgbSurface(w, h);
  cairo_surface_flush(src);
  cairo_surface_flush(out);
  for (int y = 0; y < h; ++y) {
    auto* in = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(src) + y * cairo_image_surface_get_stride(src));
    auto* o = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(out) + y * cairo_image_surface_get_stride(out));
    for (int x = 0; x < w; ++x) o[x] = map(in[x]);
  }
  cairo_surface_mark_dirty(out);
  return out;
}

// Copies a source in pixels (top-down, RGB24) to a rectangle of a context
// with a raster operation. (sx, sy, sw, sh) is the part of the source; a
// negative destination width or height mirrors it.
BOOL Transfer(Dc& dest, int x, int y, int width, int height, cairo_surface_t* src, bool srcMono, COLORREF srcBk,
              double sx, double sy, double sw, double sh, DWORD rop) {
  // Both edges are converted on their own, not a start and a width, so two transfers that share an
  // edge in logical units share it on the surface too, without a gap or an overlap from rounding.
  double f = FractionalScale(dest);
  double dx0 = OnPixelX(dest, XtoD(dest, x), f), dy0 = OnPixelY(dest, YtoD(dest, y), f),
         dx1 = OnPixelX(dest, XtoD(dest, static_cast<double>(x) + width), f),
         dy1 = OnPixelY(dest, YtoD(dest, static_cast<double>(y) + height), f);
  // An empty rectangle counts as done. Leaving here also keeps the clipping below from dividing by
  // a span of zero.
  if (std::fabs(dx1 - dx0) < 1e-9 || std::fabs(dy1 - dy0) < 1e-9) return TRUE;
  // Only the part on the surface is worked out; the source follows, mirrored
  // or not.
  auto clip = [](double& a0, double& a1, double& s0, double& sl, double limit) {
    // a0 may lie beyond a1, which means mirrored, and that order is kept. With a0 = -10, a1 = 90,
    // a limit of 50 and a source of 0 with length 200, the visible part is 0 to 50 and the source
    // becomes 20 with length 100. Mirrored, from 90 to -10, the visible part runs from 50 to 0 and
    // the source starts at 80, again with length 100.
    double n0 = a0 < a1 ? std::max(a0, 0.0) : std::min(a0, limit);
    double n1 = a0 < a1 ? std::min(a1, limit) : std::max(a1, 0.0);
    if ((a0 < a1) ? n1 <= n0 : n0 <= n1) return false;
    double span = a1 - a0;
    s0 += (n0 - a0) / span * sl;
    sl *= (n1 - n0) / span;
    a0 = n0, a1 = n1;
    return true;
  };
  // A rectangle wholly off the surface is a success with nothing drawn. From here on sx, sy, sw
  // and sh describe only the visible part.
  if (!clip(dx0, dx1, sx, sw, dest.width) || !clip(dy0, dy1, sy, sh, dest.height)) return TRUE;
  double l = std::min(dx0, dx1), t = std::min(dy0, dy1), w = std::fabs(dx1 - dx0), h = std::fabs(dy1 - dy0);
  if (w < 1e-9 || h < 1e-9) return TRUE;
  TouchDevice(dest, l, t, l + w, t + h);
  bool useSrc = src && RopUsesSource(rop);
  if (RopUsesSource(rop) && !src) return FALSE;
  // The source, scaled and mirrored to the destination's pixels, with
  // monochrome conversions.
  double scale = 1;
  // Both axes are written to one variable, so the device scale is taken to be the same across and
  // down. The working surfaces are sized in real pixels: 10.5 units at scale 2 make 21 pixels.
  cairo_surface_get_device_scale(cairo_get_target(dest.cr), &scale, &scale);
  int pw = std::max(1, static_cast<int>(std::lround(w * scale))), ph = std::max(1, static_cast<int>(std::lround(h * scale)));
  cairo_surface_t* s = nullptr;
  if (useSrc) {
    cairo_surface_t* conv = src;
    if (srcMono && !dest.mono()) {
      // Black becomes the text colour and white the background colour.
      uint32_t fg = Pixel(dest.st.text), bg = Pixel(dest.st.bk);
      // A monochrome source holds just black and white, so any colour bit at all means white.
      conv = MapPixels(src, [&](uint32_t v) { return (v & 0xFFFFFF) ? bg : fg; });
    } else if (!srcMono && dest.mono()) {
      // The source's background colour becomes white, everything else black.
      uint32_t bg = Pixel(srcBk) & 0xFFFFFF;
      conv = MapPixels(src, [&](uint32_t v) { return (v & 0xFFFFFF) == bg ? 0xFFFFFFFFu : 0xFF000000u; });
    } else {
      // An extra reference, so that conv can be destroyed after use in all three cases without
      // taking the caller's surface away.
      cairo_surface_reference(conv);
    }
    s = NewRgbSurface(pw, ph);
    cairo_t* cr = cairo_create(s);
    // From here on the units are source pixels: a source part 100 wide going to 50 pixels is
    // scaled by 0.5. The lower bound keeps a source of no width from dividing by zero.
    cairo_scale(cr, pw / std::max(sw, 1e-9), ph / std::max(sh, 1e-9));
    // Clipping kept the direction of the edges, so a reversed pair still means mirrored. The shift
    // by sw together with the negative scale sends source position p to sw - p, which keeps the
    // picture inside the surface; the scale alone would turn it out past the left edge.
    if (dx1 < dx0) {
      cairo_translate(cr, sw, 0);
      cairo_scale(cr, -1, 1);
    }
    if (dy1 < dy0) {
      cairo_translate(cr, 0, sh);
      cairo_scale(cr, 1, -1);
    }
    cairo_set_source_surface(cr, conv, -sx, -sy);
    cairo_pattern_t* pat = cairo_get_source(cr);
    cairo_pattern_set_filter(pat, dest.st.stretchMode == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // Samples past the edge of the source repeat its last pixel. Without this they would be
    // transparent and would darken the border when the picture is smoothed.
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(conv);
  }
  cairo_t* cr = dest.cr;
  // The scaled source painted into the rectangle.
  auto paintSource = [&] {
    // Besides painting, this destroys s, so it may run only once and the code must return right
    // after it. The clip is added to the one the context already has, and w / pw takes up what
    // rounding to whole pixels left over.
    cairo_save(cr);
    cairo_rectangle(cr, l, t, w, h);
    cairo_clip(cr);
    cairo_translate(cr, l, t);
    cairo_scale(cr, w / pw, h / ph);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
  };
  // A plain copy needs neither the destination's pixels nor the brush, so it skips the work pixel
  // by pixel.
  if (rop == SRCCOPY && s) {
    paintSource();
    return TRUE;
  }
  cairo_surface_t* target = cairo_get_target(cr);
  // There are no pixels to read back here, so an operation that mixes with the destination cannot
  // be worked out. Whatever uses a source is drawn as a copy, and a code without a source other
  // than PATCOPY draws nothing.
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
    // Vector output (a printer): only copies and fills have a meaning.
    if (s) {
      paintSource();
    } else if (rop == PATCOPY) {
      FillDeviceRect(dest, l, t, w, h, dest.st.brush);
    }
    return TRUE;
  }
  // The pattern: the brush over the destination rectangle.
  cairo_surface_t* p = nullptr;
  if (RopUsesPattern(rop)) {
    p = NewRgbSurface(pw, ph);
    cairo_t* pc = cairo_create(p);
    cairo_t* saved = dest.cr;
    // The context's cr is replaced for a moment so that SetBrushSource sets the brush on the
    // pattern surface. It must be put back before the result is painted, or that would go to the
    // wrong surface.
    dest.cr = pc;
    cairo_scale(pc, scale, scale);
    // Surface point (l, t) becomes pixel (0, 0) of the pattern surface. The brush keeps its place
    // relative to the destination surface, so a pattern runs on unbroken across neighbouring
    // transfers.
    cairo_translate(pc, -l, -t);
    if (!SetBrushSource(dest)) cairo_set_source_rgb(pc, 0, 0, 0);
    cairo_paint(pc);
    dest.cr = saved;
    cairo_destroy(pc);
    cairo_surface_flush(p);
  }
  // The result, pixel by pixel, then painted through the clip.
  cairo_surface_flush(target);
  cairo_surface_t* r = NewRgbSurface(pw, ph);
  // Where pixel (0, 0) of the result lies on the destination, in real pixels: 10.5 units at scale
  // 2 is pixel 21.
  int tx = static_cast<int>(std::lround(l * scale)), ty = static_cast<int>(std::lround(t * scale));
  int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
  BYTE* td = cairo_image_surface_get_data(target);
  int ts = cairo_image_surface_get_stride(target);
  BYTE* rd = cairo_image_surface_get_data(r);
  int rs = cairo_image_surface_get_stride(r);
  for (int yy = 0; yy < ph; ++yy) {
    auto* out = reinterpret_cast<uint32_t*>(rd + yy * rs);
    const uint32_t* sr = s ? reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + yy * cairo_image_surface_get_stride(s)) : nullptr;
    const uint32_t* pr = p ? reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(p) + yy * cairo_image_surface_get_stride(p)) : nullptr;
    int ry = ty + yy;
    for (int xx = 0; xx < pw; ++xx) {
      int rx = tx + xx;
      // Rounding can put a pixel just outside the destination; it is read as black there instead
      // of beyond the memory.
      uint32_t d = (rx >= 0 && ry >= 0 && rx < tw && ry < th) ? reinterpret_cast<const uint32_t*>(td + ry * ts)[rx] : 0;
      // The zero that stands in for an absent source or pattern cannot change the result, because
      // each is left out only when the operation does not depend on it. The top byte is set
      // afresh, as the operation may have inverted it.
      out[xx] = 0xFF000000u | (Rop3(rop, d, sr ? sr[xx] : 0, pr ? pr[xx] : 0) & 0xFFFFFF);
    }
  }
  cairo_surface_mark_dirty(r);
  cairo_save(cr);
  cairo_rectangle(cr, l, t, w, h);
  cairo_clip(cr);
  cairo_translate(cr, l, t);
  // The result is measured in real pixels, while cr works in units of the device scale. Shrinking
  // by that scale puts one result pixel on one destination pixel: at scale 2 each takes half a
  // unit.
  cairo_scale(cr, 1 / scale, 1 / scale);
  cairo_set_source_surface(cr, r, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(r);
  if (s) cairo_surface_destroy(s);
  if (p) cairo_surface_destroy(p);
  return TRUE;
}

// The pixels of a context as a top-down RGB24 surface (a new reference), and
// the source rectangle in its pixels.
cairo_surface_t* SourceOf(Dc& src, int x, int y, int w, int h, double* sx, double* sy, double* sw, double* sh) {
  BeginDraw(src);
  cairo_surface_t* t = cairo_get_target(src.cr);
  // A surface without pixels in memory cannot be a source; StretchBlt then fails.
  if (cairo_surface_get_type(t) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  cairo_surface_flush(t);
  double scale = 1;
  cairo_surface_get_device_scale(t, &scale, &scale);
  // Both corners are converted and then sorted, so the rectangle comes out with its upper left
  // corner and positive sizes whichever way the axes of the context run.
  double x0 = XtoD(src, x), y0 = YtoD(src, y), x1 = XtoD(src, x + w), y1 = YtoD(src, y + h);
  *sx = std::min(x0, x1) * scale;
  *sy = std::min(y0, y1) * scale;
  *sw = std::fabs(x1 - x0) * scale;
  *sh = std::fabs(y1 - y0) * scale;
  // A surface with a device scale is read in its pixels.
  cairo_surface_t* plain = cairo_image_surface_create_for_data(
      cairo_image_surface_get_data(t), cairo_image_surface_get_format(t), cairo_image_surface_get_width(t),
      cairo_image_surface_get_height(t), cairo_image_surface_get_stride(t));
  // This surface shares the memory of the context's own and holds no copy, so it must be destroyed
  // before that one goes away. A transfer within one bitmap still works when the two parts
  // overlap, since Transfer first copies the source part to a surface of its own.
  return plain;
}

// Records a transfer as a picture of the destination rectangle.
void RecordTransfer(Dc& dest, int x, int y, int w, int h, cairo_surface_t* src, bool srcMono, double sx, double sy,
                    double sw, double sh, DWORD rop) {
  // The picture is recorded at the resolution of the source, not of the destination; the scaling
  // is left to the rectangle that goes with it.
  int pw = std::max(1, static_cast<int>(std::lround(sw))), ph = std::max(1, static_cast<int>(std::lround(sh)));
  // Pictures of more than 64 * 1024 * 1024 pixels are not recorded. The product is taken in double
  // because it could overflow an int.
  if (static_cast<double>(pw) * ph > 64.0 * 1024 * 1024) return;
  // Everything starts out black, which is what remains for pixels outside the source and for
  // operations that come without one.
  std::vector<uint32_t> px(static_cast<size_t>(pw) * static_cast<size_t>(ph), 0xFF000000u);
  if (src) {
    cairo_surface_flush(src);
    int stride = cairo_image_surface_get_stride(src);
    int W = cairo_image_surface_get_width(src), H = cairo_image_surface_get_height(src);
    uint32_t fg = Pixel(dest.st.text), bg = Pixel(dest.st.bk);
    for (int yy = 0; yy < ph; ++yy)
      for (int xx = 0; xx < pw; ++xx) {
        // The nearest source pixel is taken. With sw = 10.4 the picture is 10 pixels wide and each
        // step moves 1.04 source pixels.
        double fx = sx + xx * sw / pw, fy = sy + yy * sh / ph;
        // The test comes before the conversion to int, which would turn -0.5 into 0 and take a
        // pixel outside the source for the first one.
        if (fx < 0 || fy < 0 || fx >= W || fy >= H) continue;
        int X = static_cast<int>(fx), Y = static_cast<int>(fy);
        uint32_t v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(src) + Y * stride)[X];
        // The text and background colours are settled now, with the values they have at recording.
        if (srcMono) v = (v & 0xFFFFFF) ? bg : fg;
        px[static_cast<size_t>(yy) * pw + xx] = v | 0xFF000000u;
      }
  }
  // The rectangle stays in the logical units of the call, unlike the source, which is already in
  // pixels.
  RECT r{x, y, x + w, y + h};
  RecordBitmap(dest, r, pw, ph, px.data(), rop);
}

}  // namespace

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  Dc* dc = DcOf(hdc);
  if (!dc) return nullptr;
  // Sizes below 1 give a bitmap one pixel wide or high instead of a failure, while NewBitmap still
  // refuses sides above 32767. Whether it is monochrome follows the context.
  return NewBitmap(std::max(1, width), std::max(1, height), dc->mono());
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  if (planes != 1 || (bpp != 1 && bpp != 32 && bpp != 24 && bpp != 8 && bpp != 16 && bpp != 4)) return nullptr;
  HBITMAP h = NewBitmap(width, height, bpp == 1);
  Bitmap* bm = BitmapOf(h);
  // Without bits the new bitmap is returned as it was made, black.
  if (!bm || !bits) return h;
  if (bpp == 1) {
    // Word-aligned rows, a set bit is white.
    int rowBytes = ((width + 15) / 16) * 2;
    cairo_surface_flush(bm->surface);
    BYTE* data = cairo_image_surface_get_data(bm->surface);
    int stride = cairo_image_surface_get_stride(bm->surface);
    auto* in = static_cast<const BYTE*>(bits);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The highest bit of a byte is its leftmost pixel: x = 10 is bit 5 of byte 1. Rows fill
        // whole 16-bit words, so a width of 17 takes 4 bytes a row.
        bool on = (in[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
        reinterpret_cast<uint32_t*>(data + y * stride)[x] = on ? 0xFFFFFFFFu : 0xFF000000u;
      }
    cairo_surface_mark_dirty(bm->surface);
  } else if (bpp == 32) {
    cairo_surface_flush(bm->surface);
    BYTE* data = cairo_image_surface_get_data(bm->surface);
    int stride = cairo_image_surface_get_stride(bm->surface);
    // Given rows follow each other without padding, while the surface may pad its own, so they are
    // copied one at a time.
    for (int y = 0; y < height; ++y)
      std::memcpy(data + y * stride, static_cast<const BYTE*>(bits) + static_cast<size_t>(y) * width * 4,
                  static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(bm->surface);
  }
  return h;
}

namespace {

// The palette a DIB_PAL_COLORS table indexes: the context's, else the
// default one.
const Palette* PaletteFor(HDC hdc) {
  // A null context, or one whose palette cannot be found, gets the default palette, so callers
  // need not check the context first.
  Dc* dc = DcOf(hdc);
  if (const Palette* p = dc ? PaletteOf(dc->st.palette) : nullptr) return p;
  return PaletteOf(GetStockObject(DEFAULT_PALETTE));
}

// The masks and colour table of a DIB: with DIB_PAL_COLORS the table holds
// 16-bit indexes into the context's palette (an index beyond it is black).
void ReadDibColors(HDC hdc, const BITMAPINFO* info, UINT usage, const dib::Layout& layout, DWORD masks[3],
                   std::vector<RGBQUAD>* colors) {
  // Above 8 bits a pixel holds its colour directly, so there are no palette indexes to look up.
  if (usage != DIB_PAL_COLORS || layout.bpp > 8) {
    dib::ReadMasksAndColors(info, layout, masks, colors);
    return;
  }
  // Only the masks are read this way: the table holds 16-bit indexes here and would be misread as
  // four-byte colours.
  dib::ReadMasksAndColors(info, layout, masks, nullptr);
  if (!colors) return;
  const Palette* palette = PaletteFor(hdc);
  const auto* indexes = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize;
  colors->assign(static_cast<size_t>(layout.colorCount), RGBQUAD{0, 0, 0, 0});
  for (size_t i = 0; i < colors->size(); ++i) {
    // Put together from bytes, low byte first, so the table need not be aligned: 0x05, 0x01 is
    // index 0x0105, or 261.
    WORD index = static_cast<WORD>(indexes[2 * i] | (indexes[2 * i + 1] << 8));
    if (palette && index < palette->entries.size()) {
      // The two structures store their colours in opposite order, so the fields are matched by
      // name and not copied as a block.
      const PALETTEENTRY& e = palette->entries[index];
      (*colors)[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
  }
}

bool KnownUsage(UINT usage) { return usage == DIB_RGB_COLORS || usage == DIB_PAL_COLORS; }

}  // namespace

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  // Cleared before any check, so a caller that looks at the pointer after a failure finds null.
  if (bits) *bits = nullptr;
  std::string why;
  dib::Layout layout;
  // Compressed rows are refused because the program writes pixels straight into the section, which
  // takes rows of a fixed size.
  if (!info || !KnownUsage(usage) || !dib::Check(info->bmiHeader, &layout, &why) ||
      (layout.compression != BI_RGB && layout.compression != BI_BITFIELDS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP h = NewBitmap(layout.width, layout.height, false);
  Bitmap* bm = BitmapOf(h);
  if (!bm) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bm->dib = true;
  bm->bpp = layout.bpp;
  bm->header = info->bmiHeader;
  // Only the plain header is kept, so its size is set to match even when the caller passed a
  // longer one. The image size is filled in from the layout, as callers may leave it out.
  bm->header.biSize = sizeof(BITMAPINFOHEADER);
  bm->header.biSizeImage = static_cast<DWORD>(layout.imageSize);
  // This reads the caller's info and not the stored header, since the masks and the table lie
  // behind the former.
  ReadDibColors(hdc, info, usage, layout, bm->masks, &bm->colors);
  bm->bitsSize = layout.imageSize;
  bm->bits = static_cast<BYTE*>(std::calloc(1, std::max<size_t>(layout.imageSize, 4)));
  if (!bm->bits) {
    FreeObject(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Zeroed bits mean colour 0 of the table, which need not be black, so the surface is decoded
  // once to agree with them.
  PullDib(*bm);
  if (bits) *bits = bm->bits;
  return h;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (!header) return nullptr;
  // The header gives only the size; the format of the bits comes from info. A negative height
  // marks a top-down picture, so its absolute value is the height. The result is an ordinary
  // bitmap, not a section, and stays black unless CBM_INIT, bits and info are all given.
  HBITMAP h = CreateCompatibleBitmap(hdc ? hdc : GetDC(nullptr), header->biWidth, std::abs(header->biHeight));
  if (h && (init & CBM_INIT) && bits && info) SetDIBits(hdc, h, 0, static_cast<UINT>(std::abs(header->biHeight)), bits, info, usage);
  return h;
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size) {
  if (!BitmapOf(bitmap) || !size) return FALSE;
  *size = SIZE{0, 0};
  return TRUE;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
  Bitmap* bm = BitmapOf(bitmap);
  if (!bm || !bits || size <= 0) return 0;
  // Brings in what the program wrote to a section since the last call.
  PullDib(*bm);
  cairo_surface_flush(bm->surface);
  LONG rowBytes = bm->width * 4, done = 0;
  for (int y = 0; y < bm->height && done < size; ++y) {
    // The last row may be cut short: with 10 pixels a row, 40 bytes, a buffer of 100 receives 40,
    // 40 and 20. The return value counts bytes.
    LONG n = std::min(rowBytes, size - done);
    std::memcpy(static_cast<BYTE*>(bits) + done,
                cairo_image_surface_get_data(bm->surface) + y * cairo_image_surface_get_stride(bm->surface),
                static_cast<size_t>(n));
    done += n;
  }
  return done;
}

// Works in three ways: a bit count of 0 asks for the description alone, null bits ask for the
// colour table and the number of lines, and otherwise the pixels are converted to the format the
// header names.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage) {
  Bitmap* bm = BitmapOf(bitmap);
  if (!bm || !info || !KnownUsage(usage)) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount == 0) {
    // Only the description is asked for.
    h.biWidth = bm->width;
    h.biHeight = bm->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bm->dib ? bm->bpp : bm->mono ? 1 : 32);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(dib::RowBytes(bm->width, h.biBitCount) * bm->height);
    return bm->height;
  }
  dib::Layout layout;
  std::string why;
  // The picture described must have the very size of the bitmap; nothing is scaled here.
  if (!dib::Check(h, &layout, &why) || layout.width != bm->width || layout.height != bm->height ||
      (layout.compression != BI_RGB && layout.compression != BI_BITFIELDS))
    return 0;
  DWORD masks[3];
  std::vector<RGBQUAD> colors;
  if (layout.bpp <= 8 && usage == DIB_PAL_COLORS) {
    // The table names the first entries of the context's palette in order;
    // the pixels take the nearest of their colours.
    const Palette* palette = PaletteFor(hdc);
    // The caller's table needs room for this many 16-bit entries, 256 at 8 bits. Zero in biClrUsed
    // afterwards stands for a full table.
    size_t n = static_cast<size_t>(1) << layout.bpp;
    colors.assign(n, RGBQUAD{0, 0, 0, 0});
    auto* indexes = reinterpret_cast<WORD*>(info->bmiColors);
    for (size_t i = 0; i < n; ++i) {
      indexes[i] = static_cast<WORD>(i);
      if (palette && i < palette->entries.size())
        colors[i] = RGBQUAD{palette->entries[i].peBlue, palette->entries[i].peGreen, palette->entries[i].peRed, 0};
    }
    h.biClrUsed = 0;
  } else if (layout.bpp <= 8) {
    // A section answers with its own colours, so its pixels come back without a change of palette;
    // other bitmaps are matched to the standard colours of that depth.
    colors = bm->dib && !bm->colors.empty() ? bm->colors : dib::StandardColors(layout.bpp);
    std::memcpy(info->bmiColors, colors.data(), colors.size() * sizeof(RGBQUAD));
    h.biClrUsed = 0;
  }
  dib::ReadMasksAndColors(info, layout, masks, nullptr);
  // The table is already filled in by now, so a caller can ask for it first and for the pixels in
  // a second call.
  if (!bits) return static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(bm->height)));
  PullDib(*bm);
  cairo_surface_flush(bm->surface);
  // Every row is converted, then the rows asked for are copied out.
  std::vector<BYTE> all(layout.imageSize);
  dib::EncodeRows(layout, cairo_image_surface_get_data(bm->surface), cairo_image_surface_get_stride(bm->surface),
                  colors.data(), static_cast<int>(colors.size()), masks, all.data());
  size_t row = layout.rowBytes;
  UINT done = 0;
  // Lines past the end are left out and not counted: for a height of 100, start 90 and 20 lines,
  // 10 are copied.
  for (UINT i = 0; i < lines && start + i < static_cast<UINT>(bm->height); ++i, ++done) {
    // Scan lines count from the bottom in a bottom-up bitmap.
    size_t line = start + i;
    // The converted rows already lie in the order the header asks for, so scan line N is row N in
    // both directions and nothing is flipped here.
    std::memcpy(static_cast<BYTE*>(bits) + i * row, all.data() + line * row, row);
  }
  return static_cast<int>(done);
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  Bitmap* bm = BitmapOf(bitmap);
  dib::Layout layout;
  std::string why;
  if (!bm || !bits || !info || !KnownUsage(usage) || !dib::Check(info->bmiHeader, &layout, &why) ||
      layout.width != bm->width || (layout.compression != BI_RGB && layout.compression != BI_BITFIELDS))
    return 0;
  DWORD masks[3];
  std::vector<RGBQUAD> colors;
  ReadDibColors(hdc, info, usage, layout, masks, &colors);
  // The lines given are decoded into a picture of the whole height.
  std::vector<BYTE> all(layout.imageSize, 0);
  UINT done = 0;
  // The lines go to their place in the whole picture, so the decoder can treat it like any other.
  // The rows left at zero never show, because just the given ones are painted below.
  for (UINT i = 0; i < lines && start + i < static_cast<UINT>(layout.height); ++i, ++done)
    std::memcpy(all.data() + (start + i) * layout.rowBytes, static_cast<const BYTE*>(bits) + i * layout.rowBytes,
                layout.rowBytes);
  cairo_surface_t* s = NewRgbSurface(layout.width, layout.height);
  cairo_surface_flush(s);
  dib::DecodeRows(layout, all.data(), colors.data(), static_cast<int>(colors.size()), masks,
                  cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s));
  cairo_surface_mark_dirty(s);
  // For a section the surface must first catch up with the program's own writes. Otherwise the
  // PushDib at the end would put stale pixels over the rows that were not given.
  PullDib(*bm);
  cairo_t* cr = cairo_create(bm->surface);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // Only the rows given change.
  for (UINT i = 0; i < done; ++i) {
    int row = layout.topDown ? static_cast<int>(start + i) : layout.height - 1 - static_cast<int>(start + i);
    cairo_rectangle(cr, 0, row, layout.width, 1);
  }
  // One fill covers the rectangles of all the given rows together.
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  if (bm->mono) Threshold(bm->surface);
  // Writes the new rows to a section's bits, so the program sees them through its pointer; for any
  // other bitmap this does nothing.
  PushDib(*bm);
  return static_cast<int>(done);
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
  Dc* dc = DcOf(hdc);
  Bitmap* bm = dc ? BitmapOf(dc->bitmap) : nullptr;
  if (!bm || !bm->dib || !colors) return 0;
  UINT n = 0;
  // The count is cut to what the table holds from start on, and the number copied is returned, 0
  // when start lies past the end.
  for (; n < count && start + n < bm->colors.size(); ++n) colors[n] = bm->colors[start + n];
  return n;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
  Dc* dc = DcOf(hdc);
  Bitmap* bm = dc ? BitmapOf(dc->bitmap) : nullptr;
  if (!bm || !bm->dib || !colors) return 0;
  UINT n = 0;
  for (; n < count && start + n < bm->colors.size(); ++n) bm->colors[start + n] = colors[n];
  // The indexes in the bits stay as they are and now mean other colours, so the surface is decoded
  // afresh. Pushing instead would turn the old colours back into indexes and change the bits.
  PullDib(*bm);
  return n;
}

BOOL StretchBlt(HDC hdest, int x, int y, int width, int height, HDC hsrc, int xSrc, int ySrc, int wSrc, int hSrc,
                DWORD rop) {
  Dc* dest = DcOf(hdest);
  if (!dest) return FALSE;
  Dc* src = DcOf(hsrc);
  // A source is required only when the operation uses it, so a fill with the brush works with a
  // null source context.
  if (RopUsesSource(rop) && !src) return FALSE;
  double sx = 0, sy = 0, sw = 1, sh = 1;
  cairo_surface_t* s = src && RopUsesSource(rop) ? SourceOf(*src, xSrc, ySrc, wSrc, hSrc, &sx, &sy, &sw, &sh) : nullptr;
  if (RopUsesSource(rop) && !s) return FALSE;
  bool srcMono = src && src->mono();
  // A recording context gets the picture added to its record, and nothing is drawn.
  if (dest->recorder) {
    RecordTransfer(*dest, x, y, width, height, s, srcMono, sx, sy, sw, sh, rop);
    if (s) cairo_surface_destroy(s);
    return TRUE;
  }
  BeginDraw(*dest);
  // The source's background colour goes along because, on a monochrome destination, it is the one
  // colour that becomes white.
  BOOL ok = Transfer(*dest, x, y, width, height, s, srcMono, src ? src->st.bk : 0, sx, sy, sw, sh, rop);
  if (s) cairo_surface_destroy(s);
  // Brushes and smoothed edges can leave other colours on a monochrome bitmap, so it is brought
  // back to two before the drawing ends.
  if (dest->mono()) Threshold(BitmapOf(dest->bitmap)->surface);
  EndDraw(*dest);
  return ok;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  // Both rectangles have the same logical size, but the pixels may still be scaled when the two
  // contexts map their units differently.
  return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  Dc* dc = DcOf(hdc);
  dib::Layout layout;
  std::string why;
  if (!dc || !bits || !info || !KnownUsage(usage) || !dib::Check(info->bmiHeader, &layout, &why) ||
      (layout.compression != BI_RGB && layout.compression != BI_BITFIELDS))
    return 0;
  DWORD masks[3];
  std::vector<RGBQUAD> colors;
  ReadDibColors(hdc, info, usage, layout, masks, &colors);
  cairo_surface_t* s = NewRgbSurface(layout.width, layout.height);
  cairo_surface_flush(s);
  // The whole picture is decoded even if a small part is shown, so bits must hold every row the
  // header describes.
  dib::DecodeRows(layout, static_cast<const BYTE*>(bits), colors.data(), static_cast<int>(colors.size()), masks,
                  cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s));
  cairo_surface_mark_dirty(s);
  // The source rectangle counts rows from the bottom of a bottom-up picture.
  double sy = layout.topDown ? ySrc : layout.height - ySrc - hSrc;
  // For a bottom-up picture 100 high, ySrc = 10 and hSrc = 20 give sy = 70. The source is passed
  // on as not monochrome even at 1 bit, since its pixels already have the colours of its own table
  // and must not take the text and background colours.
  if (dc->recorder) {
    RecordTransfer(*dc, x, y, width, height, s, false, xSrc, sy, wSrc, hSrc, rop);
  } else {
    BeginDraw(*dc);
    Transfer(*dc, x, y, width, height, s, false, 0, xSrc, sy, wSrc, hSrc, rop);
    if (dc->mono()) Threshold(BitmapOf(dc->bitmap)->surface);
    EndDraw(*dc);
  }
  cairo_surface_destroy(s);
  return std::abs(hSrc);
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  // Source and destination have the same size, so nothing is stretched in logical units. Any
  // result but 0 counts as success and is answered with the number of lines passed in.
  int n = StretchDIBits(hdc, x, y, static_cast<int>(width), static_cast<int>(height), xSrc, ySrc,
                        static_cast<int>(width), static_cast<int>(height), bits, info, usage, SRCCOPY);
  return n ? static_cast<int>(lines) : 0;
}

BOOL GdiFlush() { return TRUE; }

namespace {

// A bitmap from a packed DIB: header, masks, colour table, rows. Damaged or
// short ones make nothing.
HBITMAP FromPackedDib(const std::vector<BYTE>& packed) {
  if (packed.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER header;
  // Copied out, because the bytes need not be aligned for a header.
  std::memcpy(&header, packed.data(), sizeof header);
  dib::Layout layout;
  std::string why;
  if (!dib::Check(header, &layout, &why)) return nullptr;
  bool rle = header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4;
  size_t bitsSize = rle ? header.biSizeImage : layout.imageSize;
  // The header size is tested first; without that the unsigned subtraction could wrap to a huge
  // number and let a short picture through.
  if (layout.headerSize > packed.size() || bitsSize > packed.size() - layout.headerSize) return nullptr;
  // The header and table copied to aligned memory.
  std::vector<DWORD> info((layout.headerSize + sizeof(DWORD) - 1) / sizeof(DWORD) + 1);
  // Only the header, masks and table move to the aligned copy; the rows are read from the packed
  // bytes, right behind them.
  std::memcpy(info.data(), packed.data(), layout.headerSize);
  const auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBitmap(screen, &bmi->bmiHeader, CBM_INIT, packed.data() + layout.headerSize, bmi,
                                  DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// A digest of a bitmap's pixels (FNV-1a), to tell whether they changed.
uint64_t PixelStamp(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const BYTE* data = cairo_image_surface_get_data(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  uint64_t v = 14695981039346656037ull;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    // Only the 24 colour bits count, as the top byte is unused in RGB24 and may vary. Going by
    // width also leaves out the padding at the end of each row.
    for (int x = 0; x < w; ++x) v = (v ^ (row[x] & 0xFFFFFF)) * 1099511628211ull;
  }
  return v;
}

// The rendition of a bitmap drawn `scale` times larger, while the bitmap
// still holds the pixels it was loaded with; else null.
cairo_surface_t* RenditionOf(Bitmap& bm, int scale) {
  // The quick tests come first, since the digest below reads every pixel on each call.
  if (!bm.fine || bm.fineScale != scale || bm.dib || bm.mono) return nullptr;
  // The surface still belongs to the bitmap: a caller must not destroy it, and takes a copy or a
  // reference to keep it.
  return PixelStamp(bm.surface) == bm.fineStamp ? bm.fine : nullptr;
}

// The part of an RGB surface as ARGB: the transparent colour left out, or
// only the dark pixels (opaque black) for an embossed look.
cairo_surface_t* PicturePixels(cairo_surface_t* src, int sx, int sy, int sw, int sh, const platform::PictureLook& look) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
  cairo_surface_flush(src);
  cairo_surface_flush(out);
  const BYTE* in = cairo_image_surface_get_data(src);
  int iw = cairo_image_surface_get_width(src), ih = cairo_image_surface_get_height(src);
  int is = cairo_image_surface_get_stride(src), os = cairo_image_surface_get_stride(out);
  BYTE* od = cairo_image_surface_get_data(out);
  // With no transparent colour the key is a value that no 24-bit pixel can equal, so nothing is
  // left out.
  uint32_t key = look.transparent == CLR_INVALID ? 0xFFFFFFFFu : Pixel(look.transparent) & 0xFFFFFF;
  for (int y = 0; y < sh; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(od + static_cast<size_t>(y) * os);
    for (int x = 0; x < sw; ++x) {
      int X = sx + x, Y = sy + y;
      // Zero is fully transparent and is what remains for pixels outside the source. Alpha is
      // either 0 or full, so the colours need no multiplying by it, as ARGB32 would otherwise ask.
      uint32_t v = 0;
      if (X >= 0 && Y >= 0 && X < iw && Y < ih) {
        uint32_t p = reinterpret_cast<const uint32_t*>(in + static_cast<size_t>(Y) * is)[X] & 0xFFFFFF;
        if (p != key) {
          // Embossed pictures keep pixels whose three colours average below 160: grey 128 adds up
          // to 384, under 480, and turns black, while grey 192 adds up to 576 and stays
          // transparent.
          if (!look.embossed) v = 0xFF000000u | p;
          else if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 160) v = 0xFF000000u;
        }
      }
      row[x] = v;
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

}  // namespace

// Resource bitmaps are packed DIBs (see FromPackedDib). A rendition of the
// picture for a display of scale 2 goes with the bitmap.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  const std::vector<BYTE>* packed = platform::FindBitmap(instance, name);
  if (!packed || packed->size() < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HBITMAP bitmap = FromPackedDib(*packed);
  Bitmap* bm = BitmapOf(bitmap);
  if (!bm) return bitmap;
  // The larger picture is optional: if it is absent, damaged or of another size, the bitmap is
  // returned without it.
  if (const std::vector<BYTE>* twice = platform::FindBitmap(instance, name, 2)) {
    if (HBITMAP fine = FromPackedDib(*twice)) {
      Bitmap* f = BitmapOf(fine);
      // The size must be exactly double, because DrawPicture finds a part of the rendition by
      // doubling the coordinates of the source.
      if (f->width == 2 * bm->width && f->height == 2 * bm->height) {
        // The extra reference keeps the surface alive when the temporary bitmap is deleted below.
        bm->fine = cairo_surface_reference(f->surface);
        bm->fineScale = 2;
        // The digest is of the small bitmap, not of the rendition: once something is drawn on the
        // former, the two no longer show the same picture and RenditionOf stops offering the
        // latter.
        bm->fineStamp = PixelStamp(bm->surface);
      }
      DeleteObject(fine);
    }
  }
  return bitmap;
}

namespace platform {

bool HasRendition(HBITMAP bitmap, int scale) {
  Bitmap* bm = BitmapOf(bitmap);
  // The answer holds only until the bitmap is next drawn on, and each call reads all its pixels.
  return bm && RenditionOf(*bm, scale);
}

HBITMAP CopyRendition(HBITMAP bitmap, int scale) {
  Bitmap* bm = BitmapOf(bitmap);
  cairo_surface_t* fine = bm ? RenditionOf(*bm, scale) : nullptr;
  if (!fine) return nullptr;
  // The copy has pixels of its own and no rendition attached; the caller deletes it.
  HBITMAP copy = NewBitmap(cairo_image_surface_get_width(fine), cairo_image_surface_get_height(fine), false);
  Bitmap* c = BitmapOf(copy);
  if (!c) return nullptr;
  cairo_t* cr = cairo_create(c->surface);
  cairo_set_source_surface(cr, fine, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

double PixelsPerUnit(HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc) return 0;
  // A context without a drawing surface counts as one pixel to a unit; 0 is kept for a handle that
  // is no context.
  if (!dc->cr) return 1;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(cairo_get_target(dc->cr), &sx, &sy);
  return sx;
}

bool DrawPicture(HDC hdc, HBITMAP bitmap, const RECT& source, const RECT& dest, const PictureLook& look) {
  Dc* dc = DcOf(hdc);
  Bitmap* bm = BitmapOf(bitmap);
  // False means that nothing was drawn and the caller has to find another way, as with a recording
  // context. An empty rectangle, further down, is true: there was nothing to draw.
  if (!dc || !bm || dc->recorder || !dc->cr) return false;
  int sw = source.right - source.left, sh = source.bottom - source.top;
  if (sw <= 0 || sh <= 0) return true;
  if (bm->dib) PullDib(*bm);
  double f = FractionalScale(*dc);
  double l = OnPixelX(*dc, XtoD(*dc, dest.left), f), t = OnPixelY(*dc, YtoD(*dc, dest.top), f),
         r = OnPixelX(*dc, XtoD(*dc, dest.right), f), b = OnPixelY(*dc, YtoD(*dc, dest.bottom), f);
  double w = r - l, h = b - t;
  if (std::fabs(w) < 1e-9 || std::fabs(h) < 1e-9) return true;
  // The pixels the rectangle covers on the surface, per pixel of the source.
  double scale = 1;
  cairo_surface_get_device_scale(cairo_get_target(dc->cr), &scale, &scale);
  // A picture 16 pixels wide drawn 16 units wide at device scale 2 gives 2 pixels for each of its
  // own.
  double perPixel = std::fabs(w) * scale / sw;
  int fineScale = static_cast<int>(std::lround(perPixel));
  cairo_surface_t* from = bm->surface;
  int k = 1;
  // Rounding lets the rendition in from 1.5 pixels on. k then multiplies every source coordinate,
  // so the rest of the method works alike with either picture.
  if (fineScale >= 2) {
    if (cairo_surface_t* fine = RenditionOf(*bm, 2)) from = fine, k = 2;
  }
  cairo_surface_t* pic = PicturePixels(from, source.left * k, source.top * k, sw * k, sh * k, look);
  BeginDraw(*dc);
  cairo_t* cr = dc->cr;
  cairo_save(cr);
  cairo_translate(cr, l, t);
  // One unit is now one pixel of the picture. A reversed destination makes w or h negative, which
  // mirrors the picture.
  cairo_scale(cr, w / (sw * k), h / (sh * k));
  // Whole multiples of the pixels stay crisp; anything else is smoothed.
  double ratio = perPixel / k;
  // With the rendition, 2 pixels give a ratio of 1 and stay crisp; 1.5 pixels give 0.75 and are
  // smoothed.
  bool whole = std::fabs(ratio - std::round(ratio)) < 1e-6 && ratio >= 1;
  auto paint = [&](double dx, double dy) {
    cairo_pattern_t* mask = cairo_pattern_create_for_surface(pic);
    cairo_matrix_t m;
    // A pattern's matrix leads from the drawing back to the picture, so moving the picture by dx
    // takes the opposite sign.
    cairo_matrix_init_translate(&m, -dx, -dy);
    cairo_pattern_set_matrix(mask, &m);
    cairo_pattern_set_filter(mask, whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    if (look.embossed) {
      // Only the alpha of the picture is used, and the colour set before the call shows through
      // it. This is why PicturePixels makes embossed pixels plain black.
      cairo_mask(cr, mask);
    } else {
      cairo_set_source(cr, mask);
      cairo_paint(cr);
    }
    cairo_pattern_destroy(mask);
  };
  // One unit of the destination, in the picture's pixels: the embossed
  // highlight reaches that far past the picture.
  double ux = sw * k / w, uy = sh * k / h;
  // A picture 16 pixels wide drawn over 32 units has a reach of 0.5 of its pixels. In a mirrored
  // drawing the reach is negative, and the clip below then grows on the other side.
  double reachX = look.embossed ? ux : 0, reachY = look.embossed ? uy : 0;
  // Saving the state does not put the path aside, so a path left from earlier drawing would become
  // part of the clip.
  cairo_new_path(cr);
  cairo_rectangle(cr, std::min(0.0, reachX), std::min(0.0, reachY), sw * k + std::fabs(reachX),
                  sh * k + std::fabs(reachY));
  cairo_clip(cr);
  TouchClip(*dc);
  if (look.embossed) {
    // The light copy goes first, one unit off, and the dark one over it, so the light shows just
    // along the edges. The other order would cover the dark shape.
    cairo_set_source_rgb(cr, GetRValue(look.light) / 255.0, GetGValue(look.light) / 255.0, GetBValue(look.light) / 255.0);
    paint(ux, uy);
    cairo_set_source_rgb(cr, GetRValue(look.dark) / 255.0, GetGValue(look.dark) / 255.0, GetBValue(look.dark) / 255.0);
    paint(0, 0);
  } else {
    paint(0, 0);
  }
  cairo_restore(cr);
  cairo_surface_destroy(pic);
  EndDraw(*dc);
  return true;
}

}  // namespace platform
