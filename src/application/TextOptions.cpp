/*
 * Copies text attributes between a text object of the page engine, a KTextAttributes record and
 * the settings file. Reading starts from the default text's current attributes, overlays the keys
 * found in the file and sets the result back on the same object; writing goes the other way. Both
 * directions find that object by an engine walk over the defaults page and use the default
 * settings location. Line spacing passes through a variable of this module, shared by the texts
 * handled here.
 */
#include "application/TextOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engines/page/page_draw.h"
#include "foundation/Settings.h"

namespace {

constexpr const char* kSection = "Text Options";
constexpr LONG kTextFontName = 1282;
constexpr LONG kTextFontSize = 1283;  // thousandths of an inch
constexpr LONG kTextAlign = 1284;
constexpr LONG kTextColor = 1286;
constexpr LONG kTextRotation = 1293;
constexpr LONG kTextStyle = 1298;  // 1 bold, 2 italic, 4 underline
constexpr const char* kDefaultFace = "Arial";  // what a text without a face draws in
constexpr LONG kWalkObjects = 293;
constexpr LONG kClientData = 29;

// The engine has no line spacing of its own: the module keeps the last one
// it was given, so that it goes back to the settings file unchanged.
int32_t g_lineSpacing = 100;

// An inch is 1000 thousandths and 72 points: 167 gives 12.02 and so 12 points. The way back in
// SetTextAttributes turns 12 points into 166.67, stored as 167.
int PointsOf(PAGEVALUE thousandths) { return static_cast<int>(std::lround(thousandths * 72.0 / 1000.0)); }

// Callback of the walk in FindDefaultTextObject. clientData holds the address of the caller's
// handle variable, which receives the text; the result 1 marks a hit, 0 any other object.
LONG FirstText(PAGEHANDLE object, LONG, PAGEVALUE clientData) {
  if (PageGetObjectKind(object) != PAGE_KIND_TEXT) return 0;
  *reinterpret_cast<PAGEHANDLE*>(clientData) = object;
  return 1;
}

// Runs a settings call against the default location, then puts the file in
// use back.
template <typename F>
void AtDefaultLocation(F&& work) {
  char current[kMaxIniPath + 1] = "";
  GetIniFilePath(current, sizeof current);
  SetIniFilePath(nullptr);
  work();
  // An empty path means no file had been set before, so there is nothing to put back.
  if (current[0]) SetIniFilePath(current);
}

}  // namespace

bool GetTextAttributes(PAGEHANDLE text, KTextAttributes* record) {
  if (!text || !record || PageGetObjectKind(text) != PAGE_KIND_TEXT) return false;
  KTextAttributes r;
  // What the text draws in: a title the Graph Wizard made has its title
  // font while it has no face or size of its own.
  char face[PAGE_TEXT_CHARS] = "";
  LONG size = 0;
  if (PageGetTextDrawnFont(text, face, &size) != PAGE_OK) return false;
  if (!face[0]) std::strcpy(face, kDefaultFace);
  // The record starts zeroed and at most 31 characters are copied, so a longer face name is cut
  // but still ends in a zero byte.
  std::strncpy(r.faceName, face, sizeof r.faceName - 1);
  const PAGEVALUE style = PageGetObjectAttribute(text, kTextStyle, 0);
  r.weight = (style & 1) ? 700 : 400;
  r.italic = (style & 2) ? 1 : 0;
  r.underline = (style & 4) ? 1 : 0;
  r.pointSize = PointsOf(size);
  r.color = static_cast<uint32_t>(PageGetObjectAttribute(text, kTextColor, 0));
  r.lineSpacing = g_lineSpacing;
  r.alignment = static_cast<int32_t>(PageGetObjectAttribute(text, kTextAlign, 0));
  r.rotation = static_cast<int32_t>(PageGetObjectAttribute(text, kTextRotation, 0));
  *record = r;
  return true;
}

bool SetTextAttributes(PAGEHANDLE text, const KTextAttributes& record) {
  KTextAttributes now;
  if (!GetTextAttributes(text, &now)) return false;
  // One byte longer than the record's field, so a name that fills all 32 bytes without a zero is
  // still terminated.
  char face[sizeof record.faceName + 1] = "";
  std::memcpy(face, record.faceName, sizeof record.faceName);
  // Both names are cut to the record's length, so a longer face name that the caller left alone
  // compares equal and stays whole in the engine.
  if (std::strcmp(face, now.faceName) != 0)
    PageSetObjectAttribute(text, kTextFontName, reinterpret_cast<PAGEVALUE>(face));
  const PAGEVALUE style = PageGetObjectAttribute(text, kTextStyle, 0);
  // Only the three low bits are replaced. Style 9 with weight 700, no italic and underline gives 8
  // | 1 | 4 = 13; weights from 600 up count as bold.
  PAGEVALUE wanted = (style & ~PAGEVALUE{7}) | (record.weight >= 600 ? 1 : 0) | (record.italic ? 2 : 0) |
                     (record.underline ? 4 : 0);
  if (wanted != style) PageSetObjectAttribute(text, kTextStyle, wanted);
  // Compared in whole points: a text of 170 thousandths reads as 12 points, and setting 12 leaves
  // it at 170. Sizes outside 1 to 1000 are ignored.
  if (record.pointSize != now.pointSize && record.pointSize > 0 && record.pointSize <= 1000)
    PageSetObjectAttribute(text, kTextFontSize, std::lround(record.pointSize * 1000.0 / 72.0));
  if (record.color != now.color) PageSetObjectAttribute(text, kTextColor, static_cast<PAGEVALUE>(record.color));
  if (record.alignment != now.alignment && record.alignment >= 0 && record.alignment <= 2)
    PageSetObjectAttribute(text, kTextAlign, record.alignment);
  if (record.rotation != now.rotation) PageSetObjectAttribute(text, kTextRotation, record.rotation);
  g_lineSpacing = record.lineSpacing;
  return true;
}

PAGEHANDLE FindDefaultTextObject(HINSTANCE instance) {
  PAGEHANDLE document = PageGetDefaultsDocument(instance);
  PAGEHANDLE page = document ? PageGetDocumentPage(document) : 0;
  if (!page) return 0;
  PAGEHANDLE found = 0;
  // The walk hands its callback the page's client data, so that slot is borrowed for the address
  // of found and restored before found goes out of scope.
  PAGEVALUE saved = PageGetPageAttribute(page, kClientData, 0);
  PageSetPageAttribute(page, kClientData, reinterpret_cast<PAGEVALUE>(&found));
  PageSetPageAttribute(page, kWalkObjects, reinterpret_cast<PAGEVALUE>(&FirstText));
  PageSetPageAttribute(page, kClientData, saved);
  return found;
}

void ReadTextOptions(HINSTANCE instance) {
  PAGEHANDLE text = FindDefaultTextObject(instance);
  KTextAttributes r;
  // Without a default text the handle is 0, GetTextAttributes returns false and the settings are
  // not read.
  if (!GetTextAttributes(text, &r)) return;
  try {
    AtDefaultLocation([&r] {
      char buffer[64] = "";
      GetIniString(kSection, "Name", r.faceName, buffer, sizeof buffer);
      std::memset(r.faceName, 0, sizeof r.faceName);
      std::strncpy(r.faceName, buffer, sizeof r.faceName - 1);
      r.italic = GetIniInt(kSection, "Italic", r.italic);
      r.weight = GetIniInt(kSection, "Weight", r.weight);
      r.underline = GetIniInt(kSection, "Underline", r.underline);
      r.pointSize = GetIniInt(kSection, "Size", r.pointSize);
      // The colour travels as text: its decimal value and the letter l.
      char colour[32];
      std::snprintf(colour, sizeof colour, "%ul", r.color);
      GetIniString(kSection, "Color", colour, buffer, sizeof buffer);
      // strtoul stops at the letter, so "255l" gives 255; a text that does not start with a number
      // gives 0.
      r.color = static_cast<uint32_t>(std::strtoul(buffer, nullptr, 10));
      r.lineSpacing = GetIniInt(kSection, "LineSpacing", r.lineSpacing);
      r.alignment = GetIniInt(kSection, "Alignment", r.alignment);
      r.rotation = GetIniInt(kSection, "Rotation", r.rotation);
    });
  } catch (const std::bad_alloc&) {
    return;
  }
  // The values from the file are not checked above: SetTextAttributes drops a size or alignment
  // out of range and leaves the engine's own in place.
  SetTextAttributes(text, r);
}

void WriteTextOptions(HINSTANCE instance) {
  KTextAttributes r;
  if (!GetTextAttributes(FindDefaultTextObject(instance), &r)) return;
  try {
    AtDefaultLocation([&r] {
      WriteIniString(kSection, "Name", r.faceName);
      WriteIniInt(kSection, "Italic", r.italic, 1);
      WriteIniInt(kSection, "Weight", r.weight, 1);
      WriteIniInt(kSection, "Underline", r.underline, 1);
      WriteIniInt(kSection, "Size", r.pointSize, 1);
      char colour[32];
      std::snprintf(colour, sizeof colour, "%ul", r.color);
      WriteIniString(kSection, "Color", colour);
      WriteIniInt(kSection, "LineSpacing", r.lineSpacing, 1);
      WriteIniInt(kSection, "Alignment", r.alignment, 1);
      WriteIniInt(kSection, "Rotation", r.rotation, 1);
    });
  } catch (const std::bad_alloc&) {
  }
}
