// Compiles arbitrary macro texts: every input must compile or give a syntax
// error with a place inside the text. Nothing is run (a run could touch
// files).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engines/basic/basic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  basic::BasicEngine engine;
  engine.PutText(0, text);
  if (!engine.Check()) {
    const basic::BasicFailure& f = engine.LastError();
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (f.line < 1 || static_cast<size_t>(f.line) > lines + 1 || f.column < 1 || f.text.empty()) std::abort();
  }
  return 0;
}
