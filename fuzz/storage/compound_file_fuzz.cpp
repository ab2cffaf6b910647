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

// Copies a storage into a scratch storage kept for the run (never written
// to its file), as pasting an item into another notebook does.
void CopyAway(IStorage* stg) {
  static IStorage* scratch = [] {
    IStorage* s = nullptr;
    StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0, &s);
    return s;
  }();
  IStorage* copy = nullptr;
  if (!scratch || FAILED(scratch->CreateStorage(u"copy", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                                &copy)))
    return;
  stg->CopyTo(0, nullptr, nullptr, copy);
  copy->Release();
  scratch->DestroyElement(u"copy");
}

// Opens elements by name before anything lists the root, as a program that
// knows what it wants does (those names are found without the root's check).
void OpenByName(IStorage* root) {
  static const char16_t* const kNames[] = {u"Big", u"Mini", u"Sub", u"Tiny", u"Large", u"A", u"KNBVersion",
                                           u"KNBDirectory", u"KNBContents"};
  std::vector<uint8_t> buf(4096);
  for (const char16_t* name : kNames) {
    IStream* s = nullptr;
    if (SUCCEEDED(root->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) {
      ULONG n = 0;
      s->Read(buf.data(), static_cast<ULONG>(buf.size()), &n);
      s->Release();
    }
    IStorage* sub = nullptr;
    if (SUCCEEDED(root->OpenStorage(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub))) {
      Walk(sub, 1);
      CopyAway(sub);
      sub->Release();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IStorage* root = nullptr;
  if (SUCCEEDED(vennora::storage::OpenStorageOnMemory(data, size, &root))) {
    OpenByName(root);
    Walk(root, 0);
    root->Release();
  }
  return 0;
}
