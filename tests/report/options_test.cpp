// The report options in the settings and on an editor window, and the Page
// Setup margin conversions.
#include <gtest/gtest.h>

#include "engines/richtext/richtext.h"
#include "platform/core/afxprofile.h"
#include "platform/core/winuser.h"
#include "report/KReportOptions.h"

namespace {

using namespace report;

void ClearOptions() {
  for (const char* key : {"Units", "RulerBar", "ToolBar", "PageMargin"})
    AfxWriteProfileString("Report Options", key, nullptr);
}

// An inch shows as 2.54 cm and a centimetre typed shows as 1 cm again: the
// conversions round to the nearest.
TEST(ReportOptions, MarginsConvertBothWays) {
  const struct {
    int twips;
    bool cm;
    int shown, back;
  } cases[] = {{1440, false, 1000, 1440}, {1440, true, 2540, 1440}, {567, true, 1000, 567},
               {1439, true, 2538, 1439}, {720, false, 500, 720},  {0, true, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(MarginToDialog(c.twips, c.cm), c.shown) << c.twips << " " << c.cm;
    EXPECT_EQ(MarginFromDialog(c.shown, c.cm), c.back) << c.twips << " " << c.cm;
  }
}

TEST(ReportOptions, SettingsRoundTripThroughAnEditorWindow) {
  ClearOptions();
  ReportOptions defaults = LoadReportOptions();
  EXPECT_EQ(defaults.units, DefaultUnits());
  EXPECT_TRUE(defaults.ruler);
  EXPECT_TRUE(defaults.toolBar);
  EXPECT_FALSE(defaults.margins);

  ASSERT_TRUE(RtRegisterClass());
  HWND w = CreateWindowExA(0, kRtWindowClass, "", WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  ReportOptions chosen;
  chosen.units = 1;
  chosen.ruler = FALSE;
  chosen.margins = Margins{1000, 720, 1440, 2000};
  ApplyReportOptions(w, chosen);
  SaveReportOptions(ReadReportOptions(w, FALSE));
  DestroyWindow(w);

  ReportOptions loaded = LoadReportOptions();
  EXPECT_EQ(loaded.units, 1);
  EXPECT_FALSE(loaded.ruler);
  EXPECT_FALSE(loaded.toolBar);
  ASSERT_TRUE(loaded.margins);
  EXPECT_EQ(*loaded.margins, (Margins{1000, 720, 1440, 2000}));
  // A damaged margin value leaves the editor's margins.
  AfxWriteProfileString("Report Options", "PageMargin", "12XY");
  EXPECT_FALSE(LoadReportOptions().margins);
  ClearOptions();
}

}  // namespace
