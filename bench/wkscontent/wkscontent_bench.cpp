// Saving and reading back a worksheet of 10,000,000 numbers (one column)
// through the contents stream of a compound file on disk, against writing and
// reading the same bytes as a plain file (fwrite, fflush, fsync-free, fread).
//
// SaveAndRead: one pass = write the contents into a new compound file,
// commit, release; open it again and read the contents into a new worksheet.
// Counters: ratio_to_plain_file = plain-file time / our time for the same
// bytes (the goal is at least 0.5), bytes_per_number = stream size / numbers
// (the goal is at most 8.8).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engines/grid/grid.h"
#include "engines/wkscontent/wkscontent.h"
#include "platform/storage/objidl.h"

namespace {

constexpr LONG kNumbers = 10000000;
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

std::string TempPath(const char* name) { return "/tmp/vennora-wks-bench-" + std::to_string(getpid()) + name; }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Our path; the stream's size.
size_t SaveAndRead(GRIDDATA source, const std::u16string& file) {
  IStorage* root = nullptr;
  StgCreateDocfile(file.c_str(), STGM_CREATE | kRW, 0, &root);
  IStream* s = nullptr;
  root->CreateStream(u"KNBContents", STGM_CREATE | kRW, 0, 0, &s);
  WksWriteContents(nullptr, nullptr, source, 0, 0, 0, 0, "Data 1", root, s, 0, "", 5, 0);
  STATSTG st{};
  s->Stat(&st, STATFLAG_NONAME);
  s->Release();
  root->Commit(0);
  root->Release();

  StgOpenStorage(file.c_str(), nullptr, kRW, nullptr, 0, &root);
  root->OpenStream(u"KNBContents", nullptr, kRW, 0, &s);
  GRIDDATA target = GridCreateData();
  if (WksReadContents(nullptr, nullptr, target, 0, 0, "Data 1", root, s, "", 5, 0) != WKS_OK) std::abort();
  GridReleaseData(target, nullptr);
  s->Release();
  root->Release();
  return static_cast<size_t>(st.cbSize.QuadPart);
}

void PlainFile(const std::vector<double>& values, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(values.data(), 8, values.size(), f);
  std::fclose(f);
  std::vector<double> back(values.size());
  f = std::fopen(path.c_str(), "rb");
  if (std::fread(back.data(), 8, back.size(), f) != back.size()) std::abort();
  std::fclose(f);
  benchmark::DoNotOptimize(back.data());
}

void BM_SaveAndRead(benchmark::State& state) {
  GridStart(nullptr);
  std::vector<double> values(kNumbers);
  for (LONG i = 0; i < kNumbers; ++i) values[static_cast<size_t>(i)] = 1e9 + i * 0.001;
  GRIDDATA source = GridCreateData();
  GridWriteNumbers(source, 0, 0, kNumbers, values.data());
  const std::string plain = TempPath(".bin");
  const std::string ours = TempPath(".vnb");
  const std::u16string ours16(ours.begin(), ours.end());

  double plainTime = 0, ourTime = 0;
  size_t bytes = 0;
  int passes = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    PlainFile(values, plain);
    plainTime += Seconds(t0);
    auto t1 = std::chrono::steady_clock::now();
    bytes = SaveAndRead(source, ours16);
    double t = Seconds(t1);
    ourTime += t;
    state.SetIterationTime(t);
    ++passes;
  }
  state.counters["ratio_to_plain_file"] = plainTime / ourTime;
  state.counters["bytes_per_number"] = static_cast<double>(bytes) / kNumbers;
  state.counters["plain_file_ms"] = plainTime / passes * 1e3;
  std::remove(plain.c_str());
  std::remove(ours.c_str());
  GridReleaseData(source, nullptr);
}
BENCHMARK(BM_SaveAndRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
