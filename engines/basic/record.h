// Values of user-defined types and objects of the module's classes.
//
// Values of user-defined types (Type ... End Type): an automation object
// with one property per field, so that "p.X = 1" and "p.X" work as any
// member. Its default member gives a copy, so plain assignment ("q = p")
// copies the fields as a value type does; Set shares the object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engines/basic/program.h"

namespace basic {

// A new value of records[index] (a new reference), fields at their defaults.
IDispatch* NewRecord(const std::vector<RecordType>& records, int index);
// A copy of a value of a user-defined type (a new reference); null for any
// other object.
IDispatch* CopyRecord(IDispatch* record);
// The field values of a value of a user-defined type, in declaration order,
// and its type; null for any other object.
std::vector<Value>* RecordValues(IDispatch* record, const RecordType** type);

// An object of a class of the module: an automation object with one
// property per field; the interpreter that made it (owner) runs its
// procedures itself.
class ClassObject;
// Objects whose last reference went while their class's Class_Terminate
// had still to run; the interpreter holds the queue, runs the procedure at
// its next statement and then lets each go. Each entry is a reference.
using TerminateQueue = std::vector<IDispatch*>;
// A new object (a new reference), fields at their defaults. Without the
// queue (or once it is gone) an object is deleted at its last release.
IDispatch* NewClassObject(uint64_t owner, int cls, const ClassType& type, std::weak_ptr<TerminateQueue> queue);
// The object as one of the module's classes when the interpreter owner made
// it, else null.
ClassObject* AsClassObject(IDispatch* object, uint64_t owner);
// The class name of an object of any interpreter ("" for other objects).
std::string ClassNameOf(IDispatch* object);
// The class (index) of such an object.
int ClassOf(const ClassObject& object);
// The object's own value of a static local of its class's procedures
// (a global slot of the program); made is set when it was made now (Empty).
Value& ObjectStatic(ClassObject& object, int32_t slot, bool* made);

}  // namespace basic
