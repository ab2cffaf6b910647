// A storage that hands every call to another one; tests and benchmarks derive
// from it to fail or count chosen calls. It holds a reference to the other
// storage and counts its own references.
#pragma once

#include "platform/storage/objidl.h"

namespace storage_test {

class ForwardingStorage : public IStorage {
 public:
  explicit ForwardingStorage(IStorage* inner) : inner_(inner) { inner_->AddRef(); }
  ForwardingStorage(const ForwardingStorage&) = delete;
  ForwardingStorage& operator=(const ForwardingStorage&) = delete;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStream** out) override {
    return inner_->CreateStream(name, mode, r1, r2, out);
  }
  HRESULT OpenStream(LPCOLESTR name, void* r1, DWORD mode, DWORD r2, IStream** out) override {
    return inner_->OpenStream(name, r1, mode, r2, out);
  }
  HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStorage** out) override {
    return inner_->CreateStorage(name, mode, r1, r2, out);
  }
  HRESULT OpenStorage(LPCOLESTR name, IStorage* p, DWORD mode, SNB x, DWORD r, IStorage** out) override {
    return inner_->OpenStorage(name, p, mode, x, r, out);
  }
  HRESULT CopyTo(DWORD n, const IID* ids, SNB x, IStorage* to) override { return inner_->CopyTo(n, ids, x, to); }
  HRESULT MoveElementTo(LPCOLESTR name, IStorage* to, LPCOLESTR newName, DWORD flags) override {
    return inner_->MoveElementTo(name, to, newName, flags);
  }
  HRESULT Commit(DWORD flags) override { return inner_->Commit(flags); }
  HRESULT Revert() override { return inner_->Revert(); }
  HRESULT EnumElements(DWORD r1, void* r2, DWORD r3, IEnumSTATSTG** out) override {
    return inner_->EnumElements(r1, r2, r3, out);
  }
  HRESULT DestroyElement(LPCOLESTR name) override { return inner_->DestroyElement(name); }
  HRESULT RenameElement(LPCOLESTR from, LPCOLESTR to) override { return inner_->RenameElement(from, to); }
  HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* c, const FILETIME* a, const FILETIME* m) override {
    return inner_->SetElementTimes(name, c, a, m);
  }
  HRESULT SetClass(REFCLSID id) override { return inner_->SetClass(id); }
  HRESULT SetStateBits(DWORD bits, DWORD mask) override { return inner_->SetStateBits(bits, mask); }
  HRESULT Stat(STATSTG* st, DWORD flags) override { return inner_->Stat(st, flags); }

 protected:
  ~ForwardingStorage() override { inner_->Release(); }

 private:
  IStorage* inner_;
  ULONG refs_ = 1;
};

// A root storage whose sub-storages take no new stream, as on a full disk.
class FullDiskRoot : public ForwardingStorage {
 public:
  using ForwardingStorage::ForwardingStorage;
  HRESULT OpenStorage(LPCOLESTR name, IStorage* p, DWORD mode, SNB x, DWORD r, IStorage** out) override {
    return Full(ForwardingStorage::OpenStorage(name, p, mode, x, r, out), out);
  }
  HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStorage** out) override {
    return Full(ForwardingStorage::CreateStorage(name, mode, r1, r2, out), out);
  }

 private:
  static HRESULT Full(HRESULT hr, IStorage** out) {
    if (FAILED(hr)) return hr;
    IStorage* inner = *out;
    *out = new FullSubStorage(inner);  // holds its own reference to inner
    inner->Release();
    return S_OK;
  }

  struct FullSubStorage : ForwardingStorage {
    using ForwardingStorage::ForwardingStorage;
    HRESULT CreateStream(LPCOLESTR, DWORD, DWORD, DWORD, IStream** out) override {
      *out = nullptr;
      return STG_E_MEDIUMFULL;
    }
  };
};

// Puts a storage in a document's place as its root storage for the length of
// a scope, and the document's own back afterwards. The document holds its own
// reference to the storage put in; a new one passed in is released here.
template <typename Document>
class ScopedRootStorage {
 public:
  ScopedRootStorage(Document& document, IStorage* storage) : document_(document), own_(document.GetRootStorage()) {
    if (own_) own_->AddRef();
    document_.SetRootStorage(storage);
    storage->Release();
  }
  ~ScopedRootStorage() {
    document_.SetRootStorage(own_);
    if (own_) own_->Release();
  }
  ScopedRootStorage(const ScopedRootStorage&) = delete;
  ScopedRootStorage& operator=(const ScopedRootStorage&) = delete;

 private:
  Document& document_;
  IStorage* own_;
};

}  // namespace storage_test
