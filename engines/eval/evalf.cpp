// The transform evaluator's call interface: contexts, variables, transform
// files, runs on worksheets and the error report.
#include "engines/eval/evalf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sstream>

#include "engines/eval/ast.h"
#include "engines/eval/dialog_services.h"
#include "engines/eval/griddata.h"
#include "platform/core/locale.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

using vennora::eval::AngleUnits;
using vennora::eval::AngleUnitsFromCode;
using vennora::eval::Bindings;
using vennora::eval::EvalError;
using vennora::eval::Expression;
using vennora::eval::Program;
using vennora::eval::Syntax;
using vennora::eval::Value;

namespace {

// Every assignment of a variable, in a context or published by the curve-fit
// engine, takes the next stamp; a fitted parameter published after a
// context's own value of the same name is the one that name reads.
uint64_t NextStamp() {
  // Counting starts at 1 and each call answers a larger number, so two assignments cannot tie and
  // the larger stamp is the later one.
  static uint64_t clock = 0;
  return ++clock;
}

// Filled by EvalSetGlobalVariable. A process-wide value set through EvalSetVariable takes no stamp
// here, so by itself it does not take a name over from a context that holds it.
std::map<std::string, uint64_t, std::less<>>& PublishedStamps() {
  static std::map<std::string, uint64_t, std::less<>> stamps;
  return stamps;
}

// A context's variables: values, and names defined by an expression (49),
// which are evaluated each time they are read.
class ContextVariables : public Bindings {
 public:
  // Looks first for a newer published parameter, then for a definition, then for a stored value
  // here or in the process-wide variables. With x set here at stamp 4 and published at 7, the
  // published x is read; setting it here again at 8 brings the context's own back. The answer for
  // a definition points into memo_, so use it before the next outer read clears that.
  const Value* Find(std::string_view name) const override {
    if (shared_) {
      // A name without a stamp is not held by this context, and the plain lookup below reaches the
      // process-wide value anyway.
      auto own = stamps_.find(name);
      if (own != stamps_.end()) {
        auto pub = PublishedStamps().find(name);
        if (pub != PublishedStamps().end() && pub->second > own->second)
          if (const Value* v = shared_->Find(name)) return v;
      }
    }
    auto it = defs_.find(name);
    if (it == defs_.end()) return Bindings::Find(name);
    std::string key(name);
    // One outer read evaluates each definition once, however often the
    // definitions it reaches refer to it.
    if (evaluating_.empty()) memo_.clear();
    if (auto m = memo_.find(key); m != memo_.end()) return &m->second;
    // evaluating_ holds the names whose evaluation is still open further up the call stack. With a
    // = b and b = a, reading a opens a, then b, then meets a again and stops here instead of
    // recursing without end.
    if (evaluating_.count(key)) throw EvalError(0, 0, "'" + key + "' is defined in terms of itself");
    // Each nested definition adds another round of Evaluate and Find to the stack; with 200 names
    // open, the next definition is refused before the stack can run out.
    if (evaluating_.size() >= kMaxDefinitionNesting)
      throw EvalError(0, 0, "The definitions of '" + key + "' nest too deeply");
    evaluating_.insert(key);
    try {
      Value v = it->second.Evaluate(*this);
      evaluating_.erase(key);
      // Entries of a std::map stay where they are when others are added, so pointers already
      // handed out to the enclosing expression remain valid.
      Value& slot = memo_[key];
      slot = std::move(v);
      return &slot;
    } catch (...) {
      // A name left behind after a failure would make its next read look circular, and memo_ would
      // no longer be cleared because the set would not be empty.
      evaluating_.erase(key);
      throw;
    }
  }

  void SetValue(const std::string& name, Value value) override {
    // Find looks at definitions before stored values, so an old definition left here would hide
    // the new value.
    defs_.erase(name);
    stamps_[name] = NextStamp();
    Bindings::SetValue(name, std::move(value));
  }
  void Remove(const std::string& name) override {
    // Without definition and stamp the name is again one the context does not hold, and reads go
    // to the process-wide variables.
    defs_.erase(name);
    stamps_.erase(name);
    Bindings::Remove(name);
  }
  // The process-wide variables, which this context also reads through.
  void SetShared(const Bindings* shared) {
    // Kept beside the parent link because Find must be able to ask the process-wide variables
    // directly, past the context's own value.
    shared_ = shared;
    SetParent(shared);
  }

  // Defines the name by an expression; the name inside it stands for its
  // previous definition or value, so "x = x + 1" builds on the old x.
  void Define(const std::string& name, const Expression& expr) {
    Expression e = expr;
    if (e.DependsOn(name)) {
      std::map<std::string, Expression, std::less<>> prev;
      // With x defined as 3, "x = x + 1" is stored as 3 + 1, and running it again gives (3 + 1) +
      // 1. Stored unsubstituted, x would refer to itself and its next read would throw.
      if (auto it = defs_.find(name); it != defs_.end()) {
        prev[name] = it->second;
      } else if (const Value* v = Bindings::Find(name); v && !v->IsVector()) {
        // The scalar is frozen into the expression as a number, so later changes to the variable
        // it came from do not reach this definition.
        prev[name] = Expression(vennora::eval::detail::MakeNumber(v->Scalar()));
      }
      if (!prev.empty()) e = e.Substitute(prev);
    }
    // Comes after the substitution, which still needs the old value. From here on the name is held
    // as a definition only.
    Bindings::Remove(name);
    defs_[name] = e;
    stamps_[name] = NextStamp();
  }

  void ClearAll() {
    defs_.clear();
    stamps_.clear();
    memo_.clear();
    Clear();
  }

 private:
  std::map<std::string, Expression, std::less<>> defs_;
  // Covers names of both kinds, stored values and definitions; Find compares these stamps with the
  // published ones.
  std::map<std::string, uint64_t, std::less<>> stamps_;
  const Bindings* shared_ = nullptr;
  static constexpr size_t kMaxDefinitionNesting = 200;
  // Find is const but fills this and evaluating_, so even a read changes the context.
  mutable std::map<std::string, Value, std::less<>> memo_;
  mutable std::set<std::string, std::less<>> evaluating_;
};

struct Context {
  EVALCTX id = 0;
  HINSTANCE instance = nullptr;
  HWND notify = nullptr;
  std::string text;
  std::string fileName;
  AngleUnits units = AngleUnits::Radians;
  // The text and units as last loaded or saved: the context is saved while
  // it holds them, so a text changed and put back counts as unchanged.
  std::string savedText;
  AngleUnits savedUnits = AngleUnits::Radians;
  ContextVariables vars;
  // Set by EvalRequestStop, by destroying a running context or by a nonzero answer to the progress
  // message. The progress hook reads it and the next run clears it.
  bool stopRequested = false;
  // A run lets messages through while it works: what they do to the
  // context waits for the run (destroying it) or is refused (another run,
  // clearing its variables).
  bool running = false;
  // Once set, lookups by id treat the context as gone, though the object stays in the map until
  // its run has unwound.
  bool destroyPending = false;

  // The file name takes no part, so renaming alone does not make a context unsaved. A new context,
  // with empty text and radians on both sides, counts as saved.
  bool IsSaved() const { return text == savedText && units == savedUnits; }
  void MarkSaved() {
    savedText = text;
    savedUnits = units;
  }
};

constexpr std::chrono::milliseconds kProgressEvery{100};

struct LastError {
  bool pending = false;
  // Zero means the error has no place in the text; ErrorText then leaves the position out and
  // EvalShowErrorPlace declines to show it.
  int line = 0;
  int column = 0;
  std::string text;
};

struct Engine {
  int users = 0;  // EvalInitialize calls not yet released
  bool ready = false;
  UINT notification = 0;
  EVALCTX nextId = 1;
  EVALCTX current = 0;
  // Held by pointer, so a Context keeps its address while others come and go. A run relies on
  // this, since it keeps a reference to its context while messages are dispatched.
  std::map<EVALCTX, std::unique_ptr<Context>> contexts;
  Bindings globals;
  LastError error;
};

Engine& E() {
  static Engine engine;
  return engine;
}

Context* Find(EVALCTX id) {
  auto it = E().contexts.find(id);
  return it == E().contexts.end() || it->second->destroyPending ? nullptr : it->second.get();
}

Context* Current() { return Find(E().current); }

void RememberError(const EvalError& e) {
  E().error = {true, e.line(), e.column(), e.message()};
}

// A failure that is not the language's own: out of memory, or a fault
// below the evaluator.
void RememberFailure(const std::exception& e) {
  const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
  E().error = {true, 0, 0, memory ? "There is not enough memory to run the transform"
                                  : std::string("The transform failed: ") + e.what()};
}

std::string ErrorText(const LastError& err) {
  if (err.line > 0) return "Line " + std::to_string(err.line) + ", column " + std::to_string(err.column) + ": " + err.text;
  return err.text;
}

void ShowError(HWND owner, const std::string& text) {
  MessageBoxA(owner, text.c_str(), "Transform", MB_OK | MB_ICONEXCLAMATION);
}

char LocaleChar(LCTYPE type, char fallback) {
  char buf[8] = {};
  // The count returned includes the terminator, so 2 means exactly one character. A separator of
  // two characters answers 3 and gets the fallback.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buf, sizeof buf) == 2) return buf[0];
  return fallback;
}

LONG CopyOut(const std::string& s, LPSTR buffer, LONG size) {
  // For "abcde" a call without a buffer answers 6, the size to allocate. With a buffer of 4 it
  // copies "abc" and a terminator and answers 3.
  if (!buffer || size <= 0) return static_cast<LONG>(s.size() + 1);
  size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return static_cast<LONG>(n);
}

// The progress of a long run: about every 100 ms the run lets pending
// messages through (at most 100 at a time), then tells the context's window
// (EVALN_PROGRESS with the context); a nonzero answer, or
// EvalRequestStop meanwhile, stops the run.
vennora::eval::Bindings::ProgressHook Progress(Context& c) {
  using Clock = std::chrono::steady_clock;
  // The next due time lives inside the hook, so each run has its own clock and a run shorter than
  // 100 ms sends no progress message.
  return [&c, next = Clock::now() + kProgressEvery](int) mutable {
    // Tested before the clock, so a stop takes effect at the next call of the hook and does not
    // wait for the interval to pass.
    if (c.stopRequested) return false;
    Clock::time_point now = Clock::now();
    if (now < next) return true;
    next = now + kProgressEvery;
    MSG msg;
    // Dispatching can call back into this engine, even to destroy this context or stop its run.
    // The limit keeps a steady flow of messages from holding up the run.
    for (int i = 0; i < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
    if (c.notify && E().notification && IsWindow(c.notify) &&
        SendMessageA(c.notify, E().notification, EVALN_PROGRESS, c.id) != 0)
      c.stopRequested = true;
    // Reads the flag again because a dispatched message may have set it, not just the answer to
    // the progress message.
    return !c.stopRequested;
  };
}

LONG RefuseBusy() {
  E().error = {true, 0, 0, "The transform is already running"};
  return EVAL_E_RUN;
}

// Runs the context's text on a worksheet; any error is remembered and shown.
LONG RunText(Context& c, vennora::eval::DataSource* data, HWND owner) {
  if (c.running) return RefuseBusy();
  Program p;
  try {
    // Compiling comes before the context is marked as running or given a worksheet, so a text that
    // does not compile leaves nothing to take back.
    p = Program::Compile(c.text, EvalCurrentSyntax());
  } catch (const EvalError& e) {
    RememberError(e);
    ShowError(owner, ErrorText(E().error));
    return EVAL_E_COMPILE;
  }
  struct Bracket {  // the run's worksheet and progress, taken back however it ends
    Context& c;
    ~Bracket() {
      c.vars.SetDataSource(nullptr);
      c.vars.SetProgress(nullptr);
      c.running = false;
      // Must stay the last step: erasing the entry deletes the Context that c refers to.
      if (c.destroyPending) E().contexts.erase(c.id);
    }
  } bracket{c};
  // Stays set until the function returns, so it also covers the error boxes and the closing
  // notification. A window that answers EVALN_RUN by starting the same context again is refused.
  c.running = true;
  try {
    // Drops a stop requested while nothing was running, which would otherwise end this run at its
    // first progress check.
    c.stopRequested = false;
    c.vars.SetDataSource(data);
    // Needed for each run because EvalLoadFile changes the context's units without passing them to
    // the variables.
    c.vars.SetAngleUnits(c.units);
    c.vars.SetProgress(Progress(c));
    p.Run(c.vars);
  } catch (const vennora::eval::EvalStopped& e) {
    // Has to precede the EvalError handler, which would show a message box for a stop somebody
    // asked for.
    RememberError(e);
    return EVAL_E_STOPPED;
  } catch (const EvalError& e) {
    RememberError(e);
    ShowError(owner, ErrorText(E().error));
    return EVAL_E_RUN;
  } catch (const std::exception& e) {
    RememberFailure(e);
    ShowError(owner, E().error.text);
    return EVAL_E_RUN;
  }
  // A context destroyed during the run gets no message, since its id no longer resolves for the
  // receiver.
  if (!c.destroyPending && c.notify && E().notification && IsWindow(c.notify))
    SendMessageA(c.notify, E().notification, EVALN_RUN, c.id);
  return EVAL_OK;
}

// The transform file: a first line naming the format, the angle units, a
// blank line, then the text as it stands.
constexpr const char* kFileMagic = "Vennora Transform 1";
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

}  // namespace

const char* EvalOrdinalName(int ordinal) {
  switch (ordinal) {
    case EVALORD_CLEARCURRENTCONTEXT: return "EvalClearCurrentContext";
    case EVALORD_GETVARIABLE: return "EvalGetVariable";
    case EVALORD_SHOWERRORPLACE: return "EvalShowErrorPlace";
    case EVALORD_TRANSFORMDIALOG: return "EvalTransformDialog";
    case EVALORD_INITIALIZE: return "EvalInitialize";
    case EVALORD_RELEASE: return "EvalRelease";
    case EVALORD_SETVARIABLE: return "EvalSetVariable";
    case EVALORD_SHOWSTATUS: return "EvalShowStatus";
    case EVALORD_RELEASECURRENTCONTEXT: return "EvalReleaseCurrentContext";
    case EVALORD_CLEARERROR: return "EvalClearError";
    case EVALORD_SETCURRENTCONTEXT: return "EvalSetCurrentContext";
    case EVALORD_COMPILEANDRUN: return "EvalCompileAndRun";
    case EVALORD_ENDERRORREPORT: return "EvalEndErrorReport";
    case EVALORD_CREATECONTEXT: return "EvalCreateContext";
    case EVALORD_DESTROYCONTEXT: return "EvalDestroyContext";
    case EVALORD_LOADFILE: return "EvalLoadFile";
    case EVALORD_SAVEFILE: return "EvalSaveFile";
    case EVALORD_SETANGLEUNITS: return "EvalSetAngleUnits";
    case EVALORD_SETFILENAME: return "EvalSetFileName";
    case EVALORD_GETFILENAME: return "EvalGetFileName";
    case EVALORD_SETTEXT: return "EvalSetText";
    case EVALORD_GETTEXT: return "EvalGetText";
    case EVALORD_RUNONWORKSHEET: return "EvalRunOnWorksheet";
    case EVALORD_ISSAVED: return "EvalIsSaved";
  }
  return nullptr;
}

Syntax EvalCurrentSyntax() {
  Syntax s;
  char dec = LocaleChar(LOCALE_SDECIMAL, '.');
  char list = LocaleChar(LOCALE_SLIST, ',');
  s.decimalSeparator = dec;
  // The comma separates arguments unless it is the decimal separator; then
  // the locale's list separator does.
  // The comment character cannot separate either.
  s.listSeparator = (list != dec && list != '\0' && list != '\'') ? list : (dec == ',' ? ';' : ',');
  return s;
}

BOOL EvalInitialize(HINSTANCE instance) {
  Engine& e = E();
  // Registration gives the same number to everyone who registers the same string. Zero means it
  // failed; the senders then stay silent and the next EvalInitialize tries again.
  if (!e.notification) e.notification = RegisterWindowMessageA(kEvalNotificationMessage);
  ++e.users;
  e.ready = true;
  return TRUE;
}

void EvalRelease(HINSTANCE instance) {
  Engine& e = E();
  // Only the release that matches the first initialisation stops the engine, and surplus ones are
  // ignored. Stopping blocks new contexts but leaves existing ones usable.
  if (e.users > 0 && --e.users == 0) e.ready = false;
}

LONG EvalCreateContext(EVALCTX* ctx, HINSTANCE instance, HWND notify, LONG flags) {
  if (!ctx) return EVAL_E_BADARG;
  *ctx = 0;
  Engine& e = E();
  if (!e.ready) return EVAL_E_NOTREADY;
  auto c = std::make_unique<Context>();
  c->id = e.nextId++;
  // Zero stands for no context, so the counter skips it when it wraps.
  if (e.nextId == 0) e.nextId = 1;
  c->instance = instance;
  c->notify = notify;
  c->vars.SetShared(&e.globals);
  *ctx = c->id;
  e.contexts[c->id] = std::move(c);
  return EVAL_OK;
}

LONG EvalDestroyContext(EVALCTX ctx, LONG reserved) {
  Engine& e = E();
  Context* c = Find(ctx);
  if (!c || c->destroyPending) return EVAL_E_NOCONTEXT;
  if (e.current == ctx) e.current = 0;
  // Erasing now would free the context under the RunText call still using it. The flag hides it
  // from lookups and RunText's Bracket erases it.
  if (c->running) {  // goes when its run has stopped
    c->destroyPending = true;
    c->stopRequested = true;
    return EVAL_OK;
  }
  e.contexts.erase(ctx);
  return EVAL_OK;
}

LONG EvalSetText(EVALCTX ctx, LPCSTR text) {
  Context* c = Find(ctx);
  if (!c) return EVAL_E_NOCONTEXT;
  if (!text) return EVAL_E_BADARG;
  // Nothing is compiled here, so a mistake in the text shows only when it is run.
  c->text = text;
  return EVAL_OK;
}

LONG EvalGetText(EVALCTX ctx, LPSTR buffer, LONG size) {
  Context* c = Find(ctx);
  // Answers a length, not a status: EVAL_E_NOCONTEXT is 1 and would pass for a count of
  // characters.
  if (!c) return 0;
  return CopyOut(c->text, buffer, size);
}

LONG EvalSetFileName(EVALCTX ctx, LPCSTR name) {
  Context* c = Find(ctx);
  if (!c) return EVAL_E_NOCONTEXT;
  if (!name) return EVAL_E_BADARG;
  c->fileName = name;
  return EVAL_OK;
}

LONG EvalGetFileName(EVALCTX ctx, LPSTR buffer, LONG size) {
  Context* c = Find(ctx);
  if (!c) return 0;
  return CopyOut(c->fileName, buffer, size);
}

// Everything is read and checked in local variables, and the context is changed only at the end,
// so a failed load leaves its text, units and file name as they were.
LONG EvalLoadFile(EVALCTX ctx, LPCSTR path) {
  Context* c = Find(ctx);
  if (!c) return EVAL_E_NOCONTEXT;
  if (!path || !*path) return EVAL_E_BADARG;
  // Opened without waiting (a FIFO would block a plain open) and read only
  // when it is a regular file; never more than the limit and one byte.
  auto cannotRead = [&] {
    E().error = {true, 0, 0, std::string("The transform file \"") + path + "\" cannot be read"};
    return EVAL_E_FILE;
  };
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return cannotRead();
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks about the opened descriptor, not the path, so the file checked is the one that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return cannotRead();
  std::string data;
  // For a file of 1000 bytes the buffer is 1001, so after the content there is room for one more
  // read to report the end without growing the buffer.
  data.resize(static_cast<size_t>(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(std::max<off_t>(st.st_size, 0)), kMaxFileBytes) + 1));
  size_t got = 0;
  for (;;) {
    // Reached when the file holds more than its reported size. The buffer doubles up to the limit
    // plus one byte, and filling that last byte proves the file too large.
    if (got == data.size()) {
      if (data.size() > kMaxFileBytes) break;
      data.resize(std::min<size_t>(data.size() * 2, kMaxFileBytes + 1));
    }
    ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return cannotRead();
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > kMaxFileBytes) {
    E().error = {true, 0, 0, std::string("The transform file \"") + path + "\" is too large"};
    return EVAL_E_BADFILE;
  }
  // Cuts off the unused tail, which is filled with zero bytes and would make the check below
  // reject the file.
  data.resize(got);
  std::string first = data.substr(0, data.find('\n'));
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (data.find('\0') != std::string::npos || first != kFileMagic) {
    E().error = {true, 0, 0, std::string("\"") + path + "\" is not a transform file"};
    return EVAL_E_BADFILE;
  }
  // Header lines up to the first blank line.
  size_t pos = data.find('\n');
  AngleUnits units = AngleUnits::Radians;
  while (pos != std::string::npos) {
    size_t start = pos + 1;
    size_t end = data.find('\n', start);
    std::string line = data.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Set before the test for a blank line, so that on leaving the loop pos marks the newline of
    // the blank line itself. In "Vennora Transform 1\n\nx" the newlines are at 19 and 20, and the
    // text starts at 21.
    pos = end;
    if (line.empty()) break;
    // Other header lines are passed over, and if the units are named twice the last one counts.
    // The prefix is 7 characters long, so "Units: 90" leaves "90".
    if (line.rfind("Units: ", 0) == 0) {
      const auto named = AngleUnitsFromCode(line.substr(7));
      if (!named) {
        E().error = {true, 0, 0, std::string("\"") + path + "\" names unknown angle units"};
        return EVAL_E_BADFILE;
      }
      units = *named;
    }
  }
  // A file that ends within its header, or whose blank line has no newline, gives an empty text.
  c->text = pos == std::string::npos ? std::string() : data.substr(pos + 1);
  c->units = units;
  c->fileName = path;
  c->MarkSaved();
  return EVAL_OK;
}

LONG EvalSaveFile(EVALCTX ctx, LONG, LONG, LONG) {
  Context* c = Find(ctx);
  if (!c) return EVAL_E_NOCONTEXT;
  if (c->fileName.empty()) return EVAL_E_NOFILENAME;
  // Written to a new file renamed over the old once whole, so a failed save
  // leaves the old file whole; the file keeps its permissions and a
  // read-only one is not replaced.
  std::string bytes = std::string(kFileMagic) + "\r\nUnits: " + std::to_string(static_cast<int>(c->units)) +
                      "\r\n\r\n" + c->text;
  // On failure MarkSaved is not reached, so unsaved changes still count as unsaved.
  if (platform::ReplaceFileContents(c->fileName.c_str(), bytes.data(), bytes.size()) != 0) {
    E().error = {true, 0, 0, "The transform file \"" + c->fileName + "\" cannot be written"};
    return EVAL_E_FILE;
  }
  c->MarkSaved();
  return EVAL_OK;
}

BOOL EvalIsSaved(EVALCTX ctx) {
  Context* c = Find(ctx);
  return c && c->IsSaved() ? TRUE : FALSE;
}

LONG EvalSetAngleUnits(EVALCTX ctx, LONG units) {
  Context* c = Find(ctx);
  if (!c) return EVAL_E_NOCONTEXT;
  // The cast below takes the number as it is, so only these three codes may pass.
  if (units != 90 && units != 314 && units != 100) return EVAL_E_BADARG;
  c->units = static_cast<AngleUnits>(units);
  c->vars.SetAngleUnits(c->units);
  return EVAL_OK;
}

LONG EvalRunOnData(EVALCTX ctx, vennora::eval::DataSource& data) {
  Context* c = Find(ctx);
  if (!c) return EVAL_E_NOCONTEXT;
  return RunText(*c, &data, c->notify);
}

namespace {

LONG RunOnGrid(EVALCTX ctx, DWORD data, HWND grid, HWND owner) {
  Context* c = Find(ctx);
  if (!c) return EVAL_E_NOCONTEXT;
  // A grid window takes precedence over the handle passed in. If that window no longer exists the
  // handle becomes 0 and the run ends with EVAL_E_NOWORKSHEET.
  if (grid) data = IsWindow(grid) ? static_cast<DWORD>(SendMessageA(grid, EVAL_GRID_MESSAGE, EVAL_GRID_GETDATA, 0)) : 0;
  if (!data) {
    E().error = {true, 0, 0, "There is no worksheet to run the transform on"};
    ShowError(owner && IsWindow(owner) ? owner : nullptr, E().error.text);
    return EVAL_E_NOWORKSHEET;
  }
  // Outlives the run: RunText detaches it from the variables before returning, and the undo step
  // declared after it is destroyed first.
  vennora::eval::GridDataSource source(data);
  // What the run writes can be undone on the window, in one step.
  vennora::eval::GridUndoStep step(grid, vennora::eval::kTransformUndoText);
  return RunText(*c, &source, owner);
}

}  // namespace

LONG EvalRunOnWorksheet(EVALCTX ctx, DWORD data, HWND grid) { return RunOnGrid(ctx, data, grid, grid); }

namespace vennora::eval {

LONG ContextAngleUnits(EVALCTX ctx) {
  const Context* c = Find(ctx);
  // Zero is none of the codes EvalSetAngleUnits accepts, so it can stand for an unknown context.
  return c ? static_cast<LONG>(c->units) : 0;
}

LONG RunOnGridWindow(EVALCTX ctx, HWND grid, HWND owner) { return RunOnGrid(ctx, 0, grid, owner); }

void NotifyDialogRun(EVALCTX ctx, HWND owner) {
  const Context* c = Find(ctx);
  if (!c) return;
  HWND target = c->notify ? c->notify : owner;
  if (target && E().notification && IsWindow(target)) SendMessageA(target, E().notification, EVALN_DIALOG_RUN, ctx);
}

}  // namespace vennora::eval

LONG EvalSetCurrentContext(LONG, EVALCTX ctx) {
  if (!Find(ctx)) return EVAL_E_NOCONTEXT;
  E().current = ctx;
  return EVAL_OK;
}

LONG EvalClearCurrentContext() {
  Context* c = Current();
  if (!c) return EVAL_E_NOCONTEXT;
  // Clearing now would take away variables the run is still working with.
  if (c->running) return RefuseBusy();
  c->vars.ClearAll();
  return EVAL_OK;
}

// Only deselects: the context and its variables remain, and EvalSetVariable and EvalGetVariable
// turn to the process-wide ones.
void EvalReleaseCurrentContext() { E().current = 0; }

// Shows no message itself; the error is kept for EvalShowErrorPlace and EvalShowStatus to report.
LONG EvalCompileAndRun(LPCSTR text) {
  Context* c = Current();
  if (!c) return EVAL_E_NOCONTEXT;
  if (c->running) return RefuseBusy();
  if (!text) return EVAL_E_BADARG;
  Program p;
  try {
    p = Program::Compile(text, EvalCurrentSyntax());
  } catch (const EvalError& e) {
    RememberError(e);
    return EVAL_E_COMPILE;
  }
  try {
    c->vars.SetAngleUnits(c->units);
    // Assignments handed to this callback are stored as expressions. After "y = 2*x" with x at 3,
    // y reads 6; once x is set to 5, y reads 10.
    p.Run(c->vars, [c](const std::string& name, const Expression& expr) {
      c->vars.Define(name, expr);
      return true;
    });
  } catch (const EvalError& e) {
    RememberError(e);
    return EVAL_E_RUN;
  } catch (const std::exception& e) {
    RememberFailure(e);
    return EVAL_E_RUN;
  }
  return EVAL_OK;
}

BOOL EvalShowErrorPlace(HWND owner, LONG, LONG) {
  const LastError& err = E().error;
  // An error without a line answers FALSE, which sends the caller on to EvalShowStatus.
  if (!err.pending || err.line <= 0) return FALSE;
  ShowError(owner, ErrorText(err));
  return TRUE;
}

LONG EvalShowStatus(LONG status, HWND owner, LONG) {
  const LastError& err = E().error;
  std::string text;
  // The remembered text is more specific than the status, so the table below serves only when
  // there is none.
  if (err.pending && !err.text.empty()) {
    text = err.text;
  } else {
    switch (status) {
      case EVAL_E_NOCONTEXT: text = "The transform has no context to run in"; break;
      case EVAL_E_NOTREADY: text = "The transform evaluator is not started"; break;
      case EVAL_E_COMPILE: text = "The transform does not compile"; break;
      case EVAL_E_RUN: text = "The transform failed while running"; break;
      case EVAL_E_NOWORKSHEET: text = "There is no worksheet to run the transform on"; break;
      case EVAL_E_FILE: text = "The transform file cannot be read or written"; break;
      case EVAL_E_BADFILE: text = "The file is not a transform file"; break;
      case EVAL_E_STOPPED: text = "The transform was stopped"; break;
      case EVAL_E_NOVARIABLE: text = "The variable is not defined"; break;
      default: text = "The transform failed (status " + std::to_string(status) + ")"; break;
    }
  }
  ShowError(owner, text);
  return status;
}

void EvalClearError() { E().error = {}; }

LONG EvalRequestStop(EVALCTX ctx) {
  Context* c = Find(ctx);
  if (!c) return EVAL_E_NOCONTEXT;
  c->stopRequested = true;
  return EVAL_OK;
}

// Keeps line, column and text in place but makes EvalGetLastError answer an empty text;
// EvalClearError resets them all.
void EvalEndErrorReport() { E().error.pending = false; }

LONG EvalSetVariable(LPCSTR name, double value) {
  if (!name || !*name) return EVAL_E_BADARG;
  Context* c = Current();
  if (c) {
    c->vars.Set(name, value);
  } else {
    E().globals.Set(name, value);
  }
  return EVAL_OK;
}

LONG EvalGetVariable(LPCSTR name, double* value) {
  if (!name || !value) return EVAL_E_BADARG;
  Context* c = Current();
  const Bindings& vars = c ? static_cast<const Bindings&>(c->vars) : E().globals;
  // Reading a name may evaluate its definition, so a plain get can fail like a run does.
  try {
    const Value* v = vars.Find(name);
    if (!v) return EVAL_E_NOVARIABLE;
    // A column of exactly one value is read as that value; other lengths have no single number to
    // give.
    if (v->IsVector() && v->Size() != 1) return EVAL_E_BADARG;
    *value = v->Scalar();
  } catch (const EvalError& e) {
    RememberError(e);
    return EVAL_E_RUN;
  } catch (const std::exception& e) {
    RememberFailure(e);
    return EVAL_E_RUN;
  }
  return EVAL_OK;
}

LONG EvalSetGlobalVariable(LPCSTR name, double value) {
  if (!name || !*name) return EVAL_E_BADARG;
  E().globals.Set(name, value);
  // This stamp makes the value win over one a context assigned earlier, until that context assigns
  // the name again.
  PublishedStamps()[name] = NextStamp();
  return EVAL_OK;
}

LONG EvalGetGlobalVariable(LPCSTR name, double* value) {
  if (!name || !value) return EVAL_E_BADARG;
  // The process-wide variables hold plain values and no definitions, so nothing is evaluated here.
  const Value* v = E().globals.Find(name);
  if (!v) return EVAL_E_NOVARIABLE;
  if (v->IsVector() && v->Size() != 1) return EVAL_E_BADARG;
  *value = v->Scalar();
  return EVAL_OK;
}

std::string EvalGetLastError(int* line, int* column) {
  const LastError& err = E().error;
  if (line) *line = err.line;
  if (column) *column = err.column;
  return err.pending ? err.text : std::string();
}

// Includes a context that was destroyed during its run and is still waiting for that run to end.
size_t EvalContextCount() { return E().contexts.size(); }
