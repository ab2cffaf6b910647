// Values of user-defined types (Type ... End Type): an automation object
// with one property per field, so that "p.X = 1" and "p.X" work as any
// member. Its default member gives a copy, so plain assignment ("q = p")
// copies the fields as a value type does; Set shares the object.
#pragma once

#include <vector>

#include "engines/basic/program.h"

namespace basic {

// A new value of records[index] (a new reference), fields at their defaults.
IDispatch* NewRecord(const std::vector<RecordType>& records, int index);

}  // namespace basic
