// The report window's toolbar pictures: one of its own for every button,
// and the strip drawn twice as large for displays of scale 2.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "report/KReportClientItem.h"
#include "report/KReportFrame.h"
#include "tests/mainframe/frame/strip_check.h"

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
  strip_check::ExpectDoubleRendition(module, bitmap, kToolBarBitmapId);

  // Each cell draws something on the face, and no two are alike.
  std::set<std::string> seen;
  std::vector<strip_check::Cell> cells = strip_check::Cells(bitmap, t->imageWidth, buttons);
  for (int b = 0; b < buttons; ++b) {
    EXPECT_GT(cells[b].painted, 8) << "button " << b;
    EXPECT_TRUE(seen.insert(cells[b].pixels).second) << "button " << b << " looks like another";
  }
  DeleteObject(bitmap);
}

}  // namespace
