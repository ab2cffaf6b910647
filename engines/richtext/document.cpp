/*
 * Stores, measures, cuts and converts rich text held as paragraphs with runs of character formats.
 * Runs name their format by an index that Intern hands out, so equal formats share one table
 * entry. Whole-text positions rest on a cache of paragraph starts, which EnsurePositions brings up
 * to date before Locate, PosOf or Length read it; code that alters paragraphs must invalidate it.
 * Text from outside is decoded to UTF-32 first and then split into paragraphs, and goes out again
 * as UTF-8.
 */
#include "engines/richtext/document.h"

#include <algorithm>
#include <atomic>

#include "platform/core/unicode.h"

// After the platform's headers: glib's TRUE and FALSE follow its constants.
#include <glib.h>

namespace richtext {

// With runs of 3 and 2 characters, column 3 falls in the second run and column 5 gets the format
// of the paragraph mark.
uint32_t Paragraph::FormatAt(size_t col) const {
  size_t at = 0;
  for (const Run& r : runs) {
    if (col < at + r.length) return r.format;
    at += r.length;
  }
  return endFormat;
}

// Null means either a run of plain characters or a column at or past the end.
const Object* Paragraph::ObjectAt(size_t col) const {
  size_t at = 0;
  for (const Run& r : runs) {
    if (col < at + r.length) return r.object.get();
    at += r.length;
  }
  return nullptr;
}

// A document starts with one paragraph and must never be left without: Length and Locate read the
// cached starts without checking for an empty list.
Document::Document() { Clear(); }

namespace {
// Must take in nothing that operator== ignores, or equal formats could land under different hashes
// and be stored twice. Collisions do no harm, as Intern compares the formats themselves.
size_t HashOf(const CharFormat& f) {
  size_t h = std::hash<std::string>()(f.font);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(static_cast<size_t>(f.twips));
  mix(static_cast<size_t>(f.bold) | static_cast<size_t>(f.italic) << 1 | static_cast<size_t>(f.underline) << 2);
  mix(static_cast<size_t>(f.vertical));
  mix(f.color);
  mix(static_cast<size_t>(f.charset));
  return h;
}
}  // namespace

uint32_t Document::Intern(const CharFormat& f) {
  // The table is public and Extract replaces it whole, so a differing size makes the index start
  // over. An equal size counts as in step: formats are to be added, not altered in place.
  if (indexed_ != formats.size()) {
    formatIndex_.clear();
    for (size_t i = 0; i < formats.size(); ++i) formatIndex_.emplace(HashOf(formats[i]), static_cast<uint32_t>(i));
    indexed_ = formats.size();
  }
  size_t h = HashOf(f);
  auto [a, b] = formatIndex_.equal_range(h);
  for (auto it = a; it != b; ++it)
    if (it->second < formats.size() && formats[it->second] == f) return it->second;
  formats.push_back(f);
  formatIndex_.emplace(h, static_cast<uint32_t>(formats.size() - 1));
  indexed_ = formats.size();
  return static_cast<uint32_t>(formats.size() - 1);
}

// The format table stays, so indices held elsewhere, as in undo records, remain valid.
void Document::Clear(const CharFormat& f) {
  paras.clear();
  Paragraph p;
  p.endFormat = Intern(f);
  p.id = NewId();
  paras.push_back(std::move(p));
  validStarts_ = 0;
}

void Document::Changed() {
  // One counter serves all documents, which keeps their version numbers apart; atomic, so that
  // threads with separate documents do not draw the same number.
  static std::atomic<uint64_t> versions{0};
  version_ = ++versions;
}

void Document::EnsurePositions() const {
  size_t from = validStarts_;
  if (from == kStartsValid) {
    if (starts_.size() == paras.size()) return;
    from = 0;  // paragraphs came or went unannounced
  }
  // The paragraphs before the first one changed start where they did.
  from = std::min({from, starts_.size(), paras.size()});
  starts_.resize(paras.size());
  // The extra 1 is the paragraph mark: "ab" and "cde" start at 0 and 3, and the document's length
  // is 6. A paragraph's start depends only on those before it, so the entry before the first
  // changed one can be built upon.
  long at = from == 0 ? 0 : starts_[from - 1] + static_cast<long>(paras[from - 1].text.size()) + 1;
  for (size_t i = from; i < paras.size(); ++i) {
    starts_[i] = at;
    at += static_cast<long>(paras[i].text.size()) + 1;
  }
  validStarts_ = kStartsValid;
}

long Document::Length() const {
  EnsurePositions();
  return starts_.back() + static_cast<long>(paras.back().text.size());
}

long Document::PosOf(size_t para, size_t col) const {
  EnsurePositions();
  if (para >= paras.size()) return Length();
  return starts_[para] + static_cast<long>(std::min(col, paras[para].text.size()));
}

void Document::Locate(long pos, size_t* para, size_t* col) const {
  EnsurePositions();
  if (pos < 0) pos = 0;
  // Finds the first start beyond pos and steps back one. With starts 0 and 3, position 2 is the
  // mark of the first paragraph and 3 is column 0 of the second. The first start is 0 and pos is
  // not negative, so the step back cannot go below 0.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
  size_t i = static_cast<size_t>(it - starts_.begin()) - 1;
  size_t c = static_cast<size_t>(pos - starts_[i]);
  if (c > paras[i].text.size()) c = paras[i].text.size();
  *para = i;
  *col = c;
}

void Document::Append(Paragraph& p, std::u32string_view text, uint32_t format,
                      std::shared_ptr<const Object> object) {
  if (text.empty()) return;
  p.text.append(text);
  // Object runs are never joined, even in the same format, because each object belongs to its own
  // single character.
  if (!object && !p.runs.empty() && p.runs.back().format == format && !p.runs.back().object) {
    p.runs.back().length += static_cast<uint32_t>(text.size());
  } else {
    p.runs.push_back(Run{static_cast<uint32_t>(text.size()), format, std::move(object)});
  }
}

void Document::Normalize(Paragraph& p) {
  // In place: the runs kept are moved to the front.
  size_t kept = 0;
  for (size_t i = 0; i < p.runs.size(); ++i) {
    Run& r = p.runs[i];
    if (r.length == 0) continue;
    if (kept > 0 && !r.object && !p.runs[kept - 1].object && p.runs[kept - 1].format == r.format) {
      p.runs[kept - 1].length += r.length;
    } else {
      // The test avoids moving a run onto itself. Lengths 2, 0 and 3 in one format end up as a
      // single run of 5.
      if (kept != i) p.runs[kept] = std::move(r);
      ++kept;
    }
  }
  p.runs.erase(p.runs.begin() + static_cast<long>(kept), p.runs.end());
}

// The ends are not swapped as in Extract: from after to gives an empty text. Fields add their
// shown result, so the text may be longer or shorter than the span of positions.
std::u32string Document::Text(long from, long to) const {
  std::u32string out;
  size_t p0, c0, p1, c1;
  Locate(from, &p0, &c0);
  Locate(to, &p1, &c1);
  for (size_t p = p0; p <= p1 && p < paras.size(); ++p) {
    const Paragraph& para = paras[p];
    size_t a = p == p0 ? c0 : 0;
    size_t b = p == p1 ? c1 : para.text.size();
    size_t at = 0;
    for (const Run& r : para.runs) {
      size_t ra = std::max(a, at), rb = std::min(b, at + r.length);
      if (ra < rb) {
        if (r.object) {
          if (r.object->field) out += r.object->field->result;
        } else {
          out.append(para.text, ra, rb - ra);
        }
      }
      at += r.length;
    }
    if (p != p1) out += U'\n';
  }
  return out;
}

std::string Document::PlainText() const {
  std::string out;
  for (size_t p = 0; p < paras.size(); ++p) {
    // Each paragraph is fetched without its mark, and the line end is added below, after the last
    // one too. SetPlainText drops that final line end again.
    std::u32string t = Text(PosOf(p, 0), PosOf(p, paras[p].text.size()));
    for (char32_t c : t) {
      if (c == kCellMark) c = U'\t';
      else if (c == kLineBreak) c = U'\n';
      AppendUtf8(out, c);
    }
    out += '\n';
  }
  return out;
}

void Document::SetPlainText(std::string_view text, const CharFormat& f) {
  Clear(f);
  uint32_t fmt = paras[0].endFormat;
  std::u32string all = FromOutsideText(text);
  // A final line end does not open another paragraph.
  if (!all.empty() && all.back() == U'\n') all.pop_back();
  // Together the two tests remove one line end of any form: "a\r\n" gives one paragraph, "a\n\n"
  // gives "a" and an empty one.
  if (!all.empty() && all.back() == U'\r') all.pop_back();
  std::u32string line;
  // Fills the last paragraph and, unless the text is over, opens the next. Empty input therefore
  // leaves the one paragraph Clear made.
  auto flush = [&](bool last) {
    Append(paras.back(), line, fmt);
    line.clear();
    if (!last) {
      Paragraph p;
      p.endFormat = fmt;
      p.id = NewId();
      paras.push_back(std::move(p));
    }
  };
  for (size_t i = 0; i < all.size(); ++i) {
    char32_t c = all[i];
    if (c == U'\r' || c == U'\n') {
      if (c == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n') ++i;
      flush(false);
    } else if (c < 0x20 && c != U'\t') {
      continue;  // other control characters have no place in the text
    } else {
      line += c;
    }
  }
  flush(true);
  validStarts_ = 0;
}

Document Extract(const Document& doc, long from, long to) {
  Document out;
  out.formats = doc.formats;
  out.page = doc.page;
  out.defaultTab = doc.defaultTab;
  // Drops the paragraph the constructor made; the loop adds at least one, since the ends are in
  // order by then.
  out.paras.clear();
  if (from > to) std::swap(from, to);
  size_t p0, c0, p1, c1;
  doc.Locate(from, &p0, &c0);
  doc.Locate(to, &p1, &c1);
  for (size_t p = p0; p <= p1; ++p) {
    const Paragraph& src = doc.paras[p];
    size_t a = p == p0 ? c0 : 0;
    size_t b = p == p1 ? c1 : src.text.size();
    Paragraph dst;
    dst.format = src.format;
    dst.endFormat = src.FormatAt(b);
    // A paragraph cut before its end takes the format of the character at the cut for its mark;
    // otherwise the real mark's format is kept.
    if (p != p1 || b == src.text.size()) dst.endFormat = src.endFormat;
    bool whole = a == 0 && b == src.text.size();
    if (whole) dst.row = src.row;
    size_t at = 0;
    for (const Run& r : src.runs) {
      size_t ra = std::max(a, at), rb = std::min(b, at + r.length);
      if (ra < rb) {
        std::u32string piece = src.text.substr(ra, rb - ra);
        if (!whole)
          for (char32_t& c : piece)
            if (c == kCellMark) c = U'\t';
        Document::Append(dst, piece, r.format, r.object);
      }
      at += r.length;
    }
    dst.id = out.NewId();
    out.paras.push_back(std::move(dst));
  }
  out.InvalidatePositions();
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Surrogates and values past the Unicode range have no UTF-8 form and are written as U+FFFD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC, for example, becomes E2 82 AC: 4 bits, then 6, then 6.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ToUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

std::u32string FromUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The count of continuation bytes, read from the lead byte's high bits; -1 for a byte that
    // cannot begin a character.
    int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) {
      if (n == 0) {
        out += b;
        ++i;
        continue;
      }
      out += 0xFFFD;
      ++i;
      continue;
    }
    char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      unsigned char cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (cb & 0x3F);
    }
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms are refused: C0 80 decodes to 0, below the minimum of 0x80 for two bytes.
    // Only the lead byte is skipped, so E2 41 gives U+FFFD and then "A", not losing the letter.
    if (!ok || c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += 0xFFFD;
      ++i;
      continue;
    }
    out += c;
    i += n + 1;
  }
  return out;
}

char32_t FromWindows1252(unsigned char b) {
  // The bytes the code page leaves unused are no characters here.
  const char32_t c = platform::Windows1252ToUnicode(b);
  return c >= 0x80 && c < 0xA0 ? 0xFFFD : c;
}

std::u32string FromOutsideText(std::string_view bytes) {
  // The mark goes before the encoding is tested, so it never reaches the text in either case.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (platform::IsUtf8(bytes)) return FromUtf8(bytes);
  std::u32string text;
  text.reserve(bytes.size());
  for (char b : bytes) text += FromWindows1252(static_cast<unsigned char>(b));
  return text;
}

// Maps one character to exactly one, so positions found in folded text hold in the original.
char32_t FoldCase(char32_t c) { return static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(c))); }

}  // namespace richtext
