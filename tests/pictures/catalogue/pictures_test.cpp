// The catalogue's pictures of graph types and styles, data formats,
// symbol-value calculations and wizard pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engines/catalog/catalog.h"
#include "platform/core/winuser.h"
#include "platform/gdi/gdi.h"
#include "tests/pictures/picture_files.h"

namespace {

using pictures_test::DifferentPixels;
using pictures_test::TmpPath;

SIZE PixelsOf(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

// Every picture id the catalogue hands out: types and styles, data formats,
// symbol-value calculations and wizard pages.
std::vector<UINT> EveryPictureId() {
  std::vector<UINT> ids;
  for (LONG id = 0; id <= 2805; ++id)
    if (UINT picture = CatalogGetTypePictureId(id)) ids.push_back(picture);
  for (LONG f = 0; f <= 68; ++f)
    if (UINT picture = CatalogGetFormatPictureId(f)) ids.push_back(picture);
  for (LONG c = 0; c <= 11; ++c)
    if (UINT picture = CatalogGetSymbolCalcPictureId(c, 0)) ids.push_back(picture);
  for (LONG p = 1; p <= 6; ++p)
    if (UINT picture = CatalogGetPagePictureId(p)) ids.push_back(picture);
  return ids;
}

// The pictures side by side in their pixels, eight to a row, in one memory
// context.
HDC ContactSheet(const std::vector<UINT>& ids, HBITMAP* sheet) {
  const int scale = static_cast<int>(platform::DisplayScale());
  const int cx = CATALOG_PICTURE_CX * scale + 4, cy = CATALOG_PICTURE_CY * scale + 4;
  const int across = 8, rows = static_cast<int>((ids.size() + across - 1) / across);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  *sheet = CreateCompatibleBitmap(screen, across * cx, rows * cy);
  ReleaseDC(nullptr, screen);
  SelectObject(dc, *sheet);
  RECT all{0, 0, across * cx, rows * cy};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  HDC source = CreateCompatibleDC(dc);
  for (size_t i = 0; i < ids.size(); ++i) {
    HBITMAP picture = CatalogLoadPicture(ids[i]);
    HGDIOBJ old = SelectObject(source, picture);
    BitBlt(dc, static_cast<int>(i % across) * cx + 2, static_cast<int>(i / across) * cy + 2, cx - 4, cy - 4, source, 0,
           0, SRCCOPY);
    SelectObject(source, old);
    DeleteObject(picture);
  }
  DeleteDC(source);
  return dc;
}

class Pictures : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetDisplayScale(1); }
};

TEST_F(Pictures, EveryChoiceHasOneAtTheDisplayScale) {
  const std::vector<UINT> ids = EveryPictureId();
  // 96 types and styles, 69 data formats, 12 calculations, 6 pages.
  ASSERT_EQ(ids.size(), 96u + 69u + 12u + 6u);
  for (double scale : {1.0, 2.0}) {
    platform::SetDisplayScale(scale);
    for (UINT id : ids) {
      HBITMAP picture = CatalogLoadPicture(id);
      ASSERT_NE(picture, nullptr) << "picture " << id << " (" << CatalogGetPictureName(id) << ")";
      const SIZE size = PixelsOf(picture);
      EXPECT_EQ(size.cx, static_cast<LONG>(CATALOG_PICTURE_CX * scale)) << id;
      EXPECT_EQ(size.cy, static_cast<LONG>(CATALOG_PICTURE_CY * scale)) << id;
      EXPECT_TRUE(CatalogIsPictureBitmap(picture));
      DeleteObject(picture);
    }
  }
}

TEST_F(Pictures, UnknownIdsHaveNone) {
  for (UINT id : {0u, 39999u, 40005u + 2000u, 50069u, 51012u, 52000u, 52007u}) EXPECT_EQ(CatalogLoadPicture(id), nullptr) << id;
  EXPECT_EQ(CatalogGetTypePictureId(18), 0u);
  EXPECT_EQ(CatalogGetFormatPictureId(69), 0u);
  EXPECT_EQ(CatalogGetSymbolCalcPictureId(12, 0), 0u);
  EXPECT_EQ(CatalogGetPagePictureId(7), 0u);
}

// The dark pixels (text) in the body of a data format's small worksheet,
// below its header row.
int DarkPixelsInTheSheetBody(LONG format) {
  platform::SetDisplayScale(1);
  HBITMAP picture = CatalogLoadPicture(CatalogGetFormatPictureId(format));
  if (!picture) return -1;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = CATALOG_PICTURE_CX;
  info.bmiHeader.biHeight = -CATALOG_PICTURE_CY;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(CATALOG_PICTURE_CX * CATALOG_PICTURE_CY);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, picture, 0, CATALOG_PICTURE_CY, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(picture);
  if (rows != CATALOG_PICTURE_CY) return -1;
  int dark = 0;
  for (int y = 24; y < 60; ++y)
    for (int x = 10; x < 86; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y * CATALOG_PICTURE_CX + x)];
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x90) ++dark;
    }
  return dark;
}

// A data format that takes no columns (no style plots from it) says so in
// its picture instead of showing an empty sheet; the others show their
// columns' values, no text, below the header.
TEST_F(Pictures, AFormatWithoutColumnsSaysSo) {
  for (LONG format = 0; format <= 68; ++format) {
    SCOPED_TRACE(format);
    const int dark = DarkPixelsInTheSheetBody(format);
    ASSERT_GE(dark, 0);
    if (CatalogGetFormatMaxColumns(format) == 0) {
      EXPECT_GT(dark, 20);
    } else {
      EXPECT_EQ(dark, 0);
    }
  }
}

// Drawn at the display's scale, a picture covers its size in window units
// (the picture of the size at scale 1 is not taken for one at scale 2).
TEST_F(Pictures, DrawnAtTheirSizeInWindowUnits) {
  platform::SetDisplayScale(1);
  HBITMAP plain = CatalogLoadPicture(CatalogGetTypePictureId(601));
  platform::SetDisplayScale(2);
  HBITMAP sharp = CatalogLoadPicture(CatalogGetTypePictureId(601));
  EXPECT_FALSE(CatalogIsPictureBitmap(plain));
  EXPECT_TRUE(CatalogIsPictureBitmap(sharp));
  EXPECT_EQ(PixelsOf(sharp).cx, 2 * CATALOG_PICTURE_CX);
  DeleteObject(plain);
  DeleteObject(sharp);
}

// The contact sheet of every picture at 100% and 200%; the reference was
// looked at before it was kept. VENNORA_UPDATE_PICTURES writes it anew.
TEST_F(Pictures, LookAsReviewed) {
  for (double scale : {1.0, 2.0}) {
    platform::SetDisplayScale(scale);
    HBITMAP sheet = nullptr;
    HDC dc = ContactSheet(EveryPictureId(), &sheet);
    const std::string name = scale == 1 ? "catalogue" : "catalogue-200";
    const std::string shot = TmpPath(name + ".png");
    std::string error;
    ASSERT_TRUE(platform::WriteDcPng(dc, shot, &error)) << error;
    DeleteDC(dc);
    const SIZE size = PixelsOf(sheet);
    DeleteObject(sheet);
    const std::string reference = std::string(VENNORA_SOURCE_DIR) + "/tests/pictures/catalogue/pictures/" + name + ".png";
    if (std::getenv("VENNORA_UPDATE_PICTURES")) {
      std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(reference)) << reference;
    const long differing = DifferentPixels(shot, reference);
    EXPECT_GE(differing, 0) << "cannot compare " << shot << " with " << reference;
    EXPECT_LE(differing, size.cx * size.cy / 200) << shot << " differs from " << reference;
  }
}

}  // namespace
