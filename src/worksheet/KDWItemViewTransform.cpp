// The worksheet view's Transforms command: the application's one
// user-defined transform run on the view's worksheet, and the statements
// recorded when it ran.
#include <memory>
#include <string>

#include "engines/eval/evalf.h"
#include "equations/KUserDefinedTransform.h"
#include "foundation/KError.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"
#include "worksheet/KDWItemView.h"

namespace {

// The application's transform, deleted at exit; the evaluator's own state is
// made first, so that it is still there when the transform goes.
std::unique_ptr<KUserDefinedTransform>& Transform() {
  static std::unique_ptr<KUserDefinedTransform> transform = (EvalClearError(), nullptr);
  return transform;
}

constexpr LONG kTransformHelp = 22240;
constexpr WPARAM kRanFromDialog = 2;

}  // namespace

UINT KDWItemView::s_nTransformNotification = 0;

UINT KDWItemView::RegisterTransformNotification() {
  if (!s_nTransformNotification) s_nTransformNotification = RegisterWindowMessageA("EVALW_Notification");
  return s_nTransformNotification;
}

KUserDefinedTransform* KDWItemView::GetUserTransform() { return Transform().get(); }

void KDWItemView::SetUserTransform(KUserDefinedTransform* transform) { Transform().reset(transform); }

void KDWItemView::OnUserDefinedTransform() {
  RegisterTransformNotification();
  HWND grid = GetGridWindow();
  if (!Transform() && grid) {
    // The transform outlives this view: its notifications go to the window
    // that runs its dialog, not to a window of its own.
    auto made = std::make_unique<KUserDefinedTransform>(GetModuleHandleA(nullptr), nullptr);
    if (made->GetContext()) Transform() = std::move(made);
    else KError(kErrorMemory, __FILE__, __LINE__);
  }
  if (!Transform() || !grid) return;
  SendGridMessage(GRID_MESSAGE, GRIDC_SUSPENDREDRAW, 255);
  Transform()->RunEditor(m_hWnd, grid, kTransformHelp);
  SendGridMessage(GRID_MESSAGE, GRIDC_SUSPENDREDRAW, 0);
}

LRESULT KDWItemView::OnTransformNotification(WPARAM wParam, LPARAM) {
  RecordTransformRun(wParam);
  return 0;
}

void KDWItemView::RecordTransformRun(WPARAM code) {
  CRecorder* r = GetActiveRecorder();
  KUserDefinedTransform* transform = GetUserTransform();
  if (code != kRanFromDialog || !transform || !r) return;
  std::string name = "Transform";
  r->DeclareObject(name);
  r->RecordSetObject(name, CRecorder::FormatMethodCall("ActiveDocument.NotebookItems", "Add", "CT_TRANSFORM", false));
  std::string file;
  transform->GetFileName(file);
  if (!file.empty()) r->RecordSet(name, "Name", file, true);
  r->RecordMember(name, "Open");
  r->RecordMember(name, transform->IsSaved() || file.empty() ? "RunEditor" : "Execute");
}
