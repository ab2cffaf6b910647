// Container and server documents over compound files.
//
// COleDocument keeps a list of document items (CDocItem) and, with the
// compound-file switch on (EnableCompoundFile), reads and writes its file as
// a compound file: opening opens the root storage read-write and transacted
// (when the file cannot be written, a root whose changes stay in memory and
// whose commit fails: m_bOpenedReadOnly) and calls LoadFromStorage;
// saving to the loaded file writes into the root storage (same as load),
// saving elsewhere creates a new compound file that becomes the root storage
// when the save remembers its target (m_bRemember) and is released after a
// copy. SaveToStorage writes, CommitItems tells the items how it went, and
// the root storage is committed last. Without the switch the document is a
// plain archive file, as CDocument's.
#pragma once

#include "platform/afx/afxwin.h"
#include "platform/storage/objidl.h"

class COleDocument : public CDocument {
  DECLARE_DYNAMIC(COleDocument)
 public:
  COleDocument() = default;
  ~COleDocument() override;

  void EnableCompoundFile(BOOL enable = TRUE) { m_bCompoundFile = enable; }
  virtual void AddItem(CDocItem* item);
  virtual void RemoveItem(CDocItem* item);
  POSITION GetStartPosition() const { return m_docItemList.GetHeadPosition(); }
  CDocItem* GetNextItem(POSITION& pos) const { return static_cast<CDocItem*>(m_docItemList.GetNext(pos)); }

  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR path) override;
  BOOL OnSaveDocument(LPCSTR path) override;
  void OnCloseDocument() override;
  // Reads the document from m_lpRootStg: the "Contents" stream through
  // Serialize unless overridden.
  virtual void LoadFromStorage();
  // Writes into m_lpRootStg: the "Contents" stream, then CommitItems(TRUE).
  virtual void SaveToStorage(CObject* object = nullptr);
  // After a save: success tells the items whether their storage is current.
  virtual void CommitItems(BOOL success) {}

  BOOL m_bCompoundFile = FALSE;
  IStorage* m_lpRootStg = nullptr;
  BOOL m_bSameAsLoad = TRUE;
  // The root was read from a file that may not be written.
  BOOL m_bOpenedReadOnly = FALSE;
  BOOL m_bRemember = TRUE;
  CPtrList m_docItemList;
};

class COleLinkingDoc : public COleDocument {
  DECLARE_DYNAMIC(COleLinkingDoc)
};

class COleServerItem;

class COleServerDoc : public COleLinkingDoc {
  DECLARE_DYNAMIC(COleServerDoc)
 public:
  BOOL IsEmbedded() const { return m_bEmbedded; }
  virtual COleServerItem* OnGetEmbeddedItem() { return nullptr; }
  // Saves into a container's storage (an embedded document).
  virtual void OnSaveEmbedding(IStorage* storage);
  void* m_pFactory = nullptr;  // the server factory the document is registered with
};
