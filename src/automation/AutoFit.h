// The FitItem object of a regression equation entry, which drives the
// Regression Wizard without its window being touched, and the FitResults
// object with the statistics of the fit the wizard holds.
#pragma once

#include <string>
#include <vector>

#include "automation/AutoObjects.h"

class KFitGuru;
class KFitWizard;
class KAutoFitResults;

class KAutoFitItem : public KAutoNotebookItem {
 public:
  KAutoFitItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry);
  void Disconnect() override;
  BOOL InitNewItem() override;
  void ForgetResults(KAutoFitResults* results) {
    if (m_pResults == results) m_pResults = nullptr;
  }

  // The open Regression Wizard and its guru, or null.
  static KFitWizard* OpenFitWizard();
  static KFitGuru* OpenFitGuru();
  // The guru; raises "The fit wizard has been closed" without one.
  static KFitGuru* CheckedGuru();
  // The engine index of a parameter name (exact), -1 when it has none.
  static int ParameterIndex(KFitGuru* guru, const std::string& name);

  // A section's logical lines: a line with the lines after it that begin
  // with a blank.
  static std::vector<std::string> LogicalLines(std::string text);
  // The text with the line of key K replaced by "K = V" (assignment) or "KV"
  // (statement), or that line appended.
  static std::string ReplaceLine(const std::string& text, const std::string& key, const std::string& value,
                                 bool statement);

 private:
  ~KAutoFitItem() override;
  void EnsureLoaded();
  void LoadFromEngine(KFitGuru* guru);
  bool ApplyEdits(KFitGuru* guru);
  void AssignColumns(KFitGuru* guru);
  void EnsureOutputDefaults();
  bool IsComment(const std::string& line) const;
  // Pumps messages until the open column wizard exists (or is gone), at
  // most two seconds.
  static void WaitForWizard(bool open);
  // The view of the active notebook's current item (null: none).
  static CView* ActiveItemView();
  // A wizard started without a worksheet (the equation lies in a library
  // notebook) takes the worksheet of the item that was current when the
  // macro opened the equation (`view`), else the active notebook's current
  // worksheet or page.
  static void FollowActiveItem(CView* view);
  bool Run();

  // Name and value pairs in the order the names came (a name once).
  using Entries = std::vector<std::pair<std::string, std::string>>;
  Entries m_variables;
  Entries m_parameters;
  Entries m_options;
  std::vector<std::string> m_constraints;
  std::string m_strEquation;
  std::string m_strFunctionName;
  std::string m_strDependentName;
  std::string m_strWeightName;
  bool m_bReloadPending = false;
  char m_cComment = '\'';
  bool m_bOutputsInitialised = false;
  KAutoFitResults* m_pResults = nullptr;  // not counted
  bool m_bSectionsChanged = false;
  bool m_bVariablesChanged = false;
};

class KAutoFitResults : public automation::Object {
 public:
  explicit KAutoFitResults(KAutoFitItem* owner);
  void Disconnect();

 private:
  ~KAutoFitResults() override;
  KAutoFitItem* m_pOwner;  // counted
};
