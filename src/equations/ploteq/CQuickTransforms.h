// The Quick Transform dialog: one assignment (a left side, "=", a right
// side) in the transform language, run on the current worksheet as often as
// wanted. Both sides keep ten entries of history in the settings file
// ("QuickTransforms LHS" and "QuickTransforms RHS", keys "TF_1" .. "TF_10";
// a right-hand entry is stored behind "D." for degrees or "R." for the other
// units). The runs made while it is open are recorded as one QuickTransform
// block when it closes. CTrigUnitsDlg chooses the angle units (0 degrees,
// 1 radians, 2 grads), which outlive the dialog for the program run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/afx/afxwin.h"

class KPickeeView;
class KUserDefinedTransform;

void RegisterPlotEquationResources(HINSTANCE instance);
// Registers the function dialogs' resources with the program once.
void EnsurePlotEquationResources();

class CTrigUnitsDlg : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 354;
  explicit CTrigUnitsDlg(int units, CWnd* parent = nullptr) : CDialog(IDD, parent), m_nUnits(units) {}
  BOOL OnInitDialog() override;
  void OnOK() override;
  int GetUnits() const { return m_nUnits; }
  static constexpr int kHelpTopic = 40;

 private:
  void OnHelp();
  LRESULT OnHelpKey(WPARAM, LPARAM);
  int m_nUnits;
};

class CQuickTransforms : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 353;
  enum ControlId : int { kRight = 1342, kLeft = 1343, kTrigUnits = 1344, kHelp = 1364, kPalette = 1415 };

  // Opens the dialog over a worksheet view unless a picker (a column
  // wizard, the Graph Wizard, a function dialog) is open; the dialog, or
  // null. It deletes itself when its window goes.
  static CQuickTransforms* Open(KPickeeView* view);
  // The open one, or null.
  static CQuickTransforms* Current();

  // The current angle units (0 degrees, 1 radians, 2 grads).
  static int GetUnits();
  static void SetUnits(int units);

  BOOL OnInitDialog() override;
  // Run.
  void OnOK() override;
  // Cancel, Esc: the runs are recorded, the window goes.
  void OnCancel() override;
  void PostNcDestroy() override;

 private:
  explicit CQuickTransforms(KPickeeView* view);
  ~CQuickTransforms() override;
  static constexpr int kHelpTopic = 39;
  void OnTrigUnits();
  void OnPalette();
  void OnHelp();
  LRESULT OnHelpKey(WPARAM, LPARAM);
  void OnRightChosen();
  void OnSideFocus(UINT id);
  void Remember(int id, const std::string& text, int units);
  void WriteHistory(int id, const char* section);
  void Record();

  struct Run {
    std::string text;
    int units;  // as recorded: 1 degrees, 0 radians, 2 grads
  };
  KPickeeView* m_pView;
  std::unique_ptr<KUserDefinedTransform> m_pTransform;
  std::vector<Run> m_runs;
  class Picker;
  std::unique_ptr<Picker> m_pPicker;
};
