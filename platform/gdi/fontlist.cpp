// The installed font families, from fontconfig.
#include "platform/gdi/fontlist.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <set>

namespace platform {

// Asks fontconfig for the family and format of the installed fonts, keeps those whose format is
// TrueType or CFF and returns their family names. The set drops the repeats that arise when a
// family has several faces, and a second sort then gives the final order.
std::vector<std::string> FontFamilies() {
  std::set<std::string> names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, static_cast<char*>(nullptr));
  FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    FcChar8* format = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family || !*family) continue;
    // Bitmap and Type 1 fonts are not drawn: their families would show in another face.
    if (FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
    const char* kind = reinterpret_cast<const char*>(format);
    if (strcasecmp(kind, "TrueType") != 0 && strcasecmp(kind, "CFF") != 0) continue;
    names.insert(reinterpret_cast<const char*>(family));
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  std::vector<std::string> sorted(names.begin(), names.end());
  // The set is in byte order, capitals before small letters. This sort ignores case and, being
  // stable, leaves names that differ only in case in the set's order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  return sorted;
}

}  // namespace platform
