// The choices the property dialogs offer, with the values the page engine
// keeps for them.
#pragma once

#include "engines/propdlg/fields.h"

namespace propdlg {

// Line types (1538): 1 is no line, 2 solid, 3 and up the dashes.
inline constexpr Choice kLineTypes[] = {{2, "Solid"},      {3, "Dash"},       {4, "Dotted"},    {5, "Dash dot"},
                                        {6, "Dash dot dot"}, {7, "Short dash"}, {8, "Long dash"}, {9, "Long dash dot"}};
// Entries carry their own stored value, so the place in the list is not the value: "Solid" is
// second here and still stores 2. This list goes with the line type of drawn objects, where 1 must
// be on offer to switch the line off.
inline constexpr Choice kLineTypesOrNone[] = {{1, "None"},     {2, "Solid"},        {3, "Dash"},
                                              {4, "Dotted"},   {5, "Dash dot"},     {6, "Dash dot dot"},
                                              {7, "Short dash"}, {8, "Long dash"}, {9, "Long dash dot"}};
inline constexpr Choice kSymbolTypes[] = {{1, "Circle"},  {2, "Square"},  {3, "Triangle up"},
                                          {4, "Triangle down"}, {5, "Diamond"}, {6, "Plus"},
                                          {7, "Cross"},   {8, "Hexagon"}, {9, "Star"}};
// Unlike the line and symbol types, this numbering begins at 0, and 0 is the empty pattern.
inline constexpr Choice kPatterns[] = {{0, "None"},           {1, "Solid"},         {2, "Horizontal lines"},
                                       {3, "Vertical lines"}, {4, "Forward diagonal"}, {5, "Backward diagonal"},
                                       {6, "Grid"},           {7, "Diagonal grid"}};
inline constexpr Choice kErrorDirections[] = {{0, "Both ways"}, {1, "Up only"}, {2, "Down only"}};
// The order is not that of the values: 10 stands between 3 and 4. Code that needs a scale's entry
// has to look for its value, not index by it.
inline constexpr Choice kScaleTypes[] = {{1, "Linear"},      {2, "Common log"}, {3, "Natural log"}, {10, "Base-2 log"},
                                         {4, "Probability"}, {5, "Probit"},     {6, "Logit"},       {7, "Date"},
                                         {8, "Time"},        {9, "Category"},   {11, "Reciprocal"}};
inline constexpr Choice kTickDirections[] = {{0, "Out"}, {1, "In"}, {2, "Across"}};
inline constexpr Choice kLegendLayouts[] = {{0, "In a column"}, {1, "In a row"}};
inline constexpr Choice kAlignments[] = {{0, "Left"}, {1, "Center"}, {2, "Right"}};
// Here 1 means no arrow and 2 an arrow, so the value cannot be read as a truth value.
inline constexpr Choice kArrowKinds[] = {{1, "None"}, {2, "Arrow"}};

// Colour lists' own first entries.
inline constexpr Choice kNoColor[] = {{static_cast<LONG>(PAGE_COLOR_NONE), "None"}};
inline constexpr Choice kSameAsSymbols[] = {{0, "As symbols"}};
// The constant is above the largest signed 32-bit number, hence the explicit cast; as a LONG it is
// -65536.
inline constexpr Choice kFollowsOwner[] = {{static_cast<LONG>(0xFFFF0000), "Automatic"}};

}  // namespace propdlg
