// A one-pixel 3-D frame on a rectangle: one colour on the top and left
// sides, another on the bottom and right, as the shared controls draw their
// cells and edges.
#pragma once

#include "platform/core/wingdi.h"

void DrawFrame3d(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight);
