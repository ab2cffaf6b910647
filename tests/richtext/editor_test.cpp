// Editing, undo, search and the editor window's call interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "engines/richtext/editor.h"
#include "engines/richtext/richtext.h"
#include "engines/richtext/rtf.h"
#include "platform/core/locale.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"
#include "platform/gdi/gdi.h"
#include "tests/richtext/test_files.h"

#include <cairo.h>

namespace richtext {
namespace {

std::string Text(const Editor& ed) { return ToUtf8(ed.doc.Text(0, ed.doc.Length())); }

TEST(Editing, TypingDeletingAndUndo) {
  Editor ed;
  ed.InsertText(U"Hello world");
  ed.Select(5, 5);
  ed.InsertText(U",");
  ed.InsertText(U" big");
  EXPECT_EQ(Text(ed), "Hello, big world");
  ed.Select(0, 0);
  ed.NewParagraph();
  EXPECT_EQ(ed.doc.paras.size(), 2u);
  ed.Backspace();  // joins the paragraphs again
  EXPECT_EQ(ed.doc.paras.size(), 1u);
  ed.Select(7, 11);
  ed.DeleteSelection();
  EXPECT_EQ(Text(ed), "Hello, world");
  ed.DeleteForward();
  EXPECT_EQ(Text(ed), "Hello, orld");
  EXPECT_TRUE(ed.modified);

  ed.Undo();  // the forward delete
  ed.Undo();  // the selection's delete
  EXPECT_EQ(Text(ed), "Hello, big world");
  EXPECT_EQ(ed.SelStart(), 7);
  EXPECT_EQ(ed.SelEnd(), 11);
  ed.Undo();  // the paragraph join
  ed.Undo();  // the paragraph split
  ed.Undo();  // " big"
  ed.Undo();  // ","
  EXPECT_EQ(Text(ed), "Hello world");
  ed.Undo();  // typing of the whole first text is one step
  EXPECT_EQ(Text(ed), "");
  EXPECT_FALSE(ed.CanUndo());
  ed.Redo();
  ed.Redo();
  EXPECT_EQ(Text(ed), "Hello, world");
  ed.InsertText(U"!");
  EXPECT_FALSE(ed.CanRedo());
}

// Undoing back to the text as it was loaded or last saved leaves the
// document unchanged (and its buffer the bytes it was loaded with); redoing
// changes it again. Once an edit replaced the steps after that point, no
// undo gets back to it.
TEST(Editing, UndoingBackToTheSavedTextLeavesItUnchanged) {
  const std::string bytes = "{\\rtf1 Hello\\par}";
  Editor ed;
  ed.Load(bytes);
  ed.Select(5, 5);
  ed.InsertText(U" world");
  ed.ApplyPara([](ParaFormat& p) { p.align = Align::Center; });
  ed.Undo();
  EXPECT_TRUE(ed.modified);
  ed.Undo();
  EXPECT_FALSE(ed.modified);
  EXPECT_EQ(ed.Buffer(), bytes);
  ed.Redo();
  EXPECT_TRUE(ed.modified);
  // Saved here: undoing and redoing back to it leaves it unchanged.
  ed.SetModified(false);
  ed.Undo();
  EXPECT_TRUE(ed.modified);
  ed.Redo();
  EXPECT_FALSE(ed.modified);
  // Another edit after undoing past the saved text: it is gone for good.
  ed.Undo();
  ed.InsertText(U"!");
  ed.Undo();
  EXPECT_TRUE(ed.modified);
  // Typing that goes on in the undo step of what was typed before the save:
  // undoing it takes away more than was typed since.
  ed.InsertText(U"a");
  ed.SetModified(false);
  ed.InsertText(U"b");
  ed.Undo();
  EXPECT_TRUE(ed.modified);
  // Marked changed from outside: no undo takes that back.
  Editor marked;
  marked.Load(bytes);
  marked.InsertText(U"x");
  marked.SetModified(true);
  marked.Undo();
  EXPECT_TRUE(marked.modified);
}

// Text files come in UTF-8, with or without a byte-order mark, or in
// Windows-1252 as older programs write them: either way the characters
// arrive, none replaced, the mark not among them.
TEST(Editing, TextInUtf8OrWindows1252ReadsWhole) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"25 \xB0" "C, 5 \xB5m\r\nnext", "25 \xC2\xB0" "C, 5 \xC2\xB5m\nnext\n"},
      {"\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x89\xA5 1", "caf\xC3\xA9 \xE2\x89\xA5 1\n"},
      {"\x80 5 \x93q\x94", "\xE2\x82\xAC 5 \xE2\x80\x9Cq\xE2\x80\x9D\n"},
  };
  for (const Case& c : cases) {
    Editor loaded;
    loaded.Load(c.bytes);
    EXPECT_EQ(loaded.doc.PlainText(), c.text) << c.bytes;
    EXPECT_EQ(loaded.Buffer(), c.bytes);
  }
  RtRegisterClass();
  HWND w = CreateWindowExA(0, kRtWindowClass, "", 0, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  for (const Case& c : cases) {
    RtSetBuffer(w, "", 0, "", 1);
    RtInsertTextAt(w, c.bytes, -1, 0, -1, TRUE);  // an imported file
    EXPECT_EQ(RtEditorOf(w)->doc.PlainText(), c.text) << c.bytes;
  }
  DestroyWindow(w);
}

TEST(Editing, CharacterAndParagraphFormats) {
  Editor ed;
  ed.InsertText(U"one two three");
  ed.Select(4, 7);
  ed.ApplyChar([](CharFormat& f) { f.bold = true; });
  EXPECT_FALSE(ed.doc.Format(ed.doc.paras[0].FormatAt(3)).bold);
  EXPECT_TRUE(ed.doc.Format(ed.doc.paras[0].FormatAt(4)).bold);
  EXPECT_TRUE(ed.doc.Format(ed.doc.paras[0].FormatAt(6)).bold);
  EXPECT_FALSE(ed.doc.Format(ed.doc.paras[0].FormatAt(7)).bold);
  EXPECT_EQ(ed.doc.paras[0].runs.size(), 3u);
  // Without a selection the format applies to what is typed next.
  ed.Select(13, 13);
  ed.ApplyChar([](CharFormat& f) { f.italic = true; });
  ed.InsertText(U"!");
  EXPECT_TRUE(ed.doc.Format(ed.doc.paras[0].FormatAt(13)).italic);
  EXPECT_FALSE(ed.doc.Format(ed.doc.paras[0].FormatAt(12)).italic);
  ed.ApplyPara([](ParaFormat& p) { p.align = Align::Right; });
  EXPECT_EQ(ed.doc.paras[0].format.align, Align::Right);
  ed.Undo();
  EXPECT_EQ(ed.doc.paras[0].format.align, Align::Left);
  // Switched off and then Return: the new paragraph is typed without it, even
  // where the paragraph's mark took the format when it was empty.
  ed.NewParagraph();
  ed.ApplyChar([](CharFormat& f) { f.bold = true; });
  ed.InsertText(U"b");
  ed.ApplyChar([](CharFormat& f) { f.bold = false; });
  ed.NewParagraph();
  ed.InsertText(U"p");
  ASSERT_EQ(ed.doc.paras.size(), 3u);
  EXPECT_TRUE(ed.doc.Format(ed.doc.paras[1].FormatAt(0)).bold);
  EXPECT_FALSE(ed.doc.Format(ed.doc.paras[2].FormatAt(0)).bold);
  // Text typed over a selection takes the format of its first character.
  for (const char32_t* typed : {U"2", U"2\n3"}) {
    Editor e;
    e.InsertText(U"one two three");
    e.Select(4, 7);
    e.ApplyChar([](CharFormat& f) { f.bold = true; });
    e.InsertText(typed);
    EXPECT_TRUE(e.doc.Format(e.doc.paras[0].FormatAt(4)).bold);
    EXPECT_TRUE(e.doc.Format(e.doc.paras.back().FormatAt(e.doc.paras.size() > 1 ? 0 : 4)).bold);
    EXPECT_FALSE(e.doc.Format(e.doc.paras[0].FormatAt(3)).bold);
  }
}

// Text typed where the caret was moved to takes the format there, not the
// one chosen for typing where it was before; an empty line made by Return
// takes the format the text before it was typed in.
TEST(Editing, TypingTakesTheFormatWhereTheCaretWent) {
  Editor ed;
  auto bold = [](bool on) { return [on](CharFormat& f) { f.bold = on; }; };
  ed.ApplyChar(bold(true));
  ed.InsertText(U"Title");
  ed.ApplyChar(bold(false));
  for (const char32_t* typed : {U"\n", U"para", U"\n", U"Xdirect", U"\n"}) ed.InsertText(typed);
  EXPECT_FALSE(ed.SelectionFormat().bold);
  ed.Select(0, 0);
  EXPECT_TRUE(ed.SelectionFormat().bold);
  const long end = ed.doc.Length();
  ed.Select(end, end);
  EXPECT_FALSE(ed.SelectionFormat().bold);
  ed.InsertText(U"Unoselect");
  EXPECT_FALSE(ed.doc.Format(ed.doc.paras.back().FormatAt(0)).bold);
}

// Paragraphs pasted into the middle of one: the text after the caret stays
// in its paragraph's format; pasted at its end, the last one keeps its own.
TEST(Editing, PastedParagraphsLeaveTheRestOfTheLineItsFormat) {
  Document part;
  part.paras.resize(2);
  part.paras[0].text = U"AAA";
  part.paras[0].runs = {richtext::Run{3, 0, nullptr}};
  part.paras[0].format.align = Align::Center;
  part.paras[1].text = U"BBB";
  part.paras[1].runs = {richtext::Run{3, 0, nullptr}};
  part.paras[1].format.align = Align::Justify;
  struct Case {
    long at;
    const char32_t *first, *second;
    Align secondAlign;
  } cases[] = {{1, U"XAAA", U"BBBY", Align::Right}, {2, U"XYAAA", U"BBB", Align::Justify}};
  for (const Case& c : cases) {
    Editor ed;
    ed.InsertText(U"XY");
    ed.ApplyPara([](ParaFormat& p) { p.align = Align::Right; });
    ed.Select(c.at, c.at);
    ed.InsertDocument(part);
    ASSERT_EQ(ed.doc.paras.size(), 2u);
    EXPECT_EQ(ed.doc.paras[0].text, c.first);
    EXPECT_EQ(ed.doc.paras[0].format.align, Align::Center) << c.at;
    EXPECT_EQ(ed.doc.paras[1].text, c.second);
    EXPECT_EQ(ed.doc.paras[1].format.align, c.secondAlign) << c.at;
  }
}

// Whole lines selected down to the start of the next (Home, Shift+Down) are
// the paragraphs a paragraph format changes; the next one keeps its own.
TEST(Editing, ParagraphFormatsReachTheParagraphsSelected) {
  struct Case {
    long from, to;
    Align aligned[3];
  } cases[] = {
      {0, 4, {Align::Center, Align::Left, Align::Left}},    // "one" and its mark
      {0, 5, {Align::Center, Align::Center, Align::Left}},  // into "two"
      {4, 8, {Align::Left, Align::Center, Align::Left}},
      {4, 4, {Align::Left, Align::Center, Align::Left}},    // the caret's paragraph
      {8, 8, {Align::Left, Align::Left, Align::Center}},
  };
  for (const Case& c : cases) {
    Editor ed;
    ed.InsertText(U"one\ntwo\nthree");
    ed.Select(c.from, c.to);
    ed.ApplyPara([](ParaFormat& p) { p.align = Align::Center; });
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ed.doc.paras[i].format.align, c.aligned[i]) << c.from << "-" << c.to << " " << i;
  }
}

// Backspace and Delete next to a table never join a row with a paragraph or
// another row (its cells would become plain text); an empty paragraph beside
// a row goes, and the row stays whole.
TEST(Editing, DeletingALineEndNextToATableKeepsItsRows) {
  // "before", two rows "A|B" and "C|D", an empty paragraph, "after".
  const char* rtf =
      "{\\rtf1 before\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl C\\cell D\\cell\\row\\pard\\qc\\fs48\\par\\pard after\\par}";
  struct Case {
    long caret;
    bool back;
    const char* text;
    long caretAfter;
  } cases[] = {
      {11, true, "before\nA\tB\nC\tD\n\nafter\n", 10},  // the start of a row after a row
      {7, true, "before\nA\tB\nC\tD\n\nafter\n", 6},    // the start of the first row
      {10, false, "before\nA\tB\nC\tD\n\nafter\n", 10}, // the end of a row before a row
      {6, false, "before\nA\tB\nC\tD\n\nafter\n", 6},   // the end of a line before a row
      {15, true, "before\nA\tB\nC\tD\nafter\n", 14},     // an empty line after a row
      {14, false, "before\nA\tB\nC\tD\nafter\n", 14},    // the same from the row's end
      {9, true, "before\nA\tB\nC\tD\n\nafter\n", 8},     // a cell's start: over the cell's end
      {8, false, "before\nA\tB\nC\tD\n\nafter\n", 8},    // a cell's end stays
  };
  for (const Case& c : cases) {
    Editor ed;
    ed.Load(rtf);
    ed.Select(c.caret, c.caret);
    const CharFormat rowMark = ed.doc.Format(ed.doc.paras[2].endFormat);
    if (c.back) ed.Backspace();
    else ed.DeleteForward();
    EXPECT_EQ(ed.doc.PlainText(), c.text) << c.caret << " " << c.back;
    EXPECT_EQ(ed.doc.Format(ed.doc.paras[2].endFormat).twips, rowMark.twips) << c.caret << " " << c.back;
    EXPECT_EQ(ed.caret, c.caretAfter) << c.caret << " " << c.back;
    EXPECT_TRUE(ed.doc.paras[1].row && ed.doc.paras[2].row) << c.caret << " " << c.back;
    EXPECT_EQ(ed.doc.paras[2].format.align, Align::Left) << c.caret << " " << c.back;
  }
  // A selection that ends at a row's start or starts at its end: the text
  // selected goes, the line end beside the row stays.
  const struct {
    long from, to;
    const char* text;
  } selections[] = {
      {6, 7, "before\nA\tB\nC\tD\n\nafter\n"},    // the line end before the table alone
      {3, 7, "bef\nA\tB\nC\tD\n\nafter\n"},       // with text before it
      {14, 18, "before\nA\tB\nC\tD\nter\n"},        // from the last row's end into a line
  };
  for (const auto& s : selections) {
    Editor ed;
    ed.Load(rtf);
    ed.Select(s.from, s.to);
    ed.DeleteSelection();
    EXPECT_EQ(ed.doc.PlainText(), s.text) << s.from;
    EXPECT_TRUE(ed.doc.paras[1].row && ed.doc.paras[2].row) << s.from;
  }
  // An empty line before a table goes too; the row keeps its format.
  Editor ed;
  ed.Load("{\\rtf1\\qc\\par\\trowd\\cellx2000\\pard\\intbl A\\cell\\row\\pard\\par}");
  ed.Select(1, 1);
  ed.Backspace();
  ASSERT_EQ(ed.doc.paras.size(), 2u);
  EXPECT_TRUE(ed.doc.paras[0].row);
  EXPECT_EQ(ed.doc.paras[0].format.align, Align::Left);
  ed.Undo();
  EXPECT_EQ(ed.doc.paras.size(), 3u);
}

// The text always ends with a line after its last table, so there is a place
// to type below the table: deleting keeps that line, and a text that ends with
// a row gets one (its bytes stay as loaded until it changes).
TEST(Editing, TheLineAfterTheLastTableStays) {
  const char* rtf = "{\\rtf1 x\\par\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\pard yz\\par}";
  Editor ed;
  ed.Load(rtf);
  ed.Select(4, 6);
  ed.DeleteSelection();
  ed.Backspace();  // on the empty line: the caret goes over the line end
  EXPECT_EQ(ed.caret, 3);
  ed.DeleteForward();  // at the row's end
  EXPECT_EQ(ed.doc.PlainText(), "x\na\n\n");
  ASSERT_EQ(ed.doc.paras.size(), 3u);
  EXPECT_FALSE(ed.doc.paras.back().row);
  ed.Load(rtf);
  ed.Select(3, 6);  // from the row's end to the end of the text
  ed.DeleteSelection();
  EXPECT_EQ(ed.doc.PlainText(), "x\na\n\n");
  ASSERT_EQ(ed.doc.paras.size(), 3u);
  EXPECT_FALSE(ed.doc.paras.back().row);
  const std::string endsInRow = "{\\rtf1 x\\par\\trowd\\cellx1000\\pard\\intbl a\\cell\\row}";
  ed.Load(endsInRow);
  ASSERT_EQ(ed.doc.paras.size(), 3u);
  EXPECT_FALSE(ed.doc.paras.back().row);
  EXPECT_EQ(ed.Buffer(), endsInRow);
  ed.Select(ed.doc.Length(), ed.doc.Length());
  ed.InsertText(U"below");
  EXPECT_EQ(ed.doc.PlainText(), "x\na\nbelow\n");
}

// Every row holds one cell end fewer than it has cells; no other line holds one.
void ExpectRowsWhole(const Editor& ed, const std::string& what) {
  for (size_t i = 0; i < ed.doc.paras.size(); ++i) {
    const Paragraph& p = ed.doc.paras[i];
    const auto ends = static_cast<size_t>(std::count(p.text.begin(), p.text.end(), kCellMark));
    EXPECT_EQ(ends, p.row ? p.row->cellRight.size() - 1 : 0) << what << " line " << i;
  }
}

// Text typed over a selection that runs into or across a table, or deleting
// it, clears the cells selected and keeps the table's rows and cells; rows
// selected whole, line end and all, go.
TEST(Editing, ReplacingASelectionAcrossATableKeepsItsCells) {
  // "before" 0-6, rows "A1|B1" 7-12 and "C2|D2" 13-18, "after" 19-24.
  const char* rtf =
      "{\\rtf1 before\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl A1\\cell B1\\cell\\row"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl C2\\cell D2\\cell\\row\\pard after\\par}";
  const struct {
    long from, to;
    const char32_t* typed;
    const char* text;
    long caret;
  } cases[] = {
      {9, 15, U"x", "before\nA1x\t\n\tD2\nafter\n", 10},    // from a cell into the next row
      {9, 15, U"", "before\nA1\t\n\tD2\nafter\n", 9},
      {8, 12, U"x", "before\nAx\t\nC2\tD2\nafter\n", 9},    // across a cell's end
      {3, 9, U"x", "befx\n\tB1\nC2\tD2\nafter\n", 4},       // from a line into a row
      {15, 21, U"x", "before\nA1\tB1\nC2x\t\nter\n", 16},   // from a row into a line
      {15, 21, U"", "before\nA1\tB1\nC2\t\nter\n", 15},
      {12, 14, U"x", "before\nA1\tB1\nx2\tD2\nafter\n", 14}, // from a row's end into the next
      {8, 13, U"x", "before\nAx\t\nC2\tD2\nafter\n", 9},    // up to the next row's start
      {0, 9, U"x\ny", "x\ny\n\tB1\nC2\tD2\nafter\n", 3},   // lines typed before the table
      {9, 15, U"x\ny", "before\nA1x\ny\t\n\tD2\nafter\n", 12},  // lines typed in a cell
      {4, 20, U"x", "befoxfter\n", 5},                          // the whole table and beyond
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.from) + "-" + std::to_string(c.to) + " " + ToUtf8(c.typed);
    Editor ed;
    ed.Load(rtf);
    const std::string before = ed.doc.PlainText();
    ed.Select(c.from, c.to);
    if (*c.typed) ed.InsertText(c.typed);
    else ed.DeleteSelection();
    EXPECT_EQ(ed.doc.PlainText(), c.text) << what;
    EXPECT_EQ(ed.caret, c.caret) << what;
    ExpectRowsWhole(ed, what);
    // Written and read again, the table is the same.
    Editor again;
    again.Load(WriteRtf(ed.doc));
    EXPECT_EQ(again.doc.PlainText(), c.text) << what;
    ExpectRowsWhole(again, what + " read again");
    // One step undoes it all, with the selection.
    ed.Undo();
    EXPECT_EQ(ed.doc.PlainText(), before) << what;
    EXPECT_EQ(ed.SelStart(), c.from) << what;
    EXPECT_EQ(ed.SelEnd(), c.to) << what;
    ExpectRowsWhole(ed, what + " undone");
  }
}

// Return, or lines pasted, in a table cell make lines of that cell: the row
// keeps its cells.
TEST(Editing, LineEndsTypedInATableCellStayInTheCell) {
  Editor ed;
  ed.Load("{\\rtf1\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row\\pard after\\par}");
  ed.Select(1, 1);
  ed.NewParagraph();
  ed.InsertText(U"x\r\ny");
  ASSERT_EQ(ed.doc.paras.size(), 2u);
  EXPECT_TRUE(ed.doc.paras[0].row);
  EXPECT_EQ(ed.doc.paras[0].text, U"A\u2028x\u2028y\u0007B");
  EXPECT_EQ(ed.caret, 5);
  // Paragraphs pasted keep their formats; a row among them parts its cells by tabs.
  Editor source;
  source.Load("{\\rtf1 p1\\par{\\b p2}\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl c\\cell d\\cell\\row\\pard p3\\par}");
  source.Select(0, source.doc.Length());
  source.Copy();
  ed.Select(7, 7);
  ASSERT_TRUE(ed.Paste());
  ASSERT_EQ(ed.doc.paras.size(), 2u);
  EXPECT_TRUE(ed.doc.paras[0].row);
  EXPECT_EQ(ed.doc.paras[0].text, U"A\u2028x\u2028y\u0007Bp1\u2028p2\u2028c\td\u2028p3");
  EXPECT_TRUE(ed.doc.Format(ed.doc.paras[0].FormatAt(11)).bold);
  EXPECT_EQ(ed.caret, 19);
  ExpectRowsWhole(ed, "pasted");
  ed.Undo();
  EXPECT_EQ(ed.doc.paras[0].text, U"A\u2028x\u2028y\u0007B");
}

// A row pasted among lines stays a row of its own: the text before and after
// it keeps its lines.
TEST(Editing, ARowPastedAmongLinesStaysARow) {
  const char* row = "\\trowd\\cellx1000\\cellx2000\\pard\\intbl c\\cell d\\cell\\row";
  const struct {
    std::string rtf;
    long at;
    const char* text;
    long caret;
  } cases[] = {
      {std::string("{\\rtf1 ") + row + "}", 3, "bef\nc\td\nore\nafter\n", 8},
      {std::string("{\\rtf1 ") + row + "}", 0, "c\td\nbefore\nafter\n", 4},
      {std::string("{\\rtf1 ") + row + "}", 6, "before\nc\td\n\nafter\n", 11},
      {std::string("{\\rtf1 p0\\par") + row + "}", 3, "befp0\nc\td\nore\nafter\n", 10},
      {std::string("{\\rtf1 ") + row + "\\pard p3}", 3, "bef\nc\td\np3ore\nafter\n", 10},
  };
  for (const auto& c : cases) {
    Editor ed;
    ed.Load("{\\rtf1 before\\par\\qc after\\par}");
    Document part;
    ASSERT_TRUE(ReadRtf(c.rtf, part));
    ed.Select(c.at, c.at);
    ed.InsertDocument(part);
    const std::string what = c.rtf + " at " + std::to_string(c.at);
    EXPECT_EQ(ed.doc.PlainText(), c.text) << what;
    EXPECT_EQ(ed.caret, c.caret) << what;
    ExpectRowsWhole(ed, what);
    EXPECT_EQ(std::count_if(ed.doc.paras.begin(), ed.doc.paras.end(), [](const Paragraph& p) { return p.row != nullptr; }), 1)
        << what;
    EXPECT_EQ(ed.doc.paras.back().format.align, Align::Center) << what;
  }
}

TEST(Editing, FindMatchesCaseAndDirection) {
  Editor ed;
  ed.InsertText(U"Alpha beta\nALPHA gamma alpha");
  struct Case {
    const char32_t* text;
    bool matchCase, backwards;
    long start;
    bool found;
    long at;
  } cases[] = {
      {U"alpha", false, false, 0, true, 0},   {U"alpha", true, false, 0, true, 23},
      {U"alpha", false, false, 1, true, 11},  {U"alpha", false, true, 22, true, 11},
      {U"alpha", false, true, 23, true, 23},  {U"ALPHA", true, true, 10, false, 0},
      {U"beta\nALPHA", false, false, 0, true, 6}, {U"delta", false, false, 0, false, 0},
      {U"alpha", false, false, 99, false, 0}, {U"", false, false, 0, false, 0},
      // Matches over a paragraph mark, either way.
      {U"\nALPHA", false, false, 0, true, 10}, {U"beta\nALPHA", false, true, 27, true, 6},
      {U"a\n", false, true, 27, true, 9},      {U"alpha\n", false, false, 12, false, 0},
  };
  for (const Case& c : cases) {
    long at = -1;
    EXPECT_EQ(ed.Find(c.text, c.matchCase, c.backwards, c.start, &at), c.found) << ToUtf8(c.text) << " " << c.start;
    if (c.found) {
      EXPECT_EQ(at, c.at) << ToUtf8(c.text) << " " << c.start;
    }
  }
  // Letters outside ASCII match their other case too, whatever the locale.
  Editor other;
  other.InsertText(U"Gr\u00FC\u00DFe \u00C4PFEL \u00E9t\u00C9 \u0394\u03B4");
  long at = -1;
  EXPECT_TRUE(other.Find(U"\u00E4pfel", false, false, 0, &at));
  EXPECT_EQ(at, 6);
  EXPECT_TRUE(other.Find(U"\u00C9T\u00E9", false, false, 0, &at));
  EXPECT_EQ(at, 12);
  EXPECT_TRUE(other.Find(U"\u03B4\u0394", false, false, 0, &at));
  EXPECT_FALSE(other.Find(U"\u00E4pfel", true, false, 0, &at));
}

// A line end is CR LF, a lone CR or a lone LF: each makes one paragraph.
TEST(Editing, InsertedLineEndsMakeOneParagraphEach) {
  Editor ed;
  ed.InsertText(U"one\r\ntwo\rthree\nfour\r\n");
  ASSERT_EQ(ed.doc.paras.size(), 5u);
  EXPECT_EQ(Text(ed), "one\ntwo\nthree\nfour\n");
  EXPECT_EQ(ed.caret, ed.doc.Length());
}

TEST(Editing, ClipboardKeepsFormattingOfOurOwnCopies) {
  Editor ed;
  ed.InsertText(U"plain bold");
  ed.Select(6, 10);
  ed.ApplyChar([](CharFormat& f) { f.bold = true; });
  ed.Copy();
  EXPECT_STREQ(platform::GetClipboardText(), "bold");
  ed.Select(0, 0);
  ASSERT_TRUE(ed.Paste());
  EXPECT_EQ(Text(ed), "boldplain bold");
  EXPECT_TRUE(ed.doc.Format(ed.doc.paras[0].FormatAt(0)).bold);
  // Text another program put there is pasted plain, one paragraph per line.
  platform::SetClipboardText("x\r\ny");
  ed.Select(0, 0);
  ASSERT_TRUE(ed.Paste());
  EXPECT_EQ(Text(ed), "x\nyboldplain bold");
  ed.Select(0, 3);
  ed.Cut();
  EXPECT_STREQ(platform::GetClipboardText(), "x\ny");
  EXPECT_EQ(Text(ed), "boldplain bold");
}

// Puts forms on the clipboard as another program would: text and rich text.
void ForeignClipboard(const char* text, const char* rtf) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  for (auto [format, bytes] : {std::pair{CF_TEXT, text}, std::pair{RegisterClipboardFormatA("Rich Text Format"), rtf}}) {
    if (!bytes) continue;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(bytes) + 1);
    std::memcpy(GlobalLock(h), bytes, std::strlen(bytes) + 1);
    GlobalUnlock(h);
    SetClipboardData(format, h);
  }
  CloseClipboard();
}

TEST(Editing, CopyOffersRichTextAndPastePrefersIt) {
  Editor ed;
  ed.InsertText(U"plain bold");
  ed.Select(6, 10);
  ed.ApplyChar([](CharFormat& f) { f.bold = true; });
  ed.Copy();
  // Both forms, the rich one being our writer's bytes for the selection.
  UINT rtf = RegisterClipboardFormatA("Rich Text Format");
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(IsClipboardFormatAvailable(rtf));
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto h = static_cast<HGLOBAL>(GetClipboardData(rtf));
  std::string bytes(static_cast<const char*>(GlobalLock(h)));
  GlobalUnlock(h);
  CloseClipboard();
  EXPECT_EQ(bytes, WriteRtf(ed.doc, 6, 10));

  struct Case {
    const char* text;
    const char* rtf;
    std::string pasted;
    bool bold;
  } cases[] = {
      {"other", "{\\rtf1 {\\b rich}}", "rich", true},   // rich text wins over the plain text
      {nullptr, "{\\rtf1 {\\b only}}", "only", true},   // rich text alone
      {"plain", "not rich text", "plain", false},       // unreadable rich text: the plain text
      {"words", "", "words", false},
  };
  for (const Case& c : cases) {
    Editor e;
    ForeignClipboard(c.text, c.rtf);
    EXPECT_TRUE(Editor::ClipboardHasText()) << c.pasted;
    ASSERT_TRUE(e.Paste()) << c.pasted;
    EXPECT_EQ(Text(e), c.pasted);
    EXPECT_EQ(e.doc.Format(e.doc.paras[0].FormatAt(0)).bold, c.bold) << c.pasted;
  }
}

TEST(DateFields, AFieldAnEditBringsBackIsKeptUpToDate) {
  // Once a text is known to have no date field, only what edits bring in is
  // looked at: a field inserted, brought back by redo, or in a text put in
  // whole must still follow the time.
  auto day = [](WORD d) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 1;
    t.wDay = d;
    return t;
  };
  Editor ed;
  ed.doc.SetPlainText("Date: \nline two", CharFormat());
  ed.UpdateFields(day(1));
  ed.Select(6, 6);
  ed.InsertDateField("M/d/yyyy", day(1));
  ed.UpdateFields(day(2));
  EXPECT_EQ(ed.doc.PlainText(), "Date: 1/2/2026\nline two\n");
  const Document withField = ed.doc;
  ed.Undo();
  ed.UpdateFields(day(3));
  EXPECT_EQ(ed.doc.PlainText(), "Date: \nline two\n");
  ed.Redo();
  ed.UpdateFields(day(4));
  EXPECT_EQ(ed.doc.PlainText(), "Date: 1/4/2026\nline two\n");
  ed.Undo();
  ed.UpdateFields(day(5));
  ed.doc = withField;
  ed.UpdateFields(day(6));
  EXPECT_EQ(ed.doc.PlainText(), "Date: 1/6/2026\nline two\n");
}

TEST(DatePictures, Format) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 3;
  t.wDay = 7;
  t.wDayOfWeek = 6;
  t.wHour = 14;
  t.wMinute = 5;
  t.wSecond = 9;
  struct Case {
    const char* picture;
    const char* text;
  } cases[] = {
      {"M/d/yyyy", "3/7/2026"},
      {"MM/dd/yy", "03/07/26"},
      {"dddd, MMMM dd, yyyy", "Saturday, March 07, 2026"},
      {"ddd d MMM yyyy", "Sat 7 Mar 2026"},
      {"h:mm:ss tt", "2:05:09 PM"},
      {"HH:mm", "14:05"},
      {"'Day' d", "Day 7"},
      {"h 'o''clock'", "2 o'clock"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDatePicture(c.picture, t), c.text) << c.picture;

  // Names and the AM/PM designators are the user's locale's.
  platform::LocaleInfo german = platform::CLocaleInfo();
  german.dayNames = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
  german.abbrevDayNames = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  german.monthNames[2] = "M\xC3\xA4rz";
  german.abbrevMonthNames[2] = "M\xC3\xA4r";
  german.pmDesignator = "nachm.";
  platform::ScopedLocale locale(german);
  EXPECT_EQ(FormatDatePicture("dddd, d. MMMM yyyy", t), "Samstag, 7. M\xC3\xA4rz 2026");
  EXPECT_EQ(FormatDatePicture("ddd d MMM", t), "Sa 7 M\xC3\xA4r");
  EXPECT_EQ(FormatDatePicture("h:mm tt", t), "2:05 nachm.");
  t.wDayOfWeek = 0;
  EXPECT_EQ(FormatDatePicture("dddd", t), "Sonntag");
}

// The window tests run an editor window under a parent that counts change
// notifications.
int gChanges = 0;
LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND && HIWORD(w) == kRtChangeNotify) ++gChanges;
  return DefWindowProcA(h, m, w, l);
}

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RtRegisterClass());
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "RichTextTestParent";
    RegisterClassA(&wc);
    parent_ = CreateWindowExA(0, "RichTextTestParent", "", WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    w_ = CreateWindowExA(0, kRtWindowClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, parent_,
                         reinterpret_cast<HMENU>(static_cast<uintptr_t>(59648)), nullptr, nullptr);
    ASSERT_TRUE(w_);
    gChanges = 0;
  }
  void TearDown() override { DestroyWindow(parent_); }
  void Load(const std::string& text) { RtSetBuffer(w_, text, static_cast<long>(text.size()), "", 1); }
  // What a window's scroll bar was given.
  static SCROLLINFO ScrollBar(HWND w, int which) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    EXPECT_TRUE(GetScrollInfo(w, which, &si));
    return si;
  }
  std::string Selected() {
    long size = 0;
    const char* t = RtGetSelectedText(w_, &size);
    return std::string(t, static_cast<size_t>(size - 1));
  }
  HWND parent_ = nullptr;
  HWND w_ = nullptr;
};

// Plain text pasted as such makes one paragraph per line, whether its lines
// end in CR LF (as other programs' text arrives) or LF.
// Typing in a line goes on in one step only where the last typing stopped;
// keys typed elsewhere in the line, or after a Replace All of that line,
// are steps of their own that give back the line as it was.
TEST_F(EditorWindow, TypingInALineUndoesStepByStep) {
  std::string line(2000, 'x');
  Load(line + "\nnext");
  Editor& ed = *RtEditorOf(w_);
  ed.Select(1000, 1000);
  ed.InsertText(U"a");
  ed.InsertText(U"b");
  ed.Select(10, 10);
  ed.InsertText(U"c");
  ed.InsertText(U"d");
  ASSERT_TRUE(RtReplaceText(w_, "ab", "AB", FALSE, 0, nullptr, nullptr));
  ed.Select(1004, 1004);
  ed.InsertText(U"e");
  std::string typed = line;
  typed.insert(1000, "ABe");
  typed.insert(10, "cd");
  EXPECT_EQ(Text(ed), typed + "\nnext");
  // What stands at 1000 and at 10 of the line after each undo.
  const std::pair<const char*, const char*> undone[] = {{"AB", "cd"}, {"ab", "cd"}, {"ab", ""}, {"", ""}};
  for (const auto& [there, before] : undone) {
    ASSERT_TRUE(ed.Undo());
    std::string want = line;
    want.insert(1000, there);
    want.insert(10, before);
    EXPECT_EQ(Text(ed), want + "\nnext") << there << " " << before;
  }
  EXPECT_FALSE(ed.CanUndo());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ed.Redo());
  EXPECT_EQ(Text(ed), typed + "\nnext");
}

TEST_F(EditorWindow, PastedPlainTextMakesOneParagraphPerLine) {
  long line[2] = {}, col[2] = {};
  const char* texts[] = {"a\nb", "a\r\nb"};
  for (int i = 0; i < 2; ++i) {
    Load("");
    platform::SetClipboardText(texts[i]);
    ASSERT_TRUE(RtPasteFormat(w_, CF_TEXT, 1, nullptr));
    long line2 = 0;
    int c1 = 0, c2 = 0;
    RtGetSelection(w_, &line[i], &c1, &line2, &c2);  // the caret: no selection
    col[i] = c1;
  }
  EXPECT_EQ(line[1], line[0]);
  EXPECT_EQ(col[1], col[0]);
  EXPECT_EQ(col[0], 1);
}

TEST_F(EditorWindow, BufferRoundTripsByteForByte) {
  // A report of about 40 KB: formatted paragraphs with tabs.
  Editor ed;
  for (int i = 0; i < 650; ++i) {
    ed.InsertText(U"Row " + FromUtf8(std::to_string(i)) + U"\t1.2345\t6.789\n");
    if (i % 7 == 0) {
      ed.Select(ed.caret - 4, ed.caret - 1);
      ed.ApplyChar([](CharFormat& f) { f.bold = true; });
      ed.Select(ed.doc.Length(), ed.doc.Length());
    }
  }
  std::string rtf = WriteRtf(ed.doc);
  ASSERT_GT(rtf.size(), 40000u);
  Load(rtf);
  long length = 0;
  EXPECT_EQ(RtGetBuffer(w_, &length), rtf);
  EXPECT_EQ(length, static_cast<long>(rtf.size()));
  // Bytes the engine did not write come back unchanged while nothing changes...
  std::string foreign = "{\\rtf1\\ansi  {\\b x}\\par }";
  Load(foreign);
  EXPECT_EQ(RtGetBuffer(w_, &length), foreign);
  // ...and as the engine's RTF after an edit.
  RtInsertText(w_, "y", 1);
  EXPECT_EQ(RtGetBuffer(w_, &length), WriteRtf(RtEditorOf(w_)->doc));
  // A one-byte paragraph mark is an empty document; an empty buffer as well.
  Load(std::string(1, '\r'));
  EXPECT_EQ(RtEditorOf(w_)->doc.Length(), 0);
  Load(std::string(1, '\0'));
  EXPECT_EQ(RtEditorOf(w_)->doc.Length(), 0);
}

TEST_F(EditorWindow, LinesColumnsSelectionAndCaret) {
  Load("first line\nsecond\nthird");
  long line = -1;
  int col = -1;
  EXPECT_EQ(RtPosOfLine(w_, 1, 3), 14);
  EXPECT_TRUE(RtLineOfPos(w_, 14, &line, &col));
  EXPECT_EQ(line, 1);
  EXPECT_EQ(col, 3);
  EXPECT_TRUE(RtSelectRange(w_, 0, 6, 1, 3, 1));
  EXPECT_EQ(Selected(), "line\nsec");
  long l1, l2;
  int c1, c2;
  EXPECT_TRUE(RtGetSelection(w_, &l1, &c1, &l2, &c2));
  EXPECT_EQ(l1, 0);
  EXPECT_EQ(c1, 6);
  EXPECT_EQ(l2, 1);
  EXPECT_EQ(c2, 3);
  RtSelectRange(w_, 0, -1, 5, -1, 1);  // text positions
  EXPECT_EQ(Selected(), "first");
  RtSelectRange(w_, 0, -1, 9999, -1, 1);  // an end past the text stops at its end
  EXPECT_EQ(Selected(), "first line\nsecond\nthird");
  RtInfo info;
  ASSERT_TRUE(RtGetInfo(w_, &info));
  EXPECT_TRUE(info.hasSelection);
  EXPECT_EQ(info.lineCount, 3);
  EXPECT_EQ(info.pageCount, 1);
  EXPECT_EQ(info.currentPage, 1);

  EXPECT_TRUE(RtSetCaret(w_, 2, 99, 1));  // a column past the line's end: its end
  RtGetCaret(w_, &line, &col);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(col, 5);
  EXPECT_FALSE(RtSetCaret(w_, 3, 0, 1));
  EXPECT_FALSE(RtGetSelection(w_, &l1, &c1, &l2, &c2));
  int x = 0, y = 0;
  EXPECT_TRUE(RtPointOfLine(w_, 0, 1, 0, &x, &y));
  EXPECT_GT(y, 0);
}

TEST_F(EditorWindow, CommandsAndTheirStates) {
  Load("some text");
  EXPECT_NE(RtCommandDisabled(w_, 606), 0);  // nothing selected to delete
  EXPECT_NE(RtCommandDisabled(w_, 638), 0);  // nothing to undo
  EXPECT_NE(RtCommandDisabled(w_, 729), 0);  // no bullets
  EXPECT_EQ(RtCommandDisabled(w_, 625), 0);
  SendMessageA(w_, WM_COMMAND, 625, 0);  // select all
  EXPECT_EQ(RtCommandDisabled(w_, 606), 0);
  SendMessageA(w_, WM_COMMAND, 648, 0);  // bold
  EXPECT_EQ(RtCommandChecked(w_, 648), 8);
  EXPECT_EQ(RtCommandChecked(w_, 650), 0);
  SendMessageA(w_, WM_COMMAND, 657, 0);  // centre
  EXPECT_EQ(RtCommandChecked(w_, 657), 8);
  EXPECT_EQ(gChanges, 2);
  EXPECT_TRUE(RtIsModified(w_));
  SendMessageA(w_, WM_COMMAND, 606, 0);
  EXPECT_EQ(RtEditorOf(w_)->doc.Length(), 0);
  SendMessageA(w_, WM_COMMAND, 638, 0);  // undo
  EXPECT_EQ(Text(*RtEditorOf(w_)), "some text");
  RtSetModified(w_, FALSE);
  EXPECT_FALSE(RtIsModified(w_));
  // Keys.
  SendMessageA(w_, WM_COMMAND, 613, 0);  // caret to the end
  SendMessageA(w_, WM_CHAR, '!', 0);
  SendMessageA(w_, WM_CHAR, VK_RETURN, 0);
  SendMessageA(w_, WM_CHAR, 0x3B1, 0);
  SendMessageA(w_, WM_CHAR, VK_BACK, 0);
  SendMessageA(w_, WM_CHAR, 'z', 0);
  EXPECT_EQ(Text(*RtEditorOf(w_)), "some text!\nz");
  EXPECT_TRUE(RtIsModified(w_));
}

// Bold, italic and underline over a selection only partly in that style
// show no check mark and put the whole selection in it; a selection wholly
// in it is taken out of it, whichever character comes first.
TEST_F(EditorWindow, StyleButtonsOverAMixedSelection) {
  struct Case {
    int command;
    const char* rtf;
    bool checked;
    bool after;  // every selected character in the style afterwards
  } cases[] = {
      {648, "{\\rtf1 {\\b ab}cd}", false, true},
      {648, "{\\rtf1 ab{\\b cd}}", false, true},
      {648, "{\\rtf1 {\\b abcd}}", true, false},
      {650, "{\\rtf1 {\\i a}bc{\\i d}}", false, true},
      {649, "{\\rtf1 {\\ul abc}d}", false, true},
  };
  for (const Case& c : cases) {
    Load(c.rtf);
    RtSelectRange(w_, 0, -1, 4, -1, 1);
    EXPECT_EQ(RtCommandChecked(w_, c.command) == 8, c.checked) << c.rtf;
    SendMessageA(w_, WM_COMMAND, c.command, 0);
    const Document& doc = RtEditorOf(w_)->doc;
    for (size_t i = 0; i < 4; ++i) {
      const CharFormat& f = doc.Format(doc.paras[0].FormatAt(i));
      const bool on = c.command == 648 ? f.bold : c.command == 650 ? f.italic : f.underline;
      EXPECT_EQ(on, c.after) << c.rtf << " at " << i;
    }
    EXPECT_EQ(RtCommandChecked(w_, c.command) == 8, c.after) << c.rtf;
  }
}

TEST_F(EditorWindow, FormattingCallsAndFonts) {
  Load("abc");
  RtSelectRange(w_, 0, -1, 3, -1, 1);
  EXPECT_TRUE(RtSetFontSize(w_, -210, 0));  // 10.5 points as twips
  EXPECT_TRUE(RtSetFontFace(w_, "Courier New", 0));
  EXPECT_TRUE(RtSetTextColor(w_, RGB(1, 2, 3), 0));
  EXPECT_FALSE(RtSetFontSize(w_, -5, 0));
  char face[32];
  int twips = 0, charset = -1;
  ASSERT_TRUE(RtGetFontInfo(w_, RtGetSelectionFont(w_), face, &twips, 0, &charset, nullptr, 0, 0, 1));
  EXPECT_STREQ(face, "Courier New");
  EXPECT_EQ(twips, 210);
  RtSetFontSize(w_, 12, 0);
  RtGetFontInfo(w_, RtGetSelectionFont(w_), face, &twips, 0, &charset, nullptr, 0, 0, 1);
  EXPECT_EQ(twips, 240);
  EXPECT_TRUE(RtSetFontFace(w_, "Arial", 1));  // the whole text
  RtGetFontInfo(w_, RtGetSelectionFont(w_), face, &twips, 0, &charset, nullptr, 0, 0, 1);
  EXPECT_STREQ(face, "Arial");
  RtIndent(w_, 1, 1);
  RtIndent(w_, 1, 1);
  RtIndent(w_, 0, 1);
  EXPECT_EQ(RtEditorOf(w_)->doc.paras[0].format.left, 720);
  // Margins, orientation, units and the ruler.
  EXPECT_TRUE(RtSetMargins(w_, 1000, 1100, 1200, 1300, 1));
  int l, r, t, b;
  RtGetMargins(w_, -2, &l, &r, &t, &b, 0, 0);
  EXPECT_EQ(l + r + t + b, 1000 + 1100 + 1200 + 1300);
  EXPECT_FALSE(RtSetMargins(w_, 20000, 0, 0, 0, 1));
  EXPECT_TRUE(RtSetOrientation(w_, 2, 1));
  EXPECT_EQ(RtGetPageOrientation(w_, 0), 2);
  EXPECT_GT(RtEditorOf(w_)->doc.page.paperW, RtEditorOf(w_)->doc.page.paperH);
  EXPECT_EQ(RtSetFlags(w_, 1, 2) & 2, 2u);
  EXPECT_EQ(RtSetFlags(w_, 0, 0) & 2, 2u);
  EXPECT_EQ(RtSetFlags(w_, 0, 2) & 2, 0u);
  RtShowRuler(w_, FALSE);
  EXPECT_FALSE(RtIsRulerShown(w_));
}

TEST_F(EditorWindow, DateFieldsUpdate) {
  SYSTEMTIME first{};
  first.wYear = 2026;
  first.wMonth = 1;
  first.wDay = 2;
  static SYSTEMTIME now;
  now = first;
  platform::SetLocalTimeSource([](SYSTEMTIME* t) { *t = now; });
  Load("Date: ");
  RtSetCaret(w_, 0, 6, 1);
  EXPECT_TRUE(RtInsertDateField(w_, 8, "M/d/yyyy"));
  EXPECT_EQ(RtEditorOf(w_)->doc.PlainText(), "Date: 1/2/2026\n");
  now.wDay = 3;
  long length;
  std::string saved = RtGetBuffer(w_, &length);
  Load(saved);  // a field read back shows the time it is read
  EXPECT_EQ(RtEditorOf(w_)->doc.PlainText(), "Date: 1/3/2026\n");
  platform::SetLocalTimeSource(nullptr);
}

// Find and replace as the report window's find sheet drives them.
TEST_F(EditorWindow, FindDirections) {
  Load("cat dog cat dog cat");
  struct Case {
    int direction;
    long selStart, selEnd;
    bool found;
    long at;
    int directionAfter;
  } cases[] = {
      {0, 12, 12, true, 0, 2},   // all: from the top, then down
      {2, 0, 3, true, 8, 2},     // down: after the selection
      {2, 16, 19, false, 0, 2},  // down from the last match
      {1, 8, 11, true, 0, 1},    // up: before the selection's start
      {1, 0, 3, false, 0, 1},
  };
  for (const Case& c : cases) {
    RtEditorOf(w_)->Select(c.selStart, c.selEnd);
    int direction = c.direction;
    EXPECT_EQ(RtFindText(w_, "CAT", FALSE, &direction), c.found) << c.direction << " " << c.selStart;
    EXPECT_EQ(direction, c.directionAfter);
    if (c.found) {
      EXPECT_EQ(RtEditorOf(w_)->SelStart(), c.at);
      EXPECT_EQ(RtEditorOf(w_)->SelEnd(), c.at + 3);
    }
  }
  int direction = 0;
  EXPECT_FALSE(RtFindText(w_, "CAT", TRUE, &direction));
  EXPECT_EQ(direction, 0);
}

TEST_F(EditorWindow, ReplaceScopes) {
  struct Case {
    const char* text;
    const char* find;
    const char* with;
    bool matchCase;
    int scope;
    long selStart, selEnd;
    bool replaced;
    const char* result;
  } cases[] = {
      {"a.a.a", "a", "bb", false, 0, 0, 0, true, "bb.bb.bb"},
      {"a.a.a", "a", "", false, 0, 0, 0, true, ".."},
      {"a.A.a", "a", "x", true, 0, 0, 0, true, "x.A.x"},
      {"aaaa", "aa", "a", false, 0, 0, 0, true, "aa"},
      {"abab", "ab", "abab", false, 0, 0, 0, true, "abababab"},
      // Selected: only matches inside the selection made before, even when
      // the replacement is longer than the text.
      {"a.a.a.a", "a", "xyz", false, 1, 2, 5, true, "a.xyz.xyz.a"},
      {"a.a.a.a", "a", "xyz", false, 1, 1, 2, false, "a.a.a.a"},
      {"one", "two", "three", false, 0, 0, 0, false, "one"},
      // A line end before a table row stays, so the match is replaced only
      // up to it; the selection still reaches the match at its end.
      {"{\\rtf1 a\\par\\trowd\\cellx1000\\pard\\intbl x\\cell\\row\\pard a\\par"
       "\\trowd\\cellx1000\\pard\\intbl y\\cell\\row\\pard z\\par}",
       "a\n", "b", false, 1, 0, 6, true, "b\nx\nb\ny\nz"},
      // The search goes on after each match, the line end that stayed too.
      {"{\\rtf1 a\\par\\trowd\\cellx1000\\pard\\intbl x\\cell\\row\\pard b\\par}", "\n", "X", false, 0, 0, 0,
       true, "aX\nx\nXb"},
  };
  for (const Case& c : cases) {
    Load(c.text);
    RtEditorOf(w_)->Select(c.selStart, c.selEnd);
    EXPECT_EQ(RtReplaceText(w_, c.find, c.with, c.matchCase, c.scope, nullptr, nullptr), c.replaced) << c.text;
    EXPECT_EQ(Text(*RtEditorOf(w_)), c.result) << c.text << " " << c.find;
  }
  // A replacement takes the format of the text it replaces, not that of the
  // text before it.
  Load("{\\rtf1 a{\\b b}c}");
  ASSERT_TRUE(RtReplaceText(w_, "c", "d", FALSE, 0, nullptr, nullptr));
  ASSERT_TRUE(RtReplaceText(w_, "b", "e", FALSE, 0, nullptr, nullptr));
  EXPECT_EQ(Text(*RtEditorOf(w_)), "aed");
  const Document& replacedIn = RtEditorOf(w_)->doc;
  EXPECT_TRUE(replacedIn.Format(replacedIn.paras[0].FormatAt(1)).bold);
  EXPECT_FALSE(replacedIn.Format(replacedIn.paras[0].FormatAt(2)).bold);
  // With confirmation: yes, no, then cancel.
  Load("a a a a");
  static int answers[] = {IDYES, IDNO, IDYES, IDCANCEL};
  static int asked;
  asked = 0;
  EXPECT_TRUE(RtReplaceText(w_, "a", "b", FALSE, 0, [](void*) { return answers[asked++]; }, nullptr));
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(Text(*RtEditorOf(w_)), "b a b a");
  // A replace is one step to undo and redo, however many matches it took
  // (more than the steps kept), the cancelled one as well.
  EXPECT_TRUE(SendMessageA(w_, WM_COMMAND, 638, 0));
  EXPECT_EQ(Text(*RtEditorOf(w_)), "a a a a");
  std::string many;
  for (int i = 0; i < 300; ++i) many += "x" + std::to_string(i) + " ";
  Load(many);
  RtInsertText(w_, "typed ", 1);
  ASSERT_TRUE(RtReplaceText(w_, "x", "y\n", FALSE, 0, nullptr, nullptr));
  EXPECT_EQ(RtEditorOf(w_)->doc.paras.size(), 301u);
  EXPECT_TRUE(SendMessageA(w_, WM_COMMAND, 638, 0));
  EXPECT_EQ(Text(*RtEditorOf(w_)), "typed " + many);
  EXPECT_TRUE(SendMessageA(w_, WM_COMMAND, 639, 0));
  EXPECT_EQ(RtEditorOf(w_)->doc.paras.size(), 301u);
  EXPECT_EQ(RtEditorOf(w_)->doc.paras[300].text, U"299 ");
  SendMessageA(w_, WM_COMMAND, 638, 0);
  SendMessageA(w_, WM_COMMAND, 638, 0);
  EXPECT_EQ(Text(*RtEditorOf(w_)), many);
  // Many matches in one line, then in the next: undone and redone whole.
  Load(many + "\nx x\nx");
  std::string replaced;
  for (int i = 0; i < 300; ++i) replaced += "ab" + std::to_string(i) + " ";
  ASSERT_TRUE(RtReplaceText(w_, "X", "ab", FALSE, 0, nullptr, nullptr));
  EXPECT_EQ(Text(*RtEditorOf(w_)), replaced + "\nab ab\nab");
  EXPECT_TRUE(SendMessageA(w_, WM_COMMAND, 638, 0));
  EXPECT_EQ(Text(*RtEditorOf(w_)), many + "\nx x\nx");
  EXPECT_TRUE(SendMessageA(w_, WM_COMMAND, 639, 0));
  EXPECT_EQ(Text(*RtEditorOf(w_)), replaced + "\nab ab\nab");
  // A replacement ending in CR LF makes one paragraph mark: the match right
  // after it is still replaced, and none past the selection is.
  Load("xx.x.x");
  ASSERT_TRUE(RtReplaceText(w_, "x", "y\r\n", FALSE, 0, nullptr, nullptr));
  EXPECT_EQ(Text(*RtEditorOf(w_)), "y\ny\n.y\n.y\n");
  Load("x.x.x.x");
  RtEditorOf(w_)->Select(2, 5);
  ASSERT_TRUE(RtReplaceText(w_, "x", "\r\n", FALSE, 1, nullptr, nullptr));
  EXPECT_EQ(Text(*RtEditorOf(w_)), "x.\n.\n.x");
}

// Undoing a Replace All brings back the selection from before it, whether
// its matches lie in one line (one step inside) or in several; redoing it
// leaves the caret after the last replacement.
TEST_F(EditorWindow, UndoOfAReplaceAllRestoresTheSelection) {
  struct Case {
    const char* text;
    long selStart, selEnd;
    const char* result;
  } cases[] = {
      {"a x b x c x", 1, 1, "a yy b yy c yy"},
      {"a x b x c x", 0, 3, "a yy b yy c yy"},
      {"a x\nb x\nc x", 1, 1, "a yy\nb yy\nc yy"},
      {"only x", 2, 4, "only yy"},
  };
  for (const Case& c : cases) {
    Load(c.text);
    Editor& ed = *RtEditorOf(w_);
    ed.Select(c.selStart, c.selEnd);
    ASSERT_TRUE(RtReplaceText(w_, "x", "yy", FALSE, 0, nullptr, nullptr)) << c.text;
    const std::string result = Text(ed);
    EXPECT_EQ(result, c.result);
    const long after = ed.caret;
    EXPECT_TRUE(SendMessageA(w_, WM_COMMAND, 638, 0));
    EXPECT_EQ(Text(ed), c.text);
    EXPECT_EQ(ed.anchor, c.selStart) << c.text;
    EXPECT_EQ(ed.caret, c.selEnd) << c.text;
    EXPECT_TRUE(SendMessageA(w_, WM_COMMAND, 639, 0));
    EXPECT_EQ(Text(ed), result);
    EXPECT_EQ(ed.caret, after) << c.text;
  }
}

TEST_F(EditorWindow, InsertTextAtTheEndTakesRtf) {
  Load("first");
  RtSetCaret(w_, 0, -1, 1);
  EXPECT_TRUE(RtInsertTextAt(w_, "{\\rtf1\\ansi\\par {\\b Title}\\par}", -1, -2, -1, 1));
  const Document& d = RtEditorOf(w_)->doc;
  ASSERT_EQ(d.paras.size(), 3u);
  EXPECT_EQ(d.PlainText(), "\nTitle\nfirst\n");
  EXPECT_TRUE(d.Format(d.paras[1].FormatAt(0)).bold);
}

TEST_F(EditorWindow, PaintsItsPagesOnWmPaint) {
  Load("{\\rtf1\\pard\\qc{\\b\\fs48 Painted}\\par\\pard{\\cf1 body text}\\par}");
  RtSelectRange(w_, 0, 2, 1, 4, 1);  // shaded from "inted" to "body"
  std::string path = ScratchPath("editor_window.png");
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(w_, path, &error)) << error;
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // Grey around the page, the white page, and dark text on it.
  cairo_surface_flush(png);
  const unsigned char* data = cairo_image_surface_get_data(png);
  int stride = cairo_image_surface_get_stride(png), width = cairo_image_surface_get_width(png);
  int height = cairo_image_surface_get_height(png);
  int white = 0, dark = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* px = data + y * stride + x * 4;
      if (px[0] > 250 && px[1] > 250 && px[2] > 250) ++white;
      if (px[0] < 60 && px[1] < 60 && px[2] < 60) ++dark;
    }
  cairo_surface_destroy(png);
  EXPECT_GT(white, width * height / 2);
  EXPECT_GT(dark, 100);
}

TEST_F(EditorWindow, TheCaretStaysInView) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\n";
  Load(text);
  SendMessageA(w_, WM_COMMAND, 613, 0);  // to the end
  SendMessageA(w_, WM_CHAR, 'x', 0);
  long line;
  int col;
  RtGetCaret(w_, &line, &col);
  int x, y;
  ASSERT_TRUE(RtPointOfLine(w_, 0, line, col, &x, &y));
  EXPECT_GE(y, 0);
  EXPECT_LT(y, 600);
  SendMessageA(w_, WM_VSCROLL, 6, 0);  // back to the top
  RtPointOfLine(w_, 0, 0, 0, &x, &y);
  EXPECT_GT(y, 0);
  EXPECT_LT(y, 200);
  SendMessageA(w_, WM_VSCROLL, 3, 0);  // a page down
  int after;
  RtPointOfLine(w_, 0, 0, 0, &x, &after);
  EXPECT_EQ(after, y - 600);
}

// A window made with a vertical scroll bar shows on it where it is in its
// pages, and the bar moves it.
TEST_F(EditorWindow, TheScrollBarTracksAndScrolls) {
  HWND w = CreateWindowExA(0, kRtWindowClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 800, 600, parent_,
                           nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  RECT client{};
  GetClientRect(w, &client);
  auto bar = [&] { return ScrollBar(w, SB_VERT); };
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\n";
  RtSetBuffer(w, text, static_cast<long>(text.size()), "", 1);
  UpdateWindow(w);
  SCROLLINFO si = bar();
  EXPECT_EQ(si.nPos, 0);
  EXPECT_EQ(static_cast<LONG>(si.nPage), client.bottom);
  EXPECT_GT(si.nMax, 3 * client.bottom) << "several pages";
  const int top = si.nMax + 1 - static_cast<int>(si.nPage);  // the farthest place

  SendMessageA(w, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(bar().nPos, client.bottom);
  SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1000), 0);
  EXPECT_EQ(bar().nPos, 1000);
  SendMessageA(w, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(bar().nPos, top) << "no further than the last page's end";
  SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(bar().nPos, top - 48);
  // Typing brings the caret into view, and the bar follows.
  SendMessageA(w, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(bar().nPos, 0);
  SendMessageA(w, WM_COMMAND, 613, 0);  // to the end
  SendMessageA(w, WM_CHAR, 'x', 0);
  UpdateWindow(w);
  long line = 0;
  int col = 0, x = 0, y = 0;
  RtGetCaret(w, &line, &col);
  ASSERT_TRUE(RtPointOfLine(w, 0, line, col, &x, &y));
  EXPECT_GE(y, 0);
  EXPECT_LT(y, client.bottom);
  EXPECT_GT(bar().nPos, 3 * client.bottom) << "the bar is where the caret is";
  // Find and Go To show where they land, far down or back at the top.
  auto caretShown = [&] {
    RtGetCaret(w, &line, &col);
    return RtPointOfLine(w, 0, line, col, &x, &y) && y >= 0 && y < client.bottom;
  };
  SendMessageA(w, WM_VSCROLL, SB_TOP, 0);
  int direction = 0;  // the whole text, from its start
  ASSERT_TRUE(RtFindText(w, "line 290", FALSE, &direction));
  EXPECT_TRUE(caretShown()) << "found far down";
  ASSERT_TRUE(RtSetCaret(w, 2, 0, TRUE));
  EXPECT_TRUE(caretShown()) << "gone to line 3";
  DestroyWindow(w);
}

// A window narrower than the page scrolls across it: the bar spans the
// page, the keys and the pages move together, and the caret is brought into
// view at the end of a long line.
TEST_F(EditorWindow, ANarrowWindowScrollsAcrossThePage) {
  HWND w = CreateWindowExA(0, kRtWindowClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 300, 400,
                           parent_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  RECT client{};
  GetClientRect(w, &client);
  auto bar = [&] { return ScrollBar(w, SB_HORZ); };
  const std::string text = "a line long enough to run past the right edge of a narrow window, and more\nshort";
  RtSetBuffer(w, text, static_cast<long>(text.size()), "", 1);
  UpdateWindow(w);
  SCROLLINFO si = bar();
  EXPECT_EQ(si.nPos, 0);
  EXPECT_EQ(static_cast<LONG>(si.nPage), client.right);
  EXPECT_GT(si.nMax, 816) << "the page and the gaps beside it";
  int x0 = 0, x1 = 0, y = 0;
  ASSERT_TRUE(RtPointOfLine(w, 0, 0, 0, &x0, &y));
  SendMessageA(w, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(bar().nPos, 16);
  ASSERT_TRUE(RtPointOfLine(w, 0, 0, 0, &x1, &y));
  EXPECT_EQ(x1, x0 - 16);
  SendMessageA(w, WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(bar().nPos, si.nMax + 1 - static_cast<int>(si.nPage)) << "no further than the page's right";
  SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  EXPECT_EQ(bar().nPos, 0);
  // The caret taken to the end of the long line is shown, and back at the
  // start of the next.
  long line = 0;
  int col = 0;
  auto caretShown = [&] {
    RtGetCaret(w, &line, &col);
    return RtPointOfLine(w, 0, line, col, &x1, &y) && x1 >= 0 && x1 < client.right;
  };
  SendMessageA(w, WM_KEYDOWN, VK_END, 0);
  UpdateWindow(w);
  EXPECT_TRUE(caretShown()) << x1;
  EXPECT_GT(bar().nPos, 0);
  SendMessageA(w, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(w, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_TRUE(caretShown()) << x1;
  DestroyWindow(w);
}

// A page that becomes wider than the window (turned to landscape) brings the
// bar across back, though the narrower page had not needed it.
TEST_F(EditorWindow, APageTurnedWiderThanTheWindowScrollsAcross) {
  HWND w = CreateWindowExA(0, kRtWindowClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 900, 500,
                           parent_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  RtSetBuffer(w, "abc", 3, "", 1);
  UpdateWindow(w);
  SendMessageA(w, WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(ScrollBar(w, SB_HORZ).nPos, 0) << "the upright page fits";
  ASSERT_TRUE(RtSetOrientation(w, 2, TRUE));
  UpdateWindow(w);
  const SCROLLINFO si = ScrollBar(w, SB_HORZ);
  EXPECT_GT(si.nMax, 1056) << "the landscape page and the gaps beside it";
  SendMessageA(w, WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_GT(ScrollBar(w, SB_HORZ).nPos, 0);
  DestroyWindow(w);
}

TEST_F(EditorWindow, RegressionReportFragments) {
  // The pieces the regression report is built of: a paragraph break that
  // resets the paragraph, left stops for headings, decimal stops for rows.
  const char* par = "\n\\par\\pard\\fs20 ";
  std::string rtf = std::string("{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fnil Symbol;}}") +
                    "{\\stylesheet{\\s0\\f0\\fs20 Normal;}}\\paperw12240\\paperh15840" +
                    "\\margl1440\\margt1440\\margr720\\margb1440 \\fs20 Nonlinear Regression" + par + par +
                    "\\tx1080\\tx2160\\tx3600\\tx5040\\tx6480\\tx7920 \\b  \\tab Coefficient\\tab Std. Error\\tab " +
                    par + "\\b0 \\tqdec\\tx1080\\tqdec\\tx2160\\tqdec\\tx3600\\tqdec\\tx5040\\tqdec\\tx6480" +
                    "\\tqdec\\tx7920 a\\tab 1.2345\\tab 0.0123\\tab " + par + "}";
  Load(std::string(1, '\r'));
  EXPECT_TRUE(RtInsertTextAt(w_, rtf.c_str(), -1, -2, -1, 1));
  const Document& d = RtEditorOf(w_)->doc;
  ASSERT_GE(d.paras.size(), 5u);
  EXPECT_EQ(ToUtf8(d.paras[0].text), "Nonlinear Regression");
  EXPECT_EQ(d.Format(d.paras[0].FormatAt(0)).twips, 200);
  EXPECT_EQ(d.page.marginR, 720);
  const Paragraph& head = d.paras[2];
  EXPECT_EQ(ToUtf8(head.text), " \tCoefficient\tStd. Error\t");
  EXPECT_TRUE(d.Format(head.FormatAt(2)).bold);
  ASSERT_EQ(head.format.tabs.size(), 6u);
  EXPECT_EQ(head.format.tabs[0].kind, TabKind::Left);
  const Paragraph& row = d.paras[3];
  EXPECT_EQ(ToUtf8(row.text), "a\t1.2345\t0.0123\t");
  EXPECT_FALSE(d.Format(row.FormatAt(0)).bold);
  ASSERT_EQ(row.format.tabs.size(), 6u);
  EXPECT_EQ(row.format.tabs[5], (TabStop{7920, TabKind::Decimal}));
}

TEST_F(EditorWindow, PrintsEveryPageToPdf) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "printed line " + std::to_string(i) + "\n";
  Load(text);
  RtInfo info;
  RtGetInfo(w_, &info);
  ASSERT_GT(info.pageCount, 1);
  std::string path = ScratchPath("printed.pdf");
  std::remove(path.c_str());
  RtSelectPrinter(w_, "PDF", "", path.c_str(), nullptr);
  ASSERT_TRUE(RtPrint(w_, 0));
  std::string pdf = ReadAll(path);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("/Count " + std::to_string(info.pageCount)), std::string::npos);
  // One page into a context the caller gives, fitted to its rectangle.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 85, 110);
  cairo_t* cr = cairo_create(s);
  RECT r{0, 0, 85, 110};
  EXPECT_TRUE(RtPrintPage(w_, cr, &r, 1, 0));
  EXPECT_FALSE(RtPrintPage(w_, cr, &r, info.pageCount, 0));
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// The pages into a printer's context (here one that writes its PDF to a
// file): a page range, each page filling the paper, landscape documents on
// landscape paper.
TEST_F(EditorWindow, PrintsPagesIntoAPrintersContext) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "printed line " + std::to_string(i) + "\n";
  Load(text);
  RtSetOrientation(w_, 2, FALSE);
  RtInfo info;
  RtGetInfo(w_, &info);
  ASSERT_GT(info.pageCount, 2);
  DEVMODEA mode{};
  ASSERT_TRUE(RtFillDeviceMode(w_, &mode));
  EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(mode.dmPaperWidth, 2159);  // Letter, upright
  EXPECT_EQ(mode.dmPaperLength, 2794);
  struct Case {
    int from, to;
    bool ok;
    int pages;
  };
  const Case cases[] = {{1, 0x7FFF, true, info.pageCount}, {2, 2, true, 1}, {0, 1, true, 1}, {3, 2, false, 0},
                        {info.pageCount + 1, info.pageCount + 5, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    std::string path = ScratchPath("printed_dc.pdf");
    std::remove(path.c_str());
    HDC dc = CreateDCA(nullptr, "PDF", path.c_str(), &mode);
    ASSERT_TRUE(dc);
    EXPECT_FALSE(RtPrintToDc(w_, dc, c.from, c.to));  // no document open yet
    DOCINFOA doc{sizeof doc, "Report", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    EXPECT_EQ(RtPrintToDc(w_, dc, c.from, c.to), c.ok ? TRUE : FALSE);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::string pdf = ReadAll(path);
    if (!c.pages) continue;
    EXPECT_NE(pdf.find("/Count " + std::to_string(c.pages)), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 792 612 ]"), std::string::npos);  // 11 x 8.5 inches
  }
  EXPECT_FALSE(RtPrintToDc(w_, nullptr, 1, 1));
}

TEST_F(EditorWindow, MessagesGoToTheCallback) {
  static std::string caption, text;
  RtSetCallback(w_, [](HWND, int request, LPARAM, void* block) -> LRESULT {
    if (request != kRtMessageRequest) return 0;
    caption = static_cast<char*>(block) + 4;
    text = static_cast<char*>(block) + 306;
    return 1;
  });
  char name[260] = "/nonexistent/folder/report.rtf";
  RtFileName(w_, 0, name);
  EXPECT_EQ(SendMessageA(w_, WM_COMMAND, 640, 0), 0);
  EXPECT_EQ(caption, "Save");
  EXPECT_NE(text.find("/nonexistent/folder/report.rtf"), std::string::npos);
  EXPECT_FALSE(RtPrint(w_, 0));  // no printer selected
  EXPECT_EQ(caption, "Print");
  int stored = 5;
  RtSetView(w_, &stored);
  EXPECT_EQ(RtGetView(w_), &stored);
}

// Closing a stand-alone window with changes, or ending the session, asks
// whether to save them: Yes writes the file, No throws the changes away,
// Cancel keeps the window open. Without changes no question comes. Asked at
// the end of the session, the window stays until the session ends.
TEST(StandaloneWindow, ClosingAsksWhetherToSaveTheChanges) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  std::string path = ScratchPath("standalone.rtf");
  RtCreateBlock block;
  std::strncpy(block.fileName, path.c_str(), sizeof block.fileName - 1);
  block.style = WS_OVERLAPPEDWINDOW;
  struct Case {
    UINT message;
    bool type;
    std::vector<int> answers;
    const char* kept;
  };
  for (const Case& c : {Case{WM_CLOSE, true, {IDYES}, "Notes!\n"}, Case{WM_CLOSE, true, {IDNO}, "Notes\n"},
                        Case{WM_CLOSE, true, {IDCANCEL, IDNO}, "Notes\n"}, Case{WM_CLOSE, false, {}, "Notes\n"},
                        Case{WM_QUERYENDSESSION, true, {IDYES}, "Notes!\n"},
                        Case{WM_QUERYENDSESSION, true, {IDNO}, "Notes\n"},
                        Case{WM_QUERYENDSESSION, true, {IDCANCEL, IDNO}, "Notes\n"}}) {
    SCOPED_TRACE(testing::Message() << c.message << " " << (c.answers.empty() ? 0 : c.answers.front()));
    {
      std::ofstream f(path, std::ios::binary);
      f << "{\\rtf1 {\\b Notes}\\par}";
    }
    ui.Clear();
    HWND w = RtCreateEditorWindow(&block);
    ASSERT_TRUE(w);
    EXPECT_EQ(RtEditorOf(w)->doc.PlainText(), "Notes\n");
    if (c.type) {
      SendMessageA(w, WM_COMMAND, 613, 0);
      SendMessageA(w, WM_CHAR, '!', 0);
    }
    for (int answer : c.answers) ui.Answer(answer);
    LRESULT result = SendMessageA(w, c.message, 0, 0);
    if (c.answers.size() > 1) {
      EXPECT_TRUE(IsWindow(w)) << "Cancel keeps the window";
      if (c.message == WM_QUERYENDSESSION) { EXPECT_EQ(result, FALSE); }
      result = SendMessageA(w, c.message, 0, 0);
    }
    if (c.message == WM_QUERYENDSESSION) {
      EXPECT_EQ(result, TRUE);
      EXPECT_TRUE(IsWindow(w));
      DestroyWindow(w);
    }
    EXPECT_FALSE(IsWindow(w));
    ASSERT_EQ(ui.boxes().size(), c.answers.size());
    for (const auto& box : ui.boxes()) {
      EXPECT_EQ(box.text, "Save changes to standalone.rtf?");
      EXPECT_EQ(box.style & 0xF, static_cast<UINT>(MB_YESNOCANCEL));
    }
    Document back;
    ReadRtf(ReadAll(path), back);
    EXPECT_EQ(back.PlainText(), c.kept);
  }
  // Destroyed with its owner, the window asks nothing: a question belongs
  // before anything is destroyed.
  {
    ui.Clear();
    HWND owner = CreateWindowExA(0, kRtWindowClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_TRUE(owner);
    block.parent = owner;
    HWND w = RtCreateEditorWindow(&block);
    ASSERT_TRUE(w);
    SendMessageA(w, WM_CHAR, '!', 0);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_TRUE(ui.boxes().empty());
    block.parent = nullptr;
  }
  // A file that cannot be written keeps the window open.
  {
    ui.Clear();
    HWND w = RtCreateEditorWindow(&block);
    ASSERT_TRUE(w);
    SendMessageA(w, WM_CHAR, '!', 0);
    char unwritable[] = "/nonexistent/notes.rtf";
    RtFileName(w, 0, unwritable);
    for (UINT message : {WM_CLOSE, WM_QUERYENDSESSION}) {
      ui.Answer(IDYES);
      ui.Answer(IDOK);
      const LRESULT result = SendMessageA(w, message, 0, 0);
      EXPECT_TRUE(IsWindow(w));
      if (message == WM_QUERYENDSESSION) { EXPECT_EQ(result, FALSE); }
    }
    EXPECT_EQ(ui.boxes().size(), 4u) << "each time the question, then why the file was not written";
    RtEditorOf(w)->SetModified(false);
    DestroyWindow(w);
  }
  // A file that cannot be read makes no window.
  std::strncpy(block.fileName, "/nonexistent/notes.rtf", sizeof block.fileName - 1);
  EXPECT_EQ(RtCreateEditorWindow(&block), nullptr);
}

TEST_F(EditorWindow, AClickTakesTheKeyboardFocus) {
  Load("abc");
  SetFocus(parent_);
  SendMessageA(w_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 200));
  SendMessageA(w_, WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
  EXPECT_EQ(GetFocus(), w_);
}

// A click or double click on the ruler leaves the caret and the selection
// where they were (it took the line scrolled under the ruler, where typing
// then went).
TEST_F(EditorWindow, AClickOnTheRulerLeavesTheCaret) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  Load(text);
  ASSERT_TRUE(RtIsRulerShown(w_));
  RtScrollTo(w_, 500);
  RtSelectRange(w_, 40, -1, 42, -1, 0);
  for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}) {
    SendMessageA(w_, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(300, 8));
    EXPECT_EQ(RtEditorOf(w_)->SelStart(), 40) << message;
    EXPECT_EQ(RtEditorOf(w_)->SelEnd(), 42) << message;
  }
}

// A drag holds the mouse until the button is let go, wherever that is; the
// pointer moving afterwards, with no button down, selects nothing more.
TEST_F(EditorWindow, ADragEndsWhenTheButtonIsLetGo) {
  Load("first line of text\nsecond line");
  SendMessageA(w_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 135));
  EXPECT_EQ(GetCapture(), w_);
  SendMessageA(w_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(700, 150));
  const std::string selected = Selected();
  EXPECT_FALSE(selected.empty());
  // The button let go over another window: the captured editor hears it.
  ReleaseCapture();
  SendMessageA(w_, WM_MOUSEMOVE, 0, MAKELPARAM(110, 135));
  EXPECT_EQ(Selected(), selected);
  SendMessageA(w_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 135));
  SendMessageA(w_, WM_LBUTTONUP, 0, MAKELPARAM(110, 135));
  EXPECT_NE(GetCapture(), w_);
  SendMessageA(w_, WM_MOUSEMOVE, 0, MAKELPARAM(700, 150));
  EXPECT_EQ(Selected(), "");
}

// A double click selects the word under the pointer with the blanks after
// it, or the run of blanks or signs there.
TEST_F(EditorWindow, ADoubleClickSelectsAWord) {
  Load("alpha beta_2 gamma, delta");
  struct Case {
    int column;
    const char* selected;
  } cases[] = {{8, "beta_2 "}, {0, "alpha "}, {17, "gamma"}, {18, ","}, {19, " "}};
  for (const Case& c : cases) {
    int x = 0, y = 0;
    ASSERT_TRUE(RtPointOfLine(w_, 0, 0, c.column, &x, &y));
    SendMessageA(w_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 2, y + 5));
    SendMessageA(w_, WM_LBUTTONUP, 0, MAKELPARAM(x + 2, y + 5));
    SendMessageA(w_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x + 2, y + 5));
    SendMessageA(w_, WM_LBUTTONUP, 0, MAKELPARAM(x + 2, y + 5));
    EXPECT_EQ(Selected(), c.selected) << c.column;
  }
}

TEST_F(EditorWindow, KeysMoveAndExtendTheSelection) {
  constexpr int kLeft = 0x25, kRight = 0x27;
  Load("abc\ndef");
  RtSetCaret(w_, 0, 1, 1);
  SendMessageA(w_, WM_KEYDOWN, 0x27, 0);  // right
  platform::SetKeyState(VK_SHIFT, true);
  SendMessageA(w_, WM_KEYDOWN, 0x28, 0);  // down, extending
  platform::SetKeyState(VK_SHIFT, false);
  EXPECT_EQ(Selected(), "c\nde");
  SendMessageA(w_, WM_KEYDOWN, 0x24, 0);  // home
  EXPECT_EQ(RtEditorOf(w_)->caret, 4);
  EXPECT_FALSE(RtEditorOf(w_)->HasSelection());
  SendMessageA(w_, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Text(*RtEditorOf(w_)), "abc\nef");
  // Ctrl+Home and Ctrl+End go to the ends of the text, Page Up and Page Down
  // as far in a short text.
  struct Case {
    int key;
    bool ctrl;
    long caret;
  } cases[] = {{VK_END, true, 6}, {VK_HOME, true, 0}, {VK_NEXT, false, 6}, {VK_PRIOR, false, 0},
               // Ctrl+Right and Ctrl+Left go by words, over paragraph marks.
               {kRight, true, 4}, {kRight, true, 6}, {kLeft, true, 4}, {kLeft, true, 0}};
  for (const Case& k : cases) {
    platform::SetKeyState(VK_CONTROL, k.ctrl);
    SendMessageA(w_, WM_KEYDOWN, static_cast<WPARAM>(k.key), 0);
    platform::SetKeyState(VK_CONTROL, false);
    EXPECT_EQ(RtEditorOf(w_)->caret, k.caret) << k.key;
  }
  // Left and Right without Shift end a selection at its start or its end,
  // over a paragraph mark too.
  for (auto [key, caret] : {std::pair{kLeft, 2L}, std::pair{kRight, 5L}}) {
    RtSelectRange(w_, 0, 2, 1, 1, 1);
    SendMessageA(w_, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
    EXPECT_FALSE(RtEditorOf(w_)->HasSelection()) << key;
    EXPECT_EQ(RtEditorOf(w_)->caret, caret) << key;
  }
}

// Ctrl+Home scrolls back to the top of the first page, not just far enough
// to show the first line at the window's edge; Up to the first line does
// the same.
TEST_F(EditorWindow, CtrlHomeShowsTheTopOfTheFirstPage) {
  HWND w = CreateWindowExA(0, kRtWindowClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 600, 400, parent_, nullptr,
                           nullptr, nullptr);
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
  RtSetBuffer(w, text, static_cast<long>(text.size()), "", 1);
  for (int key : {VK_HOME, VK_UP}) {
    SCOPED_TRACE(key);
    platform::SetKeyState(VK_CONTROL, true);
    SendMessageA(w, WM_KEYDOWN, VK_END, 0);
    platform::SetKeyState(VK_CONTROL, false);
    UpdateWindow(w);
    EXPECT_GT(ScrollBar(w, SB_VERT).nPos, 0);
    if (key == VK_UP) {
      RtSetCaret(w, 1, 0, 1);
      RtScrollTo(w, 300);
    }
    platform::SetKeyState(VK_CONTROL, key == VK_HOME);
    SendMessageA(w, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
    platform::SetKeyState(VK_CONTROL, false);
    EXPECT_EQ(RtEditorOf(w)->caret, 0);
    UpdateWindow(w);
    EXPECT_EQ(ScrollBar(w, SB_VERT).nPos, 0);
  }
  DestroyWindow(w);
}

// In a window shorter than one line, bringing a caret above the window into
// view shows the line's top, not its bottom.
TEST_F(EditorWindow, ScrollingUpInALowWindowShowsTheCaretLinesTop) {
  HWND w = CreateWindowExA(0, kRtWindowClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 600, 8, parent_, nullptr, nullptr,
                           nullptr);
  std::string text;
  for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + "\n";
  RtSetBuffer(w, text, static_cast<long>(text.size()), "", 1);
  RtShowRuler(w, FALSE);
  ASSERT_TRUE(RtSetCaret(w, 40, 0, TRUE));
  ASSERT_TRUE(RtSetCaret(w, 10, 0, TRUE));
  int x = 0, y = -1;
  ASSERT_TRUE(RtPointOfLine(w, 0, 10, 0, &x, &y));
  EXPECT_EQ(y, 0);
  DestroyWindow(w);
}

// A non-breaking space parts words for Ctrl+arrow as for a double click.
TEST_F(EditorWindow, CtrlRightStopsAfterANonBreakingSpace) {
  Load("ab\xC2\xA0" "cd");
  RtSetCaret(w_, 0, 0, 1);
  platform::SetKeyState(VK_CONTROL, true);
  SendMessageA(w_, WM_KEYDOWN, 0x27, 0);
  platform::SetKeyState(VK_CONTROL, false);
  EXPECT_EQ(RtEditorOf(w_)->caret, 3);
}

// Typed text arrives as WM_CHAR, one byte of UTF-8 each: characters outside
// ASCII go in whole; a broken sequence gives the replacement character.
TEST_F(EditorWindow, TypedUtf8BytesMakeOneCharacterEach) {
  Load("");
  for (unsigned char b : std::string("Gr\xC3\xBC\xC3\x9F" "e \xC2\xB5\xE2\x82\xAC\xF0\x9F\x98\x80!\xC3x"))
    SendMessageA(w_, WM_CHAR, b, 1);
  EXPECT_EQ(Text(*RtEditorOf(w_)), "Gr\xC3\xBC\xC3\x9F" "e \xC2\xB5\xE2\x82\xAC\xF0\x9F\x98\x80!\xEF\xBF\xBDx");
  EXPECT_EQ(RtEditorOf(w_)->caret, 12);
}

// Up and Down move by the lines a paragraph wraps into, keeping the caret's
// place across the line; Home and End go to the ends of the line shown.
TEST_F(EditorWindow, KeysMoveByTheLinesShown) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i % 10) + " ";
  Load(words + "\nlast");
  richtext::Editor& ed = *RtEditorOf(w_);
  auto point = [&] {
    int x = 0, y = 0;
    long line = 0;
    int col = 0;
    RtGetCaret(w_, &line, &col);
    RtPointOfLine(w_, 0, line, col, &x, &y);
    return std::make_pair(x, y);
  };
  auto key = [&](int vk) { SendMessageA(w_, WM_KEYDOWN, static_cast<WPARAM>(vk), 0); };
  RtSetCaret(w_, 0, 8, 1);  // in the first line
  const auto first = point();
  key(VK_DOWN);
  const auto second = point();
  ASSERT_LT(ed.caret, static_cast<long>(words.size())) << "still in the first paragraph";
  EXPECT_GT(second.second, first.second);
  EXPECT_NEAR(second.first, first.first, 12);
  key(VK_DOWN);
  EXPECT_GT(point().second, second.second);
  EXPECT_LT(ed.caret, static_cast<long>(words.size()));
  key(VK_UP);
  EXPECT_EQ(point(), second);
  key(VK_UP);
  EXPECT_EQ(ed.caret, 8);
  // The end of the first line is before the space it wrapped at, its start
  // where it was; the second line starts after that space.
  key(VK_END);
  const long end = ed.caret;
  EXPECT_GT(end, 8);
  EXPECT_EQ(point().second, first.second);
  EXPECT_EQ(words[static_cast<size_t>(end)], ' ');
  key(VK_HOME);
  EXPECT_EQ(ed.caret, 0);
  key(VK_DOWN);
  key(VK_HOME);
  EXPECT_EQ(ed.caret, end + 1);
  // From the first line Up goes to the start; from the last Down to the end.
  key(VK_UP);
  key(VK_UP);
  EXPECT_EQ(ed.caret, 0);
  RtSetCaret(w_, 1, 1, 1);
  key(VK_DOWN);
  EXPECT_EQ(ed.caret, ed.doc.Length());
}

// The ruler is drawn in the pages' own measure at every display scale: its
// inch marks lie one page inch apart, the first at the page's left margin.
// Its edge line runs unbroken under them: the marks and the indent
// triangles stand above it.
TEST(EditorRuler, MarksLieOnThePagesInchesAtEveryScale) {
  ASSERT_TRUE(RtRegisterClass());
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    platform::SetDisplayScale(scale);  // before the window is made
    HWND w = CreateWindowExA(0, kRtWindowClass, "", WS_VISIBLE, 0, 0, 800, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    RtShowRuler(w, TRUE);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    cairo_surface_t* s = platform::WindowSurface(w);
    ASSERT_TRUE(s);
    cairo_surface_flush(s);
    ASSERT_EQ(cairo_image_surface_get_width(s), 800 * scale);
    auto dark = [&](int x, int y) {
      const uint32_t v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                           static_cast<size_t>(y) * cairo_image_surface_get_stride(s))[x];
      return ((v >> 8) & 0xFF) < 0x80;
    };
    auto white = [&](int x, int y) {
      return (reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                static_cast<size_t>(y) * cairo_image_surface_get_stride(s))[x] &
              0xFFFFFF) == 0xFFFFFF;
    };
    // The page's left edge, well below the ruler (20 units tall).
    const int pageRow = 60 * scale;
    int pageLeft = 0;
    while (pageLeft < 800 * scale && !white(pageLeft, pageRow)) ++pageLeft;
    // The tall inch marks cross the ruler's row 12 units down; the short
    // eighths do not.
    std::vector<int> marks;
    const int row = 12 * scale + scale / 2;
    for (int x = 0; x < 800 * scale; ++x)
      if (dark(x, row) && (x == 0 || !dark(x - 1, row))) marks.push_back(x);
    const Editor& ed = *RtEditorOf(w);
    const int inch = 96 * scale;  // a page inch on the screen
    ASSERT_GE(marks.size(), 3u);
    EXPECT_EQ(marks[0] - pageLeft, ed.doc.page.marginL * inch / 1440);
    for (size_t k = 1; k < marks.size(); ++k) EXPECT_EQ(marks[k] - marks[k - 1], inch) << k;
    auto green = [&](int x, int y) {
      return (reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                static_cast<size_t>(y) * cairo_image_surface_get_stride(s))[x] >>
              8) &
             0xFF;
    };
    const uint32_t edge = green(0, 19 * scale);
    EXPECT_GT(edge, 0x80u);  // a light grey
    for (int y = 19 * scale; y < 20 * scale; ++y)
      for (int x = 0; x < 800 * scale; ++x)
        if (green(x, y) != edge) {
          ADD_FAILURE() << "the edge line is broken at " << x << "," << y;
          y = 20 * scale;
          break;
        }
    // Both indents are at the margin: the first line's mark hangs from the
    // top, the left indent's rests just above the edge.
    EXPECT_TRUE(dark(marks[0], 0));
    EXPECT_TRUE(dark(marks[0] - 3 * scale, 19 * scale - 1));
    DestroyWindow(w);
  }
  platform::SetDisplayScale(1);
}

}  // namespace
}  // namespace richtext
