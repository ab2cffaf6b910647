// One entry of a notebook's directory: a section, an item or the notebook
// itself. Names the item, places it in the section tree by its level, names
// its sub-storage and carries its stored version, summary and state flags.
// The document writes and reads entries through its directory stream.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/windef.h"
#include "platform/storage/objidl.h"

class KItem;
class KNotebookDoc;
class KNBSummaryInfo;
class KNBVersionInfo;

// Entry type codes.
enum KNBEntryType : int {
  NBE_WORKSHEET = 1,
  NBE_GRAPH_PAGE = 2,
  NBE_SECTION = 3,
  NBE_OLD_REPORT = 4,
  NBE_REPORT = 5,
  NBE_CURVE_FIT = 6,
  NBE_NOTEBOOK = 7,
  NBE_EXCEL_WORKSHEET = 8,
  NBE_TRANSFORM = 9,
  NBE_MACRO = 10,
  // Not an entry type: searches take it for a worksheet of either kind.
  NBE_ANY_WORKSHEET = 12,
};

// Entry flags.
constexpr WORD NBF_OPEN = 0x0001;
constexpr WORD NBF_MODIFIED = 0x0002;
constexpr WORD NBF_EXPANDED = 0x0004;
constexpr WORD NBF_MINIMIZED = 0x0010;

// The longest name the user may give an entry (Summary dialog, label edit),
// in characters.
constexpr size_t kMaxEntryNameLength = 100;

class KNBDirectoryEntry {
 public:
  KNBDirectoryEntry(int type, std::string_view name, KNotebookDoc* document, KNBDirectoryEntry* parent);
  KNBDirectoryEntry(const KNBDirectoryEntry&) = delete;
  KNBDirectoryEntry& operator=(const KNBDirectoryEntry&) = delete;
  virtual ~KNBDirectoryEntry();

  // Entries are made and dropped by the thousand when a notebook opens and
  // closes: they come from blocks of many, and a dropped one is kept for
  // the next (the UI thread makes them all).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  // Puts the entry into the document's directory list: a worksheet directly
  // after its section, anything else at the end of its parent's subtree, an
  // entry without parent at the end of the list.
  virtual void InsertIntoDirectory(BOOL notify);
  // Tells the browser of the entry just inserted (with notify: rebuilds its tree).
  void NotifyInserted(BOOL notify);
  // The entry's sub-storage with a reference for the caller, or null (then
  // the open error has been reported and the storage marked invalid).
  virtual IStorage* OpenStorage();
  virtual BOOL IsItem() const { return m_nType != NBE_SECTION && m_nType != NBE_NOTEBOOK; }
  virtual BOOL IsNotebook() const { return m_nType == NBE_NOTEBOOK; }
  virtual BOOL IsSection() const { return m_nType == NBE_SECTION; }
  virtual BOOL IsFitOrMacro() const { return m_nType == NBE_CURVE_FIT || m_nType == NBE_MACRO; }
  virtual BOOL IsNotFitOrMacro() const { return !IsFitOrMacro(); }
  virtual BOOL IsOpen() const { return (m_wFlags & NBF_OPEN) != 0; }

  // The entry after `after` (or after this entry) in the list when it lies
  // deeper than this entry; null otherwise.
  KNBDirectoryEntry* GetNextDescendant(KNBDirectoryEntry* after) const;
  KNBVersionInfo* GetVersionInfo(BOOL load);
  // The summary read from the sub-storage (read on the first call), or null
  // when it cannot be read or the entry is a section.
  KNBSummaryInfo* GetSummaryInfo();
  // The summary object as it is now (not read from the sub-storage), made
  // with the defaults of a new entry when there is none yet; null for a
  // section.
  KNBSummaryInfo* Summary();
  // The item version as it is now, likewise; null for a section.
  KNBVersionInfo* ItemVersion();
  // Reads the item version, the summary and the summary property set from
  // the sub-storage; failures leave the summary unloaded.
  void LoadInfo();
  // Writes a changed summary back; false when nothing was written.
  BOOL WriteSummary();
  void WriteVersion(const KNBVersionInfo& version);
  // "Internal error.  The selected <kind> can not be opened.  It may be
  // corrupted."
  void ReportOpenError() const;
  std::string GetPassword() const { return m_strPassword; }
  // Writes the open item's unsaved changes into its own sub-storage (the
  // browser does before it copies the sub-storage); FALSE only when the
  // entry is not an item.
  BOOL SaveOpenItem();
  // Opens the entry's item (or brings it up) and gives its view the focus.
  void OpenAndFocusItem(WPARAM focus);
  // Closes the open item with saving; failures are swallowed. FALSE when the
  // item stays open (it refused, after its own message, or its save failed);
  // TRUE when it closed, was not open, or the entry is not an item.
  BOOL CloseItem();
  // Prints the item through its view (macros and kinds without a print
  // are left out); null when the entry is not an item or does not open.
  KItem* PrintItem(BOOL withDialog);
  // Prints every entry of the subtree except equations.
  void PrintDescendants(BOOL withDialog);

  // The kind word of a type used in messages ("worksheet", "graph"...).
  static const char* MessageKindWord(int type);

  int m_nType;
  std::string m_strName;
  KNBDirectoryEntry* m_pParent;  // not owned
  UINT_PTR m_hTreeItem = 0;      // the browser's tree item (pointer-sized)
  WORD m_nLevel;
  // Null for a section. An entry read from a file makes them when first
  // asked for (Summary(), ItemVersion()), so that opening a notebook of
  // many items builds only its directory.
  std::unique_ptr<KNBSummaryInfo> m_pSummary;
  std::unique_ptr<KNBVersionInfo> m_pItemVersion;
  std::string m_strStorageName;
  KNotebookDoc* m_pDocument;  // not owned
  BOOL m_bSummaryLoaded = FALSE;
  BOOL m_bSummaryChanged = TRUE;
  WORD m_wFlags = 0;
  // A graph page closed since it was last read: the graph engine's handle
  // its contents had (0 otherwise), so that when it is read again what
  // waits for that page's plots finds them (PageFollowMovedPage).
  DWORD m_closedPage = 0;
  std::string m_strMacroMenuText;
  std::string m_strPassword;  // scrambled; empty means no password
  bool m_bStorageValid = true;
  bool m_bSelectedForPartialSave = false;
};
