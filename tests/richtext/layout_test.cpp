// Layout, pagination and drawing; the LibreOffice fixture.
//
// tests/richtext/data/libreoffice.rtf was written by LibreOffice Writer 7.4
// (soffice --headless --convert-to rtf) from a document with fonts, colours,
// tab stops of each kind, a table and Greek, Cyrillic and accented text. This
// test lays out its first page into libreoffice_page1.png and saves the
// document back as libreoffice_resaved.rtf in the test's scratch folder;
// libreoffice_check.sh compares the picture with the reviewed reference and
// has LibreOffice read the saved RTF back.
#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>
#include <functional>
#include <tuple>

#include "engines/richtext/editor.h"
#include "engines/richtext/rtf.h"
#include "tests/richtext/test_files.h"

namespace richtext {
namespace {

void WritePagePng(Editor& ed, int page, const std::string& path) {
  ed.Relayout();
  const double scale = 96.0 / 1440;
  int w = static_cast<int>(ed.doc.page.paperW * scale), h = static_cast<int>(ed.doc.page.paperH * scale);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, scale, scale);
  ed.layout.DrawPage(ed.doc, cr, page);
  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  ASSERT_EQ(status, CAIRO_STATUS_SUCCESS);
}

TEST(LibreOfficeFixture, OpensWithItsTextAndFormatting) {
  std::string rtf = ReadAll(DataPath("libreoffice.rtf"));
  ASSERT_FALSE(rtf.empty());
  Editor ed;
  ed.Load(rtf);
  const Document& d = ed.doc;
  std::string text = d.PlainText();
  EXPECT_NE(text.find("Quarterly Results\n"), std::string::npos);
  EXPECT_NE(text.find("Unicode: \u03b1\u03b2\u03b3 Greek, \u043f\u0440\u0438\u0432\u0435\u0442 Russian, caf\u00e9 cr\u00e8me, \u20ac5"),
            std::string::npos);
  EXPECT_NE(text.find("Pears\t7\t12.125\n"), std::string::npos);
  // The title: centred, bold Arial 18 points.
  const Paragraph& title = d.paras[0];
  EXPECT_EQ(title.format.align, Align::Center);
  EXPECT_EQ(d.Format(title.FormatAt(0)).font, "Arial");
  EXPECT_TRUE(d.Format(title.FormatAt(0)).bold);
  EXPECT_EQ(d.Format(title.FormatAt(0)).twips, 360);
  // Colours and the tab stops of the small table.
  size_t red = text.find("red and");
  size_t p, c;
  d.Locate(static_cast<long>(red), &p, &c);
  EXPECT_EQ(d.Format(d.paras[p].FormatAt(c)).color, RGB(192, 0, 0));
  size_t apples = text.find("Apples");
  d.Locate(static_cast<long>(apples), &p, &c);
  std::vector<TabStop> tabs = {{2880, TabKind::Right}, {5040, TabKind::Decimal}};
  EXPECT_EQ(d.paras[p].format.tabs, tabs);
  EXPECT_EQ(d.Format(d.paras[p].FormatAt(0)).font, "Courier New");
  // The table: three rows of two cells.
  int rows = 0;
  for (const Paragraph& para : d.paras)
    if (para.row) {
      ++rows;
      EXPECT_EQ(para.row->cellRight.size(), 2u);
      EXPECT_TRUE(para.row->borders);
    }
  EXPECT_EQ(rows, 3);

  WritePagePng(ed, 0, ScratchPath("libreoffice_page1.png"));
  std::ofstream(ScratchPath("libreoffice_resaved.rtf"), std::ios::binary) << WriteRtf(ed.doc);
  // What we save reads back as the same text.
  Document back;
  ASSERT_TRUE(ReadRtf(WriteRtf(ed.doc), back));
  EXPECT_EQ(back.PlainText(), text);
}

Document ManyParagraphs(int count) {
  Document d;
  std::string text;
  for (int i = 0; i < count; ++i) text += "Paragraph " + std::to_string(i) + "\tvalue\t" + std::to_string(i * 1.5) + "\n";
  d.SetPlainText(text, CharFormat());
  return d;
}

TEST(Layout, PaginatesAndLaysOutOnlyWhatChanged) {
  Editor ed;
  ed.doc = ManyParagraphs(400);
  ed.Relayout();
  EXPECT_EQ(ed.layout.LastLaidOut(), 400u);
  int pages = ed.layout.PageCount();
  EXPECT_GT(pages, 5);
  // The last paragraph is on the last page; the first on the first.
  EXPECT_EQ(ed.layout.PageOf(ed.doc, 399, 0), pages - 1);
  EXPECT_EQ(ed.layout.PageOf(ed.doc, 0, 0), 0);

  // Typing in the middle lays out one paragraph again.
  long mid = ed.doc.PosOf(200, 3);
  ed.Select(mid, mid);
  ed.InsertText(U"x");
  ed.Relayout();
  EXPECT_EQ(ed.layout.LastLaidOut(), 1u);
  EXPECT_EQ(ed.layout.PageCount(), pages);
  // Undo brings back the paragraph whose layout is still kept; a split lays
  // out its two halves.
  ed.Undo();
  ed.Relayout();
  EXPECT_EQ(ed.layout.LastLaidOut(), 0u);
  ed.Select(mid, mid);
  ed.NewParagraph();
  ed.Relayout();
  EXPECT_EQ(ed.layout.LastLaidOut(), 2u);
  EXPECT_EQ(ed.layout.PageOf(ed.doc, 400, 0), ed.layout.PageCount() - 1);

  // Wider margins give more pages; every paragraph is laid out again.
  PageSetup wide = ed.doc.page;
  wide.marginT = wide.marginB = 4000;
  ed.SetPage(wide);
  ed.Relayout();
  EXPECT_EQ(ed.layout.LastLaidOut(), 401u);
  EXPECT_GT(ed.layout.PageCount(), pages);

  // A point on a page hits the position that was drawn there.
  int page, x, y;
  ASSERT_TRUE(ed.layout.PointOf(ed.doc, 250, 4, &page, &x, &y));
  size_t p, c;
  ed.layout.HitTest(ed.doc, page, x + 5, y + 50, &p, &c);
  EXPECT_EQ(p, 250u);
  EXPECT_EQ(c, 4u);
}

// Two layouts of one text place every line and position alike.
void ExpectSameLayout(const Document& doc, const Layout& a, const Layout& b) {
  ASSERT_EQ(a.PageCount(), b.PageCount());
  ASSERT_EQ(a.LineCount(), b.LineCount());
  for (size_t line = 0; line < b.LineCount(); ++line) {
    int page[2], y[2];
    size_t para[2], first[2], last[2];
    a.LineTop(doc, line, &page[0], &y[0]);
    b.LineTop(doc, line, &page[1], &y[1]);
    a.LineEnds(doc, line, &para[0], &first[0], &last[0]);
    b.LineEnds(doc, line, &para[1], &first[1], &last[1]);
    ASSERT_EQ(page[0], page[1]) << "line " << line;
    ASSERT_EQ(y[0], y[1]) << "line " << line;
    ASSERT_EQ(para[0], para[1]) << "line " << line;
    ASSERT_EQ(first[0], first[1]) << "line " << line;
    ASSERT_EQ(last[0], last[1]) << "line " << line;
  }
  for (size_t p = 0; p < doc.paras.size(); p += 7) {
    int page[2], x[2], y[2];
    ASSERT_TRUE(a.PointOf(doc, p, 1, &page[0], &x[0], &y[0]));
    ASSERT_TRUE(b.PointOf(doc, p, 1, &page[1], &x[1], &y[1]));
    ASSERT_EQ(std::tie(page[0], x[0], y[0]), std::tie(page[1], x[1], y[1])) << "paragraph " << p;
  }
}

// The pages of a layout kept through edits against those of a fresh one.
void ExpectSamePages(const Editor& ed, const char* step) {
  SCOPED_TRACE(step);
  Layout fresh;
  fresh.Update(ed.doc);
  ExpectSameLayout(ed.doc, ed.layout, fresh);
}

TEST(Layout, EditsInALongTextPaginateAsAFreshLayout) {
  // Paragraphs with space before and after and long ones that wrap, so an
  // edit moves the page breaks after it or, within a page of its own, not.
  Editor ed;
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += i % 5 == 0 ? "A paragraph long enough to wrap across two lines of the page, " + std::string(60, 'w') + " end\n"
                       : std::to_string(i * 0.731) + "\n";
  ed.doc.SetPlainText(text, CharFormat());
  for (size_t i = 0; i < ed.doc.paras.size(); i += 3) {
    ed.doc.paras[i].format.before = 120;
    ed.doc.paras[i].format.after = 240;
    ed.doc.Touch(ed.doc.paras[i]);
  }
  // Space after longer than a page: 150 to 160 are a page of their own, so
  // after an edit there the pages that follow start as they did.
  for (size_t i : {149, 160}) {
    ed.doc.paras[i].format.after = 20000;
    ed.doc.Touch(ed.doc.paras[i]);
  }
  ed.Relayout();
  ExpectSamePages(ed, "opened");
  const long mid = ed.doc.PosOf(150, 2);

  struct Edit {
    const char* name;
    std::function<void()> apply;
  } edits[] = {
      {"typing", [&] { ed.Select(mid, mid); ed.InsertText(U"77"); }},
      {"a line split", [&] { ed.Select(mid, mid); ed.NewParagraph(); }},
      {"lines pasted", [&] { ed.Select(mid, mid); ed.InsertText(U"one\ntwo\nthree\nfour\n"); }},
      {"lines deleted", [&] { ed.Select(ed.doc.PosOf(100, 0), ed.doc.PosOf(140, 0)); ed.DeleteSelection(); }},
      {"space before grown", [&] { ed.Select(mid, mid); ed.ApplyPara([](ParaFormat& f) { f.before = 2000; }); }},
      {"first line removed", [&] { ed.Select(0, ed.doc.PosOf(1, 0)); ed.DeleteSelection(); }},
      {"typing at the end", [&] { ed.Select(ed.doc.Length(), ed.doc.Length()); ed.InsertText(U"\nlast"); }},
      {"a line changed from outside, then typing",
       [&] {
         ed.doc.paras[3].format.before = 3000;
         ed.doc.Touch(ed.doc.paras[3]);
         ed.Select(mid, mid);
         ed.InsertText(U"5");
       }},
      {"undo", [&] { ed.Undo(); }},
      {"undo again", [&] { ed.Undo(); }},
      {"redo", [&] { ed.Redo(); }},
  };
  for (const Edit& e : edits) {
    e.apply();
    ed.Relayout();
    ExpectSamePages(ed, e.name);
  }
  // A text unchanged lays nothing out and keeps its pages.
  ed.Relayout();
  EXPECT_EQ(ed.layout.LastLaidOut(), 0u);
  ExpectSamePages(ed, "unchanged");
}

TEST(Layout, ALongTextLaidOutAtOnceDrawsAsOneLaidOutInParts) {
  // Laid out at once, a long text is only measured and each paragraph's
  // layout is made again when first used; laid out in parts, every layout
  // is kept. Both place and draw alike.
  Document whole = ManyParagraphs(900);
  for (size_t i = 0; i < whole.paras.size(); i += 4) whole.paras[i].format.align = Align::Right;
  for (size_t i = 1; i < whole.paras.size(); i += 4) whole.paras[i].format.first = 360;
  Layout atOnce;
  atOnce.Update(whole);
  EXPECT_EQ(atOnce.LastLaidOut(), 900u);
  Document parts = whole;
  parts.paras.resize(450);
  parts.InvalidatePositions();
  Layout inParts;
  inParts.Update(parts);
  parts = whole;
  inParts.Update(parts);
  EXPECT_EQ(inParts.LastLaidOut(), 450u);
  ExpectSameLayout(whole, atOnce, inParts);

  auto draw = [&](const Layout& l, int page) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 408, 528);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, 48.0 / 1440, 48.0 / 1440);
    l.DrawPage(whole, cr, page);
    l.DrawSelection(whole, cr, page, whole.PosOf(610, 2), whole.PosOf(640, 5));
    cairo_destroy(cr);
    cairo_surface_flush(s);
    std::string pixels(reinterpret_cast<const char*>(cairo_image_surface_get_data(s)),
                       static_cast<size_t>(cairo_image_surface_get_stride(s)) * 528);
    cairo_surface_destroy(s);
    return pixels;
  };
  int page, x, y;
  ASSERT_TRUE(inParts.PointOf(whole, 620, 4, &page, &x, &y));
  EXPECT_EQ(draw(atOnce, page), draw(inParts, page));
  size_t hit[2][2];
  atOnce.HitTest(whole, page, x + 5, y + 50, &hit[0][0], &hit[0][1]);
  inParts.HitTest(whole, page, x + 5, y + 50, &hit[1][0], &hit[1][1]);
  EXPECT_EQ(hit[0][0], 620u);
  EXPECT_EQ(hit[0][1], 4u);
  EXPECT_EQ(std::tie(hit[0][0], hit[0][1]), std::tie(hit[1][0], hit[1][1]));
}

TEST(Layout, DrawsPngAndJpegPictures) {
  // A red PNG, a blue JPEG and a metafile, each an inch square, side by side.
  Editor ed;
  ed.Load(ReadAll(DataPath("pictures.rtf")));
  ASSERT_EQ(ed.doc.paras[0].text.size(), 3u);
  ed.Relayout();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 816, 1056);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, 96.0 / 1440, 96.0 / 1440);
  ed.layout.DrawPage(ed.doc, cr, 0);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  auto pixel = [&](int x, int y) {
    const unsigned char* p = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
    return RGB(p[2], p[1], p[0]);
  };
  int page, x, y;
  ASSERT_TRUE(ed.layout.PointOf(ed.doc, 0, 0, &page, &x, &y));
  int top = y + 100;  // inside the pictures, below the line's top
  EXPECT_EQ(pixel((x + 720) / 15, top / 15 + 20), RGB(255, 0, 0));
  COLORREF blue = pixel((x + 1440 + 720) / 15, top / 15 + 20);
  EXPECT_LT(GetRValue(blue), 10);
  EXPECT_GT(GetBValue(blue), 245);
  // The metafile cannot be shown: its frame is drawn, its inside stays white.
  EXPECT_EQ(pixel((x + 2880 + 720) / 15, top / 15 + 20), RGB(255, 255, 255));
  cairo_surface_destroy(s);
}

TEST(Layout, TabStopsPlaceText) {
  // A right tab stop ends its text at the stop; a decimal one aligns the point.
  Editor ed;
  ed.Load("{\\rtf1\\pard\\tqr\\tx4320\\tqdec\\tx7200 a\\tab 123\\tab 1.5\\par"
          "\\pard\\tqr\\tx4320\\tqdec\\tx7200 b\\tab 4\\tab 100.25\\par}");
  ed.Relayout();
  int page, x0, x1, y;
  ASSERT_TRUE(ed.layout.PointOf(ed.doc, 0, 5, &page, &x0, &y));  // after "123"
  ASSERT_TRUE(ed.layout.PointOf(ed.doc, 1, 3, &page, &x1, &y));  // after "4"
  EXPECT_NEAR(x0, 1440 + 4320, 20);
  EXPECT_NEAR(x1, 1440 + 4320, 20);
  ASSERT_TRUE(ed.layout.PointOf(ed.doc, 0, 8, &page, &x0, &y));  // the point of 1.5
  ASSERT_TRUE(ed.layout.PointOf(ed.doc, 1, 8, &page, &x1, &y));  // the point of 100.25
  EXPECT_NEAR(x0, x1, 20);
}

// A word too long for its line (a long name in a narrow column) breaks
// between two of its characters and shows nothing more: no hyphen is drawn
// at the break, which would show a name that is not there.
TEST(Layout, AWordBrokenAcrossLinesShowsOnlyItsOwnCharacters) {
  const std::string page = "{\\rtf1\\paperw2880\\paperh2880\\margl720\\margr720\\margt720\\margb720 ";
  const std::string word = "ResidualsOfTheNonlinearRegressionWorksheetColumns";
  Editor whole;
  whole.Load(page + word + "\\par}");
  whole.Relayout();
  ASSERT_GT(whole.layout.LineCount(), 1u);
  size_t para = 0, first = 0, last = 0;
  whole.layout.LineEnds(whole.doc, 0, &para, &first, &last);
  ASSERT_LT(last, word.size());
  Editor line;
  line.Load(page + word.substr(first, last - first) + "\\par}");
  line.Relayout();
  ASSERT_EQ(line.layout.LineCount(), 1u);
  // The first line of the broken word is drawn as that part alone is.
  int pg = 0, top = 0, bottom = 0;
  whole.layout.LineTop(whole.doc, 0, &pg, &top);
  whole.layout.LineTop(whole.doc, 1, &pg, &bottom);
  auto draw = [&](Editor& ed) {
    const double scale = 4 * 96.0 / 1440;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 768, 768);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    ed.layout.DrawPage(ed.doc, cr, 0);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int y0 = static_cast<int>(top * scale), y1 = static_cast<int>(bottom * scale);
    std::string band(reinterpret_cast<const char*>(cairo_image_surface_get_data(s)) + y0 * stride,
                     static_cast<size_t>((y1 - y0) * stride));
    cairo_surface_destroy(s);
    return band;
  };
  EXPECT_TRUE(draw(whole) == draw(line));
}

}  // namespace
}  // namespace richtext
