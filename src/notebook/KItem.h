// The interface every open item of a notebook implements, and the two item
// bases that hold its sub-storage: KPlainDocItem, an item the program reads
// and writes itself, and KOleClientItem, an item held as an embedding.
//
// The document creates items by entry type (KNotebookDoc::CreateItem), opens
// their sub-storage, calls LoadFromStorage and saves them through
// SaveWithVersion, then SaveCompleted once the whole notebook is written.
#pragma once

#include <string>

#include "notebook/KNBVersionInfo.h"
#include "platform/afx/afxole.h"

class KNotebookDoc;
class KNBDirectoryEntry;

class KItem {
 public:
  KItem(int minor1, int minor2);
  KItem(const KItem&) = delete;
  KItem& operator=(const KItem&) = delete;
  virtual ~KItem();

  virtual const std::string& GetName() const { return m_strName; }
  virtual BOOL Rename(const std::string& name);
  virtual BOOL SetCaption(const std::string& caption);
  virtual CView* GetView() const { return m_pView; }
  virtual CWnd* GetViewWindow() const { return m_pView; }
  virtual void CloseView();
  virtual void ShowFrame(int showCommand);
  virtual BOOL IsFrameIconic() const;
  virtual void BringToTop();
  virtual void MakeCurrent();
  virtual void UpdateDirectoryModified();
  virtual void RefreshCaptionMark(KNBDirectoryEntry* entry);
  virtual IStorage* GetStorage() = 0;
  virtual void SaveCompleted(BOOL remember) = 0;
  // 6 when the item is closed (and deleted); 2 when an item refuses.
  virtual int Close(BOOL save);
  // Writes the item's sub-storage: into the current one with sameStorage,
  // otherwise as a new sub-storage of `target`.
  virtual void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) = 0;
  virtual void SaveWithVersion(IStorage* target, BOOL remember, BOOL sameStorage);
  virtual KNBVersionInfo* GetSaveVersion(KNBVersionInfo* out) = 0;
  virtual HRESULT OpenStorage() = 0;
  virtual void ReleaseStorage() = 0;
  virtual BOOL IsModified() = 0;
  virtual void SaveIfModified();
  virtual void OnImport() {}
  virtual void OnExport() {}
  // The item-version check; item kinds call it before reading their contents.
  virtual BOOL LoadFromStorage();
  // Called instead of LoadFromStorage when the item's sub-storage holds
  // nothing (the item was closed before it was ever written): the item sets
  // itself up as a new item of its kind and stays to be written. FALSE
  // refuses the open.
  virtual BOOL LoadNeverWritten();
  virtual CDocTemplate* GetDocTemplate() = 0;
  virtual KNotebookDoc* GetDocument() const = 0;
  virtual void RegisterAsCurrent(KItem*& worksheet, KItem*& excel, KItem*& page) {}
  virtual void UnregisterAsCurrent(KItem*& worksheet, KItem*& excel, KItem*& page) {}
  virtual void GetDataItem(KItem*& worksheet, KItem*& excel) {}
  virtual void AttachPage(KItem* page) {}
  virtual void DetachPage(KItem* page) {}
  // Connects a graph page's data to this item's data (the page just read or
  // made).
  virtual void LinkPageData(KItem* page) {}
  // A page plotting this item's data tells it that the page engine is
  // adding columns to the page's data (code 3649) or has added them (3650),
  // so that a data item may copy them into its own data. Answers 0.
  virtual LRESULT OnPageDataNotify(HWND pageWindow, UINT unused, UINT code, LPARAM unused2, LPARAM unused3) {
    return 0;
  }
  virtual int TakeNameNumber() = 0;
  virtual int GetNameNumber() = 0;
  virtual CView* AttachView(CView* view);
  virtual void MakeDefaultName(const char* given, std::string& out);
  virtual void SetModified(BOOL modified) = 0;
  virtual BOOL CanInsertFile(const char* path);
  virtual BOOL IsBusyPrinting() { return FALSE; }
  virtual UINT GetBusyMessage() { return 0; }
  virtual void SetName(const std::string& name) { m_strName = name; }
  virtual CFrameWnd* OpenFrame(BOOL makeVisible);
  virtual CFrameWnd* OpenNewFrame(BOOL makeVisible) { return OpenFrame(makeVisible); }

  const KNBVersionInfo& GetVersion() const { return m_itemVersion; }
  void SetVersion(const KNBVersionInfo& version) { m_itemVersion = version; }

  BOOL m_bSavingWithVersion = FALSE;
  KNBVersionInfo m_itemVersion;
  KNBVersionInfo m_storedVersion{0, 0, 0, 0};
  std::string m_strName;
  CView* m_pView = nullptr;  // not owned
  BOOL m_bNeverSaved = TRUE;

 protected:
  // The first name of base followed by 1, 2, ... not in use in the notebook
  // (the kind's counter moves past a number taken); without a notebook the
  // counter's next number.
  void MakeNumberedName(const std::string& base, std::string& out);
  // Deletes the item object (the bases know what it is).
  virtual void DeleteItem() = 0;
  // The item's sub-storage opened into `slot` unless it is open already.
  HRESULT OpenStorageInto(IStorage*& slot);
  static void ReleaseSlot(IStorage*& slot);
  // Takes the item out of its document's list and tells the document.
  void LeaveDocument(CDocItem* self);
};

// An item the program reads and writes itself.
class KPlainDocItem : public CDocItem, public KItem {
 public:
  KPlainDocItem(KNotebookDoc* document, int minor1, int minor2);
  ~KPlainDocItem() override;

  IStorage* GetStorage() override { return m_lpStorage; }
  void SaveCompleted(BOOL remember) override;
  HRESULT OpenStorage() override;
  void ReleaseStorage() override;
  KNotebookDoc* GetDocument() const override;
  virtual void DeleteWithStorage();
  // Makes `storage` (with a reference taken) the current sub-storage.
  void AdoptStorage(IStorage* storage);
  // The sub-storage a save writes into: the current one with sameStorage,
  // otherwise a new one of `target` named by the entry's storage name, kept
  // until SaveCompleted. Throws COleException.
  IStorage* BeginSave(IStorage* target, BOOL sameStorage);

  IStorage* m_lpStorage = nullptr;
  IStorage* m_lpNewStorage = nullptr;
  BOOL m_bSavePending = FALSE;

 protected:
  void DeleteItem() override { delete this; }
};

// An item held as an embedding: its storage is the client item's storage.
class KOleClientItem : public CDocItem, public KItem {
 public:
  KOleClientItem(KNotebookDoc* document, int minor1, int minor2);
  ~KOleClientItem() override;

  IStorage* GetStorage() override { return m_lpStorage; }
  void SaveCompleted(BOOL remember) override;
  HRESULT OpenStorage() override;
  void ReleaseStorage() override;
  BOOL IsModified() override { return m_bObjectModified; }
  KNotebookDoc* GetDocument() const override;
  void CloseView() override;
  // Creates the item's sub-storage in the document's root under its entry's
  // storage name; throws COleException on failure.
  virtual void GetNewItemStorage();
  // The container's names the embedded object shows (the application's
  // name and the notebook's title), set when the notebook's path changes.
  virtual void SetHostNames(const std::string& application, const std::string& object) {
    m_strHostApplication = application;
    m_strHostObject = object;
  }

  IStorage* m_lpStorage = nullptr;  // the client item's storage
  std::string m_strHostApplication;
  std::string m_strHostObject;
  BOOL m_bObjectModified = FALSE;   // the embedded object's own changes

 protected:
  void DeleteItem() override { delete this; }
};

class CRecorder;

// The active recorder while it records, when the item is its notebook's
// current item and that notebook is the active one (when the host knows
// one); else null. A recording plays back into the active notebook's current
// item, so what is done to another item (through automation) is not recorded.
CRecorder* RecorderIfCurrent(const KItem* item);
