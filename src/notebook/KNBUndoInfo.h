// The one-step undo record of the notebook browser's paste and clear. Cleared
// entries leave the directory but keep their sub-storages while the record
// holds them, so that undo can put them back.
#pragma once

#include <memory>
#include <vector>

#include "notebook/KNBDirectoryEntry.h"

class KNBUndoInfo {
 public:
  enum Action : int { kNothing = 0, kPaste = 1, kClear = 2 };

  explicit KNBUndoInfo(KNotebookDoc* document) : m_pDocument(document) {}
  KNBUndoInfo(const KNBUndoInfo&) = delete;
  KNBUndoInfo& operator=(const KNBUndoInfo&) = delete;
  virtual ~KNBUndoInfo();

  // Records a paste (after it, the entry in the directory) or a clear (just
  // before the entry and its subtree leave the directory).
  virtual void Record(int action, KNBDirectoryEntry* entry);
  // A clear given to the record: the entry and its subtree leave the
  // directory (their storages stay) and the record owns them.
  void RecordClear(KNBDirectoryEntry* entry);
  virtual void Undo();
  // Forgets the record; the storages of cleared entries are destroyed.
  virtual void Clear();
  // Destroys the cleared entries' storages in the root storage a save
  // writes. With keep, each is first copied there, for PutBack.
  virtual HRESULT Purge(IStorage* root, IStorage* keep = nullptr);
  // Gives root back the storages Purge kept (the save failed).
  HRESULT PutBack(IStorage* root, IStorage* kept);
  // An entry that left the directory some other way: a paste record no
  // longer points at it (its place stays, empty); a clear record of entries
  // below it is forgotten.
  void Forget(KNBDirectoryEntry* entry);
  BOOL Holds(const std::string& name, const std::string& storageName) const;
  int GetAction() const { return m_nAction; }
  // The recorded entry itself (the head of its subtree), or null.
  KNBDirectoryEntry* GetFirstEntry() const { return m_entries.empty() ? nullptr : m_entries.front(); }

 private:
  KNotebookDoc* m_pDocument;
  int m_nAction = kNothing;
  std::vector<KNBDirectoryEntry*> m_entries;             // in recorded order; null: forgotten
  std::vector<std::unique_ptr<KNBDirectoryEntry>> m_owned;  // after a clear
};
