// The Regression Wizard inside the program: the curve-fit holder the
// application keeps, whose gurus (and the equation plotter) open their
// equation libraries through the application (which then holds the library
// as its equation library).
#pragma once

#include <memory>
#include <string>

#include "equations/KFitGuru.h"
#include "equations/KNonLinearFit.h"

class ApplicationFitGuruHost : public KFitGuruHost {
 public:
  // The library at the path (empty: the standard library), opened hidden
  // or, when visible, as File/Open opens it. A library the guru opened
  // hidden is saved and closed when the guru lets go of it; one that was
  // open already or has a window stays open. Null after the message.
  // Every holder of one notebook shares it: the last to let go closes it.
  std::unique_ptr<KFitEquationLibrary> OpenEquationLibrary(const std::string& path, bool visible) override;
};

// The one host of the program: the Regression Wizard's and the equation
// plotter's, so that both work on the one library the application holds.
ApplicationFitGuruHost& TheFitGuruHost();

// A notebook goes (closed by the application, say at exit, while a holder
// still has it as its library): every holder's library drops it.
void ForgetEquationLibraryHolders(const KNotebookDoc* document);

class ApplicationNonLinearFit : public KNonLinearFit {
 public:
  KFitGuru* CreateGuru(vennora::curvefit::CfEngine* engine, KFitEquationLibrary* library) override;
  KFitGuru* CreateGuruForItem(vennora::curvefit::CfEngine* engine, KFitDocItem* item) override;
};
