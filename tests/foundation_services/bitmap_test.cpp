#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
    const std::string in = TempFile("fields-in.bmp"), out = TempFile("fields-out.bmp");
    {
      std::vector<BYTE> bytes = dib::WriteBmp(img);
      std::ofstream f(in, std::ios::binary);
      f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CDIB d;
    {
      CFile f(in.c_str(), CFile::modeRead);
      ASSERT_TRUE(d.Read(&f)) << CDIB::ReadError();
    }
    {
      CFile f(out.c_str(), CFile::modeCreate | CFile::modeWrite);
      ASSERT_TRUE(d.Write(&f));
    }
    std::vector<BYTE> written = ReadAll(out);
    dib::Image back;
    std::string why;
    ASSERT_TRUE(dib::ReadBmp(written.data(), written.size(), &back, &why)) << why;
    EXPECT_EQ(back.header.biCompression, static_cast<DWORD>(BI_BITFIELDS)) << bpp;
    ASSERT_TRUE(back.hasMasks) << bpp;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.masks[i], img.masks[i]) << bpp << " mask " << i;
    EXPECT_EQ(back.bits, img.bits) << bpp;
  }
}

}  // namespace
