/*
 * Turns a Book into a stream of workbook records and reads such a stream back into a Book, in the
 * newer Biff8 form and in the older one. Writing puts the globals first (look, sheet list, shared
 * texts), then one part for each sheet, and patches each part's offset into the sheet list once it
 * is known. Reading takes the globals first, because cells need the string table and the code
 * page, then seeks to each listed sheet and stops at the next part's start. Formulas and formats
 * travel in private records that amend the cell put just before them.
 */
#include "engines/workbook/Biff.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>

#include "platform/core/unicode.h"

namespace workbook {

namespace {

enum : uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kContinue = 0x003C,
  kCodePage = 0x0042,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kDimensions = 0x0200,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kArray = 0x0221,
  kTable = 0x0236,
  kSharedFormula = 0x04BC,
  kBof = 0x0809,
  kWindow1 = 0x003D,
  kFont = 0x0031,
  kXf = 0x00E0,
  kStyle = 0x0293,
  kWindow2 = 0x023E,
  // Records of this program, after the cell they belong to: the cell's
  // formula and its number format (row, column, UTF-8 text). Other readers
  // pass over records they do not know.
  kCellFormula = 0x7F01,
  kCellFormat = 0x7F02,
  kColumnFormat = 0x7F03,  // a whole column's number format: column, UTF-8 text
};

// Counts a record's data without its four-byte header. Record does not check it, so texts are cut
// or split to this size before they get there.
constexpr size_t kMaxRecord = 8224;

// --- writing ---------------------------------------------------------------------

class Writer {
 public:
  std::vector<uint8_t> out;

  // Gives back the offset of the record's header, so a caller can fill in data later: the first
  // data byte lies at the result plus 4. The size field holds 16 bits.
  size_t Record(uint16_t id, const std::vector<uint8_t>& data) {
    size_t at = out.size();
    Put16(out, id);
    Put16(out, static_cast<uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return at;
  }
  // Low byte first; bits above the sixteenth are dropped without notice.
  static void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v)), b.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }
  static void PutDouble(std::vector<uint8_t>& b, double d) {
    uint8_t raw[8];
    std::memcpy(raw, &d, 8);
    b.insert(b.end(), raw, raw + 8);
  }
};

// The newer format carries eight more bytes, 16 in all against 8. The type is 0x0005 for the
// globals and 0x0010 for a sheet.
std::vector<uint8_t> Bof(BiffVersion v, uint16_t type) {
  std::vector<uint8_t> b;
  Writer::Put16(b, v == BiffVersion::Biff8 ? 0x0600 : 0x0500);
  Writer::Put16(b, type);
  Writer::Put16(b, 0x0DBB);  // build
  Writer::Put16(b, 0x07CC);  // year
  if (v == BiffVersion::Biff8) Writer::Put32(b, 0), Writer::Put32(b, 0x0006);
  return b;
}

// The six bytes every value record starts with. The reader finds the value at byte 6 for this
// reason.
std::vector<uint8_t> CellHead(LONG row, LONG col) {
  std::vector<uint8_t> b;
  Writer::Put16(b, static_cast<uint32_t>(row));
  Writer::Put16(b, static_cast<uint32_t>(col));
  Writer::Put16(b, 0x0F);  // the default cell format
  return b;
}

// Four bytes of place, without a format index, then the text up to the record's end. No length is
// stored; the reader takes it from the record's size.
std::vector<uint8_t> CellText(LONG row, LONG col, const std::string& text) {
  std::vector<uint8_t> b;
  Writer::Put16(b, static_cast<uint32_t>(row));
  Writer::Put16(b, static_cast<uint32_t>(col));
  size_t n = platform::Utf8CutLength(text, kMaxRecord - 4);
  b.insert(b.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  return b;
}

// What other readers need before the sheets: the window, the fonts, the
// cell formats (15 style formats, then format 15, the one every cell
// record names) and the Normal style. All cells look alike.
void WriteLook(Writer& w, BiffVersion v) {
  const bool b8 = v == BiffVersion::Biff8;
  std::vector<uint8_t> win;
  for (uint32_t x : {0x0168u, 0x001Eu, 0x3A98u, 0x1F40u, 0x0038u, 0u, 0u}) Writer::Put16(win, x);
  Writer::Put16(win, 1);      // one sheet selected
  Writer::Put16(win, 0x0258);  // the tabs' share of the bar
  win.resize(18);
  w.Record(kWindow1, win);
  std::vector<uint8_t> font;
  for (uint32_t x : {200u, 0u, 0x7FFFu, 400u, 0u}) Writer::Put16(font, x);  // 10 point, automatic colour, normal
  font.insert(font.end(), {0, 0, 0, 0});
  const std::string face = "Arial";
  font.push_back(static_cast<uint8_t>(face.size()));
  if (b8) font.push_back(0);  // 8-bit characters
  font.insert(font.end(), face.begin(), face.end());
  // All formats below name font 0, so the copies are alike.
  for (int i = 0; i < 5; ++i) w.Record(kFont, font);
  // Formats are named by their position, so the order matters: 0 to 14 are styles and the last,
  // 15, is the 0x0F that CellHead writes.
  for (int i = 0; i < 16; ++i) {
    std::vector<uint8_t> xf;
    Writer::Put16(xf, 0);                          // font
    Writer::Put16(xf, 0);                          // General
    Writer::Put16(xf, i < 15 ? 0xFFF5 : 0x0001);   // a style, or a cell format of style 0; locked
    if (b8) {
      Writer::Put16(xf, 0x0020);                   // bottom aligned
      Writer::Put16(xf, 0);
      Writer::Put32(xf, 0), Writer::Put32(xf, 0);  // no borders
      Writer::Put16(xf, 0x20C0);                   // automatic pattern colours
    } else {
      Writer::Put16(xf, 0x0020);
      Writer::Put32(xf, 0x000020C0);
      Writer::Put32(xf, 0);
    }
    w.Record(kXf, xf);
  }
  // The first two bytes are 0x8000: style format 0 with the high bit marking a built-in style.
  w.Record(kStyle, {0x00, 0x80, 0x00, 0xFF});  // Normal, on style format 0
}

// The shared string table split into CONTINUE records: a string's head
// never splits; its characters may, each piece starting with its flags.
void WriteSst(Writer& w, const std::vector<std::u16string>& strings, uint32_t total) {
  std::vector<std::vector<uint8_t>> records(1);
  // The table starts with two counts: text cells in the whole book, then distinct strings. Cells
  // holding a, b, a give 3 and 2.
  Writer::Put32(records[0], total);
  Writer::Put32(records[0], static_cast<uint32_t>(strings.size()));
  for (const std::u16string& s : strings) {
    // Three bytes of head and one two-byte character must fit, or the string starts in a new
    // record.
    if (records.back().size() + 3 + 2 > kMaxRecord) records.emplace_back();
    std::vector<uint8_t>* r = &records.back();
    Writer::Put16(*r, static_cast<uint32_t>(s.size()));
    r->push_back(0x01);  // two bytes a character
    for (size_t i = 0; i < s.size(); ++i) {
      // In a table that starts with a string of 5000 characters, the counts and head take 11
      // bytes, so 4106 characters fill the first record to 8223 bytes. The other 894 follow in the
      // next one after a flags byte.
      if (r->size() + 2 > kMaxRecord) {
        records.emplace_back();
        // Adding a record may move the others in memory, so the pointer is taken anew.
        r = &records.back();
        r->push_back(0x01);
      }
      Writer::Put16(*r, s[i]);
    }
  }
  // The pieces must follow one another directly; the reader gathers CONTINUE records only while
  // they come next.
  w.Record(kSst, records[0]);
  for (size_t i = 1; i < records.size(); ++i) w.Record(kContinue, records[i]);
}

}  // namespace

std::vector<uint8_t> WriteBiff(const Book& book, BiffVersion version) {
  const bool b8 = version == BiffVersion::Biff8;
  // Texts of every sheet, once each, for the shared table.
  std::vector<std::u16string> strings;
  std::map<std::string, uint32_t> index;
  uint32_t total = 0;
  if (b8) {
    for (size_t i = 0; i < book.SheetCount(); ++i)
      book.GetSheet(i)->ForEach([&](LONG, LONG, const Cell& c) {
        if (c.kind != CellKind::Text) return;
        ++total;
        // A UTF-16 unit needs at most three bytes in UTF-8, so this cut loses nothing that would
        // fit in 32767 units. It keeps the map's keys short.
        std::string t = c.text.substr(0, platform::Utf8CutLength(c.text, 32767 * 3));
        // The number given is the place the string is about to take in the list, and a string is
        // added just when its key is new, so the two stay in step.
        if (index.emplace(t, static_cast<uint32_t>(strings.size())).second) {
          std::u16string u = platform::Utf8ToUtf16(t);
          // Still needed after the cut in bytes: 98301 ASCII letters pass that cut and become
          // 98301 units.
          if (u.size() > 32767) u.resize(32767);
          strings.push_back(u);
        }
      });
  }

  Writer w;
  w.Record(kBof, Bof(version, 0x0005));
  std::vector<uint8_t> cp;
  // The reader looks for 65001 to tell the older stream's UTF-8 texts from Western ones. It must
  // come before the sheet entries, whose names are decoded as they are read.
  Writer::Put16(cp, b8 ? 1200 : 65001);  // UTF-16, or UTF-8 texts in the older stream
  w.Record(kCodePage, cp);
  std::vector<uint8_t> dm;
  Writer::Put16(dm, book.date1904 ? 1 : 0);
  w.Record(kDateMode, dm);
  WriteLook(w, version);
  std::vector<size_t> sheetOffsets;
  for (size_t i = 0; i < book.SheetCount(); ++i) {
    std::vector<uint8_t> b;
    Writer::Put32(b, 0);  // the sheet's place, filled in below
    // Visible, and of type 0, a worksheet; the reader skips entries of other types.
    Writer::Put16(b, 0);
    const std::string& name = book.GetSheet(i)->Name();
    if (b8) {
      std::u16string u = platform::Utf8ToUtf16(name);
      // The length has one byte in the entry, hence 255.
      if (u.size() > 255) u.resize(255);
      b.push_back(static_cast<uint8_t>(u.size()));
      b.push_back(0x01);
      for (char16_t ch : u) Writer::Put16(b, ch);
    } else {
      size_t n = platform::Utf8CutLength(name, 255);
      b.push_back(static_cast<uint8_t>(n));
      b.insert(b.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    }
    sheetOffsets.push_back(w.Record(kBoundSheet, b));
  }
  // Belongs to the globals, so it has to be written before their EOF, where the reader stops
  // collecting strings.
  if (b8) WriteSst(w, strings, total);
  w.Record(kEof, {});

  for (size_t i = 0; i < book.SheetCount(); ++i) {
    const Sheet& s = *book.GetSheet(i);
    const uint32_t at = static_cast<uint32_t>(w.out.size());
    // The 4 steps over the record's id and size to the placeholder, which now gets the offset of
    // this sheet's BOF.
    std::memcpy(&w.out[sheetOffsets[i] + 4], &at, 4);  // little-endian hosts only
    w.Record(kBof, Bof(version, 0x0010));
    Area used{};
    bool any = s.UsedArea(&used);
    std::vector<uint8_t> dim;
    // The end row and column are one past the last used: rows 0 to 4 are written as 0 and 5. An
    // empty sheet gives zeros. Rows take four bytes here and two in the older format.
    if (b8) Writer::Put32(dim, any ? used.top : 0), Writer::Put32(dim, any ? used.bottom + 1 : 0);
    else Writer::Put16(dim, any ? used.top : 0), Writer::Put16(dim, any ? used.bottom + 1 : 0);
    Writer::Put16(dim, any ? used.left : 0);
    Writer::Put16(dim, any ? used.right + 1 : 0);
    Writer::Put16(dim, 0);
    w.Record(kDimensions, dim);
    for (const auto& [col, format] : s.ColumnFormats()) {
      std::vector<uint8_t> b;
      Writer::Put16(b, static_cast<uint32_t>(col));
      b.insert(b.end(), format.begin(), format.begin() + static_cast<std::ptrdiff_t>(platform::Utf8CutLength(format, kMaxRecord - 2)));
      w.Record(kColumnFormat, b);
    }
    // Cells row by row, as readers expect them.
    std::map<std::pair<LONG, LONG>, const Cell*> cells;
    // Pairs compare by row first and then by column, so (0, 5) comes before (1, 0).
    s.ForEach([&](LONG r, LONG c, const Cell& cell) { cells[{r, c}] = &cell; });
    for (auto& [place, cell] : cells) {
      auto [row, col] = place;
      std::vector<uint8_t> b = CellHead(row, col);
      switch (cell->kind) {
        // No value record, but a formula or format of the cell is still written below.
        case CellKind::Empty: break;
        case CellKind::Number:
          Writer::PutDouble(b, cell->number);
          w.Record(kNumber, b);
          break;
        case CellKind::Text:
          if (b8) {
            // The key must be cut exactly as in the first pass. A key that is not found would be
            // added with the number 0 and so name the first string.
            Writer::Put32(b, index[cell->text.substr(0, platform::Utf8CutLength(cell->text, 32767 * 3))]);
            w.Record(kLabelSst, b);
          } else {
            // Six bytes of cell head and two of length leave this much for the text.
            size_t n = platform::Utf8CutLength(cell->text, kMaxRecord - 8);
            Writer::Put16(b, static_cast<uint32_t>(n));
            b.insert(b.end(), cell->text.begin(), cell->text.begin() + static_cast<std::ptrdiff_t>(n));
            w.Record(kLabel, b);
          }
          break;
        case CellKind::Boolean:
        case CellKind::Error:
          // One byte of value, then a flag that tells an error code from a truth value.
          b.push_back(static_cast<uint8_t>(cell->number));
          b.push_back(cell->kind == CellKind::Error ? 1 : 0);
          w.Record(kBoolErr, b);
          break;
      }
      // These come after the value record because the reader puts a fresh cell for a value and
      // then fills these fields into it. The other way round, the value would be put without them.
      if (!cell->formula.empty()) w.Record(kCellFormula, CellText(row, col, cell->formula));
      if (!cell->format.empty()) w.Record(kCellFormat, CellText(row, col, cell->format));
    }
    std::vector<uint8_t> win;
    Writer::Put16(win, i == 0 ? 0x06B6 : 0x02B6);  // grid lines, headers, zeros, outline; the first sheet selected
    Writer::Put16(win, 0), Writer::Put16(win, 0);  // first row and column in view
    Writer::Put32(win, 64);                        // automatic grid line colour
    // Ten bytes so far; the newer record has eight more, left zero.
    if (b8) win.resize(18);
    w.Record(kWindow2, win);
    w.Record(kEof, {});
  }
  return w.out;
}

// --- reading -----------------------------------------------------------------------

namespace {

// Points into the stream without copying, so the stream's bytes must outlive it.
struct Record {
  uint16_t id;
  const uint8_t* data;
  size_t size;
};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& d) : d_(d) {}
  // False when the header or the announced data would pass the end; position and record then stay
  // as they were.
  bool Next(Record* r) {
    if (pos_ + 4 > end_) return false;
    uint16_t id = static_cast<uint16_t>(d_[pos_] | d_[pos_ + 1] << 8);
    size_t size = d_[pos_ + 2] | d_[pos_ + 3] << 8;
    if (pos_ + 4 + size > end_) return false;
    *r = Record{id, d_.data() + pos_ + 4, size};
    pos_ += 4 + size;
    return true;
  }
  bool Peek(Record* r) {
    size_t keep = pos_;
    bool ok = Next(r);
    pos_ = keep;
    return ok;
  }
  // Reads from `p` up to `end` only.
  void Seek(size_t p, size_t end) { pos_ = p, end_ = std::min(end, d_.size()); }
  size_t Position() const { return pos_; }

 private:
  const std::vector<uint8_t>& d_;
  size_t pos_ = 0;
  // Set from d_, which therefore has to be declared before it.
  size_t end_ = d_.size();
};

// Reads without a bounds check; callers test the record's size first.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
double F64(const uint8_t* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}

// Packs a number in 32 bits. Bit 1 marks an integer in the upper 30 bits, otherwise they are the
// top of a double; bit 0 divides by 100. 0xC0E7 has both bits set: shifted by two it is 12345, so
// the value is 123.45.
double RkValue(uint32_t rk) {
  double v;
  if (rk & 2) {
    // The shift is done on the signed type so that negative integers keep their sign.
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100 : v;
}

// Texts of the older format: UTF-8 when the stream says so, else the
// Western code page.
std::string OldText(const uint8_t* p, size_t n, bool utf8) {
  if (utf8) return std::string(reinterpret_cast<const char*>(p), n);
  std::u16string u;
  for (size_t i = 0; i < n; ++i) u.push_back(static_cast<char16_t>(platform::Windows1252ToUnicode(p[i])));
  return platform::Utf16ToUtf8(u);
}

// Characters of a newer-format string: one or two bytes each.
bool Chars(const uint8_t*& p, const uint8_t* end, size_t count, bool wide, std::u16string* out) {
  size_t need = count * (wide ? 2 : 1);
  // Checked before anything is added, so a failure leaves both the output and `p` untouched.
  if (static_cast<size_t>(end - p) < need) return false;
  for (size_t i = 0; i < count; ++i) out->push_back(wide ? U16(p + 2 * i) : p[i]);
  p += need;
  return true;
}

// A string of the shared table (or a LABEL's): length, flags, runs and
// extra data skipped. Continues across CONTINUE pieces given in `pieces`.
class PieceReader {
 public:
  // Fill this first, then call Start; after that a caller may move `p` past a fixed head before
  // reading strings.
  std::vector<Record> pieces;
  size_t piece = 0;
  const uint8_t* p = nullptr;
  const uint8_t* end = nullptr;

  void Start() {
    piece = 0;
    p = pieces.empty() ? nullptr : pieces[0].data;
    end = pieces.empty() ? nullptr : pieces[0].data + pieces[0].size;
  }
  bool NextPiece() {
    if (++piece >= pieces.size()) return false;
    p = pieces[piece].data, end = p + pieces[piece].size;
    return true;
  }
  // Steps over used-up pieces, but the n bytes must lie together in one piece; a string's head
  // split between two pieces fails.
  bool Need(size_t n) {
    while (p == end)
      if (!NextPiece()) return false;
    return static_cast<size_t>(end - p) >= n;
  }
  // Unlike Need, this may run across several pieces, empty ones included.
  bool Skip(size_t n) {
    while (n > 0) {
      if (p == end && !NextPiece()) return false;
      size_t k = std::min(n, static_cast<size_t>(end - p));
      p += k, n -= k;
    }
    return true;
  }
  bool String(std::u16string* out) {
    if (!Need(3)) return false;
    size_t count = U16(p);
    uint8_t flags = p[2];
    p += 3;
    size_t runs = 0, ext = 0;
    // Count of formatting runs, four bytes each, stored after the characters.
    if (flags & 0x08) {
      if (!Need(2)) return false;
      runs = U16(p), p += 2;
    }
    if (flags & 0x04) {
      if (!Need(4)) return false;
      ext = U32(p), p += 4;
    }
    bool wide = flags & 0x01;
    while (count > 0) {
      if (p == end) {
        // The characters go on in the next piece, after new flags.
        if (!NextPiece() || p == end) return false;
        wide = *p++ & 0x01;
      }
      // Whole characters only. A single byte left over for a wide character gives 0, and the
      // string fails instead of looping for ever.
      size_t fit = static_cast<size_t>(end - p) / (wide ? 2 : 1);
      size_t k = std::min(count, fit);
      if (k == 0) return false;
      Chars(p, end, k, wide, out);
      count -= k;
    }
    // Passing over the runs and extra data leaves `p` at the head of the next string.
    return Skip(runs * 4) && Skip(ext);
  }
};

}  // namespace

// Damage in the globals is reported before the book is changed. A failure in a later sheet leaves
// the sheets added so far in the book, so the caller should not use it after false.
bool ReadBiff(const std::vector<uint8_t>& data, Book* book, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  Reader rd(data);
  Record r;
  if (!rd.Next(&r) || r.id != kBof || r.size < 4) return fail("The stream is not a workbook.");
  const bool b8 = U16(r.data) == 0x0600;
  if (!b8 && U16(r.data) != 0x0500) return fail("The workbook's format is not known.");
  bool utf8 = false;
  struct SheetEntry {
    uint32_t offset;
    std::string name;
  };
  std::vector<SheetEntry> sheets;
  std::vector<std::u16string> sst;
  bool date1904 = false;
  bool ended = false;
  while (!ended && rd.Next(&r)) {
    switch (r.id) {
      case kEof: ended = true; break;
      case kCodePage:
        if (r.size >= 2) utf8 = U16(r.data) == 65001;
        break;
      case kDateMode:
        if (r.size >= 2) date1904 = U16(r.data) != 0;
        break;
      case kBoundSheet: {
        if (r.size < 8) return fail("A sheet entry is damaged.");
        uint32_t at = U32(r.data);
        uint8_t type = r.data[5];
        size_t n = r.data[6];
        std::string name;
        if (b8) {
          const uint8_t* p = r.data + 8;
          std::u16string u;
          if (!Chars(p, r.data + r.size, n, r.data[7] & 1, &u)) return fail("A sheet name is damaged.");
          name = platform::Utf16ToUtf8(u);
        } else {
          if (7 + n > r.size) return fail("A sheet name is damaged.");
          name = OldText(r.data + 7, n, utf8);
        }
        if (type == 0) sheets.push_back({at, name});  // worksheets only
        break;
      }
      case kSst: {
        PieceReader pr;
        pr.pieces.push_back(r);
        Record c;
        while (rd.Peek(&c) && c.id == kContinue) rd.Next(&c), pr.pieces.push_back(c);
        if (r.size < 8) return fail("The string table is damaged.");
        const uint32_t unique = U32(r.data + 4);
        pr.Start();
        // Past the two counts. The number of strings is not used to reserve memory; one that is
        // too large fails when the pieces run out.
        pr.p += 8;
        for (uint32_t i = 0; i < unique; ++i) {
          std::u16string s;
          if (!pr.String(&s)) return fail("The string table is damaged.");
          sst.push_back(std::move(s));
        }
        break;
      }
      default: break;
    }
  }
  if (!ended) return fail("The workbook ends too early.");
  if (sheets.empty()) return fail("The workbook has no worksheet.");

  // Each sheet's part lies after the globals and ends before the next
  // part begins, so no byte is read twice.
  const size_t globalsEnd = rd.Position();
  // Sorted by offset, while the entries keep the workbook's order. The insert also finds two
  // entries that name the same place.
  std::set<size_t> starts;
  for (const SheetEntry& e : sheets) {
    if (e.offset >= data.size()) return fail("A sheet is missing from the workbook.");
    if (e.offset < globalsEnd || !starts.insert(e.offset).second) return fail("A sheet of the workbook is damaged.");
  }

  book->date1904 = date1904;
  for (const SheetEntry& e : sheets) {
    Sheet* s = book->AddSheet(e.name.empty() ? "Sheet" + std::to_string(book->SheetCount() + 1) : e.name);
    auto next = starts.upper_bound(e.offset);
    // With parts at 500 and 900, the first may be read up to 900 and the second to the end of the
    // data, whichever is listed first.
    rd.Seek(e.offset, next == starts.end() ? data.size() : *next);
    if (!rd.Next(&r) || r.id != kBof) return fail("A sheet of the workbook is damaged.");
    auto put = [&](const uint8_t* p, Cell cell) {
      s->Put(U16(p), U16(p + 2), std::move(cell));
    };
    auto number = [](double v) {
      Cell c;
      c.kind = CellKind::Number;
      c.number = v;
      return c;
    };
    bool sheetEnded = false;
    while (!sheetEnded && rd.Next(&r)) {
      const uint8_t* p = r.data;
      switch (r.id) {
        case kEof: sheetEnded = true; break;
        case kBof: {
          // A part inside the sheet (a chart drawn on it): passed over.
          int depth = 1;
          while (depth > 0 && rd.Next(&r)) depth += r.id == kBof ? 1 : r.id == kEof ? -1 : 0;
          // The loop has consumed the inner part's own EOF, nested ones included, so it is not
          // taken for the end of the sheet.
          if (depth > 0) return fail("A sheet of the workbook ends too early.");
          break;
        }
        case kNumber:
          if (r.size >= 14) put(p, number(F64(p + 6)));
          break;
        case kRk:
          if (r.size >= 10) put(p, number(RkValue(U32(p + 6))));
          break;
        case kMulRk:
          if (r.size >= 6) {
            // Row, first column and last column take six bytes; each cell between them takes six
            // more, a format index and a packed number. A record of 24 bytes holds three cells.
            size_t count = (r.size - 6) / 6;
            for (size_t i = 0; i < count; ++i) {
              Cell c = number(RkValue(U32(p + 4 + i * 6 + 2)));
              s->Put(U16(p), U16(p + 2) + static_cast<LONG>(i), std::move(c));
            }
          }
          break;
        case kLabelSst:
          if (r.size >= 10) {
            uint32_t i = U32(p + 6);
            if (i >= sst.size()) return fail("A text cell names a string the workbook does not hold.");
            Cell c;
            c.kind = CellKind::Text;
            c.text = platform::Utf16ToUtf8(sst[i]);
            // An empty text leaves no cell behind.
            if (!c.text.empty()) put(p, std::move(c));
          }
          break;
        case kLabel:
          if (r.size >= 8) {
            Cell c;
            c.kind = CellKind::Text;
            size_t n = U16(p + 6);
            if (b8) {
              PieceReader pr;
              pr.pieces.push_back(r);
              pr.Start();
              // The string's own length starts at byte 6, right after the cell head, so String
              // reads it again.
              pr.p += 6;
              std::u16string u;
              if (!pr.String(&u)) return fail("A text cell is damaged.");
              c.text = platform::Utf16ToUtf8(u);
            } else {
              if (8 + n > r.size) return fail("A text cell is damaged.");
              c.text = OldText(p + 8, n, utf8);
            }
            if (!c.text.empty()) put(p, std::move(c));
          }
          break;
        case kBoolErr:
          if (r.size >= 8) {
            Cell c;
            c.kind = p[7] ? CellKind::Error : CellKind::Boolean;
            c.number = p[7] ? p[6] : (p[6] != 0);
            // A code without a known error text is replaced by #N/A.
            if (c.kind == CellKind::Error && ErrorText(p[6]).empty()) c.number = kErrNA;
            put(p, std::move(c));
          }
          break;
        case kFormula:
          if (r.size >= 14) {
            // The value the formula had when the workbook was saved.
            Cell c;
            // 0xFFFF in the last two of the eight value bytes means the result is not a number.
            // Byte 6 then gives the kind (0 text, 1 truth value, 2 error) and byte 8 the value.
            if (U16(p + 12) != 0xFFFF) {
              c = number(F64(p + 6));
            } else if (p[6] == 1 || p[6] == 2) {
              c.kind = p[6] == 2 ? CellKind::Error : CellKind::Boolean;
              c.number = p[6] == 2 ? p[8] : (p[8] != 0);
              if (c.kind == CellKind::Error && ErrorText(p[8]).empty()) c.number = kErrNA;
            } else if (p[6] == 0) {
              // The text follows, after the shared or array formula the
              // cell belongs to, if any.
              Record t;
              while (rd.Peek(&t) && (t.id == kSharedFormula || t.id == kArray || t.id == kTable)) rd.Next(&t);
              // Peeked first, so that a record of another kind is left for the sheet's loop.
              // Without a text record the cell keeps its default kind.
              if (rd.Peek(&t) && t.id == kString) {
                rd.Next(&t);
                PieceReader pr;
                pr.pieces.push_back(t);
                pr.Start();
                std::u16string u;
                if (b8) {
                  if (!pr.String(&u)) return fail("A formula's text is damaged.");
                  c.text = platform::Utf16ToUtf8(u);
                } else if (t.size >= 2 && 2u + U16(t.data) <= t.size) {
                  c.text = OldText(t.data + 2, U16(t.data), utf8);
                }
                c.kind = CellKind::Text;
              }
            }
            put(p, std::move(c));
          }
          break;
        case kColumnFormat:
          if (r.size >= 2) s->SetColumnFormat(U16(p), std::string(reinterpret_cast<const char*>(p + 2), r.size - 2));
          break;
        case kCellFormula:
        case kCellFormat:
          if (r.size >= 4) {
            LONG row = U16(p), col = U16(p + 2);
            if (col < kMaxColumns && row < book->MaxRows()) {
              // Changes one field of the cell as it stands, so the value and the other text read
              // before are kept.
              Cell c = s->At(row, col);
              std::string text(reinterpret_cast<const char*>(p + 4), r.size - 4);
              (r.id == kCellFormula ? c.formula : c.format) = text;
              s->Put(row, col, std::move(c));
            }
          }
          break;
        default: break;
      }
    }
    // Reading stops at the next part's start, so a sheet without its own EOF ends here and does
    // not run on into its neighbour.
    if (!sheetEnded) return fail("A sheet of the workbook ends too early.");
  }
  return true;
}

}  // namespace workbook
