// Checks of the toolbars' picture strips, shared by the tests of the bars
// that load them: the cells of a strip, and its rendition for scale 2.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "platform/core/windows.h"
#include "platform/gdi/gdi.h"

namespace strip_check {

// A cell's pixels, and how many of them are painted (not the face the
// toolbar shows through).
struct Cell {
  std::string pixels;
  int painted = 0;
};

// The first `count` cells of a strip, each `cx` pixels wide.
inline std::vector<Cell> Cells(HBITMAP bitmap, int cx, size_t count) {
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::vector<Cell> cells(count);
  for (size_t b = 0; b < count; ++b)
    for (int y = 0; y < info.bmHeight; ++y)
      for (int x = 0; x < cx; ++x) {
        COLORREF c = GetPixel(dc, static_cast<int>(b) * cx + x, y);
        cells[b].painted += c != RGB(192, 192, 192);
        cells[b].pixels += std::to_string(c) + ",";
      }
  SelectObject(dc, old);
  DeleteDC(dc);
  return cells;
}

// The bitmap, loaded from resource `id` of the module, carries a rendition
// for a display of scale 2: the strip drawn twice as large.
inline void ExpectDoubleRendition(HINSTANCE module, HBITMAP bitmap, UINT id) {
  BITMAP info{};
  ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
  EXPECT_TRUE(platform::HasRendition(bitmap, 2));
  const std::vector<BYTE>* large = platform::FindBitmap(module, MAKEINTRESOURCEA(id), 2);
  ASSERT_NE(large, nullptr);
  ASSERT_GE(large->size(), sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER header{};
  std::memcpy(&header, large->data(), sizeof header);
  EXPECT_EQ(header.biWidth, 2 * info.bmWidth);
  EXPECT_EQ(std::abs(header.biHeight), 2 * info.bmHeight);
}

}  // namespace strip_check
