// Helpers of the notebook tests.
#pragma once

#include <string>

#include "notebook/KNotebookDoc.h"
#include "platform/storage/afxarchive.h"
#include "platform/storage/afxfile.h"
#include "storage_test_util.h"

namespace notebook_test {

using namespace storage_test;

// Creates and opens compound files in the test folder, and writes or prints their bytes for the
// notebook tests. Both openers ask for transacted mode, so changes reach the file only once the
// storage is committed. The caller owns the storage they return.
constexpr DWORD kRootMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED;

// A new compound file in the test folder, open transacted.
inline IStorage* NewFile(const std::string& name) {
  IStorage* stg = nullptr;
  std::string path = TempDir() + "/" + name;
  EXPECT_EQ(StgCreateDocfile(W(path).c_str(), kRootMode, 0, &stg), S_OK);
  return stg;
}

inline IStorage* OpenFile(const std::string& name) {
  IStorage* stg = nullptr;
  std::string path = TempDir() + "/" + name;
  EXPECT_EQ(StgOpenStorage(W(path).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, nullptr,
                           0, &stg),
            S_OK);
  return stg;
}

// Writes a stream through an archive.
template <typename F>
void WriteArchived(IStorage* stg, const char* name, F write) {
  COleStreamFile file;
  ASSERT_TRUE(file.CreateStream(stg, name));
  CArchive ar(&file, CArchive::store);
  write(ar);
  // Close writes out what the archive still buffers, so it has to come before the stream file goes
  // away.
  ar.Close();
}

inline std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  // Each byte adds a space after itself; the last one is dropped.
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace notebook_test
