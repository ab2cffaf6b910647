// The notebook document as far as its file format goes: the format version,
// the name counters, the directory of entries, the root storage and the
// format identity (class id, clipboard format, user-type name), with the
// reader and writer of the root streams.
//
// Opening, saving and the items of a notebook are built on top of this class.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBFormatVersion.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNBVersionInfo.h"
#include "platform/core/windef.h"
#include "platform/storage/objidl.h"

class CArchive;

class KNotebookDoc {
 public:
  // Stream codes of ReadStream and WriteStream.
  enum StreamCode : int {
    kVersionStream = 1,
    kDirectoryStream = 2,
    kSummaryStream = 3,
    kContentsStream = 4,
    kNotebookInfoStream = 6,
    kSummaryPropertySetStream = 7,
  };
  static constexpr int kCounterCount = 11;
  static constexpr int kCurrentFormatRow = 5;
  static constexpr int kMaxLevel = 4;
  static constexpr const char* kCurrentClipboardFormatName = "Korrin Notebook Format.6";

  // A new document holds one root entry, "Notebook" (string 10015), of type 7
  // and the current version 9.9.12.14; all counters are 1.
  KNotebookDoc();
  KNotebookDoc(const KNotebookDoc&) = delete;
  KNotebookDoc& operator=(const KNotebookDoc&) = delete;
  virtual ~KNotebookDoc();

  // Reads a root or item stream into `object` (a KNBVersionInfo for code 1, a
  // KNBSummaryInfo for codes 3 and 7, nothing for the others). A missing
  // stream is not an error; other failures throw CFileException or the
  // reader's CArchiveException.
  void ReadStream(IStorage* storage, int code, const char* name, KNBVersionInfo* version);
  void ReadStream(IStorage* storage, int code, const char* name, KNBSummaryInfo* summary);
  void ReadStream(IStorage* storage, int code, const char* name = nullptr);
  // Writes a stream under its prefixed name (or `name`) and commits the
  // storage only if current; throws CFileException or COleException.
  void WriteStream(IStorage* storage, int code, const char* name, const KNBVersionInfo* version);
  void WriteStream(IStorage* storage, int code, const char* name, KNBSummaryInfo* summary);
  void WriteStream(IStorage* storage, int code, const char* name = nullptr);

  // The root streams of a save, in the order of the file format: version,
  // name counters, directory, the root entry's summary in both forms, and the
  // class id with the format-and-user-type stream; then one commit of the
  // root. Throws as WriteStream does; after a failure the root is not
  // committed, so the file is as it was before.
  void WriteRootStreams(IStorage* root);
  // Reads the version, counters, directory and root summary of a root
  // storage; a notebook newer than this program can read throws
  // CArchiveException (badSchema).
  void ReadRootStreams(IStorage* root);

  // True when the file (or, without path, the open root storage) is a
  // compound file with a directory stream.
  BOOL IsNotebookFile(const char* path = nullptr);

  void SerializeDirectory(CArchive& ar);
  void SerializeNotebookInfo(CArchive& ar);

  static const std::array<KNBFormatVersion, 5>& GetFormatTable();
  // The first row whose minor2 is at least the version's; 5 (current) when
  // none is.
  static int FindFormatRow(const KNBVersionInfo& version);
  // Rows 0 to 4 of the table; 5 gives the current format as this document has it.
  KNBFormatVersion GetFormatRow(int index) const;
  static int FindFormatRowByClassId(const CLSID& classId);
  void ApplyFormatVersion(const KNBVersionInfo& version);
  void ApplyCurrentFormat();
  // The clipboard format of the current notebook format. Formats are numbered
  // once the platform registers clipboard format names; until then 0.
  static UINT ClipboardFormat();

  virtual KNBDirectoryEntry* NewEntry(int type, const std::string& name, KNotebookDoc* document,
                                      KNBDirectoryEntry* parent);
  KNBDirectoryEntry* GetRootEntry() const;
  KNBDirectoryEntry* FindEntry(const std::string& name) const;
  std::string GetNotebookPassword() const;
  void SetNotebookPassword(const std::string& scrambled);
  // Takes an entry out of the list (the caller owns it afterwards).
  std::unique_ptr<KNBDirectoryEntry> RemoveEntry(KNBDirectoryEntry* entry);

  // The open item's own sub-storage for an entry (with a reference), or null;
  // the document of the items answers this.
  virtual IStorage* GetOpenItemStorage(const std::string& entryName) { return nullptr; }
  // The name stream code `code` has in this notebook, or empty.
  std::string StreamName(int code) const;

  void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
  BOOL IsModified() const { return m_bModified; }
  IStorage* GetRootStorage() const { return m_lpRootStg; }
  // Holds a reference to the storage (null releases the current one).
  void SetRootStorage(IStorage* storage);

  KNBVersionInfo m_version = KNBVersionInfo::Current();
  WORD m_nCounterCount = kCounterCount;
  std::array<WORD, kCounterCount> m_nameCounters;
  std::vector<std::unique_ptr<KNBDirectoryEntry>> m_directory;
  std::string m_strTitle;  // the notebook's name, equal to the root entry's
  BOOL m_bPartialSave = FALSE;
  BOOL m_bModified = FALSE;
  CLSID m_classId{};
  // The class id of the server factory the document is registered with, when
  // it is registered with one.
  const CLSID* m_pFactoryClassId = nullptr;
  // The document template's registry file-type name, when it has a template.
  std::string m_strTemplateTypeName;
  std::string m_strUserTypeName;
  std::string m_strClipboardFormatName = kCurrentClipboardFormatName;
  UINT m_nClipboardFormat = 0;

 private:
  template <typename Fn>
  void ReadStreamWith(IStorage* storage, int code, const char* name, Fn&& serialize);
  template <typename Fn>
  void WriteStreamWith(IStorage* storage, int code, const char* name, bool commit, Fn&& serialize);

  IStorage* m_lpRootStg = nullptr;
  // Set while WriteRootStreams writes: the stream writer leaves the commit to it.
  BOOL m_bDeferCommit = FALSE;
};
