// The notebook document as far as its file format goes: the format version,
// the name counters, the directory of entries, the root storage and the
// format identity (class id, clipboard format, user-type name), with the
// reader and writer of the root streams; and the document the notebook's
// windows work through: new, open and close, the open items, the password
// check and every way a notebook is saved.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBFormatVersion.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNBVersionInfo.h"
#include "platform/afx/afxole.h"
#include "platform/core/windef.h"
#include "platform/storage/objidl.h"
#include "platform/storage/persiststg.h"

class CArchive;
class KItem;
class KNBUndoInfo;
class KNBBrowserLink;

// Commands of the document besides the class library's own.
constexpr UINT kFileSaveCopyAsCommand = 57611;
constexpr UINT kFileSendCommand = 57612;
constexpr UINT kSummaryInfoCommand = 35016;

// True when the path's file name is the equation library's ("Application"/
// "EquationLibraryTemplateFile", default STANDARD.KFL), in any case.
BOOL IsEquationLibraryPath(const char* path);

class KNotebookDoc : public COleServerDoc {
  DECLARE_MESSAGE_MAP()

 public:
  // Stream codes of ReadStream and WriteStream.
  enum StreamCode : int {
    kVersionStream = 1,
    kDirectoryStream = 2,
    kSummaryStream = 3,
    kContentsStream = 4,
    kNotebookInfoStream = 6,
    kSummaryPropertySetStream = 7,
  };
  static constexpr int kCounterCount = 11;
  static constexpr int kCurrentFormatRow = 5;
  static constexpr int kMaxLevel = 4;
  static constexpr const char* kCurrentClipboardFormatName = "Korrin Notebook Format.6";

  // A new document holds one root entry, "Notebook" (string 10015), of type 7
  // and the current version 9.9.12.14; all counters are 1.
  KNotebookDoc();
  KNotebookDoc(const KNotebookDoc&) = delete;
  KNotebookDoc& operator=(const KNotebookDoc&) = delete;
  ~KNotebookDoc() override;

  // Reads a root or item stream into `object` (a KNBVersionInfo for code 1, a
  // KNBSummaryInfo for codes 3 and 7, nothing for the others). A missing
  // stream is not an error; other failures throw CFileException or the
  // reader's CArchiveException.
  void ReadStream(IStorage* storage, int code, const char* name, KNBVersionInfo* version);
  void ReadStream(IStorage* storage, int code, const char* name, KNBSummaryInfo* summary);
  void ReadStream(IStorage* storage, int code, const char* name = nullptr);
  // Writes a stream under its prefixed name (or `name`) and commits the
  // storage only if current; throws CFileException or COleException.
  void WriteStream(IStorage* storage, int code, const char* name, const KNBVersionInfo* version);
  void WriteStream(IStorage* storage, int code, const char* name, KNBSummaryInfo* summary);
  void WriteStream(IStorage* storage, int code, const char* name = nullptr);

  // The root streams of a save, in the order of the file format: version,
  // name counters, directory, the root entry's summary in both forms, and the
  // class id with the format-and-user-type stream; then one commit of the
  // root. Throws as WriteStream does; after a failure the root is not
  // committed, so the file is as it was before.
  // Without commit the caller commits the root.
  void WriteRootStreams(IStorage* root, BOOL commit = TRUE);
  // Reads the version, counters, directory and root summary of a root
  // storage; a notebook newer than this program can read throws
  // CArchiveException (badSchema).
  void ReadRootStreams(IStorage* root);

  // True when the file (or, without path, the open root storage) is a
  // compound file with a directory stream.
  BOOL IsNotebookFile(const char* path = nullptr);

  void SerializeDirectory(CArchive& ar);
  void SerializeNotebookInfo(CArchive& ar);

  static const std::array<KNBFormatVersion, 5>& GetFormatTable();
  // The first row whose minor2 is at least the version's; 5 (current) when
  // none is.
  static int FindFormatRow(const KNBVersionInfo& version);
  // Rows 0 to 4 of the table; 5 gives the current format as this document has it.
  KNBFormatVersion GetFormatRow(int index) const;
  static int FindFormatRowByClassId(const CLSID& classId);
  void ApplyFormatVersion(const KNBVersionInfo& version);
  void ApplyCurrentFormat();
  // The clipboard format of the current notebook format. Formats are numbered
  // once the platform registers clipboard format names; until then 0.
  static UINT ClipboardFormat();

  virtual KNBDirectoryEntry* NewEntry(int type, std::string_view name, KNotebookDoc* document,
                                      KNBDirectoryEntry* parent);
  KNBDirectoryEntry* GetRootEntry() const;
  KNBDirectoryEntry* FindEntry(const std::string& name) const;
  std::string GetNotebookPassword() const;
  void SetNotebookPassword(const std::string& scrambled);
  // Takes an entry out of the list (the caller owns it afterwards).
  std::unique_ptr<KNBDirectoryEntry> RemoveEntry(KNBDirectoryEntry* entry);

  // The open item's own sub-storage for an entry (with a reference), or null;
  // the document of the items answers this.
  virtual IStorage* GetOpenItemStorage(const std::string& entryName);
  // The name stream code `code` has in this notebook, or empty.
  std::string StreamName(int code) const;

  IStorage* GetRootStorage() const { return m_lpRootStg; }
  // Holds a reference to the storage (null releases the current one).
  void SetRootStorage(IStorage* storage);

  // --- The document in a container's storage ---------------------------------
  // IPersistStorage of an embedded notebook. Each call does what the server
  // document does with the container's storage (the class, the modified
  // flag, a new or loaded document in the storage, saving into one, taking
  // or letting go of it), and the open items follow: SaveCompleted tells the
  // document items the save is over and (re)opens every item's sub-storage
  // in the storage the document now keeps; HandsOffStorage lets every item's
  // sub-storage go. AddRef and Release count references without owning the
  // document.
  class XKPersistStorage final : public IPersistStorage {
   public:
    explicit XKPersistStorage(KNotebookDoc* doc) : m_pThis(doc) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override { return m_nRefs ? --m_nRefs : 0; }
    HRESULT GetClassID(CLSID* pClassID) override;
    HRESULT IsDirty() override;
    HRESULT InitNew(IStorage* pStg) override;
    HRESULT Load(IStorage* pStg) override;
    HRESULT Save(IStorage* pStgSave, BOOL fSameAsLoad) override;
    HRESULT SaveCompleted(IStorage* pStgNew) override;
    HRESULT HandsOffStorage() override;

   private:
    KNotebookDoc* m_pThis;
    ULONG m_nRefs = 0;
  };
  IPersistStorage* GetPersistStorage() { return &m_xKPersistStorage; }

  // Every notebook holds the application while it exists: the count of
  // notebooks alive. When it drops to zero the host hears of it
  // (KNotebookHost::OnAppUnlocked), so that a program started for a client
  // can end once the last notebook has gone.
  static int GetAppLockCount();
  static void LockApp();
  static void UnlockApp();

  // --- Document life cycle -------------------------------------------------
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR path) override;
  // Reads the root streams, takes the stored format and checks the password;
  // a newer notebook is refused with its message (archive exception, bad
  // schema), a refused password ends it with a generic archive exception, a
  // damaged stream with the reader's exception.
  void LoadFromStorage() override;
  void DeleteContents() override;
  void ReportSaveLoadException(LPCSTR path, const CException* e, BOOL saving, UINT defaultId) override;
  // The recent-file list only as the application's setting allows; the
  // embedded items get the new host names (an Excel item the title up to
  // its first "."), the open native worksheets' grids a fresh title.
  void SetPathName(LPCSTR path, BOOL addToMRU = TRUE) override;
  // Says that the file is not a notebook (a resident notebook: not a valid template).
  void ReportNotANotebook(LPCSTR path);
  void OnCloseDocument() override;
  BOOL IsModified() override;
  COleServerItem* OnGetEmbeddedItem() override { return nullptr; }
  // A number no other notebook of this run has had, unlike the document's
  // address, which a later notebook may take.
  unsigned long long GetSerialNumber() const { return m_nSerialNumber; }
  virtual BOOL IsResidentNotebook() const { return FALSE; }
  virtual void SetResidentNotebook(BOOL) {}
  virtual BOOL HasFile() const { return m_bHasFile; }
  virtual BOOL IsSaveAsRequired() const { return m_bSaveAsRequired; }
  // Saves under exactly `path`, which becomes the notebook's path, without
  // asking for a name (a program's SaveAs names its file itself).
  virtual BOOL SaveUnderPath(LPCSTR path) { return DoSave(path, TRUE); }
  virtual void SetSaveAsRequired(BOOL required) { m_bSaveAsRequired = required; }
  virtual std::string GetSavePath() const { return m_strSavePath; }
  virtual void SetSavePath(const std::string& path) { m_strSavePath = path; }
  virtual std::string GetNotebookName() const { return m_strNotebookName; }
  // Opens a file that is not a notebook through an open filter: "FIT" makes
  // an equation item of the file's text, "EXCEL" an Excel worksheet item;
  // filter modules cannot be loaded here (error 4). The notebook then has
  // no file and must be saved under a new name.
  // Reads a file that is not a notebook into this one through an open filter
  // (with none given: the one FindFileType finds; none found is reported as
  // a file that is not a notebook).
  virtual BOOL ImportFile(const char* path, BOOL show, const std::string& filter);
  // The filter module that can import the file, or empty.
  virtual std::string FindFileType(const char* path);
  virtual BOOL ImportFitFile(const char* path);
  virtual BOOL ImportExcelFile(const char* path);

  // --- Password --------------------------------------------------------------
  // The password field holds a salted, slow hash of the password as
  // upper-case hex text; nothing that gives the password back is stored.
  static std::string HashPassword(const std::string& password);
  static BOOL VerifyPassword(const std::string& stored, const std::string& typed);
  // Sets (empty: clears) the notebook's password.
  void SetPassword(const std::string& password);
  // Asks for the password of `entry` (null: the notebook) until it is typed
  // right or the prompt is cancelled; a wrong one is told with message 10.
  BOOL CheckPassword(KNBDirectoryEntry* entry = nullptr);
  // The password prompt: fills the typed text and answers TRUE for OK. The
  // product layer shows its dialog; without one a password is refused.
  std::function<BOOL(std::string& typed)> m_passwordPrompt;

  // --- Entries and items -----------------------------------------------------
  KNBDirectoryEntry* NewSection(const char* name = nullptr);
  // True when an entry, or an entry held for undo, has the name or the
  // storage name made of it.
  BOOL IsNameInUse(const std::string& name) const;
  // The section's first child of the type (12: a worksheet of either kind);
  // the section is the entry itself or its parent. Null for the root.
  KNBDirectoryEntry* FindSectionChild(KNBDirectoryEntry* entry, int type) const;
  // As FindSectionChild from the section the entry lies in; type 3 gives
  // that section.
  KNBDirectoryEntry* FindInSection(KNBDirectoryEntry* entry, int type) const;
  // The one-step undo record of the browser's paste and clear.
  KNBUndoInfo* GetUndoInfo();
  BOOL RenameEntry(KNBDirectoryEntry* entry, const std::string& name);
  // Takes the entry out of the list; with destroyStorage an item entry's
  // sub-storage goes too. The entry is returned to the caller.
  std::unique_ptr<KNBDirectoryEntry> RemoveEntry(KNBDirectoryEntry* entry, BOOL destroyStorage);
  // The entry's sub-storage opened for the item (a reference for the
  // caller), or null after the open error has been reported.
  IStorage* OpenItemStorage(const std::string& entryName);
  IStorage* CreateItemStorage(const std::string& storageName);
  // Creates an item by entry type: a new one, or the item of an existing
  // entry. Kinds without an item class here answer FALSE with no item; their
  // entries keep their sub-storages as stored.
  virtual BOOL CreateItem(int type, const char* name, BOOL createNew, KItem** item, BOOL show);
  // The item kinds plug in here: the factory makes the item of an entry type
  // (with its sub-storage opened or created), or null. An empty factory
  // takes the type's away.
  using ItemFactory = std::function<KItem*(KNotebookDoc* doc, const char* name, BOOL createNew, BOOL show)>;
  static void RegisterItemFactory(int type, ItemFactory factory);
  // Opens the entry's item (a graph page's section worksheet first): 1 when
  // it is open or the entry has no item, 0 when it cannot be opened (an
  // item that fails to load is closed again; the notebook stays as it is).
  int OpenEntry(KNBDirectoryEntry* entry, KItem** item, BOOL show);
  // Reads an item just made for an existing entry: LoadNeverWritten when its
  // sub-storage holds nothing, else LoadFromStorage. An item that refuses or
  // fails (or throws) is closed again; FALSE then.
  BOOL LoadOpenedItem(KItem* item);
  // The entry's item opened and loaded, or null.
  KItem* OpenEntryItem(KNBDirectoryEntry* entry);
  KItem* FindItem(const std::string& name) const;
  std::vector<KItem*> GetItems() const;
  void OnItemDestroyed(KItem* item);
  void SetEntryModified(KNBDirectoryEntry* entry, BOOL modified) { SetEntryModified(entry, modified, FALSE); }
  BOOL IsShown() const { return m_bShown; }
  CView* GetBrowserView() const { return m_pBrowserView; }
  void SetBrowserView(CView* view) { m_pBrowserView = view; }
  void SetCurrentItem(KItem* item, BOOL select);
  // Makes the entry current, and the item it stands for (a section: its
  // worksheet, else its first page) when that item is open.
  void SetCurrentEntry(KNBDirectoryEntry* entry);
  KItem* GetCurrentItem() const { return m_pCurrentItem; }
  KNBDirectoryEntry* GetCurrentEntry() const { return m_pCurrentEntry; }
  KItem* GetCurrentWorksheetItem() const { return m_pCurrentWorksheetItem ? m_pCurrentWorksheetItem : m_pCurrentExcelItem; }
  void SetEntryOpen(KNBDirectoryEntry* entry, BOOL open);
  // Closes (with close) or hides every open item; 6.
  int CloseItems(BOOL save, BOOL close, BOOL includeMacros);
  // Shows the open items' frames again, minimised as they were.
  int ShowItemWindows();

  // --- Browser and item windows ---------------------------------------------
  // The browser view's link while the notebook window is open, else null.
  KNBBrowserLink* GetBrowser() const;
  // The entry, with modified and browser update: the browser shows its text
  // again, the open item its caption mark, and the title gets its "*".
  void SetEntryModified(KNBDirectoryEntry* entry, BOOL modified, BOOL updateBrowser);
  void MarkTitleModified();
  // Hides the open items, then closes a notebook nobody needs (no file, not
  // modified, no automation object handed out); TRUE.
  BOOL HideItems(BOOL flag = FALSE);
  void ShowNotebookWindow(BOOL show);
  // The notebook window is shown: the items' windows, the backup copy (unless
  // the caller has just made it, as opening does), the open entries.
  virtual void OnShowDocument(BOOL makeBackup = TRUE);
  BOOL HasVisibleView() const;
  // Hands an opened equation item to the wizard or the curve-fit engine;
  // FALSE when it is refused.
  BOOL OpenFitWizard(KItem* fitItem);
  // Sends the page message 5418 (current page or not) to the open pages.
  void MarkAllPages(BOOL current);
  void MarkCurrentPage();
  KItem* FindOpenItem(const std::string& name) const { return FindItem(name); }
  KItem* GetCurrentPageItem() const { return m_pCurrentPageItem; }
  CView* GetCurrentWorksheetView() const;

  // --- Where new entries go and the New commands ------------------------------
  // The section a new item goes into: the browser's selection (else the
  // current entry) when it is a section, its section when it is an item, a
  // new section otherwise.
  KNBDirectoryEntry* GetCurrentSection();
  // The current section's worksheet entry of either kind, else the current
  // worksheet item's entry, else null.
  KNBDirectoryEntry* GetCurrentSectionWorksheet();
  int CountSectionChildren(int type, KNBDirectoryEntry* section, BOOL openOnly) const;
  // The entries of new items, inserted into the directory where the kind
  // goes; item kinds call them as they make a new item.
  KNBDirectoryEntry* NewWorksheetEntry(const std::string& name, const std::string& storageName);
  KNBDirectoryEntry* NewExcelEntry(const std::string& name, const std::string& storageName);
  KNBDirectoryEntry* NewPageEntry(const std::string& name, const std::string& storageName);
  KNBDirectoryEntry* NewReportEntry(const std::string& name, const std::string& storageName);
  KNBDirectoryEntry* NewMacroEntry(const std::string& name, const std::string& storageName);
  KNBDirectoryEntry* NewFitEntry(const std::string& name, const std::string& storageName);
  // The section of a new equation item: "User-Defined" in the equation
  // library, else the named one (made when missing), else the current
  // section. Null after message 381 or 382.
  KNBDirectoryEntry* ChooseFitSection(const char* sectionName);
  // For automation: a new entry of the type (3 a section), or null for
  // types outside 1 to 10 and 7, 9.
  KNBDirectoryEntry* CreateItemEntry(int type, const char* name);
  // User-level creation, each recorded as one statement.
  BOOL NewWorksheet();
  BOOL NewExcelWorksheet();
  KItem* NewGraphPage(const char* templateName = nullptr, KNotebookDoc* templateDoc = nullptr);
  BOOL NewReport();
  BOOL NewEquation();
  BOOL NewMacro(const char* name = nullptr);
  // The first content of a new notebook: a worksheet.
  BOOL CreateDefaultContent();
  // File/New item dialog, and File/New Page with the Graph Wizard question.
  void OnNewItem();
  void OnNewPage();
  void OnNewWorksheet() { NewWorksheet(); }
  void OnNewExcelWorksheet() { NewExcelWorksheet(); }

  // --- View and document commands --------------------------------------------
  void OnViewData();
  void OnViewPage();
  void OnViewColumnStatistics();
  void OnViewRowStatistics();
  virtual void OnUpdateViewData(CCmdUI* ui);
  virtual void OnUpdateViewPage(CCmdUI* ui);
  virtual void OnUpdateViewColumnStatistics(CCmdUI* ui);
  virtual void OnUpdateViewRowStatistics(CCmdUI*) {}
  virtual void OnUpdateSummaryInfo(CCmdUI* ui);
  virtual void OnUpdateFileSendMail(CCmdUI* ui);
  void OnFileImport();
  // File/Export of the notebook: a copy in one of the older notebook formats
  // (the "Export Notebook" lines of the settings file, else the built-in
  // ones). With a path and a format name (automation) no dialog is shown;
  // the format is looked up by the lines' format fields. TRUE when written.
  BOOL ExportFile(CWnd* owner, const char* path = nullptr, const char* format = nullptr);
  void OnFileExport() { ExportFile(AfxGetMainWnd()); }
  // Save as Web Page of a graph page: an HTML page from a template, a JPEG
  // picture of the page and (unless pictureOnly) a notebook holding just the
  // page and its worksheet, all named after path. TRUE when all were written.
  BOOL ExportWeb(const char* path, KItem* page, BOOL pictureOnly, int reserved = 1);
  // A graph page's Save as Web Page: the file is asked for (a full web
  // page or the picture only), then ExportWeb.
  BOOL PublishToWeb(CWnd* owner, KItem* page);
  static BOOL PageHas3DGraph(HWND pageWindow);
  // The JPEG picture of the page fitted into width x height thousandths of
  // an inch; `pixels`, when given, receives the picture's size in pixels.
  BOOL WriteWebPicture(KItem* page, const char* picturePath, LONG width, LONG height, BOOL selectedOnly,
                       SIZE* pixels = nullptr);
  BOOL SaveWebNotebook(KItem* page, const char* notebookPath, BOOL selectedOnly);
  static BOOL WriteWebPage(const char* htmlPath, const char* notebookPath, const char* picturePath, int width,
                           int height, const std::string& title, BOOL pictureOnly);
  // A page template beside the program; FALSE (and says so) when unreadable.
  static BOOL LoadHtmlTemplate(std::string& text, const char* fileName);
  // File/Summary Info on the current entry (or the notebook).
  void OnSummaryInfo();
  // A new worksheet for a page that has none; the worksheet's entry or null.
  KNBDirectoryEntry* CreateWorksheetForPage(KItem* page, BOOL newSection);
  BOOL IsMacroRunning();
  // Whether the entry's item is a macro that runs now (or is paused in its
  // run).
  BOOL IsRunningMacro(KNBDirectoryEntry* entry);
  BOOL IsPrinting();
  UINT GetItemBusyMessage();
  std::string GetPathOrTitle() const;
  BOOL IsEquationLibrary() const;
  // The 90 colours of the report palette (count 90).
  const COLORREF* GetColorPalette(int& count);
  // File/Close: refused while a macro runs or an item prints or is busy;
  // the macro library and add-on notebooks are hidden instead.
  BOOL CloseNotebook();
  // Ends the notebook without saving (automation's Close).
  void CloseDiscardingChanges(BOOL keep);
  BOOL SaveModified() override;
  // Registers a macro item's running test (the macro kind sets it).
  static void SetMacroRunningTest(std::function<BOOL(KItem*)> test);
  // The equation kind's setter of a new equation item's text.
  static std::function<void(KItem*, const std::string&)>& EquationTextSetter();
  // The data import filter built into the program (the worksheet kind sets
  // it): its module name, whether it reads a file, and reading a file into a
  // new worksheet item (TRUE when read; a failure has been shown).
  struct DataImportFilter {
    std::string module;
    std::function<BOOL(const char* path)> isImportable;
    std::function<BOOL(KItem* worksheet, const char* path)> import;
    // Whether the file also holds a graph page of the old format, and reading
    // it into a new page of the worksheet just imported; unset while no page
    // reader is installed.
    std::function<BOOL(const char* path)> isImportablePage;
    std::function<BOOL(KItem* page, const char* path)> importPage;
  };
  static DataImportFilter& BuiltInDataFilter();
  // The workbook file the Excel item being made by ImportExcelFile is made
  // from (empty otherwise); the Excel item kind reads it.
  static std::string& ExcelImportFile();
  // The View Page Worksheet question: TRUE for OK with the choice (0 the
  // current section, 1 a new section).
  virtual BOOL RunViewPageDataDialog(int& choice);

  // --- Saving ----------------------------------------------------------------
  BOOL OnSaveDocument(LPCSTR path) override;
  void SaveToStorage(CObject* object = nullptr) override;
  void OnSaveEmbedding(IStorage* storage) override;
  void CommitItems(BOOL success) override;
  virtual void CreateBackupStorage();
  BOOL CheckSaveTarget(const char* path);
  // Another open notebook (of any template) has the file at path.
  BOOL IsFileOfAnotherNotebook(const char* path) const;
  // The two names reach the same file (also by another spelling, a link, or
  // for a file not yet there). Names differing only in case are two files.
  static BOOL IsSameFile(const char* a, const char* b);
  // The file at path is the one the notebook is on (or is written as it).
  BOOL IsOwnFile(const char* path) const;
  // Brings a notebook of the layouts before levels to the current one in the
  // root being written: prefixed root streams, prefixed item streams.
  void UpgradeLayout();
  BOOL FormatCanHoldPassword() const;
  // Called while saving when the notebook's older format cannot hold what
  // an item (or, with null, the password) needs. In an older-format copy:
  // message 124 once per save, TRUE. Otherwise the Save as New Format
  // question: Old Format TRUE; New Format converts the notebook (and the
  // item's version) to the current format, FALSE; Cancel throws
  // CUserException, abandoning the save.
  BOOL QuerySaveFormat(KItem* item);
  // File/Save: the current file (Save As when there is none, or when it
  // is read-only), then the backup file when backups are on.
  BOOL OnFileSave();
  // The save of Close's question and of Save All: File/Save, without its
  // recorded statement (they record their own).
  BOOL DoFileSave() override;
  // Saves under a new path, which the document takes; written without the
  // notebook password (unless kept), which the document keeps.
  BOOL SaveAs(const char* path, BOOL keepPassword = FALSE, BOOL record = TRUE);
  // Writes a copy (without password); the document stays with its file.
  // Without a path the save dialog asks for one.
  BOOL SaveCopyAs(const char* path);
  // The item version a kind writes into a notebook of `notebook`'s version.
  static KNBVersionInfo ItemSaveVersion(int type, const KNBVersionInfo& notebook);
  // A copy in the older format named as the export dialog names it; FALSE
  // for a name of no older format.
  BOOL SaveCopyInFormat(const char* path, const std::string& formatName);
  // A copy in the format of table row `row` (0 to 4), without password; the
  // document stays as it was.
  BOOL SaveAsFormat(const char* path, int row);
  // SaveAsFormat's write: a copy to a new file is made under a name of its
  // own beside it and renamed once whole.
  BOOL SaveCopyBeside(const char* path);
  // The per-entry save of a notebook not in the current format.
  void SaveEntry(KNBDirectoryEntry* entry);
  BOOL OpenEntryForSave(KNBDirectoryEntry* entry);
  BOOL UsesEntrySave() const;
  // A save's note of an open item: the open bit, and the minimised bit as
  // its frame is.
  void NoteOpenItem(KNBDirectoryEntry* entry, KItem* item);
  // A save's writing of an entry's item: an open item that is changed, never
  // saved, written elsewhere or forced is saved; otherwise its storage stays,
  // with the item version rewritten when one is given, and its pending
  // summary.
  void WriteEntryItem(KNBDirectoryEntry* entry, bool forceSave, const KNBVersionInfo* rewriteVersion);
  // A save's writing of an item's summary changed in memory only (its own
  // write failed) into the storage saved.
  void WritePendingSummary(KNBDirectoryEntry* entry);
  // Ends the keeping aside of the cleared items' storages: a save that
  // failed gives them back to the root storage.
  void EndClearedKept(BOOL saved);
  void CloseItemsOpenedForSave();
  // The backup file of a notebook path: its extension replaced by ".BAK".
  std::string BackupPath() const;
  // Writes the auto-save copy of a modified notebook (notebook/KAutoSave.h)
  // and lists it in the settings; TRUE when written. The document keeps its
  // file, format and changes.
  BOOL OnAutoSave();
  void OnAutoSaveCommand() { OnAutoSave(); }
  // The document was opened from its auto-save file: it forgets that path,
  // is titled "<name> - (recovered)" and is modified until saved.
  void MarkRecovered(const std::string& notebookPath);
  // Removes the auto-save file this document was recovered from and the one
  // listed for its path or title, with their settings lines.
  void RemoveAutoSaveFile();
  // File/Send: a copy without password handed to xdg-email --attach; FALSE
  // (with a message) when there is no mail program or it fails.
  BOOL OnFileSend();
  void OnFileSendCommand() { OnFileSend(); }
  void OnFileSaveCommand() { OnFileSave(); }
  void OnFileSaveAsCommand() { SaveAs(nullptr); }
  void OnFileSaveCopyAsCommand() { SaveCopyAs(nullptr); }

  BOOL m_bHasFile = FALSE;
  BOOL m_bClosing = FALSE;  // while OnCloseDocument runs
  BOOL m_bErrorShown = FALSE;     // the failing open or save has shown its own message
  BOOL m_bCheckingKind = FALSE;   // while an open has not yet found the file to be a notebook
  // While the directory stream is read: entries made then are stored ones,
  // whose summary and item version are made when first asked for.
  BOOL m_bReadingDirectory = FALSE;
  BOOL m_bNotANotebook = FALSE;   // the open found the file not to be a notebook
  BOOL m_bUpgradeLayout = FALSE;  // while a save writes an old layout as the current one
  BOOL m_bRootCommitByCaller = FALSE;  // while the file save commits the root itself
  BOOL m_bSaveEndsUndo = FALSE;  // while the notebook's own save (not a copy) runs
  // While the notebook's own save into its own root storage runs: the
  // storages of the items cleared for undo, put back if the save fails.
  IStorage* m_lpClearedKeptStg = nullptr;  // owned
  BOOL m_bSaveAsRequired = FALSE;
  BOOL m_bHidden = FALSE;
  BOOL m_bShown = TRUE;
  BOOL m_bSaveAsNotCopy = FALSE;
  BOOL m_bBackupFiles = FALSE;  // "Backup Files"/"Save"
  std::string m_strBackupExtension = ".BAK";
  int m_nSaveMode = 0;  // 0 normal, 1 older format, 2 copy
  BOOL m_bFormatQuestionAsked = FALSE;
  std::string m_strSavePath;
  // The name the user gave while a copy is written beside it under another.
  std::string m_strCopyTarget;
  // While the items open when the notebook was saved are opened again: the
  // entries whose items could not be read.
  std::vector<KNBDirectoryEntry*>* m_pRestoreFailures = nullptr;
  IStorage* m_lpSourceRootStg = nullptr;  // while a save writes elsewhere; not owned
  IStorage* m_lpBackupStg = nullptr;      // owned
  KItem* m_pCurrentItem = nullptr;
  KItem* m_pCurrentWorksheetItem = nullptr;
  KItem* m_pCurrentExcelItem = nullptr;
  KItem* m_pCurrentPageItem = nullptr;
  CView* m_pBrowserView = nullptr;  // the notebook window's browser, while open
  std::unique_ptr<KNBUndoInfo> m_pUndoInfo;
  std::vector<KItem*> m_openedForSave;  // items a save opened, closed after it
  KNBDirectoryEntry* m_pCurrentEntry = nullptr;
  std::string m_strAutoSaveSource;  // the auto-save file this document was recovered from
  std::string m_strAutoSaveKey;     // its settings key (the notebook's path)
  BOOL m_bAttachPages = TRUE;
  BOOL m_bDispatchHandedOut = FALSE;
  BOOL m_bEquationLibrary = FALSE;
  KNBDirectoryEntry* m_pNewFitSection = nullptr;  // the section of the equation being made
  std::unique_ptr<COLORREF[]> m_pColorPalette;

  KNBVersionInfo m_version = KNBVersionInfo::Current();
  WORD m_nCounterCount = kCounterCount;
  std::array<WORD, kCounterCount> m_nameCounters;
  std::vector<std::unique_ptr<KNBDirectoryEntry>> m_directory;
  std::string m_strNotebookName;  // equal to the root entry's name
  BOOL m_bPartialSave = FALSE;
  CLSID m_classId{};
  // The class id of the server factory the document is registered with, when
  // it is registered with one.
  const CLSID* m_pFactoryClassId = nullptr;
  // The document template's registry file-type name, when it has a template.
  std::string m_strTemplateTypeName;
  std::string m_strUserTypeName;
  std::string m_strClipboardFormatName = kCurrentClipboardFormatName;
  UINT m_nClipboardFormat = 0;

 private:
  const unsigned long long m_nSerialNumber;
  template <typename Fn>
  void ReadStreamWith(IStorage* storage, int code, const char* name, Fn&& serialize);
  template <typename Fn>
  void WriteStreamWith(IStorage* storage, int code, const char* name, bool commit, Fn&& serialize);
  // File/Save and DoFileSave: the current file, with the statement recorded
  // or not.
  BOOL SaveToItsFile(BOOL record);
  // Runs save (a function returning whether it succeeded) as a save that
  // ends the undo of a deletion when endsUndo: the deleted items' storages
  // kept aside go once it succeeds and come back when it fails or throws,
  // and a save that succeeded clears the undo (with onlyDeletion, only an
  // undo of a deletion). Returns what save returned.
  template <typename Save>
  BOOL SaveEndingUndo(BOOL endsUndo, bool onlyDeletion, Save&& save);

  // Set while WriteRootStreams writes: the stream writer leaves the commit to it.
  BOOL m_bDeferCommit = FALSE;
  XKPersistStorage m_xKPersistStorage{this};
};
