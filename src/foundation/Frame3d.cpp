/*
 * Fills four one-pixel strips inside the rectangle; the top and left ones stop a pixel short,
 * leaving the top right and bottom left corners to the second colour.
 */
#include "foundation/Frame3d.h"

void DrawFrame3d(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  HBRUSH a = CreateSolidBrush(topLeft), b = CreateSolidBrush(bottomRight);
  RECT top{r.left, r.top, r.right - 1, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom - 1};
  RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
  FillRect(dc, &top, a);
  FillRect(dc, &left, a);
  FillRect(dc, &bottom, b);
  FillRect(dc, &right, b);
  DeleteObject(a);
  DeleteObject(b);
}
