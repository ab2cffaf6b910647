/*
 * Builds the wizard as a guru plus a window over it and keeps the pair in two file-level globals,
 * set and cleared together. OpenWizard makes the guru first because the window is constructed on
 * it, then stores both. A request made while a guru is stored builds nothing and ignores its
 * library and item.
 */
#include "equations/KNonLinearFit.h"

#include "equations/KFitGuru.h"
#include "equations/KFitWizard.h"

namespace cf = vennora::curvefit;

namespace {
void* g_columnWizard = nullptr;
KFitGuru* g_columnGuru = nullptr;
}  // namespace

void* GetCurrentColumnWizard() { return g_columnWizard; }
KFitGuru* GetCurrentColumnGuru() { return g_columnGuru; }
void SetCurrentColumnWizard(void* wizard, KFitGuru* guru) {
  g_columnWizard = wizard;
  g_columnGuru = guru;
}

KNonLinearFit::KNonLinearFit() {
  cf::CfEngine* engine = nullptr;
  if (cf::CfCreateEngine(&engine, nullptr, 1) == 0) m_pEngine = engine;
}

KNonLinearFit::~KNonLinearFit() {
  if (m_pEngine) cf::CfDestroyEngine(m_pEngine, 0);
}

void* KNonLinearFit::CreateWizardDialog(void* parentView, KFitGuru* guru) {
  auto* wizard = new KFitWizard(guru);
  wizard->StartOn(static_cast<CView*>(parentView));
  if (!wizard->CreateWizard()) {
    // A window that fails is deleted here, but the guru is left to the caller.
    delete wizard;
    return nullptr;
  }
  // Marked as held only once the window exists, so a failed wizard is never held.
  wizard->SetHeldByHolder(true);
  return wizard;
}

KFitGuru* KNonLinearFit::CreateGuru(cf::CfEngine* engine, KFitEquationLibrary* library) {
  auto* guru = new KFitGuru(engine);
  guru->Init(library);
  return guru;
}

KFitGuru* KNonLinearFit::CreateGuruForItem(cf::CfEngine* engine, KFitDocItem* item) {
  auto* guru = new KFitGuru(engine);
  guru->Init(item);
  return guru;
}

bool KNonLinearFit::OpenWizard(void* parentView, KFitEquationLibrary* library, KFitDocItem* item) {
  if (!g_columnGuru) {
    KFitGuru* guru = item ? CreateGuruForItem(m_pEngine, item) : CreateGuru(m_pEngine, library);
    void* window = guru ? CreateWizardDialog(parentView, guru) : nullptr;
    if (guru && !window) {
      // Without a window nothing else would delete the guru; both globals then stay null and a
      // later request can try again.
      delete guru;
      guru = nullptr;
    }
    SetCurrentColumnWizard(window, guru);
  }
  return g_columnWizard != nullptr;
}

void KNonLinearFit::CloseWizard() {
  delete g_columnGuru;
  SetCurrentColumnWizard(nullptr, nullptr);
}
