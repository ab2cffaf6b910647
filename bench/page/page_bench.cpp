// Page engine speed: attribute calls beside a plain virtual call, and a
// page of 1,000 graphs with 10 plots each saved to and reloaded from a
// compound file beside writing and reading the same bytes as a plain file
// (each timed in a pass of its own in the same run; compare medians of
// --benchmark_repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "engines/page/page.h"
#include "platform/core/unicode.h"
#include "platform/storage/objidl.h"

namespace {

struct Base {
  virtual ~Base() = default;
  virtual LONG Set(LONG id, LONG value) = 0;
};
struct Derived : Base {
  LONG Set(LONG id, LONG value) override {
    stored = value + id;
    return 0;
  }
  LONG stored = 0;
};

struct Other : Base {
  LONG Set(LONG id, LONG value) override { return id - value; }
};

// The object is picked at run time so that the call stays indirect.
void BM_PlainVirtualCall(benchmark::State& state) {
  Derived d;
  Other o;
  Base* objects[2] = {&d, &o};
  volatile int pick = 0;
  Base* b = objects[pick];
  LONG i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(b->Set(769, ++i));
}
BENCHMARK(BM_PlainVirtualCall)->Iterations(10000000);

struct OnePage {
  OnePage() {
    page = PageCreatePage();
    PageSetPageAttribute(page, 277, (1 << 16) | 1);
    graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
    plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 587, 0));
  }
  ~OnePage() { PageDestroyPage(page); }
  PAGEHANDLE page, graph, plot;
};

void BM_SetPlotAttribute(benchmark::State& state) {
  OnePage p;
  LONG i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(PageSetObjectAttribute(p.plot, 793, ++i));
}
BENCHMARK(BM_SetPlotAttribute)->Iterations(10000000);

void BM_GetPlotAttribute(benchmark::State& state) {
  OnePage p;
  PageSetObjectAttribute(p.plot, 793, 5);
  for (auto _ : state) benchmark::DoNotOptimize(PageGetObjectAttribute(p.plot, 793, 0));
}
BENCHMARK(BM_GetPlotAttribute)->Iterations(10000000);

void BM_SetThroughGraphFacet(benchmark::State& state) {
  OnePage p;
  LONG i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(PageSetObjectAttribute(p.graph, 2312, ++i & 7));
}
BENCHMARK(BM_SetThroughGraphFacet)->Iterations(10000000);

// 1,000 graphs of 10 plots, each plot with its columns and a few values.
PAGEHANDLE BigPage() {
  static PAGEHANDLE page = [] {
    PAGEHANDLE p = PageCreatePage();
    for (int g = 0; g < 1000; ++g) {
      PageSetPageAttribute(p, 277, (1 << 16) | 1);
      PAGEHANDLE graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(p, 274, PAGE_KIND_GRAPH));
      std::string name = "Graph " + std::to_string(g + 1);
      PageSetObjectAttribute(graph, 512, reinterpret_cast<PAGEVALUE>(name.c_str()));
      RECT r{-2500, 2500, 2500, -2500};
      PageSetObjectAttribute(graph, 11, reinterpret_cast<PAGEVALUE>(&r));
      for (int k = 0; k < 10; ++k) {
        PAGEHANDLE plot = k == 0 ? static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 587, 0))
                                 : PageCreateChildObject(p, PAGE_KIND_PLOT);
        if (k) PageSetGraphAttribute(graph, 514, plot);
        PageSetObjectAttribute(plot, 832, 2);
        PageSetObjectAttribute(plot, 1802, k);
        PageSetObjectAttribute(plot, 2312, 0);
        PageSetObjectAttribute(plot, 2307, 2);
        PageSetObjectAttribute(plot, 2312, k + 1);
        PageSetObjectAttribute(plot, 2307, 1);
      }
    }
    return p;
  }();
  return page;
}

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name + std::to_string(getpid());
}

void BM_SaveAndReloadBigPage(benchmark::State& state) {
  PAGEHANDLE page = BigPage();
  PAGEHANDLE target = PageCreatePage();
  std::u16string path = platform::Utf8ToUtf16(TempPath("vennora-page-bench"));
  size_t bytes = 0;
  for (auto _ : state) {
    IStorage* root = nullptr;
    StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root);
    if (PageSaveToStorage(page, root) != PAGE_OK) state.SkipWithError("save failed");
    root->Commit(0);
    root->Release();
    StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root);
    if (PageLoadFromStorage(target, root) != PAGE_OK) state.SkipWithError("load failed");
    root->Release();
  }
  std::string b;
  PageSaveToBytes(page, &b, 0);
  bytes = b.size();
  state.counters["bytes"] = static_cast<double>(bytes);
  PageDestroyPage(target);
  std::remove(TempPath("vennora-page-bench").c_str());
}
BENCHMARK(BM_SaveAndReloadBigPage)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SaveAndReloadBytesOnly(benchmark::State& state) {
  PAGEHANDLE page = BigPage();
  PAGEHANDLE target = PageCreatePage();
  std::string bytes;
  for (auto _ : state) {
    PageSaveToBytes(page, &bytes, 0);
    if (PageLoadFromBytes(target, bytes.data(), bytes.size()) != PAGE_OK) state.SkipWithError("load failed");
  }
  state.counters["objects"] = static_cast<double>(PageObjectCount());
  PageDestroyPage(target);
}
BENCHMARK(BM_SaveAndReloadBytesOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PlainFileSameBytes(benchmark::State& state) {
  std::string bytes;
  PageSaveToBytes(BigPage(), &bytes, 0);
  std::string path = TempPath("vennora-page-plain");
  std::string back(bytes.size(), '\0');
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    if (std::fread(back.data(), 1, back.size(), f) != back.size()) state.SkipWithError("short read");
    std::fclose(f);
    benchmark::DoNotOptimize(back.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  std::remove(path.c_str());
}
BENCHMARK(BM_PlainFileSameBytes)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same bytes saved as a careful program saves a plain file: to a new
// file that reaches the disk before it takes the name (as the compound
// file's commit does), then read back.
void BM_PlainFileSameBytesDurable(benchmark::State& state) {
  std::string bytes;
  PageSaveToBytes(BigPage(), &bytes, 0);
  std::string path = TempPath("vennora-page-plain");
  std::string tmp = path + ".new";
  std::string dir = path.substr(0, path.rfind('/'));
  std::string back(bytes.size(), '\0');
  for (auto _ : state) {
    FILE* f = std::fopen(tmp.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
    ::fsync(fileno(f));
    std::fclose(f);
    std::rename(tmp.c_str(), path.c_str());
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(d);
    ::close(d);
    f = std::fopen(path.c_str(), "rb");
    if (std::fread(back.data(), 1, back.size(), f) != back.size()) state.SkipWithError("short read");
    std::fclose(f);
    benchmark::DoNotOptimize(back.data());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_PlainFileSameBytesDurable)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
