// Opens the input as a compound file and reads every storage and stream in it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/storage/objidl.h"

namespace {

void Walk(IStorage* stg, int depth) {
  if (depth > 32) return;
  IEnumSTATSTG* e = nullptr;
  if (FAILED(stg->EnumElements(0, nullptr, 0, &e))) return;
  STATSTG st;
  ULONG got = 0;
  std::vector<uint8_t> buf(65536);
  while (e->Next(1, &st, &got) == S_OK && got == 1) {
    if (st.type == STGTY_STORAGE) {
      IStorage* sub = nullptr;
      if (SUCCEEDED(stg->OpenStorage(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub))) {
        Walk(sub, depth + 1);
        sub->Release();
      }
    } else {
      IStream* s = nullptr;
      if (SUCCEEDED(stg->OpenStream(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) {
        ULONG n = 0;
        uint64_t total = 0;
        while (SUCCEEDED(s->Read(buf.data(), static_cast<ULONG>(buf.size()), &n)) && n > 0 && total < (64u << 20))
          total += n;
        s->Release();
      }
    }
    CoTaskMemFree(st.pwcsName);
  }
  e->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IStorage* root = nullptr;
  if (SUCCEEDED(vennora::storage::OpenStorageOnMemory(data, size, &root))) {
    Walk(root, 0);
    root->Release();
  }
  return 0;
}
