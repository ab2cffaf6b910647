// The notebook in a container's storage (IPersistStorage), and the
// application held by every notebook alive.
#include "notebook/KItem.h"
#include "notebook/KNBUndoInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/afxexcept.h"

namespace {

int g_appLocks = 0;

// The result a failed call gives: an OLE failure's own code, else E_FAIL.
HRESULT ResultOf(const CException& e) {
  if (const auto* ole = dynamic_cast<const COleException*>(&e)) return ole->m_sc;
  return E_FAIL;
}

}  // namespace

int KNotebookDoc::GetAppLockCount() { return g_appLocks; }

void KNotebookDoc::LockApp() { ++g_appLocks; }

void KNotebookDoc::UnlockApp() {
  if (g_appLocks > 0 && --g_appLocks == 0) GetNotebookHost()->OnAppUnlocked();
}

HRESULT KNotebookDoc::XKPersistStorage::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IPersistStorage) {
    *ppv = static_cast<IPersistStorage*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT KNotebookDoc::XKPersistStorage::GetClassID(CLSID* pClassID) {
  if (!pClassID) return E_POINTER;
  *pClassID = m_pThis->m_classId;
  return S_OK;
}

HRESULT KNotebookDoc::XKPersistStorage::IsDirty() { return m_pThis->IsModified() ? S_OK : S_FALSE; }

HRESULT KNotebookDoc::XKPersistStorage::InitNew(IStorage* pStg) {
  if (!pStg) return E_INVALIDARG;
  m_pThis->DeleteContents();
  m_pThis->ApplyCurrentFormat();
  m_pThis->SetRootStorage(pStg);
  m_pThis->m_bEmbedded = TRUE;
  m_pThis->SetModifiedFlag(FALSE);
  return S_OK;
}

HRESULT KNotebookDoc::XKPersistStorage::Load(IStorage* pStg) {
  if (!pStg) return E_INVALIDARG;
  KNotebookDoc* doc = m_pThis;
  doc->SetRootStorage(pStg);
  doc->DeleteContents();
  HRESULT hr = S_OK;
  try {
    if (!doc->IsNotebookFile(nullptr)) AfxThrowOleException(STG_E_FILEALREADYEXISTS);
    doc->LoadFromStorage();
  } catch (const CException& e) {
    hr = ResultOf(e);
  }
  if (FAILED(hr)) {
    doc->m_bErrorShown = FALSE;
    doc->DeleteContents();
    doc->SetRootStorage(nullptr);
    return hr;
  }
  doc->m_bEmbedded = TRUE;
  doc->SetModifiedFlag(FALSE);
  return S_OK;
}

HRESULT KNotebookDoc::XKPersistStorage::Save(IStorage* pStgSave, BOOL) {
  if (!pStgSave) return E_INVALIDARG;
  try {
    m_pThis->OnSaveEmbedding(pStgSave);
  } catch (const CException& e) {
    return ResultOf(e);
  }
  return S_OK;
}

HRESULT KNotebookDoc::XKPersistStorage::SaveCompleted(IStorage* pStgNew) {
  KNotebookDoc* doc = m_pThis;
  // Without a storage given the document goes on with its own; after
  // HandsOffStorage it has none to go on with.
  if (!pStgNew && !doc->m_lpRootStg) return E_UNEXPECTED;
  const bool moved = pStgNew && pStgNew != doc->m_lpRootStg;
  if (pStgNew) doc->SetRootStorage(pStgNew);
  // The storage saved into holds no item deleted in the notebook window:
  // going on in it, the deletion is final.
  if (moved && doc->m_pUndoInfo && doc->m_pUndoInfo->GetAction() == KNBUndoInfo::kClear) doc->m_pUndoInfo->Clear();
  const std::vector<KItem*> items = doc->GetItems();
  for (KItem* item : items)
    if (dynamic_cast<KPlainDocItem*>(item)) item->SaveCompleted(pStgNew != nullptr);
  // Every item's sub-storage from the storage the document now keeps.
  HRESULT result = S_OK;
  for (KItem* item : items) {
    if (moved) item->ReleaseStorage();
    HRESULT hr = item->OpenStorage();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

HRESULT KNotebookDoc::XKPersistStorage::HandsOffStorage() {
  KNotebookDoc* doc = m_pThis;
  doc->SetRootStorage(nullptr);
  for (KItem* item : doc->GetItems()) item->ReleaseStorage();
  return S_OK;
}
