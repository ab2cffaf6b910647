// Small text helpers of the plotting model and its dialogs.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/KCellValue.h"
#include "foundation/MessageBox.h"
#include "platform/afx/afxwin.h"

namespace plot_text {

// Told where an interval count is below one or not whole.
inline constexpr const char* kBadIntervals = "The number of sampling intervals must be a positive integer.";

// A number as "%f" writes it, with all its digits (the largest doubles
// take 317 characters). Where six decimals would make another number of it
// (1e-8 would read back as 0, 1.23456789 as 1.234568), it is written with
// the fewest significant digits that read back as the number itself.
inline std::string Fixed(double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  if (!std::isfinite(value) || std::fabs(std::strtod(buffer, nullptr) - value) <= 1e-12 * std::fabs(value))
    return buffer;
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

// A value as the worksheet shows it where it is no number: "--" for the
// missing value, "NaN" where the function is not defined, "+Inf" and "-Inf";
// any other value "%.14g".
inline std::string ValueText(double value) {
  if (std::isnan(value)) return IsMissingValue(value) ? "--" : "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14g", value);
  return buffer;
}

// Without blanks and tabs at both ends.
inline std::string Trim(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// Without its CR LF pairs.
inline std::string WithoutLineEnds(std::string text) {
  size_t at;
  while ((at = text.find("\r\n")) != std::string::npos) text.erase(at, 2);
  return text;
}

// A message box with an OK button (and the icon given), under the program's
// name.
inline void Tell(const char* text, UINT icon = 0) {
  ShowMessageBox(nullptr, AfxGetAppName(), kPromptAlways, MB_OK | icon, kHelpTopicKeep, "%s", text);
}

}  // namespace plot_text
