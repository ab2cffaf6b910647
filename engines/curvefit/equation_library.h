// Equation libraries as plain text: the standard library ships as
// standard_library.txt beside this header, one equation after another.
//
//   @category Exponential Decay
//   @equation Single, 2 Parameter
//   [Variables]
//   ...
//
// "@category" names the section the following equations belong to,
// "@equation" starts an equation; its text runs to the next "@" line. Lines
// before the first "@equation" are comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vennora::curvefit {

struct LibraryEquation {
  std::string category;
  std::string name;
  std::string text;  // the whole equation text, CR LF lines
};

std::vector<LibraryEquation> ParseEquationLibrary(std::string_view text);

}  // namespace vennora::curvefit
