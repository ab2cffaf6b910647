// The Regression Wizard inside the program: the curve-fit holder the
// application keeps, whose gurus open their equation libraries through the
// application (which then holds the library as its equation library).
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
  std::unique_ptr<KFitEquationLibrary> OpenEquationLibrary(const std::string& path, bool visible) override;
};

class ApplicationNonLinearFit : public KNonLinearFit {
 public:
  KFitGuru* CreateGuru(vennora::curvefit::CfEngine* engine, KFitEquationLibrary* library) override;
};
