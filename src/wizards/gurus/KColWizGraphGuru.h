// The graph gurus: they drive a graph builder (KRWzdGraphFinish) through the
// column wizard page by page instead of the Graph Wizard sheet.
// KColWizGraphGuru makes a graph or adds plots (graph type, style, data
// format, angular range, error-bar sources, the columns of one or more
// plots); KColWizPlotGuru changes the style, format and columns of a plot
// already on a page; KHistogramGuru builds a frequency histogram. Texts,
// layouts and choices of the graph pages come from the graph-type catalogue.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graph/KGraphObject.h"
#include "worksheet/KColWizGuru.h"

class KRWzdGraphFinish;

class KColWizGraphGuru : public KColWizGuru {
 public:
  // Owns the finish object (and its data source) from here on.
  explicit KColWizGraphGuru(KRWzdGraphFinish* finish);
  // Starts at the type or style given (2000: any).
  KColWizGraphGuru(KRWzdGraphFinish* finish, LONG typeOrStyle);
  ~KColWizGraphGuru() override;

  int GetKind() override { return kGuruKindGraph; }
  int GetSelectionPattern() override;
  int TakesInitialSelection() override { return 1; }
  BOOL IsSecondComboEnabled(LONG code) override;
  BOOL IsThirdComboEnabled(LONG code) override { return IsSecondComboEnabled(code); }
  void GetTitle(CString& title) override;
  int NextPage() override;
  int PreviousPage() override;
  int GetPageLayout(int page) override;
  void MovePage(int step) override;
  void GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int row) override;
  void GetRoleName(CString& name, int position) override;
  int GetHelpContext() override;
  BOOL CanFinish() override;
  BOOL CanCancel() override;
  int GetMinColumns() override;
  int GetMaxColumns() override;
  void FillColumnCombo(CComboBox* combo) override;
  void FillSecondCombo(CComboBox* combo) override;
  void FillThirdCombo(CComboBox* combo) override;
  void FillColumnList(KExtendedListBox* list) override;
  void FillFirstEdit(CEdit* edit) override;
  void FillSecondEdit(CEdit* edit) override;
  void ReadColumnCombo(CComboBox* combo) override;
  void ReadSecondCombo(CComboBox* combo) override;
  void ReadThirdCombo(CComboBox* combo) override;
  void ReadColumnList(KExtendedListBox* list) override;
  void ReadFirstEdit(CEdit* edit) override;
  void ReadSecondEdit(CEdit* edit) override;
  void GetPageBitmap(HBITMAP* bitmap, LONG item) override;
  void GetInstruction(CString& text, LONG item) override;
  void GetPageTitle(CString& text, LONG item) override;
  LONG DescribedTypeOrStyle(LONG item);

  virtual void FillGraphTypeList(KExtendedListBox* list);
  virtual void FillStyleList(KExtendedListBox* list);
  // The graph built on the page: a new graph wrapper for the view to insert,
  // or null (nothing built, or the plots joined a graph already there).
  virtual KGraphGraph* CreateGraph(KGraphPage* page, KPageClientItemView* pageView);

  // Makes a plot index current (its role texts are made on first use).
  void SelectGuruPlot(int index);
  void SetStartType(LONG typeOrStyle);
  // The graph type a style belongs to.
  static LONG TypeOfStyle(LONG id);
  // Records the graph built as one graph-wizard statement (method name).
  void RecordMacro(const char* method);

  KRWzdGraphFinish* GetFinish() const { return m_pFinish; }
  const CString& GetStartAngleText() const { return m_strStartAngle; }
  const CString& GetEndAngleText() const { return m_strEndAngle; }
  LONG GetBinCount() const { return m_nBinCount; }

 protected:
  // Catalogue questions on the finish object's choices.
  bool SymbolPage() const;  // the style computes symbol values and offers page 6
  void SetSymbolCalc(LONG calc);
  void SetErrorCalcs(LONG first, LONG second);
  void SetAngles(LONG units, double start, double end);
  void FormatDefaultAngles(bool onlyEmpty);

  std::vector<CString>* m_pRoleTexts = nullptr;
  int m_bAdjustableBins = 0;
  CString m_strStartAngle;
  CString m_strEndAngle;
  KRWzdGraphFinish* m_pFinish;
  std::vector<std::unique_ptr<std::vector<CString>>> m_plotTexts;
  LONG m_nBinCount = 10;
};

class KColWizPlotGuru : public KColWizGraphGuru {
 public:
  // The plot on the page window's page; option: the start option of message
  // 1226 (101 to 105 preset the error-bar source).
  KColWizPlotGuru(KRWzdGraphFinish* finish, LONG style, PAGEHANDLE plot, HWND pageWindow, WPARAM option);
  ~KColWizPlotGuru() override;

  void GetTitle(CString& title) override;
  int TakesInitialSelection() override { return 0; }
  void FillGraphTypeList(KExtendedListBox* list) override;
  void FillColumnList(KExtendedListBox* list) override;
  KGraphGraph* CreateGraph(KGraphPage* page, KPageClientItemView* pageView) override;

 private:
  LONG m_nStartType = 0;
  LONG m_nStartStyle = 0;
  KGraphPlot* m_pPlot = nullptr;
  KGraphGraph* m_pGraph = nullptr;
  KGraphPage* m_pPage = nullptr;
  PAGEHANDLE m_hGraph = 0;
};

class KHistogramGuru : public KColWizGraphGuru {
 public:
  explicit KHistogramGuru(KRWzdGraphFinish* finish);

  void GetTitle(CString& title) override;
  void GetRoleName(CString& name, int position) override;
  void GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int row) override;
  void FillPageDisplay(CString& title, CString& instruction, HBITMAP* picture, LONG item, LONG extra) override;
  int NextPage() override;
  // Tells the user why Next keeps the bucket page.
  void MovePage(int step) override;
  int PreviousPage() override;
  int GetHelpContext() override;
  BOOL CanFinish() override { return GetPage() == kGuruPageGraphStyle; }
  // Asks before the counts replace an output column that holds data.
  int Finish() override;
  // Cancel writes nothing: no question.
  BOOL CanCancel() override { return TRUE; }
  // One source column and an optional output column.
  int GetMinColumns() override { return GetPage() == kGuruPageColumns ? 1 : 0; }
  int GetMaxColumns() override { return GetPage() == kGuruPageColumns ? 2 : 0; }
  void FillStyleList(KExtendedListBox* list) override;
  void ReadColumnList(KExtendedListBox* list) override;
  KGraphGraph* CreateGraph(KGraphPage* page, KPageClientItemView* pageView) override;

  // The bar style chosen on page 2 (0 vertical bar ... 6 none).
  LONG GetHistogramStyle() const { return m_nHistogramStyle; }

 private:
  LONG m_nHistogramStyle = 0;
};

// The column wizards' help contexts by topic index (the application installs
// the lookup; -2 without one).
using KWizardHelpLookup = int (*)(int topic);
void SetWizardHelpLookup(KWizardHelpLookup lookup);
int WizardHelpContext(int topic);

// Registers the graph gurus and the graph builder with the worksheet views.
void InstallGraphGurus();
