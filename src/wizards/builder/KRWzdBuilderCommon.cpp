#include "wizards/builder/KRWzdBuilderCommon.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/Settings.h"
#include "platform/afx/afxwin.h"

namespace wzd_builder {

namespace {
constexpr const char* kDefaults = "Graph Defaults";
}

int DefaultsInt(const char* key, int defaultValue) { return GetIniInt(kDefaults, key, defaultValue); }

std::string DefaultFontName() {
  char face[33] = {};
  if (GetIniString(kDefaults, "Font", "Arial", face, sizeof face) <= 0 && !*face) std::strncpy(face, "Arial", 32);
  face[32] = 0;
  return face;
}

std::pair<const char*, const char*> DateUnitFormats(LONG unit) {
  if (unit == 1) return {"yyyy", " "};
  if (unit == 2 || unit == 3) return {"yy", " "};
  if (unit == 4) return {"MMM", " "};
  if (unit >= 5 && unit <= 12) return {"ddd dd", " "};
  if (unit >= 13 && unit <= 15) return {" ", "HH:mm:ss"};
  if (unit == 16) return {" ", "uu"};
  return {" ", " "};
}

void ShowPlainMessage(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  AfxMessageBox(text, MB_OK);
}

}  // namespace wzd_builder
