// The object table over a long run: painting makes and deletes brushes,
// pens and contexts all day, and the table holds only the living ones while
// a deleted handle stays no object.
#include <gtest/gtest.h>

#include <set>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"

namespace {

TEST(Objects, TheTableHoldsTheLivingObjectsOnlyAndNeverReusesAHandle) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  const size_t before = gdi::HeldObjectCount();
  std::set<HGDIOBJ> seen;
  HGDIOBJ firstBrush = nullptr;
  // A paint's worth of objects, many times over.
  for (int round = 0; round < 2000; ++round) {
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(round % 256, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, round % 256, 0));
    for (HGDIOBJ h : {static_cast<HGDIOBJ>(dc), static_cast<HGDIOBJ>(bitmap), static_cast<HGDIOBJ>(brush),
                      static_cast<HGDIOBJ>(pen)})
      ASSERT_TRUE(seen.insert(h).second) << "a handle came back in round " << round;
    if (!firstBrush) firstBrush = brush;
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // Selected objects are not deleted under their context.
    if (round == 0) {
      EXPECT_FALSE(DeleteObject(brush));
      EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
    }
    Rectangle(dc, 0, 0, 4, 4);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBitmap);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
  }
  EXPECT_EQ(gdi::HeldObjectCount(), before);
  // A deleted handle is no object, and deleting it again does nothing.
  EXPECT_EQ(GetObjectType(firstBrush), 0u);
  EXPECT_FALSE(DeleteObject(firstBrush));
  ReleaseDC(nullptr, screen);
}

}  // namespace
