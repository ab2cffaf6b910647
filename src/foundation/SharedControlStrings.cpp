/*
 * Keeps the captions, colour names and formats of the shared controls in one constant table and
 * adds them to the strings of the module that the caller passes.
 */
#include "foundation/SharedControlStrings.h"

#include "platform/core/resources.h"

namespace {
// The ids have to agree with the constants in the header. Entry 35107 is a format that takes three
// ints.
const VStringEntry kStrings[] = {
    {32890, "Black"},
    {32891, "White"},
    {32892, "Red"},
    {32893, "Green"},
    {32894, "Yellow"},
    {32895, "Blue"},
    {32896, "Pink"},
    {32897, "\"(None)\""},
    {32898, "Cyan"},
    {32899, "Gray"},
    {32900, "Dk. Red"},
    {32901, "Dk. Green"},
    {32902, "Dk. Yellow"},
    {32903, "Dk. Blue"},
    {32904, "Dk. Pink"},
    {32905, "Dk. Gray"},
    {32906, "Dk. Cyan"},
    {32907, "(Custom)"},
    {32908, "Custom Color..."},
    {32909, "What's This?"},
    {35045, "(none)"},
    {35046, "Thin"},
    {35047, "Medium"},
    {35048, "Thick"},
    {35105, "Change to a System Color..."},
    {35106, "Change to a  PANTONE\xC2\xAE Color..."},
    {35107, "RGB: (%d, %d, %d)"},
};
}  // namespace

void RegisterSharedControlStrings(HINSTANCE module) {
  platform::AddStrings(module, kStrings, sizeof kStrings / sizeof kStrings[0]);
}
