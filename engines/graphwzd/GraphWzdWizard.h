// The Graph Wizard sheet's classes: WzdBaseWizardSheet, the modeless sheet
// over a finish object, and GraphWzdWizard with its pages: graph type and
// style, data format and calculations, the columns of each plot (picked
// from the worksheet), angular units.
#pragma once

#include <memory>
#include <string>

#include "engines/graphwzd/graphwzd.h"
#include "platform/afx/afxdlgs.h"

class WzdBaseWizardSheet : public CPropertySheet {
  DECLARE_DYNAMIC(WzdBaseWizardSheet)
 public:
  WzdBaseWizardSheet(const WzdLaunchBlock& block, LONG style, LONG mode);
  ~WzdBaseWizardSheet() override;

  WzdFinish* GetFinish() const { return m_pFinish; }
  WzdBaseDataSource* GetDataSource() const { return m_pFinish ? m_pFinish->GetDataSource() : nullptr; }
  // Finish: the finish object builds; the sheet closes when it did.
  virtual BOOL FinishWizard();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  // Set by the program.
  CWnd** m_ppOpenSheet = nullptr;  // cleared when the sheet closes
  BOOL m_bClearsOpenSheet = 0;
  BOOL m_bPageSetReady = 0;
  HWND m_hGalleryList = nullptr;
  BOOL m_bGalleryHasEntries = 0;
  // Read by the program: the style the sheet was opened with.
  LONG m_nOpeningStyle = 0;
  LONG m_nMode = 0;

 protected:
  WzdLaunchBlock m_block;
  WzdFinish* m_pFinish = nullptr;
};

class GraphWzdWizard : public WzdBaseWizardSheet {
  DECLARE_DYNAMIC(GraphWzdWizard)
 public:
  GraphWzdWizard(const WzdLaunchBlock& block, LONG style, LONG mode);
  ~GraphWzdWizard() override;

  BOOL OnInitDialog() override;
  // Finishes only when every plot has the columns its format needs and no
  // more than it takes (a later plot may have none); otherwise the Columns
  // page shows the plot.
  BOOL FinishWizard() override;

  // The choices; each keeps the others valid (a style of the type, a format
  // of the style under the calculation).
  BOOL SelectGraphType(LONG type);
  BOOL SelectGraphStyle(LONG style);
  BOOL SelectDataFormat(LONG format);
  void SetCalculations(LONG symbol, LONG error1, LONG error2);
  void SetAngularUnits(LONG units, const std::string& start, const std::string& end);
  void TakeChoices(const WzdChoices& choices);

  LONG m_nGraphType = 0;
  LONG m_nStyle = 0;
  LONG m_nFormat = 31;
  LONG m_nSymbolCalc = 1;
  LONG m_nErrorCalc1 = 0;
  LONG m_nErrorCalc2 = 0;
  LONG m_nAngularUnits = 0;
  std::string m_strStartAngle = "0";
  std::string m_strEndAngle = "360";
  // The gallery style picked on the Gallery page (-1: none); it counts when
  // the sheet finishes on that page.
  LONG m_nGalleryEntry = -1;
  BOOL IsGalleryPick() const;

  // A pick made in the worksheet (a click there): while the Columns page is
  // the active page, the worksheet's selected columns become the current
  // plot's next picks, as its Pick Selection button makes them. FALSE when
  // the Columns page is not showing.
  BOOL PickSheetSelection();

  // Pages refresh their controls from the choices.
  void RefreshPages();
  // The picture the active page shows (the catalogue's picture of the style
  // or the data format chosen), or null.
  HBITMAP GetShownPicture();

 private:
  class TypePage;
  class FormatPage;
  class ColumnsPage;
  class AnglePage;
  class GalleryPage;
  std::unique_ptr<TypePage> m_pTypePage;
  std::unique_ptr<FormatPage> m_pFormatPage;
  std::unique_ptr<ColumnsPage> m_pColumnsPage;
  std::unique_ptr<AnglePage> m_pAnglePage;
  std::unique_ptr<GalleryPage> m_pGalleryPage;
};
