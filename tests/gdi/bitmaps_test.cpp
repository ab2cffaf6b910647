// BMP files and the foundation's bitmap functions: files ImageMagick writes
// are read, files we write open in ImageMagick and PIL, damaged headers are
// refused, DIB sections, recolouring, transparency and offscreen drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Bitmaps.h"
#include "foundation/CDIB.h"
#include "platform/gdi/dib_format.h"
#include "platform/gdi/gdi.h"
#include "tests/gdi/gdi_test_util.h"

namespace {


using gdi_test::TempPath;

// Files ImageMagick wrote (tests/gdi/data/bmp/make.sh).
std::string Fixture(const std::string& name) { return gdi_test::SourcePath("tests/gdi/data/bmp/" + name + ".bmp"); }

// Packs each three-byte group into one value as 0xRRGGBB, so the bytes 12 34 56 (hex) become
// 0x123456. The bound i + 2 drops an incomplete group at the end, and an empty file gives an empty
// vector.
std::vector<uint32_t> RgbPixels(const std::string& raw) {
  std::vector<BYTE> b = gdi_test::ReadFile(raw);
  std::vector<uint32_t> px;
  for (size_t i = 0; i + 2 < b.size(); i += 3) px.push_back((b[i] << 16) | (b[i + 1] << 8) | b[i + 2]);
  return px;
}

// ImageMagick's own decoding of a file as 8-bit RGB.
std::vector<uint32_t> ImageMagickPixels(const std::string& file) {
  std::string raw = file + ".rgb";
  gdi_test::Run({"convert", file, "-depth", "8", "RGB:" + raw}, nullptr);
  return RgbPixels(raw);
}

// Turns a dib::Image into the same 0xRRGGBB values that RgbPixels gives, so that the two vectors
// can be compared with ==. The rows have to come out top row first, because that is the order of
// ImageMagick's raw output.
std::vector<uint32_t> Decode(const dib::Image& img) {
  dib::Layout l;
  EXPECT_TRUE(dib::Check(img.header, &l, nullptr));
  std::vector<uint32_t> out(static_cast<size_t>(l.width) * l.height);
  // Masks kept with the image win. Without them a 16-bit picture is taken as 5-5-5, with red in
  // 0x7C00, and other depths get the 8-8-8 masks.
  DWORD masks[3] = {img.masks[0], img.masks[1], img.masks[2]};
  if (!img.hasMasks) {
    masks[0] = l.bpp == 16 ? 0x7C00 : 0xFF0000, masks[1] = l.bpp == 16 ? 0x03E0 : 0xFF00,
    masks[2] = l.bpp == 16 ? 0x1F : 0xFF;
  }
  // Each decoded pixel fills one 32-bit element of out, so the row stride is the width times 4,
  // with no padding.
  dib::DecodeRows(l, img.bits.data(), img.colors.data(), static_cast<int>(img.colors.size()), masks,
                  reinterpret_cast<BYTE*>(out.data()), l.width * 4);
  // The fourth byte carries no colour and RgbPixels leaves it zero, so it is cleared before the
  // vectors are compared.
  for (auto& v : out) v &= 0xFFFFFF;
  return out;
}

// One fixture: its base name for Fixture, the depth its header must report, and whether CDIB is
// expected to refuse it.
struct Variant {
  const char* name;
  int bpp;
  bool longHeader;  // 124 bytes: not a header the foundation reads
};

// Every file, decoded by one run of ImageMagick.
TEST(BmpFiles, ImageMagickFilesReadWithTheirPixels) {
  const Variant variants[] = {{"info1", 1, false},  {"info4", 4, false},  {"info8", 8, false}, {"info24", 24, false},
                              {"info32", 32, false}, {"core1", 1, false},  {"core4", 4, false}, {"core8", 8, false},
                              {"core24", 24, false}, {"v5_32", 32, true}};
  std::vector<std::string> decode = {"convert"};
  for (const Variant& v : variants) decode.push_back(Fixture(v.name));
  // With +adjoin each input gets a raw file of its own, and %d counts them from 0 in input order.
  // The loop below depends on this: index steps through the outputs while v steps through
  // variants.
  decode.insert(decode.end(), {"-depth", "8", "+adjoin", "RGB:" + TempPath("decoded-%d.rgb")});
  ASSERT_EQ(gdi_test::Run(decode, nullptr), 0);
  int index = 0;
  for (const Variant& v : variants) {
    std::string file = Fixture(v.name);
    std::vector<BYTE> bytes = gdi_test::ReadFile(file);
    dib::Image img;
    std::string why;
    ASSERT_TRUE(dib::ReadBmp(bytes.data(), bytes.size(), &img, &why)) << v.name << ": " << why;
    // Core headers of 12 bytes and the 124-byte one also come out as a 40-byte header, so code
    // after ReadBmp deals with one layout.
    EXPECT_EQ(img.header.biSize, 40u);
    EXPECT_EQ(img.header.biWidth, 29);
    EXPECT_EQ(img.header.biHeight, 17);
    EXPECT_EQ(img.header.biBitCount, v.bpp) << v.name;
    EXPECT_EQ(Decode(img), RgbPixels(TempPath("decoded-" + std::to_string(index++) + ".rgb"))) << v.name;

    // The foundation's bitmap reads core and 40-byte headers.
    CDIB d;
    CFile f(file.c_str(), CFile::modeRead);
    EXPECT_EQ(d.Read(&f), v.longHeader ? FALSE : TRUE) << v.name << ": " << CDIB::ReadError();
    // After the expected refusal this fresh CDIB has received no picture, so there is no header to
    // check.
    if (v.longHeader) continue;
    EXPECT_EQ(d.GetInfo()->bmiHeader.biSize, 40u);
    // Up to 8 bits the table is full: 4 bits give 1 << 4 = 16 entries. Deeper pictures count none.
    EXPECT_EQ(d.GetColorEntries(), v.bpp <= 8 ? 1 << v.bpp : 0) << v.name;
  }
}

// Run-length compressed files: ImageMagick's RLE8, and an RLE4 file with
// every kind of code (runs, literal pixels past the width, a move, early ends
// of line and picture).
TEST(BmpFiles, RunLengthPixelsAreExpanded) {
  std::string rle8 = TempPath("rle8.bmp");
  // The BMP3 prefix asks for the 40-byte header form, which fixes the place of the compression
  // field read below.
  ASSERT_EQ(gdi_test::Run({"convert", Fixture("info8"), "-compress", "RLE", "BMP3:" + rle8}, nullptr), 0);
  std::vector<BYTE> packed = gdi_test::ReadFile(rle8), plain = gdi_test::ReadFile(Fixture("info8"));
  // Byte 30 is the compression field: 14 bytes of file header plus 16 into the info header. If
  // ImageMagick had stored plain rows, the comparison below would say nothing about run lengths.
  ASSERT_EQ(packed[30], BI_RLE8);
  dib::Image a, b;
  std::string why;
  ASSERT_TRUE(dib::ReadBmp(packed.data(), packed.size(), &a, &why)) << why;
  ASSERT_TRUE(dib::ReadBmp(plain.data(), plain.size(), &b, &why)) << why;
  // ReadBmp expands the stream itself and says so in the header, so Decode can treat the result as
  // ordinary rows.
  EXPECT_EQ(a.header.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(Decode(a), Decode(b));

  // A hand-made header for a picture 6 wide and 3 high at 4 bits. The pixels start at 14 + 40 + 16
  // * 4 = 118. The file size field stays zero, and the reader must accept that.
  const BYTE head[] = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54 + 64, 0, 0, 0,  // offset after 16 colours
                       40, 0, 0, 0, 6, 0, 0, 0, 3, 0, 0, 0, 1, 0, 4, 0, BI_RLE4, 0, 0, 0};
  // The colour table stays all zero, since the checks below look at stored indexes and not at
  // colours.
  std::vector<BYTE> file(54 + 64, 0);
  std::copy(std::begin(head), std::end(head), file.begin());
  // A run byte pair repeats two alternating nibbles: 4, 0x12 gives 1 2 1 2. The three literal
  // pixels fill two bytes, already a whole 16-bit word, so no padding byte follows them.
  const BYTE stream[] = {4, 0x12, 0, 3, 0x34, 0x50, 0, 0,  // 1 2 1 2, then 3 4 (5 is past the width)
                         0, 2, 2, 0, 2, 0xFF, 0, 0,        // move right by 2, then 15 15
                         1, 0x70, 0, 1};                   // 7, and the end
  file.insert(file.end(), std::begin(stream), std::end(stream));
  dib::Image img;
  ASSERT_TRUE(dib::ReadBmp(file.data(), file.size(), &img, &why)) << why;
  auto at = [&](int x, int y) {  // y counts from the bottom row, as stored
    // Six 4-bit pixels need 3 bytes, padded to 4 a row, with the left pixel of a pair in the high
    // nibble. The bottom row is stored as 12 12 34 (hex), so at(5, 0) takes the low nibble of byte
    // 2, which is 4.
    BYTE b = img.bits[static_cast<size_t>(y) * 4 + static_cast<size_t>(x / 2)];
    return (x & 1) ? b & 0x0F : b >> 4;
  };
  // The first row here is the bottom one. Pixels that the move or an early end of line passes over
  // must read as 0.
  const int expected[3][6] = {{1, 2, 1, 2, 3, 4}, {0, 0, 15, 15, 0, 0}, {7, 0, 0, 0, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(at(x, y), expected[y][x]) << x << "," << y;

  // Cut short, or top-down: refused with a reason.
  std::vector<BYTE> cut(file.begin(), file.end() - 6);
  // The six bytes removed are the last end of line, the run of 7 and the end code, so the decoder
  // runs out of input straight after 15 15.
  EXPECT_FALSE(dib::ReadBmp(cut.data(), cut.size(), &img, &why));
  EXPECT_EQ(why, "the compressed pixels pass the end of the file");
  std::vector<BYTE> topDown = file;
  topDown[22] = 0xFD, topDown[23] = topDown[24] = topDown[25] = 0xFF;  // height -3
  // The format allows run-length pixels in bottom-up pictures only, so a negative height makes the
  // whole file invalid although its stream is intact.
  EXPECT_FALSE(dib::ReadBmp(topDown.data(), topDown.size(), &img, &why));
}

// A 10 x 3 DIB section of the given depth with a few colours.
HBITMAP Painted(int bpp) {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateDibSection(10, 3, bpp, screen);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  // RECT leaves out its right and bottom edges, so left covers x 0 to 4. White goes on first and
  // black over it, which makes pixel 0 black and pixel 9 white at each depth.
  RECT all{0, 0, 10, 3}, left{0, 0, 5, 3};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The bitmap has to leave the context before it is handed back, because a bitmap can be selected
  // into only one memory context at a time. The caller owns it and deletes it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

// Each depth goes the whole way: painted through GDI, read back into a dib::Image, written by
// WriteBmp and then opened by outside programs.
TEST(BmpFiles, FilesWeWriteOpenInImageMagickAndPil) {
  struct Case {
    int bpp;
    const char* identify;  // width, height and depth as identify prints them
    // PIL calls indexed colours P and a black and white two-entry table 1, so the mode also checks
    // which table was written.
    const char* pil;       // size and mode as PIL gives them
  } cases[] = {{1, "10 3 1", "10 3 1"}, {4, "10 3 4", "10 3 P"}, {8, "10 3 8", "10 3 P"}, {24, "10 3 8", "10 3 RGB"},
               {32, "10 3 8", "10 3 RGB"}};
  std::vector<std::string> files;
  for (const Case& c : cases) {
    HBITMAP b = Painted(c.bpp);
    BITMAPINFO* info = GetDibColorTable(b);
    ASSERT_NE(info, nullptr);
    dib::Image img;
    img.header = info->bmiHeader;
    if (c.bpp <= 8) {
      img.colors.assign(info->bmiColors, info->bmiColors + (1 << c.bpp));
    } else if (img.header.biCompression == BI_BITFIELDS) {
      // With BI_BITFIELDS the three 32-bit masks lie directly after the 40-byte header.
      std::memcpy(img.masks, reinterpret_cast<BYTE*>(info) + 40, 12);
      img.hasMasks = true;
    }
    // Zero means a full table up to 8 bits, which is what was copied above. For deeper pictures
    // the section may count palette entries that img does not carry, and the written header must
    // not promise them.
    img.header.biClrUsed = 0;
    // GetDibColorTable hands over a malloc block, so the header, colours and masks are copied out
    // first and the block is then freed here.
    std::free(info);
    dib::Layout l;
    ASSERT_TRUE(dib::Check(img.header, &l, nullptr));
    auto* bits = static_cast<BYTE*>(GetDibBits(b));
    // The pixels belong to the section, so they are copied before DeleteObject ends it.
    img.bits.assign(bits, bits + l.imageSize);
    DeleteObject(b);
    files.push_back(TempPath("ours" + std::to_string(c.bpp) + ".bmp"));
    gdi_test::WriteFile(files.back(), dib::WriteBmp(img));
  }
  std::vector<std::string> identify = {"identify", "-format", "%w %h %z\n"};
  identify.insert(identify.end(), files.begin(), files.end());
  std::string out;
  ASSERT_EQ(gdi_test::Run(identify, &out), 0) << out;
  std::vector<std::string> decode = {"convert"};
  decode.insert(decode.end(), files.begin(), files.end());
  decode.insert(decode.end(), {"-depth", "8", "+adjoin", "RGB:" + TempPath("ours-%d.rgb")});
  ASSERT_EQ(gdi_test::Run(decode, nullptr), 0);
  std::string pil;
  // A missing Python or PIL makes this run fail, and the PIL comparison is then skipped instead of
  // failing the test. The files are listed one by one, so a new entry in cases needs a new
  // argument here.
  bool havePil = gdi_test::Run({"/usr/bin/python3", "-c",
                                "import sys\nfrom PIL import Image\nfor f in sys.argv[1:]:\n"
                                "  im = Image.open(f)\n  print(im.size[0], im.size[1], im.mode)",
                                files[0], files[1], files[2], files[3], files[4]},
                               &pil) == 0;
  std::string expectIdentify, expectPil;
  for (size_t i = 0; i < std::size(cases); ++i) {
    expectIdentify += std::string(cases[i].identify) + "\n";
    expectPil += std::string(cases[i].pil) + "\n";
    // The outputs are numbered in the order of files, which is the order of cases. The first row
    // must hold black at its left end and white at its right, and 10 x 3 gives 30 pixels.
    std::vector<uint32_t> px = RgbPixels(TempPath("ours-" + std::to_string(i) + ".rgb"));
    ASSERT_EQ(px.size(), 30u) << cases[i].bpp;
    EXPECT_EQ(px[0], 0u) << cases[i].bpp;
    EXPECT_EQ(px[9], 0xFFFFFFu) << cases[i].bpp;
  }
  EXPECT_EQ(out, expectIdentify);
  if (havePil) {
    EXPECT_EQ(pil, expectPil);
  }
}

TEST(Cdib, CoreHeaderWith8BitsBecomesAnInfoHeaderWith256Entries) {
  std::string file = Fixture("core8");
  CDIB d;
  CFile f(file.c_str(), CFile::modeRead);
  ASSERT_TRUE(d.Read(&f)) << CDIB::ReadError();
  EXPECT_EQ(d.GetInfo()->bmiHeader.biSize, 40u);
  EXPECT_EQ(d.GetInfo()->bmiHeader.biBitCount, 8);
  // A core header has no field for the number of colours, so the count has to come from the depth:
  // 1 << 8 = 256.
  EXPECT_EQ(d.GetColorEntries(), 256);
  EXPECT_EQ(d.GetInfo()->bmiHeader.biCompression, BI_RGB);
  // The three-byte entries are widened: the fourth byte is zero.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(d.GetInfo()->bmiColors[i].rgbReserved, 0);
}

TEST(Cdib, RunLengthFilesAreReadAsRows) {
  std::string rle8 = TempPath("cdib_rle8.bmp");
  ASSERT_EQ(gdi_test::Run({"convert", Fixture("info8"), "-compress", "RLE", "BMP3:" + rle8}, nullptr), 0);
  CDIB packed, plain;
  {
    // The inner block closes the file as soon as the picture is read; packed keeps its own data
    // for the checks below.
    CFile f(rle8.c_str(), CFile::modeRead);
    ASSERT_TRUE(packed.Read(&f)) << CDIB::ReadError();
  }
  {
    CFile f(Fixture("info8").c_str(), CFile::modeRead);
    ASSERT_TRUE(plain.Read(&f)) << CDIB::ReadError();
  }
  const BITMAPINFOHEADER& h = packed.GetInfo()->bmiHeader;
  EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
  // A row of 29 pixels at 8 bits is padded to 32 bytes, and 17 rows make 544. biSizeImage has to
  // give this expanded size, not the length of the compressed stream.
  size_t rows = dib::RowBytes(h.biWidth, h.biBitCount) * static_cast<size_t>(h.biHeight);
  EXPECT_EQ(h.biSizeImage, rows);
  ASSERT_EQ(plain.GetInfo()->bmiHeader.biWidth, h.biWidth);
  // Compares the stored bytes, row padding included, so both files must give the same indexes in
  // the same row order.
  EXPECT_EQ(std::memcmp(packed.GetBits(), plain.GetBits(), rows), 0);
  // A stream cut short is refused with a reason.
  std::vector<BYTE> bytes = gdi_test::ReadFile(rle8);
  bytes.resize(bytes.size() - 40);
  // The file size field at byte 2 is rewritten low byte first to match the shortened file. The
  // refusal then has to come from the pixel stream, as the message below checks.
  bytes[2] = static_cast<BYTE>(bytes.size()), bytes[3] = static_cast<BYTE>(bytes.size() >> 8);
  bytes[4] = static_cast<BYTE>(bytes.size() >> 16), bytes[5] = 0;
  std::string cut = TempPath("cdib_rle8_cut.bmp");
  gdi_test::WriteFile(cut, bytes);
  CDIB damaged;
  CFile f(cut.c_str(), CFile::modeRead);
  EXPECT_FALSE(damaged.Read(&f));
  EXPECT_EQ(CDIB::ReadError(), "the compressed pixels pass the end of the file");
}

TEST(Cdib, TenByThreeFourBitsWritesItsSizes) {
  dib::Image img;
  // The image size is left 0, which is allowed for uncompressed rows, so the writer has to work it
  // out from width, height and depth.
  img.header = BITMAPINFOHEADER{40, 10, 3, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
  img.colors = dib::StandardColors(4);
  // Ten 4-bit pixels take 5 bytes, padded to 8 a row, so three rows make 24. Each byte 0xCC holds
  // two pixels of index 12.
  img.bits.assign(24, 0xCC);  // colour 12: red
  std::string src = TempPath("ten-by-three.bmp");
  gdi_test::WriteFile(src, dib::WriteBmp(img));
  CDIB d;
  {
    CFile f(src.c_str(), CFile::modeRead);
    ASSERT_TRUE(d.Read(&f)) << CDIB::ReadError();
  }
  ASSERT_EQ(d.GetInfo()->bmiHeader.biBitCount, 4);
  std::string out = TempPath("ten-by-three-out.bmp");
  {
    CFile f(out.c_str(), CFile::modeCreate | CFile::modeWrite);
    ASSERT_TRUE(d.Write(&f));
  }
  std::vector<BYTE> b = gdi_test::ReadFile(out);
  // The parts add up to 14 + 40 + 16 * 4 + 24 = 142 bytes, and the pixels start after the first
  // three, at 118.
  ASSERT_EQ(b.size(), 142u);
  uint32_t total, offset;
  // The file header keeps its total size at byte 2 and the pixel offset at byte 10. Neither is
  // aligned for a 32-bit read, hence memcpy.
  std::memcpy(&total, b.data() + 2, 4);
  std::memcpy(&offset, b.data() + 10, 4);
  EXPECT_EQ(total, 142u);
  EXPECT_EQ(offset, 118u);
  std::string identify;
  EXPECT_EQ(gdi_test::Run({"identify", "-format", "%w %h %z", out}, &identify), 0);
  EXPECT_EQ(identify, "10 3 4");
  EXPECT_EQ(ImageMagickPixels(out), std::vector<uint32_t>(30, 0xFF0000));
}

TEST(Cdib, TwentyFourBitsAreReadAndWrittenButNotDrawn) {
  std::string file = Fixture("info24");
  CDIB d;
  {
    CFile f(file.c_str(), CFile::modeRead);
    ASSERT_TRUE(d.Read(&f));
  }
  std::string out = TempPath("cdib24-out.bmp");
  {
    CFile f(out.c_str(), CFile::modeCreate | CFile::modeWrite);
    ASSERT_TRUE(d.Write(&f));
  }
  // Decoded pixels are compared instead of file bytes, so the two headers may differ while the
  // picture has to be the same.
  EXPECT_EQ(ImageMagickPixels(out), ImageMagickPixels(file));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 40, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT r{0, 0, 40, 20};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  d.Draw(dc, 0, 0);
  // Draw leaves the target alone at this depth: a point that the 29 x 17 picture would cover keeps
  // the white fill.
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

// A valid 2 x 2 8-bit file with a 256-entry table, to be damaged.
std::vector<BYTE> SmallBmp() {
  dib::Image img;
  img.header = BITMAPINFOHEADER{40, 2, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  img.colors = dib::StandardColors(8);
  // Two pixels a row are padded to 4 bytes, so two rows take 8. The index 7 is what the damage
  // test later looks for, to see that an old picture survived.
  img.bits.assign(8, 7);
  return dib::WriteBmp(img);
}

// Overwrites four bytes in the machine's byte order, which has to be little-endian to match the
// file format. There is no bounds check, so at + 4 must not pass the end of b.
void Put32(std::vector<BYTE>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(BmpFiles, DamagedHeadersAreRefusedAndChangeNothing) {
  // Each case spoils one valid file in place. The offsets count from the file start: 10 is the
  // pixel offset, 14 the header size, 18 the width, 22 the height, 28 the depth and 46 the number
  // of colours. The palette case leaves 100 bytes of a table that needs 1024.
  struct Case {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
  } cases[] = {
      {"not BM", [](std::vector<BYTE>& b) { b[0] = 'X'; }},
      {"huge width", [](std::vector<BYTE>& b) { Put32(b, 18, 0x7FFFFFFF); }},
      {"width times height overflows", [](std::vector<BYTE>& b) { Put32(b, 18, 65535), Put32(b, 22, 65535); }},
      {"negative height", [](std::vector<BYTE>& b) { Put32(b, 22, static_cast<uint32_t>(-70000)); }},
      {"palette longer than the file", [](std::vector<BYTE>& b) { b.resize(14 + 40 + 100); }},
      {"more colours than the depth", [](std::vector<BYTE>& b) { Put32(b, 46, 1000); }},
      {"pixels past the end", [](std::vector<BYTE>& b) { b.resize(b.size() - 3); }},
      {"data offset past the end", [](std::vector<BYTE>& b) { Put32(b, 10, 0x7FFFFFF0); }},
      {"unknown header size", [](std::vector<BYTE>& b) { Put32(b, 14, 20); }},
      {"bits per pixel 7", [](std::vector<BYTE>& b) { b[28] = 7; }},
      {"header cut", [](std::vector<BYTE>& b) { b.resize(30); }},
  };
  std::string goodFile = TempPath("good-small.bmp");
  gdi_test::WriteFile(goodFile, SmallBmp());
  for (const Case& c : cases) {
    // Every case starts from a fresh valid file, so damage from one case cannot hide in the next.
    std::vector<BYTE> bad = SmallBmp();
    c.damage(bad);
    dib::Image img;
    std::string why;
    EXPECT_FALSE(dib::ReadBmp(bad.data(), bad.size(), &img, &why)) << c.what;
    // A refusal must also give its reason, since callers show this text.
    EXPECT_FALSE(why.empty()) << c.what;
    // The foundation's reader keeps what it had.
    CDIB d;
    {
      CFile f(goodFile.c_str(), CFile::modeRead);
      ASSERT_TRUE(d.Read(&f));
    }
    std::string badFile = TempPath("bad.bmp");
    gdi_test::WriteFile(badFile, bad);
    CFile f(badFile.c_str(), CFile::modeRead);
    EXPECT_FALSE(d.Read(&f)) << c.what;
    EXPECT_FALSE(CDIB::ReadError().empty()) << c.what;
    // The good picture was loaded into d first, so width 2 and index 7 show that the failed read
    // replaced neither the header nor the pixels.
    EXPECT_EQ(d.GetInfo()->bmiHeader.biWidth, 2) << c.what;
    EXPECT_EQ(d.GetBits()[0], 7) << c.what;
  }
}

TEST(DibSections, StandardTablesAndMasks) {
  HDC screen = GetDC(nullptr);
  HBITMAP b16 = CreateDibSection(4, 4, 16, screen);
  BITMAPINFO* info = GetDibColorTable(b16);
  ASSERT_NE(info, nullptr);
  DWORD masks[3];
  // For 16 bits the masks follow the header: five bits each for red, green and blue, with the top
  // bit unused.
  std::memcpy(masks, reinterpret_cast<BYTE*>(info) + 40, 12);
  EXPECT_EQ(info->bmiHeader.biCompression, BI_BITFIELDS);
  EXPECT_EQ(masks[0], 0x7C00u);
  EXPECT_EQ(masks[1], 0x03E0u);
  EXPECT_EQ(masks[2], 0x001Fu);
  EXPECT_EQ(info->bmiHeader.biClrUsed, 256u) << "more than 8 bits: the 3-3-2 palette follows";
  std::free(info);
  DeleteObject(b16);

  HBITMAP b8 = CreateDibSection(4, 4, 8, screen);
  // This points at the section's own pixels, so the writes below show up in GetPixel with no
  // copying step, and drawing shows up in bits.
  auto* bits = static_cast<BYTE*>(GetDibBits(b8));
  ASSERT_NE(bits, nullptr);
  bits[0] = 255;  // bottom-left pixel
  bits[1] = 1;    // red 32
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, b8);
  // The section is stored bottom row first, so bits[0] belongs to y 3 of its four rows.
  EXPECT_EQ(GetPixel(dc, 0, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 3), RGB(32, 0, 0));
  // Drawing reaches the bits.
  SetPixel(dc, 2, 3, RGB(255, 255, 255));
  // White is matched to entry 255 of the table, and byte 2 of the first stored row is x 2.
  EXPECT_EQ(bits[2], 255);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b8);
  ReleaseDC(nullptr, screen);

  BITMAPINFOHEADER h{40, 10, 3, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
  // Sixteen entries of 4 bytes make 64. With BI_BITFIELDS, further down, the table is the three
  // masks, 12 bytes.
  EXPECT_EQ(GetDibColorTableSize(&h), 64);
  EXPECT_EQ(GetDibImageSize(&h), 24u);
  h.biCompression = BI_BITFIELDS, h.biBitCount = 32;
  EXPECT_EQ(GetDibColorTableSize(&h), 12);
  h.biWidth = 20000;  // rows wider than 65,535 bytes keep their size
  EXPECT_EQ(GetDibImageSize(&h), 20000u * 4 * 3);
  HPALETTE pal = Create332Palette();
  PALETTEENTRY e[256];
  ASSERT_EQ(GetPaletteEntries(pal, 0, 256, e), 256u);
  // The index holds red in its low three bits, green in the next three and blue in the top two.
  // Index 9 is 1 + 8, so red and green each stand one step above zero, at 32.
  EXPECT_EQ(e[9].peRed, 32);
  EXPECT_EQ(e[9].peGreen, 32);
  EXPECT_EQ(e[255].peBlue, 255);
  DeleteObject(pal);
}

// A colour bitmap with the given pixels in a row.
HBITMAP Row(const std::vector<COLORREF>& colors) {
  HDC screen = GetDC(nullptr);
  // The bitmap is made to match the screen, because one matching a fresh memory context would be
  // monochrome. The caller deletes it.
  HBITMAP b = CreateCompatibleBitmap(screen, static_cast<int>(colors.size()), 1);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, b);
  for (size_t i = 0; i < colors.size(); ++i) SetPixel(dc, static_cast<int>(i), 0, colors[i]);
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

std::vector<COLORREF> Pixels(HBITMAP b, int n) {
  HDC dc = CreateCompatibleDC(nullptr);
  // Reads the first n pixels of row 0. The bitmap must not still be selected into another context,
  // which is why the tests put the old one back before they call this.
  HGDIOBJ old = SelectObject(dc, b);
  std::vector<COLORREF> out;
  for (int i = 0; i < n; ++i) out.push_back(GetPixel(dc, i, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

TEST(Recolor, ToolbarColoursBecomeSystemColoursAndOthersStay) {
  // The last colour is one step of red away from the first, so it shows that only exact matches
  // are replaced.
  HBITMAP b = Row({RGB(255, 0, 255), RGB(255, 255, 255), RGB(0, 128, 0), RGB(10, 20, 30), RGB(254, 0, 255)});
  RecolorToolbarBitmap(b);
  EXPECT_EQ(Pixels(b, 5), (std::vector<COLORREF>{GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNHIGHLIGHT),
                                                 GetSysColor(COLOR_BTNSHADOW), RGB(10, 20, 30), RGB(254, 0, 255)}));
  DeleteObject(b);
  // Mappings do not chain: red to green and green to blue.
  HBITMAP c = Row({RGB(255, 0, 0), RGB(0, 255, 0)});
  COLORREF from[2] = {RGB(255, 0, 0), RGB(0, 255, 0)}, to[2] = {RGB(0, 255, 0), RGB(0, 0, 255)};
  RecolorBitmap(c, from, to, 2);
  // Each pixel is mapped once from its old colour. Applying the pairs one after the other over the
  // whole bitmap would turn the first pixel green and then blue.
  EXPECT_EQ(Pixels(c, 2), (std::vector<COLORREF>{RGB(0, 255, 0), RGB(0, 0, 255)}));
  DeleteObject(c);
}

TEST(Transparent, KeyColourLeavesTheDestination) {
  HBITMAP b = Row({RGB(255, 0, 255), RGB(0, 0, 200), RGB(255, 0, 255)});
  HBITMAP dest = Row({RGB(1, 2, 3), RGB(1, 2, 3), RGB(1, 2, 3), RGB(1, 2, 3)});
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dest);
  // Drawn at x 1, the three source pixels fall on x 1 to 3. The outer two have the key colour, so
  // only x 2 changes.
  DrawTransparentBitmap(dc, b, 1, 0, RGB(255, 0, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_EQ(Pixels(dest, 4), (std::vector<COLORREF>{RGB(1, 2, 3), RGB(1, 2, 3), RGB(0, 0, 200), RGB(1, 2, 3)}));
  // The source must keep its pixels, key colour included, so that it can be drawn again.
  EXPECT_EQ(Pixels(b, 3), (std::vector<COLORREF>{RGB(255, 0, 255), RGB(0, 0, 200), RGB(255, 0, 255)}));
  int w, h;
  // The width is in the low word and the height in the high word: 3 + 65536 * 1.
  EXPECT_EQ(GetBitmapSize(b, &w, &h), MAKELONG(3, 1));
  DeleteObject(b);
  DeleteObject(dest);
}

TEST(Offscreen, CopyKeepsAndNoCopyDiscards) {
  for (BOOL copy : {TRUE, FALSE}) {
    HBITMAP dest = Row({RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9)});
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dest);
    // The rectangle covers x 1 and 2. The offscreen context keeps the target's coordinates, so x 1
    // there is the rectangle's left edge and not its second pixel.
    RECT r{1, 0, 3, 1};
    HDC off = BeginOffscreenDraw(dc, &r);
    // If the target itself came back, SetPixel below would change it whatever copy says, and the
    // two rounds could not differ.
    ASSERT_NE(off, dc);
    EXPECT_EQ(GetPixel(off, 1, 0), RGB(9, 9, 9)) << "the offscreen copy starts as the rectangle";
    SetPixel(off, 2, 0, RGB(200, 0, 0));
    EXPECT_EQ(EndOffscreenDraw(dc, off, copy), dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(Pixels(dest, 4)[2], copy ? RGB(200, 0, 0) : RGB(9, 9, 9));
    DeleteObject(dest);
  }
}

TEST(Cdib, SerialisesThroughAnArchive) {
  std::string file = TempPath("cdib-archive.bin");
  std::string src = Fixture("info4");
  CDIB d;
  {
    CFile f(src.c_str(), CFile::modeRead);
    ASSERT_TRUE(d.Read(&f));
  }
  {
    CFile f(file.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store);
    d.Serialize(ar);
    // The archive buffers what it writes, so it is closed while the file beneath it is still open.
    ar.Close();
  }
  CDIB back;
  {
    CFile f(file.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    back.Serialize(ar);
    ar.Close();
  }
  ASSERT_NE(back.GetInfo(), nullptr);
  // The comparison covers the 40-byte header and the 16 colour entries of 4 bytes that a 4-bit
  // picture has.
  EXPECT_EQ(std::memcmp(back.GetInfo(), d.GetInfo(), 40 + 64), 0);
  EXPECT_TRUE(back.IsKindOf(RUNTIME_CLASS(CDIB)));
  EXPECT_EQ(std::string(RUNTIME_CLASS(CDIB)->m_lpszClassName), "CDIB");
}

}  // namespace

namespace {

TEST(DibBits, SetAndGetRowsInStoredOrder) {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, 3, 2);
  ReleaseDC(nullptr, screen);
  // A bottom-up 24-bit picture: the first stored row is the bottom one.
  std::vector<BYTE> buffer(sizeof(BITMAPINFOHEADER) + 4);
  auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
  info->bmiHeader = BITMAPINFOHEADER{40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Pixels are stored blue, green, red, so 0, 0, 255 is red. Three of them take 9 bytes, and the
  // rest of each 12-byte row is zero padding.
  BYTE rows[2][12] = {{0, 0, 255, 0, 0, 255, 0, 0, 255}, {255, 0, 0, 255, 0, 0, 255, 0, 0}};
  EXPECT_EQ(SetDIBits(nullptr, b, 0, 2, rows, info, DIB_RGB_COLORS), 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0)) << "bottom row red";
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 255)) << "top row blue";
  SelectObject(dc, old);
  DeleteDC(dc);
  // Read back as a top-down 32-bit picture, one row from the second line.
  info->bmiHeader = BITMAPINFOHEADER{40, 3, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t px[3] = {};
  EXPECT_EQ(GetDIBits(nullptr, b, 1, 1, px, info, DIB_RGB_COLORS), 1);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFF0000u);
  // The description alone.
  BITMAPINFO ask{};
  // The header size has to be set before the call, because it tells GetDIBits which header it may
  // fill. The depth stays 0, which asks for the description instead of pixels.
  ask.bmiHeader.biSize = 40;
  EXPECT_EQ(GetDIBits(nullptr, b, 0, 0, nullptr, &ask, DIB_RGB_COLORS), 2);
  EXPECT_EQ(ask.bmiHeader.biWidth, 3);
  EXPECT_EQ(ask.bmiHeader.biBitCount, 32);
  DeleteObject(b);
}

TEST(DibBits, PaletteIndexTablesNameTheContextsPalette) {
  // A three-colour palette selected into a memory context; a 2 x 1 8-bit
  // picture whose table holds indexes 2 and 1 (and 7, beyond the palette).
  std::vector<BYTE> pal(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(pal.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  lp->palPalEntry[0] = PALETTEENTRY{0, 0, 0, 0};
  // The structure declares a single entry, so the later ones are reached through a plain pointer
  // into the extra room in pal.
  reinterpret_cast<PALETTEENTRY*>(lp->palPalEntry)[1] = PALETTEENTRY{0, 255, 0, 0};
  reinterpret_cast<PALETTEENTRY*>(lp->palPalEntry)[2] = PALETTEENTRY{255, 0, 0, 0};
  HPALETTE palette = CreatePalette(lp);
  ASSERT_NE(palette, nullptr);
  gdi_test::Canvas c(4, 1);
  // DIB_PAL_COLORS looks its indexes up in the palette selected into the target context, so this
  // has to come before the drawing.
  HPALETTE oldPalette = SelectPalette(c.dc, palette, FALSE);
  std::vector<BYTE> buffer(sizeof(BITMAPINFOHEADER) + 3 * sizeof(WORD));
  auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
  info->bmiHeader = BITMAPINFOHEADER{40, 3, 1, 1, 8, BI_RGB, 0, 0, 0, 3, 0};
  const WORD indexes[3] = {2, 1, 7};
  std::memcpy(buffer.data() + 40, indexes, sizeof indexes);
  // Each byte goes through two tables: pixel 0 picks table entry 0, which holds index 2, and
  // palette entry 2 is red. Pixel 1 leads to green and pixel 2 to index 7. The fourth byte is
  // padding.
  BYTE row[4] = {0, 1, 2, 0};
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 3, 1, 0, 0, 3, 1, row, info, DIB_PAL_COLORS, SRCCOPY), 1);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(c.dc, 2, 0), RGB(0, 0, 0)) << "an index beyond the palette is black";
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 3, 1, 0, 0, 3, 1, row, info, 5, SRCCOPY), 0) << "an unknown usage";
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(c.dc, info, DIB_PAL_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  DeleteObject(section);
  // The old palette goes back in before the test's own is deleted, because an object in use by a
  // context must not be deleted.
  SelectPalette(c.dc, oldPalette, FALSE);
  DeleteObject(palette);
}

}  // namespace
