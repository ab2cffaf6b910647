// The Basic engine: holds a macro's text, compiles it and runs it, with the
// debugging commands of a macro editor.
//
// What the macro view calls, by dispatch id ("index" is always 0):
//
// | Dispatch id | Kind            | Function |
// |-------------|-----------------|----------|
// | 7           | property get    | BasicEngine::IsTextModified(index) |
// | 8           | get / put       | BasicEngine::GetText(index), BasicEngine::PutText(index, text) |
// | 16          | property put    | BasicEngine::PutOptionText(index, text) |
// | 19          | get / put       | BasicEngine::IsPaused(), BasicEngine::PutPaused(flag) |
// | 20          | get / put       | BasicEngine::IsRunning(), BasicEngine::PutRunning(flag) |
// | 22          | property put    | BasicEngine::PutReadOnly(flag) |
// | 58          | property put    | BasicEngine::PutMacroName(name) |
// | -512        | get / put       | BasicEngine::GetFont(), BasicEngine::PutFont(font) |
// | 4, 5, 6, 3, 2, 79, 80 | put   | BasicEngine::PutColor(dispid, rgb) |
// | 24          | method          | BasicEngine::RegisterObject(name, object) |
// | 48          | method          | BasicEngine::UnregisterObject(name) |
// | 27          | method          | BasicEngine::CanRunCommand(command) |
// | 28          | method          | BasicEngine::RunCommand(command) |
// | 39          | method          | BasicEngine::OnItemClosing() |
// | 43          | method          | BasicEngine::RunState() |
// | 63          | method          | BasicEngine::PrepareRun(name) |
//
// Commands (methods 27 and 28): 6 run (or go on after a pause), 7 pause,
// 8 stop, 9 step into, 10 step over, 35 step out, 11 run to the cursor line,
// 12 toggle a breakpoint on the cursor line, 13 quick watch of the watch
// expression (variables of the paused procedure and the module, constants,
// built-in functions and the registered objects), 14 clear every breakpoint. The editing commands (4, 5, 22 to 26,
// 31, 63), the object browser (15), the user dialog editor (32), the
// references dialog (64) and 53, 55 to 58 belong to the editor around the
// engine: CanRunCommand answers FALSE and RunCommand does nothing for them.
//
// Events, raised through BasicEvents::OnEvent:
//   1      the text was edited (EditText)
//   3      yield: raised about every 50 ms while a macro runs, so the host
//          can pump messages (and Stop or Pause can reach the run)
//   6      the run paused after a step (step into, over, out, run to cursor)
//   8      the run paused at a breakpoint
//   9      the run paused by the Pause command or a Stop statement
//   21     quick watch: text = "name = value"
//   11     status: text, flag TRUE for Debug.Print output, FALSE otherwise
//          ("Running" as a run goes on, "Paused" as it pauses, the error
//          that ends it)
//   22     the run was stopped: text = "Stopped"
//   23     code 32765 and the flag: a syntax error (the text did not compile)
//   7      the run ended (finished or stopped)
//   11004  a runtime error ended the run (LastError has it)
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/windef.h"
#include "platform/oleaut/dispatch.h"

namespace basic {

class Machine;

namespace command {
constexpr int kPrint = 4, kPageSetup = 5, kRun = 6, kPause = 7, kStop = 8, kStepInto = 9, kStepOver = 10,
              kStepOut = 35, kRunToCursor = 11, kToggleBreakpoint = 12, kQuickWatch = 13,
              kClearBreakpoints = 14;
}

namespace event {
constexpr int kTextChanged = 1, kYield = 3, kStepped = 6, kRunEnded = 7, kBreakpoint = 8, kPausedByUser = 9,
              kStatus = 11, kQuickWatch = 21, kStopped = 22, kQuery = 23, kRuntimeError = 11004;
constexpr SHORT kSyntaxErrorCode = 32765;
}

struct BasicEvent {
  int id = 0;
  std::string text;  // events 11, 21, 22 (the handler may change it)
  BOOL flag = FALSE; // events 11, 23
  SHORT code = 0;    // event 23
};

struct BasicEvents {
  virtual ~BasicEvents() = default;
  virtual void OnEvent(BasicEvent& e) = 0;
};

struct BasicFont {
  std::string name = "Courier New";
  CY size{};  // points x 10000
};

// The error that ended the last run or compile.
struct BasicFailure {
  int number = 0;        // 0: none; syntax errors have number 0 and syntax set
  bool syntax = false;
  std::string text;      // "Type mismatch", "Expected: end of statement"
  int line = 0;
  int column = 0;
  // "Runtime error 13 at line 4, column 3: Type mismatch"
  std::string Message() const;
};

class BasicEngine {
 public:
  explicit BasicEngine(BasicEvents* events = nullptr);
  ~BasicEngine();
  BasicEngine(const BasicEngine&) = delete;
  BasicEngine& operator=(const BasicEngine&) = delete;

  void SetEvents(BasicEvents* events) { events_ = events; }

  // 7, 8, 16, 22, 58, -512 and the colours.
  BOOL IsTextModified(int index) const;
  std::string GetText(int index) const;
  void PutText(int index, const std::string& text);
  void PutOptionText(int index, const std::string& text) { options_[index] = text; }
  void PutReadOnly(BOOL flag) { readOnly_ = flag != FALSE; }
  void PutMacroName(const std::string& name) { macroName_ = name; }
  BasicFont GetFont() const { return font_; }
  void PutFont(const BasicFont& font) { font_ = font; }
  void PutColor(DISPID which, DWORD rgb) { colors_[which] = rgb; }
  DWORD GetColor(DISPID which) const;

  // 19 and 20.
  BOOL IsPaused() const { return paused_ ? TRUE : FALSE; }
  BOOL IsRunning() const { return running_ ? TRUE : FALSE; }
  void PutPaused(BOOL flag);   // FALSE abandons a paused run
  void PutRunning(BOOL flag);  // FALSE stops a run

  // 24, 48: objects the macro reaches by name; "" is the application, whose
  // members the macro names without a qualifier. The engine holds a
  // reference while registered.
  BOOL RegisterObject(const std::string& name, IDispatch* object);
  BOOL UnregisterObject(const std::string& name);
  // Objects of the host the macro may name besides the registered ones
  // ("Application", "ActiveDocument"...; "" for the object whose members it
  // names unqualified when none is registered under ""), asked with the name
  // as the macro wrote it (Basic names ignore case). Asked each time the
  // macro uses such a name, so an answer may change during a run; the
  // provider returns a new reference (the engine releases it) or null.
  using GlobalObjects = std::function<IDispatch*(const std::string& name)>;
  void SetGlobalObjects(GlobalObjects provider);

  // 27, 28, 39, 43, 63.
  BOOL CanRunCommand(int command) const;
  BOOL RunCommand(int command);
  BOOL OnItemClosing();
  SHORT RunState() const;  // 0 idle, 1 running, 2 paused
  std::string PrepareRun(const std::string& name);

  // The editor's side: an edit of the text (marks it modified, event 1), the
  // line the cursor is on (run to cursor, toggle breakpoint) and the
  // expression quick watch shows.
  void EditText(const std::string& text);
  void SetCursorLine(int line) { cursorLine_ = line; }
  void SetWatchName(const std::string& name) { watchName_ = name; }
  // Where the referenced type library is looked for first (its file name
  // from the reference comment in this folder); empty: the comment's path.
  void SetTypeLibraryFolder(const std::string& folder) { typeLibFolder_ = folder; }
  // Milliseconds between yield events.
  void SetYieldInterval(int ms) { yieldMs_ = ms; }
  // How deep procedures may call each other before "Out of stack space".
  void SetMaxCallDepth(size_t depth) { maxDepth_ = depth; }

  // Whether a name is the host's (as an editor colours it): an object
  // registered under it, or a constant of the referenced type library
  // (known once the text has been compiled). Case is ignored.
  bool IsHostName(const std::string& name) const;

  const std::set<int>& Breakpoints() const { return breakpoints_; }
  // The breakpoints anew (the editor moves them with the lines they are on
  // when lines come and go). Lines below 1 are dropped.
  void SetBreakpoints(std::set<int> lines);
  // The line of the execution point while paused (0 otherwise). A paused
  // run goes on over the text it was compiled from; text put in since (the
  // editor puts each edit) moves the lines of that run: the execution
  // point, the breakpoints it stops at and the line it runs to are the
  // lines of the text as it stands, and an error it ends with is told at
  // the line of that text.
  int ExecutionLine() const;
  const BasicFailure& LastError() const { return failure_; }
  // Debug.Print lines of the runs so far.
  const std::string& DebugOutput() const { return debugOutput_; }
  // Compiles the text without running it; false with LastError set.
  bool Check();

 private:
  struct Host;
  friend struct Host;
  std::unique_ptr<Machine> Compile();
  BOOL Go(int mode, int line);
  void Fire(BasicEvent& e);
  void Fire(int id);
  void EndRun(bool stopped);
  IDispatch* ProvidedObject(const std::string& key, const std::string& name);
  void ReleaseProvided();
  std::string QuickWatch(const std::string& expression);

  BasicEvents* events_ = nullptr;
  std::string text_;
  bool modified_ = false;
  std::map<int, std::string> options_;
  bool readOnly_ = false;
  std::string macroName_;
  BasicFont font_;
  std::map<DISPID, DWORD> colors_;
  std::map<std::string, IDispatch*> objects_;  // by lower-case name
  GlobalObjects globals_;
  std::map<std::string, IDispatch*> provided_;  // the provider's last answer per name
  bool running_ = false;
  bool paused_ = false;
  bool inRun_ = false;
  int cursorLine_ = 0;
  std::string watchName_;
  std::string typeLibFolder_;
  int yieldMs_ = 50;
  size_t maxDepth_ = 4000;
  std::set<int> breakpoints_;
  BasicFailure failure_;
  std::string debugOutput_;
  std::string debugLine_;  // Debug.Print text of a line not ended yet
  std::unique_ptr<Host> host_;
  std::unique_ptr<Machine> machine_;
  // While a run exists: where each line of the text it was compiled from
  // (element k: line k + 1) stands in text_ now, 0 when an edit took it out.
  std::vector<int> runLines_;
  int LineNow(int runLine) const;
  int RunLine(int lineNow) const;
  std::set<int> RunBreakpoints() const;
};

// Where each line of `was` went when the text became `now` by one change
// (what the two texts begin and end with is kept): element k is the line
// (from 1) in `now` of line k + 1 of `was`, 0 when the change took that line
// out. A line a change begins in stays while the change leaves its start
// and its line break; text put in or taken out whole, which could be seen
// at more than one place, is taken where a line begins.
std::vector<int> MovedLines(const std::string& was, const std::string& now);

}  // namespace basic
