// RTF in and out: what word processors write, damaged input, and our own
// writer's round trip.
#include <gtest/gtest.h>

#include <string>

#include "engines/richtext/rtf.h"

namespace richtext {
namespace {

// Feeds literal RTF to ReadRtf and checks the Document it fills: paragraph text, character formats
// by column, paragraph formats, table rows and embedded objects. The reader tests cover
// well-formed input, escapes in many code pages, and damaged input. The writer tests pass a
// Document through WriteRtf and back through ReadRtf, then compare the two documents. A Document
// can be read into again, so several checks reuse one object and look at the latest content.
// Columns count UTF-32 characters, not bytes.
std::string Utf8(const Document& d, size_t p) { return ToUtf8(d.paras[p].text); }

// FormatAt gives a reference to a format that has to be looked up in the document owning the
// paragraph, so both steps go through the same d.
const CharFormat& FormatOf(const Document& d, size_t p, size_t col) { return d.Format(d.paras[p].FormatAt(col)); }

// The expected columns are offsets into the text checked first: "plain " fills 0-5, "bold" 6-9,
// "red italic" 11-20, "under" 22-26, then 2 is at 27, x at 28, "blue" at 29-32 and 3, y, z at
// 33-35. A change to the sample text shifts all that follow it.
TEST(RtfRead, FontsColoursAndCharacterFormats) {
  const char* rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}"
      "{\\f1\\fswiss{\\*\\panose 020b0604020202020204}Arial;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\pard\\plain\\f0\\fs24 plain {\\b bold} {\\i\\cf1 red italic} {\\ul\\f1\\fs32 under}"
      "{\\super 2}{\\sub x}\\cf2 blue{\\up8 3}{\\dn2 y}{\\super\\up0 z}\\par}";
  Document d;
  ASSERT_TRUE(ReadRtf(rtf, d));
  ASSERT_EQ(d.paras.size(), 1u);
  EXPECT_EQ(Utf8(d, 0), "plain bold red italic under2xblue3yz");
  EXPECT_EQ(FormatOf(d, 0, 0).font, "Times New Roman");
  // \fs counts half points and the format holds twips: \fs24 is 12 points, and 12 * 20 = 240. In
  // the same way \fs32 gives 320 below.
  EXPECT_EQ(FormatOf(d, 0, 0).twips, 240);
  EXPECT_FALSE(FormatOf(d, 0, 0).bold);
  EXPECT_TRUE(FormatOf(d, 0, 6).bold);
  EXPECT_TRUE(FormatOf(d, 0, 11).italic);
  // The colour table opens with an empty entry, which takes index 0, so \cf1 is the red one and
  // \cf2 the blue one.
  EXPECT_EQ(FormatOf(d, 0, 11).color, RGB(255, 0, 0));
  EXPECT_TRUE(FormatOf(d, 0, 22).underline);
  EXPECT_EQ(FormatOf(d, 0, 22).font, "Arial");
  EXPECT_EQ(FormatOf(d, 0, 22).twips, 320);
  EXPECT_EQ(FormatOf(d, 0, 27).vertical, VerticalPos::Super);
  EXPECT_EQ(FormatOf(d, 0, 28).vertical, VerticalPos::Sub);
  EXPECT_EQ(FormatOf(d, 0, 29).color, RGB(0, 0, 255));
  EXPECT_EQ(FormatOf(d, 0, 29).vertical, VerticalPos::Baseline);
  // Raised and lowered text as other word processors write it.
  EXPECT_EQ(FormatOf(d, 0, 33).vertical, VerticalPos::Super);
  EXPECT_EQ(FormatOf(d, 0, 34).vertical, VerticalPos::Sub);
  EXPECT_EQ(FormatOf(d, 0, 35).vertical, VerticalPos::Baseline);

  // Text that names no font is in the document's default one (\deff).
  ASSERT_TRUE(ReadRtf("{\\rtf1\\deff1{\\fonttbl{\\f0 Courier;}{\\f1 Arial;}}Hello {\\f0 mono}\\par\\plain again}", d));
  // \deff1 names the second font, so "Hello " is in Arial without any \f. The \plain after \par
  // must return to that font too, not to the first one in the table.
  EXPECT_EQ(FormatOf(d, 0, 0).font, "Arial");
  EXPECT_EQ(FormatOf(d, 0, 6).font, "Courier");
  EXPECT_EQ(FormatOf(d, 1, 0).font, "Arial");

  // Text put in at bold italic underlined superscript text (a report's
  // Import): a run after \plain is plain, as our own writer's runs are.
  CharFormat styled;
  styled.bold = styled.italic = styled.underline = true;
  styled.vertical = VerticalPos::Super;
  // "in" takes the format handed to ReadRtf, as no control word changes it. The group's text
  // starts at column 2, where \plain has dropped all the styles passed in.
  ASSERT_TRUE(ReadRtf("{\\rtf1 in{\\plain\\fs20 out}}", d, styled));
  EXPECT_TRUE(FormatOf(d, 0, 0).bold);
  const CharFormat& out = FormatOf(d, 0, 2);
  EXPECT_FALSE(out.bold || out.italic || out.underline);
  EXPECT_EQ(out.vertical, VerticalPos::Baseline);
}

// Indents, spacing, tab positions and page sizes are twips and arrive unscaled, so the expected
// numbers are those in the RTF.
TEST(RtfRead, ParagraphFormatsAndTabs) {
  const char* rtf =
      "{\\rtf1\\ansi\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1417\\margb1134"
      "\\pard\\qc\\li720\\ri360\\fi-360\\sb120\\sa240\\sl360\\slmult1 centre\\par"
      "\\pard\\tx1080\\tqr\\tx2160\\tqc\\tx3600\\tqdec\\tx5040 a\\tab b\\tab c\\tab 1.5\\par"
      "\\pard\\qj justified\\line next\\par}";
  Document d;
  ASSERT_TRUE(ReadRtf(rtf, d));
  ASSERT_EQ(d.paras.size(), 3u);
  const ParaFormat& f = d.paras[0].format;
  EXPECT_EQ(f.align, Align::Center);
  EXPECT_EQ(f.left, 720);
  EXPECT_EQ(f.right, 360);
  EXPECT_EQ(f.first, -360);
  EXPECT_EQ(f.before, 120);
  EXPECT_EQ(f.after, 240);
  // With \slmult1 the value counts in 240ths of a line: 360 / 240 is one and a half lines. The
  // flag must be kept with the number, since without it the number means a distance.
  EXPECT_EQ(f.lineSpacing, 360);
  EXPECT_TRUE(f.lineMultiple);
  // The word for a tab's kind comes before the \tx it applies to, and a \tx without one is a left
  // tab.
  std::vector<TabStop> tabs = {{1080, TabKind::Left}, {2160, TabKind::Right}, {3600, TabKind::Center}, {5040, TabKind::Decimal}};
  EXPECT_EQ(d.paras[1].format.tabs, tabs);
  EXPECT_EQ(Utf8(d, 1), "a\tb\tc\t1.5");
  EXPECT_EQ(d.paras[2].format.align, Align::Justify);
  // \line breaks the line inside its paragraph and is stored as U+2028, which is why the paragraph
  // count above stays at three.
  EXPECT_EQ(d.paras[2].text, U"justified\u2028next");
  EXPECT_EQ(d.page.paperW, 11906);
  EXPECT_EQ(d.page.paperH, 16838);
  EXPECT_EQ(d.page.marginL, 1134);
  EXPECT_EQ(d.page.marginT, 1417);
}

TEST(RtfRead, TextEscapes) {
  struct Case {
    const char* rtf;
    // UTF-8 of the whole document, with paragraphs joined by a line feed; that is how \par shows
    // up in these strings.
    const char* text;
  } cases[] = {
      {"{\\rtf1 \\u8364?\\u-4064?}", "\u20ac\uf020"},                       // negative \u
      {"{\\rtf1\\uc2 \\u945\\'e1\\'e2b}", "\u03b1b"},                        // two fallback bytes
      {"{\\rtf1\\uc0 \\u945 b}", "\u03b1b"},                                 // no fallback
      {"{\\rtf1 \\u-10179?\\u-8704?}", "\U0001F600"},                        // surrogate pair
      {"{\\rtf1 \\u-9000?x}", "\ufffdx"},                                    // a lone low surrogate
      {"{\\rtf1 \\u-10179?x\\u-10179?\\u945?\\u-10179?\\par\\u-10179?}", "\ufffdx\ufffd\u03b1\ufffd\n\ufffd"},  // lone high ones
      {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", "caf\u00e9 \u20ac"},    // code page 1252
      {"{\\rtf1\\ansi \\'84\\'8c\\'8d\\'8e}", "\u201e\u0152\ufffd\u017d"},   // 0x84-0x8E in place
      {"{\\rtf1{\\fonttbl{\\f1\\fcharset204 Cyr;}}\\f1 \\'e4}", "\u0434"},   // the font's code page
      {"{\\rtf1{\\fonttbl{\\f1\\fcharset77 Roman;}}\\f1 \\'8e}", "\u00e9"},   // a font of code page 10000
      {"{\\rtf1\\mac caf\\'8e \\'d2}", "caf\u00e9 \u201c"},                    // \mac: code page 10000
      {"{\\rtf1\\pc \\'82\\'b0}", "\u00e9\u2591"},                            // \pc: code page 437
      {"{\\rtf1\\pca \\'82\\'b5}", "\u00e9\u00c1"},                           // \pca: code page 850
      {"{\\rtf1 a\\{b\\}c\\\\d\\~e\\emdash\\endash\\lquote\\rdblquote}", "a{b}c\\d\u00a0e\u2014\u2013\u2018\u201d"},
      // Code pages of two bytes a character and UTF-8: \'hh pairs, a trail byte
      // written as itself; a lead byte without its trail is no character.
      {"{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 \\'82\\'6c\\'82\\'72;}}\\f0 \\'82\\'a0\\'95\\\\x}", "\u3042\u8868x"},
      {"{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3\\'ba\\'c3}", "\u4f60\u597d"},
      {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f1\\fcharset129 G;}}\\f1 \\'c7\\'d1}", "\ud55c"},
      {"{\\rtf1\\ansi\\ansicpg65001 caf\\'c3\\'a9}", "caf\u00e9"},
      {"{\\rtf1\\ansi\\ansicpg932 \\'82\\par x\\'82}", "\ufffd\nx\ufffd"},
      {"{\\rtf1\\ansi\\ansicpg65001 \\'c3\\'c3\\'a9 \\'c3}", "\ufffd\u00e9 \ufffd"},
      {"{\\rtf1\\ansi\\ansicpg932\\uc2 \\u12354\\'82\\'a0b}", "\u3042b"},
      {"{\\rtf1 a{\\*\\unknowndest skipped {nested}}b\\unknownword c}", "abc"},
      {"{\\rtf1 a{\\info{\\title t}}{\\header h}{\\footnote f}b}", "ab"},
      {"{\\rtf1 a\\bin3 xyzb}", "ab"},
  };
  for (const Case& c : cases) {
    Document d;
    ASSERT_TRUE(ReadRtf(c.rtf, d)) << c.rtf;
    // Reading the full range rather than one paragraph lets a case contain \par.
    EXPECT_EQ(ToUtf8(d.Text(0, d.Length())), c.text) << c.rtf;
  }
  // A font name in a two-byte code page.
  Document d;
  ReadRtf("{\\rtf1{\\fonttbl{\\f0\\fcharset128 \\'82\\'6c\\'82\\'72;}}\\f0 x}", d);
  // The name's bytes are decoded by the font's own \fcharset128, although the document names no
  // code page: 82 6C and 82 72 become two full-width letters.
  EXPECT_EQ(FormatOf(d, 0, 0).font, "\uff2d\uff33");
}

// Text that is not UTF-8 reads as Windows-1252, every byte 0x80-0x9F in
// its place; the five the code page leaves unused are no characters.
TEST(RtfRead, OutsideTextInWindows1252) {
  // The string begins with 0x80, which cannot start a UTF-8 sequence, so it is certain to take the
  // Windows-1252 path.
  std::string bytes;
  for (int b = 0x80; b < 0xA0; ++b) bytes += static_cast<char>(b);
  EXPECT_EQ(ToUtf8(FromOutsideText(bytes)),
            "\u20ac\ufffd\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\ufffd\u017d\ufffd"
            "\ufffd\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\ufffd\u017e\u0178");
}

TEST(RtfRead, TablesPicturesAndFields) {
  // A 1x1 PNG.
  const char* png =
      "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
      "1f15c4890000000d49444154789c63f8cfc0f01f0005000201f0c9b7"
      "a90000000049454e44ae426082";
  // Makes three paragraphs: "before", the table row, and one with a picture and two fields.
  std::string rtf = std::string("{\\rtf1 before\\par\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx5000"
                                "\\pard\\intbl A1\\cell\\pard\\intbl B1\\cell\\row"
                                "\\pard {\\pict\\pngblip\\picwgoal300\\pichgoal450 ") +
                    png +
                    "}{\\field{\\*\\fldinst DATE \\\\@ \"M/d/yyyy\"}{\\fldrslt 1/2/2024}}"
                    "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\par}";
  Document d;
  ASSERT_TRUE(ReadRtf(rtf, d));
  ASSERT_EQ(d.paras.size(), 3u);
  ASSERT_TRUE(d.paras[1].row);
  // A table row is a single paragraph, with U+0007 between its cells: two cells, one separator.
  EXPECT_EQ(d.paras[1].text, U"A1\u0007B1");
  // These are the right edges given by \cellx, in order, while the row's left edge is kept apart
  // and may be negative.
  EXPECT_EQ(d.paras[1].row->cellRight, (std::vector<int>{2000, 5000}));
  EXPECT_EQ(d.paras[1].row->left, -108);
  const Paragraph& p = d.paras[2];
  // Each object takes one character of the text, so 1 + 1 + 4 = 6, and ObjectAt is asked with that
  // character's column.
  ASSERT_EQ(p.text.size(), 6u);  // picture, field, "link"
  const Object* pic = p.ObjectAt(0);
  ASSERT_TRUE(pic && pic->picture);
  EXPECT_EQ(pic->picture->kind, Picture::Kind::Png);
  EXPECT_EQ(pic->picture->width, 300);
  EXPECT_EQ(pic->picture->height, 450);
  // Two hex digits make a byte: the 140 digits above give 70.
  EXPECT_EQ(pic->picture->data.size(), 70u);
  const Object* field = p.ObjectAt(1);
  ASSERT_TRUE(field && field->field);
  // The date field keeps the format quoted after \@ and its last shown result separately. The
  // hyperlink is not kept as a field: its result becomes ordinary text.
  EXPECT_EQ(field->field->picture, "M/d/yyyy");
  EXPECT_EQ(field->field->result, U"1/2/2024");
  EXPECT_EQ(ToUtf8(p.text.substr(2)), "link");
}

TEST(RtfRead, DamagedInputKeepsWhatCanBeRead) {
  // Opens 100000 groups and closes none, so a reader that called itself for each group would use
  // up its stack here. The space after \b ends the control word and is not text, hence
  // "startdeep".
  std::string deep = "{\\rtf1 start";
  for (int i = 0; i < 100000; ++i) deep += "{\\b ";
  deep += "deep";
  struct Case {
    std::string rtf;
    const char* text;
  } cases[] = {
      {"{\\rtf1 unclosed {\\b group", "unclosed group"},
      {"{\\rtf1 extra}}}} closing}", "extra closing"},
      {"{\\rtf1 \\fs999999999 big\\li-99999999999 indent}", "bigindent"},
      {"{\\rtf1 \\u99999999?\\u-99999?ok}", "\ufffd\ufffdok"},
      {"{\\rtf1 \\uc99999 \\u945 abc}", "\u03b1"},
      {"{\\rtf1 a{\\pict\\pngblip 89504e47}b}", "ab"},
      {"{\\rtf1 a{\\pict\\pngblip\\bin99999 12", "a"},
      {"{\\rtf1 \\averyveryveryveryveryveryveryverylongcontrolwordthatgoesonandon1 x}", "x"},
      {"{\\rtf1 trailing backslash\\", "trailing backslash"},
      {"{\\rtf1 bad hex \\'zz\\'4", "bad hex zz4"},
      {deep, "startdeep"},
  };
  for (const Case& c : cases) {
    Document d;
    ASSERT_TRUE(ReadRtf(c.rtf, d)) << c.rtf.substr(0, 60);
    EXPECT_EQ(ToUtf8(d.Text(0, d.Length())), c.text) << c.rtf.substr(0, 60);
    const CharFormat& f = d.Format(d.paras[0].FormatAt(0));
    // Huge values must be brought into range rather than stored or wrapped: \fs999999999 may give
    // at most 32760 twips, and \li-99999999999 no less than -31680.
    EXPECT_LE(f.twips, 32760);
    EXPECT_GE(d.paras[0].format.left, -31680);
  }
  Document d;
  // Input without the RTF opening is refused, yet the document still holds one paragraph, so
  // callers can use it after a failure.
  EXPECT_FALSE(ReadRtf("plain text", d));
  EXPECT_EQ(d.paras.size(), 1u);
}

// Four paragraphs: the title, the "café" line, the table row and the time field. The writer tests
// rely on these indexes and on the first two texts, so change them together.
Document Sample() {
  const char* rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}{\\colortbl;\\red10\\green20\\blue30;}"
      "\\pard\\qc\\li100\\fi-50\\sb60\\sa80\\tqdec\\tx1440 {\\b\\f1\\fs28 Title}\\tab 3.25\\par"
      "\\pard{\\i\\ul\\cf1 caf\\u233?} {\\super 2} \\{x\\}\\line y\\par"
      "\\trowd\\clbrdrb\\brdrs\\cellx2000\\cellx4000\\pard\\intbl one\\cell two\\cell\\row"
      "{\\field{\\*\\fldinst TIME \\\\@ \"h:mm\"}{\\fldrslt 9:30}}\\par}";
  Document d;
  ReadRtf(rtf, d);
  return d;
}

// Formats are compared character by character, each looked up in its own document, because two
// equal documents need not number their formats alike. Rows are compared by content for the same
// reason.
void ExpectSameDocument(const Document& a, const Document& b) {
  // A failed ASSERT leaves this function but not the test that called it. It has to come first, as
  // the loop indexes both lists by the same number.
  ASSERT_EQ(a.paras.size(), b.paras.size());
  for (size_t i = 0; i < a.paras.size(); ++i) {
    const Paragraph& x = a.paras[i];
    const Paragraph& y = b.paras[i];
    EXPECT_EQ(x.text, y.text) << i;
    EXPECT_EQ(x.format, y.format) << i;
    EXPECT_EQ(static_cast<bool>(x.row), static_cast<bool>(y.row)) << i;
    if (x.row && y.row) {
      EXPECT_EQ(*x.row, *y.row);
    }
    for (size_t c = 0; c < x.text.size(); ++c) EXPECT_EQ(a.Format(x.FormatAt(c)), b.Format(y.FormatAt(c))) << i << ":" << c;
  }
  EXPECT_EQ(a.page, b.page);
}

TEST(RtfWrite, ReadsBackTheSameDocumentAndBytes) {
  Document d = Sample();
  std::string once = WriteRtf(d);
  Document back;
  ASSERT_TRUE(ReadRtf(once, back));
  ExpectSameDocument(d, back);
  // Writing the document read back must give identical bytes, so repeated load and save does not
  // make a file drift.
  EXPECT_EQ(WriteRtf(back), once);
  const Object* f = back.paras[3].ObjectAt(0);
  ASSERT_TRUE(f && f->field);
  EXPECT_EQ(f->field->picture, "h:mm");

  // A run keeps its own format when its paragraph mark's differs.
  Document marked;
  // The styles are switched on after the text and before \par, so they belong to the paragraph
  // mark alone, which is read from endFormat below.
  ReadRtf("{\\rtf1 {\\b0 plain}\\b\\i\\ul\\super\\par}", marked);
  ASSERT_EQ(marked.paras.size(), 1u);
  Document again;
  ReadRtf(WriteRtf(marked), again);
  ExpectSameDocument(marked, again);
  EXPECT_FALSE(again.Format(again.paras[0].FormatAt(0)).bold);
  EXPECT_TRUE(again.Format(again.paras[0].endFormat).bold);
}

TEST(RtfWrite, PartOfADocument) {
  Document d = Sample();
  // The range starts after "Ti" and stops after "café", crossing one paragraph mark. The cut-off
  // first paragraph must keep its bold and its tab.
  long from = d.PosOf(0, 2), to = d.PosOf(1, 4);
  Document part;
  ReadRtf(WriteRtf(d, from, to), part);
  ASSERT_EQ(part.paras.size(), 2u);
  EXPECT_EQ(ToUtf8(part.paras[0].text), "tle\t3.25");
  EXPECT_TRUE(part.Format(part.paras[0].FormatAt(0)).bold);
  EXPECT_EQ(ToUtf8(part.paras[1].text), "café");
}

// \r\n counts as one break, a lone \r or \n as one too. The final \n ends the fourth paragraph
// instead of opening a fifth.
TEST(PlainText, InAndOut) {
  Document d;
  d.SetPlainText("one\r\ntwo\rthree\nfour\n", CharFormat());
  ASSERT_EQ(d.paras.size(), 4u);
  EXPECT_EQ(d.PlainText(), "one\ntwo\nthree\nfour\n");
  // Marks between paragraphs count one position each and the last mark is not counted, giving 18,
  // one less than the plain text's 19 characters.
  EXPECT_EQ(d.Length(), 3 + 1 + 3 + 1 + 5 + 1 + 4);
  size_t p, c;
  // The first two paragraphs and their marks take positions 0-7 (3 + 1 + 3 + 1), so 8 is the start
  // of the third.
  d.Locate(8, &p, &c);
  EXPECT_EQ(p, 2u);
  EXPECT_EQ(c, 0u);
}

}  // namespace
}  // namespace richtext
