// The two canvases of the page drawing: cairo with Pango, and a device
// context through the drawing calls (so a recording holds the page).
#include "engines/page/page_canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/wingdi.h"

namespace pageengine {

std::string CanvasFontFamily(const std::string& face) {
  std::string f;
  for (char c : face) f += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (f.empty() || f == "arial" || f == "helvetica") return "Liberation Sans";
  if (f == "times new roman" || f == "times") return "Liberation Serif";
  if (f == "courier new" || f == "courier") return "Liberation Mono";
  if (f == "symbol") return "Liberation Serif";
  return face;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    size_t end = text.find_first_of("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

void Canvas::Segments(const Pt* p, size_t n) {
  for (size_t i = 0; i + 1 < n; i += 2) Polyline(p + i, 2);
}

void Canvas::Rect(double x0, double y0, double x1, double y1) {
  Pt p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  Polygon(p, 4);
}

namespace {

bool None(COLORREF c) { return (c & 0xFF000000) != 0; }

// The font, style and text of a line of page text on a layout.
void SetLayoutText(PangoLayout* layout, const std::string& text, const FontStyle& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, CanvasFontFamily(font.face).c_str());
  pango_font_description_set_absolute_size(d, std::clamp(font.size, 1.0, 100000.0) * PANGO_SCALE);
  pango_font_description_set_weight(d, font.style & 1 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, font.style & 2 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  PangoAttrList* attrs = pango_attr_list_new();
  if (font.style & 4) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  // Bytes that are not UTF-8 show as the replacement character, as the
  // device-context drawing shows them.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  } else {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
  }
}

// Unhinted outlines and metrics, and glyphs placed where their advances put
// them rather than on whole units: a text then takes the same room at every
// scale it is laid out at.
void Unhinted(PangoContext* context) {
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, fo);
  cairo_font_options_destroy(fo);
  pango_context_set_round_glyph_positions(context, FALSE);
}

// Every canvas measures its texts here, at the page's own scale (a
// thousandth of an inch to the unit), so that a text's frame, its hit area
// and where each canvas draws it agree at every zoom and in every picture.
PangoLayout* MeasureLayout() {
  static PangoLayout* layout = [] {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    Unhinted(context);
    PangoLayout* l = pango_layout_new(context);
    g_object_unref(context);
    std::atexit([] { g_object_unref(layout); });
    return l;
  }();
  return layout;
}

}  // namespace

void MeasurePageText(const std::string& text, const FontStyle& font, double* width, double* height,
                     std::vector<double>* starts) {
  PangoLayout* layout = MeasureLayout();
  SetLayoutText(layout, text, font);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  *width = logical.width / static_cast<double>(PANGO_SCALE);
  *height = logical.height / static_cast<double>(PANGO_SCALE);
  if (!starts) return;
  // Where each byte's character starts along the line; the layout may hold
  // the replacement character for bytes that are not UTF-8, which then
  // stands for each of them.
  starts->assign(text.size() + 1, *width);
  const char* laid = pango_layout_get_text(layout);
  const bool same = std::strlen(laid) == text.size() && std::memcmp(laid, text.data(), text.size()) == 0;
  if (!same) {
    starts->clear();
    return;
  }
  // Letters set as one cluster beyond plain ASCII (a base letter and its
  // marks, the joined letters of Indic scripts) cannot be placed one by one:
  // no starts then, and such a line is written whole. Ligatures of ASCII
  // letters still go letter by letter.
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  bool joined = false;
  for (int from = pango_layout_iter_get_index(it); !joined;) {
    const bool more = pango_layout_iter_next_cluster(it);
    const int to = more ? pango_layout_iter_get_index(it) : static_cast<int>(text.size());
    if (to - from > 1 && to <= static_cast<int>(text.size()) &&
        std::any_of(text.begin() + from, text.begin() + to, [](char c) { return (c & 0x80) != 0; }) &&
        g_utf8_next_char(text.data() + from) < text.data() + to)
      joined = true;
    if (!more) break;
    from = to;
  }
  pango_layout_iter_free(it);
  if (joined) {
    starts->clear();
    return;
  }
  for (size_t i = 0; i < text.size();) {
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, static_cast<int>(i), &pos);
    size_t n = static_cast<size_t>(g_utf8_next_char(text.data() + i) - (text.data() + i));
    for (size_t k = i; k < i + n && k < text.size(); ++k) (*starts)[k] = pos.x / static_cast<double>(PANGO_SCALE);
    i += std::max<size_t>(n, 1);
  }
}

namespace {

// Segments stroked at a time along a long line (see CairoCanvas::Polyline).
constexpr size_t kStrokeRun = 256;

// Dash lengths of the line types, in line widths.
std::vector<double> DashOf(int type) {
  switch (type) {
    case 2: return {6, 3};
    case 3: return {1, 2};
    case 4: return {6, 2, 1, 2};
    case 5: return {6, 2, 1, 2, 1, 2};
    case 6: return {3, 3};
    case 7: return {12, 4};
    case 8: return {12, 3, 3, 3};
    default: return {};
  }
}

// ---------------------------------------------------------------------------

class CairoCanvas : public Canvas {
 public:
  CairoCanvas(cairo_t* cr, double scale, double ox, double oy) : cr_(cr) {
    cairo_save(cr_);
    cairo_translate(cr_, ox, oy);
    cairo_scale(cr_, scale, scale);
    pixel_ = 1.0 / scale;
    layout_ = pango_cairo_create_layout(cr_);
    Unhinted(pango_layout_get_context(layout_));
    pango_layout_context_changed(layout_);
  }
  ~CairoCanvas() override {
    g_object_unref(layout_);
    cairo_restore(cr_);
  }

  void SetPen(const PenStyle& pen) override { pen_ = pen; }
  void SetFill(const FillStyle& fill) override { fill_ = fill; }

  // cairo's rasteriser slows with the square of the edges crossing a row,
  // and a line through many points piles them up (a line plot of 100,000
  // noisy rows took minutes), so a long line is stroked in runs of
  // kStrokeRun segments, each starting on the point the last ended on. The
  // round caps of a solid line cover the joins the cuts leave out; a dashed
  // line carries its dash on from run to run.
  void Polyline(const Pt* p, size_t n) override {
    if (n < 2 || !PenOn()) return;
    double along = 0;
    for (size_t i = 0; i + 1 < n; i += kStrokeRun) {
      const size_t end = std::min(n - 1, i + kStrokeRun);
      const double start = along;
      cairo_move_to(cr_, p[i].x, p[i].y);
      for (size_t k = i + 1; k <= end; ++k) {
        cairo_line_to(cr_, p[k].x, p[k].y);
        if (end < n - 1) along += std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
      }
      Stroke(start);
    }
  }
  void Segments(const Pt* p, size_t n) override {
    if (!PenOn()) return;
    for (size_t i = 0; i + 1 < n; i += 2) {
      cairo_move_to(cr_, p[i].x, p[i].y);
      cairo_line_to(cr_, p[i + 1].x, p[i + 1].y);
    }
    Stroke();
  }
  void Polygon(const Pt* p, size_t n) override {
    if (n < 2) return;
    cairo_move_to(cr_, p[0].x, p[0].y);
    for (size_t i = 1; i < n; ++i) cairo_line_to(cr_, p[i].x, p[i].y);
    cairo_close_path(cr_);
    FillAndStroke();
  }
  void Ellipse(double cx, double cy, double rx, double ry) override {
    if (!(rx > 0) || !(ry > 0)) return;
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_new_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr_);
    FillAndStroke();
  }
  void Text(double x, double y, const std::string& text, const FontStyle& font, double degrees, int halign,
            int valign) override {
    if (text.empty() || None(font.color)) return;
    double w, h;
    MeasurePageText(text, font, &w, &h);
    SetLayoutText(layout_, text, font);
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    if (degrees != 0) cairo_rotate(cr_, -degrees * M_PI / 180.0);
    cairo_move_to(cr_, -w * halign / 2.0, -h * valign / 2.0);
    Source(font.color);
    pango_cairo_show_layout(cr_, layout_);
    cairo_restore(cr_);
  }
  void Measure(const std::string& text, const FontStyle& font, double* width, double* height) override {
    MeasurePageText(text, font, width, height);
  }
  void PushClip(double x0, double y0, double x1, double y1) override {
    cairo_save(cr_);
    cairo_rectangle(cr_, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
    cairo_clip(cr_);
  }
  void PopClip() override { cairo_restore(cr_); }
  // Only a raster is bounded: a recording, PDF or PostScript keeps what
  // lies beyond its page.
  bool ShownArea(double* x0, double* y0, double* x1, double* y1) override {
    if (cairo_surface_get_type(cairo_get_target(cr_)) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    cairo_clip_extents(cr_, x0, y0, x1, y1);
    const double pad = 3 * pixel_;
    *x0 -= pad, *y0 -= pad, *x1 += pad, *y1 += pad;
    return true;
  }

 private:
  bool PenOn() const { return pen_.type != 0 && !None(pen_.color); }
  void Source(COLORREF c) {
    cairo_set_source_rgb(cr_, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  }
  // Strokes the path, its dash begun at `along` (user units) into the pattern.
  void Stroke(double along = 0) {
    if (!PenOn()) {
      cairo_new_path(cr_);
      return;
    }
    double w = std::max(pen_.width, pixel_);
    cairo_set_line_width(cr_, w);
    std::vector<double> dash = DashOf(pen_.type);
    double period = 0;
    for (double& d : dash) period += (d *= std::max(w, 8.0));
    const double offset = period > 0 && along > 0 ? std::fmod(along, period) : 0;
    cairo_set_dash(cr_, dash.data(), static_cast<int>(dash.size()), offset);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, dash.empty() ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    Source(pen_.color);
    cairo_stroke(cr_);
  }
  void FillAndStroke() {
    if (fill_.pattern != 0 && !None(fill_.color)) {
      Source(fill_.color);
      cairo_fill_preserve(cr_);
      if (fill_.pattern >= 2 && !None(fill_.patternColor)) Hatch();
    }
    Stroke();
  }
  // Hatch lines over the current path, 50 thousandths of an inch apart.
  void Hatch() {
    double x0, y0, x1, y1;
    cairo_fill_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_save(cr_);
    cairo_clip_preserve(cr_);
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    const double step = 50;
    int p = fill_.pattern;
    double span = (x1 - x0) + (y1 - y0);
    if (p == 2 || p == 6)
      for (double y = y0; y <= y1; y += step) cairo_move_to(cr_, x0, y), cairo_line_to(cr_, x1, y);
    if (p == 3 || p == 6)
      for (double x = x0; x <= x1; x += step) cairo_move_to(cr_, x, y0), cairo_line_to(cr_, x, y1);
    if (p == 4 || p == 7)
      for (double d = 0; d <= span; d += step) cairo_move_to(cr_, x0 + d, y0), cairo_line_to(cr_, x0 + d - span, y0 + span);
    if (p == 5 || p == 7)
      for (double d = 0; d <= span; d += step) cairo_move_to(cr_, x0 - span + d, y0), cairo_line_to(cr_, x0 + d, y0 + span);
    cairo_set_line_width(cr_, 5);
    cairo_set_dash(cr_, nullptr, 0, 0);
    Source(fill_.patternColor);
    cairo_stroke(cr_);
    cairo_restore(cr_);
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
  }
  cairo_t* cr_;
  double pixel_ = 1;
  PangoLayout* layout_ = nullptr;
  PenStyle pen_;
  FillStyle fill_;
};

// ---------------------------------------------------------------------------

// Logical units of the device-context canvas: ten-thousandths of an inch.
constexpr double kDcUnits = 10.0;

class DcCanvas : public Canvas {
 public:
  DcCanvas(HDC dc, double unitsPerInch, int ox, int oy) : dc_(dc) {
    saved_ = SaveDC(dc_);
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowOrgEx(dc_, 0, 0, nullptr);
    SetWindowExtEx(dc_, 10000, 10000, nullptr);
    int ext = std::max(1, static_cast<int>(std::lround(unitsPerInch)));
    SetViewportExtEx(dc_, ext, ext, nullptr);
    SetViewportOrgEx(dc_, ox, oy, nullptr);
    pixel_ = 1000.0 / ext;
    recording_ = GetObjectType(dc_) == OBJ_ENHMETADC;
    SetBkMode(dc_, TRANSPARENT);
    SetTextAlign(dc_, TA_LEFT | TA_TOP);
    nullPen_ = GetStockObject(NULL_PEN);
    nullBrush_ = GetStockObject(NULL_BRUSH);
  }
  ~DcCanvas() override {
    SelectObject(dc_, nullPen_);
    SelectObject(dc_, nullBrush_);
    RestoreDC(dc_, saved_);
    if (pen_) DeleteObject(pen_);
    if (brush_) DeleteObject(brush_);
    if (hatch_) DeleteObject(hatch_);
    if (font_) DeleteObject(font_);
  }

  void SetPen(const PenStyle& pen) override {
    if (pen_ && pen.color == penStyle_.color && pen.width == penStyle_.width && pen.type == penStyle_.type) return;
    penStyle_ = pen;
    HPEN old = pen_;
    pen_ = nullptr;
    dash_.clear();
    if (pen.type != 0 && !None(pen.color)) {
      int width = std::max(0, static_cast<int>(std::lround(pen.width * kDcUnits)));
      int style = pen.type == 1 ? PS_SOLID : pen.type == 3 ? PS_DOT : pen.type == 4 ? PS_DASHDOT
                  : pen.type == 5 ? PS_DASHDOTDOT : PS_DASH;
      if (pen.type == 1) {
        pen_ = CreatePen(PS_SOLID, width, pen.color);
      } else if (recording_) {
        // A recording keeps the standard styles, which metafiles name.
        LOGBRUSH lb{BS_SOLID, pen.color, 0};
        pen_ = ExtCreatePen(PS_GEOMETRIC | style | PS_ENDCAP_FLAT, static_cast<DWORD>(std::max(width, 1)), &lb, 0,
                            nullptr);
      } else {
        // The dashes the cairo canvas draws, in logical units.
        const double unit = std::max({pen.width, pixel_, 8.0}) * kDcUnits;
        for (double d : DashOf(pen.type)) dash_.push_back(static_cast<DWORD>(std::max(1L, std::lround(d * unit))));
        pen_ = PatternPen(0);
      }
    }
    SelectObject(dc_, pen_ ? static_cast<HGDIOBJ>(pen_) : nullPen_);
    if (old) DeleteObject(old);
  }
  void SetFill(const FillStyle& fill) override {
    if (brush_ && fill.color == fillStyle_.color && fill.pattern == fillStyle_.pattern &&
        fill.patternColor == fillStyle_.patternColor)
      return;
    fillStyle_ = fill;
    HBRUSH old = brush_;
    brush_ = nullptr;
    if (fill.pattern != 0 && !None(fill.color)) brush_ = CreateSolidBrush(fill.color);
    SelectObject(dc_, brush_ ? static_cast<HGDIOBJ>(brush_) : nullBrush_);
    if (old) DeleteObject(old);
    if (hatch_) DeleteObject(hatch_);
    hatch_ = nullptr;
    if (fill.pattern >= 2 && fill.pattern <= 7 && !None(fill.color) && !None(fill.patternColor)) {
      static const int kHatch[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
      hatch_ = CreateHatchBrush(kHatch[fill.pattern - 2], fill.patternColor);
    }
  }
  // A line goes in short runs, as the cairo canvas strokes it. A dashed
  // one takes its pattern on from run to run: each run after the first is
  // drawn with a pen whose pattern begins where the last run left it. A
  // recording's dashed line goes in long runs of its standard style, each
  // starting the pattern again.
  void Polyline(const Pt* p, size_t n) override {
    if (n < 2 || !pen_) return;
    std::vector<POINT> pts = Points(p, n);
    const size_t run = penStyle_.type != 1 && recording_ ? 8000 : kStrokeRun;
    double along = 0;
    for (size_t i = 0; i + 1 < pts.size(); i += run) {
      const size_t m = std::min<size_t>(run + 1, pts.size() - i);
      HPEN carried = i > 0 && !dash_.empty() ? PatternPen(along) : nullptr;
      HGDIOBJ old = carried ? SelectObject(dc_, carried) : nullptr;
      ::Polyline(dc_, pts.data() + i, static_cast<int>(m));
      if (carried) SelectObject(dc_, old), DeleteObject(carried);
      if (!dash_.empty())
        for (size_t k = i + 1; k < i + m; ++k)
          along += std::hypot(static_cast<double>(pts[k].x - pts[k - 1].x), static_cast<double>(pts[k].y - pts[k - 1].y));
    }
  }
  void Polygon(const Pt* p, size_t n) override {
    if (n < 2) return;
    std::vector<POINT> pts = Points(p, n);
    ::Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
    if (hatch_) {
      HGDIOBJ oldPen = SelectObject(dc_, nullPen_);
      HGDIOBJ oldBrush = SelectObject(dc_, hatch_);
      SetBkMode(dc_, TRANSPARENT);
      ::Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
      SelectObject(dc_, oldBrush);
      SelectObject(dc_, oldPen);
      if (pen_) {
        pts.push_back(pts.front());
        ::Polyline(dc_, pts.data(), static_cast<int>(pts.size()));
      }
    }
  }
  void Ellipse(double cx, double cy, double rx, double ry) override {
    if (!(rx > 0) || !(ry > 0)) return;
    ::Ellipse(dc_, L(cx - rx), L(cy - ry), L(cx + rx), L(cy + ry));
  }
  void Text(double x, double y, const std::string& text, const FontStyle& font, double degrees, int halign,
            int valign) override {
    if (text.empty() || None(font.color)) return;
    SelectFont(font, degrees);
    double w = 0, h = 0, lineH = 0;
    std::vector<std::string> lines = Lines(text, font, &w, &h, &lineH);
    double a = degrees * M_PI / 180.0;
    double dx = -w * halign / 2.0, dy = -h * valign / 2.0;
    SetTextColor(dc_, font.color);
    // Each line's top-left corner, turned with the text about (x, y); y is
    // down. The lines stand one under the other, flush left as the cairo
    // drawing sets them. Each character goes where the page's measure puts
    // it, whatever the context's own font makes of it at its size.
    std::vector<double> starts;
    std::vector<INT> advances;
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::string& line = lines[k];
      if (line.empty()) continue;
      double down = dy + lineH * static_cast<double>(k);
      double tx = x + dx * std::cos(a) + down * std::sin(a);
      double ty = y - dx * std::sin(a) + down * std::cos(a);
      double lw = 0, lh = 0;
      MeasurePageText(line, font, &lw, &lh, &starts);
      if (!Advances(line, starts, &advances)) {
        TextOutA(dc_, L(tx), L(ty), line.c_str(), static_cast<int>(line.size()));
        continue;
      }
      ExtTextOutA(dc_, L(tx), L(ty), 0, nullptr, line.c_str(), static_cast<UINT>(line.size()), advances.data());
    }
  }
  void Measure(const std::string& text, const FontStyle& font, double* width, double* height) override {
    double lineH = 0;
    Lines(text, font, width, height, &lineH);
  }
  void PushClip(double x0, double y0, double x1, double y1) override {
    clips_.push_back(SaveDC(dc_));
    IntersectClipRect(dc_, L(std::min(x0, x1)), L(std::min(y0, y1)), L(std::max(x0, x1)), L(std::max(y0, y1)));
  }
  // A window's or a bitmap's pixels; a recorded drawing or a printer keeps
  // everything.
  bool ShownArea(double* x0, double* y0, double* x1, double* y1) override {
    const DWORD type = GetObjectType(dc_);
    if ((type != OBJ_DC && type != OBJ_MEMDC) || GetDeviceCaps(dc_, TECHNOLOGY) != DT_RASDISPLAY) return false;
    RECT r{};
    if (GetClipBox(dc_, &r) == ERROR) return false;
    const double pad = 3 * pixel_;
    *x0 = r.left / kDcUnits - pad, *y0 = r.top / kDcUnits - pad;
    *x1 = r.right / kDcUnits + pad, *y1 = r.bottom / kDcUnits + pad;
    return true;
  }
  void PopClip() override {
    if (clips_.empty()) return;
    RestoreDC(dc_, clips_.back());
    clips_.pop_back();
    // RestoreDC puts back what was selected at the save: select ours again.
    SelectObject(dc_, pen_ ? static_cast<HGDIOBJ>(pen_) : nullPen_);
    SelectObject(dc_, brush_ ? static_cast<HGDIOBJ>(brush_) : nullBrush_);
    if (font_) SelectObject(dc_, font_);
  }

 private:
  static int L(double v) {
    double u = v * kDcUnits;
    if (!(u > -1e9)) return -1000000000;
    if (!(u < 1e9)) return 1000000000;
    return static_cast<int>(std::lround(u));
  }
  std::vector<POINT> Points(const Pt* p, size_t n) {
    std::vector<POINT> pts(n);
    for (size_t i = 0; i < n; ++i) pts[i] = POINT{L(p[i].x), L(p[i].y)};
    return pts;
  }
  // The lines of a text (metafiles have no line breaks), their block's size
  // and a line's height, as the page measures them.
  static std::vector<std::string> Lines(const std::string& text, const FontStyle& font, double* width, double* height,
                                        double* lineH) {
    std::vector<std::string> lines = TextLines(text);
    *width = 0, *lineH = 0;
    for (const std::string& line : lines) {
      double w = 0, h = 0;
      // An empty line still takes a line's height.
      MeasurePageText(line.empty() ? " " : line, font, &w, &h);
      *width = std::max(*width, line.empty() ? 0.0 : w);
      *lineH = std::max(*lineH, h);
    }
    *height = *lineH * static_cast<double>(lines.size());
    return lines;
  }
  // Each byte's advance in logical units from where the characters start
  // (a character's on its first byte, none on the others); false when they
  // do not run left to right, which a list of advances cannot tell.
  static bool Advances(const std::string& line, const std::vector<double>& starts, std::vector<INT>* out) {
    if (starts.size() != line.size() + 1) return false;
    out->assign(line.size(), 0);
    size_t first = 0;
    for (size_t i = 1; i <= line.size(); ++i) {
      if (i < line.size() && starts[i] == starts[first]) continue;  // the same character
      if (starts[i] < starts[first]) return false;
      // Rounded where each character starts, not by advance, so that
      // rounding never adds up along the line.
      (*out)[first] = L(starts[i]) - L(starts[first]);
      first = i;
    }
    return true;
  }
  // A pen of the current dashes whose pattern begins `along` logical units
  // into it. A pattern is dashes and gaps in turn, starting with a dash, so
  // one begun inside a dash or a gap is written with a dash or gap of no
  // length where it joins itself again.
  HPEN PatternPen(double along) const {
    DWORD period = 0;
    for (DWORD d : dash_) period += d;
    if (period == 0) return nullptr;
    DWORD into = static_cast<DWORD>(std::fmod(std::max(0.0, along), static_cast<double>(period)));
    size_t i = 0;
    while (into >= dash_[i]) into -= dash_[i++];
    std::vector<DWORD> styles;
    if (i % 2) styles.push_back(0);  // begun in a gap
    styles.push_back(dash_[i] - into);
    for (size_t k = 1; k < dash_.size(); ++k) styles.push_back(dash_[(i + k) % dash_.size()]);
    if (into > 0) styles.push_back(into);
    if (styles.size() % 2) styles.push_back(0);
    LOGBRUSH lb{BS_SOLID, penStyle_.color, 0};
    const DWORD width = static_cast<DWORD>(std::max(1L, std::lround(penStyle_.width * kDcUnits)));
    return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, width, &lb, static_cast<DWORD>(styles.size()),
                        styles.data());
  }
  void SelectFont(const FontStyle& font, double degrees) {
    if (font_ && font.face == fontStyle_.face && font.size == fontStyle_.size && font.style == fontStyle_.style &&
        degrees == fontDegrees_)
      return;
    fontStyle_ = font;
    fontDegrees_ = degrees;
    LOGFONTA lf{};
    lf.lfHeight = -std::max(1, L(font.size));
    lf.lfEscapement = lf.lfOrientation = static_cast<LONG>(std::lround(degrees * 10));
    lf.lfWeight = font.style & 1 ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font.style & 2 ? 1 : 0;
    lf.lfUnderline = font.style & 4 ? 1 : 0;
    std::string face = font.face.empty() ? "Arial" : font.face;
    face = face.substr(0, LF_FACESIZE - 1);
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT old = font_;
    font_ = CreateFontIndirectA(&lf);
    SelectObject(dc_, font_);
    if (old) DeleteObject(old);
  }

  HDC dc_;
  int saved_ = 0;
  HGDIOBJ nullPen_ = nullptr;
  HGDIOBJ nullBrush_ = nullptr;
  HPEN pen_ = nullptr;
  HBRUSH brush_ = nullptr;
  HBRUSH hatch_ = nullptr;
  HFONT font_ = nullptr;
  PenStyle penStyle_;
  std::vector<DWORD> dash_;  // the dashed pen's pattern in logical units; empty for a solid or recorded pen
  bool recording_ = false;   // drawing into a metafile
  FillStyle fillStyle_;
  FontStyle fontStyle_;
  double fontDegrees_ = 0;
  std::vector<int> clips_;
  double pixel_ = 1;  // a device pixel in thousandths of an inch
};

}  // namespace

std::unique_ptr<Canvas> NewCairoCanvas(cairo_t* cr, double scale, double ox, double oy) {
  return std::make_unique<CairoCanvas>(cr, scale, ox, oy);
}

std::unique_ptr<Canvas> NewDcCanvas(HDC dc, double unitsPerInch, int ox, int oy) {
  return std::make_unique<DcCanvas>(dc, unitsPerInch, ox, oy);
}

}  // namespace pageengine
