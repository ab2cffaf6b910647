// A drawing that uses most of what a context can do, for pictures compared
// with a reference and for recordings.
#pragma once

#include "platform/core/wingdi.h"

namespace gdi_test {
// Draws into 320 x 240 logical units.
void DrawSample(HDC dc);
}  // namespace gdi_test
