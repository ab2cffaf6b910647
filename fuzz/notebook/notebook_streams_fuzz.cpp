// Reads the root streams of a notebook made from the input. The input is a
// sequence of records: one byte naming the stream (its value modulo the
// number of names), a little-endian 16-bit length, the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "notebook/KNotebookDoc.h"
#include "platform/core/afxexcept.h"
#include "platform/core/uidriver.h"
#include "platform/storage/objidl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::ScriptedUiDriver ui;
  static platform::ScopedUiDriver scoped(ui);
  ui.Clear();
  static const char16_t* const kNames[] = {u"KNBVersion",      u"KNBNotebookInfo", u"KNBDirectory",
                                           u"KNBSummaryInformation", u"\005SummaryInformation", u"Version",
                                           u"NotebookInfo",    u"Directory",       u"SummaryInformation"};
  constexpr size_t kCount = sizeof kNames / sizeof kNames[0];
  IStorage* root = nullptr;
  if (FAILED(vennora::storage::CreateStorageInMemory(STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root))) return 0;
  size_t at = 0;
  while (at + 3 <= size) {
    const char16_t* name = kNames[data[at] % kCount];
    size_t len = data[at + 1] | (data[at + 2] << 8);
    at += 3;
    if (len > size - at) len = size - at;
    IStream* s = nullptr;
    if (SUCCEEDED(root->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s))) {
      ULONG n = 0;
      s->Write(data + at, static_cast<ULONG>(len), &n);
      s->Release();
    }
    at += len;
  }
  try {
    KNotebookDoc doc;
    doc.ReadRootStreams(root);
    for (const auto& e : doc.m_directory) e->GetSummaryInfo();
    // The document's own load: version check, format, password check.
    KNotebookDoc loaded;
    loaded.m_passwordPrompt = [](std::string& typed) {
      typed = "x";
      return FALSE;
    };
    loaded.SetRootStorage(root);
    loaded.LoadFromStorage();
    for (const auto& e : loaded.m_directory) e->GetSummaryInfo();
  } catch (const CException&) {
  }
  root->Release();
  return 0;
}
