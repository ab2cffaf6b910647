// Smoothing starts with column picking: the guru of the smoothing wizard
// walks the user through the source columns (page 23), the result columns
// (page 21) and the grid columns of the graph (page 22, only while "Plot
// Results" is checked). Finish hands it to the view, whose finish opens the
// Smooth Data dialog over it. Started from a graph page whose selection lies
// in a smoothable plot, the source columns come from that plot and the result
// may be added to its graph.
#pragma once

#include <string>
#include <vector>

#include "worksheet/KColWizGuru.h"

class KPageClientItemView;
struct KSmoothRequest;

// Data formats of the source page.
constexpr int kSmoothFormatXY = 3;
constexpr int kSmoothFormatY = 14;
constexpr int kSmoothFormatXYZ = 27;

// The graph, plot and tuple of a page's selection (zeros when it lies in no
// plot); nonzero when the plot is smoothable in `dimension` (0: in either,
// and then `dimension` gets the plot's).
int SmoothablePlotOfPage(PAGEHANDLE page, int* dimension, PAGEHANDLE* graph, PAGEHANDLE* plot, PAGEHANDLE* tuple);

class KColWizSmoothGuru : public KColWizGuru {
 public:
  explicit KColWizSmoothGuru(int dimension);

  int GetKind() override { return kGuruKindSmooth; }
  int TakesInitialSelection() override { return 1; }
  int Finish() override;
  BOOL IsSecondComboEnabled(LONG) override { return TRUE; }
  BOOL IsThirdComboEnabled(LONG) override { return FALSE; }
  void GetTitle(CString& title) override;
  int NextPage() override;
  int PreviousPage() override;
  int GetPageLayout(int page) override;
  void GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int row) override;
  void GetRoleName(CString& name, int position) override;
  int GetHelpContext() override;
  BOOL CanFinish() override;
  BOOL CanCancel() override;
  int GetMinColumns() override { return MaxColumns(GetPage()); }
  int GetMaxColumns() override { return MaxColumns(GetPage()); }
  void FillColumnCombo(CComboBox* combo) override;
  void FillSecondCombo(CComboBox* combo) override;
  void FillThirdCombo(CComboBox*) override {}
  void FillColumnList(KExtendedListBox* list) override;
  void FillFirstEdit(CEdit*) override {}
  void FillSecondEdit(CEdit*) override {}
  void ReadColumnCombo(CComboBox*) override {}
  void ReadSecondCombo(CComboBox* combo) override;
  void ReadThirdCombo(CComboBox*) override {}
  void ReadColumnList(KExtendedListBox* list) override;
  void ReadFirstEdit(CEdit*) override {}
  void ReadSecondEdit(CEdit*) override {}
  void FillFirstCheck(CButton* check) override;
  void FillSecondCheck(CButton* check) override;
  void FillCheckList(CCheckListBox* list) override;
  void ReadFirstCheck(CButton* check) override;
  void ReadSecondCheck(CButton* check) override;
  void ReadCheckList(CCheckListBox* list) override;
  void GetPageBitmap(HBITMAP* bitmap, LONG item) override;
  void GetInstruction(CString& text, LONG item) override;
  void GetPageTitle(CString& text, LONG item) override;

  // What the Smooth Data dialog reads.
  int WantResiduals() const;
  LONG GetXColumn() const;
  LONG GetYColumn() const;
  LONG GetZColumn() const;
  LONG GetPredictedColumn() const;
  LONG GetResidualColumn() const;
  LONG GetGraphColumn(int position) const;
  KSmoothRequest Request() const;

  // The role rows of pages 21 and 22 when they have none: "First Empty".
  void MakeDefaultResultRows();
  void MakeDefaultGraphRows();
  int MaxColumns(int page) const;
  // The page view the wizard was started from (null from a worksheet).
  KPageClientItemView* WizardPageView() const;
  // Whether "Plot to current graph" can be offered.
  bool HasCurrentGraph() const;

  std::vector<LONG> inputColumns;
  std::vector<std::string> inputTexts;
  int dataFormat;
  std::vector<std::string> resultTexts;
  std::vector<LONG> resultColumns;
  std::vector<std::string> graphTexts;
  std::vector<LONG> graphColumns;
  std::vector<int> resultChecks;
  int dimension;
  PAGEHANDLE currentGraph = 0;
  KPageClientItemView* pageView = nullptr;
  int plotResults = 1;
  int plotToCurrentGraph = 0;
  int createNewGraph = 1;
};
