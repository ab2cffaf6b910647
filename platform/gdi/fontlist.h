// The font families installed on the system, as the font boxes offer them.
#pragma once

#include <string>
#include <vector>

namespace platform {
// The families of the installed fonts the text drawing can use (outline fonts
// in TrueType or OpenType form), each once, sorted without regard to case.
// Aliases such as "Sans" or "Monospace" are not families and are not listed.
std::vector<std::string> FontFamilies();
}  // namespace platform
