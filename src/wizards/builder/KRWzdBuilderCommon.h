// Small helpers shared by the graph builder's source files.
#pragma once

#include <string>
#include <utility>

#include "graph/KGraphObject.h"
#include "graph/KGraphPlotBuilder.h"

namespace wzd_builder {

inline constexpr LONG kNoColor = static_cast<LONG>(0xFF000000);
inline constexpr LONG kFollowColor = static_cast<LONG>(0xFFFF0000);
inline constexpr LONG kNoTupleLeft = static_cast<LONG>(0x8E000004);


inline LONG SetText(KGraphObject& o, LONG id, const std::string& text) {
  return o.SetAttribute(id, reinterpret_cast<PAGEVALUE>(text.c_str()));
}

// The engine style of an error-bar family by the symbol-value calculation:
// values calculated from the columns (0, 4 to 6), kinds 3 and 7 to 9, kinds
// 10 and 11, or the plain style for the others.
LONG ErrorFamilyStyle(LONG calc, LONG calculated, LONG flagged, LONG xVariant, LONG plain);
// The page engine's code of a symbol-value calculation, of an error-bar
// calculation (0 for one without a code), and back from such a code.
LONG SymbolValueCode(LONG calc);
LONG ErrorBarCode(LONG calc);
LONG ErrorBarCalcOfCode(LONG code);

// The page engine's scale type (axis attribute 1025) for a category axis.
constexpr LONG kCategoryScale = KGraphAxis::kCategoryScale;

// A plain message box (MB_OK) of a printf text.
void ShowPlainMessage(const char* format, ...);

}  // namespace wzd_builder
