// What the dialogs show is what the user sees on the page: positions as the
// rulers measure them, and an axis range that follows the data as drawn.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engines/grid/grid.h"
#include "engines/page/page.h"
#include "engines/page/page_draw.h"
#include "engines/propdlg/propdlg.h"
#include "platform/afx/afxdlgs.h"
#include "platform/core/uidriver.h"
#include "tests/propdlg/dialogs/graph_page_fixture.h"

namespace {

PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

HWND ActivePage(HWND sheet) {
  auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(sheet));
  return s && s->GetActivePage() ? s->GetActivePage()->m_hWnd : nullptr;
}

std::string Text(HWND sheet, int id) {
  char text[64] = "";
  GetDlgItemTextA(ActivePage(sheet), id, text, sizeof text);
  return text;
}

class ShownValues : public GraphPageTest {
 protected:
  void Select(PAGEHANDLE h) {
    PageSetPageAttribute(page_, 407, 0);
    PageSetPageAttribute(page_, 282, h);
  }
  // The graph's plot of three points, x 0 to 2 and y as given, from the
  // grid's first two columns; answers the y axis, made the current axis.
  PAGEHANDLE PlotThreePoints(GRIDDATA grid, const std::array<double, 3>& y) {
    const double x[] = {0, 1, 2};
    GridWriteNumbers(grid, 0, 0, 3, x);
    GridWriteNumbers(grid, 1, 0, 3, y.data());
    PageSetDataAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 313, 0)), 3584, static_cast<PAGEVALUE>(grid));
    const auto plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 583, 0));
    for (LONG d : {1, 2}) {
      PageSetPlotAttribute(plot, 2307, d);
      PageSetPlotAttribute(plot, 2312, d - 1);
      PageSetPlotAttribute(plot, 2315, 1);
    }
    const auto axis = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 584, 1));
    PageSetGraphAttribute(graph_, 588, axis);
    return axis;
  }
  RECT Rect(PAGEHANDLE h) {
    RECT r{};
    PageGetObjectAttribute(h, 11, P(&r));
    return r;
  }
};

// Left and Top are measured from the paper's top-left corner, down the
// page (the 8.5 by 11 in paper is centred on the engine's origin); what is
// typed there puts the object at that place, its size kept.
TEST_F(ShownValues, PositionsAreMeasuredFromThePapersTopLeftCorner) {
  PAGEHANDLE box = PageCreateChildObject(page_, PAGE_KIND_SOLID);
  RECT r{1000, -3000, 2000, -4000};
  PageSetObjectAttribute(box, 11, P(&r));
  struct Row {
    PAGEHANDLE object;
    const char *left, *top, *width, *height;
  };
  for (const Row& row : {Row{box, "5.25 in", "8.5 in", "1 in", "1 in"}, Row{graph_, "2.25 in", "3.5 in", "4 in", "4 in"}}) {
    Select(row.object);
    ui_.Dialog("Object Properties").Call([&](HWND sheet) {
      EXPECT_EQ(Text(sheet, 4690), row.left);
      EXPECT_EQ(Text(sheet, 4691), row.top);
      EXPECT_EQ(Text(sheet, 4692), row.width);
      EXPECT_EQ(Text(sheet, 4693), row.height);
    }).Press(IDCANCEL);
    PropObjectProperties(page_, nullptr, window_, 8, nullptr);
  }

  Select(box);
  ui_.Dialog("Object Properties").Set(4690, "1").Set(4691, "2 in").Press(IDOK);
  PropObjectProperties(page_, nullptr, window_, 8, nullptr);
  const RECT moved = Rect(box);
  EXPECT_EQ(moved.left, -3250);
  EXPECT_EQ(moved.top, 3500);
  EXPECT_EQ(moved.right, -2250);
  EXPECT_EQ(moved.bottom, 2500);
}

// An axis whose ends follow the data shows the range it is drawn at, not
// the ends last set; made fixed without typing, it keeps that range.
TEST_F(ShownValues, AnAutomaticRangeShowsWhereTheAxisIsDrawn) {
  GRIDDATA grid = GridCreateData();
  const PAGEHANDLE axis = PlotThreePoints(grid, {0, 25, 40});
  double lo = 0, hi = 0;
  ASSERT_EQ(PageGetAxisDrawnRange(axis, &lo, &hi), PAGE_OK);
  ASSERT_GE(hi, 40);
  char drawn[32];
  std::snprintf(drawn, sizeof drawn, "%.15g", hi);

  ui_.Dialog("Graph Properties").Call([&](HWND sheet) { EXPECT_EQ(Text(sheet, 4635), drawn); })
      .Check(4634, false).Press(IDOK);
  PropGraphProperties(nullptr, window_, 0x8101, 0, nullptr);
  double to = 0;
  PageGetObjectAttribute(axis, 1031, P(&to));
  EXPECT_EQ(to, hi);
  EXPECT_EQ(PageGetObjectAttribute(axis, 1027, 0) & 0x800000, 0);
  PageSetDataAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 313, 0)), 3584, 0);
  GridReleaseData(grid, nullptr);
}

// After Apply the Axes tab shows the range the axis runs over now: an
// automatic start that moved with a fixed end, and both ends once a log
// scale could not take the negative ones.
TEST_F(ShownValues, AppliedAxisChangesShowTheRangeInUse) {
  GRIDDATA grid = GridCreateData();
  const PAGEHANDLE axis = PlotThreePoints(grid, {-58, -47, -41});
  auto drawn = [&](bool start) {
    double lo = 0, hi = 0;
    EXPECT_EQ(PageGetAxisDrawnRange(axis, &lo, &hi), PAGE_OK);
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", start ? lo : hi);
    return std::string(text);
  };
  std::string before, afterFixedEnd, logFrom, logTo;
  ui_.Dialog("Graph Properties")
      .Call([&](HWND sheet) { before = Text(sheet, 4633); })
      .Check(4634, false).Set(4635, "-50").Press(ID_APPLY_NOW)
      .Call([&](HWND sheet) {
        afterFixedEnd = Text(sheet, 4633);
        EXPECT_EQ(afterFixedEnd, drawn(true));
        EXPECT_EQ(Text(sheet, 4635), "-50");
      })
      .Set(4631, "Common log").Press(ID_APPLY_NOW)
      .Call([&](HWND sheet) {
        logFrom = Text(sheet, 4633);
        logTo = Text(sheet, 4635);
        EXPECT_EQ(logFrom, drawn(true));
        EXPECT_EQ(logTo, drawn(false));
      })
      .Press(IDCANCEL);
  PropGraphProperties(nullptr, window_, 0x8101, 0, nullptr);
  EXPECT_NE(afterFixedEnd, before);
  EXPECT_GT(std::strtod(logFrom.c_str(), nullptr), 0);
  EXPECT_GT(std::strtod(logTo.c_str(), nullptr), 0);
  PageSetDataAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 313, 0)), 3584, 0);
  GridReleaseData(grid, nullptr);
}

// A fixed range with one end a log scale cannot take keeps the other end:
// From -5 To 30 made common log runs from a start above zero to 30, so the
// points up to 30 stay on the graph.
TEST_F(ShownValues, LogScaleKeepsTheEndItCanShow) {
  GRIDDATA grid = GridCreateData();
  PlotThreePoints(grid, {2, 15, 25});
  std::string from, to;
  ui_.Dialog("Graph Properties")
      .Check(4632, false).Check(4634, false).Set(4633, "-5").Set(4635, "30").Press(ID_APPLY_NOW)
      .Set(4631, "Common log").Press(ID_APPLY_NOW)
      .Call([&](HWND sheet) {
        from = Text(sheet, 4633);
        to = Text(sheet, 4635);
      })
      .Press(IDCANCEL);
  PropGraphProperties(nullptr, window_, 0x8101, 0, nullptr);
  EXPECT_EQ(to, "30");
  EXPECT_GT(std::strtod(from.c_str(), nullptr), 0);
  EXPECT_LT(std::strtod(from.c_str(), nullptr), 2);
  PageSetDataAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 313, 0)), 3584, 0);
  GridReleaseData(grid, nullptr);
}

}  // namespace
