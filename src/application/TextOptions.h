// The default attributes of new texts on graph pages. The page engine's
// defaults page holds a text object whose attributes stand for "new text";
// the settings file's "Text Options" section keeps them between runs: read
// into the engine at start-up, written back at exit.
#pragma once

#include <cstdint>

#include "engines/page/page.h"

// The text-attribute record the text-options module reads and applies
// (72 bytes): a face name of at most 31 characters, italic and underline
// (0 or 1), the weight (400 normal, 700 bold), the size in points, the
// colour (red in the low byte), the line spacing in percent, the alignment
// (0 left, 1 centre, 2 right) and the rotation in tenths of a degree.
struct KTextAttributes {
  uint32_t size = 72;
  char faceName[32] = "";
  int32_t italic = 0;
  int32_t weight = 400;
  int32_t underline = 0;
  int32_t pointSize = 12;
  uint32_t color = 0;
  int32_t lineSpacing = 100;
  int32_t alignment = 0;
  int32_t rotation = 0;
  int32_t reserved = 0;
};
static_assert(sizeof(KTextAttributes) == 72, "the record is 72 bytes");

// The text-options module: a text object's attributes into the record, and
// the record onto a text object (only what differs is set, so a size that
// does not fall on a whole point is kept). False for no text object. The
// record holds the face and size the text is drawn with: a title's title
// font while it has none of its own, the default face for no face at all.
bool GetTextAttributes(PAGEHANDLE text, KTextAttributes* record);
bool SetTextAttributes(PAGEHANDLE text, const KTextAttributes& record);

// The first text object of the page engine's defaults page, 0 when there is
// none (or no engine).
PAGEHANDLE FindDefaultTextObject(HINSTANCE instance);

// "Text Options" of the settings file's default location, each key with the
// engine's current value as its default, applied to the default text
// object; the settings file in use before stays in use.
void ReadTextOptions(HINSTANCE instance);
// The default text object's attributes into "Text Options"; nothing without
// one.
void WriteTextOptions(HINSTANCE instance);
