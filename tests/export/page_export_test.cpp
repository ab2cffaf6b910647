// Graph pages written in every format of the Export Graph dialog, checked by
// the tools that read them, and thumbnails drawn from pages.
#include "engines/export/page_export.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/page/draw_fixture.h"
#include "tests/page/run_tool.h"

namespace pe = picture_export;

namespace {

// The folder is made on demand and nothing removes the files afterwards, so a later step can
// reopen a picture by passing the same name again. Without the environment variable the files go
// under /tmp.
std::string Out(const std::string& name) {
  const char* base = std::getenv("VENNORA_TEST_TMP");
  std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp/vennora-export-tests") / "pages";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

TEST(PageExport, EveryDialogFormatAt300DpiFromAGraphPage) {
  drawfixture::TestPage t;
  drawfixture::BuildFamily(t, "scatter_errorbars");
  // A 2 x 1.5 inch page keeps the test quick: 600 x 450 pixels at 300 dpi.
  RECT paper{-1000, 750, 1000, -750}, frame{-700, 600, 900, -500};
  // Page coordinates are thousandths of an inch with y growing upward and the origin in the middle
  // of the paper: from 750 down to -750 is 1500 units, or 1.5 inches.
  PageSetPageAttribute(t.page, 11, drawfixture::P(&paper));
  PageSetGraphAttribute(t.graph, 11, drawfixture::P(&frame));
  const std::pair<const char*, int> cases[] = {{"BMP", 8},       {"JPG", 8},      {"WMF", 24},     {"TIFCMYK", 24},
                                               {"TIFRGB", 24},   {"EPS", 8},      {"GIF", 8},      {"TIFCMYKPB", 24},
                                               {"TIFRGBPB", 4},  {"EPSV", 24},    {"EPSVNP", 24},  {"PNG", 1}};
  std::string out;
  for (const auto& [name, bits] : cases) {
    SCOPED_TRACE(name);
    pe::Format format;
    ASSERT_TRUE(pe::FormatFromName(name, &format));
    pe::Options o;
    o.bits = bits;
    // The file name has no extension, so the tools below must recognise the content itself; a
    // writer that produced another format than the one asked for would not pass by its name.
    std::string path = Out(std::string("graph-") + name), why;
    ASSERT_TRUE(pe::ExportGraphPage(t.page, format, o, false, path, &why)) << why;
    switch (format) {
      case pe::Format::Wmf:
        ASSERT_EQ(RunTool({"wmf2svg", "-o", path + ".svg", path}, &out), 0) << out;
        break;
      case pe::Format::Eps:
      case pe::Format::EpsVector:
      case pe::Format::EpsVectorNoPreview:
        // The bbox device runs the PostScript and reports the bounds of what it paints instead of
        // making a picture, so a broken program fails here even when its header is well formed.
        ASSERT_EQ(RunTool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", path}, &out), 0) << out;
        EXPECT_NE(out.find("%%BoundingBox: "), std::string::npos) << out;
        break;
      default: {
        ASSERT_EQ(RunTool({"identify", "-units", "PixelsPerInch", "-format", "%w %h %x", path}, &out), 0) << out;
        // Eight characters take in the blank after the height, so a height of 4500 would not pass
        // as 450.
        EXPECT_EQ(out.substr(0, 8), "600 450 ") << out;
        if (format != pe::Format::Gif) {
          EXPECT_NE(out.find(" 300"), std::string::npos) << out;
        }
      }
    }
  }
  // The loop above left this file behind. "Separated" is the TIFF term for ink channels, as
  // opposed to RGB.
  ASSERT_EQ(RunTool({"tiffinfo", Out("graph-TIFCMYK")}, &out), 0) << out;
  EXPECT_NE(out.find("separated"), std::string::npos) << out;
  for (const char* name : {"JPG", "PNG", "GIF"}) {
    // Opening an image in PIL reads little more than its header; load() decodes the pixels, so
    // truncated or damaged data raises an error and gives a nonzero exit code.
    ASSERT_EQ(RunTool({"/usr/bin/python3", "-c",
                    "import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); print(im.size)",
                    Out(std::string("graph-") + name)},
                   &out),
              0)
        << out;
    EXPECT_EQ(out, "(600, 450)\n");
  }
  std::string why;
  // Handle 0 stands for no page. The export must report failure and must not leave an empty file
  // under the name.
  EXPECT_FALSE(pe::ExportGraphPage(0, pe::Format::Png, pe::Options(), false, Out("none.png"), &why));
  EXPECT_FALSE(std::filesystem::exists(Out("none.png")));
}

// "Export selected only" (and the picture Copy puts on the clipboard) is
// cut to what the selected objects draw, in every kind of format.
TEST(PageExport, TheSelectionAloneIsCutToItsOwnSize) {
  drawfixture::TestPage t;
  drawfixture::BuildFamily(t, "scatter_errorbars");
  RECT paper{-1000, 750, 1000, -750}, half{-500, 500, 0, 250};  // a half by a quarter inch
  PageSetPageAttribute(t.page, 11, drawfixture::P(&paper));
  PAGEHANDLE box = PageCreateChildObject(t.page, PAGE_KIND_SOLID);
  PageSetObjectAttribute(box, 11, drawfixture::P(&half));
  // This makes the box the selection, which the exports below use when their fourth argument is
  // true. Without it they would have nothing to cut the picture to.
  ASSERT_EQ(PageSetPageAttribute(t.page, 282, box), PAGE_OK);
  // The box and its outline: 0.51 x 0.26 inches; a raster keeps two pixels
  // more on every side.
  pe::Options o;
  std::string out, why;
  ASSERT_TRUE(pe::ExportGraphPage(t.page, pe::Format::Png, o, true, Out("selected.png"), &why)) << why;
  ASSERT_EQ(RunTool({"identify", "-format", "%w %h", Out("selected.png")}, &out), 0) << out;
  // At 300 dpi 0.51 inch is 153 pixels and 0.26 inch is 78; two more on both sides give 153 + 4 =
  // 157 and 78 + 4 = 82.
  EXPECT_EQ(out, "157 82");
  ASSERT_TRUE(pe::ExportGraphPage(t.page, pe::Format::Wmf, o, true, Out("selected.wmf"), &why)) << why;
  std::ifstream wmf(Out("selected.wmf"), std::ios::binary);
  unsigned char head[16] = {};
  ASSERT_TRUE(wmf.read(reinterpret_cast<char*>(head), sizeof head));
  // The placeable header stores little-endian 16-bit numbers: left, top, right and bottom at bytes
  // 6, 8, 10 and 12, units per inch at 14. The cast to int16_t keeps negative coordinates
  // negative.
  auto word = [&](int at) { return static_cast<int16_t>(head[at] | head[at + 1] << 8); };
  double perInch = word(14);
  ASSERT_EQ(perInch, 2540);  // hundredths of a millimetre
  EXPECT_NEAR((word(10) - word(6)) / perInch, 0.51, 0.02);
  EXPECT_NEAR((word(12) - word(8)) / perInch, 0.26, 0.02);
  ASSERT_TRUE(pe::ExportGraphPage(t.page, pe::Format::Eps, o, true, Out("selected.eps"), &why)) << why;
  std::ifstream eps(Out("selected.eps"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(eps)), std::istreambuf_iterator<char>());
  size_t at = text.find("%%BoundingBox: ");
  ASSERT_NE(at, std::string::npos);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Four percent signs in the format match the two in the file, since scanf reads a doubled one as
  // a literal.
  ASSERT_EQ(std::sscanf(text.c_str() + at, "%%%%BoundingBox: %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4);
  // PostScript measures in points, 72 to the inch, so about 36.7 by 18.7 is expected. The
  // tolerance of 2 leaves room for bounds rounded to whole points.
  EXPECT_NEAR(x1 - x0, 0.51 * 72, 2);
  EXPECT_NEAR(y1 - y0, 0.26 * 72, 2);
  // The whole page is still the paper.
  ASSERT_TRUE(pe::ExportGraphPage(t.page, pe::Format::Png, o, false, Out("unselected.png"), &why)) << why;
  ASSERT_EQ(RunTool({"identify", "-format", "%w %h", Out("unselected.png")}, &out), 0) << out;
  EXPECT_EQ(out, "600 450");
}

// A title of two lines is drawn as two lines in a metafile too: no text
// record holds a line break, which other programs would show as a box.
TEST(PageExport, TitlesOfTwoLinesAreTwoTextsInAMetafile) {
  // Both spellings of a line break must split the title; with "\r\n" a split at "\n" alone would
  // leave a stray "\r" in the first text.
  for (const char* title : {"Time\n(s)", "Time\r\n(s)"}) {
    drawfixture::TestPage t;
    drawfixture::BuildFamily(t, "scatter_errorbars");
    t.Title(t.Axis(0), title);
    std::string why, path = Out("two-lines.wmf");
    ASSERT_TRUE(pe::ExportGraphPage(t.page, pe::Format::Wmf, pe::Options(), false, path, &why)) << why;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Metafile text records hold their characters as plain bytes, so a search through the raw file
    // finds them without parsing the records.
    EXPECT_NE(bytes.find("Time"), std::string::npos);
    EXPECT_NE(bytes.find("(s)"), std::string::npos);
    EXPECT_EQ(bytes.find("Time\r"), std::string::npos);
    EXPECT_EQ(bytes.find("Time\n"), std::string::npos);
  }
}

TEST(PageExport, ThumbnailsKeepThePapersProportions) {
  drawfixture::TestPage t;
  drawfixture::BuildFamily(t, "pie");
  cairo_surface_t* s = pe::PageThumbnail(t.page, 120);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(s), 120);
  // The width takes the 120 pixels asked for and the height follows the paper: 100 means a ratio
  // of 6 to 5, since 120 x 5 / 6 = 100.
  EXPECT_EQ(cairo_image_surface_get_height(s), 100);
  // The surface belongs to the caller, who must destroy it.
  cairo_surface_destroy(s);
  // A size of zero or a missing page gives a null pointer, not an empty surface, so callers have
  // to test the result.
  EXPECT_EQ(pe::PageThumbnail(t.page, 0), nullptr);
  EXPECT_EQ(pe::PageThumbnail(0, 100), nullptr);
}

}  // namespace
