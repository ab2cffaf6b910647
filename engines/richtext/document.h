// The rich-text document: paragraphs of characters with character runs.
//
// Text is kept as UTF-32 per paragraph. A text position counts characters
// across the whole document, each paragraph mark counting one; a "line" of the
// editor's call interface is a paragraph and a "column" a character within it.
//
// Special characters inside a paragraph:
//   U+0007  the end of a table cell (a table row is one paragraph whose cells
//           are separated by it; the last cell ends with the paragraph mark)
//   U+2028  a line break inside a paragraph (RTF \line)
//   U+FFFC  an object: a picture or a field, carried by its run
//
// Character formats are kept once in the document's format table and runs
// refer to them by index; the table only grows, so copies of paragraphs (the
// undo records) stay valid.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/windef.h"

namespace richtext {

constexpr char32_t kCellMark = 0x0007;
constexpr char32_t kLineBreak = 0x2028;
constexpr char32_t kObjectMark = 0xFFFC;

// Colour of text that follows the window's text colour.
constexpr COLORREF kAutoColor = 0xFF000000u;

enum class VerticalPos : uint8_t { Baseline, Super, Sub };

struct CharFormat {
  std::string font = "Times New Roman";
  int twips = 200;  // size in 1/20 point
  bool bold = false;
  bool italic = false;
  bool underline = false;
  VerticalPos vertical = VerticalPos::Baseline;
  COLORREF color = kAutoColor;
  int charset = 0;
  bool operator==(const CharFormat&) const = default;
};

enum class Align : uint8_t { Left, Center, Right, Justify };
enum class TabKind : uint8_t { Left, Center, Right, Decimal };

struct TabStop {
  int pos = 0;  // twips from the left margin
  TabKind kind = TabKind::Left;
  bool operator==(const TabStop&) const = default;
};

struct ParaFormat {
  Align align = Align::Left;
  int left = 0;   // twips
  int right = 0;
  int first = 0;  // first-line indent relative to left, may be negative
  int before = 0;
  int after = 0;
  // RTF \sl: 0 single; positive "at least", negative "exactly" (twips);
  // with lineMultiple set, the value is 240ths of single spacing.
  int lineSpacing = 0;
  bool lineMultiple = false;
  std::vector<TabStop> tabs;  // ordered by position
  bool operator==(const ParaFormat&) const = default;
};

struct Picture {
  enum class Kind : uint8_t { Png, Jpeg, Wmf, Emf, Other } kind = Kind::Png;
  std::string data;     // the picture's bytes
  int width = 0;        // picture size, twips
  int height = 0;
  int nativeW = 0;      // \picw, \pich as read
  int nativeH = 0;
  int mapMode = 8;      // \wmetafileN
};

struct Field {
  std::string instruction;  // e.g. DATE \@ "M/d/yyyy"
  std::string picture;      // date or time picture of a date field, else empty
  std::u32string result;    // the text last shown
};

struct Object {
  std::shared_ptr<const Picture> picture;
  std::shared_ptr<const Field> field;
};

struct Run {
  uint32_t length = 0;  // characters
  uint32_t format = 0;  // index into Document::formats
  std::shared_ptr<const Object> object;  // only on a single U+FFFC run
};

struct TableRow {
  std::vector<int> cellRight;  // right edge of each cell, twips from the margin
  int gap = 108;               // \trgaph
  int left = 0;                // \trleft
  bool borders = false;        // cells framed by single lines
  bool operator==(const TableRow&) const = default;
};

struct Paragraph {
  std::u32string text;
  std::vector<Run> runs;  // lengths add up to text.size(); never empty runs
  ParaFormat format;
  std::shared_ptr<const TableRow> row;  // set for a table row
  uint32_t endFormat = 0;               // format of the paragraph mark
  uint64_t id = 0;                      // changes whenever the paragraph does

  // Format index of the character at col (the mark's format at the end).
  uint32_t FormatAt(size_t col) const;
  const Object* ObjectAt(size_t col) const;
};

struct PageSetup {
  int paperW = 12240;
  int paperH = 15840;
  int marginL = 1440;
  int marginR = 1440;
  int marginT = 1440;
  int marginB = 1440;
  bool landscape = false;
  bool operator==(const PageSetup&) const = default;
};

class Document {
 public:
  Document();

  std::vector<Paragraph> paras;
  std::vector<CharFormat> formats;
  PageSetup page;
  int defaultTab = 720;

  uint32_t Intern(const CharFormat& f);
  const CharFormat& Format(uint32_t i) const { return formats[i < formats.size() ? i : 0]; }
  uint64_t NewId() {
    Changed();
    return ++lastId_;
  }
  void Touch(Paragraph& p) { p.id = NewId(); }

  // Empties the document to one empty paragraph in the given format.
  void Clear(const CharFormat& f = CharFormat());

  // Whole-text positions.
  long Length() const;  // characters including every paragraph mark but the last
  long PosOf(size_t para, size_t col) const;
  void Locate(long pos, size_t* para, size_t* col) const;  // clamped

  // Appends text in a format to a paragraph, merging with its last run.
  static void Append(Paragraph& p, std::u32string_view text, uint32_t format,
                     std::shared_ptr<const Object> object = nullptr);
  // Merges neighbouring runs of one format and drops empty ones.
  static void Normalize(Paragraph& p);

  // The text between two positions, paragraph marks as "\n", objects as their
  // shown text (a field's result; nothing for a picture).
  std::u32string Text(long from, long to) const;

  // Plain text in and out (UTF-8; read as FromOutsideText reads). Lines end
  // with "\n"; "\r\n" and "\r" are read as line ends too.
  std::string PlainText() const;
  void SetPlainText(std::string_view text, const CharFormat& f);

 private:
  // Formats by hash, for Intern; rebuilt when the table changed size.
  std::unordered_multimap<size_t, uint32_t> formatIndex_;
  size_t indexed_ = 0;
  mutable std::vector<long> starts_;  // start position of each paragraph
  // How many of starts_ still hold; kStartsValid: all, as long as no
  // paragraph came or went.
  static constexpr size_t kStartsValid = static_cast<size_t>(-1);
  mutable size_t validStarts_ = 0;
  uint64_t lastId_ = 0;

 public:
  // Paragraphs from the one given on changed, came or went.
  void InvalidatePositions(size_t from = 0) {
    if (from < validStarts_) validStarts_ = from;
    Changed();
  }
  void EnsurePositions() const;
  // Changes whenever a paragraph is made, touched, added or removed; no two
  // states of any documents share a version (a copy shares its original's
  // until either changes), so a layout that has seen this version of this
  // document has nothing to do.
  uint64_t Version() const { return version_; }

 private:
  void Changed();
  uint64_t version_ = 0;
};

// The part of a document between two positions as a document of its own
// (same formats and page); a row cut in part loses its table and its cell
// ends become tabs.
Document Extract(const Document& doc, long from, long to);

// The lower case of a letter of any script (searches that ignore case), the
// same in every locale.
char32_t FoldCase(char32_t c);

// UTF-8 <-> UTF-32, invalid bytes become U+FFFD.
std::u32string FromUtf8(std::string_view s);
std::string ToUtf8(std::u32string_view s);
void AppendUtf8(std::string& out, char32_t c);

// A byte of Windows-1252 (its five unassigned bytes become U+FFFD).
char32_t FromWindows1252(unsigned char b);
// Text from a file or another program: UTF-8 without its byte-order mark,
// or, when the bytes are not UTF-8, Windows-1252 as older programs write.
std::u32string FromOutsideText(std::string_view bytes);

}  // namespace richtext
