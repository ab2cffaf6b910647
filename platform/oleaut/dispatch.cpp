/*
 * Turns a table of members into a working automation object, together with the VARIANT helpers and
 * the collection enumerator such objects need. Invoke looks the id up with Find, then either calls
 * the member straight away or has InvokeWithArguments lay out the caller's arguments first. The
 * member's function reads its arguments through DispatchCall, which unwraps references and
 * converts types, and signals failure by throwing. Those exceptions are caught before Invoke
 * returns and become an HRESULT, with EXCEPINFO filled by Fail when the error is a described one.
 * Members must have filled the table before names or ids can be resolved.
 */
#include "platform/oleaut/dispatch.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Frees whatever the string fields hold, so they must be null or real BSTRs on entry; an
// uninitialised structure must not be passed. Zeroing afterwards makes a second call harmless,
// because SysFreeString ignores null.
void ClearExcepInfo(EXCEPINFO* excep) {
  if (excep == nullptr) return;
  SysFreeString(excep->bstrSource);
  SysFreeString(excep->bstrDescription);
  SysFreeString(excep->bstrHelpFile);
  *excep = EXCEPINFO{};
}

// A value without VT_BYREF is copied as it is. Otherwise the referenced value is wrapped in a
// temporary VARIANT and copied from there: VT_BYREF | VT_I4 pointing at 7 gives dest VT_I4 with 7.
// A null reference gives E_INVALIDARG and leaves dest untouched.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if ((src->vt & VT_BYREF) == 0) return VariantCopy(dest, src);
  if (src->byref == nullptr) return E_INVALIDARG;
  const VARTYPE vt = static_cast<VARTYPE>(src->vt & ~VT_BYREF);
  if (vt == VT_VARIANT) {
    const auto* inner = static_cast<const VARIANT*>(src->byref);
    if ((inner->vt & VT_BYREF) != 0) return E_INVALIDARG;  // one level only
    return VariantCopy(dest, inner);
  }
  VARIANT v;
  VariantInit(&v);
  // From here v holds a pointer or number that belongs to the referenced variable. It must not be
  // cleared on any path, or the caller's string, array or object would be released.
  v.vt = vt;
  // Arrays are tested before the switch because VT_ARRAY is combined with an element type, so the
  // combined value matches none of the cases.
  if ((vt & VT_ARRAY) != 0) {
    v.parray = *static_cast<SAFEARRAY* const*>(src->byref);
  } else {
    switch (vt) {
      // Types of equal width share a case: only the bits are moved, and vt already says how to
      // read them.
      case VT_I1: case VT_UI1: v.bVal = *static_cast<const BYTE*>(src->byref); break;
      case VT_I2: case VT_UI2: case VT_BOOL: v.iVal = *static_cast<const SHORT*>(src->byref); break;
      case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: v.lVal = *static_cast<const LONG*>(src->byref); break;
      case VT_R4: v.fltVal = *static_cast<const float*>(src->byref); break;
      case VT_I8: case VT_UI8: case VT_CY: v.llVal = *static_cast<const LONGLONG*>(src->byref); break;
      case VT_R8: case VT_DATE: v.dblVal = *static_cast<const double*>(src->byref); break;
      case VT_BSTR: v.bstrVal = *static_cast<const BSTR*>(src->byref); break;
      case VT_DISPATCH: case VT_UNKNOWN: v.punkVal = *static_cast<IUnknown* const*>(src->byref); break;
      default: return DISP_E_BADVARTYPE;
    }
  }
  // v borrows the referenced value; VariantCopy makes dest its own copy.
  return VariantCopy(dest, &v);
}

namespace platform {

namespace {

// Folds only the ASCII letters A to Z. Other bytes, including those of multi-byte UTF-8
// characters, must match exactly, and the result does not depend on the locale.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The argument as a plain value of type vt, or the conversion's failure.
HRESULT ReadAs(const VARIANT* arg, VARTYPE vt, VARIANT& out) {
  VARIANT plain;
  VariantInit(&plain);
  HRESULT hr = VariantCopyInd(&plain, arg);
  if (FAILED(hr)) return hr;
  hr = VariantChangeType(&out, &plain, 0, vt);
  VariantClear(&plain);
  return hr;
}

// Carries the bare status in hr. As long as that is not DISP_E_EXCEPTION, Fail returns it
// unchanged and leaves EXCEPINFO alone.
[[noreturn]] void ConversionFailed(HRESULT hr) {
  DispatchError e;
  e.hr = hr;
  throw e;
}

// Any other failure inside a member (a file that cannot be read, say) goes
// to the caller as a described exception with its text, never further.
DispatchError Unexpected(const std::exception& e) {
  DispatchError error;
  error.code = 0;
  error.scode = E_UNEXPECTED;
  error.description = e.what();
  return error;
}

// The argument converted to vt; a value that does not convert raises.
VARIANT Converted(const VARIANT* arg, VARTYPE vt) {
  VARIANT out;
  VariantInit(&out);
  HRESULT hr = ReadAs(arg, vt, out);
  if (FAILED(hr)) ConversionFailed(hr);
  return out;
}

}  // namespace

// An explicit Empty counts as missing, just like an argument left out, so Long(0, 5) gives 5 for
// both. The test looks through a VARIANT reference first, so a variable holding Empty is treated
// the same way.
bool DispatchCall::Missing(size_t i) const {
  if (i >= args.size() || args[i] == nullptr) return true;
  const VARIANT* v = args[i];
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal != nullptr) v = v->pvarVal;
  return v->vt == VT_EMPTY || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND);
}

// Unwraps only a reference to a VARIANT. A typed reference such as VT_BYREF | VT_I4 is returned as
// the argument itself, and the member must write through its pointer. Null means an index past the
// end or a null reference.
VARIANT* DispatchCall::Ref(size_t i) const {
  if (i >= args.size()) return nullptr;
  VARIANT* v = args[i];
  if (v != nullptr && v->vt == (VT_BYREF | VT_VARIANT)) return v->pvarVal;
  return v;
}

LONG DispatchCall::Long(size_t i, LONG def) const { return Missing(i) ? def : Converted(args[i], VT_I4).lVal; }

double DispatchCall::Double(size_t i, double def) const { return Missing(i) ? def : Converted(args[i], VT_R8).dblVal; }

bool DispatchCall::Bool(size_t i, bool def) const {
  // Compares with VARIANT_FALSE rather than VARIANT_TRUE, so any non-zero pattern counts as true.
  return Missing(i) ? def : Converted(args[i], VT_BOOL).boolVal != VARIANT_FALSE;
}

std::string DispatchCall::Text(size_t i, const std::string& def) const {
  if (Missing(i)) return def;
  VARIANT out = Converted(args[i], VT_BSTR);
  std::string text = BstrToUtf8(out.bstrVal);
  // The text has been copied into a std::string by now, so the converted BSTR can be freed.
  VariantClear(&out);
  return text;
}

// Answers for IUnknown with the same pointer as for IDispatch, which keeps the object's COM
// identity. The reference added here is the caller's to release.
HRESULT DispatchObject::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// The count starts at 1 for the creator. The new count is kept in a local because refs_ is gone
// once the object is deleted.
ULONG DispatchObject::Release() {
  const ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = 0;
  return S_OK;
}

// Matches GetTypeInfoCount, which reports 0: with no type information, no index is in range.
HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return DISP_E_BADINDEX;
}

DispatchObject::DispatchObject() { std::fill(std::begin(direct_), std::end(direct_), kNoMember); }

// Replaces the table and rebuilds both lookups from it. Both store positions in members_, so the
// table must not be changed without rebuilding them. Pointers obtained from Find earlier become
// invalid.
void DispatchObject::Members(std::vector<DispatchMember> members) {
  members_ = std::move(members);
  std::fill(std::begin(direct_), std::end(direct_), kNoMember);
  // Walks backwards so that the earliest declaration is written last and wins. If positions 2 and
  // 7 both have id 0, direct_[0] becomes 7 and then 2, agreeing with the stable sort below.
  for (size_t i = members_.size(); i-- > 0;) {
    const DISPID id = members_[i].id;
    // Positions of 255 and up do not fit beside the kNoMember marker in a byte; those members are
    // left to the sorted index.
    if (id >= 0 && static_cast<size_t>(id) < kDirectIds && i < kNoMember) direct_[id] = static_cast<uint8_t>(i);
  }
  order_.clear();
  order_.reserve(members_.size());
  for (size_t i = 0; i < members_.size(); ++i) order_.push_back({members_[i].id, static_cast<uint32_t>(i)});
  // Stable: of two members with one id, the first declared answers.
  std::stable_sort(order_.begin(), order_.end(),
                   [](const IdSlot& a, const IdSlot& b) { return a.id < b.id; });
}

// Small non-negative ids take one array read. Negative ids such as DISPID_NEWENUM (-4), ids of 32
// and up, and ids without a direct entry go through a binary search of order_. The pointer
// returned refers into members_.
const DispatchMember* DispatchObject::Find(DISPID id) const {
  if (id >= 0 && static_cast<size_t>(id) < kDirectIds && direct_[id] != kNoMember) return &members_[direct_[id]];
  auto it = std::lower_bound(order_.begin(), order_.end(), id,
                             [](const IdSlot& slot, DISPID value) { return slot.id < value; });
  if (it == order_.end() || it->id != id) return nullptr;
  return &members_[it->index];
}

// The first name is the member and the rest are its argument names. An argument's id is its
// position in argNames, which is how InvokeWithArguments reads named ids back. For a member with
// id 5 and arguments Row and Col, asking for the member and "col" gives 5 and 1.
HRESULT DispatchObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
  const std::string first = BstrToUtf8(names[0]);
  const DispatchMember* member = nullptr;
  for (const DispatchMember& m : members_) {
    if (SameName(m.name, first)) {
      member = &m;
      break;
    }
  }
  HRESULT hr = S_OK;
  ids[0] = member != nullptr ? member->id : DISPID_UNKNOWN;
  if (member == nullptr) hr = DISP_E_UNKNOWNNAME;
  // Unknown names do not stop the loop, so each slot of ids gets a value even when the call fails.
  // With an unknown member, argument names cannot be resolved and are not read.
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    if (member != nullptr) {
      const std::string name = BstrToUtf8(names[i]);
      for (size_t k = 0; k < member->argNames.size(); ++k) {
        if (SameName(member->argNames[k], name)) ids[i] = static_cast<DISPID>(k);
      }
    }
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

// Only described errors touch EXCEPINFO. Its old strings are freed first, so the caller must have
// initialised it; the new ones are the caller's to free.
HRESULT DispatchObject::Fail(const DispatchError& e, EXCEPINFO* excep) const {
  if (e.hr == DISP_E_EXCEPTION && excep != nullptr) {
    ClearExcepInfo(excep);
    excep->wCode = e.code;
    excep->scode = e.scode;
    excep->bstrSource = Utf8ToBstr(source_);
    excep->bstrDescription = Utf8ToBstr(e.description);
  }
  return e.hr;
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excep, UINT* argErr) {
  const DispatchMember* m = Find(id);
  if (m == nullptr) return DISP_E_MEMBERNOTFOUND;
  // The common read of a property without arguments into an empty result:
  // straight to the member.
  if ((params == nullptr || params->cArgs == 0) && m->argNames.empty() && result != nullptr &&
      result->vt == VT_EMPTY && (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) == 0 &&
      (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0) {
    // The call keeps its empty argument list, so a member that asks for an argument here finds it
    // missing and gets its default.
    DispatchCall call;
    call.flags = flags;
    try {
      m->fn(call, result);
    } catch (const DispatchError& e) {
      // Discards anything the member had already stored, so a failed call leaves the result Empty,
      // as it was on entry.
      VariantClear(result);
      return Fail(e, excep);
    } catch (const std::bad_alloc&) {
      VariantClear(result);
      return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
      VariantClear(result);
      return Fail(Unexpected(e), excep);
    }
    return S_OK;
  }
  return InvokeWithArguments(m, flags, params, result, excep, argErr);
}

// Everything but the plain property read: arguments put in declaration
// order, left-out ones marked, puts and results made aside.
[[gnu::noinline]] HRESULT DispatchObject::InvokeWithArguments(const DispatchMember* m, WORD flags, DISPPARAMS* params,
                                            VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (params == nullptr) params = &none;
  // These checks come before any indexing. Without the first, the unsigned subtraction that gives
  // the positional count could wrap to a huge number.
  if (params->cNamedArgs > params->cArgs || (params->cArgs > 0 && params->rgvarg == nullptr) ||
      (params->cNamedArgs > 0 && params->rgdispidNamedArgs == nullptr)) {
    return E_INVALIDARG;
  }
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  // Methods and read-only properties refuse a put as if the member did not exist.
  if (put && m->kind != MemberKind::Property) return DISP_E_MEMBERNOTFOUND;
  if (!put && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0) return E_INVALIDARG;

  // Argument pointers and the stand-ins for left-out arguments live on the
  // stack for the usual short lists.
  constexpr size_t kInline = 8;
  const size_t count = m->argNames.size();
  VARIANT* inlineArgs[kInline];
  VARIANT inlineMissing[kInline];
  std::unique_ptr<VARIANT*[]> heapArgs;
  std::unique_ptr<VARIANT[]> heapMissing;
  VARIANT** args = inlineArgs;
  VARIANT* missing = inlineMissing;
  // Longer lists move to the heap, and the unique_ptrs free them on each return path. Allocation
  // is nothrow because this part runs outside the try block.
  if (count > kInline) {
    heapArgs.reset(new (std::nothrow) VARIANT*[count]);
    heapMissing.reset(new (std::nothrow) VARIANT[count]);
    if (!heapArgs || !heapMissing) return E_OUTOFMEMORY;
    args = heapArgs.get();
    missing = heapMissing.get();
  }
  for (size_t i = 0; i < count; ++i) args[i] = nullptr;

  DispatchCall call;
  call.flags = flags;
  UINT named = params->cNamedArgs;
  UINT firstNamed = 0;
  if (put) {
    // The new value is the argument named DISPID_PROPERTYPUT.
    if (named == 0 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTOPTIONAL;
    // Named arguments come first in rgvarg, so the new value is at index 0. It is kept out of
    // args, and the loop over named arguments starts after it.
    call.value = &params->rgvarg[0];
    if (call.value->vt == (VT_BYREF | VT_VARIANT)) call.value = call.value->pvarVal;
    firstNamed = 1;
  }
  const UINT positional = params->cArgs - named;
  if (positional > count) {
    if (argErr != nullptr) *argErr = 0;
    return DISP_E_BADPARAMCOUNT;
  }
  // Positional arguments are stored last to first behind the named ones. With cArgs 3 and one
  // named argument, args[0] is rgvarg[2] and args[1] is rgvarg[1], while rgvarg[0] is the named
  // one.
  for (UINT i = 0; i < positional; ++i) args[i] = &params->rgvarg[params->cArgs - 1 - i];
  for (UINT j = firstNamed; j < named; ++j) {
    const DISPID which = params->rgdispidNamedArgs[j];
    // Rejects ids outside the declared arguments and any argument already given, by position or by
    // an earlier name. The negative test must come first, since the cast would turn a negative id
    // into a large size.
    if (which < 0 || static_cast<size_t>(which) >= count || args[which] != nullptr) {
      if (argErr != nullptr) *argErr = j;
      return DISP_E_PARAMNOTFOUND;
    }
    args[which] = &params->rgvarg[j];
  }
  for (size_t i = 0; i < count; ++i) {
    if (args[i] != nullptr) continue;
    if (i < m->required) {
      if (argErr != nullptr) *argErr = static_cast<UINT>(i);
      return DISP_E_PARAMNOTOPTIONAL;
    }
    missing[i] = MakeMissing();
    args[i] = &missing[i];
  }
  call.args = DispatchArgs(args, count);

  // Without arguments nothing the member reads can share the caller's
  // result, so an empty result is filled where it is; otherwise the result
  // is made aside and the caller's is replaced only on success.
  const bool inPlace = result != nullptr && !put && params->cArgs == 0 && result->vt == VT_EMPTY;
  VARIANT scratch{};
  VARIANT* out = inPlace ? result : &scratch;
  try {
    m->fn(call, out);
  } catch (const DispatchError& e) {
    VariantClear(out);
    return Fail(e, excep);
  } catch (const std::bad_alloc&) {
    VariantClear(out);
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    VariantClear(out);
    return Fail(Unexpected(e), excep);
  }
  if (inPlace) return S_OK;
  if (result != nullptr && !put) {
    // Frees the caller's old value before the plain structure copy below. That copy hands over
    // ownership of any string or object in scratch, which is why scratch is not cleared on this
    // path.
    VariantClear(result);
    *result = scratch;
  } else {
    // A put, or a call whose caller passed no result, still frees whatever the member produced.
    VariantClear(&scratch);
  }
  return S_OK;
}

namespace {

// Owns the copied values and is shared by an enumerator and its clones; they are cleared when the
// last of these goes away.
struct Values {
  std::vector<VARIANT> items;
  ~Values() {
    for (VARIANT& v : items) VariantClear(&v);
  }
};

// The shared values are not modified after creation, so a clone needs only its own position.
// position_ stays between 0 and the number of values.
class VariantEnumerator final : public ComObject<IEnumVARIANT, IID_IEnumVARIANT> {
 public:
  VariantEnumerator(std::shared_ptr<Values> values, size_t position)
      : values_(std::move(values)), position_(position) {}

  // With three values and celt 2, the first call gives two and S_OK, the second gives one and
  // S_FALSE. Without fetched, only a single element may be requested, since a caller could not
  // tell how many of several arrived.
  HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* fetched) override {
    if (fetched == nullptr && celt > 1) return E_INVALIDARG;
    if (fetched != nullptr) *fetched = 0;
    if (celt == 0) return S_OK;
    if (rgVar == nullptr) return E_INVALIDARG;
    // VariantCopy clears its destination first, so slots with leftover contents must be made Empty
    // beforehand. It also leaves the slots beyond the last element as valid Empty values.
    for (ULONG i = 0; i < celt; ++i) VariantInit(&rgVar[i]);
    ULONG given = 0;
    while (given < celt && position_ < values_->items.size()) {
      HRESULT hr = VariantCopy(&rgVar[given], &values_->items[position_]);
      if (FAILED(hr)) break;
      // Moves on only after a successful copy, so an element that was not delivered is still next.
      ++position_;
      ++given;
    }
    if (fetched != nullptr) *fetched = given;
    return given == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    const size_t count = values_->items.size();
    if (celt >= count - position_) {
      position_ = count;
      return S_FALSE;
    }
    position_ += celt;
    return S_OK;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT** out) override {
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) VariantEnumerator(values_, position_);
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }

 private:
  std::shared_ptr<Values> values_;
  size_t position_;
};

}  // namespace

// The copies make the enumeration independent of later changes to the source collection. Objects
// in it are shared by reference, not duplicated. If a copy fails, out stays null and the copies
// made so far are cleared with the snapshot.
HRESULT CreateVariantEnumerator(const std::vector<VARIANT>& values, IEnumVARIANT** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  auto snapshot = std::make_shared<Values>();
  snapshot->items.resize(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    VariantInit(&snapshot->items[i]);
    HRESULT hr = VariantCopy(&snapshot->items[i], &values[i]);
    if (FAILED(hr)) return hr;
  }
  *out = new VariantEnumerator(std::move(snapshot), 0);
  return S_OK;
}

VARIANT MakeLong(LONG v) {
  VARIANT r;
  VariantInit(&r);
  r.vt = VT_I4;
  r.lVal = v;
  return r;
}

VARIANT MakeDouble(double v) {
  VARIANT r;
  VariantInit(&r);
  r.vt = VT_R8;
  r.dblVal = v;
  return r;
}

// Maps to the automation constants, where true is -1 and not 1.
VARIANT MakeBool(bool v) {
  VARIANT r;
  VariantInit(&r);
  r.vt = VT_BOOL;
  r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return r;
}

// The new BSTR belongs to whoever receives the VARIANT, who must clear it or pass it on.
VARIANT MakeText(std::string_view utf8) {
  VARIANT r;
  VariantInit(&r);
  r.vt = VT_BSTR;
  r.bstrVal = Utf8ToBstr(utf8);
  return r;
}

// The same marker that DispatchCall::Missing looks for; the two must stay in step.
VARIANT MakeMissing() {
  VARIANT r;
  VariantInit(&r);
  r.vt = VT_ERROR;
  r.scode = DISP_E_PARAMNOTFOUND;
  return r;
}

// VariantClear on the result gives back the reference added here, so the caller keeps its own. A
// null object gives VT_DISPATCH holding null, which is different from Empty.
VARIANT MakeDispatch(IDispatch* d) {
  VARIANT r;
  VariantInit(&r);
  r.vt = VT_DISPATCH;
  r.pdispVal = d;
  if (d != nullptr) d->AddRef();
  return r;
}

}  // namespace platform
