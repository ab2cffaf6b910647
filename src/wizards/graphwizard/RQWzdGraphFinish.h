// The Graph Wizard's finish objects and its launch.
//
// RQWzdGraphFinish builds what the user chose in the Graph Wizard sheet:
// a new graph (mode 0), plots added to the page's graph (mode 1), or the
// plot that was current when the wizard started, re-targeted and restyled
// (mode 2); it records the wizard statement. RQWzdHistogramFinish builds
// the histogram command's bars from the computed bin counts.
#pragma once

#include <memory>
#include <string>

#include "engines/graphwzd/graphwzd.h"
#include "wizards/builder/KRWzdGraphFinish.h"

class KDataView;
class KGalleryBar;
class GraphWzdWizard;

class RQWzdGraphFinish : public KRWzdGraphFinish {
 public:
  // Mode 0 create, 1 add plots, 2 modify the plot (on the page of the
  // window); the launch value is the start message's option.
  RQWzdGraphFinish(WzdBaseDataSource* source, int mode, PAGEHANDLE plot, HWND pageWindow, BYTE launchValue);
  ~RQWzdGraphFinish() override;

  BOOL Init() override { return IsReady(); }
  virtual BOOL IsReady();
  BOOL Finish() override;
  BOOL PrepareWizard() override;
  void SetWizard(WzdBaseWizardSheet* sheet) override;
  virtual void ApplyChoices(const WzdChoices& choices);
  virtual void ReadChoices();

  // The existing plot's choices in the wizard's terms.
  void ReadExistingPlot(WzdChoices& record, LONG style, LONG format, KGraphPlot& plot);
  void HandPlotToWizard();
  BOOL BuildFromGallery(KGraphPage& page);
  // The wizard statement (CreateWizardGraph, AddWizardPlot or
  // ModifyWizardPlot) while a recorder records.
  void RecordMacro(const char* statement);

  BOOL IsModifying() const { return m_bModify; }
  GraphWzdWizard* GetWizard() const { return m_pWizard; }

 private:
  GraphWzdWizard* m_pWizard = nullptr;
  BOOL m_bModify;
  int m_nMode;
  std::unique_ptr<KGraphPlot> m_pPlot;
  std::unique_ptr<KGraphGraph> m_pGraph;
  std::unique_ptr<KGraphPage> m_pPage;
  BYTE m_nLaunchValue;
  // The style gallery whose list the sheet borrows (until the destructor).
  KGalleryBar* m_pGallery = nullptr;
};

class RQWzdHistogramFinish : public KRWzdGraphFinish {
 public:
  explicit RQWzdHistogramFinish(WzdBaseDataSource* source) : KRWzdGraphFinish(source, FALSE) {}
  ~RQWzdHistogramFinish() override = default;
  BOOL Init() override { return KRWzdColPickFin::Init(); }
  BOOL Finish() override;
  KGraphGraph* BuildPlot(KGraphPage& page, KGraphGraph* graph) override;
  // 0 and 1 vertical bars (touching, apart), 2 a stepped line, 3 and 4
  // horizontal bars, 5 a horizontal stepped line; 6 nothing.
  void SetHistogramKind(int kind) { m_nKind = kind; }

 private:
  int m_nKind = 6;
};

// The launch block of a Graph Wizard sheet over the view: the definition
// file beside the program, the wizard file, the finish object, the caption.
WzdLaunchBlock MakeGraphWizardLaunchBlock(WzdFinish* finish, CView* view);

// The one open Graph Wizard sheet's launch: shows the open sheet again, or
// opens a new one over the view (mode 0 new graph, 1 add plots, 2 modify
// the plot of the page window).
void LaunchGraphWizard(KDataView* view, int mode, LONG style, PAGEHANDLE plot, HWND pageWindow, WPARAM option);
