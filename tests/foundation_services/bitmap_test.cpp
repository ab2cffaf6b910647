#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/CDIB.h"
#include "platform/gdi/dib_format.h"

namespace {

std::string TempFile(const char* name) {
  const char* tmp = std::getenv("VENNORA_TEST_TMP");
  std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp/vennora-test") / "bitmaps";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bitmap file's bytes read with CDIB and written again, as the platform
// reads what was written.
::testing::AssertionResult ReadAndWriteBack(const std::vector<BYTE>& bytes, dib::Image* back) {
  const std::string in = TempFile("round-in.bmp"), out = TempFile("round-out.bmp");
  {
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  CDIB d;
  {
    CFile f(in.c_str(), CFile::modeRead);
    if (!d.Read(&f)) return ::testing::AssertionFailure() << CDIB::ReadError();
  }
  {
    CFile f(out.c_str(), CFile::modeCreate | CFile::modeWrite);
    if (!d.Write(&f)) return ::testing::AssertionFailure() << "not written";
  }
  std::vector<BYTE> written = ReadAll(out);
  std::string why;
  if (!dib::ReadBmp(written.data(), written.size(), back, &why)) return ::testing::AssertionFailure() << why;
  return ::testing::AssertionSuccess();
}

// A bitmap with bit-field masks read and written again keeps its masks ahead
// of its rows, where every reader looks for them.
TEST(Cdib, BitFieldMasksAreWrittenBack) {
  for (WORD bpp : {WORD{16}, WORD{32}}) {
    dib::Image img;
    img.header = BITMAPINFOHEADER{40, 3, 2, 1, bpp, BI_BITFIELDS, 0, 0, 0, 0, 0};
    img.hasMasks = true;
    if (bpp == 16) {
      img.masks[0] = 0xF800, img.masks[1] = 0x07E0, img.masks[2] = 0x001F;  // 5-6-5
    } else {
      img.masks[0] = 0x0000FF, img.masks[1] = 0x00FF00, img.masks[2] = 0xFF0000;  // blue in the high byte
    }
    size_t row = dib::RowBytes(3, bpp);
    for (size_t i = 0; i < row * 2; ++i) img.bits.push_back(static_cast<BYTE>(i * 37 + 1));
    dib::Image back;
    ASSERT_TRUE(ReadAndWriteBack(dib::WriteBmp(img), &back));
    EXPECT_EQ(back.header.biCompression, static_cast<DWORD>(BI_BITFIELDS)) << bpp;
    ASSERT_TRUE(back.hasMasks) << bpp;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.masks[i], img.masks[i]) << bpp << " mask " << i;
    EXPECT_EQ(back.bits, img.bits) << bpp;
  }
}

// A bit-field bitmap whose rows start right after its header holds no masks:
// it reads with the standard masks, its first pixels are not taken for
// masks, and it is written with them.
TEST(Cdib, BitFieldsWithoutRoomForMasksTakeTheStandardOnes) {
  const struct {
    WORD bpp;
    DWORD masks[3];
  } cases[] = {{16, {0x7C00, 0x03E0, 0x001F}}, {32, {0xFF0000, 0x00FF00, 0x0000FF}}};
  for (const auto& c : cases) {
    const size_t row = dib::RowBytes(3, c.bpp);
    std::vector<BYTE> file(54 + 2 * row);
    const uint32_t total = static_cast<uint32_t>(file.size()), offset = 54;
    const BITMAPINFOHEADER h{40, 3, 2, 1, c.bpp, BI_BITFIELDS, 0, 0, 0, 0, 0};
    file[0] = 'B', file[1] = 'M';
    std::memcpy(file.data() + 2, &total, 4);
    std::memcpy(file.data() + 10, &offset, 4);
    std::memcpy(file.data() + 14, &h, 40);
    std::vector<BYTE> bits;
    for (size_t i = 0; i < 2 * row; ++i) bits.push_back(static_cast<BYTE>(i * 37 + 1));
    std::copy(bits.begin(), bits.end(), file.begin() + 54);
    dib::Image back;
    ASSERT_TRUE(ReadAndWriteBack(file, &back));
    ASSERT_TRUE(back.hasMasks) << c.bpp;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.masks[i], c.masks[i]) << c.bpp << " mask " << i;
    EXPECT_EQ(back.bits, bits) << c.bpp;
  }
}

}  // namespace
