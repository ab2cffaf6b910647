// Compound files against plain files, and opening notebooks of two sizes.
//
// BM_CompoundVsPlain writes 200 MB in 1,000 streams of mixed sizes inside
// sub-storages (transacted) and reads them back, then writes and reads the
// same bytes as one plain file; the counter "ratio" is the compound file's
// throughput over the plain file's (the aim is at least 0.7). Both writes end
// with fsync, as a save does.
//
// BM_OpenNotebook opens a notebook and lists its directory and root summary;
// the time for 200 MB should be close to that for 1 MB, since only the
// directory is read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "platform/storage/objidl.h"

namespace fs = std::filesystem;
using vennora::storage::Widen;

namespace {

constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

std::string BenchDir() {
  fs::path dir = fs::temp_directory_path() / "vennora_bench_storage";
  fs::create_directories(dir);
  return dir.string();
}

// 1,000 stream sizes adding up to 200 MB: 500 small (in the mini stream),
// 400 medium, 100 large.
std::vector<size_t> StreamSizes(size_t total) {
  std::vector<size_t> sizes;
  size_t used = 0;
  for (int i = 0; i < 500; ++i) sizes.push_back(100 + (static_cast<size_t>(i) * 37) % 3900);
  for (int i = 0; i < 400; ++i) sizes.push_back(10000 + (static_cast<size_t>(i) * 7919) % 190000);
  for (size_t s : sizes) used += s;
  size_t each = (total - used) / 100;
  for (int i = 0; i < 100; ++i) sizes.push_back(each);
  return sizes;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_CompoundVsPlain(benchmark::State& state) {
  const size_t total = static_cast<size_t>(state.range(0)) << 20;
  const std::vector<size_t> sizes = StreamSizes(total);
  std::vector<char> data(*std::max_element(sizes.begin(), sizes.end()));
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
  size_t bytes = 0;
  for (size_t s : sizes) bytes += s;
  const std::string cfb = BenchDir() + "/big.cfb";
  const std::string plain = BenchDir() + "/big.bin";
  std::vector<char> back(data.size());
  double cfbTime = 0, plainTime = 0;
  for (auto _ : state) {
    // Compound file: 20 transacted sub-storages of 50 streams each.
    auto t0 = std::chrono::steady_clock::now();
    {
      IStorage* root = nullptr;
      StgCreateDocfile(Widen(cfb).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root);
      for (size_t i = 0; i < sizes.size(); ++i) {
        static IStorage* sub = nullptr;
        if (i % 50 == 0) {
          if (sub) {
            sub->Commit(STGC_ONLYIFCURRENT);
            sub->Release();
          }
          root->CreateStorage(Widen("Item" + std::to_string(i / 50)).c_str(), kRW | STGM_TRANSACTED, 0, 0, &sub);
        }
        IStream* s = nullptr;
        sub->CreateStream(Widen("S" + std::to_string(i)).c_str(), kRW, 0, 0, &s);
        ULONG n = 0;
        s->Write(data.data(), static_cast<ULONG>(sizes[i]), &n);
        s->Release();
        if (i + 1 == sizes.size()) {
          sub->Commit(STGC_ONLYIFCURRENT);
          sub->Release();
          sub = nullptr;
        }
      }
      if (FAILED(root->Commit(STGC_DEFAULT))) state.SkipWithError("commit failed");
      root->Release();
    }
    {
      IStorage* root = nullptr;
      if (FAILED(StgOpenStorage(Widen(cfb).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root))) {
        state.SkipWithError("open failed");
        break;
      }
      for (size_t i = 0; i < sizes.size(); ++i) {
        IStorage* sub = nullptr;
        root->OpenStorage(Widen("Item" + std::to_string(i / 50)).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                          nullptr, 0, &sub);
        IStream* s = nullptr;
        sub->OpenStream(Widen("S" + std::to_string(i)).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
        ULONG n = 0;
        s->Read(back.data(), static_cast<ULONG>(sizes[i]), &n);
        benchmark::DoNotOptimize(back.data());
        s->Release();
        sub->Release();
      }
      root->Release();
    }
    cfbTime = Seconds(t0);

    // The same bytes as one plain file.
    t0 = std::chrono::steady_clock::now();
    {
      int fd = ::open(plain.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
      for (size_t s : sizes)
        if (::write(fd, data.data(), s) != static_cast<ssize_t>(s)) state.SkipWithError("write failed");
      ::fsync(fd);
      ::close(fd);
      fd = ::open(plain.c_str(), O_RDONLY);
      for (size_t s : sizes)
        if (::read(fd, back.data(), s) != static_cast<ssize_t>(s)) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(back.data());
      ::close(fd);
    }
    plainTime = Seconds(t0);
  }
  state.counters["compound_MBps"] = 2.0 * bytes / 1048576.0 / cfbTime;
  state.counters["plain_MBps"] = 2.0 * bytes / 1048576.0 / plainTime;
  state.counters["ratio"] = plainTime / cfbTime;
  std::printf("compound file %.2f s, plain file %.2f s, throughput ratio %.2f\n", cfbTime, plainTime,
              plainTime / cfbTime);
  fs::remove(cfb);
  fs::remove(plain);
}
BENCHMARK(BM_CompoundVsPlain)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A notebook of 100 worksheets in 10 sections whose contents streams add up
// to the given size.
std::string MakeNotebook(size_t megabytes) {
  std::string path = BenchDir() + "/nb" + std::to_string(megabytes) + ".knb";
  if (fs::exists(path)) return path;
  IStorage* root = nullptr;
  StgCreateDocfile(Widen(path).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root);
  KNotebookDoc doc;
  doc.SetRootStorage(root);
  const size_t each = (megabytes << 20) / 100;
  std::vector<char> contents(each, 'c');
  KNBDirectoryEntry* section = nullptr;
  for (int i = 0; i < 100; ++i) {
    if (i % 10 == 0) {
      section = doc.NewEntry(NBE_SECTION, "Section " + std::to_string(i / 10 + 1), &doc, doc.GetRootEntry());
      section->InsertIntoDirectory(FALSE);
    }
    std::string name = "Data " + std::to_string(i + 1);
    KNBDirectoryEntry* e = doc.NewEntry(NBE_WORKSHEET, name, &doc, section);
    e->m_strStorageName = name + "KNB";
    e->InsertIntoDirectory(FALSE);
    IStorage* sub = nullptr;
    root->CreateStorage(Widen(e->m_strStorageName).c_str(), kRW | STGM_TRANSACTED, 0, 0, &sub);
    IStream* s = nullptr;
    sub->CreateStream(u"KNBContents", kRW, 0, 0, &s);
    ULONG n = 0;
    s->Write(contents.data(), static_cast<ULONG>(contents.size()), &n);
    s->Release();
    doc.WriteStream(sub, KNotebookDoc::kVersionStream, nullptr, e->m_pItemVersion.get());
    doc.WriteStream(sub, KNotebookDoc::kSummaryStream, nullptr, e->m_pSummary.get());
    sub->Release();
  }
  doc.WriteRootStreams(root);
  root->Commit(STGC_DEFAULT);
  doc.SetRootStorage(nullptr);
  root->Release();
  return path;
}

void BM_OpenNotebook(benchmark::State& state) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  const std::string path = MakeNotebook(static_cast<size_t>(state.range(0)));
  size_t entries = 0;
  for (auto _ : state) {
    IStorage* root = nullptr;
    if (FAILED(StgOpenStorage(Widen(path).c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &root))) {
      state.SkipWithError("open failed");
      break;
    }
    KNotebookDoc doc;
    doc.ReadRootStreams(root);
    entries = 0;
    for (const auto& e : doc.m_directory) {
      benchmark::DoNotOptimize(e->m_strName.data());
      ++entries;
    }
    doc.SetRootStorage(nullptr);
    root->Release();
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1048576.0;
}
BENCHMARK(BM_OpenNotebook)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
