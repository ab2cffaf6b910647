// Opening and laying out a 200-page report, beside Pango laying out the same
// plain text in paragraphs of the same width; and typing in the middle of it.
//
//   BM_OpenAndLayOut   read the report's RTF and lay out every paragraph and page
//   BM_PangoPlainText  one PangoLayout per paragraph of the same text, same
//                      width, fonts and 1440 dpi, measured line by line
//   BM_ReadOnly        reading the RTF alone (part of BM_OpenAndLayOut)
//   BM_TypeInMiddle    insert one character in the middle and lay out again
//                      (what a keystroke costs before painting)
//   BM_FindEveryMatch  find each of the report's 11,160 matches of a number
//                      from the top down, as Replace All does
//
// A worksheet column of 200,000 numbers pasted into an empty report:
//   BM_LongPaste       the paste and the layout that follows it
//   BM_LongKey         one key in the middle of it as the window handles it:
//                      the edit, the layouts its message, the caret and the
//                      painting ask for (with the fields brought up to date)
//   BM_LongCaretMove   a caret move: the same layouts of a text unchanged
//   BM_LongUndo        undoing the paste and laying out again
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engines/richtext/editor.h"
#include "engines/richtext/rtf.h"

// After the engine's headers: glib's TRUE and FALSE follow the platform's.
#include <pango/pangocairo.h>

namespace {

using namespace richtext;

// A regression-style report: headings in bold, rows of numbers on decimal tabs.
const std::string& Report() {
  static const std::string rtf = [] {
    std::string r =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}}\\paperw12240\\paperh15840"
        "\\margl1440\\margt1440\\margr720\\margb1440 \\fs20 Nonlinear Regression\n\\par\\pard\\fs20 ";
    for (int block = 0; block < 186; ++block) {
      r += "\n\\par\\pard\\fs20 \\tx1080\\tx2160\\tx3600\\tx5040\\tx6480\\tx7920 \\b Row\\tab Predicted\\tab "
           "Residual\\tab Std. Res.\\tab Stud. Res.\\tab Stud. Del. Res.\\tab \n\\par\\pard\\fs20 \\b0 ";
      for (int row = 0; row < 60; ++row) {
        int n = block * 60 + row;
        r += "\\tqdec\\tx1080\\tqdec\\tx2160\\tqdec\\tx3600\\tqdec\\tx5040\\tqdec\\tx6480\\tqdec\\tx7920 " +
             std::to_string(n + 1) + "\\tab " + std::to_string(n * 0.731) + "\\tab -" + std::to_string(n % 17 * 0.0123) +
             "\\tab " + std::to_string(n % 13 * 0.1) + "\\tab 0.5417\\tab 1.2033\\tab \n\\par\\pard\\fs20 ";
      }
    }
    return r + "}";
  }();
  return rtf;
}

void BM_OpenAndLayOut(benchmark::State& state) {
  int pages = 0;
  for (auto _ : state) {
    Document doc;
    ReadRtf(Report(), doc);
    Layout layout;
    layout.Update(doc);
    pages = layout.PageCount();
  }
  state.counters["pages"] = pages;
}
// Several runs each, so the fonts' first loading does not dominate.
BENCHMARK(BM_OpenAndLayOut)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ReadOnly(benchmark::State& state) {
  for (auto _ : state) {
    Document doc;
    ReadRtf(Report(), doc);
  }
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond);

void BM_PangoPlainText(benchmark::State& state) {
  Document doc;
  ReadRtf(Report(), doc);
  std::vector<std::string> paras;
  for (const Paragraph& p : doc.paras) paras.push_back(ToUtf8(p.text));
  int width = doc.page.paperW - doc.page.marginL - doc.page.marginR;
  long lines = 0;
  for (auto _ : state) {
    PangoContext* ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_resolution(ctx, 1440);
    PangoFontDescription* font = pango_font_description_from_string("Times New Roman 10");
    lines = 0;
    for (const std::string& t : paras) {
      PangoLayout* l = pango_layout_new(ctx);
      pango_layout_set_font_description(l, font);
      pango_layout_set_width(l, width * PANGO_SCALE);
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
      pango_layout_set_text(l, t.data(), static_cast<int>(t.size()));
      PangoLayoutIter* it = pango_layout_get_iter(l);
      do {
        PangoRectangle r;
        pango_layout_iter_get_line_extents(it, nullptr, &r);
        ++lines;
      } while (pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
      g_object_unref(l);
    }
    pango_font_description_free(font);
    g_object_unref(ctx);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PangoPlainText)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_TypeInMiddle(benchmark::State& state) {
  Editor ed;
  ed.Load(Report());
  ed.Relayout();
  size_t mid = ed.doc.paras.size() / 2;
  long at = ed.doc.PosOf(mid, 2);
  ed.Select(at, at);
  size_t laidOut = 0;
  for (auto _ : state) {
    ed.InsertText(U"7");
    ed.Relayout();
    laidOut = ed.layout.LastLaidOut();
  }
  state.counters["paragraphs_laid_out"] = static_cast<double>(laidOut);
  state.counters["paragraphs"] = static_cast<double>(ed.doc.paras.size());
}
BENCHMARK(BM_TypeInMiddle)->Unit(benchmark::kMillisecond);

void BM_FindEveryMatch(benchmark::State& state) {
  Editor ed;
  ed.Load(Report());
  long matches = 0;
  for (auto _ : state) {
    matches = 0;
    long at = 0;
    while (ed.Find(U"0.5417", false, false, at, &at)) {
      ++matches;
      ++at;
    }
  }
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_FindEveryMatch)->Unit(benchmark::kMillisecond);

// The text a worksheet column of numbers puts on the clipboard.
const std::u32string& LongColumn() {
  static const std::u32string text = [] {
    std::string t;
    for (int i = 0; i < 200000; ++i) t += std::to_string(i * 0.731 + 0.5) + "\r\n";
    return FromUtf8(t);
  }();
  return text;
}

SYSTEMTIME Noon() {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 18;
  t.wHour = 12;
  return t;
}

// What the window does around a key: the key's own message, the caret shown,
// the painting (fields first), and the toolbar's idle look at the report.
void AsTheWindowDoes(Editor& ed) {
  ed.Relayout();
  ed.Relayout();
  ed.UpdateFields(Noon());
  ed.Relayout();
  ed.Relayout();
  size_t p, c;
  ed.doc.Locate(ed.caret, &p, &c);
  int page, x, y;
  ed.layout.PointOf(ed.doc, p, c, &page, &x, &y);
  benchmark::DoNotOptimize(page);
}

void BM_LongPaste(benchmark::State& state) {
  for (auto _ : state) {
    auto ed = std::make_unique<Editor>();
    ed->Relayout();
    ed->InsertText(LongColumn());
    AsTheWindowDoes(*ed);
    state.counters["pages"] = ed->layout.PageCount();
    state.counters["paragraphs"] = static_cast<double>(ed->doc.paras.size());
    state.PauseTiming();
    ed.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LongPaste)->Unit(benchmark::kMillisecond)->Iterations(1);

// The long report, pasted once and shared by the benchmarks after the paste.
Editor& LongReport() {
  static Editor* ed = [] {
    auto* e = new Editor;
    e->Relayout();
    e->InsertText(LongColumn());
    e->Relayout();
    return e;
  }();
  return *ed;
}

void BM_LongKey(benchmark::State& state) {
  Editor& ed = LongReport();
  long at = ed.doc.PosOf(ed.doc.paras.size() / 2, 2);
  ed.Select(at, at);
  for (auto _ : state) {
    ed.InsertText(U"7");
    AsTheWindowDoes(ed);
  }
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) ed.Backspace();
  ed.Relayout();
}
BENCHMARK(BM_LongKey)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LongCaretMove(benchmark::State& state) {
  Editor& ed = LongReport();
  long at = ed.doc.PosOf(ed.doc.paras.size() / 2, 2);
  for (auto _ : state) {
    ed.Select(at, at);
    at += 1;
    AsTheWindowDoes(ed);
  }
}
BENCHMARK(BM_LongCaretMove)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LongUndo(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto ed = std::make_unique<Editor>();
    ed->Relayout();
    ed->InsertText(LongColumn());
    ed->Relayout();
    state.ResumeTiming();
    ed->Undo();
    AsTheWindowDoes(*ed);
    state.counters["paragraphs"] = static_cast<double>(ed->doc.paras.size());
    state.PauseTiming();
    ed.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LongUndo)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
