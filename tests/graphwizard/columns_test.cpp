// Column sets by data format, the plot look from Graph Defaults, the data
// checks, computed-column styles, the data source and the picked columns.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "engines/page/page_canvas.h"
#include "engines/page/page_draw.h"
#include "tests/graphwizard/builder_fixture.h"
#include "tests/page/forwarding_canvas.h"
#include "wizards/builder/KRWzdBuilderCommon.h"

namespace {

using namespace graphwizard_test;

using Sets = std::vector<std::vector<LONG>>;

// This fixture builds plots without Finish: Build makes the page itself and calls BuildPlot
// directly, so the choice of page and graph plays no part and each call starts on an empty page.
// Tests read the returned plot handle, or draw lastPage_.
class ColumnsTest : public BuilderTest {
 protected:
  // Builds one plot of the style and format from whole-column picks on a
  // new page; the plot's handle (0 when none).
  PAGEHANDLE Build(LONG style, LONG format, const std::vector<LONG>& picks, KRWzdGraphFinish* finish = nullptr) {
    // A caller passes its own finish when it wants to read what the build changed in it, such as
    // GetGraphStyle; otherwise this local one serves and is dropped.
    KRWzdGraphFinish own(&source_, FALSE);
    KRWzdGraphFinish& f = finish ? *finish : own;
    f.SetGraphStyle(style);
    f.SetDataFormat(format);
    Pick(f, 0, picks);
    KPageClientItem* page = NewPage();
    if (!page) return 0;
    // Stored before the build, so it names the new page even when BuildPlot then gives no graph.
    // If NewPage fails, the handle of the previous page stays.
    lastPage_ = page->GetPage();
    KGraphPage wrapper;
    wrapper.FromHandle(page->GetPage());
    f.SelectPlot(0);
    KGraphGraph* graph = f.BuildPlot(wrapper, nullptr);
    if (!graph) return 0;
    // The plot handle is taken while the graph object still exists. An invalid graph yields 0,
    // which callers test for.
    const PAGEHANDLE plot = graph->IsValid() ? graph->GetCurrentPlot().GetHandle() : 0;
    if (graph->IsValid()) wrapper.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle()));
    // The graph object must let go of the handle before it is deleted, because the plot in that
    // graph is still read and drawn by the caller afterwards.
    graph->SetOwnsHandle(FALSE);
    delete graph;
    return plot;
  }
  // Cell values are column * 100 + row + 1, so column 2 holds 201, 202, 203. Up to 100 rows no two
  // cells are equal, and each column rises steadily.
  void FillColumns(int count, int rows) {
    for (int c = 0; c < count; ++c) {
      std::vector<double> values;
      for (int r = 0; r < rows; ++r) values.push_back(c * 100 + r + 1);
      Put(c, values);
    }
  }
  PAGEHANDLE lastPage_ = 0;
};

// The picked columns alone.
struct Picks : KRWzdColPickFin {
  using KRWzdColPickFin::KRWzdColPickFin;
  // Finish is overridden just to give the class a body for it; tests of the picks never build
  // anything.
  BOOL Finish() override { return FALSE; }
};

TEST_F(ColumnsTest, DataFormatsCutThePicksIntoCurves) {
  FillColumns(8, 3);
  struct Case {
    LONG style, format;
    std::vector<LONG> picks;
    Sets sets;  // x, y of each curve
  } cases[] = {
      {1, 3, {0, 1, 2, 3, 4}, {{0, 1}, {2, 3}}},        // the fifth pick is left over
      {2, 5, {0, 1, 2}, {{0, 1}, {0, 2}}},              // x from the first pick
      {2, 6, {0, 1, 2}, {{1, 0}, {2, 0}}},              // y from the first pick
      {2, 1, {3, 4}, {{-2, 3}, {-2, 4}}},               // y only
      {2, 0, {3, 4}, {{3, -2}, {4, -2}}},               // x only
      {1, 40, {0, 1, 2, 3}, {{-2, 1}, {-2, 3}}},        // every other pick passed over
      {2400, 46, {0, 1, 2, 3, 4, 5, 6}, {{1, 2}, {4, 5}}},  // the first pick never used
      {1, 31, {0, 1}, {{-2, -2}}},                      // no format: an empty plot
  };
  // In the expected sets -2 marks a dimension without a column. PlotSets is asked for x and y
  // alone, so for format 46 picks 0, 3 and 6 show in neither, and a column held in a further
  // dimension would not be seen here.
  for (const Case& c : cases) {
    const PAGEHANDLE plot = Build(c.style, c.format, c.picks);
    // Stops the whole test, since the column sets of a 0 handle say nothing about the format.
    ASSERT_NE(plot, 0u) << c.format;
    EXPECT_EQ(PlotSets(plot, 2), c.sets) << "format " << c.format;
  }
}

TEST_F(ColumnsTest, ManyZColumnsMakeACurveEachAndRowsMerge) {
  FillColumns(8, 30);
  // x, y and the z range 4 to 7: four curves with the same x and y.
  const PAGEHANDLE mesh = Build(1000, 38, {0, 1, 4, 7, 2});
  ASSERT_NE(mesh, 0u);
  // Picks 4 and 7 are the ends of a range, so columns 5 and 6 take part without being picked. The
  // pick after the range, column 2, appears in no set.
  EXPECT_EQ(PlotSets(mesh, 3), (Sets{{0, 1, 4}, {0, 1, 5}, {0, 1, 6}, {0, 1, 7}}));

  // Two picks of one column, rows 1-10 and 5-20, limit the plot to 1-20.
  KRWzdGraphFinish finish(&source_, FALSE);
  finish.SetGraphStyle(1);
  finish.SetDataFormat(3);
  finish.SelectPlot(0);
  finish.SetColumn(0, 0, 1, 10);
  finish.SetColumn(1, 0, 5, 20);
  KPageClientItem* page = NewPage();
  KGraphPage wrapper;
  wrapper.FromHandle(page->GetPage());
  // Here the graph object is kept in a unique_ptr and not told to release its handle as in Build,
  // so the plot has to be read before the end of the test.
  std::unique_ptr<KGraphGraph> graph(finish.BuildPlot(wrapper, nullptr));
  ASSERT_TRUE(graph && graph->IsValid());
  const PAGEHANDLE plot = graph->GetCurrentPlot().GetHandle();
  EXPECT_EQ(Attr(plot, 788), 1);
  // The limit spans both picks: the smaller first row, 1 of 1 and 5, and the larger last row, 20
  // of 10 and 20.
  EXPECT_EQ(Attr(plot, 789), 1);
  EXPECT_EQ(Attr(plot, 790), 20);
}

TEST_F(ColumnsTest, LookFollowsTheCurveCount) {
  FillColumns(4, 3);
  // Two picks in format 3 are one x and y pair, hence one curve.
  const PAGEHANDLE one = Build(1, 3, {0, 1});
  EXPECT_EQ(Attr(one, 1794), 2);
  EXPECT_EQ(Attr(one, 1802), 0);
  EXPECT_EQ(Attr(one, 1796), 2);
  EXPECT_EQ(Attr(one, 1805), 2);
  EXPECT_NE(Attr(one, 771) & 0x80000, 0) << "one curve";
  const PAGEHANDLE three = Build(2, 5, {0, 1, 2, 3});
  // Four picks in format 5 share the first as x and leave three curves. This is checked first,
  // because the values below are those of a plot with several curves.
  EXPECT_EQ(PlotSets(three, 2).size(), 3u);
  EXPECT_EQ(Attr(three, 1796), 0xF200);
  EXPECT_EQ(Attr(three, 1805), 0xF100);
  // The flag that a single curve sets must be clear again once there are several.
  EXPECT_EQ(Attr(three, 771) & 0x80000, 0);
}

TEST_F(ColumnsTest, ComplexAreaOfFiveCurvesBecomesASimpleOne) {
  FillColumns(6, 3);
  KRWzdGraphFinish five(&source_, FALSE);
  // Build sets the style and format but not the type, so the type is set on the finish beforehand.
  five.SetGraphType(2800);
  Build(2805, 5, {0, 1, 2, 3, 4, 5}, &five);
  // Six picks in format 5 are one x and five y columns. That is one curve too many for style 2805,
  // and the finish itself changes to 2802; with the five picks below, four curves, the style
  // stays.
  EXPECT_EQ(five.GetGraphStyle(), 2802);
  EXPECT_TRUE(five.WasAreaDowngraded());
  KRWzdGraphFinish four(&source_, FALSE);
  four.SetGraphType(2800);
  const PAGEHANDLE plot = Build(2805, 5, {0, 1, 2, 3, 4}, &four);
  EXPECT_EQ(four.GetGraphStyle(), 2805);
  EXPECT_FALSE(four.WasAreaDowngraded());
  EXPECT_EQ(Attr(plot, 866), 1);
}

TEST_F(ColumnsTest, LineShapesOfRestyledPlots) {
  FillColumns(2, 3);
  // The two styles mirror each other: 407 is built with line shape 4 and becomes 5 when rebuilt,
  // 409 goes from 5 to 4.
  for (auto [style, built, restyled] : {std::tuple<LONG, LONG, LONG>{407, 4, 5}, {409, 5, 4}}) {
    KRWzdGraphFinish finish(&source_, FALSE);
    const PAGEHANDLE plot = Build(style, 3, {0, 1}, &finish);
    ASSERT_NE(plot, 0u);
    EXPECT_EQ(Attr(plot, 792), built) << style;
    KGraphPage page;
    page.FromHandle(lastPage_);
    KGraphPlot wrapper;
    wrapper.Attach(plot, lastPage_);
    finish.SetGraphType(400);
    // The rebuild works on the existing plot, so the same handle is read afterwards. The changed
    // type reaches the plot through this call, which returns 0 here.
    EXPECT_EQ(finish.RebuildPlot(page, wrapper, 0, 0), 0);
    EXPECT_EQ(Attr(plot, 792), restyled) << style;
    // Restyling must leave the plot's columns as they were.
    EXPECT_EQ(PlotSets(plot, 2), (Sets{{0, 1}}));
    // Both wrappers stand for objects that belong to the page item in the document, so they give
    // up their handles before they go out of scope.
    wrapper.SetOwnsHandle(FALSE);
    page.SetOwnsHandle(FALSE);
  }
}

TEST_F(ColumnsTest, BarsOfPositiveValuesStartAtZero) {
  Put(0, {3, 5, 7});
  const PAGEHANDLE plot = Build(601, 14, {0});
  ASSERT_NE(plot, 0u);
  // Attribute 776 chooses the dimension whose axis 777 returns, 1 for x and 2 for y, so it has to
  // be set before each read of an axis.
  PageSetObjectAttribute(plot, 776, 2);
  const auto axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
  // Starts at -1 so that a read that writes nothing cannot pass for an axis starting at 0.
  double lo = -1;
  PageGetObjectAttribute(axis, 1030, reinterpret_cast<PAGEVALUE>(&lo));
  // The smallest value is 3, yet the axis starts at 0, so the bars keep their full length.
  EXPECT_EQ(lo, 0.0);
  // The zero line is the plot's function 8; the builder leaves none chosen.
  EXPECT_EQ(Attr(plot, 786), 0);
  // Text 2578 belongs to the function chosen by attribute 786: empty while none is chosen, "Zero"
  // after 8 is set.
  EXPECT_EQ(Text(plot, 2578), "");
  PageSetObjectAttribute(plot, 786, 8);
  EXPECT_EQ(Text(plot, 2578), "Zero");
}

TEST_F(ColumnsTest, Adding3DToA2DGraphMakesANewGraphAndTextMakesCategories) {
  for (LONG r = 0; r < 3; ++r) {
    KCellValue cell;
    cell.SetText(r == 0 ? "low" : r == 1 ? "mid" : "high");
    table_->PutCells(r, 0, &cell, 1);
  }
  Put(1, {1, 2, 3});
  Put(2, {4, 5, 6});
  {
    KRWzdGraphFinish scatter(&source_, FALSE);
    scatter.SetDataFormat(3);
    scatter.SetGraphStyle(1);
    Pick(scatter, 0, {0, 1});
    ASSERT_TRUE(scatter.Finish());
  }
  const PAGEHANDLE page = PageOf(0);
  // Makes the page with the flat graph current, so the adding builder below starts from that page.
  doc_->SetCurrentItem(Pages()[0], FALSE);
  const PAGEHANDLE flat = Child(page, 283, 0);
  PageSetObjectAttribute(Child(flat, 583, 0), 776, 1);
  const auto x = static_cast<PAGEHANDLE>(PageGetObjectAttribute(Child(flat, 583, 0), 777, 0));
  EXPECT_EQ(Attr(x, 1025), wzd_builder::kCategoryScale) << "text on x: a category axis";

  KRWzdGraphFinish add(&source_, TRUE);
  add.SetDataFormat(27);
  add.SetGraphStyle(1000);
  // Both columns hold numbers, so the text column plays no part here. One column may be picked
  // twice, as x and z are here.
  Pick(add, 0, {1, 2, 1});
  ASSERT_TRUE(add.Finish());
  // The finish was made to add to a graph, but a 3-D plot cannot join a 2-D one, so it turns the
  // request off during Finish.
  EXPECT_FALSE(add.IsAddingToGraph());
  const PAGEHANDLE solid = Child(page, 283, 1);
  ASSERT_NE(solid, 0u) << "a graph of its own";
  EXPECT_EQ(Attr(solid, 513), 2);
  // The first graph must be left with its single plot.
  EXPECT_EQ(Child(flat, 583, 1), 0u);
}

// Dates on x, as day numbers marked as dates or as dates typed in the
// worksheet (1/5/2026 and on).
TEST_F(ColumnsTest, DatesOnXMakeADateAxis) {
  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed dates" : "marked day numbers");
    for (LONG r = 0; r < 3; ++r) {
      KCellValue cell;
      cell.SetNumber(2461046.0 + 31 * r);
      // The mark is written straight into byte 14 of the cell. Without it the value is a plain
      // number and nothing would show that it is a day.
      const_cast<BYTE*>(cell.GetBytes())[14] = KCellValue::MarkDate;
      // The typed date replaces the whole cell, the marked number included. Typed rows are one day
      // apart, marked ones 31 days.
      if (typed) cell = worksheet_test::TypedDate(2026, 1, static_cast<WORD>(5 + r));
      table_->PutCells(r, 0, &cell, 1);
    }
    Put(1, {1, 2, 3});
    const PAGEHANDLE plot = Build(1, 3, {0, 1});
    ASSERT_NE(plot, 0u);
    PageSetObjectAttribute(plot, 776, 1);
    const auto x = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
    EXPECT_EQ(Attr(x, 1025), 8);
    EXPECT_NE(Attr(x, 1040) & 0x800, 0);
    PageSetObjectAttribute(x, 1034, 2);
    const std::string date = Text(x, 1139), time = Text(x, 1140);
    // The two passes cover different spans, 2 days and 62, and so may get different label formats.
    // The check accepts any of the listed ones and does not fix which.
    EXPECT_TRUE(date == "yyyy" || date == "yy" || date == "MMM" || date == "ddd dd" || date == " ") << date;
    EXPECT_FALSE(time.empty());
    PageSetObjectAttribute(plot, 776, 2);
    const auto y = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
    EXPECT_NE(Attr(y, 1025), 8) << "numbers on y";
  }
}

// What a page draws, in page units: the bars (filled rectangles of a plot,
// with their fill colour) and the texts; painted on a cairo surface as well.
class BarsAndTexts : public pageengine::Canvas {
 public:
  // The inner canvas scales by 0.1, so 10 page units make one pixel. Bars and texts are recorded
  // before that scaling and stay in page units.
  explicit BarsAndTexts(cairo_t* cr) : inner_(pageengine::NewCairoCanvas(cr, 0.1, 0, 0)) {}
  void SetPen(const pageengine::PenStyle& pen) override { inner_->SetPen(pen); }
  void SetFill(const pageengine::FillStyle& fill) override {
    // Rect is not given a colour, so the last fill set is remembered for it.
    fill_ = fill.color;
    inner_->SetFill(fill);
  }
  void Polyline(const pageengine::Pt* p, size_t n) override { inner_->Polyline(p, n); }
  void Polygon(const pageengine::Pt* p, size_t n) override { inner_->Polygon(p, n); }
  void Rect(double x0, double y0, double x1, double y1) override {
    // Only rectangles drawn under part 2310 count as bars; others are painted but not recorded.
    // The corners are sorted, so x0 <= x1 and y0 <= y1 whichever way the rectangle was drawn.
    if (part_ == 2310)
      bars.push_back({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), fill_});
    inner_->Rect(x0, y0, x1, y1);
  }
  void Ellipse(double cx, double cy, double rx, double ry) override { inner_->Ellipse(cx, cy, rx, ry); }
  void Text(double x, double y, const std::string& text, const pageengine::FontStyle& font, double degrees, int halign,
            int valign) override {
    texts.push_back({text, x});
    inner_->Text(x, y, text, font, degrees, halign, valign);
  }
  void Measure(const std::string& text, const pageengine::FontStyle& font, double* w, double* h) override {
    inner_->Measure(text, font, w, h);
  }
  void PushClip(double x0, double y0, double x1, double y1) override { inner_->PushClip(x0, y0, x1, y1); }
  void PopClip() override { inner_->PopClip(); }
  // The part holds for everything drawn until the next Tag. It is used for recording alone and is
  // not passed to the inner canvas.
  void Tag(DWORD /*object*/, LONG part) override { part_ = part; }

  struct Box {
    double x0, y0, x1, y1;
    COLORREF fill;
  };
  std::vector<Box> bars;
  std::vector<std::pair<std::string, double>> texts;  // and where each stands across

 private:
  std::unique_ptr<pageengine::Canvas> inner_;
  LONG part_ = 0;
  COLORREF fill_ = 0;
};

// The texts a page draws.
std::vector<std::string> DrawnTexts(PAGEHANDLE page) {
  std::vector<std::string> texts;
  // The canvas is named by the member list wanted back; the positions are then dropped, leaving
  // the texts in drawing order.
  for (const auto& t : drawfixture::DrawWatched(page, &BarsAndTexts::texts)) texts.push_back(t.first);
  return texts;
}

// A graph of dates typed in the worksheet labels its date axis by the span
// of the dates: days by weekday and day, hours by the time, months and
// years by name and number.
TEST_F(ColumnsTest, DateAxisLabelsFollowTheSpanOfTheDates) {
  struct Case {
    const char* what;
    std::vector<std::array<WORD, 4>> cells;  // year, month, day, minute of the day
    std::vector<std::string> labels;
  } cases[] = {
      {"a week of days",
       {{2026, 1, 5, 0}, {2026, 1, 8, 0}, {2026, 1, 11, 0}},
       {"Mon 05", "Tue 06", "Wed 07", "Thu 08", "Fri 09", "Sat 10", "Sun 11"}},
      {"hours of a day", {{2026, 1, 5, 8 * 60}, {2026, 1, 5, 11 * 60}}, {"08:00:00", "09:00:00", "10:00:00", "11:00:00"}},
      {"a year of months", {{2026, 1, 1, 0}, {2026, 6, 1, 0}, {2026, 12, 1, 0}}, {"Jan", "Apr", "Jul", "Oct"}},
      {"decades", {{2000, 1, 1, 0}, {2026, 1, 1, 0}}, {"2000", "2010", "2020"}},
  };
  // Each case takes a fresh pair of columns, 0 and 1, then 2 and 3, and so on. In shared columns
  // the two rows of the hours case would leave the third date of the week before it.
  LONG column = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t r = 0; r < c.cells.size(); ++r) {
      KCellValue cell = worksheet_test::TypedDate(c.cells[r][0], c.cells[r][1], c.cells[r][2]);
      // TypedDate sets the date alone, so the minute of the day is copied into bytes 6 and 7 of
      // the cell: 8 * 60 = 480 gives 08:00.
      std::memcpy(const_cast<BYTE*>(cell.GetBytes()) + 6, &c.cells[r][3], sizeof(WORD));
      table_->PutCells(static_cast<LONG>(r), column, &cell, 1);
    }
    Put(column + 1, std::vector<double>(c.cells.size(), 1));
    const PAGEHANDLE plot = Build(1, 3, {column, column + 1});
    column += 2;
    ASSERT_NE(plot, 0u);
    PageSetObjectAttribute(plot, 776, 1);
    const auto x = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
    ASSERT_EQ(Attr(x, 1025), 8);
    // Axis numbers and titles are drawn too, so only expected texts are kept, in drawing order. A
    // missing, repeated or misplaced label fails the test; an unexpected extra one does not,
    // though it is printed on failure.
    std::vector<std::string> texts = DrawnTexts(lastPage_), labels;
    for (const std::string& t : texts)
      if (std::find(c.labels.begin(), c.labels.end(), t) != c.labels.end()) labels.push_back(t);
    EXPECT_EQ(labels, c.labels) << ::testing::PrintToString(texts);
  }
}

// A bar graph of a column of texts against one of numbers: a category x
// axis whose places hold the bars, each labelled with its text.
TEST_F(ColumnsTest, BarsOfTextsAgainstNumbersStandAtTheirPlaces) {
  const char* const days[] = {"Mon", "Tue", "Wed"};
  for (LONG r = 0; r < 3; ++r) {
    KCellValue cell;
    cell.SetText(days[r]);
    table_->PutCells(r, 0, &cell, 1);
  }
  Put(1, {3, 5, 7});
  const PAGEHANDLE plot = Build(601, 3, {0, 1});
  ASSERT_NE(plot, 0u);
  PageSetObjectAttribute(plot, 776, 1);
  const auto x = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
  ASSERT_EQ(Attr(x, 1025), wzd_builder::kCategoryScale);

  LONG w = 0, h = 0;
  PageGetPaperSize(lastPage_, &w, &h);
  // The surface is a tenth of the paper size to match the scale of the canvas. It is painted white
  // first so that an outline can be told from the background.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w / 10, h / 10);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  BarsAndTexts canvas(cr);
  pageengine::DrawPage(lastPage_, canvas, pageengine::PageDrawRequest{}, nullptr);
  cairo_destroy(cr);
  // Cairo asks for a flush before the pixels of an image surface are read directly.
  cairo_surface_flush(s);
  ASSERT_EQ(canvas.bars.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(days[i]);
    const auto& bar = canvas.bars[i];
    if (i > 0) {
      EXPECT_GT(bar.x0, canvas.bars[i - 1].x1) << "bars side by side, in row order";
      // Page y grows downwards here, so a taller bar has the smaller top.
      EXPECT_LT(bar.y0, canvas.bars[i - 1].y0) << "each taller than the one before";
    }
    // The bar's outline is painted.
    const int px = static_cast<int>(std::lround(bar.x0 / 10)), py = static_cast<int>(std::lround((bar.y0 + bar.y1) / 20));
    // The pixel looked at lies on the bar's left edge, halfway up. The stride counts bytes, so the
    // row offset is added before the cast to 32-bit pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + py * cairo_image_surface_get_stride(s));
    // The three neighbouring pixels are combined with AND, which gives white only if all are
    // white, so an outline one pixel off through rounding still counts. The mask drops the top
    // byte, which RGB24 leaves unused.
    EXPECT_TRUE((row[px - 1] & row[px] & row[px + 1] & 0xFFFFFF) != 0xFFFFFFu) << "no outline painted";
    auto label = std::find_if(canvas.texts.begin(), canvas.texts.end(), [&](const auto& t) { return t.first == days[i]; });
    ASSERT_NE(label, canvas.texts.end());
    // The tolerance of 5 page units is half a pixel on this surface.
    EXPECT_NEAR(label->second, (bar.x0 + bar.x1) / 2, 5) << "labelled under its bar";
  }
  // Released last, because the loop above reads the pixels in its memory.
  cairo_surface_destroy(s);
}

// A bar chart's bars are drawn in the bar colour of Graph Defaults: one
// curve in the single-curve colour (grey unless set), several curves
// stepping on from the multi-curve colour, each its own.
TEST_F(ColumnsTest, BarsTakeTheBarColourOfGraphDefaults) {
  FillColumns(4, 3);
  auto fills = [&](LONG style, LONG format, const std::vector<LONG>& picks) {
    // An EXPECT and not an ASSERT, since gtest's ASSERT macros return without a value and this
    // lambda returns the colours.
    EXPECT_NE(Build(style, format, picks), 0u);
    std::vector<COLORREF> colors;
    for (const auto& bar : drawfixture::DrawWatched(lastPage_, &BarsAndTexts::bars)) colors.push_back(bar.fill);
    return colors;
  };
  EXPECT_EQ(fills(601, 3, {0, 1}), std::vector<COLORREF>(3, 0xC0C0C0));
  const std::vector<COLORREF> three = fills(602, 5, {0, 1, 2, 3});
  // Three curves of three rows make nine bars, and the set below must shrink them to one colour
  // per curve.
  ASSERT_EQ(three.size(), 9u);
  const std::set<COLORREF> curves(three.begin(), three.end());
  EXPECT_EQ(curves.size(), 3u);
  EXPECT_EQ(three[0], 0u) << "the first curve in the multi-curve colour, black";
  // The defaults are read when a plot is built, so the new colour shows in the next build. As a
  // COLORREF, 0xFF0000 is blue.
  WriteIniInt("Graph Defaults", "Single Curve Bar Color", 0xFF0000, 0);
  EXPECT_EQ(fills(601, 3, {0, 1}), std::vector<COLORREF>(3, 0xFF0000));
}

// A stray text among the numbers of y makes a category axis, never a date
// axis: the numbers are no days.
TEST_F(ColumnsTest, TextAmongNumbersOnYIsNoDateAxis) {
  Put(0, {1, 2, 3, 4, 5, 6});
  // The zeros in rows 2 and 4 only hold the places that the text and the empty cell take over
  // below.
  Put(1, {2.1, 3.9, 0, 7.8, 0, 12.2});
  KCellValue text, empty;
  text.SetText("abc");
  table_->PutCells(2, 1, &text, 1);
  table_->PutCells(4, 1, &empty, 1);
  const PAGEHANDLE plot = Build(1, 3, {0, 1});
  ASSERT_NE(plot, 0u);
  PageSetObjectAttribute(plot, 776, 2);
  const auto y = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
  EXPECT_EQ(Attr(y, 1025), wzd_builder::kCategoryScale);
  EXPECT_EQ(Attr(y, 1040) & 0x800, 0) << "no date flag";
  PageSetObjectAttribute(plot, 776, 1);
  const auto x = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
  EXPECT_EQ(Attr(x, 1025), 1) << "numbers on x stay linear";
}

TEST_F(ColumnsTest, EmptyColumnsStillPlotAfterTheNoDataMessage) {
  // The answer is queued before the build, because the message box comes up during it.
  driver_.Answer(IDOK);
  const PAGEHANDLE plot = Build(1, 3, {5, 6});
  EXPECT_NE(plot, 0u);
  // Both picked columns are empty, yet the message appears once.
  ASSERT_EQ(driver_.boxes().size(), 1u);
  EXPECT_EQ(driver_.boxes()[0].text, "Your dataset is empty.");
  EXPECT_EQ(driver_.boxes()[0].caption, "No Data");
}

TEST_F(ColumnsTest, XYZTripletsNeedAPeriod) {
  struct Case {
    std::vector<double> x, y;
    bool passes;
  } cases[] = {
      {{1, 1, 1, 2, 2, 2}, {1, 2, 3, 1, 2, 3}, true},
      {{1, 2, 3, 1, 2, 3}, {1, 1, 1, 2, 2, 2}, true},
      {{1, 2, 3, 1, 2, 3}, {1, 2, 3, 4, 5, 6}, false},
  };
  // In the first two cases one of x and y stays the same while the other runs through 1, 2, 3. In
  // the last, x repeats but y is new in each row, so neither is held.
  for (const Case& c : cases) {
    // Drops the boxes of the case before, so the count below is for this case alone.
    driver_.Clear();
    Put(0, c.x);
    Put(1, c.y);
    Put(2, {1, 2, 3, 4, 5, 6});
    KRWzdGraphFinish finish(&source_, FALSE);
    finish.SetDataFormat(7);
    Pick(finish, 0, {0, 1, 2});
    EXPECT_EQ(finish.CheckAllXYZTriplets(), c.passes);
    if (!c.passes) {
      ASSERT_EQ(driver_.boxes().size(), 1u);
      // The message counts from 1: picks 0 and 1 are columns 1 and 2, and row 2 is the first where
      // x and y both differ from the row above.
      EXPECT_EQ(driver_.boxes()[0].text, "Bad XYZ Triplet data: columns 1 and 2, row 2.");
    }
  }
}

TEST_F(ColumnsTest, TernaryTotals) {
  struct Case {
    std::vector<std::vector<double>> columns;
    double total;
    std::string message;  // start of the message shown, if any
  } cases[] = {
      {{{0.2, 0.3, 20}, {0.3, 0.4, 20}}, 100.0, ""},
      {{{0.5, 0.5}, {0.25, 0.25}, {0.25004, 0.2501}}, 1.0, "An illegal ternary point was found in columns 1, 2, and 3 at row 2."},
      {{{0.5}, {0.25}, {0.2501}}, 100.0, "Vennora was unable to automatically determine"},
  };
  for (const Case& c : cases) {
    driver_.Clear();
    std::vector<LONG> picks;
    for (size_t i = 0; i < c.columns.size(); ++i) {
      Put(static_cast<LONG>(i), c.columns[i]);
      picks.push_back(static_cast<LONG>(i));
    }
    KRWzdGraphFinish finish(&source_, FALSE);
    finish.SetDataFormat(c.columns.size() == 3 ? 51 : 52);
    Pick(finish, 0, picks);
    // Starts as missing, so a total that is never filled in cannot match the expected one.
    double total = MissingValue();
    finish.FindTernaryTotal(total);
    // In the first case 20 and 20 in the third row are already more than 1, so the total is 100.
    // In the second, row 1 adds up to 1.00004 and passes as 1, while 1.0001 in row 2 is reported.
    // In the last, the only row gives 1.0001, no total fits, and 100 is used after the message.
    EXPECT_EQ(total, c.total);
    if (c.message.empty()) {
      EXPECT_TRUE(driver_.boxes().empty());
    } else {
      ASSERT_EQ(driver_.boxes().size(), 1u);
      EXPECT_EQ(driver_.boxes()[0].text.substr(0, c.message.size()), c.message);
    }
    // The cases have three, two and one rows, so the cells are emptied to keep a longer column
    // from reaching into the next case.
    for (size_t i = 0; i < c.columns.size(); ++i) {
      std::vector<KCellValue> empty(c.columns[i].size());
      table_->PutCells(0, static_cast<LONG>(i), empty.data(), static_cast<LONG>(empty.size()));
    }
  }
}

TEST_F(ColumnsTest, HistogramCountsIntoTheSecondPick) {
  Put(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  Put(2, {4, 4, 4, 4});
  KRWzdGraphFinish finish(&source_, FALSE);
  const PAGEHANDLE plot = Build(2201, 40, {0, 1}, &finish);
  ASSERT_NE(plot, 0u);
  EXPECT_EQ(Cell(0, 1), 1);
  EXPECT_EQ(Cell(8, 1), 1);
  // Eleven values from 0 to 10 fall into ten bins of width 1. The value 10 lies on the upper edge
  // and joins 9 in bin 9.
  EXPECT_EQ(Cell(9, 1), 2) << "the largest value goes to the last bin";
  EXPECT_EQ(finish.GetGraphStyle(), 2201);
  // The plot shows the counts written to column 1 as y; the source column is not plotted.
  EXPECT_EQ(PlotSets(plot, 2), (Sets{{-2, 1}}));
  EXPECT_EQ(Attr(plot, 824), 1000);

  Build(2201, 40, {2, 3});
  EXPECT_EQ(Cell(0, 3), 4) << "equal values: the whole length in bin 0";
  EXPECT_EQ(Cell(1, 3), 0);

  KRWzdGraphFinish standard(&source_, FALSE);
  Put(4, {1, 2, 3});
  Build(2204, 40, {4, 5}, &standard);
  EXPECT_EQ(standard.GetGraphStyle(), 2204);
  // The values 1, 2, 3 have mean 2 and standard deviation 1, so they are written as -1, 0 and 1.
  EXPECT_EQ(Cell(0, 5), -1.0);
  EXPECT_EQ(Cell(2, 5), 1.0);
}

TEST_F(ColumnsTest, DataSourceTitlesAndSelection) {
  table_->SetColumnTitle(0, "Heights");
  Put(0, {1, 2});
  Put(1, {1, 2});
  std::string title;
  LONG rows = 0, columns = 0;
  table_->GetMaxSize(&rows, &columns);
  struct Case {
    LONG column, first, last;
    std::string title;
  } cases[] = {
      {0, 0, -1, "Heights"},
      {0, 0, rows - 1, "Heights"},
      {1, 0, rows - 1, "Column 2"},
      {0, 4, 4, "Heights: Row 5"},
      {0, 1, 8, "Heights: Rows 2-9"},
  };
  // A last row of -1, or the table's last row from row 0 on, means the whole column and adds no
  // rows to the title. Rows are shown counting from 1, so 1 to 8 reads "Rows 2-9", and an untitled
  // column 1 becomes "Column 2".
  for (const Case& c : cases) {
    ASSERT_EQ(source_.GetColumnTitle(c.column, title, c.first, c.last), 1);
    EXPECT_EQ(title, c.title);
  }
  const std::vector<std::string> titles = {"A", "B"};
  source_.SetTitleList(&titles);
  source_.GetColumnTitle(1, title, 3, 3);
  // A title list replaces both the column's title and the row suffix, although row 3 is given.
  EXPECT_EQ(title, "B");
  // The list is a local vector handed over by pointer, and the data source outlives this test
  // body, so it is taken back here.
  source_.SetTitleList(nullptr);

  LONG r0, r1, c0, c1;
  // Top and bottom are given in reverse, 2 and 1, and the extent must come back in order as rows 1
  // to 2.
  RECT wide = {0, 2, 32000, 1};
  view_->SetSelection(&wide);
  RECT now = {};
  view_->GetSelection(&now);
  // The extent is checked only if the view kept the right edge at 32000. One column further,
  // 32001, is refused with 0.
  if (now.right == 32000) {
    EXPECT_EQ(source_.GetSelectionExtent(&r0, &r1, &c0, &c1), 1);
    EXPECT_EQ(r0, 1);
    EXPECT_EQ(r1, 2);
    RECT wider = {0, 0, 32001, 0};
    view_->SetSelection(&wider);
    EXPECT_EQ(source_.GetSelectionExtent(&r0, &r1, &c0, &c1), 0);
  }
  EXPECT_FALSE(source_.IsEmpty());
}

TEST_F(ColumnsTest, PicksArePerPlot) {
  Picks picks(&source_);
  EXPECT_EQ(picks.GetPlotCount(), 0);
  EXPECT_EQ(picks.GetColumnCode(0), -1) << "no plot selected";
  picks.SelectPlot(0);
  EXPECT_EQ(picks.GetPlotCount(), 1);
  EXPECT_EQ(picks.GetColumnCount(), 0);
  picks.SetColumn(0, 3, 0, kWzdWholeColumnLast);
  picks.SetColumn(1, 5, 2, 4);
  EXPECT_EQ(picks.GetColumnCode(1), 5);
  EXPECT_EQ(picks.GetColumnCode(2), -1);
  LONG code = 0, first = 0, last = 0;
  EXPECT_FALSE(picks.GetColumn(2, &code, &first, &last)) << "beyond the count";
  // Removing the first pick moves the second into its place together with its rows, so index 0 now
  // gives column 5 from row 2.
  picks.RemoveColumn(0);
  ASSERT_TRUE(picks.GetColumn(0, &code, &first, &last));
  EXPECT_EQ(code, 5);
  EXPECT_EQ(first, 2);
  picks.SelectPlot(1);
  EXPECT_EQ(picks.GetColumnCount(), 0);
  // Only plots 0 and 1 exist, so a jump to 3 is ignored and the current plot stays.
  picks.SelectPlot(3);
  EXPECT_EQ(picks.GetCurrentPlot(), 1) << "plots are made in order";
  // An index below 0 removes nothing, and plot 0 still has its one pick when it is selected again.
  picks.RemoveColumn(-1);
  picks.SelectPlot(0);
  EXPECT_EQ(picks.GetColumnCount(), 1);
  EXPECT_TRUE(picks.Init());
  EXPECT_EQ(picks.GetDataTable(), table_);
}

}  // namespace
