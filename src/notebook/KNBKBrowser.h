// The notebook window's view: a form with the tree of the notebook's
// sections and items, the Open, Summary, Delete and Help buttons and the
// selected entry's summary. It is the notebook's main window (closing it
// closes the notebook) and the document's browser link: the document tells
// it of entries that come, change or open, and asks it for the selection.
// Renaming (label editing), deleting, copying, pasting and the one-step undo
// of paste and delete are done here too.
#pragma once

#include <string>
#include <vector>

#include "notebook/KNBBrowserLink.h"
#include "platform/afx/afxcmn.h"
#include "platform/afx/afxwin.h"

class CRecorder;
class KItem;
class KNotebookDoc;
class KNBDirectoryEntry;
class KNBUndoInfo;

// The form's resource, its controls and its commands.
constexpr UINT IDD_NOTEBOOK_BROWSER = 101;
constexpr UINT IDC_BROWSER_TREE = 2000;
constexpr UINT IDC_BROWSER_OPEN = 2001;
constexpr UINT IDC_BROWSER_SUMMARY = 2002;
constexpr UINT IDC_BROWSER_DELETE = 2003;
constexpr UINT IDC_BROWSER_SUMMARY_TEXT = 2005;
constexpr UINT IDC_BROWSER_SUMMARY_GROUP = 2006;
constexpr UINT IDC_BROWSER_HELP = 35022;
constexpr UINT ID_BROWSER_EDIT_INFO = 35008;
constexpr UINT ID_BROWSER_NEW_WORKSHEET = 35010;
constexpr UINT ID_BROWSER_NEW_EXCEL = 35011;
constexpr UINT ID_BROWSER_NEW_PAGE = 35012;
constexpr UINT ID_BROWSER_NEW_SECTION = 35013;
constexpr UINT ID_BROWSER_OPEN = 35014;
constexpr UINT ID_BROWSER_NEW_REPORT = 35020;
constexpr UINT ID_BROWSER_NEW_EQUATION = 35021;
constexpr UINT ID_BROWSER_NEW_MACRO = 35023;

// Registers the form, the tree's pictures and the browser's texts with a
// module (the browser does so itself the first time it is made).
void RegisterBrowserResources(HINSTANCE module);

// The browser's tree: besides the caret item it keeps a selection of
// several items in the items' selected state, made with Ctrl+click (one
// item more or less) and Shift+click (a run of visible items). A section
// and an item of it are never selected together.
class KNBBrowserTree : public CTreeCtrl {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A click with Ctrl or Shift (MK_ flags) at a client point; TRUE when it
  // was taken as such.
  BOOL MultiSelectClick(POINT pt, UINT keys);
  void ClearSelectedStates();
  // The selected items in the order of the visible ones.
  std::vector<HTREEITEM> SelectedItems() const;
  BOOL IsSelected(HTREEITEM item) const;

 private:
  void SetSelected(HTREEITEM item, BOOL selected) { SetItemState(item, selected ? TVIS_SELECTED : 0, TVIS_SELECTED); }
  void UnselectDescendants(HTREEITEM item);
};

class KNBKBrowser : public CFormView, public KNBBrowserLink {
  DECLARE_DYNCREATE(KNBKBrowser)
  DECLARE_MESSAGE_MAP()

 public:
  KNBKBrowser();
  ~KNBKBrowser() override;

  KNotebookDoc* GetNotebook() const;

  // --- The class library's view ---------------------------------------------
  BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context = nullptr) override;
  void OnInitialUpdate() override;
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Enter in the tree is the tree's (it opens an item, not a section); the
  // other keys move and press as in a dialog.
  BOOL PreTranslateMessage(MSG* msg) override;
  void DoDataExchange(CDataExchange* dx) override;

  // --- What the document asks of its browser ---------------------------------
  void RebuildTree() override;
  void AddEntryItem(KNBDirectoryEntry* entry) override { InsertEntryItem(entry); }
  void UpdateEntryText(KNBDirectoryEntry* entry) override;
  void SelectEntry(KNBDirectoryEntry* entry) override;
  KNBDirectoryEntry* GetSelectedEntry() override;
  void SetEntryOpen(KNBDirectoryEntry* entry, BOOL open) override;
  void ReopenEntry(KNBDirectoryEntry* entry) override;
  KNBDirectoryEntry* PasteEntry(KNBDirectoryEntry* target, KNBDirectoryEntry* source) override;
  void RefreshSummary() override { UpdateSummaryText(); }
  void EntryRemoved(KNBDirectoryEntry* entry) override;

  // --- The tree ----------------------------------------------------------------
  // Fills the tree from the directory list (pre-order) and expands the
  // sections whose expanded flag is set.
  virtual void FillTree(const std::vector<KNBDirectoryEntry*>& entries);
  // Expands the sections (and the notebook) that have the expanded flag, or all.
  virtual void ExpandSections(const std::vector<KNBDirectoryEntry*>& entries, BOOL all);
  // Adds a single entry as the last child of its parent's item; FALSE when
  // it has one already or its parent has none.
  BOOL InsertEntryItem(KNBDirectoryEntry* entry);
  HTREEITEM FindTreeItem(KNBDirectoryEntry* entry) const;
  void UpdateEntryText(KNBDirectoryEntry* entry, BOOL modified);
  virtual int GetOpenImage(KNBDirectoryEntry* entry) const;
  int GetClosedImage(KNBDirectoryEntry* entry) const;
  virtual void UpdateSummaryText();
  virtual void UpdateButtons();
  KNBBrowserTree& GetTree() { return m_tree; }
  const CString& GetSummaryText() const { return m_strSummary; }

  // --- Opening, printing, new items ---------------------------------------------
  // Opens the entry's item (null: the selected entry); a section or the
  // notebook opens every item of its subtree but equations and macros.
  virtual void OpenEntry(KNBDirectoryEntry* entry);
  virtual void PrintSelection(BOOL withDialog, BOOL ask);
  virtual BOOL IsEntryPrinting(KNBDirectoryEntry* entry);
  virtual UINT GetEntryBusyMessage(KNBDirectoryEntry* entry);
  void OnFilePrint();
  void OnFilePrintWithDialog();
  void OnOpen();
  void OnSummary() { OnEditInfo(); }
  void OnHelpButton();
  void OnHelp();
  void OnContextOpen() { OnOpen(); }
  void OnEditInfo();
  void OnNewWorksheet();
  void OnNewExcelWorksheet();
  void OnNewReport();
  void OnNewEquation();
  void OnNewSection();
  void OnNewGraphPage();
  void OnNewMacro();
  void OnUpdateOpen(CCmdUI* ui);
  void OnUpdateEditInfo(CCmdUI* ui) { OnUpdateOpen(ui); }
  void OnUpdateNewExcelWorksheet(CCmdUI* ui);
  void OnFileClose();
  // The context menu at a screen point.
  void ShowContextMenu(POINT screen);

  // --- Editing -------------------------------------------------------------------
  // Deletes the entry (null: the selected one) with its subtree, closing
  // their items with saving; without destroyStorage the sub-storages stay
  // (for undo). The document's answer for an item, else 0; 0 too when an
  // item will not close, and then every entry stays.
  virtual int DeleteEntry(KNBDirectoryEntry* entry, BOOL destroyStorage);
  // Saves the open graph pages of a section (before its worksheet goes);
  // TRUE when one was open.
  virtual BOOL SaveSectionPages(KNBDirectoryEntry* section);
  virtual void PasteChildren(KNBDirectoryEntry* newSection, KNBDirectoryEntry* sourceSection);
  virtual KNBDirectoryEntry* MakePastedEntry(KNBDirectoryEntry* source, const std::string& name,
                                             KNBDirectoryEntry* target);
  static std::string AdjustPastedMenuText(const std::string& sourceName, const std::string& newName,
                                          const std::string& sourceMenuText);
  // The name a pasted copy of `name` takes in a notebook: the name itself,
  // else "Copy of <name>", "Copy (2) of <name>" ...
  static std::string PastedName(KNotebookDoc* target, const std::string& name);
  KNBUndoInfo* GetUndoInfo();
  void OnDelete();
  void OnEditClear() { OnDelete(); }
  void OnEditCopy();
  void CopyEntry();
  void OnEditPaste();
  void OnEditUndo();
  void OnUpdateEditCopy(CCmdUI* ui);
  void OnUpdateEditPaste(CCmdUI* ui);
  void OnUpdateEditClear(CCmdUI* ui);
  void OnUpdateEditUndo(CCmdUI* ui);
  BOOL IsEditingLabel() const { return m_bEditingLabel; }

 protected:
  // What the browser asks of the application; the product's view answers
  // through the application object. Makes the notebook the active one
  // (FALSE when that is refused).
  virtual BOOL ActivateNotebook();
  // The Macros dialog for a macro entry: TRUE when the macro is to be opened.
  virtual BOOL RunMacrosDialog(KNBDirectoryEntry* entry) { return TRUE; }
  // Help at a topic of the program's help.
  virtual void ShowHelpTopic(int topic) {}
  virtual BOOL IsExcelAvailable();
  virtual BOOL OffersReports() const;
  virtual BOOL OffersEquations() const;
  virtual BOOL OffersMacros() const;

  void OnSize(UINT type, int cx, int cy);
  void OnSetFocus(HWND old);
  void OnDestroy();
  void OnSelChanged(NMHDR* nm, LRESULT* result);
  void OnSelChanging(NMHDR* nm, LRESULT* result);
  void OnBeginLabelEdit(NMHDR* nm, LRESULT* result);
  void OnEndLabelEdit(NMHDR* nm, LRESULT* result);
  void OnClick(NMHDR* nm, LRESULT* result);
  void OnDoubleClick(NMHDR* nm, LRESULT* result);
  void OnReturn(NMHDR* nm, LRESULT* result);
  // Lays the controls out for a client area of cx by cy.
  void Layout(int cx, int cy);

 private:
  BOOL CreateImageList();
  std::vector<KNBDirectoryEntry*> DirectoryList() const;
  // The entry a tree item carries (null for none or the placeholder root).
  KNBDirectoryEntry* EntryOf(HTREEITEM item) const;
  std::string ItemText(KNBDirectoryEntry* entry, BOOL modified) const;
  // Forgets pointers to an entry that leaves the directory.
  void ForgetEntry(KNBDirectoryEntry* entry);
  BOOL IsSourceNotebookOpen(KNotebookDoc* source) const;
  std::vector<KItem*> OpenPagesOf(KNBDirectoryEntry* entry) const;
  // Texts of the browser's string table.
  enum : UINT {
    IDS_DELETE_QUESTION = 424,
    IDS_LINE_BREAK = 425,
    IDS_AUTHOR = 426,
    IDS_CREATED = 427,
    IDS_MODIFIED = 428,
    IDS_DESCRIPTION = 429,
    IDS_TWO_LINE_BREAKS = 430,
    IDS_PASTE_ITEM_GONE = 431,
    IDS_PASTE_NOTEBOOK_GONE = 432,
    IDS_COPY_WORD = 433,
    IDS_OF_WORD = 434,
    IDS_PRINT_NOTEBOOK_QUESTION = 435,
    IDS_PRINT_SECTION_QUESTION = 436,
    IDS_MENU_OPEN = 629,
    IDS_MENU_COPY = 630,
    IDS_MENU_PASTE = 631,
    IDS_MENU_EDIT_INFO = 632,
    IDS_MENU_CLEAR = 633,
    IDS_MENU_NEW = 634,
    IDS_MENU_NEW_WORKSHEET = 635,
    IDS_MENU_NEW_EXCEL = 636,
    IDS_MENU_NEW_PAGE = 637,
    IDS_MENU_NEW_REPORT = 638,
    IDS_MENU_NEW_EQUATION = 639,
    IDS_MENU_NEW_SECTION = 640,
    IDS_MENU_NEW_MACRO = 641,
  };
  static std::string BrowserString(UINT id);
  static bool IsWorksheetType(int type);
  // The active recorder while it records, else null.
  static CRecorder* ActiveRecording();

  CString m_strSummary;
  KNBBrowserTree m_tree;
  CImageList m_imageList;
  CFont m_summaryFont;
  int m_images[22];
  BOOL m_bEditingLabel = FALSE;
  BOOL m_bFilling = FALSE;
};
