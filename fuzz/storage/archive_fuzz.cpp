// Reads archive strings and numbers from the input as one stream.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/storage/afxarchive.h"
#include "platform/storage/afxfile.h"
#include "platform/storage/objidl.h"

// Puts the input into a stream of an in-memory storage and pulls up to 64 pairs of a string and a
// WORD out of it through a loading archive. A CException, as when the data runs out, ends the loop
// early and is an accepted outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IStorage* root = nullptr;
  if (FAILED(vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root))) return 0;
  IStream* s = nullptr;
  if (SUCCEEDED(root->CreateStream(u"S", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s))) {
    ULONG n = 0;
    s->Write(data, static_cast<ULONG>(size), &n);
    LARGE_INTEGER zero{};
    // Writing left the position at the end, so loading would otherwise find no data.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    COleStreamFile file(s);
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    try {
      for (int i = 0; i < 64; ++i) {
        std::string text;
        WORD w;
        ar >> text >> w;
      }
    } catch (const CException&) {
    }
  }
  root->Release();
  return 0;
}
