// The smoothing wizard: the shared column wizard showing the smoothing guru's
// three pages (source columns, result columns, graph columns). Started from a
// graph page it remembers that page's view (the wizard's second view) and
// takes the dimension and the source columns from the page's current plot.
#pragma once

#include "wizards/framework/KBaseWizardDialog.h"

class KColWizSmoothGuru;

class KSmoothWizard : public KBaseWizardDialog {
  DECLARE_MESSAGE_MAP()
 public:
  // `sourceView` is the view the command came from (a worksheet or a graph
  // page); `owningView` the worksheet view the wizard picks from and posts to.
  KSmoothWizard(CView* sourceView, KColWizSmoothGuru* guru, KDataView* owningView);

  // The wizard factory of the smoothing commands.
  static KBaseWizard* Open(KDataView* view, KColWizGuru* guru);
  // The guru factories of the 2-D and 3-D commands.
  static KColWizGuru* NewCurveGuru(const KGuruStart& start);
  static KColWizGuru* NewSurfaceGuru(const KGuruStart& start);
  // The worksheet view's finish of a smoothing guru: the Smooth Data dialog.
  static void FinishGuru(KColWizGuru* guru, KDataView* view);

  BOOL CreateWizard() override;
  void FillPage() override;
  void ReadPage() override;
  void RefreshPage() override;
  void ChangePage(int step) override;
  void LayoutPage() override;
  void PickSheetSelection() override;

  void OnFormatChange();
  void OnResultsChanged();
  void OnCheckListSelChange();
  // Reads the page's plot's columns into the guru; false when the plot
  // cannot be smoothed.
  bool TakePlotColumns();

 protected:
  // The column pages' combo gives the selected role a column, the results
  // page's the selected result row.
  bool ComboGivesRolesColumns() override;
  void TakeColumnComboChoice(bool moveFocus) override;
  // Finish works from any page: the guru fills in the rows left empty.
  bool FinishWaitsForGuru() const override { return false; }

 private:
  KColWizSmoothGuru* SmoothGuru() const;
  void Place(int id, int left, int top, int right, int bottom);
  void SetRow(int position, LONG code);
};
