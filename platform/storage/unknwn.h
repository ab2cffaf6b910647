// The root COM interface and the task allocator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/windef.h"

extern const IID IID_IUnknown;

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

using LPUNKNOWN = IUnknown*;

namespace platform {

// Reference counting and QueryInterface for a class that implements the
// interface I: it answers IID_IUnknown and each of Ids with I, starts with one
// reference and deletes itself when the last one is released.
template <class I, const IID&... Ids>
class ComObject : public I {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || ((riid == Ids) || ...)) {
      *ppv = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

 private:
  ULONG refs_ = 1;
};

}  // namespace platform

void* CoTaskMemAlloc(SIZE_T cb);
void* CoTaskMemRealloc(void* pv, SIZE_T cb);
void CoTaskMemFree(void* pv);
