/*
 * Executes compiled Basic programs one instruction at a time on a value stack, with a frame for
 * each running procedure. Start queues a frame for the initialisation code, whose return calls the
 * main procedure; Run then drives Execute until the program finishes, fails, stops or pauses.
 * Errors reach Run as exceptions, where HandleError looks for a frame with a handler and lets
 * Execute carry on from it. A pause leaves frames and stack in place, so a further Run continues
 * there. Methods and properties of the program's own classes become frames too; other members are
 * called through IDispatch.
 */
#include "engines/basic/vm.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engines/basic/record.h"
#include "platform/core/unicode.h"

namespace basic {

namespace {

// Thrown past every error handler when the run must end (Stop, End).
struct EndRun {
  // True when a stop was requested from outside, false for End or for the main procedure's return;
  // Run reports Stopped or Finished by it.
  bool stopped;
};
// Leaves Execute without touching frames or stack: unlike the other ways out, Run clears nothing
// when it catches this.
struct PauseRun {};

// Walks an automation collection for For Each.
class EnumHolder final : public platform::DispatchObject {
 public:
  // Takes over the caller's reference to the enumerator, which the destructor releases.
  explicit EnumHolder(IEnumVARIANT* e) : e_(e) {}
  ~EnumHolder() override {
    if (e_ != nullptr) e_->Release();
  }
  IEnumVARIANT* e_;
};

// The low four bits of kind tell a put from a read; flags such as kDrop sit above them and are
// masked off. Anything that is no put asks for method and property get together, because o.X(1)
// looks the same for both.
WORD InvokeFlags(uint8_t kind) {
  switch (kind & 0x0F) {
    case kPut: return DISPATCH_PROPERTYPUT;
    case kPutRef: return DISPATCH_PROPERTYPUTREF;
    default: return DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  }
}

// Calls the value of an object with arguments (Items(2)). A collection
// that keeps its Item member under a dispatch id of its own answers through
// Item, as when called by name.
HRESULT InvokeValue(IDispatch* obj, WORD flags, DISPPARAMS* dp, VARIANT* result, EXCEPINFO* ex, UINT* argErr) {
  HRESULT hr = obj->Invoke(DISPID_VALUE, IID_NULL, 0, flags, dp, result, ex, argErr);
  // Only a read with arguments may fall back to Item. A put, a call without arguments or any other
  // failure keeps the first result, so the error reported is that of the default member.
  if (hr != DISP_E_MEMBERNOTFOUND || dp->cArgs == 0 || (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0)
    return hr;
  BSTR name = platform::Utf8ToBstr("Item");
  DISPID item = DISPID_UNKNOWN;
  const HRESULT found = obj->GetIDsOfNames(IID_NULL, &name, 1, 0, &item);
  SysFreeString(name);
  // An Item whose id is DISPID_VALUE would only repeat the call that has just failed.
  if (FAILED(found) || item == DISPID_UNKNOWN || item == DISPID_VALUE) return hr;
  return obj->Invoke(item, IID_NULL, 0, flags, dp, result, ex, argErr);
}

// Turns a failed automation call into a runtime error. The callee's own number comes from wCode,
// else from scode, else it is 440, and its description wins over the standard text. The
// description is only read here: freeing the strings of ex stays with the caller.
[[noreturn]] void FailFromHresult(HRESULT hr, const EXCEPINFO& ex) {
  if (hr == DISP_E_EXCEPTION) {
    const std::string text = platform::BstrToUtf8(ex.bstrDescription);
    int number = ex.wCode != 0 ? ex.wCode : static_cast<int>(ex.scode);
    if (number == 0) number = 440;
    Fail(number, text.empty() ? StandardErrorText(number) : text);
  }
  switch (hr) {
    case DISP_E_MEMBERNOTFOUND: case DISP_E_UNKNOWNNAME: Fail(438);
    case DISP_E_TYPEMISMATCH: Fail(13);
    case DISP_E_PARAMNOTFOUND: Fail(448);
    case DISP_E_BADPARAMCOUNT: Fail(450);
    case DISP_E_PARAMNOTOPTIONAL: Fail(449);
    case DISP_E_OVERFLOW: Fail(6);
    case DISP_E_BADINDEX: Fail(9);
    case E_OUTOFMEMORY: Fail(7);
    default: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Automation error (0x%08X)", static_cast<unsigned>(hr));
      Fail(440, buf);
    }
  }
}

// The common numeric cases without conversions; false leaves them to Binary.
// a receives the result.
[[gnu::always_inline]] inline bool FastBinary(Op op, Value& a, const Value& b) {
  // Integer and Long both live in i, so 64-bit arithmetic holds each exact result: even the
  // product of two Longs is at most 2^62. The range is tested afterwards.
  const bool ai = a.t == T::Long || a.t == T::Integer;
  const bool bi = b.t == T::Long || b.t == T::Integer;
  if (ai && bi) {
    const int64_t x = a.i, y = b.i;
    int64_t z;
    switch (op) {
      case Op::Add: z = x + y; break;
      case Op::Sub: z = x - y; break;
      case Op::Mul: z = x * y; break;
      case Op::Mod:
        // Division by zero goes to Binary, which raises the error; this function reports none
        // itself.
        if (y == 0) return false;
        z = x % y;
        break;
      case Op::Lt: a = Value::Bool(x < y); return true;
      case Op::Le: a = Value::Bool(x <= y); return true;
      case Op::Gt: a = Value::Bool(x > y); return true;
      case Op::Ge: a = Value::Bool(x >= y); return true;
      case Op::Eq: a = Value::Bool(x == y); return true;
      case Op::Ne: a = Value::Bool(x != y); return true;
      default: return false;
    }
    const bool small = a.t == T::Integer && b.t == T::Integer;
    // Two Integers must give an Integer, any pair with a Long a Long. 200 * 200 as Integers is
    // 40000, above 32767, so false is returned with a still unchanged, and Binary decides between
    // widening and "Overflow" by the operands' variant flags.
    if (small ? (z < -32768 || z > 32767) : (z < INT32_MIN || z > INT32_MAX)) return false;
    a.i = z;
    a.t = small ? T::Integer : T::Long;
    a.variant = a.variant || b.variant;
    return true;
  }
  const bool ad = a.t == T::Double, bd = b.t == T::Double;
  // At least one side is a Double and the other a Double, Integer or Long. Comparisons and
  // division are not handled here, and a result that is infinite or not a number goes to Binary
  // with a untouched.
  if ((ad && (bd || bi)) || (bd && ai)) {
    const double x = ad ? a.d : static_cast<double>(a.i);
    const double y = bd ? b.d : static_cast<double>(b.i);
    double z;
    switch (op) {
      case Op::Add: z = x + y; break;
      case Op::Sub: z = x - y; break;
      case Op::Mul: z = x * y; break;
      default: return false;
    }
    if (!std::isfinite(z)) return false;
    a.d = z;
    a.t = T::Double;
    a.variant = a.variant || b.variant;
    return true;
  }
  return false;
}

}  // namespace

namespace {
// Numbers machines from 1, so that class objects can be matched to the machine that made them: the
// id is given to NewClassObject and asked for again by AsClassObject.
uint64_t NextMachineId() {
  static uint64_t next = 0;
  return ++next;
}
}  // namespace

// Globals get the starting value of their declared type here, before any code runs, so reading one
// that the program never assigned finds a value of the right type. The id of the append builtin is
// looked up once because Execute compares it on each builtin call.
Machine::Machine(Program program, MachineHost& h) : host(h), prog_(std::move(program)), id_(NextMachineId()) {
  appendId_ = FindBuiltin("#append");
  globals_.resize(prog_.globalTypes.size());
  for (size_t k = 0; k < globals_.size(); ++k) {
    globals_[k] = DefaultOf(prog_.globalTypes[k], prog_.globalLengths[k]);
  }
  stack_.reserve(256);
}

Machine::~Machine() {
  for (auto& [n, f] : files) {
    if (f.f != nullptr) std::fclose(f.f);
  }
  // Objects still waiting for Class_Terminate go without it (the objects
  // they hold may join the queue meanwhile); what is left is deleted at its
  // last release.
  std::shared_ptr<std::vector<IDispatch*>> queue = std::move(terminating_);
  // The entry is popped before its release, because releasing an object can add others to the same
  // vector. The loop therefore tests for empty each time instead of counting.
  while (!queue->empty()) {
    IDispatch* o = queue->back();
    queue->pop_back();
    o->Release();
  }
}

// Readies a run without executing anything. The first frame has proc -1, which marks the
// initialisation code: it has no locals or declared types, is never paused in, and on its return
// makes Return call proc.
void Machine::Start(int proc) {
  frames_.clear();
  stack_.clear();
  mainProc_ = proc;
  Frame init;
  init.proc = -1;
  init.pc = prog_.initEntry;
  frames_.push_back(std::move(init));
  countdown_ = 0;
  lastYield_ = std::chrono::steady_clock::now();
  stopRequested_ = pauseRequested_ = false;
  skipCheck_ = false;
  startedStep_ = false;
}

// Starts or continues a run. The step mode is measured against the number of frames at this
// moment, and a pause request left from before is dropped. Each handled error goes round the loop
// again: HandleError has set the frame's pc, so Execute simply resumes at the handler.
Outcome Machine::Run(StepMode mode, int line) {
  mode_ = mode;
  debugging_ = mode != StepMode::Run || !breakpoints.empty();
  targetLine_ = line;
  stepDepth_ = frames_.size();
  startedStep_ = false;
  pauseRequested_ = false;
  for (;;) {
    try {
      return Execute();
    } catch (const BasicError& e) {
      if (!HandleError(e)) {
        failure_ = e;
        frames_.clear();
        stack_.clear();
        return Outcome::Failed;
      }
    } catch (const EndRun& e) {
      frames_.clear();
      stack_.clear();
      return e.stopped ? Outcome::Stopped : Outcome::Finished;
    } catch (const PauseRun&) {
      return Outcome::Paused;
    } catch (const std::bad_alloc&) {
      // Running out of memory is an ordinary error 7 to the program, which its On Error can handle
      // like any other.
      if (!HandleError(BasicError{7, StandardErrorText(7)})) {
        failure_ = BasicError{7, StandardErrorText(7)};
        frames_.clear();
        stack_.clear();
        return Outcome::Failed;
      }
    }
  }
}

// Finds the frame that takes the error and sets it to continue there; false when there is none.
// Frames without a handler are removed on the way up, and so are those already inside theirs, so
// an error raised in a handler goes to the caller.
bool Machine::HandleError(const BasicError& e) {
  if (!frames_.empty()) {
    const Frame& top = frames_.back();
    if (top.stmt >= 0) {
      // The position is taken from the innermost frame before any is removed, so it names the
      // statement that failed even when a caller handles the error.
      line_ = prog_.where[top.stmt].line;
      col_ = prog_.where[top.stmt].col;
    }
  }
  while (!frames_.empty()) {
    Frame& f = frames_.back();
    if (f.onErr != 0 && !f.inHandler) {
      // The failing statement may have left half an expression on the stack; the frame's base is
      // where its statements start from.
      stack_.resize(f.stackBase);
      err.number = e.number;
      err.description = e.text;
      err.source = e.source.empty() ? "Vennora" : e.source;
      err.line = f.stmt >= 0 ? prog_.where[f.stmt].lineNumber : 0;
      f.errStmt = f.stmt;
      f.errStmtPc = f.stmtPc;
      // Mode 2 goes on with the statement after the failing one and never enters a handler, so
      // errStmt is cleared and a later Resume has nothing to return to. Other modes jump to the
      // handler and keep errStmt and errStmtPc for Resume.
      if (f.onErr == 2) {
        f.pc = f.stmt >= 0 && prog_.where[f.stmt].next >= 0 ? static_cast<size_t>(prog_.where[f.stmt].next) : f.stmtPc + 1;
        f.errStmt = -1;
      } else {
        f.inHandler = true;
        f.pc = f.handler;
      }
      return true;
    }
    if (frames_.size() == 1) break;
    stack_.resize(f.stackBase);
    // The changed parameters must be taken while the frame still exists; they are stored once it
    // is gone.
    std::vector<std::pair<Value, Value>> copyBack = ChangedCopies(f);
    frames_.pop_back();
    // Changes made before the error stay, as they do in a variable the
    // procedure shared; the error that left the procedure is the one
    // reported.
    for (auto& [ref, value] : copyBack) {
      try {
        StoreThrough(ref, std::move(value));
      } catch (const BasicError&) {
      }
    }
  }
  return false;
}

namespace {

// A copy of a value of a user-defined type; Empty for any other value.
Value RecordCopy(const Value& from) {
  Value v;
  if (from.t != T::Object) return v;
  if (IDispatch* copy = CopyRecord(from.o)) {
    v = Value::Obj(copy);
    copy->Release();
  }
  return v;
}

// An object's own copy of what a static local starts as: arrays element by
// element (keeping their bounds fixed), values of user-defined types copied.
Value OwnCopy(const Value& from) {
  if (from.t == T::Object) {
    Value copy = RecordCopy(from);
    return copy.t == T::Object ? copy : from;
  }
  if (from.t != T::Array) return from;
  Value c;
  // The copied Arr brings the reference count of the original with it, so it is set to 1 for its
  // single owner. The type is set only after the allocation: if that throws, c is still Empty and
  // its destructor releases nothing.
  c.a = new Arr(*from.a);
  c.t = T::Array;
  c.a->refs = 1;
  for (Value& e : c.a->v) e = OwnCopy(e);
  return c;
}

}  // namespace

// Finds a module variable, or the object's own copy of a static local when the frame runs for a
// class object. That copy is filled from the module's slot the first time it is asked for, so two
// objects of one class count separately from the same starting value.
Value& Machine::Global(const Frame& f, int32_t slot) {
  const auto k = static_cast<size_t>(slot);
  if (prog_.globalPerObject[k] != 0 && f.me.t == T::Object) {
    if (ClassObject* object = AsClassObject(f.me.o, id_)) {
      bool made = false;
      Value& v = ObjectStatic(*object, slot, &made);
      if (made) v = OwnCopy(globals_[k]);
      return v;
    }
  }
  return globals_[k];
}

// Bit 0 of b picks globals over locals. A by-reference parameter is followed to the caller's
// variable, so code that reads or writes the result need not know which it has.
Value& Machine::Slot(Frame& f, const Instr& in) {
  Value& v = (in.b & 1) ? Global(f, in.a) : f.locals[in.a];
  return v.t == T::Ref ? *v.r : v;
}

// The initialisation frame has no procedure and so no declared slots; its locals count as Variant.
T Machine::SlotType(const Frame& f, const Instr& in) const {
  if (in.b & 1) return prog_.globalTypes[in.a];
  return f.proc < 0 ? T::Variant : prog_.procs[f.proc].slotTypes[in.a];
}

T Machine::DeclaredType(const Frame& f, const Instr& in, int32_t* length) const {
  // Bit 1 marks a Variant. A Variant parameter that refers to the caller's Integer must still
  // store as an Integer, so the reference's own type and length are used.
  if (in.b & 2) {
    // A Variant parameter passed a variable by reference: that variable's.
    const Value& v = (in.b & 1) ? globals_[in.a] : f.locals[in.a];
    if (length != nullptr) *length = v.t == T::Ref ? v.refLength : 0;
    return v.t == T::Ref ? v.refType : T::Variant;
  }
  if (length != nullptr) *length = (in.b & 1) ? prog_.globalLengths[in.a] : f.proc < 0 ? 0 : prog_.procs[f.proc].slotLengths[in.a];
  return SlotType(f, in);
}

// Makes each check before it changes anything, so a refused assignment leaves the variable as it
// was. With set, the value has to be an object (424); without it, an object cannot go into a
// variable declared as Object (91).
void Machine::Store(Frame& f, const Instr& in, Value v, bool set) {
  const Value& src = Deref(v);
  if (set && src.t != T::Object) Fail(424);
  int32_t n = 0;
  const T type = DeclaredType(f, in, &n);
  if (!set && src.t == T::Object && type == T::Object) Fail(91);
  Value& dest = Slot(f, in);
  // An array declared with bounds is never replaced, by a value or an array.
  if (dest.t == T::Array && dest.a->fixed) Fail(10);
  Assign(dest, std::move(v), type, n);
  if (!(in.b & 1)) {
    // Marks a converted by-reference parameter as written, even when the new value equals the old
    // one, so that ChangedCopies hands it back to the caller.
    for (Frame::CopyBack& c : f.copyBack) c.assigned |= c.param == static_cast<size_t>(in.a);
  }
}

// Finds the array or object that the last index list applies to. For a(1)(2, 3) = v, in.c is 1,
// the next instruction's a is 1 for one further list, and the one after has c = 2. The index 1 is
// used up here, 2 and 3 move down to its place, and count becomes 2.
Value& Machine::NestedTarget(Frame& f, const Instr& in, uint16_t& count) {
  std::vector<uint16_t> counts{in.c};
  const int32_t lists = prog_.code[f.pc++].a;
  for (int32_t k = 0; k < lists; ++k) counts.push_back(prog_.code[f.pc++].c);
  size_t total = 0;
  for (uint16_t n : counts) total += n;
  const size_t base = stack_.size() - total;
  Value* idx = stack_.data() + base;
  // Every list picks an element of the array before it; all but the last
  // must hold an array in turn. Nothing changes until the last is reached.
  Value* at = &Slot(f, in);
  for (size_t k = 0; k + 1 < counts.size(); ++k) {
    if (at->t != T::Array) Fail(13);
    Arr& a = *at->a;
    at = &Deref(a.v[a.Offset(idx, counts[k])]);
    idx += counts[k];
  }
  if (at->t != T::Array && at->t != T::Object) Fail(13);
  // Only the last list's indices stay on the stack, as for a(1) = v.
  count = counts.back();
  if (idx != stack_.data() + base) std::move(idx, idx + count, stack_.data() + base);
  stack_.resize(base + count);
  return *at;
}

// Pushes a frame for a procedure whose argc arguments lie on top of the stack; Execute then runs
// it. Locals hold the parameters first and the other variables after them. The caller sets me
// afterwards on the new top frame.
void Machine::Call(int proc, int argc, bool drop) {
  if (frames_.size() >= maxDepth) Fail(28);
  const Proc& p = prog_.procs[proc];
  Frame f;
  f.proc = proc;
  f.pc = p.entry;
  f.drop = drop;
  f.locals.resize(p.slotTypes.size());
  Value* args = stack_.data() + (stack_.size() - argc);
  const bool paramArray = !p.params.empty() && p.params.back().paramArray;
  const size_t fixed = paramArray ? p.params.size() - 1 : p.params.size();
  if (!paramArray && static_cast<size_t>(argc) > p.params.size()) Fail(450);
  for (size_t k = 0; k < fixed; ++k) {
    const Param& prm = p.params[k];
    Value& slot = f.locals[k];
    // A left-out argument takes the declared default, the "missing" marker for a Variant, or the
    // type's starting value. Without Optional it is error 449.
    if (k >= static_cast<size_t>(argc) || args[k].IsMissing()) {
      if (!prm.optional) Fail(449);
      if (prm.hasDefault) slot = Coerce(prm.def, prm.type);
      else if (prm.type == T::Variant) slot = Value::Missing();
      else slot = DefaultOf(prm.type);
      continue;
    }
    Value& a = args[k];
    if (a.t == T::Ref && prm.byRef) {
      // The caller's variable itself, when its type fits the parameter.
      const Value& target = *a.r;
      // Sharing the variable needs equal types, since the procedure will store values of the
      // parameter's type in it. Otherwise the parameter gets a converted copy, stored back later
      // through copyBack.
      if (prm.type == T::Variant || prm.isArray || target.t == prm.type) {
        slot = a;
        continue;
      }
    }
    if (prm.record && !prm.byRef) {
      // A value of a user-defined type passed ByVal: the procedure gets a copy.
      if (Value copy = RecordCopy(Deref(a)); copy.t == T::Object) {
        slot = std::move(copy);
        continue;
      }
    }
    if (prm.isArray) {
      if (Deref(a).t != T::Array) Fail(13);
      slot = Deref(a);
      continue;
    }
    slot = Coerce(Deref(a), prm.type);
    // The variable gets what the procedure leaves in the parameter.
    if (a.t == T::Ref && prm.byRef) f.copyBack.push_back(Frame::CopyBack{k, a, slot, false});
  }
  if (paramArray) {
    // With one fixed parameter and four arguments, extra is 3 and the array runs from 0 to 2.
    // Without extra arguments its bounds are 0 to -1.
    const int extra = std::max(0, argc - static_cast<int>(fixed));
    Value arr = NewArray(T::Variant, {{0, extra - 1}}, false);
    for (int k = 0; k < extra; ++k) arr.a->v[k] = Coerce(args[fixed + k], T::Variant);
    f.locals[fixed] = std::move(arr);
  }
  for (size_t k = p.params.size(); k < p.slotTypes.size(); ++k) {
    f.locals[k] = DefaultOf(p.slotTypes[k], p.slotLengths[k]);
  }
  // The arguments go only now, as args points into the stack. The base is what remains beneath
  // them, so cutting back to it on return or error removes all that the procedure pushed.
  stack_.resize(stack_.size() - argc);
  f.stackBase = stack_.size();
  frames_.push_back(std::move(f));
}

// Calls a method or property procedure of a class written in the program. True means that a frame
// was pushed and Execute must go on with it; false leaves the stack untouched for an ordinary
// Invoke, which also serves public fields.
bool Machine::ClassMember(IDispatch* obj, const Instr& in, int32_t named, bool hasValue, size_t below) {
  ClassObject* object = AsClassObject(obj, id_);
  if (object == nullptr || in.a < 0) return false;  // a default member: the object has none
  const int cls = ClassOf(*object);
  const ClassType& type = prog_.classes[static_cast<size_t>(cls)];
  std::string name = prog_.names[in.a];
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Private members are the class's own procedures' only.
  const Frame& caller = frames_.back();
  const bool inside = caller.proc >= 0 && prog_.procs[caller.proc].cls == cls;
  auto it = type.methods.find(name);
  if (it == type.methods.end()) {
    for (const ClassField& field : type.fields) {
      // A private field seen from outside the class fails here with 438; otherwise false would let
      // Invoke try it.
      if (field.isPrivate && !inside && field.name.size() == name.size() &&
          std::equal(name.begin(), name.end(), field.name.begin(),
                     [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        Fail(438);
    }
    return false;
  }
  const uint8_t kind = in.b & 0x0F;
  int proc = -1;
  for (int id : it->second) {
    const ProcKind k = prog_.procs[id].kind;
    // One name can have several procedures. A put with Set takes the Property Set, a plain put the
    // Property Let, and anything else the first procedure that is neither.
    if (kind == kPutRef ? k == ProcKind::PropertySet
        : kind == kPut  ? k == ProcKind::PropertyLet
                        : (k != ProcKind::PropertyLet && k != ProcKind::PropertySet)) {
      proc = id;
      break;
    }
  }
  if (proc < 0) Fail(hasValue ? 451 : 438);
  if (prog_.procs[proc].isPrivate && !inside) Fail(438);
  if (named >= 0) Fail(448);
  // The object leaves the stack and becomes the procedure's Me.
  const size_t at = stack_.size() - below - 1;
  Value me = std::move(stack_[at]);
  stack_.erase(stack_.begin() + static_cast<long>(at));
  Call(proc, static_cast<int>(below), hasValue || (in.b & kDrop) != 0);
  frames_.back().me = std::move(me);
  return true;
}

void Machine::NewObject(int cls) {
  const ClassType& type = prog_.classes[static_cast<size_t>(cls)];
  IDispatch* made = NewClassObject(id_, cls, type, terminating_);
  Value object = Value::Obj(made);
  made->Release();
  // The object is pushed before its initialising procedure is called, so it lies beneath that
  // frame's base. The procedure's result is dropped, and the object is on top once it returns.
  // Value::Obj took its own reference, hence the release of the one from creation.
  stack_.push_back(object);
  if (type.initialize >= 0) {
    Call(type.initialize, 0, true);
    frames_.back().me = std::move(object);
  }
}

// Pushes a frame for the terminating procedure of one waiting object; true when a frame was
// pushed. The frame's me keeps the object alive while the procedure runs, after the queue's
// reference has been given up.
bool Machine::StartTerminate() {
  if (terminating_->empty()) return false;
  IDispatch* o = terminating_->back();
  terminating_->pop_back();
  Value me = Value::Obj(o);
  o->Release();  // the queue's reference
  ClassObject* object = AsClassObject(o, id_);
  if (object == nullptr) return !terminating_->empty() && StartTerminate();
  Call(prog_.classes[static_cast<size_t>(ClassOf(*object))].terminate, 0, true);
  frames_.back().me = std::move(me);
  return true;
}

// Moves out the converted by-reference parameters that the procedure changed, each with the
// reference to store it through. Unchanged ones are left out: a caller's Double 2.7 passed as a
// Long is 3 in the procedure, yet stays 2.7 when nothing assigned it.
std::vector<std::pair<Value, Value>> Machine::ChangedCopies(Frame& f) {
  std::vector<std::pair<Value, Value>> changed;
  for (Frame::CopyBack& c : f.copyBack) {
    Value& now = f.locals[c.param];
    // A store through a reference the procedure passed on shows as a new
    // value or type.
    bool same = !c.assigned && now.t == c.entry.t;
    // Strings compare by their text, since equal text may sit in different Str objects; other
    // values by the 64 bits they share in the union.
    if (same) same = now.t == T::String ? now.s->v == c.entry.s->v : now.i == c.entry.i;
    if (!same) changed.emplace_back(std::move(c.ref), std::move(now));
  }
  f.copyBack.clear();
  return changed;
}

// Ends the top frame: takes its result, cuts the stack to its base, removes it, then stores
// changed parameters and pushes the result for the caller. What is needed of the frame is read
// first, because f is gone after the pop.
void Machine::Return() {
  Frame& f = frames_.back();
  Value result;
  const bool drop = f.drop;
  if (f.proc >= 0 && prog_.procs[f.proc].retSlot >= 0) result = std::move(f.locals[prog_.procs[f.proc].retSlot]);
  // A procedure that set up error handling leaves Err cleared; one without it keeps Err as it
  // found it.
  if (f.onErr != 0) err = ErrState{};
  stack_.resize(f.stackBase);
  const bool wasInit = f.proc < 0;
  const bool variantResult = !wasInit && prog_.procs[f.proc].retType == T::Variant;
  std::vector<std::pair<Value, Value>> copyBack = ChangedCopies(f);
  frames_.pop_back();
  // An error here is the calling statement's.
  for (auto& [ref, value] : copyBack) StoreThrough(ref, std::move(value));
  if (wasInit) {
    // Module initialisation done: the procedure itself.
    stack_.clear();
    Call(mainProc_, 0, true);
    return;
  }
  // The last frame has gone, so the program is done, apart from objects waiting for their
  // terminating procedure. Each of those runs as a frame with no caller and comes back here, until
  // none is left and the run ends.
  if (frames_.empty()) {
    if (StartTerminate()) return;
    throw EndRun{false};
  }
  if (!drop) {
    result.variant = variantResult;
    stack_.push_back(std::move(result));
  }
}

// Does the checks too slow for each statement: stop requests, the host's turn, breakpoints and
// steps. To pause, it sets the frame back to the statement's own instruction, so that the next Run
// executes that statement from its start.
void Machine::StatementCheck(Frame& f, const Instr& in) {
  const Where& w = prog_.where[in.a];
  // After a pause the same statement comes here again; without this skip it would pause on its
  // breakpoint forever.
  if (skipCheck_) {
    skipCheck_ = false;
    startedStep_ = true;
    return;
  }
  if (stopRequested_) throw EndRun{true};
  const auto now = std::chrono::steady_clock::now();
  if (now - lastYield_ >= yieldInterval) {
    lastYield_ = now;
    host.Yield();
    // Tested again because the host may have asked for the stop during Yield.
    if (stopRequested_) throw EndRun{true};
  }
  bool pause = pauseRequested_;
  if (f.proc >= 0) {
    switch (mode_) {
      case StepMode::Into: pause = true; break;
      // With a step begun at depth 2, a procedure called from there runs at depth 3 and is passed
      // over. Over pauses at depth 2 or less, Out only at less than 2.
      case StepMode::Over: pause |= frames_.size() <= stepDepth_; break;
      case StepMode::Out: pause |= frames_.size() < stepDepth_; break;
      case StepMode::ToLine: pause |= w.line == targetLine_; break;
      case StepMode::Run: break;
    }
    if (!breakpoints.empty() && breakpoints.count(w.line) && mode_ != StepMode::Into) pause = true;
  }
  if (pause && f.proc >= 0) {
    pauseRequested_ = false;
    line_ = w.line;
    col_ = w.col;
    f.pc = f.stmtPc;
    skipCheck_ = true;
    throw PauseRun{};
  }
}

Outcome Machine::Execute() {
  // Resuming a paused run skips the statement check once.
  for (;;) {
    // Taken afresh for each instruction, since a call, a return or a terminating procedure changes
    // the top frame. After any of these a case must leave without using f again.
    Frame& f = frames_.back();
    const Instr in = prog_.code[f.pc++];
    switch (in.op) {
      case Opc::Nop:
      case Opc::Data:
        break;
      case Opc::At:
        f.stmt = in.a;
        f.stmtPc = f.pc - 1;
        break;
      case Opc::Stmt: {
        if (!terminating_->empty()) {
          // An object let go since the last statement: its Class_Terminate
          // first, then this statement again.
          --f.pc;
          StartTerminate();
          break;
        }
        f.stmt = in.a;
        f.stmtPc = f.pc - 1;
        // Breakpoints count from the first one set, during the run too.
        if (++countdown_ >= 1024 || debugging_ || !breakpoints.empty() || skipCheck_ || pauseRequested_ ||
            stopRequested_) {
          countdown_ = 0;
          StatementCheck(f, in);
        }
        break;
      }
      case Opc::PushK:
        stack_.push_back(prog_.consts[in.a]);
        break;
      case Opc::PushMissing:
        stack_.push_back(Value::Missing());
        break;
      case Opc::Pop:
        stack_.pop_back();
        break;
      case Opc::Dup:
        stack_.push_back(stack_.back());
        break;
      case Opc::Ld: {
        const Value& v = Slot(f, in);
        stack_.push_back(v);
        // The flag travels with the value on the stack: 32767 + 1 widens to a Long when an operand
        // came from a Variant and overflows when both were declared Integer.
        stack_.back().variant = (in.b & 2) != 0;
        break;
      }
      case Opc::Ref: {
        Value r;
        r.t = T::Ref;
        r.refType = DeclaredType(f, in, &r.refLength);
        // Slot has already followed a by-reference parameter, so the new reference points at the
        // variable itself and one Deref is enough to read it.
        r.r = &Slot(f, in);
        stack_.push_back(std::move(r));
        break;
      }
      case Opc::St: {
        Value& v = stack_.back();
        // A held value goes straight into its local, with no conversion and none of the checks in
        // Store.
        if (in.b & kHold) {
          f.locals[in.a] = std::move(v);
          stack_.pop_back();
          break;
        }
        // The type is looked up because a Variant parameter may refer to a typed variable, and
        // arrays are left to Store, which refuses to replace one with fixed bounds. Skipping the
        // assigned mark does no harm: a Variant parameter shares the caller's variable and has no
        // copy to store back.
        if ((in.b & 2) && v.t < T::String && DeclaredType(f, in, nullptr) == T::Variant && Slot(f, in).t != T::Array) {
          // A number into a Variant: nothing to convert or copy.
          Value& dest = Slot(f, in);
          dest = std::move(v);
          dest.variant = false;
          stack_.pop_back();
          break;
        }
        Value moved = std::move(v);
        stack_.pop_back();
        Store(f, in, std::move(moved), false);
        break;
      }
      case Opc::SetObj: {
        Value v = std::move(stack_.back());
        stack_.pop_back();
        Store(f, in, std::move(v), true);
        break;
      }
      case Opc::LdIx:
      case Opc::StIx: {
        const bool store = in.op == Opc::StIx;
        Value value;
        if (store) {
          value = std::move(stack_.back());
          stack_.pop_back();
        }
        uint16_t count = in.c;
        Value& target = store && (in.b & kNested) ? NestedTarget(f, in, count) : Slot(f, in);
        Value* idx = stack_.data() + (stack_.size() - count);
        // A store marked kWriteback is dropped when its target is no array, so no default member
        // is called for it.
        if (store && (in.b & kWriteback) && target.t != T::Array) {
          stack_.resize(stack_.size() - count);
          break;
        }
        if (target.t == T::Array) {
          Arr& a = *target.a;
          Value& cell = a.v[a.Offset(idx, count)];
          stack_.resize(stack_.size() - count);
          if (store) {
            cell = Coerce(value, a.elem);
            if (a.textLength > 0) cell = FixedLength(cell, a.textLength);
          } else {
            stack_.push_back(cell);
            stack_.back().variant = a.elem == T::Variant;
          }
        } else if (target.t == T::Object) {
          // The object's default member with the indices as arguments.
          IDispatch* o = target.o;
          if (o == nullptr) Fail(91);
          // The call may run code that sets the variable to another object, so it holds a
          // reference of its own until it is over.
          o->AddRef();
          // Invoke expects the put value on top of the indices.
          if (store) stack_.push_back(std::move(value));
          Value r;
          try {
            r = Invoke(o, -1, store ? DISPATCH_PROPERTYPUT : (DISPATCH_METHOD | DISPATCH_PROPERTYGET), count, -1, store);
          } catch (...) {
            o->Release();
            throw;
          }
          o->Release();
          if (!store) stack_.push_back(std::move(r));
        } else if (target.t == T::String && !store) {
          Fail(13);
        } else {
          Fail(count == 0 ? 13 : 9);
        }
        break;
      }
      case Opc::Bin: {
        Value& b = stack_.back();
        // The left operand lies below the right one and receives the result, so popping the right
        // one finishes the operation.
        Value& a = stack_[stack_.size() - 2];
        if (FastBinary(static_cast<Op>(in.b), a, b)) {
          stack_.pop_back();
          break;
        }
        Value r = Binary(static_cast<Op>(in.b), a, b, prog_.compareText);
        stack_.pop_back();
        stack_.back() = std::move(r);
        break;
      }
      case Opc::BinK: {
        Value& a = stack_.back();
        const Value& b = prog_.consts[in.a];
        if (!FastBinary(static_cast<Op>(in.b), a, b)) a = Binary(static_cast<Op>(in.b), a, b, prog_.compareText);
        break;
      }
      case Opc::BinL: {
        Value& a = stack_.back();
        // The operator fills b here, so c carries the flags an Ld would have in b: 1 for a global,
        // 2 for a Variant.
        const Instr ld{Opc::Ld, static_cast<uint8_t>(in.c), 0, in.a};
        Value b = Slot(f, ld);
        b.variant = (in.c & 2) != 0;
        if (!FastBinary(static_cast<Op>(in.b), a, b)) a = Binary(static_cast<Op>(in.b), a, b, prog_.compareText);
        break;
      }
      case Opc::Neg:
        stack_.back() = Negate(stack_.back());
        break;
      case Opc::Not:
        stack_.back() = Not(stack_.back());
        break;
      case Opc::Jmp:
        f.pc = in.a;
        break;
      case Opc::GoSub:
        if (f.gosubs.size() >= maxDepth) Fail(28);
        f.gosubs.push_back(f.pc);
        f.pc = in.a;
        break;
      case Opc::NewObj:
        NewObject(in.a);
        break;
      case Opc::LdMe:
        stack_.push_back(f.me);
        break;
      case Opc::RetSub:
        if (f.gosubs.empty()) Fail(3);
        f.pc = f.gosubs.back();
        f.gosubs.pop_back();
        break;
      case Opc::Jf:
      case Opc::Jt: {
        const Value& c = Deref(stack_.back());
        // A Null condition counts as false: Jf jumps on it and Jt does not.
        const bool truth = c.t == T::Null ? false : ToBool(c);
        stack_.pop_back();
        if (truth == (in.op == Opc::Jt)) f.pc = in.a;
        break;
      }
      // Stores limit and step in two hidden locals, converted once to the loop variable's type, so
      // later changes to the expressions' variables do not affect the loop. With an Integer
      // variable a limit of 2.5 becomes 2.
      case Opc::ForPrep: {
        Value step = std::move(stack_.back());
        stack_.pop_back();
        Value limit = std::move(stack_.back());
        stack_.pop_back();
        Value start = std::move(stack_.back());
        stack_.pop_back();
        T type = DeclaredType(f, in, nullptr);
        if (type == T::Variant) {
          // The loop variable takes the widest type of its three values.
          auto rank = [](T t) { return t == T::Integer || t == T::Byte || t == T::Boolean ? 0 : t == T::Long ? 1 : 2; };
          // For a Variant variable, For i = 1 To 100000 has ranks 0, 1 and 0, so the loop counts
          // in Long and does not overflow at 32767.
          const int r = std::max({rank(Deref(start).t), rank(Deref(limit).t), rank(Deref(step).t)});
          type = r == 0 ? T::Integer : r == 1 ? T::Long : (Deref(start).t == T::Currency ? T::Currency : T::Double);
          start = Coerce(start, type);
        }
        f.locals[in.c] = Coerce(limit, type);
        f.locals[in.c + 1] = Coerce(step, type);
        Store(f, in, start, false);
        const Value& v = Slot(f, in);
        const int dir = Compare(f.locals[in.c + 1], Value::Int(0, T::Integer), false);
        const int c = Compare(v, f.locals[in.c], false);
        // The instruction that follows holds the address past the loop: it is jumped to when the
        // body must not run even once, and skipped otherwise. A step of 0 counts as upward.
        if ((dir >= 0 && c > 0) || (dir < 0 && c < 0)) f.pc = prog_.code[f.pc].a;
        else ++f.pc;
        break;
      }
      case Opc::ForNext: {
        const Value& step = f.locals[in.c + 1];
        const Value& limit = f.locals[in.c];
        if (step.t == T::Empty) Fail(92);  // reached by a jump into the loop
        Value& v = Slot(f, in);
        if (v.t == T::Long && step.t == T::Long && limit.t == T::Long) {
          // The common case without allocation or conversion.
          const int64_t n = v.i + step.i;
          if (n > INT32_MAX || n < INT32_MIN) Fail(6);
          v.i = n;
          if (step.i >= 0 ? n <= limit.i : n >= limit.i) f.pc = prog_.code[f.pc].a;
          else ++f.pc;
          break;
        }
        Store(f, in, Binary(Op::Add, v, step, false), false);
        const Value& nv = Slot(f, in);
        const int dir = Compare(step, Value::Int(0, T::Integer), false);
        const int c = Compare(nv, limit, false);
        if ((dir >= 0 && c <= 0) || (dir < 0 && c >= 0)) f.pc = prog_.code[f.pc].a;
        else ++f.pc;
        break;
      }
      case Opc::EachPrep:
      case Opc::EachNext: {
        if (in.op == Opc::EachPrep) {
          Value coll = Deref(stack_.back());
          stack_.pop_back();
          if (coll.t == T::Array) {
            // The loop holds a reference to the array, not a copy, so elements assigned in the
            // body show up when their turn comes. The second local is an offset into the flat
            // storage: a 2 by 2 array is visited as (0,0), (1,0), (0,1), (1,1).
            f.locals[in.c] = coll;
            f.locals[in.c + 1] = Value::Int(0, T::Long);
          } else if (coll.t == T::Object) {
            if (coll.o == nullptr) Fail(91);
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            VARIANT r;
            VariantInit(&r);
            EXCEPINFO ex{};
            HRESULT hr = coll.o->Invoke(DISPID_NEWENUM, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &r, &ex, nullptr);
            if (FAILED(hr)) {
              const EXCEPINFO copy = ex;
              if (hr == DISP_E_MEMBERNOTFOUND) {
                ClearExcepInfo(&ex);
                Fail(438);
              }
              // The description is read from the shared strings before the error is thrown, so
              // they can be freed only in the catch.
              try {
                FailFromHresult(hr, copy);
              } catch (...) {
                ClearExcepInfo(&ex);
                throw;
              }
            }
            IEnumVARIANT* e = nullptr;
            if ((r.vt == VT_UNKNOWN || r.vt == VT_DISPATCH) && r.punkVal != nullptr) {
              r.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e));
            }
            VariantClear(&r);
            if (e == nullptr) Fail(438);
            auto* holder = new EnumHolder(e);
            f.locals[in.c] = Value::Obj(holder);
            holder->Release();
          } else {
            Fail(424);
          }
        }
        bool got = false;
        Value item;
        Value& state = f.locals[in.c];
        if (state.t != T::Array && state.t != T::Object) Fail(92);  // reached by a jump into the loop
        if (state.t == T::Array) {
          int64_t& k = f.locals[in.c + 1].i;
          if (static_cast<size_t>(k) < state.a->v.size()) {
            item = state.a->v[k++];
            got = true;
            // The loop variable gets a copy of a value of a user-defined
            // type, as of any other element.
            if (Value copy = RecordCopy(item); copy.t == T::Object) item = std::move(copy);
          }
        } else if (state.t == T::Object && state.o != nullptr) {
          auto* holder = static_cast<EnumHolder*>(state.o);
          VARIANT v;
          VariantInit(&v);
          ULONG n = 0;
          if (holder->e_->Next(1, &v, &n) == S_OK && n == 1) {
            item = FromVariant(v);
            got = true;
          }
          VariantClear(&v);
        }
        if (got) {
          // An object variable takes each element as Set would.
          Store(f, in, std::move(item), DeclaredType(f, in, nullptr) == T::Object);
          // The following instruction's address is the exit for EachPrep and the loop's body for
          // EachNext, so the two treat it the opposite way round.
          f.pc = in.op == Opc::EachPrep ? f.pc + 1 : prog_.code[f.pc].a;
        } else {
          // Emptying the state releases the array or enumerator, and makes a later jump into the
          // finished loop fail with 92.
          f.locals[in.c] = Value();
          f.pc = in.op == Opc::EachPrep ? prog_.code[f.pc].a : f.pc + 1;
        }
        break;
      }
      case Opc::Call:
        Call(in.a, in.c, in.b != 0);
        break;
      case Opc::CallB: {
        if (in.a == appendId_) {
          // Appends the text on the stack to the variable of the next Data,
          // in place when the variable holds the only reference.
          const Instr data = prog_.code[f.pc++];
          const Instr target{Opc::Ld, in.b, 0, data.a};
          Value& dest = Slot(f, target);
          const Value& piece = Deref(stack_.back());
          // Other holders of the same Str must not see the change, so a shared text is joined into
          // a new one. Appending in place keeps a loop that builds a long string from copying all
          // of it each time.
          if (dest.t == T::String && dest.s->refs == 1) {
            if (piece.t == T::String) dest.s->v += piece.S();
            else if (piece.t != T::Null) dest.s->v += ToStr(piece);
          } else {
            Value joined = Binary(Op::Concat, dest, piece, false);
            Store(f, target, std::move(joined), false);
          }
          stack_.pop_back();
          break;
        }
        Value r = Builtin(in.a, in.c);
        if ((in.b & kTextResult) && r.t != T::String) r = Coerce(r, T::String);
        if (!(in.b & 1)) stack_.push_back(std::move(r));
        break;
      }
      case Opc::Member:
      case Opc::LdName: {
        const int32_t named = prog_.code[f.pc++].a;
        const uint8_t kind = in.b;
        const bool hasValue = (kind & 0x0F) == kPut || (kind & 0x0F) == kPutRef;
        const size_t below = in.c + (hasValue ? 1 : 0);
        IDispatch* obj = nullptr;
        int32_t name = in.a;
        if (in.op == Opc::Member) {
          const Value& target = Deref(stack_[stack_.size() - below - 1]);
          if (target.t != T::Object) Fail(424);
          obj = target.o;
          if (obj == nullptr) Fail(91);
          // The program's own classes come first. On true a frame has been pushed, and its return
          // leaves the result.
          if (ClassMember(obj, in, named, hasValue, below)) break;
        } else {
          const std::string& n = prog_.names[in.a];
          IDispatch* named_obj = host.RegisteredObject(n);
          if (named_obj != nullptr) {
            // A registered name alone is the object itself; with arguments or a value it means the
            // object's default member, hence name = -1. Any other name is looked up as a member of
            // the object the host then gives, or fails with 424.
            if (in.c == 0 && !hasValue) {
              stack_.push_back(Value::Obj(named_obj));
              break;
            }
            obj = named_obj;
            name = -1;
          } else {
            obj = host.RegisteredObject("");
            if (obj == nullptr) Fail(424);
          }
        }
        // Keeps the object alive while its member runs, which may clear the variable it was read
        // from.
        obj->AddRef();
        Value r;
        try {
          r = Invoke(obj, name, InvokeFlags(kind), in.c, named, hasValue);
        } catch (...) {
          obj->Release();
          throw;
        }
        obj->Release();
        if (in.op == Opc::Member) stack_.pop_back();  // the object
        if (!hasValue && (kind & kDrop) == 0) stack_.push_back(std::move(r));
        break;
      }
      case Opc::Ret:
        Return();
        break;
      case Opc::OnErr:
        // Mode 3 leaves the active handler but keeps the On Error setting; the other modes replace
        // the setting, and mode 0 leaves the handler as well.
        if (in.b == 3) {
          f.inHandler = false;
          err = ErrState{};
        } else {
          f.onErr = in.b;
          f.handler = static_cast<size_t>(in.a);
          if (in.b == 0) f.inHandler = false;
        }
        err = ErrState{};
        break;
      case Opc::Resume: {
        // Without an active handler or a recorded failing statement there is nothing to resume:
        // error 20. Otherwise b = 0 repeats the failing statement, 1 goes on after it, and other
        // values jump to in.a.
        if (!f.inHandler && f.errStmt < 0) Fail(20);
        f.inHandler = false;
        const int32_t at = f.errStmt;
        const size_t atPc = f.errStmtPc;
        f.errStmt = -1;
        err = ErrState{};
        if (in.b == 0) f.pc = atPc;
        else if (in.b == 1) f.pc = at >= 0 && prog_.where[at].next >= 0 ? static_cast<size_t>(prog_.where[at].next) : atPc + 1;
        else f.pc = in.a;
        break;
      }
      case Opc::ReDim: {
        const Instr data = prog_.code[f.pc++];
        // The Data instruction carries the element type in b, the text length in a and the
        // record's number plus one in c, so 0 there means no record.
        ReDim(f, in, static_cast<T>(data.b), static_cast<int>(data.c) - 1, data.a);
        break;
      }
      case Opc::Erase: {
        Value& v = Slot(f, in);
        if (v.t != T::Array) {
          if ((in.b & 4) && v.t == T::Empty) break;
          Fail(13);
        }
        // A fixed array keeps its bounds and has its elements reset, fixed texts and records
        // included; any other becomes Empty and can be dimensioned anew.
        if (v.a->fixed) {
          for (Value& e : v.a->v) e = DefaultOf(v.a->elem);
          FillElements(*v.a, static_cast<int>(in.c) - 1);
        } else {
          v = Value();
        }
        break;
      }
      case Opc::Print:
        Print(in.c);
        break;
      case Opc::End:
        throw EndRun{false};
      case Opc::StopRun:
        // The pc is already past this instruction, so the next Run goes on behind it and needs no
        // skipped check.
        line_ = prog_.where[f.stmt].line;
        col_ = prog_.where[f.stmt].col;
        throw PauseRun{};
      case Opc::WithLd: {
        const Value& w = f.locals[in.a];
        stack_.push_back(w);
        break;
      }
    }
  }
}

// Takes a lower and an upper bound per dimension from the stack and gives the variable its array.
// The bounds are converted and removed first, also when a repeated Dim then changes nothing.
void Machine::ReDim(Frame& f, const Instr& in, T elem, int record, int32_t textLength) {
  std::vector<std::pair<int32_t, int32_t>> dims(in.c);
  Value* b = stack_.data() + (stack_.size() - 2 * in.c);
  for (int k = 0; k < in.c; ++k) dims[k] = {ToLong(b[2 * k]), ToLong(b[2 * k + 1])};
  stack_.resize(stack_.size() - 2 * in.c);
  for (auto [lo, hi] : dims) {
    if (hi < lo) Fail(9);
  }
  Value& v = Slot(f, in);
  const bool fixedDecl = (in.b & 4) != 0;
  const bool preserve = (in.b & 2) != 0;
  // Dim sets an array up once per call: a Dim in a loop's body that runs
  // again keeps the elements.
  if (fixedDecl && v.t == T::Array && v.a->fixed) return;
  if (v.t == T::Array && v.a->fixed && !fixedDecl) Fail(10);
  if (preserve && v.t == T::Array) {
    Arr& old = *v.a;
    if (old.dims.size() != dims.size()) Fail(9);
    for (size_t k = 0; k + 1 < dims.size(); ++k) {
      if (old.dims[k] != dims[k]) Fail(9);
    }
    Value fresh = NewArray(old.elem, dims, false);
    // Copy the kept elements: only the last dimension changes.
    size_t inner = 1;
    // The first index runs fastest, so a new upper bound of the last dimension only lengthens or
    // shortens the flat storage. From (0 To 2, 0 To 3) to (0 To 2, 0 To 5), inner is 3 and keep is
    // 4 * 3 = 12 of the 18 new elements.
    for (size_t k = 0; k + 1 < dims.size(); ++k) inner *= static_cast<size_t>(dims[k].second - dims[k].first + 1);
    const int32_t lastLo = dims.back().first;
    const int32_t keepHi = std::min(dims.back().second, old.dims.back().second);
    // The last check before elements move: a refused Preserve leaves the old array whole.
    if (lastLo != old.dims.back().first) Fail(9);
    const size_t keep = keepHi >= lastLo ? static_cast<size_t>(keepHi - lastLo + 1) * inner : 0;
    for (size_t k = 0; k < keep; ++k) fresh.a->v[k] = std::move(old.v[k]);
    textLength = old.textLength;
    v = std::move(fresh);
  } else {
    v = NewArray(elem, dims, fixedDecl);
  }
  if (textLength > 0 && elem == T::String) v.a->textLength = textLength;
  FillElements(*v.a, record);
}

void Machine::FillElements(Arr& a, int record) {
  // Elements of String * n hold n characters from the start.
  if (a.textLength > 0) {
    for (Value& cell : a.v) cell = FixedLength(cell, a.textLength);
  }
  // Elements of a user-defined type each hold a value of it; ones that
  // already do (kept by ReDim Preserve) stay as they are.
  if (record >= 0 && record < static_cast<int>(prog_.records.size())) {
    for (Value& cell : a.v) {
      if (cell.t == T::Object && cell.o != nullptr) continue;
      IDispatch* made = NewRecord(prog_.records, record);
      cell = Value::Obj(made);
      made->Release();
    }
  }
}

std::u16string PrintText(const Value& v) {
  if (v.IsNumeric() && v.t != T::Date && v.t != T::Boolean) {
    const std::u16string t = ToStr(v);
    // A number has a space in place of its sign and one behind it: 5 prints as " 5 " and -5 as "-5
    // ".
    return (t[0] == '-' ? u"" : u" ") + t + u" ";
  }
  if (v.t == T::Null) return u"Null";
  return ToStr(v);
}

// Lays out one Print statement. seps has two characters per item: its kind (T next zone, s spaces,
// t column, otherwise a value) and the separator after it. column brings in the position an
// earlier Print left on the line and takes the new one out.
PrintLines LayOutPrint(const Value* items, int count, const std::u16string& seps, size_t& column) {
  PrintLines out;
  std::u16string line;
  size_t start = column;  // characters on the line before `line`
  auto spaces = [&line](size_t n) { line.append(n, u' '); };
  // Zones are 14 wide. From column 3 this adds 11 spaces, and from 14 a whole zone, so two items
  // never touch.
  auto nextZone = [&] { spaces(14 - (start + line.size()) % 14); };
  // Tab and Spc take a count of 16 bits, as an Integer argument.
  auto count16 = [](const Value& v) {
    const int64_t n = ToLong(v);
    if (n < -32768 || n > 32767) Fail(6);
    return n;
  };
  for (int k = 0; k < count; ++k) {
    const size_t at = 2 * static_cast<size_t>(k);
    const char16_t kind = at < seps.size() ? seps[at] : u'v';
    const char16_t sep = at + 1 < seps.size() ? seps[at + 1] : u' ';
    const Value& v = Deref(items[k]);
    if (kind == u'T') {
      nextZone();
    } else if (kind == u's') {
      const int64_t n = count16(v);
      if (n > 0) spaces(static_cast<size_t>(n));
    } else if (kind == u't') {
      // Columns count from 1; a column already passed is on the next line.
      const size_t to = static_cast<size_t>(std::max<int64_t>(count16(v), 1) - 1);
      // With 12 characters on the line, column 10 (to = 9) has been passed: the line is finished
      // and the next begins with 9 spaces. Counts below 1 are taken as column 1.
      if (start + line.size() > to) {
        out.lines.push_back(std::move(line));
        line.clear();
        start = 0;
      }
      spaces(to - (start + line.size()));
    } else {
      line += PrintText(v);
    }
    if (sep == u',') nextZone();
  }
  // Only a blank after the last item ends the line; any other separator lets the next Print go on
  // at the column returned.
  out.endLine = seps.empty() || seps.back() == u' ';
  column = out.endLine ? 0 : start + line.size();
  out.lines.push_back(std::move(line));
  return out;
}

void Machine::Print(int n) {
  const std::u16string seps = ToStr(stack_.back());
  // The separators are the topmost of the n values, so n - 1 items lie beneath them.
  Value* items = stack_.data() + (stack_.size() - n);
  PrintLines text = LayOutPrint(items, n - 1, seps, printColumn_);
  stack_.resize(stack_.size() - n);
  for (size_t k = 0; k < text.lines.size(); ++k) {
    const bool last = k + 1 == text.lines.size();
    host.DebugPrint(platform::Utf16ToUtf8(text.lines[k]), !last || text.endLine);
  }
}

Value Machine::Builtin(int id, int argc) {
  Value* args = stack_.data() + (stack_.size() - argc);
  Value r = CallBuiltin(*this, id, args, argc);
  stack_.resize(stack_.size() - argc);
  return r;
}

// Calls a member through IDispatch with the arguments on top of the stack; a negative name means
// the default member. On success the arguments are removed and the result returned, not pushed. On
// failure they stay, and HandleError cuts the stack.
Value Machine::Invoke(IDispatch* obj, int32_t name, WORD flags, int argc, int32_t named, bool hasValue) {
  DISPID id = DISPID_VALUE;
  std::vector<std::string> names;
  if (name >= 0 && !prog_.names[name].empty()) names.push_back(prog_.names[name]);
  else names.push_back({});
  if (named >= 0) {
    for (const std::string& n : prog_.namedArgSets[named]) names.push_back(n);
  }
  std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
  if (!names[0].empty() || names.size() > 1) {
    std::vector<BSTR> wide;
    // GetIDsOfNames takes the member first and argument names after it. A default member called
    // with named arguments has no name, so a placeholder fills the place and its id is not used.
    for (const std::string& n : names) wide.push_back(platform::Utf8ToBstr(n.empty() ? std::string("_") : n));
    const HRESULT hr = obj->GetIDsOfNames(IID_NULL, wide.data(), static_cast<UINT>(wide.size()), 0, ids.data());
    for (BSTR b : wide) SysFreeString(b);
    if (!names[0].empty()) {
      if (FAILED(hr) && ids[0] == DISPID_UNKNOWN) Fail(438);
      id = ids[0];
    }
    for (size_t k = 1; k < ids.size(); ++k) {
      if (ids[k] == DISPID_UNKNOWN) Fail(448);
    }
  }
  const size_t total = static_cast<size_t>(argc) + (hasValue ? 1 : 0);
  Value* args = stack_.data() + (stack_.size() - total);
  const size_t namedCount = names.size() - 1;
  std::vector<VARIANT> vargs(total);
  std::vector<VARIANT> refTargets(total);
  std::vector<DISPID> namedIds;
  for (size_t k = 0; k < total; ++k) {
    VariantInit(&vargs[k]);
    VariantInit(&refTargets[k]);
  }
  struct Cleanup {
    std::vector<VARIANT>& a;
    std::vector<VARIANT>& b;
    ~Cleanup() {
      for (VARIANT& v : a) {
        // A by-reference argument only points into refTargets, which is cleared separately. The
        // destructor also runs when a conversion or the call raises an error.
        if ((v.vt & VT_BYREF) == 0) VariantClear(&v);
      }
      for (VARIANT& v : b) VariantClear(&v);
    }
  } cleanup{vargs, refTargets};
  // rgvarg holds the arguments last first; the put value (named
  // DISPID_PROPERTYPUT) and then the named ones come first.
  std::vector<size_t> order;  // index into args for each rgvarg slot
  if (hasValue) {
    order.push_back(total - 1);
    namedIds.push_back(DISPID_PROPERTYPUT);
  }
  for (size_t j = 0; j < namedCount; ++j) {
    // For a call with one plain argument and two named ones (argc 3, namedCount 2), j = 0 gives
    // index 2 with ids[2] and j = 1 index 1 with ids[1]; the plain argument 0 follows. Each id
    // thus stands at the same place as its value.
    const size_t argIndex = static_cast<size_t>(argc) - namedCount + (namedCount - 1 - j);
    order.push_back(argIndex);
    namedIds.push_back(ids[namedCount - j]);
  }
  for (size_t k = static_cast<size_t>(argc) - namedCount; k-- > 0;) order.push_back(k);
  for (size_t slot = 0; slot < order.size(); ++slot) {
    Value& a = args[order[slot]];
    if (a.t == T::Ref) {
      // The callee works on a VARIANT copy, not on the variable itself; refTargets has its full
      // size already, so the address stays valid during the call.
      ToVariant(*a.r, refTargets[slot]);
      vargs[slot].vt = VT_BYREF | VT_VARIANT;
      vargs[slot].pvarVal = &refTargets[slot];
    } else {
      ToVariant(a, vargs[slot]);
    }
  }
  DISPPARAMS dp{vargs.data(), namedIds.empty() ? nullptr : namedIds.data(), static_cast<UINT>(total), static_cast<UINT>(namedIds.size())};
  if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) == 0 && namedIds.empty()) dp.rgdispidNamedArgs = nullptr;
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO ex{};
  UINT argErr = 0;
  HRESULT hr = id == DISPID_VALUE ? InvokeValue(obj, flags, &dp, &result, &ex, &argErr)
                                  : obj->Invoke(id, IID_NULL, 0, flags, &dp, &result, &ex, &argErr);
  if (hr == DISP_E_BADPARAMCOUNT && argc > 0 && id != DISPID_VALUE) {
    // Items(2): the member takes no arguments, so they go to the default
    // member of what it returns.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT inner;
    VariantInit(&inner);
    ClearExcepInfo(&ex);
    hr = obj->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &inner, &ex, &argErr);
    if (SUCCEEDED(hr)) {
      if (inner.vt == VT_DISPATCH && inner.pdispVal != nullptr) {
        // The original flags and arguments are passed on, so a put such as o.Items(2) = v reaches
        // the inner object too. If the member returned no object, the wrong argument count stands
        // and becomes error 450.
        hr = InvokeValue(inner.pdispVal, flags, &dp, &result, &ex, &argErr);
      } else {
        hr = DISP_E_BADPARAMCOUNT;
      }
    }
    VariantClear(&inner);
  }
  if (FAILED(hr)) {
    VariantClear(&result);
    EXCEPINFO copy = ex;
    // The text is copied out before the strings are freed, and the description in copy is cleared
    // so that nothing reads it afterwards.
    std::string text = platform::BstrToUtf8(ex.bstrDescription);
    ClearExcepInfo(&ex);
    copy.bstrDescription = nullptr;
    if (hr == DISP_E_EXCEPTION) {
      int number = copy.wCode != 0 ? copy.wCode : static_cast<int>(copy.scode);
      if (number == 0) number = 440;
      Fail(number, text.empty() ? StandardErrorText(number) : text);
    }
    FailFromHresult(hr, copy);
  }
  ClearExcepInfo(&ex);
  // Write back what the callee changed through references.
  for (size_t slot = 0; slot < order.size(); ++slot) {
    Value& a = args[order[slot]];
    // Goes through the variable's declared type, so a value that does not fit raises an error in
    // the calling statement.
    if (a.t == T::Ref) StoreThrough(a, FromVariant(refTargets[slot]));
  }
  Value r;
  try {
    r = FromVariant(result);
  } catch (...) {
    VariantClear(&result);
    throw;
  }
  VariantClear(&result);
  stack_.resize(stack_.size() - total);
  r.variant = true;
  return r;
}

// Finds a variable by name, whatever its case, as the innermost procedure sees it: its locals
// first, then Me and the object's fields, then the module's variables. False when the name is
// unknown or a field cannot be read.
bool Machine::Lookup(const std::string& name, Value& value) const {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  };
  const std::string l = lower(name);
  if (!frames_.empty() && frames_.back().proc >= 0) {
    const Frame& f = frames_.back();
    const auto& names = prog_.procs[f.proc].slotNames;
    for (size_t k = 0; k < names.size() && k < f.locals.size(); ++k) {
      if (!names[k].empty() && lower(names[k]) == l) {
        value = Deref(f.locals[k]);
        return true;
      }
    }
  }
  // In a procedure of a class: the object (Me) and its fields, named
  // without "Me.", before the module's variables, as its statements read them.
  if (!frames_.empty() && frames_.back().me.t == T::Object && frames_.back().me.o != nullptr) {
    IDispatch* me = frames_.back().me.o;
    if (l == "me") {
      value = frames_.back().me;
      return true;
    }
    if (ClassObject* object = AsClassObject(me, id_)) {
      const ClassType& type = prog_.classes[static_cast<size_t>(ClassOf(*object))];
      for (size_t i = 0; i < type.fields.size(); ++i) {
        if (lower(type.fields[i].name) != l) continue;
        DISPPARAMS none{};
        VARIANT got;
        VariantInit(&got);
        // A field's dispatch id is its position in the class plus 1, as 0 is DISPID_VALUE.
        if (FAILED(me->Invoke(static_cast<DISPID>(i + 1), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &got, nullptr,
                              nullptr)))
          return false;
        try {
          value = FromVariant(got);
        } catch (const BasicError&) {
          VariantClear(&got);
          return false;
        }
        VariantClear(&got);
        return true;
      }
    }
  }
  for (size_t k = 0; k < prog_.globalNames.size(); ++k) {
    if (lower(prog_.globalNames[k]) == l) {
      // A class procedure's static local: the object's own.
      value = frames_.empty() ? globals_[k] : const_cast<Machine*>(this)->Global(frames_.back(), static_cast<int32_t>(k));
      return true;
    }
  }
  return false;
}

// Describes a value for display without running any code: an object is not asked for its default
// value. Text is put in quotes, so the string "5" can be told from the number 5.
std::string WatchText(const Value& in) {
  const Value& v = Deref(in);
  try {
    if (v.t == T::Array) return "<array>";
    if (v.t == T::Object) return v.o == nullptr ? "Nothing" : "<object>";
    if (v.t == T::Null) return "Null";
    if (v.t == T::Empty) return "Empty";
    if (v.t == T::String) return "\"" + ToUtf8(v) + "\"";
    return ToUtf8(v);
  } catch (const BasicError&) {
    return "<error>";
  }
}

}  // namespace basic
