#include "notebook/KNBDirectoryEntry.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <memory>
#include <vector>

#include "notebook/KItem.h"
#include "notebook/KItemView.h"
#include "notebook/KNBBrowserLink.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookHost.h"
#include "notebook/KNBVersionInfo.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/afxexcept.h"
#include "platform/core/winuser.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ENTRY_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ENTRY_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ENTRY_POISON(p, n) ((void)(p), (void)(n))
#define ENTRY_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// The memory of entries: blocks of slots, and a list of the free ones (a
// free slot holds the next free one). Free slots are poisoned for the
// address checker, so that an entry used after it was deleted is caught.
class EntrySlots {
 public:
  void* Take() {
    Slot* slot = m_free;
    if (!slot) [[unlikely]]
      return TakeAfterGrowing();
    ENTRY_UNPOISON(slot, sizeof(Slot));
    m_free = slot->next;
    return slot;
  }
  void Give(void* p) {
    auto* slot = static_cast<Slot*>(p);
#if defined(__SANITIZE_ADDRESS__)
    // A dropped slot waits behind many others before it is used again, so
    // that a use after the delete still finds it poisoned.
    ENTRY_POISON(slot, sizeof(Slot));
    m_waiting.push_back(slot);
    if (m_waiting.size() <= kWaiting) return;
    slot = m_waiting.front();
    m_waiting.pop_front();
    ENTRY_UNPOISON(slot, sizeof(Slot));
#endif
    Free(slot);
  }

 private:
  union Slot {
    Slot* next;
    alignas(KNBDirectoryEntry) unsigned char bytes[sizeof(KNBDirectoryEntry)];
  };
  static constexpr size_t kPerBlock = 256;
  void Free(Slot* slot) {
    slot->next = m_free;
    m_free = slot;
    ENTRY_POISON(slot, sizeof(Slot));
  }
  // Out of line, so that taking a free slot needs no stack frame.
  [[gnu::noinline]] void* TakeAfterGrowing() {
    m_blocks.push_back(std::make_unique<Slot[]>(kPerBlock));
    Slot* block = m_blocks.back().get();
    for (size_t i = kPerBlock; i-- > 0;) Free(&block[i]);
    return Take();
  }
  std::vector<std::unique_ptr<Slot[]>> m_blocks;
  Slot* m_free = nullptr;
#if defined(__SANITIZE_ADDRESS__)
  static constexpr size_t kWaiting = 4096;
  std::deque<Slot*> m_waiting;
#endif
};

// Never destroyed: entries of documents that outlive the statics still
// have their memory.
std::atomic<EntrySlots*> gSlots{nullptr};

[[gnu::noinline]] EntrySlots& MakeSlots() {
  static EntrySlots* slots = new EntrySlots;
  gSlots.store(slots, std::memory_order_release);
  return *slots;
}

EntrySlots& Slots() {
  EntrySlots* slots = gSlots.load(std::memory_order_acquire);
  return slots ? *slots : MakeSlots();
}

// Releases a storage reference when it goes out of scope.
struct StorageRef {
  IStorage* p;
  ~StorageRef() {
    if (p) p->Release();
  }
};

}  // namespace

KNBDirectoryEntry::KNBDirectoryEntry(int type, std::string_view name, KNotebookDoc* document, KNBDirectoryEntry* parent)
    : m_nType(type),
      m_strName(name),
      m_pParent(parent),
      m_nLevel(parent ? static_cast<WORD>(parent->m_nLevel + 1) : 0),
      m_pDocument(document) {
  // A stored entry's sub-storage name is read right after it is made.
  const bool stored = document && document->m_bReadingDirectory;
  if (!stored) m_strStorageName = m_strName;
  // A new entry takes its defaults now (the time it was made); a stored one
  // when it is first asked for.
  if (type != NBE_SECTION && !stored) {
    Summary();
    ItemVersion();
  }
}

KNBSummaryInfo* KNBDirectoryEntry::Summary() {
  if (!m_pSummary && m_nType != NBE_SECTION) m_pSummary = std::make_unique<KNBSummaryInfo>(m_nType, m_strName, this);
  return m_pSummary.get();
}

KNBVersionInfo* KNBDirectoryEntry::ItemVersion() {
  if (!m_pItemVersion && m_nType != NBE_SECTION) m_pItemVersion = std::make_unique<KNBVersionInfo>();
  return m_pItemVersion.get();
}

KNBDirectoryEntry::~KNBDirectoryEntry() {
  if (gCopiedEntry == this) gCopiedEntry = nullptr;
}

void* KNBDirectoryEntry::operator new(size_t size) {
  // A class derived from this one is made as usual.
  return size == sizeof(KNBDirectoryEntry) ? Slots().Take() : ::operator new(size);
}

void KNBDirectoryEntry::operator delete(void* p, size_t size) {
  if (!p) return;
  if (size == sizeof(KNBDirectoryEntry))
    Slots().Give(p);
  else
    ::operator delete(p);
}

namespace {

// Puts an entry that does not go to the end of the list in its place (see
// InsertIntoDirectory); kept apart so that the common case stays short.
[[gnu::noinline]] void InsertInPlace(std::unique_ptr<KNBDirectoryEntry> self) {
  KNBDirectoryEntry* const entry = self.get();
  auto& list = entry->m_pDocument->m_directory;
  // The parent is looked for from the end.
  auto parentAt = list.end();
  if (entry->m_pParent) {
    auto rit = std::find_if(list.rbegin(), list.rend(), [&](const auto& e) { return e.get() == entry->m_pParent; });
    if (rit != list.rend()) parentAt = std::prev(rit.base());
  }
  if (!entry->m_pParent || parentAt == list.end()) {
    if (!entry->m_pParent) {
      if (entry->m_nType == NBE_NOTEBOOK) {
        entry->m_nLevel = 0;
      } else {
        entry->m_nLevel = 1;
        entry->m_pParent = list.empty() ? nullptr : list.front().get();
      }
    }
    list.push_back(std::move(self));
  } else if (entry->m_nType == NBE_WORKSHEET || entry->m_nType == NBE_EXCEL_WORKSHEET) {
    // A section's worksheet is always its first child.
    list.insert(parentAt + 1, std::move(self));
  } else {
    // At the end of the parent's subtree.
    auto at = parentAt + 1;
    while (at != list.end() && (*at)->m_nLevel > entry->m_pParent->m_nLevel) ++at;
    list.insert(at, std::move(self));
  }
}

}  // namespace

void KNBDirectoryEntry::InsertIntoDirectory(BOOL notify) {
  auto& list = m_pDocument->m_directory;
  std::unique_ptr<KNBDirectoryEntry> self(this);
  // A directory being read adds each entry under one of the last ones: when
  // the last entry lies in the parent's subtree, that subtree runs to the end
  // of the list and the entry goes there.
  const KNBDirectoryEntry* up = nullptr;
  if (m_pParent && !list.empty() && m_nType != NBE_WORKSHEET && m_nType != NBE_EXCEL_WORKSHEET) {
    up = list.back().get();
    while (up && up != m_pParent) up = up->m_pParent;
  }
  if (up)
    list.push_back(std::move(self));
  else
    InsertInPlace(std::move(self));
  NotifyInserted(notify);
}

void KNBDirectoryEntry::NotifyInserted(BOOL notify) {
  if (KNBBrowserLink* browser = m_pDocument->GetBrowser()) {
    if (notify) {
      browser->RebuildTree();
      if (KItem* current = m_pDocument->GetCurrentItem()) m_pDocument->SetCurrentItem(current, TRUE);
    } else {
      browser->AddEntryItem(this);
    }
  }
}

IStorage* KNBDirectoryEntry::OpenStorage() {
  IStorage* stg = nullptr;
  if (IsItem()) {
    stg = m_pDocument->GetOpenItemStorage(m_strName);
  } else if (IsNotebook()) {
    stg = m_pDocument->GetRootStorage();
    if (stg) stg->AddRef();
  }
  if (stg) return stg;
  IStorage* root = m_pDocument->GetRootStorage();
  std::u16string name = vennora::storage::Widen(m_strStorageName);
  HRESULT hr = root ? root->OpenStorage(name.c_str(), nullptr, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                        nullptr, 0, &stg)
                    : STG_E_FILENOTFOUND;
  if (FAILED(hr)) {
    m_bStorageValid = false;
    ReportOpenError();
    return nullptr;
  }
  return stg;
}

KNBDirectoryEntry* KNBDirectoryEntry::GetNextDescendant(KNBDirectoryEntry* after) const {
  const auto& list = m_pDocument->m_directory;
  const KNBDirectoryEntry* from = after ? after : this;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == from; });
  if (it == list.end() || ++it == list.end()) return nullptr;
  return (*it)->m_nLevel > m_nLevel ? it->get() : nullptr;
}

KNBVersionInfo* KNBDirectoryEntry::GetVersionInfo(BOOL load) {
  if (load) LoadInfo();
  return ItemVersion();
}

KNBSummaryInfo* KNBDirectoryEntry::GetSummaryInfo() {
  // A section has no summary and no sub-storage to read one from.
  if (!Summary()) return nullptr;
  if (!m_bSummaryLoaded) LoadInfo();
  return m_bSummaryLoaded ? m_pSummary.get() : nullptr;
}

void KNBDirectoryEntry::LoadInfo() {
  if (!m_bStorageValid || !Summary() || !ItemVersion()) return;
  StorageRef stg{OpenStorage()};
  if (!stg.p) return;
  try {
    m_pDocument->ReadStream(stg.p, KNotebookDoc::kVersionStream, nullptr, m_pItemVersion.get());
    m_pDocument->ReadStream(stg.p, KNotebookDoc::kSummaryStream, nullptr, m_pSummary.get());
    m_pDocument->ReadStream(stg.p, KNotebookDoc::kSummaryPropertySetStream, nullptr, m_pSummary.get());
    m_bSummaryLoaded = TRUE;
    m_bSummaryChanged = FALSE;
    m_bStorageValid = true;
  } catch (const CException&) {
    // The summary stays unloaded.
  }
}

BOOL KNBDirectoryEntry::WriteSummary() {
  if (!m_bStorageValid || !m_bSummaryChanged || !Summary()) return FALSE;
  StorageRef stg{OpenStorage()};
  if (!stg.p) return FALSE;
  // Marked first: a summary that cannot be written (a full disk) is written
  // with the notebook, which asks to be saved.
  m_pDocument->SetModifiedFlag();
  m_pDocument->WriteStream(stg.p, KNotebookDoc::kSummaryStream, nullptr, m_pSummary.get());
  m_bSummaryLoaded = TRUE;
  m_bSummaryChanged = FALSE;
  m_bStorageValid = true;
  return TRUE;
}

void KNBDirectoryEntry::WriteVersion(const KNBVersionInfo& version) {
  if (!m_bStorageValid) return;
  StorageRef stg{OpenStorage()};
  if (!stg.p) return;
  m_pDocument->WriteStream(stg.p, KNotebookDoc::kVersionStream, nullptr, &version);
}

const char* KNBDirectoryEntry::MessageKindWord(int type) {
  switch (type) {
    case NBE_WORKSHEET:
    case NBE_EXCEL_WORKSHEET: return "worksheet";
    case NBE_GRAPH_PAGE: return "graph";
    case NBE_SECTION: return "section";
    case NBE_OLD_REPORT:
    case NBE_REPORT: return "report";
    case NBE_CURVE_FIT: return "curve fit";
    case NBE_NOTEBOOK: return "notebook";
    case NBE_TRANSFORM: return "transform";
    case NBE_MACRO: return "macro";
    default: return "";
  }
}

void KNBDirectoryEntry::ReportOpenError() const {
  std::string text = std::string("Internal error.  The selected ") + MessageKindWord(m_nType) +
                     " can not be opened.  It may be corrupted.";
  MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK);
}

BOOL KNBDirectoryEntry::SaveOpenItem() {
  if (!IsItem()) return FALSE;
  KItem* item = m_pDocument->FindItem(m_strName);
  if (!item || (!item->IsModified() && !item->m_bNeverSaved)) return TRUE;
  item->SaveToStorage(nullptr, FALSE, TRUE);
  item->SaveCompleted(FALSE);
  item->m_bNeverSaved = FALSE;
  m_pDocument->SetModifiedFlag(TRUE);
  return TRUE;
}

void KNBDirectoryEntry::OpenAndFocusItem(WPARAM focus) {
  if (!m_bStorageValid) return;
  KItem* item = nullptr;
  if (m_pDocument->OpenEntry(this, &item, TRUE) != 1 || !item) return;
  if (CView* view = item->GetView(); view && view->GetSafeHwnd()) view->PostMessage(WM_SETFOCUS, focus);
}

BOOL KNBDirectoryEntry::CloseItem() {
  if (!IsItem()) return TRUE;
  // Closing may take this entry out of the directory (an item that fails to
  // save): nothing of it is read once the item has been asked.
  KNotebookDoc* doc = m_pDocument;
  const std::string name = m_strName;
  KItem* item = doc->FindItem(name);
  if (!item) return TRUE;
  try {
    return item->Close(TRUE) != 2;
  } catch (const CException&) {
    // The save failed: whether the item went depends on where it stopped.
    return doc->FindItem(name) == nullptr;
  }
}

KItem* KNBDirectoryEntry::PrintItem(BOOL withDialog) {
  if (!IsItem()) return nullptr;
  m_pDocument->OpenEntry(this, nullptr, FALSE);
  KItem* item = m_pDocument->FindItem(m_strName);
  if (!item) return nullptr;
  // Reports print through their own view class, which derives from
  // KItemView here as well.
  if (m_nType != NBE_MACRO)
    if (auto* view = dynamic_cast<KItemView*>(item->GetView())) view->PrintItem(withDialog);
  return item;
}

void KNBDirectoryEntry::PrintDescendants(BOOL withDialog) {
  for (KNBDirectoryEntry* e = GetNextDescendant(nullptr); e; e = GetNextDescendant(e))
    if (e->m_nType != NBE_CURVE_FIT) e->PrintItem(withDialog);
}
