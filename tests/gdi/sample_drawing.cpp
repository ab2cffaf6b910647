/*
 * Paints one fixed picture on the context it is given: lines first, then filled shapes, text, and
 * finally edges and inversions. Each pen, brush and font it creates is selected, used, swapped out
 * for the earlier object and then deleted. The order counts where shapes overlap and where the
 * last calls invert pixels already there. The transparent background mode, the black text colour
 * and the moved pen position stay set on the caller's context.
 */
#include "tests/gdi/sample_drawing.h"

namespace gdi_test {

void DrawSample(HDC dc) {
  // Lines in every pen style, a geometric pen with flat caps.
  const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  for (int i = 0; i < 5; ++i) {
    // Width 1 matters, as CreatePen draws wider dashed or dotted pens solid.
    HPEN pen = CreatePen(styles[i], 1, RGB(0, 0, 128));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 10, 10 + 6 * i, nullptr);
    LineTo(dc, 150, 10 + 6 * i);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  LOGBRUSH lb{BS_SOLID, RGB(200, 0, 0), 0};
  // Flat caps end the 6 unit line at x = 10 and x = 150; round ones would add 3 units at each end.
  HPEN thick = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 6, &lb, 0, nullptr);
  HGDIOBJ oldPen = SelectObject(dc, thick);
  MoveToEx(dc, 10, 50, nullptr);
  LineTo(dc, 150, 50);
  SelectObject(dc, oldPen);
  DeleteObject(thick);

  // Filled shapes with solid, hatched and null brushes.
  HBRUSH solid = CreateSolidBrush(RGB(255, 200, 0));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 120, 0));
  HGDIOBJ oldBrush = SelectObject(dc, solid);
  Rectangle(dc, 170, 10, 230, 50);
  Ellipse(dc, 240, 10, 310, 50);
  SelectObject(dc, hatch);
  RoundRect(dc, 170, 60, 230, 100, 16, 16);
  // The radials point right and up from the centre (275, 95), so with the default counterclockwise
  // direction this is the upper right quarter.
  Pie(dc, 240, 60, 310, 130, 310, 95, 275, 60);
  POINT tri[3] = {{20, 120}, {80, 70}, {140, 120}};
  Polygon(dc, tri, 3);
  // With no fill, the frame goes around the triangle without painting over it.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 10, 60, 150, 130);
  SelectObject(dc, oldBrush);
  DeleteObject(solid);
  DeleteObject(hatch);

  // Text: plain, bold and rotated, in three faces.
  HFONT sans = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT serif = CreateFontA(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
  // Angles are in tenths of a degree, so 900 makes the text run upwards.
  HFONT mono = CreateFontA(-12, 0, 900, 900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  HGDIOBJ oldFont = SelectObject(dc, sans);
  TextOutA(dc, 10, 140, "Sans 14: Hello", 14);
  SelectObject(dc, serif);
  TextOutA(dc, 10, 160, "Serif bold", 10);
  SelectObject(dc, mono);
  TextOutA(dc, 300, 230, "Up", 2);
  SelectObject(dc, sans);
  RECT box{160, 140, 290, 200};
  FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The ampersand is not printed; it underlines the t after it.
  DrawTextA(dc, "Centred &text that wraps in the box", -1, &box, DT_CENTER | DT_WORDBREAK);
  SelectObject(dc, oldFont);
  DeleteObject(sans);
  DeleteObject(serif);
  DeleteObject(mono);

  // A flat edge and a focus rectangle, an inverted band.
  RECT edge{10, 190, 140, 230};
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
  RECT focus{20, 200, 130, 220};
  // The focus rectangle is drawn by XOR, so a second identical call would erase it.
  DrawFocusRect(dc, &focus);
  RECT band{160, 210, 290, 220};
  InvertRect(dc, &band);
}

}  // namespace gdi_test
