// The notebook item of a native worksheet (entry type 1). It holds no cells
// itself: they live in the grid engine behind the data handle that its
// view's grid window shows. It writes and reads the "KNBContents" stream
// through the worksheet content writer and reader (engines/wkscontent),
// converts the contents when a notebook is saved in an older format, and
// keeps the list of graph pages that plot the worksheet.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engines/grid/grid.h"
#include "notebook/KItem.h"

class KWorksheetDataTable;
class KDWItemView;

class KDWDocItem : public KPlainDocItem {
 public:
  explicit KDWDocItem(KNotebookDoc* document);
  ~KDWDocItem() override;

  // KItem.
  BOOL Rename(const std::string& name) override;
  int Close(BOOL save) override;
  void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override;
  KNBVersionInfo* GetSaveVersion(KNBVersionInfo* out) override;
  BOOL IsModified() override;
  void OnImport() override;
  void OnExport() override;
  BOOL LoadFromStorage() override;
  CDocTemplate* GetDocTemplate() override { return GetWorksheetTemplate(); }
  void RegisterAsCurrent(KItem*& worksheet, KItem*& excel, KItem*& page) override;
  void UnregisterAsCurrent(KItem*& worksheet, KItem*& excel, KItem*& page) override;
  void GetDataItem(KItem*& worksheet, KItem*& excel) override;
  void AttachPage(KItem* page) override;
  void DetachPage(KItem* page) override;
  // A change of the worksheet's data reaches the graph pages that plot it:
  // each is marked changed, and each page marks its entry and caption as
  // the worksheet does.
  void UpdateDirectoryModified() override;
  int TakeNameNumber() override;
  int GetNameNumber() override;
  void SetModified(BOOL modified) override;
  void SetName(const std::string& name) override;
  // Binds an opened graph page of the worksheet to its data again (the
  // page's data object shows this worksheet, the page view gets the grid).
  void LinkPageData(KItem* page) override;

  // Sets up a new worksheet (or the item of an existing entry): the frame,
  // the grid window and the sub-storage; null on failure.
  IStorage* InitNew(const char* name, BOOL createNew, BOOL makeVisible, BOOL keepFrame);
  // Sets up a new worksheet item around grid data that already exists.
  IStorage* InitFromDataHandle(GRIDDATA data, BOOL ignored, BOOL makeVisible);
  KWorksheetDataTable* GetDataTable();
  KItem* GetFirstAttachedPage() const { return m_pages.empty() ? nullptr : m_pages.front(); }
  // The notebook's path (or title), "-", and the item's name.
  std::string GetQualifiedName() const;
  void UpdatePageCaptions();
  void DeleteWithStorage() override;
  // Connects a graph page to this worksheet's data and attaches it: 0, or
  // the error code shown (1 internal, 11 memory).
  virtual LONG AttachPageToData(KItem* page);
  // Reads a foreign data file into the worksheet from its first cell
  // through the program's own data filter (comma- or tab-separated text):
  // 0 when read, -1 after a message saying what is wrong.
  virtual LONG ImportThroughFilter(const char* path);
  // The module name of that filter in the open filters.
  static constexpr const char* kDataFilterModule = "RQ~IJXFF";
  // Opens (TRUE) the graph pages of the worksheet's section that are closed,
  // or closes again (FALSE) those that this opened. FALSE when the worksheet
  // is not in a section or a page cannot be opened.
  BOOL OpenSectionPages(BOOL open);
  const std::vector<KItem*>& GetAttachedPages() const { return m_pages; }
  LONG WriteContents(IStorage* storage, const char* streamName);
  LONG ReadContents(IStorage* storage, const char* streamName);
  // Whether the worksheet fits the layout of an older format code.
  BOOL CheckOldFormatLimits(DWORD code);
  KDWItemView* GetWorksheetView() const;
  GRIDDATA GetDataHandle() const { return m_dataHandle; }
  HWND GetGridWindow() const;

  // The worksheet format code of an item version to write (0: none).
  static DWORD FormatCodeOf(const KNBVersionInfo& version);
  // The worksheet windows' template (the application's native worksheet
  // template); null until set.
  static CDocTemplate* GetWorksheetTemplate();
  static void SetWorksheetTemplate(CDocTemplate* docTemplate);
  // Registers the worksheet item kind with the notebook document.
  static void Register();

 private:
  // The item's frame, opened, with the item named (the default name without one).
  CFrameWnd* OpenNamedFrame(const char* name, BOOL makeVisible, std::string& chosen);
  // Keeps the grid's data handle; a second, different one is an internal error.
  void TakeDataHandle(GRIDDATA data);
  // How often the worksheet's data has changed (0 without data).
  DWORD DataChangeCount() const;

  std::unique_ptr<KWorksheetDataTable> m_pDataTable;
  GRIDDATA m_dataHandle = 0;

  std::vector<KItem*> m_pages;  // not owned
  // The worksheet's data change count (GridDataChangeCount) each attached
  // page last showed.
  std::map<KItem*, DWORD> m_pageDataSeen;
  std::vector<WORD> m_pageOpenStates;  // flags of the section's pages before OpenSectionPages
};
