// Recorded drawing: a recording context writes each call down as a record;
// a recording plays back into any context at any scale.
//
// The stored form, little-endian: records of a 32-bit type, a 32-bit size in
// bytes (header included, a multiple of 4) and their values. The first record
// is the header (magic "VRD1", bounds, frame, record count, total size,
// reference resolution, description); the last is the end record.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/winbase.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/recorded_drawing.h"

namespace gdi {

// Turns drawing calls into a stream of records and plays such a stream back as calls.
// CreateEnhMetaFileA makes a context with a Recorder; the Record functions append to it and widen
// its bounds, and CloseEnhMetaFile adds header and end record and keeps the bytes in a Metafile.
// Bytes from elsewhere enter through SetEnhMetaFileBits, which has CheckRecordedDrawing prove
// their structure, because HeaderOf, ForEachRecord and Player read them without checking again.
// PlayEnhMetaFile fits the recorded frame to a rectangle, puts the context into a default state,
// replays the records in order and restores the context.
constexpr uint32_t kMagic = 0x31445256;  // "VRD1"
constexpr DWORD kErrorInvalidData = 13;

// Gathers the records of one drawing. Each is written as Begin, then Put and PutBytes, then End;
// only one can be open at a time, because `at` remembers a single start.
class Recorder {
 public:
  std::vector<BYTE> bytes;
  // Counts the records closed by End. The header and the end record are not among them until
  // CloseEnhMetaFile adds 2.
  uint32_t records = 0;
  // False until the first Touch. It tells bounds that are still unset from bounds that really are
  // 0, 0, 0, 0.
  bool any = false;
  RECT bounds{0, 0, 0, 0};  // device units
  // In hundredths of a millimetre, as the factor 2540 per inch at closing shows. It counts only
  // with hasFrame; otherwise the frame is worked out from the bounds.
  RECT frame{0, 0, 0, 0};
  bool hasFrame = false;
  std::string description;
  std::string file;

  // Writes the type and a size of 0 that holds the place until End knows the real one.
  void Begin(RecordType type) {
    at = bytes.size();
    Put(static_cast<uint32_t>(type));
    Put(uint32_t{0});
  }
  // Pads the record to a multiple of 4 and writes its size over the placeholder, 4 bytes after its
  // start. A DrawText record of 5 characters has 8 + 24 + 5 = 37 bytes and is stored with 40.
  void End() {
    while (bytes.size() % 4) bytes.push_back(0);
    auto size = static_cast<uint32_t>(bytes.size() - at);
    std::memcpy(bytes.data() + at + 4, &size, 4);
    ++records;
  }
  void Put(uint32_t v) {
    BYTE b[4];
    std::memcpy(b, &v, 4);
    bytes.insert(bytes.end(), b, b + 4);
  }
  void Put(int32_t v) { Put(static_cast<uint32_t>(v)); }
  void PutBytes(const void* p, size_t n) {
    auto* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  // Widens the bounds to whole units around a point. A first point of (2.5, 3) gives left 2, top
  // 3, right 3, bottom 3; later points can only enlarge that.
  void Touch(double x, double y) {
    auto l = static_cast<LONG>(std::floor(x)), t = static_cast<LONG>(std::floor(y));
    auto r = static_cast<LONG>(std::ceil(x)), b = static_cast<LONG>(std::ceil(y));
    if (!any) {
      bounds = RECT{l, t, r, b};
      any = true;
      return;
    }
    bounds.left = std::min(bounds.left, l), bounds.top = std::min(bounds.top, t);
    bounds.right = std::max(bounds.right, r), bounds.bottom = std::max(bounds.bottom, b);
  }

 private:
  size_t at = 0;
};

bool Recording(HDC dc) {
  Dc* d = DcOf(dc);
  return d && d->recorder;
}

namespace {

// The bounds are in device units, so logical points have to be mapped with the mapping in force at
// the moment of the call.
void TouchLogical(Dc& dc, int x, int y) { dc.recorder->Touch(XtoD(dc, x), YtoD(dc, y)); }

// The types for which RecordSimple widens the bounds. The point, fill, text and picture records
// touch the bounds in their own functions; the remaining types only change state.
bool IsDrawing(RecordType t) {
  switch (t) {
    case RecordType::LineTo:
    case RecordType::Rectangle:
    case RecordType::RoundRect:
    case RecordType::Ellipse:
    case RecordType::Arc:
    case RecordType::Pie:
    case RecordType::Chord:
    case RecordType::SetPixel:
    case RecordType::InvertRect:
    case RecordType::FocusRect:
    case RecordType::PatBlt:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Writes a record made of plain 32-bit values. A drawing type must be given all its values in the
// order Player reads them, since the bounds are taken from the first two or four.
void RecordSimple(Dc& dc, RecordType type, std::initializer_list<int32_t> values) {
  Recorder& r = *dc.recorder;
  r.Begin(type);
  for (int32_t v : values) r.Put(v);
  r.End();
  if (!IsDrawing(type)) return;
  auto v = values.begin();
  if (type == RecordType::LineTo) {
    // The start of the line is not in the record but comes from the current position, so the call
    // has to be recorded before that position moves.
    TouchLogical(dc, dc.st.pos.x, dc.st.pos.y);
    TouchLogical(dc, v[0], v[1]);
  } else if (type == RecordType::SetPixel) {
    TouchLogical(dc, v[0], v[1]);
  } else if (type == RecordType::PatBlt) {
    // Here the third and fourth values are a width and a height: 10, 20, 30, 40 touches (10, 20)
    // and (40, 60).
    TouchLogical(dc, v[0], v[1]);
    TouchLogical(dc, v[0] + v[2], v[1] + v[3]);
  } else {
    // The other shapes begin with left, top, right and bottom. The corner sizes of a RoundRect and
    // the radial points of an Arc, Pie or Chord come after these and do not count.
    TouchLogical(dc, v[0], v[1]);
    TouchLogical(dc, v[2], v[3]);
  }
}

// Writes down what the object looks like, not its handle, so the recording can be played after the
// object is gone. An object that is no font, pen or brush leaves no record.
void RecordSelect(Dc& dc, HGDIOBJ object) {
  Recorder& r = *dc.recorder;
  if (platform::IsFontHandle(object)) {
    LOGFONTA lf{};
    GetObjectA(object, sizeof lf, &lf);
    r.Begin(RecordType::SelectFont);
    // Five values, eight flag bytes and the face name follow each other without gaps. FixedSize
    // and the player's SelectFont case rely on exactly this layout.
    r.Put(lf.lfHeight), r.Put(lf.lfWidth), r.Put(lf.lfEscapement), r.Put(lf.lfOrientation), r.Put(lf.lfWeight);
    BYTE flags[8] = {lf.lfItalic,     lf.lfUnderline,   lf.lfStrikeOut, lf.lfCharSet,
                     lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
    r.PutBytes(flags, 8);
    r.PutBytes(lf.lfFaceName, LF_FACESIZE);
    r.End();
  } else if (Pen* p = PenOf(object)) {
    r.Begin(RecordType::SelectPen);
    // A recording keeps the standard styles: user dashes become PS_DASH,
    // alternate pixels PS_DOT.
    int style = p->style == PS_USERSTYLE ? PS_DASH : p->style == PS_ALTERNATE ? PS_DOT : p->style;
    r.Put(static_cast<int32_t>(style | (p->geometric ? PS_GEOMETRIC : 0) | p->cap | p->join));
    r.Put(p->width);
    // The stock DC pen has no colour of its own, so the colour the context has at this moment is
    // fixed in the record; the DC brush below is treated alike.
    r.Put(static_cast<uint32_t>(p->dcPen ? dc.st.dcPen : p->color));
    r.End();
  } else if (Brush* b = BrushOf(object)) {
    r.Begin(RecordType::SelectBrush);
    // Pattern brushes are kept as their colour: a recording holds no bitmaps
    // but its pictures.
    UINT style = b->style == BS_PATTERN ? BS_SOLID : b->style;
    r.Put(style);
    // A pattern brush is written as a solid mid grey, 128 in each channel.
    r.Put(static_cast<uint32_t>(b->dcBrush ? dc.st.dcBrush : b->style == BS_PATTERN ? RGB(128, 128, 128) : b->color));
    r.Put(b->hatch);
    r.End();
  }
}

// For curves the control points are touched too. A Bézier curve stays within the hull of its
// control points, so the bounds cover it without following the curve.
void RecordPoints(Dc& dc, RecordType type, const POINT* points, int count) {
  Recorder& r = *dc.recorder;
  r.Begin(type);
  r.Put(count);
  for (int i = 0; i < count; ++i) {
    r.Put(points[i].x), r.Put(points[i].y);
    TouchLogical(dc, points[i].x, points[i].y);
  }
  // PolylineTo begins at the current position, which the record does not hold; as with LineTo, it
  // must not have moved yet.
  if (type == RecordType::PolylineTo) TouchLogical(dc, dc.st.pos.x, dc.st.pos.y);
  r.End();
}

// The counts all come before the first point. Two polygons of 3 and 4 points take 4 + 2 * 4 + 7 *
// 8 = 68 bytes after the record header.
void RecordPolyPoly(Dc& dc, RecordType type, const POINT* points, const INT* counts, int polygons) {
  Recorder& r = *dc.recorder;
  r.Begin(type);
  r.Put(polygons);
  size_t total = 0;
  for (int i = 0; i < polygons; ++i) r.Put(counts[i]), total += static_cast<size_t>(counts[i]);
  for (size_t i = 0; i < total; ++i) {
    r.Put(points[i].x), r.Put(points[i].y);
    TouchLogical(dc, points[i].x, points[i].y);
  }
  r.End();
}

// The brush is described inside the record, because a fill names its own brush and leaves the
// selected one alone. Hatched and null brushes keep their style and all others become solid in the
// colour BrushColor finds.
void RecordFill(Dc& dc, RecordType type, const RECT& rect, HBRUSH brush) {
  Recorder& r = *dc.recorder;
  Brush* b = BrushOf(brush);
  r.Begin(type);
  r.Put(rect.left), r.Put(rect.top), r.Put(rect.right), r.Put(rect.bottom);
  r.Put(b && b->style == BS_HATCHED ? BS_HATCHED : b && b->style == BS_NULL ? BS_NULL : BS_SOLID);
  r.Put(static_cast<uint32_t>(BrushColor(dc, brush)));
  r.Put(b ? b->hatch : 0);
  r.End();
  TouchLogical(dc, rect.left, rect.top);
  TouchLogical(dc, rect.right, rect.bottom);
}

void RecordText(Dc& dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx) {
  Recorder& r = *dc.recorder;
  r.Begin(RecordType::Text);
  // The two top bits of the options tell the player whether a rectangle was given and whether
  // spacings follow the text. Without a rectangle four zeros are written, so the count stays at
  // byte 28 and the text at byte 32.
  r.Put(x), r.Put(y), r.Put(options | (rect ? 0x80000000u : 0u) | (dx ? 0x40000000u : 0u));
  RECT rc = rect ? *rect : RECT{};
  r.Put(rc.left), r.Put(rc.top), r.Put(rc.right), r.Put(rc.bottom);
  r.Put(count);
  r.PutBytes(text, count);
  while (r.bytes.size() % 4) r.bytes.push_back(0);
  // The spacings start after the padded text. Five characters fill 8 bytes, which puts the first
  // spacing at byte 40 of the payload.
  if (dx)
    for (UINT i = 0; i < count; ++i) r.Put(dx[i]);
  r.End();
  // The bounds take the reference point and the rectangle; the text's own
  // extent is measured by the caller's font at play time.
  TouchLogical(dc, x, y);
  if (rect) {
    TouchLogical(dc, rect->left, rect->top);
    TouchLogical(dc, rect->right, rect->bottom);
  }
}

// The count must be the text's real length: a -1 for zero-terminated text would turn into a huge
// size in PutBytes.
void RecordDrawText(Dc& dc, const char* text, int count, const RECT& rect, UINT format) {
  Recorder& r = *dc.recorder;
  r.Begin(RecordType::DrawText);
  r.Put(rect.left), r.Put(rect.top), r.Put(rect.right), r.Put(rect.bottom);
  r.Put(format);
  r.Put(count);
  r.PutBytes(text, static_cast<size_t>(count));
  r.End();
  TouchLogical(dc, rect.left, rect.top);
  TouchLogical(dc, rect.right, rect.bottom);
}

// Unlike the other records this one holds device units, as corners rather than sizes, and it does
// not widen the bounds. A region without rectangles is still written, with a count of 0; it lets
// nothing through, whereas ClipNone lifts the clip.
void RecordClipRegion(Dc& dc, const cairo_region_t* region) {
  Recorder& r = *dc.recorder;
  r.Begin(RecordType::ClipRegion);
  int n = cairo_region_num_rectangles(region);
  r.Put(n);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t b;
    cairo_region_get_rectangle(region, i, &b);
    r.Put(b.x), r.Put(b.y), r.Put(b.x + b.width), r.Put(b.y + b.height);
  }
  r.End();
}

void RecordBitmap(Dc& dc, const RECT& dest, int width, int height, const uint32_t* pixels, DWORD rop) {
  Recorder& r = *dc.recorder;
  r.Begin(RecordType::Bitmap);
  r.Put(dest.left), r.Put(dest.top), r.Put(dest.right), r.Put(dest.bottom);
  r.Put(rop);
  r.Put(width), r.Put(height);
  // The pixels are expected as rows from the top without gaps, 4 bytes each. Both factors are
  // widened first, so the product is not computed in int.
  r.PutBytes(pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  r.End();
  TouchLogical(dc, dest.left, dest.top);
  TouchLogical(dc, dest.right, dest.bottom);
}

namespace rd {

// Copies instead of casting the pointer, so the address need not be aligned for a 32-bit value.
uint32_t U32(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int32_t I32(const BYTE* p) { return static_cast<int32_t>(U32(p)); }

// The payload size each fixed record must have, or -1 for records whose
// size depends on their contents.
long FixedSize(RecordType t) {
  // The sizes leave out the 8 bytes of type and size: an Arc has eight values, hence 32. A type
  // missing here gets -1 and then needs its own case in CheckRecordedDrawing, or its length goes
  // unchecked.
  switch (t) {
    case RecordType::End:
    case RecordType::SaveDc:
    case RecordType::ClipNone: return 0;
    case RecordType::RestoreDc:
    case RecordType::TextColor:
    case RecordType::BkColor:
    case RecordType::BkMode:
    case RecordType::TextAlign:
    case RecordType::Rop2:
    case RecordType::FillMode:
    case RecordType::CharExtra:
    case RecordType::MapMode: return 4;
    case RecordType::WindowOrg:
    case RecordType::ViewportOrg:
    case RecordType::WindowExt:
    case RecordType::ViewportExt:
    case RecordType::MoveTo:
    case RecordType::LineTo: return 8;
    case RecordType::SetPixel:
    case RecordType::SelectPen:
    case RecordType::SelectBrush: return 12;
    case RecordType::Rectangle:
    case RecordType::Ellipse:
    case RecordType::InvertRect:
    case RecordType::FocusRect:
    case RecordType::ClipRect:
    case RecordType::ExcludeRect: return 16;
    case RecordType::PatBlt: return 20;
    case RecordType::RoundRect: return 24;
    case RecordType::FillRect:
    case RecordType::FrameRect: return 28;
    case RecordType::Arc:
    case RecordType::Pie:
    case RecordType::Chord: return 32;
    case RecordType::SelectFont: return 20 + 8 + LF_FACESIZE;
    default: return -1;
  }
}

}  // namespace rd

}  // namespace gdi

namespace platform {

using namespace gdi;
using namespace gdi::rd;

// Walks the records once and stops at the first thing wrong, naming the byte where that record
// starts; `why` may be null. Player indexes into the payloads without limits of its own, so a new
// record type or field has to be checked here too.
bool CheckRecordedDrawing(const BYTE* data, size_t size, std::string* why) {
  auto fail = [&](size_t at, const std::string& text) {
    if (why) *why = "damaged recorded drawing at byte " + std::to_string(at) + ": " + text;
    return false;
  };
  if (!data || size < 8) return fail(0, "too short");
  size_t at = 0;
  uint32_t count = 0;
  bool ended = false;
  while (at < size) {
    if (ended) return fail(at, "data after the end record");
    if (size - at < 8) return fail(at, "a record header passes the end");
    uint32_t type = U32(data + at), rsize = U32(data + at + 4);
    // A size below 8 would wrap the payload length that is worked out next, and a size of 0 would
    // keep the walk on the same record for ever.
    if (rsize < 8 || rsize % 4 || rsize > size - at) return fail(at, "a record's size is wrong");
    const BYTE* p = data + at + 8;
    size_t n = rsize - 8;
    auto t = static_cast<RecordType>(type);
    if (count == 0 && t != RecordType::Header) return fail(at, "the header is missing");
    if (count > 0 && t == RecordType::Header) return fail(at, "a second header");
    // Takes FocusRect for the highest type; a type numbered above it is refused until this line is
    // changed.
    if (type < 1 || type > static_cast<uint32_t>(RecordType::FocusRect)) return fail(at, "an unknown record type");
    long fixed = FixedSize(t);
    if (fixed >= 0 && n != static_cast<size_t>(fixed)) return fail(at, "a record has the wrong size");
    switch (t) {
      case RecordType::Header: {
        // The fixed part is 13 values, 52 bytes: magic at 0, bounds at 4, frame at 20, record
        // count at 36, total size at 40, resolution at 44 and description length at 48. The
        // description itself follows.
        if (n < 52 || U32(p) != kMagic) return fail(at, "not a recorded drawing");
        uint32_t descLen = U32(p + 48);
        if (descLen > n - 52) return fail(at, "the description passes the record's end");
        if (U32(p + 40) != size) return fail(at, "the total size is not the data's");
        if (U32(p + 44) == 0 || U32(p + 44) > 10000) return fail(at, "the resolution is out of range");
        break;
      }
      case RecordType::End: ended = true; break;
      case RecordType::Polyline:
      case RecordType::PolylineTo:
      case RecordType::PolyBezier:
      case RecordType::Polygon: {
        if (n < 4) return fail(at, "a point count is missing");
        uint64_t k = U32(p);
        // The count is held in 64 bits, so 8 * k cannot wrap to a small number that happens to
        // match. Three points need 4 + 24 = 28 bytes.
        if (k < 1 || k > (1u << 24) || 4 + 8 * k != n) return fail(at, "a point count does not match the record");
        break;
      }
      case RecordType::PolyPolygon: {
        if (n < 4) return fail(at, "a polygon count is missing");
        uint64_t polys = U32(p);
        // Shows that all the counts lie within the record before the loop below reads them.
        if (polys < 1 || polys > (1u << 20) || 4 + 4 * polys > n) return fail(at, "a polygon count does not match");
        uint64_t total = 0;
        for (uint64_t i = 0; i < polys; ++i) {
          // Read as signed, because Player hands the counts on as INT; a negative one fails the
          // test for fewer than 2.
          int32_t c = I32(p + 4 + 4 * i);
          if (c < 2 || c > (1 << 24)) return fail(at, "a polygon has too few or too many points");
          total += static_cast<uint64_t>(c);
        }
        if (4 + 4 * polys + 8 * total != n) return fail(at, "the points do not match the polygon counts");
        break;
      }
      case RecordType::Text: {
        if (n < 36) return fail(at, "a text record is too short");
        uint64_t len = U32(p + 28), flags = U32(p + 8);
        // The text is rounded up to 4 bytes, and the spacings count only if their flag is set: 5
        // characters with spacings need 32 + 8 + 20 = 60 bytes.
        uint64_t need = 32 + ((len + 3) & ~uint64_t{3}) + ((flags & 0x40000000u) ? 4 * len : 0);
        if (len > (1u << 24) || need != n)
          return fail(at, "a text's length does not match the record");
        break;
      }
      case RecordType::DrawText: {
        if (n < 24) return fail(at, "a text record is too short");
        uint64_t len = U32(p + 20);
        if (len > (1u << 24) || ((24 + len + 3) & ~uint64_t{3}) != n) return fail(at, "a text's length does not match");
        break;
      }
      case RecordType::ClipRegion: {
        if (n < 4) return fail(at, "a rectangle count is missing");
        uint64_t k = U32(p);
        if (k > (1u << 20) || 4 + 16 * k != n) return fail(at, "a rectangle count does not match the record");
        break;
      }
      case RecordType::Bitmap: {
        if (n < 28) return fail(at, "a picture record is too short");
        int32_t w = I32(p + 20), h = I32(p + 24);
        // Both sides must be positive, since the player negates the height to mark rows that run
        // from the top, and a negative one would turn the meaning round.
        if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return fail(at, "a picture's size is out of range");
        if (28 + 4 * static_cast<uint64_t>(w) * static_cast<uint64_t>(h) != n)
          return fail(at, "a picture's pixels do not match its size");
        break;
      }
      case RecordType::WindowExt:
      case RecordType::ViewportExt:
        // The extents form the ratio between logical and device units, and the window's is the
        // divisor.
        if (I32(p) == 0 || I32(p + 4) == 0) return fail(at, "an extent of 0");
        break;
      default: break;
    }
    at += rsize;
    ++count;
  }
  if (!ended) return fail(at, "the end record is missing");
  // The stored count includes the header and the end record, just as `count` does. The read is
  // within the data because the first record was found to be a full header.
  if (U32(data + 8 + 36) != count) return fail(0, "the record count is not the data's");
  return true;
}

}  // namespace platform

// Making and playing recordings.

using namespace gdi;
using namespace gdi::rd;

namespace {

struct Header {
  RECT bounds{};
  RECT frame{};
  uint32_t records = 0;
  uint32_t bytes = 0;
  uint32_t dpi = 96;
};

RECT ReadRect(const BYTE* p) { return RECT{I32(p), I32(p + 4), I32(p + 8), I32(p + 12)}; }

// Reads the values where CloseEnhMetaFile puts them. `p` skips the 8 bytes of type and size, and
// the bounds follow the 4 bytes of the magic.
Header HeaderOf(const std::vector<BYTE>& b) {
  Header h;
  const BYTE* p = b.data() + 8;
  h.bounds = ReadRect(p + 4);
  h.frame = ReadRect(p + 20);
  h.records = U32(p + 36);
  h.bytes = U32(p + 40);
  h.dpi = U32(p + 44);
  return h;
}

// Moves on by the stored sizes without testing them, so it must only get bytes that were made here
// or passed CheckRecordedDrawing.
template <typename F>
void ForEachRecord(const std::vector<BYTE>& b, F f) {
  size_t at = 0;
  while (at + 8 <= b.size()) {
    uint32_t type = U32(b.data() + at), size = U32(b.data() + at + 4);
    f(static_cast<RecordType>(type), b.data() + at + 8, static_cast<size_t>(size) - 8);
    at += size;
  }
}

Metafile* MetafileOf(HENHMETAFILE h) { return static_cast<Metafile*>(ObjectOf(h, Kind::Metafile)); }

// Does no checking itself: bytes from outside have to go through SetEnhMetaFileBits. The object
// lives until DeleteEnhMetaFile is called for the handle.
HENHMETAFILE NewMetafile(std::vector<BYTE> bytes) {
  auto* m = new Metafile;
  m->bytes = std::move(bytes);
  return static_cast<HENHMETAFILE>(NewObject(Kind::Metafile, m));
}

bool WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write. The result of closing counts too, because
  // buffered bytes may fail to reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// The playback state: objects made while playing and the clip the target
// had when the playing began.
struct Player {
  HDC hdc;
  Dc* dc;
  // The level SaveDC returned before the playing. streamDepth counts the saves the recording
  // itself has made on top of it and not yet undone.
  int baseDepth = 0;
  int streamDepth = 0;
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr;
  cairo_region_t* startClip = nullptr;

  void Select(HGDIOBJ& slot, HGDIOBJ made) {
    // If an object could not be made, the one selected before stays in use.
    if (!made) return;
    SelectObject(hdc, made);
    if (slot) DeleteObject(slot);
    slot = made;
  }

  HBRUSH MakeBrush(UINT style, COLORREF color, int hatch) {
    LOGBRUSH lb{style, color, static_cast<ULONG_PTR>(hatch)};
    // A style the recording cannot describe in full, such as a pattern, is replaced by a solid
    // brush.
    if (style != BS_SOLID && style != BS_HATCHED && style != BS_NULL) lb.lbStyle = BS_SOLID;
    return CreateBrushIndirect(&lb);
  }

  void Play(RecordType t, const BYTE* p, size_t n) {
    // The value at index i of the payload, with no check against n.
    auto v = [&](int i) { return I32(p + 4 * i); };
    switch (t) {
      case RecordType::SaveDc:
        SaveDC(hdc);
        ++streamDepth;
        break;
      case RecordType::RestoreDc: {
        int k = v(0);
        // A negative number counts back from the latest save, a positive one names a level. With
        // three saves open, -1 means level 3 and -2 level 2; restoring level 2 leaves one save
        // open.
        int target = k < 0 ? streamDepth + k + 1 : k;
        if (target < 1 || target > streamDepth) break;  // never below the player's own level
        RestoreDC(hdc, baseDepth + target);
        streamDepth = target - 1;
        break;
      }
      case RecordType::TextColor: SetTextColor(hdc, static_cast<COLORREF>(v(0))); break;
      case RecordType::BkColor: SetBkColor(hdc, static_cast<COLORREF>(v(0))); break;
      case RecordType::BkMode: SetBkMode(hdc, v(0)); break;
      case RecordType::TextAlign: SetTextAlign(hdc, static_cast<UINT>(v(0))); break;
      case RecordType::Rop2: SetROP2(hdc, v(0)); break;
      case RecordType::FillMode: SetPolyFillMode(hdc, v(0)); break;
      case RecordType::CharExtra: SetTextCharacterExtra(hdc, v(0)); break;
      case RecordType::MapMode: SetMapMode(hdc, v(0)); break;
      case RecordType::WindowOrg: SetWindowOrgEx(hdc, v(0), v(1), nullptr); break;
      case RecordType::ViewportOrg: SetViewportOrgEx(hdc, v(0), v(1), nullptr); break;
      case RecordType::WindowExt: SetWindowExtEx(hdc, v(0), v(1), nullptr); break;
      case RecordType::ViewportExt: SetViewportExtEx(hdc, v(0), v(1), nullptr); break;
      case RecordType::MoveTo: MoveToEx(hdc, v(0), v(1), nullptr); break;
      case RecordType::LineTo: LineTo(hdc, v(0), v(1)); break;
      case RecordType::Polyline:
      case RecordType::PolylineTo:
      case RecordType::PolyBezier:
      case RecordType::Polygon: {
        int count = v(0);
        std::vector<POINT> pts(static_cast<size_t>(count));
        // Value 0 is the count, so point i sits at 1 + 2i and 2 + 2i: the third point is values 5
        // and 6.
        for (int i = 0; i < count; ++i) pts[static_cast<size_t>(i)] = POINT{v(1 + 2 * i), v(2 + 2 * i)};
        if (t == RecordType::Polyline) Polyline(hdc, pts.data(), count);
        if (t == RecordType::PolylineTo) PolylineTo(hdc, pts.data(), static_cast<DWORD>(count));
        if (t == RecordType::PolyBezier) PolyBezier(hdc, pts.data(), static_cast<DWORD>(count));
        if (t == RecordType::Polygon) Polygon(hdc, pts.data(), count);
        break;
      }
      case RecordType::PolyPolygon: {
        int polys = v(0);
        std::vector<INT> counts(static_cast<size_t>(polys));
        size_t total = 0;
        // Adds up the counts on the way, to know how many points follow. With two polygons the
        // first point is at values 3 and 4, right after the counts.
        for (int i = 0; i < polys; ++i) counts[static_cast<size_t>(i)] = v(1 + i), total += static_cast<size_t>(v(1 + i));
        std::vector<POINT> pts(total);
        for (size_t i = 0; i < total; ++i)
          pts[i] = POINT{v(1 + polys + 2 * static_cast<int>(i)), v(2 + polys + 2 * static_cast<int>(i))};
        PolyPolygon(hdc, pts.data(), counts.data(), polys);
        break;
      }
      case RecordType::Rectangle: Rectangle(hdc, v(0), v(1), v(2), v(3)); break;
      case RecordType::RoundRect: RoundRect(hdc, v(0), v(1), v(2), v(3), v(4), v(5)); break;
      case RecordType::Ellipse: Ellipse(hdc, v(0), v(1), v(2), v(3)); break;
      case RecordType::Arc: Arc(hdc, v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7)); break;
      case RecordType::Pie: Pie(hdc, v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7)); break;
      case RecordType::Chord: Chord(hdc, v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7)); break;
      case RecordType::SetPixel: SetPixel(hdc, v(0), v(1), static_cast<COLORREF>(v(2))); break;
      case RecordType::FillRect:
      case RecordType::FrameRect: {
        RECT r{v(0), v(1), v(2), v(3)};
        HBRUSH b = MakeBrush(static_cast<UINT>(v(4)), static_cast<COLORREF>(v(5)), v(6));
        if (t == RecordType::FillRect)
          FillRect(hdc, &r, b);
        else
          FrameRect(hdc, &r, b);
        DeleteObject(b);
        break;
      }
      case RecordType::InvertRect: {
        RECT r{v(0), v(1), v(2), v(3)};
        InvertRect(hdc, &r);
        break;
      }
      case RecordType::FocusRect: {
        RECT r{v(0), v(1), v(2), v(3)};
        DrawFocusRect(hdc, &r);
        break;
      }
      case RecordType::PatBlt: PatBlt(hdc, v(0), v(1), v(2), v(3), static_cast<DWORD>(v(4))); break;
      case RecordType::SelectPen:
        // Only ExtCreatePen takes the cap and join bits; for other pens everything but the style
        // is masked off.
        if (v(0) & PS_GEOMETRIC) {
          LOGBRUSH lb{BS_SOLID, static_cast<COLORREF>(v(2)), 0};
          Select(pen, ExtCreatePen(static_cast<DWORD>(v(0)), static_cast<DWORD>(v(1)), &lb, 0, nullptr));
        } else {
          Select(pen, CreatePen(v(0) & PS_STYLE_MASK, v(1), static_cast<COLORREF>(v(2))));
        }
        break;
      case RecordType::SelectBrush:
        Select(brush, MakeBrush(static_cast<UINT>(v(0)), static_cast<COLORREF>(v(1)), v(2)));
        break;
      case RecordType::SelectFont: {
        LOGFONTA lf{};
        lf.lfHeight = v(0), lf.lfWidth = v(1), lf.lfEscapement = v(2), lf.lfOrientation = v(3), lf.lfWeight = v(4);
        const BYTE* f = p + 20;
        lf.lfItalic = f[0], lf.lfUnderline = f[1], lf.lfStrikeOut = f[2], lf.lfCharSet = f[3];
        lf.lfOutPrecision = f[4], lf.lfClipPrecision = f[5], lf.lfQuality = f[6], lf.lfPitchAndFamily = f[7];
        std::memcpy(lf.lfFaceName, p + 28, LF_FACESIZE);
        // The stored name may fill all its bytes, so the last one is made a terminator before the
        // name is used as a string.
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        Select(font, CreateFontIndirectA(&lf));
        break;
      }
      case RecordType::Text: {
        UINT flags = static_cast<UINT>(v(2));
        RECT r{v(3), v(4), v(5), v(6)};
        auto count = static_cast<UINT>(v(7));
        const char* text = reinterpret_cast<const char*>(p + 32);
        std::vector<INT> dx;
        if (flags & 0x40000000u) {
          const BYTE* d = p + 32 + ((count + 3) & ~3u);
          for (UINT i = 0; i < count; ++i) dx.push_back(I32(d + 4 * i));
        }
        // The mask removes the two marker bits that RecordText added, leaving the caller's own
        // options.
        ExtTextOutA(hdc, v(0), v(1), flags & 0xFFFF, (flags & 0x80000000u) ? &r : nullptr, text, count,
                    dx.empty() ? nullptr : dx.data());
        break;
      }
      case RecordType::DrawText: {
        RECT r{v(0), v(1), v(2), v(3)};
        DrawTextA(hdc, reinterpret_cast<const char*>(p + 24), v(5), &r, static_cast<UINT>(v(4)));
        break;
      }
      case RecordType::ClipRect: IntersectClipRect(hdc, v(0), v(1), v(2), v(3)); break;
      case RecordType::ExcludeRect: ExcludeClipRect(hdc, v(0), v(1), v(2), v(3)); break;
      case RecordType::ClipNone:
      case RecordType::ClipRegion: {
        // Rectangles in the recording's device units, within the clip the
        // target had.
        cairo_region_t* r = cairo_region_create();
        int count = t == RecordType::ClipNone ? 0 : v(0);
        for (int i = 0; i < count; ++i) {
          const Fit& f = dc->fit;
          // The fit carries the recording's device units over to the target: with a = 2 and c = 10
          // an x of 5 becomes 20.
          double x0 = v(1 + 4 * i) * f.a + f.c, y0 = v(2 + 4 * i) * f.b + f.d;
          double x1 = v(3 + 4 * i) * f.a + f.c, y1 = v(4 + 4 * i) * f.b + f.d;
          // A target rectangle whose edges run the other way gives a negative factor, which swaps
          // left and right or top and bottom.
          if (x0 > x1) std::swap(x0, x1);
          if (y0 > y1) std::swap(y0, y1);
          cairo_rectangle_int_t b{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                                  static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
          cairo_region_union_rectangle(r, &b);
        }
        // Lifting the clip goes back to the clip the target had at the start, not to none at all,
        // so a recording cannot draw outside what its caller allowed.
        if (t == RecordType::ClipNone) {
          cairo_region_destroy(r);
          r = startClip ? cairo_region_copy(startClip) : nullptr;
        } else if (startClip) {
          cairo_region_intersect(r, startClip);
        }
        // The state owns its clip region: the old one is freed and the new one handed over.
        // ApplyClip then brings the change to the drawing.
        if (dc->st.clip) cairo_region_destroy(dc->st.clip);
        dc->st.clip = r;
        ApplyClip(*dc);
        break;
      }
      case RecordType::Bitmap: {
        RECT r{v(0), v(1), v(2), v(3)};
        int w = v(5), h = v(6);
        BITMAPINFO bmi{};
        // The negative height says that the rows run from the top, as RecordBitmap stored them.
        bmi.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        StretchDIBits(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, w, h, p + 28, &bmi, DIB_RGB_COLORS,
                      static_cast<DWORD>(v(4)));
        break;
      }
      default:
        break;
    }
    (void)n;
  }
};

}  // namespace

// The surface is a single pixel, since the calls are to be written down and not drawn. The
// resolution comes from the reference context, or is 96 without one, and later ties the recorded
// units to real lengths.
HDC CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* frame, LPCSTR description) {
  Dc* ref = DcOf(reference);
  HDC h = NewSurfaceDc(DcKind::Metafile, cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1), 1920, 1080,
                       ref ? ref->dpi : 96);
  Dc* dc = DcOf(h);
  dc->recorder = new Recorder;
  if (frame) {
    dc->recorder->frame = *frame;
    dc->recorder->hasFrame = true;
  }
  if (file) dc->recorder->file = file;
  if (description) dc->recorder->description = description;
  return h;
}

// Ends the recording and frees its context, so the context is gone even if null comes back because
// the file could not be written.
HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc || !dc->recorder) return nullptr;
  // Takes the recorder out of the context before the context is freed, since its records are still
  // needed below; the resolution is copied for the same reason.
  std::unique_ptr<Recorder> rec(dc->recorder);
  dc->recorder = nullptr;
  int dpi = dc->dpi;
  FreeObject(hdc);
  RECT frame = rec->frame;
  if (!rec->hasFrame && rec->any) {
    const RECT& b = rec->bounds;
    // Without a frame from the caller the bounds become the frame, turned into hundredths of a
    // millimetre: 192 units at 96 per inch are 192 * 2540 / 96 = 5080.
    frame = RECT{static_cast<LONG>(std::lround(b.left * 2540.0 / dpi)), static_cast<LONG>(std::lround(b.top * 2540.0 / dpi)),
                 static_cast<LONG>(std::lround(b.right * 2540.0 / dpi)),
                 static_cast<LONG>(std::lround(b.bottom * 2540.0 / dpi))};
  }
  Recorder out;
  out.Begin(RecordType::Header);
  out.Put(kMagic);
  for (LONG v : {rec->bounds.left, rec->bounds.top, rec->bounds.right, rec->bounds.bottom}) out.Put(v);
  for (LONG v : {frame.left, frame.top, frame.right, frame.bottom}) out.Put(v);
  out.Put(rec->records + 2);
  out.Put(uint32_t{0});  // the total, below
  out.Put(static_cast<uint32_t>(dpi));
  out.Put(static_cast<uint32_t>(rec->description.size()));
  out.PutBytes(rec->description.data(), rec->description.size());
  out.End();
  out.bytes.insert(out.bytes.end(), rec->bytes.begin(), rec->bytes.end());
  out.Begin(RecordType::End);
  out.End();
  auto total = static_cast<uint32_t>(out.bytes.size());
  // The total is known only now, so it replaces the 0 written above, at 8 bytes of record header
  // plus 40. CheckRecordedDrawing compares it with the data's size.
  std::memcpy(out.bytes.data() + 8 + 40, &total, 4);
  if (!rec->file.empty() && !WriteBytes(rec->file, out.bytes)) return nullptr;
  return NewMetafile(std::move(out.bytes));
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT* rect) {
  Dc* dc = DcOf(hdc);
  Metafile* m = MetafileOf(metafile);
  if (!dc || !m || !rect) return FALSE;
  if (dc->recorder || dc->playDepth > 8) return FALSE;  // not into a recording, nor endlessly
  Header h = HeaderOf(m->bytes);
  // The frame in the recording's device units, fitted to the rectangle.
  double fx0 = h.frame.left * h.dpi / 2540.0, fy0 = h.frame.top * h.dpi / 2540.0;
  double fx1 = h.frame.right * h.dpi / 2540.0, fy1 = h.frame.bottom * h.dpi / 2540.0;
  // The rectangle is in the caller's logical units and must be mapped now, before the mapping is
  // reset for the recording.
  double X0 = XtoD(*dc, rect->left), Y0 = YtoD(*dc, rect->top), X1 = XtoD(*dc, rect->right),
         Y1 = YtoD(*dc, rect->bottom);
  Fit fit;
  // A frame 2540 wide at 96 units per inch spans 96 units; played into 192 device units it gives a
  // = 2. A frame with no width or height keeps the factor 1 and avoids a division by zero.
  fit.a = fx1 != fx0 ? (X1 - X0) / (fx1 - fx0) : 1;
  fit.b = fy1 != fy0 ? (Y1 - Y0) / (fy1 - fy0) : 1;
  fit.c = X0 - fit.a * fx0;
  fit.d = Y0 - fit.b * fy0;
  Player player;
  player.hdc = hdc;
  player.dc = dc;
  player.baseDepth = SaveDC(hdc);
  // A copy, because the clip records free the state's own region when they replace it.
  player.startClip = dc->st.clip ? cairo_region_copy(dc->st.clip) : nullptr;
  Fit oldFit = dc->fit;
  int oldDpi = dc->dpi;
  dc->fit = fit;
  dc->dpi = static_cast<int>(h.dpi);
  dc->playDepth++;
  // A recording starts from the defaults.
  DcState& s = dc->st;
  // Set directly in the state rather than by calls. The clip, the world transform and the stretch
  // mode are not reset and keep the target's values.
  s.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  s.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  s.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  s.text = 0, s.bk = 0xFFFFFF, s.bkMode = OPAQUE, s.align = 0, s.rop2 = R2_COPYPEN, s.fillMode = ALTERNATE;
  s.charExtra = 0, s.pos = POINT{0, 0}, s.mapMode = MM_TEXT, s.wOrg = s.vOrg = POINT{0, 0};
  s.wExt = s.vExt = SIZE{1, 1};
  ForEachRecord(m->bytes, [&](RecordType t, const BYTE* p, size_t n) { player.Play(t, p, n); });
  // Also drops any saves the recording left open. It has to come before the deletions below, so
  // that the pen, brush and font made while playing are no longer selected.
  RestoreDC(hdc, player.baseDepth);
  dc->fit = oldFit;
  dc->dpi = oldDpi;
  dc->playDepth--;
  for (HGDIOBJ o : {player.pen, player.brush, player.font})
    if (o) DeleteObject(o);
  if (player.startClip) cairo_region_destroy(player.startClip);
  return TRUE;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
  if (!MetafileOf(metafile)) return FALSE;
  FreeObject(metafile);
  return TRUE;
}

// With a null buffer it returns the size needed. A buffer that is too small gets nothing and the
// result is 0.
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE buffer) {
  Metafile* m = MetafileOf(metafile);
  if (!m) return 0;
  if (!buffer) return static_cast<UINT>(m->bytes.size());
  if (size < m->bytes.size()) return 0;
  std::memcpy(buffer, m->bytes.data(), m->bytes.size());
  return static_cast<UINT>(m->bytes.size());
}

// The way in for bytes from outside, files included. They are checked first and then copied, so
// the caller keeps its buffer; the reason for a refusal is not passed on, only an error code.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  std::string why;
  if (!platform::CheckRecordedDrawing(data, size, &why)) {
    SetLastError(kErrorInvalidData);
    return nullptr;
  }
  return NewMetafile(std::vector<BYTE>(data, data + size));
}

HENHMETAFILE GetEnhMetaFileA(LPCSTR file) {
  if (!file) return nullptr;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size is passed on as a 32-bit UINT, which would cut a larger one short.
  if (bytes.size() > 0xFFFFFFFFu) return nullptr;
  return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

// The copy has its own bytes and its own handle, to be deleted separately. With a file name the
// bytes are written out first, and if that fails no copy is made.
HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE metafile, LPCSTR file) {
  Metafile* m = MetafileOf(metafile);
  if (!m) return nullptr;
  if (file && !WriteBytes(file, m->bytes)) return nullptr;
  return NewMetafile(m->bytes);
}

UINT GetEnhMetaFileHeaderInfo(HENHMETAFILE metafile, ENHMETAHEADER_INFO* info) {
  Metafile* m = MetafileOf(metafile);
  if (!m || !info) return 0;
  Header h = HeaderOf(m->bytes);
  *info = ENHMETAHEADER_INFO{h.bounds, h.frame, h.records, h.bytes};
  return sizeof *info;
}
