// Page engine speed: attribute calls beside a plain virtual call, and a
// page of 1,000 graphs with 10 plots each saved and reloaded beside writing
// and reading the same bytes as a plain file (the "ratio" counters).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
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

double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Writes the same bytes as a plain file and reads them back into `back`
// (kept from round to round, as the page keeps its stream's buffer); returns
// the milliseconds taken. `durable` writes as a careful program saves (to a
// new file that reaches the disk before it takes the name, the folder synced
// after the rename), which is what the compound file's commit does. Otherwise
// the bytes go to a new file, removed once the time is taken: the page's side
// of that comparison touches no file, and a file written over (cut short
// first) would wait for the disk on some file systems, which send the old
// bytes on their way when a file is truncated and written anew and discard
// the freed blocks at once.
double PlainFileRoundTrip(const std::string& bytes, const std::string& path, bool durable, std::string* back) {
  auto t0 = std::chrono::steady_clock::now();
  std::string tmp = path + ".new";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (durable) ::fsync(fd);
  ::close(fd);
  std::string read = tmp;
  if (durable) {
    std::rename(tmp.c_str(), path.c_str());
    std::string dir = path.substr(0, path.rfind('/'));
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(d);
    ::close(d);
    read = path;
  }
  back->resize(bytes.size());
  fd = ::open(read.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  for (size_t done = 0; done < back->size();) {
    ssize_t n = ::read(fd, back->data() + done, back->size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(back->data());
  double ms = MsSince(t0);
  if (!durable) ::unlink(tmp.c_str());
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The counters are medians in milliseconds and their ratio.
void ReportPair(benchmark::State& state, const std::vector<double>& page, const std::vector<double>& plain,
                const char* plainName) {
  double a = Median(page), b = Median(plain);
  state.counters["page_ms"] = a;
  state.counters[plainName] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}

// Runs a round of the page's way (timed in the benchmark's loop) and one of
// the plain file's (outside it), alternating which goes first, so that what
// the machine and its disk do meanwhile falls on both alike and neither
// always runs in the other's wake.
template <class PageRound, class PlainRound>
void AlternateRounds(benchmark::State& state, PageRound page, PlainRound plain) {
  size_t round = 0;
  for (auto _ : state) {
    const bool plainFirst = round++ % 2 == 1;
    if (plainFirst) {
      state.PauseTiming();
      plain();
      state.ResumeTiming();
    }
    page();
    if (!plainFirst) {
      state.PauseTiming();
      plain();
      state.ResumeTiming();
    }
  }
}

// Saved into a compound file that is committed (written beside, synced,
// renamed, folder synced) and loaded from it, beside the same bytes written
// to a plain file with the same care.
void BM_SaveAndReloadBigPage(benchmark::State& state) {
  PAGEHANDLE page = BigPage();
  PAGEHANDLE target = PageCreatePage();
  std::string pathUtf8 = TempPath("vennora-page-bench");
  std::u16string path = platform::Utf8ToUtf16(pathUtf8);
  std::string plainPath = TempPath("vennora-page-plain");
  std::string bytes, back;
  PageSaveToBytes(page, &bytes, 0);
  PlainFileRoundTrip(bytes, plainPath, true, &back);  // the buffer made, the file there
  std::vector<double> pageMs, plainMs, commitMs;
  AlternateRounds(
      state,
      [&] {
        auto t0 = std::chrono::steady_clock::now();
        IStorage* root = nullptr;
        StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root);
        if (PageSaveToStorage(page, root) != PAGE_OK) state.SkipWithError("save failed");
        auto t1 = std::chrono::steady_clock::now();
        root->Commit(0);
        root->Release();
        commitMs.push_back(MsSince(t1));
        StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root);
        if (PageLoadFromStorage(target, root) != PAGE_OK) state.SkipWithError("load failed");
        root->Release();
        pageMs.push_back(MsSince(t0));
      },
      [&] { plainMs.push_back(PlainFileRoundTrip(bytes, plainPath, true, &back)); });
  ReportPair(state, pageMs, plainMs, "plain_fsync_ms");
  // The compound file's commit alone (tables written, synced, renamed, folder
  // synced), to set beside the plain file's whole careful round trip.
  state.counters["commit_ms"] = Median(commitMs);
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.SetLabel("commit syncs: plain file with fsync too");
  PageDestroyPage(target);
  std::remove(pathUtf8.c_str());
  std::remove(plainPath.c_str());
}
BENCHMARK(BM_SaveAndReloadBigPage)->Unit(benchmark::kMillisecond)->Iterations(30);

// The engine's own work: saved to bytes and loaded from them, beside the
// same bytes written to a new plain file and read back (no sync).
// `format` 0 saves in the current format.
void SaveAndReloadBytes(benchmark::State& state, DWORD format) {
  PAGEHANDLE page = BigPage();
  const size_t others = PageObjectCount();  // the saved page's and any left by earlier benchmarks
  PAGEHANDLE target = PageCreatePage();
  std::string bytes, back;
  PageSaveToBytes(page, &bytes, format);
  std::string plainPath = TempPath("vennora-page-plain");
  PlainFileRoundTrip(bytes, plainPath, false, &back);  // the buffer made
  std::vector<double> pageMs, plainMs, saveMs;
  AlternateRounds(
      state,
      [&] {
        auto t0 = std::chrono::steady_clock::now();
        PageSaveToBytes(page, &bytes, format);
        saveMs.push_back(MsSince(t0));
        if (PageLoadFromBytes(target, bytes.data(), bytes.size()) != PAGE_OK) state.SkipWithError("load failed");
        pageMs.push_back(MsSince(t0));
      },
      [&] { plainMs.push_back(PlainFileRoundTrip(bytes, plainPath, false, &back)); });
  ReportPair(state, pageMs, plainMs, "plain_ms");
  state.counters["save_ms"] = Median(saveMs);
  // The reloaded page's objects (the saved page holds as many again).
  state.counters["objects"] = static_cast<double>(PageObjectCount() - others);
  state.SetLabel("in memory: plain file without sync");
  PageDestroyPage(target);
  std::remove(plainPath.c_str());
}
void BM_SaveAndReloadBytesOnly(benchmark::State& state) { SaveAndReloadBytes(state, 0); }
BENCHMARK(BM_SaveAndReloadBytesOnly)->Unit(benchmark::kMillisecond)->Iterations(50);

// The same in the places layout (0x90000), the format to become current once
// its round trip is the faster.
void BM_SaveAndReloadBytesOnlyPlaces(benchmark::State& state) { SaveAndReloadBytes(state, 0x90000); }
BENCHMARK(BM_SaveAndReloadBytesOnlyPlaces)->Unit(benchmark::kMillisecond)->Iterations(50);

// The same round, but each load goes into a new, empty page made for it: no
// objects of the last round to make the new ones in. The page is made and
// destroyed outside the timed part; its destruction is reported apart.
void BM_SaveAndReloadIntoNewPage(benchmark::State& state) {
  PAGEHANDLE page = BigPage();
  std::string bytes, back;
  PageSaveToBytes(page, &bytes, 0);
  std::string plainPath = TempPath("vennora-page-plain");
  PlainFileRoundTrip(bytes, plainPath, false, &back);  // the buffer made
  std::vector<double> pageMs, plainMs, saveMs, destroyMs;
  AlternateRounds(
      state,
      [&] {
        state.PauseTiming();
        PAGEHANDLE target = PageCreatePage();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        PageSaveToBytes(page, &bytes, 0);
        saveMs.push_back(MsSince(t0));
        if (PageLoadFromBytes(target, bytes.data(), bytes.size()) != PAGE_OK) state.SkipWithError("load failed");
        pageMs.push_back(MsSince(t0));
        state.PauseTiming();
        auto t1 = std::chrono::steady_clock::now();
        PageDestroyPage(target);
        destroyMs.push_back(MsSince(t1));
        state.ResumeTiming();
      },
      [&] { plainMs.push_back(PlainFileRoundTrip(bytes, plainPath, false, &back)); });
  ReportPair(state, pageMs, plainMs, "plain_ms");
  state.counters["save_ms"] = Median(saveMs);
  state.counters["destroy_ms"] = Median(destroyMs);
  state.SetLabel("in memory, into a new page: plain file without sync");
  std::remove(plainPath.c_str());
}
BENCHMARK(BM_SaveAndReloadIntoNewPage)->Unit(benchmark::kMillisecond)->Iterations(50);

// Save alone and load alone, for profiling.
void BM_SaveBigPageToBytes(benchmark::State& state) {
  PAGEHANDLE page = BigPage();
  std::string bytes;
  for (auto _ : state) PageSaveToBytes(page, &bytes, 0);
}
BENCHMARK(BM_SaveBigPageToBytes)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_LoadBigPageFromBytes(benchmark::State& state) {
  std::string bytes;
  PageSaveToBytes(BigPage(), &bytes, 0);
  PAGEHANDLE target = PageCreatePage();
  for (auto _ : state)
    if (PageLoadFromBytes(target, bytes.data(), bytes.size()) != PAGE_OK) state.SkipWithError("load failed");
  PageDestroyPage(target);
}
BENCHMARK(BM_LoadBigPageFromBytes)->Unit(benchmark::kMillisecond)->Iterations(100);

// Load alone into a new, empty page each time (made and destroyed untimed).
void BM_LoadBigPageIntoNewPage(benchmark::State& state) {
  std::string bytes;
  PageSaveToBytes(BigPage(), &bytes, 0);
  for (auto _ : state) {
    state.PauseTiming();
    PAGEHANDLE target = PageCreatePage();
    state.ResumeTiming();
    if (PageLoadFromBytes(target, bytes.data(), bytes.size()) != PAGE_OK) state.SkipWithError("load failed");
    state.PauseTiming();
    PageDestroyPage(target);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadBigPageIntoNewPage)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
