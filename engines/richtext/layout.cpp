/*
 * Turns a document into lines on pages with Pango and cairo, finds where a column or a point lies,
 * and draws pages and the selection. Update compares paragraph ids with those of the last call,
 * lets Build measure the changed paragraphs it has not kept, and passes the range to Paginate,
 * which patches lines_, firstLine_ and flow_. Queries and drawing read those tables and get Pango
 * layouts through Ready, so Update must run after a document change and before them. Lengths are
 * twips, 1440 to the inch; Pango's own numbers are those times PANGO_SCALE.
 */
#include "engines/richtext/layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace richtext {
namespace {

// Half an inch. Margins or indents that leave less, or a negative width, still give the text this
// much to wrap in.
constexpr int kMinWidth = 720;

// The caller frees the result. Twips are twentieths of a point, and multiplying before dividing
// keeps fractions: 210 becomes 10.5 points' worth of Pango units.
PangoFontDescription* Describe(const CharFormat& f) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, f.font.c_str());
  pango_font_description_set_size(d, std::max(1, f.twips) * PANGO_SCALE / 20);
  pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

// Start and end are byte offsets into the layout's UTF-8 text, end not included. The list takes
// over the attribute, so callers never free it.
void Insert(PangoAttrList* list, PangoAttribute* a, int start, int end) {
  a->start_index = static_cast<guint>(start);
  a->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, a);
}

// Feeds cairo's PNG reader from a string. The closure pairs the data with the offset read so far,
// which moves on with each call. A request that runs past the end fails whole: with 100 bytes and
// 96 read, asking for 8 copies nothing.
cairo_status_t ReadFromString(void* closure, unsigned char* data, unsigned int length) {
  auto* s = static_cast<std::pair<const std::string*, size_t>*>(closure);
  if (s->second + length > s->first->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, s->first->data() + s->second, length);
  s->second += length;
  return CAIRO_STATUS_SUCCESS;
}

// A JPEG picture as an image surface; null when it cannot be decoded.
struct JpegError {
  // Must stay the first member: the error handler gets a pointer to it and casts that to the whole
  // JpegError to reach jump.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// The caller owns the surface. libjpeg's stock error_exit ends the process, so it is replaced by a
// jump back to the setjmp below, which frees what exists so far and returns null.
cairo_surface_t* DecodeJpeg(const std::string& data) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
  // Silences libjpeg's messages, which would otherwise go to stderr.
  err.mgr.output_message = [](j_common_ptr) {};
  cairo_surface_t* volatile surface = nullptr;  // read again after a jump
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    if (surface) cairo_surface_destroy(surface);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRX;  // cairo's RGB24 byte order on little-endian machines
  jpeg_start_decompress(&info);
  // The output size is known only once decompression has started. The bound also stays below
  // cairo's own limit of 32767 pixels a side.
  if (info.output_width > 20000 || info.output_height > 20000) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(info.output_width),
                                       static_cast<int>(info.output_height));
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + static_cast<size_t>(info.output_scanline) * static_cast<size_t>(stride);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // The rows were written straight into the surface's memory, so cairo has to be told that the
  // pixels changed.
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

// Drops the default font map of this thread; Pango makes a new one when it is next asked for.
// Contexts that already use the old map keep their own reference to it.
void ReleaseFonts() { pango_cairo_font_map_set_default(nullptr); }

// A Para owns one reference to each cell's layout. Cells are copied as plain pointers, so whoever
// releases a layout early must also null the pointer, as Update does. Null means measured but not
// at hand.
Layout::Para::~Para() {
  for (Cell& c : cells)
    if (c.layout) g_object_unref(c.layout);
}

Layout::Layout() {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  ctx_ = pango_font_map_create_context(map);
  // At 1440 dots to the inch one layout unit is one twip, so a 12 point font comes out 240 units
  // high and page sizes need no conversion.
  pango_cairo_context_set_resolution(ctx_, 1440);
  cairo_font_options_t* fo = cairo_font_options_create();
  // With hinting off and glyph positions not rounded, widths follow the font's own outlines and
  // not a pixel grid, so line breaks do not depend on the scale at which the page is drawn.
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(ctx_, fo);
  cairo_font_options_destroy(fo);
  pango_context_set_round_glyph_positions(ctx_, FALSE);
}

Layout::~Layout() {
  order_.clear();
  spare_.clear();
  for (auto& [k, v] : images_)
    if (v.second) cairo_surface_destroy(v.second);
  g_object_unref(ctx_);
}

// Forgets everything laid out, so the next Update builds the whole document again. The decoded
// pictures in images_ stay: they do not depend on the page.
void Layout::Reset() {
  order_.clear();
  ids_.clear();
  spare_.clear();
  lines_.clear();
  firstLine_.clear();
  flow_.clear();
  pageCount_ = 1;
  seenDoc_ = nullptr;
}

int Layout::ContentWidth(const Document& doc) const {
  return std::max(kMinWidth, doc.page.paperW - doc.page.marginL - doc.page.marginR);
}

// Makes the Pango layout for columns from to to (not included) of a paragraph: the whole of it, or
// one table cell. Besides the layout, which the caller owns, it fills out.colToByte for those
// columns and for to itself, and adds the pictures met. Byte offsets start at 0 in each layout, so
// a row's cells each count from their own start.
PangoLayout* Layout::MakeLayout(const Document& doc, const Paragraph& p, size_t from, size_t to, Para& out,
                                int width) const {
  // The text as shown: a field shows its result, a cell end never appears.
  std::string text;
  text.reserve((to - from) * 2);
  PangoAttrList* attrs = pango_attr_list_new();
  size_t at = 0;
  for (const Run& r : p.runs) {
    size_t a = std::max(from, at), b = std::min(to, at + r.length);
    at += r.length;
    if (a >= b) continue;
    int start = static_cast<int>(text.size());
    for (size_t i = a; i < b; ++i) {
      // Columns and bytes part ways at characters beyond ASCII and at fields. A field is one
      // column but shows its whole result: with "1/2/2024" at byte 4, its column maps to 4 and the
      // next one to 12.
      out.colToByte[i] = static_cast<int>(text.size());
      char32_t c = p.text[i];
      if (r.object && r.object->field) {
        text += ToUtf8(r.object->field->result);
      } else if (r.object && r.object->picture) {
        const Picture& pic = *r.object->picture;
        int pos = static_cast<int>(text.size());
        AppendUtf8(text, kObjectMark);
        // The box reaches from the baseline up by the picture's height. It only keeps the room
        // free; DrawPage paints the picture there, finding it by the byte offset stored in
        // out.pictures.
        PangoRectangle rect{0, -pic.height * PANGO_SCALE, pic.width * PANGO_SCALE, pic.height * PANGO_SCALE};
        Insert(attrs, pango_attr_shape_new(&rect, &rect), pos, static_cast<int>(text.size()));
        out.pictures.emplace_back(pos, r.object->picture);
      } else {
        AppendUtf8(text, c == kCellMark ? U'\t' : c);
      }
    }
    int end = static_cast<int>(text.size());
    // Only what differs from the layout's own font (the mark's) needs an attribute.
    const CharFormat& f = doc.Format(r.format);
    const CharFormat& base = doc.Format(p.endFormat);
    int size = f.twips;
    // Raised and lowered text is two thirds as large and moved by a third of its full size: at 240
    // twips it is drawn at 160 and shifted by 80. The size test below compares the reduced size,
    // so such text gets its attribute even where its nominal size equals the mark's.
    if (f.vertical != VerticalPos::Baseline) {
      size = size * 2 / 3;
      Insert(attrs, pango_attr_rise_new((f.vertical == VerticalPos::Super ? 1 : -1) * f.twips / 3 * PANGO_SCALE), start, end);
    }
    if (f.font != base.font) Insert(attrs, pango_attr_family_new(f.font.c_str()), start, end);
    if (size != base.twips) Insert(attrs, pango_attr_size_new(std::max(1, size) * PANGO_SCALE / 20), start, end);
    if (f.bold != base.bold) Insert(attrs, pango_attr_weight_new(f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL), start, end);
    if (f.italic != base.italic) Insert(attrs, pango_attr_style_new(f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL), start, end);
    if (f.underline) Insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    // Pango wants 16 bits a channel; times 257 takes 255 to exactly 65535. Automatic colour gets
    // no attribute and so takes the source colour DrawPage sets.
    if (f.color != kAutoColor)
      Insert(attrs, pango_attr_foreground_new(GetRValue(f.color) * 257, GetGValue(f.color) * 257, GetBValue(f.color) * 257),
             start, end);
  }
  out.colToByte[to] = static_cast<int>(text.size());
  // A word broken across lines shows only its own characters: no hyphen.
  Insert(attrs, pango_attr_insert_hyphens_new(FALSE), 0, static_cast<int>(text.size()));

  PangoLayout* l = pango_layout_new(ctx_);
  PangoFontDescription* d = Describe(doc.Format(p.endFormat));
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
  pango_layout_set_attributes(l, attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_width(l, width * PANGO_SCALE);
  pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  return l;
}

// Measures one paragraph. A table row becomes one line holding a layout per cell; other paragraphs
// become one layout whose lines are listed in lineTop, lineBase, lineX and lineHeight. A filled
// colCell is what marks a Para as a row for the rest of the code.
std::unique_ptr<Layout::Para> Layout::Build(const Document& doc, const Paragraph& p) const {
  auto out = std::make_unique<Para>();
  const ParaFormat& f = p.format;
  int content = ContentWidth(doc);
  out->colToByte.assign(p.text.size() + 1, 0);
  if (p.row) {
    // A table row: one layout per cell, side by side.
    const TableRow& row = *p.row;
    // Marks separate cells, so the last cell needs none: two marks make three cells, and a row
    // without text still has one.
    size_t cellCount = 1;
    for (char32_t c : p.text)
      if (c == kCellMark) ++cellCount;
    out->colCell.assign(p.text.size() + 1, 0);
    size_t from = 0;
    int height = 0;
    for (size_t cell = 0; cell < cellCount; ++cell) {
      size_t to = p.text.find(kCellMark, from);
      if (to == std::u32string::npos) to = p.text.size();
      // A cell mark's column belongs to the cell it ends, and the column after the last character
      // to the last cell, so every caret position has a cell.
      for (size_t i = from; i <= to; ++i) out->colCell[i] = static_cast<int>(cell);
      // Cells with no right edge of their own use even shares of the content width. With left 0,
      // edges 2000 and 4000, four cells and a content width of 9000, the third cell runs from 4000
      // to 6750 and the fourth from 6750 to 9000.
      int left = cell == 0 ? row.left : (cell - 1 < row.cellRight.size() ? row.cellRight[cell - 1] : 0);
      int right = cell < row.cellRight.size() ? row.cellRight[cell]
                                              : row.left + static_cast<int>((cell + 1) * content / cellCount);
      if (cell >= row.cellRight.size() && cell > 0 && cell - 1 >= row.cellRight.size())
        left = row.left + static_cast<int>(cell * content / cellCount);
      int w = std::max(60, right - left - 2 * row.gap);
      Cell c;
      c.layout = MakeLayout(doc, p, from, to, *out, w);
      c.x = left + row.gap;
      c.left = left;
      c.right = right;
      PangoAlignment al = f.align == Align::Center ? PANGO_ALIGN_CENTER : f.align == Align::Right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
      pango_layout_set_alignment(c.layout, al);
      int lw, lh;
      pango_layout_get_size(c.layout, &lw, &lh);
      height = std::max(height, std::clamp(lh / PANGO_SCALE, 0, 1 << 20));
      out->cells.push_back(c);
      from = to + 1;
    }
    out->lineTop = {0};
    out->lineBase = {0};
    out->lineX = {0};
    // The tallest cell sets the height, with 30 above and below; DrawPage moves the text down by
    // the same 30. As a row is a single line, Paginate never splits it between pages.
    out->lineHeight = {height + 2 * 30};
    out->textHeight = height + 2 * 30;
    out->width = content;
    return out;
  }

  // The layout starts at the leftmost line. With left 720 and first -360, x0 is 360; with first
  // 360, x0 stays 720 and the first line starts at 1080.
  out->x0 = f.left + std::min(f.first, 0);
  out->width = std::max(kMinWidth, content - out->x0 - f.right);
  Cell c;
  c.layout = MakeLayout(doc, p, 0, p.text.size(), *out, out->width);
  c.x = out->x0;
  PangoLayout* l = c.layout;
  out->cells.push_back(c);
  switch (f.align) {
    case Align::Left: pango_layout_set_alignment(l, PANGO_ALIGN_LEFT); break;
    case Align::Center: pango_layout_set_alignment(l, PANGO_ALIGN_CENTER); break;
    case Align::Right: pango_layout_set_alignment(l, PANGO_ALIGN_RIGHT); break;
    case Align::Justify: pango_layout_set_alignment(l, PANGO_ALIGN_LEFT); pango_layout_set_justify(l, TRUE); break;
  }
  // Pango reads a negative indent as hanging: the first line stays at the layout's left and the
  // others move in by that amount. Together with x0 this puts those other lines back at f.left.
  pango_layout_set_indent(l, f.first * PANGO_SCALE);

  // Tab stops are measured from the margin; the layout starts at x0. Default
  // stops follow the last set one.
  std::vector<std::pair<int, TabKind>> stops;
  int last = 0;
  // Stops at or left of the layout's start are left out, and they do not move the point from which
  // the default stops go on either.
  for (const TabStop& t : f.tabs) {
    if (t.pos - out->x0 <= 0) continue;
    stops.emplace_back(t.pos - out->x0, t.kind);
    last = t.pos;
  }
  // As many default stops as the paragraph has tabs beyond the set ones.
  size_t tabCount = static_cast<size_t>(std::count(p.text.begin(), p.text.end(), U'\t'));
  // At least 60, so that the division below never meets a zero and the loop always moves on.
  int step = std::max(60, doc.defaultTab);
  // Starts at the first multiple of step beyond the last set stop: with step 720, a last stop at
  // 1000 gives 1440, and one at 1440 gives 2160. The cap of 200 bounds the work for text that is
  // mostly tabs.
  for (int x = (last / step + 1) * step; stops.size() < std::min<size_t>(tabCount, 200); x += step)
    if (x - out->x0 > 0) stops.emplace_back(x - out->x0, TabKind::Left);
  if (stops.empty()) stops.emplace_back(step, TabKind::Left);
  // FALSE means the positions are in Pango units, hence the scaling below.
  PangoTabArray* tabs = pango_tab_array_new(static_cast<int>(stops.size()), FALSE);
  for (size_t i = 0; i < stops.size(); ++i) {
    PangoTabAlign a = PANGO_TAB_LEFT;
    switch (stops[i].second) {
      case TabKind::Left: a = PANGO_TAB_LEFT; break;
      case TabKind::Right: a = PANGO_TAB_RIGHT; break;
      case TabKind::Center: a = PANGO_TAB_CENTER; break;
      case TabKind::Decimal: a = PANGO_TAB_DECIMAL; break;
    }
    pango_tab_array_set_tab(tabs, static_cast<int>(i), a, stops[i].first * PANGO_SCALE);
    if (a == PANGO_TAB_DECIMAL) pango_tab_array_set_decimal_point(tabs, static_cast<int>(i), '.');
  }
  pango_layout_set_tabs(l, tabs);
  pango_tab_array_free(tabs);

  // Lines, with the paragraph's own line spacing.
  PangoLayoutIter* it = pango_layout_get_iter(l);
  int y = 0;
  // Pango gives even an empty text one line, so the line lists are never empty; LineIn's clamp
  // counts on that.
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    // Extreme sizes can take Pango's own numbers past their range: keep ours sane.
    constexpr int64_t kMaxLine = 1 << 20;
    int natural = static_cast<int>(std::clamp<int64_t>(logical.height / PANGO_SCALE, 0, kMaxLine));
    int base = static_cast<int>(std::clamp<int64_t>(
        (static_cast<int64_t>(pango_layout_iter_get_baseline(it)) - logical.y) / PANGO_SCALE, 0, kMaxLine));
    int h = natural;
    // A multiple counts in 240ths of the natural height: 360 turns 276 into 414. Otherwise a
    // positive spacing is a minimum, a negative one the exact height whatever the font needs, and
    // zero keeps the natural height.
    if (f.lineMultiple && f.lineSpacing > 0) h = static_cast<int>(static_cast<int64_t>(natural) * f.lineSpacing / 240);
    else if (f.lineSpacing > 0) h = std::max(natural, f.lineSpacing);
    else if (f.lineSpacing < 0) h = -f.lineSpacing;
    // Under minimum or exact spacing the extra height goes above the text: a natural 276 in a line
    // of 400 moves the baseline down by 124. Under a multiple the baseline ends where it was, and
    // the extra falls below.
    base += std::max(0, h - natural) / (f.lineMultiple ? 2 : 1);
    if (f.lineMultiple) base -= std::max(0, h - natural) / 2;
    out->lineTop.push_back(y);
    out->lineBase.push_back(base);
    out->lineX.push_back(logical.x / PANGO_SCALE);
    out->lineHeight.push_back(h);
    y += h;
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  out->textHeight = y;
  return out;
}

// Brings the layout up to date with doc. sameHead and sameTail are the caller's word for how many
// paragraphs at each end are untouched; those are skipped without comparing ids, so a count that
// is too high leaves stale layouts in place. Zero is always correct, just slower.
void Layout::Update(const Document& doc, size_t sameHead, size_t sameTail) {
  // Wrapping and tab stops depend on these, so no layout made before can be used again, not even
  // one in spare_.
  if (!(doc.page == page_) || doc.defaultTab != defaultTab_) {
    Reset();
    page_ = doc.page;
    defaultTab_ = doc.defaultTab;
  }
  // Counts the paragraphs built by this call. It is cleared before the early returns, so a call
  // that finds nothing to do leaves 0.
  lastLaidOut_ = 0;
  const size_t n = doc.paras.size();
  if (seenDoc_ == &doc && seenVersion_ == doc.Version() && ids_.size() == n) return;
  if (seenDoc_ != &doc) sameHead = sameTail = 0;  // what the caller knows is of another text
  seenDoc_ = &doc;
  seenVersion_ = doc.Version();

  // What changed: the paragraphs between the unchanged head and tail.
  const size_t old = ids_.size(), common = std::min(n, old);
  size_t head = std::min(sameHead, common);
  while (head < common && ids_[head] == doc.paras[head].id) ++head;
  if (head == n && n == old) return;
  // The tail may not reach into the head, or one paragraph would count twice when the lengths
  // differ. Going from ids 5, 6, 7, 8 to 5, 9, 8 gives head 1 and tail 1: old paragraphs 1 and 2
  // make way for new paragraph 1.
  size_t tail = std::min(sameTail, common - head);
  while (tail < common - head && ids_[old - 1 - tail] == doc.paras[n - 1 - tail].id) ++tail;
  const size_t oldEnd = old - tail, newEnd = n - tail;

  // The layouts replaced are kept a while (undo brings their paragraphs
  // back) unless there are many; the new paragraphs take kept ones by id.
  constexpr size_t kSpare = 256;
  const auto oldFirst = order_.begin() + static_cast<long>(head), oldLast = order_.begin() + static_cast<long>(oldEnd);
  if (oldEnd - head > kSpare) {
    spare_.clear();
  } else {
    // Emptied as a whole rather than by age: with 250 kept and 10 more to come, the 250 go first.
    // The moves leave nulls in order_, which the erase below removes.
    if (spare_.size() + (oldEnd - head) > kSpare) spare_.clear();
    for (size_t i = head; i < oldEnd; ++i)
      if (order_[i]) spare_.insert_or_assign(ids_[i], std::move(order_[i]));
  }
  // Many paragraphs at once (a long paste) are only measured: their Pango
  // layouts go again at once and are made when first shown.
  constexpr size_t kKeepLayouts = 512;
  const bool measureOnly = newEnd - head > kKeepLayouts;
  std::vector<std::unique_ptr<Para>> made;
  made.reserve(newEnd - head);
  for (size_t i = head; i < newEnd; ++i) {
    const Paragraph& p = doc.paras[i];
    // Finding the id is enough, as an id stands for one state of a paragraph. A kept Para may come
    // without its Pango layouts; Ready makes them when they are needed.
    auto kept = spare_.find(p.id);
    if (kept != spare_.end()) {
      made.push_back(std::move(kept->second));
      spare_.erase(kept);
    } else {
      made.push_back(Build(doc, p));
      ++lastLaidOut_;
      if (measureOnly) {
        for (Cell& c : made.back()->cells) {
          g_object_unref(c.layout);
          c.layout = nullptr;
        }
      }
    }
  }
  order_.erase(oldFirst, oldLast);
  order_.insert(order_.begin() + static_cast<long>(head), std::make_move_iterator(made.begin()),
                std::make_move_iterator(made.end()));
  ids_.erase(ids_.begin() + static_cast<long>(head), ids_.begin() + static_cast<long>(oldEnd));
  ids_.insert(ids_.begin() + static_cast<long>(head), newEnd - head, 0);
  for (size_t i = head; i < newEnd; ++i) ids_[i] = doc.paras[i].id;

  Paginate(doc, head, newEnd, oldEnd);
}

// Places lines on pages from paragraph first on, and stops as soon as the rest is known to fall as
// before. Needs order_ to hold the new paragraphs already, while lines_, firstLine_ and flow_
// still describe the old ones. New paragraphs end at newTail, which was oldTail in the old count.
void Layout::Paginate(const Document& doc, size_t first, size_t newTail, size_t oldTail) {
  const int contentH = std::max(720, doc.page.paperH - doc.page.marginT - doc.page.marginB);
  const size_t n = doc.paras.size();
  // firstLine_ and flow_ still count the old paragraphs: those before first
  // are the same, and old paragraph oldTail + k is now newTail + k.
  const size_t old = firstLine_.size();
  const size_t lineStart = first < old ? firstLine_[first] : lines_.size();
  // flow_ holds the page and height reached before each paragraph, plus one entry for the end of
  // the text, so paragraphs added at the end also find where to go on.
  Flow at = first < flow_.size() ? flow_[first] : Flow{};
  std::vector<LinePlace> lines;
  std::vector<uint32_t> firstLine;
  std::vector<Flow> flow;
  size_t i = first;
  for (; i < n; ++i) {
    // Past the change, a paragraph that starts where it did before starts
    // the same pages as before.
    if (i >= newTail && flow_[i - newTail + oldTail] == at) break;
    const Para& pl = *order_[i];
    const ParaFormat& f = doc.paras[i].format;
    // Recorded before the space above is added, the same moment for which the test above compares
    // old and new.
    flow.push_back(at);
    firstLine.push_back(static_cast<uint32_t>(lineStart + lines.size()));
    // At the top of a page the space before a paragraph is dropped.
    if (at.y > 0) at.y += f.before;
    for (size_t ln = 0; ln < pl.lineTop.size(); ++ln) {
      int h = pl.lineHeight[ln];
      // A line that does not fit goes to the next page: at 12800 of 12960, a line of 276 moves on.
      // One taller than the page is placed at the top all the same, since waiting for room would
      // never end.
      if (at.y > 0 && at.y + h > contentH) {
        ++at.page;
        at.y = 0;
      }
      lines.push_back(LinePlace{at.page, at.y, static_cast<uint32_t>(i), static_cast<uint32_t>(ln)});
      at.y += h;
    }
    at.y += f.after;
    // Space after a paragraph may use up the page; the next one then starts a new page and not
    // below the bottom margin.
    if (at.y >= contentH) {
      ++at.page;
      at.y = 0;
    }
  }
  if (i == n) {
    lines_.resize(lineStart);
    lines_.insert(lines_.end(), lines.begin(), lines.end());
    firstLine_.resize(first);
    firstLine_.insert(firstLine_.end(), firstLine.begin(), firstLine.end());
    flow_.resize(first);
    flow_.insert(flow_.end(), flow.begin(), flow.end());
    flow_.push_back(at);
  } else {
    // The rest is as it was, its paragraphs renumbered.
    const size_t oldI = i - newTail + oldTail;
    // Has to be read before the erases below, which move the old entries.
    const size_t keptLine = firstLine_[oldI];
    lines_.erase(lines_.begin() + static_cast<long>(lineStart), lines_.begin() + static_cast<long>(keptLine));
    lines_.insert(lines_.begin() + static_cast<long>(lineStart), lines.begin(), lines.end());
    // Unsigned on purpose: when paragraphs were removed the difference wraps around, and adding it
    // wraps back. From old 5 to new 3 the shift is 2^32 - 2, which takes 5 to 3. lineShift works
    // the same way.
    const uint32_t paraShift = static_cast<uint32_t>(i - oldI);
    if (paraShift != 0)
      for (size_t l = lineStart + lines.size(); l < lines_.size(); ++l) lines_[l].para += paraShift;
    const uint32_t lineShift = static_cast<uint32_t>(lineStart + lines.size() - keptLine);
    firstLine_.erase(firstLine_.begin() + static_cast<long>(first), firstLine_.begin() + static_cast<long>(oldI));
    firstLine_.insert(firstLine_.begin() + static_cast<long>(first), firstLine.begin(), firstLine.end());
    if (lineShift != 0)
      for (size_t p = i; p < firstLine_.size(); ++p) firstLine_[p] += lineShift;
    flow_.erase(flow_.begin() + static_cast<long>(first), flow_.begin() + static_cast<long>(oldI));
    flow_.insert(flow_.begin() + static_cast<long>(first), flow.begin(), flow.end());
  }
  pageCount_ = lines_.empty() ? 1 : lines_.back().page + 1;
}

// Gives a paragraph's Para with its Pango layouts in place; whatever reads cells[].layout has to
// come through here first. Checking the first cell is enough because Update drops them all
// together. Only the cells are swapped in: lines and byte offsets were kept from the measuring.
const Layout::Para& Layout::Ready(const Document& doc, size_t para) const {
  Para& pl = *order_[para];
  if (pl.cells.empty() || !pl.cells[0].layout) {
    // The same layouts it was measured with.
    std::unique_ptr<Para> again = Build(doc, doc.paras[para]);
    pl.cells.swap(again->cells);
  }
  return pl;
}

// Gives 0 for a paragraph not laid out, the same as for the first page.
int Layout::PageOf(const Document& doc, size_t para, size_t col) const {
  int page, x, y;
  if (!PointOf(doc, para, col, &page, &x, &y)) return 0;
  return page;
}

// The point is the top of the column's line on its page, margins included. x comes from Pango
// relative to the layout, so alignment and indent are already in it and lineX must not be added. A
// column past the end counts as the end.
bool Layout::PointOf(const Document& doc, size_t para, size_t col, int* page, int* x, int* y) const {
  if (para >= order_.size() || !order_[para]) return false;
  const Para& pl = Ready(doc, para);
  size_t cell = pl.colCell.empty() ? 0 : static_cast<size_t>(pl.colCell[std::min(col, pl.colCell.size() - 1)]);
  if (cell >= pl.cells.size()) cell = 0;
  PangoRectangle pos;
  int index = pl.colToByte[std::min(col, pl.colToByte.size() - 1)];
  pango_layout_index_to_pos(pl.cells[cell].layout, index, &pos);
  const LinePlace& lp = lines_[firstLine_[para] + LineIn(pl, col)];
  *page = lp.page;
  *x = doc.page.marginL + pl.cells[cell].x + pos.x / PANGO_SCALE;
  *y = doc.page.marginT + lp.y;
  return true;
}

// The line within the paragraph. Reads the Pango layout, so the caller must have been through
// Ready. A table row has just the one line.
size_t Layout::LineIn(const Para& pl, size_t col) const {
  if (!pl.colCell.empty()) return 0;
  int ln = 0, xpos = 0;
  pango_layout_index_to_line_x(pl.cells[0].layout, pl.colToByte[std::min(col, pl.colToByte.size() - 1)], FALSE, &ln,
                               &xpos);
  return static_cast<size_t>(std::clamp(ln, 0, static_cast<int>(pl.lineTop.size()) - 1));
}

size_t Layout::LineOf(const Document& doc, size_t para, size_t col) const {
  if (para >= order_.size() || !order_[para] || lines_.empty()) return 0;
  return std::min<size_t>(firstLine_[para] + LineIn(Ready(doc, para), col), lines_.size() - 1);
}

// A line past the end counts as the last one; with nothing laid out the answer is the top of the
// first page.
void Layout::LineTop(const Document& doc, size_t line, int* page, int* y) const {
  *page = 0;
  *y = doc.page.marginT;
  if (lines_.empty()) return;
  const LinePlace& lp = lines_[std::min(line, lines_.size() - 1)];
  *page = lp.page;
  *y = doc.page.marginT + lp.y;
}

// Gives the paragraph of a line and the caret's first and last column on it. A table row counts as
// one line from 0 to the end of its text. If "hi there" wraps after the blank, the first line gets
// 0 and 2, not 3, because 3 is where the next line starts.
void Layout::LineEnds(const Document& doc, size_t line, size_t* para, size_t* first, size_t* last) const {
  *para = *first = *last = 0;
  if (lines_.empty()) return;
  const LinePlace& lp = lines_[std::min(line, lines_.size() - 1)];
  *para = lp.para;
  const Paragraph& p = doc.paras[lp.para];
  *last = p.text.size();
  const Para* pl = lp.para < order_.size() && order_[lp.para] ? &Ready(doc, lp.para) : nullptr;
  if (!pl || !pl->colCell.empty()) return;
  PangoLayoutLine* ln = pango_layout_get_line_readonly(pl->cells[0].layout, static_cast<int>(lp.line));
  if (!ln) return;
  // The column drawn at a byte of the layout's text.
  auto column = [&](int byte) {
    // Takes the last column that starts at or before the byte, so a byte inside a field's result
    // gives the field's own column.
    auto it = std::upper_bound(pl->colToByte.begin(), pl->colToByte.end(), byte);
    return it == pl->colToByte.begin() ? size_t(0) : static_cast<size_t>(it - pl->colToByte.begin() - 1);
  };
  *first = column(ln->start_index);
  if (lp.line + 1 < pl->lineTop.size()) {
    // A wrapped line ends where the next begins; the caret stays on this
    // line before the blank it wrapped at.
    size_t next = column(ln->start_index + ln->length);
    *last = next > *first && (p.text[next - 1] == U' ' || p.text[next - 1] == U'\t') ? next - 1 : next;
  }
}

void Layout::HitTest(const Document& doc, int page, int x, int y, size_t* para, size_t* col) const {
  *para = 0;
  *col = 0;
  if (lines_.empty()) return;
  int ty = y - doc.page.marginT;
  // The last line that starts at or above the point on that page.
  auto above = std::partition_point(lines_.begin(), lines_.end(), [&](const LinePlace& lp) {
    return lp.page < page || (lp.page == page && lp.y <= ty);
  });
  size_t best = above == lines_.begin() ? 0 : static_cast<size_t>(above - lines_.begin()) - 1;
  const LinePlace& lp = lines_[best];
  const Para& pl = Ready(doc, lp.para);
  const Paragraph& p = doc.paras[lp.para];
  size_t cell = 0;
  int tx = x - doc.page.marginL;
  // The last cell whose text starts at or left of the point; left of them all it is the first.
  for (size_t c = 0; c < pl.cells.size(); ++c)
    if (tx >= pl.cells[c].x) cell = c;
  int index = 0, trailing = 0;
  PangoLayoutLine* line = pango_layout_get_line_readonly(pl.cells[cell].layout, pl.colCell.empty() ? static_cast<int>(lp.line) : 0);
  if (line) {
    // Pango measures from the start of the line here, so for ordinary text the line's own offset
    // from alignment or indent is taken off as well.
    pango_layout_line_x_to_index(line, (tx - pl.cells[cell].x - (pl.colCell.empty() ? pl.lineX[lp.line] : 0)) * PANGO_SCALE,
                                 &index, &trailing);
    const char* text = pango_layout_get_text(pl.cells[cell].layout);
    // trailing counts characters, not bytes: on the right half of an "é" at byte 0 it is 1, and
    // the index becomes 2.
    const char* end = g_utf8_offset_to_pointer(text + index, trailing);
    index = static_cast<int>(end - text);
  }
  // Back from the byte index to a character of this cell.
  size_t c = 0;
  // Offsets start again at 0 in each cell, so columns of other cells must be skipped. The last
  // column at or before the byte wins; a click inside a field's result lands before the field, one
  // past its end behind it.
  for (size_t i = 0; i <= p.text.size(); ++i) {
    if (!pl.colCell.empty() && static_cast<size_t>(pl.colCell[i]) != cell) continue;
    if (pl.colToByte[i] <= index) c = i;
  }
  *para = lp.para;
  *col = c;
}

// Decodes a picture the first time it is drawn and keeps the surface until the Layout goes. A
// failure is kept as null too, so a picture that does not decode is tried once and then drawn as a
// frame.
void Layout::DrawPicture(cairo_t* cr, const std::shared_ptr<const Picture>& pic, double x, double y, double w,
                         double h) const {
  cairo_surface_t* img = nullptr;
  auto it = images_.find(pic.get());
  if (it != images_.end()) {
    img = it->second.second;
  } else {
    if (pic->kind == Picture::Kind::Png) {
      std::pair<const std::string*, size_t> src{&pic->data, 0};
      img = cairo_image_surface_create_from_png_stream(ReadFromString, &src);
      if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        img = nullptr;
      }
    } else if (pic->kind == Picture::Kind::Jpeg) {
      img = DecodeJpeg(pic->data);
    }
    images_[pic.get()] = {pic, img};
  }
  cairo_save(cr);
  if (img && cairo_image_surface_get_width(img) > 0 && cairo_image_surface_get_height(img) > 0) {
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / cairo_image_surface_get_width(img), h / cairo_image_surface_get_height(img));
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_paint(cr);
  } else {
    // A picture we cannot show: its frame.
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_set_line_width(cr, 10);
    cairo_rectangle(cr, x, y, w, h);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// Collects the rectangles of all selected parts on the page into one path and fills it once at the
// end, so the see-through colour does not get darker where rectangles meet or overlap.
void Layout::DrawSelection(const Document& doc, cairo_t* cr, int page, long from, long to) const {
  if (from >= to) return;
  size_t p0, c0, p1, c1;
  doc.Locate(from, &p0, &c0);
  doc.Locate(to, &p1, &c1);
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0.2, 0.4, 0.9, 0.3);
  // lines_ is in page order, so a binary search finds the page's first line and the loop ends with
  // the page.
  auto first = std::lower_bound(lines_.begin(), lines_.end(), page,
                                [](const LinePlace& lp, int pg) { return lp.page < pg; });
  for (auto it = first; it != lines_.end() && it->page == page; ++it) {
    if (it->para < p0 || it->para > p1 || it->para >= order_.size() || !order_[it->para]) continue;
    const Para& pl = Ready(doc, it->para);
    const Paragraph& para = doc.paras[it->para];
    size_t a = it->para == p0 ? c0 : 0, b = it->para == p1 ? c1 : para.text.size();
    double top = doc.page.marginT + it->y, h = pl.lineHeight[it->line];
    if (!pl.colCell.empty()) {
      // A row: whole cells.
      for (size_t c = 0; c < pl.cells.size(); ++c) {
        bool any = false;
        for (size_t i = a; i < b; ++i) any = any || static_cast<size_t>(pl.colCell[i]) == c;
        if (any) cairo_rectangle(cr, doc.page.marginL + pl.cells[c].left, top, pl.cells[c].right - pl.cells[c].left, h);
      }
      continue;
    }
    PangoLayoutLine* line = pango_layout_get_line_readonly(pl.cells[0].layout, static_cast<int>(it->line));
    if (!line) continue;
    // Cuts the selection down to this line's bytes; start beyond end means none of it lies here.
    // An empty stretch still counts when the paragraph mark is selected, which is how an empty
    // paragraph shows up.
    int start = std::max(pl.colToByte[a], line->start_index);
    int end = std::min(pl.colToByte[b], line->start_index + line->length);
    bool markSelected = it->para < p1 && end == line->start_index + line->length && b == para.text.size();
    if (start > end || (start == end && !markSelected)) continue;
    int* ranges = nullptr;
    int n = 0;
    // Text of mixed direction can give several separate ranges for one stretch. Pango allocates
    // the array, so it is freed below.
    pango_layout_line_get_x_ranges(line, start, end, &ranges, &n);
    // The ranges are measured from the layout's left, line positions from the line's.
    double x0 = doc.page.marginL + pl.cells[0].x;
    for (int r = 0; r < n; ++r)
      cairo_rectangle(cr, x0 + ranges[2 * r] / PANGO_SCALE, top, (ranges[2 * r + 1] - ranges[2 * r]) / PANGO_SCALE, h);
    if (markSelected) {
      // The paragraph mark: a space's width after the line.
      int lx = 0;
      pango_layout_line_index_to_x(line, line->start_index + line->length, FALSE, &lx);
      cairo_rectangle(cr, x0 + pl.lineX[it->line] + lx / PANGO_SCALE, top, 60, h);
    }
    g_free(ranges);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

// Draws in twips from the page's top left corner; scaling to the screen or printer is up to the
// transform the caller has set on cr.
void Layout::DrawPage(const Document& doc, cairo_t* cr, int page) const {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, doc.page.paperW, doc.page.paperH);
  cairo_fill(cr);
  auto first = std::lower_bound(lines_.begin(), lines_.end(), page,
                                [](const LinePlace& lp, int pg) { return lp.page < pg; });
  const double left = doc.page.marginL, top = doc.page.marginT;
  for (auto it = first; it != lines_.end() && it->page == page; ++it) {
    if (it->para >= order_.size() || !order_[it->para]) continue;
    const Para& pl = Ready(doc, it->para);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // A row's cells are drawn as whole layouts from their top, while ordinary text is drawn line
    // by line from the baseline, because its lines may lie on different pages and have their own
    // spacing.
    if (!pl.colCell.empty()) {
      // A row: every cell's layout, and the cell frames.
      for (const Cell& c : pl.cells) {
        cairo_move_to(cr, left + c.x, top + it->y + 30);
        pango_cairo_show_layout(cr, c.layout);
      }
      if (!doc.paras[it->para].row->borders) continue;
      cairo_set_line_width(cr, 10);
      int h = pl.lineHeight[0];
      for (const Cell& c : pl.cells) cairo_rectangle(cr, left + c.left, top + it->y, c.right - c.left, h);
      cairo_stroke(cr);
      continue;
    }
    const Cell& c = pl.cells[0];
    PangoLayoutLine* line = pango_layout_get_line_readonly(c.layout, static_cast<int>(it->line));
    if (!line) continue;
    double x = left + c.x + pl.lineX[it->line];
    double base = top + it->y + pl.lineBase[it->line];
    cairo_move_to(cr, x, base);
    pango_cairo_show_layout_line(cr, line);
    for (const auto& [index, pic] : pl.pictures) {
      // The picture belongs to the line whose bytes include its mark. It is drawn with its lower
      // edge on the baseline, filling the box MakeLayout set aside.
      if (index < line->start_index || index >= line->start_index + line->length) continue;
      int lx = 0;
      pango_layout_line_index_to_x(line, index, FALSE, &lx);
      DrawPicture(cr, pic, x + lx / PANGO_SCALE, base - pic->height, pic->width, pic->height);
    }
  }
  cairo_restore(cr);
}

}  // namespace richtext
