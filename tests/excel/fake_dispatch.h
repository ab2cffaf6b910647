// A scriptable IDispatch that records every invocation: member id, kind,
// the arguments in declaration order (by-reference VARIANTs read through)
// and whether they came by reference; its answers come from a function.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/oleaut/dispatch.h"

struct RecordedCall {
  DISPID id;
  WORD flags;
  std::vector<VARTYPE> passed;  // the types as passed (VT_BYREF|VT_VARIANT for a VARIANT)
  std::vector<VARIANT> args;    // copies of the values, declaration order
  bool named = false;           // a property put's value
  ~RecordedCall() {
    for (VARIANT& v : args)
      if (v.vt != VT_DISPATCH) VariantClear(&v);
  }
  RecordedCall(DISPID i, WORD f) : id(i), flags(f) {}
  RecordedCall(const RecordedCall& o) : id(o.id), flags(o.flags), passed(o.passed), named(o.named) {
    for (const VARIANT& v : o.args) {
      VARIANT c;
      VariantInit(&c);
      if (v.vt == VT_DISPATCH) c.vt = VT_DISPATCH;
      else VariantCopy(&c, &v);
      args.push_back(c);
    }
  }
  std::string Text(size_t i) const { return args[i].vt == VT_BSTR ? platform::BstrToUtf8(args[i].bstrVal) : "?"; }
};

class FakeDispatch : public IDispatch {
 public:
  // Answers a call: fill result, or return a failure (DISP_E_EXCEPTION gets
  // an EXCEPINFO saying "refused").
  using Answer = std::function<HRESULT(const RecordedCall& call, VARIANT* result)>;

  explicit FakeDispatch(std::vector<RecordedCall>* log, Answer answer = {}) : log_(log), answer_(std::move(answer)) {}
  void SetAnswer(Answer answer) { answer_ = std::move(answer); }
  ULONG refs() const { return refs_; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }  // lives on the test's stack
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT*) override {
    RecordedCall call(id, flags);
    call.named = params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
    for (UINT i = params->cArgs; i-- > 0;) {
      const VARIANT& a = params->rgvarg[i];
      call.passed.push_back(a.vt);
      VARIANT copy;
      VariantInit(&copy);
      VariantCopyInd(&copy, &a);
      // Objects are recorded by type alone, so the log holds no references.
      if (copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) {
        VariantClear(&copy);
        copy.vt = VT_DISPATCH;
      }
      call.args.push_back(copy);
    }
    if (log_) log_->push_back(call);
    if (result) VariantInit(result);
    const HRESULT hr = answer_ ? answer_(call, result) : S_OK;
    if (hr == DISP_E_EXCEPTION && excep) {
      *excep = EXCEPINFO{};
      excep->scode = E_FAIL;
      excep->bstrDescription = platform::Utf8ToBstr("refused");
    }
    return hr;
  }

 private:
  std::vector<RecordedCall>* log_;
  Answer answer_;
  ULONG refs_ = 1;
};
