// A save killed at a random moment leaves a notebook that opens and holds
// either the content before the save or after it, never a mix; the backup
// file likewise. A child process saves, the test kills it with SIGKILL.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "notebook_test_util.h"
#include "platform/core/uidriver.h"

namespace {

using namespace notebook_test;
namespace fs = std::filesystem;

constexpr size_t kItemSize = 2 << 20;

// Each generation's bytes: a shared pattern with the generation number
// stamped all through it.
std::string Generation(int g) {
  static const std::string base = Pattern(kItemSize, 100);
  std::string out = base;
  for (size_t i = 0; i < out.size(); i += 4096) out[i] = static_cast<char>(g);
  return out;
}

// Rewrites the item's contents and names for generation g.
void WriteGeneration(KNotebookDoc& doc, int g) {
  KNBDirectoryEntry* item = nullptr;
  for (const auto& e : doc.m_directory)
    if (e->m_nType == NBE_WORKSHEET) item = e.get();
  IStorage* stg = nullptr;
  if (item) {
    doc.RenameEntry(item, "Gen " + std::to_string(g));
    stg = doc.OpenItemStorage(item->m_strName);
  } else {
    item = new KNBDirectoryEntry(NBE_WORKSHEET, "Gen 0", &doc, doc.NewSection("Section"));
    item->m_strStorageName = "DataKNB";
    item->InsertIntoDirectory(FALSE);
    stg = doc.CreateItemStorage(item->m_strStorageName);
  }
  ASSERT_TRUE(stg);
  WriteStream(stg, "KNBContents", Generation(g), STGM_CREATE);
  stg->Commit(STGC_DEFAULT);
  stg->Release();
  doc.NewSection(("After " + std::to_string(g)).c_str());
}

// The generation a notebook holds, or -1 when it does not open or its parts
// disagree.
int ReadGeneration(const std::string& path) {
  KNotebookDoc doc;
  if (!doc.OnOpenDocument(path.c_str())) return -1;
  for (const auto& e : doc.m_directory) {
    if (e->m_nType != NBE_WORKSHEET) continue;
    int g = std::stoi(e->m_strName.substr(4));
    IStorage* stg = doc.OpenItemStorage(e->m_strName);
    if (!stg) return -1;
    std::string bytes = ReadStream(stg, "KNBContents");
    stg->Release();
    bool consistent = bytes == Generation(g) && doc.FindEntry("After " + std::to_string(g));
    return consistent ? g : -1;
  }
  return -1;
}

TEST(CrashSafety, KilledSavesLeaveTheOldOrTheNewNotebook) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  const std::string path = TempDir() + "/crash.KNB", backup = TempDir() + "/crash.BAK";
  fs::remove(path);
  fs::remove(backup);
  {
    KNotebookDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    WriteGeneration(doc, 0);
    ASSERT_TRUE(doc.SaveAs(path.c_str()));
  }
  auto saveOnce = [&](int g) {
    KNotebookDoc doc;
    doc.m_bBackupFiles = TRUE;
    if (!doc.OnOpenDocument(path.c_str())) return false;
    doc.SetPathName(path.c_str(), FALSE);
    WriteGeneration(doc, g);
    return doc.OnFileSave() != FALSE;
  };
  // One whole save in a child process gives the window the kills are
  // spread over.
  auto started = std::chrono::steady_clock::now();
  pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) _exit(saveOnce(1) ? 0 : 1);
  int firstStatus = 0;
  waitpid(first, &firstStatus, 0);
  ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0);
  auto window = std::chrono::steady_clock::now() - started;
  int current = 1;
  ASSERT_EQ(ReadGeneration(path), 1);

  std::mt19937 random(1234);
  fs::file_time_type backupTime{};
  int finished = 0;
  for (int round = 0; round < 50; ++round) {
    std::uniform_int_distribution<long> at(0, 11 * std::chrono::duration_cast<std::chrono::microseconds>(window).count() / 10);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(saveOnce(current + 1) ? 0 : 1);
    std::this_thread::sleep_for(std::chrono::microseconds(at(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) ++finished;
    int found = ReadGeneration(path);
    ASSERT_TRUE(found == current || found == current + 1) << "round " << round << ": generation " << found;
    current = found;
    // The backup is read again only when a save has replaced it.
    if (fs::exists(backup) && fs::last_write_time(backup) != backupTime) {
      backupTime = fs::last_write_time(backup);
      int held = ReadGeneration(backup);
      EXPECT_GE(held, 0) << "round " << round << ": the backup does not open whole";
    }
  }
  // Some saves ran to the end, some were cut short.
  EXPECT_LT(finished, 50);
  std::printf("save window %lld ms, %d of 50 saves finished\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(window).count()), finished);
}

}  // namespace
