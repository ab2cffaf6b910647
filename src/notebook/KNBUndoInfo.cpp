#include "notebook/KNBUndoInfo.h"

#include <algorithm>

#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/winuser.h"

KNBUndoInfo::~KNBUndoInfo() = default;

namespace {

// A worksheet put back in its section: pages of the section opened while it
// was gone plot nothing; they plot it again, as when a page opens after its
// worksheet. The worksheet opens for them (its data lives in its item).
void LinkOpenPagesTo(KNotebookDoc* doc, KNBDirectoryEntry* worksheet) {
  std::vector<KItem*> pages;
  for (const auto& e : doc->m_directory) {
    if (e->m_pParent != worksheet->m_pParent || e->m_nType != NBE_GRAPH_PAGE) continue;
    KItem* page = doc->FindItem(e->m_strName);
    KItem *sheet = nullptr, *excel = nullptr;
    if (page) page->GetDataItem(sheet, excel);
    if (page && !sheet && !excel) pages.push_back(page);
  }
  if (pages.empty()) return;
  KItem* item = doc->FindItem(worksheet->m_strName);
  if (!item) item = doc->OpenEntryItem(worksheet);
  if (!item) return;
  for (KItem* page : pages) {
    item->AttachPage(page);
    item->LinkPageData(page);
  }
}

}  // namespace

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
    // The record is done before the removals, which report back to it.
    std::vector<KNBDirectoryEntry*> pasted = std::move(m_entries);
    m_entries.clear();
    m_nAction = kNothing;
    // Descendants first, so that each removal finds its entry still listed.
    for (auto it = pasted.rbegin(); it != pasted.rend(); ++it)
      if (*it) m_pDocument->RemoveEntry(*it, TRUE);
    return;
  }
  if (m_nAction == kClear && !m_entries.empty()) {
    KNBDirectoryEntry* first = m_entries.front();
    if ((first->m_nType == NBE_WORKSHEET || first->m_nType == NBE_EXCEL_WORKSHEET) &&
        m_pDocument->FindInSection(first->m_pParent, NBE_ANY_WORKSHEET)) {
      MessageBoxA(nullptr, "Cannot Undo", nullptr, MB_OK);
      return;
    }
    for (auto& owned : m_owned) owned.release()->InsertIntoDirectory(TRUE);
    m_owned.clear();
    if (first->m_nType == NBE_WORKSHEET || first->m_nType == NBE_EXCEL_WORKSHEET)
      LinkOpenPagesTo(m_pDocument, first);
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

HRESULT KNBUndoInfo::Purge(IStorage* root, IStorage* keep) {
  if (m_nAction != kClear || !root) return S_OK;
  for (KNBDirectoryEntry* e : m_entries) {
    if (!e->IsItem()) continue;
    std::u16string name = vennora::storage::Widen(e->m_strStorageName);
    // Not found: an item never written.
    HRESULT hr = keep ? root->MoveElementTo(name.c_str(), keep, name.c_str(), STGMOVE_MOVE)
                      : root->DestroyElement(name.c_str());
    if (FAILED(hr) && hr != STG_E_FILENOTFOUND) return hr;
  }
  return S_OK;
}

HRESULT KNBUndoInfo::PutBack(IStorage* root, IStorage* kept) {
  if (m_nAction != kClear || !root || !kept) return S_OK;
  HRESULT result = S_OK;
  for (KNBDirectoryEntry* e : m_entries) {
    if (!e->IsItem()) continue;
    std::u16string name = vennora::storage::Widen(e->m_strStorageName);
    HRESULT hr = kept->MoveElementTo(name.c_str(), root, name.c_str(), STGMOVE_COPY);
    if (FAILED(hr) && hr != STG_E_FILENOTFOUND && SUCCEEDED(result)) result = hr;
  }
  return result;
}

void KNBUndoInfo::Forget(KNBDirectoryEntry* entry) {
  if (m_nAction == kPaste)
    std::replace(m_entries.begin(), m_entries.end(), entry, static_cast<KNBDirectoryEntry*>(nullptr));
  // Cleared entries whose section or notebook goes have nowhere to come
  // back to: they go for good, as when another clear replaces them.
  if (m_nAction == kClear && !m_entries.empty() &&
      std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end())
    for (KNBDirectoryEntry* up = m_entries.front()->m_pParent; up; up = up->m_pParent)
      if (up == entry) {
        Clear();
        return;
      }
}

BOOL KNBUndoInfo::Holds(const std::string& name, const std::string& storageName) const {
  for (KNBDirectoryEntry* e : m_entries)
    if (e && (e->m_strName == name || e->m_strStorageName == storageName)) return TRUE;
  return FALSE;
}
