#include "application/FitGuruHost.h"

#include "application/AppPaths.h"
#include "application/KRQVNotebookApp.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitLibrary.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"

std::unique_ptr<KFitEquationLibrary> ApplicationFitGuruHost::OpenEquationLibrary(const std::string& path,
                                                                                 bool visible) {
  KRQVNotebookApp* app = GetRQVApp();
  if (!app) return KFitGuruHost::OpenEquationLibrary(path, visible);
  const std::string name = app_paths::Absolute(path.empty() ? StandardLibraryPath() : path);
  const bool wasOpen = app->FindOpenNotebook(name) != nullptr;
  if (!app->OpenEquationLibrary(name.c_str(), visible ? TRUE : FALSE) || !app->m_pEquationLibraryDoc) return nullptr;
  return std::make_unique<KNotebookEquationLibrary>(app->m_pEquationLibraryDoc, !wasOpen && !visible);
}

KFitGuru* ApplicationNonLinearFit::CreateGuru(vennora::curvefit::CfEngine* engine, KFitEquationLibrary* library) {
  // The host has no state of its own: one serves every guru, and outlives
  // them all.
  static ApplicationFitGuruHost host;
  auto* guru = new KFitGuru(engine, &host);
  guru->Init(library);
  return guru;
}

BOOL KNotebookApp::RunCurveFitEngine(CView* view, KItem* fitItem) {
  if (!m_pNonLinearFit) {
    m_pNonLinearFit = new ApplicationNonLinearFit;
    if (!m_pNonLinearFit->GetEngine()) {
      delete m_pNonLinearFit;
      m_pNonLinearFit = nullptr;
      return FALSE;
    }
  }
  if (!m_pNonLinearFit->OpenWizard(view, nullptr)) return FALSE;
  if (fitItem && gColumnWizard) gColumnWizard->OnItemOpened(NBE_CURVE_FIT, fitItem);
  return TRUE;
}
