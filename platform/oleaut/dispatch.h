// IDispatch and IEnumVARIANT: calling automation objects by name and by
// dispatch id, and walking collections.
//
// Arguments arrive in DISPPARAMS in reverse order (the last argument first),
// named arguments at the front of rgvarg with their ids in
// rgdispidNamedArgs. A property put names its value DISPID_PROPERTYPUT. A
// member that fails with a described error returns DISP_E_EXCEPTION and fills
// the EXCEPINFO.
//
// platform::DispatchObject is a base that turns a table of members into a
// working IDispatch: names found without regard to case, positional and named
// arguments put in declaration order, missing optional arguments passed as
// VT_ERROR / DISP_E_PARAMNOTFOUND, by-reference arguments left as the caller
// passed them, and a C++ function per member.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/oleaut/oleauto.h"
#include "platform/oleaut/safearray.h"

extern const IID IID_IDispatch;
extern const IID IID_IEnumVARIANT;
extern const IID IID_NULL;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;

constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000F);

struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* argErr) = 0;
};

// Next gives up to celt elements and S_FALSE when it gave fewer (also for 0
// left); Skip moves on and gives S_FALSE when fewer than celt were left;
// Reset goes back to the start; Clone gives an enumerator at the same place
// that moves on its own.
struct IEnumVARIANT : IUnknown {
  virtual HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumVARIANT** out) = 0;
};

// Frees the strings of an EXCEPINFO and zeroes it.
void ClearExcepInfo(EXCEPINFO* excep);
// VariantCopy that reads through one VT_BYREF level.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);

namespace platform {

// Automation failures raised by a member function of a DispatchObject.
struct DispatchError {
  HRESULT hr = DISP_E_EXCEPTION;  // DISP_E_EXCEPTION: code and text below
  WORD code = 0xFFFF;
  std::string description;
  SCODE scode = 0;
};

// The caller's arguments in declaration order: a view over pointers that
// live for the length of the call.
class DispatchArgs {
 public:
  DispatchArgs() = default;
  DispatchArgs(VARIANT** data, size_t size) : data_(data), size_(size) {}
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  VARIANT* operator[](size_t i) const { return data_[i]; }
  VARIANT* const* begin() const { return data_; }
  VARIANT* const* end() const { return data_ + size_; }

 private:
  VARIANT** data_ = nullptr;
  size_t size_ = 0;
};

// The arguments a member function receives, in declaration order. args[i]
// is the caller's VARIANT (possibly VT_BYREF, possibly VT_ERROR /
// DISP_E_PARAMNOTFOUND when left out); for a property put the new value is
// value.
struct DispatchCall {
  DispatchArgs args;
  VARIANT* value = nullptr;
  WORD flags = 0;
  bool Missing(size_t i) const;
  // Readers: the argument (through a reference), or def when missing. A
  // value that does not convert raises DispatchError with the conversion's
  // status.
  LONG Long(size_t i, LONG def = 0) const;
  double Double(size_t i, double def = 0) const;
  // A Boolean argument: a number counts as true when it is not zero, a
  // text when it says True (or a non-zero number).
  bool Bool(size_t i, bool def = false) const;
  std::string Text(size_t i, const std::string& def = {}) const;
  // The caller's variable behind a by-reference argument, or the argument.
  VARIANT* Ref(size_t i) const;
};

enum class MemberKind { Method, Property, ReadOnly };

struct DispatchMember {
  std::string name;
  DISPID id;
  MemberKind kind;
  std::vector<std::string> argNames;  // all arguments, for named calls
  size_t required = 0;                // how many leading arguments are needed
  // Get and method calls fill result (may be left VT_EMPTY); a put reads
  // call.value. Throw DispatchError to fail.
  std::function<void(DispatchCall& call, VARIANT* result)> fn;
};

// IDispatch from a member table. Derived classes call Members() once in their
// constructor. A call by dispatch id finds its member through an index (no
// search), keeps its argument pointers on the stack and, for a call without
// arguments into an empty result, builds the result in place: nothing is
// allocated on the way to the member function.
class DispatchObject : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override;
  // The members as declared (checked against the type library).
  const std::vector<DispatchMember>& MemberTable() const { return members_; }

 protected:
  DispatchObject();
  ~DispatchObject() override = default;
  void Members(std::vector<DispatchMember> members);
  const DispatchMember* Find(DISPID id) const;
  // The source written into EXCEPINFO.
  std::string source_ = "Vennora";

 private:
  HRESULT Fail(const DispatchError& e, EXCEPINFO* excep) const;
  HRESULT InvokeWithArguments(const DispatchMember* m, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excep, UINT* argErr);
  static constexpr size_t kDirectIds = 32;
  static constexpr uint8_t kNoMember = 0xFF;
  struct IdSlot {
    DISPID id;
    uint32_t index;  // into members_
  };
  std::vector<DispatchMember> members_;
  std::vector<IdSlot> order_;  // by id, for the lookup
  // The member of each id below kDirectIds (the usual property ids), as a
  // position in members_, kNoMember for none or one too far down the table.
  uint8_t direct_[kDirectIds];
  ULONG refs_ = 1;
};

// An IEnumVARIANT over a snapshot of values (the enumerator keeps copies).
// Clones share the values and keep their own position.
HRESULT CreateVariantEnumerator(const std::vector<VARIANT>& values, IEnumVARIANT** out);

// Small VARIANT makers; the text maker allocates a BSTR.
VARIANT MakeLong(LONG v);
VARIANT MakeDouble(double v);
VARIANT MakeBool(bool v);
VARIANT MakeText(std::string_view utf8);
VARIANT MakeMissing();
// A new reference to the object (AddRef).
VARIANT MakeDispatch(IDispatch* d);

}  // namespace platform
