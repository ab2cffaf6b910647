/*
 * Converts between the text of a size box and twips, checks sizes and builds the font list.
 * Parsing reports problems as negative codes, which the check turns into messages, so a size
 * should be parsed, then checked, then applied.
 */
#include "report/KReportFormatBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/gdi/fontlist.h"

namespace report {

namespace {

constexpr long kLargestTwips = 32760;
constexpr long kSmallestTwips = 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// " 10.5 " gives 210, and "10pt" is refused for the letters left over. Huge values stop at 32761,
// one above the limit, so that CheckTwipsSize still rejects them.
long ParseTwipsSize(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (at == text.size()) return kSizeEmpty;
  const char* start = text.c_str() + at;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  if (end == start || !std::isfinite(value)) return kSizeNotANumber;
  for (const char* p = end; *p; ++p)
    if (!IsBlank(*p)) return kSizeNotANumber;
  if (value < 0) return 0;
  // Any size past the largest one is refused the same way; capping keeps the
  // conversion defined for values no long holds.
  const double twips = value * 20;
  return twips > kLargestTwips + 1 ? kLargestTwips + 1 : static_cast<long>(twips);
}

// Rounds to the nearest half point: 210 gives 21 halves and "10.5", 200 gives 20 halves and "10".
std::string FormatTwipsSize(long twips) {
  if (twips < 0) return {};
  char text[32];
  const long halfPoints = (twips + 5) / 10;
  if (halfPoints % 2 == 0) std::snprintf(text, sizeof text, "%ld", (twips + 5) / 20);
  else std::snprintf(text, sizeof text, "%.1f", halfPoints * 0.5);
  return text;
}

std::string CheckTwipsSize(long twips) {
  if (twips == kSizeNotANumber) return "This is not a valid number.";
  if (twips == kSizeEmpty) return {};
  if (twips < kSmallestTwips || twips > kLargestTwips) return "The number must be between 1 and 1638.";
  return {};
}

const std::vector<int>& StandardPointSizes() {
  static const std::vector<int> sizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
  return sizes;
}

// Faces are counted first, since a repeated face needs its script from the first entry on.
void NameFontEntries(std::vector<FontEntry>& entries) {
  std::map<std::string, int> count;
  for (const FontEntry& e : entries) ++count[e.face];
  for (FontEntry& e : entries)
    e.shown = count[e.face] > 1 && !e.script.empty() ? e.face + " (" + e.script + ")" : e.face;
}

std::vector<FontEntry> ListFonts() {
  std::vector<FontEntry> entries;
  for (const std::string& face : platform::FontFamilies())
    // Vertical variants of the East Asian faces are not offered.
    if (face[0] != '@') entries.push_back({face, {}, {}});
  // Sorting compares the shown texts, so they must be set before it.
  NameFontEntries(entries);
  std::sort(entries.begin(), entries.end(), [](const FontEntry& a, const FontEntry& b) { return a.shown < b.shown; });
  return entries;
}

}  // namespace report
