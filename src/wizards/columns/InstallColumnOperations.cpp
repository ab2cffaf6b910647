/*
 * Ties the column gurus to the worksheet views by registration alone. A command is registered with
 * a factory that makes its guru and with KColWizard::Open, and a guru kind is registered with a
 * finisher that acts on the columns picked. The finishers get the guru as its base type, cast it
 * to the type they serve and do nothing when the cast fails. Add Axis gets no finisher here, only
 * a factory and a test in the wizard hooks.
 */
#include "wizards/columns/InstallColumnOperations.h"

#include "foundation/MessageBox.h"
#include "wizards/columns/ColumnStrings.h"
#include "wizards/columns/InterpMesh.h"
#include "wizards/columns/KColWizAddAxisGuru.h"
#include "wizards/columns/KColWizInterpMeshGuru.h"
#include "wizards/columns/KColWizNormalizeTernaryGuru.h"
#include "wizards/columns/KColWizTTestGuru.h"
#include "wizards/framework/KColWizard.h"
#include "worksheet/KDataView.h"

namespace {

KColWizGuru* NewTTest(const KGuruStart&) { return new KColWizTTestGuru(0); }
KColWizGuru* NewPairedTTest(const KGuruStart&) { return new KColWizTTestGuru(1); }
KColWizGuru* NewNormalizeTernary(const KGuruStart& start) { return new KColWizNormalizeTernaryGuru(start.view); }
KColWizGuru* NewInterpolateMesh(const KGuruStart&) { return new KColWizInterpMeshGuru; }

// The guru has to exist before the test, since CanTakeAxis is asked of the guru itself. On refusal
// nobody else holds the pointer yet, so it is deleted here; the null goes back after the user has
// been told.
KColWizGuru* NewAddAxis(const KGuruStart& start) {
  auto* guru = new KColWizAddAxisGuru(start.plot);
  if (!guru->CanTakeAxis()) {
    ShowColumnMessage(nullptr, MB_OK, IDS_AXIS_REFUSED);
    delete guru;
    return nullptr;
  }
  return guru;
}

void FinishTTest(KColWizGuru* guru, KDataView* view) {
  auto* test = dynamic_cast<KColWizTTestGuru*>(guru);
  if (!test || !view) return;
  // Kind 0 passes true as the third argument of RunTTest and kind 1 passes false; with another
  // kind no test is run.
  if (test->GetTestKind() == 0 || test->GetTestKind() == 1)
    RunTTest(test->GetFirstColumn(), test->GetSecondColumn(), test->GetTestKind() == 0, view->m_hWnd);
}

void FinishNormalizeTernary(KColWizGuru* guru, KDataView*) {
  if (auto* ternary = dynamic_cast<KColWizNormalizeTernaryGuru*>(guru)) ternary->Execute();
}

// The mesh dialog asks for the grid once the columns are picked.
void FinishInterpolateMesh(KColWizGuru* guru, KDataView* view) {
  auto* mesh = dynamic_cast<KColWizInterpMeshGuru*>(guru);
  if (!mesh || !view) return;
  // The dialog keeps plain pointers to the guru and the view, so both must stay alive until
  // DoModal returns.
  InterpMesh dialog(mesh, view);
  dialog.DoModal();
}

}  // namespace

void InstallColumnOperations() {
  RegisterGuruCommand(kGuruCommandTTest, &NewTTest, &KColWizard::Open);
  RegisterGuruCommand(kGuruCommandPairedTTest, &NewPairedTTest, &KColWizard::Open);
  RegisterGuruCommand(kGuruCommandNormalizeTernary, &NewNormalizeTernary, &KColWizard::Open);
  RegisterGuruCommand(kGuruCommandInterpolateMesh, &NewInterpolateMesh, &KColWizard::Open);
  RegisterGuruCommand(kGuruCommandAddAxis, &NewAddAxis, &KColWizard::Open);
  RegisterGuruFinisher(kGuruKindTTest, &FinishTTest);
  RegisterGuruFinisher(kGuruKindNormalizeTernary, &FinishNormalizeTernary);
  RegisterGuruFinisher(kGuruKindInterpolateMesh, &FinishInterpolateMesh);
  ColumnWizardHooks().canAddAxisToGraph = &CanAddAxisToGraph;
}
