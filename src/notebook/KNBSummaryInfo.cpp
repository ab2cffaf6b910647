/*
 * Builds an entry's descriptive texts and moves them to and from two stored forms: an archive
 * stream and an OLE property set. The constructor supplies defaults, which a later archive read
 * replaces as far as the stored layout goes. Keywords and subject travel only in the property set,
 * the thumbnail only in the archive. The author comes from the settings, through a file-wide scope
 * pointer that lets several constructions share one read.
 */
#include "notebook/KNBSummaryInfo.h"

#include <ctime>

#include "foundation/Settings.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBVersionInfo.h"
#include "notebook/KSummaryPropertySet.h"
#include "notebook/NotebookStrings.h"
#include "platform/storage/afxarchive.h"

std::string KNBSummaryInfo::KindWord(int type) {
  switch (type) {
    case NBE_WORKSHEET:
    case NBE_EXCEL_WORKSHEET: return NotebookString(IDS_KIND_WORKSHEET);
    case NBE_GRAPH_PAGE: return NotebookString(IDS_KIND_GRAPH_PAGE);
    case NBE_SECTION: return NotebookString(IDS_KIND_SECTION);
    case NBE_OLD_REPORT:
    case NBE_REPORT: return NotebookString(IDS_KIND_REPORT);
    case NBE_CURVE_FIT: return NotebookString(IDS_KIND_EQUATION);
    case NBE_NOTEBOOK: return NotebookString(IDS_KIND_NOTEBOOK);
    case NBE_MACRO: return NotebookString(IDS_KIND_MACRO);
    default: return NotebookString(IDS_KIND_UNKNOWN);  // transforms too
  }
}

std::string KNBSummaryInfo::Now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[128];
  // strftime returns 0 when the text does not fit, so the result is then an empty string.
  size_t n = std::strftime(buf, sizeof buf, "%c", &local);
  return std::string(buf, n);
}

namespace {

KNBSummaryInfo::AuthorScope* g_pAuthorScope = nullptr;

std::string ReadConfiguredAuthor() {
  char author[1024];
  GetIniString(NotebookString(IDS_INI_APPLICATION).c_str(), NotebookString(IDS_INI_AUTHOR).c_str(), " ", author,
               sizeof author);
  return author;
}

}  // namespace

KNBSummaryInfo::AuthorScope::AuthorScope() {
  // A nested scope leaves the pointer alone, so its destructor, finding another scope there, does
  // not end the outer one's sharing.
  if (!g_pAuthorScope) g_pAuthorScope = this;
}

KNBSummaryInfo::AuthorScope::~AuthorScope() {
  if (g_pAuthorScope == this) g_pAuthorScope = nullptr;
}

std::string KNBSummaryInfo::ConfiguredAuthor() {
  AuthorScope* scope = g_pAuthorScope;
  if (!scope) return ReadConfiguredAuthor();
  // The read waits for the first request. A separate flag marks it done, so an empty author also
  // counts as read.
  if (!scope->m_bRead) {
    scope->m_strAuthor = ReadConfiguredAuthor();
    scope->m_bRead = true;
  }
  return scope->m_strAuthor;
}

KNBSummaryInfo::KNBSummaryInfo(int type, const std::string& name, KNBDirectoryEntry* entry)
    : m_strName(name), m_strTypeName(KindWord(type)), m_pEntry(entry) {
  // A section leaves here with author, description and both dates empty, and without a settings
  // read.
  if (type == NBE_SECTION) return;
  m_strAuthor = ConfiguredAuthor();
  m_strDescription = m_strTypeName;
  m_strCreated = Now();
  m_strModified = m_strCreated;
}

void KNBSummaryInfo::Serialize(CArchive& ar, const KNBVersionInfo* documentVersion) {
  if (ar.IsStoring()) {
    // Storing also changes the object: the modified time becomes the time of this write, while the
    // created time stays.
    m_strModified = Now();
    ar << m_strName << m_strTypeName << m_strCreated << m_strModified << m_strAuthor << m_strDescription;
    m_thumbnail.Serialize(ar);
    return;
  }
  const KNBVersionInfo* version = m_pEntry ? m_pEntry->GetVersionInfo(false) : documentVersion;
  KNBVersionInfo current = KNBVersionInfo::Current();
  if (!version) version = &current;
  // Minor version 3, for example, holds only the description, so the other fields keep what they
  // had before the call.
  if (version->minor < 4) {
    ar >> m_strDescription;
    return;
  }
  ar >> m_strName >> m_strTypeName >> m_strCreated >> m_strModified >> m_strAuthor >> m_strDescription;
  if (version->minor2 >= 12) {
    try {
      m_thumbnail.Serialize(ar);
    } catch (const CException&) {
      // A damaged thumbnail leaves the texts read so far.
    }
  }
}

bool KNBSummaryInfo::WritePropertySet(IStream* stream) {
  // The default is put into the member itself, so it remains after the write.
  if (m_strKeywords.empty()) m_strKeywords = kDefaultKeywords;
  KSummaryPropertySet set;
  set.SetText(KSummaryPropertySet::PIDSI_AUTHOR, m_strAuthor.c_str());
  set.SetText(KSummaryPropertySet::PIDSI_TITLE, m_strName.c_str());
  set.SetText(KSummaryPropertySet::PIDSI_COMMENTS, m_strDescription.c_str());
  set.SetText(KSummaryPropertySet::PIDSI_KEYWORDS, m_strKeywords.c_str());
  set.SetText(KSummaryPropertySet::PIDSI_SUBJECT, m_strSubject.c_str());
  set.SetText(KSummaryPropertySet::PIDSI_APPNAME, kApplicationName);
  return set.Write(stream);
}

void KNBSummaryInfo::ReadPropertySet(IStream* stream) {
  KSummaryPropertySet set;
  set.Read(stream);
  auto take = [&](DWORD id) {
    const auto& t = set.Text(id);
    // Keeps at most 32768 - 1 = 32767 bytes of a text; an absent property gives an empty string.
    return t ? t->substr(0, kMaxPropertyText - 1) : std::string();
  };
  m_strKeywords = take(KSummaryPropertySet::PIDSI_KEYWORDS);
  m_strSubject = take(KSummaryPropertySet::PIDSI_SUBJECT);
}
