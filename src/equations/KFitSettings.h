// What the Regression Wizard remembers between runs: the keys of its
// settings section, the value encodings it writes, and readers that take a
// damaged value as the key's default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kFitSettingsSection = "Nonlinear Regression";
inline constexpr const char* kRecentLibrarySection = "Recent Equation Library List";
inline constexpr const char* kRecentLibraryEntry = "Library%d";
inline constexpr int kRecentLibraryCount = 10;
inline constexpr int kRecentLibraryDisplayLength = 20;

inline constexpr const char* kKeyLastTypesIndex = "LastTypesIndex";
inline constexpr const char* kKeyLastSection = "LastSection";
inline constexpr const char* kKeyLastEquation = "LastEquation";
inline constexpr const char* kKeyResultChecks[5] = {"LastParameterCheck", "LastPredictedCheck",
                                                    "LastResidualsCheck", "LastReportCheck",
                                                    "LastAddEquationCheck"};
inline constexpr int kResultCheckDefaults[5] = {1, 1, 1, 1, 0};
inline constexpr const char* kKeyResultColumns[3] = {"LastParameterCol", "LastPredictedCol", "LastResidualsCol"};
inline constexpr const char* kKeyGraphChecks[3] = {"LastAddPlotCheck", "LastCreateGraphCheck",
                                                   "LastExtendToAxesCheck"};
inline constexpr int kGraphCheckDefaults[3] = {1, 0, 0};
inline constexpr const char* kKeyPlotColumns[3] = {"LastEquationPlotXCol", "LastEquationPlotYCol",
                                                   "LastEquationPlotZCol"};
inline constexpr const char* kKeyEditStandardLibrary = "EditStandardLibrary";

// A whole decimal number (optional sign, digits, blanks around); false for
// anything else, the empty text included.
bool ParseSettingInt(std::string_view text, long long* value);
// The key's integer when the text is a whole number, else the default.
int ReadSettingInt(const char* section, const char* key, int defaultValue);
// A choice: the stored integer when it is 0, 1 or 2, else the default.
int GetProfileChoice(const char* key, int defaultValue);
// The dataset type index; a value outside the twelve types reads as 0.
int ReadDatasetTypeIndex();

// Names of sections and equations are stored between double quotes with
// '"' as \d, '\'' as \s and '\' as \\.
std::string EncodeSettingName(std::string_view name);
// The reverse; a backslash before any other character gives the empty text.
std::string DecodeSettingName(std::string_view text);
// The stored name of a key, decoded (the enclosing quotes are dropped by the
// settings reader or here).
std::string ReadSettingName(const char* key);
void WriteSettingName(const char* key, std::string_view name);

// A column setting: the code as unsigned decimal, the list separator, then
// the column title.
std::string FormatColumnSetting(uint32_t code, std::string_view title);
// Splits a stored setting at its first list separator; false when either
// part is missing or the number is not a whole number.
bool SplitColumnSetting(std::string_view text, uint32_t* code, std::string* title);

// The recent equation libraries: paths in "Library1" .. "Library10" of
// their own section, the most recent first.
class KRecentLibraryList {
 public:
  void Read();
  void Write() const;
  // Adds the path at the front; later entries equal to it, or showing the
  // same display name, go. Nothing for an empty path.
  void Add(const std::string& path);
  // Removes every entry equal to the path.
  void Remove(const std::string& path);
  const std::vector<std::string>& Entries() const { return m_entries; }
  // The path as the library list shows it: relative to the working
  // directory when inside it, shortened to the file name when longer than
  // the display length.
  static std::string DisplayName(const std::string& path);

 private:
  std::vector<std::string> m_entries;
};
