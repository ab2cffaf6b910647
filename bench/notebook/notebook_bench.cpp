// The notebook document: opening big notebooks and saving after a small
// change.
//
// BM_OpenAndListTree opens a notebook of 1,000 items in 100 sections and
// lists its tree (every entry's name, kind, level and flags), then does the
// same with a notebook of 10 items in one section. The time reported is the
// big notebook's; the counter "ratio" is the big one's median time over the
// small one's (the aim is at most 2: only the directory is read), and
// "ratio_cpu" the same for the thread's processor time, which other work on
// a busy machine disturbs less.
//
// BM_SaveAfterSmallChange opens a notebook holding 200 MB of item streams
// (200 items of 1 MB and one small item), changes the small item and saves
// with File/Save; then writes the same 200 MB as one plain file that is
// forced to the disk (fsync) before it takes its name. The time reported is
// the save's; "ratio" is the save's time over the plain write's (the aim is
// at most 1.5).
//
// The files go to a folder of their own under $TMPDIR (else /tmp), removed
// at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "platform/storage/afxarchive.h"
#include "platform/storage/afxfile.h"
#include "tests/notebook/contents_item.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKind = NBE_REPORT;

const std::string& BenchDir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vennora_bench_notebook.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
      std::perror("bench_notebook: cannot make a folder under $TMPDIR");
      std::exit(1);
    }
    return std::string(name.data());
  }();
  return dir;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void WriteBytes(IStorage* stg, const char* name, const std::string& bytes) {
  COleStreamFile file;
  if (!file.CreateStream(stg, name)) std::abort();
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Close();
}

// An item that keeps its bytes in KNBContents.
using BlobItem = notebook_test::ContentsItem;

KItem* OpenBlob(KNotebookDoc* doc, const char* name, BOOL, BOOL) {
  auto* item = new BlobItem(doc, kKind, 11, 11);
  item->SetName(name);
  item->OpenStorage();
  return item;
}

// A notebook of `sections` sections of `perSection` items, each holding
// `itemBytes` bytes; one more item "Small" of 100 bytes in the first section.
void MakeNotebook(const std::string& path, int sections, int perSection, size_t itemBytes) {
  fs::remove(path);
  KNotebookDoc doc;
  if (!doc.OnNewDocument()) std::abort();
  const std::string bytes(itemBytes, 'x');
  KNBVersionInfo version(9, 9, 11, 11);
  auto addItem = [&](KNBDirectoryEntry* section, const std::string& name, const std::string& contents) {
    KNBDirectoryEntry* entry = doc.NewEntry(kKind, name, &doc, section);
    entry->m_strStorageName = name + "KNB";
    entry->InsertIntoDirectory(FALSE);
    IStorage* stg = doc.CreateItemStorage(entry->m_strStorageName);
    doc.WriteStream(stg, KNotebookDoc::kVersionStream, nullptr, &version);
    WriteBytes(stg, "KNBContents", contents);
    stg->Commit(STGC_DEFAULT);
    stg->Release();
  };
  for (int s = 0; s < sections; ++s) {
    KNBDirectoryEntry* section = doc.NewSection(nullptr);
    if (s == 0) addItem(section, "Small", std::string(100, 's'));
    for (int i = 0; i < perSection; ++i) addItem(section, "Item " + std::to_string(s) + "." + std::to_string(i), bytes);
  }
  if (!doc.SaveAs(path.c_str())) std::abort();
}

// Opens the notebook and lists its tree; the number of entries listed. Kept
// out of line so that a profiler can take each call apart
// (valgrind --tool=callgrind --toggle-collect='*OpenAndList*' --dump-after=...).
[[gnu::noinline]] size_t OpenAndList(const std::string& path) {
  KNotebookDoc doc;
  if (!doc.OnOpenDocument(path.c_str())) std::abort();
  size_t listed = 0;
  std::string line;
  for (const auto& e : doc.m_directory) {
    line.assign(e->m_nLevel * 2u, ' ');
    line += e->m_strName;
    line += e->IsSection() ? " (section)" : "";
    benchmark::DoNotOptimize(line.data());
    benchmark::DoNotOptimize(e->m_wFlags);
    ++listed;
  }
  return listed;
}

void BM_OpenAndListTree(benchmark::State& state) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  const std::string big = BenchDir() + "/big-tree.KNB", small = BenchDir() + "/small-tree.KNB";
  MakeNotebook(big, 100, 10, 1000);
  MakeNotebook(small, 1, 9, 1000);  // with "Small": 10 items
  std::vector<double> bigTimes, smallTimes, bigCpu, smallCpu;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = ThreadSeconds();
    size_t bigCount = OpenAndList(big);
    bigCpu.push_back(ThreadSeconds() - c0);
    double b = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    c0 = ThreadSeconds();
    size_t smallCount = OpenAndList(small);
    smallCpu.push_back(ThreadSeconds() - c0);
    smallTimes.push_back(Seconds(t0));
    if (bigCount != 1 + 100 + 1001 || smallCount != 1 + 1 + 10) state.SkipWithError("wrong tree");
    bigTimes.push_back(b);
    state.SetIterationTime(b);
  }
  state.counters["ratio"] = Median(bigTimes) / Median(smallTimes);
  state.counters["ratio_cpu"] = Median(bigCpu) / Median(smallCpu);
  state.counters["big_ms"] = 1000 * Median(bigTimes);
  state.counters["small_ms"] = 1000 * Median(smallTimes);
}
BENCHMARK(BM_OpenAndListTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// Writes the bytes as one plain file forced to the disk before it takes its
// name, as a careful save does.
void PlainWrite(const std::string& path, const std::string& block, size_t total) {
  const std::string temporary = path + ".new";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < total; done += block.size())
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
  if (fsync(fd) != 0 || close(fd) != 0) std::abort();
  if (std::rename(temporary.c_str(), path.c_str()) != 0) std::abort();
}

void BM_SaveAfterSmallChange(benchmark::State& state) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KNotebookDoc::RegisterItemFactory(kKind, OpenBlob);
  const std::string path = BenchDir() + "/big-items.KNB", plain = BenchDir() + "/plain.bin";
  constexpr size_t kItem = 1 << 20;
  MakeNotebook(path, 20, 10, kItem);  // 200 items of 1 MB
  const std::string block(kItem, 'p');
  double saveTime = 0, plainTime = 0;
  int round = 0;
  for (auto _ : state) {
    KNotebookDoc doc;
    if (!doc.OnOpenDocument(path.c_str())) std::abort();
    doc.SetPathName(path.c_str(), FALSE);
    KItem* item = nullptr;
    if (doc.OpenEntry(doc.FindEntry("Small"), &item, FALSE) != 1 || !item) std::abort();
    auto* blob = static_cast<BlobItem*>(item);
    blob->text = "changed " + std::to_string(++round);
    blob->modified = TRUE;
    auto t0 = std::chrono::steady_clock::now();
    if (!doc.OnFileSave()) state.SkipWithError("save failed");
    double s = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    PlainWrite(plain, block, 200 * kItem);
    double p = Seconds(t0);
    saveTime += s;
    plainTime += p;
    state.SetIterationTime(s);
  }
  state.counters["ratio"] = saveTime / plainTime;
  state.counters["plain_ms"] = 1000 * plainTime / static_cast<double>(state.iterations());
  KNotebookDoc::RegisterItemFactory(kKind, nullptr);
}
BENCHMARK(BM_SaveAfterSmallChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!std::getenv("KEEP_BENCH_FILES")) fs::remove_all(BenchDir());
  return 0;
}
