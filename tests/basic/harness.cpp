/*
 * Turns a macro run into one string a test can compare, with Eval wrapping its expression in a Sub
 * Main that goes through RunMacro.
 */
#include "tests/basic/harness.h"

namespace basic_test {

std::string RunMacro(const std::string& text, basic::BasicEngine* given) {
  basic::BasicEngine local;
  basic::BasicEngine& e = given != nullptr ? *given : local;
  e.PutText(0, text);
  e.RunCommand(basic::command::kRun);
  const basic::BasicFailure& f = e.LastError();
  if (f.syntax) return "syntax " + std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.text;
  // Whatever was printed before the error stays in front of it, which is why Eval searches for
  // "error ".
  if (f.number != 0) return e.DebugOutput() + "error " + std::to_string(f.number) + ": " + f.text + " (line " + std::to_string(f.line) + ")";
  return e.DebugOutput();
}

std::string Eval(const std::string& expression, const std::string& prelude) {
  const std::string text = prelude + "\nSub Main()\n  Dim r\n  r = " + expression +
                           "\n  If IsNull(r) Then Debug.Print \"Null:\" Else Debug.Print TypeName(r) & \":\" & CStr(r)\nEnd Sub\n";
  std::string out = RunMacro(text);
  const size_t err = out.find("error ");
  if (err != std::string::npos) return out.substr(err, out.find(':', err) - err);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace basic_test
