// Recorded drawings: recording, playing at other scales, the stored bytes and
// their checks, and placeable metafiles read by libwmf.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/recorded_drawing.h"
#include "tests/gdi/gdi_test_util.h"
#include "tests/gdi/sample_drawing.h"

namespace {

using gdi_test::Canvas;

// Records the shared sample drawing in memory, as no file name is given. The caller owns the
// handle and must delete it.
HENHMETAFILE RecordSample() {
  RECT frame{0, 0, 10160, 6350};  // 384 x 240 pixels in 0.01 mm
  HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, "sample");
  gdi_test::DrawSample(rec);
  return CloseEnhMetaFile(rec);
}

TEST(Metafile, PlayedBackMatchesDrawingDirectlyAtTwoScales) {
  HENHMETAFILE mf = RecordSample();
  ASSERT_NE(mf, nullptr);
  for (int scale : {1, 2}) {
    Canvas direct(384 * scale, 240 * scale), played(384 * scale, 240 * scale);
    // The mode comes first, since the extents are ignored in the fixed mapping modes. At scale 2,
    // 384 logical units then cover 768 pixels, the same size the playback gets from its target
    // rectangle.
    SetMapMode(direct.dc, MM_ANISOTROPIC);
    SetWindowExtEx(direct.dc, 384, 240, nullptr);
    SetViewportExtEx(direct.dc, 384 * scale, 240 * scale, nullptr);
    gdi_test::DrawSample(direct.dc);
    RECT r{0, 0, 384 * scale, 240 * scale};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, mf, &r));
    std::string a = gdi_test::TempPath("direct" + std::to_string(scale) + ".png");
    std::string b = gdi_test::TempPath("played" + std::to_string(scale) + ".png");
    ASSERT_TRUE(platform::WriteDcPng(direct.dc, a));
    ASSERT_TRUE(platform::WriteDcPng(played.dc, b));
    long differ = gdi_test::DifferentPixels(a, b, 10);
    // DifferentPixels gives -1 when the comparison itself fails, which the upper bound alone would
    // accept.
    EXPECT_GE(differ, 0);
    // Edges may round differently in playback, so a few pixels are let through: 40 at scale 1 and
    // 80 at scale 2.
    EXPECT_LE(differ, 40 * scale) << "scale " << scale;
  }
  DeleteEnhMetaFile(mf);
}

std::vector<BYTE> Bits(HENHMETAFILE mf) {
  // The call without a buffer only returns the size needed; the second one fills the vector.
  std::vector<BYTE> b(GetEnhMetaFileBits(mf, 0, nullptr));
  GetEnhMetaFileBits(mf, static_cast<UINT>(b.size()), b.data());
  return b;
}

// Overwrites four bytes in host byte order. The caller keeps at + 4 within the vector, as nothing
// is checked here.
void Put32(std::vector<BYTE>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(Metafile, StoredBytesRoundTripAndDamageIsRefused) {
  HENHMETAFILE mf = RecordSample();
  std::vector<BYTE> good = Bits(mf);
  DeleteEnhMetaFile(mf);
  HENHMETAFILE back = SetEnhMetaFileBits(static_cast<UINT>(good.size()), good.data());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Bits(back), good);
  DeleteEnhMetaFile(back);

  // The first record after the header.
  uint32_t headerSize;
  // A record starts with its type at +0 and its size at +4. The header is laid out the same way,
  // so its size is also the offset of the record after it.
  std::memcpy(&headerSize, good.data() + 4, 4);
  size_t first = headerSize;
  struct Case {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
  } cases[] = {
      {"cut short", [](std::vector<BYTE>& b) { b.resize(b.size() - 4); }},
      {"record size past the end", [&](std::vector<BYTE>& b) { Put32(b, first + 4, 0x7FFFFFF0); }},
      {"record size not a multiple of 4", [&](std::vector<BYTE>& b) { Put32(b, first + 4, 10); }},
      {"record size 0", [&](std::vector<BYTE>& b) { Put32(b, first + 4, 0); }},
      {"unknown record", [&](std::vector<BYTE>& b) { Put32(b, first, 999); }},
      {"no magic", [](std::vector<BYTE>& b) { b[8] ^= 0xFF; }},
      {"wrong record count", [](std::vector<BYTE>& b) { Put32(b, 8 + 36, 3); }},
      {"empty", [](std::vector<BYTE>& b) { b.clear(); }},
  };
  for (auto& c : cases) {
    // Each case damages a fresh copy, so a refusal can only come from that one change.
    std::vector<BYTE> bad = good;
    c.damage(bad);
    std::string why;
    EXPECT_FALSE(platform::CheckRecordedDrawing(bad.data(), bad.size(), &why)) << c.what;
    EXPECT_NE(why.find("damaged recorded drawing"), std::string::npos) << c.what;
    // The public call must refuse the same bytes as the checker, so a damaged drawing never
    // becomes a handle.
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(bad.size()), bad.data()), nullptr) << c.what;
  }
}

// Changes one count or dimension at a time while the record sizes stay valid, so the refusal has
// to come from comparing the contents of a record with its size.
TEST(Metafile, PointCountsAndPicturesMustMatchTheirRecords) {
  RECT frame{0, 0, 1000, 1000};
  HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  POINT pts[3] = {{0, 0}, {10, 10}, {20, 0}};
  Polyline(rec, pts, 3);
  HDC mem = CreateCompatibleDC(nullptr);
  BitBlt(rec, 0, 0, 2, 2, mem, 0, 0, SRCCOPY);
  DeleteDC(mem);
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  std::vector<BYTE> good = Bits(mf);
  DeleteEnhMetaFile(mf);
  uint32_t headerSize;
  std::memcpy(&headerSize, good.data() + 4, 4);
  size_t poly = headerSize;                // the polyline: count at +8
  uint32_t polySize;
  std::memcpy(&polySize, good.data() + poly + 4, 4);
  // This relies on the picture record following the polyline directly, in the order of the calls
  // above. If the recorder put another record between them, the picture offsets below would hit
  // the wrong fields.
  size_t pic = poly + polySize;            // the picture: width at +28, height at +32
  // The polyline holds 3 points, so a count of 4 is one too many and 0xFFFFFFFF tests overflow in
  // the size sum. The picture is 2 x 2: width 3 needs more pixels than are stored, width 0 is
  // empty, and 2 x 0x40000000 pixels no longer fit a signed 32-bit integer.
  for (auto [at, value] : {std::pair<size_t, uint32_t>{poly + 8, 4}, {poly + 8, 0xFFFFFFFF}, {pic + 28, 3},
                           {pic + 32, 0x40000000}, {pic + 28, 0}}) {
    std::vector<BYTE> bad = good;
    Put32(bad, at, value);
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(bad.size()), bad.data()), nullptr) << at << " " << value;
  }
}

TEST(Metafile, PicturesAndClipsPlayScaled) {
  // A 2 x 1 picture (red, blue) copied into the recording at (0, 0), then a
  // clip to the left half and a green fill over everything.
  Canvas src(2, 1);
  SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
  SetPixel(src.dc, 1, 0, RGB(0, 0, 255));
  // No frame is given, so the extent has to come from what is drawn.
  HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  StretchBlt(rec, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
  IntersectClipRect(rec, 0, 0, 2, 4);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT below{0, 2, 4, 4};
  FillRect(rec, &below, green);
  // The brush goes before the recording is closed, so the green found later shows that playback
  // does not need the original object.
  DeleteObject(green);
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  ASSERT_NE(mf, nullptr);
  ENHMETAHEADER_INFO info;
  ASSERT_TRUE(GetEnhMetaFileHeaderInfo(mf, &info));
  // The picture reaches x = 4 and the fill y = 4, so right and bottom are exclusive edges here.
  // The 4 x 4 bounds stretched over 40 x 40 pixels give the factor of ten.
  EXPECT_EQ(info.rclBounds.right, 4);
  EXPECT_EQ(info.rclBounds.bottom, 4);
  Canvas out(40, 40);
  RECT r{0, 0, 40, 40};  // ten times
  ASSERT_TRUE(PlayEnhMetaFile(out.dc, mf, &r));
  // Each probe divided by ten gives its recorded unit: (5, 5) is in the red half, (35, 15) at x
  // 3.5 in the blue half, (5, 35) in the green strip. (35, 35) also lies in the filled rectangle,
  // but past the clip edge at x = 2.
  EXPECT_EQ(GetPixel(out.dc, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(out.dc, 35, 15), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(out.dc, 5, 35), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(out.dc, 35, 35), RGB(255, 255, 255)) << "outside the recorded clip";
  // The clip of the recording ended with it.
  RECT all{0, 0, 40, 40};
  FillRect(out.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(out.dc, 35, 35), RGB(0, 0, 0));
  DeleteEnhMetaFile(mf);
}

TEST(Metafile, PlaceableMetafileKeepsItsBoundingBoxInLibwmf) {
  HENHMETAFILE mf = RecordSample();
  std::string wmf = gdi_test::TempPath("sample.wmf");
  std::string error;
  ASSERT_TRUE(platform::WritePlaceableMetafile(mf, wmf, &error)) << error;
  DeleteEnhMetaFile(mf);
  std::vector<BYTE> bytes = gdi_test::ReadFile(wmf);
  ASSERT_GT(bytes.size(), 40u);
  // Placeable header: the key, the box in 1440ths of an inch.
  EXPECT_EQ(bytes[0], 0xD7);
  EXPECT_EQ(bytes[3], 0x9A);
  // The box's right and bottom are 16-bit values at bytes 10 and 12. At 96 pixels an inch one
  // pixel is 1440 / 96 = 15 units, so 384 pixels give 5760.
  int16_t right, bottom;
  std::memcpy(&right, bytes.data() + 10, 2);
  std::memcpy(&bottom, bytes.data() + 12, 2);
  EXPECT_EQ(right, 384 * 15);
  EXPECT_EQ(bottom, 240 * 15);
  std::string svg;
  int rc = gdi_test::Run({"wmf2svg", "-o", gdi_test::TempPath("sample.svg"), wmf}, &svg);
  ASSERT_EQ(rc, 0) << svg;
  std::string text;
  for (BYTE b : gdi_test::ReadFile(gdi_test::TempPath("sample.svg"))) text += static_cast<char>(b);
  // <svg width="..." height="...": libwmf sizes the picture from the box:
  // 384 x 240 units of 1/1440 inch at its own resolution, so the aspect ratio
  // is the box's.
  auto attribute = [&](const std::string& name) {
    // Finds the first name=" after the svg tag begins and reads the number behind it; stod stops
    // at a unit suffix. A missing attribute gives -1, which the checks for a positive size turn
    // into a failure.
    size_t at = text.find("<svg");
    at = at == std::string::npos ? at : text.find(name + "=\"", at);
    return at == std::string::npos ? -1.0 : std::stod(text.substr(at + name.size() + 2));
  };
  double w = attribute("width"), h = attribute("height");
  ASSERT_GT(w, 0) << text.substr(0, 400);
  ASSERT_GT(h, 0) << text.substr(0, 400);
  EXPECT_NEAR(w / h, 384.0 / 240.0, 0.02) << text.substr(0, 400);
  EXPECT_NE(text.find("Hello"), std::string::npos) << "the text records are read";
}


// The texts of a placeable metafile, each decoded from the code page of the
// character set of the font it is drawn in (as another program reads them).
std::vector<std::string> MetafileTexts(const std::vector<BYTE>& wmf) {
  auto u16 = [&](size_t at) { return static_cast<int>(wmf[at] | (wmf[at + 1] << 8)); };
  // Records name objects by slot number only, so the slots must be tracked just as a player
  // assigns them to find the font a text is drawn in.
  std::map<int, int> charsetOf;  // object slot -> character set
  std::vector<bool> used;
  int charset = 0;
  std::vector<std::string> texts;
  // Skips the 22-byte placeable header and the 18-byte standard one. Each round needs 6 bytes for
  // a record's size and function.
  for (size_t at = 22 + 18; at + 6 <= wmf.size();) {
    size_t words = static_cast<size_t>(u16(at)) | (static_cast<size_t>(u16(at + 2)) << 16);
    int function = u16(at + 4);
    // Sizes count 16-bit words and include the 3 words of size and function. A smaller size would
    // stall the loop or land inside the same record; function 0 ends the list.
    if (words < 3 || at + words * 2 > wmf.size() || function == 0) break;
    size_t p = at + 6;
    // A new object takes the lowest free slot: with 0 and 2 in use it gets 1, and only when none
    // is free does the table grow.
    auto slot = [&] {
      for (size_t i = 0; i < used.size(); ++i)
        if (!used[i]) return used[i] = true, static_cast<int>(i);
      used.push_back(true);
      return static_cast<int>(used.size()) - 1;
    };
    std::string bytes;
    // These objects are not fonts, but they take slots too. Left out, the later slot numbers would
    // shift and texts would be decoded with the wrong character set.
    if (function == 0x02FA || function == 0x02FC || function == 0x0142) {
      slot();
    } else if (function == 0x02FB) {
      // The character set is byte 13 of the font, after five 16-bit values and three one-byte
      // flags.
      charsetOf[slot()] = wmf[p + 13];
    } else if (function == 0x01F0) {
      used[static_cast<size_t>(u16(p))] = false;
    } else if (function == 0x012D && charsetOf.count(u16(p))) {
      charset = charsetOf[u16(p)];
    } else if (function == 0x0521) {
      bytes.assign(reinterpret_cast<const char*>(&wmf[p + 2]), static_cast<size_t>(u16(p)));
    } else if (function == 0x0A32) {
      // The byte count is at +4 and the options at +6. With options set, an 8-byte rectangle comes
      // before the text, which then starts at +16 instead of +8.
      size_t n = static_cast<size_t>(u16(p + 4)), from = p + 8 + (u16(p + 6) ? 8 : 0);
      bytes.assign(reinterpret_cast<const char*>(&wmf[from]), n);
    }
    if (function == 0x0521 || function == 0x0A32) {
      const char* cp = charset == 128 ? "CP932" : charset == 129 ? "CP949" : charset == 134 ? "CP936"
                       : charset == 136 ? "CP950" : charset == 204 ? "CP1251" : charset == 161 ? "CP1253"
                       : "CP1252";
      iconv_t cd = iconv_open("UTF-8", cp);
      // Four output bytes for each input byte are enough for UTF-8; what is left unused is cut off
      // after the conversion.
      std::string out(bytes.size() * 4, '\0');
      char* in = bytes.data();
      char* o = out.data();
      size_t inLeft = bytes.size(), outLeft = out.size();
      bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1);
      iconv_close(cd);
      out.resize(out.size() - outLeft);
      // Bytes that are invalid in the code page become a marker naming it, so the comparison fails
      // with a readable reason.
      texts.push_back(ok ? out : "<not " + std::string(cp) + ">");
    }
    at += words * 2;
  }
  return texts;
}

// Texts reach other programs in the code page of their font's character
// set: a degree sign or micro sign in the font's own (Western) one, Japanese
// in a font of the Japanese set, and plain letters as they are.
TEST(Metafile, PlaceableMetafileTextsAreInTheirFontsCodePage) {
  // The literal is split before the C because a hex escape takes every hex digit that follows, and
  // C is one. The m after the micro sign is not, so it needs no split.
  const std::vector<std::string> texts = {"Temperature (\xC2\xB0" "C)", "Length (\xC2\xB5m)",
                                          "\xE6\x9D\xB1\xE4\xBA\xAC", "Time (s)"};
  RECT frame{0, 0, 10160, 6350};
  HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, "texts");
  LOGFONTA lf{};
  lf.lfHeight = -16;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(rec, font);
  int y = 10;
  // The length is in bytes, not characters: the Japanese text has two characters but passes 6. The
  // lines fall at y = 40, 70, 100 and 130, clear of the clipped one at 150.
  for (const std::string& t : texts) TextOutA(rec, 10, y += 30, t.c_str(), static_cast<int>(t.size()));
  RECT box{10, 150, 300, 170};
  ExtTextOutA(rec, 10, 150, ETO_CLIPPED, &box, texts[0].c_str(), static_cast<UINT>(texts[0].size()), nullptr);
  SelectObject(rec, old);
  DeleteObject(font);
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  std::vector<std::string> read = MetafileTexts(platform::PlaceableMetafile(mf));
  DeleteEnhMetaFile(mf);
  std::vector<std::string> expected = texts;
  expected.push_back(texts[0]);
  // Number and order count as well: a text split over two records or left out fails here, even if
  // the rest decodes properly.
  EXPECT_EQ(read, expected);
}

}  // namespace
