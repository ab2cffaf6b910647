/*
 * Computes the mesh and runs the dialog around it. OnOK checks the typed texts, RunInterpolation
 * turns them into numbers, and InterpolateMesh copies the source columns into memory, asks
 * InterpolateMeshNode for the Z of one node after another and writes the three result columns at
 * the end. The work runs on the dialog's own thread, so the node function dispatches waiting
 * messages; that is how Cancel reaches OnCancel, which sets the flag the loops poll. Since a
 * dispatched message can also close the worksheet, the window is tested after each node before a
 * table is touched again.
 */
#include "wizards/columns/InterpMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "foundation/KDataTable.h"
#include "foundation/MessageBox.h"
#include "platform/afx/afxwin.h"
#include "foundation/NumberFormat.h"
#include "recorder/CRecorder.h"
#include "wizards/columns/ColumnStrings.h"
#include "wizards/columns/KColWizThreeInAndOutGuru.h"
#include "worksheet/KDataView.h"

namespace {

double NumberOf(const KCellValue& cell) { return cell.IsNumber() ? cell.GetDouble() : MissingValue(); }

// Dispatches what is waiting in the thread's queue; false when the program
// was asked to quit (the request is posted again for the main loop).
bool PumpMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    // A message taken here is finished with; the others go through the usual translation and
    // dispatch, which lets a click on Cancel arrive in the middle of a run.
    if (AfxTakeThreadMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return true;
}

bool Cancelled(const int* cancel) { return cancel && *cancel; }

// A number as typed, with the user's decimal separator (the ranges are
// shown with it) as well as a point.
double ReadNumber(const CString& text) { return std::strtod(WithDecimalPoint(text.GetString()).c_str(), nullptr); }

CString NumberText(double value) {
  char text[32] = {};
  FormatGeneralDefault(value, text, sizeof text, 2);
  return CString(text);
}

// The column's cells from row 0 to its length, or null.
std::unique_ptr<KCellValue[]> ReadColumn(KDataTable* table, LONG column, LONG* count) {
  *count = std::max<LONG>(table->GetColumnLength(column), 0);
  // The extra cell keeps the array from having length zero when the column is empty. An empty
  // column thus gives an array and a count of 0, while null means too little memory or a failed
  // read.
  std::unique_ptr<KCellValue[]> cells(new (std::nothrow) KCellValue[static_cast<size_t>(*count) + 1]);
  if (cells && *count > 0 && table->GetCells(0, column, cells.get(), *count) != 0) cells.reset();
  return cells;
}

template <typename Better>
double ColumnExtreme(KDataTable* table, LONG column, Better better) {
  if (!table) return 0;
  LONG n = 0;
  std::unique_ptr<KCellValue[]> cells = ReadColumn(table, column, &n);
  if (!cells) return 0;
  bool found = false;
  double best = 0;
  for (LONG i = 0; i < n; ++i) {
    const double v = NumberOf(cells[i]);
    if (!std::isfinite(v)) continue;
    // The first finite number is taken without a comparison, so the starting 0 never competes: the
    // maximum of -5 and -3 is -3, not 0.
    if (!found || better(v, best)) best = v;
    found = true;
  }
  return best;
}

}  // namespace

double ColumnMaximum(KDataTable* table, LONG column) {
  return ColumnExtreme(table, column, [](double a, double b) { return a > b; });
}

double ColumnMinimum(KDataTable* table, LONG column) {
  return ColumnExtreme(table, column, [](double a, double b) { return a < b; });
}

// Each usable point adds its Z times its weight to one sum and the weight to another, and the
// quotient is the node's Z. With w 1, a Z of 10 at distance 1 and a Z of 40 at distance 2 weigh 1
// and 0.5, giving 30 / 1.5 = 20; with w 2 the weights are 1 and 0.25, giving 20 / 1.25 = 16,
// closer to the near point.
bool InterpolateMeshNode(double x, double y, LONG n, double* result, double w, const KCellValue* xs,
                         const KCellValue* ys, const KCellValue* zs, int* cancel) {
  double sumWZ = 0, sumW = 0;
  for (LONG i = 0; i < n; ++i) {
    // Row 0 counts too, so even a column of fewer than ten rows dispatches messages once for every
    // node.
    if (i % 10 == 0 && !PumpMessages()) {
      if (cancel) *cancel = 1;
      return false;
    }
    const double xi = NumberOf(xs[i]), yi = NumberOf(ys[i]), zi = NumberOf(zs[i]);
    if (IsMissingValue(xi) || IsMissingValue(yi) || IsMissingValue(zi)) continue;
    const double d2 = (y - yi) * (y - yi) + (x - xi) * (x - xi);
    // A point exactly on the node would have an infinite weight, so its Z is the answer at once.
    // Of several such points the first row wins.
    if (d2 == 0) {
      *result = zi;
      return true;
    }
    // d2 is the squared distance, so the exponent is halved: with w 3 and d2 4 the weight is 4 to
    // the power -1.5, or 1/8, the same as distance 2 to the power -3. The square root gives the
    // same weight for w 1 without the call to pow.
    const double wt = w == 1 ? 1 / std::sqrt(d2) : std::pow(d2, w * -0.5);
    sumWZ += zi * wt;
    sumW += wt;
  }
  *result = sumWZ / sumW;
  return true;
}

// Refusals and allocations come first, then the reading, then the nodes, and the writing last.
// Because the sources are copied to memory and the results are held back until the walk ends, a
// destination column may also be one of the sources without changing the mesh.
int InterpolateMesh(LONG nx, LONG ny, double xMin, double xMax, double yMin, double yMax, double w, LONG sourceX,
                    LONG sourceY, LONG sourceZ, LONG destX, LONG destY, LONG destZ, KDataTable* input,
                    KDataTable* output, CProgressCtrl* progress, int* cancel, KDataView* view, HWND watch) {
  if (!input) return 0;
  if (!watch && view) watch = view->GetSafeHwnd();
  // With no window to watch this is false throughout, and the run is not stopped on that account.
  auto closed = [watch] { return watch && !::IsWindow(watch); };
  if (!output) output = input;
  // Without a flag of the caller's, one of its own still stops the walk when
  // the program is asked to quit meanwhile.
  int quit = 0;
  if (!cancel) cancel = &quit;
  *cancel = 0;
  // Two nodes are the least that span a range; with one, the step below would divide by zero.
  if (nx < 2 || ny < 2) return 0;
  LONG maxRows = 0, maxColumns = 0;
  output->GetMaxSize(&maxRows, &maxColumns);
  // Dividing avoids the product nx * ny, which could overflow a LONG. A table of 100 rows with nx
  // 15 gives 100 / 15 = 6, so ny 6 (90 rows) passes and ny 7 (105 rows) is refused.
  if (maxRows < 0 || maxRows / nx < ny) return 0;
  // So is a destination the output table does not have, before anything is
  // written (a refused write would leave the table unusable).
  for (LONG column : {destX, destY, destZ})
    if (column < 0 || column >= maxColumns) return 0;
  // nx and ny count nodes, not gaps: 15 nodes from 0 to 14 lie 1 apart.
  const double dx = (xMax - xMin) / (nx - 1), dy = (yMax - yMin) / (ny - 1);
  const LONG n = std::max({input->GetColumnLength(sourceX), input->GetColumnLength(sourceY),
                           input->GetColumnLength(sourceZ), LONG{0}});
  const size_t nodes = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  std::unique_ptr<KCellValue[]> in[3], out[3];
  for (int k = 0; k < 3; ++k) {
    in[k].reset(new (std::nothrow) KCellValue[static_cast<size_t>(n) + 1]);
    out[k].reset(new (std::nothrow) KCellValue[nodes]);
    if (!in[k] || !out[k]) return 0;
  }
  if (progress) {
    // The 32-bit range is needed because a large grid, such as 200 by 200 with 40000 nodes, goes
    // past what a 16-bit range holds.
    progress->SetRange32(0, static_cast<int>(nodes));
    progress->SetPos(0);
  }
  // Made only after the refusals, so that a refused call starts no undo step; it lasts until the
  // function returns and so covers the writing of all three columns.
  KColumnUndoStep undo(view, IDS_MESH_UNDO);
  const LONG sources[3] = {sourceX, sourceY, sourceZ};
  for (int k = 0; k < 3; ++k) {
    // Each column is read to its own end only; the rows past it are empty.
    const LONG length = std::min(std::max(input->GetColumnLength(sources[k]), LONG{0}), n);
    if (length > 0 && input->GetCells(0, sources[k], in[k].get(), length) != 0)
      for (LONG i = 0; i < length; ++i) in[k][i].Clear();  // an unreadable column counts as empty
  }

  // Counts the finished nodes and is also the row of the next one: with ny 4, the node i 2, j 1
  // goes to row 9.
  size_t done = 0;
  double x = xMin;
  for (LONG i = 0; i < nx && !Cancelled(cancel); ++i) {
    double y = yMin;
    for (LONG j = 0; j < ny && !Cancelled(cancel); ++j) {
      double z = 0;
      const bool computed = InterpolateMeshNode(x, y, n, &z, w, in[0].get(), in[1].get(), in[2].get(), cancel);
      // Closed meanwhile: the tables may be gone with the worksheet.
      if (closed()) return 0;
      // This leaves only the inner loop, but the node function has set the cancel flag as well,
      // and that ends the outer one.
      if (!computed) break;
      const double values[3] = {x, y, z};
      for (int k = 0; k < 3; ++k) {
        out[k][done].Clear();
        // Without a usable point the node's Z is 0 / 0, not a number, and is stored as a missing
        // value.
        out[k][done].SetNumber(std::isnan(values[k]) ? MissingValue() : values[k]);
      }
      ++done;
      if (progress) progress->SetPos(static_cast<int>(done));
      y += dy;
    }
    x += dx;
  }

  const LONG destinations[3] = {destX, destY, destZ};
  bool written = true;
  // A column the table refuses does not keep the next from being tried, but it turns the result to
  // 0. When the run stopped before its first node, done is 0 and nothing is written.
  for (int k = 0; k < 3; ++k)
    if (done > 0 && output->PutCells(0, destinations[k], out[k].get(), static_cast<LONG>(done)) != 0) written = false;
  return written && !Cancelled(cancel) ? 1 : 0;
}

// --- the dialog ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(InterpMesh, CDialog)
END_MESSAGE_MAP()

InterpMesh::InterpMesh(CWnd* parent) : CDialog(IDD, parent) {
  EnsureColumnOperationResources();
  m_nIDHelp = IDD;
}

// Without a view the table is null, and the column extremes then answer 0, so the ranges start as
// zeros. The texts are set before any window exists; the data exchange carries them to the
// controls later.
InterpMesh::InterpMesh(KColWizThreeInAndOutGuru* guru, KDataView* view)
    : CDialog(IDD, view), m_pGuru(guru), m_pView(view), m_pTable(view ? view->GetDataTable() : nullptr) {
  EnsureColumnOperationResources();
  m_nIDHelp = IDD;
  if (m_pGuru) {
    m_strXMinimum = NumberText(ColumnMinimum(m_pTable, m_pGuru->GetSourceX()));
    m_strXMaximum = NumberText(ColumnMaximum(m_pTable, m_pGuru->GetSourceX()));
    m_strYMinimum = NumberText(ColumnMinimum(m_pTable, m_pGuru->GetSourceY()));
    m_strYMaximum = NumberText(ColumnMaximum(m_pTable, m_pGuru->GetSourceY()));
  }
}

void InterpMesh::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kProgress, m_progress);
  DDX_Control(dx, kYSpin, m_spinY);
  DDX_Control(dx, kXSpin, m_spinX);
  DDX_Control(dx, kWeightSpin, m_spinWeight);
  DDX_Text(dx, kXIntervals, m_strXIntervals);
  DDX_Text(dx, kXMaximum, m_strXMaximum);
  DDX_Text(dx, kXMinimum, m_strXMinimum);
  DDX_Text(dx, kYIntervals, m_strYIntervals);
  DDX_Text(dx, kYMaximum, m_strYMaximum);
  DDX_Text(dx, kYMinimum, m_strYMinimum);
  DDX_Text(dx, kWeight, m_strWeight);
}

BOOL InterpMesh::OnInitDialog() {
  // The base call runs the data exchange, which attaches the spin and progress members to their
  // controls; none of them can be used before it.
  CDialog::OnInitDialog();
  struct Spin {
    CSpinButtonCtrl* spin;
    int buddy;
    int position;
  } spins[] = {{&m_spinY, kYIntervals, 15}, {&m_spinX, kXIntervals, 15}, {&m_spinWeight, kWeight, 3}};
  for (const Spin& s : spins) {
    s.spin->SetBuddy(GetDlgItem(s.buddy));
    s.spin->SetAccel(1, &m_accel);
    // The range limits the arrows only. A typed count is not held to it here, and InterpolateMesh
    // does its own refusing, so a count of 1 set with the arrows ends in the not-made message.
    s.spin->SetRange(1, 30);
    s.spin->SetPos(s.position);
  }
  m_progress.SetRange(0, 100);
  m_progress.SetPos(0);
  return TRUE;
}

void InterpMesh::EnableInputs(BOOL enable) {
  // Cancel is left out on purpose: it must stay enabled while the rest is locked, being the user's
  // way to stop the run.
  const int ids[] = {kYSpin,     kXSpin,   kWeightSpin, kXIntervals, kXMaximum, kXMinimum,
                     kYIntervals, kYMaximum, kYMinimum,  kWeight,     IDOK,      ID_HELP};
  for (int id : ids)
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

void InterpMesh::OnOK() {
  if (m_bRunning) return;  // a key reaching the dialog while the mesh is computed
  if (!UpdateData(TRUE)) return;
  // A range or weight that is not a number is refused rather than read up
  // to its first stray character ("2,5" is not 2).
  const std::pair<int, const CString*> numbers[] = {{kXMinimum, &m_strXMinimum}, {kXMaximum, &m_strXMaximum},
                                                    {kYMinimum, &m_strYMinimum}, {kYMaximum, &m_strYMaximum},
                                                    {kWeight, &m_strWeight}};
  for (const auto& [id, text] : numbers)
    if (!ReadsAsNumber(text->GetString())) {
      AfxMessageBox("Enter a number.", MB_OK | MB_ICONEXCLAMATION);
      GotoDlgCtrl(GetDlgItem(id));
      return;
    }
  EnableInputs(FALSE);
  // The control that had the focus has just been disabled, and a disabled window gets no keys, so
  // the dialog takes the focus itself.
  SetFocus();
  if (RunInterpolation()) {
    EndDialog(IDOK);
    return;
  }
  // The messages dispatched during the run may have destroyed the dialog, so its window is tested
  // before the controls are used again.
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  m_progress.SetPos(0);
  m_progress.SetRange(0, 100);
  EnableInputs(TRUE);
}

void InterpMesh::OnCancel() {
  if (!m_bRunning) {
    EndDialog(IDCANCEL);
    return;
  }
  // During a run this is called from inside the node loop, so the computation waits until the
  // message box is closed. The dialog is not ended here: the flag makes RunInterpolation return 0,
  // OnOK enables the inputs again, and a further Cancel closes the dialog.
  ShowColumnMessage(m_hWnd, MB_OK, IDS_MESH_CANCELED);
  m_bCancel = 1;
}

int InterpMesh::RunInterpolation() {
  m_bRunning = 1;
  // Text without leading digits reads as 0 here, which InterpolateMesh refuses as fewer than 2
  // nodes.
  const LONG nx = std::atoi(m_strXIntervals.GetString()), ny = std::atoi(m_strYIntervals.GetString());
  const double xMin = ReadNumber(m_strXMinimum), xMax = ReadNumber(m_strXMaximum);
  const double yMin = ReadNumber(m_strYMinimum), yMax = ReadNumber(m_strYMaximum);
  const double w = ReadNumber(m_strWeight);
  m_bCancel = 0;
  const LONG sx = m_pGuru ? m_pGuru->GetSourceX() : 0, sy = m_pGuru ? m_pGuru->GetSourceY() : 0,
             sz = m_pGuru ? m_pGuru->GetSourceZ() : 0, dx = m_pGuru ? m_pGuru->GetDestinationX() : 0,
             dy = m_pGuru ? m_pGuru->GetDestinationY() : 0, dz = m_pGuru ? m_pGuru->GetDestinationZ() : 0;
  // The null output table means the mesh goes back into the table it was read from. The flag is
  // passed by address so that OnCancel can change it during the call.
  const int result = InterpolateMesh(nx, ny, xMin, xMax, yMin, yMax, w, sx, sy, sz, dx, dy, dz, m_pTable, nullptr,
                                     m_progress.m_hWnd ? &m_progress : nullptr, &m_bCancel, m_pView);
  // After a cancel OnCancel has already spoken, so only the other failures get this message.
  if (!result && !m_bCancel) ShowColumnMessage(m_hWnd, MB_OK | MB_ICONEXCLAMATION, IDS_MESH_NOT_MADE);
  // Only a complete mesh is recorded; a cancelled one leaves no statement, even though its
  // finished nodes were written.
  if (result)
    if (CRecorder* recorder = GetActiveRecorder())
      recorder->RecordMethodIntsAndNumbers(kwActiveDataItem, kwInterpolate3DMesh, sx, sy, sz, dx, dy, dz, xMin, xMax,
                                           yMin, yMax, nx, ny, w);
  m_bRunning = 0;
  return result;
}
