// Recorded drawings in their stored form: checking, and writing them as
// placeable Windows metafiles.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wingdi.h"

namespace platform {

// Checks every record of a recorded drawing's bytes (GetEnhMetaFileBits);
// false with the place and the fault for anything damaged.
bool CheckRecordedDrawing(const BYTE* data, size_t size, std::string* why);

// A placeable Windows metafile of a recording (the 22-byte placeable header,
// then a standard metafile), with unitsPerInch logical units to the inch; the
// bounding box is the recording's frame. Empty for no recording.
std::vector<BYTE> PlaceableMetafile(HENHMETAFILE metafile, int unitsPerInch = 1440);
bool WritePlaceableMetafile(HENHMETAFILE metafile, const std::string& path, std::string* error = nullptr);

}  // namespace platform
