// The interpreter: runs a compiled Program with an explicit frame stack, so
// a run can pause at any statement (a step, a breakpoint, Pause) and go on
// later, and deep recursion ends in "Out of stack space" instead of using up
// the process stack.
#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engines/basic/program.h"

namespace basic {

// What the interpreter asks of the engine that runs it.
struct MachineHost {
  virtual ~MachineHost() = default;
  // The object registered under the name ("" for the application), borrowed;
  // null when none.
  virtual IDispatch* RegisteredObject(const std::string& name) = 0;
  // Called about every yieldInterval while a macro runs (event 3).
  virtual void Yield() = 0;
  // Debug.Print output: text, and whether the line ends after it (a
  // trailing ; or , keeps the next output on the same line).
  virtual void DebugPrint(const std::string& text, bool endLine) = 0;
};

enum class StepMode { Run, Into, Over, Out, ToLine };

enum class Outcome { Finished, Paused, Failed, Stopped };

struct ErrState {
  int number = 0;
  int32_t line = 0;  // Erl: the line number the failing statement stands under
  std::string description;
  std::string source;
};

class Machine {
 public:
  Machine(Program program, MachineHost& host);
  ~Machine();

  // Prepares a run of the procedure (module initialisation first).
  void Start(int proc);
  // Runs until the run ends or pauses.
  Outcome Run(StepMode mode, int line = 0);
  // From an event handler during Run: end at the next statement / pause there.
  void RequestStop() { stopRequested_ = true; }
  void RequestPause() { pauseRequested_ = true; }

  std::set<int> breakpoints;
  std::chrono::milliseconds yieldInterval{50};
  size_t maxDepth = 4000;

  // Where the run stands (the statement that runs next when paused, the
  // failing one after a failure).
  int Line() const { return line_; }
  int Column() const { return col_; }
  // The failure of a run that ended with Outcome::Failed.
  const BasicError& Failure() const { return failure_; }
  bool Active() const { return !frames_.empty(); }
  // The value of a variable of the current procedure or the module.
  bool Lookup(const std::string& name, Value& value) const;
  const Program& program() const { return prog_; }

  // Used by the built-in functions.
  ErrState err;
  MachineHost& host;
  bool compareText() const { return prog_.compareText; }
  struct File {
    std::FILE* f = nullptr;
    int mode = 0;
    int column = 0;  // characters Print # put on the unfinished line
    int recordLength = 0;  // Random files (Len =)
  };
  std::map<int, File> files;
  double rndLast = 0;
  uint32_t rndSeed = 0x50000;

 private:
  struct Frame {
    int proc = -1;  // -1: module initialisation
    size_t pc = 0;
    std::vector<Value> locals;
    size_t stackBase = 0;
    uint8_t onErr = 0;  // 0 none, 1 GoTo handler, 2 Resume Next
    size_t handler = 0;
    bool inHandler = false;
    int32_t errStmt = -1;  // where[] index of the failing statement
    size_t errStmtPc = 0;
    int32_t stmt = -1;  // where[] index of the current statement
    size_t stmtPc = 0;
    bool drop = false;  // the caller discards the result
    std::vector<size_t> gosubs;  // return points of GoSub
    Value me;  // the object a class procedure runs for
    // Variables passed by reference to parameters of another type, which
    // got a converted copy; the variable gets the parameter back once the
    // procedure has changed it.
    struct CopyBack {
      size_t param = 0;
      Value ref;  // the caller's variable
      Value entry;  // what the parameter held at the start
      bool assigned = false;  // the procedure stored into the parameter
    };
    std::vector<CopyBack> copyBack;
  };

  Outcome Execute();
  bool HandleError(const BasicError& e);
  void Call(int proc, int argc, bool drop);
  void Return();
  // The variables of the frame's copied parameters that the procedure
  // changed, with their new values; taken from the frame.
  static std::vector<std::pair<Value, Value>> ChangedCopies(Frame& f);
  Value& Slot(Frame& f, const Instr& in);
  // A module variable or static local: for a static local of a class's
  // procedure, the one of the object the frame runs for.
  Value& Global(const Frame& f, int32_t slot);
  T SlotType(const Frame& f, const Instr& in) const;
  // The type an assignment to the variable converts to (length: n of
  // String * n, else 0); for a Variant parameter passed a variable by
  // reference, that variable's.
  T DeclaredType(const Frame& f, const Instr& in, int32_t* length) const;
  void Store(Frame& f, const Instr& in, Value v, bool set);
  // StIx with kNested: the array or object held in an element (of one held
  // in an element ...) of the variable that the last index list stores into.
  // That list's indices are left alone on the stack; count is their number.
  Value& NestedTarget(Frame& f, const Instr& in, uint16_t& count);
  Value Invoke(IDispatch* obj, int32_t name, WORD flags, int argc, int32_t named, bool hasValue);
  // A member of an object of the module's classes: its procedure called
  // here (true), or a field, left to the object's Invoke (false).
  bool ClassMember(IDispatch* obj, const Instr& in, int32_t named, bool hasValue, size_t below);
  void NewObject(int cls);
  // Runs Class_Terminate of the next object whose last reference went; false
  // when none waits.
  bool StartTerminate();
  void StatementCheck(Frame& f, const Instr& in);
  void ReDim(Frame& f, const Instr& in, T elem, int record, int32_t textLength);
  // Gives an array's elements the values their declaration asks for
  // (String * n padding, a record each); used by ReDim and Erase.
  void FillElements(Arr& a, int record);
  void Print(int n);
  Value Builtin(int id, int argc);

  Program prog_;
  std::vector<Value> globals_;
  std::vector<Value> stack_;
  std::vector<Frame> frames_;
  StepMode mode_ = StepMode::Run;
  bool debugging_ = false;
  int appendId_ = -1;
  int targetLine_ = 0;
  size_t stepDepth_ = 0;
  bool skipCheck_ = false;   // resuming at the statement where the run paused
  bool startedStep_ = false;
  bool stopRequested_ = false;
  bool pauseRequested_ = false;
  int mainProc_ = -1;
  int line_ = 0;
  int col_ = 0;
  BasicError failure_{0, {}};
  uint32_t countdown_ = 0;
  std::chrono::steady_clock::time_point lastYield_;
  int32_t errLine_ = 0;
  size_t printColumn_ = 0;  // characters Debug.Print put on the unfinished line
  uint64_t id_;  // tells this interpreter's class objects from others'
  std::shared_ptr<std::vector<IDispatch*>> terminating_ = std::make_shared<std::vector<IDispatch*>>();
};

// A value as quick watch shows it: texts in quotes, <array>, <object>.
std::string WatchText(const Value& v);
// A value as Debug.Print and Print # write it: a number with a space before
// it (unless negative) and after it, Null as Null, Empty as nothing.
std::u16string PrintText(const Value& v);
// The text of a Debug.Print or Print # list (items and the compiler's kind
// and separator pairs), in lines: all but the last end with a line break
// (a Tab to a column already passed); endLine tells whether the last does.
// column: characters already on the unfinished line, updated.
struct PrintLines {
  std::vector<std::u16string> lines;
  bool endLine = true;
};
PrintLines LayOutPrint(const Value* items, int count, const std::u16string& seps, size_t& column);

// The built-ins' implementation (builtins.cpp).
Value CallBuiltin(Machine& m, int id, Value* args, int argc);

}  // namespace basic
