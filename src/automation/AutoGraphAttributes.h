// How graph-page automation members pass one page-engine attribute: the
// attribute argument, the form of its value by the engine's attribute type,
// and the value read from an argument or written back into one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engines/page/page.h"
#include "platform/oleaut/dispatch.h"

class KGraphObject;

namespace graph_attributes {

// The attribute that holds an object's name.
constexpr LONG kNameAttr = 22;

enum class Form { kInteger, kText, kDouble, kRect, kPairs, kNotSupported };

// The form of an attribute's value. Client values (pointers) and class ids
// are not reachable from automation.
Form FormOf(LONG id);

// The handle an attribute gives when it is one of the engine's handle
// attributes; 0 otherwise (no other value is taken for a handle).
PAGEHANDLE HandleAttribute(KGraphObject& object, LONG id);

// The attribute argument i: a number that is not 0 ("Can't convert
// parameter to graphic attribute" otherwise; a value that does not convert
// raises the conversion error).
LONG AttributeArgument(const platform::DispatchCall& call, size_t i);

// A value ready for the engine.
struct Value {
  Form form = Form::kInteger;
  LONG integer = 0;
  std::string text;
  double number = 0;
  std::vector<LONG> longs;  // rectangles and pairs
  PAGEVALUE Pass() const;
};

// The value of argument i for attribute id (raises "This attribute is not
// yet supported." for attributes automation cannot pass, and the texts of
// rectangles and pair arrays).
Value ReadValue(LONG id, const platform::DispatchCall& call, size_t i);
Value ReadValue(Form form, const platform::DispatchCall& call, size_t i);

// Reads attribute id through `get`: an integer is the result, with argument
// i (converted to a long) as the engine's in-value; other forms give the
// engine's status as the result and their value in the caller's variable
// behind argument i.
LONG GetValue(LONG id, const platform::DispatchCall& call, size_t i,
              const std::function<PAGEVALUE(LONG, PAGEVALUE)>& get);

}  // namespace graph_attributes
