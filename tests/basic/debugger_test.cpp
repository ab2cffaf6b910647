// Running, pausing, stepping and stopping, the events that tell the host,
// and input the engine must refuse cleanly.
#include <gtest/gtest.h>

#include "tests/basic/harness.h"

namespace {

using basic::BasicEngine;
namespace cmd = basic::command;
namespace ev = basic::event;
using basic_test::Recorder;
using basic_test::RunMacro;

const char* kSteps =
    "Sub Main()\n"       // 1
    "  x = 1\n"          // 2
    "  Helper\n"         // 3
    "  x = x + 1\n"      // 4
    "End Sub\n"          // 5
    "Sub Helper()\n"     // 6
    "  y = 5\n"          // 7
    "End Sub\n";         // 8

TEST(BasicDebugger, SteppingRaisesSixThenSeven) {
  Recorder rec;
  BasicEngine e(&rec);
  e.PutText(0, kSteps);
  struct Step {
    int command;
    int line;  // execution line afterwards, 0 when the run ended
  };
  const Step steps[] = {{cmd::kStepInto, 2}, {cmd::kStepInto, 3}, {cmd::kStepInto, 7}, {cmd::kStepOut, 4},
                        {cmd::kStepOver, 5}, {cmd::kStepOver, 0}};
  for (const Step& s : steps) {
    rec.ids.clear();
    EXPECT_TRUE(e.RunCommand(s.command));
    EXPECT_EQ(e.ExecutionLine(), s.line) << s.command;
    if (s.line != 0) {
      EXPECT_EQ(rec.ids, std::vector<int>{ev::kStepped});
      EXPECT_TRUE(e.IsPaused());
      EXPECT_FALSE(e.IsRunning());
      EXPECT_EQ(e.RunState(), 2);
    } else {
      EXPECT_EQ(rec.ids, std::vector<int>{ev::kRunEnded});
      EXPECT_EQ(e.RunState(), 0);
    }
  }
  // Step over from the start does not go into Helper.
  rec.ids.clear();
  e.RunCommand(cmd::kStepInto);
  e.RunCommand(cmd::kStepOver);
  e.RunCommand(cmd::kStepOver);
  EXPECT_EQ(e.ExecutionLine(), 4);
  e.RunCommand(cmd::kStop);
  EXPECT_EQ(rec.ids, (std::vector<int>{ev::kStepped, ev::kStepped, ev::kStepped, ev::kStopped, ev::kRunEnded}));
}

TEST(BasicDebugger, BreakpointsRunToCursorAndQuickWatch) {
  Recorder rec;
  BasicEngine e(&rec);
  e.PutText(0, kSteps);
  e.SetCursorLine(7);
  EXPECT_TRUE(e.RunCommand(cmd::kToggleBreakpoint));
  EXPECT_EQ(e.Breakpoints(), std::set<int>{7});
  e.RunCommand(cmd::kRun);
  EXPECT_EQ(rec.ids, std::vector<int>{ev::kBreakpoint});
  EXPECT_EQ(e.ExecutionLine(), 7);
  e.SetWatchName("Y");
  e.RunCommand(cmd::kStepInto);
  e.RunCommand(cmd::kQuickWatch);
  EXPECT_EQ(rec.texts.back(), "Y = 5");
  e.SetCursorLine(5);
  e.RunCommand(cmd::kRunToCursor);
  EXPECT_EQ(e.ExecutionLine(), 5);
  // Expressions over the paused procedure's variables; a bad one says why.
  const std::pair<const char*, const char*> watches[] = {
      {"x", "x = 2"},
      {"x * 10 + Len(\"ab\")", "x * 10 + Len(\"ab\") = 22"},
      {"x / 0", "x / 0 = <Division by zero>"},
      {"x +", "x + = <Expected: expression>"},
      {"x): Kill \"f\": y = (1", "x): Kill \"f\": y = (1 = <not an expression>"},
      {"nothere", "nothere = Empty"},
  };
  for (const auto& [expr, shown] : watches) {
    e.SetWatchName(expr);
    e.RunCommand(cmd::kQuickWatch);
    EXPECT_EQ(rec.texts.back(), shown);
  }
  EXPECT_EQ(e.ExecutionLine(), 5);
  e.RunCommand(cmd::kRun);
  EXPECT_EQ(rec.ids.back(), ev::kRunEnded);
  // Toggling again removes the breakpoint; the run then goes through.
  e.SetCursorLine(7);
  e.RunCommand(cmd::kToggleBreakpoint);
  rec.ids.clear();
  e.RunCommand(cmd::kRun);
  EXPECT_EQ(rec.ids, std::vector<int>{ev::kRunEnded});
}

// The text edited while a run is paused: the run goes on over the text it
// was compiled from, on the statements the edited text shows.
TEST(BasicDebugger, AnEditWhilePausedKeepsTheRunOnItsStatements) {
  Recorder rec;
  BasicEngine e(&rec);
  e.PutText(0, kSteps);
  e.RunCommand(cmd::kStepInto);
  e.RunCommand(cmd::kStepInto);
  ASSERT_EQ(e.ExecutionLine(), 3);  // Helper
  const std::string edited = std::string("' a note\n") + kSteps;
  e.PutText(0, edited);
  EXPECT_EQ(e.ExecutionLine(), 4);
  // A breakpoint on "x = x + 1", line 5 now: the run stops before it.
  e.SetCursorLine(5);
  e.RunCommand(cmd::kToggleBreakpoint);
  rec.ids.clear();
  e.RunCommand(cmd::kRun);
  EXPECT_EQ(rec.ids, std::vector<int>{ev::kBreakpoint});
  EXPECT_EQ(e.ExecutionLine(), 5);
  e.SetWatchName("x");
  e.RunCommand(cmd::kQuickWatch);
  EXPECT_EQ(rec.texts.back(), "x = 1");
  // The paused statement taken out: the point shows at the next one kept.
  std::string cut = edited;
  cut.erase(cut.find("  x = x + 1\n"), 12);
  e.PutText(0, cut);
  EXPECT_EQ(e.ExecutionLine(), 5);  // End Sub
  e.RunCommand(cmd::kStop);

  // Run to the cursor on a line of the edited text, and an error told at the
  // line the edited text shows it on.
  e.SetBreakpoints({});
  e.PutText(0, "Sub Main()\n  x = 1\n  y = 2\n  z = x / 0\nEnd Sub\n");
  e.RunCommand(cmd::kStepInto);
  e.PutText(0, "' one\n' two\nSub Main()\n  x = 1\n  y = 2\n  z = x / 0\nEnd Sub\n");
  e.SetCursorLine(5);
  e.RunCommand(cmd::kRunToCursor);
  EXPECT_EQ(e.ExecutionLine(), 5);
  e.RunCommand(cmd::kRun);
  EXPECT_EQ(e.LastError().number, 11);
  EXPECT_EQ(e.LastError().line, 6);
}

// A breakpoint set while the macro runs (the editor takes keys at every
// yield) stops the run there, whatever the length of the loop it is in.
TEST(BasicDebugger, ABreakpointSetWhileRunningStopsTheRun) {
  for (int body : {1, 2, 3}) {
    SCOPED_TRACE(body);
    Recorder rec;
    BasicEngine e(&rec);
    e.SetYieldInterval(0);
    std::string text = "Sub Main()\n  Dim i As Long, n As Long\n  For i = 1 To 100000\n";
    for (int k = 0; k < body; ++k) text += "    n = n + 1\n";
    e.PutText(0, text + "  Next\nEnd Sub\n");
    bool set = false;
    rec.also = [&](basic::BasicEvent& x) {
      if (x.id != ev::kYield || set) return;
      set = true;
      e.SetCursorLine(4);
      e.RunCommand(cmd::kToggleBreakpoint);
    };
    e.RunCommand(cmd::kRun);
    EXPECT_EQ(rec.ids, std::vector<int>{ev::kBreakpoint});
    EXPECT_EQ(e.ExecutionLine(), 4);
    e.RunCommand(cmd::kStop);
  }
}

// Paused in a procedure of a class, Quick Watch reads the object's fields
// as the procedure's statements name them.
TEST(BasicDebugger, QuickWatchInAClassProcedureReadsItsFields) {
  Recorder rec;
  BasicEngine e(&rec);
  e.PutText(0,
            "Class Counter\n  Public n As Long\n  Private hidden As String\n"
            "  Sub Bump(k)\n    hidden = \"h\"\n    n = n + k\n  End Sub\nEnd Class\n"
            "Dim n\n"
            "Sub Main()\n  Dim c As New Counter\n  c.Bump 3\n  c.Bump 4\nEnd Sub\n");
  e.SetCursorLine(6);
  e.RunCommand(cmd::kToggleBreakpoint);
  e.RunCommand(cmd::kRun);
  e.RunCommand(cmd::kRun);  // the second call: n holds 3
  ASSERT_EQ(e.ExecutionLine(), 6);
  const std::pair<const char*, const char*> watches[] = {
      {"n", "n = 3"}, {"n * 2 + k", "n * 2 + k = 10"}, {"hidden", "hidden = \"h\""}};
  for (const auto& [expr, shown] : watches) {
    e.SetWatchName(expr);
    e.RunCommand(cmd::kQuickWatch);
    EXPECT_EQ(rec.texts.back(), shown);
  }
  e.RunCommand(cmd::kStop);
}

TEST(BasicDebugger, ErrorsRaiseTheirEvents) {
  Recorder rec;
  BasicEngine e(&rec);
  e.PutText(0, "Sub Main()\n  Dim s As String\n  s = \"x\"\n  n = s - 1\nEnd Sub\n");
  e.RunCommand(cmd::kRun);
  EXPECT_EQ(rec.ids, std::vector<int>{ev::kRuntimeError});
  EXPECT_EQ(e.LastError().Message(), "Runtime error 13 at line 4, column 3: Type mismatch");
  EXPECT_FALSE(e.IsRunning());
  rec.ids.clear();
  SHORT code = 0;
  rec.also = [&](basic::BasicEvent& x) {
    if (x.id == ev::kQuery) code = x.code;
  };
  e.PutText(0, "Sub Main()\n  If x Then\nEnd Sub\n");
  EXPECT_FALSE(e.RunCommand(cmd::kRun));
  EXPECT_EQ(rec.ids, std::vector<int>{ev::kQuery});
  EXPECT_EQ(code, ev::kSyntaxErrorCode);
  EXPECT_TRUE(e.LastError().syntax);
  EXPECT_EQ(e.LastError().Message(), "Syntax error at line 3, column 1: Expected: End If");
}

TEST(BasicDebugger, RunawayMacrosCanBeStoppedOrPaused) {
  Recorder rec;
  BasicEngine e(&rec);
  e.SetYieldInterval(0);
  int yields = 0;
  rec.also = [&](basic::BasicEvent& x) {
    if (x.id == ev::kYield && ++yields == 3) e.RunCommand(cmd::kStop);
  };
  e.PutText(0, "Sub Main()\n  Do\n  Loop\nEnd Sub\n");
  e.RunCommand(cmd::kRun);
  EXPECT_EQ(rec.ids, (std::vector<int>{ev::kStopped, ev::kRunEnded}));
  EXPECT_EQ(e.RunState(), 0);
  // Pause from the message loop, then stop the paused run.
  yields = 0;
  rec.ids.clear();
  rec.also = [&](basic::BasicEvent& x) {
    if (x.id == ev::kYield && ++yields == 2) e.RunCommand(cmd::kPause);
  };
  e.PutText(0, "Sub Main()\n  While True\n    n = n + 1\n  Wend\nEnd Sub\n");
  e.RunCommand(cmd::kRun);
  EXPECT_EQ(rec.ids, std::vector<int>{ev::kPausedByUser});
  EXPECT_TRUE(e.IsPaused());
  EXPECT_FALSE(e.RunCommand(cmd::kStepOver) == FALSE);
  e.RunCommand(cmd::kStop);
  EXPECT_EQ(rec.ids.back(), ev::kRunEnded);
  // Endless recursion ends in a runtime error, not a crash.
  EXPECT_EQ(RunMacro("Sub Main()\n  Down 1\nEnd Sub\nSub Down(n)\n  Down n + 1\nEnd Sub\n"),
            "error 28: Out of stack space (line 5)");
}

TEST(BasicDebugger, BadInputGivesClearErrors) {
  struct Bad {
    std::string text;
    const char* error;
  };
  const std::string deepExpr = "Sub Main()\n  x = " + std::string(5000, '(') + "1" + std::string(5000, ')') + "\nEnd Sub\n";
  std::string deepIf = "Sub Main()\n";
  for (int k = 0; k < 1000; ++k) deepIf += "If 1 Then\n";
  std::string manyLocals = "Sub Main()\n";
  for (int k = 0; k < 61000; ++k) manyLocals += "Dim v" + std::to_string(k) + "\n";
  std::string manyArgs = "Sub Main()\n  x = Array(";
  for (int k = 0; k < 1200; ++k) manyArgs += "1, ";
  manyArgs += "1)\nEnd Sub\n";
  const Bad cases[] = {
      {manyLocals, "syntax 60002:11 Too many local variables"},
      {manyArgs, "syntax 2:"},
      {std::string("Sub Main()\n  x = 1\0\nEnd Sub\n", 24), "syntax 2:8 Invalid character (NUL byte)"},
      {"Sub Main()\n  s = \"\xC3\x28\"\nEnd Sub\n", "syntax 2:8 Invalid UTF-8 text"},
      {"Sub Main()\n  s = \"\xED\xA0\x80\"\nEnd Sub\n", "syntax 2:8 Invalid UTF-8 text"},
      {"Sub Main()\n  x = 1 +\nEnd Sub\n", "syntax 2:10 Expected: expression"},
      {"Sub Main()\n  x = \"open\nEnd Sub\n", "syntax 2:7 Expected: end of string"},
      {"Sub Main()\n  For i = 1 To 3\nEnd Sub\n", "syntax 3:1 Expected: Next"},
      {"Sub Main()\n  GoTo nowhere\nEnd Sub\n", "syntax 2:8 Label not defined"},
      // A misspelt Sub's name, alone or with arguments, is no assignment.
      {"Sub Main()\n  Tidy\nEnd Sub\nSub Tiddy()\nEnd Sub\n", "syntax 2:3 Sub or Function not defined: Tidy"},
      {"Option Explicit\nSub Main()\n  Dim k\n  Tidy k, 2\nEnd Sub\n", "syntax 4:3 Sub or Function not defined: Tidy"},
      {"Sub Main()\n  x.Tidy\nEnd Sub\n", "error 424: Object required (line 2)"},
      {"Option Explicit\nSub Main()\n  y = 2\nEnd Sub\n", "syntax 3:3 Variable not defined: y"},
      {"x = 1\n", "syntax 1:1 Only declarations may stand outside a procedure"},
      {"Sub Main()\n  Dim a\n  Dim a\nEnd Sub\n", "syntax 3:7 Duplicate declaration in current scope"},
      {"Sub Main()\nEnd Sub\nSub Main()\nEnd Sub\n", "syntax 3:5 Ambiguous name detected: Main"},
      {"Sub Main()\n  x = 1 $ 2\nEnd Sub\n", "syntax 2:9 Invalid character"},
      {"Sub Main()\n  c = 1000000000000000@\nEnd Sub\n", "syntax 2:7 Overflow"},
      {"Sub Main()\n  c = 922337203685477.5808@\nEnd Sub\n", "syntax 2:7 Overflow"},
      {"Sub Main()\nEnd Sub\nSub F(ByRef s As String * 3)\nEnd Sub\n", "syntax 3:18 A parameter cannot be a fixed-length string"},
      {"Sub Main()\nEnd Sub\nFunction F() As String * 3\nEnd Function\n", "syntax 3:17 A function cannot return a fixed-length string"},
      {"Const K As String * 2 = \"abc\"\nSub Main()\nEnd Sub\n", "syntax 1:12 A constant cannot be a fixed-length string"},
      {deepExpr, "syntax 2:"},
      {deepIf, "syntax "},
      {"Function F()\nEnd Function\n", "error 35: Sub or Function not defined: the macro has no Sub Main (line 1)"},
      // What a declaration makes at start names the declaration's line.
      {"Dim x As Integer\nConst K As Byte = 300\nSub Main()\nEnd Sub\n", "error 6: Overflow (line 2)"},
      {"Dim a(5 To 1)\nSub Main()\nEnd Sub\n", "error 9: Subscript out of range (line 1)"},
      {"Sub Main()\n  Debug.Print 1\n  Static k(5 To 1)\nEnd Sub\n", "error 9: Subscript out of range (line 3)"},
      {"Dim x\nEnum E\n  A = 1\n  B = 3000000000\nEnd Enum\nSub Main()\nEnd Sub\n", "error 6: Overflow (line 4)"},
  };
  for (const Bad& b : cases) {
    const std::string got = RunMacro(b.text);
    EXPECT_EQ(got.substr(0, std::string(b.error).size()), b.error) << b.text.substr(0, 60);
  }
}

TEST(BasicDebugger, SyntaxErrorsAtEveryPositionNameTheirPlace) {
  const std::string good =
      "Option Explicit\n"
      "Sub Main()\n"
      "  Dim i As Integer, s\n"
      "  For i = 1 To 3: s = s & Mid(\"abc\", i, 1): Next i\n"
      "  If s = \"abc\" Then Debug.Print s Else Debug.Print \"?\"\n"
      "  Select Case i\n    Case 1 To 2, Is > 9\n      s = Format(i, \"0.0\")\n  End Select\n"
      "End Sub\n";
  BasicEngine e;
  e.PutText(0, good);
  ASSERT_TRUE(e.Check()) << e.LastError().Message();
  // Cut the text at every place, and put a stray ")" at every place: each
  // either compiles or names a line and column inside the text.
  for (size_t at = 0; at <= good.size(); ++at) {
    for (const std::string& text : {good.substr(0, at), good.substr(0, at) + ")" + good.substr(at)}) {
      e.PutText(0, text);
      if (e.Check()) continue;
      const basic::BasicFailure& f = e.LastError();
      EXPECT_TRUE(f.syntax);
      EXPECT_GE(f.line, 1);
      EXPECT_LE(f.line, 11);
      EXPECT_GE(f.column, 1);
      EXPECT_FALSE(f.text.empty());
    }
  }
}

TEST(BasicDebugger, LargeModulesCompile) {
  std::string text = "Sub Main()\n  Dim n As Long\n";
  for (int k = 0; k < 100000; ++k) text += "  n = n + 1\n";
  text += "  Debug.Print n\nEnd Sub\n";
  EXPECT_EQ(RunMacro(text), " 100000 \n");
}

}  // namespace
