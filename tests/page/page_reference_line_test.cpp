// A plot's functions chosen through 786: the reference lines its word 809
// turns on (mean and standard deviations on residual graphs, the zero line
// of bar charts), found by the hit test where they are drawn, and every
// function's values kept apart and through saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engines/page/page_canvas.h"
#include "tests/page/draw_fixture.h"
#include "tests/page/forwarding_canvas.h"
#include "tests/page/run_tool.h"

namespace {

using drawfixture::P;
using drawfixture::TestPage;

// The five lines a residual graph asks for, as the graph builder sets them:
// functions 6 to 10 in light grey, at mean + 2, + 1 SD, the mean, - 1 and
// - 2 SD of the dimension the kind in the low bits of 809 names.
void AddReferenceLines(PAGEHANDLE plot, LONG kind) {
  const LONG first = static_cast<LONG>(PageGetPlotAttribute(plot, 809, 0));
  const LONG types[] = {5, 3, 2, 3, 5}, kinds[] = {102, 102, 101, 102, 102};
  const double values[] = {2.0, 1.0, 1.0, -1.0, -2.0};
  for (int i = 0; i < 5; ++i) {
    PageSetPlotAttribute(plot, 786, 6 + i);
    const LONG flags = static_cast<LONG>(PageGetPlotAttribute(plot, 2561, 0));
    PageSetPlotAttribute(plot, 1537, 10);
    PageSetPlotAttribute(plot, 1542, 0xC0C0C0);
    PageSetPlotAttribute(plot, 1538, types[i]);
    PageSetPlotAttribute(plot, 807, kinds[i]);
    double v = values[i];
    PageSetPlotAttribute(plot, 2566, P(&v));
    PageSetPlotAttribute(plot, 2561, flags & ~0x3000);
  }
  PageSetPlotAttribute(plot, 809, (first & ~0x600C) | 0x9F40 | kind);
}

// x 1 to 9 and y 4 6 5 3 7 (mean 5, SD sqrt(2.5)) on a 4 x 3 in graph
// whose axes run 0 to 10: page x = -2000 + 400 x, page y = -1500 + 300 y.
struct Residuals : TestPage {
  PAGEHANDLE plot = 0;
  Residuals() {
    Column(0, {1, 3, 5, 7, 9});
    Column(1, {4, 6, 5, 3, 7});
    NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
    plot = Plot();
    Bind(plot, 1, 0), Bind(plot, 2, 1);
    PageSetPlotAttribute(plot, 1538, 0);  // symbols only
    Range(Axis(0), 0, 10), Range(Axis(1), 0, 10);
  }
  // The part of a reference line at a point (0 off every line).
  LONG PartAt(double x, double y) const {
    LONG part = 0;
    PAGEHANDLE f = PageHitPart(page, Px(x), Py(y), &part);
    return PageGetObjectKind(f) == PAGE_KIND_FUNCTION ? part : 0;
  }
  static LONG Px(double x) { return static_cast<LONG>(std::lround(-2000 + 400 * x)); }
  static LONG Py(double y) { return static_cast<LONG>(std::lround(-1500 + 300 * y)); }
};

// The lines lie across the frame at the mean and one and two SDs either
// side; the plot's own line and error-bar direction are not touched; a
// bit taken from 809 takes its line away.
TEST(PageReferenceLines, ResidualGraphsDrawMeanAndStandardDeviations) {
  Residuals t;
  AddReferenceLines(t.plot, 4);
  EXPECT_EQ(PageGetPlotAttribute(t.plot, 809, 0), 0x9F44);
  const double sd = std::sqrt(2.5);
  const struct {
    double y;
    LONG part;
  } lines[] = {{5 + 2 * sd, 2566}, {5 + sd, 2567}, {5, 2568}, {5 - sd, 2569}, {5 - 2 * sd, 2570}};
  for (double x : {0.3, 8.2}) {
    for (const auto& l : lines) EXPECT_EQ(t.PartAt(x, l.y), l.part) << "x " << x << ", y " << l.y;
    for (double y : {5 + 1.5 * sd, 5 - 0.5 * sd, 5 - 1.5 * sd}) EXPECT_EQ(t.PartAt(x, y), 0) << "between lines at " << y;
  }
  PageSetPlotAttribute(t.plot, 786, 0);
  EXPECT_EQ(PageGetPlotAttribute(t.plot, 1538, 0), 0) << "the plot's own line";
  EXPECT_EQ(PageGetPlotAttribute(t.plot, 807, 0), 0);
  EXPECT_EQ(PageGetPlotAttribute(t.plot, 806, 0), 0);

  PageSetPlotAttribute(t.plot, 809, 0x9F44 & ~0x400);
  EXPECT_EQ(t.PartAt(8.2, 5), 0) << "the mean's line is hidden";
  EXPECT_EQ(t.PartAt(8.2, 5 + sd), 2567);
}

// A bar chart's zero line runs across the value axis at 0: a vertical line
// for dimension 1 (809 = 1032), a horizontal one for dimension 2 (1028).
TEST(PageReferenceLines, BarChartsDrawAZeroLine) {
  const struct {
    LONG word;
    double x, y;  // on the line, away from the axes
    double offX, offY;
  } cases[] = {{1032, 0, 3.5, 0.5, 3.5}, {1028, 3.5, 0, 3.5, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Residuals t;
    t.Range(t.Axis(0), -5, 5), t.Range(t.Axis(1), -5, 5);
    PageSetPlotAttribute(t.plot, 786, 8);
    PageSetPlotAttribute(t.plot, 807, 104);
    PageSetPlotAttribute(t.plot, 809, c.word);
    double zero = 0;
    PageSetPlotAttribute(t.plot, 2566, P(&zero));
    PageSetPlotAttribute(t.plot, 2578, P("Zero"));
    PageSetPlotAttribute(t.plot, 2579, P("Zero"));
    // The axes run -5 to 5: a value v lies where 0 to 10 puts v + 5.
    EXPECT_EQ(t.PartAt(c.x + 5, c.y + 5), 2568);
    EXPECT_EQ(t.PartAt(c.offX + 5, c.offY + 5), 0);
    char label[64] = {};
    PageGetPlotAttribute(t.plot, 2578, P(label));
    EXPECT_STREQ(label, "Zero");
    PageSetPlotAttribute(t.plot, 786, 7);
    PageGetPlotAttribute(t.plot, 2578, P(label));
    EXPECT_STREQ(label, "") << "another function's label";
  }
}

// Each function keeps its values apart from the plot's own and from the
// other functions, through saving and loading; 787 answers the plot's
// function object while a function is chosen.
TEST(PageReferenceLines, EveryFunctionKeepsItsValues) {
  Residuals t;
  PageSetPlotAttribute(t.plot, 2561, 2);  // the plot's own: an older page's regression line
  for (LONG f = 1; f <= 10; ++f) {
    PageSetPlotAttribute(t.plot, 786, f);
    PageSetPlotAttribute(t.plot, 2561, 0x1000 + f);
    PageSetPlotAttribute(t.plot, 807, 100 + f);
    PageSetPlotAttribute(t.plot, 1538, 1 + f % 8);
    PageSetPlotAttribute(t.plot, 1542, 0x10101 * f);
    double from = f / 10.0, to = -f;
    PageSetPlotAttribute(t.plot, 2565, P(&from));
    PageSetPlotAttribute(t.plot, 2566, P(&to));
    PageSetPlotAttribute(t.plot, 2578, P(("line " + std::to_string(f)).c_str()));
  }
  auto expectKept = [](PAGEHANDLE plot) {
    PageSetPlotAttribute(plot, 786, 0);
    EXPECT_EQ(PageGetPlotAttribute(plot, 2561, 0), 2);
    EXPECT_EQ(PageGetPlotAttribute(plot, 1538, 0), 0);
    EXPECT_EQ(PageGetPlotAttribute(plot, 787, 0), 0);
    for (LONG f = 1; f <= 10; ++f) {
      SCOPED_TRACE(f);
      PageSetPlotAttribute(plot, 786, f);
      EXPECT_EQ(PageGetPlotAttribute(plot, 2561, 0), 0x1000 + f);
      EXPECT_EQ(PageGetPlotAttribute(plot, 807, 0), 100 + f);
      EXPECT_EQ(PageGetPlotAttribute(plot, 1538, 0), 1 + f % 8);
      EXPECT_EQ(PageGetPlotAttribute(plot, 1542, 0), 0x10101 * f);
      double from = 0, to = 0;
      PageGetPlotAttribute(plot, 2565, P(&from));
      PageGetPlotAttribute(plot, 2566, P(&to));
      EXPECT_EQ(from, f / 10.0);
      EXPECT_EQ(to, -f);
      char label[64] = {};
      PageGetPlotAttribute(plot, 2578, P(label));
      EXPECT_EQ(std::string(label), "line " + std::to_string(f));
      const auto function = static_cast<PAGEHANDLE>(PageGetPlotAttribute(plot, 787, 0));
      EXPECT_EQ(PageGetObjectKind(function), PAGE_KIND_FUNCTION);
    }
  };
  expectKept(t.plot);
  std::string bytes;
  ASSERT_EQ(PageSaveToBytes(t.page, &bytes, 0), PAGE_OK);
  PAGEHANDLE other = PageCreatePage();
  ASSERT_EQ(PageLoadFromBytes(other, bytes.data(), bytes.size()), PAGE_OK);
  const auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(other, 296, 0));
  const auto plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 587, 0));
  ASSERT_EQ(PageGetObjectKind(plot), PAGE_KIND_PLOT);
  expectKept(plot);
  PageDestroyPage(other);
}

// Draws the page through a cairo canvas and keeps the box of every text
// drawn (in thousandths of an inch from the paper's corner, y down).
class TextBoxes : public drawfixture::ForwardingCanvas {
 public:
  struct Box {
    std::string text;
    double x0, y0, x1, y1;
  };
  explicit TextBoxes(cairo_t* cr) : ForwardingCanvas(pageengine::NewCairoCanvas(cr, 0.1, 0, 0)) {}
  void Text(double x, double y, const std::string& text, const pageengine::FontStyle& font, double degrees,
            int halign, int valign) override {
    double w = 0, h = 0;
    Measure(text, font, &w, &h);
    // Upright, or turned a quarter to read upwards (its foot to the right).
    const double along = -w * halign / 2, down = -h * valign / 2;
    if (degrees == 90)
      boxes.push_back({text, x + down, y - along - w, x + down + h, y - along});
    else
      boxes.push_back({text, x + along, y + down, x + along + w, y + down + h});
    ForwardingCanvas::Text(x, y, text, font, degrees, halign, valign);
  }

  std::vector<Box> boxes;
};

std::vector<TextBoxes::Box> DrawnTexts(PAGEHANDLE page) { return drawfixture::DrawWatched(page, &TextBoxes::boxes); }

const TextBoxes::Box* Find(const std::vector<TextBoxes::Box>& boxes, const std::string& text) {
  for (const TextBoxes::Box& b : boxes)
    if (b.text == text) return &b;
  return nullptr;
}

// The Residuals graph's frame on the paper, y down: 1000 to 5000 across, 1000
// to 4000 down; a value v of y lies at 4000 - 300 v, of x at 1000 + 400 x.
constexpr double kLeft = 1000, kTop = 1000, kRight = 5000, kBottom = 4000;

const char* const kResidualLabels[] = {"+2 SD", "+1 SD", "Mean", "-1 SD", "-2 SD"};

void LabelReferenceLines(PAGEHANDLE plot) {
  for (int i = 0; i < 5; ++i) {
    PageSetPlotAttribute(plot, 786, 6 + i);
    PageSetPlotAttribute(plot, 2578, P(kResidualLabels[i]));
  }
  PageSetPlotAttribute(plot, 786, 0);
}

// Each line's label stands at its right end inside the frame, just above
// the line; the picture is the reviewed reference.
TEST(PageReferenceLines, LabelsStandAtTheirLinesEnds) {
  Residuals t;
  AddReferenceLines(t.plot, 4);
  LabelReferenceLines(t.plot);
  const double sd = std::sqrt(2.5), at[] = {5 + 2 * sd, 5 + sd, 5, 5 - sd, 5 - 2 * sd};
  const auto boxes = DrawnTexts(t.page);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(kResidualLabels[i]);
    const TextBoxes::Box* b = Find(boxes, kResidualLabels[i]);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->x1, kRight - 50, 1) << "at the line's right end";
    EXPECT_GE(b->x0, kLeft);
    EXPECT_GE(b->y0, kTop);
    EXPECT_NEAR(b->y1, kBottom - 300 * at[i] - 30, 1) << "above the line";
  }

  const std::string golden = std::string(VENNORA_SOURCE_DIR) + "/tests/page/golden/reference_labels.png";
  const char* tmp = std::getenv("VENNORA_TEST_TMP");
  const std::string out = std::string(tmp ? tmp : "/tmp") + "/reference_labels.png";
  std::filesystem::create_directories(std::filesystem::path(out).parent_path());
  cairo_surface_t* s = drawfixture::Render(t.page, 100);
  ASSERT_EQ(cairo_surface_write_to_png(s, out.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  if (std::getenv("VENNORA_UPDATE_GOLDEN")) {
    std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  std::string count;
  const int rc = RunTool({"compare", "-metric", "AE", "-fuzz", "12%", golden, out, out + ".diff.png"}, &count);
  ASSERT_TRUE(rc == 0 || rc == 1) << "compare failed: " << count;
  EXPECT_LT(std::atof(count.c_str()), 1500) << "pixels differing from the reference: " << count;
}

// A label hidden by its bit of the function's flag word (0x1000 the first,
// 0x2000 the second) or without text is not drawn; the second label stands
// at the line's start. A bar chart's zero line across x reads upwards
// beside the line, its first label at the top, its second at the foot.
TEST(PageReferenceLines, HiddenOrEmptyLabelsAreNotDrawn) {
  Residuals t;
  AddReferenceLines(t.plot, 4);
  LabelReferenceLines(t.plot);
  PageSetPlotAttribute(t.plot, 786, 8);  // the mean
  PageSetPlotAttribute(t.plot, 2579, P("average"));
  PageSetPlotAttribute(t.plot, 2561, 0x1000);
  PageSetPlotAttribute(t.plot, 786, 7);  // + 1 SD
  PageSetPlotAttribute(t.plot, 2579, P("upper"));
  PageSetPlotAttribute(t.plot, 2561, 0x2000);
  PageSetPlotAttribute(t.plot, 786, 9);  // - 1 SD
  PageSetPlotAttribute(t.plot, 2578, P(""));
  PageSetPlotAttribute(t.plot, 786, 0);
  auto boxes = DrawnTexts(t.page);
  EXPECT_EQ(Find(boxes, "Mean"), nullptr);
  EXPECT_EQ(Find(boxes, "upper"), nullptr);
  EXPECT_EQ(Find(boxes, "-1 SD"), nullptr);
  EXPECT_NE(Find(boxes, "+1 SD"), nullptr);
  const TextBoxes::Box* average = Find(boxes, "average");
  ASSERT_NE(average, nullptr);
  EXPECT_NEAR(average->x0, kLeft + 50, 1) << "at the line's start";
  EXPECT_NEAR(average->y1, 4000 - 300 * 5 - 30, 1);

}

// A bar chart's zero line across x: its labels read upwards left of the
// line (right of it where the frame's edge is too near), the first at the
// frame's top, the second at its foot.
TEST(PageReferenceLines, ZeroLineLabelsReadUpwardsBesideTheLine) {
  const struct {
    double lo;    // of the x axis, which runs 10 further
    double line;  // where x 0 lies across the paper
    bool left;
  } cases[] = {{-5, 3000, true}, {-0.1, 1040, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lo);
    Residuals t;
    t.Range(t.Axis(0), c.lo, c.lo + 10), t.Range(t.Axis(1), -5, 5);
    PageSetPlotAttribute(t.plot, 786, 8);
    PageSetPlotAttribute(t.plot, 807, 104);
    double zero = 0;
    PageSetPlotAttribute(t.plot, 2566, P(&zero));
    PageSetPlotAttribute(t.plot, 2578, P("Zero"));
    PageSetPlotAttribute(t.plot, 2579, P("Zero"));
    PageSetPlotAttribute(t.plot, 786, 0);
    PageSetPlotAttribute(t.plot, 809, 1032);
    std::vector<TextBoxes::Box> zeros;
    for (const TextBoxes::Box& b : DrawnTexts(t.page))
      if (b.text == "Zero") zeros.push_back(b);
    ASSERT_EQ(zeros.size(), 2u);
    for (const TextBoxes::Box& b : zeros) {
      if (c.left)
        EXPECT_NEAR(b.x1, c.line - 30, 1);
      else
        EXPECT_NEAR(b.x0, c.line + 30, 1);
      EXPECT_GE(b.x0, kLeft);
    }
    EXPECT_NEAR(zeros[0].y0, kTop + 50, 1) << "the first at the top";
    EXPECT_NEAR(zeros[1].y1, kBottom - 50, 1) << "the second at the foot";
  }
}

// Draws the page through a cairo canvas and keeps, in order, the part of
// every shape and text drawn for an object.
class PartOrder : public drawfixture::ForwardingCanvas {
 public:
  explicit PartOrder(cairo_t* cr) : ForwardingCanvas(pageengine::NewCairoCanvas(cr, 0.1, 0, 0)) {}
  void Tag(DWORD object, LONG part) override { object_ = object, part_ = part; }
  void Polyline(const pageengine::Pt* p, size_t n) override { Take(), ForwardingCanvas::Polyline(p, n); }
  void Segments(const pageengine::Pt* p, size_t n) override { Take(), ForwardingCanvas::Segments(p, n); }
  void Polygon(const pageengine::Pt* p, size_t n) override { Take(), ForwardingCanvas::Polygon(p, n); }
  void Rect(double x0, double y0, double x1, double y1) override { Take(), ForwardingCanvas::Rect(x0, y0, x1, y1); }
  void Text(double x, double y, const std::string& text, const pageengine::FontStyle& font, double degrees,
            int halign, int valign) override {
    Take(), ForwardingCanvas::Text(x, y, text, font, degrees, halign, valign);
  }

  std::vector<LONG> parts;

 private:
  void Take() {
    if (object_) parts.push_back(part_);
  }
  DWORD object_ = 0;
  LONG part_ = 0;
};

std::vector<LONG> DrawnParts(PAGEHANDLE page) { return drawfixture::DrawWatched(page, &PartOrder::parts); }

// Values 4 6 5 3 7 at places 1 to 5 as bars (plot type 2, 3 stacked),
// standing or lying (along x), on the Residuals graph's frame, the axes
// running 0 to 10.
struct Bars : TestPage {
  PAGEHANDLE plot = 0;
  bool lying;
  explicit Bars(LONG plotType = 2, bool lying = false) : lying(lying) {
    Column(0, {4, 6, 5, 3, 7});
    Column(1, {1, 2, 1, 2, 1});
    Column(2, {1, 2, 3, 4, 5});
    NewGraph(1, plotType, RECT{-2000, 1500, 2000, -1500});
    plot = Plot();
    if (lying) PageSetPlotAttribute(plot, 832, 3);
    Values(0);
    Range(Axis(0), 0, 10), Range(Axis(1), 0, 10);
  }
  // Binds the current tuple's values to a column.
  void Values(LONG column) {
    if (!lying) return Bind(plot, 2, column);
    Bind(plot, 1, column), Bind(plot, 2, 2);
  }
  // A second series, 1 2 1 2 1, in a tuple of its own.
  void Series() {
    NewTuple(plot);
    Values(1);
  }
  // Function 8 as a labelled line at a value, across y (809 bit 0x4) or
  // x (0x8), as the bar chart builder makes its zero line.
  void ReferenceLine(double at, LONG across) const {
    PageSetPlotAttribute(plot, 786, 8);
    PageSetPlotAttribute(plot, 807, 104);
    PageSetPlotAttribute(plot, 2566, P(&at));
    PageSetPlotAttribute(plot, 1538, 2);  // solid
    PageSetPlotAttribute(plot, 2578, P("end"));
    PageSetPlotAttribute(plot, 2579, P("start"));
    PageSetPlotAttribute(plot, 786, 0);
    PageSetPlotAttribute(plot, 809, 0x400 | across);
  }
};

constexpr LONG kFill = 2310, kRegressionLine = 2561, kFirstBand = 2562, kLastBand = 2565;
constexpr LONG kFirstReference = 2566, kLastReference = 2570;

// Regression and reference lines and their labels lie over the fills of
// every plot of the graph (bars standing, lying or stacked, an area under a
// curve, another plot's bars); a regression line's bands lie under them.
TEST(PageReferenceLines, LinesAndLabelsLieOverThePlotsFills) {
  const struct {
    const char* what;
    LONG plotType;
    bool lying;
    void (*make)(Bars&);
  } cases[] = {
      {"vertical bars", 2, false, [](Bars& b) { b.ReferenceLine(0.5, 0x4); }},
      {"horizontal bars", 2, true, [](Bars& b) { b.ReferenceLine(0.5, 0x8); }},
      {"stacked bars", 3, false,
       [](Bars& b) {
         b.Series();
         b.ReferenceLine(2, 0x4);
       }},
      {"an area under a curve", 1, false,
       [](Bars& b) {
         b.Bind(b.plot, 1, 2);
         PageSetPlotAttribute(b.plot, 824, 1);
         b.ReferenceLine(1.5, 0x4);
         PageSetPlotAttribute(b.plot, 794, 0x10 | 0x20 | 0x40);
       }},
      {"bars with a regression line", 2, false, [](Bars& b) { PageSetPlotAttribute(b.plot, 2561, 2); }},
      {"another plot's bars", 1, false,
       [](Bars& b) {
         b.Bind(b.plot, 1, 2);
         b.ReferenceLine(0.5, 0x4);
         const PAGEHANDLE bars = PageCreateChildObject(b.graph, PAGE_KIND_PLOT);
         PageSetPlotAttribute(bars, 769, 2);
         b.Bind(bars, 2, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bars t(c.plotType, c.lying);
    c.make(t);
    const std::vector<LONG> parts = DrawnParts(t.page);
    auto fill = [](LONG p) { return p == kFill; };
    auto band = [](LONG p) { return p >= kFirstBand && p <= kLastBand; };
    auto line = [](LONG p) { return p == kRegressionLine || (p >= kFirstReference && p <= kLastReference); };
    auto first = [&](auto is) { return std::find_if(parts.begin(), parts.end(), is) - parts.begin(); };
    auto last = [&](auto is) { return parts.rend() - std::find_if(parts.rbegin(), parts.rend(), is) - 1; };
    ASSERT_GE(last(fill), 0) << "a fill is drawn";
    ASSERT_GE(last(line), 0) << "a line is drawn";
    EXPECT_LT(last(fill), first(line)) << "the lines over the fills";
    if (last(band) >= 0) {
      EXPECT_LT(last(band), first(fill)) << "the bands under them";
    }
  }
}

// Two curves filled down to zero: both areas lie under both lines and all
// the symbols, the later curve's area under the earlier curve's line too.
TEST(PageReferenceLines, AreasLieUnderEveryCurvesLineAndSymbols) {
  Bars t(1);
  t.Bind(t.plot, 1, 2);
  t.NewTuple(t.plot);
  t.Bind(t.plot, 1, 2), t.Bind(t.plot, 2, 1);
  PageSetPlotAttribute(t.plot, 824, 1);
  PageSetPlotAttribute(t.plot, 1538, 2);
  PageSetPlotAttribute(t.plot, 1794, 2);
  const std::vector<LONG> parts = DrawnParts(t.page);
  const auto lastFill = std::find(parts.rbegin(), parts.rend(), kFill);
  ASSERT_NE(lastFill, parts.rend());
  EXPECT_EQ(std::count(parts.begin(), parts.end(), kFill), 2);
  const auto after = lastFill.base();
  for (const LONG part : {2306, 2305}) {  // lines, symbols
    EXPECT_EQ(std::count(parts.begin(), after, part), 0) << part << " before the last area";
    EXPECT_GT(std::count(after, parts.end(), part), 1) << part;
  }
}

// Box plots draw their reference lines at the values' mean and their
// regression line through every value at its box's place: boxes 1 to 3
// hold 1 to 5, 3 to 7 and 5 to 9 (mean 5; the line y = 1 + 2 x).
TEST(PageReferenceLines, BoxPlotsDrawReferenceAndRegressionLines) {
  Residuals t;
  t.Column(0, {1, 2, 3, 4, 5});
  t.Column(1, {3, 4, 5, 6, 7});
  t.Column(2, {5, 6, 7, 8, 9});
  const PAGEHANDLE boxes = PageCreateChildObject(t.graph, PAGE_KIND_PLOT);
  PageSetPlotAttribute(boxes, 769, 4);
  t.Bind(boxes, 2, 0, 3);
  PageDeleteObject(t.plot);
  PageSetPlotAttribute(boxes, 786, 8);
  PageSetPlotAttribute(boxes, 807, 101);
  PageSetPlotAttribute(boxes, 1538, 2);
  PageSetPlotAttribute(boxes, 786, 0);
  PageSetPlotAttribute(boxes, 809, 0x400 | 0x4);
  PageSetPlotAttribute(boxes, 794, 0x10 | 0x20);
  auto partAt = [&](double x, double y) {
    LONG part = 0;
    PageHitPart(t.page, Residuals::Px(x), Residuals::Py(y), &part);
    return part;
  };
  EXPECT_EQ(partAt(3.8, 5), 2568) << "the mean";
  EXPECT_EQ(partAt(0.5, 2), kRegressionLine);
  EXPECT_EQ(partAt(4.5, 10), kRegressionLine);
  const std::vector<LONG> parts = DrawnParts(t.page);
  EXPECT_NE(std::find(parts.begin(), parts.end(), kFirstBand), parts.end()) << "the confidence band";
}

// The first bar stands under the start of a line across y at 0.5: its label
// (black) is seen over the bar's red.
TEST(PageReferenceLines, ALabelOverABarIsSeen) {
  Bars t;
  PageSetPlotAttribute(t.plot, 2051, RGB(255, 0, 0));
  t.ReferenceLine(0.5, 0x4);
  const auto boxes = DrawnTexts(t.page);
  const TextBoxes::Box* start = Find(boxes, "start");
  ASSERT_NE(start, nullptr);
  // The bar at place 1 runs from 0.6 to 1.4 across, from 0 to 4 up.
  const double barLeft = kLeft + 400 * 0.6;
  ASSERT_LT(barLeft + 30, start->x1) << "the label reaches over the bar";
  ASSERT_GT(start->y0, kBottom - 300 * 4);
  cairo_surface_t* s = drawfixture::Render(t.page, 100);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int dark = 0, red = 0;
  // Pixels at 100 dpi are tenths of the thousandths, the bar's outline left out.
  for (int y = static_cast<int>(start->y0 / 10); y <= static_cast<int>(start->y1 / 10); ++y)
    for (int x = static_cast<int>(barLeft / 10) + 3; x <= static_cast<int>(start->x1 / 10); ++x) {
      const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
      dark += r < 100 && g < 100 && b < 100;
      red += r > 200 && g < 60 && b < 60;
    }
  cairo_surface_destroy(s);
  EXPECT_GT(red, 0) << "the bar is there";
  EXPECT_GT(dark, 10) << "the label's letters over it";
}

// On stacked bars the mean line stands at the mean of the values plotted
// (4 6 5 3 7 and 1 2 1 2 1: 3.2), not of where the bars' tops stand on
// their stacks, whether the bars stand or lie.
TEST(PageReferenceLines, StackedBarsMeanTheirValues) {
  for (const bool lying : {false, true}) {
    SCOPED_TRACE(lying ? "lying" : "standing");
    Bars t(3, lying);
    t.Series();
    PageSetPlotAttribute(t.plot, 786, 8);
    PageSetPlotAttribute(t.plot, 807, 101);
    PageSetPlotAttribute(t.plot, 1538, 2);
    PageSetPlotAttribute(t.plot, 786, 0);
    PageSetPlotAttribute(t.plot, 809, 0x400 | (lying ? 0x8 : 0x4));
    // Away from the bars, at places 1 to 5 along the other axis.
    auto partAt = [&](double along) {
      const LONG x = Residuals::Px(lying ? along : 8.5), y = Residuals::Py(lying ? 8.5 : along);
      LONG part = 0;
      PageHitPart(t.page, x, y, &part);
      return part;
    };
    EXPECT_EQ(partAt(3.2), 2568);
    EXPECT_EQ(partAt(5.7), 0) << "the mean of the stacks' tops";
  }
}

}  // namespace
