// The holder of the one curve-fit engine the Regression Wizard works with,
// and the maker of the one wizard: its guru and its window, at most one pair
// at a time. The application keeps one holder from the first Regression
// Wizard request to its exit.
#pragma once

#include "engines/curvefit/curvefit.h"

class KFitGuru;
class KFitEquationLibrary;
class KFitDocItem;

// The open column wizard's window and guru, shared by every column wizard:
// null when none is open.
void* GetCurrentColumnWizard();
KFitGuru* GetCurrentColumnGuru();
void SetCurrentColumnWizard(void* wizard, KFitGuru* guru);

class KNonLinearFit {
 public:
  // Creates the engine; the handle stays null when that fails.
  KNonLinearFit();
  virtual ~KNonLinearFit();
  KNonLinearFit(const KNonLinearFit&) = delete;
  KNonLinearFit& operator=(const KNonLinearFit&) = delete;

  // The wizard window (a KFitWizard) for the guru, owned by the given view;
  // null when it cannot be made. The window deletes itself and the guru
  // when it goes.
  virtual void* CreateWizardDialog(void* parentView, KFitGuru* guru);
  // A guru on the engine, started on the library (null: none open yet).
  virtual KFitGuru* CreateGuru(vennora::curvefit::CfEngine* engine, KFitEquationLibrary* library);
  // A guru started on an equation item opened from a notebook (its
  // notebook the library, the item the equation); null item: as above
  // without a library.
  virtual KFitGuru* CreateGuruForItem(vennora::curvefit::CfEngine* engine, KFitDocItem* item);

  // Opens the wizard unless a column wizard is open already; true when a
  // column wizard is open afterwards. With an equation item the new wizard
  // starts on that item.
  bool OpenWizard(void* parentView, KFitEquationLibrary* library, KFitDocItem* item = nullptr);
  // The wizard closed: deletes the guru and clears both globals.
  static void CloseWizard();

  vennora::curvefit::CfEngine* GetEngine() const { return m_pEngine; }

 private:
  vennora::curvefit::CfEngine* m_pEngine = nullptr;
};
