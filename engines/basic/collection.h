// The language's Collection object (New Collection): Add (Item, Key,
// Before, After), Count, Item (the default member, by position from 1 or by
// key) and Remove, and For Each over its items.
#pragma once

#include "platform/oleaut/dispatch.h"

namespace basic {

// A new, empty collection (a new reference).
IDispatch* NewCollection();
// Whether the object is such a collection.
bool IsCollection(IDispatch* object);

}  // namespace basic
