#include "report/KFindSheet.h"

#include <algorithm>
#include <cstdio>

#include "engines/richtext/richtext.h"
#include "foundation/Utilities.h"
#include "platform/core/afxprofile.h"

KFindRecentList::KFindRecentList(std::string section, std::string keyFormat)
    : m_section(std::move(section)), m_keyFormat(std::move(keyFormat)) {}

KFindRecentList KFindRecentList::FindList() { return KFindRecentList("Report Find MRU", "Find_%d"); }

KFindRecentList KFindRecentList::ReplaceList() { return KFindRecentList("Report Replace MRU", "ReplaceWith_%d"); }

std::string KFindRecentList::Key(size_t number) const {
  // The format is one of ours, with its one "%d".
  const size_t at = m_keyFormat.find("%d");
  return m_keyFormat.substr(0, at) + std::to_string(number) + m_keyFormat.substr(at + 2);
}

BOOL KFindRecentList::Add(const std::string& text) {
  if (text.empty()) return FALSE;
  auto same = std::find(m_items.begin(), m_items.end(), text);
  if (same != m_items.end()) m_items.erase(same);
  else if (m_items.size() >= kMaxItems) m_items.resize(kMaxItems - 1);
  m_items.insert(m_items.begin(), text);
  return TRUE;
}

void KFindRecentList::Load() {
  m_items.clear();
  for (size_t n = 1; n <= kMaxItems; ++n) {
    std::string value = AfxGetProfileString(m_section.c_str(), Key(n).c_str(), "");
    if (value.empty()) break;
    m_items.push_back(std::move(value));
  }
}

void KFindRecentList::Save() const {
  for (size_t n = 1; n <= std::min(m_items.size(), kMaxItems); ++n)
    AfxWriteProfileString(m_section.c_str(), Key(n).c_str(), m_items[n - 1].c_str());
}

BOOL KFindActions::FindNext(const std::string& text, BOOL matchCase, int& direction) {
  if (!m_editor || !m_find.Add(text)) return FALSE;
  m_find.Save();
  return RtFindText(m_editor, text.c_str(), matchCase, &direction);
}

BOOL KFindActions::Replace(const std::string& text, const std::string& replacement, BOOL matchCase, int scope,
                           int (*confirm)(void* context), void* context) {
  if (!m_editor || text.empty() || replacement.empty()) return FALSE;
  m_find.Add(text);
  m_replace.Add(replacement);
  m_find.Save();
  m_replace.Save();
  return RtReplaceText(m_editor, text.c_str(), replacement.c_str(), matchCase, scope, confirm, context);
}

BOOL KFindActions::GoToLine(const std::string& lineText, std::string* message) {
  if (!m_editor) return FALSE;
  RtInfo info;
  RtGetInfo(m_editor, &info);
  char text[96];
  std::snprintf(text, sizeof text, "The line  has to be between 1 and %ld", static_cast<long>(info.lineCount));
  if (IsIntegerText(lineText.c_str())) {
    const long line = ParseInt(lineText.c_str());
    if (line >= 1 && line <= info.lineCount) return RtSetCaret(m_editor, line - 1, 0, TRUE);
  }
  if (message) *message = text;
  return FALSE;
}
