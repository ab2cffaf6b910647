// The words of a line of Basic text by the colour an editor shows them in:
// reserved words, built-in functions and statements, comments and the words
// of the host's extensions (its registered objects and type-library
// constants); everything else keeps the text colour.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace basic {

enum class WordKind { Reserved, Builtin, Comment, Extension };

struct WordSpan {
  size_t start = 0;   // byte offset in the line
  size_t length = 0;  // bytes
  WordKind kind = WordKind::Reserved;
};

// A name's kind when it is one of the language's words (case ignored).
bool IsReservedWord(const std::string& name);
bool IsBuiltinWord(const std::string& name);

// The coloured spans of one line, in order. Strings and date literals are
// skipped (a quote inside them starts no comment); a comment runs to the
// end of the line. isExtension, when given, tells the host's names (as
// written) apart from the user's.
std::vector<WordSpan> HighlightLine(const std::string& line,
                                    const std::function<bool(const std::string&)>& isExtension = {});

}  // namespace basic
