// Writing down the calls made on a recording device context.
#pragma once

#include <initializer_list>

#include "platform/gdi/gdi_internal.h"

namespace gdi {

// Record types of the recorded-drawing format. Numbers are stored: never
// change or reuse one.
enum class RecordType : uint32_t {
  Header = 1,
  End = 2,
  SaveDc = 3,
  RestoreDc = 4,
  TextColor = 5,
  BkColor = 6,
  BkMode = 7,
  TextAlign = 8,
  Rop2 = 9,
  FillMode = 10,
  CharExtra = 11,
  MapMode = 12,
  WindowOrg = 13,
  ViewportOrg = 14,
  WindowExt = 15,
  ViewportExt = 16,
  MoveTo = 17,
  LineTo = 18,
  Polyline = 19,
  PolylineTo = 20,
  PolyBezier = 21,
  Polygon = 22,
  PolyPolygon = 23,
  Rectangle = 24,
  RoundRect = 25,
  Ellipse = 26,
  Arc = 27,
  Pie = 28,
  Chord = 29,
  SetPixel = 30,
  FillRect = 31,
  FrameRect = 32,
  InvertRect = 33,
  PatBlt = 34,
  SelectPen = 35,
  SelectBrush = 36,
  SelectFont = 37,
  Text = 38,
  ClipRect = 39,     // intersect
  ExcludeRect = 40,
  ClipNone = 41,
  ClipRegion = 42,   // device rectangles of the recording
  Bitmap = 43,       // a picture stretched into a rectangle
  DrawText = 44,
  FocusRect = 45,
};

void RecordSimple(Dc& dc, RecordType type, std::initializer_list<int32_t> values);
void RecordSelect(Dc& dc, HGDIOBJ object);
void RecordPoints(Dc& dc, RecordType type, const POINT* points, int count);
void RecordPolyPoly(Dc& dc, RecordType type, const POINT* points, const INT* counts, int polygons);
void RecordFill(Dc& dc, RecordType type, const RECT& rect, HBRUSH brush);
void RecordText(Dc& dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx);
void RecordDrawText(Dc& dc, const char* text, int count, const RECT& rect, UINT format);
void RecordClipRegion(Dc& dc, const cairo_region_t* region);
// A picture: top-down 32-bit pixels stretched to the logical rectangle.
void RecordBitmap(Dc& dc, const RECT& dest, int width, int height, const uint32_t* pixels, DWORD rop);

}  // namespace gdi
