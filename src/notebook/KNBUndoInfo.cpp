#include "notebook/KNBUndoInfo.h"

#include "notebook/KNotebookDoc.h"
#include "platform/core/winuser.h"

KNBUndoInfo::~KNBUndoInfo() = default;

void KNBUndoInfo::Record(int action, KNBDirectoryEntry* entry) {
  Clear();
  m_nAction = action;
  if (!entry) return;
  m_entries.push_back(entry);
  if (entry->IsSection() || entry->IsNotebook())
    for (KNBDirectoryEntry* e = entry->GetNextDescendant(nullptr); e; e = entry->GetNextDescendant(e))
      m_entries.push_back(e);
}

void KNBUndoInfo::RecordClear(KNBDirectoryEntry* entry) {
  Record(kClear, entry);
  for (KNBDirectoryEntry* e : m_entries) m_owned.push_back(m_pDocument->RemoveEntry(e, FALSE));
}

void KNBUndoInfo::Undo() {
  if (m_nAction == kPaste) {
    // Descendants first, so that each removal finds its entry still listed.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) m_pDocument->RemoveEntry(*it, TRUE);
  } else if (m_nAction == kClear && !m_entries.empty()) {
    KNBDirectoryEntry* first = m_entries.front();
    if ((first->m_nType == NBE_WORKSHEET || first->m_nType == NBE_EXCEL_WORKSHEET) &&
        m_pDocument->FindInSection(first->m_pParent, NBE_ANY_WORKSHEET)) {
      MessageBoxA(nullptr, "Cannot Undo", nullptr, MB_OK);
      return;
    }
    for (auto& owned : m_owned) owned.release()->InsertIntoDirectory(TRUE);
    m_owned.clear();
  }
  m_nAction = kNothing;
  m_entries.clear();
}

void KNBUndoInfo::Clear() {
  if (m_nAction == kClear) {
    for (KNBDirectoryEntry* e : m_entries)
      if (e->IsItem() && e->m_bStorageValid && m_pDocument->m_lpRootStg) {
        std::u16string name = vennora::storage::Widen(e->m_strStorageName);
        m_pDocument->m_lpRootStg->DestroyElement(name.c_str());
      }
  }
  m_owned.clear();
  m_nAction = kNothing;
  m_entries.clear();
}

void KNBUndoInfo::Purge(IStorage* root) {
  if (m_nAction != kClear || !root) return;
  for (KNBDirectoryEntry* e : m_entries)
    if (e->IsItem()) {
      std::u16string name = vennora::storage::Widen(e->m_strStorageName);
      root->DestroyElement(name.c_str());
    }
}

BOOL KNBUndoInfo::Holds(const std::string& name, const std::string& storageName) const {
  for (KNBDirectoryEntry* e : m_entries)
    if (e->m_strName == name || e->m_strStorageName == storageName) return TRUE;
  return FALSE;
}
