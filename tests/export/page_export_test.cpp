// Graph pages written in every format of the Export Graph dialog, checked by
// the tools that read them, and thumbnails drawn from pages.
#include "engines/export/page_export.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>

#include "tests/page/draw_fixture.h"
#include "tests/page/run_tool.h"

namespace pe = picture_export;

namespace {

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
    std::string path = Out(std::string("graph-") + name), why;
    ASSERT_TRUE(pe::ExportGraphPage(t.page, format, o, false, path, &why)) << why;
    switch (format) {
      case pe::Format::Wmf:
        ASSERT_EQ(RunTool({"wmf2svg", "-o", path + ".svg", path}, &out), 0) << out;
        break;
      case pe::Format::Eps:
      case pe::Format::EpsVector:
      case pe::Format::EpsVectorNoPreview:
        ASSERT_EQ(RunTool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", path}, &out), 0) << out;
        EXPECT_NE(out.find("%%BoundingBox: "), std::string::npos) << out;
        break;
      default: {
        ASSERT_EQ(RunTool({"identify", "-units", "PixelsPerInch", "-format", "%w %h %x", path}, &out), 0) << out;
        EXPECT_EQ(out.substr(0, 8), "600 450 ") << out;
        if (format != pe::Format::Gif) EXPECT_NE(out.find(" 300"), std::string::npos) << out;
      }
    }
  }
  ASSERT_EQ(RunTool({"tiffinfo", Out("graph-TIFCMYK")}, &out), 0) << out;
  EXPECT_NE(out.find("separated"), std::string::npos) << out;
  for (const char* name : {"JPG", "PNG", "GIF"}) {
    ASSERT_EQ(RunTool({"/usr/bin/python3", "-c",
                    "import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); print(im.size)",
                    Out(std::string("graph-") + name)},
                   &out),
              0)
        << out;
    EXPECT_EQ(out, "(600, 450)\n");
  }
  std::string why;
  EXPECT_FALSE(pe::ExportGraphPage(0, pe::Format::Png, pe::Options(), false, Out("none.png"), &why));
  EXPECT_FALSE(std::filesystem::exists(Out("none.png")));
}

TEST(PageExport, ThumbnailsKeepThePapersProportions) {
  drawfixture::TestPage t;
  drawfixture::BuildFamily(t, "pie");
  cairo_surface_t* s = pe::PageThumbnail(t.page, 120);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(s), 120);
  EXPECT_EQ(cairo_image_surface_get_height(s), 100);
  cairo_surface_destroy(s);
  EXPECT_EQ(pe::PageThumbnail(t.page, 0), nullptr);
  EXPECT_EQ(pe::PageThumbnail(0, 100), nullptr);
}

}  // namespace
