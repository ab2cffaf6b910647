// The Formatting toolbar's sizes (parsing, showing, refusing) and font names.
#include <gtest/gtest.h>

#include <algorithm>

#include "report/KReportFormatBar.h"

namespace {

using namespace report;

TEST(ReportFormatBar, SizeTextParsesAsTwips) {
  // A point is 20 twips, so "10.5" gives 210. Parsing does not refuse a number out of range:
  // negatives become 0 and anything too large becomes 32761, one above the limit of 1638 * 20 =
  // 32760. CheckTwipsSize then gives the message, so "0.5" parses as 10 but is refused.
  const struct {
    const char* text;
    long twips;
    const char* message;  // when the size is chosen
  } cases[] = {
      {"10.5", 210, ""},
      {"10", 200, ""},
      {" \t12 \t", 240, ""},
      {"1", 20, ""},
      {"1638", 32760, ""},
      {"1638.05", 32761, "The number must be between 1 and 1638."},
      {"0.5", 10, "The number must be between 1 and 1638."},
      {"0", 0, "The number must be between 1 and 1638."},
      {"-3", 0, "The number must be between 1 and 1638."},
      {"1e300", 32761, "The number must be between 1 and 1638."},
      {"", kSizeEmpty, ""},
      {"  \t", kSizeEmpty, ""},
      {"ten", kSizeNotANumber, "This is not a valid number."},
      {"10pt", kSizeNotANumber, "This is not a valid number."},
      {"nan", kSizeNotANumber, "This is not a valid number."},
      {"inf", kSizeNotANumber, "This is not a valid number."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseTwipsSize(c.text), c.twips) << '"' << c.text << '"';
    EXPECT_EQ(CheckTwipsSize(ParseTwipsSize(c.text)), c.message) << '"' << c.text << '"';
  }
}

TEST(ReportFormatBar, SizesShowAsWholeOrHalfPoints) {
  // Sizes round to the nearest half point, which is 10 twips, with ties going up: 205 shows as
  // 10.5, 204 as 10 and 195 as 10. A negative size shows as nothing.
  const struct {
    long twips;
    const char* text;
  } cases[] = {{210, "10.5"}, {200, "10"}, {205, "10.5"}, {204, "10"}, {195, "10"}, {0, "0"}, {-1, ""}, {32760, "1638"}};
  for (const auto& c : cases) EXPECT_EQ(FormatTwipsSize(c.twips), c.text) << c.twips;
  // Each standard size must survive being shown and parsed again.
  for (int points : StandardPointSizes()) EXPECT_EQ(ParseTwipsSize(FormatTwipsSize(points * 20L)), points * 20L);
}

TEST(ReportFormatBar, FacesListedTwiceShowTheirScript) {
  // The script is added only where a face occurs more than once, so Courier keeps its plain name.
  std::vector<FontEntry> entries = {{"Arial", "Western", {}}, {"Arial", "Greek", {}}, {"Courier", "Western", {}}};
  NameFontEntries(entries);
  EXPECT_EQ(entries[0].shown, "Arial (Western)");
  EXPECT_EQ(entries[1].shown, "Arial (Greek)");
  EXPECT_EQ(entries[2].shown, "Courier");

  // The installed fonts come from fontconfig, the Liberation faces among them.
  const std::vector<FontEntry> fonts = ListFonts();
  EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(), [](const FontEntry& f) { return f.shown == "Liberation Serif"; }));
  // The order is by the shown name, script included, and compares bytes, so capitals sort before
  // small letters.
  EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end(),
                             [](const FontEntry& a, const FontEntry& b) { return a.shown < b.shown; }));
}

}  // namespace
