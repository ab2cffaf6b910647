// Compound files against plain files, and opening notebooks of two sizes.
//
// BM_CompoundVsPlain writes 200 MB in 1,000 streams of mixed sizes inside
// sub-storages (transacted) and reads them back, then writes and reads the
// same bytes as one plain file; the counter "ratio" is the compound file's
// throughput over the plain file's (the aim is at least 0.7). Both writes end
// with fsync, as a save does. Four iterations alternate which of the two goes
// first; every byte read back is compared with what was written.
//
// BM_CommitOneStreamVsPlain writes one stream of 1.2 MB into a compound
// file, commits it and reads it back, alternating round by round with the same
// bytes written to a plain file with the same care and read back.
//
// BM_OpenNotebook opens a notebook and lists its directory and root summary;
// the time for 200 MB should be close to that for 1 MB, since only the
// directory is read.
//
// BM_SaveNotebookRoot writes the root streams of an open notebook of 1 MB and
// 100 MB, which ends in one commit of the root (one new file written).
//
// The files go to a folder of their own under $TMPDIR (else /tmp), removed at
// the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "platform/storage/objidl.h"
#include "tests/storage/forwarding_storage.h"

namespace fs = std::filesystem;
using vennora::storage::Widen;

namespace {

constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// This run's folder, made on first use under $TMPDIR.
const std::string& BenchDir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vennora_bench_storage.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
      std::perror("bench_storage: cannot make a folder under $TMPDIR");
      std::exit(1);
    }
    return std::string(name.data());
  }();
  return dir;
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

// Stream i holds the pattern from offset i % 251 on, so that streams differ.
const char* StreamBytes(const std::vector<char>& data, size_t i) { return data.data() + i % 251; }

// Writes and reads back the streams in a compound file; false (with the
// reason) when a call fails or a byte read differs from the one written.
bool CompoundPass(const std::string& path, const std::vector<size_t>& sizes, const std::vector<char>& data,
                  std::vector<char>& back, const char** why) {
  IStorage* root = nullptr;
  if (FAILED(StgCreateDocfile(Widen(path).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root))) {
    *why = "create failed";
    return false;
  }
  // 20 transacted sub-storages of 50 streams each.
  IStorage* sub = nullptr;
  bool ok = true;
  for (size_t i = 0; i < sizes.size() && ok; ++i) {
    if (i % 50 == 0) {
      if (sub) {
        ok = SUCCEEDED(sub->Commit(STGC_ONLYIFCURRENT));
        sub->Release();
        sub = nullptr;
      }
      ok = ok && SUCCEEDED(root->CreateStorage(Widen("Item" + std::to_string(i / 50)).c_str(),
                                               kRW | STGM_TRANSACTED, 0, 0, &sub));
      if (!ok) break;
    }
    IStream* s = nullptr;
    ok = SUCCEEDED(sub->CreateStream(Widen("S" + std::to_string(i)).c_str(), kRW, 0, 0, &s));
    ULONG n = 0;
    ok = ok && SUCCEEDED(s->Write(StreamBytes(data, i), static_cast<ULONG>(sizes[i]), &n)) && n == sizes[i];
    if (s) s->Release();
  }
  if (sub) {
    ok = SUCCEEDED(sub->Commit(STGC_ONLYIFCURRENT)) && ok;
    sub->Release();
  }
  ok = ok && SUCCEEDED(root->Commit(STGC_DEFAULT));
  root->Release();
  if (!ok) {
    *why = "compound write failed";
    return false;
  }
  if (FAILED(StgOpenStorage(Widen(path).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root))) {
    *why = "open failed";
    return false;
  }
  for (size_t i = 0; i < sizes.size() && ok; ++i) {
    IStorage* item = nullptr;
    IStream* s = nullptr;
    ULONG n = 0;
    ok = SUCCEEDED(root->OpenStorage(Widen("Item" + std::to_string(i / 50)).c_str(), nullptr,
                                     STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &item)) &&
         SUCCEEDED(item->OpenStream(Widen("S" + std::to_string(i)).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                    0, &s)) &&
         SUCCEEDED(s->Read(back.data(), static_cast<ULONG>(sizes[i]), &n)) && n == sizes[i] &&
         std::memcmp(back.data(), StreamBytes(data, i), sizes[i]) == 0;
    if (s) s->Release();
    if (item) item->Release();
  }
  root->Release();
  if (!ok) *why = "compound read gave other bytes";
  return ok;
}

// The same bytes as one plain file, written with fsync and read back.
bool PlainPass(const std::string& path, const std::vector<size_t>& sizes, const std::vector<char>& data,
               std::vector<char>& back, const char** why) {
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  for (size_t i = 0; i < sizes.size() && ok; ++i)
    ok = ::write(fd, StreamBytes(data, i), sizes[i]) == static_cast<ssize_t>(sizes[i]);
  ok = ok && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  fd = ok ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  ok = fd >= 0;
  for (size_t i = 0; i < sizes.size() && ok; ++i)
    ok = ::read(fd, back.data(), sizes[i]) == static_cast<ssize_t>(sizes[i]) &&
         std::memcmp(back.data(), StreamBytes(data, i), sizes[i]) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok) *why = "plain file failed or read other bytes";
  return ok;
}

void BM_CompoundVsPlain(benchmark::State& state) {
  const size_t total = static_cast<size_t>(state.range(0)) << 20;
  const std::vector<size_t> sizes = StreamSizes(total);
  std::vector<char> data(*std::max_element(sizes.begin(), sizes.end()) + 251);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
  size_t bytes = 0;
  for (size_t s : sizes) bytes += s;
  const std::string cfb = BenchDir() + "/big.cfb";
  const std::string plain = BenchDir() + "/big.bin";
  std::vector<char> back(data.size());
  double cfbTime = 0, plainTime = 0;
  int pass = 0;
  for (auto _ : state) {
    const char* why = nullptr;
    // Odd passes put the plain file first, so that neither side always runs
    // on a cache the other has just filled or emptied.
    for (int side = 0; side < 2 && !why; ++side) {
      const bool compound = (side == 0) == (pass % 2 == 0);
      auto t0 = std::chrono::steady_clock::now();
      bool ok = compound ? CompoundPass(cfb, sizes, data, back, &why) : PlainPass(plain, sizes, data, back, &why);
      (compound ? cfbTime : plainTime) += Seconds(t0);
      if (!ok) state.SkipWithError(why);
      fs::remove(compound ? cfb : plain);
    }
    ++pass;
    if (why) break;
  }
  if (pass == 0) return;
  cfbTime /= pass;
  plainTime /= pass;
  state.counters["compound_MBps"] = 2.0 * bytes / 1048576.0 / cfbTime;
  state.counters["plain_MBps"] = 2.0 * bytes / 1048576.0 / plainTime;
  state.counters["ratio"] = plainTime / cfbTime;
  std::printf("compound file %.2f s, plain file %.2f s (mean of %d passes), throughput ratio %.2f\n", cfbTime,
              plainTime, pass, plainTime / cfbTime);
}
BENCHMARK(BM_CompoundVsPlain)->Arg(200)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

double MsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Writes the bytes as a careful program saves a plain file (a new file,
// synced, renamed over the old one, the folder synced) and reads them back.
bool PlainCarefulRoundTrip(const std::vector<char>& data, const std::string& path, std::vector<char>& back) {
  const std::string tmp = path + ".new";
  int fd = ::open(tmp.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()) && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
  int dir = ::open(BenchDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  fd = ok ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  ok = fd >= 0 && ::read(fd, back.data(), back.size()) == static_cast<ssize_t>(back.size());
  if (fd >= 0) ::close(fd);
  return ok;
}

// One stream the size of a saved page of 1,000 graphs is written into a new
// compound file, committed and read back, against the same bytes in a plain
// file written and read with PlainCarefulRoundTrip. The two alternate round
// by round; the counters are medians in milliseconds, with the compound
// file's three phases.
void BM_CommitOneStreamVsPlain(benchmark::State& state) {
  constexpr size_t kPageBytes = 1241990;
  std::vector<char> data(kPageBytes);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
  std::vector<char> back(data.size());
  const std::string cfb = BenchDir() + "/page.cfb";
  const std::u16string wcfb = Widen(cfb);
  const std::string plain = BenchDir() + "/page.bin";
  std::vector<double> write, commit, read, compound, careful;
  for (auto _ : state) {
    std::fill(back.begin(), back.end(), 0);
    auto t0 = std::chrono::steady_clock::now();
    IStorage* root = nullptr;
    IStream* s = nullptr;
    ULONG n = 0;
    bool ok = SUCCEEDED(StgCreateDocfile(wcfb.c_str(), STGM_CREATE | kRW, 0, &root)) &&
              SUCCEEDED(root->CreateStream(u"Contents", kRW, 0, 0, &s)) &&
              SUCCEEDED(s->Write(data.data(), static_cast<ULONG>(data.size()), &n));
    if (s) s->Release();
    auto t1 = std::chrono::steady_clock::now();
    ok = ok && SUCCEEDED(root->Commit(STGC_DEFAULT));
    if (root) root->Release();
    auto t2 = std::chrono::steady_clock::now();
    root = nullptr;
    s = nullptr;
    ok = ok && SUCCEEDED(StgOpenStorage(wcfb.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root)) &&
         SUCCEEDED(root->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s)) &&
         SUCCEEDED(s->Read(back.data(), static_cast<ULONG>(back.size()), &n)) && n == back.size();
    if (s) s->Release();
    if (root) root->Release();
    auto t3 = std::chrono::steady_clock::now();
    write.push_back(MsBetween(t0, t1));
    commit.push_back(MsBetween(t1, t2));
    read.push_back(MsBetween(t2, t3));
    compound.push_back(MsBetween(t0, t3));
    if (!ok || std::memcmp(back.data(), data.data(), data.size()) != 0) {
      state.SkipWithError("the compound file failed or read other bytes");
      break;
    }
    std::fill(back.begin(), back.end(), 0);
    t0 = std::chrono::steady_clock::now();
    ok = PlainCarefulRoundTrip(data, plain, back);
    careful.push_back(MsBetween(t0, std::chrono::steady_clock::now()));
    if (!ok || std::memcmp(back.data(), data.data(), data.size()) != 0) {
      state.SkipWithError("the plain file failed or read other bytes");
      break;
    }
  }
  state.counters["compound_ms"] = MedianOf(compound);
  state.counters["write_ms"] = MedianOf(write);
  state.counters["commit_ms"] = MedianOf(commit);
  state.counters["read_ms"] = MedianOf(read);
  state.counters["plain_ms"] = MedianOf(careful);
  state.counters["ratio"] = MedianOf(careful) > 0 ? MedianOf(compound) / MedianOf(careful) : 0;
  fs::remove(cfb);
  fs::remove(plain);
}
BENCHMARK(BM_CommitOneStreamVsPlain)->Iterations(31)->Unit(benchmark::kMillisecond);

// A notebook of 100 worksheets in 10 sections whose contents streams add up
// to the given size.
std::string MakeNotebook(size_t megabytes) {
  std::string path = BenchDir() + "/nb" + std::to_string(megabytes) + ".knb";
  if (fs::exists(path)) return path;  // made earlier in this run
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

// Opens a notebook file transacted and reads its root streams into `doc`;
// null when the file does not open.
IStorage* OpenNotebookRoot(const std::string& path, KNotebookDoc& doc) {
  IStorage* root = nullptr;
  if (FAILED(StgOpenStorage(Widen(path).c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &root))) return nullptr;
  doc.ReadRootStreams(root);
  return root;
}

void BM_OpenNotebook(benchmark::State& state) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  const std::string path = MakeNotebook(static_cast<size_t>(state.range(0)));
  size_t entries = 0;
  for (auto _ : state) {
    KNotebookDoc doc;
    IStorage* root = OpenNotebookRoot(path, doc);
    if (!root) {
      state.SkipWithError("open failed");
      break;
    }
    entries = 0;
    for (const auto& e : doc.m_directory) {
      benchmark::DoNotOptimize(e->m_strName.data());
      ++entries;
    }
    doc.SetRootStorage(nullptr);
    root->Release();
  }
  // The root, 10 sections and 100 worksheets.
  if (entries != 111) state.SkipWithError("the directory read back is not the one written");
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1048576.0;
}
BENCHMARK(BM_OpenNotebook)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

// Saving the root streams of an open notebook: one commit of the root, which
// writes the file anew once (the counter "commits" counts them).
class CountingCommits : public storage_test::ForwardingStorage {
 public:
  using ForwardingStorage::ForwardingStorage;
  HRESULT Commit(DWORD flags) override {
    ++commits;
    return ForwardingStorage::Commit(flags);
  }
  int commits = 0;
};

void BM_SaveNotebookRoot(benchmark::State& state) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  const std::string path = MakeNotebook(static_cast<size_t>(state.range(0)));
  int commits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    KNotebookDoc doc;
    IStorage* root = OpenNotebookRoot(path, doc);
    if (!root) {
      state.SkipWithError("open failed");
      break;
    }
    auto* counting = new CountingCommits(root);
    state.ResumeTiming();
    try {
      doc.WriteRootStreams(counting);
    } catch (...) {
      state.SkipWithError("save failed");
    }
    state.PauseTiming();
    commits = counting->commits;
    counting->Release();
    doc.SetRootStorage(nullptr);
    root->Release();
    state.ResumeTiming();
  }
  state.counters["commits"] = commits;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1048576.0;
}
BENCHMARK(BM_SaveNotebookRoot)->Arg(1)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(BenchDir(), ignored);
  return 0;
}
