/*
 * Expands the keyword list of the header into two parallel compile-time arrays, one of texts and
 * one of positions. The positions serve only a compile-time check that the list is numbered
 * without gaps; the texts answer lookups by position.
 */
#include "recorder/RecorderKeywords.h"

#include <array>

namespace {

#define VENNORA_RECORDER_KEYWORD_ENTRY(position, identifier, text) identifier,
// Element i holds the keyword of position i + 1. The elements are views of string literals, so
// they stay valid for the whole run of the program.
constexpr std::array<std::string_view, kRecorderKeywordCount> kKeywords = {
    VENNORA_RECORDER_KEYWORDS(VENNORA_RECORDER_KEYWORD_ENTRY)};
#undef VENNORA_RECORDER_KEYWORD_ENTRY

// The positions in the list are 1, 2, 3, ... in order.
#define VENNORA_RECORDER_KEYWORD_POSITION(position, identifier, text) position,
constexpr std::array<int, kRecorderKeywordCount> kPositions = {
    VENNORA_RECORDER_KEYWORDS(VENNORA_RECORDER_KEYWORD_POSITION)};
#undef VENNORA_RECORDER_KEYWORD_POSITION
// Catches a count that does not fit the list as well as wrong numbering. With one entry too few,
// the last element of kPositions would be filled with 0 where 177 is expected, and the build
// stops; with one too many, the array's initializer already fails to compile.
constexpr bool PositionsInOrder() {
  for (int i = 0; i < kRecorderKeywordCount; ++i)
    if (kPositions[i] != i + 1) return false;
  return true;
}
static_assert(PositionsInOrder(), "keyword positions must run 1, 2, 3, ... in table order");

}  // namespace

std::string_view RecorderKeyword(int position) {
  // Positions start at 1, so 0 is out of range too; without this test it would read index -1.
  if (position < 1 || position > kRecorderKeywordCount) return {};
  // Position 13 reads index 12, "ActiveDocument"; position 177 reads index 176, "Nothing".
  return kKeywords[position - 1];
}
