// The compiled form of a module: one array of fixed-size instructions for
// every procedure, a constant pool, and the tables the interpreter needs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engines/basic/value.h"

namespace basic {

enum class Opc : uint8_t {
  Nop,
  Stmt,      // a: index into Program::where (line, column of the statement)
  At,        // a: index into Program::where: the declaration the start-up code that follows makes
  PushK,     // a: constant
  PushMissing,
  Pop,
  Dup,
  Ld,        // b: 1 global; a: slot
  St,        // b: 1 global, kHold; a: slot
  SetObj,    // b: 1 global; a: slot (Set)
  Ref,       // b: 1 global; a: slot
  LdIx,      // b: 1 global; a: slot; c: index count
  StIx,      // b: 1 global, kWriteback, kNested; a: slot; c: index count
  Bin,       // b: Op
  BinK,      // b: Op; a: constant (the right operand)
  BinL,      // b: Op; a: slot, c: Ld's flags (the right operand is that variable)
  Neg,
  Not,
  Jmp,       // a: target
  Jf,        // a: target
  Jt,        // a: target
  ForPrep,   // b: 1 global; a: slot; c: hidden slot (limit, step); next Data a: exit target
  ForNext,   // b: 1 global; a: slot; c: hidden slot; next Data a: body target
  EachPrep,  // b: 1 global; a: slot; c: hidden slot; next Data a: exit target
  EachNext,  // same; next Data a: body target
  Data,
  Call,      // a: procedure; c: argument count; b: 1 drop the result
  CallB,     // a: built-in; c: argument count; b: 1 drop the result, kTextResult
  Member,    // a: name; c: argument count; b: kind (MemberKind below); next Data a: named-argument set or -1
  LdName,    // a: name (an unqualified name looked up in the registered objects at run time)
  Ret,
  OnErr,     // b: 0 GoTo 0, 1 GoTo label (a), 2 Resume Next
  Resume,    // b: 0 Resume, 1 Resume Next, 2 Resume label (a)
  ReDim,     // b: 1 global, 2 preserve; a: slot; c: dimension count (lower, upper pairs on the stack)
  Erase,     // b: 1 global, 4 declared as an array; a: slot
  Print,     // c: item count; items and separators on the stack (see compiler)
  End,
  StopRun,
  WithLd,    // a: hidden slot holding the With object
  GoSub,     // a: target (the return point is kept in the frame)
  RetSub,    // Return: back after the latest GoSub
  NewObj,    // a: class; a new object of the module's class (Class_Initialize run)
  LdMe,      // the object a class procedure runs for
};

// StIx's write-back of an element passed by reference: nothing is stored
// when the variable no longer holds an array.
constexpr uint8_t kWriteback = 0x20;
// St into the hidden variable that a(1)(2) reads a(1) from: the value is
// only read, so an array is held, not copied.
constexpr uint8_t kHold = 0x80;
// StIx into an element of an array held in the element (a(1)(2) = v): the
// next Data's a counts the further index lists, and one Data follows for
// each with its index count in c. Every list's indices are on the stack, the
// variable's first, below the value.
constexpr uint8_t kNested = 0x40;
// CallB of a built-in named with $ (Left$, Str$ ...): the result is a String.
constexpr uint8_t kTextResult = 0x10;

enum MemberFlags : uint8_t {
  kGet = 1,     // property get or method call
  kPut = 2,     // property put (value on top of the stack)
  kPutRef = 3,  // Set obj.member = value
  kDrop = 0x10, // statement call: discard the result
};

struct Instr {
  Opc op = Opc::Nop;
  uint8_t b = 0;
  uint16_t c = 0;
  int32_t a = 0;
};

enum class ProcKind : uint8_t { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct Param {
  std::string name;
  T type = T::Variant;
  bool byRef = true;
  bool optional = false;
  bool paramArray = false;
  bool isArray = false;
  bool hasDefault = false;
  bool record = false;  // of a user-defined type
  Value def;
};

struct Proc {
  std::string name;
  ProcKind kind = ProcKind::Sub;
  bool isPrivate = false;
  bool isStatic = false;  // Static Sub/Function: every Dim is Static
  std::vector<Param> params;
  T retType = T::Variant;
  int32_t retSlot = -1;      // the function's result variable
  size_t entry = 0;          // first instruction
  std::vector<T> slotTypes;  // declared type of every local slot
  std::vector<int32_t> slotLengths;  // per slot: n of String * n, else 0
  std::vector<std::string> slotNames;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> fixedArrays;  // per slot: bounds when declared with them
  int line = 0;
  int cls = -1;  // the class it belongs to (-1: the module's)
};

struct Where {
  int line;
  int col;
  int32_t next = -1;  // where the statement after this one starts (Resume Next)
  int32_t lineNumber = 0;  // the last line number before it in its procedure (Erl)
};

// A user-defined type (Type ... End Type): its fields in order; a field of
// another such type names it by index.
struct RecordField {
  std::string name;
  T type = T::Variant;
  int record = -1;
  int32_t length = 0;  // n of String * n, else 0
};
struct RecordType {
  std::string name;
  std::vector<RecordField> fields;
};

// A class of the module (Class Name ... End Class): its fields in order and
// its procedures by lower-case name (Property Get, Let and Set share one).
struct ClassField {
  std::string name;
  T type = T::Variant;
  bool isPrivate = true;
  int32_t length = 0;  // n of String * n, else 0
};
struct ClassType {
  std::string name;
  std::vector<ClassField> fields;
  std::map<std::string, std::vector<int>> methods;
  int initialize = -1;  // Class_Initialize
  int terminate = -1;   // Class_Terminate
};

struct Program {
  std::vector<Instr> code;
  std::vector<Value> consts;
  std::vector<std::string> names;                     // member and object names
  std::vector<std::vector<std::string>> namedArgSets;  // named arguments of member calls
  std::vector<Proc> procs;
  std::vector<T> globalTypes;
  std::vector<int32_t> globalLengths;  // n of String * n, else 0
  std::vector<std::string> globalNames;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> globalArrays;
  // Static locals of a class's procedures: each object has its own, which
  // starts as what the module's initialisation left in the variable.
  std::vector<uint8_t> globalPerObject;
  std::vector<Where> where;
  size_t initEntry = 0;  // module-level initialisation (ends with Ret)
  bool compareText = false;
  int optionBase = 0;
  std::string typeLibPath;  // from the reference comment, "" when none
  std::vector<RecordType> records;
  std::vector<ClassType> classes;
};

// What the compiler asks of its host while it resolves names.
struct NameResolver {
  virtual ~NameResolver() = default;
  // A constant of a referenced type library.
  virtual bool Constant(const std::string& name, Value& value) = 0;
  // A name of the registered objects: an object registered under it, or a
  // member of the object registered under "".
  virtual bool ObjectName(const std::string& name) = 0;
};

// Compiles a module. Throws SyntaxError.
Program Compile(const std::string& text, NameResolver& resolver);
// Just the type-library path of the reference comment ("" when none).
std::string ReferencedTypeLibrary(const std::string& text);

// Built-in functions and statements.
struct Builtin {
  const char* name;
  int minArgs;
  int maxArgs;  // -1: any
};
int FindBuiltin(const std::string& name);  // -1 when none
const Builtin& BuiltinAt(int id);
// The language's named constants (vbCrLf, vbYesNo, vbTextCompare...), by a
// name of any case; false for other names.
bool LanguageConstant(const std::string& name, Value& value);

}  // namespace basic
