// The column-wizard guru: the operation behind the one modeless wizard that
// picks worksheet columns (graph from columns, modify plot, histogram, add
// axis, t-tests, 3D mesh, ternary normalisation, smoothing). A guru has no
// window; the wizard asks it page by page which controls to show, fills them
// through it and hands the user's choices back to it. The worksheet view that
// launched the wizard carries out or discards the operation when the wizard
// posts its result (messages 1225 and 1224).
//
// The worksheet sits below the wizards library, so the views reach the gurus
// and wizard windows through the hooks at the end of this file, which the
// wizards library fills at start-up (InstallColumnWizards).
#pragma once

#include "engines/page/page.h"
#include "platform/afx/afxwin.h"

class CCheckListBox;
class KBaseWizard;
class KBaseWizardDialog;
class KDataView;
class KExtendedListBox;
class KGraphGraph;
class KGraphPage;
class KPageClientItemView;

// Kinds of gurus (GetKind); the view's finish dispatch switches on them.
enum KGuruKind : int {
  kGuruKindGraph = 0,
  kGuruKindInterpolateMesh = 1,
  kGuruKindTTest = 2,
  kGuruKindAddAxis = 3,
  kGuruKindRegression = 4,
  kGuruKindNormalizeTernary = 5,
  kGuruKindSmooth = 6,
  kGuruKindCount = 7,
};

// Pages shared by all gurus (a guru answers 0 for "no such page").
enum KGuruPage : int {
  kGuruPageGraphType = 1,
  kGuruPageGraphStyle = 2,
  kGuruPageDataFormat = 3,
  kGuruPageColumns = 4,  // worksheet columns are assigned to roles here
  kGuruPageAngles = 5,
  kGuruPageErrorBars = 6,
  kGuruPageAxisPlot = 9,
  kGuruPageAxisDirection = 11,
  kGuruPageAxisSide = 12,
  kGuruPageBins = 13,
  kGuruPageSmooth1 = 21,
  kGuruPageSmooth2 = 22,
  kGuruPageSmooth3 = 23,
};

// Page layouts: which of the wizard's controls a page uses.
enum KGuruLayout : int {
  kLayoutList = 0,            // the role list as a plain choice list
  kLayoutCombo = 1,           // the column combo as a plain choice combo
  kLayoutColumns = 2,         // column combo and the picked-column list
  kLayoutTwoCombos = 3,       // column combo and second combo
  kLayoutEdit = 4,            // one edit field
  kLayoutComboTwoEdits = 5,   // column combo and two edits
  kLayoutThreeCombos = 14,    // column, second and third combo
};

// Column codes in the role list and the combos.
constexpr LONG kColumnUnassigned = 0x0FFFFFFE;   // an empty role slot
constexpr LONG kColumnFirstEmpty = 0x0FFFFFFD;   // the first empty column
constexpr LONG kColumnToCreate = 0x08000000;     // plus n: a column still to be made
constexpr LONG kPickWholeColumnLastRow = 0x7FFFFFFF;  // last row of a whole-column pick

// Messages of the column wizards (the view side is KDataView).
constexpr UINT WM_KR_GURU_CANCELLED = 1224;
constexpr UINT WM_KR_GURU_FINISHED = 1225;
constexpr UINT WM_KR_START_GRAPH_GURU = 1226;
constexpr UINT WM_KR_GRAPH_STYLE = 1227;
constexpr UINT WM_KR_GURU_REMOVE_COLUMN = 1228;
constexpr UINT WM_KR_WIZARD_CREATED = 1241;

class KColWizGuru : public CObject {
 public:
  ~KColWizGuru() override = default;

  virtual int GetKind() = 0;
  // How a sheet selection of several columns is spread over the roles:
  // 0 every column in turn, 1 first and last, 2 first three and last,
  // 3 first two and last.
  virtual int GetSelectionPattern() { return 0; }
  // Once, after the wizard's window exists.
  virtual int Start() { return 1; }
  // The guru's own part of Finish; nonzero lets the wizard close and post 1225.
  virtual int Finish() { return 1; }
  // Nonzero: the worksheet's selection is taken the first time page 4 shows.
  virtual int TakesInitialSelection() { return 0; }
  virtual BOOL IsSecondComboEnabled(LONG code) = 0;
  virtual BOOL IsThirdComboEnabled(LONG code) = 0;
  virtual int GetPage() { return m_nPage; }
  virtual void GetTitle(CString& title) = 0;
  virtual int NextPage() = 0;
  virtual int PreviousPage() = 0;
  virtual int GetPageLayout(int page) = 0;
  // +1 next, -1 previous, 0 stay; a move to "no page" keeps the page.
  virtual void MovePage(int step);
  virtual void GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int row) = 0;
  // The role's name at a 1-based position, ending in ": ".
  virtual void GetRoleName(CString& name, int position) = 0;
  virtual int GetHelpContext() { return -2; }
  virtual BOOL CanFinish() = 0;
  virtual BOOL CanCancel() = 0;
  virtual int GetMinColumns() = 0;
  virtual int GetMaxColumns() = 0;
  // The page's heading, instruction and picture (the caller owns the bitmap).
  virtual void FillPageDisplay(CString& title, CString& instruction, HBITMAP* picture, LONG item, LONG extra);
  virtual void FillColumnCombo(CComboBox* combo) = 0;
  virtual void FillSecondCombo(CComboBox* combo) = 0;
  virtual void FillThirdCombo(CComboBox* combo) = 0;
  virtual void FillColumnList(KExtendedListBox* list) = 0;
  virtual void FillFirstEdit(CEdit* edit) = 0;
  virtual void FillSecondEdit(CEdit* edit) = 0;
  virtual void FillThirdEdit(CEdit* edit) {}
  virtual void FillSpareControl(CWnd* control) {}
  virtual void ReadColumnCombo(CComboBox* combo) = 0;
  virtual void ReadSecondCombo(CComboBox* combo) = 0;
  virtual void ReadThirdCombo(CComboBox* combo) = 0;
  // Rebuilds the picked columns from the rows, skipping empty role slots.
  virtual void ReadColumnList(KExtendedListBox* list) = 0;
  virtual void ReadFirstEdit(CEdit* edit) = 0;
  virtual void ReadSecondEdit(CEdit* edit) = 0;
  virtual void ReadThirdEdit(CEdit* edit) {}
  virtual void ReadSpareControl(CWnd* control) {}
  virtual void FillFirstCheck(CButton* check) {}
  virtual void FillSecondCheck(CButton* check) {}
  virtual void FillThirdCheck(CButton* check) {}
  virtual void FillCheckList(CCheckListBox* list) {}
  virtual void ReadFirstCheck(CButton* check) {}
  virtual void ReadSecondCheck(CButton* check) {}
  virtual void ReadThirdCheck(CButton* check) {}
  virtual void ReadCheckList(CCheckListBox* list) {}
  virtual void OnButton1() {}
  virtual void OnButton2() {}
  virtual void OnButton3() {}
  virtual void OnButton4() {}
  virtual void SetPage(int page) { m_nPage = page; }
  virtual void GetPageBitmap(HBITMAP* bitmap, LONG item) = 0;
  virtual void GetInstruction(CString& text, LONG item) = 0;
  virtual void GetPageTitle(CString& text, LONG item) = 0;

  // The wizard showing this guru (stored by the wizard's constructor; not
  // owned), and the page shown.
  KBaseWizardDialog* m_pWizard = nullptr;
  int m_nPage = 0;
};

// ---------------------------------------------------------------------------
// How the worksheet views reach the wizards library.

// The column-wizard commands of the worksheet views.
enum KGuruCommand : int {
  kGuruCommandGraph = 0,         // graph from picked columns
  kGuruCommandModifyPlot,        // change the current plot's style and columns
  kGuruCommandHistogram,
  kGuruCommandTTest,
  kGuruCommandPairedTTest,
  kGuruCommandNormalizeTernary,
  kGuruCommandInterpolateMesh,
  kGuruCommandAddAxis,
  kGuruCommandSmooth2D,
  kGuruCommandSmooth3D,
  kGuruCommandCount,
};

// What a guru is started with.
struct KGuruStart {
  KDataView* view = nullptr;   // the launching view: the wizard picks from it and posts to it
  LONG style = 2000;           // graph style (2000: any)
  PAGEHANDLE plot = 0;         // the current plot (modify plot, add axis)
  HWND pageWindow = nullptr;   // the window of that plot's page
  WPARAM option = 0;           // start option of message 1226
};

// A new guru on its first page, or null (it reports why itself).
using KGuruFactory = KColWizGuru* (*)(const KGuruStart& start);
// The wizard window over a guru on a view, or null when it cannot be made.
using KWizardFactory = KBaseWizard* (*)(KDataView* view, KColWizGuru* guru);
// Carries out a finished guru of a kind other than 0 (before the view ends it).
using KGuruFinisher = void (*)(KColWizGuru* guru, KDataView* view);
// Builds a graph guru's graph on a page: a new graph for the view to insert,
// or null (also when the plots joined a graph already on the page).
using KGuruGraphBuilder = KGraphGraph* (*)(KColWizGuru* guru, KGraphPage* page, KPageClientItemView* pageView);
// Opens the Graph Wizard sheet (mode 0 new graph, 1 add a plot, 2 modify the plot).
using KGraphWizardLauncher = void (*)(KDataView* view, int mode, LONG style, PAGEHANDLE plot, HWND pageWindow,
                                      WPARAM option);
// Whether a graph can take another axis.
using KAxisQuery = BOOL (*)(PAGEHANDLE graph);
// A left-button release in a worksheet view while a quick transform or Plot
// Equation window is open: unless it lay over that window or the function
// bar, the view's selection goes into the window's expression.
using KPickerPick = void (*)(KDataView* view);

struct KColumnWizardHooks {
  KGuruFactory gurus[kGuruCommandCount] = {};
  KWizardFactory wizards[kGuruCommandCount] = {};
  KGuruFinisher finishers[kGuruKindCount] = {};
  KGuruGraphBuilder createGraph = nullptr;
  KGraphWizardLauncher launchGraphWizard = nullptr;
  KAxisQuery canAddAxisToGraph = nullptr;
  KPickerPick pickForPicker = nullptr;
};

// The one table (the wizards library fills it; a command whose entry is
// missing starts nothing and stays disabled).
KColumnWizardHooks& ColumnWizardHooks();
// Registers a command's guru and the wizard window it runs in.
void RegisterGuruCommand(KGuruCommand command, KGuruFactory guru, KWizardFactory wizard);
// Registers what finishing a guru of a kind does.
void RegisterGuruFinisher(int kind, KGuruFinisher finisher);
