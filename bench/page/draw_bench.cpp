// Page drawing speed.
// - A scatter plot of 1,000,000 points exported as a 2000 x 1500 PNG (a
//   10 x 7.5 inch page at 200 dpi), beside plain cairo drawing the same
//   1,000,000 symbols (filled, outlined circles of the same size) into a
//   surface of the same size and writing it with cairo's PNG writer (libpng).
//   The aim: at most 1.5 times.
// - A 3-D mesh with hidden lines drawn into a 2000 x 1500 raster at
//   250 x 250 and 500 x 500 cells: the time should grow with the number of
//   cells (4 times), not faster.
// - A line plot of 20,000 and 40,000 noisy rows (x in order, y at random)
//   drawn with cairo into a 2000 x 1500 raster (200 dpi, as Export Graph's
//   PNG draws) and through a device context into a 1000 x 750 bitmap (as
//   the page window paints at 100 dpi): the time should grow with the rows
//   (2 times), not with their square.
// - A scatter plot of 200,000 and 1,000,000 points on a 10 x 7.5 inch page:
//   drawn whole into a 2000 x 1500 raster (200 dpi), drawn at 200 dpi into
//   a 1000 x 750 raster that shows only its top-left quarter (a window
//   zoomed in, most of the graph off screen), the same quarter through a
//   device context as the page window paints it, a click on the graph away
//   from its points (the hit test), and the picture's rectangle of the
//   selected graph (Export Graph's "selected only" measure); the same click
//   on a 2-D graph of 1,000,000 points with a line through them, and on a
//   3-D, a polar and a ternary graph of 1,000,000 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "engines/export/page_export.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"
#include "tests/page/draw_fixture.h"

namespace {

constexpr int kPoints = 1000000;
constexpr double kRadius = 5;  // pixels: 25 thousandths of an inch at 200 dpi

std::vector<double> Values(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> d(0, 1);
  std::vector<double> v(static_cast<size_t>(n));
  for (double& x : v) x = d(rng);
  return v;
}

std::string Target(const char* name) { return std::string("/tmp/vennora_bench_") + name; }

// A page of one scatter plot of n points, its graph selected.
struct ScatterPage {
  drawfixture::TestPage t;
  explicit ScatterPage(int n) {
    RECT paper{-5000, 3750, 5000, -3750};
    PageSetPageAttribute(t.page, 11, drawfixture::P(&paper));
    t.Column(0, Values(n, 1));
    t.Column(1, Values(n, 2));
    t.NewGraph(1, 1, RECT{-4000, 3000, 4500, -3000});
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
    PageSetPlotAttribute(plot, 1538, 0);  // symbols only
    PageSetPlotAttribute(plot, 1793, 50);
    PageSetPlotAttribute(plot, 1802, RGB(200, 0, 0));
    PageSetPageAttribute(t.page, 282, static_cast<PAGEVALUE>(t.graph));
  }
};

void BM_ScatterPagePng(benchmark::State& state) {
  ScatterPage s(kPoints);
  picture_export::Options o;
  o.dpi = 200;
  std::string path = Target("scatter.png"), why;
  for (auto _ : state)
    if (!picture_export::ExportGraphPage(s.t.page, picture_export::Format::Png, o, false, path, &why))
      state.SkipWithError(why.c_str());
  std::remove(path.c_str());
}
BENCHMARK(BM_ScatterPagePng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCairoScatterPng(benchmark::State& state) {
  std::vector<double> x = Values(kPoints, 1), y = Values(kPoints, 2);
  std::string path = Target("plain.png");
  for (auto _ : state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2000, 1500);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1.4);
    cairo_set_source_rgb(cr, 200 / 255.0, 0, 0);
    for (int i = 0; i < kPoints; ++i) {
      double px = 200 + (x[static_cast<size_t>(i)] + 5) / 10 * 1700, py = 150 + (5 - y[static_cast<size_t>(i)]) / 10 * 1200;
      cairo_new_path(cr);
      cairo_arc(cr, px, py, kRadius, 0, 2 * M_PI);
      cairo_fill_preserve(cr);
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_PlainCairoScatterPng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mesh(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  drawfixture::TestPage t;
  RECT paper{-5000, 3750, 5000, -3750};
  PageSetPageAttribute(t.page, 11, drawfixture::P(&paper));
  std::vector<double> xs, ys, zs;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double a = (i - n / 2.0) / (n / 8.0), b = (j - n / 2.0) / (n / 8.0);
      xs.push_back(a), ys.push_back(b), zs.push_back(std::exp(-(a * a + b * b) / 8) * std::cos(a) * std::sin(b));
    }
  t.Column(0, xs), t.Column(1, ys), t.Column(2, zs);
  t.NewGraph(2, 8, RECT{-4000, 3000, 4500, -3000});
  PAGEHANDLE plot = t.Plot();
  t.Bind(plot, 1, 0), t.Bind(plot, 2, 1), t.Bind(plot, 3, 2);
  for (auto _ : state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2000, 1500);
    cairo_t* cr = cairo_create(s);
    PageDrawToCairo(t.page, cr, 200);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
  state.counters["cells"] = static_cast<double>(n - 1) * (n - 1);
}
BENCHMARK(BM_Mesh)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// range(0): the rows; range(1): 0 cairo, 1 a device context.
void BM_LinePlot(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  drawfixture::TestPage t;
  RECT paper{-5000, 3750, 5000, -3750};
  PageSetPageAttribute(t.page, 11, drawfixture::P(&paper));
  std::vector<double> xs(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) xs[static_cast<size_t>(i)] = i;
  t.Column(0, xs);
  t.Column(1, Values(n, 3));
  t.NewGraph(1, 1, RECT{-4000, 3000, 4500, -3000});
  PAGEHANDLE plot = t.Plot();
  t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
  PageSetPlotAttribute(plot, 1794, 0);  // no symbols
  PageSetPlotAttribute(plot, 1538, 2);  // a line
  for (auto _ : state) {
    if (state.range(1) == 0) {
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2000, 1500);
      cairo_t* cr = cairo_create(s);
      PageDrawToCairo(t.page, cr, 200);
      cairo_destroy(cr);
      cairo_surface_destroy(s);
    } else {
      HDC screen = GetDC(nullptr);
      HDC mem = CreateCompatibleDC(screen);
      HBITMAP bm = CreateCompatibleBitmap(screen, 1000, 750);
      HGDIOBJ old = SelectObject(mem, bm);
      SetMapMode(mem, MM_ANISOTROPIC);
      SetWindowExtEx(mem, 10000, 7500, nullptr);
      SetViewportExtEx(mem, 1000, 750, nullptr);
      PageDrawToDC(0, t.page, nullptr, mem, mem, 0, 0, 0, 0);
      SelectObject(mem, old);
      DeleteObject(bm);
      DeleteDC(mem);
      ReleaseDC(nullptr, screen);
    }
  }
}
BENCHMARK(BM_LinePlot)
    ->Args({20000, 0})
    ->Args({40000, 0})
    ->Args({20000, 1})
    ->Args({40000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// range(0): the points; range(1): 0 the whole page, 1 a quarter of it at
// twice the size.
void BM_ScatterDraw(benchmark::State& state) {
  ScatterPage s(static_cast<int>(state.range(0)));
  const bool quarter = state.range(1) != 0;
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, quarter ? 1000 : 2000, quarter ? 750 : 1500);
    cairo_t* cr = cairo_create(surface);
    PageDrawToCairo(s.t.page, cr, 200);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
}
BENCHMARK(BM_ScatterDraw)
    ->Args({200000, 0})
    ->Args({1000000, 0})
    ->Args({200000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The same page as a window paints it: through a device context whose
// bitmap shows a quarter of the page at 200 dpi (range(0): the points).
void BM_ScatterDrawDcQuarter(benchmark::State& state) {
  ScatterPage s(static_cast<int>(state.range(0)));
  LONG pw = 0, ph = 0;
  PageGetPaperSize(s.t.page, &pw, &ph);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 1000, 750);
  HGDIOBJ old = SelectObject(mem, bm);
  for (auto _ : state) {
    RECT all{0, 0, 1000, 750};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetMapMode(mem, MM_ANISOTROPIC);
    SetWindowExtEx(mem, pw, ph, nullptr);
    SetViewportExtEx(mem, static_cast<int>(pw / 5), static_cast<int>(ph / 5), nullptr);
    PageDrawToDC(0, s.t.page, nullptr, mem, mem, 0, 0, 0, 0);
    SetMapMode(mem, MM_TEXT);
  }
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_ScatterDrawDcQuarter)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ScatterHitTest(benchmark::State& state) {
  ScatterPage s(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(PageHitTest(s.t.page, 4400, 2900));
}
BENCHMARK(BM_ScatterHitTest)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same click on a graph of a kind (range(0)) plotting n points
// (range(1)) as symbols, with a line through them when range(2) is 1: 2-D
// (1, the line; BM_ScatterHitTest has its symbols alone), 3-D (2), polar
// (5), ternary (6). Its points are found where the drawing puts them; in a
// 2-D graph without drawing first, then what else its plot draws.
void BM_GraphKindHitTest(benchmark::State& state) {
  const int n = static_cast<int>(state.range(1));
  drawfixture::TestPage t;
  RECT paper{-5000, 3750, 5000, -3750};
  PageSetPageAttribute(t.page, 11, drawfixture::P(&paper));
  std::vector<double> x = Values(n, 1), y = Values(n, 2), z = Values(n, 3);
  for (std::vector<double>* v : {&x, &y, &z})
    for (double& d : *v) d = std::fabs(d);
  t.Column(0, x), t.Column(1, y), t.Column(2, z);
  t.NewGraph(static_cast<LONG>(state.range(0)), 1, RECT{-4000, 3000, 4500, -3000});
  PAGEHANDLE plot = t.Plot();
  t.Bind(plot, 1, 0), t.Bind(plot, 2, 1), t.Bind(plot, 3, 2);
  PageSetPlotAttribute(plot, 1538, state.range(2) ? 2 : 0);
  PageSetPlotAttribute(plot, 1793, 50);
  for (auto _ : state) benchmark::DoNotOptimize(PageHitTest(t.page, 4400, 2900));
}
BENCHMARK(BM_GraphKindHitTest)
    ->Args({1, 1000000, 1})
    ->Args({2, 1000000, 0})
    ->Args({5, 1000000, 0})
    ->Args({6, 1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void BM_ScatterPictureRect(benchmark::State& state) {
  ScatterPage s(static_cast<int>(state.range(0)));
  RECT r{};
  for (auto _ : state) benchmark::DoNotOptimize(PageGetPictureRect(s.t.page, true, &r));
}
BENCHMARK(BM_ScatterPictureRect)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
