/*
 * Fills the shared hook tables for smoothing: the 2-D and 3-D commands each get their own guru
 * factory but share one wizard factory and one finisher. A start from a graph page is routed to
 * the page's worksheet view and ends in the same two commands.
 */
#include "wizards/smooth/SmoothInstall.h"

#include "graph/KPageClientItem.h"
#include "graph/KRQVPageClientItemView.h"
#include "notebook/KItem.h"
#include "wizards/smooth/KSmoothWizard.h"
#include "worksheet/KColWizGuru.h"
#include "worksheet/KRQVDWClientItemView.h"

namespace {

// From a graph page the wizard picks from the page's worksheet and takes its
// columns from the page's current plot.
void OpenFromPage(KRQVPageClientItemView* page, int dimension) {
  KPageClientItem* item = page ? page->GetPageItem() : nullptr;
  if (!item) return;
  KItem* worksheet = nullptr;
  KItem* excel = nullptr;
  item->GetDataItem(worksheet, excel);
  auto* view = worksheet ? dynamic_cast<KRQVDWClientItemView*>(worksheet->GetView()) : nullptr;
  if (!view) return;
  // Only the page window is filled in; the other start fields keep their defaults, such as style
  // 2000 and no plot.
  KGuruStart start;
  start.pageWindow = page->GetPageWindow();
  view->RunGuruCommand(dimension == 3 ? kGuruCommandSmooth3D : kGuruCommandSmooth2D, &start);
}

}  // namespace

void InstallSmoothing() {
  RegisterGuruCommand(kGuruCommandSmooth2D, KSmoothWizard::NewCurveGuru, KSmoothWizard::Open);
  RegisterGuruCommand(kGuruCommandSmooth3D, KSmoothWizard::NewSurfaceGuru, KSmoothWizard::Open);
  RegisterGuruFinisher(kGuruKindSmooth, KSmoothWizard::FinishGuru);
  PageViewHooks().openSmoothWizard = OpenFromPage;
}
