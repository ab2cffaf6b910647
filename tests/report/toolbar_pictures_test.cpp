// The report window's toolbar pictures: one of its own for every button,
// and the strip drawn twice as large for displays of scale 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/core/resources.h"
#include "platform/core/windows.h"
#include "platform/gdi/gdi.h"
#include "report/KReportClientItem.h"
#include "report/KReportFrame.h"

namespace {

TEST(ReportToolbar, EveryButtonHasAPictureOfItsOwnAtBothScales) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  RegisterReportResources(module);
  const platform::ToolBarTemplate* t = platform::FindToolBar(module, MAKEINTRESOURCEA(kToolBarBitmapId));
  ASSERT_NE(t, nullptr);
  int buttons = 0;
  for (UINT id : t->ids) buttons += id != 0;
  ASSERT_EQ(buttons, 16);

  HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(kToolBarBitmapId));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, t->imageWidth * buttons);
  EXPECT_EQ(info.bmHeight, t->imageHeight);
  EXPECT_TRUE(platform::HasRendition(bitmap, 2));
  const std::vector<BYTE>* large = platform::FindBitmap(module, MAKEINTRESOURCEA(kToolBarBitmapId), 2);
  ASSERT_NE(large, nullptr);
  ASSERT_GE(large->size(), sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER header{};
  std::memcpy(&header, large->data(), sizeof header);
  EXPECT_EQ(header.biWidth, 2 * info.bmWidth);
  EXPECT_EQ(std::abs(header.biHeight), 2 * info.bmHeight);

  // Each cell draws something on the face, and no two are alike.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::set<std::string> seen;
  for (int b = 0; b < buttons; ++b) {
    std::string pixels;
    int painted = 0;
    for (int y = 0; y < info.bmHeight; ++y)
      for (int x = 0; x < t->imageWidth; ++x) {
        COLORREF c = GetPixel(dc, b * t->imageWidth + x, y);
        painted += c != RGB(192, 192, 192);
        pixels += std::to_string(c) + ",";
      }
    EXPECT_GT(painted, 8) << "button " << b;
    EXPECT_TRUE(seen.insert(pixels).second) << "button " << b << " looks like another";
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
