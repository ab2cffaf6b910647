// The RTF reader: a tokenizer and a stack of group states.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "engines/richtext/rtf.h"

namespace richtext {
namespace {

// Largest magnitude of a length in twips (22 inches) and of a font size.
constexpr long kMaxTwips = 31680;
// A half point is 10 twips, so the largest \fs gives 32760 twips, which still fits a signed 16-bit
// number.
constexpr long kMaxHalfPoints = 3276;

long Clamp(long v, long lo, long hi) { return v < lo ? lo : v > hi ? hi : v; }

// Where the characters of the current group go; Text() switches on it. A group inherits the value
// from the one around it, so whatever is nested in a skipped destination is skipped as well.
enum class Dest : uint8_t {
  Text,        // document text
  Skip,        // ignored destination
  FontTable,
  ColorTable,
  Pict,
  FieldInst,
  FieldResult, // result of a date field: collected, shown as the field
};

// What a group that opened something must finish when it closes.
enum class Owner : uint8_t { None, Font, Pict, Field };

// Everything a closing brace undoes. OpenGroup copies the whole state onto the stack and
// CloseGroup copies it back, so a format change inside a group ends with it.
struct State {
  Dest dest = Dest::Text;
  Owner owner = Owner::None;
  CharFormat cf;
  long fmt = -1;  // interned index of cf, -1 when stale
  int uc = 1;
  int fontId = -1;  // RTF font number of cf
  bool fontNamed = false;  // cf's font was named by \f, not taken as the default
};

// Code pages whose characters take more than one byte.
bool IsMultiByte(int cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 65001; }

// Code pages through iconv; 1252 and Latin-1 by table.
class CodePages {
 public:
  // Failed opens stay in the map as -1 and must not be passed to iconv_close.
  ~CodePages() {
    for (auto& [cp, cd] : open_)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  // Turns one byte of a single-byte code page into a character. A page iconv does not know is read
  // as 1252, which goes by table, so the call to itself ends there. A byte the page does not
  // define stays U+FFFD.
  char32_t Decode(int cp, unsigned char b) {
    if (b < 0x80) return b;
    if (cp == 1252 || cp == 0) return FromWindows1252(b);
    if (cp == 28591 || cp == 42) return b;  // Latin-1; the symbol set keeps its bytes
    iconv_t cd = Open(cp);
    if (cd == reinterpret_cast<iconv_t>(-1)) return Decode(1252, b);
    char32_t c = 0xFFFD;
    std::string one(1, static_cast<char>(b));
    Convert(cd, one, &c);
    return c;
  }

  // The bytes of one character of a multi-byte code page: false while they
  // are the start of a character still, else true with the character (or
  // U+FFFD when they make none).
  bool DecodeMulti(int cp, const std::string& bytes, char32_t* c) {
    iconv_t cd = Open(cp);
    *c = 0xFFFD;
    // Without a converter each byte counts as complete, so the caller does not go on collecting
    // bytes for good.
    if (cd == reinterpret_cast<iconv_t>(-1)) return true;
    // An unfinished character is waited for up to four bytes, the longest these code pages use;
    // after that it counts as complete and stays U+FFFD.
    return !Convert(cd, bytes, c) ? bytes.size() >= 4 : true;
  }
  // Whether a byte can start a character of a multi-byte code page.
  bool Starts(int cp, unsigned char b) {
    // Either the byte is a lead byte (more is needed) or it is a whole character by itself. A
    // UTF-8 trail byte such as 0x80 is neither.
    char32_t c;
    return !DecodeMulti(cp, std::string(1, static_cast<char>(b)), &c) || c != 0xFFFD;
  }

 private:
  // Opens each code page once and keeps the result, a failure included, so an unknown page is not
  // tried again for each byte.
  iconv_t Open(int cp) {
    auto it = open_.find(cp);
    if (it == open_.end()) {
      std::string name = cp == 65001 ? "UTF-8" : cp == 10000 ? "MACINTOSH" : "CP" + std::to_string(cp);
      // UTF-32LE names its byte order, so no byte order mark comes out and Convert can copy the
      // four bytes straight into an integer on a little-endian machine.
      it = open_.emplace(cp, iconv_open("UTF-32LE", name.c_str())).first;
    }
    return it->second;
  }
  // Converts the bytes of one character; false when they end too soon.
  static bool Convert(iconv_t cd, const std::string& bytes, char32_t* c) {
    std::string in = bytes;
    char out[8];
    char* ip = in.data();
    char* op = out;
    size_t il = in.size(), ol = sizeof out;
    // Puts the descriptor back into its initial state; it is shared by all conversions of the
    // page, and an earlier one may have stopped halfway.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
      // EINVAL is iconv's answer for input that ends inside a character; other errors mean the
      // bytes can never make one.
      if (errno == EINVAL) return false;
      *c = 0xFFFD;
      return true;
    }
    uint32_t v = 0xFFFD;
    // Accepts exactly one character: four of the eight output bytes used and no input left over.
    // Anything else stays U+FFFD.
    if (ol == sizeof out - 4 && il == 0) std::memcpy(&v, out, 4);
    *c = v;
    return true;
  }

  std::map<int, iconv_t> open_;
};

// Maps a Windows character set number to its code page. 0 means no page of its own, and
// CurrentCodePage then takes the document's.
int CodePageOfCharset(int charset) {
  switch (charset) {
    case 0: return 1252;
    case 2: return 42;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

// The character set stays 0 (Western) for a font without \fcharset, so its text follows the
// document's code page.
struct FontEntry {
  std::string name;
  int charset = 0;
};

// Reads one document, once. Run splits the input into braces, control words, symbols and bytes;
// Byte decodes bytes to characters, and Text sends each character to the destination of the
// current group. The input and the document are only referred to and must outlive the reader.
class Reader {
 public:
  Reader(std::string_view in, Document& doc, const CharFormat& base) : in_(in), doc_(doc), base_(base) {}

  void Run();
  bool finalMark_ = false;

 private:
  // Input.
  std::string_view in_;
  // The next byte to read. ControlWord moves it too, past the raw data of \bin.
  size_t pos_ = 0;

  Document& doc_;
  CharFormat base_;
  std::vector<State> stack_;
  int flatDepth_ = 0;  // groups opened past kMaxDepth, not stacked
  State st_;

  // Tables.
  std::map<int, FontEntry> fonts_;
  std::vector<COLORREF> colors_;
  int colorR_ = 0, colorG_ = 0, colorB_ = 0;
  // Tells an empty entry from black: ";" alone gives the automatic colour, "\red0\green0\blue0;"
  // gives black.
  bool colorSet_ = false;
  int defaultFont_ = 0;
  int ansiCp_ = 1252;
  CodePages cps_;
  std::string fontName_;

  // Paragraph being read.
  ParaFormat pf_;
  // Set by \intbl, cleared by \pard and \row. While it is set, \par breaks a line within the cell,
  // because a table row is one paragraph.
  bool inTable_ = false;
  // Stays in force after \row, so a following row without a \trowd of its own gets the same cells.
  TableRow rowDef_;
  std::vector<TabStop> pendingTabs_;
  // The kind named by \tqr, \tqc or \tqdec; it holds for the next \tx and then goes back to left.
  TabKind nextTab_ = TabKind::Left;
  bool started_ = false;  // a paragraph of the document has begun

  // Objects.
  std::unique_ptr<Picture> pict_;
  // The first half of a hex pair, kept as its value 0 to 15 and not as the digit.
  std::string hexPending_;
  std::string fieldInst_;
  std::u32string fieldResult_;
  // The format of a date field's mark. -1 means that the field is no date or time field, and
  // FinishField then inserts nothing.
  long fieldFormat_ = -1;
  int skipFallback_ = 0;
  char32_t highSurrogate_ = 0;
  std::string pendingBytes_;  // the start of a character of a multi-byte code page

  // Run adds the first paragraph and EndParagraph a new one after each mark, so there is always
  // one to append to.
  Paragraph& Current() { return doc_.paras.back(); }
  // Interns the format only when text needs it, so a chain such as \b\i\fs20 makes one entry and
  // not three. The index is saved with the group and is valid again after the closing brace.
  uint32_t FormatIndex() {
    if (st_.fmt < 0) st_.fmt = doc_.Intern(st_.cf);
    return static_cast<uint32_t>(st_.fmt);
  }
  void CharFormatChanged() { st_.fmt = -1; }

  void OpenGroup();
  void CloseGroup();
  void ControlWord(std::string_view word, bool hasParam, long param);
  void ControlSymbol(char c);
  void Text(char32_t c);
  // A byte of text in the current code page; one below 0x80 is itself
  // unless it is the trail byte of a character begun.
  void Byte(unsigned char b);
  void FlushBytes();
  // A first half of a \u pair that no second half followed: no character.
  void FlushSurrogate();
  void EndParagraph(bool row);
  void ResetChar();
  void UseFont(State& s, int id);
  void FinishPicture();
  void FinishField();
  int CurrentCodePage() const;
};

// For example, with \ansicpg1251 a font of \fcharset0 is read as 1251 and one of \fcharset161 as
// 1253; inside the font table the first one's name is read as 1252.
int Reader::CurrentCodePage() const {
  auto it = fonts_.find(st_.fontId);
  int cp = it == fonts_.end() ? 0 : CodePageOfCharset(it->second.charset);
  // A font's name is in its own character set; elsewhere a Western font
  // follows the document's code page.
  if (st_.dest != Dest::FontTable && cp == 1252 && ansiCp_ != 1252) return ansiCp_;
  return cp ? cp : ansiCp_;
}

void Reader::ResetChar() {
  // Plain text: no styles, whatever the caller's format has.
  st_.fontNamed = false;
  st_.cf = base_;
  st_.cf.twips = 240;  // RTF's own default size is 12 points
  st_.cf.bold = st_.cf.italic = st_.cf.underline = false;
  st_.cf.vertical = VerticalPos::Baseline;
  st_.cf.color = kAutoColor;
  // Replaces the caller's font only if the font table has a named entry for the default; until
  // then the caller's font stays.
  UseFont(st_, defaultFont_);
  CharFormatChanged();
}

// Records the number even when the font is not known yet and leaves the name alone in that case.
// It does not set fontNamed: only an explicit \f does, and CloseGroup relies on the difference.
void Reader::UseFont(State& s, int id) {
  s.fontId = id;
  auto it = fonts_.find(id);
  if (it != fonts_.end() && !it->second.name.empty()) {
    s.cf.font = it->second.name;
    s.cf.charset = it->second.charset;
  }
  s.fmt = -1;
}

void Reader::OpenGroup() {
  // Braces past the limit are only counted, and CloseGroup takes them off the count first, so the
  // stacked groups still match their own braces. A format set in such a group lasts beyond its
  // end.
  if (stack_.size() >= kMaxDepth) {
    ++flatDepth_;
    return;
  }
  stack_.push_back(st_);
  // All but the ownership is inherited. Otherwise the first brace closed inside a \field or \pict
  // group would finish the object too early.
  st_.owner = Owner::None;
}

void Reader::CloseGroup() {
  if (flatDepth_ > 0) {
    --flatDepth_;
    return;
  }
  if (stack_.empty()) return;  // an extra closing brace: ignore it
  // Comes before the state is restored, so that a character cut short by the brace still goes to
  // the destination of the closing group.
  FlushBytes();
  Owner owner = st_.owner;
  Dest dest = st_.dest;
  if (owner == Owner::Font && dest == Dest::FontTable && !fontName_.empty()) {
    // A font entry whose name lacks the closing ";".
    fonts_[st_.fontId].name = fontName_;
    fontName_.clear();
  }
  st_ = stack_.back();
  stack_.pop_back();
  skipFallback_ = 0;
  if (owner == Owner::Font && dest == Dest::FontTable) {
    // The fonts are known now: text that names none is in the default one.
    if (!st_.fontNamed) UseFont(st_, defaultFont_);
    // The enclosing groups were saved before the fonts were known; without this their closing
    // braces would bring back the old font.
    for (State& s : stack_)
      if (!s.fontNamed) UseFont(s, defaultFont_);
  }
  // Runs after the outer state is back, so the picture takes the format of the text around it and
  // is dropped when the outer group is not document text.
  if (owner == Owner::Pict) FinishPicture();
  if (owner == Owner::Field) FinishField();
}

void Reader::FinishPicture() {
  if (!pict_) return;
  // Taken out of pict_ first, so none is left pending whichever way the function returns.
  std::unique_ptr<Picture> p = std::move(pict_);
  if (p->data.empty() || st_.dest != Dest::Text) return;
  // A PNG must at least hold its header; anything shorter is a truncated picture.
  if (p->kind == Picture::Kind::Png) {
    static const char kSig[] = "\x89PNG\r\n\x1a\n";
    // 33 bytes are the 8-byte signature and the 25-byte IHDR chunk. The check also keeps the reads
    // below, up to byte 23, inside the data.
    if (p->data.size() < 33 || p->data.compare(0, 8, kSig, 8) != 0) return;
    if (p->nativeW <= 0 || p->nativeH <= 0) {
      auto be = [&](size_t at) {
        return (static_cast<long>(static_cast<unsigned char>(p->data[at])) << 24) |
               (static_cast<unsigned char>(p->data[at + 1]) << 16) |
               (static_cast<unsigned char>(p->data[at + 2]) << 8) | static_cast<unsigned char>(p->data[at + 3]);
      };
      // IHDR holds the width at byte 16 and the height at byte 20, both big-endian. The limit
      // keeps the products with 15 below from overflowing.
      p->nativeW = static_cast<int>(Clamp(be(16), 0, 100000));
      p->nativeH = static_cast<int>(Clamp(be(20), 0, 100000));
    }
  }
  // One missing goal is enough to work out both again, which keeps the proportions. A bitmap of
  // 100 pixels becomes 1500 twips (96 to the inch); a metafile width of 2540 becomes 1440.
  if (p->width <= 0 || p->height <= 0) {
    bool metafile = p->kind == Picture::Kind::Wmf || p->kind == Picture::Kind::Emf;
    // Metafile sizes are in hundredths of a millimetre, bitmaps in pixels.
    long w = metafile ? p->nativeW * 1440L / 2540 : p->nativeW * 15L;
    long h = metafile ? p->nativeH * 1440L / 2540 : p->nativeH * 15L;
    // The lower bound, one pixel, gives a picture that names no size at all a place in the text.
    p->width = static_cast<int>(Clamp(w, 15, kMaxTwips));
    p->height = static_cast<int>(Clamp(h, 15, kMaxTwips));
  }
  auto obj = std::make_shared<Object>();
  obj->picture = std::shared_ptr<const Picture>(std::move(p));
  started_ = true;
  // The picture stands in the text as a single mark character that carries the object.
  Document::Append(Current(), std::u32string(1, kObjectMark), FormatIndex(), std::move(obj));
}

void Reader::FinishField() {
  // The result of any other field has already gone into the document as ordinary text, so only the
  // instruction is left to clear.
  if (fieldFormat_ < 0) {
    fieldInst_.clear();
    return;
  }
  auto f = std::make_shared<Field>();
  f->instruction = fieldInst_;
  // The picture of DATE \@ "..." (or TIME).
  size_t at = fieldInst_.find("\\@");
  if (at != std::string::npos) {
    // For example, DATE \@ "dd.MM.yyyy" gives dd.MM.yyyy. If either quote is missing, the picture
    // stays unset.
    size_t q = fieldInst_.find('"', at);
    size_t e = q == std::string::npos ? q : fieldInst_.find('"', q + 1);
    if (e != std::string::npos) f->picture = fieldInst_.substr(q + 1, e - q - 1);
  }
  f->result = fieldResult_;
  auto obj = std::make_shared<Object>();
  obj->field = std::move(f);
  started_ = true;
  Document::Append(Current(), std::u32string(1, kObjectMark), static_cast<uint32_t>(fieldFormat_), std::move(obj));
  fieldInst_.clear();
  fieldResult_.clear();
  fieldFormat_ = -1;
}

void Reader::EndParagraph(bool row) {
  // Characters still incomplete belong to the paragraph that ends here, so they are flushed before
  // it is closed.
  FlushBytes();
  FlushSurrogate();
  Paragraph& p = Current();
  if (row) {
    if (!p.text.empty() && p.text.back() == kCellMark) {
      // \cell ends a cell, but the model's marks stand between cells: "a\cell b\cell\row" is kept
      // as a, mark, b. The last run is shortened along with the text so that the run lengths still
      // add up to it.
      p.text.pop_back();
      if (!p.runs.empty() && --p.runs.back().length == 0) p.runs.pop_back();
    }
    // A copy, so that later \trowd and \cellx words do not change rows already read.
    auto r = std::make_shared<TableRow>(rowDef_);
    p.row = std::move(r);
  }
  // pf_ is not reset: as in RTF, the next paragraph has the same format until \pard.
  p.format = pf_;
  p.endFormat = FormatIndex();
  Document::Normalize(p);
  Paragraph next;
  next.endFormat = p.endFormat;
  next.id = doc_.NewId();
  // Adding a paragraph may move the others, so p must not be used after this.
  doc_.paras.push_back(std::move(next));
}

void Reader::Text(char32_t c) {
  FlushBytes();
  if (skipFallback_ > 0) {
    --skipFallback_;
    return;
  }
  FlushSurrogate();
  switch (st_.dest) {
    case Dest::Text:
      if (c < 0x20 && c != U'\t' && c != kCellMark) return;
      started_ = true;
      Document::Append(Current(), std::u32string_view(&c, 1), FormatIndex());
      return;
    case Dest::FieldResult:
      if (c >= 0x20 || c == U'\t') fieldResult_ += c;
      return;
    case Dest::FieldInst:
      // An instruction stops growing at about 1024 bytes; the rest is dropped.
      if (c >= 0x20 && fieldInst_.size() < 1024) AppendUtf8(fieldInst_, c);
      return;
    case Dest::FontTable:
      if (c == U';') {
        fonts_[st_.fontId].name = fontName_;
        fontName_.clear();
      } else if (c >= 0x20 && fontName_.size() < 64) {
        AppendUtf8(fontName_, c);
      }
      return;
    case Dest::ColorTable:
      if (c == U';') {
        colors_.push_back(colorSet_ ? RGB(colorR_, colorG_, colorB_) : kAutoColor);
        colorR_ = colorG_ = colorB_ = 0;
        colorSet_ = false;
      }
      return;
    case Dest::Pict: {
      // Anything but a hex digit, such as a space, gives -1 and is passed over. "4d" gives 4 * 16
      // + 13 = 77; a single digit left at the end is never added.
      int v = c >= U'0' && c <= U'9' ? c - U'0' : c >= U'a' && c <= U'f' ? c - U'a' + 10 : c >= U'A' && c <= U'F' ? c - U'A' + 10 : -1;
      if (v < 0 || !pict_) return;
      hexPending_ += static_cast<char>(v);
      if (hexPending_.size() == 2) {
        pict_->data += static_cast<char>(hexPending_[0] * 16 + hexPending_[1]);
        hexPending_.clear();
      }
      return;
    }
    case Dest::Skip:
      return;
  }
}

void Reader::Byte(unsigned char b) {
  // In code pages such as 932 the second byte of a character can be below 0x80, so plain bytes go
  // straight through only while nothing is pending.
  if (b < 0x80 && pendingBytes_.empty()) return Text(b);
  if (st_.dest == Dest::Pict) {
    Text(b);
    return;
  }
  int cp = CurrentCodePage();
  if (!IsMultiByte(cp)) {
    Text(cps_.Decode(cp, b));
    return;
  }
  if (pendingBytes_.empty() && skipFallback_ > 0) {
    --skipFallback_;
    return;
  }
  pendingBytes_ += static_cast<char>(b);
  char32_t c;
  if (!cps_.DecodeMulti(cp, pendingBytes_, &c)) return;
  // A lead byte followed by a space, say, gives U+FFFD and then the space. The call to itself ends
  // at once, because the buffer then holds one byte.
  if (c == 0xFFFD && pendingBytes_.size() > 1 && cps_.Starts(cp, b)) {
    // A character cut short: the byte that broke it begins the next.
    pendingBytes_.clear();
    Text(0xFFFD);
    Byte(b);
    return;
  }
  // The buffer has to be empty before Text runs, as Text turns leftover bytes into U+FFFD.
  pendingBytes_.clear();
  Text(c);
}

void Reader::FlushSurrogate() {
  if (!highSurrogate_) return;
  // Cleared before the call, because Text comes back here.
  highSurrogate_ = 0;
  Text(0xFFFD);
}

void Reader::FlushBytes() {
  if (pendingBytes_.empty()) return;
  // Cleared before the call, because Text calls this function first.
  pendingBytes_.clear();
  Text(0xFFFD);
}

void Reader::ControlSymbol(char c) {
  switch (c) {
    // Sent through Byte and not Text, since an escaped "\" or brace can be the second byte of a
    // character: in code page 932, 0x83 0x5C is one katakana.
    case '\\': case '{': case '}': Byte(static_cast<unsigned char>(c)); break;
    case '~': Text(0x00A0); break;
    case '_': Text(0x2011); break;
    case '-': if (skipFallback_ > 0) --skipFallback_; break;  // optional hyphen
    case '*':
      // An ignorable destination: skipped unless the next word is one we know.
      {
        // Only looks ahead; pos_ stays, so the main loop still reads the word itself.
        size_t p = pos_;
        while (p < in_.size() && (in_[p] == '\r' || in_[p] == '\n')) ++p;
        std::string word;
        if (p < in_.size() && in_[p] == '\\') {
          ++p;
          while (p < in_.size() && std::isalpha(static_cast<unsigned char>(in_[p])) && word.size() < 32) word += in_[p++];
        }
        // shppict and fldinst are read. panose and falt pass here but are skipped by the list in
        // ControlWord.
        if (word != "shppict" && word != "fldinst" && word != "panose" && word != "falt")
          st_.dest = Dest::Skip;
      }
      break;
    case '\n': case '\r': EndParagraph(false); break;  // "\" then a line end is \par
    case '\t': Text(U'\t'); break;
    default: break;
  }
}

// Handles one word by trying groups of names in turn; one that matches none has no effect. n is 0
// when the word has no number. Picture, colour table and field instruction return early, so format
// words inside them do not touch the text.
void Reader::ControlWord(std::string_view w, bool hasParam, long n) {
  // Destinations first: they change what the group's text means.
  static const char* const kSkipped[] = {"stylesheet", "info", "header", "footer", "headerl", "headerr",
                                         "headerf", "footerl", "footerr", "footerf", "footnote", "listtable",
                                         "listoverridetable", "pntext", "listtext", "pn", "revtbl", "rsidtbl",
                                         "xmlnstbl", "filetbl", "object", "nonshppict", "generator", "bkmkstart",
                                         "bkmkend", "template", "userprops", "docvar", "latentstyles",
                                         "themedata", "colorschememapping", "datastore", "fldtype", "shp",
                                         "shpinst", "shptxt", "annotation", "atnid", "atnauthor", "xe", "tc",
                                         "mmathPr", "pgdsctbl", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc",
                                         "blipuid", "panose", "falt", "fchars", "lchars", "wgrffmtfilter",
                                         "pgptbl", "protusertbl", "background"};
  if (st_.dest == Dest::Skip) return;
  for (const char* s : kSkipped)
    if (w == s) {
      // Marks the current group only; groups inside inherit it, and the closing brace brings back
      // the outer destination.
      st_.dest = Dest::Skip;
      return;
    }
  if (st_.dest == Dest::Pict) {
    if (!pict_) return;
    if (w == "bin" && hasParam && n > 0) {
      // pos_ is already past the space that ends the word. The length is cut to what the input
      // still has, and the raw bytes are jumped so that braces among them are not taken for
      // groups.
      size_t len = std::min<size_t>(static_cast<size_t>(n), in_.size() - pos_);
      pict_->data.append(in_.substr(pos_, len));
      pos_ += len;
    }
    else if (w == "pngblip") pict_->kind = Picture::Kind::Png;
    else if (w == "jpegblip") pict_->kind = Picture::Kind::Jpeg;
    else if (w == "emfblip") pict_->kind = Picture::Kind::Emf;
    else if (w == "wmetafile") { pict_->kind = Picture::Kind::Wmf; pict_->mapMode = static_cast<int>(Clamp(n, 1, 8)); }
    else if (w == "dibitmap" || w == "wbitmap" || w == "macpict" || w == "pmmetafile") pict_->kind = Picture::Kind::Other;
    else if (w == "picw") pict_->nativeW = static_cast<int>(Clamp(n, 0, 100000));
    else if (w == "pich") pict_->nativeH = static_cast<int>(Clamp(n, 0, 100000));
    else if (w == "picwgoal") pict_->width = static_cast<int>(Clamp(n, 0, kMaxTwips));
    else if (w == "pichgoal") pict_->height = static_cast<int>(Clamp(n, 0, kMaxTwips));
    return;
  }
  if (w == "bin") {  // binary data outside a picture: skipped
    if (hasParam && n > 0) pos_ += std::min<size_t>(static_cast<size_t>(n), in_.size() - pos_);
    return;
  }
  if (st_.dest == Dest::FontTable) {
    // Starts an entry: the entry exists from here on, so that \fcharset can fill it before the
    // name arrives.
    if (w == "f") { st_.fontId = static_cast<int>(n); fontName_.clear(); fonts_[st_.fontId]; }
    else if (w == "fcharset") fonts_[st_.fontId].charset = static_cast<int>(Clamp(n, 0, 255));
    if (w != "u") return;  // \u below, as in text
  }
  if (st_.dest == Dest::ColorTable) {
    if (w == "red") { colorR_ = static_cast<int>(Clamp(n, 0, 255)); colorSet_ = true; }
    else if (w == "green") { colorG_ = static_cast<int>(Clamp(n, 0, 255)); colorSet_ = true; }
    else if (w == "blue") { colorB_ = static_cast<int>(Clamp(n, 0, 255)); colorSet_ = true; }
    return;
  }
  // A field's instruction takes characters (\u below) and nothing else.
  if (st_.dest == Dest::FieldInst && w != "u") return;

  if (w == "fonttbl") { st_.dest = Dest::FontTable; st_.owner = Owner::Font; return; }
  if (w == "colortbl") { st_.dest = Dest::ColorTable; colors_.clear(); return; }
  if (w == "pict") {
    st_.dest = Dest::Pict;
    st_.owner = Owner::Pict;
    pict_ = std::make_unique<Picture>();
    pict_->kind = Picture::Kind::Other;
    hexPending_.clear();
    return;
  }
  if (w == "shppict") return;  // the picture inside is read
  if (w == "field") { st_.owner = Owner::Field; fieldInst_.clear(); fieldResult_.clear(); fieldFormat_ = -1; return; }
  if (w == "fldinst") { st_.dest = Dest::FieldInst; return; }
  if (w == "fldrslt") {
    // Date and time fields stay fields; any other shows its result as text.
    std::string inst = fieldInst_;
    // Instructions commonly begin with a space, as in " DATE ...", and the comparison below looks
    // at the very start.
    size_t a = inst.find_first_not_of(" \t\r\n");
    inst = a == std::string::npos ? "" : inst.substr(a);
    if (inst.rfind("DATE", 0) == 0 || inst.rfind("TIME", 0) == 0) {
      st_.dest = Dest::FieldResult;
      fieldFormat_ = FormatIndex();
    }
    return;
  }

  // Document.
  if (w == "ansicpg") { if (n > 0) ansiCp_ = static_cast<int>(n); return; }
  if (w == "mac") { ansiCp_ = 10000; return; }
  if (w == "pc") { ansiCp_ = 437; return; }
  if (w == "pca") { ansiCp_ = 850; return; }
  // Only recorded here, because \deff stands before the font table; CloseGroup applies it when the
  // table ends.
  if (w == "deff") { defaultFont_ = static_cast<int>(n); return; }
  if (w == "deftab") { doc_.defaultTab = static_cast<int>(Clamp(n, 60, kMaxTwips)); return; }
  // The document has one page setup, so a section's size overwrites the document's and the last
  // one read holds.
  if (w == "paperw" || w == "pgwsxn") { doc_.page.paperW = static_cast<int>(Clamp(n, 1440, kMaxTwips)); return; }
  if (w == "paperh" || w == "pghsxn") { doc_.page.paperH = static_cast<int>(Clamp(n, 1440, kMaxTwips)); return; }
  if (w == "margl" || w == "marglsxn") { doc_.page.marginL = static_cast<int>(Clamp(n, 0, kMaxTwips)); return; }
  if (w == "margr" || w == "margrsxn") { doc_.page.marginR = static_cast<int>(Clamp(n, 0, kMaxTwips)); return; }
  if (w == "margt" || w == "margtsxn") { doc_.page.marginT = static_cast<int>(Clamp(n, 0, kMaxTwips)); return; }
  if (w == "margb" || w == "margbsxn") { doc_.page.marginB = static_cast<int>(Clamp(n, 0, kMaxTwips)); return; }
  if (w == "landscape" || w == "lndscpsxn") { doc_.page.landscape = true; return; }
  if (w == "uc") { st_.uc = static_cast<int>(Clamp(n, 0, 10)); return; }
  if (w == "u") {
    // A value outside 16 bits is no character at all.
    long v = n < 0 ? n + 65536 : n;
    // RTF writes N as a signed 16-bit number: -10179 becomes 55357, the surrogate 0xD83D.
    char32_t c = v < 0 || v > 0xFFFD ? 0xFFFD : static_cast<char32_t>(v);
    skipFallback_ = 0;
    if (c >= 0xD800 && c <= 0xDBFF) {  // pairs with the \u that follows
      FlushSurrogate();
      highSurrogate_ = c;
      skipFallback_ = st_.uc;
      return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
      // With 0xD83D waiting and 0xDE00 read: 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A second
      // half alone gives U+FFFD.
      c = highSurrogate_ ? 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00) : 0xFFFD;
      highSurrogate_ = 0;
    }
    Text(c);
    // Set after Text, which would otherwise drop the character itself as a fallback.
    skipFallback_ = st_.uc;
    return;
  }

  // Special characters.
  bool structural = w == "par" || w == "sect" || w == "page" || w == "row" || w == "cell";
  // Without this a \par inside the result of a date field would split the document's paragraph.
  if (structural && st_.dest != Dest::Text) return;
  if (w == "par" || w == "sect" || w == "page") {
    if (inTable_ && w == "par") { Text(kLineBreak); return; }
    EndParagraph(false);
    return;
  }
  if (w == "line") { Text(kLineBreak); return; }
  if (w == "tab") { Text(U'\t'); return; }
  if (w == "cell" || w == "nestcell") { Text(w == "cell" ? kCellMark : kLineBreak); return; }
  if (w == "row") { EndParagraph(true); inTable_ = false; return; }
  if (w == "emdash") { Text(0x2014); return; }
  if (w == "endash") { Text(0x2013); return; }
  if (w == "emspace") { Text(0x2003); return; }
  if (w == "enspace") { Text(0x2002); return; }
  if (w == "bullet") { Text(0x2022); return; }
  if (w == "lquote") { Text(0x2018); return; }
  if (w == "rquote") { Text(0x2019); return; }
  if (w == "ldblquote") { Text(0x201C); return; }
  if (w == "rdblquote") { Text(0x201D); return; }

  // Paragraph format.
  if (w == "pard") { pf_ = ParaFormat(); inTable_ = false; nextTab_ = TabKind::Left; return; }
  if (w == "ql") { pf_.align = Align::Left; return; }
  if (w == "qc") { pf_.align = Align::Center; return; }
  if (w == "qr") { pf_.align = Align::Right; return; }
  if (w == "qj" || w == "qd") { pf_.align = Align::Justify; return; }
  if (w == "li" || w == "lin") { pf_.left = static_cast<int>(Clamp(n, -kMaxTwips, kMaxTwips)); return; }
  if (w == "ri" || w == "rin") { pf_.right = static_cast<int>(Clamp(n, -kMaxTwips, kMaxTwips)); return; }
  if (w == "fi") { pf_.first = static_cast<int>(Clamp(n, -kMaxTwips, kMaxTwips)); return; }
  if (w == "sb") { pf_.before = static_cast<int>(Clamp(n, 0, kMaxTwips)); return; }
  if (w == "sa") { pf_.after = static_cast<int>(Clamp(n, 0, kMaxTwips)); return; }
  // The sign is kept, since RTF uses a negative value for exact line spacing.
  if (w == "sl") { pf_.lineSpacing = static_cast<int>(Clamp(n, -kMaxTwips, kMaxTwips)); return; }
  if (w == "slmult") { pf_.lineMultiple = n != 0; return; }
  if (w == "tqr") { nextTab_ = TabKind::Right; return; }
  if (w == "tqc") { nextTab_ = TabKind::Center; return; }
  if (w == "tqdec") { nextTab_ = TabKind::Decimal; return; }
  if (w == "tx" || w == "tb") {
    TabStop t{static_cast<int>(Clamp(n, 0, kMaxTwips)), w == "tb" ? TabKind::Left : nextTab_};
    nextTab_ = TabKind::Left;
    // Keeps the stops sorted by position without duplicates: a second stop at a place replaces the
    // first. "\tqr\tx2880\tx1440" gives a left stop at 1440, then a right one at 2880. Past 64,
    // new positions are dropped.
    auto it = std::lower_bound(pf_.tabs.begin(), pf_.tabs.end(), t.pos,
                               [](const TabStop& a, int p) { return a.pos < p; });
    if (it != pf_.tabs.end() && it->pos == t.pos) *it = t;
    else if (pf_.tabs.size() < 64) pf_.tabs.insert(it, t);
    return;
  }
  if (w == "intbl") { inTable_ = true; return; }
  if (w == "trowd") { rowDef_ = TableRow(); return; }
  if (w == "cellx") {
    if (rowDef_.cellRight.size() < 63) rowDef_.cellRight.push_back(static_cast<int>(Clamp(n, -kMaxTwips, kMaxTwips)));
    return;
  }
  // The model has one border flag for a row, so a border on any side of any cell turns it on.
  if (w.rfind("clbrdr", 0) == 0) { rowDef_.borders = true; return; }
  if (w == "trgaph") { rowDef_.gap = static_cast<int>(Clamp(n, 0, 1440)); return; }
  if (w == "trleft") { rowDef_.left = static_cast<int>(Clamp(n, -kMaxTwips, kMaxTwips)); return; }

  // Character format.
  if (w == "plain") { ResetChar(); return; }
  // \b and \b1 switch on, \b0 switches off.
  bool on = !hasParam || n != 0;
  if (w == "b") { st_.cf.bold = on; CharFormatChanged(); return; }
  if (w == "i") { st_.cf.italic = on; CharFormatChanged(); return; }
  if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth" || w == "ulwave") {
    st_.cf.underline = on;
    CharFormatChanged();
    return;
  }
  if (w == "ulnone") { st_.cf.underline = false; CharFormatChanged(); return; }
  // \fs counts half points: \fs20 is 200 twips, or 10 points. Without a number it is 24, and \fs0
  // is raised to 2.
  if (w == "fs") { st_.cf.twips = static_cast<int>(Clamp(hasParam ? n : 24, 2, kMaxHalfPoints)) * 10; CharFormatChanged(); return; }
  if (w == "f") { UseFont(st_, static_cast<int>(n)); st_.fontNamed = true; return; }
  if (w == "cf") {
    // \cf0 and numbers past the table give the automatic colour. In "\colortbl;\red255;" entry 0
    // is the empty one and \cf1 is red.
    st_.cf.color = n > 0 && static_cast<size_t>(n) < colors_.size() ? colors_[static_cast<size_t>(n)] : kAutoColor;
    CharFormatChanged();
    return;
  }
  if (w == "super") { st_.cf.vertical = VerticalPos::Super; CharFormatChanged(); return; }
  if (w == "sub") { st_.cf.vertical = VerticalPos::Sub; CharFormatChanged(); return; }
  if (w == "up" || w == "dn") {
    // Text raised or lowered by some half points: shown as superscript or subscript.
    st_.cf.vertical = hasParam && n == 0 ? VerticalPos::Baseline : w == "up" ? VerticalPos::Super : VerticalPos::Sub;
    CharFormatChanged();
    return;
  }
  if (w == "nosupersub") { st_.cf.vertical = VerticalPos::Baseline; CharFormatChanged(); return; }
}

void Reader::Run() {
  doc_.paras.clear();
  Paragraph first;
  first.id = doc_.NewId();
  doc_.paras.push_back(std::move(first));
  ResetChar();
  // Text before any \plain or \fs keeps the caller's size and styles.
  st_.cf.twips = base_.twips;
  st_.cf.bold = base_.bold;
  st_.cf.italic = base_.italic;
  st_.cf.underline = base_.underline;
  st_.cf.vertical = base_.vertical;
  CharFormatChanged();
  Current().endFormat = FormatIndex();

  while (pos_ < in_.size()) {
    char c = in_[pos_++];
    if (c == '{') {
      OpenGroup();
    } else if (c == '}') {
      CloseGroup();
    } else if (c == '\\') {
      if (pos_ >= in_.size()) break;
      char d = in_[pos_];
      if (std::isalpha(static_cast<unsigned char>(d))) {
        size_t start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])) && pos_ - start < 32) ++pos_;
        std::string_view word = in_.substr(start, pos_ - start);
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;  // overlong word
        bool neg = false, has = false;
        long v = 0;
        if (pos_ < in_.size() && in_[pos_] == '-') {
          neg = true;
          ++pos_;
        }
        while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
          has = true;
          // Stops adding digits before the value can pass 999999999, which fits a 32-bit long; the
          // remaining digits are still read past.
          if (v < 100000000) v = v * 10 + (in_[pos_] - '0');
          ++pos_;
        }
        if (neg) v = -v;
        // One space belongs to the control word; a second one is text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        // A control word inside a \u fallback counts as one fallback character.
        if (skipFallback_ > 0 && word != "u") {
          --skipFallback_;
          // The word is not carried out, but its raw data must still be jumped or it would be read
          // as RTF.
          if (word == "bin" && has && v > 0) pos_ += std::min<size_t>(static_cast<size_t>(v), in_.size() - pos_);
          continue;
        }
        ControlWord(word, has, v);
      } else if (d == '\'') {
        ++pos_;
        int hi = -1, lo = -1;
        auto hex = [](char h) {
          return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
        };
        if (pos_ < in_.size()) hi = hex(in_[pos_]);
        if (hi >= 0 && pos_ + 1 < in_.size()) lo = hex(in_[pos_ + 1]);
        // Without two hex digits only the \' is dropped, and what follows is read as ordinary
        // input.
        if (hi < 0 || lo < 0) continue;
        pos_ += 2;
        Byte(static_cast<unsigned char>(hi * 16 + lo));
      } else {
        ++pos_;
        // "\*" is let through, so that an unknown destination inside a fallback is still skipped
        // as a whole.
        if (skipFallback_ > 0 && d != '*') {
          --skipFallback_;
          continue;
        }
        ControlSymbol(d);
      }
    } else if (c == '\r' || c == '\n') {
      // Line ends in the file only wrap the RTF source; paragraphs come from control words.
      continue;
    } else {
      if (st_.dest == Dest::Text || st_.dest == Dest::FieldResult || st_.dest == Dest::FontTable ||
          st_.dest == Dest::FieldInst) {
        // Text is UTF-8 only inside \u escapes; bare high bytes are the code page's.
        Byte(static_cast<unsigned char>(c));
      } else {
        Text(static_cast<unsigned char>(c));
      }
    }
  }
  // Done while the innermost group is still open, so that the replacement character gets its
  // format and destination.
  FlushBytes();
  FlushSurrogate();
  // Unclosed groups: finish what they opened.
  while (!stack_.empty()) CloseGroup();
  // The text after the last \par is a paragraph of its own; an empty one after
  // a final \par is the document's end.
  if (inTable_ && !Current().text.empty()) {
    // A row never ended by \row still shows its cells.
    EndParagraph(true);
  } else {
    Current().format = pf_;
    Document::Normalize(Current());
  }
  // "a\par" leaves "a" and an empty paragraph, which is dropped, and the answer is true; "a\par b"
  // keeps both and gives false. Empty input keeps its one paragraph. A row closed just above also
  // leaves an empty paragraph and counts as a mark.
  finalMark_ = Current().text.empty() && doc_.paras.size() > 1;
  if (finalMark_) doc_.paras.pop_back();
  // The paragraphs were replaced directly in doc_.paras, so positions worked out from the old ones
  // no longer hold.
  doc_.InvalidatePositions();
}

}  // namespace

bool LooksLikeRtf(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t')) ++i;
  // substr takes at most what is left, so input shorter than five characters compares unequal and
  // needs no length check.
  return bytes.substr(i, 5) == "{\\rtf";
}

// True says only that the input starts as RTF; damaged input gives true as well, with whatever
// could be read. finalMark is set on both ways out.
bool ReadRtf(std::string_view rtf, Document& doc, const CharFormat& base, bool* finalMark) {
  if (finalMark) *finalMark = false;
  if (!LooksLikeRtf(rtf)) {
    doc.Clear(base);
    return false;
  }
  Reader r(rtf, doc, base);
  r.Run();
  if (finalMark) *finalMark = r.finalMark_;
  return true;
}

}  // namespace richtext
