// The automation runtime: IDispatch through the member-table base,
// SAFEARRAY, VARIANT arrays and references, and IEnumVARIANT.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/oleaut/dispatch.h"

namespace {

using platform::DispatchCall;
using platform::DispatchError;
using platform::MemberKind;

// The tests drive a small object through the calls an automation client makes, then try the array,
// variant and enumerator functions with values that show element order and who owns what. Sample
// hands a table to Members, and Invoke picks a row by its id, runs that row's code and passes it
// the arguments as a DispatchCall. A row's code answers through r and fails by throwing, which
// Invoke turns into an HRESULT and, if the caller gave one, a filled EXCEPINFO. Objects and
// enumerators end with Release, while strings and arrays are freed by whichever variant or pointer
// holds them last.
class Sample final : public platform::DispatchObject {
 public:
  Sample() {
    // The number after the parameter names is how many of them, from the first, must be given.
    // Join has three names and a 1, so a call with only "a" is accepted and one naming only the
    // third is not.
    Members({
        {"Join", 10, MemberKind::Method, {"first", "second", "third"}, 1,
         [](DispatchCall& c, VARIANT* r) {
           *r = platform::MakeText(c.Text(0) + "|" + (c.Missing(1) ? "-" : c.Text(1)) + "|" + c.Text(2, "def"));
         }},
        {"Value", 11, MemberKind::Property, {}, 0,
         [this](DispatchCall& c, VARIANT* r) {
           // One row serves both directions: value points at the new value on a put and is null on
           // a get. The conversion goes into a temporary, so a refused put leaves the stored
           // number as it was.
           if (c.value != nullptr) {
             VARIANT v;
             VariantInit(&v);
             if (FAILED(VariantChangeType(&v, c.value, 0, VT_I4))) throw DispatchError{DISP_E_TYPEMISMATCH, 0xFFFF, {}, 0};
             value = v.lVal;
           }
           else *r = platform::MakeLong(value);
         }},
        {"Name", 12, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { *r = platform::MakeText("sample"); }},
        {"Double", 13, MemberKind::Method, {"x"}, 1,
         [](DispatchCall& c, VARIANT*) {
           // Ref gives the caller's own variable, so the doubled number is written there and not
           // to a result. The argument is read before the copy overwrites it.
           VARIANT* x = c.Ref(0);
           VARIANT d = platform::MakeLong(c.Long(0) * 2);
           VariantCopy(x, &d);
         }},
        {"Fail", 14, MemberKind::Method, {}, 0,
         [](DispatchCall&, VARIANT*) { throw DispatchError{DISP_E_EXCEPTION, 0xFFFF, "Bad thing.", 0}; }},
        {"Broken", 15, MemberKind::Method, {"x"}, 0,
         [](DispatchCall&, VARIANT*) { throw std::runtime_error("The file could not be located."); }},
    });
  }
  LONG value = 0;
};

// The id starts as DISPID_UNKNOWN and the HRESULT is dropped, so a name that is not found is told
// by the id alone.
DISPID IdOf(IDispatch* d, const char16_t* name) {
  BSTR n = SysAllocString(name);
  DISPID id = DISPID_UNKNOWN;
  d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
  SysFreeString(n);
  return id;
}

TEST(Dispatch, NamesAreFoundWithoutRegardToCase) {
  Sample* s = new Sample;
  EXPECT_EQ(IdOf(s, u"join"), 10);
  EXPECT_EQ(IdOf(s, u"VALUE"), 11);
  EXPECT_EQ(IdOf(s, u"nothing"), DISPID_UNKNOWN);
  // Only the first name is a member; those after it are looked up among that member's parameters,
  // and their ids are positions counted from 0. "THIRD" therefore gives 2, the number a named
  // argument carries in DISPPARAMS.
  BSTR names[3] = {SysAllocString(u"Join"), SysAllocString(u"THIRD"), SysAllocString(u"bogus")};
  DISPID ids[3];
  // One unknown name fails the whole call, yet the ids of the names that were found are still
  // filled in.
  EXPECT_EQ(s->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 10);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);
  for (BSTR b : names) SysFreeString(b);
  s->Release();
}

// Calls Join (id 10) and returns its text, or an empty string when the result is no BSTR, as after
// a failure. It also frees the strings in args. The vector is a copy but its BSTR pointers are the
// caller's, so the same arguments must not be passed twice or cleared again.
std::string CallJoin(IDispatch* d, std::vector<VARIANT> args, std::vector<DISPID> named, HRESULT* hr = nullptr) {
  // args are given last first, as DISPPARAMS wants them.
  DISPPARAMS p{args.data(), named.empty() ? nullptr : named.data(), static_cast<UINT>(args.size()),
               static_cast<UINT>(named.size())};
  VARIANT r;
  VariantInit(&r);
  const HRESULT h = d->Invoke(10, IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr);
  if (hr) *hr = h;
  for (VARIANT& v : args) VariantClear(&v);
  std::string out = r.vt == VT_BSTR ? platform::BstrToUtf8(r.bstrVal) : "";
  VariantClear(&r);
  return out;
}

TEST(Dispatch, PositionalNamedAndOptionalArguments) {
  Sample* s = new Sample;
  using platform::MakeText;
  struct Case {
    std::vector<VARIANT> args;
    // Parameter positions for the leading entries of args, pair by pair. With args b, a and named
    // 1, 0, b goes to the second parameter and a to the first; arguments beyond the named ones are
    // positional.
    std::vector<DISPID> named;
    std::string expected;
    HRESULT hr;
  };
  std::vector<Case> cases;
  cases.push_back({{MakeText("a")}, {}, "a|-|def", S_OK});
  cases.push_back({{MakeText("c"), MakeText("b"), MakeText("a")}, {}, "a|b|c", S_OK});
  cases.push_back({{MakeText("c"), MakeText("a")}, {2}, "a|-|c", S_OK});                         // third:=
  cases.push_back({{MakeText("b"), MakeText("a")}, {1, 0}, "a|b|def", S_OK});                     // both named
  cases.push_back({{platform::MakeMissing(), MakeText("a")}, {}, "a|-|def", S_OK});               // left out
  cases.push_back({{MakeText("c")}, {2}, "", DISP_E_PARAMNOTOPTIONAL});                          // first missing
  // Join has no parameter at position 7, so the name is refused even though the required first
  // argument is there.
  cases.push_back({{MakeText("x"), MakeText("a")}, {7}, "", DISP_E_PARAMNOTFOUND});
  cases.push_back({{MakeText("4"), MakeText("3"), MakeText("2"), MakeText("1")}, {}, "", DISP_E_BADPARAMCOUNT});
  for (Case& c : cases) {
    HRESULT hr;
    EXPECT_EQ(CallJoin(s, c.args, c.named, &hr), c.expected);
    EXPECT_EQ(hr, c.hr) << c.expected;
  }
  s->Release();
}

TEST(Dispatch, PropertiesReferencesAndExceptions) {
  Sample* s = new Sample;
  VARIANT v = platform::MakeText("42");
  // A put passes its new value as an argument named DISPID_PROPERTYPUT. p keeps a pointer to v, so
  // giving v a new value below changes what the next Invoke sends.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS p{&v, &put, 1, 1};
  EXPECT_EQ(s->Invoke(11, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(s->value, 42);
  VariantClear(&v);
  v = platform::MakeText("x");
  EXPECT_EQ(s->Invoke(11, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), DISP_E_TYPEMISMATCH);
  VariantClear(&v);
  // Read-only: no put; a put without the named value is refused.
  v = platform::MakeLong(1);
  EXPECT_EQ(s->Invoke(12, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  DISPPARAMS unnamed{&v, nullptr, 1, 0};
  EXPECT_EQ(s->Invoke(11, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr), DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(s->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  // By reference: the caller's variable changes.
  VARIANT target = platform::MakeLong(21);
  VARIANT ref;
  VariantInit(&ref);
  // The argument holds the address of target, not a copy, which lets Double turn its 21 into 42.
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &target;
  DISPPARAMS byref{&ref, nullptr, 1, 0};
  EXPECT_EQ(s->Invoke(13, IID_NULL, 0, DISPATCH_METHOD, &byref, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(target.vt, VT_I4);
  EXPECT_EQ(target.lVal, 42);
  // A described failure.
  EXCEPINFO ex{};
  EXPECT_EQ(s->Invoke(14, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, &ex, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(ex.wCode, 0xFFFF);
  EXPECT_EQ(platform::BstrToUtf8(ex.bstrDescription), "Bad thing.");
  // Fail gives no source, so this name is supplied on the way out of Invoke.
  EXPECT_EQ(platform::BstrToUtf8(ex.bstrSource), "Vennora");
  // The description and source are strings the caller owns; they are freed here because ex is
  // filled again in the loop below.
  ClearExcepInfo(&ex);
  // Any other failure inside a member reaches the caller as a described
  // exception, with and without arguments, never past Invoke.
  for (UINT args : {0u, 1u}) {
    VARIANT x = platform::MakeLong(1);
    DISPPARAMS withArgs{&x, nullptr, args, 0};
    EXPECT_EQ(s->Invoke(15, IID_NULL, 0, DISPATCH_METHOD, &withArgs, nullptr, &ex, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(platform::BstrToUtf8(ex.bstrDescription), "The file could not be located.");
    ClearExcepInfo(&ex);
    VARIANT r;
    VariantInit(&r);
    // The caller may decline the details with a null EXCEPINFO: the code is the same, and the
    // result stays empty.
    EXPECT_EQ(s->Invoke(15, IID_NULL, 0, DISPATCH_METHOD, &withArgs, &r, nullptr, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(r.vt, VT_EMPTY);
  }
  s->Release();
}

TEST(SafeArray, BoundsAndDimensions) {
  // A bound is the element count first, then the lowest index, so {3, -1} covers -1, 0 and 1.
  SAFEARRAYBOUND b[2] = {{3, -1}, {2, 5}};  // first dimension -1..1, second 5..6
  SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, b);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayGetDim(a), 2u);
  LONG lo, hi;
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &lo), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &hi), S_OK);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 1);
  SafeArrayGetLBound(a, 2, &lo);
  SafeArrayGetUBound(a, 2, &hi);
  EXPECT_EQ(lo, 5);
  EXPECT_EQ(hi, 6);
  // Dimensions are counted from 1, so with two of them both 0 and 3 are out of range.
  EXPECT_EQ(SafeArrayGetLBound(a, 3, &lo), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(a, 0, &hi), DISP_E_BADINDEX);
  for (LONG i = -1; i <= 1; ++i) {
    for (LONG j = 5; j <= 6; ++j) {
      LONG idx[2] = {i, j};
      // Each cell gets a number that tells its indices apart, for example 1 and 6 give 16, so a
      // misplaced element shows.
      LONG v = i * 10 + j;
      EXPECT_EQ(SafeArrayPutElement(a, idx, &v), S_OK);
    }
  }
  // Each pair is one step outside a single dimension, below or above, with the other index valid.
  const LONG outside[][2] = {{-2, 5}, {2, 5}, {0, 4}, {0, 7}};
  for (const auto& idx : outside) {
    LONG v = 0;
    EXPECT_EQ(SafeArrayGetElement(a, idx, &v), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayPutElement(a, idx, &v), DISP_E_BADINDEX);
  }
  // The first index runs fastest in the data.
  LONG* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
  // The second dimension advances only after all three values of the first: data[0] is (-1, 5),
  // data[1] is (0, 5) and data[3] is (-1, 6), which holds -10 + 6 = -4.
  EXPECT_EQ(data[0], -5);
  EXPECT_EQ(data[1], 5);
  EXPECT_EQ(data[3], -4);
  // The array stays locked from SafeArrayAccessData until SafeArrayUnaccessData, and data would
  // dangle if it could be destroyed in between.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  SafeArrayUnaccessData(a);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  LONG idx[2] = {1, 6};
  LONG v = 0;
  EXPECT_EQ(SafeArrayGetElement(copy, idx, &v), S_OK);
  EXPECT_EQ(v, 16);
  // Redim changes the last dimension and keeps what fits.
  SAFEARRAYBOUND nb{1, 5};
  EXPECT_EQ(SafeArrayRedim(copy, &nb), S_OK);
  SafeArrayGetUBound(copy, 2, &hi);
  EXPECT_EQ(hi, 5);
  LONG keep[2] = {1, 5};
  SafeArrayGetElement(copy, keep, &v);
  EXPECT_EQ(v, 15);
  SafeArrayDestroy(copy);
  // Refused shapes.
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, b), nullptr);
  EXPECT_EQ(SafeArrayCreate(static_cast<VARTYPE>(36), 1, b), nullptr);
  // The byte count of this shape does not fit in 64 bits. Creation must fail instead of allocating
  // a wrapped, far smaller size.
  SAFEARRAYBOUND huge[2] = {{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr);
}

TEST(SafeArray, VariantsOwnTheirElements) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 1, 2);
  VARIANT text = platform::MakeText("hello");
  LONG i = 1;
  EXPECT_EQ(SafeArrayPutElement(a, &i, &text), S_OK);
  // The array took its own copy of the string, so clearing the source leaves element 1 intact.
  VariantClear(&text);
  VARIANT holder;
  VariantInit(&holder);
  holder.vt = VT_ARRAY | VT_VARIANT;
  // From here holder owns the array, and clearing holder destroys it; a must not be destroyed
  // separately.
  holder.parray = a;
  VARIANT copy;
  VariantInit(&copy);
  EXPECT_EQ(VariantCopy(&copy, &holder), S_OK);
  EXPECT_NE(copy.parray, a);
  VARIANT got;
  VariantInit(&got);
  EXPECT_EQ(SafeArrayGetElement(copy.parray, &i, &got), S_OK);
  EXPECT_EQ(platform::BstrToUtf8(got.bstrVal), "hello");
  VariantClear(&got);
  EXPECT_EQ(VariantClear(&holder), S_OK);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  // Arrays do not convert to scalars; a reference converts through it.
  SAFEARRAY* b = SafeArrayCreateVector(VT_I4, 0, 1);
  VARIANT arr;
  VariantInit(&arr);
  arr.vt = VT_ARRAY | VT_I4;
  arr.parray = b;
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(VariantChangeType(&out, &arr, 0, VT_I4), DISP_E_BADVARTYPE);
  VariantClear(&arr);
  LONG n = 7;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I4;
  ref.byref = &n;
  EXPECT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(platform::BstrToUtf8(out.bstrVal), "7");
  VariantClear(&out);
  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x0FFF;
  EXPECT_EQ(VariantChangeType(&out, &bad, 0, VT_I4), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantChangeType(&out, &text, 0, static_cast<VARTYPE>(0x0FFF)), DISP_E_BADVARTYPE);
  VARIANT cy = platform::MakeDouble(1.23456);
  EXPECT_EQ(VariantChangeType(&out, &cy, 0, VT_CY), S_OK);
  // A currency value is an integer in ten-thousandths: 1.23456 becomes 12345.6, rounded to 12346.
  EXPECT_EQ(out.cyVal.int64, 12346);
}

TEST(EnumVariant, NextSkipResetAndClone) {
  std::vector<VARIANT> values = {platform::MakeLong(1), platform::MakeLong(2), platform::MakeLong(3)};
  IEnumVARIANT* e = nullptr;
  ASSERT_EQ(platform::CreateVariantEnumerator(values, &e), S_OK);
  VARIANT out[4];
  // Starts at a value no call returns, so the zero written by Next(0) is visible.
  ULONG got = 99;
  EXPECT_EQ(e->Next(2, out, nullptr), E_INVALIDARG);  // more than one needs a count
  EXPECT_EQ(e->Next(0, out, &got), S_OK);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(e->Next(2, out, &got), S_OK);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(out[1].lVal, 2);
  IEnumVARIANT* c = nullptr;
  // The clone is taken after two values, so its next one is 3 whatever e does afterwards.
  ASSERT_EQ(e->Clone(&c), S_OK);
  EXPECT_EQ(e->Next(4, out, &got), S_FALSE);  // one left of four asked
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(out[0].lVal, 3);
  EXPECT_EQ(out[1].vt, VT_EMPTY);  // the rest are set empty
  EXPECT_EQ(e->Next(1, out, nullptr), S_FALSE);
  // The clone kept its own place.
  EXPECT_EQ(c->Next(1, out, nullptr), S_OK);
  EXPECT_EQ(out[0].lVal, 3);
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(2), S_OK);
  EXPECT_EQ(e->Skip(1), S_FALSE);  // reaching the end
  EXPECT_EQ(e->Skip(5), S_FALSE);
  EXPECT_EQ(e->Next(1, out, &got), S_FALSE);
  EXPECT_EQ(got, 0u);
  e->Reset();
  EXPECT_EQ(e->Next(1, out, nullptr), S_OK);
  EXPECT_EQ(out[0].lVal, 1);
  e->Release();
  c->Release();
}

}  // namespace
