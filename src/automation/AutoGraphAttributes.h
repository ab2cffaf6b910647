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

enum class Form { kInteger, kText, kDouble, kRect, kPairs, kNotSupported, kUnknownType };

// The form of a value of the engine's attribute type. Unknown ids, client
// values (pointers) and class ids are not reachable from automation; a type
// the engine does not list is unknown.
Form FormOfType(int type);
// The form of an attribute's value.
Form FormOf(LONG id);
// Raises "This attribute is not yet supported." or "Unknown attribute
// type." for a form automation cannot pass.
void RequirePassable(Form form);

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

// The value of argument i for attribute id (raises as RequirePassable,
// "Can't convert parameter #2" when the argument cannot be read, and the
// texts of rectangles and pair arrays).
Value ReadValue(LONG id, const platform::DispatchCall& call, size_t i);
Value ReadValue(Form form, const platform::DispatchCall& call, size_t i);

// Reads attribute id through `get`: an integer is the result, with argument
// i (converted to a long) as the engine's in-value; other forms give the
// engine's status as the result and their value in the caller's variable
// behind argument i. A double or rectangle the engine does not give raises
// "Unexpected size or number of doubles (rects) being returned.".
LONG GetValue(LONG id, const platform::DispatchCall& call, size_t i,
              const std::function<PAGEVALUE(LONG, PAGEVALUE)>& get);

}  // namespace graph_attributes
