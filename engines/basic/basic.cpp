/*
 * Compiles a macro text into a Machine, runs and steps it, and reports each change of state
 * through events. RunCommand turns commands into calls of Go, which compiles when nothing is
 * paused and otherwise resumes the held Machine; the Outcome then decides whether that Machine is
 * kept for the next command or dropped. Host connects the compiler and the Machine back to the
 * engine for objects, constants, yields and debug output. A run keeps the line numbers it was
 * compiled with, so runLines_ translates between them and the text as replaced by PutText.
 */
#include "engines/basic/basic.h"

#include <algorithm>
#include <cstdio>

#include <dirent.h>

#include "engines/basic/lexer.h"
#include "engines/basic/vm.h"
#include "platform/core/unicode.h"
#include "platform/oleaut/typelib.h"

namespace basic {

namespace {

// Only A to Z change; the bytes of other UTF-8 characters stay as they are. Keys of objects_,
// provided_ and the constants have this form, so each lookup must lower its name first.
std::string LowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

constexpr size_t kMaxText = 16u << 20;

// The constants of every enumeration of a type library, by lower-case name.
std::map<std::string, Value> ReadConstants(const std::string& path) {
  std::map<std::string, Value> out;
  ITypeLib* lib = nullptr;
  const std::u16string wide = platform::Utf8ToUtf16(path);
  // A library that can't be loaded gives an empty map, which Compile takes as the sign to try the
  // next folder.
  if (FAILED(LoadTypeLib(reinterpret_cast<LPCOLESTR>(wide.c_str()), &lib)) || lib == nullptr) return out;
  for (UINT k = 0; k < lib->GetTypeInfoCount(); ++k) {
    TYPEKIND kind;
    if (FAILED(lib->GetTypeInfoType(k, &kind)) || kind != TKIND_ENUM) continue;
    ITypeInfo* info = nullptr;
    if (FAILED(lib->GetTypeInfo(k, &info)) || info == nullptr) continue;
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr != nullptr) {
      for (UINT v = 0; v < attr->cVars; ++v) {
        VARDESC* desc = nullptr;
        if (FAILED(info->GetVarDesc(v, &desc)) || desc == nullptr) continue;
        BSTR name = nullptr;
        UINT got = 0;
        // The kind is tested before lpvarValue is read, because that pointer shares a union with
        // another member and holds a value only for VAR_CONST.
        if (desc->varkind == VAR_CONST && desc->lpvarValue != nullptr &&
            SUCCEEDED(info->GetNames(desc->memid, &name, 1, &got)) && got == 1) {
          // A constant whose value can't be converted is left out, and the catch keeps the loop
          // going so that the name, the description and the type info are still released. Of two
          // names equal in lower case the later one wins.
          try {
            out[LowerAscii(platform::BstrToUtf8(name))] = FromVariant(*desc->lpvarValue);
          } catch (const BasicError&) {
          }
        }
        SysFreeString(name);
        info->ReleaseVarDesc(desc);
      }
      info->ReleaseTypeAttr(attr);
    }
    info->Release();
  }
  lib->Release();
  return out;
}

// The file in the folder whose name equals name without regard to case.
std::string FindInFolder(const std::string& folder, const std::string& name) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (d == nullptr) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    // Both names are lowered, so LIB.TLB finds lib.tlb. The path is built from the name on disk,
    // as a case-sensitive file system needs to open it.
    if (LowerAscii(e->d_name) == LowerAscii(name)) {
      found = folder + "/" + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// The length test keeps substr in range and also refuses a bare ".tlb".
bool EndsWithTlb(const std::string& path) {
  return path.size() > 4 && LowerAscii(path.substr(path.size() - 4)) == ".tlb";
}

}  // namespace

// Gives for each line of `was` its 1-based number in `now`, or 0 if it is gone. The texts are
// compared from both ends and what lies between counts as one change: lines beginning before it
// keep their number, lines beginning after it shift by the difference in line count. From
// "A\nB\nC" to "A\nX\nB\nC" the prefix is 2, the suffix 3 and the shift 1, so the result is 1, 3,
// 4.
std::vector<int> MovedLines(const std::string& was, const std::string& now) {
  const size_t lines = static_cast<size_t>(std::count(was.begin(), was.end(), '\n')) + 1;
  const size_t linesNow = static_cast<size_t>(std::count(now.begin(), now.end(), '\n')) + 1;
  const size_t shorter = std::min(was.size(), now.size());
  size_t prefix = 0;
  while (prefix < shorter && was[prefix] == now[prefix]) ++prefix;
  // Limited to what the prefix left over, so the two never claim the same character of the shorter
  // text.
  size_t suffix = 0;
  while (suffix < shorter - prefix && was[was.size() - 1 - suffix] == now[now.size() - 1 - suffix]) ++suffix;
  size_t changeEnd = was.size() - suffix;  // in `was`
  // Text taken out or put in whole may be seen at more than one place ("L2\r\n"
  // or "2\r\nL" out of "L1\r\nL2\r\nL3"): the place where a line begins is the
  // one meant.
  auto atLineStart = [](const std::string& t, size_t at) { return at == 0 || t[at - 1] == '\n'; };
  // Moves the range left while the character before it equals its last one, which leaves the
  // resulting text the same. It stops at a line start and sets prefix as a side effect; if none is
  // reached, nothing changes. Taking "L2\r\n" out of "L1\r\nL2\r\nL3" is first seen as 5 to 9 and
  // slides to 4 to 8, so the result is 1, 0, 2.
  auto slide = [&](const std::string& t, size_t from, size_t to) {
    size_t a = from, b = to;
    while (a > 0 && !atLineStart(t, a) && t[a - 1] == t[b - 1]) --a, --b;
    if (!atLineStart(t, a)) return to;
    prefix = a;
    return b;
  };
  if (now.size() - suffix == prefix && changeEnd > prefix) {
    changeEnd = slide(was, prefix, changeEnd);
  } else if (changeEnd == prefix && now.size() - suffix > prefix) {
    slide(now, prefix, now.size() - suffix);
    changeEnd = prefix;
  }
  const long long moved = static_cast<long long>(linesNow) - static_cast<long long>(lines);
  std::vector<int> out(lines, 0);
  size_t start = 0;
  for (size_t k = 0; k < lines; ++k) {
    const size_t lineBreak = was.find('\n', start);
    const int line = static_cast<int>(k) + 1;
    // A line that begins before the change keeps its number even if the change alters the rest of
    // it.
    if (start < prefix) {
      out[k] = line;
    } else if (start >= changeEnd) {
      out[k] = static_cast<int>(line + moved);
    } else {
      size_t end = lineBreak == std::string::npos ? was.size() : lineBreak;
      if (end > start && was[end - 1] == '\r') --end;
      // A line changed from its first character on still counts as the same line if the change
      // ends within it: "cd" turned into "xd" keeps its number. If the change takes the line break
      // too, the line stays 0.
      if (start == prefix && end >= changeEnd) out[k] = line;
    }
    start = lineBreak == std::string::npos ? was.size() : lineBreak + 1;
  }
  return out;
}

std::string BasicFailure::Message() const {
  char where[64];
  std::snprintf(where, sizeof where, " at line %d, column %d: ", line, column);
  if (syntax) return "Syntax error" + std::string(where) + text;
  return "Runtime error " + std::to_string(number) + where + text;
}

struct BasicEngine::Host final : MachineHost, NameResolver {
  explicit Host(BasicEngine& e) : engine(e) {}
  IDispatch* RegisteredObject(const std::string& name) override {
    const std::string key = LowerAscii(name);
    auto it = engine.objects_.find(key);
    // Registered objects come before the provider's. Either way the pointer is borrowed and the
    // caller must not release it.
    if (it != engine.objects_.end()) return it->second;
    return engine.ProvidedObject(key, name);
  }
  void Yield() override { engine.Fire(event::kYield); }
  void DebugPrint(const std::string& text, bool endLine) override {
    engine.debugOutput_ += text;
    // debugOutput_ gathers the text of the whole run, while debugLine_ holds just the line not yet
    // sent as an event.
    engine.debugLine_ += text;
    if (endLine) {
      engine.debugOutput_ += "\n";
      FlushLine();
    }
  }
  // The status event of a finished (or, at the end of a run, unfinished)
  // Debug.Print line.
  void FlushLine() {
    BasicEvent e;
    e.id = event::kStatus;
    // A moved-from string has no specified contents, so it is cleared explicitly, and before the
    // event so that a handler finds the line empty.
    e.text = std::move(engine.debugLine_);
    engine.debugLine_.clear();
    e.flag = TRUE;
    engine.Fire(e);
  }
  bool Constant(const std::string& name, Value& value) override {
    auto it = constants.find(LowerAscii(name));
    // Constants of the type library hide language constants of the same name.
    if (it == constants.end()) return LanguageConstant(name, value);
    value = it->second;
    return true;
  }
  bool ObjectName(const std::string& name) override {
    if (RegisteredObject(name) != nullptr) return true;
    // The object registered or provided under the empty name is asked whether it knows the name as
    // a member. Only the name is looked up; nothing is invoked.
    IDispatch* app = RegisteredObject("");
    if (app == nullptr) return false;
    BSTR wide = platform::Utf8ToBstr(name);
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = app->GetIDsOfNames(IID_NULL, &wide, 1, 0, &id);
    SysFreeString(wide);
    return SUCCEEDED(hr);
  }
  BasicEngine& engine;
  std::map<std::string, Value> constants;
};

BasicEngine::BasicEngine(BasicEvents* events) : events_(events), host_(std::make_unique<Host>(*this)) {}

BasicEngine::~BasicEngine() {
  // The Machine goes first, while its Host and the objects its variables may refer to still exist.
  machine_.reset();
  for (auto& [n, o] : objects_) o->Release();
  ReleaseProvided();
}

void BasicEngine::SetGlobalObjects(GlobalObjects provider) {
  globals_ = std::move(provider);
  ReleaseProvided();
}

void BasicEngine::ReleaseProvided() {
  for (auto& [n, o] : provided_) o->Release();
  provided_.clear();
}

// The provider's object of the name, borrowed: the engine keeps the latest
// answer for each name until the next one (callers take their own reference).
IDispatch* BasicEngine::ProvidedObject(const std::string& key, const std::string& name) {
  if (!globals_) return nullptr;
  // The provider is asked each time, even if an answer is held. The new reference is taken before
  // the old one is released, so an object returned twice in a row stays alive. A null answer also
  // drops the old one.
  IDispatch* got = globals_(name);
  auto it = provided_.find(key);
  if (it != provided_.end()) {
    it->second->Release();
    provided_.erase(it);
  }
  if (got != nullptr) provided_[key] = got;
  return got;
}

BOOL BasicEngine::IsTextModified(int) const { return modified_ ? TRUE : FALSE; }
std::string BasicEngine::GetText(int) const { return text_; }

void BasicEngine::PutText(int, const std::string& text) {
  // The lines of a run that goes on over its own text follow the edit.
  if (machine_ && !runLines_.empty() && text != text_) {
    const std::vector<int> moved = MovedLines(text_, text);
    for (int& line : runLines_) line = line > 0 && static_cast<size_t>(line) <= moved.size() ? moved[line - 1] : 0;
  }
  text_ = text;
  modified_ = false;
}

int BasicEngine::LineNow(int runLine) const {
  if (runLines_.empty() || runLine <= 0) return runLine;
  const size_t k = static_cast<size_t>(runLine - 1);
  if (k >= runLines_.size()) return runLine;
  if (runLines_[k] > 0) return runLines_[k];
  // Taken out: where the next line kept stands, else the last one kept.
  for (size_t n = k + 1; n < runLines_.size(); ++n)
    if (runLines_[n] > 0) return runLines_[n];
  for (size_t n = k; n-- > 0;)
    if (runLines_[n] > 0) return runLines_[n];
  return 1;
}

int BasicEngine::RunLine(int lineNow) const {
  if (runLines_.empty()) return lineNow;
  for (size_t k = 0; k < runLines_.size(); ++k)
    if (runLines_[k] == lineNow) return static_cast<int>(k) + 1;
  return 0;  // a line put in since: no statement of the run stands there
}

// breakpoints_ holds lines of the present text, the Machine needs lines of its own program.
// Breakpoints on lines put in since the start are left out here but stay in breakpoints_ for the
// next run.
std::set<int> BasicEngine::RunBreakpoints() const {
  std::set<int> out;
  for (int line : breakpoints_)
    if (const int at = RunLine(line); at > 0) out.insert(at);
  return out;
}

void BasicEngine::EditText(const std::string& text) {
  if (readOnly_) return;
  text_ = text;
  modified_ = true;
  Fire(event::kTextChanged);
}

DWORD BasicEngine::GetColor(DISPID which) const {
  auto it = colors_.find(which);
  return it == colors_.end() ? 0 : it->second;
}

bool BasicEngine::IsHostName(const std::string& name) const {
  if (name.empty()) return false;
  const std::string key = LowerAscii(name);
  // Looks at registered objects and the constants of the last compile; the provider is not asked.
  return objects_.count(key) != 0 || host_->constants.count(key) != 0;
}

void BasicEngine::PutPaused(BOOL flag) {
  if (flag == FALSE && paused_) EndRun(true);
}

void BasicEngine::PutRunning(BOOL flag) {
  // This is only a request. The state changes once Machine::Run returns to Go.
  if (flag == FALSE && running_ && machine_) machine_->RequestStop();
}

BOOL BasicEngine::RegisterObject(const std::string& name, IDispatch* object) {
  if (object == nullptr) return FALSE;
  // The new reference is taken before the old one is released, so registering the same object
  // again can't destroy it in between.
  object->AddRef();
  const std::string key = LowerAscii(name);
  auto it = objects_.find(key);
  if (it != objects_.end()) it->second->Release();
  objects_[key] = object;
  return TRUE;
}

BOOL BasicEngine::UnregisterObject(const std::string& name) {
  auto it = objects_.find(LowerAscii(name));
  if (it == objects_.end()) return FALSE;
  // Still in use by a paused or running macro: the run holds its own
  // references through its variables, so releasing ours is safe.
  it->second->Release();
  objects_.erase(it);
  return TRUE;
}

BOOL BasicEngine::CanRunCommand(int c) const {
  switch (c) {
    case command::kRun: return (!running_ || paused_) ? TRUE : FALSE;
    case command::kPause: return running_ && !paused_ ? TRUE : FALSE;
    case command::kStop: return running_ || paused_ ? TRUE : FALSE;
    case command::kStepInto:
    case command::kStepOver: return !running_ ? TRUE : FALSE;
    case command::kStepOut:
    case command::kRunToCursor: return paused_ ? TRUE : FALSE;
    case command::kToggleBreakpoint:
    case command::kClearBreakpoints: return TRUE;
    case command::kQuickWatch: return paused_ ? TRUE : FALSE;
    default: return FALSE;
  }
}

SHORT BasicEngine::RunState() const { return running_ ? 1 : (paused_ ? 2 : 0); }

std::string BasicEngine::PrepareRun(const std::string& name) {
  // The name is kept as the second choice of entry procedure in Go; an empty one leaves the
  // earlier name in place.
  if (!name.empty()) macroName_ = name;
  return "Main";
}

BOOL BasicEngine::OnItemClosing() {
  // A running macro can only be asked to stop, as its Run call is still on the stack. A paused one
  // has no such call and is ended at once.
  if (running_ && machine_) machine_->RequestStop();
  if (paused_) EndRun(true);
  return TRUE;
}

void BasicEngine::SetBreakpoints(std::set<int> lines) {
  lines.erase(lines.begin(), lines.lower_bound(1));
  // A paused run takes them, on the lines of its own text, when it goes on.
  breakpoints_ = std::move(lines);
}

int BasicEngine::ExecutionLine() const { return paused_ && machine_ ? LineNow(machine_->Line()) : 0; }

void BasicEngine::Fire(BasicEvent& e) {
  if (events_ != nullptr) events_->OnEvent(e);
}

void BasicEngine::Fire(int id) {
  BasicEvent e;
  e.id = id;
  Fire(e);
}

std::unique_ptr<Machine> BasicEngine::Compile() {
  // Each compile starts with an empty failure_. A null result means that failure_ describes the
  // reason.
  failure_ = BasicFailure{};
  if (text_.size() > kMaxText) {
    failure_ = BasicFailure{0, true, "The macro is too large (more than 16 MB)", 1, 1};
    return nullptr;
  }
  // Constants of the referenced type library.
  host_->constants.clear();
  const std::string ref = ReferencedTypeLibrary(text_);
  if (!ref.empty() && EndsWithTlb(ref)) {
    const size_t slash = ref.find_last_of('/');
    const std::string file = ref.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string own = slash == std::string::npos ? std::string(".") : ref.substr(0, slash);
    // The configured folder is searched by file name alone. The folder written in the reference is
    // tried only if that gave no constants: "/a/b/x.tlb" is then looked for in "/a/b", and a name
    // without a slash in the current folder.
    if (!typeLibFolder_.empty()) {
      const std::string path = FindInFolder(typeLibFolder_, file);
      if (!path.empty()) host_->constants = ReadConstants(path);
    }
    if (host_->constants.empty()) {
      const std::string path = FindInFolder(own, file);
      if (!path.empty()) host_->constants = ReadConstants(path);
    }
  }
  try {
    Program p = basic::Compile(text_, *host_);
    return std::make_unique<Machine>(std::move(p), *host_);
  } catch (const SyntaxError& e) {
    failure_ = BasicFailure{0, true, e.text, e.line, e.col};
  } catch (const BasicError& e) {
    failure_ = BasicFailure{e.number, true, e.text, 1, 1};
  }
  return nullptr;
}

bool BasicEngine::Check() {
  // A check during a run (from one of its events) leaves the run alone.
  const BasicFailure kept = failure_;
  const bool ok = Compile() != nullptr;
  // Compile has overwritten failure_. During a run a passing check puts the earlier one back,
  // while a failing check leaves its own error there.
  if (inRun_) failure_ = ok ? kept : failure_;
  return ok;
}

void BasicEngine::EndRun(bool stopped) {
  // The state is cleared before the events go out, so their handlers already see an idle engine.
  running_ = false;
  paused_ = false;
  machine_.reset();
  runLines_.clear();
  if (stopped) {
    BasicEvent e;
    e.id = event::kStopped;
    e.text = "Stopped";
    Fire(e);
  }
  Fire(event::kRunEnded);
}

// mode is a StepMode, and line matters only for ToLine. The result is TRUE once a run was started
// or resumed, even if it then failed; FALSE means a call from inside a run, a compile error or no
// procedure to start.
BOOL BasicEngine::Go(int mode, int line) {
  if (inRun_) return FALSE;  // a command from inside the run's own events
  if (!paused_) {
    machine_ = Compile();
    if (!machine_) {
      BasicEvent e;
      e.id = event::kQuery;
      e.code = event::kSyntaxErrorCode;
      Fire(e);
      return FALSE;
    }
    // The procedure to run: Main, else the macro's name, else the first Sub
    // that needs no arguments.
    const Program& p = machine_->program();
    int entry = -1;
    // An empty parameter list passes too. A Sub Main with a required parameter is passed over in
    // favour of the next choice.
    auto needsNoArgs = [](const Proc& pr) {
      return std::all_of(pr.params.begin(), pr.params.end(), [](const Param& x) { return x.optional || x.paramArray; });
    };
    for (size_t k = 0; k < p.procs.size() && entry < 0; ++k) {
      if (p.procs[k].kind == ProcKind::Sub && LowerAscii(p.procs[k].name) == "main" && needsNoArgs(p.procs[k])) entry = static_cast<int>(k);
    }
    for (size_t k = 0; k < p.procs.size() && entry < 0; ++k) {
      if (p.procs[k].kind == ProcKind::Sub && LowerAscii(p.procs[k].name) == LowerAscii(macroName_) && needsNoArgs(p.procs[k])) entry = static_cast<int>(k);
    }
    for (size_t k = 0; k < p.procs.size() && entry < 0; ++k) {
      if (p.procs[k].kind == ProcKind::Sub && needsNoArgs(p.procs[k])) entry = static_cast<int>(k);
    }
    if (entry < 0) {
      machine_.reset();
      failure_ = BasicFailure{35, false, "Sub or Function not defined: the macro has no Sub Main", 1, 1};
      Fire(event::kRuntimeError);
      return FALSE;
    }
    machine_->Start(entry);
    debugOutput_.clear();
    debugLine_.clear();
    runLines_.resize(static_cast<size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
    // At the start each line stands for itself: a text of three lines gives 1, 2, 3.
    for (size_t k = 0; k < runLines_.size(); ++k) runLines_[k] = static_cast<int>(k) + 1;
  }
  machine_->breakpoints = RunBreakpoints();
  // The cursor is on a line of the present text, so it is translated like the breakpoints above,
  // which are passed on again at each resume.
  if (mode == static_cast<int>(StepMode::ToLine)) line = RunLine(line);
  machine_->yieldInterval = std::chrono::milliseconds(yieldMs_);
  machine_->maxDepth = maxDepth_;
  running_ = true;
  paused_ = false;
  // Handlers of events fired during the run may call RunCommand; this flag makes a nested Go
  // return FALSE.
  inRun_ = true;
  Outcome o;
  {
    BasicEvent status;
    status.id = event::kStatus;
    status.text = "Running";
    Fire(status);
    o = machine_->Run(static_cast<StepMode>(mode), line);
    // An unfinished Debug.Print line is sent when the run is over. At a pause it is held back,
    // since the macro may still complete it.
    if (o != Outcome::Paused && !debugLine_.empty()) host_->FlushLine();
  }
  inRun_ = false;
  switch (o) {
    case Outcome::Paused: {
      running_ = false;
      paused_ = true;
      // The run's "Running" no longer holds.
      BasicEvent status;
      status.id = event::kStatus;
      status.text = "Paused";
      Fire(status);
      const int at = machine_->Line();
      // Both sides are run lines, so no translation is needed. Stepping into or over reports a
      // step even on a breakpoint, while Run, step out and run to cursor report the breakpoint.
      const bool atBreak = machine_->breakpoints.count(at) && mode != static_cast<int>(StepMode::Into) && mode != static_cast<int>(StepMode::Over);
      Fire(mode == static_cast<int>(StepMode::Run) ? (atBreak ? event::kBreakpoint : event::kPausedByUser)
                                                   : (atBreak ? event::kBreakpoint : event::kStepped));
      break;
    }
    case Outcome::Finished:
      EndRun(false);
      break;
    case Outcome::Stopped:
      EndRun(true);
      break;
    case Outcome::Failed: {
      const BasicError& e = machine_->Failure();
      // The error belongs to the Machine and LineNow needs runLines_, so both are used before they
      // are cleared below.
      failure_ = BasicFailure{e.number, false, e.text, LineNow(machine_->Line()), machine_->Column()};
      paused_ = false;
      BasicEvent status;
      status.id = event::kStatus;
      status.text = failure_.Message();
      Fire(status);
      // The handlers see the run as still running (it ends with the error).
      Fire(event::kRuntimeError);
      // A failed run doesn't go through EndRun: the runtime error event marks its end, and neither
      // kStopped nor kRunEnded follows.
      running_ = false;
      machine_.reset();
      runLines_.clear();
      break;
    }
  }
  return TRUE;
}

// The value of an expression in the paused procedure: the expression is
// compiled on its own, its names read as the paused run's variables, the
// type library's constants and the registered objects, and evaluated once.
std::string BasicEngine::QuickWatch(const std::string& expression) {
  try {
    // One expression only: no statement separators, no line ends.
    const std::vector<Token> toks = Tokenize(expression);
    // Exactly one end of line is accepted. A second would let the text add statements of its own
    // to the Sub built below.
    size_t ends = 0;
    for (const Token& t : toks) ends += t.kind == Tok::Eol;
    if (ends != 1 || toks.size() < 3) return "<not an expression>";
  } catch (const SyntaxError&) {
    return "<not an expression>";
  }
  struct Names final : NameResolver {
    Host& host;
    const Machine& paused;
    Names(Host& h, const Machine& m) : host(h), paused(m) {}
    bool Constant(const std::string& name, Value& value) override {
      // The paused run's variables come first and hide constants of the same name, as their
      // current values are what the user watches.
      return paused.Lookup(name, value) || host.Constant(name, value);
    }
    bool ObjectName(const std::string& name) override { return host.ObjectName(name); }
  } names(*host_, *machine_);
  try {
    // WatchResult is declared outside the Sub and read back by name when the evaluation is over.
    Program p = basic::Compile("Dim WatchResult\nSub Watch()\n  WatchResult = " + expression + "\nEnd Sub\n", names);
    // A second Machine does the evaluation; the paused one is only read, through a const
    // reference, and keeps its position.
    Machine m(std::move(p), *host_);
    m.Start(0);
    if (m.Run(StepMode::Run) == Outcome::Failed) return "<" + m.Failure().text + ">";
    Value result;
    m.Lookup("WatchResult", result);
    return WatchText(result);
  } catch (const SyntaxError& e) {
    return "<" + e.text + ">";
  }
}

BOOL BasicEngine::RunCommand(int c) {
  switch (c) {
    case command::kRun:
      if (running_ && !paused_) return FALSE;
      return Go(static_cast<int>(StepMode::Run), 0);
    case command::kPause:
      if (!running_ || !machine_) return FALSE;
      // TRUE means that the request was passed on; the pause itself is reported by Go when Run
      // returns.
      machine_->RequestPause();
      return TRUE;
    case command::kStop:
      if (running_ && machine_) {
        machine_->RequestStop();
        return TRUE;
      }
      if (paused_) {
        EndRun(true);
        return TRUE;
      }
      return FALSE;
    case command::kStepInto:
      if (running_ && !paused_) return FALSE;
      return Go(static_cast<int>(StepMode::Into), 0);
    case command::kStepOver:
      if (running_ && !paused_) return FALSE;
      // With nothing paused there is no statement to step over, so a new run is started in
      // step-into mode.
      return Go(paused_ ? static_cast<int>(StepMode::Over) : static_cast<int>(StepMode::Into), 0);
    case command::kStepOut:
      if (!paused_) return FALSE;
      return Go(static_cast<int>(StepMode::Out), 0);
    case command::kRunToCursor:
      if (running_ && !paused_) return FALSE;
      return Go(static_cast<int>(StepMode::ToLine), cursorLine_);
    case command::kToggleBreakpoint:
      if (cursorLine_ <= 0) return FALSE;
      // erase returns 0 if the line had no breakpoint, and then it is added. A live Machine gets
      // the new set at once, in its own line numbers.
      if (!breakpoints_.erase(cursorLine_)) breakpoints_.insert(cursorLine_);
      if (machine_) machine_->breakpoints = RunBreakpoints();
      return TRUE;
    case command::kClearBreakpoints:
      breakpoints_.clear();
      if (machine_) machine_->breakpoints.clear();
      return TRUE;
    case command::kQuickWatch: {
      if (!paused_ || !machine_) return FALSE;
      BasicEvent e;
      e.id = event::kQuickWatch;
      e.text = watchName_ + " = " + QuickWatch(watchName_);
      Fire(e);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace basic
