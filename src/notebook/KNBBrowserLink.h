// What the notebook document tells and asks its browser view (the tree of
// the notebook window). The browser view derives from CView and from this
// class; the document reaches it through KNotebookDoc::GetBrowser while the
// notebook window is open.
#pragma once

#include "platform/core/windef.h"

class KNBDirectoryEntry;

class KNBBrowserLink {
 public:
  virtual ~KNBBrowserLink() = default;
  // The tree is made again from the whole directory.
  virtual void RebuildTree() {}
  // An entry was put into the directory without rebuilding: add its tree item.
  virtual void AddEntryItem(KNBDirectoryEntry* entry) {}
  // The entry's name or modified mark changed.
  virtual void UpdateEntryText(KNBDirectoryEntry* entry) {}
  virtual void SelectEntry(KNBDirectoryEntry* entry) {}
  // The entry selected in the tree, or null.
  virtual KNBDirectoryEntry* GetSelectedEntry() { return nullptr; }
  // Marks an entry open or closed (its flags and its tree item).
  virtual void SetEntryOpen(KNBDirectoryEntry* entry, BOOL open) {}
  // Opens the entry's item again as the notebook's windows are shown.
  virtual void ReopenEntry(KNBDirectoryEntry* entry) {}
  // Pastes a copy of an entry (with its sub-storage) into a section; the
  // new entry, or null.
  virtual KNBDirectoryEntry* PasteEntry(KNBDirectoryEntry* entry, KNBDirectoryEntry* section) { return nullptr; }
  // The summary pane shows the selected entry's summary again.
  virtual void RefreshSummary() {}
  // The entry has left the directory (and may be deleted next): its tree
  // item and every pointer the browser keeps to it go.
  virtual void EntryRemoved(KNBDirectoryEntry* entry) {}
};
