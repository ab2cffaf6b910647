// Reads the input as a worksheet's contents stream into a new worksheet, and
// writes back whatever was read.
#include <cstddef>
#include <cstdint>

#include "engines/grid/grid.h"
#include "engines/wkscontent/wkscontent.h"
#include "platform/storage/objidl.h"

// Copies the input into a KNBContents stream of an in-memory storage, rewinds it and has the
// worksheet reader fill a new sheet from it. Only a sheet read with WKS_OK is written out again,
// to a second stream of the same storage, so a refused input ends after the read. The grid is
// started once per process and shared by all runs; sheet and storage are made anew each time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = GridStart(nullptr);
  (void)started;
  IStorage* root = nullptr;
  if (FAILED(vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root))) return 0;
  GRIDDATA sheet = GridCreateData();
  IStream* s = nullptr;
  if (sheet && SUCCEEDED(root->CreateStream(u"KNBContents", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s))) {
    ULONG n = 0;
    s->Write(data, static_cast<ULONG>(size), &n);
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (WksReadContents(nullptr, nullptr, sheet, 0, 0, "Data", root, s, "", 5, 0) == WKS_OK) {
      IStream* out = nullptr;
      if (SUCCEEDED(root->CreateStream(u"Out", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &out))) {
        WksWriteContents(nullptr, nullptr, sheet, 0, 0, 0, 0, "Data", root, out, 0, "", 5, 0);
        out->Release();
      }
    }
    s->Release();
  }
  if (sheet) GridReleaseData(sheet, nullptr);
  root->Release();
  return 0;
}
