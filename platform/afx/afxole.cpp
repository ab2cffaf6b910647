// Container and server documents over compound files.
#include "platform/afx/afxole.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/unicode.h"
#include "platform/core/winbase.h"
#include "platform/storage/afxfile.h"

IMPLEMENT_DYNAMIC(COleDocument, CDocument)
IMPLEMENT_DYNAMIC(COleLinkingDoc, COleDocument)
IMPLEMENT_DYNAMIC(COleServerDoc, COleLinkingDoc)

namespace {
void Release(IStorage*& s) {
  if (s) s->Release();
  s = nullptr;
}
}  // namespace

COleDocument::~COleDocument() {
  while (!m_docItemList.IsEmpty()) {
    auto* item = static_cast<CDocItem*>(m_docItemList.RemoveHead());
    item->m_pDocument = nullptr;
    delete item;
  }
  Release(m_lpRootStg);
}

void COleDocument::AddItem(CDocItem* item) {
  m_docItemList.AddTail(item);
  item->m_pDocument = this;
}

void COleDocument::RemoveItem(CDocItem* item) {
  if (POSITION p = m_docItemList.Find(item)) m_docItemList.RemoveAt(p);
  item->m_pDocument = nullptr;
}

BOOL COleDocument::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  if (!m_bCompoundFile) return TRUE;
  // A new document keeps its storage in a scratch compound file until saved.
  Release(m_lpRootStg);
  m_bOpenedReadOnly = FALSE;
  HRESULT hr = StgCreateDocfile(nullptr, STGM_READWRITE | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_CREATE |
                                             STGM_DELETEONRELEASE, 0, &m_lpRootStg);
  return SUCCEEDED(hr);
}

BOOL COleDocument::OnOpenDocument(LPCSTR path) {
  if (!m_bCompoundFile) return CDocument::OnOpenDocument(path);
  std::u16string wide = platform::Utf8ToUtf16(path ? path : "");
  IStorage* root = nullptr;
  HRESULT hr = StgOpenStorage(reinterpret_cast<LPCOLESTR>(wide.c_str()), nullptr,
                              STGM_READWRITE | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root);
  // A file that may not be written is read all the same; the document may
  // change in memory but cannot be saved over it.
  const bool readOnly = FAILED(hr);
  if (readOnly) hr = vennora::storage::OpenStorageUnsaved(reinterpret_cast<LPCOLESTR>(wide.c_str()), &root);
  if (FAILED(hr)) {
    COleException e(hr);
    ReportSaveLoadException(path, &e, FALSE, 0);
    return FALSE;
  }
  Release(m_lpRootStg);
  m_lpRootStg = root;
  m_bOpenedReadOnly = readOnly;
  DeleteContents();
  SetModifiedFlag(TRUE);
  try {
    LoadFromStorage();
  } catch (const CException& e) {
    DeleteContents();
    Release(m_lpRootStg);
    ReportSaveLoadException(path, &e, FALSE, 0);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL COleDocument::OnSaveDocument(LPCSTR path) {
  if (!m_bCompoundFile) return CDocument::OnSaveDocument(path);
  // The file the document was loaded from under any spelling (a link to it,
  // a path through "./") is that file; names differing only in case name two
  // files here.
  std::error_code error;
  m_bSameAsLoad = m_lpRootStg && path &&
                  (strcmp(path, m_strPathName) == 0 || std::filesystem::equivalent(path, m_strPathName.GetString(), error));
  IStorage* previous = m_lpRootStg;
  IStorage* target = m_lpRootStg;
  // The new file's transacted root puts a file under the name only at its
  // commit, which writes it beside and renames it into place. A save that
  // fails before or at the commit leaves whatever the name held as it was
  // (a file that was there, or one another program put there meanwhile)
  // and nothing of its own: there is nothing to take away afterwards.
  if (!m_bSameAsLoad) {
    std::u16string wide = platform::Utf8ToUtf16(path ? path : "");
    target = nullptr;
    HRESULT hr = StgCreateDocfile(reinterpret_cast<LPCOLESTR>(wide.c_str()),
                                  STGM_READWRITE | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &target);
    if (FAILED(hr)) {
      COleException e(hr);
      ReportSaveLoadException(path, &e, TRUE, 0);
      return FALSE;
    }
  }
  m_lpRootStg = target;
  auto dropNewFile = [&] {
    if (m_bSameAsLoad) return;
    m_lpRootStg = previous;  // the loaded storage stays the document's
    target->Release();
  };
  try {
    SaveToStorage();
    HRESULT hr = m_lpRootStg->Commit(STGC_ONLYIFCURRENT);
    if (FAILED(hr)) AfxThrowOleException(hr);
  } catch (const CException& e) {
    dropNewFile();
    CommitItems(FALSE);
    ReportSaveLoadException(path, &e, TRUE, 0);
    return FALSE;
  } catch (...) {
    // What is not reported here (running out of memory among it) goes on to
    // the caller, the document and its items back on their own storages all
    // the same.
    dropNewFile();
    CommitItems(FALSE);
    throw;
  }
  if (!m_bSameAsLoad) {
    if (m_bRemember) {
      if (previous) previous->Release();
      m_bOpenedReadOnly = FALSE;
    } else {
      m_lpRootStg = previous;  // a copy: the document stays with its storage
      target->Release();
    }
  }
  if (m_bRemember) SetModifiedFlag(FALSE);
  return TRUE;
}

void COleDocument::OnCloseDocument() {
  // The items go before the document (which may delete itself).
  while (!m_docItemList.IsEmpty()) {
    auto* item = static_cast<CDocItem*>(m_docItemList.RemoveHead());
    item->m_pDocument = nullptr;
    delete item;
  }
  CDocument::OnCloseDocument();
}

void COleDocument::LoadFromStorage() {
  COleStreamFile file;
  CFileException fe;
  if (!file.OpenStream(m_lpRootStg, "Contents", CFile::modeRead | CFile::shareExclusive, &fe)) throw fe;
  CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
  ar.m_pDocument = this;
  Serialize(ar);
  ar.Close();
}

void COleDocument::SaveToStorage(CObject* object) {
  COleStreamFile file;
  CFileException fe;
  if (!file.CreateStream(m_lpRootStg, "Contents", CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate, &fe))
    throw fe;
  {
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    if (object) {
      object->Serialize(ar);
    } else {
      Serialize(ar);
    }
    ar.Close();
  }
  CommitItems(TRUE);
}

void COleServerDoc::OnSaveEmbedding(IStorage* storage) {
  IStorage* saved = m_lpRootStg;
  m_lpRootStg = storage;
  try {
    SaveToStorage();
  } catch (...) {
    m_lpRootStg = saved;
    throw;
  }
  m_lpRootStg = saved;
  SetModifiedFlag(FALSE);
}
