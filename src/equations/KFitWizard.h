// The Regression Wizard's window: a modeless dialog over KFitGuru. The guru
// decides which page comes next, what each page shows and what is enabled;
// the window lays out each page's controls, fills them from the guru, reads
// the user's choices back into it and moves between pages as it says.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/CDIB.h"
#include "foundation/KHeldComboChoice.h"
#include "notebook/KNotebookHost.h"
#include "platform/afx/afxwin.h"

class KFitGuru;

// Registers the subsystem's resources (the wizard's template) with a module.
void RegisterEquationResources(HINSTANCE module);

// Reads a worksheet view's selection: its anchor column and end column, and
// its first and last rows; false when the view is no worksheet view or has
// none. The program joins in the worksheet views' reader at start-up; until
// then the wizard takes no worksheet selections.
using KSheetSelectionReader = bool (*)(CView* view, long* anchorColumn, long* endColumn, long* firstRow,
                                       long* lastRow);
void SetSheetSelectionReader(KSheetSelectionReader reader);
// The selection of a worksheet view through the joined-in reader; false
// without a view, a reader or a selection.
bool ReadWorksheetSelection(CView* view, long* anchorColumn, long* endColumn, long* firstRow, long* lastRow);

class KFitWizard : public CDialog, public KBaseWizard {
  DECLARE_MESSAGE_MAP()

 public:
  enum ControlId : int {
    kTitle = 2104,
    kInstruction = 2114,
    kPrompt1 = 2111,
    kPrompt2 = 2112,
    kPrompt3 = 2113,
    kFirstCombo = 2109,
    kSecondCombo = 2110,
    kColumnList = 2115,
    kCheckList = 2134,
    kResultsEdit = 2107,
    kCheck1 = 2131,
    kCheck2 = 2132,
    kCheck3 = 2133,
    kButton1 = 2135,
    kButton2 = 2136,
    kButton3 = 2137,
    kButton4 = 2138,
    kPicture = 20003,
    kBack = 3,
    kNext = 2108,
    kHelpButton = 57670,
  };
  static constexpr UINT kTemplateId = 10042;

  explicit KFitWizard(KFitGuru* guru);
  // Creates the modeless window and shows the guru's first page that can be
  // prepared.
  BOOL CreateWizard();
  // The view the wizard was started from, before CreateWizard: a worksheet
  // becomes the data view; a graph page the page view, its worksheet the
  // data view.
  void StartOn(CView* view);
  // On the variables page the worksheet's selection goes to the roles again
  // (Finish from the equation page walks through it).
  void TakeSheetSelectionAgain() {
    m_bInitialPickPending = true;
    TakeInitialSelection();
  }
  // Moves to a page; a request made while a move runs is carried out after
  // it (the last one wins).
  void GoToPage(int page);
  // 1 next page, -1 previous page, else a page number.
  void ChangePage(int direction);
  KFitGuru* GetFitGuru() const { return m_pGuru; }
  // The layout shown (the guru's page layout), 0 before the first page.
  int GetLayout() const { return m_nLayout; }
  // The page filled again from the guru and refreshed.
  void Refresh();
  // The current item's picture shown on the equation and variables pages
  // (null: none).
  const CDIB* GetPicture() const { return m_pPicture.get(); }
  const CDIB* GetSharpPicture() const { return m_pSharpPicture.get(); }
  // The page's bitmap (null: none) and its resource id.
  HBITMAP GetPageBitmap() const { return m_hPageBitmap; }
  UINT GetPageBitmapId() const { return m_nPageBitmapId; }
  // Busy while a dialog of the guru runs: worksheet picks are not taken.
  void SetBusy(bool busy) { m_bBusy = busy; }
  bool IsBusy() const { return m_bBusy; }

  // A wizard the engine holder made is the open column wizard the
  // notebooks tell about their items; it goes with its window, and its guru
  // with it (KNonLinearFit::CloseWizard).
  void SetHeldByHolder(bool held);

  // The notebooks' notifications (equation items only) go to the guru.
  void OnItemOpened(int entryType, KItem* item) override;
  void OnNotebookClosing(KNotebookDoc* doc) override;
  void OnNotebookDestroyed(KNotebookDoc* doc) override;
  CWnd* GetWindow() override { return this; }
  // The worksheet view the wizard picks from: an activated view with a data
  // table becomes it (and the guru fits its table); when it closes the
  // wizard has none. The wizard itself stays open.
  void OnPickeeViewActivated(CView* view) override;
  BOOL OnPickeeViewClosing(CView* view) override;
  // A selection made in the worksheet view: on the variables page its
  // columns go to the roles from the selected row on (nothing while a page
  // change runs).
  void PickSheetSelection() override;
  CView* GetDataView() const { return m_pDataView; }
  CView* GetPageView() const { return m_pPageView; }
  // A column's text in the roles: on the variables page with a data view
  // the guru's code reference when it gives one (From Code), else the
  // column's title.
  std::string GetColumnTitle(uint32_t code) const;
  // The active notebook's current item: a worksheet gives its view as the
  // data view; a graph page its own view as the page view and its
  // worksheet's as the data view. TRUE when either changed; anything else
  // changes nothing (FALSE).
  BOOL FollowCurrentItem();
  void PostNcDestroy() override;
  ~KFitWizard() override;

  BOOL OnInitDialog() override;
  // Finish: the guru's Finish, then the window goes.
  void OnOK() override;
  void OnCancel() override;
  // A choice the closed list shows and nothing has taken yet goes with the
  // window.
  BOOL DestroyWindow() override;

 protected:
  // A choice the closed list shows is taken before the page changes.
  void OnNext() {
    m_heldChoice.TakeHeld(false);
    ChangePage(1);
  }
  void OnBack() {
    m_heldChoice.TakeHeld(false);
    ChangePage(-1);
  }
  void OnButton1();
  void OnButton2();
  void OnButton3();
  void OnButton4();
  // Combo 2109's choice. On the column pages and the library page a choice
  // the keys make in the closed list is only shown (the user may go on
  // through the list); Return, the focus leaving the list, Next, Back or
  // Finish takes it.
  void OnFirstComboSelEndOk();
  void OnFirstComboKillFocus();
  // IsDialogMessage's question (platform::DialogKeyMessage): Return in the
  // closed list showing a choice takes it; any other key is the
  // dialog's.
  LRESULT OnDialogKey(WPARAM, LPARAM lParam);
  void OnColumnListSelChange();
  void OnChecksChanged();
  // The results list: a row's column shown in the column combo; a check
  // changed is read at once.
  void OnResultListSelChange();
  void OnResultCheckChange();
  void OnPaint();
  // The dataset-type combo: the guru takes the type and the roles follow.
  void OnDatasetTypeChange();

 private:
  void ShowPage(int page);
  // The views a view stands for: a graph page is the page view and its
  // worksheet's view the data view; a view with a data table is the data
  // view without a page view. False for any other view (nothing is set).
  static bool ViewsOf(CView* view, CView** data, CView** page);
  // Once per wizard, arriving on the variables page: the worksheet's
  // selection goes to the roles from the first on, when the page takes it.
  void TakeInitialSelection();
  void LayoutPage();
  void FillPage();
  void ReadPage();
  void RefreshPage();
  // The focus to Next, or when that is disabled to Finish or Back.
  void FocusForward();
  // The graph page's "Add curve to" can act: graphs can be built and the
  // wizard's graph page view shows a graph to add the curve to.
  bool CanAddCurve() const;
  void Place(int id, int left, int top, int right, int bottom, const char* text = nullptr);
  void FillList(int id, UINT reset, UINT add, UINT select, const std::vector<std::string>& items, int selected);
  std::string SelectedText(int id, UINT getSel, UINT getLength, UINT getText);
  std::string ItemTextAt(int id, LRESULT at, UINT getLength, UINT getText);
  // Combo 2109's choice taken: the page acts on it (the column to the
  // selected role, the category's equations, the graph, the library). A
  // role given a column moves the selection on to the next role, and with
  // moveFocus the focus to the roles list.
  void TakeFirstComboChoice(bool moveFocus);
  // The layouts whose combo 2109 holds a choice made in the closed list:
  // those where it gives the selected role a column, and the library page
  // (each library passed would be opened).
  static bool HoldsKeyedChoice(int layout) { return layout == 2 || layout == 7 || layout == 10 || layout == 12; }
  // Combo 2109 with the columns a role can take: the worksheet's columns on
  // the variables page, else "First Empty" and the set's real columns.
  void FillColumnCombo();
  int FindComboCode(uint32_t code) const;
  // Selects a row of the role list (the last one when there are fewer), and
  // the page's title and picture follow it.
  void SelectRole(int row);
  // The results set from the results list's rows (codes, labels, checks).
  void ReadResultList();
  // Results roles from the selected row on get the selected columns.
  void PickResultColumns(long anchor, long end);
  void SelectResultRow(int row);
  // The guru's picture for the picture index, or none.
  void LoadPicture();
  // The page's bitmap of that id (0: none), recoloured to the button
  // colours; "Error loading bitmap." when it cannot be loaded.
  void LoadPageBitmap(UINT id);

  KFitGuru* m_pGuru;
  int m_nLayout = 0;
  bool m_bChanging = false;
  int m_nPending = 0;
  bool m_bHeld = false;
  bool m_bBusy = false;
  // Set while Finish writes the results: the views they make active are not
  // followed.
  bool m_bFinishing = false;
  bool m_bInitialPickPending = true;
  // A choice the keys made in the closed list, shown and not yet taken.
  KHeldComboChoice m_heldChoice{[this] { return HoldsKeyedChoice(m_nLayout); },
                                [this](bool moveFocus) { TakeFirstComboChoice(moveFocus); }};
  std::unique_ptr<CDIB> m_pPicture;
  // The equation's picture drawn for the display's scale, shown in the
  // picture's place instead when there is one.
  std::unique_ptr<CDIB> m_pSharpPicture;
  // The page's bitmap in the button colours, and its resource id.
  HBITMAP m_hPageBitmap = nullptr;
  UINT m_nPageBitmapId = 0;
  int m_nPictureIndex = 0;
  CView* m_pDataView = nullptr;
  CView* m_pPageView = nullptr;
  // Points the guru at the views' table and page.
  void UseViews(CView* data, CView* page);
};
