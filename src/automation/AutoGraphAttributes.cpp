// One page-engine attribute passed through automation: its argument, the
// form of its value and the conversions both ways.
#include "automation/AutoGraphAttributes.h"

#include <cstring>
#include <limits>

#include "automation/AutoObjects.h"
#include "graph/KGraphObject.h"

using platform::DispatchCall;

namespace graph_attributes {

namespace {
constexpr const char* kNotSupportedText = "This attribute is not yet supported.";

// The missing-value double: every bit set.
double MissingDouble() {
  double d;
  const unsigned long long bits = ~0ULL;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::vector<LONG> PairValues(const VARIANT& value) {
  std::vector<LONG> out;
  for (const auto& [a, b] : KPairArray(value).GetPairs()) {
    out.push_back(a);
    out.push_back(b);
  }
  return out;
}
}  // namespace

Form FormOf(LONG id) {
  switch (PageGetAttributeType(id)) {
    case PAGE_TYPE_INT:
    case PAGE_TYPE_COLOR:
    case PAGE_TYPE_OPTIONS:
    case PAGE_TYPE_HANDLE:
    case PAGE_TYPE_ACTION: return Form::kInteger;
    case PAGE_TYPE_TEXT: return Form::kText;
    case PAGE_TYPE_DOUBLE: return Form::kDouble;
    case PAGE_TYPE_RECT: return Form::kRect;
    case PAGE_TYPE_PAIR: return Form::kPairs;
    default: return Form::kNotSupported;
  }
}

PAGEHANDLE HandleAttribute(KGraphObject& object, LONG id) {
  if (!id || PageGetAttributeType(id) != PAGE_TYPE_HANDLE) return 0;
  PAGEHANDLE handle = static_cast<PAGEHANDLE>(object.GetAttribute(id, 0));
  return handle && PageGetObjectKind(handle) != PAGE_KIND_NONE ? handle : 0;
}

LONG AttributeArgument(const DispatchCall& call, size_t i) {
  const LONG id = call.Long(i, 0);
  if (id == 0) automation::Raise("Can't convert parameter to graphic attribute");
  return id;
}

PAGEVALUE Value::Pass() const {
  switch (form) {
    case Form::kText: return reinterpret_cast<PAGEVALUE>(text.c_str());
    case Form::kDouble: return reinterpret_cast<PAGEVALUE>(&number);
    case Form::kRect:
    case Form::kPairs: return reinterpret_cast<PAGEVALUE>(longs.data());
    default: return static_cast<PAGEVALUE>(static_cast<DWORD>(integer));
  }
}

Value ReadValue(LONG id, const DispatchCall& call, size_t i) {
  const Form form = FormOf(id);
  if (form == Form::kNotSupported) automation::Raise(kNotSupportedText);
  return ReadValue(form, call, i);
}

Value ReadValue(Form form, const DispatchCall& call, size_t i) {
  if (form == Form::kNotSupported) automation::Raise(kNotSupportedText);
  Value v;
  v.form = form;
  VARIANT copy{};
  if (i < call.args.size() && call.args[i]) copy = automation::CopyArgument(call.args[i], "Out of memory.");
  struct Clear {
    VARIANT* v;
    ~Clear() { VariantClear(v); }
  } clear{&copy};
  switch (form) {
    case Form::kText: v.text = call.Text(i); break;
    case Form::kDouble: v.number = call.Missing(i) ? MissingDouble() : call.Double(i); break;
    case Form::kRect:
      v.longs = PairValues(copy);
      if (v.longs.size() != 4) automation::Raise("Rectangle argument requires 4 values");
      break;
    case Form::kPairs:
      v.longs = PairValues(copy);
      // The engine reads one pair: never less than that.
      if (v.longs.size() < 2) v.longs.resize(2, 0);
      break;
    default: v.integer = call.Long(i, 0); break;
  }
  return v;
}

LONG GetValue(LONG id, const DispatchCall& call, size_t i, const std::function<PAGEVALUE(LONG, PAGEVALUE)>& get) {
  const Form form = FormOf(id);
  if (form == Form::kNotSupported) automation::Raise(kNotSupportedText);
  if (form == Form::kInteger) return static_cast<LONG>(get(id, static_cast<PAGEVALUE>(call.Long(i, 0))));
  VARIANT out{};
  LONG status = PAGE_OK;
  switch (form) {
    case Form::kText: {
      char buffer[PAGE_TEXT_CHARS] = {};
      status = static_cast<LONG>(get(id, reinterpret_cast<PAGEVALUE>(buffer)));
      buffer[PAGE_TEXT_CHARS - 1] = 0;
      out = platform::MakeText(buffer);
      break;
    }
    case Form::kDouble: {
      double d = 0;
      status = static_cast<LONG>(get(id, reinterpret_cast<PAGEVALUE>(&d)));
      out = platform::MakeDouble(d);
      break;
    }
    case Form::kRect: {
      LONG r[4] = {};
      status = static_cast<LONG>(get(id, reinterpret_cast<PAGEVALUE>(r)));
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
  if (target && target->vt == (VT_BYREF | VT_VARIANT) && target->pvarVal) {
    VariantClear(target->pvarVal);
    *target->pvarVal = out;
  } else {
    VariantClear(&out);
  }
  return status;
}

}  // namespace graph_attributes
