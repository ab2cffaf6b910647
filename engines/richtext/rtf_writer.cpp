// The RTF writer.
#include <cstdio>
#include <map>

#include "engines/richtext/rtf.h"

namespace richtext {
namespace {

// Turns a Document into RTF text. Write builds the body first, and while CharProps runs for it,
// FontId and ColorId number fonts and colours as they are met. The header is then written from the
// tables they filled, and the body is appended after it. The helpers append to out_ or to a string
// they are given, so Write swaps the body into out_ while a paragraph is written.
class Writer {
 public:
  explicit Writer(const Document& doc) : doc_(doc) {}
  std::string Write();

 private:
  // Held by reference: the document must outlive the writer.
  const Document& doc_;
  // Fonts by name and character set, in the order of first use.
  std::vector<std::pair<std::string, int>> fonts_;
  std::map<std::pair<std::string, int>, int> fontIds_;
  std::vector<COLORREF> colors_;
  std::map<COLORREF, int> colorIds_;
  std::string out_;

  int FontId(const CharFormat& f) {
    auto key = std::make_pair(f.font, f.charset);
    // The size is read before the insertion, so the number is the index that push_back then fills.
    // One name under two character sets gets two entries.
    auto [it, added] = fontIds_.try_emplace(key, static_cast<int>(fonts_.size()));
    if (added) fonts_.push_back(key);
    return it->second;
  }
  int ColorId(COLORREF c) {
    if (c == kAutoColor) return 0;
    // Numbers start at 1 because entry 0 of the colour table is the empty one, the automatic
    // colour.
    auto [it, added] = colorIds_.try_emplace(c, static_cast<int>(colors_.size() + 1));
    if (added) colors_.push_back(c);
    return it->second;
  }
  // Adds no delimiter after the number: what follows must not start with a digit, or it would be
  // read as part of the value.
  void Num(const char* word, long v) {
    out_ += '\\';
    out_ += word;
    out_ += std::to_string(v);
  }
  void CharProps(std::string& o, const CharFormat& f);
  void ParaProps(const Paragraph& p);
  void Escaped(std::string& o, char32_t c);
  void WritePicture(std::string& o, const richtext::Picture& pic);
};

// Writes only the attributes that are set, so callers put \plain first to clear the rest.
void Writer::CharProps(std::string& o, const CharFormat& f) {
  o += "\\f" + std::to_string(FontId(f));
  // Twips to half points, rounded: 240 gives 24 (12 points), 245 gives 25.
  o += "\\fs" + std::to_string((f.twips + 5) / 10);
  if (f.bold) o += "\\b";
  if (f.italic) o += "\\i";
  if (f.underline) o += "\\ul";
  if (f.vertical == VerticalPos::Super) o += "\\super";
  if (f.vertical == VerticalPos::Sub) o += "\\sub";
  if (f.color != kAutoColor) o += "\\cf" + std::to_string(ColorId(f.color));
}

void Writer::ParaProps(const Paragraph& p) {
  const ParaFormat& f = p.format;
  if (p.row) {
    const TableRow& r = *p.row;
    out_ += "\\trowd";
    Num("trgaph", r.gap);
    Num("trleft", r.left);
    for (int x : r.cellRight) {
      // Border words apply to the cell that the next \cellx closes, so they come before it.
      if (r.borders) out_ += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
      Num("cellx", x);
    }
    out_ += '\n';
  }
  // Resets the paragraph to its defaults, which is why zero values can be left out below. \intbl
  // has to follow it, or it would be cleared.
  out_ += "\\pard";
  if (p.row) out_ += "\\intbl";
  switch (f.align) {
    case Align::Left: break;
    case Align::Center: out_ += "\\qc"; break;
    case Align::Right: out_ += "\\qr"; break;
    case Align::Justify: out_ += "\\qj"; break;
  }
  if (f.left) Num("li", f.left);
  if (f.right) Num("ri", f.right);
  if (f.first) Num("fi", f.first);
  if (f.before) Num("sb", f.before);
  if (f.after) Num("sa", f.after);
  if (f.lineSpacing) {
    Num("sl", f.lineSpacing);
    Num("slmult", f.lineMultiple ? 1 : 0);
  }
  for (const TabStop& t : f.tabs) {
    // The kind applies to the next \tx, so it is written first; a left tab needs no word.
    if (t.kind == TabKind::Right) out_ += "\\tqr";
    if (t.kind == TabKind::Center) out_ += "\\tqc";
    if (t.kind == TabKind::Decimal) out_ += "\\tqdec";
    Num("tx", t.pos);
  }
}

void Writer::Escaped(std::string& o, char32_t c) {
  switch (c) {
    case U'\\': o += "\\\\"; return;
    case U'{': o += "\\{"; return;
    case U'}': o += "\\}"; return;
    // The space ends the control word and is swallowed by the reader; without it, following
    // letters would join the word.
    case U'\t': o += "\\tab "; return;
    case kLineBreak: o += "\\line "; return;
    case kCellMark: o += "\\cell "; return;
    case 0x00A0: o += "\\~"; return;
    default: break;
  }
  if (c >= 0x20 && c < 0x80) {
    o += static_cast<char>(c);
    return;
  }
  // Tabs, line breaks and cell marks have returned above; other control characters are dropped.
  if (c < 0x20) return;
  AppendRtfUnicode(o, c);
}

void Writer::WritePicture(std::string& o, const richtext::Picture& pic) {
  o += "{\\pict";
  switch (pic.kind) {
    case Picture::Kind::Png: o += "\\pngblip"; break;
    case Picture::Kind::Jpeg: o += "\\jpegblip"; break;
    case Picture::Kind::Emf: o += "\\emfblip"; break;
    case Picture::Kind::Wmf: o += "\\wmetafile" + std::to_string(pic.mapMode); break;
    case Picture::Kind::Other: o += "\\dibitmap0"; break;
  }
  o += "\\picw" + std::to_string(pic.nativeW) + "\\pich" + std::to_string(pic.nativeH);
  o += "\\picwgoal" + std::to_string(pic.width) + "\\pichgoal" + std::to_string(pic.height);
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < pic.data.size(); ++i) {
    // Breaks the line every 64 bytes (128 digits). The break at i = 0 also keeps the first hex
    // digits from running into the \pichgoal number.
    if (i % 64 == 0) o += '\n';
    unsigned char b = static_cast<unsigned char>(pic.data[i]);
    o += kHex[b >> 4];
    o += kHex[b & 15];
  }
  o += "}";
}

std::string Writer::Write() {
  // The body first: it decides which fonts and colours the tables hold.
  std::string body;
  // Makes the first paragraph's mark font number 0, the one \deff0 names, and gives an empty
  // document a font too.
  FontId(doc_.Format(doc_.paras.empty() ? 0 : doc_.paras[0].endFormat));
  for (const Paragraph& p : doc_.paras) {
    std::swap(out_, body);
    ParaProps(p);
    out_ += "\\plain";
    CharProps(out_, doc_.Format(p.endFormat));
    out_ += ' ';
    size_t at = 0;
    for (const richtext::Run& r : p.runs) {
      // Each run states its whole format: nothing is taken from the mark's.
      out_ += "{\\plain";
      CharProps(out_, doc_.Format(r.format));
      out_ += ' ';
      if (r.object && r.object->picture) {
        WritePicture(out_, *r.object->picture);
      } else if (r.object && r.object->field) {
        const Field& f = *r.object->field;
        out_ += "{\\field{\\*\\fldinst ";
        for (char32_t c : FromUtf8(f.instruction)) Escaped(out_, c);
        out_ += "}{\\fldrslt ";
        for (char32_t c : f.result) Escaped(out_, c);
        out_ += "}}";
      } else {
        for (size_t i = at; i < at + r.length; ++i) Escaped(out_, p.text[i]);
      }
      out_ += '}';
      // Advances past object runs as well, whose text is not written, so later runs stay aligned
      // with p.text.
      at += r.length;
    }
    // Cell marks in the text close the earlier cells; the last one is closed here, with the row.
    out_ += p.row ? "\\cell\\row\n" : "\\par\n";
    std::swap(out_, body);
  }

  out_ = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0";
  Num("deftab", doc_.defaultTab);
  out_ += "\n{\\fonttbl";
  for (size_t i = 0; i < fonts_.size(); ++i) {
    out_ += "{\\f" + std::to_string(i) + "\\fnil\\fcharset" + std::to_string(fonts_[i].second) + " ";
    for (char32_t c : FromUtf8(fonts_[i].first)) {
      // A semicolon would end the font's entry early.
      if (c == U';') continue;
      Escaped(out_, c);
    }
    out_ += ";}";
  }
  out_ += "}\n{\\colortbl;";
  for (COLORREF c : colors_)
    out_ += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) + "\\blue" +
            std::to_string(GetBValue(c)) + ";";
  out_ += "}\n";
  const PageSetup& pg = doc_.page;
  Num("paperw", pg.paperW);
  Num("paperh", pg.paperH);
  Num("margl", pg.marginL);
  Num("margr", pg.marginR);
  Num("margt", pg.marginT);
  Num("margb", pg.marginB);
  if (pg.landscape) out_ += "\\landscape";
  out_ += '\n';
  out_ += body;
  out_ += "}";
  return out_;
}

}  // namespace

void AppendRtfUnicode(std::string& out, char32_t c) {
  auto unit = [&out](long u) { out += "\\u" + std::to_string(u >= 0x8000 ? u - 65536 : u) + "?"; };
  if (c > 0xFFFF) {
    const char32_t v = c - 0x10000;
    unit(0xD800 + (v >> 10));
    unit(0xDC00 + (v & 0x3FF));
  } else {
    unit(static_cast<long>(c));
  }
}

std::string WriteRtf(const Document& doc) { return Writer(doc).Write(); }

std::string WriteRtf(const Document& doc, long from, long to) {
  Document part = Extract(doc, from, to);
  return Writer(part).Write();
}

}  // namespace richtext
