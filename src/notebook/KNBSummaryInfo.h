// The summary of one directory entry: the texts the browser's summary pane
// and the Summary dialog show, and a thumbnail. Stored in the entry's
// sub-storage as "KNBSummaryInformation"; the root entry's summary is also
// stored as the OLE summary-information property set.
#pragma once

#include <string>

#include "notebook/KPageBitmap.h"
#include "platform/core/windef.h"
#include "platform/storage/objidl.h"

class CArchive;
class KNBDirectoryEntry;
class KNBVersionInfo;

class KNBSummaryInfo {
 public:
  // Fills the fields for an entry of the given type: the kind word as type
  // name and description, the configured author, the current date and time
  // as created and modified. A section (type 3) gets only its name and kind.
  KNBSummaryInfo(int type, const std::string& name, KNBDirectoryEntry* entry);
  virtual ~KNBSummaryInfo() = default;

  // Writes or reads the summary stream. The layout read follows the entry's
  // item version, or `documentVersion` (the notebook's) when the summary has
  // no entry.
  void Serialize(CArchive& ar, const KNBVersionInfo* documentVersion = nullptr);
  // Writes the OLE summary-information property set; empty keywords become
  // "Vennora Ludrick " first. False when the stream write fails.
  virtual bool WritePropertySet(IStream* stream);
  // Takes the keywords and the subject from a property set; both are left
  // empty when the set is missing or damaged.
  void ReadPropertySet(IStream* stream);

  // The kind word of an entry type ("Worksheet", "Graph Page"...).
  static std::string KindWord(int type);
  // The current local date and time in the "%c" form.
  static std::string Now();

  // While one lives (on the UI thread), the configured author is read from
  // the settings once and the summaries made meanwhile share it: an open
  // makes several. Scopes may nest; the outermost one reads.
  class AuthorScope {
   public:
    AuthorScope();
    ~AuthorScope();
    AuthorScope(const AuthorScope&) = delete;
    AuthorScope& operator=(const AuthorScope&) = delete;

   private:
    friend class KNBSummaryInfo;
    bool m_bRead = false;
    std::string m_strAuthor;
  };

 private:
  // The author new summaries take: the setting, or the scope's copy of it.
  static std::string ConfiguredAuthor();

 public:
  std::string m_strName;
  std::string m_strTypeName;
  std::string m_strAuthor;
  std::string m_strDescription;
  std::string m_strCreated;
  std::string m_strModified;
  std::string m_strKeywords;
  std::string m_strSubject;
  KPageBitmap m_thumbnail;
  KNBDirectoryEntry* m_pEntry;  // not owned

  static constexpr const char* kDefaultKeywords = "Vennora Ludrick ";
  static constexpr const char* kApplicationName = "Vennora";
  static constexpr size_t kMaxPropertyText = 32768;
};
