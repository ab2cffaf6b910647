// The Formatting toolbar's logic: the font sizes of the size combo (held in
// twips, 1/20 point) and the font names of the font combo.
#pragma once

#include <string>
#include <vector>

namespace report {

// Results of ParseTwipsSize besides a size.
constexpr long kSizeEmpty = -1;
constexpr long kSizeNotANumber = -2;

// The size combo's text as twips: blanks and tabs around a decimal number;
// empty text kSizeEmpty, anything else after the number (or no number, or a
// value that is not finite) kSizeNotANumber; a negative value 0; otherwise
// the value × 20, truncated (huge values stop above the largest valid size).
long ParseTwipsSize(const std::string& text);

// The text shown for a size: whole points ("10") or half points ("10.5");
// empty for a negative size.
std::string FormatTwipsSize(long twips);

// The message a chosen size gives before anything is applied: "This is not
// a valid number." for text that is no number, "The number must be between 1
// and 1638." for 0 to 19 twips and above 32760; empty when the size is valid
// or the text empty.
std::string CheckTwipsSize(long twips);

// The standard sizes listed for a scalable face.
const std::vector<int>& StandardPointSizes();

// One font of the font combo.
struct FontEntry {
  std::string face;    // family name
  std::string script;  // the script it was listed for, or empty
  std::string shown;   // the text in the list
};

// Shown texts of a list of entries: a face listed more than once is shown as
// "face (script)" when its script is known, any other entry as its face.
void NameFontEntries(std::vector<FontEntry>& entries);

// The font families fontconfig knows, one entry per family, sorted by the
// shown text.
std::vector<FontEntry> ListFonts();

}  // namespace report
