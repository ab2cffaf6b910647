// One page-engine attribute passed through automation: its argument, the
// form of its value and the conversions both ways.
#include "automation/AutoGraphAttributes.h"

#include <cstring>

#include "automation/AutoObjects.h"
#include "graph/KGraphObject.h"
#include "platform/oleaut/oleauto.h"

using platform::DispatchCall;

namespace graph_attributes {

namespace {
constexpr const char* kNotSupportedText = "This attribute is not yet supported.";

// The missing-value double: every bit set.
double MissingDouble() {
  double d;
  // The bits are copied bytewise because all ones is a NaN, which compares unequal even to itself.
  // Code that tests for a missing value has to look at the bits.
  const unsigned long long bits = ~0ULL;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The value argument, copied with indirection first (a copy that cannot be
// made is a lack of memory); the readers take it from that copy. A read
// that fails raises "Can't convert parameter #2", a value that does not
// convert the standard conversion error.
class ValueArgument {
 public:
  // An index past the end or a null slot leaves m_copy as the zeroed, empty variant, so the plain
  // assignment overwrites nothing that would need freeing.
  ValueArgument(const DispatchCall& call, size_t i) : m_bMissing(call.Missing(i)) {
    if (i < call.args.size() && call.args[i]) m_copy = automation::CopyArgument(call.args[i], "Out of memory.");
  }
  ~ValueArgument() { VariantClear(&m_copy); }
  // Two copies would both clear the same string or array in their destructors.
  ValueArgument(const ValueArgument&) = delete;
  ValueArgument& operator=(const ValueArgument&) = delete;

  bool Missing() const { return m_bMissing; }
  const VARIANT& Copy() const { return m_copy; }
  LONG Long() const { return m_bMissing ? 0 : As(VT_I4).lVal; }
  double Double() const { return m_bMissing ? MissingDouble() : As(VT_R8).dblVal; }
  std::string Text() const {
    if (m_bMissing) return {};
    // The converted variant owns its string, so it is cleared once the UTF-8 copy exists.
    VARIANT text = As(VT_BSTR);
    std::string out = platform::BstrToUtf8(text.bstrVal);
    VariantClear(&text);
    return out;
  }
  // Flattens the pairs in order: (1,2),(3,4) becomes 1,2,3,4. Unlike the other readers it does not
  // look at the missing flag; KPairArray decides what an empty copy gives.
  std::vector<LONG> PairValues() const {
    std::vector<LONG> out;
    for (const auto& [a, b] : KPairArray(m_copy).GetPairs()) {
      out.push_back(a);
      out.push_back(b);
    }
    return out;
  }

 private:
  // Works in two steps: first any remaining reference is resolved into a separate variant, then
  // that one is converted. The caller owns the result, which matters for VT_BSTR.
  VARIANT As(VARTYPE vt) const {
    VARIANT plain;
    VariantInit(&plain);
    if (FAILED(VariantCopyInd(&plain, &m_copy))) {
      VariantClear(&plain);
      automation::Raise("Can't convert parameter #2");
    }
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = VariantChangeType(&out, &plain, 0, vt);
    // Cleared before the result is tested, so the failing path frees it too.
    VariantClear(&plain);
    if (FAILED(hr)) {
      platform::DispatchError e;
      e.hr = hr;
      throw e;
    }
    return out;
  }

  VARIANT m_copy{};
  bool m_bMissing;
};
}  // namespace

Form FormOfType(int type) {
  switch (type) {
    case PAGE_TYPE_INT:
    case PAGE_TYPE_COLOR:
    case PAGE_TYPE_OPTIONS:
    case PAGE_TYPE_HANDLE:
    case PAGE_TYPE_ACTION: return Form::kInteger;
    case PAGE_TYPE_TEXT: return Form::kText;
    case PAGE_TYPE_DOUBLE: return Form::kDouble;
    case PAGE_TYPE_RECT: return Form::kRect;
    case PAGE_TYPE_PAIR: return Form::kPairs;
    case PAGE_TYPE_UNKNOWN:
    case PAGE_TYPE_POINTER:
    case PAGE_TYPE_GUID: return Form::kNotSupported;
    default: return Form::kUnknownType;
  }
}

Form FormOf(LONG id) { return FormOfType(PageGetAttributeType(id)); }

// ReadValue and GetValue call this before touching the argument, so an attribute that cannot be
// passed raises its own text and not a conversion error.
void RequirePassable(Form form) {
  if (form == Form::kNotSupported) automation::Raise(kNotSupportedText);
  if (form == Form::kUnknownType) automation::Raise("Unknown attribute type.");
}

PAGEHANDLE HandleAttribute(KGraphObject& object, LONG id) {
  // The type is tested before the value is read, so a plain number is never mistaken for a handle.
  if (!id || PageGetAttributeType(id) != PAGE_TYPE_HANDLE) return 0;
  PAGEHANDLE handle = static_cast<PAGEHANDLE>(object.GetAttribute(id, 0));
  return handle && PageGetObjectKind(handle) != PAGE_KIND_NONE ? handle : 0;
}

LONG AttributeArgument(const DispatchCall& call, size_t i) {
  // 0 is also the default for an omitted argument, so leaving it out raises the same text.
  const LONG id = call.Long(i, 0);
  if (id == 0) automation::Raise("Can't convert parameter to graphic attribute");
  return id;
}

// For text, doubles, rectangles and pairs the result points into this Value, which must stay alive
// and unchanged until the engine call returns. Integers go through DWORD: where PAGEVALUE is wider
// than 32 bits, -1 arrives as 4294967295 and is not sign-extended.
PAGEVALUE Value::Pass() const {
  switch (form) {
    case Form::kText: return reinterpret_cast<PAGEVALUE>(text.c_str());
    case Form::kDouble: return reinterpret_cast<PAGEVALUE>(&number);
    case Form::kRect:
    case Form::kPairs: return reinterpret_cast<PAGEVALUE>(longs.data());
    default: return static_cast<PAGEVALUE>(static_cast<DWORD>(integer));
  }
}

Value ReadValue(LONG id, const DispatchCall& call, size_t i) { return ReadValue(FormOf(id), call, i); }

Value ReadValue(Form form, const DispatchCall& call, size_t i) {
  RequirePassable(form);
  Value v;
  v.form = form;
  const ValueArgument arg(call, i);
  switch (form) {
    case Form::kText: v.text = arg.Text(); break;
    case Form::kDouble: v.number = arg.Double(); break;
    case Form::kRect:
      v.longs = arg.PairValues();
      // Exactly two pairs are needed; one pair gives 2 longs, three give 6, and both raise.
      if (v.longs.size() != 4) automation::Raise("Rectangle argument requires 4 values");
      break;
    case Form::kPairs:
      v.longs = arg.PairValues();
      // The engine reads one pair: never less than that.
      if (v.longs.size() < 2) v.longs.resize(2, 0);
      break;
    default: v.integer = arg.Long(); break;
  }
  return v;
}

LONG GetValue(LONG id, const DispatchCall& call, size_t i, const std::function<PAGEVALUE(LONG, PAGEVALUE)>& get) {
  const Form form = FormOf(id);
  RequirePassable(form);
  const ValueArgument arg(call, i);
  // Integers leave here: the engine's return value is the answer itself, not a status, and the
  // caller's variable is not written.
  if (form == Form::kInteger) return static_cast<LONG>(get(id, static_cast<PAGEVALUE>(arg.Long())));
  VARIANT out{};
  LONG status = PAGE_OK;
  switch (form) {
    case Form::kText: {
      // Zero-filled, so a read that writes nothing gives an empty text while its status still
      // reaches the caller.
      char buffer[PAGE_TEXT_CHARS] = {};
      status = static_cast<LONG>(get(id, reinterpret_cast<PAGEVALUE>(buffer)));
      buffer[PAGE_TEXT_CHARS - 1] = 0;
      out = platform::MakeText(buffer);
      break;
    }
    case Form::kDouble: {
      double d = 0;
      status = static_cast<LONG>(get(id, reinterpret_cast<PAGEVALUE>(&d)));
      // Without the engine's double there is nothing to give.
      if (status != PAGE_OK) automation::Raise("Unexpected size or number of doubles being returned.");
      out = platform::MakeDouble(d);
      break;
    }
    case Form::kRect: {
      LONG r[4] = {};
      status = static_cast<LONG>(get(id, reinterpret_cast<PAGEVALUE>(r)));
      if (status != PAGE_OK) automation::Raise("Unexpected size or number of rects being returned.");
      // Four longs 1,2,3,4 go out as (1,2),(3,4), the layout PairValues takes back in.
      out = KPairArray::MakeVariant({{r[0], r[1]}, {r[2], r[3]}});
      break;
    }
    default: {
      LONG p[2] = {};
      status = static_cast<LONG>(get(id, reinterpret_cast<PAGEVALUE>(p)));
      out = KPairArray::MakeVariant({{p[0], p[1]}});
      break;
    }
  }
  // Only a variable passed by reference can take the value.
  VARIANT* target = i < call.args.size() ? call.args[i] : nullptr;
  // The old content is cleared first, then the struct assignment hands the ownership of out to the
  // caller's variable. In the other branch nobody takes it, so it is freed here.
  if (target && target->vt == (VT_BYREF | VT_VARIANT) && target->pvarVal) {
    VariantClear(target->pvarVal);
    *target->pvarVal = out;
  } else {
    VariantClear(&out);
  }
  return status;
}

}  // namespace graph_attributes
