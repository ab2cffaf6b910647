#include <functional>
// Runs macro texts through the engine and collects what they print and the
// events they raise.
#pragma once

#include <string>
#include <vector>

#include "engines/basic/basic.h"

namespace basic_test {

struct Recorder : basic::BasicEvents {
  std::vector<int> ids;
  std::vector<std::string> texts;
  std::function<void(basic::BasicEvent&)> also;
  void OnEvent(basic::BasicEvent& e) override {
    if (e.id != basic::event::kYield && e.id != basic::event::kStatus) ids.push_back(e.id);
    if (e.id == basic::event::kQuickWatch || e.id == basic::event::kStopped) texts.push_back(e.text);
    if (also) also(e);
  }
};

// Runs the text; returns the Debug.Print output, or "error N: text (line L)"
// when the run failed or did not compile.
std::string RunMacro(const std::string& text, basic::BasicEngine* engine = nullptr);
// The value of an expression as "TypeName:CStr", or "error N".
std::string Eval(const std::string& expression, const std::string& prelude = {});

}  // namespace basic_test
