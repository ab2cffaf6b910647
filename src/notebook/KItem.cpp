/*
 * Ties each open notebook item to its view, its directory entry and its sub-storage. KItem does
 * the shared work through virtual calls, while the two bases hold the storage reference and join
 * the document they are given. Entries are looked up by m_strName, so the name must match the
 * directory. A plain item's save runs from BeginSave to SaveCompleted, which settles whether a
 * newly created sub-storage replaces the current one. Closing an item deletes the object, so no
 * pointer to it may be used afterwards.
 */
#include "notebook/KItem.h"

#include <strings.h>

#include "notebook/KItemView.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "notebook/NotebookStrings.h"
#include "platform/core/afxexcept.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"
#include "recorder/CRecorder.h"

KItem::KItem(int minor1, int minor2) : m_itemVersion(9, 9, minor1, minor2) {}

KItem::~KItem() {
  // The view can outlive the item, so its back pointer is cleared, but only while it still names
  // this item: AttachView may have given the view to another.
  if (auto* view = dynamic_cast<KItemView*>(m_pView); view && view->m_pItem == this) view->m_pItem = nullptr;
}

HRESULT KItem::OpenStorageInto(IStorage*& slot) {
  // An open slot is kept as it is, so repeated calls neither reopen the storage nor leak a
  // reference.
  if (slot) return S_OK;
  KNotebookDoc* doc = GetDocument();
  slot = doc ? doc->OpenItemStorage(m_strName) : nullptr;
  return slot ? S_OK : E_FAIL;
}

void KItem::ReleaseSlot(IStorage*& slot) {
  if (slot) slot->Release();
  slot = nullptr;
}

// Called from the bases' destructors, where the CDocItem part is still whole; self and this are
// two parts of the same object. The document is fetched before RemoveItem, which detaches the item
// from it.
void KItem::LeaveDocument(CDocItem* self) {
  if (!self->m_pDocument) return;
  KNotebookDoc* doc = dynamic_cast<KNotebookDoc*>(self->m_pDocument);
  self->m_pDocument->RemoveItem(self);
  if (doc) doc->OnItemDestroyed(this);
}

BOOL KItem::Rename(const std::string& name) {
  SetName(name);
  if (m_pView)
    if (CFrameWnd* frame = m_pView->GetParentFrame()) frame->SetWindowText(name.c_str());
  SetModified(TRUE);
  return TRUE;
}

BOOL KItem::SetCaption(const std::string& caption) {
  SetName(caption);
  // Unlike Rename, this goes through the virtual GetViewWindow, so an item kind can name another
  // window whose frame gets the caption.
  if (CWnd* window = GetViewWindow())
    if (CFrameWnd* frame = window->GetParentFrame()) frame->SetWindowText(caption.c_str());
  SetModified(TRUE);
  return TRUE;
}

void KItem::CloseView() {
  if (!m_pView) return;
  CView* view = m_pView;
  // Cleared before the window goes, so that code running during its destruction finds no view and
  // a nested CloseView returns at once.
  m_pView = nullptr;
  if (auto* itemView = dynamic_cast<KItemView*>(view)) {
    itemView->CloseItemWindow();
    return;
  }
  if (CFrameWnd* frame = view->GetParentFrame()) frame->DestroyWindow();
}

void KItem::ShowFrame(int showCommand) {
  if (m_pView)
    if (CFrameWnd* frame = m_pView->GetParentFrame()) frame->ShowWindow(showCommand);
}

BOOL KItem::IsFrameIconic() const {
  if (!m_pView) return FALSE;
  CFrameWnd* frame = m_pView->GetParentFrame();
  return frame && frame->IsIconic();
}

void KItem::BringToTop() {
  if (!m_pView) return;
  CFrameWnd* frame = m_pView->GetParentFrame();
  if (!frame) return;
  if (frame->IsIconic()) frame->ShowWindow(SW_SHOWNORMAL);
  // Raised and made the active window, minimised before or not.
  SetWindowPos(frame->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void KItem::MakeCurrent() {
  if (KNotebookDoc* doc = GetDocument(); doc && doc->IsShown()) doc->SetCurrentItem(this, TRUE);
}

void KItem::UpdateDirectoryModified() {
  KNotebookDoc* doc = GetDocument();
  if (!doc || !IsModified()) return;
  KNBDirectoryEntry* entry = doc->FindEntry(m_strName);
  // An entry already flagged ends the work here, so the caption and the document are touched only
  // on the first change.
  if (!entry || (entry->m_wFlags & NBF_MODIFIED)) return;
  doc->SetEntryModified(entry, TRUE, TRUE);
  RefreshCaptionMark(entry);
  doc->SetModifiedFlag(TRUE);
}

void KItem::RefreshCaptionMark(KNBDirectoryEntry* entry) {
  if (!entry) {
    KNotebookDoc* doc = GetDocument();
    entry = doc ? doc->FindEntry(m_strName) : nullptr;
    if (!entry) return;
  }
  CFrameWnd* frame = m_pView ? m_pView->GetParentFrame() : nullptr;
  if (!frame) return;
  CString caption;
  frame->GetWindowText(caption);
  std::string text = caption.GetString();
  // The mark is one trailing asterisk: "Graph1" becomes "Graph1*" when the entry is modified and
  // loses it again when the flag is cleared. Testing for it first keeps repeated calls from adding
  // a second.
  bool marked = !text.empty() && text.back() == '*';
  if ((entry->m_wFlags & NBF_MODIFIED) && !marked) frame->SetWindowText((text + "*").c_str());
  if (!(entry->m_wFlags & NBF_MODIFIED) && marked) frame->SetWindowText(text.substr(0, text.size() - 1).c_str());
}

int KItem::Close(BOOL save) {
  if (save) SaveIfModified();
  CloseView();
  // Deletes this object, so nothing after it may touch a member.
  DeleteItem();
  platform::ReleaseFreedMemoryWhenIdle();
  return 6;
}

void KItem::SaveWithVersion(IStorage* target, BOOL remember, BOOL sameStorage) {
  m_bSavingWithVersion = TRUE;
  const KNBVersionInfo own = m_itemVersion;
  KNBVersionInfo save = own;
  // GetSaveVersion works on a copy and may answer null, which keeps the item's own version.
  // Otherwise m_itemVersion holds the save version only while SaveToStorage runs, and is put back
  // on success and on an exception alike.
  if (const KNBVersionInfo* v = GetSaveVersion(&save)) m_itemVersion = *v;
  try {
    SaveToStorage(target, remember, sameStorage);
  } catch (...) {
    m_itemVersion = own;
    m_bSavingWithVersion = FALSE;
    throw;
  }
  m_itemVersion = own;
  m_bSavingWithVersion = FALSE;
}

void KItem::SaveIfModified() {
  KNotebookDoc* doc = GetDocument();
  BOOL modified = IsModified();
  // Set before the write, so the notebook stays marked as modified even when saving the item
  // throws.
  if (doc && modified) doc->SetModifiedFlag(TRUE);
  // An item never written is saved even without changes, so that its sub-storage gets contents.
  if (!modified && !m_bNeverSaved) return;
  SaveToStorage(nullptr, FALSE, TRUE);
  SaveCompleted(FALSE);
  // Reached only when the save did not throw; after a failure the item still counts as never saved
  // and the next call tries again.
  m_bNeverSaved = FALSE;
}

BOOL KItem::LoadFromStorage() {
  KNotebookDoc* doc = GetDocument();
  IStorage* storage = GetStorage();
  if (!doc || !storage) return FALSE;
  KNBVersionInfo stored(0, 0, 0, 0);
  try {
    doc->ReadStream(storage, KNotebookDoc::kVersionStream, nullptr, &stored);
  } catch (const CException&) {
    AfxMessageBox(NotebookString(IDS_ITEM_VERSION_UNREADABLE).c_str(), MB_OK);
    return FALSE;
  }
  // Only minor1 decides: an item at 3 refuses a stored 4 but accepts a stored 3 whatever its
  // minor2 is.
  if (stored.minor1 > m_itemVersion.minor1) {
    AfxMessageBox(NotebookString(IDS_NEWER_ITEM).c_str(), MB_OK);
    return FALSE;
  }
  m_storedVersion = stored;
  return TRUE;
}

BOOL KItem::LoadNeverWritten() {
  m_bNeverSaved = TRUE;
  return TRUE;
}

CView* KItem::AttachView(CView* view) {
  if (auto* itemView = dynamic_cast<KItemView*>(view)) itemView->m_pItem = this;
  m_pView = view;
  return view;
}

void KItem::MakeDefaultName(const char* given, std::string& out) {
  // A given name is taken unchecked, even if it is in use; only numbered names are tested against
  // the notebook.
  if (given) {
    out = given;
    return;
  }
  CString kind;
  if (CDocTemplate* t = GetDocTemplate()) t->GetDocString(kind, CDocTemplate::docName);
  MakeNumberedName(kind.GetString(), out);
}

void KItem::MakeNumberedName(const std::string& base, std::string& out) {
  KNotebookDoc* doc = GetDocument();
  if (!doc) {
    out = base + std::to_string(TakeNameNumber());
    return;
  }
  // Counting starts at 1, so gaps are filled first. With the counter at 2 and "Data1" in use, i =
  // 2 takes the counter's number and "Data2" is returned if it is free.
  for (int i = 1;; ++i) {
    if (i == GetNameNumber()) TakeNameNumber();
    out = base + std::to_string(i);
    if (!doc->IsNameInUse(out)) return;
  }
}

BOOL KItem::CanInsertFile(const char* path) {
  std::string p = path ? path : "";
  size_t dot = p.rfind('.');
  bool productFile = dot != std::string::npos && strcasecmp(p.c_str() + dot, ".RQV") == 0;
  KNotebookDoc* doc = GetDocument();
  if (productFile || (doc && doc->IsNotebookFile(p.c_str()))) {
    AfxMessageBox(NotebookString(IDS_NO_NOTEBOOK_INSERT).c_str(), MB_OK);
    return FALSE;
  }
  return TRUE;
}

CFrameWnd* KItem::OpenFrame(BOOL makeVisible) {
  KNotebookDoc* doc = GetDocument();
  CDocTemplate* t = GetDocTemplate();
  if (!doc || !t) return nullptr;
  CFrameWnd* frame = t->CreateNewFrame(doc, nullptr);
  if (!frame) return nullptr;
  // The initial update comes before GetActiveView because it can be what makes a view active. The
  // view's own initial update therefore runs before AttachView has linked it to this item.
  t->InitialUpdateFrame(frame, doc, makeVisible);
  AttachView(frame->GetActiveView());
  return frame;
}

// ---------------------------------------------------------------------------
// The plain item

KPlainDocItem::KPlainDocItem(KNotebookDoc* document, int minor1, int minor2) : KItem(minor1, minor2) {
  if (document) document->AddItem(this);
}

KPlainDocItem::~KPlainDocItem() {
  ReleaseSlot(m_lpNewStorage);
  ReleaseSlot(m_lpStorage);
  LeaveDocument(this);
}

KNotebookDoc* KPlainDocItem::GetDocument() const { return dynamic_cast<KNotebookDoc*>(m_pDocument); }

void KPlainDocItem::AdoptStorage(IStorage* storage) {
  // The new reference is taken before the old one is released, so adopting the storage already
  // held cannot destroy it.
  if (storage) storage->AddRef();
  if (m_lpStorage) m_lpStorage->Release();
  m_lpStorage = storage;
}

HRESULT KPlainDocItem::OpenStorage() { return OpenStorageInto(m_lpStorage); }

void KPlainDocItem::ReleaseStorage() { ReleaseSlot(m_lpStorage); }

IStorage* KPlainDocItem::BeginSave(IStorage* target, BOOL sameStorage) {
  m_bSavePending = TRUE;
  // A null target also means the current sub-storage; SaveIfModified saves this way. The returned
  // pointer is borrowed: the item keeps the reference, and the caller must not release it.
  if (sameStorage || !target) {
    if (!m_lpStorage && FAILED(OpenStorage())) AfxThrowOleException(STG_E_FILENOTFOUND);
    return m_lpStorage;
  }
  KNotebookDoc* doc = GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(m_strName) : nullptr;
  // Without a directory entry the name is built from the item's: "Data1" gives "Data1KNB".
  std::u16string name = vennora::storage::Widen(entry ? entry->m_strStorageName : m_strName + "KNB");
  IStorage* created = nullptr;
  HRESULT hr = target->CreateStorage(name.c_str(), STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                     0, 0, &created);
  if (FAILED(hr)) AfxThrowOleException(hr);
  // A new sub-storage left from an earlier save that was never completed is dropped here.
  if (m_lpNewStorage) m_lpNewStorage->Release();
  m_lpNewStorage = created;
  return created;
}

void KPlainDocItem::SaveCompleted(BOOL remember) {
  if (!m_bSavePending) return;
  // Without remember the new sub-storage was only a copy, so it is released and the item stays on
  // its current one. With remember it becomes the current one below, its reference moving over
  // without an AddRef.
  if (m_lpNewStorage && !remember) {
    m_lpNewStorage->Release();
    m_lpNewStorage = nullptr;
  }
  if (m_lpNewStorage) {
    if (m_lpStorage) m_lpStorage->Release();
    m_lpStorage = m_lpNewStorage;
    m_lpNewStorage = nullptr;
  }
  m_bSavePending = FALSE;
}

void KPlainDocItem::DeleteWithStorage() {
  // The item gives up its own reference before the element is destroyed in the root storage.
  ReleaseStorage();
  if (KNotebookDoc* doc = GetDocument(); doc && doc->m_lpRootStg) {
    std::u16string name = vennora::storage::Widen(m_strName);
    doc->m_lpRootStg->DestroyElement(name.c_str());
  }
  delete this;
}

// ---------------------------------------------------------------------------
// The embedded item

KOleClientItem::KOleClientItem(KNotebookDoc* document, int minor1, int minor2) : KItem(minor1, minor2) {
  if (document) document->AddItem(this);
}

KOleClientItem::~KOleClientItem() {
  ReleaseSlot(m_lpStorage);
  LeaveDocument(this);
}

KNotebookDoc* KOleClientItem::GetDocument() const { return dynamic_cast<KNotebookDoc*>(m_pDocument); }

void KOleClientItem::SaveCompleted(BOOL remember) {
  // The embedded object's changes are in its storage once it is committed.
  if (remember) m_bObjectModified = FALSE;
}

HRESULT KOleClientItem::OpenStorage() { return OpenStorageInto(m_lpStorage); }

void KOleClientItem::ReleaseStorage() { ReleaseSlot(m_lpStorage); }

void KOleClientItem::CloseView() { KItem::CloseView(); }

void KOleClientItem::GetNewItemStorage() {
  KNotebookDoc* doc = GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(m_strName) : nullptr;
  // An item without entry has nowhere to be stored: refused as a missing name.
  if (!entry || !doc->m_lpRootStg) AfxThrowOleException(STG_E_FILENOTFOUND);
  std::u16string name = vennora::storage::Widen(entry->m_strStorageName);
  IStorage* created = nullptr;
  HRESULT hr = doc->m_lpRootStg->CreateStorage(
      name.c_str(), STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &created);
  if (FAILED(hr)) AfxThrowOleException(hr);
  // The old storage is released only after the new one exists, so a failed creation leaves the
  // item with the storage it had.
  ReleaseStorage();
  m_lpStorage = created;
}

CRecorder* RecorderIfCurrent(const KItem* item) {
  CRecorder* recorder = GetActiveRecorder();
  if (!recorder || !recorder->IsRecordingActive() || !item) return nullptr;
  const KNotebookDoc* doc = item->GetDocument();
  if (!doc || doc->GetCurrentItem() != item) return nullptr;
  // The recording plays back into the active notebook: the current item of
  // another notebook is not what it would reach.
  const KNotebookDoc* active = GetNotebookHost()->GetActiveDocument();
  // When the host knows no active notebook, being the current item of its own notebook is enough.
  return !active || active == doc ? recorder : nullptr;
}
