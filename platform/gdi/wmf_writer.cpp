// Placeable Windows metafiles written from recorded drawings, for export.
//
// The recording is followed through a scratch context that keeps its mapping
// state; every coordinate is written in the recording's device units scaled
// to the placeable header's units per inch, so the metafile needs no mapping
// mode of its own beyond its window.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <iconv.h>

#include "platform/core/unicode.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/recorded_drawing.h"

using namespace gdi;

namespace {

// Copied byte by byte because a record's fields need not be aligned for a direct 32-bit read.
uint32_t U32(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int32_t I32(const BYTE* p) { return static_cast<int32_t>(U32(p)); }

// Rounds first and then cuts to the range, so 40000 becomes 32767 instead of wrapping round to a
// negative number.
int16_t Clamp16(double v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }

// The code page other programs read a font's texts in, by its character set;
// null for a set whose bytes are its own (symbol fonts).
const char* CodePageOf(int charset) {
  // Values not listed, among them 0, fall to CP1252. Null tells InCodePage to leave the bytes
  // alone.
  switch (charset) {
    case 2: return nullptr;
    case 128: return "CP932";
    case 129: return "CP949";
    case 130: return "CP1361";
    case 134: return "CP936";
    case 136: return "CP950";
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 163: return "CP1258";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 204: return "CP1251";
    case 222: return "CP874";
    case 238: return "CP1250";
    case 255: return "CP437";
    default: return "CP1252";
  }
}

// The character sets a text is tried in when its font's own cannot hold it.
constexpr int kOtherCharsets[] = {0, 238, 204, 161, 162, 177, 178, 186, 163, 222, 128, 134, 129, 136};

// A text in a code page, character by character: for each character its
// UTF-8 bytes and the bytes written. A character the code page has no place
// for is a question mark when `substitute`, else the text fails.
struct Encoded {
  std::string bytes;
  // The second numbers add up to bytes.size(), which lets the text record write one advance for
  // each byte.
  std::vector<std::pair<int, int>> chars;  // UTF-8 bytes, bytes written
};
// Characters are converted one at a time so that each one's lengths can be noted. When it returns
// false, out may hold the part converted so far and shouldn't be used.
bool Encode(const char* text, int count, const char* codePage, bool substitute, Encoded* out) {
  iconv_t cd = iconv_open(codePage, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->bytes.clear();
  out->chars.clear();
  bool ok = true;
  for (int i = 0; i < count && ok;) {
    int n = static_cast<int>(platform::Utf8CharLength(std::string_view(text + i, static_cast<size_t>(count - i))));
    char buf[8];
    char* in = const_cast<char*>(text + i);
    char* o = buf;
    size_t inLeft = static_cast<size_t>(n), outLeft = sizeof buf;
    // The conversion counts only if the whole character was consumed without an error; n of 0
    // stands for bytes that form no character.
    if (n > 0 && iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) {
      out->bytes.append(buf, o);
      // An "é" in CP1252 gives the pair (2, 1); a kana in CP932 gives (3, 2).
      out->chars.emplace_back(n, static_cast<int>(o - buf));
    } else if (substitute) {
      out->bytes += '?';
      out->chars.emplace_back(std::max(n, 1), 1);
    } else {
      ok = false;
    }
    // Puts the converter back in its initial state, so a failed character can't affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // At least one byte is passed even when n is 0, or the loop would never end.
    i += std::max(n, 1);
  }
  iconv_close(cd);
  return ok;
}

// Collects records as bytes and keeps count of the object table. Begin and End bracket one record,
// and since a single start offset is kept, records cannot be nested: whatever may write a record
// of its own has to run before Begin.
class Writer {
 public:
  std::vector<BYTE> out;
  // The longest record in 16-bit words, needed by the file header.
  uint32_t maxRecord = 0;
  int objects = 0;  // table slots in use at most

  void Begin(uint16_t function) {
    at = out.size();
    // Room for the record's size, which End fills in once it is known.
    Put32(0);
    Put16(function);
  }
  void End() {
    // Sizes are counted in words, so an odd length gets a padding byte. The count includes the
    // size field and the function: a record with one parameter is 4 + 2 + 2 bytes, or 4 words.
    if ((out.size() - at) % 2) out.push_back(0);
    auto words = static_cast<uint32_t>((out.size() - at) / 2);
    std::memcpy(out.data() + at, &words, 4);
    maxRecord = std::max(maxRecord, words);
  }
  void Put16(int v) {
    // Low byte first, whatever the machine's own order; a negative v comes out as two's
    // complement.
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
  }
  void Put32(uint32_t v) {
    Put16(static_cast<int>(v & 0xFFFF));
    Put16(static_cast<int>(v >> 16));
  }
  // The words go out in the order given. Most functions want their parameters last to first, so
  // callers pass y before x.
  void Record(uint16_t function, std::initializer_list<int> words) {
    Begin(function);
    for (int w : words) Put16(w);
    End();
  }
  // The lowest free slot of the object table.
  int NewSlot() {
    // A player puts each new object in the lowest free place of its table, and records name
    // objects by that index alone. This search must find the same place, so it has to be called
    // once for each create record, in the order they are written.
    for (int i = 0; i < static_cast<int>(used.size()); ++i)
      if (!used[static_cast<size_t>(i)]) {
        used[static_cast<size_t>(i)] = true;
        return i;
      }
    used.push_back(true);
    // The list never shrinks, so its length is the highest number of slots held at once.
    objects = std::max(objects, static_cast<int>(used.size()));
    return static_cast<int>(used.size()) - 1;
  }
  // The slot is free for reuse only after its delete record is written, which is also when a
  // player frees it.
  void FreeSlot(int slot) {
    Record(0x01F0, {slot});  // DeleteObject
    used[static_cast<size_t>(slot)] = false;
  }

 private:
  size_t at = 0;
  std::vector<bool> used;
};

constexpr uint16_t kSetBkColor = 0x0201, kSetBkMode = 0x0102, kSetMapMode = 0x0103, kSetRop2 = 0x0104,
                   kSetPolyFillMode = 0x0106, kSetTextColor = 0x0209, kSetTextAlign = 0x012E, kSetWindowOrg = 0x020B,
                   kSetWindowExt = 0x020C, kSaveDc = 0x001E, kRestoreDc = 0x0127, kMoveTo = 0x0214, kLineTo = 0x0213,
                   kPolyline = 0x0325, kPolygon = 0x0324, kPolyPolygon = 0x0538, kRectangle = 0x041B,
                   kRoundRect = 0x061C, kEllipse = 0x0418, kArc = 0x0817, kPie = 0x081A, kChord = 0x0830,
                   kSetPixel = 0x041F, kIntersectClip = 0x0416, kExcludeClip = 0x0415, kCreatePen = 0x02FA,
                   kCreateBrush = 0x02FC, kCreateFont = 0x02FB, kSelectObject = 0x012D, kPatBlt = 0x061D,
                   kTextOut = 0x0521, kExtTextOut = 0x0A32, kStretchDib = 0x0F43;

// Turns recorded drawing records into metafile records. Play handles one record at a time and in
// order: mapping changes go to the scratch context, and coordinates pass through that context's
// mapping and k before being written.
struct Exporter {
  Writer w;
  HDC scratch;
  // The record behind scratch, looked up once; it must not be used after scratch is deleted.
  Dc* dc;
  // With 1440 units per inch and a recording at 96 dpi, k is 15.
  double k;  // metafile units per device unit
  // The table slots of the objects now selected, or -1 until the first is made.
  int pen = -1, brush = -1, font = -1;
  // Saves still open, so that a restore without a save can be left out.
  int depth = 0;
  // The selected font's record after its function, and the character set
  // its record in the metafile carries (its texts' code page).
  std::vector<BYTE> fontBody;
  int charset = 0;

  // Left unrounded so that widths and heights can be taken as differences and rounded once.
  double X(int x) const { return XtoD(*dc, x) * k; }
  double Y(int y) const { return YtoD(*dc, y) * k; }
  int16_t XX(int x) const { return Clamp16(X(x)); }
  int16_t YY(int y) const { return Clamp16(Y(y)); }

  // Point lists hold x before y, unlike the fixed parameters of most other records.
  void Point(int x, int y) {
    w.Put16(XX(x));
    w.Put16(YY(y));
  }

  // The top byte is cleared, so only the three colour bytes reach the file.
  void Color(uint32_t c) { w.Put32(c & 0xFFFFFF); }

  // The new object is selected before the old one is deleted, because an object shouldn't be
  // deleted while in use. A run of pens therefore alternates between two slots: 0, then 1 with 0
  // freed, then 0 again.
  void Select(int& slot, int made) {
    w.Record(kSelectObject, {made});
    if (slot >= 0) w.FreeSlot(slot);
    slot = made;
  }

  int MakeBrush(UINT style, uint32_t color, int hatch) {
    w.Begin(kCreateBrush);
    w.Put16(static_cast<int>(style));
    Color(color);
    w.Put16(hatch);
    w.End();
    // Taken right after the create record, as the slot numbering requires.
    return w.NewSlot();
  }

  // A rectangle filled with a brush made for it, the selected brush kept.
  void FillWith(int l, int t, int r, int b, UINT style, uint32_t color, int hatch) {
    // A null brush paints nothing, so no records are written.
    if (style == BS_NULL) return;
    int temp = MakeBrush(style, color, hatch);
    w.Record(kSelectObject, {temp});
    w.Begin(kPatBlt);
    w.Put32(PATCOPY);
    // The size comes from the difference of the scaled corners, height before width, and is
    // negative where the mapping runs backwards.
    w.Put16(Clamp16(Y(b) - Y(t)));
    w.Put16(Clamp16(X(r) - X(l)));
    w.Put16(YY(t));
    w.Put16(XX(l));
    w.End();
    // The lasting brush goes back in before the temporary one is deleted.
    if (brush >= 0) w.Record(kSelectObject, {brush});
    w.FreeSlot(temp);
  }

  // p points at pairs of 32-bit coordinates, 8 bytes a point, with the count already stepped over.
  void Points(uint16_t function, const BYTE* p, int count) {
    w.Begin(function);
    w.Put16(count);
    for (int i = 0; i < count; ++i) Point(I32(p + 8 * i), I32(p + 8 * i + 4));
    w.End();
  }

  // The record holds left, top, right, bottom, and the metafile wants them reversed, so reading
  // goes from p + 12 back to p. Extra parameters come before the box.
  void Box(uint16_t function, const BYTE* p, std::initializer_list<int> extra) {
    w.Begin(function);
    for (int v : extra) w.Put16(v);
    w.Put16(YY(I32(p + 12)));
    w.Put16(XX(I32(p + 8)));
    w.Put16(YY(I32(p + 4)));
    w.Put16(XX(I32(p)));
    w.End();
  }

  // Writes the kept font body again with another character set and selects the result. Byte 13 is
  // the set: five 16-bit fields take bytes 0 to 9, and italic, underline and strikeout take 10 to
  // 12. A font must have been recorded first.
  void MakeFont(int set) {
    w.Begin(kCreateFont);
    w.out.insert(w.out.end(), fontBody.begin(), fontBody.end());
    w.out[w.out.size() - fontBody.size() + 13] = static_cast<BYTE>(set);
    w.End();
    Select(font, w.NewSlot());
    charset = set;
  }

  // A text's bytes as other programs read them: recorded texts are UTF-8;
  // the metafile's are in the code page of their font's character set. A
  // text the font's set cannot hold is written in the first other set that
  // holds it, in the same font; failing that, what the set lacks is a
  // question mark. Bytes that are no UTF-8 text stay as they are.
  Encoded InCodePage(const char* text, int count) {
    Encoded e;
    const char* page = CodePageOf(charset);
    // Bytes below 0x80 need no conversion, so plain text never causes a change of font.
    bool plain = std::all_of(text, text + count, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain || !page || !platform::IsUtf8(std::string_view(text, static_cast<size_t>(count)))) {
      e.bytes.assign(text, static_cast<size_t>(count));
      // Bytes kept as they are count as one in and one out, which keeps the advances one to a
      // byte.
      e.chars.assign(static_cast<size_t>(count), {1, 1});
      return e;
    }
    if (Encode(text, count, page, false, &e)) return e;
    // Without a recorded font there is no body to write again under another set.
    if (!fontBody.empty())
      for (int set : kOtherCharsets)
        if (set != charset && Encode(text, count, CodePageOf(set), false, &e)) {
          // This writes create, select and delete records, so InCodePage must not be called inside
          // an open record. The new set stays in force for later texts until another font is made.
          MakeFont(set);
          return e;
        }
    // Nothing holds the whole text, so it goes back to the font's own page with question marks.
    Encode(text, count, page, true, &e);
    return e;
  }

  void Text(int x, int y, const char* text, int count) {
    // Has to come before Begin, since it may write font records.
    Encoded e = InCodePage(text, count);
    w.Begin(kTextOut);
    // The length leaves out the padding byte that follows an odd number of bytes.
    w.Put16(static_cast<int>(e.bytes.size()));
    w.out.insert(w.out.end(), e.bytes.begin(), e.bytes.end());
    if (e.bytes.size() % 2) w.out.push_back(0);
    w.Put16(YY(y));
    w.Put16(XX(x));
    w.End();
  }

  // p points at the record's fields, after its type and size. v(i) reads the i-th 32-bit field.
  void Play(RecordType t, const BYTE* p, size_t n) {
    auto v = [&](int i) { return I32(p + 4 * i); };
    switch (t) {
      // State the scratch context follows and the metafile keeps.
      case RecordType::MapMode: SetMapMode(scratch, v(0)); break;
      // The mapping records produce no output: the coordinates written later already include their
      // effect.
      case RecordType::WindowOrg: SetWindowOrgEx(scratch, v(0), v(1), nullptr); break;
      case RecordType::ViewportOrg: SetViewportOrgEx(scratch, v(0), v(1), nullptr); break;
      case RecordType::WindowExt: SetWindowExtEx(scratch, v(0), v(1), nullptr); break;
      case RecordType::ViewportExt: SetViewportExtEx(scratch, v(0), v(1), nullptr); break;
      case RecordType::SaveDc:
        // Both sides save, because the scratch context must get its mapping back at the same point
        // where the metafile gets back its objects and colours.
        SaveDC(scratch);
        w.Record(kSaveDc, {});
        ++depth;
        break;
      case RecordType::RestoreDc:
        if (depth > 0) {
          RestoreDC(scratch, -1);
          w.Record(kRestoreDc, {-1});
          --depth;
        }
        break;
      case RecordType::TextColor: w.Begin(kSetTextColor), Color(static_cast<uint32_t>(v(0))), w.End(); break;
      case RecordType::BkColor: w.Begin(kSetBkColor), Color(static_cast<uint32_t>(v(0))), w.End(); break;
      case RecordType::BkMode: w.Record(kSetBkMode, {v(0)}); break;
      case RecordType::TextAlign: w.Record(kSetTextAlign, {v(0)}); break;
      case RecordType::Rop2: w.Record(kSetRop2, {v(0)}); break;
      case RecordType::FillMode: w.Record(kSetPolyFillMode, {v(0)}); break;
      case RecordType::MoveTo:
        // The scratch context is given the unscaled logical position; only the written record is
        // scaled.
        MoveToEx(scratch, v(0), v(1), nullptr);
        w.Record(kMoveTo, {YY(v(1)), XX(v(0))});
        break;
      case RecordType::LineTo:
        MoveToEx(scratch, v(0), v(1), nullptr);
        w.Record(kLineTo, {YY(v(1)), XX(v(0))});
        break;
      case RecordType::Polyline:
      // Both kinds go out as straight lines through the stored points. p + 4 steps over the count.
      case RecordType::PolyBezier: Points(kPolyline, p + 4, v(0)); break;
      case RecordType::PolylineTo: {
        POINT cur;
        GetCurrentPositionEx(scratch, &cur);
        // Written as one LineTo for each point, which continues from the metafile's own current
        // position. Field 0 is the count, so point i is at 1 + 2i and 2 + 2i.
        for (int i = 0; i < v(0); ++i) w.Record(kLineTo, {YY(v(2 + 2 * i)), XX(v(1 + 2 * i))});
        (void)cur;
        break;
      }
      case RecordType::Polygon: Points(kPolygon, p + 4, v(0)); break;
      case RecordType::PolyPolygon: {
        int polys = v(0);
        int total = 0;
        w.Begin(kPolyPolygon);
        w.Put16(polys);
        // The point counts come first, then all the points in one run. With two polygons of 3 and
        // 4 points, the counts are fields 1 and 2 and the first point is at 3 and 4.
        for (int i = 0; i < polys; ++i) w.Put16(v(1 + i)), total += v(1 + i);
        for (int i = 0; i < total; ++i) Point(v(1 + polys + 2 * i), v(2 + polys + 2 * i));
        w.End();
        break;
      }
      case RecordType::Rectangle: Box(kRectangle, p, {}); break;
      case RecordType::Ellipse: Box(kEllipse, p, {}); break;
      case RecordType::RoundRect:
        // The corner's size is a length, not a position, so it takes the scale without the origin
        // or the sign. Height comes before width.
        Box(kRoundRect, p, {Clamp16(std::fabs(v(5) * ScaleY(*dc) * k)), Clamp16(std::fabs(v(4) * ScaleX(*dc) * k))});
        break;
      case RecordType::Arc:
      case RecordType::Pie:
      case RecordType::Chord:
        // The two points that limit the curve go before the box, the second point first and y
        // before x.
        Box(t == RecordType::Arc ? kArc : t == RecordType::Pie ? kPie : kChord, p + 0,
            {YY(v(7)), XX(v(6)), YY(v(5)), XX(v(4))});
        break;
      case RecordType::SetPixel:
        w.Begin(kSetPixel);
        Color(static_cast<uint32_t>(v(2)));
        w.Put16(YY(v(1)));
        w.Put16(XX(v(0)));
        w.End();
        break;
      case RecordType::FillRect: FillWith(v(0), v(1), v(2), v(3), static_cast<UINT>(v(4)), static_cast<uint32_t>(v(5)), v(6)); break;
      case RecordType::FrameRect: {
        double px = 1 / std::fabs(ScaleX(*dc)), py = 1 / std::fabs(ScaleY(*dc));
        int l = v(0), tp = v(1), r = v(2), b = v(3);
        // The strips are one device pixel thick in logical units, and at least 1. At a scale of
        // 0.25 that is 4 units; at 4 it would round to 0 and is raised to 1, or the strip would
        // vanish.
        int dx = std::max(1, static_cast<int>(std::lround(px))), dy = std::max(1, static_cast<int>(std::lround(py)));
        FillWith(l, tp, r, tp + dy, BS_SOLID, static_cast<uint32_t>(v(5)), 0);
        FillWith(l, b - dy, r, b, BS_SOLID, static_cast<uint32_t>(v(5)), 0);
        FillWith(l, tp, l + dx, b, BS_SOLID, static_cast<uint32_t>(v(5)), 0);
        FillWith(r - dx, tp, r, b, BS_SOLID, static_cast<uint32_t>(v(5)), 0);
        break;
      }
      case RecordType::InvertRect:
      case RecordType::FocusRect:
      case RecordType::PatBlt: {
        bool invert = t != RecordType::PatBlt;
        // Fields 2 and 3 are the far corner for the invert and focus records but a width and
        // height for PatBlt; here both become corners.
        int l = v(0), tp = v(1), r = invert ? v(2) : v(0) + v(2), b = invert ? v(3) : v(1) + v(3);
        w.Begin(kPatBlt);
        w.Put32(invert ? DSTINVERT : static_cast<uint32_t>(v(4)));
        w.Put16(Clamp16(Y(b) - Y(tp)));
        w.Put16(Clamp16(X(r) - X(l)));
        w.Put16(YY(tp));
        w.Put16(XX(l));
        w.End();
        break;
      }
      case RecordType::SelectPen: {
        w.Begin(kCreatePen);
        // Only the style, end cap and join bits are kept.
        w.Put16(v(0) & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK));
        w.Put16(Clamp16(v(1) * std::fabs(ScaleX(*dc)) * k));
        // The width is stored as a point whose y part is left at zero.
        w.Put16(0);
        Color(static_cast<uint32_t>(v(2)));
        w.End();
        Select(pen, w.NewSlot());
        break;
      }
      case RecordType::SelectBrush: Select(brush, MakeBrush(static_cast<UINT>(v(0)), static_cast<uint32_t>(v(1)), v(2))); break;
      case RecordType::SelectFont: {
        // Serves only as a byte buffer, without Begin and End, because the body is kept to be
        // written more than once.
        Writer body;
        // Only the scale loses its sign. The height keeps its own, which tells a cell height
        // (positive) from an em height (negative).
        body.Put16(Clamp16(v(0) * std::fabs(ScaleY(*dc)) * k));
        body.Put16(Clamp16(v(1) * std::fabs(ScaleX(*dc)) * k));
        body.Put16(v(2));
        body.Put16(v(3));
        body.Put16(v(4));
        // The eight one-byte font fields are copied as they are. The fourth of them, p[23], is the
        // character set and lands at byte 13 of the body.
        body.out.insert(body.out.end(), p + 20, p + 28);
        // The face name with its terminator, to an even length.
        const char* face = reinterpret_cast<const char*>(p + 28);
        // The search is bounded, so a name without a terminator isn't read past its field.
        size_t len = strnlen(face, LF_FACESIZE - 1);
        body.out.insert(body.out.end(), face, face + len);
        body.out.push_back(0);
        if (body.out.size() % 2) body.out.push_back(0);
        fontBody = std::move(body.out);
        MakeFont(p[23]);
        break;
      }
      case RecordType::Text: {
        int count = v(7);
        UINT flags = static_cast<UINT>(v(2));
        const char* text = reinterpret_cast<const char*>(p + 32);
        // The top bit marks a rectangle with its options, the next one a list of advances. Text
        // with neither takes the shorter record.
        if (!(flags & 0x80000000u) && !(flags & 0x40000000u)) {
          Text(v(0), v(1), text, count);
          break;
        }
        Encoded e = InCodePage(text, count);
        w.Begin(kExtTextOut);
        w.Put16(YY(v(1)));
        w.Put16(XX(v(0)));
        w.Put16(static_cast<int>(e.bytes.size()));
        // The rectangle is written only when an option uses it, as its presence depends on the
        // options word.
        UINT options = (flags & 0x80000000u) ? (flags & (ETO_OPAQUE | ETO_CLIPPED)) : 0;
        w.Put16(static_cast<int>(options));
        if (options) {
          w.Put16(XX(v(3)));
          w.Put16(YY(v(4)));
          w.Put16(XX(v(5)));
          w.Put16(YY(v(6)));
        }
        w.out.insert(w.out.end(), e.bytes.begin(), e.bytes.end());
        if (e.bytes.size() % 2) w.out.push_back(0);
        // The advances start at the next multiple of 4 after the text: 5 bytes of text take up 8.
        // They are stored one for each UTF-8 byte, while the metafile needs one for each byte
        // written.
        if (flags & 0x40000000u) {
          // A character's advance on its first byte written, none on the
          // others.
          const BYTE* d = p + 32 + ((count + 3) & ~3);
          int i = 0;
          for (auto [in, written] : e.chars) {
            double advance = 0;
            // Two UTF-8 bytes with advances 7 and 0 that became one byte give that byte 7, so the
            // following text stays in place.
            for (int j = 0; j < in; ++j) advance += I32(d + 4 * (i + j));
            i += in;
            w.Put16(Clamp16(advance * std::fabs(ScaleX(*dc)) * k));
            for (int j = 1; j < written; ++j) w.Put16(0);
          }
        }
        w.End();
        break;
      }
      case RecordType::DrawText: {
        // Lines of plain text from the rectangle's corner (or its middle when
        // centred), each a text height below the last.
        int l = v(0), tp = v(1), r = v(2);
        UINT format = static_cast<UINT>(v(4));
        int count = v(5);
        const char* text = reinterpret_cast<const char*>(p + 24);
        bool centre = format & DT_CENTER;
        if (centre) w.Record(kSetTextAlign, {static_cast<int>(TA_CENTER | TA_TOP)});
        int line = 0, start = 0;
        // Runs one step past the last byte, so that a final line without a break is written too.
        for (int i = 0; i <= count; ++i) {
          if (i < count && text[i] != '\n') continue;
          // The '\r' of a "\r\n" is left off the line.
          int end = i > start && text[i - 1] == '\r' ? i - 1 : i;
          std::string s;
          for (int j = start; j < end; ++j)
            if (text[j] != '&' || (format & DT_NOPREFIX)) s += text[j];
          // A damaged drawing's far-out corners give far-out places, not
          // an overflow: they are cut to the metafile's range anyway.
          auto fit = [](int64_t at) {
            return static_cast<int>(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX));
          };
          // Lines are 16 logical units apart, so the third starts at tp + 32. An empty line writes
          // nothing but still takes its place. The sums are made in 64 bits before fit cuts them.
          if (!s.empty())
            Text(centre ? fit((int64_t{l} + r) / 2) : l, fit(tp + int64_t{line} * 16), s.data(), static_cast<int>(s.size()));
          ++line;
          start = i + 1;
        }
        if (centre) w.Record(kSetTextAlign, {0});
        break;
      }
      case RecordType::ClipRect: Box(kIntersectClip, p, {}); break;
      case RecordType::ExcludeRect: Box(kExcludeClip, p, {}); break;
      case RecordType::Bitmap: {
        int bw = v(5), bh = v(6);
        // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and make a row of 16.
        size_t row = ((static_cast<size_t>(bw) * 24 + 31) / 32) * 4;
        w.Begin(kStretchDib);
        w.Put32(static_cast<uint32_t>(v(4)));
        w.Put16(DIB_RGB_COLORS);
        w.Put16(bh);
        w.Put16(bw);
        w.Put16(0);
        w.Put16(0);
        // The target size is the difference of the scaled corners, height before width, followed
        // by the corner itself.
        w.Put16(Clamp16(Y(v(3)) - Y(v(1))));
        w.Put16(Clamp16(X(v(2)) - X(v(0))));
        w.Put16(YY(v(1)));
        w.Put16(XX(v(0)));
        // A bottom-up 24-bit picture.
        w.Put32(40);
        w.Put32(static_cast<uint32_t>(bw));
        w.Put32(static_cast<uint32_t>(bh));
        w.Put16(1);
        w.Put16(24);
        w.Put32(BI_RGB);
        w.Put32(static_cast<uint32_t>(row * static_cast<size_t>(bh)));
        w.Put32(0), w.Put32(0), w.Put32(0), w.Put32(0);
        // The pixels follow seven 32-bit fields: the target's corners, the raster operation, the
        // width and the height.
        const BYTE* px = p + 28;
        // The recorded rows are stored top first with four bytes a pixel. They are written last
        // row first, and each pixel's fourth byte is dropped.
        for (int y = bh - 1; y >= 0; --y) {
          size_t start = w.out.size();
          for (int x = 0; x < bw; ++x) {
            const BYTE* q = px + (static_cast<size_t>(y) * bw + x) * 4;
            w.out.push_back(q[0]), w.out.push_back(q[1]), w.out.push_back(q[2]);
          }
          while (w.out.size() - start < row) w.out.push_back(0);
        }
        w.End();
        break;
      }
      // Record types without a case are passed over, and the walk goes on with the next.
      default:
        break;
    }
    (void)n;
  }
};

}  // namespace

namespace platform {

// Returns the whole file as bytes, or an empty vector when the handle has no bits or unitsPerInch
// doesn't fit the header's unsigned 16-bit field.
std::vector<BYTE> PlaceableMetafile(HENHMETAFILE metafile, int unitsPerInch) {
  UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
  if (!size || unitsPerInch <= 0 || unitsPerInch > 65535) return {};
  std::vector<BYTE> bytes(size);
  GetEnhMetaFileBits(metafile, size, bytes.data());
  ENHMETAHEADER_INFO info{};
  GetEnhMetaFileHeaderInfo(metafile, &info);
  // The recording's dpi is 44 bytes into the first record's fields, which start after 8 bytes of
  // type and size.
  uint32_t dpi = U32(bytes.data() + 8 + 44);

  Exporter e;
  // Nothing is drawn on this context; it only answers where the mapping puts a point. Its dpi is
  // set to the recording's so that it gives the same device units.
  e.scratch = CreateCompatibleDC(nullptr);
  e.dc = DcOf(e.scratch);
  e.dc->dpi = static_cast<int>(dpi);
  e.k = static_cast<double>(unitsPerInch) / dpi;
  // The bounding box: the frame in metafile units.
  double f = unitsPerInch / 2540.0;
  // The frame is in hundredths of a millimetre, 2540 to the inch. At 1440 units per inch a right
  // edge of 5080 becomes 2880.
  int16_t left = Clamp16(info.rclFrame.left * f), top = Clamp16(info.rclFrame.top * f);
  int16_t right = Clamp16(info.rclFrame.right * f), bottom = Clamp16(info.rclFrame.bottom * f);

  Writer& w = e.w;
  // The standard header; its sizes are set at the end.
  w.Put16(1);
  w.Put16(9);
  w.Put16(0x0300);
  w.Put32(0);
  w.Put16(0);
  w.Put32(0);
  w.Put16(0);
  // The mode comes first because window extents only take effect in a mode that lets them be set.
  // Origin and extent then make the window match the bounding box.
  w.Record(kSetMapMode, {MM_ANISOTROPIC});
  w.Record(kSetWindowOrg, {top, left});
  w.Record(kSetWindowExt, {bottom - top, right - left});
  w.Record(kSetBkMode, {OPAQUE});
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    uint32_t type = U32(bytes.data() + at), rsize = U32(bytes.data() + at + 4);
    // The walk steps by each record's own size, which includes the 8 bytes of type and size that
    // Play doesn't get.
    e.Play(static_cast<RecordType>(type), bytes.data() + at + 8, rsize - 8);
    at += rsize;
  }
  // Objects still selected at the end are deleted, so each slot handed out also gets its delete
  // record.
  for (int slot : {e.pen, e.brush, e.font})
    if (slot >= 0) w.FreeSlot(slot);
  w.Record(0x0000, {});  // end of file
  DeleteDC(e.scratch);

  // Counted in words, with the end record included and the placeable header left out, as that is
  // added only later.
  auto words = static_cast<uint32_t>(w.out.size() / 2);
  // Fills in the header fields written as zero above: the file size at byte 6, the object count at
  // 10 and the longest record at 12.
  std::memcpy(w.out.data() + 6, &words, 4);
  auto objects = static_cast<uint16_t>(w.objects);
  std::memcpy(w.out.data() + 10, &objects, 2);
  std::memcpy(w.out.data() + 12, &w.maxRecord, 4);

  std::vector<BYTE> out;
  auto put16 = [&](int v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
  };
  put16(0xCDD7);
  put16(0x9AC6);
  put16(0);
  put16(left), put16(top), put16(right), put16(bottom);
  put16(unitsPerInch);
  put16(0), put16(0);
  uint16_t sum = 0;
  // The checksum is the XOR of the ten words before it, so it must be computed after they are all
  // in place.
  for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(out[i] | (out[i + 1] << 8));
  put16(sum);
  out.insert(out.end(), w.out.begin(), w.out.end());
  return out;
}

// Writes the metafile to path. error may be null; otherwise it is set only on failure.
bool WritePlaceableMetafile(HENHMETAFILE metafile, const std::string& path, std::string* error) {
  std::vector<BYTE> bytes = PlaceableMetafile(metafile);
  if (bytes.empty()) {
    if (error) *error = "not a recorded drawing";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing writes out what is still buffered, so a full disk may show up only here. The file is
  // closed even when the write failed.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok && error) *error = "cannot write " + path;
  return ok;
}

}  // namespace platform
