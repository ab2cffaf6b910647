// The Plot Equation sheet: a modeless property sheet over one plotting
// model (KFunctionPlotObj) with its Equation, Options and Solve pages and
// its own Plot, Cancel and Add As buttons. The worksheet and graph-page
// views open it; only one picker (a column wizard, the Graph Wizard, a
// function dialog) is open at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/CDIB.h"
#include "platform/afx/afxdlgs.h"

class KFunctionPlotObj;
class KPickeeView;

class CFuncPropSheet;

// The base of the sheet's pages: each works on the sheet's model.
class KFunctionPlotPage : public CPropertyPage {
 public:
  KFunctionPlotPage(UINT templateId, KFunctionPlotObj* model) : CPropertyPage(templateId), m_pModel(model) {}
  // The page's values into the model (before Plot and Add As, and when
  // the page is left); false, with the reason told, when a value cannot be
  // read.
  virtual bool ReadControls() { return true; }
  // After a plot that succeeded.
  virtual void OnPlotted() {}
  BOOL OnKillActive() override;

 protected:
  std::string Text(int id) const;
  KFunctionPlotObj* m_pModel;
};

class KFunctionPlotDlg : public KFunctionPlotPage {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 726;
  KFunctionPlotDlg(KFunctionPlotObj* model, CFuncPropSheet* sheet) : KFunctionPlotPage(IDD, model), m_pSheet(sheet) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  bool ReadControls() override;
  void FillControls();
  // The recent equations ("PlotEquations", keys "FP_%d.1" name, ".2"
  // section, ".3" library path): the model's equation goes first.
  void RememberEquation();

 private:
  struct Recent {
    std::string name, section, library;
  };
  void ReadRecentEquations();
  void WriteRecentEquations();
  void ShowRecent();
  void OnNameChosen();
  void OnDimension(UINT id);
  void OnEditFocus(UINT id);
  void OnPalette();
  std::vector<Recent> m_recent;
  int m_nSelected = -1;
  CFuncPropSheet* m_pSheet;
};

class KFuncOptionsPage : public KFunctionPlotPage {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 729;
  enum ControlId : int { kColumns = 1408, kColumnList = 1409 };
  explicit KFuncOptionsPage(KFunctionPlotObj* model) : KFunctionPlotPage(IDD, model) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  bool ReadControls() override;
  void OnPlotted() override;
  // The columns combo opens: "First Empty" and the columns the rows name.
  void OnColumnsDropDown();
  // A column chosen in the combo goes to the selected row.
  void OnColumnChosen();

 private:
  void EnableAddToGraph();
  void FillColumnList();
  void OnColumnListFocus();
};

class KFitEquationsDlg : public KFunctionPlotPage {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 728;
  KFitEquationsDlg(KFunctionPlotObj* model, CFuncPropSheet* sheet) : KFunctionPlotPage(IDD, model), m_pSheet(sheet) {}
  ~KFitEquationsDlg() override;
  BOOL OnSetActive() override;
  void OnSelect();
  // The library's notebook goes: both lists go dark.
  void OnLibraryClosed();
  // The picture of the equation shown, or null ("Preview not available").
  const CDIB* GetPreview() const { return m_pPreview.get(); }
  const CDIB* GetSharpPreview() const { return m_pSharpPreview.get(); }

 private:
  void OnCategory();
  void OnName();
  void FillNames();
  // The first picture of the named equation of the current category.
  void ShowPreview(const std::string& name);
  void OnPaint();
  std::string m_strName, m_strSection, m_strCategory;
  std::unique_ptr<CDIB> m_pPreview;
  // The picture drawn for the display's scale, shown instead when there is one.
  std::unique_ptr<CDIB> m_pSharpPreview;
  CFuncPropSheet* m_pSheet;
};

class KFuncSolverPage : public KFunctionPlotPage {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 730;
  explicit KFuncSolverPage(KFunctionPlotObj* model) : KFunctionPlotPage(IDD, model) {}
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void OnPlotted() override;
  void OnSolve();

 private:
  void OnEvaluateMode();
  void OnSolveMode();
  void OnCopy();
  void SaveTexts();

  int m_nMode = 0;  // 0 evaluate, 1 solve
  int m_nGuard = 0;
  std::string m_strSolveMin, m_strSolveMax, m_strValue = "0";
  std::string m_strEvalX, m_strEvalY;
  std::string m_strResults;
  std::string m_strSeenRHS;
  bool m_bSeen = false;
};

class CFuncPropSheet : public CPropertySheet {
 public:
  // Opens the sheet over a worksheet or graph-page view unless a picker is
  // open or no equation library is found (after its message); the sheet,
  // or null. It deletes itself when its window goes.
  static CFuncPropSheet* Open(KPickeeView* view);
  static CFuncPropSheet* Current();

  KFunctionPlotObj& Model() { return *m_pModel; }
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // F1 anywhere in the sheet asks the shown page's help.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  void OnPlot();
  void OnAddAs();
  void Close();
  void UpdateTitle();
  // Help: the topic of the page shown (Equation, Options, Library, Solve).
  void OnHelp();
  static constexpr int kHelpButton = 4;
  static constexpr int kFirstHelpTopic = 47;
  void ShowOptions() { SetActivePage(&m_options); }
  void ShowEquation() { SetActivePage(&m_equation); }

 private:
  explicit CFuncPropSheet(KPickeeView* view);
  ~CFuncPropSheet() override;
  bool ReadActivePage();

  std::unique_ptr<KFunctionPlotObj> m_pModel;
  KFunctionPlotDlg m_equation;
  KFuncOptionsPage m_options;
  KFitEquationsDlg m_library;
  KFuncSolverPage m_solve;
  KPickeeView* m_pView;
  class Picker;
  std::unique_ptr<Picker> m_pPicker;
};
