/*
 * Translates between worksheet cell format texts and the values the grid works with. One direction
 * reads a number picture into flag bits and a decimal count, turns those flags into a grid
 * notation, or finds where a picture's date and time parts begin; the other builds a picture from
 * a grid style. The functions share no state, but number parsing depends on the current locale's
 * separators.
 */
#include "worksheet/WorksheetFormats.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/core/locale.h"
#include "worksheet/WorksheetStrings.h"

// Answers 1 when the text is a number picture, else 0 with flags untouched and decimals at -1.
// General also leaves decimals at -1. "#,##0.00" gives fixed plus thousands and decimal point,
// with 2 decimals.
int ParseNumberFormatText(const char* text, unsigned* flags, int* decimals) {
  if (decimals) *decimals = -1;
  if (!text) return 0;
  if (std::strcmp(text, WorksheetString(IDS_WKS_GENERAL)) == 0) {
    if (flags) *flags = kFormatGeneral;
    return 1;
  }
  const platform::LocaleInfo& locale = platform::CurrentLocale();
  if (locale.decimalSeparator.size() != 1 || locale.thousandSeparator.size() != 1) return 0;
  const char point = locale.decimalSeparator[0], comma = locale.thousandSeparator[0];
  unsigned f = kFormatFixed;
  int d = 0;
  bool hash = false, zero = false, afterPoint = false;
  char previous = 0;
  for (const char* p = text; *p; previous = *p++) {
    const char c = *p;
    if (c == point) {
      if (afterPoint) return 0;
      afterPoint = true;
      f |= kFormatHasDecimalPoint;
    } else if (c == comma) {
      if (f & kFormatThousands) return 0;
      f |= kFormatThousands;
    } else if (c == '#') {
      if (afterPoint || zero) return 0;
      hash = true;
    } else if (c == '0') {
      if (afterPoint) ++d;
      else if (zero) return 0;
      else zero = true;
    } else if (c == 'E' || c == 'e') {
      if ((f & (kFormatExponent | kFormatEngineering)) || !zero) return 0;
      f &= ~kFormatFixed;
      if (hash) f |= kFormatEngineering;
      else if (previous == '[') f |= kFormatExponentWhenNeeded;
      else f |= kFormatExponent;
      // Stopping here keeps the exponent's own "+00" from being refused or counted as decimals.
      break;
    } else if (c != '[' && c != ']') {
      return 0;
    }
  }
  if (flags) *flags = f;
  if (decimals) *decimals = d;
  return 1;
}

// The exponent kinds are tested before fixed, so the most specific notation wins when several bits
// are set.
LONG NotationOfFormatFlags(unsigned flags) {
  if (flags & kFormatEngineering) return GRIDNOTE_EXPONENT | GRIDNOTE_ENGINEERING;
  if (flags & kFormatExponent) return GRIDNOTE_EXPONENT;
  if (flags & kFormatExponentWhenNeeded) return GRIDNOTE_EXPWHENNEEDED;
  if (flags & kFormatFixed) return GRIDNOTE_FIXED;
  return GRIDNOTE_GENERAL;
}

// An m may be month or minute, so its position waits for the next deciding letter: "mm/dd" has a
// date at 0, "mm:ss" a time at 0. A part that isn't found gives -1.
void FormatTextKind(const char* text, int* dateStart, int* timeStart) {
  int date = -1, time = -1, pendingM = -1;
  for (int i = 0; text && text[i]; ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (c == '[' || c == 'h' || c == 's' || c == 'u') {
      if (time < 0) time = pendingM >= 0 ? pendingM : i;
      pendingM = -1;
    } else if (c == 'd' || c == 'y') {
      if (date < 0) date = pendingM >= 0 ? pendingM : i;
      pendingM = -1;
    } else if (c == 'm') {
      if (pendingM < 0) pendingM = i;
    }
  }
  // With no other letter to decide, m counts as a date.
  if (date < 0 && time < 0 && pendingM >= 0) date = pendingM;
  if (dateStart) *dateStart = date;
  if (timeStart) *timeStart = time;
}

std::string BuildFormatText(const GridStyle& style, LRESULT defaultFormat) {
  const DWORD mask = GridStyleMask(style);
  if (mask & (GRIDSTYLE_DATEPICTURE | GRIDSTYLE_TIMEPICTURE)) {
    std::string date = (mask & GRIDSTYLE_DATEPICTURE) ? style.datePicture : "";
    std::string time = (mask & GRIDSTYLE_TIMEPICTURE) ? style.timePicture : "";
    if (!date.empty() && !time.empty()) return date + " " + time;
    return date.empty() ? time : date;
  }
  LONG notation = (mask & GRIDSTYLE_NOTATION) ? style.notation : 0;
  int d = (mask & GRIDSTYLE_DECIMALS) ? static_cast<int>(style.decimals) : 20;
  // The default applies only when the style neither sets nor varies anything. It packs notation
  // above signed decimals: 0x00020003 gives "0.000E+00".
  if (mask == 0 && GridStyleVaryMask(style) == 0) {
    notation = static_cast<LONG>((defaultFormat >> 16) & 0xFFFF);
    d = static_cast<short>(defaultFormat & 0xFFFF);
  }
  // The limit matches the length of kZeros, which supplies the decimals.
  if (d < 0 || d > 20) d = 20;
  static const char kZeros[] = "00000000000000000000";
  char buf[64];
  if ((notation & 2) && !(notation & 1)) {
    if (notation & 8) {
      if (d == 0) return "##0.E+00";
      std::snprintf(buf, sizeof buf, "##0.%.*sE+00", d, kZeros);
    } else {
      if (d == 0) return "0.E+00";
      std::snprintf(buf, sizeof buf, "0.%.*sE+00", d, kZeros);
    }
    return buf;
  }
  if (notation & 3) {
    if (d == 0) return "0";
    std::snprintf(buf, sizeof buf, "0.%.*s", d, kZeros);
    return buf;
  }
  if (notation & 4) {
    if (d == 0) return "0.[E+00]";
    std::snprintf(buf, sizeof buf, "0.%.*s[E+00]", d, kZeros);
    return buf;
  }
  return WorksheetString(IDS_WKS_GENERAL);
}
