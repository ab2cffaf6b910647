#include "application/FitGuruHost.h"

#include <map>
#include <set>

#include "application/AppPaths.h"
#include "application/KRQVNotebookApp.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitLibrary.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"

namespace {

// The notebooks handed out as libraries: how many holders each has and
// whether the host opened it hidden, in which case the last holder to let
// go saves and closes it.
struct LibraryHolders {
  int count = 0;
  bool openedHidden = false;
};

std::map<const KNotebookDoc*, LibraryHolders>& HeldLibraries() {
  static std::map<const KNotebookDoc*, LibraryHolders> held;
  return held;
}

// The application's equation library as one holder (the Regression Wizard,
// the Plot Equation sheet, a PlotEquation object) sees it.
class SharedEquationLibrary : public KNotebookEquationLibrary {
 public:
  SharedEquationLibrary(KNotebookDoc* document, bool openedHidden)
      : KNotebookEquationLibrary(document, true), m_pHeld(document) {
    LibraryHolders& holders = HeldLibraries()[document];
    if (holders.count++ == 0) holders.openedHidden = openedHidden;
    Live().insert(this);
  }
  ~SharedEquationLibrary() override {
    Live().erase(this);
    auto& held = HeldLibraries();
    const auto at = held.find(m_pHeld);
    bool close = false;
    if (at != held.end() && --at->second.count == 0) {
      // A notebook closed under the holder (disowned) is not touched; one
      // the user has since opened in a window stays open.
      close = at->second.openedHidden && OwnsDocument() && !GetDocument()->GetBrowserView();
      held.erase(at);
    }
    if (!close) Disown();
  }
  static std::set<SharedEquationLibrary*>& Live() {
    static std::set<SharedEquationLibrary*> live;
    return live;
  }
  const KNotebookDoc* Held() const { return m_pHeld; }

 private:
  const KNotebookDoc* m_pHeld;
};

}  // namespace

std::unique_ptr<KFitEquationLibrary> ApplicationFitGuruHost::OpenEquationLibrary(const std::string& path,
                                                                                 bool visible) {
  KRQVNotebookApp* app = GetRQVApp();
  if (!app) return KFitGuruHost::OpenEquationLibrary(path, visible);
  const std::string name = app_paths::Absolute(path.empty() ? StandardLibraryPath() : path);
  const bool wasOpen = app->FindOpenNotebook(name) != nullptr;
  if (!app->OpenEquationLibrary(name.c_str(), visible ? TRUE : FALSE) || !app->m_pEquationLibraryDoc) return nullptr;
  return std::make_unique<SharedEquationLibrary>(app->m_pEquationLibraryDoc, !wasOpen && !visible);
}

void ForgetEquationLibraryHolders(const KNotebookDoc* document) {
  HeldLibraries().erase(document);
  for (SharedEquationLibrary* library : SharedEquationLibrary::Live())
    if (library->Held() == document) library->Forget();
}

ApplicationFitGuruHost& TheFitGuruHost() {
  // The host has no state of its own: one serves every guru and the
  // equation plotter, and outlives them all.
  static ApplicationFitGuruHost host;
  return host;
}

KFitGuru* ApplicationNonLinearFit::CreateGuru(vennora::curvefit::CfEngine* engine, KFitEquationLibrary* library) {
  auto* guru = new KFitGuru(engine, &TheFitGuruHost());
  guru->Init(library);
  return guru;
}

KFitGuru* ApplicationNonLinearFit::CreateGuruForItem(vennora::curvefit::CfEngine* engine, KFitDocItem* item) {
  auto* guru = new KFitGuru(engine, &TheFitGuruHost());
  guru->Init(item);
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
  // An equation item opened from a notebook starts a new wizard on itself;
  // a wizard open already is handed the item instead.
  auto* equation = dynamic_cast<KFitDocItem*>(fitItem);
  const bool wasOpen = gColumnWizard != nullptr;
  if (!m_pNonLinearFit->OpenWizard(view, nullptr, equation)) return FALSE;
  if (fitItem && wasOpen && gColumnWizard) gColumnWizard->OnItemOpened(NBE_CURVE_FIT, fitItem);
  return TRUE;
}
