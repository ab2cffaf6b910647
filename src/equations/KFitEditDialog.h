// The equation edit dialog ("Function") and the name dialog it asks new
// names with ("Add As").
//
// KCurveFitEditDialog edits one equation held by a curve-fit engine: as one
// whole text or as its sections (Variables, Initial Parameters, Equation,
// Constraints) with the three fit options, after the "OneEditWindow"
// setting; the angle units change the engine at once. OK or Run write the
// edits back into the engine; an equation without a name gets one through
// Add As first. The caller owns the engine and reads its text afterwards.
#pragma once

#include <string>

#include "engines/curvefit/curvefit.h"
#include "platform/afx/afxwin.h"

class KNotebookDoc;

// The whole text of a dialog's control ("" when there is none).
std::string ControlText(HWND dialog, int id);

// Resource ids of the equation dialogs.
constexpr UINT IDD_FIT_OPTIONS = 500, IDD_FIT_EDIT = 501, IDD_ADD_EQUATION = 502, IDD_FIT_CONSTRAINTS = 552;

// Asks a name for an equation: at most 256 characters, not empty and not in
// use in the notebook (which may be null: then any name goes).
class KAddEquationDlg : public CDialog {
 public:
  static constexpr int kName = 2168;
  static constexpr int kMaxName = 256;
  static constexpr const char* kEmptyName = "You must supply a non-empty name for the equation.";
  static constexpr const char* kNameInUse =
      "The name you have chosen for this equation is currently being used by another item in this notebook.  "
      "Please select a different name.";

  KAddEquationDlg(KNotebookDoc* notebook, std::string& name, CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  std::string& m_strName;
  KNotebookDoc* m_pNotebook;
};

class KCurveFitEditDialog : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  enum ControlId : int {
    kVariables = 2155,
    kTolerance = 2156,
    kStepSize = 2157,
    kParameters = 2158,
    kIterations = 2159,
    kEquation = 2160,
    kConstraints = 2161,
    kDegrees = 2162,
    kRadians = 2163,
    kGrads = 2164,
    kAddAs = 2166,
    kRun = 2167,
    kSolver = 2168,
    kWholeText = 2176,
    kEquationGroup = 2180,
    kConstraintsGroup = 2181,
    kVariablesGroup = 2182,
    kParametersGroup = 2183,
    kOptionsGroup = 2184,
    kTextGroup = 2185,
  };
  static constexpr const char* kUntitled = "(untitled)";

  // name is the caller's: Add As fills it. runAllowed enables "&Run".
  KCurveFitEditDialog(KNotebookDoc* notebook, std::string& name, vennora::curvefit::CfEngine* engine, bool runAllowed,
                      CWnd* parent = nullptr);

  // Before the window exists they only remember the flag. Answers 0 when
  // the whole-text edit stays read-only because another section still is.
  int SetVariablesReadOnly(bool readOnly) { return SetSectionReadOnly(0, readOnly); }
  int SetParametersReadOnly(bool readOnly) { return SetSectionReadOnly(1, readOnly); }
  int SetEquationReadOnly(bool readOnly) { return SetSectionReadOnly(2, readOnly); }

  // Closed with "&Run" (1) or OK (0).
  int RunRequested() const { return m_nRunRequested; }
  bool IsOneEditWindow() const { return m_nOneEditWindow == 1; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The display mode: "OneEditWindow" of the regression settings, 0 by
  // default.
  virtual int ReadOneEditWindowSetting();
  // Called at the end of the initialisation.
  virtual void OnSectionsShown() {}

 protected:
  void OnUnits(UINT id);
  void OnAddAs();
  void OnRun();

 private:
  int SetSectionReadOnly(int section, bool readOnly);
  void RefreshCaption();
  // Asks a name when there is none; false when the user gave none.
  bool EnsureName();
  void Close(int run);
  void ApplyEdits();
  std::string EditText(int id) const;
  // The first visible line of an edit.
  std::string FirstVisibleLine(int id) const;

  std::string& m_strName;
  KNotebookDoc* m_pNotebook;
  vennora::curvefit::CfEngine* m_pEngine;
  bool m_bRunAllowed;
  int m_nRunRequested = 0;
  int m_nOneEditWindow = 0;
  bool m_readOnly[3] = {false, false, false};
  std::string m_strTitle;
  // The option edits as they were shown (tolerance, step size, iterations),
  // and whether the equation was empty then: a new one.
  std::string m_shownOptions[3];
  bool m_bNewEquation = false;
};

// File/New Equation's editor: a new engine context holding the text given
// (empty at first) in the edit dialog. TRUE for OK, with the equation's name
// and its whole text; FALSE when the user cancels or no context can be made.
BOOL EditNewEquation(KNotebookDoc* notebook, std::string& name, std::string& text);
