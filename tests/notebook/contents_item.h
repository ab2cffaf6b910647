// An item kind of the tests' and benchmarks' own: a plain item that keeps a text in its
// KNBContents stream, written with the item version its kind has for the
// notebook's format.
#pragma once

#include <string>

#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/afxexcept.h"
#include "platform/storage/afxfile.h"

namespace notebook_test {

class ContentsItem : public KPlainDocItem {
 public:
  ContentsItem(KNotebookDoc* doc, int kind, int minor1, int minor2)
      : KPlainDocItem(doc, minor1, minor2), m_nKind(kind) {}
  void SaveToStorage(IStorage* target, BOOL, BOOL sameStorage) override {
    IStorage* stg = BeginSave(target, sameStorage);
    GetDocument()->WriteStream(stg, KNotebookDoc::kVersionStream, nullptr, &m_itemVersion);
    COleStreamFile file;
    if (!file.CreateStream(stg, "KNBContents")) AfxThrowOleException(STG_E_CANTSAVE);
    file.Write(text.data(), static_cast<UINT>(text.size()));
    file.Close();
    stg->Commit(STGC_DEFAULT);
    m_bNeverSaved = FALSE;
    modified = FALSE;
  }
  KNBVersionInfo* GetSaveVersion(KNBVersionInfo* out) override {
    *out = KNotebookDoc::ItemSaveVersion(m_nKind, GetDocument()->m_version);
    return out;
  }
  BOOL IsModified() override { return modified; }
  void SetModified(BOOL m) override { modified = m; }
  CDocTemplate* GetDocTemplate() override { return nullptr; }
  int TakeNameNumber() override { return GetDocument()->m_nameCounters[m_nKind]++; }
  int GetNameNumber() override { return GetDocument()->m_nameCounters[m_nKind]; }
  BOOL LoadFromStorage() override {
    if (!KItem::LoadFromStorage()) return FALSE;
    COleStreamFile file;
    if (!file.OpenStream(GetStorage(), "KNBContents")) return FALSE;
    text.resize(static_cast<size_t>(file.GetLength()));
    file.Read(text.data(), static_cast<UINT>(text.size()));
    return TRUE;
  }

  std::string text;
  BOOL modified = FALSE;

 protected:
  int m_nKind;
};

// Names a new item, gives it an entry of `kind` under `section` (storage name:
// the name and "KNB") and a new sub-storage of that name.
inline void AddItemEntry(KNotebookDoc* doc, KPlainDocItem* item, int kind, const std::string& name,
                         KNBDirectoryEntry* section) {
  item->SetName(name);
  KNBDirectoryEntry* entry = doc->NewEntry(kind, name, doc, section);
  entry->m_strStorageName = name + "KNB";
  entry->InsertIntoDirectory(FALSE);
  IStorage* stg = doc->CreateItemStorage(entry->m_strStorageName);
  item->AdoptStorage(stg);
  if (stg) stg->Release();
}

}  // namespace notebook_test
