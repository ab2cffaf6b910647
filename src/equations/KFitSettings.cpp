/*
 * Reads and writes the fit settings kept as INI strings: integers, quoted names, column
 * assignments and the list of recent libraries. Text is checked on the way in, and whatever does
 * not parse becomes a default, an empty string or false, so callers need no error handling of
 * their own. Names and column settings come as pairs of functions that must stay each other's
 * inverse. The recent list lives in memory between Read and Write; Add and Remove change only that
 * copy.
 */
#include "equations/KFitSettings.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "equations/KFitVariables.h"
#include "foundation/NumberFormat.h"
#include "foundation/Settings.h"

// Accepts blanks around the number and one sign, then digits only, so "12a" and "- 5" both fail.
// The value is left alone on failure.
bool ParseSettingInt(std::string_view text, long long* value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Twelve characters at most after the sign keep n far below the limit of long long, so the loop
  // cannot overflow. Leading zeros count towards the twelve.
  if (text.empty() || text.size() > 12) return false;
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *value = negative ? -n : n;
  return true;
}

// An absent key reads as an empty string, which does not parse and so yields the default.
int ReadSettingInt(const char* section, const char* key, int defaultValue) {
  char buffer[64] = {};
  GetIniString(section, key, "", buffer, sizeof buffer);
  long long n = 0;
  // The range covers signed and unsigned 32-bit numbers; the cast folds the upper half into
  // negatives, so "4294967295" comes back as -1.
  if (!ParseSettingInt(buffer, &n) || n < INT32_MIN || n > UINT32_MAX) return defaultValue;
  return static_cast<int>(static_cast<int32_t>(n));
}

int GetProfileChoice(const char* key, int defaultValue) {
  const int v = ReadSettingInt(kFitSettingsSection, key, defaultValue);
  return v >= 0 && v <= 2 ? v : defaultValue;
}

int ReadDatasetTypeIndex() {
  const int v = ReadSettingInt(kFitSettingsSection, kKeyLastTypesIndex, 0);
  return v >= 0 && v < kDatasetTypeCount ? v : 0;
}

// Puts the name in quotes and escapes quotes and backslashes, so no bare quote is left inside: a"b
// is stored as "a\db". DecodeSettingName undoes it.
std::string EncodeSettingName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"')
      out += "\\d";
    else if (c == '\'')
      out += "\\s";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out + "\"";
}

// Outer quotes are optional. An unknown escape or a backslash at the end rejects the whole text
// and gives an empty name, not a partly decoded one.
std::string DecodeSettingName(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (next == 'd')
      out += '"';
    else if (next == 's')
      out += '\'';
    else if (next == '\\')
      out += '\\';
    else
      return {};
    ++i;
  }
  return out;
}

std::string ReadSettingName(const char* key) {
  std::vector<char> buffer(4096);
  GetIniString(kFitSettingsSection, key, "", buffer.data(), static_cast<int>(buffer.size()));
  return DecodeSettingName(buffer.data());
}

void WriteSettingName(const char* key, std::string_view name) {
  WriteIniString(kFitSettingsSection, key, EncodeSettingName(name).c_str());
}

std::string FormatColumnSetting(uint32_t code, std::string_view title) {
  char separator[8] = {};
  GetListSeparator(separator, sizeof separator);
  return std::to_string(code) + separator + std::string(title);
}

// Splits at the first separator, so a title may contain it: with a comma, "7,Temp,C" gives code 7
// and title "Temp,C". The separator is the current locale's, as in FormatColumnSetting. An empty
// title gives false although both outputs are already set.
bool SplitColumnSetting(std::string_view text, uint32_t* code, std::string* title) {
  char separator[8] = {};
  GetListSeparator(separator, sizeof separator);
  const std::string_view sep(separator);
  const size_t at = sep.empty() ? std::string_view::npos : text.find(sep);
  if (at == std::string_view::npos) return false;
  long long n = 0;
  if (!ParseSettingInt(text.substr(0, at), &n) || n < 0 || n > UINT32_MAX) return false;
  *code = static_cast<uint32_t>(n);
  *title = std::string(text.substr(at + sep.size()));
  return !title->empty();
}

void KRecentLibraryList::Read() {
  m_entries.clear();
  char key[32], buffer[1024];
  for (int i = 1; i <= kRecentLibraryCount; ++i) {
    std::snprintf(key, sizeof key, kRecentLibraryEntry, i);
    buffer[0] = '\0';
    GetIniString(kRecentLibrarySection, key, "", buffer, sizeof buffer);
    // Empty slots are passed over, so the entries close up and their positions may differ from the
    // key numbers.
    if (buffer[0]) m_entries.emplace_back(buffer);
  }
}

// Goes through every slot, not just the filled ones; those past the end of the list get null in
// place of a path.
void KRecentLibraryList::Write() const {
  char key[32];
  for (int i = 1; i <= kRecentLibraryCount; ++i) {
    std::snprintf(key, sizeof key, kRecentLibraryEntry, i);
    const size_t k = static_cast<size_t>(i - 1);
    WriteIniString(kRecentLibrarySection, key, k < m_entries.size() ? m_entries[k].c_str() : nullptr);
  }
}

// Puts the path at the front and drops the oldest entry beyond the limit. Entries equal but for
// case, or shown under the same name, are removed first, so one displayed name stands for one
// entry.
void KRecentLibraryList::Add(const std::string& path) {
  if (path.empty()) return;
  const std::string shown = DisplayName(path);
  std::erase_if(m_entries, [&](const std::string& e) {
    return strcasecmp(e.c_str(), path.c_str()) == 0 || DisplayName(e) == shown;
  });
  m_entries.insert(m_entries.begin(), path);
  if (m_entries.size() > static_cast<size_t>(kRecentLibraryCount)) m_entries.resize(kRecentLibraryCount);
}

// Compares the exact path, unlike Add, which ignores case.
void KRecentLibraryList::Remove(const std::string& path) {
  if (path.empty()) return;
  std::erase(m_entries, path);
}

std::string KRecentLibraryList::DisplayName(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string shown = path;
  const fs::path cwd = fs::current_path(ec);
  if (!ec && !cwd.empty()) {
    // The added slash keeps the match to whole directory names: from /home/a, "/home/a/fits/x" is
    // shown as "fits/x", while "/home/ab/x" stays as it is.
    const std::string base = cwd.string() + "/";
    if (shown.compare(0, base.size(), base) == 0) shown = shown.substr(base.size());
  }
  if (shown.size() <= static_cast<size_t>(kRecentLibraryDisplayLength)) return shown;
  // A text that is still too long is reduced to its file name, cut at the limit if need be.
  std::string name = fs::path(path).filename().string();
  if (name.size() > static_cast<size_t>(kRecentLibraryDisplayLength)) name.resize(kRecentLibraryDisplayLength);
  return name;
}
