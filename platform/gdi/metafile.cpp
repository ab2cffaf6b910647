// Recorded drawing.
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile_record.h"

namespace gdi {
void RecordSimple(Dc&, RecordType, std::initializer_list<int32_t>) {}
void RecordSelect(Dc&, HGDIOBJ) {}
void RecordPoints(Dc&, RecordType, const POINT*, int) {}
void RecordPolyPoly(Dc&, RecordType, const POINT*, const INT*, int) {}
void RecordFill(Dc&, RecordType, const RECT&, HBRUSH) {}
void RecordText(Dc&, int, int, UINT, const RECT*, const char*, UINT, const INT*) {}
void RecordDrawText(Dc&, const char*, int, const RECT&, UINT) {}
void RecordClipRegion(Dc&, const cairo_region_t*) {}
void RecordBitmap(Dc&, const RECT&, int, int, const uint32_t*, DWORD) {}
}  // namespace gdi

HENHMETAFILE CloseEnhMetaFile(HDC) { return nullptr; }
