/*
 * Splits tab-separated text into rows of fields and quotes single fields for writing. Both
 * directions share one rule: a quoted field may hold tabs and line breaks, and a quote inside it
 * is doubled.
 */
#include "platform/core/tabtext.h"

#include <algorithm>

namespace platform {

std::vector<std::vector<TabField>> ReadTabSeparated(const std::string& text) {
  std::vector<std::vector<TabField>> table;
  std::vector<TabField> fields;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    std::string field;
    bool quoted = false;
    if (text[i] == '"') {
      size_t j = i + 1;
      for (; j < n; ++j) {
        if (text[j] != '"') {
          field += text[j];
        } else if (j + 1 < n && text[j + 1] == '"') {
          field += '"';
          ++j;
        } else {
          // The closing quote must end the field. Otherwise the field is read again as plain text,
          // so "a"b keeps its quotes.
          quoted = j + 1 == n || text[j + 1] == '\t' || text[j + 1] == '\r' || text[j + 1] == '\n';
          break;
        }
      }
      if (quoted) i = j + 1;
    }
    if (!quoted) {
      const size_t end = std::min(text.find_first_of("\t\r\n", i), n);
      field = text.substr(i, end - i);
      i = end;
    }
    fields.push_back({std::move(field), quoted});
    if (i < n && text[i] == '\t') {
      // A tab at the very end still opens an empty last field.
      if (++i == n) fields.emplace_back();
      continue;
    }
    if (i < n && text[i] == '\r') ++i;
    if (i < n && text[i] == '\n') ++i;
    table.push_back(std::move(fields));
    fields.clear();
  }
  if (!fields.empty()) table.push_back(std::move(fields));
  return table;
}

std::string QuoteTabField(const std::string& s, bool always) {
  // A leading quote forces quoting, or the reader could take it for an opening one.
  if (!always && (s.empty() || s[0] != '"') && s.find_first_of("\t\r\n") == std::string::npos) return s;
  std::string quoted = "\"";
  for (char ch : s) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + '"';
}

}  // namespace platform
