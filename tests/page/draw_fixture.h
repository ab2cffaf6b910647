// Pages of every graph family over a worksheet of their own, for the drawing
// tests and the benchmarks. Each page is 6 x 5 inches with one graph.
#pragma once

#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "engines/grid/grid.h"
#include "engines/page/page.h"
#include "engines/page/page_draw.h"

namespace drawfixture {

// Builds sample pages through the page and worksheet handle APIs and renders them into cairo
// images. A TestPage owns a page and the worksheet behind it, and its methods turn short calls
// into numbered attribute settings. BuildFamily fills columns first, then makes the graph, fetches
// its plot and binds columns to the plot's dimensions. The `graph` handle is shared state: Plot,
// Axis and Legend work on the graph made last, so NewGraph has to come before them. Pointer
// arguments travel as integers, many of them addresses of locals that end with the call.
inline PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

// A page whose data object reads a new worksheet; the caller frees both.
struct TestPage {
  // Both handles belong to this object and are freed by its destructor, so a handle copied out of
  // it must not be used afterwards.
  PAGEHANDLE page = 0;
  GRIDDATA grid = 0;
  // Zero until NewGraph runs, and replaced by each later NewGraph.
  PAGEHANDLE graph = 0;

  TestPage() {
    page = PageCreatePage();
    grid = GridCreateData();
    // Thousandths of an inch around a centre origin with y upwards, so top is greater than bottom:
    // 6000 by 5000 units make 6 by 5 inches.
    RECT paper{-3000, 2500, 3000, -2500};
    PageSetPageAttribute(page, 11, P(&paper));
    // The page's first data object is the link between plots and worksheet; columns bound later
    // are looked up through it.
    PAGEHANDLE data = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 313, 0));
    PageSetDataAttribute(data, 3584, static_cast<PAGEVALUE>(grid));
  }
  ~TestPage() {
    // The page goes first because its data object still refers to the worksheet.
    PageDestroyPage(page);
    GridReleaseData(grid, nullptr);
  }
  // A copy would hold the same two handles and free them a second time.
  TestPage(const TestPage&) = delete;
  TestPage& operator=(const TestPage&) = delete;

  void Column(LONG column, const std::vector<double>& values) {
    GridWriteNumbers(grid, column, 0, static_cast<LONG>(values.size()), values.data());
  }
  // A graph of a type with a first plot of a type; it becomes `graph`.
  PAGEHANDLE NewGraph(LONG type, LONG plotType, RECT rect = RECT{-2000, 1800, 2600, -1700}) {
    // One value carries both types, the plot type in the high 16 bits and the graph type in the
    // low 16. A bar graph, NewGraph(1, 2), sends 0x20001, so the graph type has to fit in 16 bits.
    PageSetPageAttribute(page, 277, (plotType << 16) | type);
    graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
    PageSetGraphAttribute(graph, 11, P(&rect));
    return graph;
  }
  PAGEHANDLE Plot() const { return static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 587, 0)); }
  PAGEHANDLE Axis(int index) const { return static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, index)); }
  // Binds a dimension of the plot's current tuple to a column.
  void Bind(PAGEHANDLE plot, int dimension, LONG column, LONG count = 1) {
    // Selects the dimension first, since the column and count settings below name none. With count
    // above 1 the binding takes neighbouring columns: column 1 with count 2 covers columns 1 and
    // 2.
    PageSetPlotAttribute(plot, 2307, dimension);
    PageSetPlotAttribute(plot, 2312, column);
    PageSetPlotAttribute(plot, 2315, count);
  }
  // A new tuple after the plot's last one; it becomes the current one.
  void NewTuple(PAGEHANDLE plot) {
    // Tuple indexes start at zero, so the present count is the index just past the last tuple:
    // with one tuple, index 1 is selected. Bind calls that follow fill the new tuple.
    PageSetPlotAttribute(plot, 843, static_cast<LONG>(PageGetPlotAttribute(plot, 844, 0)));
  }
  void Range(PAGEHANDLE axis, double lo, double hi) {
    PageSetAxisAttribute(axis, 1027, 0xF00000 | 2);
    PageSetAxisAttribute(axis, 1030, P(&lo));
    PageSetAxisAttribute(axis, 1031, P(&hi));
  }
  void Title(PAGEHANDLE axis, const char* text) { PageSetAxisAttribute(axis, 1024, P(text)); }
  PAGEHANDLE Text(PAGEHANDLE parent, const char* text, RECT rect) {
    PAGEHANDLE t = PageCreateChildObject(parent, PAGE_KIND_TEXT);
    PageSetObjectAttribute(t, 1280, P(text));
    PageSetObjectAttribute(t, 11, P(&rect));
    return t;
  }
  PAGEHANDLE Legend(RECT rect) {
    PAGEHANDLE t = PageCreateChildObject(page, PAGE_KIND_TEXT);
    // The legend is a text object placed on the page, not inside the graph, and this handle ties
    // it to the graph it describes.
    PageSetObjectAttribute(t, 1312, static_cast<PAGEVALUE>(graph));
    PageSetObjectAttribute(t, 1315, 1);
    PageSetObjectAttribute(t, 11, P(&rect));
    return t;
  }
};

// Renders a page to a 32-bit image surface at a resolution (white paper).
inline cairo_surface_t* Render(PAGEHANDLE page, double dpi) {
  LONG w = 0, h = 0;
  PageGetPaperSize(page, &w, &h);
  // Paper size is in thousandths of an inch, so 6000 units at 96 dpi give 576 pixels.
  int pw = static_cast<int>(std::lround(w * dpi / 1000)), ph = static_cast<int>(std::lround(h * dpi / 1000));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
  cairo_t* cr = cairo_create(s);
  PageDrawToCairo(page, cr, dpi);
  cairo_destroy(cr);
  // Completes pending drawing before a caller reads the pixels directly. The caller owns the
  // surface and has to destroy it.
  cairo_surface_flush(s);
  return s;
}

// The families of the golden pictures.
// Gives an axis's grid side (4 major, 5 minor) a drawn line, which shows
// the grid lines.
inline void Grid(PAGEHANDLE axis, LONG side, COLORREF color, LONG width, LONG type) {
  // The line settings below apply to the selected side. The setter's result is kept as the earlier
  // selection and put back at the end, so later calls on this axis are not redirected.
  LONG previous = PageSetAxisAttribute(axis, 1034, side);
  PageSetAxisAttribute(axis, 1542, color);
  PageSetAxisAttribute(axis, 1537, width);
  PageSetAxisAttribute(axis, 1538, type);
  PageSetAxisAttribute(axis, 1034, previous);
}

inline const std::vector<std::string>& Families() {
  // Each name must match a branch of BuildFamily exactly; a name without a branch leaves the page
  // with no graph and reports nothing.
  static const std::vector<std::string> names = {"scatter_errorbars", "bars", "boxplot", "mesh3d", "polar",
                                                 "ternary", "pie", "date_axis", "log_axis"};
  return names;
}

// Fills a page with the graph of a family.
inline void BuildFamily(TestPage& t, const std::string& name) {
  // Takes a plain function pointer, so the lambdas passed in cannot capture anything.
  auto seq = [](int n, double (*f)(int)) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(f(i));
    return v;
  };
  if (name == "scatter_errorbars") {
    t.Column(0, seq(8, [](int i) { return i + 1.0; }));
    t.Column(1, seq(8, [](int i) { return 2 + 0.8 * i + std::sin(i * 1.3); }));
    t.Column(2, seq(8, [](int i) { return 0.3 + 0.1 * (i % 3); }));
    t.NewGraph(1, 1);
    PAGEHANDLE plot = t.Plot();
    PageSetPlotAttribute(plot, 832, 5);  // y error bars
    t.Bind(plot, 1, 0);
    // Two columns for one dimension: column 1 holds the values and column 2 the error sizes.
    t.Bind(plot, 2, 1, 2);
    PageSetPlotAttribute(plot, 1794, 2);
    PageSetPlotAttribute(plot, 1802, RGB(200, 0, 0));
    PageSetPlotAttribute(plot, 1542, RGB(0, 0, 160));
    PageSetPlotAttribute(plot, 2561, 2);  // regression with bands
    PageSetPlotAttribute(plot, 768, P("Measured"));
    t.Title(t.Axis(0), "Time (s)");
    t.Title(t.Axis(1), "Signal");
    Grid(t.Axis(1), 4, RGB(192, 192, 192), 5, 2);  // major grid
    t.Legend(RECT{-1900, 1700, -600, 1450});
  } else if (name == "bars") {
    t.Column(0, {3, 5, 2, 6, 4});
    t.Column(1, {2, 4, 3, 5, 1});
    t.NewGraph(1, 2);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 2, 0);
    // Without a new tuple the second Bind would replace column 0 instead of adding a second
    // series.
    t.NewTuple(plot);
    t.Bind(plot, 2, 1);
    PageSetPlotAttribute(plot, 768, P("Groups"));
    t.Title(t.Axis(0), "Group");
    t.Title(t.Axis(1), "Count");
  } else if (name == "boxplot") {
    for (int c = 0; c < 3; ++c) {
      std::vector<double> v;
      // The extra 9 at row 5 lifts one point above the sine's reach: in column 0 it is about 17.6,
      // while the others stay within 6 to 14.
      for (int i = 0; i < 40; ++i) v.push_back(10 + c * 3 + 4 * std::sin(i * 0.7 + c) + (i == 5 ? 9 : 0));
      t.Column(c, v);
    }
    t.NewGraph(1, 4);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 2, 0, 3);
    PageSetPlotAttribute(plot, 2051, RGB(180, 210, 255));
    t.Title(t.Axis(1), "Value");
  } else if (name == "mesh3d") {
    std::vector<double> x, y, z;
    // A 21 by 21 lattice flattened to 441 rows, with x changing slowest. Both coordinates run from
    // -2.5 to 2.5 in steps of 0.25, and z peaks at 1 in the centre.
    for (int i = 0; i < 21; ++i)
      for (int j = 0; j < 21; ++j) {
        double a = (i - 10) / 4.0, b = (j - 10) / 4.0;
        x.push_back(a), y.push_back(b), z.push_back(std::exp(-(a * a + b * b) / 4) * std::cos(a * b / 2));
      }
    t.Column(0, x), t.Column(1, y), t.Column(2, z);
    t.NewGraph(2, 8);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1), t.Bind(plot, 3, 2);
    PageSetPlotAttribute(plot, 2056, 1);  // colour map
    PageSetPlotAttribute(plot, 856, 1);   // with its grid
    t.Title(t.Axis(0), "X"), t.Title(t.Axis(1), "Y"), t.Title(t.Axis(2), "Z");
  } else if (name == "polar") {
    // 73 angles in steps of 5 run from 0 to 360 inclusive, so the last point meets the first and
    // closes the curve.
    t.Column(0, seq(73, [](int i) { return i * 5.0; }));
    t.Column(1, seq(73, [](int i) { return 2 + std::cos(3 * i * 5.0 * M_PI / 180); }));
    t.NewGraph(5, 9);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 1), t.Bind(plot, 2, 0);  // radius, angle
    PageSetPlotAttribute(plot, 1794, 0);
    PageSetPlotAttribute(plot, 1542, RGB(0, 120, 0));
    PageSetPlotAttribute(plot, 1537, 15);
  } else if (name == "ternary") {
    // Each row of the three columns adds up to 100, as in 20 + 30 + 50; keep that when changing a
    // value.
    t.Column(0, {20, 50, 30, 10, 60, 33});
    t.Column(1, {30, 25, 60, 10, 20, 33});
    t.Column(2, {50, 25, 10, 80, 20, 34});
    t.NewGraph(6, 12);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1), t.Bind(plot, 3, 2);
    PageSetPlotAttribute(plot, 1538, 0);
    PageSetPlotAttribute(plot, 1794, 3);
    PageSetPlotAttribute(plot, 1802, RGB(0, 0, 200));
  } else if (name == "pie") {
    t.Column(0, {35, 25, 20, 12, 8});
    t.NewGraph(3, 7);
    t.Bind(t.Plot(), 1, 0);
  } else if (name == "date_axis") {
    // Daily values over three months from 1 January 2024 (Julian day 2460311).
    t.Column(0, seq(90, [](int i) { return 2460311.0 + i; }));
    // Ninety days end on 30 March, as February 2024 has 29 days.
    t.Column(1, seq(90, [](int i) { return 20 + 8 * std::sin(i / 9.0); }));
    t.NewGraph(1, 1);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
    PageSetPlotAttribute(plot, 1794, 0);
    PageSetAxisAttribute(t.Axis(0), 1025, 7);
    t.Title(t.Axis(0), "Date");
    t.Title(t.Axis(1), "Temperature");
  } else if (name == "log_axis") {
    t.Column(0, seq(30, [](int i) { return i + 1.0; }));
    // Six points per decade, from 1 up to about 68000, which fall on a straight line when y is
    // logarithmic.
    t.Column(1, seq(30, [](int i) { return std::pow(10.0, i / 6.0); }));
    t.NewGraph(1, 1);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
    PageSetPlotAttribute(plot, 1794, 1);
    PageSetPlotAttribute(plot, 1799, 0x10 | 1);  // hollow
    PageSetAxisAttribute(t.Axis(1), 1025, 2);
    Grid(t.Axis(1), 4, RGB(192, 192, 192), 5, 2);
    Grid(t.Axis(1), 5, RGB(224, 224, 224), 3, 4);
    t.Title(t.Axis(1), "Growth");
  }
}

}  // namespace drawfixture
