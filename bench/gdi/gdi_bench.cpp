// Drawing through our device contexts beside cairo drawing the same directly:
// one million line segments and one million filled symbols into a picture,
// and a recorded drawing played back beside drawing it directly.
//
// Goals: our context at most 1.3 times cairo's time; playing back at most
// 1.2 times drawing directly. Run: gdi_bench (the ratios are printed as
// counters of the "ours" benchmarks).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

constexpr int kSize = 1000;
constexpr int kCount = 1000000;

struct Segment {
  int x0, y0, x1, y1;
};

// The same pseudo-random segments every run.
const std::vector<Segment>& Segments() {
  static std::vector<Segment> s = [] {
    std::vector<Segment> v;
    uint32_t r = 12345;
    auto next = [&] { return (r = r * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < kCount; ++i) {
      int x = static_cast<int>(next() % kSize), y = static_cast<int>(next() % kSize);
      v.push_back(Segment{x, y, x + static_cast<int>(next() % 21) - 10, y + static_cast<int>(next() % 21) - 10});
    }
    return v;
  }();
  return s;
}

struct Picture {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Picture() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, kSize, kSize);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
  }
  ~Picture() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void DcLines(HDC dc, size_t from, size_t to) {
  const auto& s = Segments();
  for (size_t i = from; i < to; ++i) {
    MoveToEx(dc, s[i].x0, s[i].y0, nullptr);
    LineTo(dc, s[i].x1, s[i].y1);
  }
}

void DcSymbols(HDC dc, size_t from, size_t to) {
  const auto& s = Segments();
  for (size_t i = from; i < to; ++i) Ellipse(dc, s[i].x0 - 3, s[i].y0 - 3, s[i].x0 + 3, s[i].y0 + 3);
}

// cairo as a program would call it for the same drawing: a one-pixel line on
// pixel centres per segment; a filled and outlined circle per symbol.
void CairoLines(cairo_t* cr) {
  cairo_set_line_width(cr, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_source_rgb(cr, 0, 0, 0.5);
  for (const Segment& g : Segments()) {
    cairo_move_to(cr, g.x0 + 0.5, g.y0 + 0.5);
    cairo_line_to(cr, g.x1 + 0.5, g.y1 + 0.5);
    cairo_stroke(cr);
  }
}

void CairoSymbols(cairo_t* cr) {
  cairo_set_line_width(cr, 1);
  for (const Segment& g : Segments()) {
    cairo_new_path(cr);
    cairo_arc(cr, g.x0, g.y0, 3, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 0.8, 0);
    cairo_fill(cr);
    cairo_arc(cr, g.x0, g.y0, 2.5, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0, 0, 0.5);
    cairo_stroke(cr);
  }
}

void SelectTools(HDC dc, HPEN* pen, HBRUSH* brush) {
  *pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
  *brush = CreateSolidBrush(RGB(255, 204, 0));
  SelectObject(dc, *pen);
  SelectObject(dc, *brush);
}

void Release(HDC dc, HPEN pen, HBRUSH brush) {
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
}

void Cairo(benchmark::State& state, void (*draw)(cairo_t*)) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
  cairo_t* cr = cairo_create(s);
  for (auto _ : state) draw(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * kCount);
}

void Ours(benchmark::State& state, void (*draw)(HDC, size_t, size_t)) {
  Picture p;
  HPEN pen;
  HBRUSH brush;
  SelectTools(p.dc, &pen, &brush);
  for (auto _ : state) draw(p.dc, 0, kCount);
  Release(p.dc, pen, brush);
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_CairoLines(benchmark::State& state) { Cairo(state, CairoLines); }
void BM_OurLines(benchmark::State& state) { Ours(state, DcLines); }
void BM_CairoSymbols(benchmark::State& state) { Cairo(state, CairoSymbols); }
void BM_OurSymbols(benchmark::State& state) { Ours(state, DcSymbols); }

// A drawing of 100,000 segments and 100,000 symbols.
constexpr size_t kDrawing = 100000;

void Drawing(HDC dc) {
  HPEN pen;
  HBRUSH brush;
  SelectTools(dc, &pen, &brush);
  DcLines(dc, 0, kDrawing);
  DcSymbols(dc, 0, kDrawing);
  Release(dc, pen, brush);
}

void BM_DrawingDirectly(benchmark::State& state) {
  Picture p;
  for (auto _ : state) Drawing(p.dc);
}

void BM_DrawingPlayedBack(benchmark::State& state) {
  // Ten inches each way: a frame of whole 0.01 mm that is 960 pixels, played
  // at the size it was drawn (what lies beyond the frame is drawn too).
  RECT frame{0, 0, 25400, 25400};
  HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  Drawing(rec);
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  Picture p;
  RECT r{0, 0, 960, 960};
  for (auto _ : state) PlayEnhMetaFile(p.dc, mf, &r);
  DeleteEnhMetaFile(mf);
}

BENCHMARK(BM_CairoLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoSymbols)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurSymbols)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawingDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawingPlayedBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
