#include "wizards/builder/KRWzdBuilderCommon.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/Settings.h"
#include "platform/afx/afxwin.h"

namespace wzd_builder {

namespace {
// Engine codes of the error-bar calculations 0 to 17 (5 has none).
constexpr LONG kErrorBarCodes[] = {102, 103, 95, 99, 101, 0, 302, 303, 210, 225, 275, 290, 304, 305, 306, 307, 300, 301};
}  // namespace

LONG ErrorFamilyStyle(LONG calc, LONG calculated, LONG flagged, LONG xVariant, LONG plain) {
  if (IsCalculationOnly(calc)) return calculated;
  if (calc == 3 || calc == 7 || calc == 8 || calc == 9) return flagged;
  if (calc == 10 || calc == 11) return xVariant;
  return plain;
}

LONG SymbolValueCode(LONG calc) {
  if (calc == 4 || calc == 7) return 300;
  if (calc == 5 || calc == 8) return 301;
  if (calc == 6 || calc == 9 || calc == 11) return 250;
  return 101;
}

LONG ErrorBarCode(LONG calc) { return calc >= 0 && calc < 18 ? kErrorBarCodes[calc] : 0; }

LONG ErrorBarCalcOfCode(LONG code) {
  // Every calculation reads back as itself, Range (5) from its empty code,
  // so a plot that is modified without a change keeps its error bars;
  // unknown codes read as calculation 0.
  for (LONG calc = 0; calc < 18; ++calc)
    if (kErrorBarCodes[calc] == code) return calc;
  return 0;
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
