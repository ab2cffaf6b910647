// The Regression Options dialog, its parameter list with value histories,
// and the Constraints dialog.
//
// Regression Options works on the equation's sections in the engine: the
// initial parameter values, the constants, the constraints, the weight and
// the three fit options. Every value used before is offered again: the
// dialog keeps earlier values as history comments (the engine's comment
// character and a quote, e.g. "''a=2.5") in the equation text itself.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engines/curvefit/curvefit.h"
#include "platform/afx/afxwin.h"

// A list box whose items ("name=value") each own the values they had,
// newest first, without repeats.
class CStringListBox : public CListBox {
 public:
  using History = std::vector<std::string>;

  // Appends an item with a new history holding its value; index or -1.
  int AddItem(const std::string& text);
  // Inserts an item; it takes the history the last DeleteItem left, with
  // its value moved to the head. Index or -1.
  int InsertItem(int index, const std::string& text);
  // Deletes the item; its history is kept for the next InsertItem.
  void DeleteItem(int index);
  // A new text; its value goes to the head of the history.
  int ReplaceItem(int index, const std::string& text);
  // The text's value goes second in the history; the item shows as before.
  void PushHistory(int index, const std::string& text);
  History* GetHistory(int index) const;
  // Frees every history; the item count.
  int FreeHistories();
  std::string ItemText(int index) const;

  // The value of an item text: after the first '=', blanks on the left
  // removed.
  static std::string ValueOf(const std::string& text);
  // The name: before the first '=', blanks on the right removed.
  static std::string NameOf(const std::string& text);

 private:
  History* NewHistory();
  std::vector<std::unique_ptr<History>> m_histories;
  History* m_pSpare = nullptr;
};

class CRegressionOptions : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  enum ControlId : int {
    kIterations = 2169,
    kStepSize = 2170,
    kTolerance = 2171,
    kWeight = 2172,
    kConstants = 2173,
    kParameters = 2174,
    kValues = 2175,
    kConstraints = 2161,
  };
  // WM_USER + 25: Enter in a combo box, with its code (0 values, 1 to 4 the
  // iterations, step size, tolerance and weight combos).
  static constexpr UINT kComboEnter = 0x0419;
  static constexpr const char* kAutomatic = "Automatic";
  static constexpr const char* kNoWeight = "(none)";
  static constexpr const char* kNoComments =
      "Locale-related syntax conflicts reported when creating comments in equation text.  Option histories will "
      "not be saved.";

  CRegressionOptions(vennora::curvefit::CfEngine* engine, CWnd* parent = nullptr);
  ~CRegressionOptions() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  CStringListBox& Parameters() { return m_parameters; }

 protected:
  void OnParameterSelected();
  void OnParameterDoubleClick();
  void OnValueChosen();
  void OnValueEdited();
  void OnOptionChosen(UINT id);
  LRESULT OnComboEnter(WPARAM code, LPARAM);

 private:
  void FillParameterList();
  void FillValues();
  void FillOptionCombo(int id, const char* keyword);
  void FillWeightCombo();
  // Takes a value for the selected parameter.
  void TakeValue(const std::string& value);
  // Adds the text to the combo (when absent) and selects it.
  void AddComboChoice(int id, const std::string& text);
  std::vector<std::string> ComboEntries(int id) const;
  std::string WindowText(int id) const;
  std::string ParametersText();
  std::string OptionsText(std::string section, const char* keyword, int id);
  std::string WeightText(const std::string& equation);

  vennora::curvefit::CfEngine* m_pEngine;
  CStringListBox m_parameters;
  // Per parameter item: the statement of an automatic value as written.
  std::vector<std::string> m_autoStatements;
  int m_nSelected = -1;
  char m_cComment = 0;
  // The engine's defaults shown for options that have no line, by combo id.
  std::map<int, std::string> m_optionDefaults;
};

class KCurveFitConstraintsDialog : public CDialog {
 public:
  static constexpr int kList = 2186;
  // states: one per constraint, the last constraint's first.
  KCurveFitConstraintsDialog(const std::string& name, vennora::curvefit::CfEngine* engine,
                             std::vector<double> states, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  // The row shown for a constraint's text and state.
  static std::string RowText(const std::string& text, bool active);

 private:
  std::string m_strName;
  vennora::curvefit::CfEngine* m_pEngine;
  std::vector<double> m_states;
};
