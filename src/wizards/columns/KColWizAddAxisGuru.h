// KColWizAddAxisGuru: Add Axis. Three list pages ask which plot of the graph
// (page 9), an X or a Y axis (11) and which side (12); Finish adds the axis
// (AddAxisToGraph), and the wizard closes when it was added.
#pragma once

#include <string>
#include <vector>

#include "wizards/columns/KAddAxis.h"
#include "worksheet/KColWizGuru.h"

class KColWizAddAxisGuru : public KColWizGuru {
 public:
  // Over the graph that holds the plot; the plot is chosen at first.
  explicit KColWizAddAxisGuru(PAGEHANDLE plot);
  ~KColWizAddAxisGuru() override = default;

  int GetKind() override { return kGuruKindAddAxis; }
  int Finish() override;
  BOOL IsSecondComboEnabled(LONG) override { return FALSE; }
  BOOL IsThirdComboEnabled(LONG) override { return FALSE; }
  void GetTitle(CString& title) override;
  int NextPage() override;
  int PreviousPage() override;
  int GetPageLayout(int) override { return kLayoutList; }
  void GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int) override;
  void GetRoleName(CString& name, int) override { name.Empty(); }
  int GetHelpContext() override;
  BOOL CanFinish() override { return m_nPage == kGuruPageAxisSide; }
  BOOL CanCancel() override { return TRUE; }
  int GetMinColumns() override { return 0; }
  int GetMaxColumns() override { return 0; }
  void FillColumnCombo(CComboBox*) override {}
  void FillSecondCombo(CComboBox*) override {}
  void FillThirdCombo(CComboBox*) override {}
  void FillColumnList(KExtendedListBox* list) override;
  void FillFirstEdit(CEdit*) override {}
  void FillSecondEdit(CEdit*) override {}
  void ReadColumnCombo(CComboBox*) override {}
  void ReadSecondCombo(CComboBox*) override {}
  void ReadThirdCombo(CComboBox*) override {}
  void ReadColumnList(KExtendedListBox* list) override;
  void ReadFirstEdit(CEdit*) override {}
  void ReadSecondEdit(CEdit*) override {}
  void GetPageBitmap(HBITMAP* bitmap, LONG item) override;
  void GetInstruction(CString& text, LONG item) override;
  void GetPageTitle(CString& text, LONG item) override;

  // Whether the graph can take another axis.
  BOOL CanTakeAxis() const { return CanAddAxisToGraph(m_hGraph); }

  std::vector<PAGEHANDLE> m_plots;     // the graph's plots in order
  std::vector<std::string> m_names;    // their names
  PAGEHANDLE m_hGraph = 0;
  PAGEHANDLE m_hPlot = 0;              // the chosen plot
  int m_bXAxis = 1;                    // 1 X axis, 0 Y axis
  int m_nSide = kAxisSideTop;
  LONG m_nStyle = 0;                   // the starting plot's graph style
};
