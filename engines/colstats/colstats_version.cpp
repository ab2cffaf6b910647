// The column-statistics sheet's version as the program checks it at start-up (declared with
// the other engines' in application/EngineModules.h): the high word is the
// major and the low word the minor version; the text gets the module's name
// and version, cut to its size.
#include <cstdio>

#include "platform/core/windef.h"

DWORD StatsIdentifyVersion(LPSTR text, int size) {
  constexpr WORD kMajor = 7, kMinor = 101;
  if (text && size > 0) std::snprintf(text, static_cast<size_t>(size), "RQ~CS__F %u.%03u", kMajor, kMinor);
  return (static_cast<DWORD>(kMajor) << 16) | kMinor;
}
