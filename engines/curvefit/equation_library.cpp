/*
 * Splits a library text line by line into named equations, giving each the latest category and
 * collecting the lines after its heading as its text.
 */
#include "engines/curvefit/equation_library.h"

#include "engines/curvefit/equation_text.h"

namespace vennora::curvefit {

std::vector<LibraryEquation> ParseEquationLibrary(std::string_view text) {
  std::vector<LibraryEquation> out;
  std::string category;
  std::string norm = NormalizeLineEnds(text);
  size_t pos = 0;
  bool inEquation = false;
  while (pos < norm.size()) {
    // NormalizeLineEnds closes any non-empty text with CR LF, so this search finds an end for each
    // line.
    size_t end = norm.find("\r\n", pos);
    std::string_view line(norm.data() + pos, end - pos);
    pos = end + 2;
    if (line.rfind("@category ", 0) == 0) {
      category = Trim(line.substr(10));
      inEquation = false;
    } else if (line.rfind("@equation ", 0) == 0) {
      out.push_back({category, Trim(line.substr(10)), {}});
      inEquation = true;
    } else if (inEquation) {
      out.back().text.append(line);
      out.back().text += "\r\n";
    }
  }
  return out;
}

}  // namespace vennora::curvefit
