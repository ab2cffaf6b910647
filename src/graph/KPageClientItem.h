// KPageClientItem: the notebook item of a graph page (directory entry type
// 2). The page lives in the page engine; the item keeps it in its own
// sub-storage of the notebook file ("KNBContents" beside the version and
// summary streams), saves it in the older page formats the notebook's format
// asks for, applies page templates and draws the entry's thumbnail.
//
// The page is an engine page of its own until a view binds the item to a
// page window (AdoptWindowPage), whose page then holds the contents.
#pragma once

#include <string>

#include "engines/page/page.h"
#include "notebook/KItem.h"

class KNBSummaryInfo;

class KPageClientItem : public KOleClientItem {
 public:
  explicit KPageClientItem(KNotebookDoc* document);
  ~KPageClientItem() override;

  // --- KItem ---------------------------------------------------------------
  int Close(BOOL save) override;
  // The new name, and the window's caption with the data the page plots.
  BOOL Rename(const std::string& name) override;
  void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override;
  void SaveCompleted(BOOL remember) override;
  KNBVersionInfo* GetSaveVersion(KNBVersionInfo* out) override;
  BOOL LoadFromStorage() override;
  // Plots its section's worksheet, as a new page does.
  BOOL LoadNeverWritten() override;
  CDocTemplate* GetDocTemplate() override { return s_pTemplate; }
  int TakeNameNumber() override;
  int GetNameNumber() override;
  void SetModified(BOOL modified) override;
  BOOL IsModified() override;
  BOOL IsBusyPrinting() override { return m_bPrinting; }
  UINT GetBusyMessage() override { return 0; }
  void RegisterAsCurrent(KItem*& worksheet, KItem*& excel, KItem*& page) override;
  void UnregisterAsCurrent(KItem*& worksheet, KItem*& excel, KItem*& page) override;
  void MakeDefaultName(const char* given, std::string& out) override;
  // The worksheet the page plots (its worksheet link), or none.
  void GetDataItem(KItem*& worksheet, KItem*& excel) override {
    worksheet = m_pWorksheetLink;
    excel = nullptr;
  }
  void SetWorksheetLink(KItem* worksheet) { m_pWorksheetLink = worksheet; }
  // A page just made by a command and brought to the front: its window took
  // the focus before it knew its page, so the page is made the current item
  // here, as the focus would have made it (what the user does next on the
  // page or its worksheet then goes to this page). Its Add is recorded
  // already: no Open goes with it.
  void MakeCurrentAsMade();
  // The caption of the view's frame: the page's name, then " - " and the
  // name of the item whose data the page plots, when there is one, and the
  // mark of a page not saved yet. Called when either of them is renamed.
  void SetFrameTitle();

  // --- the page --------------------------------------------------------------
  PAGEHANDLE GetPage() const { return m_page; }
  PAGEHANDLE GetPageDocument() const;
  // A view's page window takes over: the window's page gets the contents and
  // becomes the item's page; the item's own page goes.
  BOOL AdoptWindowPage(HWND pageWindow);
  // The page window has gone: the item keeps the contents on a page of its own.
  void ReleaseWindowPage();

  // --- storage -------------------------------------------------------------------
  // A new item (its entry in the current section and a new sub-storage) or
  // the item of an existing entry (its sub-storage opened, not yet read).
  IStorage* CreateItemStorage(const char* name, BOOL create);

  // --- older formats ---------------------------------------------------------------
  // The item version a notebook version saves a page as.
  static KNBVersionInfo MakePageFormatVersion(const KNBVersionInfo& notebook);
  // The page format code of an item version (0: the current format).
  static DWORD PageFormatOf(const KNBVersionInfo& item);
  DWORD FindSaveFormat() const { return PageFormatOf(m_itemVersion); }
  // 1 when the page can be saved in the format (0: the item's) without losing
  // features.
  BOOL TestSaveFormat(DWORD code = 0);
  // Around a versioned save: the save format set and the previous one
  // answered (0 nothing changed), and put back.
  LONG BeginSaveFormat();
  void EndSaveFormat(LONG previous);
  // Reduces the page to what the item's format holds.
  void ApplySaveFormat();

  // --- templates, thumbnails, pictures --------------------------------------------------
  // Replaces the page with the page entry of that name in a template
  // notebook; the page's data stays. 1 when done.
  BOOL ApplyPageTemplate(KNotebookDoc* templateDoc, const std::string& pageName, BOOL newItem);
  // Reads a page kept by an older version into this item: the file holds a
  // page stream in any format the engine reads (docs/page-format.md). The
  // page keeps its worksheet, forgets the older format and becomes
  // modified. A file that cannot be read or holds no page throws the
  // generic file exception and leaves the page as it was.
  void ImportOldPage(const char* path);
  // Draws the page into the summary's thumbnail (8 bits, at most side
  // pixels on the longer side; with a height, the paper stretched to
  // exactly side by height pixels).
  BOOL RenderThumbnail(KNBSummaryInfo* summary, int side = 96, int height = 0);

  static constexpr WORD kPageNameCounter = 2;  // the document's counter of page names
  static void SetDocTemplate(CDocTemplate* tmpl) { s_pTemplate = tmpl; }

  BOOL m_bPrinting = FALSE;

 private:
  PAGEHANDLE m_page = 0;
  BOOL m_bOwnPage = TRUE;
  HWND m_pageWindow = nullptr;
  KItem* m_pWorksheetLink = nullptr;  // not owned; told when the page goes
  static CDocTemplate* s_pTemplate;
};

// Registers the graph page item with the notebook document (entry type 2).
void RegisterGraphPageItems();
