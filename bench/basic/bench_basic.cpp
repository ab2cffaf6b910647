// Times two macro loops in the engine and the same loops in Debian's
// python3, in the same run:
//   For i = 1 To 10000000: s = s + i * (i Mod 7): Next
//   For i = 1 To 1000000: t = t & "x": Next
// The Python loops run inside a function (local variables: the interpreter's
// fastest form, and the one whose string appends happen in place). Prints
// seconds for each and the ratio engine / python.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engines/basic/basic.h"

namespace {

double TimeMacro(const std::string& body, std::string& output) {
  basic::BasicEngine engine;
  engine.PutText(0, "Sub Main()\n" + body + "\nEnd Sub\n");
  const auto start = std::chrono::steady_clock::now();
  engine.RunCommand(basic::command::kRun);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  output = engine.LastError().number != 0 || engine.LastError().syntax ? engine.LastError().Message() : engine.DebugOutput();
  return s;
}

// The loop's own time, measured inside python3 (start-up left out).
double TimePython(const std::string& program) {
  const std::string cmd = "/usr/bin/python3 -c 'import time\n" + program +
                          "\nt = time.perf_counter()\nf()\nprint(time.perf_counter() - t)'";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  double seconds = -1;
  if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
  pclose(p);
  return seconds;
}

}  // namespace

int main() {
  struct Loop {
    const char* name;
    const char* basic;
    const char* python;
  } loops[] = {
      {"arithmetic loop (10 M)", "  For i = 1 To 10000000: s = s + i * (i Mod 7): Next\n  Debug.Print s",
       "def f():\n  s = 0\n  for i in range(1, 10000001): s = s + i * (i % 7)\n  return s"},
      {"string building (1 M)", "  For i = 1 To 1000000: t = t & \"x\": Next\n  Debug.Print Len(t)",
       "def f():\n  t = \"\"\n  for i in range(1, 1000001): t = t + \"x\"\n  return len(t)"},
  };
  for (const Loop& l : loops) {
    // The best of three runs each: the machine may be busy.
    std::string out;
    double engine = 1e9, python = 1e9;
    for (int k = 0; k < 3; ++k) {
      engine = std::min(engine, TimeMacro(l.basic, out));
      python = std::min(python, TimePython(l.python));
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    std::printf("%-24s engine %.3f s  python3 %.3f s  ratio %.2f  (result %s)\n", l.name, engine, python,
                python > 0 ? engine / python : 0.0, out.c_str());
  }
  return 0;
}
