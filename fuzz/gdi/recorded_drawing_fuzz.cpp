// Loads the input as a recorded drawing; one that passes the checks is played
// into a small picture at two scales and exported as a placeable metafile.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/gdi/recorded_drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(size), data);
  if (!mf) return 0;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 64, 48);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT small{0, 0, 32, 24}, big{-10, -10, 640, 480};
  PlayEnhMetaFile(dc, mf, &small);
  PlayEnhMetaFile(dc, mf, &big);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  platform::PlaceableMetafile(mf);
  DeleteEnhMetaFile(mf);
  return 0;
}
