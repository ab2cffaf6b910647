// The graph gurus in the worksheet views' column-wizard table.
#include "wizards/builder/KRWkwDataSource.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/framework/KColWizard.h"
#include "wizards/graphwizard/RQWzdGraphFinish.h"
#include "wizards/gurus/KColWizGraphGuru.h"
#include "worksheet/KDataView.h"

namespace {

// A graph builder over the view's worksheet (picks go to its columns), or null.
KRWzdGraphFinish* NewFinish(KDataView* view) {
  // Without a view there is nothing to read from; the makers that call this answer the null by
  // returning no guru.
  if (!view) return nullptr;
  auto* source = new KRWkwDataSource(view, view->GetDataTable(), view->GetGridWindow());
  // The guru that receives this builder deletes it and then its data source, so neither may be
  // shared.
  auto* finish = new KRWzdGraphFinish(source, FALSE);
  finish->SetDataTable(view->GetDataTable());
  return finish;
}

KColWizGuru* NewGraphGuru(const KGuruStart& start) {
  KRWzdGraphFinish* finish = NewFinish(start.view);
  if (!finish) return nullptr;
  // Style 2000 presets nothing, so the guru opens on the graph type page. Other values go through
  // SetStartType, which may skip pages.
  if (start.style == 2000) return new KColWizGraphGuru(finish);
  return new KColWizGraphGuru(finish, start.style);
}

KColWizGuru* NewPlotGuru(const KGuruStart& start) {
  KRWzdGraphFinish* finish = NewFinish(start.view);
  if (!finish) return nullptr;
  return new KColWizPlotGuru(finish, start.style, start.plot, start.pageWindow, start.option);
}

KColWizGuru* NewHistogramGuru(const KGuruStart& start) {
  KDataView* view = start.view;
  if (!view) return nullptr;
  auto* source = new KRWkwDataSource(view, view->GetDataTable(), view->GetGridWindow());
  // KHistogramGuru casts to this builder class to pass on the histogram kind, so a plain
  // KRWzdGraphFinish would miss that setting.
  auto* finish = new RQWzdHistogramFinish(source);
  finish->SetDataTable(view->GetDataTable());
  return new KHistogramGuru(finish);
}

KGraphGraph* BuildGuruGraph(KColWizGuru* guru, KGraphPage* page, KPageClientItemView* pageView) {
  // Plot and histogram gurus derive from KColWizGraphGuru and pass this cast; a guru of another
  // family gives null.
  auto* graphGuru = dynamic_cast<KColWizGraphGuru*>(guru);
  return graphGuru ? graphGuru->CreateGraph(page, pageView) : nullptr;
}

}  // namespace

void InstallGraphGurus() {
  RegisterGuruCommand(kGuruCommandGraph, &NewGraphGuru, &KColWizard::Open);
  RegisterGuruCommand(kGuruCommandModifyPlot, &NewPlotGuru, &KColWizard::Open);
  RegisterGuruCommand(kGuruCommandHistogram, &NewHistogramGuru, &KColWizard::Open);
  ColumnWizardHooks().createGraph = &BuildGuruGraph;
}
