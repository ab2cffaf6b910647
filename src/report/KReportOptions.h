// The report window's options kept in the settings file (section "Report
// Options"): units, ruler, toolbar and page margins, and the margin
// conversions of the Page Setup dialog.
#pragma once

#include <optional>

#include "platform/core/windef.h"

namespace report {

// Margins in twips (1/1440 inch).
struct Margins {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Margins&) const = default;
};

// Units: 0 inches, 1 centimetres. The default follows the locale's
// measurement system (LC_MEASUREMENT): metric gives centimetres.
int DefaultUnits();

// What the Page Setup dialog shows for a margin: thousandths of an inch, or
// hundredths of a millimetre with centimetres; and back to twips. Every
// conversion truncates (1440 twips show as 2539 and come back as 1439).
int MarginToDialog(int twips, bool centimetres);
int MarginFromDialog(int value, bool centimetres);

// The options of a report window. The margins are written as 16 bytes
// (left, right, top, bottom, 32-bit little-endian) in hexadecimal.
struct ReportOptions {
  int units = 0;
  BOOL ruler = TRUE;
  BOOL toolBar = TRUE;
  std::optional<Margins> margins;  // none: the editor's margins stay
};
ReportOptions LoadReportOptions();
void SaveReportOptions(const ReportOptions& options);

// The report frame's remembered rectangle ("FrameRect", 16 bytes as hex
// like the margins); an empty rectangle when absent or damaged.
void WriteFrameRect(const RECT& rect);
RECT ReadFrameRect();
// Whether the settings hold a control-bar layout saved under the name.
bool HasBarLayout(const char* name);

// The options applied to an editor window, and read back from it (the
// toolbar is the frame's and is passed through).
void ApplyReportOptions(HWND editor, const ReportOptions& options);
ReportOptions ReadReportOptions(HWND editor, BOOL toolBarShown);

}  // namespace report
