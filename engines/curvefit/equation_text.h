// The sectioned text of an equation (see docs/equation-format.md):
//
//   [Variables]            x = col(1)
//   [Initial Parameters]   a = 1
//   [Equation]             f = a*exp(-b*x)   fit f to y
//   [Constraints]          a > 0
//   [Options]              tolerance = 1e-10
//
// Lines end in CR LF. A line that begins with a blank continues the line
// before it. The comment character ' starts a comment that runs to the end of
// the line; a comment may hold annotations "{{tag: value}}".
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vennora::curvefit {

enum class Section : int { Variables = 0, InitialParameters, Equation, Constraints, Options };
inline constexpr int kSectionCount = 5;
inline constexpr char kCommentChar = '\'';

// The header text of a section, e.g. "[Initial Parameters]".
const char* SectionHeader(Section s);

// Lines normalised to CR LF, the text ending in CR LF unless empty.
std::string NormalizeLineEnds(std::string_view text);

// One statement: a logical line (with its continuation lines) of a section.
struct Statement {
  int line = 0;       // 1-based line of its first physical line in the whole text
  size_t offset = 0;  // offset of the statement in its section text
  // The statement with its comments blanked and its line breaks turned into
  // blanks, so that each character keeps its offset.
  std::string code;
  std::string raw;    // the statement as written, line breaks included
  bool Blank() const;
};

// Where an offset of a section text lies in the whole text (1-based).
struct TextPlace {
  int line = 0;
  int column = 0;
};

class EquationText {
 public:
  // Splits a whole text into its sections. Never fails: text before the first
  // header is kept as the preamble, a header that names no section is kept
  // with its lines in the preamble's place of errors (see Check).
  void SetWhole(std::string_view text);
  std::string Whole() const;
  void Clear();

  const std::string& Get(Section s) const { return sections_[static_cast<int>(s)]; }
  void Set(Section s, std::string_view text);

  // Problems of the section structure, as "line L, column C: text"; empty
  // when the structure is sound.
  const std::string& StructureError() const { return structureError_; }
  int StructureErrorLine() const { return structureErrorLine_; }

  // The statements of a section, comments and blank lines included.
  std::vector<Statement> Statements(Section s) const;
  // The 1-based line of the whole text on which a section's text begins.
  int FirstLine(Section s) const;
  TextPlace PlaceOf(Section s, size_t offset) const;

 private:
  std::string preamble_;
  std::array<std::string, kSectionCount> sections_;
  std::string structureError_;
  int structureErrorLine_ = 0;
};

// Statement helpers shared with the callers' editing conventions.
// The statement up to its first comment character outside double quotes.
std::string_view StripComment(std::string_view line);
std::string Trim(std::string_view s);
// Splits "name = value" (first '='); false when there is no '=' or no name.
bool SplitAssignment(std::string_view code, std::string& name, std::string& value, size_t& valueOffset);
bool IsIdentifier(std::string_view s);

}  // namespace vennora::curvefit
