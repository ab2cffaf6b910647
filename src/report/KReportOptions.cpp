/*
 * Carries a report window's settings between the profile and an editor window. Loading builds a
 * ReportOptions from profile entries and applying pushes it into the editor; reading the editor
 * back gives a ReportOptions that can be saved again. Margins and the frame rectangle share one
 * text form, four integers in hexadecimal. The margin conversions are plain arithmetic and touch
 * neither profile nor editor.
 */
#include "report/KReportOptions.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engines/richtext/richtext.h"
#include "platform/core/afxprofile.h"

namespace report {

namespace {

constexpr const char* kSection = "Report Options";
constexpr UINT kMetricFlag = 2;

// Writes each value low byte first whatever the machine's byte order, so 1440 (0x05A0) becomes
// "A0050000" and four values always give 32 characters.
std::string EncodeFour(int a, int b, int c, int d) {
  std::string out;
  for (int v : {a, b, c, d}) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int byte = 0; byte < 4; ++byte) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>((u >> (8 * byte)) & 0xFF));
      out += hex;
    }
  }
  return out;
}

std::string EncodeMargins(const Margins& m) { return EncodeFour(m.left, m.right, m.top, m.bottom); }

std::optional<Margins> DecodeMargins(const std::string& text) {
  // Four values of eight digits each; any other length counts as damaged.
  if (text.size() != 32) return std::nullopt;
  int values[4] = {};
  for (int i = 0; i < 4; ++i) {
    uint32_t u = 0;
    for (int byte = 0; byte < 4; ++byte) {
      unsigned b = 0;
      if (std::sscanf(text.c_str() + (i * 4 + byte) * 2, "%2X", &b) != 1) return std::nullopt;
      u |= static_cast<uint32_t>(b) << (8 * byte);
    }
    values[i] = static_cast<int>(u);
  }
  return Margins{values[0], values[1], values[2], values[3]};
}

}  // namespace

int DefaultUnits() {
#ifdef _NL_MEASUREMENT_MEASUREMENT
  // 1 metric, 2 U.S.; the locale the user set for measurements.
  locale_t locale = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(0));
  if (!locale) return 1;
  const char* m = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
  // The item is a byte with the value 2, not the digit '2'. It is read before freelocale because
  // the string belongs to the locale object.
  const int units = m && m[0] == 2 ? 0 : 1;
  freelocale(locale);
  return units;
#else
  return 1;
#endif
}

// Whole numbers, rounded to the nearest: an inch (1,440 twips) shows as
// 2.54 cm, not 2.539, and 1 cm typed comes back as 1 cm. Margins are never
// negative.
namespace {
// Adding half the divisor rounds to the nearest: 1000 (1 cm) gives 1441270 / 2540 = 567 twips, and
// 567 gives 1440900 / 1440 = 1000 again. The product is 64-bit because a large margin times 2540
// would overflow an int.
int Scaled(int value, long long times, long long over) {
  return static_cast<int>((static_cast<long long>(value) * times + over / 2) / over);
}
}  // namespace

int MarginToDialog(int twips, bool centimetres) {
  // Thousandths of an inch, or hundredths of a millimetre.
  return centimetres ? Scaled(twips, 2540, 1440) : Scaled(twips, 1000, 1440);
}

int MarginFromDialog(int value, bool centimetres) {
  return centimetres ? Scaled(value, 1440, 2540) : Scaled(value, 1440, 1000);
}

void WriteFrameRect(const RECT& rect) {
  AfxWriteProfileString(kSection, "FrameRect",
                        EncodeFour(static_cast<int>(rect.left), static_cast<int>(rect.top),
                                   static_cast<int>(rect.right), static_cast<int>(rect.bottom))
                            .c_str());
}

RECT ReadFrameRect() {
  // The same four 32-bit values as the margins: left, top, right, bottom.
  const std::optional<Margins> four = DecodeMargins(AfxGetProfileString(kSection, "FrameRect", ""));
  if (!four) return RECT{};
  // The decoder names its slots left, right, top, bottom, but WriteFrameRect stored left, top,
  // right, bottom. So the slot called right holds the top edge and the slot called top holds the
  // right edge.
  return RECT{four->left, four->right, four->top, four->bottom};
}

bool HasBarLayout(const char* name) {
  return !AfxGetProfileString((std::string(name) + "-Summary").c_str(), "Bars", "").empty();
}

ReportOptions LoadReportOptions() {
  ReportOptions o;
  // Any nonzero stored number is taken as 1; the locale decides only when the entry is absent.
  o.units = static_cast<int>(AfxGetProfileInt(kSection, "Units", DefaultUnits())) ? 1 : 0;
  o.ruler = AfxGetProfileInt(kSection, "RulerBar", 1) ? TRUE : FALSE;
  o.toolBar = AfxGetProfileInt(kSection, "ToolBar", 1) ? TRUE : FALSE;
  o.margins = DecodeMargins(AfxGetProfileString(kSection, "PageMargin", ""));
  return o;
}

void SaveReportOptions(const ReportOptions& o) {
  AfxWriteProfileInt(kSection, "Units", o.units);
  AfxWriteProfileInt(kSection, "RulerBar", o.ruler ? 1 : 0);
  AfxWriteProfileInt(kSection, "ToolBar", o.toolBar ? 1 : 0);
  // Without margins the entry stored earlier is left as it is, not cleared.
  if (o.margins) AfxWriteProfileString(kSection, "PageMargin", EncodeMargins(*o.margins).c_str());
}

void ApplyReportOptions(HWND editor, const ReportOptions& o) {
  if (!editor) return;
  // The last argument is the mask, so only the metric bit changes and the editor's other flags
  // survive.
  RtSetFlags(editor, o.units ? kMetricFlag : 0, kMetricFlag);
  RtShowRuler(editor, o.ruler);
  if (o.margins) RtSetMargins(editor, o.margins->left, o.margins->right, o.margins->top, o.margins->bottom, FALSE);
  RtRepaint(editor, 0);
}

ReportOptions ReadReportOptions(HWND editor, BOOL toolBarShown) {
  ReportOptions o;
  o.toolBar = toolBarShown;
  // With no editor the result holds the struct's defaults, so units is 0 here and not the locale's
  // choice.
  if (!editor) return o;
  // An empty mask changes nothing; the call is made for the flags it returns.
  o.units = (RtSetFlags(editor, 0, 0) & kMetricFlag) ? 1 : 0;
  o.ruler = RtIsRulerShown(editor);
  Margins m;
  if (RtGetMargins(editor, -2, &m.left, &m.right, &m.top, &m.bottom, 0, 0)) o.margins = m;
  return o;
}

}  // namespace report
