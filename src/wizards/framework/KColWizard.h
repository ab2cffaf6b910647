// The column wizard of the column gurus: the shared wizard with the page
// layouts 0 to 5 and 14 (list, combos, picked-column list, edits).
#pragma once

#include "wizards/framework/KBaseWizardDialog.h"

class KColWizard : public KBaseWizardDialog {
 public:
  KColWizard(KDataView* owningView, KColWizGuru* guru) : KBaseWizardDialog(owningView, guru) {}

  void LayoutPage() override;

  // A new column wizard with its window on the view, or null (the wizard
  // factory of the column gurus).
  static KBaseWizard* Open(KDataView* view, KColWizGuru* guru);

 private:
  bool m_bMeasured = false;
};
