// Line ends of this system's texts: CR LF, as editors and the clipboard
// keep them.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A line feed alone becomes CR LF; what is already CR LF stays.
inline std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace platform
