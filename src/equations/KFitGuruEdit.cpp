// The guru's editing commands: the edit dialog on the current equation, new
// equations, the options and constraints dialogs and the library's window.
#include <cstring>

#include "equations/KFitEditDialog.h"
#include "equations/KFitGuru.h"
#include "equations/KFitOptionsDialog.h"
#include "equations/KFitWizard.h"
#include "notebook/KNotebookDoc.h"

namespace cf = vennora::curvefit;

namespace {

constexpr const char* kCreateItemFailed = "Error reported during create of new equation item";
constexpr const char* kOpenItemFailed = "Error reported when opening current equation item";
constexpr const char* kUserDefined = "User-Defined";

// The wizard's busy mark for the time of a dialog, its former value after.
class BusyWizard {
 public:
  explicit BusyWizard(KFitWizard* wizard) : m_pWizard(wizard), m_bFormer(wizard && wizard->IsBusy()) {
    if (m_pWizard) m_pWizard->SetBusy(true);
  }
  ~BusyWizard() {
    if (m_pWizard) m_pWizard->SetBusy(m_bFormer);
  }
  BusyWizard(const BusyWizard&) = delete;
  BusyWizard& operator=(const BusyWizard&) = delete;

 private:
  KFitWizard* m_pWizard;
  bool m_bFormer;
};

std::string EngineText(cf::CfEngine* engine) {
  std::string text;
  if (engine) cf::CfGetText(engine, text, 1);
  return text;
}

}  // namespace

bool KFitGuru::MovePage(int page) {
  if (m_pWizard) {
    m_pWizard->GoToPage(page);
    return m_nPage == page;
  }
  return GoToPage(page);
}

void KFitGuru::RefreshWizardPage() {
  if (m_pWizard) m_pWizard->Refresh();
}

void KFitGuru::StoreModifiedText() {
  if (m_pEngine && cf::CfGetModified(m_pEngine) && GetEquationItem()) {
    StoreEquationItem();
    m_pEquationItem->SetModified(TRUE);
  }
}

bool KFitGuru::ParsesOrSaysWhy() {
  if (!m_pEngine) return false;
  if (cf::CfParse(m_pEngine) == 0) return true;
  const std::string why = cf::CfGetErrorText(m_pEngine);
  if (!why.empty()) ShowMessage(why.c_str());
  return false;
}

bool KFitGuru::EquationUsable() { return ParsesOrSaysWhy() && HasDependentVariables(); }

int KFitGuru::EditEquation(int mode, bool insist) {
  StoreModifiedText();
  BusyWizard busy(m_pWizard);
  std::string name = m_strEquation;
  if (!m_pLibrary || !m_pEngine) return 2;
  KNotebookDoc* notebook = m_pLibrary->GetDocument();
  int run = 0;
  for (;;) {
    const std::string before = EngineText(m_pEngine);
    KCurveFitEditDialog dialog(notebook, name, m_pEngine, mode != 0, m_pWizard);
    if (LockStandardEquation()) {
      dialog.SetVariablesReadOnly(true);
      dialog.SetParametersReadOnly(true);
      dialog.SetEquationReadOnly(true);
    }
    if (dialog.DoModal() != IDOK) {
      LoadEquationItem();
      return 2;
    }
    run = dialog.RunRequested();
    if (!insist || EquationUsable()) break;
    // OK without a change on a text that cannot be used ends the editing
    // (the text stays as it is): the dialog would only come back the same.
    if (EngineText(m_pEngine) == before) return 2;
  }
  if (name != m_strEquation && !CreateEquationItem(name)) {
    ShowMessage(kCreateItemFailed);
    LoadEquationItem();
    return 2;
  }
  // Edits of a standard equation outside User-Defined are used but not
  // kept, whether the dialog closed with OK or with Run.
  const bool keep = m_strSection == kUserDefined || !m_pLibrary->IsStandard();
  if (run) {
    if (!keep) cf::CfSetModified(m_pEngine, 0);
    return 1;
  }
  cf::CfSetModified(m_pEngine, keep ? 1 : 0);
  return 0;
}

void KFitGuru::NewEquation() {
  StoreModifiedText();
  if (!m_pEngine) return;
  cf::CfSetText(m_pEngine, nullptr);
  BusyWizard busy(m_pWizard);
  if (!m_pLibrary) return;
  KNotebookDoc* notebook = m_pLibrary->GetDocument();
  std::string name;
  // The item is made once the text is kept (it parses, or OK took it
  // unchanged): a Cancel before that leaves no empty item behind.
  auto keep = [&] {
    if (CreateEquationItem(name)) return true;
    ShowMessage(kCreateItemFailed);
    LoadEquationItem();
    return false;
  };
  for (;;) {
    const std::string formerName = name;
    const std::string before = EngineText(m_pEngine);
    KCurveFitEditDialog dialog(notebook, name, m_pEngine, true, m_pWizard);
    if (dialog.DoModal() != IDOK) {
      LoadEquationItem();
      return;
    }
    if (ParsesOrSaysWhy()) {
      if (!keep()) return;
      // Run fits with the columns the equation's own Variables name, as
      // Edit Code's Run does: no columns were picked for it yet.
      if (!dialog.RunRequested() || !FitWithCodeVariables() || m_nPage != kPageFit) RefreshWizardPage();
      return;
    }
    // As in EditEquation: an unchanged text that does not parse ends it.
    if (name == formerName && EngineText(m_pEngine) == before) {
      keep();
      return;
    }
  }
}

void KFitGuru::OnEditCode() {
  switch (EditEquation(1, true)) {
    case 0: RefreshWizardPage(); break;
    case 1: FitWithCodeVariables(); break;
    default: break;
  }
}

void KFitGuru::ShowOptions() {
  if (m_nPage == kPageVariables) {
    if (!m_pEngine) return;
    CRegressionOptions dialog(m_pEngine, m_pWizard);
    dialog.DoModal();
  } else if (m_nPage == kPageEquation) {
    NewEquation();
  }
}

void KFitGuru::ShowConstraints() {
  if (!m_pEngine) return;
  std::vector<double> states;
  if (m_pContext) states = m_pContext->constraintStates;
  KCurveFitConstraintsDialog dialog(m_strEquation, m_pEngine, states, m_pWizard);
  dialog.DoModal();
}

void KFitGuru::ShowLibrary() {
  KNotebookDoc* notebook = m_pLibrary ? m_pLibrary->GetDocument() : nullptr;
  if (notebook) {
    POSITION pos = notebook->GetFirstViewPosition();
    if (CView* view = pos ? notebook->GetNextView(pos) : nullptr) {
      if (CFrameWnd* frame = view->GetParentFrame()) {
        frame->ActivateFrame();
        return;
      }
    }
  }
  if (m_strLibraryPath.empty()) return;
  const std::string path = m_strLibraryPath, section = m_strSection, equation = m_strEquation;
  CloseLibrary();
  if (!OpenLibrary(path, true)) return;
  if (!equation.empty() && !SelectEquation(section, equation)) ShowMessage(kOpenItemFailed);
}

bool KFitGuru::FitWithCodeVariables() {
  const int start = m_nPage;
  if (start != kPageVariables && start != kPageEquation) return false;
  if (start == kPageVariables) MovePage(kPageEquation);
  SetDatasetTypeIndex(kDatasetFromCode);
  MovePage(kPageVariables);
  MovePage(kPageFit);
  if (m_nPage != kPageFit) MovePage(start);
  return true;
}
