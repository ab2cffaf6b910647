// Text through Pango: fonts from LOGFONT records, TextOut, ExtTextOut,
// DrawText, extents and metrics.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Before Pango: glib defines TRUE and FALSE as macros.
#include "platform/core/unicode.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile_record.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

using namespace gdi;

namespace {

// Layouts are measured without hinting, so that text has the same extent at
// every scale (a recording played bigger keeps its line breaks).
PangoContext* ctx = nullptr;

// Pango's context is built on the first call and shared by layouts and metrics alike, so text is
// measured and drawn under the same font options.
PangoContext* Context() {
  if (ctx) return ctx;
  ctx = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, o);
    cairo_font_options_destroy(o);
    // At 72 dots per inch a point is one device unit, so the font map adds no scaling of its own
    // to the sizes set in MakeFont.
    pango_cairo_context_set_resolution(c, 72);
    // The context is given back at exit. Cairo's and fontconfig's own caches
    // live as long as the process: resetting them at exit aborts in cairo
    // when a font is still held elsewhere, and races with Pango's threads.
    std::atexit([] {
      // The handler can name ctx without a capture because it is a namespace variable. Setting it
      // to null keeps Context() from handing out the released object.
      g_object_unref(ctx);
      ctx = nullptr;
    });
    return c;
  }();
  return ctx;
}

// Device units in Pango's units, within what an int holds.
int PangoUnits(double v) { return static_cast<int>(std::clamp(v, -1e6, 1e6) * PANGO_SCALE); }

// std::tolower is only defined for values an unsigned char holds, so a byte above 0x7F, as in a
// UTF-8 name, is cast before the call.
std::string Lower(const char* s) {
  std::string out = s;
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The desktop's font names become their metric-compatible fonts; dialog and
// system fonts become the desktop's interface font.
std::string Family(const LOGFONTA& lf) {
  // Only the comparisons use the lower-case copy. A face that matches nothing goes to fontconfig
  // with the spelling it came with.
  std::string face = Lower(lf.lfFaceName);
  if (face == "arial" || face == "helvetica" || face == "arial narrow") return "Liberation Sans";
  if (face == "times new roman" || face == "times" || face == "tms rmn") return "Liberation Serif";
  if (face == "courier new" || face == "courier") return "Liberation Mono";
  // Without a face name the choice rests on lfPitchAndFamily: the low four bits hold the pitch,
  // the high four the family. 0x31 has pitch 1 (FIXED_PITCH) and family 0x30 (FF_MODERN), and
  // either one alone already leads to "monospace".
  if (face.empty()) {
    int family = lf.lfPitchAndFamily & 0xF0;
    if ((lf.lfPitchAndFamily & 0x0F) == FIXED_PITCH || family == FF_MODERN) return "monospace";
    if (family == FF_ROMAN) return "serif";
    return "sans-serif";
  }
  if (face == "ms sans serif" || face == "ms shell dlg" || face == "ms shell dlg 2" || face == "system" ||
      face == "tahoma" || face == "segoe ui" || face == "ms sans" || face == "helv")
    return "sans-serif";
  return lf.lfFaceName;
}

// A font resolved for one context at its current scale. It owns desc and frees it in the
// destructor, so a copy would free the description twice; it is passed by reference or held in a
// unique_ptr.
struct Font {
  LOGFONTA lf{};
  PangoFontDescription* desc = nullptr;
  double em = 12;      // device units
  double ascent = 0;   // device units
  double descent = 0;
  double aveWidth = 0;
  // Taken from lfEscapement, which counts tenths of a degree: 900 gives 90 degrees, or pi/2.
  double angle = 0;  // radians, counter-clockwise
  ~Font() {
    if (desc) pango_font_description_free(desc);
  }
};

// GetObjectA returns the number of bytes it filled in. Anything but a whole LOGFONTA means the
// handle gave no usable font record, and the stock system font's record is read instead.
LOGFONTA FontRecord(HFONT font) {
  LOGFONTA lf{};
  if (GetObjectA(font, sizeof lf, &lf) != sizeof lf) GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  return lf;
}

// Reads the metrics of the description as it stands, so it has to run again after each change of
// size. Pango counts in units of 1/PANGO_SCALE, hence the divisions.
void Measure(Font& f) {
  PangoFontMetrics* m = pango_context_get_metrics(Context(), f.desc, nullptr);
  f.ascent = pango_font_metrics_get_ascent(m) / static_cast<double>(PANGO_SCALE);
  f.descent = pango_font_metrics_get_descent(m) / static_cast<double>(PANGO_SCALE);
  f.aveWidth = pango_font_metrics_get_approximate_char_width(m) / static_cast<double>(PANGO_SCALE);
  pango_font_metrics_unref(m);
}

// The selected font at the context's scale.
std::unique_ptr<Font> MakeFont(const Dc& dc) {
  auto f = std::make_unique<Font>();
  f->lf = FontRecord(dc.st.font);
  const LOGFONTA& lf = f->lf;
  double scale = std::fabs(ScaleY(dc));
  // Height 0 asks for the default size, 12 units at 96 dpi, which makes 18 at 144 dpi. Otherwise
  // the sign is dropped here, and line heights of both signs start out as an em size.
  double h = lf.lfHeight == 0 ? 12.0 * dc.dpi / 96.0 : std::fabs(lf.lfHeight * scale);
  h = std::clamp(h, 0.5, 20000.0);
  f->desc = pango_font_description_new();
  std::string family = Family(lf);
  pango_font_description_set_family(f->desc, family.c_str());
  // Weight 0 means no preference and becomes FW_NORMAL; other values are held to the range Pango's
  // weights cover.
  pango_font_description_set_weight(
      f->desc, static_cast<PangoWeight>(std::clamp<LONG>(lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight, 100, 1000)));
  pango_font_description_set_style(f->desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // The absolute size is in device units. The plain size setter would take points and bring the
  // resolution into it.
  pango_font_description_set_absolute_size(f->desc, h * PANGO_SCALE);
  f->em = h;
  Measure(*f);
  // The first measurement shows how large a cell the em size h produces, and the em is shrunk in
  // proportion. With h = 20 and a measured cell of 23, em becomes 20 * 20 / 23, about 17.4, whose
  // cell is then about 20.
  if (lf.lfHeight > 0 && f->ascent + f->descent > 0) {
    // A positive height is the cell (ascent and descent), not the em.
    double em = std::clamp(h * h / (f->ascent + f->descent), 0.5, 20000.0);
    pango_font_description_set_absolute_size(f->desc, em * PANGO_SCALE);
    f->em = em;
    // The metrics still belong to the first size, and callers place lines by them.
    Measure(*f);
  }
  // The escapement turns the text on the screen; a y-up mapping keeps the
  // screen's sense of rotation.
  f->angle = lf.lfEscapement / 10.0 * M_PI / 180.0;
  return f;
}

// Pango wants valid UTF-8. Each bad byte is replaced by the three-byte U+FFFD, so the result can
// be longer than n and byte offsets into the input need not fit it.
std::string Valid(const char* text, size_t n) {
  std::string s(text, n);
  gchar* v = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
  std::string out = v;
  g_free(v);
  return out;
}

// Builds a layout for text that has already been through Valid. The caller owns the result and
// must g_object_unref it. underlineAt is the byte offset of a character's first byte in text, or
// -1 for no mnemonic.
PangoLayout* NewLayout(const Font& f, const std::string& text, const Dc& dc, int underlineAt = -1) {
  PangoLayout* layout = pango_layout_new(Context());
  pango_layout_set_font_description(layout, f.desc);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  // A new attribute covers the whole text until its indexes are set, and the list takes ownership
  // of what is inserted.
  if (f.lf.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (f.lf.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  // The extra spacing is in logical units. The absolute scale is used so that a mirrored mapping
  // doesn't pull the letters together.
  if (dc.st.charExtra)
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(PangoUnits(dc.st.charExtra * std::fabs(ScaleX(dc)))));
  if (underlineAt >= 0) {
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = static_cast<guint>(underlineAt);
    // The end is the start of the next character, not one byte on: a two-byte character at offset
    // 3 ends at 5.
    a->end_index = static_cast<guint>(g_utf8_next_char(text.data() + underlineAt) - text.data());
    pango_attr_list_insert(attrs, a);
  }
  pango_layout_set_attributes(layout, attrs);
  // The layout holds its own reference to the list, so this one can go.
  pango_attr_list_unref(attrs);
  return layout;
}

// A mnemonic's underline as a bar one pixel thick on whole pixels, below
// the character at `index` of a layout drawn at (x, y): Pango's own falls
// between pixels on a fractional display scale and shows as a grey smear.
void UnderlineOnPixels(Dc& dc, PangoLayout* layout, int index, double x, double y, double scale) {
  PangoRectangle at;
  pango_layout_index_to_pos(layout, index, &at);
  int baseline = 0;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  // A wrapped layout has a baseline for each line, so the line whose vertical extent contains the
  // character is looked up first.
  do {
    PangoRectangle line;
    pango_layout_iter_get_line_extents(it, nullptr, &line);
    if (at.y >= line.y && at.y < line.y + line.height) {
      baseline = pango_layout_iter_get_baseline(it);
      break;
    }
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  PangoFontMetrics* metrics =
      pango_context_get_metrics(pango_layout_get_context(layout), pango_layout_get_font_description(layout), nullptr);
  // With a negative position, baseline - above lies further down the page than the baseline.
  int above = pango_font_metrics_get_underline_position(metrics);  // negative: below the baseline
  pango_font_metrics_unref(metrics);
  auto units = [](int pango) { return pango / static_cast<double>(PANGO_SCALE); };
  // In right-to-left text Pango gives a negative width, with x at the right edge; min and max sort
  // the two edges out.
  double left = OnPixelX(dc, x + units(std::min(at.x, at.x + at.width)), scale);
  double right = OnPixelX(dc, x + units(std::max(at.x, at.x + at.width)), scale);
  double top = OnPixelY(dc, y + units(baseline - above), scale);
  // The thickness is a whole number of pixels expressed in user units. At scale 1.5 it is 1 / 1.5,
  // one pixel; at 2.5 it is 2 / 2.5, two pixels.
  cairo_rectangle(dc.cr, left, top, right - left, std::max(1.0, std::floor(scale)) / scale);
  // cairo_fill clears the current path, so the touched area has to be reported before it.
  TouchFill(dc);
  cairo_fill(dc.cr);
}

// The display is told where a layout drawn at (x, y) of the user space puts
// its ink.
void TouchLayout(Dc& dc, PangoLayout* layout, double x, double y) {
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  // Neither box is sure to contain the other: slanted or accented glyphs can reach outside the
  // logical box, while spaces have logical width but no ink. Their union is reported.
  int l = std::min(ink.x, logical.x), t = std::min(ink.y, logical.y);
  int r = std::max(ink.x + ink.width, logical.x + logical.width);
  int b = std::max(ink.y + ink.height, logical.y + logical.height);
  Touch(dc, x + l, y + t, x + r, y + b);
}

// The logical width, not the ink's, so that spaces count and the next text can start where this
// one ends. The result is in device units.
double Width(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return logical.width / static_cast<double>(PANGO_SCALE);
}

// Draws a layout with its reference point at (x, y) in device units; dx, dy
// move the layout's top-left from there before the rotation.
void Show(Dc& dc, const Font& f, PangoLayout* layout, double x, double y, double dx, double dy, double width,
          double height) {
  cairo_t* cr = dc.cr;
  cairo_save(cr);
  // The order matters: move to the reference point, turn about it, then shift by dx and dy. The
  // alignment offsets thus run along and across the turned baseline.
  cairo_translate(cr, x, y);
  // Cairo's positive angles turn clockwise when y grows downwards, the opposite of f.angle.
  if (f.angle != 0) cairo_rotate(cr, -f.angle);
  cairo_translate(cr, dx, dy);
  // The background is drawn under the same transform as the text and turns with it. It has to come
  // before the glyphs, or it would cover them.
  if (dc.st.bkMode == OPAQUE) {
    SetSource(cr, dc.st.bk);
    cairo_rectangle(cr, 0, 0, width, height);
    TouchFill(dc);
    cairo_fill(cr);
  }
  SetSource(cr, dc.st.text);
  cairo_move_to(cr, 0, 0);
  // The extents are in the turned user space, so this must run before cairo_restore.
  TouchLayout(dc, layout, 0, 0);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

// Where the top-left of a line of text goes from its reference point.
void AlignOffsets(UINT align, const Font& f, double width, double* dx, double* dy) {
  *dx = 0;
  // TA_CENTER is 6 and contains the bit of TA_RIGHT, which is 2. The whole mask is compared, and
  // compared first, or centred text would pass for right-aligned.
  if ((align & TA_CENTER) == TA_CENTER)
    *dx = -width / 2;
  else if (align & TA_RIGHT)
    *dx = -width;
  *dy = 0;
  // The same overlap as above: TA_BASELINE is 24 and contains TA_BOTTOM, 8.
  if ((align & TA_BASELINE) == TA_BASELINE)
    *dy = -f.ascent;
  else if (align & TA_BOTTOM)
    *dy = -(f.ascent + f.descent);
}

// The distance from the layout's top to its first baseline. It can differ from Font::ascent when
// Pango takes glyphs from a fallback font, and callers correct for the difference.
double LayoutBaseline(PangoLayout* layout) { return pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE); }

}  // namespace

// Draws text, or stores the call when the context has a recorder. The text may be null only with a
// count of 0. Both count and dx go by bytes, not characters.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  Dc* dc = DcOf(hdc);
  if (!dc || (!text && count)) return FALSE;
  if (dc->recorder) {
    RecordText(*dc, x, y, options, rect, text, count, dx);
    if (dc->st.align & TA_UPDATECP) {
      // Nothing is painted for a recording, but the current position still moves on by the
      // measured width, already in logical units. s starts at zero, so a failed measurement leaves
      // the position alone.
      SIZE s{};
      GetTextExtentPoint32A(hdc, text, static_cast<int>(count), &s);
      dc->st.pos.x += s.cx;
    }
    return TRUE;
  }
  BeginDraw(*dc);
  auto font = MakeFont(*dc);
  std::string s = Valid(text ? text : "", count);
  // Under TA_UPDATECP the x and y passed in are ignored. The replaced x is also what the new
  // position is counted from at the end.
  if (dc->st.align & TA_UPDATECP) x = dc->st.pos.x, y = dc->st.pos.y;
  double rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
  if (rect) {
    rx0 = XtoD(*dc, rect->left), ry0 = YtoD(*dc, rect->top), rx1 = XtoD(*dc, rect->right),
    ry1 = YtoD(*dc, rect->bottom);
    // A mirrored mapping turns the corners round; the fill and the clip use them in rising order.
    if (rx0 > rx1) std::swap(rx0, rx1);
    if (ry0 > ry1) std::swap(ry0, ry1);
  }
  cairo_save(dc->cr);
  if (rect && (options & ETO_OPAQUE)) {
    SetSource(dc->cr, dc->st.bk);
    cairo_rectangle(dc->cr, rx0, ry0, rx1 - rx0, ry1 - ry0);
    TouchFill(*dc);
    cairo_fill(dc->cr);
  }
  // The clip lasts until the cairo_restore below, so it limits the glyphs and their background to
  // the rectangle.
  if (rect && (options & ETO_CLIPPED)) {
    cairo_rectangle(dc->cr, rx0, ry0, rx1 - rx0, ry1 - ry0);
    cairo_clip(dc->cr);
  }
  double height = font->ascent + font->descent;
  double advance = 0;  // device units along the text
  double px = XtoD(*dc, x), py = YtoD(*dc, y);
  // Without advances the text is one layout, so Pango can kern and shape across characters. Given
  // advances, each character gets a layout of its own.
  if (!dx) {
    PangoLayout* layout = NewLayout(*font, s, *dc);
    double w = Width(layout);
    double ox, oy;
    AlignOffsets(dc->st.align, *font, w, &ox, &oy);
    // Keeps the baseline at the font's ascent whatever the layout's own is. With an ascent of 12
    // and a layout baseline of 14, the layout moves up by 2.
    oy += font->ascent - LayoutBaseline(layout);
    Show(*dc, *font, layout, px, py, ox, oy, w, height);
    g_object_unref(layout);
    advance = w;
  } else {
    // Each character at its own advance (logical units per byte).
    double total = 0;
    for (UINT i = 0; i < count; ++i) total += dx[i] * ScaleX(*dc);
    double ox, oy;
    AlignOffsets(dc->st.align, *font, total, &ox, &oy);
    size_t i = 0;
    double at = 0;
    while (i < count) {
      // A sequence cut off by the end of the text is shortened to the bytes left, so neither text
      // nor dx is read past count.
      size_t n = std::min<size_t>(platform::Utf8SequenceLength(static_cast<unsigned char>(text[i])), count - i);
      std::string ch = Valid(text + i, n);
      PangoLayout* layout = NewLayout(*font, ch, *dc);
      double w = 0;
      // A character advances by the sum over its bytes: a two-byte character with dx values 7 and
      // 0 moves 7 logical units on.
      for (size_t k = 0; k < n; ++k) w += dx[i + k] * ScaleX(*dc);
      Show(*dc, *font, layout, px, py, ox + at, oy + font->ascent - LayoutBaseline(layout), std::fabs(w), height);
      g_object_unref(layout);
      at += w;
      i += n;
    }
    advance = total;
  }
  cairo_restore(dc->cr);
  // Back to whole logical units: an advance of 31 device units at scale 2 is 15.5, and the
  // position moves by 16. The scale keeps its sign here, unlike in the extents.
  if (dc->st.align & TA_UPDATECP) dc->st.pos.x = x + static_cast<LONG>(std::lround(advance / ScaleX(*dc)));
  EndDraw(*dc);
  return TRUE;
}

// A negative count is refused because the cast to UINT would make it a huge length.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  if (count < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// Measures with the same font and layout code that draws. The height comes from the font, not the
// layout, so empty text has width 0 and still a full line's height.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  Dc* dc = DcOf(hdc);
  if (!dc || !size || count < 0 || (!text && count)) return FALSE;
  auto font = MakeFont(*dc);
  PangoLayout* layout = NewLayout(*font, Valid(text ? text : "", static_cast<size_t>(count)), *dc);
  double w = Width(layout);
  g_object_unref(layout);
  size->cx = static_cast<LONG>(std::lround(w / std::fabs(ScaleX(*dc))));
  size->cy = static_cast<LONG>(std::lround((font->ascent + font->descent) / std::fabs(ScaleY(*dc))));
  return TRUE;
}

// The font is measured in device units and each figure is divided back to logical units, so the
// metrics follow the mapping mode.
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
  Dc* dc = DcOf(hdc);
  if (!dc || !tm) return FALSE;
  auto f = MakeFont(*dc);
  double sy = std::fabs(ScaleY(*dc)), sx = std::fabs(ScaleX(*dc));
  *tm = TEXTMETRICA{};
  tm->tmAscent = static_cast<LONG>(std::lround(f->ascent / sy));
  tm->tmDescent = static_cast<LONG>(std::lround(f->descent / sy));
  // Added from the rounded parts so that height is exactly ascent plus descent. 11.5 and 3.5
  // become 12 and 4, giving 16, where rounding the sum would give 15.
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  // What the cell has beyond the em, never less than zero.
  tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - static_cast<LONG>(std::lround(f->em / sy)));
  tm->tmExternalLeading = 0;
  tm->tmAveCharWidth = static_cast<LONG>(std::lround(f->aveWidth / sx));
  // The widest of the common characters.
  PangoLayout* layout = NewLayout(*f, "W", *dc);
  tm->tmMaxCharWidth = static_cast<LONG>(std::lround(Width(layout) / sx));
  g_object_unref(layout);
  tm->tmWeight = f->lf.lfWeight ? f->lf.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = dc->dpi;
  tm->tmDigitizedAspectY = dc->dpi;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmItalic = f->lf.lfItalic;
  tm->tmUnderlined = f->lf.lfUnderline;
  tm->tmStruckOut = f->lf.lfStrikeOut;
  std::string family = Family(f->lf);
  // Judged from the family that Family picked, not from the pitch bits of the record.
  bool fixed = family == "monospace" || family == "Liberation Mono";
  // The low bit set means a variable pitch, as the desktop has it.
  tm->tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : 1) | 0x04 | (f->lf.lfPitchAndFamily & 0xF0));
  tm->tmCharSet = f->lf.lfCharSet;
  return TRUE;
}

// Reports the name the font was asked for, not the family that replaces it when drawing. With a
// null buffer it returns the size needed, terminator included.
int GetTextFaceA(HDC hdc, int size, LPSTR face) {
  Dc* dc = DcOf(hdc);
  if (!dc) return 0;
  LOGFONTA lf = FontRecord(dc->st.font);
  int n = static_cast<int>(std::strlen(lf.lfFaceName));
  if (!face) return n + 1;
  if (size <= 0) return 0;
  // One byte is kept for the terminator. "Arial" into 5 bytes gives "Aria", and the return value 5
  // counts the terminator.
  int k = std::min(n, size - 1);
  std::memcpy(face, lf.lfFaceName, static_cast<size_t>(k));
  face[k] = 0;
  return k + 1;
}

namespace {

// "&x" underlines x; "&&" is a plain "&".
std::string StripPrefix(const std::string& s, UINT format, int* underlineAt) {
  *underlineAt = -1;
  if (format & DT_NOPREFIX) return s;
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      // The offset counts bytes of the stripped text, and only the first mnemonic is kept. "Save
      // && &Quit" becomes "Save & Quit" with underlineAt 7.
      if (s[i] != '&' && *underlineAt < 0 && !(format & DT_HIDEPREFIX)) *underlineAt = static_cast<int>(out.size());
    } else if (s[i] == '&') {
      // An ampersand at the very end has nothing to mark and is dropped.
      continue;
    }
    out += s[i];
  }
  return out;
}

}  // namespace

// Lays text out in a rectangle. Measuring, recording and drawing share the same layout steps, so
// all three take their height from the same place. It returns a height in logical units, or 0 for
// bad arguments.
int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  Dc* dc = DcOf(hdc);
  if (!dc || !rect || (!text && count)) return 0;
  size_t n = count < 0 ? (text ? std::strlen(text) : 0) : static_cast<size_t>(count);
  // The text is recorded as given, with its ampersands and line ends. A DT_CALCRECT call only
  // measures and leaves no record.
  if (dc->recorder && !(format & DT_CALCRECT)) RecordDrawText(*dc, text, static_cast<int>(n), *rect, format);
  auto font = MakeFont(*dc);
  std::string s = Valid(text ? text : "", n);
  if (format & DT_SINGLELINE)
    for (auto& c : s)
      if (c == '\r' || c == '\n') c = ' ';
  int underlineAt;
  s = StripPrefix(s, format, &underlineAt);
  // "\r\n" is one break.
  std::string t;
  // The '\r' of a pair is left out and a lone '\r' becomes '\n', so Pango sees a single kind of
  // break.
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) t += s[i] == '\r' ? '\n' : s[i];
  // Each '\r' dropped before the mnemonic moves it one byte back. "a\r\n&b" strips to "a\r\nb"
  // with offset 3, and in "a\nb" the b is at 2.
  if (underlineAt >= 0) {
    int removed = 0;
    for (int i = 0; i < underlineAt && i < static_cast<int>(s.size()); ++i)
      if (s[static_cast<size_t>(i)] == '\r' && s[static_cast<size_t>(i) + 1] == '\n') ++removed;
    underlineAt -= removed;
  }
  const double fraction = FractionalScale(*dc);
  // On a fractional scale the layout gets no underline; UnderlineOnPixels adds it after the text
  // is shown.
  PangoLayout* layout = NewLayout(*font, t, *dc, fraction ? -1 : underlineAt);
  double x0 = XtoD(*dc, rect->left), y0 = YtoD(*dc, rect->top), x1 = XtoD(*dc, rect->right),
         y1 = YtoD(*dc, rect->bottom);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  double boxW = x1 - x0;
  pango_layout_set_alignment(layout, (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                     : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                           : PANGO_ALIGN_LEFT);
  if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && boxW > 0) {
    // From here a layout width of -1, Pango's default, stands for "neither wrapped nor shortened",
    // and the code below tests for it. PANGO_WRAP_WORD_CHAR breaks inside a word only when the
    // word alone is too wide.
    pango_layout_set_width(layout, PangoUnits(boxW));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  } else if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) && boxW > 0) {
    pango_layout_set_width(layout, PangoUnits(boxW));
    pango_layout_set_ellipsize(layout, (format & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
  }
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  double lw = logical.width / static_cast<double>(PANGO_SCALE);
  double lh = logical.height / static_cast<double>(PANGO_SCALE);
  double sx = std::fabs(ScaleX(*dc)), sy = std::fabs(ScaleY(*dc));
  int heightLogical = static_cast<int>(std::lround(lh / sy));
  if (format & DT_CALCRECT) {
    // The rectangle grows or shrinks to the text, from its top-left.
    double right = (pango_layout_get_width(layout) > 0 ? std::min(lw, boxW) : lw);
    int w = static_cast<int>(std::lround(right / sx));
    // Under a mapping whose axis is reversed the far edge has the smaller coordinate. With top
    // 100, height 16 and y pointing up, bottom becomes 84.
    rect->right = rect->left + (ScaleX(*dc) < 0 ? -w : w);
    rect->bottom = rect->top + (ScaleY(*dc) < 0 ? -heightLogical : heightLogical);
    g_object_unref(layout);
    return heightLogical;
  }
  // The call was recorded above; only the height is still owed to the caller.
  if (dc->recorder) {
    g_object_unref(layout);
    return heightLogical;
  }
  BeginDraw(*dc);
  double ox = x0 - logical.x / static_cast<double>(PANGO_SCALE);
  // Without a layout width Pango has no box to align in, so the text block is placed by hand. A
  // 40-wide text in a box from 100 to 200 starts at 100 + (100 - 40) / 2 = 130.
  if (pango_layout_get_width(layout) < 0) {
    if (format & DT_CENTER)
      ox = x0 + (boxW - lw) / 2;
    else if (format & DT_RIGHT)
      ox = x1 - lw;
    else
      ox = x0;
  }
  double oy = y0;
  int result = heightLogical;
  // Vertical placement applies to single lines only; other text starts at the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      oy = y0 + ((y1 - y0) - lh) / 2;
    else if (format & DT_BOTTOM)
      oy = y1 - lh;
    result = static_cast<int>(std::lround((oy - y0 + lh) / sy));
  }
  cairo_save(dc->cr);
  if (!(format & DT_NOCLIP)) {
    cairo_rectangle(dc->cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(dc->cr);
  }
  // Only the text's own box gets the background colour, not the whole rectangle.
  if (dc->st.bkMode == OPAQUE) {
    SetSource(dc->cr, dc->st.bk);
    double bx = pango_layout_get_width(layout) < 0 ? ox : x0;
    cairo_rectangle(dc->cr, bx + logical.x / static_cast<double>(PANGO_SCALE), oy, lw, lh);
    TouchFill(*dc);
    cairo_fill(dc->cr);
  }
  SetSource(dc->cr, dc->st.text);
  cairo_move_to(dc->cr, pango_layout_get_width(layout) < 0 ? ox : x0, oy);
  TouchLayout(*dc, layout, pango_layout_get_width(layout) < 0 ? ox : x0, oy);
  pango_cairo_show_layout(dc->cr, layout);
  // Drawn before the restore, so the bar keeps the text colour set above and stays within the
  // clip.
  if (fraction && underlineAt >= 0)
    UnderlineOnPixels(*dc, layout, underlineAt, pango_layout_get_width(layout) < 0 ? ox : x0, oy, fraction);
  cairo_restore(dc->cr);
  g_object_unref(layout);
  EndDraw(*dc);
  return result;
}
