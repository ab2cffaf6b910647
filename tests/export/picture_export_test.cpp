/*
 * Draws small known pages, writes them through the picture writers and checks the results with
 * outside tools, with PIL or by reading header bytes directly. Pages reach the writers in three
 * ways: as a finished raster, as a painter function called with a cairo context, or as a recorded
 * enhanced metafile. The sizes agree throughout, 2 x 1.5 inches being 600 x 450 pixels at 300 dpi,
 * 144 x 108 points or 5080 x 3810 hundredths of a millimetre, so expected numbers carry over from
 * one test to another. The tests share one scratch folder, and several end by checking that no
 * temporary file of a writer is left in it. The later tests turn to failures: refused input,
 * protected targets and lack of memory must give a reason and keep an earlier file.
 */
#include "engines/export/picture_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "engines/export/quantize.h"
#include "tests/page/run_tool.h"

namespace pe = picture_export;
namespace fs = std::filesystem;

namespace {

std::string Scratch() {
  const char* base = std::getenv("VENNORA_TEST_TMP");
  fs::path dir = fs::path(base ? base : "/tmp/vennora-export-tests") / "pictures";
  fs::create_directories(dir);
  return dir.string();
}

std::string TempPath(const std::string& name) { return Scratch() + "/" + name; }


// A page of 2 x 1.5 inches at 300 dpi: a blue frame, a red bar, a gradient
// (more colours than a palette holds) and half-transparent green.
struct SurfaceFree {
  // Lets a unique_ptr release the surface, also when a failed ASSERT returns from the test early.
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// The background is not painted here: the white that the CMYK test reads at (300, 50) comes from
// NewRaster. Other tests read pixels at fixed places, so moving a shape means changing their
// coordinates too.
Surface SamplePage() {
  std::string why;
  cairo_surface_t* s = pe::NewRaster(600, 450, &why);
  EXPECT_NE(s, nullptr) << why;
  cairo_t* cr = cairo_create(s);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 600, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 0);
  cairo_pattern_add_color_stop_rgb(g, 1, 0, 0.5, 1);
  cairo_set_source(cr, g);
  cairo_rectangle(cr, 20, 300, 560, 100);
  cairo_fill(cr);
  // The context keeps its own reference to the pattern while it is the source; this gives up the
  // one held here.
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 100, 100, 80, 180);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0, 1, 0, 0.5);
  cairo_arc(cr, 400, 150, 80, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_set_line_width(cr, 6);
  // A stroke is centred on its path: 6 wide around x = 3 it covers 0 to 6, and on the right 597
  // gives 594 to 600. The frame thus reaches the very edge of the picture, where a row or column
  // lost by a writer would show.
  cairo_rectangle(cr, 3, 3, 594, 444);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return Surface(s);
}

// Finds the temporary files of the writers by the start of their names; rfind with position 0 can
// match at the beginning alone. Since the folder is shared, a file left by an earlier test or run
// is found as well.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(".export-", 0) == 0) names.push_back(e.path().string());
  return names;
}

// One picture to write and what the tools should say of it. The expected values are text because
// they are compared with the tools' output as printed.
struct RasterCase {
  const char* name;  // dialog name
  int bits;
  const char* file;
  const char* depth;    // ImageMagick's %z
  const char* pilMode;  // empty: not checked with PIL
};

}  // namespace

TEST(PictureExport, RasterFormatsAt300DpiHaveTheSizeDepthAndResolutionAsked) {
  // The depth is what the tool reports, not always the bits asked for: a 4-bit BMP reads as 4,
  // while a 4-bit GIF reads as 8.
  const RasterCase cases[] = {
      {"BMP", 24, "p24.bmp", "8", ""},
      {"BMP", 8, "p8.bmp", "8", ""},
      {"BMP", 4, "p4.bmp", "4", ""},
      {"BMP", 1, "p1.bmp", "1", ""},
      {"JPG", 24, "p24.jpg", "8", "RGB"},
      {"JPG", 8, "p8.jpg", "8", "L"},
      {"PNG", 24, "p24.png", "8", "RGB"},
      {"PNG", 8, "p8.png", "8", "P"},
      {"PNG", 1, "p1.png", "8", "1"},  // ImageMagick says "8/1-bit"; PIL's "1" is one bit
      {"GIF", 8, "p8.gif", "8", "P"},
      {"GIF", 4, "p4.gif", "8", "P"},
      {"TIFRGB", 24, "rgb.tif", "8", "RGB"},
      {"TIFRGBPB", 24, "rgbpb.tif", "8", "RGB"},
      {"TIFRGB", 8, "rgb8.tif", "8", "P"},
      {"TIFCMYK", 24, "cmyk.tif", "8", "CMYK"},
      {"TIFCMYKPB", 24, "cmykpb.tif", "8", "CMYK"},
  };

  Surface owned = SamplePage();
  cairo_surface_t* page = owned.get();
  // Every file is written first, then read by one run of each tool.
  std::vector<std::string> identify = {"identify", "-units", "PixelsPerInch", "-format", "%w %h %z %x\n"};
  std::vector<std::string> pil = {"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\nfor p in sys.argv[1:]:\n"
                                  "  im=Image.open(p); im.load(); print(im.size[0], im.size[1], im.mode)"};
  // The two argument lists grow in the order of the table, and the tools print one line for each
  // file in that same order. This is what lets the second loop match results to cases.
  for (const RasterCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bits));
    pe::Format format;
    ASSERT_TRUE(pe::FormatFromName(c.name, &format));
    pe::Options o;
    o.dpi = 300;
    o.bits = c.bits;
    std::string path = TempPath(c.file), why;
    ASSERT_TRUE(pe::WriteRaster(page, format, o, path, &why)) << why;
    identify.push_back(path);
    // Cases without a mode are left out of the PIL run, so its output has fewer lines than the
    // table. The reading loop must skip the same cases, or later lines would be compared with the
    // wrong ones.
    if (*c.pilMode) pil.push_back(path);
  }
  std::string out, pilOut;
  ASSERT_EQ(RunTool(identify, &out), 0) << out;
  ASSERT_EQ(RunTool(pil, &pilOut), 0) << pilOut;
  std::istringstream in(out), pilIn(pilOut);
  for (const RasterCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bits));
    int w = 0, h = 0;
    std::string depth;
    double res = 0;
    in >> w >> h >> depth >> res;
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 450);
    EXPECT_EQ(depth, c.depth);
    if (std::string(c.name) != "GIF") {
      EXPECT_NEAR(res, 300, 0.5);  // GIF has no resolution field
    }
    if (*c.pilMode) {
      std::string line;
      std::getline(pilIn >> std::ws, line);
      EXPECT_EQ(line, "600 450 " + std::string(c.pilMode));
    }
  }
  // A writer that succeeded has moved its temporary file to the final name, so none may remain.
  EXPECT_TRUE(Leftovers(Scratch()).empty());
}

TEST(PictureExport, CmykTiffIsSeparatedWithInkForEachColour) {
  Surface owned = SamplePage();
  cairo_surface_t* page = owned.get();
  pe::Options o;
  std::string path = TempPath("sep.tif"), why, out;
  // The default options serve here, so their depth is one that CMYK accepts; the test of bad input
  // shows that 8 bits are refused.
  ASSERT_TRUE(pe::WriteRaster(page, pe::Format::TiffCmykPackBits, o, path, &why)) << why;
  ASSERT_EQ(RunTool({"tiffinfo", path}, &out), 0) << out;
  EXPECT_NE(out.find("Photometric Interpretation: separated"), std::string::npos) << out;
  EXPECT_NE(out.find("PackBits"), std::string::npos) << out;
  // Red is magenta and yellow, white no ink, the blue frame cyan and magenta.
  ASSERT_EQ(RunTool({"/usr/bin/python3", "-c",
                 "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                 "print(im.getpixel((140,200)), im.getpixel((300,50)), im.getpixel((3,200)))",
                 path},
                &out),
            0)
      << out;
  // Values are cyan, magenta, yellow and black, with 255 for full ink. (140, 200) lies in the bar,
  // which spans x 100 to 180 and y 100 to 280; (300, 50) is bare paper; (3, 200) is in the middle
  // of the left frame line.
  EXPECT_EQ(out, "(0, 255, 255, 0) (0, 0, 0, 0) (255, 255, 0, 0)\n");
}

TEST(PictureExport, PaletteKeepsFewColoursExactlyAndReducesMany) {
  std::vector<uint32_t> few = {0xFF0000, 0xFFFFFF, 0xFF0000, 0x0000FF};
  // Colours are 0xRRGGBB. The repeated red is dropped and the result is in ascending order, so
  // blue, the smallest number, comes first. The 256 is an upper limit, not a size to fill up to.
  EXPECT_EQ(pe::Palette(few, 256), (std::vector<uint32_t>{0x0000FF, 0xFF0000, 0xFFFFFF}));
  std::vector<uint32_t> many;
  // The twelve bits of i become three channels of sixteen levels, each in the upper half of its
  // byte: i = 0x123 gives red 0x30, green 0x20 and blue 0x10, or 0x302010. That makes 4096
  // different colours with no channel above 0xF0.
  for (uint32_t i = 0; i < 4096; ++i) many.push_back(((i & 15) << 20) | (((i >> 4) & 15) << 12) | ((i >> 8) << 4));
  std::vector<uint32_t> p = pe::Palette(many, 16);
  EXPECT_EQ(p.size(), 16u);
  pe::Mapper map(p);
  long worst = 0;
  for (uint32_t c : many) {
    uint32_t q = p[map.Index(c)];
    // The three channels are measured apart and the largest difference over the whole cube is
    // kept. The casts to long come before the subtraction, which would wrap around in unsigned
    // arithmetic.
    for (int sh : {0, 8, 16}) worst = std::max(worst, std::labs(static_cast<long>((c >> sh) & 0xFF) - static_cast<long>((q >> sh) & 0xFF)));
  }
  EXPECT_LE(worst, 100);  // 16 colours over a 16^3 cube: no colour far off
  // A page mostly white keeps its white exactly (a box's colour is its pixels' mean).
  many.insert(many.end(), 20000, 0xFFFFFF);
  // White is not among the 4096 colours, which end at 0xF0F0F0, so a mean taken over white and its
  // neighbours would come out slightly grey. With 20000 white entries the exact value must
  // survive.
  p = pe::Palette(many, 16);
  EXPECT_NE(std::find(p.begin(), p.end(), 0xFFFFFFu), p.end());
}

namespace {

// A page of 2 x 1.5 inches: a filled background and a diagonal line.
void PaintPage(cairo_t* cr) {
  // Units are points, so the rectangle covers the whole 144 x 108 page. The bounding box tests
  // depend on it: Ghostscript measures painted marks, and the line alone would give roughly 10 to
  // 134 across.
  cairo_set_source_rgb(cr, 0.9, 0.9, 1);
  cairo_rectangle(cr, 0, 0, 144, 108);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 10, 10);
  cairo_line_to(cr, 134, 98);
  cairo_stroke(cr);
}

// A file that cannot be opened gives an empty vector and no error, which is why callers check the
// size before they look at single bytes.
std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(PictureExport, EpsWithAndWithoutPreviewHasThePagesBoundingBox) {
  Surface owned = SamplePage();
  cairo_surface_t* preview = owned.get();
  for (bool withPreview : {false, true}) {
    SCOPED_TRACE(withPreview);
    std::string path = TempPath(withPreview ? "preview.eps" : "plain.eps"), why, out;
    // A null preview asks for plain PostScript; with a raster the file gets a binary header that
    // points to a PostScript part and a TIFF part.
    ASSERT_TRUE(pe::WriteEps(PaintPage, 144, 108, withPreview ? preview : nullptr, path, &why)) << why;
    std::vector<unsigned char> bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), 30u);
    if (withPreview) {
      ASSERT_EQ(std::memcmp(bytes.data(), "\xC5\xD0\xD3\xC6", 4), 0);
      uint32_t psAt, psLen, tifAt, tifLen;
      // The header holds offset and length of the PostScript at bytes 4 and 8, and those of the
      // TIFF at 20 and 24. They are little-endian, so copying them straight into integers suits a
      // little-endian machine.
      std::memcpy(&psAt, &bytes[4], 4);
      std::memcpy(&psLen, &bytes[8], 4);
      std::memcpy(&tifAt, &bytes[20], 4);
      std::memcpy(&tifLen, &bytes[24], 4);
      // The header is 30 bytes long and the PostScript follows it at once.
      EXPECT_EQ(psAt, 30u);
      EXPECT_EQ(std::memcmp(&bytes[psAt], "%!PS-Adobe-3.0 EPSF-3.0", 23), 0);
      // Stops the test on a mismatch, because the step below copies tifLen bytes from tifAt and
      // would otherwise run past the buffer.
      ASSERT_EQ(tifAt + tifLen, bytes.size());
      EXPECT_EQ(tifAt, psAt + psLen);
      // The stream is a temporary that is closed at the end of the statement, so the TIFF is
      // complete on disk before identify opens it.
      std::ofstream(TempPath("preview-part.tif"), std::ios::binary)
          .write(reinterpret_cast<const char*>(&bytes[tifAt]), tifLen);
      ASSERT_EQ(RunTool({"identify", "-format", "%w %h", TempPath("preview-part.tif")}, &out), 0) << out;
      EXPECT_EQ(out, "600 450");
    } else {
      EXPECT_EQ(std::memcmp(bytes.data(), "%!PS-Adobe-3.0 EPSF-3.0", 23), 0);
    }
    ASSERT_EQ(RunTool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", path}, &out), 0) << out;
    EXPECT_NE(out.find("%%BoundingBox: 0 0 144 108"), std::string::npos) << out;
  }
}

TEST(PictureExport, RasterEpsHoldsThePictureAtItsResolution) {
  Surface owned = SamplePage();
  cairo_surface_t* page = owned.get();
  pe::Options o;
  std::string path = TempPath("raster.eps"), why, out;
  // No size in points is passed; the writer derives it from pixels and resolution. At the default
  // 300 dpi 600 pixels are 600 / 300 x 72 = 144 points, and 450 are 108.
  ASSERT_TRUE(pe::WriteRaster(page, pe::Format::Eps, o, path, &why)) << why;
  ASSERT_EQ(RunTool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", path}, &out), 0) << out;
  EXPECT_NE(out.find("%%BoundingBox: 0 0 144 108"), std::string::npos) << out;
}

namespace {

// Records a page whose left half is red. The caller owns the returned handle and must free it with
// DeleteEnhMetaFile.
HENHMETAFILE RecordPage() {
  RECT frame{0, 0, 5080, 3810};  // 2 x 1.5 inches in 0.01 mm: 192 x 144 at 96 dpi
  HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, "page");
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(rec, red);
  // Without a pen GDI leaves out the right and bottom edge of a rectangle, so 97 x 145 fills 96 x
  // 144 pixels: half the width and the full height.
  SelectObject(rec, GetStockObject(NULL_PEN));
  Rectangle(rec, 0, 0, 97, 145);
  // The brush must be out of the device context before it is deleted, since GDI does not allow
  // deleting a selected object.
  SelectObject(rec, old);
  DeleteObject(red);
  MoveToEx(rec, 100, 10, nullptr);
  LineTo(rec, 180, 130);
  return CloseEnhMetaFile(rec);
}

}  // namespace

TEST(PictureExport, RecordingsBecomePlaceableMetafilesAndRasters) {
  HENHMETAFILE mf = RecordPage();
  ASSERT_NE(mf, nullptr);
  std::string path = TempPath("page.wmf"), why, out;
  ASSERT_TRUE(pe::WriteWmf(mf, path, &why)) << why;
  std::vector<unsigned char> bytes = ReadAll(path);
  ASSERT_GT(bytes.size(), 22u);
  // The key number that marks a placeable metafile, in file order. Its header takes 22 bytes,
  // hence the size check before it.
  EXPECT_EQ(std::memcmp(bytes.data(), "\xD7\xCD\xC6\x9A", 4), 0);
  ASSERT_EQ(RunTool({"wmf2svg", "-o", TempPath("page.svg"), path}, &out), 0) << out;

  cairo_surface_t* raster = pe::RenderRecording(mf, 300, &why);
  ASSERT_NE(raster, nullptr) << why;
  EXPECT_EQ(cairo_image_surface_get_width(raster), 600);
  EXPECT_EQ(cairo_image_surface_get_height(raster), 450);
  // Cairo may hold back drawing; it requires a flush before the pixels are read directly.
  cairo_surface_flush(raster);
  auto at = [&](int x, int y) {
    const unsigned char* d = cairo_image_surface_get_data(raster);
    // The stride counts bytes, so the row is found on the byte pointer before the cast to pixels.
    // The mask drops the top byte, which is not part of the colour.
    return reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(raster))[x] & 0xFFFFFF;
  };
  // The red half is 300 pixels wide at this resolution, so x = 100 is inside it and x = 500 is on
  // unpainted paper.
  EXPECT_EQ(at(100, 200), 0xFF0000u);
  EXPECT_EQ(at(500, 50), 0xFFFFFFu);
  cairo_surface_destroy(raster);
  // Neither WriteWmf nor RenderRecording takes over the recording, so it is still the test's to
  // free.
  DeleteEnhMetaFile(mf);
  EXPECT_EQ(pe::RenderRecording(nullptr, 300, &why), nullptr);
  EXPECT_EQ(why, "Invalid meta file for conversion");
  EXPECT_FALSE(pe::WriteWmf(nullptr, TempPath("none.wmf"), &why));
  EXPECT_FALSE(fs::exists(TempPath("none.wmf")));
}

// The placeable header gives the picture's size in hundredths of a
// millimetre; a picture too large for 16-bit coordinates at that scale is
// given in twips, and one too large for twips in as many units to the inch as
// fit, at its true size still.
TEST(PictureExport, PlaceableHeaderGivesThePictureSize) {
  // The limit is 32767 units a side. 50800 at 2540 to the inch is too many, but its 20 inches make
  // 28800 twips. The poster is 118900 / 2540 = 46.81 inches high, or about 67400 twips, so the
  // scale drops to 32767 / 46.81, rounded down to 699.
  const struct {
    int width, height, perInch;  // size in 0.01 mm
  } cases[] = {{5080, 3810, 2540}, {50800, 38100, 1440}, {84100, 118900, 699}};  // the last an A0 poster
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    RECT frame{0, 0, c.width, c.height};
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, "page");
    Rectangle(rec, 0, 0, 50, 50);
    HENHMETAFILE mf = CloseEnhMetaFile(rec);
    ASSERT_NE(mf, nullptr);
    const std::string path = TempPath("size.wmf");
    std::string why;
    ASSERT_TRUE(pe::WriteWmf(mf, path, &why)) << why;
    DeleteEnhMetaFile(mf);
    std::vector<unsigned char> bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), 22u);
    auto word = [&](int at) { return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(word(14), c.perInch);
    // Dividing by the file's own units per inch gives inches whatever scale was chosen, so one
    // comparison serves the three cases.
    EXPECT_NEAR((word(10) - word(6)) / double(word(14)), c.width / 2540.0, 0.01);
    EXPECT_NEAR((word(12) - word(8)) / double(word(14)), c.height / 2540.0, 0.01);
  }
}

// A new picture is as readable as any new file; one written over another
// keeps that file's permissions.
TEST(PictureExport, PicturesGetTheUsualFilePermissions) {
  Surface owned = SamplePage();
  std::string why;
  const std::string path = TempPath("mode.png");
  // An earlier run may have left the file, and then its permissions would be kept instead of new
  // ones being given. Removing a missing file is no error.
  fs::remove(path);
  // The mask belongs to the whole process. It is fixed so that the usual 0666 for new files
  // becomes 0644 whatever the user's setting, and put back at the end.
  const mode_t mask = umask(022);
  ASSERT_TRUE(pe::WriteRaster(owned.get(), pe::Format::Png, pe::Options(), path, &why)) << why;
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));
  // 0640 differs from what a new file would get, so finding it again after the second write shows
  // that it was carried over to the replacement.
  fs::permissions(path, fs::perms(0640));
  ASSERT_TRUE(pe::WriteRaster(owned.get(), pe::Format::Png, pe::Options(), path, &why)) << why;
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
  umask(mask);
}

TEST(PictureExport, BadInputIsRefusedAndLeavesNoFileBehind) {
  std::string why;
  // Zero and negative sides, one step past the limit, and a side so large that its byte count does
  // not fit in 32 bits: 10 x 2^30 pixels of 4 bytes.
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {pe::kMaxSide + 1, 10}, {10, 1 << 30}}) {
    EXPECT_EQ(pe::NewRaster(w, h, &why), nullptr) << w << " x " << h;
    EXPECT_NE(why.find("out of range"), std::string::npos);
  }
  Surface owned = SamplePage();
  cairo_surface_t* page = owned.get();
  pe::Options o;
  // Resolutions outside 1..1200 and depths a format cannot hold.
  for (int dpi : {0, 1201, -1}) {
    o.dpi = dpi;
    EXPECT_FALSE(pe::WriteRaster(page, pe::Format::Png, o, TempPath("dpi.png"), &why));
    EXPECT_EQ(why, "Illegal DPI Resolution");
  }
  // Starts from the defaults again, so that the refusals below come from the depth and not from
  // the last bad resolution.
  o = pe::Options();
  o.bits = 16;
  EXPECT_FALSE(pe::WriteRaster(page, pe::Format::Jpeg, o, TempPath("bits.jpg"), &why));
  o.bits = 8;
  EXPECT_FALSE(pe::WriteRaster(page, pe::Format::TiffCmyk, o, TempPath("bits.tif"), &why));
  o = pe::Options();
  // A metafile holds drawing records, not pixels, so the raster writer has to turn this format
  // down.
  EXPECT_FALSE(pe::WriteRaster(page, pe::Format::Wmf, o, TempPath("raster.wmf"), &why));
  for (const char* name : {"dpi.png", "bits.jpg", "bits.tif", "raster.wmf"}) EXPECT_FALSE(fs::exists(TempPath(name)));

  // A folder that does not exist; a target that is a folder (the rename fails
  // after the whole file was written: the temporary file goes).
  EXPECT_FALSE(pe::WriteRaster(page, pe::Format::Png, o, TempPath("missing/p.png"), &why));
  EXPECT_NE(why.find("Cannot create"), std::string::npos) << why;
  fs::create_directories(TempPath("taken.bmp"));
  EXPECT_FALSE(pe::WriteRaster(page, pe::Format::Bmp, o, TempPath("taken.bmp"), &why));
  EXPECT_TRUE(fs::is_directory(TempPath("taken.bmp")));
  // The EPS writer meets the same folder and must fail in the same way; the check for leftovers
  // below covers both.
  EXPECT_FALSE(pe::WriteEps(PaintPage, 144, 108, nullptr, TempPath("taken.bmp"), &why));
  EXPECT_FALSE(pe::WriteEps(PaintPage, 0, 108, nullptr, TempPath("flat.eps"), &why));
  EXPECT_FALSE(fs::exists(TempPath("flat.eps")));
  EXPECT_TRUE(Leftovers(Scratch()).empty());

  // A failed write keeps the earlier file of that name.
  std::string kept = TempPath("kept.png");
  ASSERT_TRUE(pe::WriteRaster(page, pe::Format::Png, o, kept, &why)) << why;
  auto before = ReadAll(kept);
  // PNG does not take 12 bits here. The refusal must come before the existing picture is touched,
  // which the comparison byte by byte shows.
  o.bits = 12;
  EXPECT_FALSE(pe::WriteRaster(page, pe::Format::Png, o, kept, &why));
  EXPECT_EQ(ReadAll(kept), before);

  // Not a 32-bit image.
  cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 10, 10);
  // An A8 surface has one byte for a pixel, so reading it as 32-bit pixels would run past its
  // rows.
  EXPECT_FALSE(pe::WriteRaster(a8, pe::Format::Png, pe::Options(), TempPath("a8.png"), &why));
  EXPECT_FALSE(pe::WriteRaster(nullptr, pe::Format::Png, pe::Options(), TempPath("a8.png"), &why));
  cairo_surface_destroy(a8);

  pe::Format f;
  // Names match exactly, with upper case: "BMP" is known and "bmp" is not, and TIFF has to be
  // asked for by one of its colour variants such as "TIFRGB".
  EXPECT_FALSE(pe::FormatFromName("bmp", &f));
  EXPECT_FALSE(pe::FormatFromName("TIFF", &f));
}

// A read-only file of the name, or a pipe, is kept as it is, with a clear reason.
TEST(PictureExport, AReadOnlyFileOrAPipeIsNotReplaced) {
  Surface owned = SamplePage();
  std::string why;
  const std::string path = TempPath("readonly.png");
  fs::remove(path);
  { std::ofstream(path) << "earlier"; }
  // Replacing a file by renaming another over it needs rights on the folder, not on the file, so a
  // rename alone would not respect this mode. The writers have to look at the file itself.
  fs::permissions(path, fs::perms(0444));
  EXPECT_FALSE(pe::WriteRaster(owned.get(), pe::Format::Png, pe::Options(), path, &why));
  EXPECT_EQ(why, "Cannot create \"" + path + "\": Permission denied");
  EXPECT_FALSE(pe::WriteEps(PaintPage, 144, 108, nullptr, path, &why));
  std::vector<unsigned char> bytes = ReadAll(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "earlier");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0444));
  EXPECT_TRUE(Leftovers(Scratch()).empty());
  // With the write permission back the same call succeeds, so the mode was the sole obstacle.
  fs::permissions(path, fs::perms(0644));
  EXPECT_TRUE(pe::WriteRaster(owned.get(), pe::Format::Png, pe::Options(), path, &why)) << why;
  // Nor is a pipe replaced by a picture.
  const std::string pipe = TempPath("pipe.png");
  fs::remove(pipe);
  // Opening a pipe for writing normally waits until someone reads from it, and nobody does here.
  // The writer must refuse without such a wait, or the test would hang.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_FALSE(pe::WriteRaster(owned.get(), pe::Format::Png, pe::Options(), pipe, &why));
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
  fs::remove(pipe);
}

// A symbolic link at the name stays a link: the file it names gets the
// picture (made when it is not there yet), in every kind of writer.
TEST(PictureExport, ASymbolicLinkStaysAndItsTargetGetsThePicture) {
  Surface owned = SamplePage();
  std::string why;
  for (const char* kind : {"png", "eps"}) {
    SCOPED_TRACE(kind);
    for (bool targetExists : {true, false}) {
      const std::string target = TempPath(std::string("linked-target.") + kind);
      const std::string link = TempPath(std::string("link.") + kind);
      fs::remove(target);
      // Removes the link itself and not what it points to, so it also works when the link's target
      // is already gone.
      fs::remove(link);
      if (targetExists) std::ofstream(target) << "earlier";
      // The link holds a bare file name, which counts from the link's own folder. A writer that
      // resolved it from the working directory would put the picture elsewhere.
      fs::create_symlink(fs::path(target).filename(), link);
      const bool written = std::string(kind) == "png"
                               ? pe::WriteRaster(owned.get(), pe::Format::Png, pe::Options(), link, &why)
                               : pe::WriteEps(PaintPage, 144, 108, nullptr, link, &why);
      ASSERT_TRUE(written) << why;
      EXPECT_TRUE(fs::is_symlink(link));
      ASSERT_TRUE(fs::is_regular_file(target));
      // "earlier" is 7 bytes long, so more than 100 shows that a picture has taken its place.
      EXPECT_GT(fs::file_size(target), 100u);
    }
  }
  EXPECT_TRUE(Leftovers(Scratch()).empty());
}

// A picture too large for memory (a big page at 1200 dpi) fails with a
// reason in every format, however the page reaches the writer, and keeps
// the earlier file.
TEST(PictureExport, APictureTooLargeForMemoryFailsAndKeepsTheEarlierFile) {
  std::string kept = TempPath("memory.out");
  Surface owned = SamplePage();
  std::string why;
  pe::Page page;
  // The page has a painter and no recording, so ExportPage has to draw it before the limited copy
  // is made.
  page.painter = PaintPage;
  page.widthPt = 144;
  page.heightPt = 108;
  pe::Options o;
  o.dpi = 1200;
  o.bits = 8;
  for (pe::Format f : {pe::Format::Bmp, pe::Format::Jpeg, pe::Format::Png, pe::Format::Gif, pe::Format::TiffRgb,
                       pe::Format::TiffCmykPackBits, pe::Format::Eps, pe::Format::EpsVector}) {
    SCOPED_TRACE(static_cast<int>(f));
    // CMYK is refused at 8 bits; with that depth it would fail for the wrong reason before any
    // copy was attempted.
    o.bits = f == pe::Format::TiffCmykPackBits ? 24 : 8;
    { std::ofstream(kept) << "earlier"; }
    // The drawing fits; its copy does not.
    pe::SetPictureCopyLimitForTesting(1000);
    why.clear();
    EXPECT_FALSE(pe::ExportPage(page, f, o, kept, &why));
    EXPECT_EQ(why, "Not enough memory for the picture");
    // EpsVector is tried through ExportPage alone; the other formats must also fail when a
    // finished raster is handed straight to WriteRaster.
    if (f != pe::Format::EpsVector) {
      why.clear();
      EXPECT_FALSE(pe::WriteRaster(owned.get(), f, o, kept, &why));
      EXPECT_EQ(why, "Not enough memory for the picture");
    }
    // The limit outlives the call, and 0 lifts it again. The checks above are EXPECTs, which do
    // not leave the test, so this line is reached even when one fails and later exports are not
    // affected.
    pe::SetPictureCopyLimitForTesting(0);
    std::vector<unsigned char> bytes = ReadAll(kept);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "earlier");
  }
  EXPECT_TRUE(Leftovers(Scratch()).empty());
}

TEST(PictureExport, EveryDialogFormatIsWrittenFromAPage) {
  HENHMETAFILE mf = RecordPage();
  pe::Page page;
  // The page carries both forms of its content, since a metafile needs the recording and vector
  // EPS the painter. It borrows the recording, which is freed at the end of the test.
  page.recording = mf;
  page.painter = PaintPage;
  page.widthPt = 144;
  page.heightPt = 108;
  // The colour each format is asked for by the dialog (16: "HiColor").
  const std::pair<const char*, int> cases[] = {
      {"BMP", 16},   {"JPG", 24},    {"WMF", 24},       {"TIFCMYK", 24}, {"TIFRGB", 16},  {"EPS", 8},
      {"GIF", 16},   {"TIFCMYKPB", 24}, {"TIFRGBPB", 4}, {"EPSV", 8},     {"EPSVNP", 8},  {"PNG", 16},
  };
  std::vector<std::string> identify = {"identify", "-format", "%w %h\n"};
  for (const auto& [name, bits] : cases) {
    SCOPED_TRACE(name);
    pe::Format format;
    ASSERT_TRUE(pe::FormatFromName(name, &format));
    pe::Options o;
    o.bits = bits;
    std::string path = TempPath(std::string("page-") + name), why, out;
    ASSERT_TRUE(pe::ExportPage(page, format, o, path, &why)) << why;
    // The metafile is not handed to either tool below; that ExportPage reports success is what is
    // checked for it here.
    if (format == pe::Format::Wmf) continue;
    bool eps = format == pe::Format::Eps || format == pe::Format::EpsVector || format == pe::Format::EpsVectorNoPreview;
    if (eps) {
      ASSERT_EQ(RunTool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", path}, &out), 0) << out;
      EXPECT_NE(out.find("%%BoundingBox: 0 0 144 108"), std::string::npos) << out;
    } else {
      identify.push_back(path);
    }
  }
  std::string sizes;
  ASSERT_EQ(RunTool(identify, &sizes), 0) << sizes;
  std::string expected;
  // The first three entries are the command and its arguments, and files start at index 3. Eight
  // raster formats give eight equal lines, and a missing or extra one changes the whole text.
  for (size_t i = 3; i < identify.size(); ++i) expected += "600 450\n";
  EXPECT_EQ(sizes, expected);
  pe::Page empty;
  std::string why;
  // The PNG made in memory (for the clipboard) is the file's.
  std::string png;
  pe::Options pngOptions;
  pngOptions.bits = 16;
  // The options must equal those of the PNG case in the loop, 16 bits and the default resolution,
  // because the result is compared byte for byte with the file written there.
  ASSERT_TRUE(pe::PagePng(page, pngOptions, &png, &why)) << why;
  const std::vector<unsigned char> pngFile = ReadAll(TempPath("page-PNG"));
  EXPECT_TRUE(png == std::string(pngFile.begin(), pngFile.end()));
  // A page with neither recording nor painter has nothing to draw, and the raster, vector and
  // metafile paths must report that.
  EXPECT_FALSE(pe::PagePng(empty, pe::Options(), &png, &why));
  EXPECT_FALSE(pe::ExportPage(empty, pe::Format::Png, pe::Options(), TempPath("empty.png"), &why));
  EXPECT_FALSE(pe::ExportPage(empty, pe::Format::EpsVector, pe::Options(), TempPath("empty.eps"), &why));
  EXPECT_FALSE(pe::ExportPage(empty, pe::Format::Wmf, pe::Options(), TempPath("empty.wmf"), &why));
  // A page too large for a raster at the resolution asked (10,000 pt at 300
  // dpi is 41,667 pixels wide).
  pe::Page huge;
  huge.painter = PaintPage;
  huge.widthPt = 10000;
  huge.heightPt = 100;
  // The height of 100 points is about 417 pixels and would fit, so the width alone causes the
  // refusal. The message is the one NewRaster gives for a bad size.
  EXPECT_FALSE(pe::ExportPage(huge, pe::Format::Bmp, pe::Options(), TempPath("huge.bmp"), &why));
  EXPECT_NE(why.find("out of range"), std::string::npos) << why;
  for (const char* n : {"empty.png", "empty.eps", "empty.wmf", "huge.bmp"}) EXPECT_FALSE(fs::exists(TempPath(n)));
  DeleteEnhMetaFile(mf);
}
