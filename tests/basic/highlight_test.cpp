/*
 * Checks the highlighter by flattening the spans of each sample line into one string to compare
 * with the expected one, then probes the two word lookups directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "engines/basic/highlight.h"

namespace {

using basic::WordKind;

// The spans of a line as "kind:text" pieces.
std::string Spans(const std::string& line) {
  std::string out;
  // The callback stands in for the host's known names and accepts only Notebooks, so other plain
  // identifiers such as x or t yield no span.
  for (const basic::WordSpan& s : basic::HighlightLine(line, [](const std::string& name) { return name == "Notebooks"; })) {
    const char* kind = s.kind == WordKind::Reserved ? "R" : s.kind == WordKind::Builtin ? "B"
                       : s.kind == WordKind::Comment ? "C" : "X";
    // Pieces are joined by a space, so an empty result means the line gave no spans at all.
    out += std::string(out.empty() ? "" : " ") + kind + ":" + line.substr(s.start, s.length);
  }
  return out;
}

TEST(BasicHighlight, WordsByKind) {
  // Context matters as well as spelling: in "If a.End Then End If" the End after the dot gives no
  // piece, the later one gives R:End.
  struct Case {
    const char* line;
    const char* spans;
  } cases[] = {
      {"Dim s As String ' a note", "R:Dim R:As R:String C:' a note"},
      {"  x = Len(\"it's Sub\") + Mid$(t, 2)", "B:Len B:Mid$"},
      {"Rem all of it", "C:Rem all of it"},
      {"Debug.Print Notebooks(1).Name", "B:Debug X:Notebooks"},
      {"If a.End Then End If", "R:If R:Then R:End R:If"},
      {"d = #1/2/2003# : q = \"\"\"'\"", ""},
      {"Print #1, x", "R:Print"},
      {"If TypeOf o Is Dog Then", "R:If R:TypeOf R:Is R:Then"},
      {"s = \"open", ""},
      {"remark = 1 'x", "C:'x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Spans(c.line), c.spans) << c.line;
  // Mixed-case arguments show that both lookups ignore case.
  EXPECT_TRUE(basic::IsReservedWord("ELSEIF"));
  EXPECT_FALSE(basic::IsReservedWord("Len"));
  EXPECT_TRUE(basic::IsBuiltinWord("ucase"));
  EXPECT_FALSE(basic::IsBuiltinWord("#open"));
}

}  // namespace
