// Tab-separated text as spreadsheets put it on the clipboard: one line a
// row, a tab between fields; a field holding a tab, a line end or a quote
// comes in quotes, its quotes doubled.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct TabField {
  std::string text;
  bool quoted = false;  // it came in quotes: a text as it stands
};

// The lines and their fields. A field that only starts with a quote (no
// closing quote right before a tab or a line end) is taken as it stands.
std::vector<std::vector<TabField>> ReadTabSeparated(const std::string& text);

// A field as it goes out: in quotes, its quotes doubled, when it holds a
// tab or a line end, starts with a quote, or `always` asks for it (a text
// that would read back as something else); else as it stands.
std::string QuoteTabField(const std::string& s, bool always = false);

}  // namespace platform
